/*
 * Keeps a widget's style classes and tone in dynamic properties that style sheet selectors can
 * match. The class functions read the list, edit it and pass it to one step that writes it back
 * and repolishes; an add or remove that changes nothing skips that step. A tone goes to page_sheet
 * instead, since the page may have to write its rules first.
 */
#include "Theme/style.h"

#include "Theme/page_sheet.h"

#include <QPainterPath>
#include <QRegion>
#include <QStyle>
#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr char kProperty[] = "class";

QStringList classesOf(const QWidget *widget)
{
    return widget->property(kProperty).toString().split(u' ', Qt::SkipEmptyParts);
}

// Qt does not match property selectors again by itself when a dynamic property changes, hence the
// repolish after the write.
void store(QWidget *widget, const QStringList &classes)
{
    widget->setProperty(kProperty, classes.join(u' '));
    style::repolish(widget);
}

} // namespace

namespace style {

void addClass(QWidget *widget, const QString &cls)
{
    if (!widget)
        return;
    QStringList classes = classesOf(widget);
    bool changed = false;
    for (const QString &c : cls.split(u' ', Qt::SkipEmptyParts)) {
        if (!classes.contains(c)) {
            classes << c;
            changed = true;
        }
    }
    if (changed)
        store(widget, classes);
}

void removeClass(QWidget *widget, const QString &cls)
{
    if (!widget)
        return;
    QStringList classes = classesOf(widget);
    if (classes.removeAll(cls) > 0)
        store(widget, classes);
}

void setClass(QWidget *widget, const QString &classes)
{
    if (widget)
        store(widget, classes.split(u' ', Qt::SkipEmptyParts));
}

void toggleClass(QWidget *widget, const QString &cls, bool on)
{
    if (on)
        addClass(widget, cls);
    else
        removeClass(widget, cls);
}

bool hasClass(const QWidget *widget, const QString &cls)
{
    return widget && classesOf(widget).contains(cls);
}

void setTone(QWidget *widget, const QString &tone)
{
    if (!widget || widget->property("tone").toString() == tone)
        return;
    // Set before noteTone, which reads the tone back from this property.
    widget->setProperty("tone", tone);
    page_sheet::noteTone(widget);
}

void repolish(QWidget *widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void roundWindow(QWidget *window, const QRect &panel, qreal radius)
{
    if (!window)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(panel), radius, radius);
    // A mask covers whole pixels, so the curve is first flattened to an integer polygon.
    window->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace style
