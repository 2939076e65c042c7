/*
 * Paints the selectable platform tiles and lays cards out in a grid whose column count follows the
 * width. A tile keeps its selection twice: as a flag, and as a blend value from 0 to 1 that the
 * fade moves and from which painting takes tint, border and check mark. The grid asks a caller's
 * function for the column count on each resize and lays the cards out again only when the answer
 * changes.
 */
#include "Workspace/Calendar/content_plan_widgets.h"

#include "Theme/app_colors.h"
#include "Theme/color_mix.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "UI/icons.h"
#include "Workspace/Calendar/content_plan_logic.h"
#include "animations.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace content_plan_page {

namespace {

constexpr QRgb kConnectedGreen = 0xFF10B981;
constexpr qreal kTintOpacity = 0.12;
constexpr int kIconSize = 28;
constexpr int kCheckSize = 18;

} // namespace

// The blend starts at its end value, so a tile created as selected is painted that way at once,
// without a fade.
PlatformTile::PlatformTile(QString platform, bool connected, bool selected, QWidget *parent)
    : QAbstractButton(parent), _platform(std::move(platform)), _connected(connected), _selected(selected),
      _mix(selected ? 1.0 : 0.0)
{
    setObjectName(u"platformTile_"_s + _platform);
    setAccessibleName(_platformLabel(_platform));
    // The button's own checked state is not used: a click leaves the look alone until
    // setSelected() is called.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kWidth, kHeight);
    _fade = new QVariantAnimation(this);
    _fade->setDuration(kAnimationMs);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _mix = value.toReal();
        update();
    });
}

QString PlatformTile::badgeText() const
{
    return _connected ? u"Connected"_s : u"AI Ready"_s;
}

void PlatformTile::setSelected(bool selected)
{
    if (selected == _selected)
        return;
    _selected = selected;
    setAccessibleDescription(selected ? u"Selected"_s : QString());
    _fade->stop();
    if (animations::reducedMotion()) {
        _mix = selected ? 1.0 : 0.0;
        update();
        return;
    }
    // The fade starts from the blend shown now, so a change of mind halfway does not jump:
    // deselecting at 0.4 runs from 0.4 to 0.
    _fade->setStartValue(_mix);
    _fade->setEndValue(selected ? 1.0 : 0.0);
    _fade->start();
}

void PlatformTile::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    const QColor brand = _platformColor(_platform);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QColor tint = brand;
    // Multiplying keeps a translucent brand colour fainter still: an alpha of 0.5 gives a tint of
    // 0.06.
    tint.setAlphaF(float(kTintOpacity * brand.alphaF()));
    const qreal border = 1.0 + 0.5 * _mix;
    // A stroke is centred on its path, so the box is inset by half the border to stay inside the
    // widget. A selected tile has a border of 1.5 and an inset of 0.75.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setBrush(color_math::mix(c.card, color_math::blendOver(tint, c.card), _mix));
    p.setPen(QPen(color_math::mix(c.cardBorder, brand, _mix), border));
    p.drawRoundedRect(box, 14, 14);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.primary, 1, Qt::DashLine));
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 11, 11);
    }

    // The dark brand colours are lifted on a dark card so the glyph stays visible.
    QColor glyph = brand;
    // An alpha below 255 is what marks such a colour; an opaque brand colour is kept on a card of
    // any lightness.
    if (glyph.alpha() < 255 && c.card.lightnessF() < 0.5)
        glyph = c.textPrimary;
    const qreal left = (width() - kIconSize) / 2.0;
    icons::paint(p, QRectF(left, 14, kIconSize, kIconSize), _platformIcon(_platform), glyph);

    QFont labelFont = AppTypography::titleSm().font();
    p.setFont(labelFont);
    p.setPen(c.textPrimary);
    const QRectF labelRect(8, 48, width() - 16, 22);
    p.drawText(labelRect, Qt::AlignCenter,
               QFontMetrics(labelFont).elidedText(_platformLabel(_platform), Qt::ElideRight, int(labelRect.width())));

    QFont badgeFont = AppTypography::labelSm().font();
    badgeFont.setBold(true);
    p.setFont(badgeFont);
    const QColor badgeColour = _connected ? QColor::fromRgba(kConnectedGreen) : c.textTertiary;
    const QString badge = badgeText();
    const QFontMetrics fm(badgeFont);
    const qreal badgeWidth = fm.horizontalAdvance(badge) + 14;
    const QRectF badgeRect((width() - badgeWidth) / 2.0, 74, badgeWidth, 18);
    QColor badgeFill = badgeColour;
    badgeFill.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeFill);
    p.drawRoundedRect(badgeRect, 9, 9);
    p.setPen(badgeColour);
    p.drawText(badgeRect, Qt::AlignCenter, badge);

    if (_mix > 0.01) {
        // The opacity stays set on the painter, so anything drawn after the check mark would fade
        // with it.
        p.setOpacity(_mix);
        icons::paint(p, QRectF((width() - kCheckSize) / 2.0, 96, kCheckSize, kCheckSize), AppIcon::checkCircle,
                     glyph);
    }
}

ColumnGrid::ColumnGrid(std::function<int(int width)> columnsFor, QWidget *parent)
    : QWidget(parent), _columnsFor(std::move(columnsFor))
{
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setHorizontalSpacing(kSpacing);
    _grid->setVerticalSpacing(kSpacing);
    // Sets _columns to 1 before a card can arrive; addCard() divides by it.
    arrange(1);
}

void ColumnGrid::addCard(QWidget *card)
{
    card->setParent(this);
    _cards.append(card);
    const int index = int(_cards.size()) - 1;
    _grid->addWidget(card, index / _columns, index % _columns, Qt::AlignTop);
}

QSize ColumnGrid::minimumSizeHint() const
{
    int width = 0;
    for (const auto &card : _cards) {
        if (card)
            width = std::max(width, card->minimumSizeHint().width());
    }
    return QSize(width, _grid->minimumSize().height());
}

void ColumnGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At least one column, since the count is used as a divisor.
    const int wanted = std::max(1, _columnsFor(event->size().width()));
    if (wanted != _columns)
        arrange(wanted);
}

void ColumnGrid::arrange(int columns)
{
    // Deletes only the layout items. The cards stay alive as children of the grid and are placed
    // again below.
    while (_grid->count() > 0)
        delete _grid->takeAt(0);
    // Runs over the larger of the old and new counts so that dropped columns lose their stretch.
    // Going from 3 to 2 sets column 2 to 0; otherwise it would go on taking a share of the width.
    // _columns must therefore change only after the loop.
    for (int c = 0; c < std::max(columns, _columns); ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
    _columns = columns;
    // Counts living cards only, so a destroyed one leaves no gap. With 3 columns, index 4 goes to
    // row 1, column 1.
    int index = 0;
    for (const auto &card : std::as_const(_cards)) {
        if (!card)
            continue;
        _grid->addWidget(card, index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
}

} // namespace content_plan_page
