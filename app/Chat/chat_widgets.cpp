/*
 * Draws and assembles the small parts that the chat's bubbles and sheets are made of. The chat_ui
 * functions return ready widgets whose look comes mostly from style classes, while the three
 * widget classes paint themselves. TintFrame works out its colours at each paint from the theme,
 * its tint and its overrides, so its setters only store values and ask for a repaint.
 * TypingIndicator keeps just a start time and derives each frame from the clock.
 */
#include "Chat/chat_widgets.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/accent_ink.h"
#include "UI/frame_ticker.h"
#include "UI/icon_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace chat_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Message text and titles can hold characters that look like markup; plain text shows them
    // unchanged.
    l->setTextFormat(Qt::PlainText);
    style::addClass(l, classes);
    return l;
}

QLabel *colouredLabel(const QString &text, const QString &classes, const QColor &color, QWidget *parent, bool bold)
{
    auto *l = new AccentLabel(text, color, parent);
    style::addClass(l, bold ? classes + u" ink-bold"_s : classes);
    return l;
}

QWidget *chip(const QString &text, int maxWidth, QWidget *parent)
{
    auto *frame = new TintFrame(std::nullopt, 0, 0, 8, parent);
    frame->setObjectName(u"chatChip"_s);
    // The full text goes here, so assistive tools read it even when the visible label is cut.
    frame->setAccessibleName(text);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 3, 8, 3);
    auto *l = new QLabel(frame);
    l->setTextFormat(Qt::PlainText);
    style::addClass(l, u"caption-medium text-secondary"_s);
    // One line, cut with an ellipsis at the chip's widest.
    const QString shown = maxWidth > 0 ? l->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 16) : text;
    l->setText(shown);
    // The 16 pixels taken from maxWidth are the two 8-pixel side margins: a chip of 160 leaves 144
    // for text. The tooltip is set only when something was cut, and it then holds the full text.
    l->setToolTip(shown == text ? QString() : text);
    row->addWidget(l);
    return frame;
}

QWidget *statusPill(const QString &text, const QColor &color, AppIcon icon, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(u"chatStatusPill"_s);
    w->setAccessibleName(text);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    auto *view = new IconView(icon, ColorRole::textPrimary, 16, w);
    view->setFixedColor(color);
    row->addWidget(view, 0, Qt::AlignTop);
    auto *l = colouredLabel(text, u"body-sm-medium"_s, color, w);
    l->setWordWrap(true);
    row->addWidget(l, 1);
    return w;
}

} // namespace chat_ui

TintFrame::TintFrame(std::optional<QColor> color, double fill, double border, int radius, QWidget *parent)
    : QFrame(parent)
    , _color(color)
    , _fill(fill)
    , _border(border)
    , _radius(radius)
{
}

// Leaves the overrides alone, so a fill or border set through setBackgroundOverride still hides
// the new tint.
void TintFrame::setTint(std::optional<QColor> color, double fill, double border)
{
    _color = color;
    _fill = fill;
    _border = border;
    update();
}

// An empty function switches tapping off again and restores the arrow cursor.
void TintFrame::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Both overrides are replaced on each call. Passing a fill alone also clears an earlier border
// override, and passing nullopt for both returns to the tint or the card colours.
void TintFrame::setBackgroundOverride(std::optional<QColor> fill, std::optional<QColor> border)
{
    _fillOverride = fill;
    _borderOverride = border;
    update();
}

void TintFrame::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels, so it stays sharp and
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _color ? withOpacity(*_color, _fill) : c.card;
    QColor border = _color ? withOpacity(*_color, _border) : c.cardBorder;
    if (_fillOverride)
        fill = *_fillOverride;
    if (_borderOverride)
        border = *_borderOverride;
    // A fully transparent border draws no outline at all.
    p.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, _radius, _radius);
}

// Accepting the press makes Qt send the matching release here; an ignored press would pass to the
// parent, and the tap would be lost.
void TintFrame::mousePressEvent(QMouseEvent *event)
{
    if (_onTap)
        event->accept();
    else
        QFrame::mousePressEvent(event);
}

void TintFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the frame cancels the tap.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The local copy keeps the function alive if the tap itself calls setOnTap.
        const auto tap = _onTap;
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

AssistantMark::AssistantMark(QColor color, int size, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _size(size)
{
    setObjectName(u"assistantMark"_s);
    setFixedSize(size, size);
}

void AssistantMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, _color);
    g.setColorAt(1, _color.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, _size * 0.28, _size * 0.28);
    // A swirl: two arcs turning around the centre.
    const qreal s = _size * 0.58;
    const QRectF inner(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    // The stroke grows with the mark but never drops below 1.5: size 28 gives 28 / 14 = 2, and
    // sizes under 21 use the minimum.
    p.setPen(QPen(Qt::white, std::max(1.5, _size / 14.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // outer arc runs from 30 to 270 degrees, the inner one from 210 to 450, so their gaps face
    // opposite sides.
    p.drawArc(inner, 30 * 16, 240 * 16);
    p.drawArc(inner.adjusted(s * 0.22, s * 0.22, -s * 0.22, -s * 0.22), 210 * 16, 240 * 16);
}

TypingIndicator::TypingIndicator(QColor color, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _startMs(QDateTime::currentMSecsSinceEpoch())
{
    setObjectName(u"typingIndicator"_s);
    setFixedSize(sizeHint());
    // A tick only asks for a repaint; its time value is ignored because paintEvent reads the clock
    // itself.
    FrameTicker::instance().subscribe(this, [this](qint64) { update(); });
}

// The scale rises from 0.6 to 1 at phase 0.5 and falls back. At v = 0, dot 0 has phase 0 and scale
// 0.6, while dot 2 has phase 0.4, t = 0.8 and scale 0.92. Higher dots run ahead, so the swell
// moves from right to left. The clamp holds the range even for a negative v, which a clock set
// back can produce.
double TypingIndicator::dotScale(int i, double v)
{
    const double phase = std::fmod(v + 0.2 * i, 1.0);
    const double d = std::abs(phase - 0.5);
    const double t = std::clamp(1.0 - 2.0 * d, 0.0, 1.0);
    return 0.6 + 0.4 * t;
}

void TypingIndicator::paintEvent(QPaintEvent *)
{
    constexpr int kCycleMs = 900;
    // Elapsed time folded into one cycle: 2250 ms leaves 450, so v = 0.5.
    const double v = double((QDateTime::currentMSecsSinceEpoch() - _startMs) % kCycleMs) / kCycleMs;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    for (int i = 0; i < 3; ++i) {
        const double r = 4 * dotScale(i, v);
        // Centres lie at 8, 22 and 36, and the largest radius is 4, so the dots stay within the 44
        // by 16 size.
        p.drawEllipse(QPointF(8 + i * 14, height() / 2.0), r, r);
    }
}
