/*
 * Turns a video topic into hook cards that appear while the backend is still streaming them.
 * _generateHooks clears the last run and starts generate, which reads the stream and hands each
 * payload to acceptPayload; that fills _hooks, and render redraws the page from the fields.
 * Positions count from 1, so the hook and the card of a position sit at index position - 1 of
 * _hooks and _cards. Each run takes a new _attempt number, and a run that wakes up to find another
 * number, or no page, stops without showing anything.
 */
#include "Growth/ab_hook_page.h"

#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Growth/hook_stream.h"
#include "Routes/page_registry.h"
#include "Services/Backend/sse_stream_client.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Widgets/content_remix_bar.h"
#include "animations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The page frame and the readable column both take this width, so they have to be changed
// together.
constexpr qreal kHookMaxWidth = 720;
// Only the wording of the streaming line uses this count. It neither ends the stream nor limits
// the cards, which follow _hooks.
constexpr int kExpectedHooks = 5;
// Shared by all pages of the process and read when a run starts, so a change does not reach a run
// that is already reading.
std::optional<std::chrono::milliseconds> g_quietLimitForTesting;

// The list is built on the first call and kept, so the returned reference stays valid.
const QStringList &quickIdeas()
{
    static const QStringList ideas = {
        u"Why 90% of creators quit before 1,000 subscribers"_s,
        u"The AI automation stack that saves 20 hours a week"_s,
        u"Stop cold outreach: The inbound framework that actually works"_s,
        u"How top creators negotiate $10k+ brand deals"_s,
        u"The 3 silent video editing mistakes killing your retention"_s,
    };
    return ideas;
}

// The button is made without a parent; it gets one when its layout becomes part of the card.
QPushButton *cardButton(const QString &text, AppIcon icon, const QString &objectName, const AppColors &colors)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(icon, colors.textSecondary, 16));
    button->setCursor(Qt::PointingHandCursor);
    style::setClass(button, u"ghost small"_s);
    return button;
}

} // namespace

AbHookPage::AbHookPage(QString workspaceId, QWidget *parent) : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"AbHookPage"_s, {.title = u"A/B Hook Generator"_s, .maxWidth = kHookMaxWidth});
    QVBoxLayout *body = growth_ui::readableColumn(frame->body(), int(kHookMaxWidth));
    body->addWidget(studio_ui::banner(AppIcon::magicWand, u"Multi-Style A/B Hooks"_s,
                                      u"Engineer 5 high-converting psychological hooks (Curiosity Gap, Contrarian, Shock, "
                                      "Story, Challenge) to maximize first-3-second retention."_s));

    QVBoxLayout *input = nullptr;
    auto *inputCard = studio_ui::card(&input, u"hookInputCard"_s);
    input->addWidget(studio_ui::heading(u"Video Topic or Concept"_s));
    _topicField = growth_ui::topicField(this, u"Enter your core topic, insight, or thesis...\n(e.g., Why 99% of creators "
                                              "fail before making $1)"_s);
    input->addWidget(_topicField);
    body->addWidget(inputCard);
    // The quick ideas are handed the topic field, so the field has to exist by this point.
    body->addWidget(growth_ui::quickIdeas(quickIdeas(), _topicField));

    _generateButton = new GradientButton(u"Generate 5 Hook Variants"_s, [this] { _generateHooks(); });
    _generateButton->setObjectName(u"generateHooksButton"_s);
    body->addWidget(_generateButton);

    // The three slots are made once and keep this order. render empties and refills the first and
    // the last, while syncCards looks after the middle one, so a redraw does not rebuild the
    // cards.
    body->addWidget(growth_ui::slot(&_stateLayout));
    body->addWidget(growth_ui::slot(&_cardsLayout));
    body->addWidget(growth_ui::slot(&_statusLayout));
    frame->body()->addStretch(1);

    _copiedReset = new QTimer(this);
    _copiedReset->setSingleShot(true);
    _copiedReset->setInterval(kCopiedMarkFor);
    connect(_copiedReset, &QTimer::timeout, this, [this] {
        // The mark is cleared before updateCard runs, because updateCard reads _copiedIndex to
        // decide how the card looks. The size check covers a card that has gone since it was
        // copied; a new run also clears the mark, and then nothing is left to do here.
        const std::optional<int> was = std::exchange(_copiedIndex, std::nullopt);
        if (was && *was <= _cards.size())
            updateCard(*was);
    });
    render();
}

