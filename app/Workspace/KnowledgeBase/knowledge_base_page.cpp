/*
 * Shows a workspace's documents in sections, with a banner of recommended sources, and lets the
 * reader add, view and remove them. _load() and _loadRecommendations() fetch into members, and
 * render() then rebuilds the whole body from those members instead of updating widgets in place.
 * Uploads and text or URL adds close the sheet, mark the page busy, send, and fetch both lists
 * again before the add button is free. This work runs in coroutines that may outlive the page, so
 * those that use members after an await first test a QPointer to it.
 */
#include "Workspace/KnowledgeBase/knowledge_base_page.h"

#include "Components/clickable_card.h"
#include "Components/tint_panel.h"
#include "Services/Api/rag_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "Widgets/pull_to_refresh.h"
#include "Workspace/KnowledgeBase/add_document_sheet.h"
#include "Workspace/KnowledgeBase/document_viewer_sheet.h"
#include "Workspace/KnowledgeBase/inspiration_page.h"
#include "Workspace/KnowledgeBase/kb_logic.h"
#include "Workspace/KnowledgeBase/kb_ui.h"
#include "animations.h"

#include <QCoroSignal>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/facilities.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kColumnGap = 12;
constexpr int kRowGap = 10;
// Taken off both sides of the page's width before columns are counted, in buildList() and
// resizeEvent() alike. The two must agree, or a resize would rebuild the list needlessly or miss a
// change.
constexpr int kListPadding = 16;
constexpr int kFabSize = 56;
constexpr int kScrollRestoreMs = 2000;
constexpr const char *kScrollTarget = "kbScrollTarget";  // where a rebuilt list is still headed

QList<engine::FileFilter> acceptedFilters()
{
    return {engine::FileFilter{u"Documents"_s, KbSourceType::acceptedExtensions()}};
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// while references could dangle once openInspiration() has returned.
QCoro::Task<> pushInspiration(QPointer<QWidget> context, Workspace workspace)
{
    if (context)
        co_await animations::navigateTo<InspirationPage>(context, workspace);
}

QCoro::Task<> openSheet(QPointer<QWidget> context, QWidget *content, VSheetOptions options)
{
    if (!context) {
        // The sheet was made without a parent, so with no page left to open it on, nothing else
        // would free it.
        delete content;
        co_return;
    }
    co_await VSheet::open(context, content, options);
}

void restoreScroll(QScrollBar *bar, int value)
{
    // The new list's height is known only once its layouts have run, so the place is taken
    // as the range grows; it stops once reached, when the reader scrolls, or after a moment.
    auto follow = std::make_shared<QMetaObject::Connection>();
    QPointer<QScrollBar> guarded = bar;
    // Runs from the follower itself, from the reader's scrolling and from the timer. The
    // connection sits behind a shared pointer because this lambda is made before connect() returns
    // the handle it has to cut.
    auto stop = [follow, guarded] {
        QObject::disconnect(*follow);
        if (guarded)
            guarded->setProperty(kScrollTarget, QVariant());
    };
    // Lets render() read the goal if the list is rebuilt midway: headed for 900 with the bar held
    // at 400, the next list must still aim for 900.
    bar->setProperty(kScrollTarget, value);
    *follow = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, value, stop](int, int maximum) {
        // With a goal of 900 and a maximum of 400 the bar goes to 400 and waits; once the maximum
        // grows to 1500 it reaches 900 and stops.
        bar->setValue(std::min(value, maximum));
        if (bar->value() == value)
            stop();
    });
    // setValue() does not emit actionTriggered, so the moves made here do not count as the
    // reader's.
    QObject::connect(bar, &QScrollBar::actionTriggered, bar, stop, Qt::SingleShotConnection);
    QTimer::singleShot(kScrollRestoreMs, bar, stop);
    bar->setValue(value);
}

} // namespace

