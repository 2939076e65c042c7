/*
 * Drives a set of image tool pages: each gathers settings, posts them to a backend endpoint and
 * shows the picture or an error in a shared frame. Text-to-image and image-to-image accept either
 * a finished image or a job id, which is then polled until its result can be fetched; the one-shot
 * tools accept an image answer only. Every outcome passes through setState, so a page has to call
 * setFrame before it resumes or starts work. Requests run as detached coroutines that can outlast
 * the page, and a generation counter drops results of jobs that are no longer followed.
 */
#include "Media/image_tool_pages.h"

#include "Common/incognito_indicators.h"
#include "Components/image_tool_controls.h"
#include "Components/login_field.h"
#include "Components/shared_image_generator.h"
#include "Components/workspace_context_picker.h"
#include "Media/media_client.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/prompt_history_service.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/detached_task.h"
#include "Utils/file_content.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

// Shown when a start or one-shot request ends in an exception, which covers an unusable start
// answer as well as a failed connection.
const QString ImageToolPage::connectionText = u"Something went wrong. Check your connection and retry."_s;
const QStringList TextToImagePage::aspectRatios = {u"1:1"_s, u"16:9"_s, u"9:16"_s, u"4:5"_s, u"3:2"_s, u"21:9"_s};
// ImageToImagePage offers this list too, so a change here reaches both pages.
const QStringList TextToImagePage::qualities = {u"Standard (1K)"_s, u"High Definition (2K)"_s};
// Sent as the prompt of each aspect ratio request, because that page has no prompt input of its
// own.
const QString AspectRatioPage::outpaintPrompt =
    u"A beautiful, high-quality image with a filled background that naturally extends the original image. Preserve "
    "details."_s;

namespace {

// Shown when a job finished but no picture came of it: no link, a status other than 200, a body
// that is not an image, or an exception while fetching.
const QString kReadyButUnloaded = u"Image ready but could not load it."_s;
// A bound on the one-request tools' wait: nothing moving for this long ends the request.
constexpr std::chrono::seconds kOneShotInactivity{120};

// Stacks the widgets top to bottom with gap pixels between them and no outer margin. addWidget
// reparents them to the box, which itself has no parent until the caller places it.
QWidget *spaced(QList<QWidget *> widgets, int gap)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    for (auto *w : widgets)
        column->addWidget(w);
    return box;
}

} // namespace

ImageToolPage::ImageToolPage(QWidget *parent) : QWidget(parent)
{
}

// Ends the polling with the page. A callback that still arrives finds its QPointer null and does
// nothing.
ImageToolPage::~ImageToolPage()
{
    if (_handle)
        _handle->cancel();
}

// Call once, from the subclass constructor: a widget takes only one top-level layout, and setState
// dereferences _frame without a check.
void ImageToolPage::setFrame(SharedImageGeneratorPage *frame)
{
    _frame = frame;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}

// Replaces busy flag, picture and error in one go, so an argument left as nullopt clears the old
// value. Callers that want to keep the picture, as the input checks do, pass resultImage() back
// in.
void ImageToolPage::setState(bool generating, std::optional<QByteArray> result, std::optional<QString> error)
{
    _generating = generating;
    _result = std::move(result);
    _error = std::move(error);
    _frame->setState(_generating, _result, _error);
}

// Yields the file's bytes and its bare name, or nullopt when the dialog is cancelled, the file is
// refused or cannot be opened, or the page is gone. Only a refusal shows a message.
QCoro::Task<std::optional<std::pair<QByteArray, QString>>> ImageToolPage::pickImage()
{
    const QList<engine::FileFilter> filters{{u"Images"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s, u"bmp"_s}}};
    QPointer self = this;
    const auto path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose an image"_s, filters);
    // The page may be destroyed while the dialog is open, so self is tested before anything else.
    if (!self || !path || path->isEmpty())
        co_return std::nullopt;
    // Checked on the path before the file is read, so a refused file is never loaded into memory
    // here.
    if (const auto refused = file_content::refusal(*path, file_content::Kind::image)) {
        showVSnackBar(self, *refused, SnackBarOptions{}.withIsError(true));
        co_return std::nullopt;
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    // The name loses its folder: "/home/pics/cat.png" is uploaded as "cat.png".
    co_return std::make_pair(file.readAll(), QFileInfo(*path).fileName());
}

