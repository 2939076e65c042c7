#pragma once

namespace pages {

// "ProfileOptimizerPage", opened with the workspace in the "workspace" argument.
void registerProfileOptimizerPages();

} // namespace pages
