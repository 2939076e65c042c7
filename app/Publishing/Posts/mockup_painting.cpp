/*
 * Gives the post mock-ups their shared drawing helpers: fonts sized in pixels, wrapped text with a
 * line limit, pictures cropped to fill a box, and a bookmark outline. The text helper can also run
 * without a painter, which lets a card find its height with the same code that later paints it.
 */
#include "Publishing/Posts/mockup_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace mockup_painting {

QFont mockupFont(qreal pixelSize, QFont::Weight weight)
{
    QFont f;
    // Pixel sizes are whole numbers in QFont, so a fraction is rounded.
    f.setPixelSize(qRound(pixelSize));
    f.setWeight(weight);
    return f;
}

// Answers the height used, with or without a painter. Empty text or no width gives 0, and a
// maxLines of 0 or less sets no limit.
qreal wrappedText(QPainter *painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                  const QColor &color, int maxLines, int boldPrefix, const QColor &prefixColor)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    // A text layout breaks lines only at line separators; a typed line break is one.
    QString broken = text;
    // One character replaces one character, so positions in the layout stay valid in the original
    // text, where cutFrom is used.
    broken.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(broken, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    if (boldPrefix > 0) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        if (prefixColor.isValid())
            bold.setForeground(prefixColor);
        layout.setFormats({QTextLayout::FormatRange{0, boldPrefix, bold}});
    }
    const QFontMetricsF metrics(font);
    qreal y = 0;
    int lines = 0;
    bool cut = false;
    int cutFrom = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (maxLines > 0 && lines == maxLines - 1) {
            // The last line allowed: what is left of the text, elided to the width.
            line.setLineWidth(width);
            if (line.textStart() + line.textLength() < text.size()) {
                cut = true;
                cutFrom = line.textStart();
                line.setLineWidth(0);
            }
            line.setPosition(QPointF(0, y));
            y += metrics.lineSpacing();
            ++lines;
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    if (!painter)
        return y;
    painter->save();
    painter->setPen(color);
    if (!cut) {
        layout.draw(painter, topLeft);
    } else {
        for (int i = 0; i < layout.lineCount() - 1; ++i)
            layout.lineAt(i).draw(painter, topLeft);
        // The remainder is drawn as a single line, so typed breaks and runs of blanks in it become
        // single spaces before eliding.
        QString rest = text.mid(cutFrom).simplified();
        painter->setFont(font);
        const qreal lastY = topLeft.y() + layout.lineAt(layout.lineCount() - 1).y();
        painter->drawText(QPointF(topLeft.x(), lastY + metrics.ascent()),
                          metrics.elidedText(rest, Qt::ElideRight, width));
    }
    painter->restore();
    return y;
}

QPixmap cover(const QPixmap &source, const QSize &box)
{
    if (source.isNull() || box.isEmpty())
        return {};
    // The picture is scaled until it covers the box, then the overhang is cut evenly: 1000 x 500
    // for an 80 x 80 box becomes 160 x 80, and the copy starts at x = 40.
    const QPixmap scaled = source.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint offset((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2);
    return scaled.copy(QRect(offset, box));
}

void bookmark(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const QRectF r = rect.adjusted(rect.width() * 0.22, rect.height() * 0.12, -rect.width() * 0.22, -rect.height() * 0.12);
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.bottomRight());
    // The notch: the middle of the lower edge is raised by 28% of the height.
    path.lineTo(r.center().x(), r.bottom() - r.height() * 0.28);
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The stroke grows with the icon, 2 pixels at a width of 24, and never falls below 1.5.
    painter.setPen(QPen(color, qMax(1.5, rect.width() / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

} // namespace mockup_painting
