#pragma once

namespace pages {

// The video job tools: kinetic captions and long-to-short repurposing.
void registerVideoToolPages();

} // namespace pages
