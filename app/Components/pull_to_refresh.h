#pragma once

#include <functional>

class QScrollArea;

// Pull-to-refresh on the desktop: scrolling up past the top of the area by a few wheel notches,
// or F5 while the area has focus, runs the refresh.
namespace pull_to_refresh {

inline constexpr int kPullDistance = 240;   // wheel units pulled past the top

void attach(QScrollArea *area, std::function<void()> onRefresh);

} // namespace pull_to_refresh
