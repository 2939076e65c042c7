/*
 * Collects up to three social handles, sends them to the backend to train a persona, and follows
 * the resulting job until it ends. One status field drives the page: methods change it and its
 * companion fields, then call refresh(), which shows or hides the form and builds the card for
 * that status. A start runs as a coroutine that posts the request, asks for consent if the backend
 * wants it, and then hands the job id to a poll whose updates move the status on. An attempt
 * counter, raised by each start and each reset, lets a late answer recognise that it is no longer
 * wanted.
 */
#include "Studios/digital_twin_page.h"

#include "Components/long_form_common.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/workspace_context_service.h"
#include "Components/studio_widgets.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/json_read.h"
#include "Workspace/Brand/brand_settings_integrations.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using long_form_ui::label;

namespace digital_twin {

// Fixed text that openTeleprompter() passes on as the initial script; it does not depend on the
// training result.
QString teleprompterSample()
{
    return u"Hey everyone! Welcome back.\n\nHere is the single biggest lesson I learned this year about audience "
           "retention and building leverage online.\n\nIf you want to scale your creative output without burnout, stop "
           "reinventing the wheel on every video. Build your systems first!"_s;
}

// Stands in as the result link when a job ends well but its update carries no link of its own.
QString trainedLink()
{
    return ApiConfig::productSiteUrl() + u"/twin-trained"_s;
}

// Advances by a fixed step per update, since updates carry no percentage. From 25 the values run
// 40, 55, 70, 85, then 90, where they stay; a start from 0 gives 25 rather than 15. The cap keeps
// the bar short of full while the job is still running.
int nextProgress(int progress)
{
    return std::clamp(progress + 15, 25, 90);
}

// The dots are added whatever the length, so an id of eight characters or fewer is shown whole and
// still ends in them.
QString shortJobId(const QString &jobId)
{
    return jobId.left(8) + u"..."_s;
}

} // namespace digital_twin

namespace {

constexpr int kTwinMaxWidth = 720;
constexpr int kTwinFieldIconPad = 14;   // as the kit's field pads its own icon
// Applies to each send on its own. A second send after the consent question gets a fresh 30
// seconds, and the time spent on the question does not count.
constexpr auto kTrainTimeout = 30s;

bool isLink(const QString &value)
{
    return value.contains(u"://"_s) || value.startsWith(u"www."_s, Qt::CaseInsensitive)
           || value.contains(u".com/"_s, Qt::CaseInsensitive);
}

} // namespace

DigitalTwinPage::DigitalTwinPage(QString workspaceId, QWidget *parent) : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"DigitalTwinPage"_s, {.title = u"Digital Twin Training"_s, .maxWidth = kTwinMaxWidth});
    _resetButton = frame->addIconAction(AppIcon::refresh, u"Train Another Persona"_s, u"resetButton"_s);
    connect(_resetButton, &QToolButton::clicked, this, [this] { _resetForm(); });
    QVBoxLayout *body = frame->body();
    body->addWidget(_buildHeaderBanner());
    _handlesCard = _buildHandlesInputCard();
    body->addWidget(_handlesCard);
    // The click starts a coroutine that nobody awaits, so _startTraining() has to report its own
    // failures on the page.
    _startButton = new GradientButton(u"Start Twin Scraping & Training"_s, [this] {
        detached_task::runDetached(_startTraining(), u"DigitalTwinPage::startTraining"_s);
    });
    _startButton->setObjectName(u"startTrainingButton"_s);
    body->addWidget(_startButton);
    // This slot stays for the life of the page and holds its place between the button and the
    // overview card; only the card inside it is replaced.
    _stateSlot = new QWidget;
    _stateLayout = new QVBoxLayout(_stateSlot);
    _stateLayout->setContentsMargins(0, 0, 0, 0);
    body->addWidget(_stateSlot);
    body->addWidget(_buildArchitectureOverview());
    body->addStretch(1);
    // Has to come after the widgets above are built, because refresh() uses the form card, both
    // buttons and the slot layout without a null check.
    refresh();
}

// Stops the poll only. A training coroutine that is still suspended is not cancelled here; it
// finds its QPointer null when it resumes and returns.
DigitalTwinPage::~DigitalTwinPage()
{
    cancelFollowing();
}

QWidget *DigitalTwinPage::_buildHeaderBanner()
{
    return studio_ui::banner(AppIcon::fingerprint, u"Creator Voice Cloning & AI Twin"_s,
                             u"Train a customized persona fine-tuned on your past posts, tone of voice, cadence, and key "
                             "vocabulary."_s);
}

