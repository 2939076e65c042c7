/*
 * Builds two explorer pages, one for popular posts of a chosen platform and one for keyword
 * demand, which run the same cycle. A search trims the query, marks the page as loading, redraws
 * it and starts a detached coroutine with a fresh attempt number. The coroutine stores its answer
 * and redraws only while the page still exists and that number is still the latest. Each render
 * empties the result list and refills it from the loading flag, the error and the stored results,
 * so a change to those fields shows only after a render. The card buttons turn a result into a
 * prompt and open the wizard with it.
 */
#include "Growth/feed_explorer_pages.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Routes/page_registry.h"
#include "Services/Integrations/apify_service.h"
#include "Services/Integrations/semrush_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/web_link.h"
#include "animations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kFeedMaxWidth = 760;
// The keyword tool's own accent.
const QColor kSeoAccent(0xFF, 0x64, 0x2D);

// The key goes to the feed service and is compared with the page's _platform, while the label is
// only displayed. The colour is written as 0xAARRGGBB, so the leading FF makes it opaque.
struct PlatformOption {
    const char16_t *key;
    const char16_t *label;
    QRgb color;
    AppIcon icon;
};

// The table's order is the order of the chips. A key also ends up in its chip's object name and
// style class, as in "platform:tiktok" and "feed-tiktok", so renaming one means renaming those
// uses too. The page starts on "instagram", which needs its row here for a chip to be marked at
// the start.
const PlatformOption kPlatformOptions[] = {
    {u"instagram", u"Instagram", 0xFFFF4081, AppIcon::camera},
    {u"tiktok", u"TikTok", 0xFF64FFDA, AppIcon::musicNote},
    {u"youtube", u"YouTube", 0xFFFF5252, AppIcon::playScreen},
    {u"twitter", u"X (Twitter)", 0xFF40C4FF, AppIcon::hashTag},
    {u"reddit", u"Reddit", 0xFFFF6E40, AppIcon::forum},
};


// Shared by both pages; each connects Return to its own search. Emptying the field with its clear
// button starts no search, so the results on screen stay.
QLineEdit *searchField(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    return field;
}

} // namespace

namespace feed_explorer {

QString likesText(int likes)
{
    // The limit itself stays whole: 1000 gives "1000", while 1001 becomes 1.001 and shows as
    // "1.0k".
    if (likes <= 1000)
        return QString::number(likes);
    // The divisor is a double so the fraction survives: 1500 gives "1.5k", where integer division
    // would give 1. There is no larger unit, so 2000000 reads "2000.0k".
    return QString::number(likes / 1000.0, 'f', 1) + u"k"_s;
}

QString repurposePrompt(const QString &platform, const ApifyFeedItem &item)
{
    // The platform's key is upper-cased, not its label, so "twitter" gives "TWITTER". The blank
    // line keeps the instruction apart from the post, whose text goes in whole.
    return u"Repurpose this viral "_s + platform.toUpper() + u" post by @"_s + item.author + u":\n\n"_s + item.text;
}

QString keywordPrompt(const SemrushKeyword &keyword)
{
    // With the keyword "reels", a volume of 1200 and the questions "A?" and "B?", the prompt ends
    // in "monthly volume 1200 answering: A?, B?". Without questions it ends right after
    // "answering: ".
    return u"Generate a high-ranking post target keyword \""_s + keyword.keyword + u"\" with monthly volume "_s
           + QString::number(keyword.searchVolume) + u" answering: "_s + keyword.relatedQuestions.join(u", "_s);
}

} // namespace feed_explorer

