/*
 * Lets a user describe a sponsorship offer, sends it to the backend and shows the outcome as a
 * card. _createPitchDeck() checks the form and starts create(), which sorts the answer into a
 * background job, a private alpha notice, a finished deck or a failure. A job is followed by
 * startJobPolling(), whose updates reach _applyJobUpdate(). These steps write _status and the
 * fields beside it, then call render(), which rebuilds the visible state from them. _run numbers
 * the attempts, so that what arrives late for an older one is dropped.
 */
#include "Growth/pitch_deck_page.h"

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
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/web_link.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kDeckMaxWidth = 760;

// Wording for the ways the request can fail. create() also puts transportPrefix in front of its
// own complaints about a malformed answer, as in "Network error: job_id is not a text."
tool_request::FailureTexts createTexts()
{
    return {
        .signedOut = u"Please sign in to generate a pitch deck."_s,
        .refused = [](int status) { return u"Failed to generate pitch deck (HTTP %1). Please try again."_s.arg(status); },
        .transportPrefix = u"Network error: "_s,
    };
}


void snack(QWidget *page, const QString &text)
{
    showVSnackBar(page, text, SnackBarOptions{}.withDurationMs(2500));
}

QPushButton *button(const QString &text, const QString &name, const QString &classes, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    style::setClass(b, classes);
    return b;
}

} // namespace

// Each label is also an identity: _selected stores it, the chip's object name is built from it and
// composeNotes() sends it. Rewording one that _loadSampleProposal() uses means changing it there
// too, or the sample would select a label that no chip shows.
const QStringList &PitchDeckPage::deliverables()
{
    static const QStringList list = {u"YouTube Dedicated"_s, u"YouTube Integration"_s, u"Reels / Shorts"_s,
                                     u"TikTok Series"_s,     u"Newsletter Header"_s,   u"Podcast Mid-Roll"_s};
    return list;
}

QString PitchDeckPage::sampleBrand()
{
    return u"Notewell"_s;
}

QString PitchDeckPage::sampleNotes()
{
    return u"Pitching an integrated 60-second product walkthrough in our upcoming productivity teardown video. Targeting "
           "120,000+ organic views among tech freelancers and creators. Package includes 1 dedicated YouTube slot and 2 "
           "multi-platform Shorts highlighting new team wiki templates. Package fee: $2,500."_s;
}

// Builds the proposal_notes text. The brand is used only when the notes are empty: {"TikTok
// Series"} with brand "Orbitly" and no notes gives "Selected Deliverables: TikTok Series.", a line
// feed and the custom deck sentence naming Orbitly. With nothing selected the prefix is empty, so
// written notes go out unchanged.
QString PitchDeckPage::composeNotes(const QStringList &selected, const QString &brand, const QString &notes)
{
    const QString prefix = selected.isEmpty() ? QString() : u"Selected Deliverables: "_s + selected.join(u", "_s) + u".\n"_s;
    if (!notes.isEmpty())
        return prefix + notes;
    return prefix + u"Custom sponsorship pitch deck for "_s + brand + u" with creator rate card and channel demographics."_s;
}

// Makes the link for an answer that brings none. "Parcel & Pine" becomes "parcel&pine" once
// lowered and stripped of spaces, then "parcel%26pine" as the segment after /pitch/.
QString PitchDeckPage::derivedLink(const QString &brand)
{
    const QString site = ApiConfig::productSiteUrl();
    QString slug = brand.trimmed().toLower();
    slug.remove(u' ');
    // Percent-encoded, so a brand's slash, question mark or hash stays inside the segment.
    return site + u"/pitch/"_s + QString::fromUtf8(QUrl::toPercentEncoding(slug));
}

QString PitchDeckPage::shortJobId(const QString &jobId)
{
    return jobId.left(18) + u"..."_s;
}

// An estimate that moves with each "processing" update, not a measured value. From the 25 set by
// create() it runs 40, 55, 70, 85 and then stays at 92, since the upper bound holds it; 100 is set
// only on success.
int PitchDeckPage::nextProgress(int progress)
{
    return std::clamp(progress + 15, 30, 92);
}

