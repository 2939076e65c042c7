/*
 * Draws a selectable card with an icon, a title, an optional badge, a description and a radio
 * mark. The card does not select itself on a click: its owner reacts to the button's clicked
 * signal and calls setChosen(). That moves _progress between 0 and 1, by animation or at once, and
 * paintEvent() derives the border, fill and radio mark from this one value.
 */
#include "Settings/voice_engine_card.h"

#include "Components/settings_page_parts.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/color_mix.h"
#include "Theme/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRadius = 16;
// Used for the right margin in the constructor and for the circle in paintEvent(), so the text
// stays clear of the mark if the size changes.
constexpr int kRadioSize = 20;
constexpr qreal kChosenBorder = 1.6;
constexpr qreal kChosenTint = 0.10;

} // namespace

// Plain text format makes any markup in the text appear literally. The label has no parent until
// the caller adds it to a layout.
QLabel *VoiceEngineCard::badgeLabel(const Badge &badge)
{
    auto *tag = new QLabel(badge.text);
    tag->setTextFormat(Qt::PlainText);
    tag->setObjectName(u"engineBadge"_s);
    style::addClass(tag, u"tone-soft engine-badge"_s);
    style::setTone(tag, badge.accent);
    return tag;
}

VoiceEngineCard::VoiceEngineCard(AppIcon icon, QColor accent, const QString &title, const QString &description,
                                 std::optional<Badge> badge, QWidget *parent)
    : QAbstractButton(parent), _accent(accent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);   // the ring marks keyboard focus only, not the last click
    setAccessibleName(title);
    setText(title);
    auto *row = new QHBoxLayout(this);
    // The right margin is 14 + 20 + 12 = 46, reserving the strip where paintEvent() draws the
    // radio mark.
    row->setContentsMargins(14, 12, 14 + kRadioSize + 12, 12);
    row->setSpacing(12);
    row->addWidget(settings_parts::iconTile(icon, accent, 40), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *heading = settings_parts::label(title, u"body-md-medium"_s);
    heading->setWordWrap(false);   // a short title stays on one line beside its badge
    head->addWidget(heading);
    if (badge)
        head->addWidget(badgeLabel(*badge));
    head->addStretch(1);
    texts->addLayout(head);
    auto *line = settings_parts::label(description, u"caption text-secondary"_s);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // Lets clicks on the labels and icon reach the card. It must follow addLayout(), which gives
    // the labels their parent; before that findChildren() would miss them.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    _animation = new QVariantAnimation(this);
    _animation->setDuration(kChangeMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toReal();
        update();
    });
}

void VoiceEngineCard::setChosen(bool chosen)
{
    if (chosen == _chosen)
        return;
    _chosen = chosen;
    setAccessibleDescription(chosen ? u"Chosen"_s : QString());
    const qreal target = chosen ? 1.0 : 0.0;
    _animation->stop();
    // A hidden card jumps straight to its final look, so a page does not open with its cards in
    // motion.
    if (!isVisible()) {
        _progress = target;
        update();
        return;
    }
    // Starts from the present value: a card unchosen at 0.4 runs from 0.4 to 0 without a jump.
    _animation->setStartValue(_progress);
    _animation->setEndValue(target);
    _animation->start();
}

void VoiceEngineCard::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = _progress;
    const qreal border = 1.0 + (kChosenBorder - 1.0) * t;
    // A stroke is centred on its path, so insetting by half its width, 0.5 to 0.8, keeps it inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QColor tint = color_math::blendOver(color_math::withOpacity(_accent, kChosenTint), colors.card);
    p.setPen(QPen(color_math::mix(colors.cardBorder, _accent, t), border));
    p.setBrush(color_math::mix(colors.card, tint, t));
    p.drawRoundedRect(frame, kRadius, kRadius);
    if (hasFocus()) {
        p.setPen(QPen(color_math::withOpacity(_accent, 0.6), 1.0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }

    const QRectF radio(width() - 14 - kRadioSize, (height() - kRadioSize) / 2.0, kRadioSize, kRadioSize);
    p.setPen(QPen(color_math::mix(colors.textTertiary, _accent, t), 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (t > 0) {
        const qreal dot = 5.0 * t;
        p.setPen(Qt::NoPen);
        p.setBrush(_accent);
        p.drawEllipse(radio.center(), dot, dot);
    }
}
