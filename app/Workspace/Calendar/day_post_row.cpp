/*
 * Paints one post as a single widget, with no child labels or buttons, and handles mouse, keyboard
 * and focus for the two buttons it draws. layoutAt() computes the rectangles and shaped texts for
 * a width; painting, hit testing, tooltips and size hints all read that result, so what is drawn
 * and what reacts agree. _hovered is the part under the mouse and _part the one the keyboard is
 * on. Both kinds of input end in activate(), which emits a signal with the post and leaves the
 * action to the receiver.
 */
#include "Workspace/Calendar/day_post_row.h"

#include "Theme/app_colors.h"
#include "Theme/app_typography.h"
#include "UI/icons.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/post_card.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr QMargins kDayRowMargins(14, 12, 14, 12);
constexpr int kDayRowGap = 12;
constexpr int kDayRowPicture = 56;
constexpr int kDayRowButton = 36;
constexpr int kDayRowButtonIcon = 18;
constexpr int kDayRowClock = 14;
constexpr int kDayRowPillarMax = 220;
// The width a row lays out at before it has one of its own.
constexpr int kDayRowUnsizedWidth = 600;

} // namespace

// Where each piece goes at one width, with the texts shaped once.
struct DayPostRow::Layout {
    // No real width matches -1, so an unfilled layout is never taken for a cached one.
    int width = -1;
    int height = 0;
    QFont platformFont, timeFont, pillFont, pillarFont, textFont;
    // All in the row's own coordinates. The pillar stays an empty rectangle when the post has
    // none, and painting tests for that.
    QRect chip, clock, time, picture, platform, pill, pillar, text, reschedule, edit;
    QStaticText timeShown, platformShown, pillShown, pillarShown;
    std::unique_ptr<QTextLayout> lines;
};

DayPostRow::DayPostRow(const SocialPost &post, QWidget *parent) : QWidget(parent), _post(post)
{
    setObjectName(u"dayPostItem_"_s + post.id);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a parent layout ask heightForWidth(), as the wrapped text makes the height depend on
    // the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Text of nothing but white space counts as empty; other text is kept as written, untrimmed.
    _text = post.text.trimmed().isEmpty() ? u"Untitled draft"_s : post.text;
    _time = content_calendar::timeLabel(content_calendar::postDate(post).time());
    _picture = std::make_unique<PostPicture>(post, this);
    // What a screen reader says: the row has no labels inside to read.
    setAccessibleName(content_calendar::platformLabel(post.platform) + u", "_s + _time + u", "_s + pillText() + u": "_s
                      + _text.simplified());
    setAccessibleDescription(canReschedule() ? u"Tab reaches Reschedule and Edit in Composer"_s
                                             : u"Tab reaches Edit in Composer"_s);
}

// Defined here because Layout is complete only in this file, and destroying the cached layouts
// needs the full type.
DayPostRow::~DayPostRow() = default;

QString DayPostRow::platformText() const { return content_calendar::platformLabel(_post.platform); }
QString DayPostRow::pillText() const { return calendar_cards::statusText(_post.status); }
// Both are needed: focus gained by a click shows no ring, and _keyboardFocus stays set after the
// focus has left.
bool DayPostRow::showsFocusRing() const { return _keyboardFocus && hasFocus(); }
QRect DayPostRow::rescheduleRect() const { return layoutAt(width()).reschedule; }
QRect DayPostRow::editRect() const { return layoutAt(width()).edit; }

