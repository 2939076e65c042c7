/*
 * Gives scroll areas springy scrolling through a QScroller on their viewport. An application-wide
 * event filter catches an area's polish, which comes before it is first shown, and hands it to
 * apply, which marks the area so that the filter passes it by from then on.
 */
#include "UI/Layout/app_scroll_behavior.h"

#include "Theme/style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

constexpr char kApplied[] = "_vantrelScrollBehavior";

class ScrollInstaller final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched); area && !area->property(kApplied).toBool()) {
                // Item views and text editors derive from QAbstractScrollArea but not from
                // QScrollArea, so this is false for them. The style class is read here alone, so
                // it has to be set before the area is polished.
                const bool plain = qobject_cast<QScrollArea *>(area) != nullptr;
                AppScrollBehavior::apply(area, {.mouseDrag = plain && !style::hasClass(area, u"no-drag-scroll"_s)});
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace AppScrollBehavior {

void apply(QAbstractScrollArea *area, Options options)
{
    if (!area)
        return;
    area->setProperty(kApplied, true);
    QWidget *viewport = area->viewport();
    QScroller::grabGesture(viewport, QScroller::TouchGesture);
    if (options.mouseDrag)
        QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport);
    QScrollerProperties props = scroller->scrollerProperties();
    // Vertical content can be pulled even when it fits; sideways it gives only when there is
    // something to scroll.
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOn);
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootWhenScrollable);
    // Past its end the content follows at half the drag: 100 pixels of pull move it 50.
    props.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.5);
    props.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.15);
    props.setScrollMetric(QScrollerProperties::OvershootScrollTime, 0.4);
    // In metres: a drag begins after 6 mm, so a shorter press stays a click.
    props.setScrollMetric(QScrollerProperties::DragStartDistance, 0.006);
    scroller->setScrollerProperties(props);
    if (auto *items = qobject_cast<QAbstractItemView *>(area)) {
        items->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        items->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
}

void installEverywhere()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    qApp->installEventFilter(new ScrollInstaller(qApp));
}

} // namespace AppScrollBehavior
