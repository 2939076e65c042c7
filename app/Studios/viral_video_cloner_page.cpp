/*
 * Builds a scrolling form page that turns a reference video link or script plus a set of answers
 * into a backend request and shows the outcome under the form. Member fields hold the form's
 * state: handlers change them, then refresh() redraws the controls from them. The area below the
 * form works likewise: refreshBelow() empties it and rebuilds an error box, a loading card or the
 * results from the error, busy flag and result object. _generateRemake() drives both across an
 * asynchronous call, so code that changes this state must call the matching redraw afterwards.
 */
#include "Studios/viral_video_cloner_page.h"

#include "Components/long_form_common.h"
#include "Platform/media_backend.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/workspace_context_service.h"
#include "Studios/remake_error_box.h"
#include "Components/studio_widgets.h"
#include "Studios/viral_remake.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "engine/identity_client.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Length of the fade for whole blocks, the loading card and the results; the rotating message
// inside the loading card has its own, slightly longer fade.
constexpr int kFadeMs = 350;
constexpr int kMessageFadeMs = 400;
// Shared by choiceCard(), which fixes a card to this height, and VideoTypeGrid, which computes its
// rows from it. The two must agree or the cards would not fill their cells.
constexpr int kCardHeight = 88;
constexpr int kGridGap = 10;

// Plain text format keeps Qt from guessing at rich text, so characters such as "<" in a string are
// shown as typed. Wrapping is on unless the caller turns it off, which lets long sentences follow
// the width of the column.
QLabel *clonerLabel(const QString &text, const QString &classes, QWidget *parent = nullptr, bool wrap = true)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    style::setClass(l, classes);
    l->setWordWrap(wrap);
    return l;
}

