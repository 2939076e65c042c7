/*
 * Runs the page shared by the text tools: it lays out a form and an output column, posts the form
 * to the tool's backend path and shows what comes back. submit() sends the request; the answer
 * either holds the text or names a job, which is polled until it is done or failed and whose
 * record is then fetched. Each of these steps only changes the shared state (_isGenerating,
 * _resultText, _variants, _unloadedJobId), and render() rebuilds the output from it. Coroutines
 * and callbacks hold a QPointer to the page and check it after waiting, since the page may close
 * in the meantime.
 */
#include "TextTools/text_tool_page.h"

#include "Components/generated_text_card.h"
#include "Components/media_widgets.h"
#include "Components/save_to_workspace_button.h"
#include "Components/shared_image_generator.h"
#include "Components/variant_picker.h"
#include "Components/workspace_context_picker.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_insights_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Widgets/quick_preset_pills.h"
#include "animations.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using layout_utils::clearLayout;

namespace {

// The shares are stretch factors for the two-column layout. With 1132 pixels to divide, 32 go to
// the gap and the remaining 1100 split 5 to 6, so the form gets about 500 and the output about
// 600, as far as the minimum widths allow.
constexpr int kColumnGap = 32;
constexpr int kFormShare = 5;
constexpr int kOutputShare = 6;

// One value for the whole process, handed out by reference so that the setter can assign to it and
// the constructor can read it.
std::optional<std::chrono::milliseconds> &progressOverride()
{
    static std::optional<std::chrono::milliseconds> interval;
    return interval;
}

// "key" as text; absent or null gives none; any other kind fails the record.
std::optional<QString> textAt(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw AppError(u"%1 is not text."_s.arg(key));
    return value.toString();
}

// Gives none when meta is not an object or holds no variants, and throws when variants is there
// but is not a list. An empty list comes back as an empty list, not as none.
std::optional<QList<QJsonObject>> variantsIn(const QJsonObject &object)
{
    const auto meta = object.value(u"meta"_s);
    if (!meta.isObject())
        return std::nullopt;
    const auto variants = meta.toObject().value(u"variants"_s);
    if (variants.isUndefined() || variants.isNull())
        return std::nullopt;
    if (!variants.isArray())
        throw AppError(u"variants is not a list."_s);
    QList<QJsonObject> list;
    // An entry that is not an object becomes an empty object, so the list keeps its length and
    // order.
    for (const auto &variant : variants.toArray())
        list.append(variant.toObject());
    return list;
}

} // namespace

// The text comes from result_text, else from meta.result, else from the result address, else it is
// empty. Only an absent or null field passes the turn on: a result_text of "" is taken as the
// answer even if meta.result holds text. The fallbacks are worked out before value_or chooses, so
// a meta.result of the wrong kind throws even when result_text is present.
JobResult JobResult::fromRecord(const QJsonObject &record, const std::optional<QString> &resultUrl)
{
    JobResult result;
    const auto meta = record.value(u"meta"_s).toObject();
    result.text = textAt(record, u"result_text"_s)
                      .value_or(textAt(meta, u"result"_s).value_or(resultUrl.value_or(QString())));
    result.variants = variantsIn(record);
    if (meta.value(u"request"_s).isObject())
        result.request = meta.value(u"request"_s).toObject();
    return result;
}

// Reads an answer that carries its result directly. Here the text sits under "result" at the top
// level, and request stays unset.
JobResult JobResult::fromAnswer(const QJsonObject &answer)
{
    JobResult result;
    result.text = textAt(answer, u"result"_s).value_or(QString());
    result.variants = variantsIn(answer);
    return result;
}

// Reaches only pages built afterwards, because the constructor reads the interval once. Passing
// none brings back kProgressInterval.
void TextToolPage::setProgressIntervalForTesting(std::optional<std::chrono::milliseconds> interval)
{
    progressOverride() = interval;
}

