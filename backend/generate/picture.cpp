/*
 * Draws PNG pictures without outside assets and hands them to the upload store, which gives back
 * links. An abstract picture takes its colours and shapes from a hash of the prompt; a carousel
 * slide lays out a counter, a heading and a text on brand colours. Both painters clamp the frame,
 * draw on an image, end the painter and encode to bytes, and the storing functions pass those
 * bytes on as if a form had uploaded them. The list versions need just the folder and origin as
 * plain strings.
 */
#include "generate/picture.h"

#include "routes/multipart_form.h"
#include "server_context.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

namespace backend::picture {

namespace {

constexpr int minSide = 16;
constexpr int maxSide = 2048;

// A stream of bytes derived from the prompt; each picture reads its shapes from it.
class Seed {
public:
    // SHA-256 yields 32 bytes and next() wraps round them. A picture takes 44 draws (2 for the
    // background, 12 for the spots, 30 for the shapes), so the last 12 reuse the first bytes,
    // though often with another bound.
    explicit Seed(const QString &prompt)
        : _bytes(QCryptographicHash::hash(prompt.toUtf8(), QCryptographicHash::Sha256))
    {
    }
    int next(int bound)
    {
        // The cast to unsigned keeps bytes above 127 from giving a negative remainder. A byte is
        // used up even when the bound is zero or less, so later draws keep their places.
        const auto byte = static_cast<unsigned char>(_bytes.at(_index % _bytes.size()));
        ++_index;
        return bound > 0 ? byte % bound : 0;
    }

private:
    QByteArray _bytes;
    int _index = 0;
};

QColor hueColor(Seed &seed, int saturation, int value, int alpha = 255)
{
    return QColor::fromHsv(seed.next(360), saturation, value, alpha);
}

QString storedPng(const QString &uploadsDir, const QString &baseUrl, QByteArray png)
{
    // The bytes are dressed as an uploaded form part so that painted pictures take the same
    // storing path as uploads.
    FormPart part;
    part.name = u"image"_s;
    part.contentType = "image/png";
    part.data = std::move(png);
    return uploads::storeImage(part, uploadsDir, baseUrl);
}

double luminanceOf(const QColor &color)
{
    return 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
}

// Words on the slide: dark on a light background, white on a dark one.
QColor inkOn(const QColor &background)
{
    // Pure green has a luminance of 0.7152 and gets dark ink; pure red has 0.2126 and gets white.
    return luminanceOf(background) > 0.55 ? QColor(0x14, 0x14, 0x1A) : QColor(Qt::white);
}

// The largest font (down to `smallest`) at which the text fits the box.
QFont fittedFont(const QString &text, const QRect &box, int largest, int smallest, bool bold)
{
    QFont font(textFamily());
    font.setBold(bold);
    // Sizes fall by 4 pixels until the wrapped text fits. The width is checked too because a
    // single long word cannot wrap. The smallest size is returned without measuring, so text can
    // still overflow its box there.
    for (int size = largest; size > smallest; size -= 4) {
        font.setPixelSize(size);
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, text);
        if (needed.height() <= box.height() && needed.width() <= box.width())
            return font;
    }
    font.setPixelSize(smallest);
    return font;
}

} // namespace

QString textFamily()
{
    // A family the machine lacks draws every letter as a box; its default sans does not.
    static const QString family = [] {
        const auto asked = u"Sans"_s;
        if (QFontDatabase::hasFamily(asked))
            return asked;
        // The style hint lets Qt choose a sans font, and QFontInfo tells which family it really
        // settled on. The static runs this search once per process.
        QFont sans(asked);
        sans.setStyleHint(QFont::SansSerif);
        const auto drawn = QFontInfo(sans).family();
        return QFontDatabase::hasFamily(drawn) ? drawn : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QSize frameFor(const QString &aspectRatio, int width)
{
    // "9:16" at width 1080 gives 1080 / 0.5625 = 1920. At width 1200 the height would be 2133 and
    // is cut to 2048, so the ratio no longer holds. Text that is not two positive numbers, such as
    // "4:0", falls back to 16:9.
    const auto parts = aspectRatio.split(u':');
    double ratio = 16.0 / 9.0;
    if (parts.size() == 2) {
        const double w = parts[0].toDouble();
        const double h = parts[1].toDouble();
        if (w > 0 && h > 0)
            ratio = w / h;
    }
    const int height = qBound(minSide, static_cast<int>(width / ratio), maxSide);
    return {qBound(minSide, width, maxSide), height};
}

QByteArray paint(const QString &prompt, QSize size)
{
    // An empty or invalid size becomes 16 by 16, so there is a real image to paint on.
    size = size.boundedTo({maxSide, maxSide}).expandedTo({minSide, minSide});
    // The order of draws from the seed is part of the result: adding or moving one changes what
    // follows for existing prompts.
    Seed seed(prompt);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, size.width(), size.height());
    background.setColorAt(0, hueColor(seed, 160, 90));
    background.setColorAt(1, hueColor(seed, 200, 40));
    painter.fillRect(image.rect(), background);

    // Soft light spots, then a few translucent shapes.
    for (int i = 0; i < 3; ++i) {
        const QPointF centre(seed.next(size.width()), seed.next(size.height()));
        // The radius runs from 0.25 to 0.74 of the width.
        const double radius = (0.25 + seed.next(50) / 100.0) * size.width();
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, hueColor(seed, 180, 255, 150));
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        // The shapes in the next loop also rely on this: without it they would get outlines.
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius);
    }
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(hueColor(seed, 120, 230, 70));
        const QRectF box(seed.next(size.width()), seed.next(size.height()),
                         size.width() * (0.1 + seed.next(30) / 100.0), size.height() * (0.1 + seed.next(30) / 100.0));
        if (seed.next(2) == 0)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, 12, 12);
    }
    // Painting has to be finished before the image is encoded.
    painter.end();
    return pngOf(image);
}

