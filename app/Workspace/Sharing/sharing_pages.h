#pragma once

namespace pages {
// Registers the public preview page and hands the workspace list its join sheet.
void registerSharingPages();
}