ApifyContentExplorerPage::ApifyContentExplorerPage(std::optional<QString> workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"ApifyContentExplorerPage"_s, {.title = u"Top Feeds & Content Explorer"_s, .maxWidth = kFeedMaxWidth});
    auto *body = frame->body();
    // studio_ui::card fills this in with the layout that takes the card's content.
    QVBoxLayout *searchColumn = nullptr;
    auto *searchCard = studio_ui::card(&searchColumn, u"searchCard"_s);
    auto *row = new QHBoxLayout;
    row->addWidget(new IconView(AppIcon::search, ColorRole::textTertiary, 18, searchCard));
    _queryController = searchField(u"queryField"_s, u"Keyword, hashtag (#ai), or account..."_s, searchCard);
    style::setClass(_queryController, u"bare"_s);
    _queryController->setText(u"AI content creation"_s);
    connect(_queryController, &QLineEdit::returnPressed, this, [this] { _performSearch(); });
    row->addWidget(_queryController, 1);
    _searchButton = new QPushButton(u"Search"_s, searchCard);
    _searchButton->setObjectName(u"searchButton"_s);
    style::setClass(_searchButton, u"primary small"_s);
    _searchButton->setMinimumWidth(84);
    // The spinner is a child of the button but sits in no layout, so render has to centre it by
    // hand.
    _searchSpinner = new ProgressSpinner(16, 2.0, ColorRole::textOnPrimary, _searchButton);
    _searchSpinner->hide();
    connect(_searchButton, &QPushButton::clicked, this, [this] { _performSearch(); });
    row->addWidget(_searchButton);
    searchColumn->addLayout(row);
    body->addWidget(searchCard);

    auto *chips = new QWidget;
    chips->setObjectName(u"platformChips"_s);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const PlatformOption &option : kPlatformOptions) {
        // A QString of its own for each chip, so the click handler can keep a copy after the loop
        // has moved on.
        const QString key = QString::fromUtf16(option.key);
        auto *chip = growth_ui::choiceChip(QString::fromUtf16(option.label), [this, key] { selectPlatform(key); }, chips);
        chip->setObjectName(u"platform:"_s + key);
        // These properties hold all that render needs to repaint the chip, so it never goes back
        // to the options table.
        chip->setProperty("value", key);
        chip->setProperty("accent", QColor::fromRgba(option.color));
        chip->setProperty("platformIcon", int(option.icon));
        style::addClass(chip, u"feed-"_s + key);   // its platform's colour while chosen
        _chips << chip;
        flow->addWidget(chip);
    }
    body->addWidget(chips);

    auto *heading = new QHBoxLayout;
    heading->addWidget(studio_ui::heading(u"Viral Feeds & Top Posts"_s), 1);
    _count = growth_ui::text({}, u"label-md"_s);
    _count->setObjectName(u"itemCount"_s);
    heading->addWidget(_count);
    body->addLayout(heading);
    auto *list = new QWidget;
    _listLayout = new QVBoxLayout(list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(12);
    body->addWidget(list);
    body->addStretch(1);
    // Has to come after every widget above is made: render uses the button, the spinner, the count
    // and the list layout without checking them.
    render();
    // The field already holds a preset query, so the page opens with a search under way instead of
    // an empty list.
    _performSearch();
}

void ApifyContentExplorerPage::selectPlatform(const QString &key)
{
    // Stored first, because _performSearch hands _platform to the coroutine. Choosing the current
    // platform again simply repeats the search.
    _platform = key;
    _performSearch();
}

// Runs for the button, for Return and for a platform change. A query of nothing but spaces returns
// before any state changes, so the current list and a running search are left alone.
void ApifyContentExplorerPage::_performSearch()
{
    const QString query = _queryController->text().trimmed();
    if (query.isEmpty())
        return;
    // _items is kept while the new search runs; render hides it behind the spinner.
    _isLoading = true;
    _error.reset();
    render();
    // Raising _attempt numbers this search and outdates the one before in a single step. If search
    // 1 is still waiting when search 2 starts, its answer finds _attempt at 2 and is dropped.
    detached_task::runDetached(search(_platform, query, ++_attempt), u"ApifyContentExplorerPage::search"_s);
}