// render() comes last because it uses _resetButton, _form, _createButton, _chipsLayout and
// _stateLayout, so the widgets and both slots must exist by then. buildFormCard() is what sets
// _chipsLayout, _brandField and _notesField.
PitchDeckPage::PitchDeckPage(QString workspaceId, QWidget *parent) : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"PitchDeckPage"_s, {.title = u"Interactive Brand Pitch Deck"_s, .maxWidth = kDeckMaxWidth});
    _resetButton = frame->addIconAction(AppIcon::refresh, u"New Pitch Deck"_s, u"newPitchDeckButton"_s);
    connect(_resetButton, &QToolButton::clicked, this, [this] { _resetForm(); });
    auto *body = frame->body();
    body->addWidget(studio_ui::banner(AppIcon::briefcase, u"Interactive Brand Pitch Deck"_s,
                                      u"Generate a dynamic web page for pitching sponsors"_s));
    _form = new QWidget;
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    form->addWidget(buildFormCard());
    _createButton = new GradientButton(u"Create Landing Page"_s, [this] { _createPitchDeck(); });
    _createButton->setObjectName(u"createButton"_s);
    form->addWidget(_createButton);
    form->addWidget(buildFeaturesOverview());
    body->addWidget(_form);
    body->addWidget(growth_ui::slot(&_stateLayout));
    body->addStretch(1);
    render();
}

// Stops a job that is still being polled when the page goes away. A request still waiting in
// create() is not cancelled here; its QPointer check ends it without touching the page.
PitchDeckPage::~PitchDeckPage()
{
    cancelJob();
}

QWidget *PitchDeckPage::buildFormCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"formCard"_s, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(studio_ui::heading(u"Sponsor & Proposal Details"_s), 1);
    auto *sample = studio_ui::textButton(AppIcon::sparkles, u"Sample Proposal"_s, [this] { _loadSampleProposal(); });
    sample->setObjectName(u"sampleProposalButton"_s);
    head->addWidget(sample);
    column->addLayout(head);
    column->addWidget(growth_ui::text(u"Brand Name"_s, u"label-md"_s, card));
    _brandField = new QLineEdit(card);
    _brandField->setObjectName(u"brandField"_s);
    _brandField->setPlaceholderText(u"e.g., Brightloom, Parcel & Pine, Orbitly"_s);
    column->addWidget(_brandField);
    column->addWidget(growth_ui::text(u"Target Deliverables"_s, u"label-md"_s, card));
    column->addWidget(growth_ui::slot(&_chipsLayout));
    column->addWidget(growth_ui::text(u"Proposal Brief / Custom Terms"_s, u"label-md"_s, card));
    _notesField = new QPlainTextEdit(card);
    _notesField->setObjectName(u"notesField"_s);
    _notesField->setTabChangesFocus(true);   // Tab moves on instead of trapping the keyboard here
    _notesField->setPlaceholderText(u"Describe sponsorship angles, reach estimates, historical CPMs, exclusivity window, or "
                                    "tier pricing..."_s);
    _notesField->setFixedHeight(_notesField->fontMetrics().lineSpacing() * 4 + 24);
    column->addWidget(_notesField);
    return card;
}

// Rebuilds the chips from _selected, which decides what is checked. A click changes the list first
// and then comes back here, so code that alters _selected must call this to show it.
void PitchDeckPage::renderChips()
{
    layout_utils::clearLayout(_chipsLayout);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const QString &label : deliverables()) {
        auto *chip = growth_ui::choiceChip(label, [this, label] { _toggleDeliverable(label); }, chips);
        chip->setObjectName(u"deliverable:"_s + label);
        chip->setChecked(_selected.contains(label));
        flow->addWidget(chip);
    }
    _chipsLayout->addWidget(chips);
}

