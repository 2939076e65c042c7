/*
 * Collects the settings for a generated video, submits them to the backend as a job and follows
 * that job until it yields a video link or an error. The form, the working view and the result
 * holder sit in one column, and refresh() decides from _status which of them is visible. _submit()
 * moves the page from submitted to processing and starts the follower, whose updates reach
 * finish(). Voices start with the built-in list and gain cloned ones loaded in the background or
 * made in the cloner sheet. Asynchronous steps hold a QPointer to the page and test it after
 * waiting, because the page may be closed meanwhile.
 */
#include "VideoStudio/faceless_video_page.h"

#include "Common/incognito_indicators.h"
#include "Components/image_tool_controls.h"
#include "Components/long_form_common.h"
#include "Components/magic_prompt_button.h"
#include "Components/mic_input_button.h"
#include "Components/model_selectors.h"
#include "Components/prompt_field.h"
#include "Components/prompt_history_button.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "VideoStudio/motion_widgets.h"
#include "animations.h"

#include <QBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVariantMap>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

constexpr std::chrono::seconds kSubmitTimeout{30};
// These limits bound both the slider and setDuration(), so a value set from code obeys the same
// range as one set by hand.
constexpr int kMinMinutes = 2;
constexpr int kMaxMinutes = 6;
constexpr int kTopicLines = 3;
constexpr qreal kFacelessBodyWidth = 1000;
const QString kSubmissionFailed = u"Submission failed. Please try again."_s;
const QString kConnectionFailed = u"Something went wrong. Check your connection."_s;
const QString kDoneWithoutVideo = u"The video finished without a link to it. Please try again."_s;
const QStringList kQualities{u"Standard (720p)"_s, u"High Definition (1080p)"_s};

// A text member, or none when it is absent, null or not text.
std::optional<QString> textAt(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    // A number is not converted: an id sent as 42 counts as absent, while "42" is returned.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

const QStringList &FacelessVideoPage::tips()
{
    static const QStringList list{
        u"Faceless videos with fast pacing and captions have 40% higher retention."_s,
        u"Pick an emotional tone (like 'Inspirational' or 'Suspenseful') to match the music."_s,
        u"Generation uses premium Veo models and takes about 10 minutes — we'll notify you."_s,
    };
    return list;
}

const QStringList &FacelessVideoPage::musicMoods()
{
    static const QStringList list{u"cinematic"_s, u"lofi"_s, u"upbeat"_s, u"corporate"_s, u"dramatic"_s};
    return list;
}

// Each pair is the id sent to the backend and the text shown. The page copies this list into
// _voices, so adding cloned voices there leaves the built-in list untouched.
const QList<std::pair<QString, QString>> &FacelessVideoPage::builtInVoices()
{
    static const QList<std::pair<QString, QString>> list{
        {u"en_us_male_1"_s, u"🇺🇸 Marcus (American Male)"_s},  {u"en_uk_female_1"_s, u"🇬🇧 Sophia (British Female)"_s},
        {u"en_au_male_1"_s, u"🇦🇺 Liam (Australian Male)"_s},   {u"en_us_female_1"_s, u"🇺🇸 Aria (American Female)"_s},
        {u"hi_in_female_1"_s, u"🇮🇳 Priya (Hindi Female)"_s},
    };
    return list;
}

QString FacelessVideoPage::clonedVoiceLabel(const QString &name)
{
    return u"\U0001F399\uFE0F "_s + name + u" (My Cloned Voice)"_s;
}

// Models in neither list get 3, so a new model works without an entry here. For example "veo-3.1"
// gives 4 and "draft" gives 2.
int FacelessVideoPage::heroClipsFor(const QString &videoModel)
{
    static const QStringList four{u"cinematic"_s, u"veo-3.1"_s, u"runway-gen3"_s, u"kling-2.1"_s};
    static const QStringList two{u"draft"_s, u"wan-2.1"_s, u"ltx"_s};
    if (four.contains(videoModel))
        return 4;
    if (two.contains(videoModel))
        return 2;
    return 3;
}

// Width divided by height, so "9:16" is 9 / 16 = 0.5625. Any text other than the two tested is
// treated as 16:9, about 1.78.
double FacelessVideoPage::aspectValue(const QString &aspectRatio)
{
    if (aspectRatio == u"9:16"_s)
        return 0.5625;
    if (aspectRatio == u"1:1"_s)
        return 1.0;
    return 16.0 / 9.0;
}

FacelessVideoPage::FacelessVideoPage(QWidget *parent) : QWidget(parent), _voices(builtInVoices())
{
    auto *frame = new PageFrame(this, u"FacelessVideoPage"_s, {.title = u"Faceless AI Video"_s, .maxWidth = kFacelessBodyWidth});
    auto *column = frame->body();
    // The widgets need the frame's inner widget as their parent, which is the one that holds the
    // body layout.
    auto *content = column->parentWidget();

    auto *info = new QFrame(content);
    info->setObjectName(u"facelessInfo"_s);
    style::setClass(info, u"card"_s);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 14, 16, 14);
    infoRow->setSpacing(12);
    infoRow->addWidget(new IconView(AppIcon::video, ColorRole::primary, 24, info));
    infoRow->addWidget(label(u"AI video clips + voiceover + music. Takes 8–15 minutes."_s, u"body-md"_s, info), 1);
    column->addWidget(info);
    column->addWidget(new TipBanner(tips(), content));

    _form = new QWidget(content);
    _form->setObjectName(u"facelessForm"_s);
    buildForm(_form);
    column->addWidget(_form);

    _workingHolder = new QWidget(content);
    _workingHolder->setObjectName(u"workingView"_s);
    auto *working = new QVBoxLayout(_workingHolder);
    working->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_workingHolder);

    _resultHolder = new QWidget(content);
    _resultHolder->setObjectName(u"resultHolder"_s);
    auto *result = new QVBoxLayout(_resultHolder);
    result->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_resultHolder);
    column->addStretch(1);
    // Must come after the form and both holders are built, because refresh() uses them without
    // null checks.
    refresh();
    // Runs in the background, so the page opens at once with the built-in voices and the cloned
    // ones join when the answer arrives.
    detached_task::runDetached(_loadClonedVoices(), u"FacelessVideoPage::voices"_s);
}

