#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One slide of a carousel deck; the editor changes its texts in place.
struct CarouselSlide {
    int number = 1;
    QString title{};
    QString subtitle{};
    QString body{};
    // The finished carousel job's result link; only ever on the first slide.
    std::optional<QString> resultUrl{};
};

// The dark palettes of the slide preview.
struct SlidePalette {
    QString name;
    QColor backgroundColor;
    QColor cardColor;
    QColor accentColor;
    QColor textColor;
    QColor mutedTextColor;
};

namespace carousel {

const QList<SlidePalette> &palettes();
// The palette of a name; the first one for a name that is not known.
const SlidePalette &palette(const QString &name);

// The outline deck around a topic: an opening slide, the middle sections in turn, a closing slide.
QList<CarouselSlide> outline(const QString &topic, int slideCount);
// Numbers the slides 1 to n in list order.
void renumber(QList<CarouselSlide> &slides);

// Adds a fresh slide at the end; answers its index.
int addSlide(QList<CarouselSlide> &slides);
// Puts a copy of the slide right after it; answers the copy's index.
int duplicateSlide(QList<CarouselSlide> &slides, int index);
// Removes the slide when more than two are left; answers the index to show, or none when the deck
// is too small to lose a slide.
std::optional<int> deleteSlide(QList<CarouselSlide> &slides, int index);

// The deck as the clipboard gets it, and as the teleprompter's script.
QString copyText(const QList<CarouselSlide> &slides, const QString &topic);
QString teleprompterScript(const QList<CarouselSlide> &slides);

} // namespace carousel
