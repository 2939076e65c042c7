/*
 * Measures the button's current text and writes that width plus the slack into the button's own
 * style sheet, replacing any set there before.
 */
#include "Timeline/timeline_widgets.h"

#include <QAbstractButton>
#include <QFontMetrics>

using namespace Qt::StringLiterals;

namespace timeline {

void keepTextWhole(QAbstractButton *button, int extra)
{
    const int width = button->fontMetrics().horizontalAdvance(button->text()) + extra;
    button->setStyleSheet(u"QPushButton, QToolButton { min-width: %1px; }"_s.arg(width));
}

} // namespace timeline
