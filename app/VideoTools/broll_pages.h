#pragma once

namespace pages {

// The B-roll assembler, opened by its tool ids and the command palette.
void registerBRollPages();

} // namespace pages
