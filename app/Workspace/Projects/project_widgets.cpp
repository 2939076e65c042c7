/*
 * Supplies the painted boxes, tiles and buttons of the project views, along with helpers that open
 * pages. The widgets draw themselves in paintEvent and share alpha() for their translucent fills.
 * RoundedPanel and IconTile keep functions for their colours and call them at each paint, so a
 * changed colour needs only an update(). For navigation, openTabOrPageDetached first asks a
 * surrounding widget to show a tab and otherwise falls back to openPageDetached, which runs
 * openPage without waiting.
 */
#include "Workspace/Projects/project_widgets.h"

#include "Theme/app_theme.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace project_widgets {
// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with an opacity
// of 0.5 ends at 0.25.
QColor alpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// No result can mean a missing context, an unregistered name or a page that gave none; callers
// cannot tell these apart.
QCoro::Task<std::optional<QVariant>> openPage(QWidget *context, QString name, pages::PageArgs args)
{
    if (!context || !pages::has(name))
        co_return std::nullopt;
    const QString route = u"/"_s + name;
    // Holds copies of name and args, so the page can be created whenever the navigation calls for
    // it.
    std::function<QWidget *()> build = [name, args]() -> QWidget * { return pages::create(name, args); };
    co_return co_await animations::navigateTo(context, route, std::move(build));
}

void openPageDetached(QWidget *context, const QString &name, pages::PageArgs args)
{
    // The lambda captures nothing and takes parameters instead, because a coroutine's parameters
    // are kept in its frame while captures would vanish with the temporary lambda. The QPointer
    // turns null if the widget is destroyed, and openPage then does nothing.
    detached_task::runDetached(
        [](QPointer<QWidget> at, QString page, pages::PageArgs with) -> QCoro::Task<> {
            co_await openPage(at, page, with);
        }(context, name, args),
        u"open "_s + name);
}

// Walks up from the context to the nearest widget offering selectTabPage. If that widget reports
// the tab as shown, the work is done; in every other case the page is opened on its own.
void openTabOrPageDetached(QWidget *context, const QString &name)
{
    // The shell sits above this floor: it is asked by its invokable, not by its class.
    for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod("selectTabPage(QString)") < 0)
            continue;
        bool shown = false;
        // Both must hold: the call went through and the method returned true. A failed call leaves
        // shown at false and so leads to the fallback.
        if (QMetaObject::invokeMethod(widget, "selectTabPage", Q_RETURN_ARG(bool, shown), Q_ARG(QString, name)) && shown)
            return;
        // Only the nearest match is asked; widgets further up are not tried after a refusal.
        break;
    }
    openPageDetached(context, name);
}

} // namespace project_widgets

using project_widgets::alpha;

RoundedPanel::RoundedPanel(qreal radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

// The function is kept and called at every paint. When what it depends on changes later, the owner
// has to call update() itself.
void RoundedPanel::setTint(std::function<std::optional<Tint>()> tint)
{
    _tint = std::move(tint);
    update();
}

void RoundedPanel::setRadius(qreal radius)
{
    _radius = radius;
    update();
}

// An empty function makes the panel passive again. Strong focus is needed while tappable, since
// keyPressEvent only hears keys when the panel has focus.
void RoundedPanel::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    const AppColors &c = AppThemeContext::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::optional<Tint> tint = _tint ? _tint() : std::nullopt;
    // Nothing is drawn here, not even the card colour, but taps and children work as before.
    if (tint && tint->fill <= 0 && tint->border <= 0)
        return;   // a bare tap area
    const qreal width = tint ? tint->borderWidth : 1.0;
    // Moves the edge in by half the border, so a 1.5 px border lies wholly inside the widget
    // instead of losing its outer 0.75 px.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (tint) {
        // The tint is laid over the card colour so text stays readable on it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.card);
        painter.drawRoundedRect(box, _radius, _radius);
        painter.setBrush(alpha(tint->color, tint->fill));
        painter.setPen(QPen(alpha(tint->color, tint->border), width));
    } else {
        painter.setBrush(c.card);
        painter.setPen(QPen(c.cardBorder, width));
    }
    painter.drawRoundedRect(box, _radius, _radius);
}

void RoundedPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the panel before release does not count as a tap.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // Runs a copy, because the handler may replace _onTap or destroy the panel while it is
        // running. No member is touched after the call for the same reason.
        const auto tap = _onTap;
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RoundedPanel::keyPressEvent(QKeyEvent *event)
{
    if (_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        const auto tap = _onTap;
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// color must hold a callable, as paintEvent calls it without a test.
IconTile::IconTile(AppIcon icon, std::function<QColor()> color, int tileSize, int iconSize, qreal radius, QWidget *parent)
    : QWidget(parent)
    , _icon(icon)
    , _color(std::move(color))
    , _tile(tileSize)
    , _iconSize(iconSize)
    , _radius(radius)
{
    setFixedSize(tileSize, tileSize);
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color();
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(color, 0.12));
    painter.drawRoundedRect(QRectF(rect()), _radius, _radius);
    // Centres the icon: a 40 px tile with a 20 px icon gets an inset of 10. Dividing by 2.0 keeps
    // the half pixel when the difference is odd.
    const qreal inset = (_tile - _iconSize) / 2.0;
    icons::paint(painter, QRectF(inset, inset, _iconSize, _iconSize), _icon, color);
}

GradientPill::GradientPill(const QString &text, std::optional<AppIcon> icon, qreal radius, QWidget *parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _radius(radius)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    setFont(f);
}

// Allows 22 px on either side of the content, plus 24 for an icon: 18 for the drawing and 6 as a
// gap. A 100 px text with an icon asks for 168.
QSize GradientPill::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return QSize(textWidth + 44 + (_icon ? 24 : 0), 44);
}

void GradientPill::paintEvent(QPaintEvent *)
{
    const AppColors &c = AppThemeContext::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.brandGradient(box));
    // Set before the first drawing call, so the pill, icon and label all fade together when
    // disabled.
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(box, _radius, _radius);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int iconSpace = _icon ? 24 : 0;
    // Centres icon and text as one group. At 168 px wide with a 100 px text and an icon, the icon
    // starts at 22 and the text at 46.
    const qreal left = (width() - textWidth - iconSpace) / 2.0;
    if (_icon)
        icons::paint(painter, QRectF(left, (height() - 18) / 2.0, 18, 18), *_icon, Qt::white);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(left + iconSpace, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