// The page owns the follow, so closing the page cancels it.
FacelessVideoPage::~FacelessVideoPage()
{
    _stopPolling();
}

void FacelessVideoPage::buildForm(QWidget *form)
{
    // Handlers capture this pointer instead of the bare page and test it, so a late call after the
    // page is gone does nothing.
    QPointer self = this;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    // Headings sit close to their controls; sections keep a wider gap between them.
    column->setSpacing(8);
    const auto gap = [column] { column->addSpacing(10); };
    column->addWidget(new IncognitoActiveBanner(form));

    column->addWidget(label(u"Topic"_s, u"title-sm"_s, form));
    auto *topicRow = new QHBoxLayout;
    topicRow->setSpacing(4);
    _topic = new QPlainTextEdit(form);
    _topic->setObjectName(u"topicField"_s);
    _topic->setAccessibleName(u"Topic"_s);
    _topic->setPlaceholderText(u"e.g. \"How AI is changing creative work in 2026\""_s);
    _topic->setFixedHeight(_topic->fontMetrics().lineSpacing() * kTopicLines + 24);
    topicRow->addWidget(_topic, 1, Qt::AlignTop);
    const PromptField field(_topic);
    auto *tools = new QVBoxLayout;
    tools->setSpacing(2);
    tools->addWidget(new PromptHistoryButton(field, u"video"_s, form));
    tools->addWidget(new MagicPromptButton(field, u"video"_s, std::nullopt, form));
    tools->addWidget(new MicInputButton(field, 18, u"Speak instead of typing"_s, {}, form));
    tools->addStretch(1);
    topicRow->addLayout(tools);
    column->addLayout(topicRow);
    gap();

    auto *durationTop = new QHBoxLayout;
    durationTop->addWidget(label(u"Duration"_s, u"title-sm"_s, form));
    durationTop->addStretch(1);
    _durationLabel = label(QString(), u"label-md text-accent"_s, form);
    _durationLabel->setObjectName(u"durationValue"_s);
    durationTop->addWidget(_durationLabel);
    column->addLayout(durationTop);
    _durationSlider = new QSlider(Qt::Horizontal, form);
    _durationSlider->setObjectName(u"durationSlider"_s);
    _durationSlider->setRange(kMinMinutes, kMaxMinutes);
    _durationSlider->setPageStep(1);
    // Range and value are set before the signal is connected. Either can emit valueChanged, and
    // setDuration() would then call refresh() while the holders and the error label do not exist
    // yet.
    _durationSlider->setValue(_duration);
    connect(_durationSlider, &QSlider::valueChanged, this, [self](int value) {
        if (self)
            self->setDuration(value);
    });
    column->addWidget(_durationSlider);
    gap();

    auto *voiceTop = new QHBoxLayout;
    voiceTop->addWidget(label(u"Voice"_s, u"title-sm"_s, form));
    voiceTop->addStretch(1);
    auto *clone = new QPushButton(u"+ Clone Voice"_s, form);
    clone->setObjectName(u"cloneVoiceButton"_s);
    style::setClass(clone, u"text"_s);
    clone->setCursor(Qt::PointingHandCursor);
    connect(clone, &QPushButton::clicked, this, [self] {
        if (self)
            detached_task::runDetached(self->_openVoiceCloner(), u"FacelessVideoPage::clone"_s);
    });
    voiceTop->addWidget(clone);
    column->addLayout(voiceTop);
    // The drop-down reports the shown text, so the id is found by searching _voices as it is at
    // that moment, cloned voices included.
    _voiceBox = new VDropdown(VDropdownOptions{}.withLabel(u"Voice"_s).withOnChanged([self](const QString &shown) {
        if (!self)
            return;
        for (const auto &[id, text] : self->_voices) {
            if (text == shown) {
                self->setVoice(id);
                return;
            }
        }
    }), form);
    _voiceBox->setObjectName(u"voiceDropdown"_s);
    column->addWidget(_voiceBox);
    gap();

    column->addWidget(label(u"Background Music"_s, u"title-sm"_s, form));
    auto *moods = new QWidget(form);
    moods->setObjectName(u"moodChips"_s);
    // Created for its effect on its parent: it becomes the layout of moods, which the loop below
    // reaches through moods->layout().
    new FlowLayout(moods, 8, 8);
    for (const auto &mood : musicMoods()) {
        auto *chip = long_form_ui::chip(mood, moods);
        chip->setObjectName(u"moodChip_"_s + mood);
        connect(chip, &QToolButton::clicked, this, [self, mood] {
            if (self)
                self->setMusicMood(mood);
        });
        moods->layout()->addWidget(chip);
        _moodChips.append(chip);
    }
    column->addWidget(moods);
    gap();

    column->addWidget(premium_result_container::buildAspectRatioDropdown(
        form, [self](std::optional<QString> value) {
            if (self && value)
                self->setAspectRatio(*value);
        },
        _aspectRatio, {u"16:9"_s, u"9:16"_s, u"1:1"_s}, u"Aspect Ratio"_s));
    gap();
    // The aspect ratio builder serves here as a general drop-down for the quality texts. An empty
    // choice is ignored, so the previous quality stays in force.
    column->addWidget(premium_result_container::buildAspectRatioDropdown(
        form, [self](std::optional<QString> value) {
            if (self && value)
                self->setQuality(*value);
        },
        _quality, kQualities, u"Video Quality Tier"_s));
    gap();
    column->addWidget(VideoModelTierSelector::faceless(_videoModel, [self](QString id) {
        if (self)
            self->setVideoModel(id);
    }, form));
    gap();

    _generateButton = new GradientButton(u"Generate Faceless Video"_s, [self] {
        if (self)
            detached_task::runDetached(self->_submit(), u"FacelessVideoPage::submit"_s);
    }, form);
    _generateButton->setObjectName(u"generateButton"_s);
    column->addWidget(_generateButton);
    _errorLabel = label(QString(), u"body-sm text-error"_s, form);
    _errorLabel->setObjectName(u"errorMessage"_s);
    column->addWidget(_errorLabel);
    // Fills the voice drop-down, which was created without items.
    rebuildVoices();
}

