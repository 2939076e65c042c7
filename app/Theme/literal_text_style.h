#pragma once

#include <QProxyStyle>

class QPushButton;

// The studio's style under its style sheet: text on buttons, chips, check boxes and tabs is
// drawn as it was typed, so "R & D" shows its "&" instead of taking it as a keyboard mnemonic
// (labels and names come from users and from the screens' own texts, never with mnemonics).
// A press on a slider's groove sets the value under the pointer.
class LiteralTextStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    // Widgets measure their text as a mnemonic would be drawn: the "&" is added back.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

namespace literal_text {

// A button with a box of its own in a style sheet is sized by the style sheet, which measures
// its text as a mnemonic and never asks the style above: this gives it the room its "&"s take.
void keepWhole(QPushButton *button);
// The same, again whenever the button is polished or its font changes: a widget takes the
// window's font only once it is placed and shown, and the room is measured in that font.
void keepWholeAsPolished(QPushButton *button);

} // namespace literal_text