// Keeps the layouts of the last two widths, since the text is costly to shape and a parent may
// measure at one width and show at another. The returned reference survives one new layout, as the
// current one then becomes the previous, but not a second, so do not hold it across calls with
// other widths.
const DayPostRow::Layout &DayPostRow::layoutAt(int width) const
{
    const int w = width > 0 ? width : kDayRowUnsizedWidth;
    if (_layout && _layout->width == w)
        return *_layout;
    // Measured at one width and shown at another, or shown again at the width before.
    if (_previousLayout && _previousLayout->width == w) {
        std::swap(_layout, _previousLayout);
        return *_layout;
    }
    auto layout = std::make_unique<Layout>();
    Layout &q = *layout;
    q.width = w;
    q.platformFont = font();
    q.platformFont.setWeight(QFont::DemiBold);
    q.timeFont = font();
    q.timeFont.setWeight(QFont::Bold);
    q.pillFont = font();
    q.pillFont.setPixelSize(10);
    q.pillFont.setWeight(QFont::Bold);
    q.pillarFont = AppTypography::labelSm().font();
    q.textFont = AppTypography::bodyMd().font();

    const int top = kDayRowMargins.top();
    int left = kDayRowMargins.left();
    int right = w - kDayRowMargins.right();
    // The time chip: the clock and the time on a rounded tint.
    const QFontMetrics timeMetrics(q.timeFont);
    const int chipInner = std::max(kDayRowClock, timeMetrics.height());
    // Padding, clock, gap, time, padding: a time 40 wide gives 8 + 14 + 4 + 40 + 8 = 74.
    q.chip = QRect(left, top, 8 + kDayRowClock + 4 + timeMetrics.horizontalAdvance(_time) + 8, chipInner + 8);
    q.clock = QRect(left + 8, top + 4 + (chipInner - kDayRowClock) / 2, kDayRowClock, kDayRowClock);
    q.time = QRect(q.clock.right() + 1 + 4, top + 4, timeMetrics.horizontalAdvance(_time), chipInner);
    q.timeShown = calendar_cards::shortShapedText(_time, q.timeFont);
    // QRect::right() is the last pixel inside, so 1 is added to reach the first free one. A chip
    // 74 wide puts the picture at 14 + 74 + 12 = 100 and the text column at 100 + 56 + 12 = 168.
    left = q.chip.right() + 1 + kDayRowGap;
    q.picture = QRect(left, top, kDayRowPicture, kDayRowPicture);
    left += kDayRowPicture + kDayRowGap;
    // The buttons at the right, the edit button last.
    q.edit = QRect(right - kDayRowButton, top, kDayRowButton, kDayRowButton);
    // The place is kept even when the post cannot be rescheduled, so the text column is as wide
    // either way. In a row 600 wide, edit starts at 550, reschedule at 502, and the text ends at
    // 490.
    q.reschedule = q.edit.translated(-(kDayRowButton + kDayRowGap), 0);
    right = q.reschedule.left() - kDayRowGap;

    // The top row: platform, status pill, the pillar cut to the room left.
    const QFontMetrics platformMetrics(q.platformFont), pillMetrics(q.pillFont), pillarMetrics(q.pillarFont);
    const int rowHeight = std::max({platformMetrics.height(), pillMetrics.height() + 2, pillarMetrics.height()});
    const auto middle = [&](int height) { return top + (rowHeight - height) / 2; };
    // Clamped because in a very narrow row the buttons' side can lie left of the text's start.
    const int room = std::max(0, right - left);
    const QString platformName = platformMetrics.elidedText(platformText(), Qt::ElideRight, room);
    // The exact width is rounded up so the pill beside it does not cut into the last glyph.
    q.platform = QRect(left, middle(platformMetrics.height()),
                       int(std::ceil(QFontMetricsF(q.platformFont).horizontalAdvance(platformName))), platformMetrics.height());
    q.platformShown = calendar_cards::shortShapedText(platformName, q.platformFont);
    q.pill = QRect(q.platform.right() + 1 + 6, middle(pillMetrics.height() + 2), pillMetrics.horizontalAdvance(pillText()) + 16,
                   pillMetrics.height() + 2);
    q.pillShown = calendar_cards::shortShapedText(pillText(), q.pillFont);
    if (_post.contentPillar && !_post.contentPillar->isEmpty()) {
        const int pillarLeft = q.pill.right() + 1 + 6;
        // Two limits apply, 220 and the room before the buttons: with 190 left, the pillar is cut
        // at 190.
        const QString shown = pillarMetrics.elidedText(*_post.contentPillar, Qt::ElideRight,
                                                       std::min(kDayRowPillarMax, std::max(0, right - pillarLeft)));
        q.pillar = QRect(pillarLeft, middle(pillarMetrics.height()), pillarMetrics.horizontalAdvance(shown), pillarMetrics.height());
        q.pillarShown = calendar_cards::shortShapedText(shown, q.pillarFont);
    }

    // The whole text under it, wrapped to its width.
    q.lines = std::make_unique<QTextLayout>(calendar_cards::withLineBreaks(_text), q.textFont);
    QTextOption option;
    // A word longer than the line, such as a web address, is broken inside instead of running
    // under the buttons.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    q.lines->setTextOption(option);
    q.lines->setCacheEnabled(true);
    const int lineSpacing = QFontMetrics(q.textFont).lineSpacing();
    q.lines->beginLayout();
    int textHeight = 0;
    for (QTextLine line = q.lines->createLine(); line.isValid(); line = q.lines->createLine()) {
        // The width must be set before the next createLine(), because it decides where this line
        // ends and the next begins. An invalid line means the text is used up.
        line.setLineWidth(room);
        line.setPosition(QPointF(0, textHeight));
        textHeight += lineSpacing;
    }
    q.lines->endLayout();
    q.text = QRect(left, top + rowHeight + 6, room, textHeight);

    // The tallest piece decides. With a top row of 18 and three lines of 20, the text ends at 18 +
    // 6 + 60 = 84, so the row is 84 + 24 = 108 high. With one line it ends at 44, and the
    // picture's 56 wins, giving 80.
    const int inner = std::max({q.chip.height(), kDayRowPicture, kDayRowButton, q.text.bottom() + 1 - top});
    q.height = inner + kDayRowMargins.top() + kDayRowMargins.bottom();
    // The current layout is moved aside first; the older one is dropped here.
    _previousLayout = std::move(_layout);
    _layout = std::move(layout);
    return *_layout;
}