QWidget *DigitalTwinPage::_buildHandlesInputCard()
{
    // Filled in by the card helper with the layout that takes the card's content.
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"handlesCard"_s);
    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(u"Social Channels to Ingest"_s), 1);
    header->addWidget(studio_ui::textButton(AppIcon::sparkles, u"Sample Handles"_s, [this] { _loadSampleHandles(); }));
    column->addLayout(header);
    // The label stands above its field, so a filled field still says what it holds; the hint
    // alone is the placeholder.
    const auto addField = [this, column](const QString &title, const QString &hint, AppIcon icon,
                                         std::optional<QColor> tint, const QString &name) {
        auto *caption = label(title, u"label-md"_s);
        caption->setObjectName(name + u"Label"_s);
        column->addWidget(caption);
        VFieldOptions options = VFieldOptions{}.withHint(hint).withIcon(icon);
        if (tint) {
            // A platform's own colour in place of the field's muted icon.
            auto *mark = new QWidget;
            auto *markRow = new QHBoxLayout(mark);
            markRow->setContentsMargins(kTwinFieldIconPad, 0, kTwinFieldIconPad, 0);
            auto *view = new IconView(icon, ColorRole::textTertiary, 20, mark);
            view->setObjectName(name + u"Icon"_s);
            view->setFixedColor(*tint);
            markRow->addWidget(view);
            // The coloured mark goes in as a prefix widget, with side padding that lines it up
            // with the icons of the other fields.
            options = options.withPrefix(mark);
        }
        auto *field = new VField(options);
        field->setObjectName(name);
        // Makes the caption the label of the line edit, so accessibility tools can announce the
        // field by its title.
        caption->setBuddy(field->lineEdit());
        column->addWidget(field);
        return field;
    };
    // Without a tint this field keeps its ordinary icon; the next two pass a colour and get the
    // custom mark.
    _twitterController = addField(u"Twitter / X Handle"_s, u"@handle or username"_s, AppIcon::hashTag, std::nullopt,
                                  u"twitterField"_s);
    _youtubeController = addField(u"YouTube Channel / Handle"_s, u"@channel or channel URL"_s, AppIcon::videoLibrary,
                                  accentColor(AccentToken::youtube), u"youtubeField"_s);
    _linkedinController = addField(u"LinkedIn Profile URL"_s, u"https://www.linkedin.com/in/yourname"_s,
                                   AppIcon::briefcase, accentColor(AccentToken::linkedIn), u"linkedinField"_s);
    return card;
}

// Draws a snapshot of the status, job id, label and progress. Nothing in the card is updated
// later: a new update makes refresh() build another one.
QWidget *DigitalTwinPage::_buildActiveJobProgressCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"progressCard"_s, 14);
    auto *top = new QHBoxLayout;
    // refresh() builds this card for two statuses only, so whatever is not processing is queued.
    auto *badge = label(_status == _TwinJobStatus::processing ? u"TRAINING IN PROGRESS"_s : u"QUEUED"_s,
                        u"overline text-accent"_s);
    badge->setObjectName(u"statusBadge"_s);
    badge->setWordWrap(false);
    top->addWidget(badge);
    top->addStretch(1);
    if (_jobId) {
        auto *job = label(u"Job ID: "_s + digital_twin::shortJobId(*_jobId), u"caption"_s);
        job->setObjectName(u"jobIdLabel"_s);
        job->setWordWrap(false);
        top->addWidget(job);
    }
    column->addLayout(top);
    column->addWidget(new ProgressSpinner(48, 4.0, ColorRole::primary), 0, Qt::AlignHCenter);
    auto *progressLabel = label(_progressLabel, u"body-md-medium"_s);
    progressLabel->setObjectName(u"progressLabel"_s);
    progressLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(progressLabel);
    auto *line = label(u"Listening to background task events via real-time SSE stream with automatic fallback."_s,
                       u"body-sm"_s);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"trainingProgress"_s);
    bar->setRange(0, 100);
    // Reaches 90 at most, as nextProgress() caps it; completion replaces the whole card instead of
    // filling the bar.
    bar->setValue(_progress);
    bar->setTextVisible(false);
    column->addWidget(bar);
    return card;
}