// The parameters are taken by value because the coroutine goes on after _performSearch has
// returned and its local query is gone.
QCoro::Task<> ApifyContentExplorerPage::search(QString platform, QString query, quint64 attempt)
{
    // The page can be closed during the wait. This pointer turns null then, so it has to be
    // checked before any member is touched again.
    QPointer self = this;
    // Read before the wait, while the page surely exists. A missing workspace id is sent as an
    // empty string.
    const QString workspaceId = _workspaceId.value_or(QString());
    std::optional<QList<ApifyFeedItem>> found;
    std::optional<QString> failure;
    try {
        QList<ApifyFeedItem> list = co_await ApifyService::searchTopFeeds(platform, query, workspaceId);
        found = std::move(list);
    } catch (...) {
        // Every exception ends up as a message for the page, so a failed fetch still reaches the
        // code below and the spinner goes away.
        failure = u"Failed to fetch feeds: "_s + error_text::sentence(std::current_exception());
    }
    // The null test has to come first, since the second test reads through the pointer. An
    // outdated search leaves _isLoading set, because the newer one is still running and will clear
    // it.
    if (!self || self->_attempt != attempt)
        co_return;
    _isLoading = false;
    // After a failure the earlier items stay in _items, though render shows the error in their
    // place. An empty answer does replace them.
    if (found)
        _items = *found;
    // On success failure is empty, so this line also clears the error.
    _error = failure;
    render();
}

void ApifyContentExplorerPage::_repurposePost(const ApifyFeedItem &item)
{
    growth_ui::openWizard(this, feed_explorer::repurposePrompt(_platform, item));
    // Said on the wizard the user now looks at: the navigator's top page once it is pushed.
    QWidget *shown = PageNavigator::of(this);
    // Without a navigator around the page, the notice appears on the page itself.
    showVSnackBar(shown ? shown : this, u"Viral feed content copied into AI Generator prompt!"_s);
}

