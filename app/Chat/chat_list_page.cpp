/*
 * Shows a workspace's conversations as a responsive grid, with quick-start cards when there are
 * none and an error text when loading fails. Loading, resizing and deleting all change the page's
 * state and then call _render, which rebuilds the whole body from _conversations and _error.
 * Opening, creating and renaming end in a fresh _load. The network work runs in coroutines that
 * may outlast the page, so each holds a QPointer to it and checks that after waiting. _render does
 * nothing while the frame is in its loading state, so showContent has to come first.
 */
#include "Chat/chat_list_page.h"

#include "UI/Feedback/dialog_result.h"

#include "Chat/chat_logic.h"
#include "Chat/chat_page.h"
#include "Chat/chat_widgets.h"
#include "Components/optimistic_action_coordinator.h"
#include "Routes/page_registry.h"
#include "Services/Api/rag_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/local_time.h"
#include "animations.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxWidth = 1400;
constexpr int kSidePadding = 16;

// Holds one replacement dialog for all pages of the process. It starts out empty, in which case
// _rename uses askNewTitle.
ChatListPage::RenameDialog &renameDialog()
{
    static ChatListPage::RenameDialog dialog;
    return dialog;
}

// Asks for a title and returns it trimmed, or nothing if the dialog was cancelled or the context
// widget is gone by then. The text can be empty, which the caller has to check. current is taken
// by value because the coroutine goes on after the caller's expression has ended.
QCoro::Task<std::optional<QString>> askNewTitle(QWidget *context, QString current)
{
    QPointer guard = context;
    auto *dialog = new QDialog(context->window());
    dialog->setObjectName(u"renameConversationDialog"_s);
    dialog->setWindowTitle(u"Rename conversation"_s);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(chat_ui::label(u"Rename conversation"_s, u"title-md text-primary"_s, dialog));
    auto *field = new QLineEdit(current, dialog);
    field->setObjectName(u"renameField"_s);
    column->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    field->setFocus();
    // open() returns at once and leaves the event loop running; the wait for the answer is the
    // co_await below.
    dialog->open();
    const int result = co_await dialog_result::of(dialog);
    const QString text = field->text().trimmed();
    if (!guard || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return text;
}

// Navigates on behalf of a button handler that has already returned. All parameters are taken by
// value, since references to the handler's locals would dangle once the coroutine suspends.
QCoro::Task<> pushPage(QPointer<QWidget> page, QString route, std::function<QWidget *()> make)
{
    if (page)
        co_await animations::navigateTo(page, route, make);
}

// The fallback applies when the title is missing, null or not text. A title that is an empty
// string is returned as it is.
QString titleOf(const QJsonObject &conversation, const QString &fallback)
{
    const QJsonValue title = conversation.value(u"title"_s);
    return title.isString() ? title.toString() : fallback;
}

} // namespace

// _accent is computed from the member _workspace, not from the parameter, which has been moved
// from. Members are initialised in the order of their declaration, so _workspace has to stay
// declared before _accent.
ChatListPage::ChatListPage(Workspace workspace, QWidget *parent, bool loadWhenShown)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _accent(chat_logic::accentOf(_workspace))
    , _loadWhenShown(loadWhenShown)
{
    _frame = new PageFrame(this, u"ChatListPage"_s, {.title = u"Workspace Chat"_s, .body = PageFrame::Body::fixed});
    PageFrame *frame = _frame;
    frame->setBackHandler([this] { animations::safePop(this); });
    auto *kb = frame->addIconAction(AppIcon::folder, u"Knowledge base"_s, u"openKnowledgeBase"_s, ColorRole::textSecondary);
    kb->setAccessibleName(u"Knowledge base"_s);
    connect(kb, &QToolButton::clicked, this, [this] {
        // Without a registered page of that name the button does nothing.
        if (!pages::has(u"KnowledgeBasePage"_s))
            return;
        pages::PageArgs args{.workspaceId = _workspace.id};
        args.extra.insert(u"workspace"_s, QVariant::fromValue(_workspace));
        // The builder owns a copy of args and doesn't touch this page.
        const std::function<QWidget *()> build = [args] { return pages::create(u"KnowledgeBasePage"_s, args); };
        detached_task::runDetached(pushPage(this, u"/KnowledgeBasePage"_s, build), u"ChatListPage.knowledgeBase"_s);
    });
    _bodyLayout = frame->body();

    _fab = new AccentButton(u"New chat"_s, _accent, accent_ink::Look::filled, 16, this);
    _fab->setObjectName(u"newChatButton"_s);
    _fab->setIcon(icons::icon(AppIcon::plus, Qt::white, 18));
    _fab->setStyleSheet(u"border: none; padding: 12px 18px; font-weight: 700;"_s);
    connect(_fab, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_newConversation(), u"ChatListPage.new"_s); });
    frame->addFloatingAction(_fab);
    // Until the first answer, or the state a test or the gallery shows.
    _frame->showLoading();
}