QWidget *DigitalTwinPage::_buildCompletedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"completedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 36), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Digital Twin Voice Active!"_s, u"title-md"_s));
    titles->addWidget(label(u"Persona embeddings successfully stored."_s, u"body-sm text-success"_s));
    titles->addStretch(1);
    top->addLayout(titles, 1);
    column->addLayout(top);
    column->addWidget(label(u"Your AI twin has indexed vocabulary, hook formulas, and tone patterns from your linked "
                            "profiles. All subsequent script and idea generations in this workspace can now apply your "
                            "unique voice signature."_s,
                            u"body-md"_s));
    // The link is optional content: with no link or an empty one the card simply leaves the box
    // out.
    if (_resultUrl && !_resultUrl->isEmpty()) {
        auto *box = new QFrame;
        box->setObjectName(u"resultLinkBox"_s);
        style::setClass(box, u"surface radius-sm"_s);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new IconView(AppIcon::link, ColorRole::textTertiary, 16));
        auto *link = new ElidedLabel(*_resultUrl);
        link->setObjectName(u"resultLink"_s);
        style::setClass(link, u"mono"_s);
        row->addWidget(link, 1);
        column->addWidget(box);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *test = new QPushButton(u"Test in Teleprompter"_s);
    test->setObjectName(u"testTeleprompterButton"_s);
    style::setClass(test, u"primary"_s);
    test->setIcon(icons::icon(AppIcon::mic, Qt::white, 16));
    test->setCursor(Qt::PointingHandCursor);
    connect(test, &QPushButton::clicked, this, [this] { openTeleprompter(); });
    buttons->addWidget(test, 1);
    auto *retrain = new QPushButton(u"Retrain"_s);
    retrain->setObjectName(u"retrainButton"_s);
    retrain->setCursor(Qt::PointingHandCursor);
    // Goes back to the form and sends nothing, so the handles can be edited first. Try Again on
    // the failed card differs: it sends at once.
    connect(retrain, &QPushButton::clicked, this, [this] { _resetForm(); });
    buttons->addWidget(retrain);
    column->addLayout(buttons);
    return card;
}

QWidget *DigitalTwinPage::_buildFailedCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"failedCard"_s, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(new IconView(AppIcon::errorCircle, ColorRole::error, 28));
    top->addWidget(label(u"Training Failed"_s, u"title-md text-error"_s), 1);
    column->addLayout(top);
    auto *detail = label(_errorDetail.value_or(QString()), u"body-md"_s);
    detail->setObjectName(u"errorDetail"_s);
    column->addWidget(detail);
    auto *retry = new QPushButton(u"Try Again"_s);
    retry->setObjectName(u"tryAgainButton"_s);
    retry->setIcon(icons::icon(AppIcon::refresh, AppThemeContext::colors(this).primary, 16));
    retry->setCursor(Qt::PointingHandCursor);
    // Sends the handles again as they stand. The form is hidden in this state, but its fields keep
    // their text.
    connect(retry, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_startTraining(), u"DigitalTwinPage::startTraining"_s);
    });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return card;
}

// The description comes before the title. Both are strings, so swapping them compiles and only
// shows up on screen.
QWidget *DigitalTwinPage::_buildInfoItem(const QString &description, AppIcon icon, const QString &title)
{
    auto *item = new QWidget;
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new IconView(icon, ColorRole::secondary, 22), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, u"body-md-medium"_s));
    texts->addWidget(label(description, u"body-sm"_s));
    row->addLayout(texts, 1);
    return item;
}

QWidget *DigitalTwinPage::_buildArchitectureOverview()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"architectureOverview"_s, 14);
    column->addWidget(studio_ui::heading(u"How the Digital Twin Engine Works"_s));
    column->addWidget(_buildInfoItem(u"Fetches historical short-form posts, tweets, and video transcripts from your provided "
                                     "handles."_s,
                                     AppIcon::travelExplore, u"Apify Content Ingestion"_s));
    column->addWidget(_buildInfoItem(u"Analyzes recurring sentence length, vocabulary density, opening hooks, and "
                                     "sign-offs."_s,
                                     AppIcon::psychology, u"Style & Vocabulary Extraction"_s));
    column->addWidget(_buildInfoItem(u"Indexes your voice signature into workspace memory for high-fidelity content "
                                     "generation."_s,
                                     AppIcon::hub, u"Vector RAG Persona Embeddings"_s));
    return card;
}

