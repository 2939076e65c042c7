#pragma once

// Input as a hand gives it: through the window system, so that Qt routes each event as it
// routes a real one. An open popup grabs the pointer: a press outside it closes it, and the
// release that ends the press which opened it lands on the popup, not on the widget that was
// pressed. Keys go to whatever has the focus in the window. QTest's widget functions hand
// every event to the widget named and miss all of that.

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace testing_support {

// At a point of the widget (its middle by default), with the left button.
void handPress(QWidget *widget, QPoint point = QPoint(-1, -1));
void handRelease(QWidget *widget, QPoint point = QPoint(-1, -1));
// A press and a release at the same point.
void handClick(QWidget *widget, QPoint point = QPoint(-1, -1));
// The pointer moved onto the point, leaving whatever it was over.
void handMove(QWidget *widget, QPoint point = QPoint(-1, -1));

// Typed into the window of the widget, reaching its focused control (or its open popup).
void handType(QWidget *window, const QString &text);
void handKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace testing_support
