/*
 * Takes a niche from the user, posts it to the backend as a trend job, follows that job and shows
 * the scripts it yields. Control runs from _startTrendHacker() through the start() coroutine to
 * polling, whose reports enter _applyJobUpdate(); a finished job is shown at once and completed
 * later by fetchJobMetadata(). Handlers change the members first and then call render(), which
 * rebuilds the card below the input from _status. The counter _run ties asynchronous answers to
 * the scan that asked for them, so it must go up before a new scan begins or the form is reset.
 */
#include "Growth/trend_hacker_page.h"

#include "Components/link_opener.h"
#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Widgets/content_remix_bar.h"
#include "Widgets/export_action_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kTrendMaxWidth = 780;

// Wording for the ways a request can fail; start() passes it both to send() and to
// transportText(), so thrown and converted errors read alike. The refused text is a function
// because it includes the HTTP status, e.g. 503 gives "Failed to initiate trend scraping (HTTP
// 503)."
tool_request::FailureTexts startTexts()
{
    return {
        .signedOut = u"Please sign in to launch Autonomous Trend Hacker."_s,
        .refused = [](int status) { return u"Failed to initiate trend scraping (HTTP %1)."_s.arg(status); },
        .transportPrefix = u"Connection error: "_s,
    };
}


QWidget *summaryRow(const QString &label, const QString &value, const QString &name)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->addWidget(growth_ui::text(label, u"body-sm text-muted"_s, row));
    auto *shown = new QLabel(row);
    shown->setObjectName(name);
    style::setClass(shown, u"body-sm-medium"_s);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The cut is made once, at 380 pixels, and does not follow later resizing. The label's own
    // text may therefore be shortened, and the tooltip carries the full value.
    shown->setText(shown->fontMetrics().elidedText(value, Qt::ElideRight, 380));
    shown->setToolTip(value);
    line->addWidget(shown, 1);
    return row;
}

QFrame *divider(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    style::setClass(rule, u"divider"_s);
    return rule;
}

} // namespace

// Built on the first call and shared afterwards. An entry serves as the chip's label, as part of
// its object name and as the niche text that a click puts into the field.
const QStringList &TrendHackerPage::popularNiches()
{
    static const QStringList list = {u"AI SaaS & Tools"_s,
                                     u"Fitness & Weight Loss"_s,
                                     u"Personal Finance & Investing"_s,
                                     u"Real Estate & House Flipping"_s,
                                     u"E-Commerce & Dropshipping"_s,
                                     u"Creator Economy & YouTube Growth"_s,
                                     u"Productivity & Notion Systems"_s};
    return list;
}

QString TrendHackerPage::defaultPortalLink()
{
    return ApiConfig::productSiteUrl() + u"/trends"_s;
}

// Progress here counts reports, not measured work: each call moves the bar to the next fixed stop.
// Starting at 20 or 25, successive "processing" reports give 45, 75 and 90, and further ones stay
// at 90, so 100 is left to complete(). The message belongs to the stop being entered.
std::pair<int, QString> TrendHackerPage::processingStep(int progress)
{
    if (progress <= 44)
        return {45, u"Scraping TikTok & YouTube Shorts for viral outliers..."_s};
    if (progress <= 74)
        return {75, u"Analyzing hook retention markers and viral angle patterns..."_s};
    return {90, u"Synthesizing high-converting scripts based on trends..."_s};
}

// The position is counted from 1, unlike the array index used elsewhere, so an untitled script at
// index 1 is called "Script #2".
QString TrendHackerPage::scriptTitle(const QJsonObject &script, int position)
{
    const QString title = growth_ui::textOf(script.value(u"title"_s));
    return title.isEmpty() ? u"Script #%1"_s.arg(position) : title;
}

// The section headings are written even when a field has no text, so the layout of the copied
// script stays the same. The clipboard and the project wizard both receive this text.
QString TrendHackerPage::scriptCopyText(const QJsonObject &script, int position)
{
    return u"TITLE: "_s + scriptTitle(script, position) + u"\n\nHOOK (0-3s):\n"_s + growth_ui::textOf(script.value(u"hook"_s))
           + u"\n\nBODY (3-45s):\n"_s + growth_ui::textOf(script.value(u"body"_s)) + u"\n\nCTA:\n"_s + growth_ui::textOf(script.value(u"cta"_s));
}