// Sorts a start answer that came with status 200. An image ends the run, {"job_id": "a1"} begins
// polling, and {} or a null job_id shows failedText. Bad JSON or an unusable job_id throws, so
// callers keep this call inside their try block.
void ImageToolPage::takeStartAnswer(const QByteArray &body, bool isImage, const QString &failedText)
{
    // Only a body that says it is an image is shown as one; JSON must name a job.
    if (isImage) {
        setState(false, body, std::nullopt);
        return;
    }
    // Wraps the body in an Answer again only to reuse its JSON parsing; the status and content
    // type are filled in to suit.
    const media_client::Answer answer{200, body, "application/json"};
    const QJsonObject object = answer.object();   // raises for a body that is not a JSON object
    const QJsonValue jobId = object.value(u"job_id"_s);
    if (jobId.isString() && !jobId.toString().isEmpty()) {
        followJob(jobId.toString());
        return;
    }
    // Reached with a job_id that is present but not a non-empty string, so both 7 and "" throw,
    // while a missing or null one falls through to failedText.
    if (!jobId.isUndefined() && !jobId.isNull())
        throw AppError(u"job_id is not a text"_s);
    setState(false, std::nullopt, failedText);
}

// Makes jobId the one job this page follows. Used for freshly started jobs and for jobs found by
// resumeJob, which is why it sets the busy state itself.
void ImageToolPage::followJob(const QString &jobId)
{
    setState(true, std::nullopt, std::nullopt);
    if (_handle)
        _handle->cancel();
    _jobId = jobId;
    // The callback carries the number it was created with. After a second followJob the counter is
    // 2, so an update still marked 1 is ignored by onJobUpdate.
    const int generation = ++_followGeneration;
    QPointer self = this;
    _handle = ZodezerOvudService::pollJob(jobId, [self, generation](const QString &status,
                                                                   const std::optional<QString> &resultUrl,
                                                                   const std::optional<QString> &error) {
        if (self)
            self->onJobUpdate(generation, status, resultUrl, error);
    });
}

// Acts only on the final statuses; any other status leaves the page busy and the polling running.
void ImageToolPage::onJobUpdate(int generation, const QString &status, const std::optional<QString> &resultUrl,
                                const std::optional<QString> &error)
{
    // A handle that was replaced or has finished may still call back once.
    if (generation != _followGeneration || !_handle || _handle->cancelled())
        return;
    if (status == u"done"_s || status == u"completed"_s) {
        // Cancelling before the fetch also marks the handle, so a repeated "done" stops at the
        // check above and the result is fetched only once.
        _handle->cancel();
        detached_task::runDetached(fetchResult(generation, _jobId, resultUrl), u"ImageToolPage::fetchResult"_s);
    } else if (status == u"failed"_s) {
        _handle->cancel();
        setState(false, std::nullopt, u"⚠️ Generation failed: "_s + error.value_or(u"Unknown error"_s));
    }
}

// Turns a finished job into a picture. The link from the update is preferred; without one, the job
// record is asked for its result_url. The parameters are taken by value because the coroutine
// still needs them after the caller has returned.
QCoro::Task<> ImageToolPage::fetchResult(int generation, QString jobId, std::optional<QString> resultUrl)
{
    QPointer self = this;
    std::optional<QByteArray> image;
    try {
        QString link = resultUrl.value_or(QString());
        if (link.isEmpty()) {
            const auto record = co_await media_client::getWithToken(backend_request::path(u"/jobs/%1"_s, jobId));
            // A missing or non-text result_url becomes an empty string, which skips the download
            // below and ends in the "could not load" message.
            if (record.status == 200)
                link = record.object().value(u"result_url"_s).toString();
        }
        if (!link.isEmpty()) {
            const auto answer = co_await media_client::getLink(QUrl(link));
            if (answer.status == 200 && answer.isImage())
                image = answer.body;
        }
    } catch (const std::exception &) {
    }
    // Exceptions above are swallowed and simply leave image empty. If another job was followed
    // during the download, the counter has moved on and this outcome is dropped, so it can't
    // overwrite the newer job's state.
    if (!self || generation != self->_followGeneration)
        co_return;
    if (image)
        self->setState(false, image, std::nullopt);
    else
        self->setState(false, std::nullopt, kReadyButUnloaded);
}

// Starts the lookup without waiting, so a constructor can call it. It has to come after setFrame,
// since a found job is drawn through setState.
void ImageToolPage::resume(const QString &feature)
{
    detached_task::runDetached(resumeJob(feature), u"ImageToolPage::resume"_s);
}

