/*
 * Runs one avatar-to-video session on a page that swaps between a form, a progress view and a
 * success view. _submit checks the active text field and hands its text to start, which requests a
 * job and, once it has an id, lets a timer call pollOnce until the job completes or fails. Phase
 * changes go through setPhase, and refresh derives what is visible from _phase, _jobId,
 * _lastStatus and _errorText, so those fields have to be written before it is called. The
 * coroutines hold a QPointer to the page and check the phase again after waiting, since the page
 * may be gone or have moved on.
 */
#include "VideoStudio/avatar_generate_page.h"

#include "Models/post_media_type.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "VideoStudio/avatar_api_service.h"
#include "VideoStudio/avatar_ui.h"
#include "VideoStudio/avatar_widgets.h"
#include "Widgets/post_this_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Both intervals are read when a timer is started, so a changed value takes effect at the next
// start and leaves a running timer alone.
int GenerateVideoPage::pollIntervalMs = 8000;
int GenerateVideoPage::progressIntervalMs = 4000;

// Must not be empty: the step is taken modulo its size and a new skeleton reads its first entry.
// With four texts at 4000 ms each, the cycle comes round every 16 seconds.
const QStringList GenerateVideoPage::progressTexts = {u"Generating script…"_s, u"Creating video…"_s,
                                                      u"Processing frames…"_s, u"Finalising…"_s};
const QStringList GenerateVideoPage::tips = {
    u"If using your own script, try breaking long sentences for more natural breathing pauses."_s,
    u"Custom avatars clone your voice automatically — speak clearly in your reference video."_s,
    u"Keep scripts under 3 minutes for optimal viewer retention on social media."_s};
const QList<std::pair<QString, QString>> GenerateVideoPage::languages = {
    {u"en"_s, u"🇺🇸 English"_s},  {u"hi"_s, u"🇮🇳 Hindi"_s},      {u"es"_s, u"🇪🇸 Spanish"_s},
    {u"fr"_s, u"🇫🇷 French"_s},   {u"de"_s, u"🇩🇪 German"_s},     {u"pt"_s, u"🇧🇷 Portuguese"_s},
    {u"ja"_s, u"🇯🇵 Japanese"_s}, {u"ko"_s, u"🇰🇷 Korean"_s}};

namespace {

constexpr int kGenerateBodyWidth = 1000;

const QString noLinkText = u"The video finished without a link to play. Please try again."_s;
const QString noJobText = u"The server did not start a video job. Please try again."_s;

QWidget *avatarBadge(const AvatarModel &avatar, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"avatarBadge"_s);
    style::addClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *picture = new AvatarImage(avatar.avatar_thumbnail, AppIcon::user, AvatarImage::Shape::round, {120, 120}, card);
    picture->setFixedSize(48, 48);
    row->addWidget(picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(avatar_ui::text(avatar.avatar_name, u"title-sm"_s, card));
    texts->addWidget(avatar_ui::text(avatar.avatar_type == AvatarType::custom ? u"My Custom Avatar"_s
                                                                              : u"Stock Avatar"_s,
                                     u"body-sm text-secondary"_s, card));
    row->addLayout(texts, 1);
    row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 22, card));
    return card;
}

} // namespace