// Redraws the chips, the button, the count and the list from the fields. It may run at any time,
// and must run after each change to _platform, _isLoading, _items or _error.
void ApifyContentExplorerPage::render()
{
    const AppColors colors = AppThemeContext::colors(this);
    for (QToolButton *chip : std::as_const(_chips)) {
        const bool selected = chip->property("value").toString() == _platform;
        const QColor accent = chip->property("accent").value<QColor>();
        const auto icon = static_cast<AppIcon>(chip->property("platformIcon").toInt());
        // A click may have toggled the chip by itself; setting every chip from _platform leaves
        // just the chosen one checked.
        chip->setChecked(selected);
        // The colour is part of the icon, so a chip that gains or loses the choice needs a new
        // icon.
        chip->setIcon(icons::icon(icon, selected ? accent : colors.textSecondary, 16));
    }
    // Only the button is blocked during a search. Return and the chips can still start another
    // one, which is why answers carry an attempt number.
    _searchButton->setEnabled(!_isLoading);
    // The label makes room for the spinner; the button's minimum width of 84 keeps it from
    // collapsing without text.
    _searchButton->setText(_isLoading ? QString() : u"Search"_s);
    _searchSpinner->setVisible(_isLoading);
    // Half of the spare space on each side: a button 84 wide with a spinner 16 wide puts it at x =
    // 34.
    _searchSpinner->move((_searchButton->width() - _searchSpinner->width()) / 2,
                         (_searchButton->height() - _searchSpinner->height()) / 2);
    _count->setText(u"%1 items"_s.arg(_items.size()));

    layout_utils::clearLayout(_listLayout);
    // The order of the cases matters: loading hides everything else, an error hides the items of
    // an earlier search, and the empty text shows only after a search that did not fail.
    if (_isLoading) {
        auto *spinner = new ProgressSpinner(28, 3.0, ColorRole::primary);
        spinner->setObjectName(u"feedSpinner"_s);
        _listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (_error) {
        auto *error = growth_ui::text(*_error, u"body-md text-error"_s);
        error->setObjectName(u"feedError"_s);
        error->setAlignment(Qt::AlignHCenter);
        _listLayout->addWidget(error);
    } else if (_items.isEmpty()) {
        auto *empty = growth_ui::text(u"No top feeds found. Try a different keyword."_s, u"body-md"_s);
        empty->setObjectName(u"feedEmpty"_s);
        empty->setAlignment(Qt::AlignHCenter);
        _listLayout->addWidget(empty);
    } else {
        for (const ApifyFeedItem &item : std::as_const(_items))
            _listLayout->addWidget(buildFeedCard(item));
    }
}

// Returns the card without a parent; adding it to _listLayout in render hands it to the list
// widget.
QWidget *ApifyContentExplorerPage::buildFeedCard(const ApifyFeedItem &item)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"feedCard"_s);
    auto *top = new QHBoxLayout;
    // The author's first letter stands in for a picture; an empty author leaves the circle blank.
    auto *avatar = new QLabel(item.author.isEmpty() ? QString() : item.author.left(1).toUpper(), card);
    avatar->setObjectName(u"avatarLetter"_s);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    style::addClass(avatar, u"feed-avatar"_s);
    top->addWidget(avatar);
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    who->addWidget(growth_ui::text(item.author, u"title-sm text-primary"_s, card));
    auto *platform = growth_ui::text(item.platform.toUpper(), u"caption"_s, card);
    platform->setObjectName(u"itemPlatform"_s);
    who->addWidget(platform);
    top->addLayout(who, 1);
    auto *likes = new TintBadge(u"🔥 "_s + feed_explorer::likesText(item.likes) + u" Likes"_s, ColorRole::success, 11);
    likes->setObjectName(u"likesPill"_s);
    top->addWidget(likes, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *text = new ClippedLabel(item.text, 4, card);
    text->setObjectName(u"postText"_s);
    column->addWidget(text);
    auto *actions = new QHBoxLayout;
    auto *repurpose = new QPushButton(u"Repurpose with AI"_s, card);
    repurpose->setObjectName(u"repurposeButton"_s);
    repurpose->setIcon(icons::icon(AppIcon::sparkles, AppThemeContext::colors(this).primary, 16));
    // The handler keeps its own copy of the item, since the reference points into _items, which
    // the next answer replaces.
    connect(repurpose, &QPushButton::clicked, this, [this, item] { _repurposePost(item); });
    actions->addWidget(repurpose);
    actions->addStretch(1);
    const QString link = item.link;
    auto *open = studio_ui::iconButton(AppIcon::link, u"Open post"_s, [this, link] { link_opener::openLink(this, link); });
    open->setObjectName(u"openLinkButton"_s);
    // A post whose link is not a web link keeps the button in place but disabled, so the handler
    // cannot be reached by a click.
    open->setEnabled(web_link::isWebLink(link));
    actions->addWidget(open);
    column->addLayout(actions);
    return card;
}

// Follows the same order as the feed page: the widgets first, then a render, then a first search
// with the preset query.
SemrushKeywordToolPage::SemrushKeywordToolPage(std::optional<QString> workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"SemrushKeywordToolPage"_s, {.title = u"Semrush SEO Demand Explorer"_s, .maxWidth = kFeedMaxWidth});
    auto *body = frame->body();
    QVBoxLayout *searchColumn = nullptr;
    auto *searchCard = studio_ui::card(&searchColumn, u"searchCard"_s);
    auto *row = new QHBoxLayout;
    row->addWidget(new IconView(AppIcon::globe, ColorRole::textTertiary, 18, searchCard));
    // Takes back the icon added just above to replace its theme role with the fixed accent. It
    // relies on the icon being the row's first item, so nothing may be inserted ahead of it.
    qobject_cast<IconView *>(row->itemAt(0)->widget())->setFixedColor(kSeoAccent);
    _queryController = searchField(u"queryField"_s, u"Enter keyword topic (e.g. saas marketing, reels)..."_s, searchCard);
    style::setClass(_queryController, u"bare"_s);
    _queryController->setText(u"ai content generator"_s);
    connect(_queryController, &QLineEdit::returnPressed, this, [this] { _search(); });
    row->addWidget(_queryController, 1);
    auto *go = new QToolButton(searchCard);
    go->setObjectName(u"searchArrow"_s);
    go->setToolTip(u"Search"_s);
    go->setAccessibleName(u"Search"_s);
    go->setAutoRaise(true);
    go->setIcon(icons::icon(AppIcon::send, kSeoAccent, 18));
    connect(go, &QToolButton::clicked, this, [this] { _search(); });
    row->addWidget(go);
    searchColumn->addLayout(row);
    body->addWidget(searchCard);

    auto *list = new QWidget;
    _listLayout = new QVBoxLayout(list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(12);
    body->addWidget(list);
    body->addStretch(1);
    render();
    _search();
}

