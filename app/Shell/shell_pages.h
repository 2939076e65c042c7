#pragma once

namespace pages {
// Registers the signed-in shell ("MainPage") in the page table.
void registerShellPages();
}