void AbHookPage::setQuietLimitForTesting(std::optional<std::chrono::milliseconds> limit)
{
    g_quietLimitForTesting = limit;
}

// Closing the screen aborts the stream: the connection goes with it.
AbHookPage::~AbHookPage() = default;

// Starts a run from the topic field as it reads now. Retry comes here too, so a topic edited after
// a failure is the one sent. A blank topic only brings a message and leaves the results on screen.
void AbHookPage::_generateHooks()
{
    const QString topic = _topicField->text().trimmed();
    if (topic.isEmpty()) {
        showVSnackBar(this, u"Please enter a topic or video idea first."_s);
        return;
    }
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    _stream.reset();
    _isGenerating = true;
    _error.reset();
    _serverMessage.reset();
    // The hooks go before render is called: with an empty list syncCards drops the old cards and
    // the loading card takes their place.
    _hooks.clear();
    _copiedIndex.reset();
    // Kept apart from the field, so that the header, Copy All and New Project still name the topic
    // of these hooks after the user types something else.
    _lastTopic = topic;
    render();
    detached_task::runDetached(generate(topic), u"AbHookPage::generate"_s);
}

// Carries one run from request to final state. It ends with hooks, with an error when the stream
// closed without one, or with the message of a failure. Hooks that arrived before a failure stay
// in _hooks, so their cards are shown together with the error card. The topic is taken by value
// because the coroutine outlives the caller's string.
QCoro::Task<> AbHookPage::generate(QString topic)
{
    QPointer self = this;
    const quint64 attempt = ++_attempt;
    // Has to be asked after each co_await and before the page is touched. The pointer is tested
    // first, since _attempt can't be read from a page that is gone.
    const auto stale = [&] { return !self || self->_attempt != attempt; };
    const tool_request::FailureTexts texts{
        .signedOut = u"Please sign in to generate hooks."_s,
        .refused = [](int status) { return u"Generation failed (HTTP %1). Please try again."_s.arg(status); },
        .transportPrefix = u"Network error: "_s,
    };
    const QJsonObject body{{u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)},
                           {u"topic"_s, topic}};
    const tool_request::ToolRequest request{.path = u"/ab-hook/generate-stream"_s, .json = body};
    DataLineReader lines;
    try {
        const std::chrono::milliseconds quiet = g_quietLimitForTesting.value_or(kQuietLimit);
        auto stream = co_await tool_request::openStream(request, texts, quiet);
        if (stale())
            co_return;
        // The page holds the stream, not the coroutine, so that a new run or the closing of the
        // page can end it.
        _stream = std::move(stream);
        SseTextStream *reading = _stream.get();
        while (true) {
            std::optional<QString> piece = co_await reading->next();
            if (stale())
                co_return;
            // No piece means that the stream has ended; that is not a failure in itself.
            if (!piece)
                break;
            for (const QString &payload : lines.feed(*piece))
                acceptPayload(payload);
        }
        // After the end, finish is asked for payloads that feed has not handed over, so that a
        // last hook is not lost.
        for (const QString &payload : lines.finish())
            acceptPayload(payload);
    } catch (const tool_request::ToolFailure &failure) {
        // A failure of an older run must not show: the lines below would drop the newer run's
        // stream and switch off its loading state.
        if (stale())
            co_return;
        _stream.reset();
        _isGenerating = false;
        _error = failure.message();
        render();
        co_return;
    } catch (...) {
        if (stale())
            co_return;
        _stream.reset();
        _isGenerating = false;
        // The exception is passed on as std::current_exception(), which is only set inside this
        // handler.
        _error = tool_request::transportText(std::current_exception(), texts);
        render();
        co_return;
    }
    _stream.reset();
    _isGenerating = false;
    // A stream that closed properly but brought no hook counts as an error, worded with the
    // server's message if one came. One hook is enough for success, even if five were asked for.
    if (_hooks.isEmpty())
        _error = hooks::noHooksMessage(_serverMessage);
    else
        StudioErgonomicsService::instance().feedbackSuccess();
    render();
}

