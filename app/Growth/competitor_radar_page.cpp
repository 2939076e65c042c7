/*
 * Keeps a list of competitor handles, asks the backend which of their videos are breaking out, and
 * has a script written against a chosen one. User actions change the page's members and then call
 * render(), which rebuilds the channel and result areas from those members. The two requests run
 * as detached coroutines that collect their outcome in locals, check that the page still exists,
 * store the outcome and render again. Script state is held apart from the breakouts and keyed by
 * video title, so it outlives the cards and later scans.
 */
#include "Growth/competitor_radar_page.h"

#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kRadarMaxWidth = 760;
constexpr int kTrackedAtStart = 3;

// Reads an optional text. A missing key or a JSON null gives the fallback, but an empty string is
// a real value and is returned as it is. Another type throws: {"views": 12} raises an error, while
// {"views": "12"} gives "12". Both fromJson readers rely on that throw to reject a malformed
// answer.
QString textField(const QJsonObject &json, const QString &key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw AppError(u"'%1' is not a text"_s.arg(key));
    return value.toString();
}

// Wording for a scan that fails. Statuses 401 and 429 have their own sentence in refused, and
// other codes are put into the general one, so 500 reads "Scan request failed (500)".
// fixedStatuses names the same two codes, so change it together with the branches.
tool_request::FailureTexts radarScanTexts()
{
    return {
        .signedOut = u"Please sign in to scan competitor channels."_s,
        .refused = [](int status) {
            if (status == 401)
                return u"Authentication session expired. Please sign in again."_s;
            if (status == 429)
                return u"Radar rate limit reached (10 scans/minute). Please wait a moment."_s;
            return u"Scan request failed (%1)"_s.arg(status);
        },
        .transportPrefix = u"Network error scanning competitor radar: "_s,
        .fixedStatuses = {401, 429},
    };
}

// The same scheme for script requests, but with 401 as the sole special case. Passing 429 to
// refused gives "Script generation failed (429)" here, not the rate limit sentence of the scan.
tool_request::FailureTexts scriptTexts()
{
    return {
        .signedOut = u"Please sign in to generate counter-scripts."_s,
        .refused = [](int status) {
            if (status == 401)
                return u"Authentication session expired. Please sign in again."_s;
            return u"Script generation failed (%1)"_s.arg(status);
        },
        .transportPrefix = u"Network error generating counter-script: "_s,
        .fixedStatuses = {401},
    };
}