// Builds the frame, the empty body and the add button before anything is fetched, since _load()
// uses _frame at once and render() fills _bodyLayout and moves the button. With loadOnStart false
// the page stays in its loading state until showLoaded() or a load is called.
KnowledgeBasePage::KnowledgeBasePage(Workspace workspace, QWidget *parent, bool loadOnStart)
    : QWidget(parent)
    , _workspace(std::move(workspace))
{
    _frame = new PageFrame(this, u"KnowledgeBasePage"_s, {.title = u"Knowledge Base"_s, .body = PageFrame::Body::fixed});
    auto *outer = _frame->body();
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(reload(), u"KnowledgeBasePage.retry"_s); });
    auto *inspiration = _frame->addIconAction(AppIcon::explore, u"Inspiration"_s, u"openInspiration"_s, ColorRole::textSecondary);
    connect(inspiration, &QToolButton::clicked, this, &KnowledgeBasePage::openInspiration);
    // The banner's and the cards' icons are drawn when built: a theme switch builds them again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        // While loading, render() would put old content in place of the spinner; the render() that
        // ends the load draws with the new theme anyway.
        if (!isLoading())
            render();
    });
    _bodyLayout = new QVBoxLayout;
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(_bodyLayout, 1);

    _fab = new QPushButton(this);
    _fab->setObjectName(u"addDocumentButton"_s);
    _fab->setToolTip(u"Add document"_s);
    _fab->setAccessibleName(u"Add document"_s);
    _fab->setCursor(Qt::PointingHandCursor);
    _fab->setIcon(icons::icon(AppIcon::plus, Qt::white, 24));
    _fab->setIconSize(QSize(24, 24));
    _fab->setFixedSize(kFabSize, kFabSize);
    style::addClass(_fab, u"kb-fab"_s);
    connect(_fab, &QPushButton::clicked, this, [this] { showAddSheet(); });
    _frame->addFloatingAction(_fab);
    _fabSpinner = new ProgressSpinner(20, 2.5, ColorRole::textOnPrimary, _fab);
    _fabSpinner->setGeometry((kFabSize - 20) / 2, (kFabSize - 20) / 2, 20, 20);
    _fabSpinner->hide();

    // Until the first answer, or the state a test or the gallery shows.
    _frame->showLoading();
    placeFab();
    if (loadOnStart) {
        // The two answers may come in either order. Recommendations that arrive first are only
        // stored, as the page is still loading; if the documents come first, the list is drawn
        // without the banner and once more when the recommendations are in.
        detached_task::runDetached(_load(), u"KnowledgeBasePage.load"_s);
        detached_task::runDetached(_loadRecommendations(), u"KnowledgeBasePage.recommendations"_s);
    }
}

// Stands in for both loads. The recommendations flag has to be cleared, or buildList() would leave
// the banner out. An error wins over the documents, which render() then does not show.
void KnowledgeBasePage::showLoaded(QList<QJsonObject> documents, QList<QJsonObject> recommendations,
                                   std::optional<QString> error)
{
    _documents = std::move(documents);
    _recommendations = std::move(recommendations);
    _error = std::move(error);
    _loadingRecommendations = false;
    render();
}

void KnowledgeBasePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFab();
    // Only a change in the number of columns rebuilds the list: a page width of 732 leaves 732 -
    // 32 = 700 and two columns, 731 leaves one. The error state is excluded because render()
    // returns there before _renderedColumns is updated, so a resize could render again at every
    // step.
    if (kb_logic::columnsFor(width() - 2 * kListPadding) != _renderedColumns && !isLoading() && !_error)
        render();
}

void KnowledgeBasePage::placeFab()
{
    // Keeps 20 pixels to the right and bottom edges: on a page of 800 by 600 the button sits at
    // 724, 524. It is then raised above its siblings.
    _fab->move(width() - kFabSize - 20, height() - kFabSize - 20);
    _fab->raise();
}

// Disabling the button keeps a second sheet from being opened through it while an add runs. The
// empty icon makes way for the spinner, which sits at the same spot.
void KnowledgeBasePage::setBusy(bool busy)
{
    _busy = busy;
    _fab->setEnabled(!busy);
    _fab->setIcon(busy ? QIcon() : icons::icon(AppIcon::plus, Qt::white, 24));
    _fabSpinner->setVisible(busy);
}