// The order matters: render() uses the niche field, the launch button and _stateLayout without
// null checks, so the input card and the slot have to exist before it runs.
TrendHackerPage::TrendHackerPage(QString workspaceId, QWidget *parent) : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"TrendHackerPage"_s, {.title = u"Autonomous Trend Hacker"_s, .maxWidth = kTrendMaxWidth});
    auto *body = frame->body();
    body->addWidget(studio_ui::banner(AppIcon::radar, u"Autonomous Viral Trend Radar"_s,
                                      u"Monitors YouTube Shorts and TikTok algorithms in your niche, extracts breakthrough "
                                      "hooks, and prepares 3 production-ready scripts."_s));
    body->addWidget(buildInputCard());
    body->addWidget(growth_ui::slot(&_stateLayout));
    body->addStretch(1);
    render();
}

// Stops the polling early. Coroutines still waiting for an answer are not ended here; they notice
// through their QPointer that the page is gone.
TrendHackerPage::~TrendHackerPage()
{
    cancelJob();
}

QWidget *TrendHackerPage::buildInputCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"inputCard"_s, 12);
    column->addWidget(studio_ui::heading(u"Target Niche or Topic"_s));
    _nicheField = new QLineEdit(card);
    _nicheField->setObjectName(u"nicheField"_s);
    _nicheField->setPlaceholderText(u"e.g., AI SaaS, Real Estate, Fitness, Personal Finance"_s);
    _nicheField->addAction(icons::icon(AppIcon::hashTag, ColorRole::textTertiary), QLineEdit::LeadingPosition);
    connect(_nicheField, &QLineEdit::textChanged, this, [this] { updateChips(); });
    // Enter and the launch button share one entry point, so both get the same busy and empty-text
    // checks.
    connect(_nicheField, &QLineEdit::returnPressed, this, [this] { _startTrendHacker(); });
    column->addWidget(_nicheField);
    column->addWidget(growth_ui::text(u"Popular Niches:"_s, u"label-md"_s, card));
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const QString &niche : popularNiches()) {
        // The niche is captured by value, so the click handler does not depend on the loop
        // variable.
        auto *chip = growth_ui::choiceChip(niche, [this, niche] { _selectNiche(niche); }, chips);
        chip->setObjectName(u"niche:"_s + niche);
        chip->setIcon(icons::icon(AppIcon::trendingUp, ColorRole::primary));
        _chips << chip;
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    _launchButton = new GradientButton(u"Launch Autonomous Trend Scraper"_s, [this] { _startTrendHacker(); }, card);
    _launchButton->setObjectName(u"launchButton"_s);
    column->addWidget(_launchButton);
    return card;
}

// Marks the chip whose text equals the trimmed field, case included, so typing a popular niche by
// hand selects its chip too. It runs on every text change and on every render(), the latter
// because the enabled state depends on _status.
void TrendHackerPage::updateChips()
{
    const QString current = _nicheField->text().trimmed();
    for (QToolButton *chip : std::as_const(_chips)) {
        chip->setChecked(chip->text() == current);
        chip->setEnabled(!isBusy());
    }
}

// Can be called at any time, also without a job. Dropping the handle is what makes
// isFollowingJob() false again.
void TrendHackerPage::cancelJob()
{
    if (_jobHandle)
        _jobHandle->cancel();
    _jobHandle.reset();
}

void TrendHackerPage::_selectNiche(const QString &niche)
{
    if (isBusy())
        return;
    _nicheField->setText(niche);
    // Choosing another niche clears an old error, but a completed result stays on screen; its card
    // reads _sentNiche and not the field, so its summary still names the scanned niche.
    if (_status == Status::failure) {
        _status = Status::idle;
        _errorDetail.reset();
    }
    // QLineEdit sends no textChanged when the text stays the same, so this call also brings the
    // chips up to date after a click on the niche already in the field.
    render();
}