// Brings every status-dependent widget in line with the fields. Callers set all the fields first
// and call this last, because the card is built from whatever they hold at that moment.
void DigitalTwinPage::refresh()
{
    // The form stays visible while submitting so that its button can show the loading state.
    const bool form = _status == _TwinJobStatus::idle || _status == _TwinJobStatus::submitting;
    _handlesCard->setVisible(form);
    _startButton->setVisible(form);
    _startButton->setLoading(_status == _TwinJobStatus::submitting, u"Submitting handles..."_s);
    _resetButton->setVisible(_status == _TwinJobStatus::completed || _status == _TwinJobStatus::failed);
    // The previous card is cleared on every call, even when the status is unchanged, so no pointer
    // into a card should be kept across a refresh.
    studio_ui::clearLayout(_stateLayout);
    QWidget *card = nullptr;
    switch (_status) {
    case _TwinJobStatus::queued:
    case _TwinJobStatus::processing:
        card = _buildActiveJobProgressCard();
        break;
    case _TwinJobStatus::completed:
        card = _buildCompletedCard();
        break;
    case _TwinJobStatus::failed:
        card = _buildFailedCard();
        break;
    // Idle and submitting have no card; the form shows those states itself.
    default:
        break;
    }
    if (card) {
        _stateLayout->addWidget(card);
        card->show();   // at once, not when the layout next runs
    }
    // An empty slot is hidden so that it takes no room in the page's column.
    _stateSlot->setVisible(card != nullptr);
}

// A handle can exist and already be cancelled, so both conditions are needed.
bool DigitalTwinPage::isFollowing() const
{
    return _pollHandle && !_pollHandle->cancelled();
}

// May be called at any time and repeatedly, since a missing handle is skipped. _onJobUpdate() also
// calls it from inside the poll's own callback once the job has ended.
void DigitalTwinPage::cancelFollowing()
{
    if (_pollHandle)
        _pollHandle->cancel();
    _pollHandle.reset();
}

// Leaves the attempt counter and the poll alone. Its callers are all in _startTraining(), which
// has already cancelled any earlier poll by then.
void DigitalTwinPage::fail(const QString &detail)
{
    _status = _TwinJobStatus::failed;
    _errorDetail = detail;
    refresh();
}

// Asks the service at the time of the call, so the id belongs to the moment a request is built and
// not to when the page opened.
QString DigitalTwinPage::resolvedWorkspaceId() const
{
    return WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId);
}

// Replaces whatever was typed in all three fields, and leaves it to the user to start the
// training.
void DigitalTwinPage::_loadSampleHandles()
{
    _twitterController->setText(u"@vantrelcreator"_s);
    _youtubeController->setText(u"@vantrelstudio"_s);
    _linkedinController->setText(u"https://www.linkedin.com/in/creator"_s);
}