QCoro::Task<> KnowledgeBasePage::reload()
{
    // Both tasks start here, before the first await, so the requests overlap. No member is used
    // afterwards, so no check for a deleted page is needed.
    auto documents = _load();
    auto recommendations = _loadRecommendations();
    co_await documents;
    co_await recommendations;
}

// Clears the error and shows the spinner first, and ends in render() after a success as after an
// AppError. On failure the old documents stay in _documents, but _error makes render() show the
// message instead.
QCoro::Task<> KnowledgeBasePage::_load()
{
    QPointer self = this;
    _error.reset();
    _frame->showLoading();
    const QString workspace = _workspace.id;
    try {
        QList<QJsonObject> documents = co_await RagService::listDocuments(workspace);
        if (!self)
            co_return;
        _documents = std::move(documents);
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _error = error.message();
    }
    render();
}

// While the flag is up, buildList() leaves the banner out of a list drawn in the meantime. The old
// entries are cleared only once an answer is there. If the documents are still loading at the end,
// the render() in _load() draws the banner.
QCoro::Task<> KnowledgeBasePage::_loadRecommendations()
{
    QPointer self = this;
    _loadingRecommendations = true;
    const QString workspace = _workspace.id;
    try {
        const QJsonObject answer = co_await RagService::getRecommendations(workspace);
        if (!self)
            co_return;
        _recommendations.clear();
        for (const auto &value : answer.value(u"recommendations"_s).toArray())
            _recommendations.append(value.toObject());
    } catch (const AppError &) {
        // The banner keeps what it showed.
        if (!self)
            co_return;
    }
    _loadingRecommendations = false;
    if (!isLoading())
        render();
}

void KnowledgeBasePage::openInspiration()
{
    const Workspace workspace = _workspace;
    detached_task::runDetached(pushInspiration(this, workspace), u"KnowledgeBasePage.inspiration"_s);
}

// Discards the old body and builds a new one from the members, or shows the error. It switches the
// frame to content or error, so the resize, theme and recommendation paths test isLoading() before
// they call it.
void KnowledgeBasePage::render()
{
    // A reload rebuilds the list (the frame's spinner stands in meanwhile); the reader comes back
    // to where they were in it.
    if (auto *previous = qobject_cast<QScrollArea *>(_body)) {
        const QScrollBar *bar = previous->verticalScrollBar();
        const QVariant headed = bar->property(kScrollTarget);
        // An error leaves no scroll area behind, so _keptScroll then holds the last place through
        // failed loads until a list is built again.
        _keptScroll = headed.isValid() ? headed.toInt() : bar->value();
    }
    if (_body) {
        // deleteLater() frees the old body only back in the event loop, so code of its widgets
        // that is still on the call stack does not lose its object. Until then it is out of the
        // layout and hidden.
        _bodyLayout->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = nullptr;
    if (_error) {
        _frame->showError(*_error);
        placeFab();
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"kbScroll"_s);
    scroll->setFocusPolicy(Qt::NoFocus);   // no stop of its own: Tab goes to the controls it holds
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new ResponsiveBody(buildList(), 1400, true));
    PullToRefresh::attach(scroll, [this] { return reload(); });
    _body = scroll;
    _bodyLayout->addWidget(_body);
    _frame->showContent();
    // The place is used once and zeroed; 0 needs no restoring, as a new list starts at the top.
    if (_keptScroll > 0)
        restoreScroll(scroll->verticalScrollBar(), std::exchange(_keptScroll, 0));
    placeFab();
}

bool KnowledgeBasePage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