// Picks up a job of this feature that is still active on the backend, for example one started
// before the page was reopened. If there is none, the page stays as it is.
QCoro::Task<> ImageToolPage::resumeJob(QString feature)
{
    QPointer self = this;
    // Remembered before the wait. Comparing it afterwards also catches a job that was followed and
    // finished during the lookup, when _generating is already false again.
    const int before = _followGeneration;
    const auto job = co_await ZodezerOvudService::fetchActiveJob(feature);
    if (!self || !job)
        co_return;
    const auto id = job->value(u"id"_s);
    // A generation the user started meanwhile wins over the job found on opening.
    if (id.isString() && !self->_generating && before == self->_followGeneration)
        self->followJob(id.toString());
}

// ---------------------------------------------------------------------------------------------

TextToImagePage::TextToImagePage(QWidget *parent) : ImageToolPage(parent)
{
    setObjectName(u"TextToImagePage"_s);
    // The callbacks below hold this QPointer, not a bare this, so one that fires after the page is
    // destroyed does nothing.
    QPointer self = this;
    _prompt = new LoginField(u"Describe the image you want to create…"_s);
    _negative = new QPlainTextEdit;
    _seed = new QLineEdit;
    // Unlike the dropdowns, an empty choice is stored here: it clears the workspace and leaves
    // workspace_id out of the request.
    auto *top = spaced({new IncognitoActiveBanner, new WorkspaceContextPicker([self](std::optional<QString> id) {
                            if (self)
                                self->_workspaceId = id;
                        }),
                        _prompt},
                       0);
    // The dropdown callbacks ignore an empty value, so _aspectRatio and _quality keep their last
    // choice.
    QList<QWidget *> inputs{
        top,
        new StylePresetSelector(_stylePreset, [self](const QString &id) { if (self) self->_stylePreset = id; }),
        media_models::selector(media_models::image(), _model, [self](const QString &id) { if (self) self->_model = id; }),
        premium_result_container::buildAspectRatioDropdown(
            nullptr, [self](std::optional<QString> v) { if (self && v) self->_aspectRatio = *v; }, _aspectRatio,
            aspectRatios),
        premium_result_container::buildAspectRatioDropdown(
            nullptr, [self](std::optional<QString> v) { if (self && v) self->_quality = *v; }, _quality, qualities,
            u"Image Quality Tier"_s),
        new AdvancedImageSettingsTile(_negative, _seed),
    };
    setFrame(new SharedImageGeneratorPage(
        {u"Text to Image"_s,
         u"Turn your words into stunning visuals with AI"_s,
         inputs,
         [self] { if (self) self->_generate(); },
         {{AppIcon::edit, u"Write a detailed prompt describing the image you want to create"_s},
          {AppIcon::sparkles, u"Select style preset chips (Cinematic, Anime, Cyberpunk, 3D Render)"_s},
          {AppIcon::settings, u"Fine-tune with negative prompt keywords & deterministic seed locking"_s},
          {AppIcon::magicWand, u"AI renders high-resolution studio image ready to download or inpaint"_s}}},
        this));
    resume(u"text_to_image"_s);
}

QLineEdit *TextToImagePage::promptField() const
{
    return _prompt->edit();
}

// Builds the JSON from the current inputs. The prompt goes as typed, while the negative prompt,
// seed and workspace are added only when they hold something usable.
QJsonObject TextToImagePage::requestBody() const
{
    QJsonObject body{{u"prompt"_s, _prompt->edit()->text()},
                     {u"aspect_ratio"_s, _aspectRatio},
                     {u"model"_s, _model},
                     {u"quality"_s, _quality},
                     {u"style_preset"_s, _stylePreset}};
    const QString negative = _negative->toPlainText().trimmed();
    if (!negative.isEmpty())
        body.insert(u"negative_prompt"_s, negative);
    // Text that is no whole number, is out of range or is negative leaves the seed out: "42" and
    // "0" are sent, while "", "abc" and "-1" are not.
    bool ok = false;
    const qlonglong seed = _seed->text().trimmed().toLongLong(&ok);
    if (ok && seed >= 0)
        body.insert(u"seed"_s, seed);
    if (_workspaceId)
        body.insert(u"workspace_id"_s, *_workspaceId);
    return body;
}