// Checks the input before it changes any state, so a refused input only shows a message and leaves
// the form or the failed card as it was. After that, each way out settles the status as queued,
// completed, failed or idle, unless the attempt has gone stale, in which case nothing is touched.
QCoro::Task<> DigitalTwinPage::_startTraining()
{
    const QString twitter = _twitterController->text().trimmed();
    const QString youtube = _youtubeController->text().trimmed();
    const QString linkedin = _linkedinController->text().trimmed();
    // One filled field is enough. The values are trimmed first, so a field holding only spaces
    // counts as empty.
    if (twitter.isEmpty() && youtube.isEmpty() && linkedin.isEmpty()) {
        showVSnackBar(this, u"Please provide at least one social handle or profile URL."_s);
        co_return;
    }
    // Only secure links go out; a handle needs no scheme.
    for (const auto &value : {youtube, linkedin}) {
        if (isLink(value) && !value.startsWith(u"https://"_s, Qt::CaseInsensitive)) {
            showVSnackBar(this, u"Profile links must start with https://."_s);
            co_return;
        }
    }
    // Takes the keyboard focus out of the field before the form goes into its loading state. The
    // ancestor test limits this to widgets inside the page.
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    cancelFollowing();
    _status = _TwinJobStatus::submitting;
    _errorDetail.reset();
    refresh();
    // Marks this run. If it is number 5 and a reset raises the counter to 6, the answer to run 5
    // is dropped when it arrives.
    const quint64 attempt = ++_attempt;
    // The page can be destroyed during any co_await, so the test below checks this pointer before
    // it reads the counter through it. It has to be repeated after each co_await, ahead of any use
    // of a member.
    QPointer self = this;
    const auto stale = [&] { return !self || self->_attempt != attempt; };

    // A missing identity client is treated like a signed-out user. Either way the failure replaces
    // the submitting state before the coroutine has suspended, and no request goes out.
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    if (!identity || !identity->currentUser()) {
        fail(u"Please sign in to train your digital twin."_s);
        co_return;
    }
    // Fields left blank are sent as empty strings, not left out. The same object is reused for the
    // second send, so the workspace and handles cannot change while the consent question is open.
    QJsonObject body{{u"workspace_id"_s, resolvedWorkspaceId()},
                     {u"twitter_handle"_s, twitter},
                     {u"youtube_handle"_s, youtube},
                     {u"linkedin_profile_url"_s, linkedin}};
    try {
        backend_request::Answer answer;
        // Runs twice at most. The second pass carries the consent key, which rules out another
        // question, so a repeated 409 leaves the loop and is reported as a failure.
        for (;;) {
            const backend_request::Request request{.method = "POST",
                                                   .path = u"/digital-twin/train"_s,
                                                   .body = body,
                                                   .headers = backend_request::HeaderSet::Plain,
                                                   .timeout = kTrainTimeout};
            answer = co_await backend_request::send(request);
            if (stale())
                co_return;
            // Profiles the workspace has not connected are trained on only once the user says so.
            const bool needsConsent = answer.status == 409
                                      && answer.objectOrEmpty().value(u"unconnected_profiles"_s).isArray()
                                      && !body.contains(u"confirm_unconnected"_s);
            if (!needsConsent)
                break;
            brand_settings::Question question;
            question.objectName = u"twinConsentDialog"_s;
            question.icon = AppIcon::warning;
            question.color = AppThemeContext::colors(this).warning;
            question.title = u"Train on profiles not connected here?"_s;
            // The backend's own explanation comes first, and the fixed reminder follows even when
            // there is none.
            question.text = backend_request::detailOf(answer).value_or(QString())
                            + u"\n\nOnly continue with your own profiles or ones you have permission to use."_s;
            question.accept = u"Yes, Train on Them"_s;
            // The answer can take any length of time, during which the page may close or be reset,
            // hence the second stale test.
            const bool confirmed = co_await brand_settings::ask(this, question);
            if (stale())
                co_return;
            // Declining is not an error: the form returns with the handles still filled in.
            if (!confirmed) {
                _status = _TwinJobStatus::idle;
                refresh();
                co_return;
            }
            // Tells the backend that the user agreed, and is also what ends the loop on the next
            // pass.
            body.insert(u"confirm_unconnected"_s, true);
        }
        // Only 200 counts as success. The backend's explanation is preferred; without one the
        // message names the code, for example "HTTP 500".
        if (answer.status != 200) {
            fail(backend_request::detailOf(answer).value_or(
                u"Failed to queue training (HTTP %1). Please try again."_s.arg(answer.status)));
            co_return;
        }
        const QJsonObject object = answer.object();
        // Gives an empty string when the value is missing or not a string, which leads to the
        // result link check further down.
        const QString jobId = object.value(u"job_id"_s).toString();
        if (!jobId.isEmpty()) {
            _jobId = jobId;
            // The status must be queued before polling starts, because _onJobUpdate() ignores
            // updates in any status other than queued or processing.
            _status = _TwinJobStatus::queued;
            _progressLabel = u"Job queued in background worker..."_s;
            // Matches the floor of nextProgress(), so the first processing update moves the bar to
            // 40.
            _progress = 25;
            refresh();
            _startJobPolling(jobId);
            co_return;
        }
        const QJsonValue link = object.value(u"result_url"_s);
        // A missing link and an empty one both end up as empty text and are handled alike below.
        const QString linkText = json_read::isAbsent(link) ? QString() : json_read::textForm(link);
        if (linkText.isEmpty()) {
            // Neither a job to follow nor a result: nothing was trained.
            fail(u"The training service answered without a job or a result. Please try again."_s);
            co_return;
        }
        // The backend answered with a finished result, so there is no job to poll and the page
        // goes straight to the completed card.
        _status = _TwinJobStatus::completed;
        _resultUrl = linkText;
        refresh();
    } catch (...) {
        // Reads the message into a local first, which needs nothing from the page, and only then
        // tests whether the page may still be used. A handler cannot contain a co_await, so
        // nothing can change between that test and the failure.
        const QString message = long_form_ui::errorText(std::current_exception());
        if (stale())
            co_return;
        fail(u"Network error: "_s + message);
    }
}

