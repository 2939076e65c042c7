/*
 * Shows the active workspace as a button and keeps it in step with WorkspaceContextService. Each
 * change signal runs _onChange, which empties the row, picks one of three looks, fills the row
 * again and fixes the widget's size, so _look, _name and _title describe what the last run built.
 * Painting, size hints and taps read those fields and do not ask the service for the workspace.
 * The first show asks the service to load its list, and a tap awaits the switcher sheet.
 */
#include "Components/workspace_switcher_chip.h"

#include "Components/workspace_avatar.h"
#include "Components/workspace_switcher.h"
#include "Models/workspace.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHeight = 32;
constexpr int kChevronSize = 14;
constexpr int kSpacing = 6;

} // namespace

WorkspaceSwitcherChip::WorkspaceSwitcherChip(bool compact, QWidget *parent)
    : QToolButton(parent)
    , _compact(compact)
{
    setObjectName(u"WorkspaceSwitcherChip"_s);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _row = new QHBoxLayout(this);
    _row->setSpacing(kSpacing);

    connect(&WorkspaceContextService::instance(), &WorkspaceContextService::changed, this, &WorkspaceSwitcherChip::_onChange);
    connect(this, &QToolButton::clicked, this, &WorkspaceSwitcherChip::_open);
    _onChange();
}

QString WorkspaceSwitcherChip::shownName() const
{
    return _name.isEmpty() ? u"No workspace"_s : _name;
}

QString WorkspaceSwitcherChip::shownTitle() const
{
    return _title ? _title->text() : QString();
}

QSize WorkspaceSwitcherChip::sizeHint() const
{
    if (_look == Look::nothing)
        return QSize(0, 0);
    // A tool button sizes itself by its own text and icon; this one is drawn by its row.
    QSize size = _row->sizeHint().expandedTo(QSize(0, kHeight));
    // Only the pill is capped, at 62 pixels when compact and 150 otherwise; the "Workspace" look
    // keeps its row's own width.
    if (_look == Look::pill)
        size.setWidth(qMin(size.width(), _compact ? kCompactMaxWidth : kMaxWidth));
    return size;
}

void WorkspaceSwitcherChip::clearRow()
{
    // The widgets are deleted at once rather than later, because _onChange goes through the chip's
    // direct children right after refilling the row and must not meet the old ones. _title may
    // point at one of them, so it is reset too.
    while (QLayoutItem *item = _row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _title = nullptr;
}

void WorkspaceSwitcherChip::_onChange()
{
    const WorkspaceContextService &context = WorkspaceContextService::instance();
    const std::optional<Workspace> active = context.activeWorkspace();
    clearRow();
    _name = active ? workspace_switcher::titleOf(*active) : QString();
    // An active workspace gives the pill even before the list has loaded. Without one, hasLoaded
    // tells a user with no workspace from a list still on its way. The pill case below
    // dereferences active and relies on this choice.
    if (active)
        _look = Look::pill;
    else
        _look = context.hasLoaded() ? Look::noWorkspace : Look::nothing;

    switch (_look) {
    case Look::nothing:
        _row->setContentsMargins(0, 0, 0, 0);
        setToolTip({});
        setAccessibleName({});
        setFocusPolicy(Qt::NoFocus);
        break;
    case Look::noWorkspace: {
        setFocusPolicy(Qt::TabFocus);
        setToolTip(u"Workspace"_s);
        setAccessibleName(u"Workspace"_s);
        if (_compact) {
            _row->setContentsMargins(6, 6, 6, 6);
            _row->addWidget(new IconView(AppIcon::business, ColorRole::textPrimary, 20, this));
        } else {
            _row->setContentsMargins(10, 0, 12, 0);
            _row->addWidget(new IconView(AppIcon::plus, ColorRole::primary, 16, this));
            auto *label = new QLabel(u"Workspace"_s, this);
            label->setObjectName(u"WorkspaceSwitcherEmptyLabel"_s);
            style::addClass(label, u"label-md text-accent"_s);
            _row->addWidget(label);
        }
        break;
    }
    case Look::pill: {
        setFocusPolicy(Qt::TabFocus);
        setToolTip(_name);
        setAccessibleName(_name);
        const int avatarSize = _compact ? kCompactAvatarSize : kAvatarSize;
        const QMargins margins = _compact ? QMargins(5, 0, 5, 0) : QMargins(5, 0, 8, 0);
        _row->setContentsMargins(margins);
        _row->addWidget(new WorkspaceAvatar(*active, avatarSize, this));
        if (!_compact) {
            _title = new QLabel(this);
            _title->setObjectName(u"WorkspaceSwitcherName"_s);
            _title->setTextFormat(Qt::PlainText);
            style::addClass(_title, u"label-md text-primary"_s);
            // The room left for the name: 150, less 5 and 8 for the margins, 22 for the avatar, 14
            // for the chevron and 12 for two gaps of 6, gives 89 pixels. A longer name ends in an
            // ellipsis, while the tooltip keeps it whole.
            const int room = kMaxWidth - margins.left() - margins.right() - avatarSize - kChevronSize - 2 * kSpacing;
            _title->setText(_title->fontMetrics().elidedText(_name, Qt::ElideRight, room));
            _row->addWidget(_title, 1);
        }
        _row->addWidget(new IconView(AppIcon::chevronDown, ColorRole::textTertiary, kChevronSize, this));
        break;
    }
    }
    // Shown now, not on the next turn of the event loop, so that the size below counts them.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The children let the mouse through, so presses and hovering reach the button itself.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->show();
    }
    setFixedSize(sizeHint());
    update();
}

void WorkspaceSwitcherChip::paintEvent(QPaintEvent *event)
{
    if (_look != Look::pill) {
        QToolButton::paintEvent(event);
        return;
    }
    const AppColors colors = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // hasFocus is asked as well, because _keyboardFocus keeps its value after the focus has left.
    p.setPen(QPen((_keyboardFocus && hasFocus()) || underMouse() ? colors.textTertiary : colors.cardBorder, 1.0));
    p.setBrush(isDown() ? colors.surfaceElevated : colors.card);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

void WorkspaceSwitcherChip::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QToolButton::focusInEvent(event);
}

void WorkspaceSwitcherChip::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    if (_loadAsked)
        return;
    _loadAsked = true;
    // Waits for the current event to end; with the chip as context, the call is dropped if the
    // chip is deleted first.
    QTimer::singleShot(0, this, [] {
        detached_task::runDetached(WorkspaceContextService::instance().ensureLoaded(),
                                        u"WorkspaceSwitcherChip.load"_s);
    });
}

void WorkspaceSwitcherChip::_open()
{
    if (_opening || _look == Look::nothing)
        return;
    _opening = true;
    // The sheet's result is not needed: the chip follows the context's change notification.
    detached_task::runDetached([](QPointer<WorkspaceSwitcherChip> self) -> QCoro::Task<> {
        // The chip comes in as a parameter because parameters live in the coroutine's frame, while
        // a capture would end with the temporary lambda. It is a QPointer because the chip can be
        // deleted while the sheet is open.
        co_await workspace_switcher::showWorkspaceSwitcher(self);
        if (self)
            self->_opening = false;
    }(this), u"WorkspaceSwitcherChip.open"_s);
}
