#pragma once

namespace pages {

// ScriptGeneratorPage, IdeasGeneratorPage, DescriptionGeneratorPage, HashtagGeneratorPage,
// HookGeneratorPage, TitleGeneratorPage, EditingAssistantPage and ContentRepurposingPage.
void registerTextToolPages();

} // namespace pages
