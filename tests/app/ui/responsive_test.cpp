/*
 * Checks how layout choices follow from a width, how a maximum width grows with the screen, and
 * where a body puts its child. The first two tests run tables of plain numbers; the body test
 * needs real widgets, so it sets their geometry by hand and compares the computed rectangle with
 * the child's actual one. The last test switches on the scroll behaviour and reads back what Qt's
 * scroller holds for two kinds of scroll area.
 */
#include "UI/Layout/responsive.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(Responsive, BreakpointsGuttersAndSideNav)
{
    struct Case { qreal width; Breakpoint bp; int gutter; bool sideNav; bool desktop; };
    // Rows stand on both sides of each step, so a shifted bound fails: 639.9 is mobile with gutter
    // 16, 640 is tablet with 24. The side navigation starts at 900, inside the tablet range, so it
    // does not follow from the breakpoint alone.
    const Case cases[] = {
        {320, Breakpoint::mobile, 16, false, false},
        {639.9, Breakpoint::mobile, 16, false, false},
        {640, Breakpoint::tablet, 24, false, false},
        {899, Breakpoint::tablet, 24, false, false},
        {900, Breakpoint::tablet, 24, true, false},
        {1023, Breakpoint::tablet, 24, true, false},
        {1024, Breakpoint::laptop, 32, true, false},
        {1439, Breakpoint::laptop, 32, true, false},
        {1440, Breakpoint::desktop, 40, true, true},
        {2560, Breakpoint::desktop, 40, true, true},
    };
    for (const auto &c : cases) {
        const ResponsiveContext ctx(c.width);
        EXPECT_EQ(ctx.bp(), c.bp) << c.width;
        EXPECT_EQ(ctx.gutter(), c.gutter) << c.width;
        EXPECT_EQ(ctx.hasSideNav(), c.sideNav) << c.width;
        EXPECT_EQ(ctx.isDesktop(), c.desktop) << c.width;
    }
    EXPECT_LT(Breakpoint::tablet, Breakpoint::laptop);   // screens compare positions
}

TEST(Responsive, AdaptiveMaxWidth)
{
    struct Case { qreal screen; qreal base; qreal expected; };
    // A factor that grows with the screen is applied to the base, up to 1920: 620 on 1200 gives
    // 620 × 1.75 = 1085, and 840 on 1600 gives 840 × 2.2 = 1848. On 400 the base comes back
    // unchanged.
    const Case cases[] = {
        {1600, 1200, 1920},   // 2640 limited
        {1200, 1200, 1920},   // 2100 limited
        {800, 1200, 1620},
        {400, 1200, 1200},
        {1200, 620, 1085},
        {1600, 840, 1848},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(responsive::adaptiveMaxWidth(c.screen, c.base), c.expected) << c.screen << " " << c.base;
}

TEST(Responsive, BodyCentresItsChildWithinTheMaximum)
{
    QWidget window;
    auto *body = new ResponsiveBody(new QLabel(QStringLiteral("content")), 600, false, std::nullopt, &window);
    window.resize(1600, 900);
    // No layout holds the body, so it has to be given its size again after each resize of the
    // window.
    body->setGeometry(window.rect());
    window.show();
    QApplication::processEvents();
    // Desktop: gutter 40, max 600 × 2.2 = 1320, centred in 1520.
    EXPECT_EQ(body->childRect(), QRect(140, 16, 1320, 868));
    // The x of 140 is the gutter of 40 plus half of the 200 left over; the height is 900 less 16
    // above and below.
    EXPECT_EQ(body->child()->geometry(), body->childRect());

    window.resize(500, 900);
    body->setGeometry(window.rect());
    QApplication::processEvents();
    EXPECT_EQ(body->childRect(), QRect(16, 16, 468, 868));   // mobile: the whole width inside the gutter
    EXPECT_EQ(body->child()->geometry(), body->childRect());

    QWidget other;
    // With the third argument true the maximum of 600 has no effect, and the given margins replace
    // the gutter: 1600 − 4 − 4 = 1592.
    auto *full = new ResponsiveBody(new QLabel(QStringLiteral("wide")), 600, true, QMargins(4, 8, 4, 8), &other);
    other.resize(1600, 900);
    full->setGeometry(other.rect());
    EXPECT_EQ(full->childRect(), QRect(4, 8, 1592, 884));
}

} // namespace

#include "UI/Layout/app_scroll_behavior.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScroller>

namespace {

TEST(ScrollBehavior, OvershootEverywhereAndMouseDragOnlyWhereNothingInsideDrags)
{
    AppScrollBehavior::installEverywhere();
    QScrollArea area;
    QPlainTextEdit editor;
    // Neither widget is shown, so both are polished by hand before their scrollers are looked for.
    area.ensurePolished();
    editor.ensurePolished();
    for (QAbstractScrollArea *a : {static_cast<QAbstractScrollArea *>(&area), static_cast<QAbstractScrollArea *>(&editor)}) {
        // Asked first, because QScroller::scroller() creates a scroller where there is none and
        // would hide a missing one.
        ASSERT_TRUE(QScroller::hasScroller(a->viewport()));
        const auto props = QScroller::scroller(a->viewport())->scrollerProperties();
        EXPECT_EQ(props.scrollMetric(QScrollerProperties::VerticalOvershootPolicy).value<QScrollerProperties::OvershootPolicy>(),
                  QScrollerProperties::OvershootAlwaysOn);
    }
    EXPECT_NE(QScroller::grabbedGesture(area.viewport()), Qt::GestureType(0));
    // The editor keeps the mouse for selecting text.
    EXPECT_NE(QScroller::grabbedGesture(area.viewport()), QScroller::grabbedGesture(editor.viewport()));
}

} // namespace
