/*
 * Paints one carousel slide as a rounded card with a badge row, a headline block, body text and a
 * footer. setSlide() stores what to show and asks for a repaint; the platform also decides the
 * card's proportions and the footer wording. paintEvent() works out the whole layout afresh on
 * each pass: the top row and footer are placed first, then the texts between them are measured and
 * centred in the space left. Measuring and drawing use the same fonts and line heights, and the
 * two must be changed together.
 */
#include "Growth/slide_preview.h"

#include "UI/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kRadius = 20;
constexpr qreal kPadding = 28;

QFont slideFont(const QWidget *widget, qreal pointSize, bool bold, qreal spacing = 0)
{
    QFont f = widget->font();
    // The size is used as whole pixels, so 14.5 becomes 15 and the text does not grow with the
    // screen's point scaling.
    f.setPixelSize(qRound(pointSize));
    f.setBold(bold);
    if (spacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// Draws wrapped text from the top of the rectangle with a line height factor; answers the height used.
qreal drawText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
               qreal lineHeight, bool clip)
{
    QTextDocument document;
    // The default document margin would shift the text and add to its height, so that it no longer
    // matched the measured layout.
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setTextWidth(box.width());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    // The factor becomes a percentage, 1.25 giving 125%. Escaping makes markup in a slide appear
    // as plain text, and pre-wrap keeps its line breaks. Colour and text are filled in by one
    // call, so a "%2" inside the text is not replaced.
    document.setHtml(u"<div style=\"line-height:%1%; color:%2; white-space:pre-wrap;\">%3</div>"_s
                         .arg(qRound(lineHeight * 100))
                         .arg(color.name(), text.toHtmlEscaped()));
    const qreal height = document.size().height();
    painter.save();
    painter.translate(box.topLeft());
    if (clip)
        painter.setClipRect(QRectF(0, 0, box.width(), box.height()));
    document.drawContents(&painter, clip ? QRectF(0, 0, box.width(), box.height()) : QRectF());
    painter.restore();
    // Clipped text counts for no more than its box, since the rest is not drawn.
    return clip ? std::min(height, box.height()) : height;
}

} // namespace