// Builds an emoji, a bold lead and a text in one wrapped label. The frame has no parent yet, so
// the caller must add it to a layout, which hands it to the card.
QFrame *noteBox(const QString &objectName, const QString &emoji, const QString &lead, const QString &text)
{
    auto *box = new QFrame;
    box->setObjectName(objectName);
    style::setClass(box, u"tinted"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    // The label is rich text, so lead and text are escaped: a hook containing "<b>" is shown with
    // those characters instead of turning bold. The emoji goes in unescaped, so pass a literal
    // there. The three-argument arg() fills the places in one pass, which leaves a "%1" inside the
    // text alone.
    auto *label = new QLabel(u"%1 <b>%2</b>%3"_s.arg(emoji, lead.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    style::setClass(label, u"body-sm text-primary"_s);
    row->addWidget(label, 1);
    return box;
}

} // namespace

// Passing a field's own default as the fallback keeps that default when the answer lacks the key.
// One field of the wrong type throws, and scan() then drops the whole answer, not just this entry.
CompetitorBreakout CompetitorBreakout::fromJson(const QJsonObject &json)
{
    CompetitorBreakout b;
    b.handle = textField(json, u"handle"_s, b.handle);
    b.videoTitle = textField(json, u"video_title"_s, b.videoTitle);
    b.views = textField(json, u"views"_s, b.views);
    b.velocity = textField(json, u"velocity"_s, b.velocity);
    const QJsonValue score = json.value(u"viral_score"_s);
    if (!score.isUndefined() && !score.isNull()) {
        if (!score.isDouble())
            throw AppError(u"'viral_score' is not a number"_s);
        // The cast cuts the fraction off and does not round, so 87.9 becomes 87. The value is not
        // clamped to the 0 to 100 that the score badge suggests.
        b.viralScore = static_cast<int>(score.toDouble());
    }
    b.coreHook = textField(json, u"core_hook"_s, {});
    b.opportunity = textField(json, u"opportunity"_s, {});
    // Unlike the other fields, a value that is not a boolean does not throw here; it counts as
    // false.
    b.sample = json.value(u"sample"_s).toBool(false);
    return b;
}

// Only pacing has a default of its own to fall back on; a missing title, hook or body becomes an
// empty text and does not fail the request.
CounterScript CounterScript::fromJson(const QJsonObject &json)
{
    CounterScript s;
    s.title = textField(json, u"title"_s, {});
    s.hook = textField(json, u"hook"_s, {});
    s.body = textField(json, u"body"_s, {});
    s.pacing = textField(json, u"pacing"_s, s.pacing);
    return s;
}

// The four texts are inserted in a single arg() call. Chained calls would search the text already
// inserted, so a title such as "Save 50%2" would swallow the hook.
QString CounterScript::completeText() const
{
    return u"TITLE: %1\n\nHOOK:\n%2\n\nPACING: %3\n\nBODY:\n%4"_s.arg(title, hook, pacing, body);
}

// The order matters: the first kTrackedAtStart entries are tracked on a new page, and the
// constructor reads entries 3 and 5 for the placeholder, so the list needs at least six. The
// static is built on the first call, and the returned reference stays valid afterwards.
const QStringList &CompetitorRadarPage::sampleHandles()
{
    static const QStringList handles = {u"@northwind.studio"_s, u"@dailyframe"_s,  u"@quietmaker"_s, u"@pixelharbor"_s,
                                        u"@tinylessons"_s,      u"@maplecuts"_s,   u"@brightlab.tv"_s};
    return handles;
}

// mid() gives the page its own list, so removing a handle later leaves the shared samples as they
// are. With three at the start, the page tracks @northwind.studio, @dailyframe and @quietmaker.
CompetitorRadarPage::CompetitorRadarPage(QString workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _handles(sampleHandles().mid(0, kTrackedAtStart))
{
    auto *frame = new PageFrame(this, u"CompetitorRadarPage"_s,
                                {.title = u"Competitor Radar"_s, .subtitle = u"Viral Velocity & Counter-Scripting"_s,
                                 .maxWidth = kRadarMaxWidth});
    auto *body = frame->body();
    body->addWidget(studio_ui::banner(AppIcon::radar, u"Viral Velocity Radar"_s,
                                      u"Monitor competitor channels for 4x velocity breakout videos. When a video spikes, "
                                      "generate a high-retention counter-perspective script in 1 click."_s));

    QVBoxLayout *channels = nullptr;
    auto *card = studio_ui::card(&channels, u"trackedChannelsCard"_s);
    // A separate container for what renderChannels() clears and rebuilds. The entry row stays
    // outside it, so half-typed text in the handle field survives a render caused by a finishing
    // scan.
    auto *channelsBody = new QWidget(card);
    _channelsLayout = new QVBoxLayout(channelsBody);
    _channelsLayout->setContentsMargins(0, 0, 0, 0);
    _channelsLayout->setSpacing(10);
    auto *entry = new QHBoxLayout;
    _handleField = new QLineEdit(card);
    _handleField->setObjectName(u"handleField"_s);
    // Entries 3 and 5 give "@pixelharbor, @maplecuts", which are examples that are not tracked yet
    // on a new page.
    _handleField->setPlaceholderText(u"Add handle (e.g. %1, %2)"_s.arg(sampleHandles().at(3), sampleHandles().at(5)));
    _handleField->addAction(icons::icon(AppIcon::user, AppThemeContext::colors(this).textTertiary, 16),
                            QLineEdit::LeadingPosition);
    connect(_handleField, &QLineEdit::returnPressed, this, [this] { _addHandle(_handleField->text()); });
    entry->addWidget(_handleField, 1);
    auto *track = new QPushButton(u"Track"_s, card);
    track->setObjectName(u"trackButton"_s);
    track->setIcon(icons::icon(AppIcon::plus, Qt::white, 16));
    style::setClass(track, u"primary small"_s);
    connect(track, &QPushButton::clicked, this, [this] { _addHandle(_handleField->text()); });
    entry->addWidget(track);
    auto *head = new QHBoxLayout;
    head->addWidget(studio_ui::heading(u"Tracked Channels & Creators"_s), 1);
    channels->addLayout(head);
    channels->addWidget(growth_ui::text(u"Add creator handles or channels you want the AI to analyze for viral breakout velocity."_s,
                                        u"body-sm"_s));
    channels->addLayout(entry);
    channels->addWidget(channelsBody);
    body->addWidget(card);

    // The label is left empty because render() writes it with the current number of handles.
    _scanButton = new GradientButton({}, [this] { _scanCompetitorVelocity(); });
    _scanButton->setObjectName(u"scanButton"_s);
    body->addWidget(_scanButton);

    auto *results = new QWidget;
    _resultsLayout = new QVBoxLayout(results);
    _resultsLayout->setContentsMargins(0, 0, 0, 0);
    _resultsLayout->setSpacing(12);
    body->addWidget(results);
    body->addStretch(1);
    // Must come after the layouts and the scan button are created, since render() uses them
    // without a null check.
    render();
}

// Trims the input and adds a missing "@", so " maplecuts " and "@maplecuts" give the same entry.
// Blank input gives nullopt, which _addHandle() takes as nothing to do. Letter case is kept.
std::optional<QString> CompetitorRadarPage::normalisedHandle(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed.startsWith(u'@') ? trimmed : u"@"_s + trimmed;
}

void CompetitorRadarPage::_addHandle(const QString &text)
{
    const auto handle = normalisedHandle(text);
    if (!handle)
        return;
    // A handle already in the list is not added twice, yet the field is still cleared below. The
    // comparison is case-sensitive. A new handle also takes away the error of the last scan.
    if (!_handles.contains(*handle)) {
        _handles.append(*handle);
        _scanError.reset();
    }
    _handleField->clear();
    render();
}

void CompetitorRadarPage::_removeHandle(const QString &handle)
{
    // Removing one match is enough, because _addHandle() keeps the list free of duplicates.
    _handles.removeOne(handle);
    render();
}

void CompetitorRadarPage::_scanCompetitorVelocity()
{
    if (_handles.isEmpty()) {
        showVSnackBar(this, u"Please add at least one competitor handle to radar."_s);
        return;
    }
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The flag is set and drawn before the coroutine starts, so the loading card is in place while
    // the request is under way. scan() clears the flag again after success and failure alike.
    _isScanning = true;
    _scanError.reset();
    render();
    detached_task::runDetached(scan(_handles), u"CompetitorRadarPage::scan"_s);
}

// Takes the handles by value, so the user may add or remove channels during the wait without
// changing the running request.
QCoro::Task<> CompetitorRadarPage::scan(QStringList handles)
{
    // The page can be destroyed while the coroutine is suspended. The QPointer then turns null, so
    // no member may be touched after the co_await until it has been tested.
    QPointer self = this;
    const auto texts = radarScanTexts();
    const QJsonObject body{{u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)},
                           {u"handles"_s, QJsonArray::fromStringList(handles)}};
    const tool_request::ToolRequest request{.path = u"/radar/scan"_s, .json = body, .timeout = kTimeout};
    QList<CompetitorBreakout> read;
    std::optional<QString> failure;
    try {
        const QJsonObject answer = co_await tool_request::send(request, texts);
        // A missing or null list counts as a scan that found nothing and ends as a success. Any
        // other type that is not an array is an error.
        const QJsonValue list = answer.value(u"breakouts"_s);
        if (!list.isUndefined() && !list.isNull() && !list.isArray())
            throw AppError(u"'breakouts' is not a list"_s);
        // Entries that are not objects are skipped, so a list of one object and the number 7 gives
        // one breakout. An object with a field of the wrong type throws out of the loop instead.
        for (const QJsonValue &item : list.toArray()) {
            if (item.isObject())
                read.append(CompetitorBreakout::fromJson(item.toObject()));
        }
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
    } catch (...) {
        // Also turns errors thrown while reading the answer into text, so a malformed answer
        // reaches the page as a failure and does not leave _isScanning set.
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    if (!self)
        co_return;
    _isScanning = false;
    // A failure leaves the earlier breakouts and their time in place, so the error strip appears
    // above the old cards. A success replaces the whole list but keeps _counterScripts, so a title
    // that turns up again shows the script already written for it.
    if (failure) {
        _scanError = failure;
    } else {
        _breakouts = read;
        _lastScannedAt = QDateTime::currentDateTime();
        _scanError.reset();
    }
    render();
}

// The video title is the key for progress, error and script, so breakouts with the same title
// share them. A second call for a title is ignored while the first runs, whereas different titles
// can be written at the same time.
void CompetitorRadarPage::_generateCounterScript(const CompetitorBreakout &breakout)
{
    const QString key = breakout.videoTitle;
    if (_writing.contains(key))
        return;
    _writing.insert(key);
    _scriptErrors.remove(key);
    render();
    detached_task::runDetached(writeScript(breakout), u"CompetitorRadarPage::writeScript"_s);
}

// Takes the breakout by value because a scan finishing during the wait may replace _breakouts.
// Outcomes are gathered in locals and stored once the page is known to exist, as in scan().
QCoro::Task<> CompetitorRadarPage::writeScript(CompetitorBreakout breakout)
{
    QPointer self = this;
    const QString key = breakout.videoTitle;
    const auto texts = scriptTexts();
    // The angle is the core hook, or the opportunity when the hook is empty. If both are empty, an
    // empty text is sent.
    const QJsonObject body{{u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)},
                           {u"viral_topic"_s, key},
                           {u"competitor_angle"_s, breakout.coreHook.isEmpty() ? breakout.opportunity : breakout.coreHook}};
    const tool_request::ToolRequest request{.path = u"/radar/counter-script"_s, .json = body, .timeout = kTimeout};
    std::optional<CounterScript> script;
    std::optional<QString> failure;
    try {
        const QJsonObject answer = co_await tool_request::send(request, texts);
        script = CounterScript::fromJson(answer);
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    if (!self)
        co_return;
    // Done before the outcome is looked at, so the title is free for another attempt after a
    // failure too.
    _writing.remove(key);
    // Exactly one of script and failure is set by now. A failure does not remove an earlier
    // script, so after a failed regeneration the card shows the error above the old text.
    if (script) {
        _counterScripts.insert(key, *script);
        _scriptErrors.remove(key);
    } else {
        _scriptErrors.insert(key, failure.value_or(QString()));
    }
    render();
}

// Draws the page from its members and keeps no state in the result widgets, so call it after each
// change of those members. The early returns rank the views: loading first, then the empty card,
// then the breakouts.
void CompetitorRadarPage::render()
{
    renderChannels();
    _scanButton->setLabel(u"Scan Tracked Channels (%1)"_s.arg(_handles.size()));
    _scanButton->setLoading(_isScanning, u"Scanning Competitor Velocity..."_s);

    layout_utils::clearLayout(_resultsLayout);
    if (_scanError)
        _resultsLayout->addWidget(growth_ui::errorCard(u"scanErrorStrip"_s, {}, *_scanError));
    // Earlier breakouts are hidden during a scan but stay in _breakouts, so they come back if the
    // scan fails.
    if (_isScanning) {
        _resultsLayout->addWidget(growth_ui::loadingCard(
            u"scanningCard"_s, u"Scanning 24-48h Velocity Spike Algorithms..."_s,
            u"Evaluating competitor upload baselines, engagement ratios, and virality outliers."_s));
        return;
    }
    // Covers both a page that has not been scanned and a successful scan that returned no
    // breakouts.
    if (_breakouts.isEmpty() && !_scanError) {
        _resultsLayout->addWidget(growth_ui::emptyCard(
            u"noScanResults"_s, AppIcon::radar, u"No Active Scan Results"_s,
            u"Click \"Scan Tracked Channels\" above to detect real-time breakout videos hitting 4x normal pace across your "
            "tracked creators."_s));
        return;
    }
    auto *heading = new QWidget;
    heading->setObjectName(u"breakoutsHeading"_s);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new IconView(AppIcon::star, ColorRole::warning, 18, heading));
    auto *title = growth_ui::text(u"Live Velocity Breakouts (%1)"_s.arg(_breakouts.size()), u"heading-sm"_s, heading);
    title->setObjectName(u"breakoutsTitle"_s);
    row->addWidget(title, 1);
    if (_lastScannedAt)
        row->addWidget(growth_ui::text(u"Updated just now"_s, u"caption"_s, heading));
    _resultsLayout->addWidget(heading);
    // std::as_const keeps the range loop from detaching the shared list and copying it.
    for (const CompetitorBreakout &breakout : std::as_const(_breakouts))
        _resultsLayout->addWidget(buildBreakoutCard(breakout));
}

// Rebuilds the count, the tracked chips or the warning, and the suggestions from _handles. It
// empties _channelsLayout first, since a second call would otherwise add the same rows again.
void CompetitorRadarPage::renderChannels()
{
    layout_utils::clearLayout(_channelsLayout);
    auto *count = new TintBadge(u"%1 Active"_s.arg(_handles.size()), ColorRole::primary, 11);
    count->setObjectName(u"activeCount"_s);
    _channelsLayout->addWidget(count, 0, Qt::AlignLeft);
    if (_handles.isEmpty()) {
        auto *warning = new QFrame;
        warning->setObjectName(u"noHandlesBox"_s);
        style::setClass(warning, u"tinted"_s);
        auto *row = new QHBoxLayout(warning);
        row->addWidget(new IconView(AppIcon::warning, ColorRole::warning, 18, warning));
        row->addWidget(growth_ui::text(u"No handles tracked. Please add at least one handle to run radar scan."_s,
                                       u"body-sm text-warning"_s, warning), 1);
        _channelsLayout->addWidget(warning);
    } else {
        auto *chips = new QWidget;
        chips->setObjectName(u"trackedChips"_s);
        auto *flow = new FlowLayout(chips, 8, 8);
        for (const QString &handle : std::as_const(_handles)) {
            auto *chip = growth_ui::choiceChip(handle, [this, handle] { _removeHandle(handle); }, chips);
            // A click on this chip is an action that removes the handle, so the chip must not keep
            // a checked state.
            chip->setCheckable(false);
            chip->setObjectName(u"tracked:"_s + handle);
            chip->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary, 14));
            // Right-to-left direction places the close icon after the handle instead of before it.
            chip->setLayoutDirection(Qt::RightToLeft);
            chip->setToolTip(u"Stop tracking %1"_s.arg(handle));
            flow->addWidget(chip);
        }
        _channelsLayout->addWidget(chips);
    }
    _channelsLayout->addWidget(growth_ui::text(u"Quick Suggestions:"_s, u"label-md"_s));
    auto *suggestions = new QWidget;
    suggestions->setObjectName(u"suggestionChips"_s);
    auto *flow = new FlowLayout(suggestions, 8, 8);
    const AppColors colors = AppThemeContext::colors(this);
    // Runs over the fixed samples, not over _handles, so a sample that is removed above can be
    // picked again here. On a new page three of the seven are ticked and disabled, and four can be
    // added.
    for (const QString &handle : sampleHandles()) {
        const bool tracked = _handles.contains(handle);
        auto *chip = growth_ui::choiceChip(handle, [this, handle] { _addHandle(handle); }, suggestions);
        chip->setCheckable(false);
        chip->setObjectName(u"suggest:"_s + handle);
        chip->setIcon(tracked ? icons::icon(AppIcon::check, colors.success, 14) : icons::icon(AppIcon::plus, colors.primary, 14));
        chip->setEnabled(!tracked);
        flow->addWidget(chip);
    }
    _channelsLayout->addWidget(suggestions);
}

