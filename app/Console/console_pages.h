#pragma once

// Registers the creation console in the page table and the prompt-side buttons (dictation,
// improvement, history) with VField.
void registerConsolePages();