QWidget *PitchDeckPage::buildFeaturesOverview()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"featuresOverview"_s, 10);
    column->addWidget(studio_ui::heading(u"What Sponsors See in Your Interactive Pitch Deck"_s));
    const struct {
        const char16_t *title;
        const char16_t *text;
    } bullets[] = {
        {u"Live Channel Analytics", u"Audience geography, gender split, and 90-day retention curves."},
        {u"Interactive Rate Calculator", u"Sponsors can select deliverables to view customized bundle pricing."},
        {u"One-Click Booking & Escrow",
         u"Sponsors sign the agreement on the page, and a payment provider holds the sponsorship fee in escrow."},
    };
    for (const auto &bullet : bullets) {
        auto *line = new QLabel(card);
        line->setWordWrap(true);
        // The bold title needs rich text, so title and text are escaped first; otherwise the "&"
        // in "Booking & Escrow" would be read as markup.
        line->setTextFormat(Qt::RichText);
        style::setClass(line, u"body-sm"_s);
        line->setText(u"• <b>%1</b>: %2"_s.arg(QString::fromUtf16(bullet.title).toHtmlEscaped(),
                                               QString::fromUtf16(bullet.text).toHtmlEscaped()));
        column->addWidget(line);
    }
    return card;
}

// Trimmed on each read, so a name made of blanks counts as empty in _createPitchDeck().
QString PitchDeckPage::brand() const
{
    return _brandField->text().trimmed();
}

// removeOne() answers false when the label was not selected, and only then is it appended. The
// list therefore keeps click order, not the order of deliverables(), and that order reaches the
// request and the draft.
void PitchDeckPage::_toggleDeliverable(const QString &label)
{
    if (!_selected.removeOne(label))
        _selected.append(label);
    renderChips();
}

void PitchDeckPage::_loadSampleProposal()
{
    _brandField->setText(sampleBrand());
    _notesField->setPlainText(sampleNotes());
    _selected = {u"YouTube Dedicated"_s, u"Reels / Shorts"_s};
    renderChips();
}

// Reads the form as it stands, even while it is hidden behind the alpha card. Unlike
// composeNotes() it puts in no default sentence, so empty notes leave nothing under their heading.
void PitchDeckPage::_copyProposalDraft()
{
    const QString text = u"Brand: "_s + brand() + u"\nDeliverables: "_s + _selected.join(u", "_s) + u"\nProposal Notes:\n"_s
                         + _notesField->toPlainText().trimmed();
    growth_ui::copyText(this, text, u"Proposal draft copied to clipboard!"_s);
}

void PitchDeckPage::_copyDeckUrl()
{
    if (!_deckUrl || _deckUrl->isEmpty())
        return;
    growth_ui::copyText(this, *_deckUrl, u"Interactive pitch deck link copied to clipboard!"_s);
}

// The link may come straight from the server, so only one that web_link accepts is handed to the
// opener; having no link gives the same snackbar.
void PitchDeckPage::_openDeckUrl()
{
    if (!_deckUrl || !web_link::isWebLink(*_deckUrl)) {
        snack(this, u"Could not open deck URL in external browser."_s);
        return;
    }
    link_opener::openLink(this, *_deckUrl);
}

// With no job there is only an empty handle to reset, so callers need not check first. _status and
// _run are left alone for the caller to set.
void PitchDeckPage::cancelJob()
{
    if (_jobHandle)
        _jobHandle->cancel();
    _jobHandle.reset();
}

// Returns to the form but keeps brand, notes and selection, since only the outcome fields are
// cleared; "Edit Brief" and "Back" rely on this. Raising _run makes a request still under way
// stale, so create() drops its answer instead of putting a card over the form.
void PitchDeckPage::_resetForm()
{
    cancelJob();
    ++_run;
    _status = Status::idle;
    _jobId.reset();
    _deckUrl.reset();
    _alphaMessage.reset();
    _errorDetail.reset();
    _progress = 0;
    render();
}

void PitchDeckPage::_createPitchDeck()
{
    // A second press while loading is ignored. The retry from the failure card passes, because
    // _status is failure then.
    if (_status == Status::loading)
        return;
    const QString name = brand();
    const QString notes = _notesField->toPlainText().trimmed();
    if (name.isEmpty()) {
        snack(this, u"Please enter a brand or sponsor name."_s);
        return;
    }
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    cancelJob();
    ++_run;
    _status = Status::loading;
    _errorDetail.reset();
    _alphaMessage.reset();
    _deckUrl.reset();
    render();
    detached_task::runDetached(create(name, notes, _run), u"PitchDeckPage::create"_s);
}

