/*
 * Turns a template id and a JSON object of texts into a short branded MP4. render() asks beatsOf()
 * how the clip is divided, paints one still per beat with paintFrame(), stores each still as a PNG
 * in the uploads folder and hands the links to the editor's render as clips. Captions travel
 * beside the stills as overlays and are not painted into them. The stored stills are temporary and
 * are removed whether the render succeeds or throws. Template ids are matched separately in
 * templateIds(), beatsOf() and paintFrame(), so a new template has to be added to all three.
 */
#include "jobs/motion_render.h"

#include "jobs/editor_render.h"
#include "routes/multipart_form.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::motion_render {

namespace {

// render() paints at this size. The layout in paintFrame() is mostly in fractions of the size it
// is given, but pen widths, corner radii and the chevrons are in pixels and would not grow with a
// larger frame.
constexpr QSize frameSize{640, 360};
constexpr double minSeconds = 2;
constexpr double maxSeconds = 15;
constexpr double defaultSeconds = 4;
const QColor fallbackBrand{0x5B, 0x4C, 0xFF};

// A missing key and a value that is not a string both come back empty, which further on means no
// line of text.
QString textOf(const QJsonObject &props, const QString &key)
{
    return props.value(key).toString().trimmed();
}

// Empty lines are dropped so that an absent second text leaves no trailing line break: "Hello"
// with "" stays "Hello".
QString joined(const QStringList &lines)
{
    QStringList kept;
    for (const auto &line : lines) {
        if (!line.isEmpty())
            kept << line;
    }
    return kept.join(u'\n');
}

// Rounds to whole seconds before applying the limits: 7.6 becomes 8, 0.4 becomes 2 and 90 becomes
// 15. A missing value, or one that is not a JSON number, counts as 4.
double durationOf(const QJsonObject &props)
{
    const double asked = props.value(u"durationInSeconds"_s).toDouble(defaultSeconds);
    return std::clamp(std::round(asked), minSeconds, maxSeconds);
}

// The rect that holds an image of the size inside the box, centred, keeping its proportion.
QRectF fitted(QSizeF image, const QRectF &box)
{
    // The image touches the box in at least one direction and is centred in the other: a 200 by
    // 100 logo in a 50 by 50 box becomes 50 by 25, starting 12.5 below the top.
    const auto size = image.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// Drawing the plain mark leaves the painter without a pen and with a white brush. paintFrame()
// therefore draws the logo last in each template; shapes added after it must set their own pen and
// brush.
void paintLogo(QPainter &p, const QImage &logo, const QRectF &box)
{
    if (!logo.isNull()) {
        p.drawImage(fitted(QSizeF(logo.size()), box), logo);
        return;
    }
    // No logo of this server's own: a plain mark keeps the frame balanced.
    const double side = std::min(box.width(), box.height());
    const QRectF mark(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    p.setPen(QPen(QColor(255, 255, 255, 210), std::max(2.0, side / 12)));
    p.setBrush(Qt::NoBrush);
    // The stroke straddles the ellipse's outline, so the ellipse is drawn 8% inside the square to
    // keep the outer half of the line within the box.
    p.drawEllipse(mark.adjusted(side * 0.08, side * 0.08, -side * 0.08, -side * 0.08));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(mark.center(), side * 0.16, side * 0.16);
}

// Here t is the progress through the clip from 0 to 1: the light's centre moves from 20% to 80% of
// the width and stays at 35% of the height.
void paintBrandBackground(QPainter &p, const QRectF &area, const QColor &brand, double t)
{
    QLinearGradient wash(area.topLeft(), area.bottomRight());
    wash.setColorAt(0, brand.darker(260));
    wash.setColorAt(1, brand.darker(130));
    p.fillRect(area, wash);
    // A soft light that drifts across as the clip goes on.
    const QPointF centre(area.left() + area.width() * (0.2 + 0.6 * t), area.top() + area.height() * 0.35);
    QRadialGradient glow(centre, area.width() * 0.45);
    QColor light = brand.lighter(150);
    light.setAlpha(120);
    glow.setColorAt(0, light);
    // The outer stop keeps the same colour and changes only its alpha, so the glow thins out into
    // the wash without a visible edge at its radius.
    light.setAlpha(0);
    glow.setColorAt(1, light);
    p.fillRect(area, glow);
}

} // namespace

const QStringList &templateIds()
{
    static const QStringList ids{u"title-card"_s, u"lower-third"_s, u"stat-callout"_s,
                                 u"intro-bumper"_s, u"outro-cta"_s, u"brand-showcase-loop"_s};
    return ids;
}

bool isKnownTemplate(const QString &templateId)
{
    return templateIds().contains(templateId);
}

// Accepts three or six hex digits with or without "#", ignoring surrounding spaces. The pattern is
// anchored at both ends, so colour names and eight-digit values get the fallback as well.
QColor brandColour(const QString &text)
{
    static const QRegularExpression hex(u"^#?([0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})$"_s);
    const auto match = hex.match(text.trimmed());
    if (!match.hasMatch())
        return fallbackBrand;
    auto digits = match.captured(1);
    // The short form doubles each digit: "abc" becomes "aabbcc".
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    return QColor(u"#"_s + digits);
}

// Each template splits the total into shares that add up to 1, so the clip keeps its length
// however many beats it has. Steps must run from 0 without gaps, because render() passes the
// number of beats to paintFrame() as the number of steps.
QList<Beat> beatsOf(const QString &templateId, const QJsonObject &props)
{
    const double total = durationOf(props);
    if (templateId == u"title-card"_s) {
        const auto headline = textOf(props, u"headline"_s);
        // The headline is repeated in the second beat because each beat's caption stands alone;
        // without it the headline would vanish when the subtext appears. In a 4 second clip the
        // beats last 1.6 and 2.4 seconds.
        return {{0, total * 0.4, headline, u"center"_s},
                {1, total * 0.6, joined({headline, textOf(props, u"subtext"_s)}), u"center"_s}};
    }
    if (templateId == u"lower-third"_s) {
        const auto name = textOf(props, u"name"_s);
        return {{0, total * 0.3, name, u"bottom"_s}, {1, total * 0.7, name, u"bottom"_s, textOf(props, u"title"_s)}};
    }
    if (templateId == u"stat-callout"_s) {
        // The number counts up to its value, then its label joins it.
        const double value = props.value(u"value"_s).toDouble();
        const QLocale english(QLocale::English);
        // Rounds to a whole number and groups thousands the English way, whatever the server's
        // locale: a value of 1200 shows "300", "720" and then "1,200". A value that is not a JSON
        // number counts as 0.
        const auto shown = [&](double share) { return english.toString(qint64(std::llround(value * share))); };
        return {{0, total * 0.25, shown(0.25), u"center"_s},
                {1, total * 0.25, shown(0.6), u"center"_s},
                {2, total * 0.5, joined({shown(1.0), textOf(props, u"label"_s)}), u"center"_s}};
    }
    // The first beat has no caption, so the logo is alone on screen until the tagline arrives.
    if (templateId == u"intro-bumper"_s)
        return {{0, total * 0.4, QString(), u"bottom"_s}, {1, total * 0.6, textOf(props, u"tagline"_s), u"bottom"_s}};
    if (templateId == u"outro-cta"_s) {
        const auto cta = textOf(props, u"ctaText"_s);
        return {{0, total * 0.45, cta, u"center"_s},
                {1, total * 0.55, joined({cta, textOf(props, u"handle"_s)}), u"center"_s}};
    }
    if (templateId == u"brand-showcase-loop"_s) {
        QStringList taglines;
        for (const auto &value : props.value(u"taglines"_s).toArray()) {
            // Blank taglines and entries that are not strings are skipped here, so they take no
            // share of the time.
            const auto line = value.toString().trimmed();
            if (!line.isEmpty())
                taglines << line;
        }
        // Without taglines the list would be empty, which render() treats as an unknown template.
        // One silent beat of full length keeps the clip renderable.
        if (taglines.isEmpty())
            return {{0, total, QString(), u"center"_s}};
        // The taglines share the time equally: three of them in 6 seconds are held for 2 seconds
        // each.
        QList<Beat> beats;
        for (qsizetype i = 0; i < taglines.size(); ++i)
            beats.append({int(i), total / double(taglines.size()), taglines[i], u"center"_s});
        return beats;
    }
    // An empty list is the sign for an unknown template; render() turns it into an error.
    return {};
}

// Paints a single still, not an animation: motion comes only from the difference between one
// beat's still and the next. An id without a branch of its own gets the stripes at the end, so the
// caller has to reject unknown templates beforehand.
QImage paintFrame(const QString &templateId, int step, int steps, const QColor &brand, const QImage &logo, QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const double w = area.width();
    const double h = area.height();
    // Progress reaches exactly 1 on the last step: three steps give 0, 0.5 and 1. A clip with one
    // step takes the final position, which also avoids dividing by zero.
    const double t = steps > 1 ? double(step) / double(steps - 1) : 1.0;
    const QRectF cornerLogo(w * 0.04, h * 0.06, h * 0.16, h * 0.16);

    if (templateId == u"lower-third"_s) {
        // A calm backdrop; the bar in the brand colour slides out under the name.
        QLinearGradient backdrop(area.topLeft(), area.bottomLeft());
        backdrop.setColorAt(0, QColor(0x22, 0x24, 0x30));
        backdrop.setColorAt(1, QColor(0x10, 0x11, 0x18));
        p.fillRect(area, backdrop);
        // The bar grows from 70% to 92% of the width. As it starts at 4%, its right end stops at
        // 96% and leaves the same margin on both sides.
        const double barWidth = w * (0.7 + 0.22 * t);
        const QRectF bar(w * 0.04, h * 0.66, barWidth, h * 0.28);
        QPainterPath path;
        path.addRoundedRect(bar, 10, 10);
        p.fillPath(path, brand);
        p.fillRect(QRectF(bar.left(), bar.top(), w * 0.012, bar.height()), Qt::white);
        paintLogo(p, logo, QRectF(w - h * 0.2, h * 0.06, h * 0.14, h * 0.14));
        // Leaves early because this template has its own backdrop; the brand background below
        // would paint over it.
        return frame;
    }

    paintBrandBackground(p, area, brand, t);
    if (templateId == u"title-card"_s) {
        // The band widens from 62% to 86% of the frame around the same centre. The line along its
        // foot grows from 24% to 60% of the band, starting 20% in, so it ends up centred.
        const double bandWidth = w * (0.62 + 0.24 * t);
        const QRectF band((w - bandWidth) / 2, h * 0.3, bandWidth, h * 0.4);
        QPainterPath path;
        path.addRoundedRect(band, 18, 18);
        p.fillPath(path, QColor(0, 0, 0, 90));
        p.fillRect(QRectF(band.left() + band.width() * 0.2, band.bottom() - 6, band.width() * 0.6 * (0.4 + 0.6 * t), 4),
                   brand.lighter(160));
        paintLogo(p, logo, cornerLogo);
    } else if (templateId == u"stat-callout"_s) {
        const double side = h * 0.78;
        const QRectF ring((w - side) / 2, (h - side) / 2, side, side);
        p.setPen(QPen(QColor(255, 255, 255, 40), 14));
        p.drawEllipse(ring);
        p.setPen(QPen(brand.lighter(170), 14, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, and a negative span runs clockwise, here from
        // twelve o'clock. With three steps the ring shows 120, 240 and 360 degrees; it follows the
        // beats, not the number in the caption.
        const int span = int(-360.0 * 16 * double(step + 1) / double(std::max(steps, 1)));
        p.drawArc(ring, 90 * 16, span);
        paintLogo(p, logo, QRectF(w - h * 0.2, h - h * 0.2, h * 0.14, h * 0.14));
    } else if (templateId == u"intro-bumper"_s) {
        // The logo arrives large in the middle, then makes room for the tagline.
        const double side = h * (0.5 - 0.18 * t);
        const double centreY = h * (0.5 - 0.16 * t);
        paintLogo(p, logo, QRectF(w / 2 - side / 2, centreY - side / 2, side, side));
    } else if (templateId == u"outro-cta"_s) {
        const QRectF pill(w * 0.16, h * 0.34, w * 0.68, h * 0.32);
        p.setPen(QPen(QColor(255, 255, 255, 200), 3));
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        // Chevrons that step towards the viewer's next move.
        p.setPen(QPen(brand.lighter(170), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (int i = 0; i < 3; ++i) {
            // The chevrons start just right of the pill, which ends at 84% of the width, and shift
            // by 3% of the width over the clip. The last one reaches 94% plus 10 pixels, still
            // inside a 640 pixel frame.
            const double x = w * (0.86 + 0.025 * i + 0.03 * t);
            p.drawPolyline(QPolygonF{{x, h * 0.44}, {x + 10, h * 0.5}, {x, h * 0.56}});
        }
        paintLogo(p, logo, cornerLogo);
    } else {
        // Diagonal stripes in brand tints that move on with every tagline.
        p.setPen(Qt::NoPen);
        QColor stripe = brand.lighter(140);
        stripe.setAlpha(60);
        p.setBrush(stripe);
        // Each step moves the stripes by half their spacing of 24% of the width, and fmod wraps
        // the shift, so the beats alternate between two positions.
        const double offset = w * 0.12 * step;
        // Stripes lean right by a quarter of the width on their way up, so the loop starts left of
        // the frame to cover its upper left corner as well.
        for (int i = -2; i < 8; ++i) {
            const double x = i * w * 0.24 + std::fmod(offset, w * 0.24);
            p.drawPolygon(QPolygonF{{x, h}, {x + w * 0.1, h}, {x + w * 0.35, 0}, {x + w * 0.25, 0}});
        }
        paintLogo(p, logo, cornerLogo);
    }
    return frame;
}

Result render(const QString &templateId, const QJsonObject &props, const Settings &settings)
{
    // Checked before anything is stored, so an unknown template leaves no files behind.
    const auto beats = beatsOf(templateId, props);
    if (beats.isEmpty())
        throw std::runtime_error("This template cannot be rendered.");
    const editor_render::Settings renderSettings{.baseUrl = settings.baseUrl, .uploadsDir = settings.uploadsDir,
                                                 .timeLimit = settings.timeLimit,
                                                 .stopRequested = settings.stopRequested};
    // Only a logo this server stored is read: a render never fetches a link it was given.
    QImage logo;
    // An empty path means the link is not an allowed asset. The logo then stays null, as it does
    // when the file cannot be decoded, and paintLogo() draws the plain mark.
    const auto logoPath = editor_render::allowedAssetPath(props.value(u"logoUrl"_s).toString(), renderSettings);
    if (!logoPath.isEmpty())
        logo.load(logoPath);
    const auto brand = brandColour(props.value(u"brandColor"_s).toString());

    QStringList frames;
    // Captures the list by reference, so it removes whatever has been stored by the time it runs.
    // If storing the third still throws, the first two are deleted.
    const auto removeFrames = [&frames, &settings] {
        for (const auto &link : frames)
            QFile::remove(QDir(settings.uploadsDir).filePath(QUrl(link).fileName()));
    };
    Result result;
    try {
        QJsonArray clips;
        for (qsizetype i = 0; i < beats.size(); ++i) {
            const auto &beat = beats[i];
            const auto image = paintFrame(templateId, beat.step, int(beats.size()), brand, logo, frameSize);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            FormPart part;
            part.name = u"image"_s;
            part.contentType = "image/png";
            part.data = png;
            const auto link = uploads::storeImage(part, settings.uploadsDir, settings.baseUrl);
            // Recorded right after storing, before further work that could throw, so that the
            // cleanup knows about this file.
            frames.append(link);
            // Only the outer ends of the clip fade: the first beat fades in and the last fades
            // out, while the cuts between beats stay hard. A single beat does both.
            QJsonObject clip{{u"asset_url"_s, link},
                             {u"order"_s, int(i)},
                             {u"trim_end_seconds"_s, beat.seconds},
                             {u"fade_in"_s, i == 0},
                             {u"fade_out"_s, i == beats.size() - 1}};
            if (!beat.caption.isEmpty())
                clip.insert(u"text_overlay"_s, QJsonObject{{u"text"_s, beat.caption},
                                                           {u"subtitle"_s, beat.subtitle},
                                                           {u"start_time"_s, 0},
                                                           {u"position"_s, beat.position}});
            clips.append(clip);
        }
        const auto rendered = editor_render::render(clips, renderSettings);
        result.fileName = rendered.fileName;
        result.durationSeconds = rendered.durationSeconds;
        result.notes = rendered.notes;
        // Added when a logo was asked for but could not be used; a request without a logo gets no
        // note.
        if (!props.value(u"logoUrl"_s).toString().trimmed().isEmpty() && logo.isNull())
            result.notes.append(u"The logo was left out: only a logo stored by this server can be drawn."_s);
    } catch (...) {
        // Catches everything only to clean up, then passes the same error on to the caller.
        removeFrames();
        throw;
    }
    removeFrames();
    return result;
}

} // namespace backend::motion_render
