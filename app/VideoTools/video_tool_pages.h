#pragma once

namespace pages {

// The video job tools: kinetic captions, dubbing, automatic editing, long-to-short repurposing.
void registerVideoToolPages();

} // namespace pages
