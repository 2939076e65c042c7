/*
 * Lets the user look through the skills of several workspaces from one page, with a row of chips
 * above the skills list. loadWorkspaces fetches the workspaces, settles which one is chosen,
 * builds the chips and a new SkillsTab, and ends in showState, which picks what the frame
 * displays. A chip click goes through selectWorkspace, which repeats the last three steps without
 * a new request. The chips and the tab are both built from _selected, so it has to be set before
 * either is rebuilt.
 */
#include "Workspace/Skills/skills_hub_page.h"

#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Skills/skills_logic.h"
#include "Workspace/Skills/skills_tab.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace skills_hub {

// With workspaces "a" and "b" listed, an active "b" returns the listed "b", so its name and colour
// come from the fresh answer and not from the possibly older active copy. An active "z" that is
// not listed falls through to "a".
std::optional<Workspace> chooseWorkspace(const QList<Workspace> &listed, const std::optional<Workspace> &active)
{
    if (active) {
        for (const Workspace &workspace : listed) {
            if (workspace.id == active->id)
                return workspace;
        }
        if (listed.isEmpty())
            return active;
    }
    if (listed.isEmpty())
        return std::nullopt;
    return listed.first();
}

QString chipLabel(const Workspace &workspace)
{
    // A brand name that is present but empty counts as none, since a chip without text could not
    // be told apart.
    if (workspace.brandName && !workspace.brandName->isEmpty())
        return *workspace.brandName;
    return workspace.name;
}

QColor chipColor(const Workspace &workspace)
{
    return skills_logic::accentFor(workspace.brandColor);
}

} // namespace skills_hub

SkillsHubPage::SkillsHubPage(QWidget *parent)
    : QWidget(parent)
{
    _frame = new PageFrame(this, u"SkillsHubPage"_s, {.title = u"Skills Hub"_s, .body = PageFrame::Body::fixed});
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(loadWorkspaces(), u"skills hub"_s); });

    // One column holds both parts of the page: the switcher is inserted at index 0 and the tab is
    // added behind it with stretch, so the chips stay on top whichever of the two is rebuilt last.
    _content = new QWidget(this);
    _content->setObjectName(u"skillsHubContent"_s);
    auto *contentColumn = new QVBoxLayout(_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    _frame->body()->addWidget(_content, 1);

    // A QCoro task runs at once up to its first wait, so this call already uses _frame and has to
    // stay behind the set-up above.
    detached_task::runDetached(loadWorkspaces(), u"skills hub"_s);
}

bool SkillsHubPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

QCoro::Task<> SkillsHubPage::loadWorkspaces()
{
    // The page can be destroyed while the request is under way. After the wait self is checked
    // first, and no member is touched once it is null.
    QPointer<SkillsHubPage> self = this;
    _error.reset();
    _frame->showLoading();
    try {
        const QList<QJsonObject> answer = co_await ApiService::getWorkspaces();
        if (!self)
            co_return;
        // The answer is parsed into a local list, so an entry that throws leaves _workspaces as it
        // was.
        QList<Workspace> listed;
        listed.reserve(answer.size());
        for (const QJsonObject &json : answer)
            listed.append(Workspace::fromJson(json));
        // The choice is worked out anew on each load, so a retry goes back to the active or first
        // workspace and not to the chip clicked last.
        _selected = skills_hub::chooseWorkspace(listed, WorkspaceContextService::instance().activeWorkspace());
        _workspaces = std::move(listed);
        buildWorkspaceSwitcher();
        replaceSkillsTab();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // The list and the choice of before stay.
        _error = u"Failed to load workspaces: "_s + error_text::sentence(failure);
    }
    showState();
}

void SkillsHubPage::selectWorkspace(const QString &workspaceId)
{
    // Choosing the current workspace again keeps its tab, and with it the typed search and the
    // loaded skills. An id that is not in the list changes nothing either.
    if (_selected && _selected->id == workspaceId)
        return;
    for (const Workspace &workspace : std::as_const(_workspaces)) {
        if (workspace.id != workspaceId)
            continue;
        _selected = workspace;
        replaceSkillsTab();
        buildWorkspaceSwitcher();
        showState();
        return;
    }
}

