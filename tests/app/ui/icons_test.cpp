#include "UI/icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

int iconsTestInkedPixels(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    }
    return inked;
}

} // namespace

// Every icon of the set draws a mark of its own: a case without a drawing, or one copied from
// a neighbour, would show an empty square or the wrong picture where a screen names it.
TEST(IconSet, EveryIconDrawsItsOwnMark)
{
    QHash<QByteArray, int> seen;
    for (int i = 0; i <= int(AppIcon::terminal); ++i) {
        const QImage image = icons::pixmap(AppIcon(i), Qt::black, 24, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(iconsTestInkedPixels(image), 12) << "icon " << i << " draws nothing";
        const QByteArray picture(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes()));
        const auto earlier = seen.constFind(picture);
        EXPECT_EQ(earlier, seen.constEnd()) << "icon " << i << " draws the same picture as icon "
                                            << (earlier == seen.constEnd() ? -1 : *earlier);
        seen.insert(picture, i);
    }
}
