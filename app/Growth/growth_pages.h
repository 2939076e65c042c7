#pragma once

namespace pages {

// The carousel builder, the hook generator, the competitor radar, the viral feed explorer and
// the keyword research tool.
void registerGrowthPages();

} // namespace pages
