/*
 * Draws a ring with a turning arc, driven by a looping animation that moves a phase from 0 to 1.
 * Each new phase asks for a repaint, and the paint derives the arc's length and position from that
 * phase alone. The animation is started by the show event and stopped by the hide event, so a
 * hidden spinner asks for no frames.
 */
#include "UI/Feedback/progress_spinner.h"

#include "Theme/app_theme.h"
#include "Theme/color_role.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int kTurnMs = 1400;
}

ProgressSpinner::ProgressSpinner(int diameter, qreal strokeWidth, ColorRole role, QWidget *parent)
    : QWidget(parent), _diameter(diameter), _stroke(strokeWidth), _role(role)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    _spin = new QVariantAnimation(this);
    _spin->setStartValue(0.0);
    _spin->setEndValue(1.0);
    _spin->setDuration(kTurnMs);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _phase = v.toReal();
        update();
    });
}

void ProgressSpinner::setFixedColor(const QColor &color)
{
    _fixed = color;
    update();
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _spin->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    _spin->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = _fixed.isValid() ? _fixed : colorFor(_role);
    // Half the pen's width falls outside the outline, so the ring is pulled in to keep the
    // widget's edge from cutting it.
    const qreal inset = _stroke / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A faint track, and over it an arc that grows and shrinks while the whole turns.
    p.setPen(QPen(color_math::withOpacity(AppThemeContext::colors().cardBorder, 0.9), _stroke));
    p.drawEllipse(r);
    QPen pen(color, _stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // The arc spans 70 degrees at phase 0, 270 at 0.5 and 70 again at 1.
    const qreal sweep = 70 + 200 * (0.5 - 0.5 * std::cos(_phase * 2 * M_PI));
    // Two whole turns per loop, so the step from phase 1 back to 0 doesn't show.
    const qreal start = -_phase * 720.0;
    // Qt takes sixteenths of a degree, and negative angles run clockwise.
    p.drawArc(r, int(start * 16), int(-sweep * 16));
}