// Begins a new scan from whatever the field holds now. A call during a running scan does nothing,
// and a blank niche only shows a message, leaving the previous result or error in place.
void TrendHackerPage::_startTrendHacker()
{
    if (isBusy())
        return;
    const QString niche = _nicheField->text().trimmed();
    if (niche.isEmpty()) {
        showVSnackBar(this, u"Please enter a content niche or topic to scrape."_s);
        return;
    }
    // Qt passes the focus of a widget being disabled on to the next one. Giving it up before
    // render() disables the field keeps it from jumping elsewhere.
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    cancelJob();
    // Has to precede the start() call below, which receives the new number. If the count goes from
    // 3 to 4, a metadata answer still under way for run 3 no longer matches and is dropped.
    ++_run;
    _status = Status::submitting;
    _errorDetail.reset();
    _resultUrl.reset();
    _jobMetadata.reset();
    // Keeps the trimmed text that is sent, because the field can be edited again once the scan
    // ends while the summary and the export still need the scanned niche.
    _sentNiche = niche;
    _progress = 10;
    _stageMessage = u"Submitting autonomous scraping request to backend..."_s;
    render();
    detached_task::runDetached(start(niche, _run), u"TrendHackerPage::start"_s);
}

// Submits the job and then either shows the failure or starts polling. The parameters are taken by
// value because the coroutine outlives the caller's expression once it suspends. Up to the check
// after the request it only fills local variables, so an outdated run leaves the page's state
// untouched.
QCoro::Task<> TrendHackerPage::start(QString niche, quint64 run)
{
    QPointer self = this;
    const auto texts = startTexts();
    const QJsonObject body{{u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)},
                           {u"niche"_s, niche}};
    const tool_request::ToolRequest request{.path = u"/trend-hacker/analyze"_s, .json = body, .timeout = kTimeout};
    std::optional<QString> jobId;
    std::optional<QString> failure;
    try {
        const QJsonObject answer = co_await tool_request::send(request, texts);
        const QString id = growth_ui::textOf(answer.value(u"job_id"_s));
        // Without an id there is nothing to poll, so a successful answer lacking one is treated as
        // a failure instead of leaving the page busy for good.
        if (id.isEmpty())
            failure = u"The trend engine answered without a job to follow. Please try again."_s;
        else
            jobId = id;
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
        // Only connection trouble gets the hint about connectivity; a refusal or a missing sign-in
        // keeps its own text. Other exceptions, caught below, are worded as transport errors and
        // get the hint as well.
        if (error.kind() == tool_request::ToolFailure::Kind::Transport)
            *failure += u". Please verify backend connectivity."_s;
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts) + u". Please verify backend connectivity."_s;
    }
    // The page may have been destroyed or restarted during the wait. The pointer must be tested
    // first, since _run is itself a member of the page.
    if (!self || run != _run)
        co_return;
    if (failure) {
        _status = Status::failure;
        _errorDetail = failure;
        render();
        co_return;
    }
    // With no failure recorded, the try block must have set jobId, which is what allows the
    // dereference below.
    _jobId = jobId;
    _status = Status::queued;
    _progress = 20;
    _stageMessage = u"Job queued in scraper pool. Awaiting worker assignment..."_s;
    // The queued state is drawn before polling starts, so the first report finds the page in a
    // consistent state with its job id set.
    render();
    startJobPolling(*jobId, run);
}

// The callback holds a QPointer and the run number instead of a bare this, so a report arriving
// after the page is gone, or after another scan began, is ignored.
void TrendHackerPage::startJobPolling(const QString &jobId, quint64 run)
{
    QPointer self = this;
    _jobHandle = ZodezerOvudService::pollJob(
        jobId, [self, run](const QString &status, const std::optional<QString> &link, const std::optional<QString> &error) {
            if (!self || self->_run != run)
                return;
            self->_applyJobUpdate(status, link, error);
        });
}

