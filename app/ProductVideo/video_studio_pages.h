#pragma once

namespace pages {

// ProductToVideoPage, StoryboardStudioPage, SimpleTimelineEditorPage.
void registerVideoStudioPages();

} // namespace pages