QString store(ServerContext &context, const QString &prompt, QSize size)
{
    return store(context.uploadsDir, context.baseUrl, prompt, size);
}

QString store(const QString &uploadsDir, const QString &baseUrl, const QString &prompt, QSize size)
{
    return storedPng(uploadsDir, baseUrl, paint(prompt, size));
}

QStringList storeAll(const QString &uploadsDir, const QString &baseUrl, const QList<Order> &orders)
{
    QStringList links;
    for (const auto &order : orders)
        links.append(store(uploadsDir, baseUrl, order.prompt, order.size));
    return links;
}

QByteArray paintSlide(const Slide &slide, QSize size)
{
    size = size.boundedTo({maxSide, maxSide}).expandedTo({minSide, minSide});
    QList<QColor> colors;
    for (const auto &name : slide.colors) {
        // Names without "#" get one, so only hex colours pass. Invalid names are dropped and the
        // rest move up: "oops", "#112233", "AABBCC" give background #112233 and accent #AABBCC.
        const QColor color = QColor::fromString(name.startsWith(u'#') ? name : u'#' + name);
        if (color.isValid())
            colors.append(color);
    }
    const QColor background = colors.value(0, QColor(0x1F, 0x22, 0x3A));
    // A second brand colour marks the slide; without one a shade of the first does.
    const QColor accent = colors.size() > 1 ? colors.at(1)
                                            : luminanceOf(background) > 0.5 ? background.darker(150)
                                                                            : background.lighter(170);
    const QColor ink = inkOn(background);

    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The layout scales with the frame. At 1080 by 1080 the margin is 90 and the band 18, the
    // counter starts at 126, the heading box at 247 and the text box at 561 with a height of 321.
    const int margin = size.width() / 12;
    const int band = qMax(4, size.height() / 60);
    painter.fillRect(QRect(0, size.height() - band, size.width(), band), accent);
    painter.fillRect(QRect(margin, margin, size.width() / 6, band), accent);

    QFont small(textFamily());
    small.setPixelSize(qMax(10, size.width() / 30));
    painter.setFont(small);
    painter.setPen(ink);
    const QRect counter(margin, margin + band * 2, size.width() - 2 * margin, size.height() / 14);
    painter.drawText(counter, Qt::AlignLeft | Qt::AlignVCenter, u"%1 / %2"_s.arg(slide.number).arg(slide.count));

    const int top = counter.bottom() + margin / 2;
    const QRect headingBox(margin, top, size.width() - 2 * margin, size.height() / 4);
    // Without a heading the text box starts where the heading would, taking over its space.
    const int textTop = slide.heading.isEmpty() ? top : headingBox.bottom() + margin / 2;
    const QRect textBox(margin, textTop, size.width() - 2 * margin, size.height() - textTop - margin * 2 - band);
    const int unit = size.width() / 10;
    if (!slide.heading.isEmpty()) {
        // At width 1080 the heading tries 108 pixels down to 28, then settles for 27. Drawing must
        // use the same box and word wrap as the measuring, or the fit means nothing.
        painter.setFont(fittedFont(slide.heading, headingBox, unit, qMax(8, unit / 4), true));
        painter.drawText(headingBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom, slide.heading);
    }
    // A slide of words alone has them in its middle.
    const auto place = slide.heading.isEmpty() ? Qt::AlignVCenter : Qt::AlignTop;
    painter.setFont(fittedFont(slide.text, textBox, unit * 3 / 4, qMax(8, unit / 5), false));
    painter.drawText(textBox, Qt::TextWordWrap | Qt::AlignLeft | place, slide.text);
    painter.end();
    return pngOf(image);
}

QStringList storeSlides(const QString &uploadsDir, const QString &baseUrl, const QList<Slide> &slides, QSize size)
{
    QStringList links;
    for (const auto &slide : slides)
        links.append(storedPng(uploadsDir, baseUrl, paintSlide(slide, size)));
    return links;
}

} // namespace backend::picture