TextToolPage::TextToolPage(TextToolDefinition definition, QWidget *parent)
    : QWidget(parent), _definition(std::move(definition))
{
    setObjectName(_definition.pageName);
    _progressTimer = new QTimer(this);
    // The timer is only prepared here; _startPolling() starts it.
    _progressTimer->setInterval(progressOverride().value_or(kProgressInterval));
    connect(_progressTimer, &QTimer::timeout, this, &TextToolPage::advanceProgress);
    // The resume check starts once the tool has built itself.
    QMetaObject::invokeMethod(
        this, [this] { detached_task::runDetached(_checkActiveJob(), u"TextToolPage.checkActiveJob"_s); },
        Qt::QueuedConnection);
}

TextToolPage::~TextToolPage()
{
    // The job goes on on the backend; a later opening resumes it.
    if (_pollHandle)
        _pollHandle->cancel();
}

// The returned picker has no parent yet and gets one when it is placed in the form. The id it
// reports is what addWorkspace(), brandFields() and new preset pills use from then on.
WorkspaceContextPicker *TextToolPage::makePicker()
{
    QPointer self = this;
    _picker = new WorkspaceContextPicker([self](std::optional<QString> id) {
        if (!self)
            return;
        self->_pickedWorkspaceId = std::move(id);
        // The preset tags follow the workspace the tool writes for.
        for (auto *holder : self->findChildren<QWidget *>(u"presetPillsHolder"_s)) {
            // The holder remembers its editor as a bare pointer, so the editor has to live as long
            // as the holder does.
            auto *editor = holder->property("editor").value<QWidget *>();
            clearLayout(holder->layout());
            holder->layout()->addWidget(new QuickPresetPills(editor, self->_pickedWorkspaceId, holder));
        }
    });
    return _picker;
}

// The holder is a fixed place in the form whose content can be swapped when the workspace changes.
// makePicker() finds it by object name and reads its "editor" property, so both must stay the same
// in the two methods.
QWidget *TextToolPage::presetPills(QWidget *editor)
{
    auto *holder = new QWidget;
    holder->setObjectName(u"presetPillsHolder"_s);
    holder->setProperty("editor", QVariant::fromValue(editor));
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QuickPresetPills(editor, _pickedWorkspaceId, holder));
    return holder;
}

// Called by a tool once its form fields exist; the items keep their order and pass to the form's
// layout. The closing relayout() and render() need _columns and _output, and both do nothing while
// these are null.
void TextToolPage::buildPage(const QList<QWidget *> &formItems, const QString &buttonLabel,
                             std::function<void()> onGenerate)
{
    auto *frame = new PageFrame(this, _definition.pageName,
                                {.title = _definition.title, .subtitle = _definition.subtitle, .fullWidth = true});
    _back = frame->backButton();
    QVBoxLayout *column = frame->body();
    column->setSpacing(20);
    auto *body = column->parentWidget();

    _formColumn = new QWidget(body);
    auto *form = new QVBoxLayout(_formColumn);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    _outputHost = new QWidget(body);
    auto *outputColumn = new QVBoxLayout(_outputHost);
    outputColumn->setContentsMargins(0, 0, 0, 0);
    outputColumn->setSpacing(14);
    // The banner has to be the first item of this column: the one-column branch below hides it as
    // item 0.
    if (!_definition.tips.isEmpty())
        outputColumn->addWidget(new TipBanner(_definition.tips, _outputHost));
    // A layout of its own lets render() clear the output without touching the banner above it or
    // the stretch below.
    _output = new QVBoxLayout;
    _output->setSpacing(14);
    outputColumn->addLayout(_output);
    outputColumn->addStretch(1);

    if (!_definition.twoColumns) {
        // One column: tips and "How it works" above the form, the output below the button.
        if (!_definition.tips.isEmpty())
            form->addWidget(new TipBanner(_definition.tips, _formColumn));
        form->addWidget(new media_widgets::HowItWorksCard(_definition.steps, _formColumn));
    }
    for (QWidget *item : formItems)
        form->addWidget(item);
    QPointer self = this;
    // A click during a running generation is dropped here, whatever the button looks like, so a
    // second request cannot start from it.
    _button = new GradientButton(buttonLabel, [self, onGenerate] {
        if (self && !self->_isGenerating && onGenerate)
            onGenerate();
    });
    _button->setObjectName(u"generateButton"_s);
    form->addWidget(_button);

    _columns = new QBoxLayout(QBoxLayout::LeftToRight);
    _columns->setSpacing(kColumnGap);
    if (_definition.twoColumns) {
        // Top alignment keeps each column at its own height, so a short form is not stretched to
        // match a long result.
        _columns->addWidget(_formColumn, kFormShare, Qt::AlignTop);
        _columns->addWidget(_outputHost, kOutputShare, Qt::AlignTop);
    } else {
        _columns->setDirection(QBoxLayout::TopToBottom);
        // The tips of a one-column tool stand above the form, so the output column holds only
        // the output.
        if (!_definition.tips.isEmpty())
            _outputHost->layout()->itemAt(0)->widget()->hide();
        _columns->addWidget(_formColumn);
        _columns->addWidget(_outputHost);
    }
    column->addLayout(_columns);
    column->addStretch(1);
    relayout();
    render();
}

void TextToolPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TextToolPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a pushed page has somewhere to go back to.
    if (_back) {
        // Asked at each show, since the page's place in the navigator is not settled while it is
        // being built. Without a navigator the button stays hidden.
        const auto *navigator = PageNavigator::of(this);
        _back->setVisible(navigator && navigator->canPop());
    }
}

// Only two-column tools change with the width; the others stay stacked as buildPage() set them.
void TextToolPage::relayout()
{
    if (!_columns || !_definition.twoColumns)
        return;
    const bool wide = width() >= kTwoColumnsFrom;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_columns->direction() != direction)
        _columns->setDirection(direction);
    // The factors act along the layout's direction. Once the columns are stacked they would divide
    // the height 5 to 6, so they are set to 0 there.
    _columns->setStretch(0, wide ? kFormShare : 0);
    _columns->setStretch(1, wide ? kOutputShare : 0);
}

// All four keys are always present. They stay empty when no workspace is picked or its record is
// not at hand, and a field that is not text counts as empty. Some names differ between the two
// sides: target_audience is sent as audience, and brand_description as description.
QJsonObject TextToolPage::brandFields() const
{
    QJsonObject brand{{u"niche"_s, QString()}, {u"audience"_s, QString()}, {u"description"_s, QString()},
                      {u"links"_s, QString()}};
    if (!_pickedWorkspaceId || !_picker)
        return brand;
    const auto workspace = _picker->workspaceRecord(*_pickedWorkspaceId);
    if (!workspace)
        return brand;
    const auto text = [&workspace](const QString &key) {
        const auto value = workspace->value(key);
        return value.isString() ? value.toString() : QString();
    };
    brand[u"niche"_s] = text(u"niche"_s);
    brand[u"audience"_s] = text(u"target_audience"_s);
    brand[u"description"_s] = text(u"brand_description"_s);
    brand[u"links"_s] = text(u"links"_s);
    return brand;
}

// Without a picked workspace the key is left out altogether rather than sent as null or empty.
void TextToolPage::addWorkspace(QJsonObject &body) const
{
    if (_pickedWorkspaceId)
        body.insert(u"workspace_id"_s, *_pickedWorkspaceId);
}

// insert() replaces a value that is already there, so a body that needs real text under one of
// these keys must set it after this call.
void TextToolPage::addEmptyBrand(QJsonObject &body)
{
    for (const auto &key : {u"niche"_s, u"audience"_s, u"general_platform"_s, u"description"_s, u"country"_s,
                            u"links"_s})
        body.insert(key, QString());
}

QString TextToolPage::failureText(const std::exception &error)
{
    return error_text::sentence(error);
}

// An index outside the list gives an empty string, so a tool without progress texts is fine.
QString TextToolPage::shownProgressText() const
{
    return _definition.progressTexts.value(_progressIndex);
}

// Only stores the values. The caller follows with setGenerating() or render() to make them
// visible.
void TextToolPage::setShownResult(QString text, std::optional<QList<QJsonObject>> variants)
{
    _resultText = std::move(text);
    _variants = std::move(variants);
}

