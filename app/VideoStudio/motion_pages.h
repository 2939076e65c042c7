#pragma once

namespace pages {

// The motion-graphics and faceless-video screens, opened from the command palette.
void registerMotionStudioPages();

} // namespace pages