// Turns one report into page state. Two words mean success and one means failure, and these end
// the polling; "processing" advances the bar, and any other word, known or not, counts as queued.
void TrendHackerPage::_applyJobUpdate(const QString &status, const std::optional<QString> &link,
                                  const std::optional<QString> &error)
{
    if (status == u"done"_s || status == u"completed"_s) {
        cancelJob();
        // The completed card is shown straight away with the link, and the scripts join it when
        // the metadata request returns. A slow or failed request therefore delays or omits only
        // the scripts.
        complete(link);
        if (_jobId)
            detached_task::runDetached(fetchJobMetadata(*_jobId, _run), u"TrendHackerPage::fetchJobMetadata"_s);
        return;
    }
    if (status == u"failed"_s) {
        cancelJob();
        _status = Status::failure;
        // An error that is present but empty is treated like a missing one, so the card has a text
        // to show.
        _errorDetail = error && !error->isEmpty() ? *error : u"Trend scraping failed in worker pipeline."_s;
        render();
        return;
    }
    if (status == u"processing"_s) {
        _status = Status::processing;
        // The old progress is read before the pair is assigned, so 45 becomes 75 together with the
        // message for that step.
        std::tie(_progress, _stageMessage) = processingStep(_progress);
    } else {
        _status = Status::queued;
        // A late "queued" report never takes the bar back.
        _progress = std::max(_progress, 25);
        _stageMessage = u"Queued in autonomous trend pipeline..."_s;
    }
    render();
}

// Sets everything the completed card reads and then draws it. A missing or empty link is replaced
// by the product site's trends page, so _resultUrl has a value afterwards. The time is taken in
// UTC, when the report arrives here, and not from the backend.
void TrendHackerPage::complete(const std::optional<QString> &link)
{
    _status = Status::completed;
    _resultUrl = link && !link->isEmpty() ? *link : defaultPortalLink();
    _progress = 100;
    _completedAt = QDateTime::currentDateTimeUtc();
    _stageMessage = u"Trend analysis and winning scripts generated!"_s;
    render();
}

// Fetches the job's record, which holds the scripts, for a result that is already on screen. Being
// signed out or failing ends it without a message, so the default failure texts are enough.
QCoro::Task<> TrendHackerPage::fetchJobMetadata(QString jobId, quint64 run)
{
    QPointer self = this;
    if (!tool_request::signedIn())
        co_return;
    const tool_request::FailureTexts texts{};
    // Encoding keeps the id within a single path segment: "a/b" is sent as "a%2Fb".
    const tool_request::ToolRequest request{.path = u"/jobs/"_s + QString::fromUtf8(QUrl::toPercentEncoding(jobId)),
                                            .timeout = kMetadataTimeout,
                                            .method = "GET",
                                            .cancelWith = this};
    std::optional<QJsonObject> record;
    try {
        record = co_await tool_request::send(request, texts);
    } catch (...) {
        // Silent: the completed card simply shows no synthesis.
    }
    // Storing the record is allowed only for a living page, the same run and an answer that
    // arrived. After _resetForm() the run differs, so a late record cannot bring the old scripts
    // back.
    if (!self || run != _run || !record)
        co_return;
    _jobMetadata = record;
    render();
}

// Returns to the empty state from any other one. Raising _run here discards answers still under
// way, which stopping the poll alone would not do. The text in the niche field is kept for
// editing.
void TrendHackerPage::_resetForm()
{
    cancelJob();
    ++_run;
    _status = Status::idle;
    _jobId.reset();
    _resultUrl.reset();
    _errorDetail.reset();
    _jobMetadata.reset();
    _progress = 0;
    render();
}

void TrendHackerPage::_copyResultUrl()
{
    if (!_resultUrl || _resultUrl->isEmpty())
        return;
    growth_ui::copyText(this, *_resultUrl, u"Trend report link copied to clipboard."_s);
}

void TrendHackerPage::_openResultUrl()
{
    if (!_resultUrl || _resultUrl->isEmpty())
        return;
    link_opener::openLink(this, *_resultUrl);
}

