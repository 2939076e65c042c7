#pragma once

namespace pages {

// The feedback sheet, the legal hub and its documents.
void registerSupportPages();

} // namespace pages