// Affects every ChatListPage, not a single instance. Passing an empty function brings the built-in
// dialog back.
void ChatListPage::setRenameDialogForTesting(RenameDialog dialog)
{
    renameDialog() = std::move(dialog);
}

// Gives three columns from 1050 px, two from 720 to 1049, and one below that.
int ChatListPage::columnsFor(int width)
{
    return width >= 1050 ? 3 : width >= 720 ? 2 : 1;
}

// Takes off 32 for the side padding and 12 for each gap between columns. A width of 1100 gives
// (1100 - 32 - 24) / 3 = 348, and 800 gives (800 - 32 - 12) / 2 = 378. With one column the width
// is returned unchanged. The numbers have to agree with kSidePadding and the grid spacing in
// _render.
int ChatListPage::tileWidthFor(int width)
{
    const int columns = columnsFor(width);
    if (columns == 3)
        return (width - 32 - 24) / 3;
    if (columns == 2)
        return (width - 32 - 12) / 2;
    return width;
}

void ChatListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeButton();
    // A widget can be shown many times, but only the first showing loads. With _loadWhenShown off
    // nothing is loaded here, and showLoaded can supply the content.
    if (_started || !_loadWhenShown)
        return;
    _started = true;
    detached_task::runDetached(_load(), u"ChatListPage.load"_s);
}

void ChatListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
    // A rebuild is needed only when the number of columns changes: going from 1000 to 1060
    // rebuilds, going from 1100 to 1300 leaves the layout to stretch the tiles. The width is
    // capped just as _renderedWidth is, so both sides are measured alike.
    if (columnsFor(std::min(width(), kMaxWidth)) != columnsFor(_renderedWidth))
        _render();
}

// Keeps the button 20 px from the right and bottom edges and at least 48 high. No layout is
// involved, so it must run again after each resize. It also raises the button, because _render
// adds a new scroll area that could otherwise cover it.
void ChatListPage::placeButton()
{
    const QSize size = _fab->sizeHint().expandedTo(QSize(0, 48));
    _fab->setGeometry(width() - size.width() - 20, height() - size.height() - 20, size.width(), size.height());
    _fab->raise();
}

// Puts given data on the page without a request. showContent must precede _render, which returns
// early while the frame is loading. If an error is given, it is shown instead of the
// conversations.
void ChatListPage::showLoaded(QList<QJsonObject> conversations, std::optional<QString> error)
{
    _conversations = std::move(conversations);
    _error = std::move(error);
    _frame->showContent();
    _render();
}

// Fetches the list and renders the outcome. After a failure the former _conversations stay in
// memory, but _render shows the error in their place. Only AppError is handled; other exceptions
// pass on to whoever awaits this.
QCoro::Task<> ChatListPage::_load()
{
    QPointer self = this;
    _error.reset();
    _frame->showLoading();
    try {
        const QList<QJsonObject> list = co_await RagService::listConversations(_workspace.id);
        // The page can be destroyed during the request, so no member may be touched before this
        // check. The catch block needs its own.
        if (!self)
            co_return;
        _conversations = list;
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _error = error.message();
    }
    _frame->showContent();
    _render();
}

