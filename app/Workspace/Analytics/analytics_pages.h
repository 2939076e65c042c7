#pragma once

namespace pages {

// "AnalyticsPage", opened with the workspace in the "workspace" argument.
void registerAnalyticsPages();

} // namespace pages