// Keeps the drop-down in line with _voices and _voice. It has to run after either of them changes,
// since refresh() does not touch the voices.
void FacelessVideoPage::rebuildVoices()
{
    QStringList labels;
    std::optional<QString> shown;
    for (const auto &[id, text] : _voices) {
        labels << text;
        if (id == _voice)
            shown = text;
    }
    _voiceBox->setItems(labels);
    // A chosen id that is not listed shows no entry rather than another voice's name.
    _voiceBox->setValue(shown);
}

void FacelessVideoPage::refresh()
{
    // An error brings the form back with its entries intact, so the user can submit again without
    // retyping.
    const bool formShown = _status == _PageState::idle || _status == _PageState::error;
    _form->setVisible(formShown);
    _workingHolder->setVisible(_status == _PageState::submitted || _status == _PageState::processing);
    _resultHolder->setVisible(_status == _PageState::done && _resultUrl.has_value());
    _durationLabel->setText(QString::number(_duration) + u" minutes"_s);
    // Every chip is set from _musicMood, so exactly the matching one is checked, and clicking the
    // current mood cannot leave it unchecked.
    for (auto *chip : std::as_const(_moodChips))
        chip->setChecked(chip->text() == _musicMood);
    _errorLabel->setText(_errorMessage.value_or(QString()));
    _errorLabel->setVisible(_errorMessage.has_value());
    // Until the backend has named the job there is no id to show, so the waiting text stands in
    // for it.
    const QString jobLine = _jobId ? u"Job ID: "_s + *_jobId : u"Queued in cluster…"_s;
    if (_skeleton)
        _skeleton->setStatusText(jobLine);
}