// Opens a conversation and reloads the list once the navigation has finished, so changes made in
// the chat appear here. The parameters are values because they are needed after the coroutine has
// suspended.
QCoro::Task<> ChatListPage::openChat(QString id, QString title, std::optional<QString> prompt)
{
    QPointer self = this;
    const Workspace workspace = _workspace;
    // Captures copies instead of this, so building the chat page doesn't depend on the list page.
    const std::function<QWidget *()> build = [workspace, id, title, prompt] { return new ChatPage(workspace, id, title, prompt); };
    co_await animations::navigateTo(this, u"/ChatPage"_s, build);
    if (self)
        co_await _load();
}

// Creates the conversation on the server first, because the chat page needs its id. A failure
// shows a snack bar and leaves the list as it was. On success openChat takes over, including the
// later reload that brings the new entry into the list. A quick-start prompt is handed on to the
// chat page.
QCoro::Task<> ChatListPage::_newConversation(std::optional<QString> prompt)
{
    QPointer self = this;
    QJsonObject created;
    try {
        created = co_await RagService::createConversation(_workspace.id);
    } catch (const AppError &error) {
        if (self)
            showVSnackBar(this, error.message(), SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (!self)
        co_return;
    co_await openChat(created.value(u"id"_s).toString(), titleOf(created, chat_logic::kNewConversation), prompt);
}

// Asks for a title, sends it and reloads the list instead of editing the entry in place.
// Cancelling or entering only blanks changes nothing, and "  Plan " is sent as "Plan".
// conversation is a copy, since _conversations may be replaced while the dialog is open.
QCoro::Task<> ChatListPage::_rename(QJsonObject conversation)
{
    QPointer self = this;
    const QString current = titleOf(conversation, QString());
    // Not a conditional expression: GCC 12 frees a co_await result taken inside one.
    std::optional<QString> title;
    if (renameDialog())
        title = co_await renameDialog()(this, current);
    else
        title = co_await askNewTitle(this, current);
    if (!self || !title || title->trimmed().isEmpty())
        co_return;
    try {
        co_await RagService::renameConversation(_workspace.id, conversation.value(u"id"_s).toString(), title->trimmed());
        if (self)
            co_await _load();
    } catch (const AppError &error) {
        if (self)
            showVSnackBar(this, error.message(), SnackBarOptions{}.withIsError(true));
    }
}

// Hands the coordinator three steps for one conversation: the server request, taking the entry out
// of the list, and putting it back. The entry is looked up by id, and if it is no longer listed
// nothing happens.
void ChatListPage::_delete(QJsonObject conversation)
{
    const QString id = conversation.value(u"id"_s).toString();
    int position = -1;
    for (int i = 0; i < _conversations.size(); ++i) {
        if (_conversations[i].value(u"id"_s).toString() == id) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return;
    const QString label = u"Chat \""_s + titleOf(conversation, u"Conversation"_s) + u"\""_s;
    QPointer self = this;
    const QString workspaceId = _workspace.id;
    // The request captures only the two ids, so it doesn't need the page. The two steps that
    // change the list do, and they check self first.
    OptimisticActionCoordinator::instance().performOptimisticDelete(
        u"chat_convo_"_s + id, this, label,
        [workspaceId, id]() -> QCoro::Task<> { co_await RagService::deleteConversation(workspaceId, id); },
        [self, position] {
            // The position was found earlier; if the list has become too short for it, there is
            // nothing to take out.
            if (!self || position >= self->_conversations.size())
                return;
            self->_conversations.removeAt(position);
            self->_render();
        },
        [self, position, conversation] {
            if (!self)
                return;
            // The entry returns to its old place, or to the end if the list has shrunk: position 4
            // in a list of two becomes 2. Inserting beyond the end would be invalid.
            self->_conversations.insert(std::min<qsizetype>(position, self->_conversations.size()), conversation);
            self->_render();
        });
}

bool ChatListPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// Replaces the whole body with one built from the current state.
void ChatListPage::_render()
{
    // The frame's spinner stands in until the list has come.
    if (isLoading())
        return;
    // The old body leaves the layout and disappears at once but is destroyed only when control is
    // back in the event loop. A handler of one of its own widgets may have led here and must be
    // able to finish.
    if (_body) {
        _bodyLayout->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    auto *area = new QScrollArea;
    area->setObjectName(u"chatListScroll"_s);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    style::addClass(area, u"transparent"_s);
    area->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *center = new QHBoxLayout(content);
    center->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(content);
    column->setMaximumWidth(kMaxWidth);
    // The column takes all the width up to kMaxWidth; beyond that the stretches on both sides
    // share the rest and keep it centred.
    center->addStretch(0);
    center->addWidget(column, 1);
    center->addStretch(0);
    auto *layout = new QVBoxLayout(column);
    // The bottom margin of 96 lets the last tile scroll clear of the floating button, which takes
    // 68 at its least height, 48 plus the 20 px gap.
    layout->setContentsMargins(kSidePadding, 8, kSidePadding, 96);
    layout->setSpacing(16);
    layout->addWidget(_hero());
    // Must be set before the sections below are built, because _quickStartSection and the column
    // count read it. resizeEvent later compares against it.
    _renderedWidth = std::min(width(), kMaxWidth);
    // The error is tested before the empty list, so a failed first load doesn't look like a
    // workspace without conversations.
    if (_error) {
        auto *error = chat_ui::colouredLabel(*_error, u"body-md"_s, AppThemeContext::colors(this).error, column);
        error->setObjectName(u"chatListError"_s);
        error->setWordWrap(true);
        layout->addWidget(error);
    } else if (_conversations.isEmpty()) {
        layout->addWidget(chat_ui::label(u"START WITH"_s, u"overline"_s, column));
        layout->addWidget(_quickStartSection());
    } else {
        layout->addWidget(chat_ui::label(u"CONVERSATIONS"_s, u"overline"_s, column));
        auto *grid = new QWidget(column);
        grid->setObjectName(u"conversationGrid"_s);
        auto *g = new QGridLayout(grid);
        g->setContentsMargins(0, 0, 0, 0);
        const int columns = columnsFor(_renderedWidth);
        g->setHorizontalSpacing(12);
        g->setVerticalSpacing(columns == 1 ? 10 : 12);
        // Fills row by row: with three columns, index 4 lands in row 1, column 1.
        for (int i = 0; i < _conversations.size(); ++i)
            g->addWidget(_conversationTile(_conversations[i]), i / columns, i % columns);
        // Equal stretch, also for columns without a tile, keeps a lone tile from spreading over
        // the whole row.
        for (int c = 0; c < columns; ++c)
            g->setColumnStretch(c, 1);
        layout->addWidget(grid);
    }
    layout->addStretch(1);
    area->setWidget(content);
    _body = area;
    _bodyLayout->addWidget(area);
    placeButton();
}

QWidget *ChatListPage::_hero()
{
    auto *hero = new TintFrame(_accent, 0.12, 0.3, 20);
    hero->setObjectName(u"chatListHero"_s);
    auto *row = new QHBoxLayout(hero);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    row->addWidget(new AssistantMark(_accent, 48, hero), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *heading = chat_ui::label(u"Chat with "_s + chat_logic::displayNameOf(_workspace), u"heading-sm"_s, hero);
    heading->setObjectName(u"chatListHeading"_s);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    auto *text = chat_ui::label(u"Your assistant reads this workspace end to end — brand profile, connected accounts, every draft, "
                                "scheduled and published post with engagement, your content plan, projects, brand deals and "
                                "knowledge base."_s,
                                u"body-md"_s, hero);
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return hero;
}

QWidget *ChatListPage::_quickStartSection()
{
    auto *section = new QWidget;
    section->setObjectName(u"quickStarts"_s);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // From 720 px the cards stand side by side, below that one under another. The card with index
    // 2 goes to column 2 or to row 2.
    const bool row = _renderedWidth >= 720;
    int i = 0;
    for (const auto &card : chat_logic::quickStartPrompts()) {
        grid->addWidget(_quickStartCard(card.icon, card.label, card.prompt), row ? 0 : i, row ? i : 0);
        ++i;
    }
    return section;
}

// The card shows label, but a tap starts a new conversation with prompt, which can be a different
// text.
QWidget *ChatListPage::_quickStartCard(const QString &icon, const QString &label, const QString &prompt)
{
    auto *card = new TintFrame(std::nullopt, 0, 0, 16);
    card->setObjectName(u"quickStartCard"_s);
    card->setAccessibleName(label);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    auto *emoji = new QLabel(icon, card);
    emoji->setStyleSheet(u"font-size: 20px; background: transparent;"_s);
    row->addWidget(emoji);
    auto *text = chat_ui::label(label, u"body-md-medium"_s, card);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *arrow = new IconView(AppIcon::chevronRight, ColorRole::primary, 16, card);
    arrow->setFixedColor(_accent);
    row->addWidget(arrow);
    QPointer self = this;
    card->setOnTap([self, prompt] {
        if (self)
            detached_task::runDetached(self->_newConversation(prompt), u"ChatListPage.quickStart"_s);
    });
    return card;
}

// Builds the tile for one conversation: a tap opens it, and the menu renames or deletes it. The
// handlers capture copies, because the argument refers to an entry of _conversations that a reload
// replaces.
QWidget *ChatListPage::_conversationTile(const QJsonObject &conversation)
{
    auto *tile = new TintFrame(std::nullopt, 0, 0, 16);
    tile->setObjectName(u"conversationTile"_s);
    const QString title = titleOf(conversation, chat_logic::kNewConversation);
    tile->setAccessibleName(title);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 6, 12);
    row->setSpacing(10);
    auto *icon = new IconView(AppIcon::forum, ColorRole::primary, 18, tile);
    icon->setFixedColor(_accent);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *name = new ElidedLabel(title, tile);
    name->setObjectName(u"conversationTitle"_s);
    style::addClass(name, u"body-md-medium"_s);
    titleRow->addWidget(name, 1);
    // The badge appears only for a summary with visible text; null, a missing value or blanks
    // leave it out.
    if (conversation.value(u"conversation_summary"_s).isString()
        && !conversation.value(u"conversation_summary"_s).toString().trimmed().isEmpty()) {
        auto *badge = new TintFrame(_accent, 0.14, 0.3, 8, tile);
        badge->setObjectName(u"memoryBadge"_s);
        auto *b = new QHBoxLayout(badge);
        b->setContentsMargins(6, 1, 6, 1);
        b->addWidget(chat_ui::colouredLabel(u"🧠 Memory"_s, u"caption-medium"_s, _accent, badge, true));
        titleRow->addWidget(badge);
    }
    texts->addLayout(titleRow);
    // Without a last message the time of the last update is used. If neither gives a readable
    // time, the tile has no activity line.
    QString when = conversation.value(u"last_message_at"_s).toString();
    if (when.isEmpty())
        when = conversation.value(u"updated_at"_s).toString();
    if (const auto time = local_time::fromBackend(when)) {
        auto *ago = chat_ui::label(chat_logic::relativeTime(*time, QDateTime::currentDateTime()), u"caption"_s, tile);
        ago->setObjectName(u"conversationActivity"_s);
        texts->addWidget(ago);
    }
    row->addLayout(texts, 1);
    auto *menuButton = new QToolButton(tile);
    menuButton->setObjectName(u"conversationMenu"_s);
    menuButton->setAccessibleName(u"Conversation actions"_s);
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // Setting a menu makes the style draw an arrow, which is hidden here so that only the icon
    // shows.
    menuButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    menuButton->setIcon(icons::icon(AppIcon::moreHorizontal, AppThemeContext::colors(this).textSecondary, 18));
    auto *menu = new QMenu(menuButton);
    QPointer self = this;
    menu->addAction(u"Rename"_s, this, [self, conversation] {
        if (self)
            detached_task::runDetached(self->_rename(conversation), u"ChatListPage.rename"_s);
    });
    // The deletion waits for the next turn of the event loop. It can lead to _render, which
    // discards this tile together with the menu whose action is still being handled.
    QAction *remove = menu->addAction(u"Delete"_s, this, [self, conversation] {
        if (self)
            QTimer::singleShot(0, self, [self, conversation] { if (self) self->_delete(conversation); });
    });
    remove->setProperty("danger", true);
    menuButton->setMenu(menu);
    row->addWidget(menuButton, 0, Qt::AlignTop);
    const QString id = conversation.value(u"id"_s).toString();
    // title already includes the fallback, so an untitled conversation opens under the same name
    // as its tile. No prompt goes along.
    tile->setOnTap([self, id, title] {
        if (self)
            detached_task::runDetached(self->openChat(id, title, std::nullopt), u"ChatListPage.open"_s);
    });
    return tile;
}
