/*
 * Paints a field showing a value or its label, and opens a popup list to choose from. openMenu()
 * builds a new menu from the current items and value; the menu reports a choice through chosen(),
 * and choose() closes it, stores the value and tells the listeners. Inside the menu, mouse, wheel
 * and keys work on the same highlighted index and scroll offset, and entryRect() places entries
 * for both painting and hit tests.
 */
#include "UI/Inputs/v_dropdown.h"

#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "Theme/style.h"
#include "UI/motion_effect.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRadius = 16;
constexpr int kPadH = 18;
constexpr int kPadV = 16;
constexpr int kIconSize = 20;
constexpr int kIconPad = 14;
constexpr int kMenuMaxHeight = 320;
constexpr int kMenuPad = 8;
constexpr int kEntryHeight = 44;
constexpr int kEntryGap = 2;
// A clear margin around the menu's panel for its shadow. The menu widget is larger than the panel
// by this on each side, so geometry between the two adds it or takes it off.
constexpr int kShadowPad = 14;
constexpr int kTextGap = 8;            // between the text and the arrow
constexpr int kEntryTextPad = 12;
constexpr int kCheckRoom = 36;         // the chosen entry's check mark
constexpr int kHintWidth = 280;

QFont chosenEntryFont()
{
    return AppTypography::bodyMd().withWeight(600).font();
}

// The widest item in the entry font that marks the chosen one (the wider of the two).
int widestItem(const QStringList &items)
{
    const QFontMetrics metrics(chosenEntryFont());
    int widest = 0;
    for (const QString &item : items)
        widest = qMax(widest, metrics.horizontalAdvance(item));
    return widest;
}

} // namespace

VDropdown::VDropdown(VDropdownOptions options, QWidget *parent)
    : QWidget(parent), _options(std::move(options))
{
    setObjectName(u"vDropdown"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent() asks underMouse() for the border; this makes Qt repaint when the pointer enters
    // or leaves.
    setAttribute(Qt::WA_Hover);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    // The dropdown always plays its entrance, after the given delay (also 0).
    motion::entrance(this, _options.animationDelayMs, kEntranceMs, 0.05);
}

// Emits nothing; onChanged and valueChanged come from choose(). A value missing from the items
// still shows in the field, and the menu then opens with no entry marked.
void VDropdown::setValue(std::optional<QString> value)
{
    _options.value = std::move(value);
    update();
}

// The size hint depends on the items, so the layout has to be told. The current value stays even
// if the new list lacks it.
void VDropdown::setItems(const QStringList &items)
{
    _options.items = items;
    updateGeometry();
    update();
}

QString VDropdown::displayText() const
{
    return _options.value.value_or(_options.label);
}

QSize VDropdown::sizeHint() const
{
    const QFontMetricsF metrics(AppTypography::bodyMd().font());
    qreal text = metrics.horizontalAdvance(_options.label);
    for (const QString &item : _options.items)
        text = qMax(text, metrics.horizontalAdvance(item));
    // Wide enough for the longest item beside the icon and the arrow (rounded up, as a width
    // rounded down would cut it).
    const int lead = _options.icon ? kIconPad * 2 + kIconSize : kPadH;
    // Matches the layout in paintEvent(). Text 200.3 wide counts as 201: with an icon 48 + 201 + 8
    // + 20 + 14 = 291, and without one 261, which the floor of 280 raises.
    const int width = lead + int(std::ceil(text)) + kTextGap + kIconSize + kIconPad;
    const int lineHeight = QFontMetrics(AppTypography::bodyMd().font()).height();
    return QSize(qMax(kHintWidth, width), qMax(lineHeight, kIconSize) + 2 * kPadV + 2);
}

QSize VDropdown::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

void VDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const bool active = hasFocus() || (_menu && _menu->isVisible());
    const qreal w = active ? 1.5 : 1.0;
    QColor border = active ? c.primary : c.cardBorder;
    if (!active && underMouse())
        border = color_math::blendOver(color_math::withOpacity(c.textPrimary, 0.12), c.cardBorder);
    p.setPen(QPen(border, w));
    p.setBrush(c.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), kRadius, kRadius);

    int x = kPadH;
    const qreal iconY = (height() - kIconSize) / 2.0;
    if (_options.icon) {
        icons::paint(p, QRectF(kIconPad, iconY, kIconSize, kIconSize), *_options.icon, c.textTertiary);
        x = kIconPad * 2 + kIconSize;
    }
    const int arrowX = width() - kIconPad - kIconSize;
    icons::paint(p, QRectF(arrowX, iconY, kIconSize, kIconSize), AppIcon::chevronDown, c.textTertiary);

    const TextStyle style = AppTypography::bodyMd();
    p.setFont(style.font());
    p.setPen(showsPlaceholder() ? c.textTertiary : c.textPrimary);
    const QRect textRect(x, 0, arrowX - x - kTextGap, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(displayText(), Qt::ElideRight, textRect.width()));
}