void FacelessVideoPage::setDuration(int minutes)
{
    // Values outside the range move to the nearest limit: 1 becomes 2 and 9 becomes 6.
    _duration = qBound(kMinMinutes, minutes, kMaxMinutes);
    refresh();
}

// The id is stored even if it is not in _voices. It is still sent with the request, while the
// drop-down shows no entry.
void FacelessVideoPage::setVoice(const QString &voiceId)
{
    _voice = voiceId;
    rebuildVoices();
}

void FacelessVideoPage::setMusicMood(const QString &mood)
{
    _musicMood = mood;
    refresh();
}

// Nothing that refresh() updates depends on the ratio, so storing it is enough. It is read when
// the job is submitted, as are the quality and the model.
void FacelessVideoPage::setAspectRatio(const QString &ratio)
{
    _aspectRatio = ratio;
}

void FacelessVideoPage::setQuality(const QString &quality)
{
    _quality = quality;
}

void FacelessVideoPage::setVideoModel(const QString &model)
{
    _videoModel = model;
}

// Reads the page's state at the moment of the call, so later edits do not affect a request already
// built. The model goes out under two keys and also determines hero_clips: "kling-2.1" sends that
// name twice and a count of 4. The quality is sent as the full shown text, such as "Standard
// (720p)".
QJsonObject FacelessVideoPage::requestBody() const
{
    return {{u"topic"_s, _topic->toPlainText().trimmed()},
            {u"voice_id"_s, _voice},
            {u"music_mood"_s, _musicMood},
            {u"duration_mins"_s, _duration},
            {u"hero_clips"_s, heroClipsFor(_videoModel)},
            {u"model_tier"_s, _videoModel},
            {u"video_model"_s, _videoModel},
            {u"aspect_ratio"_s, _aspectRatio},
            {u"quality"_s, _quality}};
}

// ---- voices

