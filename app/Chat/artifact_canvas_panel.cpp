/*
 * Shows one artifact in a side panel where it can be edited, previewed as social posts, listed by
 * item, copied, and sent to the backend as drafts or scheduled posts. The text editor lives as
 * long as the panel and holds the current text; the rest of the view is thrown away and made anew
 * by rebuild(). Setters therefore store a value and call rebuild(), while typing takes the lighter
 * path through _onContentChanged(), which parses the items again, updates the header and tells the
 * owner. Both send actions run through push(), which lets one request run at a time and reports in
 * a banner.
 */
#include "Chat/artifact_canvas_panel.h"

#include "Chat/chat_logic.h"
#include "Chat/chat_widgets.h"
#include "Chat/social_post_mockups.h"
#include "Services/Api/rag_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

// The buttons carry no text, so the tooltip doubles as the accessible name. The colour is fixed
// into the icon when it is made; a later change of colour needs a new button.
QToolButton *iconButton(AppIcon icon, const QString &tip, const QColor &color, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons::icon(icon, color, 18));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

// The scroll area takes ownership of the content through setWidget(), so callers may hand over a
// widget without a parent. The content follows the width of the view, which wrapped labels inside
// rely on.
QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    style::addClass(area, u"transparent"_s);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

} // namespace

