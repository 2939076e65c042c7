#pragma once

namespace pages {

// Registers the developer applications page under the name the palette and settings open.
void registerDeveloperPages();

} // namespace pages