QWidget *KnowledgeBasePage::buildList()
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    // The bottom margin of 80 is more than the 76 the add button takes up (56 plus 20 below it),
    // so the last card can be scrolled clear of it.
    column->setContentsMargins(0, 0, 0, 80);
    column->setSpacing(16);
    column->addWidget(buildInspirationBanner());
    if (!_loadingRecommendations && !_recommendations.isEmpty())
        column->addWidget(buildRecommendationsBanner());
    if (_documents.isEmpty())
        column->addWidget(buildEmptyState());
    // The gutters of the responsive body come off the page's width.
    const int width = std::max(0, this->width() - 2 * kListPadding);
    _renderedColumns = kb_logic::columnsFor(width);
    for (const auto &section : kb_logic::grouped(_documents))
        column->addWidget(buildSection(section.category, section.documents, width));
    column->addStretch();
    return list;
}

QWidget *KnowledgeBasePage::buildInspirationBanner()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *banner = new ClickableCard;
    banner->setObjectName(u"inspirationBanner"_s);
    style::addClass(banner, u"kb-inspiration"_s);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *badge = new QLabel(banner);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(AppIcon::explore, c.primary, 22));
    style::addClass(badge, u"kb-inspiration-badge"_s);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(kb_ui::label(u"Browse inspiration"_s, u"title-sm"_s, banner));
    texts->addWidget(kb_ui::label(u"See what real creators post in your niche, by platform."_s, u"body-sm"_s, banner));
    row->addLayout(texts, 1);
    auto *chevron = new QLabel(banner);
    chevron->setPixmap(icons::pixmap(AppIcon::chevronRight, c.textTertiary, 20));
    row->addWidget(chevron);
    connect(banner, &ClickableCard::clicked, this, &KnowledgeBasePage::openInspiration);
    return banner;
}