// The accent is worked out from the _workspace member, because the parameter has already been
// moved from. Members are initialised in the order of their declaration, so _workspace has to be
// declared before _accent.
ArtifactCanvasPanel::ArtifactCanvasPanel(Workspace workspace, ArtifactData artifact, std::function<void()> onClose,
                                         bool isFullscreen, std::function<void()> onToggleFullscreen,
                                         std::function<void(ArtifactData)> onArtifactChanged, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _artifact(std::move(artifact))
    , _onClose(std::move(onClose))
    , _isFullscreen(isFullscreen)
    , _onToggleFullscreen(std::move(onToggleFullscreen))
    , _onArtifactChanged(std::move(onArtifactChanged))
    , _accent(chat_logic::accentOf(_workspace))
{
    setObjectName(u"ArtifactCanvasPanel"_s);
    setAttribute(Qt::WA_StyledBackground);
    style::addClass(this, u"canvas-panel"_s);
    _title = _artifact.title;
    // Items delivered with the artifact win; the text is parsed only when there are none. The
    // first edit replaces them with parsed ones.
    _items = _artifact.items.isEmpty()
        ? artifact_canvas_panel::parseItemsFromContent(_artifact.content, _artifact.type, _artifact.title)
        : _artifact.items;
    _contentEdit = new QPlainTextEdit(this);
    _contentEdit->setObjectName(u"canvasSource"_s);
    _contentEdit->setPlaceholderText(u"Write or edit deliverable markdown..."_s);
    _contentEdit->setFrameShape(QFrame::NoFrame);
    style::addClass(_contentEdit, u"mono"_s);
    // Filled before the signal is connected, so that the initial text is not reported to the owner
    // as an edit.
    _contentEdit->setPlainText(_artifact.content);
    connect(_contentEdit, &QPlainTextEdit::textChanged, this, [this] { _onContentChanged(); });
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    rebuild();
}

// The id decides whether this is another artifact. The same id is ignored, so an owner that passes
// back the artifact it just got from _onArtifactChanged does not reset the text or the cursor
// while the user types. Tab, edit mode and preview platform carry over to a new artifact.
void ArtifactCanvasPanel::setArtifact(const ArtifactData &artifact)
{
    if (artifact.id == _artifact.id)
        return;
    _artifact = artifact;
    _title = artifact.title;
    {
        // Without the blocker, setPlainText() would run _onContentChanged(), which would report
        // the new artifact as an edit. The scope ends the block right after the text is set, so
        // that later typing is noticed again.
        const QSignalBlocker block(_contentEdit);
        _contentEdit->setPlainText(artifact.content);
    }
    _items = artifact.items.isEmpty() ? artifact_canvas_panel::parseItemsFromContent(artifact.content, artifact.type, artifact.title)
                                      : artifact.items;
    // The old position has no meaning in another artifact's items.
    _previewIndex = 0;
    rebuild();
}

void ArtifactCanvasPanel::setFullscreen(bool fullscreen)
{
    if (_isFullscreen == fullscreen)
        return;
    _isFullscreen = fullscreen;
    rebuild();
}

// Tab 1 is the mockup, 2 the items, and any other value shows the editor. The rebuild is needed
// even without a new artifact, since the mockup and the item list are made from _items as they
// stand at that moment.
void ArtifactCanvasPanel::setActiveTab(int tab)
{
    _activeTab = tab;
    rebuild();
}

void ArtifactCanvasPanel::setPreviewPlatform(const QString &platform)
{
    _previewPlatform = platform;
    rebuild();
}

// The index is stored unchecked; currentItem() copes with one that is out of range.
void ArtifactCanvasPanel::setPreviewIndex(int index)
{
    _previewIndex = index;
    rebuild();
}

void ArtifactCanvasPanel::setEditing(bool editing)
{
    _isEditing = editing;
    rebuild();
}

// When there are no items or the index does not fit, the whole text stands in as a single linkedin
// item under the panel's title, so the mockup has something to show.
ArtifactItem ArtifactCanvasPanel::currentItem() const
{
    if (!_items.isEmpty() && _previewIndex >= 0 && _previewIndex < _items.size())
        return _items[_previewIndex];
    return ArtifactItem{u"0"_s, _title, _contentEdit->toPlainText(), u"linkedin"_s, {}, {}};
}

// Runs on each change of the text. It must not call rebuild(): that would hide the editor and take
// it out of its tab while the user is typing.
void ArtifactCanvasPanel::_onContentChanged()
{
    const QString text = _contentEdit->toPlainText();
    _items = artifact_canvas_panel::parseItemsFromContent(text, _artifact.type, _title);
    // An edit can remove items. With index 3 and two items left, the preview goes back to the
    // first.
    if (_previewIndex >= _items.size())
        _previewIndex = 0;
    refreshHeader();
    // The owner receives the edited version, but _artifact keeps the content it came with. For
    // that reason the other methods read the current text from _contentEdit.
    if (_onArtifactChanged)
        _onArtifactChanged(_artifact.copyWith(_title, text, _items));
}

// Updates in place the two texts that depend on the content, the statistics line and the item
// count on the third tab. Both are made by rebuild() with the same wording, so a change there has
// to be repeated here.
void ArtifactCanvasPanel::refreshHeader()
{
    if (_stats)
        _stats->setText(chat_logic::canvasStats(_contentEdit->toPlainText(), _items.size()));
    // The name comes from buildTabs(), which numbers the pills from 0. The search finds the
    // current pill because rebuild() cuts the old body off from the panel before deleting it.
    if (auto *tab = findChild<QPushButton *>(u"canvasTab2"_s))
        tab->setText(u"Items (%1)"_s.arg(_items.size()));
}

// Copies the editor's text, including edits that _artifact.content does not have.
void ArtifactCanvasPanel::_handleCopyAll()
{
    QGuiApplication::clipboard()->setText(_contentEdit->toPlainText());
    showVSnackBar(this, u"Deliverable copied to clipboard"_s, SnackBarOptions{}.withDurationMs(2000));
}

void ArtifactCanvasPanel::_handleCopyCSV()
{
    QGuiApplication::clipboard()->setText(chat_logic::itemsCsv(_items));
    showVSnackBar(this, u"CSV content copied to clipboard"_s, SnackBarOptions{}.withDurationMs(2000));
}

QCoro::Task<> ArtifactCanvasPanel::_handleSaveAsDrafts()
{
    return push(false);
}

QCoro::Task<> ArtifactCanvasPanel::_handlePushToCalendar()
{
    return push(true);
}

// Sends the current items as drafts or as scheduled posts. The flag turns a second call away while
// a request is running, whichever button started it. The view is rebuilt twice: once to show the
// busy state and drop the old banner, and once to show the result.
QCoro::Task<> ArtifactCanvasPanel::push(bool schedule)
{
    if (_isBusy)
        co_return;
    _isBusy = true;
    _successMessage.reset();
    _errorMessage.reset();
    rebuild();
    // The posts are put together before the first wait, so edits made during the request do not
    // change what is sent.
    const QList<QJsonObject> posts = schedule
        ? chat_logic::scheduledPosts(_items, _previewPlatform, QDateTime::currentDateTime())
        : chat_logic::draftPosts(_items, _previewPlatform);
    // The panel may be destroyed while the request is under way. After the wait, self has to be
    // checked before any member is touched, on the success path and in the catch alike.
    QPointer self = this;
    try {
        const QJsonObject answer = co_await RagService::batchCreateSocialPosts(_workspace.id, posts);
        if (!self)
            co_return;
        // The count is what the backend made of what was sent, not the items edited since.
        const qint64 n = answer.value(u"created"_s).isDouble() ? answer.value(u"created"_s).toInteger() : posts.size();
        // Just one of the two messages gets set, since both were cleared at the start;
        // buildBanner() counts on that.
        _successMessage = schedule ? u"Scheduled %1 post(s) in workspace calendar starting tomorrow at 10 AM!"_s.arg(n)
                                   : u"Saved %1 post(s) as Drafts in Content Pipeline."_s.arg(n);
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _errorMessage = (schedule ? u"Failed to schedule posts: "_s : u"Failed to save drafts: "_s) + error.message();
    }
    // Has to be cleared before the rebuild, because buildFooter() reads it to enable the buttons
    // and to choose between spinner and icon.
    _isBusy = false;
    rebuild();
}

// Replaces the whole body from the current state. Widgets inside it, such as the header labels and
// the pills, live only until the next call, so nothing outside should hold on to them.
void ArtifactCanvasPanel::rebuild()
{
    // In edit mode the editor is a child of the old body. Moving it back to the panel first saves
    // it, with its text and undo history, from being deleted along with that body.
    _contentEdit->setParent(this);
    _contentEdit->hide();
    // A rebuild often starts from a click on a button inside this very body. Deleting it at once
    // would destroy the button while its signal is still being handled, so the body is detached
    // now and deleted once control returns to the event loop.
    if (_body) {
        _layout->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget(this);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The builders return widgets without a parent; adding them to this column makes _body their
    // owner.
    column->addWidget(buildHeader());
    column->addWidget(buildTabs());
    if (_successMessage || _errorMessage)
        column->addWidget(buildBanner());
    // Only the chosen tab is built, so the editor stays hidden under the panel while another tab
    // is open.
    QWidget *tab = _activeTab == 1 ? buildMockupTab() : _activeTab == 2 ? buildItemsTab() : buildEditorTab();
    column->addWidget(tab, 1);
    column->addWidget(buildFooter());
    _layout->addWidget(_body);
}

QWidget *ArtifactCanvasPanel::buildHeader()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *bar = new QWidget;
    bar->setObjectName(u"canvasHeader"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 8, 10);
    row->setSpacing(10);
    auto *mark = new TintFrame(_accent, 0.16, 0.3, 8, bar);
    mark->setFixedSize(30, 30);
    auto *markRow = new QHBoxLayout(mark);
    markRow->setContentsMargins(0, 0, 0, 0);
    auto *spark = new IconView(AppIcon::sparkles, ColorRole::primary, 16, mark);
    spark->setFixedColor(_accent);
    markRow->addWidget(spark, 0, Qt::AlignCenter);
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = new ElidedLabel(_title, bar);
    title->setObjectName(u"canvasTitle"_s);
    style::addClass(title, u"title-sm text-primary"_s);
    titleRow->addWidget(title, 1);
    auto *badge = new TintFrame(_accent, 0.14, 0.3, 6, bar);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(6, 1, 6, 1);
    // Underscores become spaces and the rest capitals: social_posts reads SOCIAL POSTS. The
    // explicit copy is needed because replace() changes the string it is called on.
    auto *type = chat_ui::colouredLabel(QString(_artifact.type).replace(u'_', u' ').toUpper(), u"caption-medium"_s, _accent, badge, true);
    type->setObjectName(u"canvasType"_s);
    badgeRow->addWidget(type);
    titleRow->addWidget(badge);
    texts->addLayout(titleRow);
    // Each rebuild points _stats at the new label, which refreshHeader() then writes to until the
    // next rebuild.
    _stats = chat_ui::label(chat_logic::canvasStats(_contentEdit->toPlainText(), _items.size()), u"caption"_s, bar);
    _stats->setObjectName(u"canvasStats"_s);
    texts->addWidget(_stats);
    row->addLayout(texts, 1);
    // An owner that gives no callback gets no fullscreen button. The panel does not switch its own
    // mode here; the owner is expected to answer with setFullscreen().
    if (_onToggleFullscreen) {
        auto *full = iconButton(_isFullscreen ? AppIcon::close : AppIcon::explore,
                                _isFullscreen ? u"Exit Fullscreen"_s : u"Fullscreen Canvas"_s, c.textSecondary, bar);
        full->setObjectName(u"canvasFullscreen"_s);
        connect(full, &QToolButton::clicked, this, [this] { if (_onToggleFullscreen) _onToggleFullscreen(); });
        row->addWidget(full);
    }
    auto *close = iconButton(AppIcon::close, u"Close Canvas"_s, c.textSecondary, bar);
    close->setObjectName(u"canvasClose"_s);
    connect(close, &QToolButton::clicked, this, [this] { if (_onClose) _onClose(); });
    row->addWidget(close);
    return bar;
}

QWidget *ArtifactCanvasPanel::buildTabs()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 10);
    row->setSpacing(8);
    const QList<std::pair<AppIcon, QString>> tabs = {{AppIcon::edit, u"Editor"_s},
                                                      {AppIcon::visibility, u"Social Mockup"_s},
                                                      {AppIcon::calendar, u"Items (%1)"_s.arg(_items.size())}};
    // The position in the list is the tab number used by setActiveTab() and rebuild(), and it is
    // part of the object name. Reordering the entries means changing those places too.
    for (int i = 0; i < tabs.size(); ++i) {
        const bool on = i == _activeTab;
        QPushButton *pill = on ? new AccentButton(tabs[i].second, _accent, accent_ink::Look::tinted, 14, bar)
                               : new QPushButton(tabs[i].second, bar);
        pill->setObjectName(u"canvasTab%1"_s.arg(i));
        pill->setCursor(Qt::PointingHandCursor);
        pill->setIcon(icons::icon(tabs[i].first, on ? _accent : c.textTertiary, 14));
        style::addClass(pill, on ? u"canvas-tab on"_s : u"canvas-tab"_s);
        connect(pill, &QPushButton::clicked, this, [this, i] { setActiveTab(i); });
        row->addWidget(pill);
    }
    row->addStretch(1);
    return bar;
}