// Turning it off stops the progress timer, but turning it on does not start it. While the first
// request is under way the first progress text therefore stands still, and it begins to change
// once there is a job to poll.
void TextToolPage::setGenerating(bool generating)
{
    _isGenerating = generating;
    if (_button)
        _button->setLoading(generating);
    if (!generating)
        _progressTimer->stop();
    render();
}

void TextToolPage::submit()
{
    _followingResumed = false;
    // The privacy setting is noted at the moment of asking; fetchResult() goes by this value even
    // if the user switches it while the job runs.
    _askedIncognito = StudioPrivacyService::instance().incognitoMode();
    _unloadedJobId.reset();
    setShownResult({}, std::nullopt);
    _progressIndex = 0;
    if (auto *focused = focusWidget())
        focused->clearFocus();
    setGenerating(true);
    detached_task::runDetached(send(requestBody()), u"TextToolPage.send"_s);
}

// The body is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> TextToolPage::send(QJsonObject body)
{
    QPointer self = this;
    try {
        backend_request::Request request;
        request.method = "POST";
        request.path = _definition.path;
        request.body = body;
        request.headers = backend_request::HeaderSet::Plain;
        const auto answer = co_await backend_request::send(request);
        if (!self)
            co_return;
        // Failures are shown as result text, so an override of resultView() receives them as well
        // as real results.
        if (answer.status != 200) {
            setShownResult(u"⚠️ Generation failed. Please try again."_s, std::nullopt);
            setGenerating(false);
            co_return;
        }
        const auto object = answer.object();
        const auto jobId = object.value(u"job_id"_s);
        // A missing, empty or non-text job_id means the answer itself holds the result. That
        // result is shown at once, without polling or fetching a record.
        if (jobId.isString() && !jobId.toString().isEmpty()) {
            _startPolling(jobId.toString());
            co_return;
        }
        auto result = JobResult::fromAnswer(object);
        setShownResult(result.text, result.variants);
        setGenerating(false);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setShownResult(u"⚠️ Something went wrong: "_s + failureText(error), std::nullopt);
        setGenerating(false);
    }
}

// Serves both a job just created by send() and one found on opening. The earlier state is cleared
// first, so an old result or retry offer does not reappear when this job ends.
void TextToolPage::_startPolling(const QString &jobId)
{
    _unloadedJobId.reset();
    setShownResult({}, std::nullopt);
    _progressIndex = 0;
    _isGenerating = true;
    if (_button)
        _button->setLoading(true);
    _progressTimer->start();
    // The previous poll is cancelled before its handle is replaced, so that two jobs do not report
    // to the same page.
    if (_pollHandle)
        _pollHandle->cancel();
    QPointer self = this;
    _pollHandle = ZodezerOvudService::pollJob(
        jobId, [self, jobId](const QString &status, const std::optional<QString> &url, const std::optional<QString> &error) {
            if (self)
                self->onJobUpdate(jobId, status, url, error);
        });
    render();
}

// Any status other than done, completed or failed leaves the poll running and changes nothing on
// the page.
void TextToolPage::onJobUpdate(const QString &jobId, const QString &status, const std::optional<QString> &resultUrl,
                               const std::optional<QString> &error)
{
    if (status == u"done"_s || status == u"completed"_s) {
        if (_pollHandle)
            _pollHandle->cancel();
        _pollHandle.reset();
        // Kept for fetchResult(), which uses it as the text when the record holds none, and for a
        // later retry. _isGenerating stays true until the record has been read, so the progress
        // remains on screen.
        _resultUrl = resultUrl;
        detached_task::runDetached(fetchResult(jobId, _followingResumed), u"TextToolPage.fetchResult"_s);
    } else if (status == u"failed"_s) {
        if (_pollHandle)
            _pollHandle->cancel();
        _pollHandle.reset();
        setShownResult(u"⚠️ Generation failed: "_s + error.value_or(u"Unknown error"_s), std::nullopt);
        setGenerating(false);
    }
}