// The gauge and the sentence use the same figures, so they cannot disagree: three recommendations
// give a gauge at 0.625, "63%" and "5 of 8". The rows below keep the backend's order, and a click
// on one opens the add sheet with its type.
QWidget *KnowledgeBasePage::buildRecommendationsBanner()
{
    const AppColors c = AppThemeContext::colors(this);
    const auto figures = kb_logic::completeness(int(_recommendations.size()));
    auto *banner = kb_ui::card();
    banner->setObjectName(u"recommendationsBanner"_s);
    auto *column = new QVBoxLayout(banner);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    auto *gauge = new MiniRadialGauge(figures.fraction, c.primary, banner);
    gauge->setObjectName(u"completenessGauge"_s);
    gauge->setChartSize(64);
    gauge->setStrokeWidth(8);
    gauge->setTrackColor(QColor(0x88, 0x88, 0x88, 0x1F));
    gauge->setCenterText(QString::number(figures.percent) + u'%');
    gauge->setCaption(u"Complete"_s);
    gauge->setTextColor(c.textPrimary);
    top->addWidget(gauge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QHBoxLayout;
    auto *sparkle = new QLabel(banner);
    sparkle->setPixmap(icons::pixmap(AppIcon::sparkles, c.primary, 18));
    heading->addWidget(sparkle);
    heading->addWidget(kb_ui::label(u"Make this workspace smarter"_s, u"title-sm"_s, banner), 1);
    texts->addLayout(heading);
    auto *summary = kb_ui::label(u"%1 of %2 knowledge sources connected. Add missing types below to improve AI quality."_s
                                     .arg(figures.connected)
                                     .arg(kb_logic::kRecommendableSources),
                                 u"body-sm"_s, banner);
    summary->setObjectName(u"completenessText"_s);
    texts->addWidget(summary);
    top->addLayout(texts, 1);
    column->addLayout(top);
    auto *divider = new QFrame(banner);
    style::addClass(divider, u"divider"_s);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    for (const auto &recommendation : std::as_const(_recommendations)) {
        const QJsonValue typeValue = recommendation.value(u"source_type"_s);
        // A missing type stays nullopt instead of becoming an empty text, so the sheet gets no
        // type to preselect; the row's icon then falls back to the notes icon.
        const std::optional<QString> type = typeValue.isString() ? std::optional(typeValue.toString()) : std::nullopt;
        auto *rowCard = new ClickableCard(banner);
        rowCard->setObjectName(u"recommendation_"_s + type.value_or(QString()));
        auto *row = new QHBoxLayout(rowCard);
        row->setContentsMargins(4, 6, 4, 6);
        row->setSpacing(12);
        auto *icon = new QLabel(rowCard);
        icon->setPixmap(icons::pixmap(KbSourceType::icon(type.value_or(QString())), c.textSecondary, 20));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(kb_ui::label(kb_logic::textOf(recommendation, u"label"_s), u"body-md-medium"_s, rowCard));
        texts->addWidget(kb_ui::label(kb_logic::textOf(recommendation, u"reason"_s), u"caption"_s, rowCard));
        row->addLayout(texts, 1);
        auto *add = new QLabel(rowCard);
        add->setPixmap(icons::pixmap(AppIcon::addCircle, c.primary, 20));
        row->addWidget(add);
        connect(rowCard, &ClickableCard::clicked, this, [this, type] { showAddSheet(type); });
        column->addWidget(rowCard);
    }
    return banner;
}

QWidget *KnowledgeBasePage::buildEmptyState()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *box = new QWidget;
    box->setObjectName(u"kbEmptyState"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 40, 0, 40);
    column->setSpacing(12);
    auto *icon = new QLabel(box);
    icon->setPixmap(icons::pixmap(AppIcon::uploadFile, c.textTertiary, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *text = kb_ui::label(u"Upload your brand guidelines, past posts,\nproduct info, or FAQs so the chat assistant\ncan use them."_s,
                              u"body-md"_s, box);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return box;
}

QWidget *KnowledgeBasePage::buildSection(const QString &category, const QList<QJsonObject> &documents, int width)
{
    auto *section = new QWidget;
    section->setObjectName(u"section_"_s + category);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(10);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(kb_ui::label(category, u"title-md"_s, section));
    heading->addWidget(kb_ui::label(QString::number(documents.size()), u"caption"_s, section));
    heading->addStretch();
    column->addLayout(heading);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(kColumnGap);
    grid->setVerticalSpacing(kRowGap);
    const int columns = kb_logic::columnsFor(width);
    // Fills row by row: with 3 columns the fifth document, index 4, lands in row 1, column 1.
    for (int i = 0; i < documents.size(); ++i)
        grid->addWidget(buildDocCard(documents.at(i)), i / columns, i % columns);
    // Columns without a card get a share too, so a single document in a three-column section takes
    // a third of the width and not the whole.
    for (int i = 0; i < columns; ++i)
        grid->setColumnStretch(i, 1);
    column->addLayout(grid);
    return section;
}

QWidget *KnowledgeBasePage::buildDocCard(const QJsonObject &document)
{
    const AppColors c = AppThemeContext::colors(this);
    // No fallback status is passed, so a document without one shows an empty status text and a dot
    // in the tertiary colour.
    const auto view = kb_logic::DocumentView::of(document);
    auto *card = new ClickableCard;
    card->setObjectName(u"docCard"_s);
    style::addClass(card, u"card"_s);
    card->setProperty("documentId", view.id);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(icons::pixmap(KbSourceType::icon(view.sourceType), c.primary, 22));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = kb_ui::label(view.title, u"body-md-medium"_s, card);
    title->setObjectName(u"docTitle"_s);
    texts->addWidget(title);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    meta->addWidget(kb_ui::label(KbSourceType::label(view.sourceType), u"caption"_s, card));
    const QColor statusColor = kb_logic::statusColor(view.status, c.textTertiary);
    auto *dot = new TintPanel(statusColor, 1.0, 0.0, 3, card);
    dot->setFixedSize(6, 6);
    meta->addWidget(dot);
    auto *status = kb_ui::label(view.status, u"caption "_s + kb_logic::statusClass(view.status), card);
    status->setObjectName(u"docStatus"_s);
    status->setWordWrap(false);
    meta->addWidget(status);
    if (view.status == u"indexed") {
        auto *chunks = kb_ui::label(QString::number(view.chunkCount) + u" chunks"_s, u"caption"_s, card);
        chunks->setObjectName(u"docChunks"_s);
        chunks->setWordWrap(false);
        meta->addWidget(chunks);
    }
    meta->addStretch();
    texts->addLayout(meta);
    // Both tests are needed: an error text on a document that has not failed stays hidden, and a
    // failed one without a text gets no empty line.
    if (view.status == u"failed" && view.hasError) {
        auto *error = kb_ui::label(view.error, u"caption "_s + kb_logic::statusClass(u"failed"_s), card);
        error->setObjectName(u"docError"_s);
        texts->addWidget(error);
    }
    row->addLayout(texts, 1);
    auto *edit = kb_ui::iconButton(AppIcon::editNote, c.textSecondary, u"View & Edit Content"_s, u"viewDocument"_s, card);
    // The lambda keeps its own copy, because the reference leads into the temporary sections that
    // buildList() walks, and those are gone once the list is built.
    connect(edit, &QToolButton::clicked, this, [this, document] { viewDocument(document); });
    row->addWidget(edit, 0, Qt::AlignTop);
    auto *remove = kb_ui::iconButton(AppIcon::trash, kb_ui::kRedAccent, u"Remove"_s, u"removeDocument"_s, card);
    const QString id = view.id;
    const QString name = view.title;
    connect(remove, &QToolButton::clicked, this,
            [this, id, name] { detached_task::runDetached(deleteDocument(id, name), u"KnowledgeBasePage.delete"_s); });
    row->addWidget(remove, 0, Qt::AlignTop);
    connect(card, &ClickableCard::clicked, this, [this, document] { viewDocument(document); });
    return card;
}

// The sheet gets a callback that starts a reload on the page; the QPointer in it covers a page
// deleted while the sheet is still around. Opening runs as a detached task, so this does not wait
// for the sheet.
void KnowledgeBasePage::viewDocument(const QJsonObject &document)
{
    QPointer self = this;
    auto *sheet = new DocumentViewerSheet(_workspace.id, document, [self] {
        if (self)
            detached_task::runDetached(self->reload(), u"KnowledgeBasePage.reload"_s);
    });
    VSheetOptions options{.label = u"Document"_s, .maxWidth = 860, .maxHeightFraction = 0.88};
    detached_task::runDetached(openSheet(QPointer<QWidget>(this), sheet, options), u"KnowledgeBasePage.viewer"_s);
}

// Asks first, and does nothing on a refusal or if the page went away during the question. A failed
// delete leaves the list as it is and only shows the message.
QCoro::Task<> KnowledgeBasePage::deleteDocument(QString id, QString title)
{
    QPointer self = this;
    const QString question = u"Remove \"%1\"?"_s.arg(title);
    const bool confirmed = co_await confirmDestructive(this, question,
                                                       u"The chat assistant will no longer be able to reference this."_s,
                                                       u"Remove"_s);
    if (!self || !confirmed)
        co_return;
    const QString workspace = _workspace.id;
    try {
        co_await RagService::deleteDocument(workspace, id);
        if (!self)
            co_return;
        // Started detached, so the delete does not wait for it; a failed reload shows up through
        // _error and not as a failed delete.
        detached_task::runDetached(reload(), u"KnowledgeBasePage.reload"_s);
    } catch (const AppError &error) {
        if (self)
            showVSnackBar(this, error.message(), SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(true));
    }
}

void KnowledgeBasePage::showAddSheet(std::optional<QString> preselectSourceType)
{
    detached_task::runDetached(_openAddSheet(std::move(preselectSourceType), std::nullopt), u"KnowledgeBasePage.addSheet"_s);
}

// Gives the sheet its four actions. They start detached tasks on the page and not in the sheet,
// since that work closes the sheet and goes on without it. The QPointer makes an action do nothing
// once the page is gone.
QCoro::Task<> KnowledgeBasePage::_openAddSheet(std::optional<QString> preselect, std::optional<AddDocumentDraft> draft)
{
    QPointer self = this;
    AddDocumentSheet::Actions actions;
    actions.uploadPicked = [self](QString type) {
        if (self)
            detached_task::runDetached(self->uploadPickedFiles(type), u"KnowledgeBasePage.upload"_s);
    };
    actions.uploadLinked = [self](QString type, QStringList paths) {
        if (self)
            detached_task::runDetached(self->uploadLinkedFiles(type, paths), u"KnowledgeBasePage.uploadLinked"_s);
    };
    actions.addText = [self](QString type, QString title, QString text) {
        if (self)
            detached_task::runDetached(self->addTextDocument(type, title, text), u"KnowledgeBasePage.addText"_s);
    };
    actions.addUrl = [self](QString url, std::optional<QString> title) {
        if (self)
            detached_task::runDetached(self->addUrlDocument(url, title), u"KnowledgeBasePage.addUrl"_s);
    };
    // A draft from a failed add wins over the preselected type.
    const AddDocumentDraft start = draft.value_or(AddDocumentDraft::forPreselected(preselect));
    auto *sheet = new AddDocumentSheet(_workspace.id, start, std::move(actions));
    // Set before the await, so that closeAddSheet() and the timer in _reportFailedAdd() can find
    // the open sheet.
    _sheet = sheet;
    const VSheetOptions options{.label = u"Add to knowledge base"_s, .maxWidth = 720};
    co_await VSheet::open(this, sheet, options);
}

// Clearing the pointer makes a second call do nothing, which uploadLinkedFiles() relies on, as it
// calls this for each file.
void KnowledgeBasePage::closeAddSheet()
{
    if (_sheet)
        VSheet::close(_sheet);
    _sheet.clear();
}

QCoro::Task<> KnowledgeBasePage::_reportFailedAdd(AddDocumentDraft draft, QString message)
{
    // The typed input comes back in a sheet of its own, so nothing typed is lost. The error is
    // shown over that sheet once it is up: shown on the page it lay under the sheet's backdrop.
    QPointer self = this;
    // The timer of 0 ms fires only when control is back in the event loop, by which time the call
    // below has set _sheet. It has to be queued before the await, since code after it would run
    // only when the sheet's task is over.
    QTimer::singleShot(0, this, [self, message] {
        if (self && self->_sheet)
            showVSnackBar(self->_sheet, message, SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(true));
    });
    co_await _openAddSheet(std::nullopt, draft);
}

// Common end of the text and URL adds, after a failure as well as a success. The button stays busy
// through both loads, and only then does a failed draft come back in a new sheet.
QCoro::Task<> KnowledgeBasePage::_finishAdd(AddDocumentDraft draft, std::optional<QString> failure)
{
    QPointer self = this;
    co_await _load();
    if (!self)
        co_return;
    co_await _loadRecommendations();
    if (!self)
        co_return;
    setBusy(false);
    if (failure)
        detached_task::runDetached(_reportFailedAdd(draft, *failure), u"KnowledgeBasePage.failedAdd"_s);
}

// The parameters and the draft are copies, so what was typed outlives the sheet that
// closeAddSheet() is about to close.
QCoro::Task<> KnowledgeBasePage::addTextDocument(QString sourceType, QString title, QString text)
{
    QPointer self = this;
    const AddDocumentDraft draft{AddMode::text, sourceType, title, text, {}};
    closeAddSheet();
    setBusy(true);
    std::optional<QString> failure;
    const QString workspace = _workspace.id;
    try {
        co_await RagService::addTextDocument(workspace, sourceType, text, title);
    } catch (const AppError &error) {
        // A catch handler cannot contain co_await, so the message is only stored here and dealt
        // with in _finishAdd().
        failure = error.message();
    }
    if (self)
        co_await _finishAdd(draft, failure);
}

QCoro::Task<> KnowledgeBasePage::addUrlDocument(QString url, std::optional<QString> title)
{
    QPointer self = this;
    // The sheet's type has to be read before closeAddSheet() clears _sheet; with no sheet the
    // draft takes "note". An absent title goes into the draft, and to the backend, as an empty
    // text.
    const AddDocumentDraft draft{AddMode::url, _sheet ? _sheet->sourceType() : u"note"_s, title.value_or(QString()), {}, url};
    closeAddSheet();
    setBusy(true);
    std::optional<QString> failure;
    const QString workspace = _workspace.id;
    const QString sentTitle = title.value_or(QString());
    try {
        co_await RagService::addUrlDocument(workspace, sentTitle, url);
    } catch (const AppError &error) {
        failure = error.message();
    }
    if (self)
        co_await _finishAdd(draft, failure);
}

// Reads the chosen files into memory first, then sends them one after another in a single busy
// period, with one refresh and one summary at the end. A file the backend refuses does not stop
// the rest.
QCoro::Task<> KnowledgeBasePage::uploadPickedFiles(QString selectedType)
{
    QPointer self = this;
    const QList<engine::FileFilter> filters = acceptedFilters();
    const QStringList paths = co_await engine::facility<engine::FileSelector>().openFiles(u"Choose files"_s, filters);
    if (!self)
        co_return;
    struct Picked {
        QString name;
        QByteArray bytes;
    };
    QList<Picked> files;
    for (const QString &path : paths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.append({kb_logic::sentFileName(path), file.readAll()});
    }
    // A cancelled dialog ends here, before the sheet is closed, so the sheet stays open for
    // another try.
    if (files.isEmpty())
        co_return;
    closeAddSheet();
    setBusy(true);
    const QString workspace = _workspace.id;
    int added = 0;
    QStringList failed;
    for (const auto &file : files) {
        // A known extension wins over the type picked in the sheet: "prices.csv" goes up as csv
        // even with pdf selected.
        const QString type = KbSourceType::forFileName(file.name, selectedType);
        try {
            co_await RagService::uploadDocument(workspace, file.bytes, file.name, type, file.name);
            ++added;
        } catch (const AppError &) {
            failed.append(file.name);
        }
        if (!self)
            co_return;
    }
    co_await _load();
    if (!self)
        co_return;
    co_await _loadRecommendations();
    if (!self)
        co_return;
    setBusy(false);
    // Three files with one failure give "Added 2 documents — 1 failed (name)." in the error style;
    // one file without a failure gives an empty summary and no notice.
    if (const QString summary = kb_logic::uploadSummary(int(files.size()), added, failed); !summary.isEmpty())
        showVSnackBar(this, summary, SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(!failed.isEmpty()));
}

// Takes each path through the whole cycle of sending and refreshing before the next, unlike
// uploadPickedFiles(), so failures are reported file by file and the list grows as files arrive.
// With no paths it does nothing, not even close the sheet.
QCoro::Task<> KnowledgeBasePage::uploadLinkedFiles(QString sourceType, QStringList paths)
{
    QPointer self = this;
    const QString workspace = _workspace.id;
    for (const QString &path : paths) {
        // Only the file's own name leaves the machine, never the folder it sits in.
        const QString name = kb_logic::sentFileName(path);
        closeAddSheet();
        setBusy(true);
        QFile file(path);
        std::optional<QString> failure;
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file is reported like a failed upload, and the loop goes on with the
            // next path.
            failure = u"Could not read "_s + name;
        } else {
            const QByteArray bytes = file.readAll();
            const QString type = KbSourceType::forFileName(name, sourceType);
            try {
                co_await RagService::uploadDocument(workspace, bytes, name, type, name);
            } catch (const AppError &error) {
                failure = name + u": "_s + error.message();
            }
        }
        if (!self)
            co_return;
        if (failure)
            showVSnackBar(this, u"Failed: "_s + *failure,
                          SnackBarOptions{}.withDurationMs(kb_ui::kSnackMs).withIsError(true));
        co_await _load();
        if (!self)
            co_return;
        co_await _loadRecommendations();
        if (!self)
            co_return;
        // The next round calls setBusy(true) without a suspension in between, so the button cannot
        // be clicked between two files.
        setBusy(false);
    }
}