// Needs at least one message, which rebuild() checks before the call: without a success text the
// error is read directly.
QWidget *ArtifactCanvasPanel::buildBanner()
{
    const AppColors c = AppThemeContext::colors(this);
    const bool success = _successMessage.has_value();
    const QColor color = success ? c.success : c.error;
    auto *wrap = new QWidget;
    auto *outer = new QHBoxLayout(wrap);
    outer->setContentsMargins(16, 0, 16, 10);
    auto *banner = new TintFrame(color, 0.15, 0.4, 10, wrap);
    banner->setObjectName(u"canvasBanner"_s);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 8, 6, 8);
    auto *icon = new IconView(success ? AppIcon::checkCircle : AppIcon::errorOutline, ColorRole::success, 16, banner);
    icon->setFixedColor(color);
    row->addWidget(icon);
    auto *text = chat_ui::colouredLabel(success ? *_successMessage : *_errorMessage, u"body-sm-medium"_s, color, banner);
    text->setObjectName(u"canvasBannerText"_s);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *close = iconButton(AppIcon::close, u"Dismiss"_s, color, banner);
    // Clears both messages, since either one would bring the banner back with the next rebuild.
    connect(close, &QToolButton::clicked, this, [this] {
        _successMessage.reset();
        _errorMessage.reset();
        rebuild();
    });
    row->addWidget(close);
    outer->addWidget(banner);
    return wrap;
}