// Qt's JSON conversions return an empty object or array for a missing key or a wrong type, so a
// malformed record simply yields an empty list. Entries that are not objects remain in it, which
// keeps the indexes equal to those of the script cards.
QJsonArray TrendHackerPage::scripts() const
{
    if (!_jobMetadata)
        return {};
    return _jobMetadata->value(u"meta"_s).toObject().value(u"synthesis"_s).toObject().value(u"scripts"_s).toArray();
}

// The index counts from 0 and the position in the texts from 1. The script is read from the
// metadata at this moment, so a replaced hook is copied in its new form.
void TrendHackerPage::_copyScript(int index)
{
    const QJsonArray list = scripts();
    if (index < 0 || index >= list.size())
        return;
    const QJsonObject script = list.at(index).toObject();
    growth_ui::copyText(this, scriptCopyText(script, index + 1),
                        u"Script \"%1\" copied to clipboard!"_s.arg(scriptTitle(script, index + 1)));
}

void TrendHackerPage::_replaceHook(int index, const QString &hook)
{
    if (!_jobMetadata)
        return;
    // These JSON values are copies, so changing the script alone would not reach _jobMetadata.
    // Each level is written back into the one around it, from script to list, synthesis, meta and
    // finally the record.
    QJsonObject meta = _jobMetadata->value(u"meta"_s).toObject();
    QJsonObject synthesis = meta.value(u"synthesis"_s).toObject();
    QJsonArray list = synthesis.value(u"scripts"_s).toArray();
    if (index < 0 || index >= list.size())
        return;
    QJsonObject script = list.at(index).toObject();
    script.insert(u"hook"_s, hook);
    list.replace(index, script);
    synthesis.insert(u"scripts"_s, list);
    meta.insert(u"synthesis"_s, synthesis);
    _jobMetadata->insert(u"meta"_s, meta);
    // Only the hook's text changes: rebuilding the card would take the focus off the remix bar.
    if (auto *card = findChild<QWidget *>(u"scriptCard:%1"_s.arg(index))) {
        // The search starts at the card because every script card has a label with this name.
        if (auto *shown = card->findChild<QLabel *>(u"scriptHook"_s)) {
            shown->setText(hook);
            return;
        }
    }
    // Reached when the card or its label is not on screen; a redraw then takes the hook from the
    // updated record.
    render();
}

// Brings the page in line with _status. The input card is adjusted in place, but the state card is
// built anew on each call, so anything that must survive a redraw has to live in a member. When
// idle, the area stays empty.
void TrendHackerPage::render()
{
    const bool busy = isBusy();
    _nicheField->setEnabled(!busy);
    _launchButton->setLoading(busy, u"Scanning Niche Trends..."_s);
    updateChips();
    layout_utils::clearLayout(_stateLayout);
    if (busy)
        _stateLayout->addWidget(buildProgressCard());
    else if (_status == Status::failure)
        _stateLayout->addWidget(buildErrorCard());
    else if (_status == Status::completed)
        _stateLayout->addWidget(buildCompletedCard());
}

QWidget *TrendHackerPage::buildProgressCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"progressCard"_s, 10);
    auto *head = new QHBoxLayout;
    head->addWidget(new ProgressSpinner(18, 2.5, ColorRole::primary, card));
    head->addWidget(growth_ui::text(u"Trend Engine Active"_s, u"title-sm"_s, card), 1);
    auto *percent = growth_ui::text(u"%1%"_s.arg(_progress), u"title-sm text-primary"_s, card);
    percent->setObjectName(u"progressPercent"_s);
    head->addWidget(percent);
    column->addLayout(head);
    auto *bar = new QProgressBar(card);
    bar->setObjectName(u"progressBar"_s);
    bar->setRange(0, 100);
    bar->setValue(_progress);
    // The percentage is already shown as a label in the card's head.
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto *stage = growth_ui::text(_stageMessage, u"body-sm text-muted"_s, card);
    stage->setObjectName(u"stageMessage"_s);
    column->addWidget(stage);
    column->addWidget(ShimmerLoader::listTile(card));
    // While the first request is still being submitted there may be no id yet, so the row is
    // optional.
    if (_jobId) {
        auto *job = new QLabel(card);
        job->setObjectName(u"jobIdText"_s);
        style::setClass(job, u"caption code"_s);
        job->setText(job->fontMetrics().elidedText(u"Job ID: "_s + *_jobId, Qt::ElideRight, 600));
        column->addWidget(job);
    }
    return card;
}