// Refuses to run while busy or with a blank prompt. The blank case passes the current picture back
// to setState, so a slip in the input doesn't wipe an earlier result.
void TextToImagePage::_generate()
{
    if (isGenerating())
        return;
    const QString trimmed = _prompt->edit()->text().trimmed();
    if (trimmed.isEmpty()) {
        setState(false, resultImage(), u"Please describe the image you want to create."_s);
        return;
    }
    // Recorded on its own task, so the generation doesn't wait for the history and a failure there
    // can't stop it.
    detached_task::runDetached(PromptHistoryService::instance().recordPrompt(trimmed, u"image"_s),
                                    u"TextToImagePage::recordPrompt"_s);
    // Set before the request starts, so a second click is turned away by the isGenerating check.
    setState(true, std::nullopt, std::nullopt);
    // The body is built here, once, so edits made while the request runs don't affect it.
    detached_task::runDetached(start(requestBody()), u"TextToImagePage::generate"_s);
}

// Posts the request and hands a 200 answer to takeStartAnswer. After the wait, self is checked on
// the normal path and in the catch block alike, before the page is touched.
QCoro::Task<> TextToImagePage::start(QJsonObject body)
{
    QPointer self = this;
    try {
        const auto answer = co_await media_client::postJson(u"/generate/text-to-image"_s, body);
        if (!self)
            co_return;
        if (answer.status != 200) {
            self->setState(false, std::nullopt, u"Failed to generate image. Please try again."_s);
            co_return;
        }
        self->takeStartAnswer(answer.body, answer.isImage(), u"Failed to generate image. Please try again."_s);
    } catch (const std::exception &) {
        if (self)
            self->setState(false, std::nullopt, connectionText);
    }
}

// ---------------------------------------------------------------------------------------------

ImageToImagePage::ImageToImagePage(QWidget *parent) : ImageToolPage(parent)
{
    setObjectName(u"ImageToImagePage"_s);
    QPointer self = this;
    _prompt = new LoginField(u"Describe how to change the image…"_s);
    _negative = new QPlainTextEdit;
    _seed = new QLineEdit;
    _picker = new ImagePickerBox(std::nullopt, [self] {
        if (self)
            detached_task::runDetached(self->_pickImage(), u"ImageToImagePage::pickImage"_s);
    }, u"Upload Source Image"_s);
    auto *picker = new WorkspaceContextPicker([self](std::optional<QString> id) {
        if (self)
            self->_workspaceId = id;
    });
    // Two nested columns give two spacings: 16 between these inputs, and 20 between the workspace
    // picker and the whole group.
    auto *rest = spaced(
        {_picker,
         new StylePresetSelector(_stylePreset, [self](const QString &id) { if (self) self->_stylePreset = id; }),
         media_models::selector(media_models::image(), _model, [self](const QString &id) { if (self) self->_model = id; }),
         premium_result_container::buildAspectRatioDropdown(
             nullptr, [self](std::optional<QString> v) { if (self && v) self->_quality = *v; }, _quality,
             TextToImagePage::qualities, u"Image Quality Tier"_s),
         _prompt, new AdvancedImageSettingsTile(_negative, _seed)},
        16);
    setFrame(new SharedImageGeneratorPage(
        {u"Image to Image"_s,
         u"Re-imagine any photo guided by your own words"_s,
         {spaced({picker, rest}, 20)},
         [self] { if (self) self->_generate(); },
         {{AppIcon::upload, u"Upload a source photo — the AI uses it as the creative foundation"_s},
          {AppIcon::sparkles, u"Select style preset chips (Cinematic, Anime, Cyberpunk, 3D Render)"_s},
          {AppIcon::edit, u"Describe the changes, mood, and fine-tune with negative prompt keywords"_s},
          {AppIcon::magicWand, u"FLUX / SDXL transforms your photo while preserving core structure"_s}}},
        this));
    resume(u"image_to_image"_s);
}

QLineEdit *ImageToImagePage::promptField() const
{
    return _prompt->edit();
}

// Keeps the bytes and name for the upload and shows the same bytes in the picker box. Until this
// has been called, _generate refuses to run.
void ImageToImagePage::setSourceImage(QByteArray bytes, QString fileName)
{
    _source = bytes;
    _sourceName = fileName;
    _picker->setImageBytes(bytes);
}

// A cancelled or refused pick yields nothing, so the source chosen earlier stays in place.
QCoro::Task<> ImageToImagePage::_pickImage()
{
    QPointer self = this;
    const auto picked = co_await pickImage();
    if (self && picked)
        self->setSourceImage(picked->first, picked->second);
}

