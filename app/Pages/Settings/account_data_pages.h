#pragma once

namespace pages {

// History, privacy, e-mail preferences, insights and about.
void registerAccountDataPages();

} // namespace pages
