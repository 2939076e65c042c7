#pragma once

namespace pages {

// The settings hub, history, privacy, e-mail preferences, insights and about.
void registerAccountDataPages();

} // namespace pages