void VDropdown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        openMenu();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VDropdown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        openMenu();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void VDropdown::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void VDropdown::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void VDropdown::openMenu()
{
    if ((_menu && _menu->isVisible()) || _options.items.isEmpty())
        return;
    // At least as wide as the field, and as its longest item so that none is cut.
    int panelWidth = qMax(width(), widestItem(_options.items) + 2 * (kMenuPad + kEntryTextPad) + kCheckRoom);
    const QScreen *screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // With its shadow margins the menu then fits the screen's width, which also keeps the limits
    // of qBound() below in order.
    if (screen)
        panelWidth = qMin(panelWidth, area.width() - 2 * kShadowPad);
    auto *menu = new DropdownMenu(_options.items, _options.value, panelWidth, this);
    _menu = menu;
    connect(menu, &DropdownMenu::chosen, this, &VDropdown::choose);
    // However the menu ends, by a choice, Escape or a press elsewhere, the field repaints to drop
    // its active border.
    connect(menu, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    // Below the field when there is room, else above it; inside the screen sideways.
    QPoint at = mapToGlobal(QPoint(-kShadowPad, height() + 6 - kShadowPad));
    if (screen) {
        // The panel, not its margin, lies 6 from the field. For a field at 900, 58 high, and a
        // menu of 348, below means 950 to 1298; on a screen ending at 1079 the menu goes to 900 -
        // 348 - 6 + 14 = 560, and its panel ends at 894.
        if (at.y() + menu->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - menu->height() - 6 + kShadowPad);
        at.setX(qBound(area.left() - kShadowPad, at.x(), area.right() + 1 + kShadowPad - menu->width()));
    }
    menu->move(at);
    menu->show();
    update();
}

void VDropdown::choose(const QString &item)
{
    // Closing deletes the menu later, from the event loop, so it is still alive while its own
    // signal is being delivered.
    if (_menu)
        _menu->close();
    _menu = nullptr;
    // Stored before the callback and the signal, so both find the new value in place. Both run
    // even when the same item is chosen again.
    _options.value = item;
    update();
    if (_options.onChanged)
        _options.onChanged(item);
    Q_EMIT valueChanged(item);
}

DropdownMenu::DropdownMenu(const QStringList &items, const std::optional<QString> &value, int width, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), _items(items), _value(value)
{
    setObjectName(u"vDropdownMenu"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    // No gap follows the last entry: 3 entries take 3 * 46 - 2 + 16 = 152, while 10 would take 474
    // and are cut to 320 and scrolled. The resize must come before ensureVisible(), which reads
    // the height.
    const int content = int(items.size()) * (kEntryHeight + kEntryGap) - kEntryGap + 2 * kMenuPad;
    const int height = qMin(content, kMenuMaxHeight);
    resize(width + 2 * kShadowPad, height + 2 * kShadowPad);
    // Only the panel shows: around it a desktop that does not composite would paint black.
    style::roundWindow(this, rect().adjusted(kShadowPad, kShadowPad, -kShadowPad, -kShadowPad), kRadius);
    // The keys move on from the chosen entry, which is scrolled into view.
    if (value) {
        // A value not in the list gives -1, which highlights nothing and which ensureVisible()
        // ignores.
        _hover = int(items.indexOf(*value));
        ensureVisible(_hover);
    }
}

// Positions are in the unscrolled list, with padding, so the end entries bring the panel's padding
// into view. With 320 visible and no scroll, entry 7 starts at 330 and needs the view to reach
// 382, so the scroll becomes 62.
void DropdownMenu::ensureVisible(int index)
{
    if (index < 0)
        return;
    const int visible = height() - 2 * kShadowPad;
    const int top = kMenuPad + index * (kEntryHeight + kEntryGap);
    const int bottom = top + kEntryHeight + kMenuPad;
    if (top - kMenuPad < _scroll)
        scrollBy(top - kMenuPad - _scroll);
    else if (bottom > _scroll + visible)
        scrollBy(bottom - visible - _scroll);
}

// In widget coordinates with the scroll applied: entry 7 at scroll 62 starts at 14 + 8 + 322 - 62
// = 282.
QRect DropdownMenu::entryRect(int index) const
{
    const int x = kShadowPad + kMenuPad;
    const int y = kShadowPad + kMenuPad + index * (kEntryHeight + kEntryGap) - _scroll;
    return QRect(x, y, width() - 2 * (kShadowPad + kMenuPad), kEntryHeight);
}

// Entries scrolled out of view still have rectangles, which can reach into the shadow margin, so
// the panel is tested first. A point in a gap gives -1.
int DropdownMenu::indexAt(const QPoint &pos) const
{
    const QRect panel = rect().adjusted(kShadowPad, kShadowPad, -kShadowPad, -kShadowPad);
    if (!panel.contains(pos))
        return -1;
    for (int i = 0; i < _items.size(); ++i) {
        if (entryRect(i).contains(pos))
            return i;
    }
    return -1;
}

void DropdownMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const QRectF panel = QRectF(rect()).adjusted(kShadowPad, kShadowPad, -kShadowPad, -kShadowPad);
    shadow_painter::paintCard(p, panel, kRadius, AppElevation::level1(c.brightness), c.card, c.cardBorder);

    p.setClipRect(panel.adjusted(1, kMenuPad / 2.0, -1, -kMenuPad / 2.0));
    const QFont regular = AppTypography::bodyMd().font();
    const QFont bold = chosenEntryFont();
    for (int i = 0; i < _items.size(); ++i) {
        const QRect r = entryRect(i);
        if (r.bottom() < panel.top() || r.top() > panel.bottom())
            continue;
        const bool selected = _value && *_value == _items[i];
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(c.primary, 0.08));
            p.drawRoundedRect(QRectF(r), 10, 10);
        } else if (i == _hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.05 : 0.04));
            p.drawRoundedRect(QRectF(r), 10, 10);
        }
        p.setFont(selected ? bold : regular);
        p.setPen(selected ? c.primary : c.textPrimary);
        const QRect textRect = r.adjusted(kEntryTextPad, 0, selected ? -kCheckRoom : -kEntryTextPad, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(_items[i], Qt::ElideRight, textRect.width()));
        if (selected)
            icons::paint(p, QRectF(r.right() - 12 - 16, r.center().y() - 8, 16, 16), AppIcon::check, c.primary);
    }
}

void DropdownMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index != _hover) {
        _hover = index;
        update();
    }
}

void DropdownMenu::leaveEvent(QEvent *)
{
    _hover = -1;
    update();
}

void DropdownMenu::mousePressEvent(QMouseEvent *event)
{
    // A press on the field that opened the menu only closes it; replayed, it would open it again.
    if (auto *owner = parentWidget(); owner && owner->rect().contains(owner->mapFromGlobal(event->globalPosition().toPoint())))
        setAttribute(Qt::WA_NoMouseReplay);
    QWidget::mousePressEvent(event);   // a popup closes on a press outside itself
}

void DropdownMenu::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release over an entry chooses. The release of the press that opened the menu
    // arrives here too, outside the panel, and must leave the menu open.
    const int index = indexAt(event->position().toPoint());
    if (index >= 0)
        Q_EMIT chosen(_items[index]);
}

void DropdownMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    // With no entry highlighted (-1), Down and Up both land on entry 0; at either end the
    // highlight stays.
    case Qt::Key_Down: _hover = qMin(int(_items.size()) - 1, _hover + 1); ensureVisible(_hover); update(); return;
    case Qt::Key_Up: _hover = qMax(0, _hover - 1); ensureVisible(_hover); update(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (_hover >= 0)
            Q_EMIT chosen(_items[_hover]);
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void DropdownMenu::wheelEvent(QWheelEvent *event)
{
    // A wheel step of 120 moves the list by 60; a positive delta goes towards the first entry.
    scrollBy(-event->angleDelta().y() / 2);
}

void DropdownMenu::scrollBy(int dy)
{
    const int content = int(_items.size()) * (kEntryHeight + kEntryGap) - kEntryGap + 2 * kMenuPad;
    const int visible = height() - 2 * kShadowPad;
    // Ten entries in a panel of 320 give 474 - 320 = 154 as the limit. When all fit, the limit is
    // 0 and nothing moves.
    _scroll = std::clamp(_scroll + dy, 0, qMax(0, content - visible));
    update();
}
