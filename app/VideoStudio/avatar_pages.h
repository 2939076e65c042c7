#pragma once

namespace pages {

// Registers the avatar studio's screens in the page table.
void registerAvatarPages();

} // namespace pages