// Runs detached, so the page may be deleted or reset while the answer is awaited. The strings are
// taken by value because the caller's locals are gone by then, and members are read only before
// the co_await or after the check of self and run.
QCoro::Task<> PitchDeckPage::create(QString name, QString notes, quint64 run)
{
    QPointer self = this;
    const auto texts = createTexts();
    const QJsonObject body{{u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)},
                           {u"brand_name"_s, name},
                           {u"proposal_notes"_s, composeNotes(_selected, name, notes)}};
    const tool_request::ToolRequest request{.path = u"/pitch-deck/generate"_s, .json = body, .timeout = kTimeout};
    std::optional<QJsonObject> answer;
    std::optional<QString> failure;
    try {
        answer = co_await tool_request::send(request, texts);
        const QJsonValue job = answer->value(u"job_id"_s);
        const QJsonValue available = answer->value(u"available"_s);
        // A missing or null job_id is accepted, as a deck may come without a job, but a number
        // such as 17 is a failure. The same goes for available, which must be a boolean when
        // present. A malformed answer thus takes the same path as a refused request.
        if (!job.isUndefined() && !job.isNull() && !job.isString())
            failure = texts.transportPrefix + u"job_id is not a text."_s;
        else if (!available.isUndefined() && !available.isNull() && !available.isBool())
            failure = texts.transportPrefix + u"available is not true or false."_s;
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    // self is tested first because _run belongs to the page and must not be read once that is
    // gone. A differing run means a reset or a newer attempt has taken over, so this one leaves
    // without a render.
    if (!self || run != _run)
        co_return;
    if (failure) {
        _status = Status::failure;
        _errorDetail = failure;
        render();
        co_return;
    }
    const QJsonValue job = answer->value(u"job_id"_s);
    // A job id takes precedence over status, available and url in the same answer. The 25 set here
    // is the starting point that nextProgress() adds to.
    if (job.isString()) {
        _jobId = job.toString();
        _status = Status::processing;
        _progress = 25;
        _progressMessage = u"Deck compilation job queued in worker queue..."_s;
        render();
        startJobPolling(*_jobId, run);
        co_return;
    }
    // Either sign is enough. A missing available is an undefined value, which does not equal
    // false, so it does not lead to the alpha card.
    if (growth_ui::textOf(answer->value(u"status"_s)) == u"private_alpha"_s || answer->value(u"available"_s) == QJsonValue(false)) {
        _status = Status::alpha;
        const QString message = growth_ui::textOf(answer->value(u"message"_s));
        _alphaMessage = message.isEmpty() ? u"The AI interactive pitch deck generator is in private alpha and not yet "
                                            "available for your account."_s
                                          : message;
        render();
        co_return;
    }
    const QString url = growth_ui::textOf(answer->value(u"url"_s));
    _status = Status::success;
    _deckUrl = url.isEmpty() ? derivedLink(name) : url;
    _progress = 100;
    render();
}

// The callback can outlive the page or the attempt, so it carries a QPointer and the run number;
// an update that arrives after _resetForm() finds a different _run and is dropped.
void PitchDeckPage::startJobPolling(const QString &jobId, quint64 run)
{
    QPointer self = this;
    _jobHandle = ZodezerOvudService::pollJob(
        jobId, [self, run](const QString &status, const std::optional<QString> &link, const std::optional<QString> &error) {
            if (!self || self->_run != run)
                return;
            self->_applyJobUpdate(status, link, error);
        });
}

// Maps a job's status to the page state; the end states also stop the polling. Success without a
// link falls back to derivedLink(), and "failed" without a message to a fixed text. A word not
// handled by name counts as queued: the message changes but the progress stays, so 40 remains 40.
void PitchDeckPage::_applyJobUpdate(const QString &status, const std::optional<QString> &link,
                                    const std::optional<QString> &error)
{
    if (status == u"done"_s || status == u"completed"_s) {
        cancelJob();
        _status = Status::success;
        _deckUrl = link && !link->isEmpty() ? *link : derivedLink(brand());
        _progress = 100;
    } else if (status == u"failed"_s) {
        cancelJob();
        _status = Status::failure;
        _errorDetail = error && !error->isEmpty() ? *error : u"Pitch deck generation failed during rendering."_s;
    } else if (status == u"processing"_s) {
        _status = Status::processing;
        _progressMessage = u"Compiling creator analytics, rate card, and responsive layout..."_s;
        _progress = nextProgress(_progress);
    } else {
        _status = Status::processing;
        _progressMessage = u"Queued in background processing cluster..."_s;
    }
    render();
}