// Builds one card from the breakout and from whatever is stored under its title. Empty hook or
// opportunity texts get no box. Below them comes a stored error, then either the generate button
// or the finished script.
QWidget *CompetitorRadarPage::buildBreakoutCard(const CompetitorBreakout &breakout)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"breakoutCard"_s);
    auto *top = new QHBoxLayout;
    auto *badges = new FlowLayout(nullptr, 8, 6);
    badges->addWidget(growth_ui::text(breakout.handle, u"title-sm text-primary"_s, card));
    auto *velocity = new TintBadge(u"⚡ "_s + breakout.velocity, ColorRole::primary, 11);
    style::addClass(velocity, u"code"_s);
    badges->addWidget(velocity);
    if (breakout.sample)
        badges->addWidget(growth_ui::sampleBadge(card));
    top->addLayout(badges, 1);
    auto *score = new TintBadge(u"★ Score: %1/100"_s.arg(breakout.viralScore), ColorRole::warning, 11);
    score->setObjectName(u"scoreBadge"_s);
    top->addWidget(score, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *title = growth_ui::text(breakout.videoTitle, u"title-lg"_s, card);
    title->setObjectName(u"videoTitle"_s);
    column->addWidget(title);
    auto *views = new QHBoxLayout;
    views->addWidget(new IconView(AppIcon::visibility, ColorRole::textTertiary, 16, card));
    views->addWidget(growth_ui::text(breakout.views + u" views in last 24h"_s, u"body-sm"_s, card), 1);
    column->addLayout(views);
    if (!breakout.coreHook.isEmpty())
        column->addWidget(noteBox(u"coreHookBox"_s, u"🎣"_s, u"Core Hook: "_s, breakout.coreHook));
    if (!breakout.opportunity.isEmpty())
        column->addWidget(noteBox(u"opportunityBox"_s, u"💡"_s, u"Strategic Opportunity: "_s, breakout.opportunity));
    const QString key = breakout.videoTitle;
    if (const auto error = _scriptErrors.constFind(key); error != _scriptErrors.cend())
        column->addWidget(growth_ui::errorCard(u"scriptErrorStrip"_s, {}, *error));
    const auto script = _counterScripts.constFind(key);
    // Without a stored script the card offers the button, shown as loading while the title is in
    // _writing. With one, the script box takes its place and brings its own regenerate button.
    if (script == _counterScripts.cend()) {
        const bool writing = _writing.contains(key);
        // The lambda copies the breakout because the reference points into _breakouts, which a
        // later scan replaces.
        auto *button = new GradientButton(u"Generate Counter-Perspective Script"_s,
                                          [this, breakout] { _generateCounterScript(breakout); });
        button->setObjectName(u"counterScriptButton"_s);
        button->setLoading(writing, u"Synthesizing Counter-Script..."_s);
        column->addWidget(button);
    } else {
        column->addWidget(buildScriptBox(breakout, *script));
    }
    return card;
}