// Shows the same text in one of two forms: the editor itself, or a rendered view. The toggle goes
// through setEditing(), whose rebuild renders the text afresh, so the preview includes the latest
// edits.
QWidget *ArtifactCanvasPanel::buildEditorTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(8);
    auto *strip = new QHBoxLayout;
    strip->addWidget(chat_ui::label(_isEditing ? u"Live Markdown Source"_s : u"Formatted Document View"_s, u"overline"_s, tab));
    strip->addStretch(1);
    const QString toggleText = _isEditing ? u"Preview"_s : u"Edit Text"_s;
    QPushButton *toggle = _isEditing ? new AccentButton(toggleText, _accent, accent_ink::Look::text, 12, tab)
                                     : new QPushButton(toggleText, tab);
    toggle->setObjectName(u"canvasEditToggle"_s);
    style::addClass(toggle, u"ghost"_s);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setIcon(icons::icon(_isEditing ? AppIcon::visibility : AppIcon::edit,
                                _isEditing ? _accent : AppThemeContext::colors(this).textSecondary, 14));
    connect(toggle, &QPushButton::clicked, this, [this] { setEditing(!_isEditing); });
    strip->addWidget(toggle);
    column->addLayout(strip);
    if (_isEditing) {
        // The editor is lent to this tab until the next rebuild takes it back. It was hidden
        // explicitly there, so it has to be shown explicitly here; showing the parent alone would
        // not bring it up.
        _contentEdit->setParent(tab);
        _contentEdit->show();
        column->addWidget(_contentEdit, 1);
    } else {
        auto *doc = new QWidget;
        auto *docColumn = new QVBoxLayout(doc);
        docColumn->setContentsMargins(0, 0, 8, 0);
        auto *view = new MarkdownView(_accent, true, doc);
        view->setMarkdown(_contentEdit->toPlainText());
        docColumn->addWidget(view);
        docColumn->addStretch(1);
        column->addWidget(scrolling(doc, tab), 1);
    }
    return tab;
}