// Starting with the first palette gives the card colours before setSlide() is called; the palette
// list must not be empty.
SlidePreview::SlidePreview(QWidget *parent) : QWidget(parent), _palette(carousel::palettes().first())
{
    setObjectName(u"slidePreview"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumWidth(kMaxWidth);
}

void SlidePreview::setSlide(const CarouselSlide &slide, int count, const QString &platform, const SlidePalette &palette)
{
    // Compared before _platform is overwritten. The platform is what changes the proportions, so a
    // new text or palette needs a repaint but no new layout.
    const bool reshaped = platform != _platform;
    _slide = slide;
    _count = count;
    _platform = platform;
    _palette = palette;
    if (reshaped)
        updateGeometry();
    update();
}

qreal SlidePreview::aspectRatio() const
{
    // Square for LinkedIn, 4:5 for other platforms.
    return _platform == u"linkedin"_s ? 1.0 : 0.8;
}

QString SlidePreview::footerText() const
{
    return _platform == u"linkedin"_s ? u"📌 Save & Repost"_s : u"❤️ Like & Share"_s;
}

int SlidePreview::heightForWidth(int width) const
{
    // For a width within kMaxWidth, 400 gives 400 on LinkedIn and 500 elsewhere.
    return qRound(std::min(width, kMaxWidth) / aspectRatio());
}

QSize SlidePreview::sizeHint() const
{
    return {kMaxWidth, heightForWidth(kMaxWidth)};
}

void SlidePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::min<qreal>(width(), kMaxWidth);
    const qreal h = std::min<qreal>(height(), w / aspectRatio());
    // The card is centred, with 4 pixels free at the sides and top and 6 below for the shadow. A
    // 400 by 500 area leaves a card of 392 by 490.
    const QRectF card((width() - w) / 2 + 4, 4, w - 8, h - 10);

    // A soft shadow under the card.
    for (int i = 1; i <= 6; ++i) {
        // Six faint layers overlap, so the shadow is darkest next to the card. The last one drops
        // 6 pixels and widens 3 on each side, which just fits the space left around the card.
        QColor shadow(0, 0, 0, 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(card.translated(0, i).adjusted(-i / 2.0, 0, i / 2.0, 0), kRadius, kRadius);
    }
    QColor border = _palette.accentColor;
    border.setAlphaF(0.35);
    painter.setPen(QPen(border, 1.5));
    painter.setBrush(_palette.cardColor);
    painter.drawRoundedRect(card, kRadius, kRadius);

    const QRectF inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Top row: the slide badge and where the deck goes from here.
    const QString badge = u"SLIDE %1 / %2"_s.arg(_slide.number).arg(_count);
    const QFont badgeFont = slideFont(this, 11, true);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QRectF badgeRect(inner.left(), inner.top(), badgeMetrics.horizontalAdvance(badge) + 20, badgeMetrics.height() + 10);
    QColor tint = _palette.accentColor;
    tint.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
    painter.setFont(badgeFont);
    painter.setPen(_palette.accentColor);
    painter.drawText(badgeRect, Qt::AlignCenter, badge);

    const bool last = isLastSlide();
    const QString direction = last ? u"FINISH"_s : u"SWIPE"_s;
    const QFont smallFont = slideFont(this, 11, true);
    painter.setFont(smallFont);
    const qreal directionWidth = QFontMetricsF(smallFont).horizontalAdvance(direction);
    // The icon is fixed to the right edge first, and the word is then placed to end 6 pixels
    // before it.
    const QRectF iconRect(inner.right() - 14, badgeRect.center().y() - 7, 14, 14);
    icons::paint(painter, iconRect, last ? AppIcon::checkCircle : AppIcon::chevronRight, _palette.mutedTextColor);
    painter.setPen(_palette.mutedTextColor);
    painter.drawText(QRectF(iconRect.left() - 6 - directionWidth, badgeRect.top(), directionWidth, badgeRect.height()),
                     Qt::AlignVCenter | Qt::AlignRight, direction);

    // Footer.
    const QFont footerFont = slideFont(this, 12, true);
    const qreal footerHeight = QFontMetricsF(footerFont).height();
    const QRectF footer(inner.left(), inner.bottom() - footerHeight, inner.width(), footerHeight);
    painter.setFont(footerFont);
    painter.setPen(_palette.mutedTextColor);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, u"@vantrelai"_s);
    painter.setPen(_palette.accentColor);
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, footerText());

    // Middle: one part gap, the headline block, the body taking four parts, one part gap.
    const qreal top = badgeRect.bottom() + 12;
    const qreal bottom = footer.top() - 12;
    // Middle texts shrink with the card, within limits: a width of 400 gives about 0.83 and an 18
    // pixel title, while 240 would give 0.5 and is held at 0.7. Badge and footer keep their size.
    const qreal scale = std::clamp(w / 480.0, 0.7, 1.0);
    const QFont subtitleFont = slideFont(this, 12 * scale, true, 1.2);
    const QFont titleFont = slideFont(this, 22 * scale, true);
    const QFont bodyFont = slideFont(this, 14.5 * scale, false);
    const qreal textWidth = inner.width();

    QTextDocument measure;
    const auto heightOf = [&](const QString &text, const QFont &f, qreal lineHeight) {
        measure.setDocumentMargin(0);
        measure.setDefaultFont(f);
        measure.setTextWidth(textWidth);
        measure.setHtml(u"<div style=\"line-height:%1%; white-space:pre-wrap;\">%2</div>"_s.arg(qRound(lineHeight * 100))
                            .arg(text.toHtmlEscaped()));
        return measure.size().height();
    };
    // Measured in capitals, as it is drawn, because capitals are wider and may wrap differently.
    // The 8 is the gap below it, and an empty subtitle takes no room at all.
    const qreal subtitleHeight = _slide.subtitle.isEmpty() ? 0 : heightOf(_slide.subtitle.toUpper(), subtitleFont, 1.2) + 8;
    const qreal titleHeight = heightOf(_slide.title, titleFont, 1.25);
    // The last three numbers are the space above the accent bar, its height and the space below,
    // the same steps y takes further down.
    const qreal headBlock = subtitleHeight + titleHeight + 14 + 3 + 14;
    const qreal free = std::max<qreal>(0, bottom - top - headBlock);
    // The two shares add up to the whole free height. With 120 free, a body of 90 keeps its height
    // and leaves a gap of 15 above and below; one of 200 is held at 120 and the gap is 0.
    const qreal bodyHeight = std::min(heightOf(_slide.body, bodyFont, 1.5), free * 4 / 6 + free / 6 * 2);
    const qreal gap = std::max<qreal>(0, (bottom - top - headBlock - bodyHeight) / 2);
    qreal y = top + gap;
    if (!_slide.subtitle.isEmpty())
        y += drawText(painter, QRectF(inner.left(), y, textWidth, subtitleHeight), _slide.subtitle.toUpper(), subtitleFont,
                      _palette.accentColor, 1.2, false) + 8;
    y += drawText(painter, QRectF(inner.left(), y, textWidth, titleHeight), _slide.title, titleFont, Qt::white, 1.25, false);
    y += 14;
    painter.setPen(Qt::NoPen);
    painter.setBrush(_palette.accentColor);
    painter.drawRoundedRect(QRectF(inner.left(), y, 48, 3), 1.5, 1.5);
    y += 3 + 14;
    // The body is the one text drawn with clipping, so a long one is cut off above the footer
    // instead of running into it.
    drawText(painter, QRectF(inner.left(), y, textWidth, std::max<qreal>(0, bottom - y)), _slide.body, bodyFont,
             _palette.mutedTextColor, 1.5, true);
}
