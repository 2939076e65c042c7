#pragma once

namespace pages {

// FormatPickerPage, LongFormWizardPage, PlanReviewPage, BuildingVideoPage, TimelineEditorPage.
void registerLongFormPages();

} // namespace pages