// The preview does not change the panel's state itself. A choice of platform or item comes back
// through the two callbacks, whose setters store it and rebuild the panel with a new preview. The
// chosen platform is also what push() passes on when it prepares the posts.
QWidget *ArtifactCanvasPanel::buildMockupTab()
{
    social_post_mockups::State state{_items, _previewIndex, _previewPlatform, currentItem(), _workspace, _accent};
    auto *content = social_post_mockups::buildMockupPreviewView(
        state, [this](const QString &platform) { setPreviewPlatform(platform); }, [this](int index) { setPreviewIndex(index); });
    return scrolling(content, nullptr);
}

// Shows one card for each item in list order, numbered from 1. With no items the tab holds just
// the stretch, which otherwise keeps a short list at the top.
QWidget *ArtifactCanvasPanel::buildItemsTab()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(12);
    for (qsizetype k = 0; k < _items.size(); ++k) {
        auto *card = new TintFrame(std::nullopt, 0, 0, 12, list);
        card->setObjectName(u"canvasItem"_s);
        auto *col = new QVBoxLayout(card);
        col->setContentsMargins(12, 10, 8, 12);
        col->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *badge = new TintFrame(_accent, 0.16, 0.3, 6, card);
        auto *badgeRow = new QHBoxLayout(badge);
        badgeRow->setContentsMargins(6, 1, 6, 1);
        badgeRow->addWidget(chat_ui::colouredLabel(u"#"_s + QString::number(k + 1), u"caption-medium"_s, _accent, badge, true));
        top->addWidget(badge);
        auto *title = new ElidedLabel(_items[k].title, card);
        style::addClass(title, u"body-sm-medium"_s);
        top->addWidget(title, 1);
        auto *copy = iconButton(AppIcon::copy, u"Copy item"_s, AppThemeContext::colors(this).textSecondary, card);
        copy->setObjectName(u"canvasItemCopy"_s);
        // Copied so that the button gives out the text printed on its own card, even if _items has
        // been replaced since.
        const QString text = _items[k].text;
        connect(copy, &QToolButton::clicked, this, [this, text, k] {
            QGuiApplication::clipboard()->setText(text);
            showVSnackBar(this, u"Item #%1 copied!"_s.arg(k + 1), SnackBarOptions{}.withDurationMs(1000));
        });
        top->addWidget(copy);
        col->addLayout(top);
        auto *body = chat_ui::label(text, u"body-sm"_s, card);
        body->setWordWrap(true);
        col->addWidget(body);
        column->addWidget(card);
    }
    column->addStretch(1);
    return scrolling(list, nullptr);
}