GenerateVideoPage::GenerateVideoPage(AvatarModel avatar, QWidget *parent)
    : QWidget(parent)
    , _avatar(std::move(avatar))
{
    setObjectName(u"GenerateVideoPage"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    // The form, progress and success views must all exist before refresh runs, because it
    // dereferences each of them, as well as the skeleton and the error slot.
    buildForm(column);
    buildProgress(column);
    _success = new QWidget(body);
    _success->setObjectName(u"successView"_s);
    _successColumn = new QVBoxLayout(_success);
    column->addWidget(_success);
    column->addStretch(1);
    avatar_ui::scaffold(this, u"Generate Video"_s, body, kGenerateBodyWidth);

    _progressTimer = new QTimer(this);
    connect(_progressTimer, &QTimer::timeout, this, [this] {
        if (_phase != GenState::done) {
            // Wraps after the last text: with four entries, step 3 becomes (3 + 1) % 4 = 0.
            _progressStep = (_progressStep + 1) % int(progressTexts.size());
            refresh();
        }
    });
    _pollTimer = new QTimer(this);
    connect(_pollTimer, &QTimer::timeout, this, [this] {
        // Ticks do not wait for the previous request.
        if (_jobId)
            detached_task::runDetached(pollOnce(*_jobId), u"GenerateVideoPage::poll"_s);
    });
    refresh();
    // Comes last because a QCoro task starts running at once, and this one may go on to use the
    // timers and views made above.
    detached_task::runDetached(_checkActiveJob(), u"GenerateVideoPage::checkActiveJob"_s);
}

void GenerateVideoPage::buildForm(QVBoxLayout *column)
{
    _form = new QWidget;
    _form->setObjectName(u"generateForm"_s);
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);
    form->addWidget(avatarBadge(_avatar, _form));
    form->addWidget(new TipBanner(tips, _form));

    auto *toggle = new QHBoxLayout;
    toggle->setSpacing(8);
    _promptTab = new AvatarChip(u"Prompt (AI writes script)"_s, true, _form);
    _promptTab->setObjectName(u"promptTab"_s);
    _scriptTab = new AvatarChip(u"Script (my own)"_s, false, _form);
    _scriptTab->setObjectName(u"scriptTab"_s);
    for (auto *tab : {_promptTab, _scriptTab}) {
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tab->setMinimumWidth(0);
        toggle->addWidget(tab, 1);
    }
    connect(_promptTab, &QAbstractButton::clicked, this, [this] { setPromptMode(true); });
    connect(_scriptTab, &QAbstractButton::clicked, this, [this] { setPromptMode(false); });
    form->addLayout(toggle);

    _prompt = new AvatarTextField(u"e.g. \"A 60-second video about why AI matters for creators.\""_s, 3, 6, _form);
    _prompt->setObjectName(u"promptField"_s);
    _script = new AvatarTextField(u"Write your full spoken script here…"_s, 6, 20, _form);
    _script->setObjectName(u"scriptField"_s);
    // Matches the initial _promptMode of true, since setPromptMode runs only when a tab is
    // clicked.
    _script->hide();
    form->addWidget(_prompt);
    form->addWidget(_script);

    form->addWidget(AvatarSectionLabel(u"Voice"_s, _form));
    // The callback reads _voicePicker when it runs, so it relies on the picker not calling it from
    // within its own constructor, before the member is assigned.
    _voicePicker = new AvatarVoicePicker(_voice, [this](const QString &id) {
        _voice = id;
        _voicePicker->setSelected(id);
    }, _form);
    form->addWidget(_voicePicker);
    form->addWidget(AvatarSectionLabel(u"Language"_s, _form));
    auto *language = new AvatarDropdown(_language, languages, [this](const QString &code) { _language = code; }, _form);
    language->setObjectName(u"languageDropdown"_s);
    form->addWidget(language);

    _errorSlot = new QVBoxLayout;
    _errorSlot->setContentsMargins(0, 0, 0, 0);
    form->addLayout(_errorSlot);
    auto *submit = AvatarGradBtn(u"Generate Video →"_s, [this] { _submit(); }, false, _form);
    submit->setObjectName(u"generateButton"_s);
    form->addWidget(submit);
    column->addWidget(_form);
}

void GenerateVideoPage::buildProgress(QVBoxLayout *column)
{
    _progress = new QWidget;
    _progress->setObjectName(u"progressView"_s);
    auto *layout = new QVBoxLayout(_progress);
    layout->setContentsMargins(0, 8, 0, 0);
    // The layout has to be in place first: newSkeleton adds its card through _progress->layout().
    newSkeleton();
    column->addWidget(_progress);
}

// The card's clock runs from its making: each video gets a card of its own.
void GenerateVideoPage::newSkeleton()
{
    // The job line is read here, so _jobId must already hold the new job's id, or be empty, when
    // this is called.
    auto *fresh = new VideoGenerationSkeleton(u"avatar"_s, 16.0 / 9.0, jobLine(), progressTexts.first(), _progress);
    if (_skeleton) {
        _progress->layout()->replaceWidget(_skeleton, fresh);
        delete _skeleton;
    } else {
        _progress->layout()->addWidget(fresh);
    }
    _skeleton = fresh;
}

bool GenerateVideoPage::isPolling() const
{
    return _pollTimer->isActive();
}

bool GenerateVideoPage::isCyclingProgress() const
{
    return _progressTimer->isActive();
}

QString GenerateVideoPage::jobLine() const
{
    if (!_jobId)
        return u"Processing avatar frames…"_s;
    return u"Avatar Job: "_s + *_jobId + u" ("_s + videoStatusName(_lastStatus) + u")"_s;
}

void GenerateVideoPage::setPromptMode(bool promptMode)
{
    // Both fields keep their text when the mode changes; _submit sends only the one whose mode is
    // active.
    _promptMode = promptMode;
    _promptTab->setSelected(promptMode);
    _scriptTab->setSelected(!promptMode);
    _prompt->setVisible(promptMode);
    _script->setVisible(!promptMode);
    motion::entrance(promptMode ? static_cast<QWidget *>(_prompt) : _script, 0, 220, 0);
}

