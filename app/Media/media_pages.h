#pragma once

namespace pages {

// The media tool screens, opened from the command palette without arguments.
void registerMediaPages();

} // namespace pages