// Loads the finished job's record, shows it and then saves it to the history. Any failure before
// the text is shown, be it the network, a status other than 200 or a field of the wrong kind,
// leads to the same retry offer.
QCoro::Task<> TextToolPage::fetchResult(QString jobId, bool resumed)
{
    QPointer self = this;
    JobResult result;
    try {
        backend_request::Request request;
        request.path = backend_request::path(u"/jobs/%1"_s, jobId);
        request.headers = backend_request::HeaderSet::Plain;
        const auto answer = co_await backend_request::send(request);
        if (!self)
            co_return;
        if (answer.status != 200)
            throw AppError(u"The result could not be loaded (%1)."_s.arg(answer.status));
        result = JobResult::fromRecord(answer.object(), _resultUrl);
    } catch (const std::exception &) {
        if (!self)
            co_return;
        // The text lives on in the job's record: offer to load it again rather than hide it.
        _unloadedJobId = jobId;
        _unloadedResumed = resumed;
        setShownResult({}, std::nullopt);
        setGenerating(false);
        co_return;
    }
    setShownResult(result.text, result.variants);
    // The result is on screen before saving begins, so a slow history does not hold it back.
    setGenerating(false);
    if (_askedIncognito)
        co_return;
    // A resumed job is recorded with what it was asked, not with this page's fresh form.
    const QJsonObject asked = resumed && result.request ? *result.request : requestBody();
    try {
        co_await StudioInsightsService::instance().saveAndRecordGeneration(historyEntry(result.text, asked));
    } catch (const std::exception &) {
        // The shown text stays whatever the history does.
    }
}

void TextToolPage::retryResult()
{
    if (!_unloadedJobId)
        return;
    // Taking the id out clears it at the same time: a second queued click finds nothing to do, and
    // a failed fetch puts the id back.
    const QString jobId = *std::exchange(_unloadedJobId, std::nullopt);
    _isGenerating = true;
    if (_button)
        _button->setLoading(true);
    render();
    detached_task::runDetached(fetchResult(jobId, _unloadedResumed), u"TextToolPage.retryResult"_s);
}

// Looks for a job of this feature still active on the backend and follows it. _isGenerating is
// tested after the wait, because the user can press the button while the lookup is under way.
QCoro::Task<> TextToolPage::_checkActiveJob()
{
    QPointer self = this;
    const auto job = co_await ZodezerOvudService::fetchActiveJob(_definition.feature);
    if (!self || !job)
        co_return;
    const auto id = job->value(u"id"_s);
    // A generation the user started meanwhile wins over the job found on opening.
    if (!id.isString() || _isGenerating)
        co_return;
    _followingResumed = true;
    _askedIncognito = StudioPrivacyService::instance().incognitoMode();
    _startPolling(id.toString());
}

void TextToolPage::advanceProgress()
{
    if (!_isGenerating) {
        _progressTimer->stop();
        return;
    }
    // The index wraps around: with three texts it runs 0, 1, 2, 0. The lower bound of 1 avoids a
    // division by zero when the list is empty.
    _progressIndex = (_progressIndex + 1) % int(qMax<qsizetype>(1, _definition.progressTexts.size()));
    if (_indicator)
        _indicator->showStatus(shownProgressText());
}

// Builds the default card without a parent; render() places it in the output. The same title goes
// to the card and to the save button.
QWidget *TextToolPage::resultView(const QString &text)
{
    auto *card = new QFrame;
    card->setObjectName(u"resultCard"_s);
    style::setClass(card, u"card radius-lg"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 18);
    const QString title = resultCardTitle();
    layout->addWidget(functions::generatedDescriptionCard(card, text, title));
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(new SaveToWorkspaceButton({text, title, u"Standard"_s, savePlatform()}, card));
    layout->addLayout(saveRow);
    return card;
}