void GenerateVideoPage::setPhase(GenState phase)
{
    const bool wasWorking = _phase == GenState::submitting || _phase == GenState::polling;
    _phase = phase;
    const bool working = phase == GenState::submitting || phase == GenState::polling;
    // The success view is filled before refresh makes it visible, from _resultUrl and
    // _resultSaved, which the caller must have set.
    if (phase == GenState::done)
        showSuccess();
    refresh();
    QWidget *shown = working ? _progress : phase == GenState::done ? _success : _form;
    // Submitting and polling share the progress view, so moving between them does not replay its
    // entrance.
    if (!(working && wasWorking))
        motion::entrance(shown, 0, phase == GenState::done ? 400 : working ? 300 : 250, 0);
}

void GenerateVideoPage::refresh()
{
    const bool working = _phase == GenState::submitting || _phase == GenState::polling;
    // The error phase keeps the form up with what the user typed, so the request can be sent
    // again. Exactly one of the three views is shown in any phase.
    _form->setVisible(_phase == GenState::idle || _phase == GenState::error);
    _progress->setVisible(working);
    _success->setVisible(_phase == GenState::done);
    _skeleton->setStage(progressTexts.at(_progressStep));
    _skeleton->setStatusText(jobLine());

    // Cleared on each call so that repeated refreshes do not stack up banners.
    avatar_ui::clear(_errorSlot);
    if (_phase == GenState::error && _errorText) {
        auto *banner = new AvatarErrorBanner(*_errorText, [this] {
            _errorText.reset();
            setPhase(GenState::idle);
        }, _form);
        _errorSlot->addWidget(banner);
    }
}

void GenerateVideoPage::showSuccess()
{
    avatar_ui::clear(_successColumn);
    auto *view = _success;
    _successColumn->setContentsMargins(0, 40, 0, 0);
    _successColumn->setSpacing(12);
    _successColumn->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 72, view), 0, Qt::AlignHCenter);
    auto *title = avatar_ui::text(u"Video Ready!"_s, u"heading-md"_s, view);
    title->setAlignment(Qt::AlignCenter);
    _successColumn->addWidget(title);
    auto *line = avatar_ui::text(u"Your avatar video has been generated."_s, u"body-md text-secondary"_s, view);
    line->setAlignment(Qt::AlignCenter);
    _successColumn->addWidget(line);
    if (!_resultSaved) {
        auto *unsaved = avatar_ui::text(u"Incognito mode is on: this was not saved."_s, u"body-md text-secondary"_s, view);
        unsaved->setObjectName(u"notSaved"_s);
        unsaved->setAlignment(Qt::AlignCenter);
        _successColumn->addWidget(unsaved);
    }
    if (_resultUrl) {
        const auto link = *_resultUrl;
        auto *watch = new GradientButton(u"Watch Video"_s, [view, link] { avatar_ui::openVideo(view, link); }, view);
        watch->setObjectName(u"watchVideo"_s);
        _successColumn->addWidget(watch);
    }
    // A post would link to a file the backend holds only for a while.
    if (_resultUrl && _resultSaved) {
        const auto link = *_resultUrl;
        auto *post = new QPushButton(icons::icon(AppIcon::send, ColorRole::primary), u"Post this"_s, view);
        post->setObjectName(u"postThis"_s);
        post->setIconSize(QSize(18, 18));
        post->setCursor(Qt::PointingHandCursor);
        post->setMinimumHeight(44);
        connect(post, &QPushButton::clicked, this, [this, link] {
            post_this_sheet::PostThisInput input;
            input.resultUrl = link;
            detached_task::runDetached(post_this_sheet::showPostThisSheet(this, PostMediaType::video, input),
                                            u"GenerateVideoPage::postThis"_s);
        });
        _successColumn->addWidget(post);
    }
    auto *again = avatar_ui::textButton(u"Generate Another"_s, view);
    again->setObjectName(u"generateAnother"_s);
    connect(again, &QPushButton::clicked, this, [this] { _reset(); });
    _successColumn->addWidget(again, 0, Qt::AlignHCenter);
}

void GenerateVideoPage::_submit()
{
    const auto prompt = _prompt->text().trimmed();
    const auto script = _script->text().trimmed();
    // Only the active field is checked, and after trimming, so a few spaces count as empty. Text
    // left in the hidden field neither blocks the request nor goes with it.
    if (_promptMode && prompt.isEmpty()) {
        showVSnackBar(this, u"Enter a prompt."_s);
        return;
    }
    if (!_promptMode && script.isEmpty()) {
        showVSnackBar(this, u"Enter a script."_s);
        return;
    }
    _errorText.reset();
    // The old id is dropped before the progress cycle starts, because the new skeleton takes its
    // text from jobLine, which would otherwise name the previous job.
    _jobId.reset();
    _startProgressCycle();
    setPhase(GenState::submitting);
    // The inactive text is passed as an empty string, which start turns into an absent optional:
    // in prompt mode with "Hello", givenPrompt is "Hello" and givenScript is unset.
    detached_task::runDetached(start(_promptMode ? prompt : QString(), _promptMode ? QString() : script),
                                    u"GenerateVideoPage::submit"_s);
}

