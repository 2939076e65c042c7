#pragma once

namespace pages {

// The video job tools: kinetic captions, dubbing, automatic editing, long-to-short repurposing, and the render queue of all jobs.
void registerVideoToolPages();

} // namespace pages
