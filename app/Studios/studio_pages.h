#pragma once

namespace pages {

// The teleprompter, the remake studio, the shorts factory and the digital twin trainer.
void registerStudioPages();

} // namespace pages
