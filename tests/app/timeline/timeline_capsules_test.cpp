#include "Timeline/timeline_capsules.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_view.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;
using namespace timeline_view;

namespace {

QImage blank(qreal dpr)
{
    QImage image(QSize(700, 80) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return largest;
}

} // namespace

// A copied capsule must look like the painted one at any width, position, state and pixel ratio:
// a slicing error shows as a whole column or end that is off.
TEST(TimelineCapsules, CopiesMatchThePaintedShape)
{
    struct Case {
        QRectF capsule;
        bool selected;
        bool handles;
        qreal dpr;
        int tolerance;   // quarter-pixel edges match exactly; others within an eighth of a pixel
    } cases[] = {
        {{40, 10, 28, 44}, false, false, 1, 2},        // the narrowest capsule
        {{40, 10, 99, 44}, false, false, 1, 2},
        {{40.25, 10, 99.5, 44}, true, true, 1, 2},
        {{40.75, 10, 613.25, 44}, true, false, 1, 2},  // many repeated strips
        {{17.3, 10, 151.9, 44}, false, false, 1, 48},
        {{17.6, 10, 64.2, 44}, true, true, 1, 48},
        {{40, 10, 99, 44}, true, true, 2, 2},
        {{33.3, 10, 207.7, 44}, false, false, 2, 48},
        {{33.3, 10, 80, 44}, true, true, 1.5, 48},
        {{20, 10, 20, 44}, false, false, 1, 0},        // too narrow to slice: painted outright
    };
    const QColor base(0x7C, 0x5C, 0xFC);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.capsule.x() << " " << c.capsule.width() << " sel " << c.selected
                                          << " dpr " << c.dpr);
        QImage painted = blank(c.dpr);
        QImage copied = blank(c.dpr);
        {
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::Antialiasing);
            paintCapsule(painter, c.capsule, base, c.selected, c.handles);
        }
        CapsulePainter capsules;
        for (int round = 0; round < 2; ++round) {   // the second copy comes from the cache
            copied.fill(Qt::transparent);
            QPainter painter(&copied);
            painter.setRenderHint(QPainter::Antialiasing);
            capsules.draw(painter, c.capsule, base, c.selected, c.handles);
        }
        EXPECT_LE(largestDifference(painted, copied), c.tolerance);
        // Something was drawn at all.
        EXPECT_NE(painted, blank(c.dpr));
    }
}

// The view paints the same picture whether a clip's label and capsule come from the caches or
// not, and a new title or a zoom shows at once.
TEST(TimelineCapsules, ViewRepaintsRenamesAndZoomsThroughItsCaches)
{
    MultiTrackTimelineNotifier state;
    state.loadProject(TimelineProject::createSampleProject());
    MultiTrackTimelineView view(&state);
    view.resize(900, 320);
    const auto shot = [&] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        return image;
    };
    const QImage first = shot();
    EXPECT_EQ(shot(), first) << "a second frame from the caches";

    const QString clipId = state.project().tracks[0].clips[0].id;
    state.selectClip(clipId, state.project().tracks[0].id);
    const QImage selected = shot();
    EXPECT_NE(selected, first);

    // The same clip under a new title.
    TimelineProject retitled = state.project();
    retitled.tracks[0].clips[0].title = u"A much longer name that has to be cut short"_s;
    state.loadProject(retitled);
    state.selectClip(clipId, state.project().tracks[0].id);
    const QImage renamed = shot();
    EXPECT_NE(renamed, selected);

    const double zoom = state.zoom();
    state.setZoom(zoom + 20);
    EXPECT_NE(shot(), renamed);
    state.setZoom(zoom);
    EXPECT_EQ(shot(), renamed) << "back at the first zoom, the picture is the same";
}