// Ends any earlier poll first, so that one job at most feeds the page. The callback holds a
// QPointer because an update may still arrive after the page is gone.
void DigitalTwinPage::_startJobPolling(const QString &jobId)
{
    cancelFollowing();
    QPointer self = this;
    _pollHandle = ZodezerOvudService::pollJob(
        jobId, [self](const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &error) {
            if (self)
                self->_onJobUpdate(status, resultUrl, error);
        });
}

// Turns one poll update into a status change. Final states stop the poll before anything else, and
// the early return then keeps a late update from overwriting a finished or reset page.
void DigitalTwinPage::_onJobUpdate(const QString &status, const std::optional<QString> &resultUrl,
                                   const std::optional<QString> &error)
{
    if (_status != _TwinJobStatus::queued && _status != _TwinJobStatus::processing)
        return;   // a late update of a job that was reset or has ended
    // The backend ends its jobs as "completed" or "cancelled"; both are final here too.
    if (status == u"done"_s || status == u"completed"_s) {
        cancelFollowing();
        _status = _TwinJobStatus::completed;
        // A missing link and an empty one are treated the same, so the completed card has a link
        // to show after a polled job.
        _resultUrl = resultUrl && !resultUrl->isEmpty() ? *resultUrl : digital_twin::trainedLink();
    } else if (status == u"failed"_s || status == u"cancelled"_s) {
        cancelFollowing();
        _status = _TwinJobStatus::failed;
        // The backend's text wins when there is any; otherwise the wording depends on whether the
        // job was cancelled or failed.
        _errorDetail = error && !error->isEmpty()
                           ? *error
                           : (status == u"cancelled"_s ? u"Training job was cancelled."_s
                                                       : u"Training job failed during content embedding."_s);
    } else if (status == u"processing"_s) {
        _status = _TwinJobStatus::processing;
        _progressLabel = u"Scraping past posts & fine-tuning voice embedding..."_s;
        // Counts updates rather than measuring work: each processing update adds a step, even if
        // nothing else has changed.
        _progress = digital_twin::nextProgress(_progress);
    } else {
        // Any status not named above is shown as queued. The progress is kept, so a job that had
        // reached 40 goes back to the queued label with the bar still at 40.
        _status = _TwinJobStatus::queued;
        _progressLabel = u"Queued in worker pipeline..."_s;
    }
    refresh();
}

// Returns to the form and offers an undo if a finished card was showing. The text fields are not
// cleared, so the last handles remain for editing.
void DigitalTwinPage::_resetForm()
{
    // Copies the fields before they are cleared below; the undo action later restores from this
    // copy.
    const auto previous = std::make_tuple(_status, _jobId, _errorDetail, _resultUrl);
    cancelFollowing();
    // Makes a request still in flight stale, so its answer cannot bring back a state that was just
    // reset.
    ++_attempt;
    _status = _TwinJobStatus::idle;
    _jobId.reset();
    _errorDetail.reset();
    _resultUrl.reset();
    _progress = 0;
    refresh();
    // A finished card can be brought back; a running job cannot be picked up again.
    const auto [status, jobId, detail, link] = previous;
    // Tests the saved status, since _status is already idle at this point.
    if (status != _TwinJobStatus::completed && status != _TwinJobStatus::failed)
        return;
    QPointer self = this;
    // The snack bar can outlive the page or the idle state. If a new training has begun by the
    // time Undo is pressed, the press does nothing and the new run is kept. The progress value is
    // not restored because neither finished card shows it.
    SnackBarAction undo{u"Undo"_s, {}, [self, status, jobId, detail, link] {
                            if (!self || self->_status != _TwinJobStatus::idle)
                                return;
                            self->_status = status;
                            self->_jobId = jobId;
                            self->_errorDetail = detail;
                            self->_resultUrl = link;
                            self->refresh();
                        }};
    showVSnackBar(this, u"Ready to train another persona"_s, SnackBarOptions{}.withAction(undo));
}

// Opens the page through the registry by name. The arguments are captured by value, so the factory
// stays valid even if it runs after this method has returned.
void DigitalTwinPage::openTeleprompter()
{
    pages::PageArgs args;
    args.extra.insert(u"initialScript"_s, digital_twin::teleprompterSample());
    animations::navigateTo(this, u"/TeleprompterPage"_s,
                           [args] { return pages::create(u"TeleprompterPage"_s, args); });
}
