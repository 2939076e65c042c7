#pragma once

namespace pages {

// PlatformPickerPage, ZodezerOvudQuestionsPage, ZodezerOvudResultPage.
void registerContentFlowPages();

} // namespace pages
