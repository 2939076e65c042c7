#pragma once

#include "Models/workspace.h"
#include "Routes/page_registry.h"

#include <optional>

namespace pages {

// FormatPickerPage, LongFormWizardPage, PlanReviewPage, BuildingVideoPage, TimelineEditorPage.
void registerLongFormPages();

// What the wizard's factories read from their arguments: the "workspace", and a text that may
// be absent or null.
std::optional<Workspace> workspaceOf(const PageArgs &args);
std::optional<QString> optionalText(const PageArgs &args, const QString &key);

} // namespace pages
