#pragma once

namespace pages {
// Registers the brand kit, the brand settings and the new-workspace pages.
void registerBrandPages();
}
