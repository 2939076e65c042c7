#pragma once

// Finding widgets by type, text and object name, and driving them with QTest, for the tests of
// screens. Searches include the root itself and every descendant, shown or not, unless a name
// says "visible".

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class PageNavigator;

namespace testing_support {

// Every descendant of the type (and the root when it has the type), in creation order.
template<typename T = QWidget>
QList<T *> findAll(QWidget *root)
{
    QList<T *> found;
    if (!root)
        return found;
    if (auto *self = qobject_cast<T *>(root))
        found << self;
    found << root->findChildren<T *>();
    return found;
}

// The first widget of the type for which the predicate holds, or nullptr.
template<typename T = QWidget>
T *findWidget(QWidget *root, const std::function<bool(T *)> &predicate = {})
{
    for (T *w : findAll<T>(root)) {
        if (!predicate || predicate(w))
            return w;
    }
    return nullptr;
}

template<typename T = QWidget>
T *findByObjectName(QWidget *root, const QString &name)
{
    return findWidget<T>(root, [&](T *w) { return w->objectName() == name; });
}

// The text a widget shows: a label's, a button's, a line edit's or a text edit's; otherwise the
// widget's "text" property, else its accessible name.
QString textOf(const QWidget *widget);
// The first widget of the type whose text equals (or contains) the given text.
QWidget *findByText(QWidget *root, const QString &text);
QWidget *findByTextContaining(QWidget *root, const QString &text);
QLabel *findLabel(QWidget *root, const QString &text);
QAbstractButton *findButton(QWidget *root, const QString &text);
// The texts of the labels and buttons that the user can see, in creation order.
QStringList visibleTexts(QWidget *root);

// Whether the widget is visible in its window (it and every parent up to the window).
bool isShown(const QWidget *widget);
// Shows a top-level widget at the given size and waits until it is exposed.
void showAndWait(QWidget *window, QSize size = QSize(1024, 768));
// Runs the event loop for the given time (for short animations and queued calls).
void pump(int milliseconds = 0);
// Pushes the page (taking it) onto the navigator without waiting for it to close, as a screen
// opens another.
void pushPage(PageNavigator *navigator, QWidget *page, const QString &routeName);

// A left click in the middle of the widget (or at a point of it), delivered to the deepest
// child under that point as a real pointer's would be.
void click(QWidget *widget);
void clickAt(QWidget *widget, QPoint point);
void typeText(QWidget *widget, const QString &text);
void pressKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Sends the pointer entering or leaving the widget.
void hover(QWidget *widget, bool inside);

// Whether a painted pixel is (nearly) opaque and each of its channels within the tolerance of the
// wanted colour, so tests of painters hold under antialiasing.
bool nearColor(const QColor &painted, const QColor &wanted, int tolerance = 40);

} // namespace testing_support