// Runs an opacity effect from 0 to 1 on the widget. Effect and animation are both children of the
// widget, so deleting it in mid-fade, as refreshBelow() may do, takes them along.
void fadeIn(QWidget *widget, int ms)
{
    // Leaving before the effect is installed keeps the widget fully opaque; with the effect set
    // and no animation to raise it, the widget would stay invisible.
    if (animations::reducedMotion())
        return;
    auto *effect = new QGraphicsOpacityEffect(widget);
    // Starts transparent at once, so the widget isn't painted at full strength before the
    // animation's first step.
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes once the fade ends, so the text renders crisply again.
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// A pill or chip of a choice group; its value is kept as a property for the redraw.
QPushButton *choicePill(const viral_remake::Option &option, const QString &group, bool withIcon, QWidget *parent)
{
    auto *pill = new QPushButton(option.label, parent);
    pill->setObjectName(u"choice_"_s + group);
    // refresh() recognises choice buttons by a non-empty "group" and compares "value" with
    // choice(group). The group string must therefore be one that choice() and setChoice() know, or
    // the pill can never show as selected.
    pill->setProperty("group", group);
    pill->setProperty("value", option.value);
    pill->setAccessibleName(option.label);
    pill->setCheckable(true);
    pill->setCursor(Qt::PointingHandCursor);
    style::setClass(pill, u"chip"_s);
    if (withIcon)
    {
        pill->setIcon(icons::icon(option.icon, ColorRole::textSecondary));
        pill->setIconSize(QSize(16, 16));
    }
    return pill;
}

// A video type card: icon and title on one line, the description under it.
QPushButton *choiceCard(const viral_remake::Option &option, QWidget *parent)
{
    auto *card = new QPushButton(parent);
    // The group is fixed here, unlike in choicePill(), because this layout with title and
    // description serves the video types alone.
    card->setObjectName(u"choice_video_type"_s);
    card->setProperty("group", u"video_type"_s);
    card->setProperty("value", option.value);
    // The button itself has no text, as the title is a child label, so assistive tools need the
    // name set explicitly.
    card->setAccessibleName(option.label);
    card->setCheckable(true);
    card->setCursor(Qt::PointingHandCursor);
    card->setFixedHeight(kCardHeight);
    card->setMinimumWidth(0);
    // The horizontal size hint is ignored because VideoTypeGrid sets each card's geometry itself;
    // a long title is clipped instead of widening the card.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    style::setClass(card, u"remake-type-card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *icon = new IconView(option.icon, ColorRole::textSecondary, 18, card);
    // refresh() finds the icon by this name, and the title by "choiceTitle", to recolour them when
    // the selection changes. Renaming either one silently stops that recolouring.
    icon->setObjectName(u"choiceIcon"_s);
    head->addWidget(icon);
    auto *title = new ClippedLabel(option.label, 1, card);
    title->setObjectName(u"choiceTitle"_s);
    style::setClass(title, u"body-md-medium"_s);
    head->addWidget(title, 1);
    column->addLayout(head);
    auto *description = new ClippedLabel(option.description, 2, card);
    style::setClass(description, u"body-sm"_s);
    column->addWidget(description, 1);
    // The icon and labels lie on top of the button and would otherwise be the target of the mouse.
    // This has to run after the last child is added, since it marks just the children that exist
    // at this point.
    for (auto *child : card->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

// The video type cards: three columns when the grid is at least 600 px wide, else two, each
// card 88 px high with 10 px between them. The grid places them itself and asks for the height
// its rows need at its width.
class VideoTypeGrid final : public QWidget {
public:
    explicit VideoTypeGrid(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"videoTypeGrid"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The number of rows depends on the width, so the layout has to ask heightForWidth()
        // instead of relying on one fixed size hint.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Cards must already be children of the grid, because this records them for placement without
    // reparenting. The order of the calls is the reading order, left to right and then down.
    void addCard(QWidget *card)
    {
        _cards.append(card);
        updateGeometry();
    }
    static int columnsFor(int width) { return width >= 600 ? 3 : 2; }
    int heightForWidth(int width) const override
    {
        const int columns = columnsFor(width);
        // Rounds up so that a partly filled last row counts. Seven cards at 600 px give (7 + 2) /
        // 3 = 3 rows and 3 * 88 + 2 * 10 = 284 px; with no cards the row count is 0, and qMax
        // keeps the gap term from going negative.
        const int rows = int((_cards.size() + columns - 1) / columns);
        return rows * cardHeight() + qMax(0, rows - 1) * kGridGap;
    }
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override { return QSize(600, heightForWidth(600)); }
    // Uses the current width, so a narrow two-column grid asks for its taller height; qMax guards
    // against a width of 0 before the first layout.
    QSize minimumSizeHint() const override { return QSize(200, heightForWidth(qMax(1, width()))); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // A taller section above (the script field) must not take its height from the rows.
        setMinimumHeight(heightForWidth(width()));
        // Must use the same column rule as heightForWidth(), or the last row could fall outside
        // the widget. At 600 px there are three columns of (600 - 20) / 3 = 193 px; at 599 px
        // there are two of (599 - 10) / 2 = 294 px. Integer division may leave a pixel or two
        // unused at the right edge.
        const int columns = columnsFor(width());
        const int cardWidth = (width() - (columns - 1) * kGridGap) / columns;
        const int height = cardHeight();
        for (int i = 0; i < _cards.size(); ++i)
            _cards[i]->setGeometry((i % columns) * (cardWidth + kGridGap), (i / columns) * (height + kGridGap),
                                   cardWidth, height);
    }

private:
    // 88 px, unless the theme's sheet asks more of a card (its minimum wins over the fixed height).
    int cardHeight() const { return _cards.isEmpty() ? kCardHeight : qMax(kCardHeight, _cards.first()->minimumHeight()); }

    QList<QWidget *> _cards;
};

} // namespace

// The order matters: the section builders create the fields, pills and submit button that
// refresh() dereferences without null checks, so refresh() comes last. It searches _column for
// buttons, which is why the sections have to be inside that widget by then.
ViralVideoClonerPage::ViralVideoClonerPage(QString workspaceId, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"ViralVideoClonerPage"_s,
                                {.title = u"Remake Viral Video Studio"_s, .body = PageFrame::Body::fixed});
    frame->setBackHandler([this] { animations::safePop(this); });
    _loadingTimer = new QTimer(this);
    _loadingTimer->setInterval(loadingStepMs);
    // The tick advances the message even when no label is shown. The modulo wraps the index, so
    // with four messages 3 is followed by 0. The check on _loadingText matters because
    // refreshBelow() sets it to null whenever it discards the loading card.
    connect(_loadingTimer, &QTimer::timeout, this, [this] {
        _loadingMessageIndex = (_loadingMessageIndex + 1) % int(viral_remake::loadingMessages().size());
        if (_loadingText) {
            _loadingText->setText(viral_remake::loadingMessages().at(_loadingMessageIndex));
            fadeIn(_loadingText, kMessageFadeMs);
        }
    });

    QVBoxLayout *outer = frame->body();
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"remakeScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(16, 8, 16, 40);
    _column = new QWidget(content);
    _column->setObjectName(u"remakeColumn"_s);
    auto *column = new QVBoxLayout(_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(_buildHeaderCard());
    column->addWidget(_buildInputSection());
    column->addWidget(_buildQuestionsSection());
    column->addWidget(_buildSubmitButton());
    // Kept as a separate nested layout so that refreshBelow() can empty it completely without
    // touching the form sections above it.
    _below = new QVBoxLayout;
    _below->setSpacing(18);
    column->addLayout(_below);
    // Takes up spare height, so that a short form stays at the top instead of having its sections
    // spread over the window.
    column->addStretch(1);
    // Centred between stretches rather than by alignment: an aligned item's height is worked
    // out at the whole row's width, so a capped column would get less height than it needs.
    centre->addStretch(0);
    centre->addWidget(_column, 1);
    centre->addStretch(0);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    applyWidthCap();
    refresh();
}

// Stops the message timer and any playing audio before the members they work with are destroyed.
ViralVideoClonerPage::~ViralVideoClonerPage()
{
    _stopLoadingCycle();
    if (_player)
        _player->stop();
}

QWidget *ViralVideoClonerPage::_buildHeaderCard()
{
    auto *card = new QFrame(this);
    card->setObjectName(u"remakeHeaderCard"_s);
    style::setClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    auto *tile = new QLabel(card);
    tile->setObjectName(u"remakeHeaderTile"_s);
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(AppIcon::user, Qt::white, 26));
    style::setClass(tile, u"remake-header-tile"_s);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(clonerLabel(u"Viral Video Cloner Studio"_s, u"title-md"_s, card));
    texts->addWidget(clonerLabel(u"Deconstruct the exact psychological rhythm, cut velocity, and hook retention curve of "
                           "proven viral videos—re-engineered 1:1 for your specific product, video style, and audience."_s,
                           u"body-md"_s, card));
    row->addLayout(texts, 1);
    return card;
}

// The selected argument sets just the initial state. After a click the button has toggled itself,
// and _setSourceTab() leads to refresh(), which sets both pills from _sourceTab; clicking the
// active pill therefore leaves it checked.
QPushButton *ViralVideoClonerPage::_buildTabPill(bool selected, const QString &text, int tab)
{
    auto *pill = new QPushButton(text);
    pill->setObjectName(tab == 0 ? u"linkTabPill"_s : u"scriptTabPill"_s);
    pill->setCheckable(true);
    pill->setChecked(selected);
    pill->setCursor(Qt::PointingHandCursor);
    style::setClass(pill, u"chip"_s);
    connect(pill, &QPushButton::clicked, this, [this, tab] { _setSourceTab(tab); });
    return pill;
}

QWidget *ViralVideoClonerPage::_buildInputSection()
{
    auto *section = new QFrame(this);
    section->setObjectName(u"remakeInputSection"_s);
    style::setClass(section, u"card"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(clonerLabel(u"1. Reference Video Source"_s, u"title-sm"_s, section), 1);
    _linkPill = _buildTabPill(_sourceTab == 0, u"Video Link"_s, 0);
    _scriptPill = _buildTabPill(_sourceTab == 1, u"Paste Script"_s, 1);
    head->addWidget(_linkPill);
    head->addWidget(_scriptPill);
    column->addLayout(head);

    // One factory serves both fields. The button doesn't say which field it belongs to:
    // _pasteFromClipboard() decides by _sourceTab, which works because just the active tab's
    // field, with its button, is visible.
    const auto pasteButton = [this](const QString &tooltip, QWidget *parent) {
        auto *paste = new QToolButton(parent);
        paste->setObjectName(u"pasteButton"_s);
        paste->setToolTip(tooltip);
        paste->setAccessibleName(tooltip);
        paste->setAutoRaise(true);
        paste->setIcon(icons::icon(AppIcon::contentPaste, ColorRole::primary));
        paste->setIconSize(QSize(18, 18));
        connect(paste, &QToolButton::clicked, this,
                [this] { detached_task::runDetached(_pasteFromClipboard(), u"ViralVideoCloner.paste"_s); });
        return paste;
    };
    auto *linkTrail = new QWidget;
    auto *linkRow = new QHBoxLayout(linkTrail);
    linkRow->setContentsMargins(0, 0, 0, 0);
    linkRow->setSpacing(2);
    auto *clear = new QToolButton(linkTrail);
    clear->setObjectName(u"clearLinkButton"_s);
    clear->setToolTip(u"Clear link"_s);
    clear->setAccessibleName(u"Clear link"_s);
    clear->setAutoRaise(true);
    clear->setIcon(icons::icon(AppIcon::close, ColorRole::textTertiary));
    clear->setIconSize(QSize(16, 16));
    // _linkController doesn't exist yet when this connection is made. The lambda captures the page
    // and reads the member on the click, by which time the field has been created.
    connect(clear, &QToolButton::clicked, this, [this] { _linkController->clear(); });
    _linkClear = clear;
    linkRow->addWidget(clear);
    linkRow->addWidget(pasteButton(u"Paste link"_s, linkTrail));
    _linkController = new VField(VFieldOptions{}
                                     .withLabel(u"Paste TikTok, Reels, or YouTube Shorts link…"_s)
                                     .withIcon(AppIcon::link)
                                     .withSuffix(linkTrail));
    _linkController->setObjectName(u"linkField"_s);
    // Each edit runs refresh(), which here matters for the clear button: it is shown only while
    // the link field has text.
    connect(_linkController, &VField::textChanged, this, [this] { refresh(); });

    auto *scriptTrail = new QWidget;
    auto *scriptRow = new QHBoxLayout(scriptTrail);
    scriptRow->setContentsMargins(0, 0, 0, 0);
    scriptRow->addWidget(pasteButton(u"Paste text"_s, scriptTrail), 0, Qt::AlignTop);
    _scriptController = new VField(VFieldOptions{}
                                       .withLabel(u"Paste reference video script, captions, or description of what "
                                                  "happened…"_s)
                                       .withMaxLines(4)
                                       .withMinLines(3)
                                       .withSuffix(scriptTrail));
    _scriptController->setObjectName(u"scriptField"_s);
    connect(_scriptController, &VField::textChanged, this, [this] { refresh(); });
    // Both fields live in one host and are shown or hidden, not created anew, so text typed under
    // one tab survives a switch to the other.
    _sourceHost = new QWidget(section);
    auto *source = new QVBoxLayout(_sourceHost);
    source->setContentsMargins(0, 0, 0, 0);
    source->addWidget(_linkController);
    source->addWidget(_scriptController);
    column->addWidget(_sourceHost);

    column->addWidget(clonerLabel(u"Or pick a proven viral template:"_s, u"body-sm"_s, section));
    auto *chips = new QWidget(section);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const auto &presets = viral_remake::presets();
    for (int i = 0; i < presets.size(); ++i) {
        auto *chip = new QPushButton(presets[i].name, chips);
        chip->setObjectName(u"presetChip"_s);
        chip->setAccessibleName(presets[i].name);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(icons::icon(AppIcon::sparkles, ColorRole::primary));
        chip->setIconSize(QSize(14, 14));
        style::setClass(chip, u"chip"_s);
        // The chip keeps the index, not the preset, so _applyPreset() must look it up in the same
        // list in the same order.
        connect(chip, &QPushButton::clicked, this, [this, i] { _applyPreset(i); });
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return section;
}

QWidget *ViralVideoClonerPage::choiceGroup(const QString &title, QWidget *control)
{
    auto *group = new QWidget;
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(clonerLabel(title, u"clonerLabel-md"_s, group));
    column->addWidget(control);
    return group;
}

// Makes chips that fill the given field when clicked. The field must exist before this is called,
// since the pointer is captured by value. The name is the key by which refresh() finds the chips
// again to highlight the one that matches the field.
QWidget *ViralVideoClonerPage::suggestionRow(const QStringList &suggestions, VField *field, const QString &name)
{
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &suggestion : suggestions) {
        auto *chip = new QPushButton(suggestion, chips);
        chip->setObjectName(name);
        // The raw suggestion is stored apart from the button text, so the highlight in refresh()
        // compares against the exact string that a click puts into the field.
        chip->setProperty("suggestion", suggestion);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        style::setClass(chip, u"chip"_s);
        // The chip's sheet measures its label without the "&" it draws: clipped at both ends.
        literal_text::keepWholeAsPolished(chip);
        connect(chip, &QPushButton::clicked, this, [field, suggestion] { field->setText(suggestion); });
        flow->addWidget(chip);
    }
    return chips;
}

QWidget *ViralVideoClonerPage::_buildQuestionsSection()
{
    auto *section = new QFrame(this);
    section->setObjectName(u"remakeQuestionsSection"_s);
    style::setClass(section, u"card"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(16);
    column->addWidget(clonerLabel(u"2. Video Customization & Production Questions"_s, u"title-sm"_s, section));

    auto *grid = new VideoTypeGrid(section);
    for (const auto &option : viral_remake::videoTypes()) {
        auto *card = choiceCard(option, grid);
        grid->addCard(card);
        // The value is copied into the lambda, because the loop's reference to the option is not
        // valid when a click arrives later.
        connect(card, &QPushButton::clicked, this, [this, value = option.value] { setChoice(u"video_type"_s, value); });
    }
    column->addWidget(choiceGroup(u"Video Production Format (Type)"_s, grid));

    // Builds a wrapping row of pills for one group. The group name ties together the pill's
    // property, setChoice() and choice(), so a new group needs a branch in both of those methods;
    // one with icons also needs its list added to the icon lookup in refresh().
    const auto pillRow = [this, section](const QList<viral_remake::Option> &options, const QString &group, bool icons) {
        auto *host = new QWidget(section);
        auto *flow = new FlowLayout(host, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const auto &option : options) {
            auto *pill = choicePill(option, group, icons, host);
            connect(pill, &QPushButton::clicked, this, [this, group, value = option.value] { setChoice(group, value); });
            flow->addWidget(pill);
        }
        return host;
    };
    column->addWidget(choiceGroup(u"Target Duration & Pacing"_s, pillRow(viral_remake::durations(), u"target_duration"_s, true)));

    // Makes a single answer field. Its edits run refresh() so that a suggestion chip lights up or
    // goes dark as the user types.
    const auto question = [this](const QString &hint, AppIcon icon, const QString &name) {
        auto *field = new VField(VFieldOptions{}.withLabel(hint).withIcon(icon).withEnableDictation(true));
        field->setObjectName(name);
        connect(field, &VField::textChanged, this, [this] { refresh(); });
        return field;
    };
    _nicheController = question(u"e.g. Fitness & Fat Loss, AI SaaS, Real Estate…"_s, AppIcon::folder, u"nicheField"_s);
    auto *niche = new QWidget(section);
    auto *nicheColumn = new QVBoxLayout(niche);
    nicheColumn->setContentsMargins(0, 0, 0, 0);
    nicheColumn->addWidget(_nicheController);
    nicheColumn->addWidget(suggestionRow(viral_remake::nicheSuggestions(), _nicheController, u"nicheSuggestion"_s));
    column->addWidget(choiceGroup(u"Target Niche / Industry"_s, niche));

    _topicController = question(u"e.g. 15-min dumbbell routine, AI lead generation scraper, minimal wallet…"_s,
                                AppIcon::star, u"topicField"_s);
    column->addWidget(choiceGroup(u"Target Product or Specific Topic to Feature"_s, _topicController));

    _audienceController = question(u"e.g. Early-stage founders, busy moms, college students…"_s, AppIcon::user,
                                   u"audienceField"_s);
    auto *audience = new QWidget(section);
    auto *audienceColumn = new QVBoxLayout(audience);
    audienceColumn->setContentsMargins(0, 0, 0, 0);
    audienceColumn->addWidget(_audienceController);
    audienceColumn->addWidget(
        suggestionRow(viral_remake::audienceSuggestions(), _audienceController, u"audienceSuggestion"_s));
    column->addWidget(choiceGroup(u"Target Audience Persona"_s, audience));

    _painPointController = question(u"e.g. Wasting 4 hours a day on manual spreadsheets, shoulder pain on bench "
                                    "press…"_s,
                                    AppIcon::warning, u"painPointField"_s);
    column->addWidget(choiceGroup(u"Core Bottleneck / Pain Point Solved"_s, _painPointController));
    column->addWidget(choiceGroup(u"Hook Strategy Archetype"_s, pillRow(viral_remake::hookStrategies(), u"hook_strategy"_s, true)));
    column->addWidget(choiceGroup(u"Call-to-Action (CTA) Goal"_s, pillRow(viral_remake::ctaGoals(), u"cta_goal"_s, true)));
    column->addWidget(choiceGroup(u"Audio & Music Vibe"_s, pillRow(viral_remake::audioVibes(), u"audio_vibe"_s, true)));
    column->addWidget(choiceGroup(u"Platform"_s, pillRow(viral_remake::platforms(), u"target_platform"_s, false)));
    return section;
}

QWidget *ViralVideoClonerPage::_buildSubmitButton()
{
    // The click starts the coroutine detached from the button. Repeated clicks during a request
    // are harmless to the state, as _generateRemake() returns at once while _isGenerating is set.
    _submit = new GradientButton(u"Remake Viral Video Blueprint"_s, [this] {
        detached_task::runDetached(_generateRemake(), u"ViralVideoCloner.generate"_s);
    }, this);
    _submit->setObjectName(u"remakeSubmitButton"_s);
    return _submit;
}

QWidget *ViralVideoClonerPage::_buildLoadingAnimation()
{
    auto *card = new QFrame;
    card->setObjectName(u"remakeLoadingCard"_s);
    style::setClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(12);
    column->addWidget(new ProgressSpinner(44, 3.5, ColorRole::accent, card), 0, Qt::AlignHCenter);
    // Reads the current index instead of assuming 0, so a card rebuilt in the middle of a request
    // continues with the message that was showing. The label is remembered for the timer, which
    // changes its text in place.
    _loadingText = clonerLabel(viral_remake::loadingMessages().at(_loadingMessageIndex), u"body-md-medium"_s, card);
    _loadingText->setObjectName(u"loadingMessage"_s);
    _loadingText->setAlignment(Qt::AlignCenter);
    column->addWidget(_loadingText);
    auto *caption = clonerLabel(u"Calibrating B-roll prompts, cut velocity & retention curve…"_s, u"body-sm"_s, card);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    fadeIn(card, kFadeMs);
    return card;
}

void ViralVideoClonerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidthCap();
    refresh();
}

// Limits the width of the form column by breakpoint, so lines don't grow too long on large
// windows: on a desktop page 1400 px wide the column stops at 1060 px and the rest becomes side
// margin. QWIDGETSIZE_MAX is Qt's value for no limit and applies to mobile.
void ViralVideoClonerPage::applyWidthCap()
{
    int cap = QWIDGETSIZE_MAX;
    switch (ResponsiveContext::of(this).bp()) {
    case Breakpoint::mobile:
        break;
    case Breakpoint::tablet:
        cap = 780;
        break;
    case Breakpoint::laptop:
        cap = 920;
        break;
    case Breakpoint::desktop:
        cap = 1060;
        break;
    }
    _column->setMaximumWidth(cap);
    _column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ViralVideoClonerPage::_setSourceTab(int tab)
{
    _sourceTab = tab;
    refresh();
}

// Stores the value for one group and redraws. An unknown group changes nothing. The redraw also
// undoes the button's own toggle: clicking a pill that is already selected unchecks it, and
// refresh() checks it again, so a choice can't be cleared by a second click.
void ViralVideoClonerPage::setChoice(const QString &group, const QString &value)
{
    if (group == u"video_type")
        _videoType = value;
    else if (group == u"target_duration")
        _targetDuration = value;
    else if (group == u"hook_strategy")
        _hookStrategy = value;
    else if (group == u"cta_goal")
        _ctaGoal = value;
    else if (group == u"audio_vibe")
        _audioVibe = value;
    else if (group == u"target_platform")
        _targetPlatform = value;
    refresh();
}

// Counterpart of setChoice() for reading. An unknown group yields an empty string, which matches
// no button that carries a non-empty value.
QString ViralVideoClonerPage::choice(const QString &group) const
{
    if (group == u"video_type")
        return _videoType;
    if (group == u"target_duration")
        return _targetDuration;
    if (group == u"hook_strategy")
        return _hookStrategy;
    if (group == u"cta_goal")
        return _ctaGoal;
    if (group == u"audio_vibe")
        return _audioVibe;
    if (group == u"target_platform")
        return _targetPlatform;
    return {};
}

// Brings the form controls in line with the members. It can run on every keystroke and resize, so
// it changes existing widgets and creates none. It doesn't touch the area below the form; that is
// the task of refreshBelow(), which is costlier and restarts fades.
void ViralVideoClonerPage::refresh()
{
    _linkPill->setChecked(_sourceTab == 0);
    _scriptPill->setChecked(_sourceTab == 1);
    _linkController->setVisible(_sourceTab == 0);
    _scriptController->setVisible(_sourceTab == 1);
    _linkClear->setVisible(!_linkController->text().isEmpty());

    // The search covers all buttons in the column, including tab pills, preset chips and whatever
    // sits in the area below. Those without a "group" property are passed over.
    for (auto *button : _column->findChildren<QPushButton *>()) {
        const auto group = button->property("group").toString();
        if (group.isEmpty())
            continue;
        const bool selected = choice(group) == button->property("value").toString();
        button->setChecked(selected);
        // Video type cards draw their icon and title with child widgets, so these are recoloured
        // directly; the other groups use the button's own icon. Platform pills have no icon and
        // need just the checked state set above.
        if (group == u"video_type") {
            if (auto *icon = button->findChild<IconView *>(u"choiceIcon"_s))
                icon->setRole(selected ? ColorRole::primary : ColorRole::textSecondary);
            if (auto *title = button->findChild<QLabel *>(u"choiceTitle"_s))
                style::setClass(title, selected ? u"body-md-medium text-accent"_s : u"body-md-medium"_s);
        }
        else if (!button->icon().isNull()) {
            for (const auto &options : {viral_remake::durations(), viral_remake::hookStrategies(),
                                        viral_remake::ctaGoals(), viral_remake::audioVibes()})
                for (const auto &option : options)
                    if (option.value == button->property("value").toString() && button->property("selected") != selected)
                        button->setIcon(icons::icon(option.icon, selected ? ColorRole::primary : ColorRole::textSecondary));
            // Remembers the state the icon was last drawn for, so typing doesn't rebuild icons. On
            // the first pass the property is unset and differs from both true and false, so each
            // icon gets its proper colour once.
            button->setProperty("selected", selected);
        }
    }
    const auto highlight = [this](const QString &name, VField *field) {
        // Trimming and lower-casing make the match tolerant: " ai saas " typed by hand still
        // highlights a chip reading "AI SaaS". Text that merely contains a suggestion doesn't
        // match.
        const auto typed = field->text().trimmed().toLower();
        for (auto *chip : _column->findChildren<QPushButton *>(name))
            chip->setChecked(chip->property("suggestion").toString().toLower() == typed);
    };
    highlight(u"nicheSuggestion"_s, _nicheController);
    highlight(u"audienceSuggestion"_s, _audienceController);

    _submit->setLoading(_isGenerating, u"Deconstructing & Remaking Viral Video…"_s);
}

void ViralVideoClonerPage::refreshBelow()
{
    // These members point to widgets that clearLayout() is about to remove. They are reset first
    // so that no later code, the message timer above all, can reach a discarded widget.
    _loadingText = nullptr;
    _sceneCopyButtons.clear();
    _brollCopyButtons.clear();
    _hookCopyButtons.clear();
    _saveIcon = nullptr;
    _voiceoverCard = nullptr;
    studio_ui::clearLayout(_below);
    if (_errorText) {
        // The optional being set is what signals an error; an empty message still shows the box,
        // with a general text in its place.
        auto *box = new RemakeErrorBox(_errorText->isEmpty() ? u"An error occurred."_s : *_errorText);
        _below->addWidget(box);
    }
    if (_isGenerating)
        _below->addWidget(_buildLoadingAnimation());
    // An error and a result can appear together: a refused submission leaves the previous result
    // in place, so the box is shown above it. During a request the result stays hidden.
    if (_remakeResult && !_isGenerating) {
        auto *results = _buildResultsSection();
        _below->addWidget(results);
        fadeIn(results, kFadeMs);
    }
}

void ViralVideoClonerPage::_startLoadingCycle()
{
    // Has to happen before refreshBelow() builds the loading card, which takes its first message
    // from this index.
    _loadingMessageIndex = 0;
    _loadingTimer->stop();
    _loadingTimer->start();
}

void ViralVideoClonerPage::_stopLoadingCycle()
{
    if (_loadingTimer)
        _loadingTimer->stop();
}

// Copies a preset into the form. Both link and script are filled, so the selected tab can stay as
// it is. The pain point, audio vibe and platform keep what the user chose.
void ViralVideoClonerPage::_applyPreset(int index)
{
    const auto &presets = viral_remake::presets();
    if (index < 0 || index >= presets.size())
        return;
    const auto &preset = presets[index];
    // Each changed text can trigger refresh() while the choices below still hold their old values.
    // That is only a passing state, corrected by the explicit refresh() once all members are set.
    _linkController->setText(preset.link);
    _scriptController->setText(preset.script);
    _nicheController->setText(preset.niche);
    _topicController->setText(preset.topic);
    _audienceController->setText(preset.audience);
    _targetTone = preset.tone;
    _videoType = preset.videoType;
    _targetDuration = preset.duration;
    _hookStrategy = preset.hookStrategy;
    _ctaGoal = preset.ctaGoal;
    const bool hadError = _errorText.has_value();
    _errorText.reset();
    refresh();
    // Rebuilding the lower area recreates the results and fades them in again, so it is done just
    // when there is an error box to remove.
    if (hadError)
        refreshBelow();
}

QCoro::Task<> ViralVideoClonerPage::_pasteFromClipboard()
{
    // The clipboard text replaces the field's content instead of being inserted. A clipboard with
    // no text, or only whitespace, leaves the field untouched.
    const auto text = QApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        co_return;
    (_sourceTab == 1 ? _scriptController : _linkController)->setText(text);
}

// Picks the workspace for the request in order of precedence: the one given to the page, then the
// active one if it has an id, then the default. It is evaluated on submission, so a page opened
// without an id follows later workspace changes.
QString ViralVideoClonerPage::formWorkspaceId() const
{
    if (!_workspaceId.isEmpty())
        return _workspaceId;
    if (const auto active = WorkspaceContextService::instance().activeWorkspace(); active && !active->id.isEmpty())
        return active->id;
    return WorkspaceContextService::defaultWorkspaceId;
}

// Validates the form, sends it and stores either a result or an error. The checks run in a fixed
// order and stop at the first failure, so the user sees one message at a time. They come before
// any state is cleared, which is why a refusal doesn't cost the user the previous result.
QCoro::Task<> ViralVideoClonerPage::_generateRemake()
{
    if (_isGenerating)
        co_return;
    const auto link = _linkController->text().trimmed();
    const auto script = _scriptController->text().trimmed();
    const auto niche = _nicheController->text().trimmed();
    const auto topic = _topicController->text().trimmed();
    const auto refuse = [this](const QString &message) {
        _errorText = message;
        refreshBelow();
    };
    // One source is enough, whichever tab is open. The tab affects just the wording here; if both
    // fields hold text, both are sent.
    if (link.isEmpty() && script.isEmpty()) {
        refuse(_sourceTab == 1 ? u"Please paste a reference script or video description."_s
                               : u"Please enter a viral video link or paste a script."_s);
        co_return;
    }
    if (niche.isEmpty()) {
        refuse(u"Please specify your target niche (e.g. Fitness, AI, Real Estate)."_s);
        co_return;
    }
    if (topic.isEmpty()) {
        refuse(u"Please specify your target product or specific topic."_s);
        co_return;
    }
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    if (!identity || !identity->currentUser()) {
        refuse(u"Please sign in to remake viral videos."_s);
        co_return;
    }
    // Takes a snapshot of the answers before the request, so edits made while it runs can't alter
    // what is sent.
    const viral_remake::Form form{formWorkspaceId(), link, script, niche, topic, _targetTone, _targetPlatform,
                                  _videoType, _targetDuration, _audienceController->text(),
                                  _painPointController->text(), _hookStrategy, _ctaGoal, _audioVibe};
    // Set before the first suspension, so a second call made while waiting meets the guard at the
    // top. The old result and its voiceover audio are dropped together, as the audio belongs to
    // that result.
    _isGenerating = true;
    _errorText.reset();
    _remakeResult.reset();
    _voiceoverAudioBase64.reset();
    _voiceoverAudio.clear();
    if (_player)
        _player->stop();
    _startLoadingCycle();
    refresh();
    refreshBelow();

    // The page may be closed while the request is pending. Locals live in the coroutine's frame
    // and stay valid, but members don't, so self is checked after the wait, on both the normal and
    // the error path, before the page is touched.
    QPointer self = this;
    QString failure;
    std::optional<QJsonObject> answerObject;
    try {
        const backend_request::Request request{.method = "POST",
                                               .path = u"/viral-cloner/generate"_s,
                                               .body = viral_remake::requestBody(form),
                                               .headers = backend_request::HeaderSet::Plain};
        const auto answer = co_await backend_request::send(request);
        if (!self)
            co_return;
        // Any status other than 200 counts as a failure. The backend's own detail is preferred;
        // without one, a 503 gives "Failed to generate viral remake (503)."
        if (answer.status == 200) {
            answerObject = answer.object();
        } else {
            failure = backend_request::detailOf(answer).value_or(
                u"Failed to generate viral remake (%1)."_s.arg(answer.status));
        }
    } catch (const AppError &error) {
        if (!self)
            co_return;
        failure = u"Network error: "_s + error.message();
    }
    _stopLoadingCycle();
    // Must be cleared before the two redraws: refresh() takes the submit button out of its loading
    // state by this flag, and refreshBelow() would otherwise show the loading card again instead
    // of the outcome.
    _isGenerating = false;
    if (answerObject)
        _remakeResult = answerObject;
    else
        _errorText = failure;
    refresh();
    refreshBelow();
}

// Displays a given result without a request. The form isn't changed, so rebuilding the lower area
// is enough. While a request is running, refreshBelow() keeps showing the loading card and not
// this result.
void ViralVideoClonerPage::showResult(const QJsonObject &result)
{
    _remakeResult = result;
    _errorText.reset();
    refreshBelow();
}
