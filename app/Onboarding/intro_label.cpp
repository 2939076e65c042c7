#include "Onboarding/intro_label.h"

IntroLabel::IntroLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

// What a plain label's height depends on, besides the font, style and margins that arrive as
// change events.
IntroLabel::Measured IntroLabel::measured() const
{
    return {text(), wordWrap(), alignment(), indent(), margin()};
}

int IntroLabel::heightForWidth(int width) const
{
    if (Measured now = measured(); !(now == _measured)) {
        _heights.clear();
        _measured = std::move(now);
    }
    for (const auto &[known, height] : std::as_const(_heights)) {
        if (known == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    if (_heights.size() >= kKeptWidths)
        _heights.removeFirst();
    _heights.append({width, height});
    return height;
}

void IntroLabel::changeEvent(QEvent *event)
{
    // Font, style, palette, margins: whatever changed, the kept heights may no longer hold.
    _heights.clear();
    QLabel::changeEvent(event);
}
