/*
 * Sends mouse and key events to the native window instead of to a widget, leaving it to Qt to pick
 * the receiver. The mouse functions turn a widget's point into a window and a position through
 * windowPoint(); the key functions need only the window. Each function runs the event loop before
 * returning, so its effects can be checked at once.
 */
#include "support/hand_input.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testing_support {

namespace {

// The window that a pointer over the point reaches, and the point in it.
std::pair<QWindow *, QPoint> windowPoint(QWidget *widget, QPoint point)
{
    // (-1, -1) stands for the middle: in a widget of 100 by 40 that is (49, 19).
    if (point == QPoint(-1, -1))
        point = widget->rect().center();
    // The handle exists only once the native window has been created, so the widget's window must
    // be shown first.
    QWindow *window = widget->window()->windowHandle();
    Q_ASSERT(window);
    return {window, window->mapFromGlobal(widget->mapToGlobal(point))};
}

} // namespace

void handPress(QWidget *widget, QPoint point)
{
    const auto [window, at] = windowPoint(widget, point);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

void handRelease(QWidget *widget, QPoint point)
{
    const auto [window, at] = windowPoint(widget, point);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

void handClick(QWidget *widget, QPoint point)
{
    // Both from the point pressed: the release goes wherever Qt sends it from there.
    const auto [window, at] = windowPoint(widget, point);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    // Lets whatever the press sets off, such as a popup opening, happen before the release is
    // sent.
    QApplication::processEvents();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

void handMove(QWidget *widget, QPoint point)
{
    const auto [window, at] = windowPoint(widget, point);
    QTest::mouseMove(window, at);
    QApplication::processEvents();
}

void handType(QWidget *window, const QString &text)
{
    QWindow *handle = window->window()->windowHandle();
    Q_ASSERT(handle);
    // Qt's key codes for Latin letters are those of the capitals: "a" goes out as Key_A with the
    // text "a". Capitals carry no Shift modifier.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, handle, Qt::Key(c.toUpper().unicode()), c, Qt::NoModifier);
    QApplication::processEvents();
}

void handKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWindow *handle = window->window()->windowHandle();
    Q_ASSERT(handle);
    QTest::keyClick(handle, key, modifiers);
    QApplication::processEvents();
}

} // namespace testing_support