// Shows a finished script with separate copy buttons for title and hook and one for the complete
// text. The box stays visible with the old text while a new version is being written.
QWidget *CompetitorRadarPage::buildScriptBox(const CompetitorBreakout &breakout, const CounterScript &script)
{
    auto *box = new QFrame;
    box->setObjectName(u"scriptBox"_s);
    style::setClass(box, u"surface"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 18, box));
    head->addWidget(growth_ui::text(u"Counter-Script Ready"_s, u"title-sm text-success"_s, box), 1);
    auto *pacing = new TintBadge(script.pacing, ColorRole::secondary, 11);
    style::addClass(pacing, u"code"_s);
    head->addWidget(pacing);
    column->addLayout(head);
    auto *rule = new QFrame(box);
    style::setClass(rule, u"divider"_s);
    column->addWidget(rule);

    // Adds a caption and a selectable text with a copy button. The inner lambda captures value and
    // label by copy, since the parameters are references that end with this call while the button
    // can be clicked much later.
    const auto copyRow = [this, box, column](const QString &caption, const QString &value, const QString &tooltip,
                                             const QString &label, const QString &classes) {
        column->addWidget(growth_ui::text(caption, u"label-md"_s, box));
        auto *row = new QHBoxLayout;
        auto *text = growth_ui::text(value, classes, box);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text, 1);
        auto *copy = studio_ui::iconButton(AppIcon::copy, tooltip, [this, value, label] {
            growth_ui::copyText(this, value, label + u" copied to clipboard!"_s);
        });
        row->addWidget(copy, 0, Qt::AlignTop);
        column->addLayout(row);
    };
    copyRow(u"Recommended Title:"_s, script.title, u"Copy Title"_s, u"Title"_s, u"title-sm text-primary"_s);
    copyRow(u"Contrarian Opening Hook:"_s, script.hook, u"Copy Hook"_s, u"Hook"_s, u"body-md text-primary"_s);
    column->addWidget(growth_ui::text(u"Script Breakdown & Retaining Points:"_s, u"label-md"_s, box));
    auto *body = growth_ui::text(script.body, u"body-md text-primary"_s, box);
    body->setObjectName(u"scriptBody"_s);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);

    auto *actions = new QHBoxLayout;
    auto *copyAll = new QPushButton(u"Copy Complete Script"_s, box);
    copyAll->setObjectName(u"copyCompleteScript"_s);
    copyAll->setIcon(icons::icon(AppIcon::copy, AppThemeContext::colors(this).primary, 16));
    style::setClass(copyAll, u"text"_s);
    // Composed now and captured by value, because script refers to an entry of _counterScripts
    // that a regeneration overwrites.
    const QString complete = script.completeText();
    connect(copyAll, &QPushButton::clicked, this,
            [this, complete] { growth_ui::copyText(this, complete, u"Complete Script copied to clipboard!"_s); });
    actions->addWidget(copyAll, 1);
    auto *again = studio_ui::iconButton(AppIcon::refresh, u"Regenerate Script"_s,
                                        [this, breakout] { _generateCounterScript(breakout); });
    again->setObjectName(u"regenerateScript"_s);
    // Mirrors the check in _generateCounterScript(), which would ignore the click while this title
    // is being written.
    again->setEnabled(!_writing.contains(breakout.videoTitle));
    actions->addWidget(again);
    column->addLayout(actions);
    return box;
}
