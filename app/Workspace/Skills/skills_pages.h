#pragma once

namespace pages {

// "SkillsPage", opened with the workspace in the "workspace" argument.
void registerSkillsPages();

} // namespace pages
