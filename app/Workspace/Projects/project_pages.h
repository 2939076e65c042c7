#pragma once

namespace pages {
// Registers the projects page and hands the project cards their sharing sheets.
void registerProjectPages();
}