int DayPostRow::heightForWidth(int width) const { return layoutAt(width).height; }
QSize DayPostRow::sizeHint() const { return QSize(kDayRowUnsizedWidth, heightForWidth(width())); }

QSize DayPostRow::minimumSizeHint() const
{
    // The chip, the picture and both buttons; the texts wrap or are cut into what is left.
    const Layout &q = layoutAt(width());
    // The four gaps lie between chip, picture, text, reschedule and edit. A chip 74 wide gives 74
    // + 56 + 72 + 48 + 28 = 278, and 40 more are left for text.
    const int fixed = q.chip.width() + kDayRowPicture + 2 * kDayRowButton + 4 * kDayRowGap + kDayRowMargins.left()
                      + kDayRowMargins.right();
    return QSize(fixed + 40, 0);
}

void DayPostRow::paintEvent(QPaintEvent *)
{
    const Layout &q = layoutAt(width());
    const AppColors c = calendar_style::colors();
    const QColor status = calendar_style::statusColor(c, _post.status);
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The card.
    p.drawPixmap(0, 0, calendar_style::boxPicture(size(), c.card, c.cardBorder, 16, dpr));
    // The ring goes round the whole row only while the keyboard is on the row itself; a focused
    // button shows it by its border colour.
    if (showsFocusRing() && _part == Part::row) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15.5, 15.5);
    }
    const auto draw = [&p](const QRect &box, const QStaticText &text, const QFont &font, const QColor &colour) {
        p.setFont(font);
        p.setPen(colour);
        p.drawStaticText(QPointF(box.left(), box.top() + (box.height() - text.size().height()) / 2), text);
    };

    // The time chip and the picture.
    p.setPen(Qt::NoPen);
    p.setBrush(c.surfaceElevated);
    p.drawRoundedRect(QRectF(q.chip), 8, 8);
    p.drawPixmap(q.clock, icons::pixmap(AppIcon::clock, c.textSecondary, kDayRowClock, dpr));
    draw(q.time, q.timeShown, q.timeFont, c.textPrimary);
    _picture->paint(p, q.picture, status);

    // Platform, status and pillar; the text.
    draw(q.platform, q.platformShown, q.platformFont, status);
    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(status, 0.15));
    p.drawRoundedRect(QRectF(q.pill), 8, 8);
    // Shifts the text by 8, half of the 16 that layoutAt() added to the pill's width.
    draw(q.pill.adjusted(8, 0, 0, 0), q.pillShown, q.pillFont, status);
    if (!q.pillar.isEmpty())
        draw(q.pillar, q.pillarShown, q.pillarFont, c.textTertiary);
    p.setPen(c.textSecondary);
    q.lines->draw(&p, q.text.topLeft());

    // The buttons, as the calendar's icon chips look (their hover border is the theme's).
    const QColor hoverBorder = color_math::blendOver(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.12 : 0.16), c.cardBorder);
    const auto button = [&](Part part, const QRect &box, AppIcon icon, const QColor &ink, bool enabled) {
        // A disabled button never looks hovered. Below, focus wins over hover for the border
        // colour.
        const bool hovered = enabled && _hovered == part;
        const bool focused = showsFocusRing() && _part == part;
        p.drawPixmap(box.topLeft(), calendar_style::boxPicture(box.size(), hovered ? c.surfaceElevated : c.surface,
                                                               focused ? c.primary : hovered ? hoverBorder : c.cardBorder, 15, dpr));
        // center() rounds down in a box of even size, hence the 1: in a box 36 wide starting at 0
        // it is 17, and 17 - 9 + 1 = 9 leaves 9 on either side of the icon.
        const QRect iconBox(box.center().x() - kDayRowButtonIcon / 2 + 1, box.center().y() - kDayRowButtonIcon / 2 + 1,
                            kDayRowButtonIcon, kDayRowButtonIcon);
        p.drawPixmap(iconBox, icons::pixmap(icon, enabled ? ink : c.textTertiary, kDayRowButtonIcon, dpr));
    };
    button(Part::reschedule, q.reschedule, AppIcon::calendar, c.textPrimary, canReschedule());
    button(Part::edit, q.edit, AppIcon::edit, c.primary, true);
}

void DayPostRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The anchor exists only after the first reschedule; from then on it must follow the button,
    // which moves with the row's width.
    if (_rescheduleAnchor)
        _rescheduleAnchor->setGeometry(rescheduleRect());
}

void DayPostRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Both layouts hold fonts and texts shaped for the old font, and the width alone would
        // still match them. The height may change too, so the parent is told.
        _layout.reset();
        _previousLayout.reset();
        updateGeometry();
        update();
    }
}

DayPostRow::Part DayPostRow::partAt(const QPoint &pos) const
{
    const Layout &q = layoutAt(width());
    if (q.edit.contains(pos))
        return Part::edit;
    // A disabled reschedule button counts as the row, so it gets no hover, hand cursor or click.
    if (q.reschedule.contains(pos) && canReschedule())
        return Part::reschedule;
    return Part::row;
}

bool DayPostRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const Layout &q = layoutAt(width());
        // Tests the rectangles and not partAt(), so the disabled button still has its tooltip.
        if (q.edit.contains(help->pos()))
            QToolTip::showText(help->globalPos(), u"Edit in Composer"_s, this, q.edit);
        else if (q.reschedule.contains(help->pos()))
            QToolTip::showText(help->globalPos(), u"Reschedule"_s, this, q.reschedule);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void DayPostRow::mouseMoveEvent(QMouseEvent *event)
{
    const Part part = partAt(event->position().toPoint());
    if (part == _hovered)
        return;
    // Only the buttons change: the rest of the row stays as it was painted.
    const Layout &q = layoutAt(width());
    // Repaints the button left and the one entered. The row itself maps to an empty rectangle, for
    // which update() does nothing.
    for (const Part changed : {_hovered, part})
        update(changed == Part::edit ? q.edit : changed == Part::reschedule ? q.reschedule : QRect());
    _hovered = part;
    setCursor(part == Part::row ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void DayPostRow::leaveEvent(QEvent *)
{
    if (_hovered == Part::row)
        return;
    _hovered = Part::row;
    unsetCursor();
    update(layoutAt(width()).edit | layoutAt(width()).reschedule);
}

void DayPostRow::mousePressEvent(QMouseEvent *event)
{
    // Another mouse button is noted as no press, so its release activates nothing.
    _pressing = event->button() == Qt::LeftButton;
    _pressed = partAt(event->position().toPoint());
    event->accept();
}

void DayPostRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressing = std::exchange(_pressing, false);
    // As with a button: a press and a release on the same one.
    if (pressing && event->button() == Qt::LeftButton && _pressed != Part::row && partAt(event->position().toPoint()) == _pressed)
        activate(_pressed);
}

void DayPostRow::activate(Part part)
{
    // Row and edit both end in opened(); only reschedule needs an anchor, made on first use and
    // owned by the row.
    if (part == Part::reschedule) {
        if (!canReschedule())
            return;
        if (!_rescheduleAnchor) {
            _rescheduleAnchor = new QWidget(this);
            // The anchor lies over the painted button, so it must let the mouse through for the
            // row to go on seeing hover and clicks.
            _rescheduleAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
            _rescheduleAnchor->setFocusPolicy(Qt::NoFocus);
            // The popup hands the focus back to its anchor as it closes: it comes back to the button.
            _rescheduleAnchor->setFocusProxy(this);
        }
        _rescheduleAnchor->setGeometry(rescheduleRect());
        _rescheduleAnchor->show();
        Q_EMIT rescheduleRequested(_post, _rescheduleAnchor);
        return;
    }
    Q_EMIT opened(_post);
}

void DayPostRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down activates once. The repeats are still accepted, so they do not
        // travel on to the parent.
        if (!event->isAutoRepeat())
            activate(_part);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DayPostRow::setPart(Part part)
{
    if (part == _part)
        return;
    _part = part;
    // A screen reader hears the button the keyboard is on, then the post.
    const QString post = content_calendar::platformLabel(_post.platform) + u", "_s + _time + u", "_s + pillText() + u": "_s
                         + _text.simplified();
    setAccessibleName(part == Part::reschedule ? u"Reschedule: "_s + post
                      : part == Part::edit     ? u"Edit in Composer: "_s + post
                                               : post);
    update();
}

bool DayPostRow::focusNextPrevChild(bool next)
{
    // The buttons are stops of their own between this row and the next.
    std::vector<Part> stops{Part::row};
    if (canReschedule())
        stops.push_back(Part::reschedule);
    stops.push_back(Part::edit);
    // With all three stops, Tab on reschedule goes from 1 to 2, the edit button. From there 3 is
    // out of range, so the base class moves the focus to another widget.
    const auto at = std::find(stops.begin(), stops.end(), _part) - stops.begin();
    const auto to = at + (next ? 1 : -1);
    if (hasFocus() && to >= 0 && to < qsizetype(stops.size())) {
        // The keyboard has moved the focus, so its ring shows even after a click put it here.
        _keyboardFocus = true;
        setPart(stops[size_t(to)]);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void DayPostRow::focusInEvent(QFocusEvent *event)
{
    const bool back = event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason;
    // A return from a popup or another window keeps the earlier flag, so a ring shown before shows
    // again. A click clears it.
    if (!back)
        _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                         || event->reason() == Qt::ShortcutFocusReason;
    // Coming back with Shift+Tab lands on the last button, as it would on real ones; from a
    // popup (the reschedule picker) or another window, on the part the keyboard was on.
    if (event->reason() == Qt::BacktabFocusReason)
        setPart(Part::edit);
    else if (!back)
        setPart(Part::row);
    QWidget::focusInEvent(event);
    // Only for the keyboard: scrolling on a click would move the row from under the mouse.
    if (_keyboardFocus)
        calendar_cards::scrollIntoView(this);
    update();
}

// Leaves _part and _keyboardFocus alone so focusInEvent() can bring them back; the repaint removes
// the ring because hasFocus() is now false.
void DayPostRow::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