void SkillsHubPage::replaceSkillsTab()
{
    // A fresh list per choice: the old one's search and requests go with it.
    if (_tab) {
        // deleteLater waits for the event loop. Until then the old tab would share the column with
        // the new one, so it is hidden first.
        _tab->hide();
        _tab->deleteLater();
        _tab = nullptr;
    }
    if (_selected) {
        _tab = new SkillsTab(*_selected, _content);
        static_cast<QVBoxLayout *>(_content->layout())->addWidget(_tab, 1);
    }
}

void SkillsHubPage::showState()
{
    // An error comes before the selection: after a failed reload _selected may still be set from
    // before, and the failure has to be shown all the same.
    if (_error) {
        QPushButton *retry = _frame->showError(*_error, u"Try Again"_s);
        retry->setObjectName(u"skillsHubRetry"_s);
        retry->parentWidget()->setObjectName(u"skillsHubError"_s);
    } else if (!_selected) {
        auto *empty = new QLabel(u"No workspace found. Please create a workspace first."_s);
        empty->setObjectName(u"skillsHubEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setMargin(24);
        style::addClass(empty, u"body-md"_s);
        _frame->showEmpty(empty);
    } else {
        _frame->showContent();
    }
}

void SkillsHubPage::buildWorkspaceSwitcher()
{
    if (_workspaces.size() < 2) {
        // Deleting at once is possible here because a chip click cannot lead to this branch: chips
        // exist only with two or more workspaces, and selectWorkspace does not change the list.
        // With _switcher null, the next longer list builds a new bar and sets _chipRow again
        // before it is used.
        delete std::exchange(_switcher, nullptr);
        return;
    }
    if (!_switcher) {
        _switcher = new QFrame(_content);
        _switcher->setObjectName(u"skillsHubSwitcher"_s);
        _switcher->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *bar = new QHBoxLayout(_switcher);
        bar->setContentsMargins(16, 10, 16, 10);
        bar->setSpacing(8);
        bar->addWidget(new IconView(AppIcon::business, ColorRole::textSecondary, 18, _switcher));
        auto *label = new QLabel(u"Workspace:"_s, _switcher);
        style::addClass(label, u"label-md"_s);
        bar->addWidget(label);
        auto *scroll = new QScrollArea(_switcher);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(false);
        scroll->setFixedHeight(42);
        scroll->setFocusPolicy(Qt::NoFocus);   // the chips are the stops
        style::addClass(scroll, u"transparent"_s);
        auto *chips = new QWidget;
        _chipRow = new QHBoxLayout(chips);
        _chipRow->setContentsMargins(0, 0, 0, 0);
        _chipRow->setSpacing(8);
        _chipRow->setSizeConstraint(QLayout::SetFixedSize);   // the row scrolls rather than squeezing chips
        scroll->setWidget(chips);
        bar->addWidget(scroll, 1);
        static_cast<QVBoxLayout *>(_content->layout())->insertWidget(0, _switcher);
    }
    // Later: the clicked chip is among them.
    while (QLayoutItem *item = _chipRow->takeAt(0)) {
        // takeAt hands over the layout item but not its widget, so the two are released
        // separately.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    for (const Workspace &workspace : std::as_const(_workspaces)) {
        const bool chosen = _selected && _selected->id == workspace.id;
        const QString text = skills_hub::chipLabel(workspace);
        // The chosen one in the workspace's own colour, painted; the app's style draws button texts literally.
        QPushButton *chip = chosen ? new AccentButton(text, skills_hub::chipColor(workspace), accent_ink::Look::filled, 15,
                                                      _chipRow->parentWidget())
                                   : new QPushButton(text, _chipRow->parentWidget());
        chip->setObjectName(u"skillsHubChip"_s);
        chip->setProperty("workspaceId", workspace.id);
        chip->setAccessibleName(text);
        chip->setCheckable(true);
        chip->setChecked(chosen);
        chip->setFixedHeight(34);
        style::addClass(chip, u"chip"_s);
        if (chosen)
            style::addClass(chip, u"skills-hub-chosen"_s);
        else
            chip->setStyleSheet(u"QPushButton { font-weight: 400; }"_s);
        // The id is copied into the handler, because a reload can replace _workspaces while the
        // chip still exists.
        const QString id = workspace.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { selectWorkspace(id); });
        _chipRow->addWidget(chip);
    }
}