QCoro::Task<> FacelessVideoPage::_loadClonedVoices()
{
    QPointer self = this;
    QList<QJsonObject> cloned;
    try {
        cloned = co_await ApiService::listClonedVoices();
    } catch (const std::exception &) {
        co_return;  // the built-in voices stay
    }
    // The page may have been closed while the request was running, so self is tested before any
    // member is used.
    if (!self || cloned.isEmpty())
        co_return;
    for (const auto &voice : cloned) {
        // Cloned voices carry their id as "voice_id", some answers as "id".
        const auto id = textAt(voice, u"voice_id"_s).value_or(textAt(voice, u"id"_s).value_or(QString()));
        if (id.isEmpty())
            continue;
        const auto text = clonedVoiceLabel(textAt(voice, u"name"_s).value_or(u"Cloned Voice"_s));
        // An id that is already listed gets the new text instead of a second entry, so loading
        // again after a clone adds no duplicates. Voices missing from the answer stay in the list.
        const auto at = std::find_if(_voices.begin(), _voices.end(), [&id](const auto &entry) { return entry.first == id; });
        if (at != _voices.end())
            at->second = text;
        else
            _voices.append({id, text});
    }
    rebuildVoices();
}

// Opens the cloner in a sheet and resumes when the sheet closes. Without the registered page, or
// when the sheet closes with no result, the voice stays as it was.
QCoro::Task<> FacelessVideoPage::_openVoiceCloner()
{
    // The cloner belongs to the console; it is reached through the page table.
    if (!pages::has(u"VoiceCloningModal"_s))
        co_return;
    QPointer self = this;
    QWidget *const modal = pages::create(u"VoiceCloningModal"_s);
    const VSheetOptions options{u"Instant Voice Cloner"_s};
    const auto reported = co_await VSheet::open(this, modal, options);
    if (!self || !reported)
        co_return;
    const auto voice = QJsonObject::fromVariantMap(reported->toMap());
    if (voice.isEmpty())
        co_return;
    // The sheet may report the voice wrapped, as {"voice": {...}}, or as the bare object, and both
    // forms end up as the bare one.
    const QJsonObject cloned = voice.value(u"voice"_s).isObject() ? voice.value(u"voice"_s).toObject() : voice;
    co_await takeClonedVoice(cloned);
}

// The voice is passed by value because the coroutine suspends, and a reference could outlive the
// caller's object.
QCoro::Task<> FacelessVideoPage::takeClonedVoice(QJsonObject voice)
{
    QPointer self = this;
    // Reloading first puts the new voice in the list, so selecting it below can show its name. A
    // failed reload returns normally, and the voice is then still selected by its id.
    co_await _loadClonedVoices();
    if (!self)
        co_return;
    const auto id = textAt(voice, u"id"_s).value_or(textAt(voice, u"voice_id"_s).value_or(QString()));
    if (!id.isEmpty())
        setVoice(id);
}

// ---- the job

