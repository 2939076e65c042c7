/*
 * Reads the texts of widgets, searches widget trees by them, and drives widgets with synthetic
 * input and event processing. The searches hand a predicate to the header's templates, which try
 * the root before its descendants, so the first match wins. Mouse clicks are redirected to the
 * child under the point, while keys go straight to the given widget. No state is kept between
 * calls, but slots and timers that are due can run inside the functions that process events.
 */
#include "support/widget_helpers.h"

#include "UI/Layout/page_navigator.h"
#include "Utils/detached_task.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>

namespace testing_support {

QString textOf(const QWidget *widget)
{
    if (!widget)
        return {};
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->text();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<const QTextEdit *>(widget))
        return rich->toPlainText();
    const QVariant property = widget->property("text");
    // A "text" property that exists but is empty still counts, so the accessible name is used only
    // when there is no such property.
    if (property.isValid())
        return property.toString();
    return widget->accessibleName();
}

QWidget *findByText(QWidget *root, const QString &text)
{
    return findWidget<QWidget>(root, [&](QWidget *w) { return textOf(w) == text; });
}

QWidget *findByTextContaining(QWidget *root, const QString &text)
{
    // An empty text is contained in every string, so searching for it returns the root.
    return findWidget<QWidget>(root, [&](QWidget *w) { return textOf(w).contains(text); });
}

QLabel *findLabel(QWidget *root, const QString &text)
{
    return findWidget<QLabel>(root, [&](QLabel *w) { return w->text() == text; });
}

QAbstractButton *findButton(QWidget *root, const QString &text)
{
    return findWidget<QAbstractButton>(root, [&](QAbstractButton *w) { return w->text() == text; });
}

QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QWidget *w : findAll<QWidget>(root)) {
        if (!qobject_cast<QLabel *>(w) && !qobject_cast<QAbstractButton *>(w))
            continue;
        if (isShown(w) && !textOf(w).isEmpty())
            texts << textOf(w);
    }
    return texts;
}

bool isShown(const QWidget *widget)
{
    return widget && widget->isVisible();
}

void showAndWait(QWidget *window, QSize size)
{
    window->resize(size);
    window->show();
    (void)QTest::qWaitForWindowExposed(window);
    QApplication::processEvents();
}

void pushPage(PageNavigator *navigator, QWidget *page, const QString &routeName)
{
    // The lambda captures nothing and takes its values as parameters: these are copied into the
    // coroutine's frame, whereas captures would die with the temporary lambda while push is still
    // awaited.
    detached_task::runDetached([](PageNavigator *nav, QWidget *pushed, QString route) -> QCoro::Task<> {
        co_await nav->push(pushed, route, 0);
    }(navigator, page, routeName), QStringLiteral("test"));
    QApplication::processEvents();
}

void pump(int milliseconds)
{
    QApplication::processEvents();
    // Zero or less means the single pass above, enough for calls already queued.
    if (milliseconds <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sleeping keeps the wait from spinning the processor; the pass after the loop handles
        // what came due during the last sleep.
        QTest::qSleep(1);
    }
    QApplication::processEvents();
}

namespace {
// As a real pointer does, the click goes to the deepest widget under the point.
std::pair<QWidget *, QPoint> target(QWidget *widget, QPoint point)
{
    QWidget *child = widget->childAt(point);
    if (!child)
        return {widget, point};
    // The point must be in the receiver's own coordinates: with a child at (30, 10), the point
    // (50, 20) becomes (20, 10).
    return {child, child->mapFrom(widget, point)};
}
} // namespace

void click(QWidget *widget)
{
    clickAt(widget, widget->rect().center());
}

void clickAt(QWidget *widget, QPoint point)
{
    const auto [receiver, local] = target(widget, point);
    QTest::mouseClick(receiver, Qt::LeftButton, Qt::NoModifier, local);
}

void typeText(QWidget *widget, const QString &text)
{
    widget->setFocus();
    QTest::keyClicks(widget, text);
}

void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Unlike typeText, this leaves the focus where it is.
    QTest::keyClick(widget, key, modifiers);
}

void hover(QWidget *widget, bool inside)
{
    // The pointer really moves, so that Qt's own enter and leave tracking agrees.
    if (inside) {
        QTest::mouseMove(widget, widget->rect().center());
        // The event is sent by hand only if the move did not already mark the widget, so it does
        // not get a second enter.
        if (!widget->underMouse()) {
            const QPointF local = QPointF(widget->rect().center());
            QEnterEvent enter(local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local));
            QApplication::sendEvent(widget, &enter);
        }
    } else {
        QWidget *window = widget->window();
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        QPoint outside(1, 1);
        // A widget that covers the window's top left corner is left towards the opposite one,
        // (1022, 766) in a window of 1024 by 768. If it covers both, the leave event below does
        // the work.
        if (area.contains(outside))
            outside = QPoint(window->width() - 2, window->height() - 2);
        QTest::mouseMove(window, outside);
        if (widget->underMouse()) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(widget, &leave);
        }
    }
    QApplication::processEvents();
}

bool nearColor(const QColor &painted, const QColor &wanted, int tolerance)
{
    // The limits are inclusive: for a wanted red of 100 and a tolerance of 40, 60 to 140 pass. The
    // alpha of the wanted colour is not compared.
    return painted.alpha() > 200 && std::abs(painted.red() - wanted.red()) <= tolerance
        && std::abs(painted.green() - wanted.green()) <= tolerance
        && std::abs(painted.blue() - wanted.blue()) <= tolerance;
}

} // namespace testing_support
