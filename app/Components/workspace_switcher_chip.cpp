#include "Components/workspace_switcher_chip.h"

#include "Common/app_error_boundary.h"
#include "Models/workspace.h"
#include "Services/workspace_context_service.h"
#include "Components/workspace_avatar.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kAvatarSize = 20;

} // namespace

WorkspaceSwitcherChip::WorkspaceSwitcherChip(bool compact, QWidget *parent)
    : QToolButton(parent)
    , _compact(compact)
{
    setObjectName(u"WorkspaceSwitcherChip"_s);
    setCursor(Qt::PointingHandCursor);
    style::addClass(this, u"chip"_s);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(compact ? 6 : 10, 4, compact ? 6 : 8, 4);
    _row->setSpacing(6);
    _name = new QLabel(this);
    _name->setObjectName(u"WorkspaceSwitcherName"_s);
    _name->setTextFormat(Qt::PlainText);
    _name->setAttribute(Qt::WA_TransparentForMouseEvents);
    _name->setMaximumWidth(compact ? 96 : 180);
    style::addClass(_name, u"label-md text-primary"_s);
    auto *chevron = new QLabel(this);
    chevron->setPixmap(icons::pixmap(AppIcon::chevronDown, AppThemeContext::colors().textTertiary, 14));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    _row->addWidget(_name, 1);
    _row->addWidget(chevron);
    setMinimumHeight(32);

    connect(&WorkspaceContextService::instance(), &WorkspaceContextService::changed, this, &WorkspaceSwitcherChip::rebuild);
    connect(this, &QToolButton::clicked, this, &WorkspaceSwitcherChip::openSwitcher);
    rebuild();
}

QString WorkspaceSwitcherChip::shownName() const
{
    return _name->text();
}

QSize WorkspaceSwitcherChip::sizeHint() const
{
    // A tool button sizes itself by its own text and icon; this one is drawn by its row.
    return _row->sizeHint().expandedTo(QSize(0, 32));
}

void WorkspaceSwitcherChip::rebuild()
{
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    delete _avatar;
    _avatar = nullptr;
    if (active) {
        auto *avatar = new WorkspaceAvatar(*active, kAvatarSize, this);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        _avatar = avatar;
        _row->insertWidget(0, _avatar);
    }
    const QString name = active ? active->name : u"No workspace"_s;
    _name->setText(_name->fontMetrics().elidedText(name, Qt::ElideRight, _name->maximumWidth()));
    setToolTip(name);
    updateGeometry();
}

void WorkspaceSwitcherChip::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    if (_loadAsked)
        return;
    _loadAsked = true;
    QTimer::singleShot(0, this, [] {
        app_error_boundary::runDetached(WorkspaceContextService::instance().ensureLoaded(),
                                        u"WorkspaceSwitcherChip.load"_s);
    });
}

void WorkspaceSwitcherChip::openSwitcher()
{
    auto &context = WorkspaceContextService::instance();
    auto *menu = new QMenu(this);
    menu->setObjectName(u"WorkspaceSwitcherMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto active = context.activeWorkspace();
    const QList<Workspace> workspaces = context.workspaces();
    if (workspaces.isEmpty()) {
        menu->addAction(context.isLoading() ? u"Loading workspaces..."_s : u"No workspaces yet"_s)->setEnabled(false);
    }
    for (const Workspace &workspace : workspaces) {
        QAction *action = menu->addAction(workspace.name);
        action->setCheckable(true);
        action->setChecked(active && active->id == workspace.id);
        connect(action, &QAction::triggered, this, [workspace] {
            app_error_boundary::runDetached(WorkspaceContextService::instance().setActive(workspace),
                                            u"WorkspaceSwitcherChip.setActive"_s);
        });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}