// Rebuilt with the rest of the panel, so the busy state is read once here and does not have to be
// updated on the buttons.
QWidget *ArtifactCanvasPanel::buildFooter()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *bar = new QWidget;
    bar->setObjectName(u"canvasFooter"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    style::addClass(bar, u"canvas-footer"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(8);
    // Inside this method the name push means the button and hides the method push(); the click
    // handlers reach that method through the two _handle functions.
    auto *push = new AccentButton(u"Push to Calendar"_s, _accent, accent_ink::Look::filled, 10, bar);
    push->setObjectName(u"canvasPush"_s);
    // Disabled together with the drafts button, since both start the same kind of request. The
    // check in push() still holds if a call comes from elsewhere.
    push->setEnabled(!_isBusy);
    push->setStyleSheet(u"border: none; padding: 9px 12px; font-weight: 700;"_s);
    if (_isBusy) {
        // The spinner is a plain child placed by hand at the left of the button, where it takes
        // the place of the icon that is left out while busy.
        auto *spinner = new ProgressSpinner(14, 2, ColorRole::textOnPrimary, push);
        spinner->setFixedColor(Qt::white);
        spinner->setObjectName(u"canvasBusy"_s);
        spinner->move(12, 11);
    } else {
        push->setIcon(icons::icon(AppIcon::calendar, Qt::white, 16));
    }
    // A click handler cannot wait for a coroutine, so the task is handed over to run on its own,
    // with a name that tells the two actions apart.
    connect(push, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_handlePushToCalendar(), u"ArtifactCanvasPanel.push"_s); });
    row->addWidget(push, 1);
    auto *drafts = new QPushButton(u"Save as Drafts"_s, bar);
    drafts->setObjectName(u"canvasDrafts"_s);
    drafts->setCursor(Qt::PointingHandCursor);
    drafts->setEnabled(!_isBusy);
    drafts->setIcon(icons::icon(AppIcon::folder, c.textSecondary, 16));
    connect(drafts, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_handleSaveAsDrafts(), u"ArtifactCanvasPanel.drafts"_s); });
    row->addWidget(drafts, 1);
    auto *more = iconButton(AppIcon::moreHorizontal, u"More"_s, c.textSecondary, bar);
    more->setObjectName(u"canvasMore"_s);
    // The button has no action of its own, so a click opens the menu straight away.
    more->setPopupMode(QToolButton::InstantPopup);
    // QToolButton does not take ownership in setMenu(). As a child of the button the menu is
    // deleted with it, which happens at each rebuild.
    auto *menu = new QMenu(more);
    menu->addAction(icons::icon(AppIcon::copy, c.textSecondary, 16), u"Copy Full Text"_s, this, [this] { _handleCopyAll(); });
    // The export goes to the clipboard as CSV text; no file is written.
    menu->addAction(icons::icon(AppIcon::download, c.textSecondary, 16), u"Export Items as CSV"_s, this, [this] { _handleCopyCSV(); });
    more->setMenu(menu);
    row->addWidget(more);
    return bar;
}