QWidget *TrendHackerPage::buildErrorCard()
{
    QVBoxLayout *column = nullptr;
    const QString detail = _errorDetail.value_or(u"An error occurred during trend scraping."_s);
    auto *card = growth_ui::errorCard(u"errorCard"_s, u"Trend Analysis Failed"_s, detail, &column);
    auto *again = new QPushButton(u"Try Again"_s, card);
    again->setObjectName(u"tryAgainButton"_s);
    style::setClass(again, u"outlined"_s);
    // Trying again reads the niche field afresh, so a niche edited after the failure is the one
    // sent.
    connect(again, &QPushButton::clicked, this, [this] { _startTrendHacker(); });
    column->addWidget(again, 0, Qt::AlignLeft);
    return card;
}

// Usually built twice for one job: first by complete(), without scripts, and again when the
// metadata arrives. The parts that depend on the record or the link are therefore optional.
QWidget *TrendHackerPage::buildCompletedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"completedCard"_s, 14);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 26, card));
    head->addWidget(growth_ui::text(u"Scrape & Generation Complete"_s, u"title-md"_s, card), 1);
    head->addWidget(new TintBadge(u"Verified Job"_s, ColorRole::success, 11));
    column->addLayout(head);

    const QString niche = _sentNiche.isEmpty() ? u"General Trends"_s : _sentNiche;
    // The reference is the followed job's id, then the id in the fetched record, then a fixed
    // text, so the row is not left empty.
    QString reference = _jobId.value_or(QString());
    if (reference.isEmpty() && _jobMetadata)
        reference = growth_ui::textOf(_jobMetadata->value(u"id"_s));
    if (reference.isEmpty())
        reference = u"job-trend-sync"_s;
    const QDateTime at = (_completedAt.isValid() ? _completedAt : QDateTime::currentDateTimeUtc()).toUTC();
    auto *summary = new QFrame(card);
    summary->setObjectName(u"summaryBox"_s);
    style::setClass(summary, u"tinted"_s);
    auto *rows = new QVBoxLayout(summary);
    rows->setSpacing(2);
    rows->addWidget(summaryRow(u"Target Niche"_s, niche, u"summaryNiche"_s));
    rows->addWidget(divider(summary));
    rows->addWidget(summaryRow(u"Job Reference"_s, reference, u"summaryJob"_s));
    rows->addWidget(divider(summary));
    rows->addWidget(summaryRow(u"Completed At"_s, at.toString(u"HH:mm"_s) + u" UTC"_s, u"summaryTime"_s));
    rows->addWidget(divider(summary));
    rows->addWidget(summaryRow(u"Deliverables"_s, u"3 Ready-to-record viral scripts + hook formulas"_s, u"summaryDeliverables"_s));
    column->addWidget(summary);

    if (_jobMetadata && _jobMetadata->value(u"meta"_s).isObject())
        column->addWidget(buildSynthesizedScriptsSection(_jobMetadata->value(u"meta"_s).toObject()));

    // The link box and the export bar depend on the same link, since the exported report quotes
    // it.
    if (_resultUrl && !_resultUrl->isEmpty()) {
        auto *portal = new QFrame(card);
        portal->setObjectName(u"portalBox"_s);
        style::setClass(portal, u"tinted"_s);
        auto *box = new QVBoxLayout(portal);
        auto *title = new QHBoxLayout;
        title->addWidget(new IconView(AppIcon::explore, ColorRole::primary, 18, portal));
        title->addWidget(growth_ui::text(u"Live Trend Portal Deliverable"_s, u"title-sm"_s, portal), 1);
        box->addLayout(title);
        auto *link = growth_ui::text(*_resultUrl, u"body-sm code"_s, portal);
        link->setObjectName(u"portalLink"_s);
        link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->addWidget(link);
        auto *actions = new QHBoxLayout;
        auto *open = new QPushButton(u"Open Trends Portal"_s, portal);
        open->setObjectName(u"openPortalButton"_s);
        style::setClass(open, u"primary"_s);
        connect(open, &QPushButton::clicked, this, [this] { _openResultUrl(); });
        auto *copy = new QPushButton(u"Copy Link"_s, portal);
        copy->setObjectName(u"copyLinkButton"_s);
        style::setClass(copy, u"outlined"_s);
        connect(copy, &QPushButton::clicked, this, [this] { _copyResultUrl(); });
        actions->addWidget(open);
        actions->addWidget(copy);
        actions->addStretch(1);
        box->addLayout(actions);
        column->addWidget(portal);

        const QString result = u"Trend Analysis Result\nNiche: "_s + _sentNiche + u"\nJob: "_s + _jobId.value_or(QString())
                               + u"\nPortal: "_s + *_resultUrl;
        auto *exports = new ExportActionBar(result, u"trend_report.txt"_s, u"VantrelAI Trend Report — "_s + _sentNiche);
        exports->setObjectName(u"exportBar"_s);
        column->addWidget(exports);
    }

    auto *again = studio_ui::textButton(AppIcon::refresh, u"Scan Another Niche"_s, [this] { _resetForm(); });
    again->setObjectName(u"scanAnotherButton"_s);
    column->addWidget(again, 0, Qt::AlignRight);
    return card;
}