QCoro::Task<> GenerateVideoPage::start(QString prompt, QString script)
{
    QPointer self = this;
    std::optional<VideoGenerationModel> job;
    // Kept for later so that a thrown error and a start without an id go through the same failure
    // branch below.
    std::exception_ptr failure;
    // Named locals: GCC 12 destroys temporaries built inside a co_await expression twice.
    const auto avatarId = _avatar.id;
    const auto voice = _voice;
    const auto language = _language;
    std::optional<QString> givenPrompt, givenScript;
    if (!prompt.isEmpty())
        givenPrompt = prompt;
    if (!script.isEmpty())
        givenScript = script;
    try {
        job = co_await AvatarApiService::generateVideo(avatarId, voice, language, givenPrompt, givenScript);
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, since reading _phase through a destroyed page would be undefined
    // behaviour. An answer that arrives after the phase has changed is dropped.
    if (!self || _phase != GenState::submitting)
        co_return;
    // A start that names no job cannot be followed: it is a failure, not an endless wait.
    if (!failure && job->id.isEmpty())
        failure = std::make_exception_ptr(AppError(noJobText));
    if (failure) {
        stopTimers();
        _errorText = avatar_ui::errorText(failure);
        setPhase(GenState::error);
        co_return;
    }
    // Id and status are set before setPhase, whose refresh prints both through jobLine.
    _jobId = job->id;
    _lastStatus = job->status;
    setPhase(GenState::polling);
    _startPolling();
}

void GenerateVideoPage::_startPolling()
{
    // The first poll goes out one full interval after this call, not at once.
    _pollTimer->start(pollIntervalMs);
}

void GenerateVideoPage::_startProgressCycle()
{
    // Step 0 agrees with the first text that newSkeleton puts on the card.
    _progressStep = 0;
    newSkeleton();
    _progressTimer->start(progressIntervalMs);
}

void GenerateVideoPage::stopTimers()
{
    // Stopping the timer does not recall a request already sent; pollOnce discards such late
    // answers by checking the phase and the id.
    _pollTimer->stop();
    _progressTimer->stop();
}

// Makes one status request and acts on the answer. The id is taken by value, so it stays usable
// across the wait even if _jobId is reset or replaced. Several calls may overlap when answers take
// longer than the interval: the first final answer changes the phase, and the others then stop at
// the phase check, so the user is notified once.
QCoro::Task<> GenerateVideoPage::pollOnce(QString jobId)
{
    QPointer self = this;
    VideoGenerationModel answer;
    try {
        answer = co_await AvatarApiService::pollStatus(jobId);
    } catch (const std::exception &) {
        co_return;   // the next tick asks again
    }
    // An answer that comes after the job ended, or about a job this page no longer follows,
    // changes nothing.
    if (!self || _phase != GenState::polling || _jobId != jobId)
        co_return;
    _lastStatus = answer.status;
    if (answer.status == VideoStatus::completed) {
        stopTimers();
        // "Completed" without a video to play is reported as the failure it is.
        if (!answer.video_url || answer.video_url->trimmed().isEmpty()) {
            _errorText = noLinkText;
            setPhase(GenState::error);
            co_return;
        }
        GenerationNotificationService::instance().notifyGenerationComplete();
        // Stored before setPhase, because showSuccess builds its buttons from both values.
        _resultUrl = answer.video_url;
        _resultSaved = answer.saved;
        setPhase(GenState::done);
        co_return;
    }
    if (answer.status == VideoStatus::failed) {
        stopTimers();
        _errorText = u"Video generation failed. Please try again."_s;
        setPhase(GenState::error);
        co_return;
    }
    // Any other status keeps the job going; the refresh puts the new status into the job line.
    refresh();
}

// Picks up a job that fetchActiveJob still reports, so that reopening the page returns to its
// progress instead of an empty form.
QCoro::Task<> GenerateVideoPage::_checkActiveJob()
{
    QPointer self = this;
    const auto job = co_await ZodezerOvudService::fetchActiveJob(u"avatar_creation"_s);
    // If the user has submitted something while this request was out, the phase is no longer idle
    // and the new job wins.
    if (!self || !job || _phase != GenState::idle)
        co_return;
    const auto id = job->value(u"id"_s).toString();
    if (id.isEmpty())
        co_return;
    _jobId = id;
    _startProgressCycle();
    setPhase(GenState::polling);
    _startPolling();
}

// Returns to an empty form for another video. The avatar, the text mode, the voice and the
// language stay as chosen.
void GenerateVideoPage::_reset()
{
    stopTimers();
    _errorText.reset();
    _jobId.reset();
    _resultUrl.reset();
    _resultSaved = true;
    _prompt->setText({});
    _script->setText({});
    setPhase(GenState::idle);
}