// Unlike the feed page, this one leaves _error as it was while loading: render shows only the
// spinner then, and lookUp overwrites the error when it ends.
void SemrushKeywordToolPage::_search()
{
    const QString query = _queryController->text().trimmed();
    if (query.isEmpty())
        return;
    _isLoading = true;
    render();
    // The new number outdates any lookup still waiting, so a slow early answer cannot replace a
    // later one.
    detached_task::runDetached(lookUp(query, ++_attempt), u"SemrushKeywordToolPage::lookUp"_s);
}

// Works as the feed page's search does: copied parameters, a guarded page pointer over the wait,
// and fields written only by the latest attempt.
QCoro::Task<> SemrushKeywordToolPage::lookUp(QString query, quint64 attempt)
{
    QPointer self = this;
    const QString workspaceId = _workspaceId.value_or(QString());
    std::optional<QList<SemrushKeyword>> found;
    std::optional<QString> failure;
    try {
        QList<SemrushKeyword> list = co_await SemrushService::getKeywords(query, workspaceId);
        found = std::move(list);
    } catch (...) {
        failure = u"Keyword lookup failed: "_s + error_text::sentence(std::current_exception());
    }
    // Past this point the page exists and this is its latest lookup, so the members may be
    // written.
    if (!self || self->_attempt != attempt)
        co_return;
    _isLoading = false;
    // A failed lookup keeps the earlier keywords, and render goes on showing them below the error.
    if (found)
        _keywords = *found;
    _error = failure;
    render();
}

void SemrushKeywordToolPage::_generatePost(const SemrushKeyword &keyword)
{
    growth_ui::openWizard(this, feed_explorer::keywordPrompt(keyword));
}

// An error and older cards can appear together here, so the cases are not exclusive as they are on
// the feed page: only loading hides everything else.
void SemrushKeywordToolPage::render()
{
    layout_utils::clearLayout(_listLayout);
    if (_isLoading) {
        auto *spinner = new ProgressSpinner(28, 3.0, ColorRole::primary);
        spinner->setObjectName(u"keywordSpinner"_s);
        _listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        return;
    }
    if (_error) {
        // The added sentence tells the user that the cards do not answer the query that just
        // failed; with no cards there is nothing to explain.
        const QString text = _keywords.isEmpty() ? *_error : *_error + u" The cards below are from the last lookup."_s;
        // The empty title makes errorCard set the message beside the icon instead of below a
        // heading.
        _listLayout->addWidget(growth_ui::errorCard(u"keywordError"_s, {}, text));
    }
    if (_keywords.isEmpty()) {
        // "No data" is said only when the lookup worked; after a failure the error card already
        // explains the empty list.
        if (!_error) {
            auto *empty = growth_ui::text(u"No SEO search demand data found."_s, u"body-md"_s);
            empty->setObjectName(u"keywordEmpty"_s);
            empty->setAlignment(Qt::AlignHCenter);
            _listLayout->addWidget(empty);
        }
        return;
    }
    for (const SemrushKeyword &keyword : std::as_const(_keywords))
        _listLayout->addWidget(buildKeywordCard(keyword));
}