// Shows exactly one state, in this order: progress, a result that could not be loaded, variants,
// text, and last the "How it works" steps. It does nothing until buildPage() has made the output
// layout.
void TextToolPage::render()
{
    if (!_output)
        return;
    // An indicator already on screen only gets the new text, so moving from sending to polling
    // does not rebuild it.
    if (_isGenerating && _indicator) {
        _indicator->showStatus(shownProgressText());
        return;
    }
    // A result that replaces the progress may land below the window: the page scrolls to it.
    const bool arriving = _indicator != nullptr;
    const auto show = [this, arriving](QWidget *shown) {
        _output->addWidget(shown);
        if (arriving)
            media_widgets::revealInScroll(shown);
    };
    clearLayout(_output);
    // Cleared along with the layout, or advanceProgress() would go on writing to an indicator that
    // has been taken away. The value of arriving has to be read before this point.
    _indicator = nullptr;
    if (_isGenerating) {
        _indicator = new _GeneratingIndicator;
        _indicator->showStatus(shownProgressText());
        _output->addWidget(_indicator);
        return;
    }
    if (_unloadedJobId) {
        auto *strip = new media_widgets::ErrorBanner;
        strip->setObjectName(u"resultUnloaded"_s);
        strip->setText(u"The generation finished, but its result could not be loaded."_s);
        show(strip);
        auto *retry = new QPushButton(icons::icon(AppIcon::refresh, colorFor(ColorRole::primary), 16), u"Retry"_s);
        retry->setObjectName(u"retryResult"_s);
        style::setClass(retry, u"ghost"_s);
        connect(retry, &QPushButton::clicked, this, [this] {
            // retryResult() renders anew and so clears this very button. Queuing the call lets the
            // click signal finish first.
            QMetaObject::invokeMethod(this, &TextToolPage::retryResult, Qt::QueuedConnection);
        });
        _output->addWidget(retry, 0, Qt::AlignLeft);
        return;
    }
    // Variants take precedence over the plain text, but only for tools that keep them; elsewhere,
    // or with an empty list, the text is shown.
    if (_definition.keepsVariants && _variants && !_variants->isEmpty()) {
        auto *picker = new VariantPicker(*_variants, _definition.resultTitle);
        picker->setSavePlatform(savePlatform());
        show(picker);
        return;
    }
    if (!_resultText.isEmpty()) {
        show(resultView(_resultText));
        return;
    }
    // One-column tools already have this card above their form.
    if (_definition.twoColumns)
        _output->addWidget(new media_widgets::HowItWorksCard(_definition.steps));
}

// The value should lie between minimum and maximum, because the badge is filled from it directly
// while the slider holds it to its range.
SliderCard::SliderCard(QString title, AppIcon icon, int minimum, int maximum, int value, QString unit,
                       std::function<void(int)> onChanged, QWidget *parent)
    : QFrame(parent), _unit(std::move(unit))
{
    style::setClass(this, u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(new IconView(icon, ColorRole::primary, 18, this));
    top->addWidget(media_widgets::label(title, u"body-md-medium"_s, this, false), 1);
    _badge = media_widgets::label(QString::number(value) + _unit, u"label-md text-accent"_s, this, false);
    _badge->setObjectName(u"sliderValue"_s);
    top->addWidget(_badge);
    column->addLayout(top);
    _slider = new QSlider(Qt::Horizontal, this);
    // The range comes before the value: a new slider runs from 0 to 99, so setting 150 first would
    // cut it to 99.
    _slider->setRange(minimum, maximum);
    _slider->setSingleStep(1);
    // Without this, a page key or a click beside the handle would jump by Qt's default of 10.
    _slider->setPageStep(1);
    _slider->setValue(value);
    _slider->setAccessibleName(title);
    column->addWidget(_slider);
    auto *ends = new QHBoxLayout;
    ends->addWidget(media_widgets::label(QString::number(minimum) + _unit, u"caption"_s, this, false));
    ends->addStretch(1);
    ends->addWidget(media_widgets::label(QString::number(maximum) + _unit, u"caption"_s, this, false));
    column->addLayout(ends);
    // Connected after the starting value is set, so onChanged reports later changes only and the
    // caller must already know the first value.
    connect(_slider, &QSlider::valueChanged, this, [this, onChanged](int v) {
        _badge->setText(QString::number(v) + _unit);
        if (onChanged)
            onChanged(v);
    });
}