// Sorts one payload: first it is tried as a hook, then as an error message, and anything else is
// ignored. An error message is only remembered here; it reaches the user when the run ends without
// a hook, and a later message replaces an earlier one.
void AbHookPage::acceptPayload(const QString &payload)
{
    if (const auto hook = hooks::hookOf(payload)) {
        // Nothing is redrawn for a hook that append turns down.
        if (hooks::append(_hooks, *hook))
            render();
        return;
    }
    if (const auto message = hooks::errorOf(payload))
        _serverMessage = message;
}

// Copies the text and moves the "Copied" mark. With card 1 marked and card 3 copied, _copiedIndex
// goes from 1 to 3, then card 1 is redrawn without the mark and card 3 with it. The index has to
// change before either redraw.
void AbHookPage::_copyHookToClipboard(const QString &hookText, int position)
{
    growth_ui::copyText(this, hookText, u"Hook copied to clipboard!"_s);
    StudioErgonomicsService::instance().feedbackCopy();
    const std::optional<int> before = _copiedIndex;
    _copiedIndex = position;
    // Starting a running timer begins its interval again, so the newest mark gets its full two
    // seconds.
    _copiedReset->start();
    if (before && *before != position && *before <= _cards.size())
        updateCard(*before);
    if (position <= _cards.size())
        updateCard(position);
}

void AbHookPage::_copyAllHooks()
{
    if (_hooks.isEmpty())
        return;
    growth_ui::copyText(this, hooks::copyAllText(_hooks, _lastTopic.value_or(QString())),
                        hooks::copyAllMessage(_hooks.size()));
    StudioErgonomicsService::instance().feedbackCopy();
}

void AbHookPage::_openInTeleprompter(const QString &hookText)
{
    growth_ui::openTeleprompter(this, hookText);
}

void AbHookPage::_createProjectFromHook(const QString &hookText, const QString &style)
{
    // The hook belongs to the topic of its run; the field only serves while no run has been
    // started.
    const QString topic = _lastTopic.value_or(_topicField->text());
    growth_ui::openWizard(this, hooks::projectText(hookText, topic, style));
}

// Changes only the "hook" entry of the object, so style, score and cue stay as they came.
// Positions outside the list are ignored: with five hooks 0 and 6 do nothing, and 5 changes index
// 4. The list is written first because updateCard reads the text from it.
void AbHookPage::replaceHookText(int position, const QString &text)
{
    if (position < 1 || position > _hooks.size())
        return;
    _hooks[position - 1].insert(u"hook"_s, text);
    updateCard(position);
}

