#pragma once

namespace pages {

// The growth and business tools: carousel builder, hook generator, competitor radar, viral feed
// explorer, keyword research, thumbnail predictor, publisher, contract scanner, pitch deck and
// trend research.
void registerGrowthPages();

} // namespace pages