// Builds the pattern summary and the script cards from the record's meta object. It returns an
// empty section, not null, when there is no synthesis, so the caller can add the result without a
// check.
QWidget *TrendHackerPage::buildSynthesizedScriptsSection(const QJsonObject &meta)
{
    auto *section = new QWidget;
    section->setObjectName(u"synthesisSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!meta.value(u"synthesis"_s).isObject())
        return section;
    const QJsonObject synthesis = meta.value(u"synthesis"_s).toObject();
    const QString summary = growth_ui::textOf(synthesis.value(u"viral_pattern_summary"_s));
    // The trigger chips sit inside this card, so without a summary they are not shown either.
    if (!summary.isEmpty()) {
        QVBoxLayout *mechanics = nullptr;
        auto *card = studio_ui::card(&mechanics, u"mechanicsCard"_s, 8);
        auto *head = new QHBoxLayout;
        head->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 18, card));
        head->addWidget(growth_ui::text(u"Algorithm Viral Mechanics"_s, u"title-sm"_s, card), 1);
        // Only a JSON true shows the badge; a missing value or the string "true" counts as false.
        if (synthesis.value(u"sample"_s).toBool(false))
            head->addWidget(growth_ui::sampleBadge(card));
        mechanics->addLayout(head);
        auto *text = growth_ui::text(summary, u"body-sm"_s, card);
        text->setObjectName(u"mechanicsSummary"_s);
        mechanics->addWidget(text);
        const QJsonArray triggers = synthesis.value(u"key_retention_triggers"_s).toArray();
        if (!triggers.isEmpty()) {
            auto *chips = new QWidget(card);
            chips->setObjectName(u"triggerChips"_s);
            auto *flow = new FlowLayout(chips, 6, 6);
            for (const QJsonValue &trigger : triggers)
                flow->addWidget(new TintBadge(growth_ui::textOf(trigger), ColorRole::primary, 11));
            mechanics->addWidget(chips);
        }
        column->addWidget(card);
    }
    const QJsonArray list = synthesis.value(u"scripts"_s).toArray();
    // Counts just the entries that get a card. For a list of object, null, object the heading says
    // "2 Ready-to-Record Winning Scripts"; a count of 1 drops the plural "s".
    qsizetype count = 0;
    for (const QJsonValue &value : list)
        count += value.isObject() ? 1 : 0;
    auto *heading = growth_ui::text(u"%1 Ready-to-Record Winning Script%2"_s.arg(count).arg(count == 1 ? u""_s : u"s"_s),
                                    u"title-md"_s, section);
    heading->setObjectName(u"scriptsHeading"_s);
    column->addWidget(heading);
    for (int i = 0; i < list.size(); ++i) {
        // Skipped entries still use up their index, so in that same list the cards get indexes 0
        // and 2. _copyScript() and _replaceHook() need this original index to find the script in
        // the record.
        if (list.at(i).isObject())
            column->addWidget(buildScriptCard(list.at(i).toObject(), i));
    }
    return section;
}

