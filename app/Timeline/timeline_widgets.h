#pragma once

class QAbstractButton;

namespace timeline {
// Keeps a button at least as wide as its text. The app's style sheet gives buttons a small
// min-width of its own, which would override a plain minimum width, so the rule goes there.
void keepTextWhole(QAbstractButton *button, int extra = 8);
} // namespace timeline