// Must follow each change to _status or to a field the cards show, because a card copies its
// values when built and is replaced here. The form is only hidden, which is how typed text
// survives until the user comes back. While loading, the form stays visible and the reset button
// appears, so a pending request can be abandoned.
void PitchDeckPage::render()
{
    _resetButton->setVisible(_status != Status::idle);
    const bool form = _status == Status::idle || _status == Status::loading;
    _form->setVisible(form);
    _createButton->setLoading(_status == Status::loading, u"Contacting Pitch Deck engine..."_s);
    renderChips();
    layout_utils::clearLayout(_stateLayout);
    switch (_status) {
    case Status::idle:
    case Status::loading:
        break;
    case Status::processing:
        _stateLayout->addWidget(buildProcessingCard());
        break;
    case Status::success:
        _stateLayout->addWidget(buildSuccessCard());
        break;
    case Status::alpha:
        _stateLayout->addWidget(buildAlphaCard());
        break;
    case Status::failure:
        _stateLayout->addWidget(buildFailureCard());
        break;
    }
}

QWidget *PitchDeckPage::buildProcessingCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"processingCard"_s, 10);
    auto *head = new QHBoxLayout;
    head->addWidget(new ProgressSpinner(22, 2.5, ColorRole::primary, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(growth_ui::text(u"Generating Interactive Pitch Deck"_s, u"title-sm"_s, card));
    auto *job = growth_ui::text(u"Job ID: "_s + shortJobId(_jobId.value_or(QString())), u"caption code"_s, card);
    job->setObjectName(u"jobIdText"_s);
    titles->addWidget(job);
    head->addLayout(titles, 1);
    auto *badge = new TintBadge(brand(), ColorRole::primary, 11);
    badge->setObjectName(u"brandBadge"_s);
    head->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(head);
    auto *bar = new QProgressBar(card);
    bar->setObjectName(u"progressBar"_s);
    bar->setRange(0, 100);
    bar->setValue(_progress);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto *foot = new QHBoxLayout;
    auto *message = new QLabel(card);
    message->setObjectName(u"progressMessage"_s);
    style::setClass(message, u"body-sm text-muted"_s);
    message->setText(message->fontMetrics().elidedText(_progressMessage, Qt::ElideRight, 520));
    message->setToolTip(_progressMessage);
    foot->addWidget(message, 1);
    // The second percent sign has no digit after it, so arg() leaves it in place: 40 gives "40%".
    auto *percent = growth_ui::text(u"%1%"_s.arg(_progress), u"body-sm-medium"_s, card);
    percent->setObjectName(u"progressPercent"_s);
    foot->addWidget(percent);
    column->addLayout(foot);
    return card;
}

QWidget *PitchDeckPage::buildSuccessCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"successCard"_s, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 28, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(growth_ui::text(u"Pitch Deck Published!"_s, u"title-md"_s, card));
    titles->addWidget(growth_ui::text(u"Interactive landing page ready for "_s + brand(), u"body-sm text-muted"_s, card));
    head->addLayout(titles, 1);
    auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy Link"_s, [this] { _copyDeckUrl(); });
    copy->setObjectName(u"copyLinkButton"_s);
    head->addWidget(copy, 0, Qt::AlignTop);
    column->addLayout(head);
    // Without a link the box is left out, and _copyDeckUrl() does nothing either.
    if (_deckUrl && !_deckUrl->isEmpty()) {
        auto *box = new QFrame(card);
        style::setClass(box, u"tinted"_s);
        auto *boxLine = new QHBoxLayout(box);
        auto *link = new QLabel(box);
        link->setObjectName(u"deckLink"_s);
        style::setClass(link, u"code"_s);
        link->setText(link->fontMetrics().elidedText(*_deckUrl, Qt::ElideRight, 620));
        link->setToolTip(*_deckUrl);
        boxLine->addWidget(link, 1);
        column->addWidget(box);
    }
    auto *actions = new QHBoxLayout;
    auto *open = button(u"Open Pitch Deck"_s, u"openDeckButton"_s, u"primary"_s, card);
    connect(open, &QPushButton::clicked, this, [this] { _openDeckUrl(); });
    auto *again = button(u"New Deck"_s, u"newDeckButton"_s, u"outlined"_s, card);
    connect(again, &QPushButton::clicked, this, [this] { _resetForm(); });
    actions->addWidget(open, 1);
    actions->addWidget(again, 1);
    column->addLayout(actions);
    return card;
}