// Text parts of the multipart upload; the image itself is added in start. The strength is fixed,
// as the page has no control for it.
QList<std::pair<QString, QString>> ImageToImagePage::formFields() const
{
    QList<std::pair<QString, QString>> fields{{u"prompt"_s, _prompt->edit()->text()},
                                              {u"strength"_s, u"0.35"_s},
                                              {u"model"_s, _model},
                                              {u"quality"_s, _quality},
                                              {u"style_preset"_s, _stylePreset}};
    const QString negative = _negative->toPlainText().trimmed();
    if (!negative.isEmpty())
        fields.append({u"negative_prompt"_s, negative});
    // Form values are text, so the seed is passed on trimmed but not parsed, unlike in
    // TextToImagePage::requestBody.
    const QString seed = _seed->text().trimmed();
    if (!seed.isEmpty())
        fields.append({u"seed"_s, seed});
    if (_workspaceId)
        fields.append({u"workspace_id"_s, *_workspaceId});
    return fields;
}

// Checks for an image first, then for a prompt, so with both missing the user is told about the
// image. Either message keeps the current result on screen.
void ImageToImagePage::_generate()
{
    if (isGenerating())
        return;
    if (!_source) {
        setState(false, resultImage(), u"Please select an image first"_s);
        return;
    }
    const QString trimmed = _prompt->edit()->text().trimmed();
    if (trimmed.isEmpty()) {
        setState(false, resultImage(), u"Please describe how the image should change."_s);
        return;
    }
    detached_task::runDetached(PromptHistoryService::instance().recordPrompt(trimmed, u"image"_s),
                                    u"ImageToImagePage::recordPrompt"_s);
    setState(true, std::nullopt, std::nullopt);
    // Fields, bytes and name are handed over as copies, so picking another image during the upload
    // changes only the next run.
    detached_task::runDetached(start(formFields(), *_source, _sourceName), u"ImageToImagePage::generate"_s);
}

// Sends the source as the "image" part beside the text fields. The answer is treated as in
// text-to-image: an image is shown at once, a job id is followed.
QCoro::Task<> ImageToImagePage::start(QList<std::pair<QString, QString>> fields, QByteArray source, QString fileName)
{
    QPointer self = this;
    try {
        media_client::Upload upload{fields, {{u"image"_s, source, fileName}}};
        const auto answer = co_await media_client::postMultipart(u"/generate/image-to-image"_s, upload);
        if (!self)
            co_return;
        if (answer.status != 200) {
            self->setState(false, std::nullopt, u"Failed to transform image. Please try again."_s);
            co_return;
        }
        self->takeStartAnswer(answer.body, answer.isImage(), u"Failed to transform image. Please try again."_s);
    } catch (const std::exception &) {
        if (self)
            self->setState(false, std::nullopt, connectionText);
    }
}

// ---------------------------------------------------------------------------------------------

OneShotImagePage::OneShotImagePage(QString path, QString failedText, QString model, QWidget *parent)
    : ImageToolPage(parent), _model(std::move(model)), _path(std::move(path)), _failedText(std::move(failedText))
{
}

// Works on _picker, which each subclass constructor creates, so it can't be called before that has
// happened.
void OneShotImagePage::setSourceImage(QByteArray bytes, QString fileName)
{
    _source = bytes;
    _sourceName = fileName;
    _picker->setImageBytes(bytes);
}

QCoro::Task<> OneShotImagePage::_pickImage()
{
    QPointer self = this;
    const auto picked = co_await pickImage();
    if (self && picked)
        self->setSourceImage(picked->first, picked->second);
}

// The shared run of the one-shot tools: the subclass supplies formFields, while the endpoint and
// failure text were given to the constructor. Only the image is required here.
void OneShotImagePage::_generate()
{
    if (isGenerating())
        return;
    if (!_source) {
        setState(false, resultImage(), u"Please select an image first"_s);
        return;
    }
    setState(true, std::nullopt, std::nullopt);
    detached_task::runDetached(send(formFields(), *_source, _sourceName), u"OneShotImagePage::generate"_s);
}

