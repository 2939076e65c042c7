#pragma once

// Registers the workspace chat's screens in the page table.
void registerChatPages();