// Offers the proposal as a draft to copy when the deck service is not available. Empty
// deliverables or notes are left out of the box, while the text from _copyProposalDraft() keeps
// their headings. "Edit Brief" is a plain _resetForm(), so the same text is waiting in the form.
QWidget *PitchDeckPage::buildAlphaCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"alphaCard"_s, 12);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::lock, ColorRole::warning, 24, card), 0, Qt::AlignTop);
    head->addWidget(growth_ui::text(u"Pitch Deck Engine in Private Alpha"_s, u"title-md"_s, card), 1);
    column->addLayout(head);
    auto *message = growth_ui::text(_alphaMessage.value_or(QString()), u"body-sm"_s, card);
    message->setObjectName(u"alphaMessage"_s);
    column->addWidget(message);
    auto *box = new QFrame(card);
    box->setObjectName(u"draftBox"_s);
    style::setClass(box, u"tinted"_s);
    auto *draft = new QVBoxLayout(box);
    auto *draftHead = new QHBoxLayout;
    draftHead->addWidget(growth_ui::text(u"Proposal Draft for "_s + brand(), u"title-sm"_s, box), 1);
    auto *copyIcon = studio_ui::iconButton(AppIcon::copy, u"Copy Proposal Draft"_s, [this] { _copyProposalDraft(); });
    copyIcon->setObjectName(u"copyDraftIcon"_s);
    draftHead->addWidget(copyIcon);
    draft->addLayout(draftHead);
    if (!_selected.isEmpty()) {
        auto *line = growth_ui::text(u"Deliverables: "_s + _selected.join(u", "_s), u"body-sm"_s, box);
        line->setObjectName(u"draftDeliverables"_s);
        draft->addWidget(line);
    }
    const QString notes = _notesField->toPlainText().trimmed();
    if (!notes.isEmpty()) {
        auto *text = growth_ui::text(notes, u"body-sm text-muted"_s, box);
        text->setObjectName(u"draftNotes"_s);
        draft->addWidget(text);
    }
    column->addWidget(box);
    auto *actions = new QHBoxLayout;
    auto *copy = button(u"Copy Proposal Draft"_s, u"copyDraftButton"_s, u"primary"_s, card);
    connect(copy, &QPushButton::clicked, this, [this] { _copyProposalDraft(); });
    auto *edit = button(u"Edit Brief"_s, u"editBriefButton"_s, u"outlined"_s, card);
    connect(edit, &QPushButton::clicked, this, [this] { _resetForm(); });
    actions->addWidget(copy, 1);
    actions->addWidget(edit, 1);
    column->addLayout(actions);
    return card;
}

// errorCard() hands back its layout through column, so the buttons can be added to the card it
// built. "Try Again" sends the hidden form's current values as a new attempt; "Back" clears the
// error and shows the form.
QWidget *PitchDeckPage::buildFailureCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = growth_ui::errorCard(u"failureCard"_s, u"Pitch Deck Request Failed"_s, _errorDetail.value_or(QString()), &column);
    auto *actions = new QHBoxLayout;
    auto *again = button(u"Try Again"_s, u"tryAgainButton"_s, u"primary"_s, card);
    connect(again, &QPushButton::clicked, this, [this] { _createPitchDeck(); });
    auto *back = button(u"Back"_s, u"backButton"_s, u"outlined"_s, card);
    connect(back, &QPushButton::clicked, this, [this] { _resetForm(); });
    actions->addWidget(again);
    actions->addWidget(back);
    actions->addStretch(1);
    column->addLayout(actions);
    return card;
}