QWidget *SemrushKeywordToolPage::buildKeywordCard(const SemrushKeyword &keyword)
{
    const AppColors colors = AppThemeContext::colors(this);
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"keywordCard"_s);
    auto *top = new QHBoxLayout;
    top->addWidget(growth_ui::text(keyword.keyword, u"title-md text-primary"_s, card), 1);
    auto *intent = new QLabel(keyword.intent, card);
    intent->setObjectName(u"intentBadge"_s);
    style::addClass(intent, u"seo-intent"_s);
    top->addWidget(intent, 0, Qt::AlignTop);
    if (keyword.sample)
        top->addWidget(growth_ui::sampleBadge(card), 0, Qt::AlignTop);
    column->addLayout(top);

    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(8);
    // Builds one metric box and adds it to the row. It captures the two pointers by value and is
    // called only within this method.
    const auto pill = [card, metrics](const QString &value, AppIcon icon, const QColor &color, const QString &label,
                                      const QString &objectName) {
        auto *frame = new QFrame(card);
        frame->setObjectName(objectName);
        style::setClass(frame, u"surface radius-sm"_s);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(10, 8, 10, 8);
        inner->setSpacing(2);
        auto *valueRow = new QHBoxLayout;
        auto *valueLabel = growth_ui::text(value, u"body-md-medium"_s, frame);
        valueLabel->setObjectName(u"metricValue"_s);
        valueRow->addWidget(valueLabel, 1);
        auto *iconView = new IconView(icon, ColorRole::info, 14, frame);
        // Replaces the info role given to the constructor, so each metric has its own colour.
        iconView->setFixedColor(color);
        iconView->setObjectName(u"metricIcon"_s);
        iconView->setProperty("color", color);
        valueRow->addWidget(iconView);
        inner->addLayout(valueRow);
        auto *caption = growth_ui::text(label, u"caption"_s, frame);
        caption->setWordWrap(false);
        // The caption's width no longer counts towards the box's minimum, so a long caption cannot
        // widen one box or the whole card. It is cut off instead, as wrapping is off too.
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        inner->addWidget(caption);
        // Equal stretch lets the three boxes share the row's width.
        metrics->addWidget(frame, 1);
    };
    pill(QString::number(keyword.searchVolume), AppIcon::search, colors.info, u"Monthly Searches"_s, u"volumePill"_s);
    // Exactly 60 still counts as success; 61 is the first value shown in the warning colour.
    pill(QString::number(keyword.keywordDifficulty) + u"%"_s, AppIcon::diagnostics,
         keyword.keywordDifficulty > 60 ? colors.warning : colors.success, u"Difficulty"_s, u"difficultyPill"_s);
    // Two decimals in all cases, so 1.5 reads "$1.50".
    pill(u"$"_s + QString::number(keyword.cpc, 'f', 2), AppIcon::star, colors.secondary, u"CPC"_s, u"cpcPill"_s);
    column->addLayout(metrics);

    // Without questions the whole block is left out, heading included.
    if (!keyword.relatedQuestions.isEmpty()) {
        auto *questions = new QWidget(card);
        questions->setObjectName(u"questionsBlock"_s);
        auto *block = new QVBoxLayout(questions);
        block->setContentsMargins(0, 0, 0, 0);
        block->addWidget(growth_ui::text(u"Target Search Questions:"_s, u"label-md"_s, questions));
        // Made without a parent; block->addLayout below takes it over, and its chips then become
        // children of the questions widget.
        auto *flow = new FlowLayout(nullptr, 6, 6);
        for (const QString &question : keyword.relatedQuestions) {
            auto *chip = new TintBadge(question, ColorRole::textSecondary, 11);
            flow->addWidget(chip);
        }
        block->addLayout(flow);
        column->addWidget(questions);
    }
    auto *generate = new QPushButton(u"Generate SEO Grounded Post"_s, card);
    generate->setObjectName(u"generatePostButton"_s);
    generate->setIcon(icons::icon(AppIcon::sparkles, Qt::white, 16));
    style::setClass(generate, u"primary seo-fill"_s);
    // Keeps a copy of the keyword, because the next lookup can replace the list this reference
    // points into.
    connect(generate, &QPushButton::clicked, this, [this, keyword] { _generatePost(keyword); });
    column->addWidget(generate);
    return card;
}