QWidget *TrendHackerPage::buildScriptCard(const QJsonObject &script, int index)
{
    const int position = index + 1;
    QVBoxLayout *column = nullptr;
    // The index in the object name is how _replaceHook() finds this card again, so both places
    // must build the name the same way.
    auto *card = studio_ui::card(&column, u"scriptCard:%1"_s.arg(index), 8);
    auto *head = new QHBoxLayout;
    // The title is filled in last, so a "%1" within it is shown as it stands instead of being
    // taken for a placeholder.
    auto *title = growth_ui::text(u"%1. %2"_s.arg(position).arg(scriptTitle(script, position)), u"title-sm"_s, card);
    title->setObjectName(u"scriptTitle"_s);
    head->addWidget(title, 1);
    const QJsonValue score = script.value(u"estimated_retention_score"_s);
    // The default applies to a missing or null score only. With no duration either, the chip reads
    // "Retention 88% • 45s".
    const QString scoreText = score.isUndefined() || score.isNull() ? u"88"_s : growth_ui::textOf(score);
    QString duration = growth_ui::textOf(script.value(u"target_duration"_s));
    if (duration.isEmpty())
        duration = u"45s"_s;
    auto *chip = new TintBadge(u"Retention %1% • %2"_s.arg(scoreText, duration), ColorRole::success, 11);
    chip->setObjectName(u"retentionChip"_s);
    head->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(head);
    // Adds a caption and a selectable text to the card. It captures local variables by reference
    // and so may only be used while this method runs.
    const auto part = [&](const QString &label, const QString &text, const QString &name) {
        column->addWidget(growth_ui::text(label, u"caption text-primary"_s, card));
        auto *shown = growth_ui::text(text, u"body-sm"_s, card);
        shown->setObjectName(name);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(shown);
    };
    const QString hook = growth_ui::textOf(script.value(u"hook"_s));
    part(u"HOOK (0-3s)"_s, hook, u"scriptHook"_s);
    part(u"BODY PACING"_s, growth_ui::textOf(script.value(u"body"_s)), u"scriptBody"_s);
    part(u"CTA (CALL TO ACTION)"_s, growth_ui::textOf(script.value(u"cta"_s)), u"scriptCta"_s);
    // Guards the remix callback in case a rewritten hook arrives after the page is gone.
    QPointer self = this;
    auto *remix = new ContentRemixBar(hook, [self, index](const QString &rewritten) {
        if (self)
            self->_replaceHook(index, rewritten);
    });
    remix->setObjectName(u"hookRemix"_s);
    column->addWidget(remix);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *project = new QPushButton(u"New Project"_s, card);
    project->setObjectName(u"newProjectButton"_s);
    style::setClass(project, u"outlined small"_s);
    // Read when pressed, so a remixed hook goes along.
    connect(project, &QPushButton::clicked, this, [this, index] {
        const QJsonArray list = scripts();
        // The list is fetched anew on each click and is empty once the metadata has been cleared,
        // so the index has to be checked again.
        if (index < list.size())
            growth_ui::openWizard(this, scriptCopyText(list.at(index).toObject(), index + 1));
    });
    auto *copy = new QPushButton(u"Copy Script"_s, card);
    copy->setObjectName(u"copyScriptButton"_s);
    style::setClass(copy, u"primary small"_s);
    connect(copy, &QPushButton::clicked, this, [this, index] { _copyScript(index); });
    actions->addWidget(project);
    actions->addWidget(copy);
    column->addLayout(actions);
    return card;
}