// Redraws the page from its fields and may be called at any time. The state and status areas are
// rebuilt on each call; the cards are kept.
void AbHookPage::render()
{
    _generateButton->setLoading(_isGenerating, u"Crafting viral hook styles..."_s);
    layout_utils::clearLayout(_stateLayout);
    if (_error) {
        QVBoxLayout *column = nullptr;
        auto *card = growth_ui::errorCard(u"hookErrorCard"_s, u"Generation Error"_s, *_error, &column);
        auto *retry = new QPushButton(u"Retry Generation"_s, card);
        retry->setObjectName(u"retryButton"_s);
        style::setClass(retry, u"primary small"_s);
        connect(retry, &QPushButton::clicked, this, [this] { _generateHooks(); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        _stateLayout->addWidget(card);
    }
    if (!_hooks.isEmpty()) {
        auto *header = new QWidget;
        header->setObjectName(u"resultsHeader"_s);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto *titles = new QVBoxLayout;
        auto *count = growth_ui::text(u"Generated Variants (%1)"_s.arg(_hooks.size()), u"heading-sm"_s);
        count->setObjectName(u"variantCount"_s);
        titles->addWidget(count);
        auto *topicLine = growth_ui::text(u"Topic: \"%1\""_s.arg(_lastTopic.value_or(QString())), u"body-sm"_s);
        // Without wrapping a long topic would ask for its full width. The Ignored policy and the
        // zero minimum let the line shrink with the row instead of widening the page.
        topicLine->setWordWrap(false);
        topicLine->setMinimumWidth(0);
        topicLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles->addWidget(topicLine);
        row->addLayout(titles, 1);
        auto *copyAll = studio_ui::textButton(AppIcon::copy, u"Copy All"_s, [this] { _copyAllHooks(); });
        copyAll->setObjectName(u"copyAllButton"_s);
        row->addWidget(copyAll, 0, Qt::AlignTop);
        _stateLayout->addWidget(header);
    }
    syncCards();
    layout_utils::clearLayout(_statusLayout);
    // Before the first hook a whole card shows the wait, afterwards a small line under the cards
    // does. With two hooks in, it reads "Streaming variant 3 of 5...". Once the run is over this
    // area stays empty.
    if (_isGenerating && _hooks.isEmpty()) {
        _statusLayout->addWidget(growth_ui::loadingCard(u"hookLoadingCard"_s, u"Synthesizing Viral Hooks..."_s,
                                                       u"Generating 5 distinct psychological angles using AI..."_s));
    } else if (_isGenerating) {
        auto *streaming = new QWidget;
        streaming->setObjectName(u"streamingRow"_s);
        auto *row = new QHBoxLayout(streaming);
        row->setContentsMargins(4, 0, 0, 0);
        row->addWidget(new ProgressSpinner(14, 2.0, ColorRole::primary, streaming));
        auto *line = growth_ui::text(u"Streaming variant %1 of %2..."_s.arg(_hooks.size() + 1).arg(kExpectedHooks),
                                     u"body-sm"_s, streaming);
        line->setObjectName(u"streamingLine"_s);
        row->addWidget(line, 1);
        _statusLayout->addWidget(streaming);
    }
}

// Cards are added as hooks arrive and changed in place, so that a card being read, remixed or
// copied stays where it is.
void AbHookPage::syncCards()
{
    // There are more cards than hooks when a new run has emptied the list. All cards are dropped
    // then, since each one is built for its position.
    if (_cards.size() > _hooks.size()) {
        layout_utils::clearLayout(_cardsLayout);
        _cards.clear();
    }
    // The next card takes the position after the last one: with two cards and three hooks, card 3
    // is built.
    while (_cards.size() < _hooks.size()) {
        QFrame *card = buildCard(int(_cards.size()) + 1);
        _cards.append(card);
        _cardsLayout->addWidget(card);
    }
    for (int position = 1; position <= _cards.size(); ++position)
        updateCard(position);
}

// Brings one card in line with its hook and the copied mark. The position must lie within both
// lists, which callers make sure of. The parts are found by the object names given in buildCard,
// so a name changed there has to change here.
void AbHookPage::updateCard(int position)
{
    QFrame *card = _cards.at(position - 1);
    const QString text = hooks::text(_hooks.at(position - 1));
    // An empty _copiedIndex equals no position, so no card is marked then.
    const bool copied = _copiedIndex == position;
    // A text that has not changed is left alone, so that a selection the user has made in it is
    // not disturbed.
    if (auto *label = card->findChild<QLabel *>(u"hookText"_s); label && label->text() != text)
        label->setText(text);
    if (auto *remix = card->findChild<ContentRemixBar *>())
        remix->setContent(text);
    style::toggleClass(card, u"outline-success"_s, copied);
    if (auto *copy = card->findChild<QPushButton *>(u"copyHookButton"_s)) {
        copy->setText(copied ? u"Copied"_s : u"Copy Hook"_s);
        copy->setIcon(icons::icon(copied ? AppIcon::check : AppIcon::copy, Qt::white, 16));
        style::toggleClass(copy, u"done"_s, copied);
    }
}

// Builds the card for a hook that is already in _hooks; syncCards stores it and adds it to the
// page. Badges, trigger and cue are read only here, while the text and the copied mark are
// refreshed by updateCard. The position is fixed in the card's name and callbacks, so cards can't
// be reordered.
QFrame *AbHookPage::buildCard(int position)
{
    const QJsonObject &hook = _hooks.at(position - 1);
    const QString hookText = hooks::text(hook);
    const QString style = hooks::styleOnCard(hook, position);
    const AppColors colors = AppThemeContext::colors(this);
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"hookCard%1"_s.arg(position));

    auto *top = new FlowLayout(nullptr, 8, 6);
    top->addWidget(new TintBadge(hooks::emojiOnCard(hook) + u" "_s + style, ColorRole::primary, 11));
    const int score = hooks::retentionScore(hook);
    // A score of 94 gets the success colour, 93 the secondary one.
    auto *scoreBadge = new TintBadge(u"%1% %2 • 3s Retention"_s.arg(score).arg(hooks::grade(hook)),
                                     score >= 94 ? ColorRole::success : ColorRole::secondary, 11);
    scoreBadge->setObjectName(u"scoreBadge"_s);
    top->addWidget(scoreBadge);
    if (hook.value(u"sample"_s).toBool(false))
        top->addWidget(growth_ui::sampleBadge(card));
    auto *topRow = new QHBoxLayout;
    topRow->addLayout(top, 1);
    topRow->addWidget(growth_ui::text(u"#%1"_s.arg(position), u"label-md text-tertiary"_s), 0, Qt::AlignTop);
    column->addLayout(topRow);

    auto *text = growth_ui::text(hookText, u"body-lg-medium"_s, card);
    text->setObjectName(u"hookText"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);

    auto *trigger = new QHBoxLayout;
    trigger->addWidget(new IconView(AppIcon::lightbulb, ColorRole::textTertiary, 16, card));
    trigger->addWidget(growth_ui::text(u"Trigger: "_s + hooks::driver(hook), u"body-sm"_s, card), 1);
    column->addLayout(trigger);

    if (const QString action = hooks::firstAction(hook); !action.isEmpty()) {
        auto *box = new QFrame(card);
        box->setObjectName(u"actionCue"_s);
        style::setClass(box, u"tinted"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new IconView(AppIcon::camera, ColorRole::primary, 16, box), 0, Qt::AlignTop);
        // The label shows rich text for its bold lead, so the cue is escaped; a "<" in it would
        // otherwise be read as markup.
        auto *cue = new QLabel(u"<b>First 3s Action Cue: </b>"_s + action.toHtmlEscaped(), box);
        cue->setTextFormat(Qt::RichText);
        cue->setWordWrap(true);
        style::setClass(cue, u"body-sm text-primary"_s);
        row->addWidget(cue, 1);
        column->addWidget(box);
    }

    // The remix bar gets a plain callback that is not tied to the page's lifetime as a connection
    // would be, so it checks that the page is still there.
    QPointer self = this;
    column->addWidget(new ContentRemixBar(hookText, [self, position](const QString &remixed) {
        if (self)
            self->replaceHookText(position, remixed);
    }));

    // The buttons read the hook when pressed: a remix may have changed it.
    const auto current = [this, position] { return hooks::text(_hooks.value(position - 1)); };
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *teleprompter = cardButton(u"Teleprompter"_s, AppIcon::mic, u"teleprompterButton"_s, colors);
    connect(teleprompter, &QPushButton::clicked, this, [this, current] { _openInTeleprompter(current()); });
    auto *project = cardButton(u"New Project"_s, AppIcon::plus, u"newProjectButton"_s, colors);
    // The text is the current one, but the style is the one shown on the card when it was built.
    connect(project, &QPushButton::clicked, this, [this, current, style] { _createProjectFromHook(current(), style); });
    auto *copy = new QPushButton(u"Copy Hook"_s);
    copy->setObjectName(u"copyHookButton"_s);
    style::setClass(copy, u"primary small"_s);
    connect(copy, &QPushButton::clicked, this, [this, current, position] { _copyHookToClipboard(current(), position); });
    actions->addWidget(teleprompter);
    actions->addWidget(project);
    actions->addWidget(copy);
    column->addLayout(actions);
    return card;
}