QCoro::Task<> FacelessVideoPage::_submit()
{
    const QString topic = _topic->toPlainText().trimmed();
    // A second click during a running job stops here. This works because _status becomes submitted
    // before the first co_await below, so no other click can slip in between.
    if (topic.isEmpty() || _status == _PageState::submitted || _status == _PageState::processing)
        co_return;
    QPointer self = this;
    // Recorded in its own task, so submitting does not wait for the history.
    detached_task::runDetached(PromptHistoryService::instance().recordPrompt(topic, u"video"_s),
                                    u"FacelessVideoPage::history"_s);
    _status = _PageState::submitted;
    _errorMessage.reset();
    // The previous attempt's id has to go before refresh(), or the working view would show it for
    // the new job.
    _jobId.reset();
    _skeleton = new VideoGenerationSkeleton(_videoModel, aspectValue(_aspectRatio), u"Queued in cluster…"_s,
                                            std::nullopt, _workingHolder);
    _workingHolder->layout()->addWidget(_skeleton);
    refresh();

    const backend_request::Request request{.method = "POST",
                                           .path = u"/generate/faceless-video"_s,
                                           .body = requestBody(),
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = kSubmitTimeout};
    // Failures are gathered here and handled once after the try block, so every failed path
    // restores the form in the same way.
    std::optional<QString> failure;
    QString jobId;
    try {
        const auto answer = co_await backend_request::send(request);
        if (!self)
            co_return;
        if (answer.status != 200) {
            failure = kSubmissionFailed;
        } else {
            const auto body = answer.object();
            const auto value = body.value(u"job_id"_s);
            // A missing or null job_id passes on as an empty text and is caught below as a failed
            // submission. Any other type, such as the number 42, is treated as an unreadable
            // answer.
            if (!value.isUndefined() && !value.isNull() && !value.isString())
                failure = kConnectionFailed;
            else
                jobId = value.toString();
        }
    } catch (const std::exception &) {
        failure = kConnectionFailed;
    }
    // Checked again because an exception skips the test inside the try block, and the page may
    // have closed during that wait too.
    if (!self)
        co_return;
    // A job the backend accepted without naming it could never be followed: say so.
    if (!failure && jobId.isEmpty())
        failure = kSubmissionFailed;
    if (failure) {
        _status = _PageState::error;
        _errorMessage = failure;
        _skeleton->deleteLater();
        // deleteLater() only schedules the deletion. Clearing the pointer at once keeps refresh()
        // from using the old skeleton.
        _skeleton = nullptr;
        refresh();
        co_return;
    }
    // The id and the processing state are set before following starts, because the follower's
    // callback drops updates unless both match.
    _jobId = jobId;
    _status = _PageState::processing;
    refresh();
    _startPolling();
}

void FacelessVideoPage::_startPolling()
{
    // Ends any earlier follow first, so the page follows at most one job.
    _stopPolling();
    if (!_jobId)
        return;
    QPointer self = this;
    // A copy for the callback to compare with _jobId, which may have been reset or replaced by the
    // time an update arrives.
    const QString jobId = *_jobId;
    _follow = JobFollower::follow(jobId, [self, jobId](const QString &status, const std::optional<QString> &resultUrl,
                                                       const std::optional<QString> &error) {
        // An update for a job the page no longer follows changes nothing.
        if (self && self->_status == _PageState::processing && self->_jobId == jobId)
            self->finish(status, resultUrl, error);
    });
}

// Can be called at any time, also when nothing is being followed, since the cancel is skipped when
// _follow is empty.
void FacelessVideoPage::_stopPolling()
{
    if (_follow)
        _follow->cancel();
    _follow.reset();
}

// Called for each update of the followed job. A status that matches neither branch, such as
// "processing", changes nothing, and following goes on.
void FacelessVideoPage::finish(const QString &status, const std::optional<QString> &resultUrl,
                               const std::optional<QString> &error)
{
    // The job service reports a finished job as "completed", other backends as "done".
    if (status == u"done"_s || status == u"completed"_s) {
        _stopPolling();
        if (!resultUrl || resultUrl->trimmed().isEmpty()) {
            _status = _PageState::error;
            _errorMessage = kDoneWithoutVideo;
            refresh();
            return;
        }
        // Sent only after the link has been checked, so a job without a video is not announced as
        // complete.
        GenerationNotificationService::instance().notifyGenerationComplete();
        _status = _PageState::done;
        _resultUrl = *resultUrl;
        auto *card = new VideoResultCard(u"Video Ready!"_s, u"Your faceless AI video has been generated."_s, *resultUrl, {},
                                         _resultHolder);
        _resultHolder->layout()->addWidget(card);
        refresh();
        // Played after refresh() has made the result holder visible; before that the animation
        // would run on a hidden card.
        motion_widgets::popIn(card);
    } else if (status == u"failed"_s || status == u"cancelled"_s) {
        _stopPolling();
        _status = _PageState::error;
        // The backend's own message is preferred, and the general one fills in when it is absent
        // or empty.
        _errorMessage = error && !error->isEmpty() ? *error : u"Video generation failed."_s;
        refresh();
    }
    if (_status != _PageState::processing && _skeleton) {
        _skeleton->deleteLater();
        _skeleton = nullptr;
    }
}