// Does the whole job in one request, without polling. A 200 answer that isn't an image counts as a
// failure, even if it names a job.
QCoro::Task<> OneShotImagePage::send(QList<std::pair<QString, QString>> fields, QByteArray source, QString fileName)
{
    QPointer self = this;
    std::optional<QByteArray> image;
    QString error;
    try {
        media_client::Upload upload{fields, {{u"image"_s, source, fileName}}};
        // Limits silence, not total time: a slow transfer may take longer than this as long as
        // data keeps moving.
        const media_client::Limits limits{.inactivity = kOneShotInactivity};
        const auto answer = co_await media_client::postMultipart(_path, upload, limits);
        // Only an image answer is a result; anything else is the tool's failure.
        if (answer.status == 200 && answer.isImage())
            image = answer.body;
        else
            error = _failedText;
    } catch (const std::exception &) {
        error = connectionText;
    }
    if (!self)
        co_return;
    if (image)
        self->setState(false, image, std::nullopt);
    else
        self->setState(false, std::nullopt, error);
}

// Hands the endpoint, the failure text and the initially selected model to the base class. There
// is no resume call, since one-shot requests leave no job to follow.
AspectRatioPage::AspectRatioPage(QWidget *parent)
    : OneShotImagePage(u"/edit/change-aspect-ratio"_s, u"Failed to change aspect ratio. Please try again."_s,
                       u"flux-fill-dev"_s, parent)
{
    setObjectName(u"AspectRatioPage"_s);
    QPointer self = this;
    _picker = new ImagePickerBox(std::nullopt, [self] {
        if (self)
            detached_task::runDetached(self->_pickImage(), u"AspectRatioPage::pickImage"_s);
    }, u"Upload Image"_s);
    // No option list is passed, so the dropdown offers its own default ratios, not
    // TextToImagePage::aspectRatios.
    auto *ratio = premium_result_container::buildAspectRatioDropdown(
        nullptr, [self](std::optional<QString> v) { if (self && v) self->_aspectRatio = *v; }, _aspectRatio);
    auto *note = new QLabel(u"AI will outpaint the canvas to fill the new ratio naturally."_s);
    note->setWordWrap(true);
    style::setClass(note, u"caption"_s);
    auto *ratioBlock = spaced({ratio, note}, 10);
    setFrame(new SharedImageGeneratorPage(
        {u"Change Aspect Ratio"_s,
         u"Reframe your image for any platform without cropping"_s,
         {_picker,
          media_models::selector(media_models::outpainting(), _model, [self](const QString &id) { if (self) self->_model = id; }),
          ratioBlock},
         [self] { if (self) self->_generate(); },
         {{AppIcon::upload, u"Upload your image — works with any photo or graphic"_s},
          {AppIcon::explore, u"Pick your target ratio — landscape for YouTube, portrait for Reels, square for posts"_s},
          {AppIcon::magicWand, u"AI outpaints the canvas edges to fill the new dimensions naturally"_s}}},
        this));
}

// The ratio and model follow the page's controls; the prompt is the fixed outpainting text.
QList<std::pair<QString, QString>> AspectRatioPage::formFields() const
{
    return {{u"aspect_ratio"_s, _aspectRatio}, {u"model"_s, _model}, {u"prompt"_s, outpaintPrompt}};
}

// Same arrangement as AspectRatioPage, with the model as the only setting beside the image.
RemoveBgPage::RemoveBgPage(QWidget *parent)
    : OneShotImagePage(u"/edit/remove-background"_s, u"Failed to remove background. Please try again."_s,
                       u"birefnet"_s, parent)
{
    setObjectName(u"RemoveBgPage"_s);
    QPointer self = this;
    _picker = new ImagePickerBox(std::nullopt, [self] {
        if (self)
            detached_task::runDetached(self->_pickImage(), u"RemoveBgPage::pickImage"_s);
    }, u"Upload Image to Remove BG"_s);
    setFrame(new SharedImageGeneratorPage(
        {u"Remove Background"_s,
         u"Instantly isolate your subject with AI precision"_s,
         {_picker, media_models::selector(media_models::backgroundRemoval(), _model,
                                          [self](const QString &id) { if (self) self->_model = id; })},
         [self] { if (self) self->_generate(); },
         {{AppIcon::upload, u"Upload any photo — portraits, products, objects, all work great"_s},
          {AppIcon::diagnostics, u"Selected AI model analyses edges and isolates the subject precisely"_s},
          {AppIcon::copy, u"Download your image with a clean transparent background, ready to use"_s}}},
        this));
}

// Only the model is needed here, because send adds the image part itself.
QList<std::pair<QString, QString>> RemoveBgPage::formFields() const
{
    return {{u"model"_s, _model}};
}
