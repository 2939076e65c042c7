/*
 * Turns a picked image or an image link into a click-through prediction from the backend and shows
 * the answer as cards. User actions change the input mode, the image, the status, the result or
 * the error text, and then render() rebuilds the mode area and the state area from those members.
 * The slow work (file dialog, preview download, prediction) runs in detached coroutines, which
 * must check after each wait that the page still exists and that their answer is still wanted. The
 * link field is the one input that outlives a rebuild, so it is moved between parents instead of
 * being made anew.
 */
#include "Growth/thumbnail_predictor_page.h"

#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/file_content.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPredictorMaxWidth = 760;
// Shared by the fixed height of the preview box and by both places that scale a picture for it, so
// that the picture fills the box.
constexpr int kPreviewHeight = 160;
// The widest a downloaded preview is kept before it is fitted to the label, and the width assumed
// for a cached picture when the label has no laid-out width yet.
constexpr int kPreviewDecodeWidth = 720;
// Each change of the link restarts this wait, so a link typed letter by letter is loaded once, 450
// ms after the last change.
constexpr std::chrono::milliseconds kPreviewDebounce{450};

// Reads one value as text whatever its JSON type, so an answer with a number where text is
// expected still shows. The fallback serves only a missing or null key: an empty string in the
// answer stays empty.
QString textOf(const QJsonObject &json, const QString &key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (value.isString())
        return value.toString().trimmed();
    // QString::number with its defaults gives up to six significant digits and no trailing zeros:
    // 8.5 becomes "8.5" and 12.0 becomes "12".
    if (value.isDouble())
        return QString::number(value.toDouble()).trimmed();
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    // Only arrays and objects are left at this point; they are shown as one line of compact JSON,
    // such as ["a","b"].
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact)).trimmed();
}

// The wordings for a failed prediction. A refusal carries its status, so 502 reads "Prediction
// failed (HTTP 502). Please try again." The transport prefix has a second use: analyze() looks for
// it to tell connection errors from the others.
tool_request::FailureTexts predictionTexts()
{
    return {
        .signedOut = u"Please sign in to run thumbnail predictions."_s,
        .refused = [](int status) { return u"Prediction failed (HTTP %1). Please try again."_s.arg(status); },
        .transportPrefix = u"Connection error: "_s,
    };
}

// The class that colours a contrast rating as contrastColor does.
QString thumbnailContrastClass(const QString &contrastScore)
{
    // The case of the rating does not matter: "HIGH" gives "thumb-contrast-high". "Low" and any
    // unknown word share the last class, just as they share the last colour in contrastColor, so a
    // rating added to one function must be added to the other.
    const QString rating = contrastScore.toLower();
    if (rating == u"ultra"_s || rating == u"high"_s || rating == u"medium"_s)
        return u"thumb-contrast-"_s + rating;
    return u"thumb-contrast-low"_s;
}

// A tile of one measure: its icon, its name and its value in the value's class (its colour).
QWidget *metricTile(const QString &name, IconView *icon, const QString &valueClass, const QString &label,
                    const QString &value)
{
    QVBoxLayout *column = nullptr;
    auto *tile = studio_ui::card(&column, name, 6);
    // The caller makes the icon without a parent; from here the tile owns it and it goes when the
    // tile is deleted.
    icon->setParent(tile);
    column->addWidget(icon);
    auto *caption = growth_ui::text(label, u"caption"_s, tile);
    caption->setWordWrap(false);
    column->addWidget(caption);
    auto *shown = growth_ui::text(value, u"title-md "_s + valueClass, tile);
    // The value label gets a name built from the tile's, so "contrastTile" holds
    // "contrastTileValue" and each value can be looked up by itself.
    shown->setObjectName(name + u"Value"_s);
    shown->setWordWrap(false);
    column->addWidget(shown);
    return tile;
}

// A titled card for one longer piece of the answer. Its body label is named after the section with
// "Text" added, so "hierarchySection" holds "hierarchySectionText".
QWidget *detailSection(const QString &name, const QString &title, const QString &text)
{
    QVBoxLayout *column = nullptr;
    auto *section = studio_ui::card(&column, name, 6);
    column->addWidget(growth_ui::text(title, u"label-md"_s, section));
    auto *body = growth_ui::text(text, u"body-md text-primary"_s, section);
    body->setObjectName(name + u"Text"_s);
    column->addWidget(body);
    return section;
}

} // namespace

ThumbnailPredictionResult ThumbnailPredictionResult::fromJson(const QJsonObject &json)
{
    ThumbnailPredictionResult r;
    // Each field passes its own default as the fallback, so the defaults live only in the struct:
    // an answer without "predicted_ctr" keeps "0.0%".
    r.predictedCtr = textOf(json, u"predicted_ctr"_s, r.predictedCtr);
    r.contrastScore = textOf(json, u"contrast_score"_s, r.contrastScore);
    r.emotionDetected = textOf(json, u"emotion_detected"_s, r.emotionDetected);
    r.visualHierarchy = textOf(json, u"visual_hierarchy"_s, r.visualHierarchy);
    r.textReadability = textOf(json, u"text_readability"_s, r.textReadability);
    r.feedback = textOf(json, u"feedback"_s, r.feedback);
    const QJsonValue critique = json.value(u"actionable_critique"_s);
    // A critique that is missing or is not an array leaves the list empty, and the results view
    // then omits the recommendations card.
    if (critique.isArray()) {
        const QJsonArray items = critique.toArray();
        for (const QJsonValue &item : items) {
            // textOf reads from an object by key, so an item that is not a string is wrapped in a
            // one-key object to get the same conversion. The number 3 becomes "3", while null
            // becomes empty text and is dropped below together with blank strings.
            const QString text = item.isString() ? item.toString().trimmed()
                                                 : textOf(QJsonObject{{u"v"_s, item}}, u"v"_s, {});
            if (!text.isEmpty())
                r.actionableCritique.append(text);
        }
    }
    return r;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<ThumbnailPredictorPage::Sample> &ThumbnailPredictorPage::samples()
{
    static const QList<Sample> list = {
        {u"Tech Experiment"_s, u"I Built 5 AI Businesses in 24 Hours (Real Profits)"_s, u"tech-experiment.png"_s},
        {u"Provocative Hook"_s, u"Why 99% of Freelancers Will Be Replaced by 2027"_s, u"provocative-hook.png"_s},
        {u"Growth Playbook"_s, u"How to Scale from 0 to 100k Followers Fast"_s, u"growth-playbook.png"_s},
    };
    return list;
}

QString ThumbnailPredictorPage::sampleLink(const Sample &sample)
{
    return ApiConfig::baseUrl() + u"/thumbnail/samples/"_s + sample.path;
}

// Judges by the file name alone and never looks at the bytes. prepareImage also derives the format
// it writes from this answer, so "photo.GIF", which falls to the last case, is written as JPEG.
QString ThumbnailPredictorPage::mimeTypeFor(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(u".png"_s))
        return u"image/png"_s;
    if (lower.endsWith(u".webp"_s))
        return u"image/webp"_s;
    return u"image/jpeg"_s;
}

std::optional<ThumbnailPredictorPage::PickedImage> ThumbnailPredictorPage::prepareImage(const QByteArray &bytes,
                                                                                        const QString &fileName)
{
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source);
    // Applies the orientation stored in the file while reading. The pixels are written again from
    // a QImage, so a photo taken sideways would otherwise lose that hint and be sent lying on its
    // side.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Only an image that is too large is scaled, since scaling to the bounds would also enlarge a
    // small one. The longer side becomes 2048 and the shape is kept: 4096x2304 becomes 2048x1152.
    if (image.width() > kLargestSide || image.height() > kLargestSide)
        image = image.scaled(kLargestSide, kLargestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString mime = mimeTypeFor(fileName);
    // "image/" is six characters long, so what remains is the name Qt uses for the format, such as
    // "png".
    QByteArray format = mime.mid(6).toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "jpeg";
    QByteArray written;
    QBuffer target(&written);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, format);
    writer.setQuality(kQuality);
    // JPEG has no alpha channel, so the image is brought to an opaque format before it is written.
    if (format == "jpeg" && image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(image))
        return std::nullopt;
    return PickedImage{written, fileName, mime};
}

// The fixed colour of the contrast icon; the value beside it gets its colour through
// thumbnailContrastClass instead. Case is ignored, and a rating that is not recognised is shown in
// red like a low one.
QColor ThumbnailPredictorPage::contrastColor(const QString &contrastScore)
{
    const QString rating = contrastScore.toLower();
    if (rating == u"ultra"_s)
        return QColor(0xFF64FFDA);
    if (rating == u"high"_s)
        return QColor(0xFF10B981);
    if (rating == u"medium"_s)
        return QColor(0xFFF59E0B);
    return QColor(0xFFEF4444);
}

// Builds the parts that stay for the page's lifetime and leaves two empty slots, one for the mode
// tabs with their section and one for the state cards. render() comes last because it uses both
// slot layouts, the link field and the analyze button.
ThumbnailPredictorPage::ThumbnailPredictorPage(QWidget *parent) : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"ThumbnailPredictorPage"_s, {.title = u"Thumbnail Predictor"_s, .maxWidth = kPredictorMaxWidth});
    auto *body = frame->body();
    body->addWidget(studio_ui::banner(AppIcon::diagnostics, u"AI Click-Through-Rate (CTR) Predictor"_s,
                                      u"Evaluates curiosity gap, facial expressions, visual hierarchy, and mobile "
                                      "glanceability with Gemini 2.5 Vision."_s));
    QVBoxLayout *input = nullptr;
    auto *card = studio_ui::card(&input, u"inputCard"_s);
    input->addWidget(growth_ui::text(u"Target Video Title (Optional)"_s, u"label-md"_s, card));
    _titleField = new QLineEdit(card);
    _titleField->setObjectName(u"titleField"_s);
    _titleField->setPlaceholderText(u"e.g., I Tried Making $10,000 with AI in 7 Days"_s);
    input->addWidget(_titleField);
    // The field is not added to a layout here; buildUrlSection places it whenever the link mode is
    // drawn.
    _urlField = new QLineEdit(card);
    _urlField->setObjectName(u"urlField"_s);
    _urlField->setPlaceholderText(u"https://img.youtube.com/vi/VIDEO_ID/maxresdefault.jpg"_s);
    _urlField->addAction(icons::icon(AppIcon::link, AppThemeContext::colors(this).textTertiary, 16),
                         QLineEdit::LeadingPosition);
    connect(_urlField, &QLineEdit::textChanged, this, [this] { schedulePreview(); });
    _previewTimer = new QTimer(this);
    // A single-shot timer fires once after the last start(), and calling start() while it runs
    // begins the interval again; the delay for typing rests on this.
    _previewTimer->setSingleShot(true);
    _previewTimer->setInterval(kPreviewDebounce);
    // The link is read when the timer fires, not when it was started, so the load is for the text
    // as it stands then.
    connect(_previewTimer, &QTimer::timeout, this, [this] {
        detached_task::runDetached(loadPreview(_urlField->text().trimmed()), u"ThumbnailPredictorPage::preview"_s);
    });
    auto *modeArea = growth_ui::slot(&_modeLayout);
    input->addWidget(modeArea);
    input->addWidget(growth_ui::text(u"Or try a sample thumbnail:"_s, u"label-md"_s, card));
    auto *sampleChips = new QWidget(card);
    sampleChips->setObjectName(u"sampleChips"_s);
    auto *flow = new FlowLayout(sampleChips, 8, 8);
    for (const Sample &sample : samples()) {
        // The sample is captured by value, so the click handler needs neither the loop variable
        // nor the list.
        auto *chip = growth_ui::choiceChip(sample.label, [this, sample] { _loadSample(sample); }, sampleChips);
        // A sample chip fills in the form like a plain button and has no selected state to keep.
        chip->setCheckable(false);
        chip->setObjectName(u"sample:"_s + sample.label);
        chip->setIcon(icons::icon(AppIcon::sparkles, AppThemeContext::colors(this).primary, 14));
        flow->addWidget(chip);
    }
    input->addWidget(sampleChips);
    _analyzeButton = new GradientButton(u"Analyze Thumbnail"_s, [this] { _analyzeThumbnail(); }, card);
    _analyzeButton->setObjectName(u"analyzeButton"_s);
    input->addWidget(_analyzeButton);
    body->addWidget(card);
    body->addWidget(growth_ui::slot(&_stateLayout));
    body->addStretch(1);
    render();
}

void ThumbnailPredictorPage::_setInputMode(InputMode mode)
{
    _inputMode = mode;
    render();
}

// Swaps in a new picture only once it has been read and encoded. On failure the earlier image, its
// result and any error stay as they were, and only a message appears.
void ThumbnailPredictorPage::_takePickedImage(const QByteArray &bytes, const QString &fileName)
{
    auto prepared = prepareImage(bytes, fileName);
    if (!prepared) {
        showVSnackBar(this, u"Failed to pick image: the file is not an image that can be read."_s);
        return;
    }
    _image = std::move(prepared);
    // The earlier result or error was about another picture, so it goes. A failure status falls
    // back to idle as well, otherwise render() would draw the error card again with its general
    // text.
    _result.reset();
    _errorText.reset();
    if (_status == Status::failure)
        _status = Status::idle;
    render();
}

void ThumbnailPredictorPage::_clearImage()
{
    _image.reset();
    _result.reset();
    _errorText.reset();
    if (_status == Status::failure)
        _status = Status::idle;
    render();
}

// Fills the form for a sample but does not start the analysis.
void ThumbnailPredictorPage::_loadSample(const Sample &sample)
{
    _inputMode = InputMode::url;
    _titleField->setText(sample.title);
    // A changed text calls schedulePreview at once, before render(). Coming from the upload mode
    // there is no preview label yet, so that call only notes the link, and the rebuild below
    // creates the label and starts the load.
    _urlField->setText(sampleLink(sample));
    _image.reset();
    _result.reset();
    _errorText.reset();
    if (_status == Status::failure)
        _status = Status::idle;
    render();
}

// Checks the input, switches to the analyzing state and starts the request. Try Again comes
// through here too, so a retry uses what the form holds now, not what was sent before.
void ThumbnailPredictorPage::_analyzeThumbnail()
{
    // One analysis at a time: a second click during a run does nothing.
    if (_status == Status::analyzing)
        return;
    const QString title = _titleField->text().trimmed();
    const QString link = _urlField->text().trimmed();
    if (_inputMode == InputMode::upload && !_image) {
        showVSnackBar(this, u"Please upload a thumbnail image to analyze."_s);
        return;
    }
    // Only an empty link is stopped here; the test for "http" elsewhere governs the preview alone.
    if (_inputMode == InputMode::url && link.isEmpty()) {
        showVSnackBar(this, u"Please enter an image URL to analyze."_s);
        return;
    }
    // Takes the focus out of the text fields when the analysis starts. isAncestorOf keeps this to
    // widgets inside the page.
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The state is set and drawn before the request starts, so the loading card is up during the
    // wait and the guard at the top already holds.
    _status = Status::analyzing;
    _errorText.reset();
    _result.reset();
    render();
    // A picture picked earlier stays in _image after a switch to the link mode, so it is passed on
    // only when the upload mode is active.
    const std::optional<PickedImage> image = _inputMode == InputMode::upload ? _image : std::nullopt;
    detached_task::runDetached(analyze(_inputMode, title, link, image), u"ThumbnailPredictorPage::analyze"_s);
}

// Sends one request and stores either the result or the error text. The arguments are taken by
// value because the coroutine goes on after its caller has returned. In upload mode the image must
// be set, which _analyzeThumbnail checks beforehand.
QCoro::Task<> ThumbnailPredictorPage::analyze(InputMode mode, QString title, QString link, std::optional<PickedImage> image)
{
    QPointer self = this;
    // Each run takes the next number; after the wait, a run whose number is no longer the current
    // one discards its answer.
    const int generation = ++_generation;
    const auto texts = predictionTexts();
    const QString workspaceId = WorkspaceContextService::instance().resolveWorkspaceId({});
    tool_request::ToolRequest request{.path = u"/thumbnail/predict-ctr"_s, .timeout = kTimeout};
    // A link goes out as a JSON body, a picked image as a multipart form with the bytes in the
    // "image" field. Both carry the workspace and the title, which may be empty.
    if (mode == InputMode::url) {
        request.json = QJsonObject{{u"workspace_id"_s, workspaceId}, {u"title"_s, title}, {u"image_url"_s, link}};
    } else {
        backend_request::MultipartBody form;
        form.fields = {{u"workspace_id"_s, workspaceId}, {u"title"_s, title}};
        const QString fileName = image->name.isEmpty() ? u"thumbnail.jpg"_s : image->name;
        QString subtype = image->mimeType;
        // Strips the type down to its second half, which is joined to "image/" again below:
        // "image/png" becomes "png" and then "image/png". An empty type counts as JPEG.
        if (const qsizetype at = subtype.indexOf(u"image/"_s); at >= 0)
            subtype.remove(at, 6);
        if (image->mimeType.isEmpty())
            subtype = u"jpeg"_s;
        form.files = {backend_request::FilePart{.field = u"image"_s, .bytes = image->bytes, .fileName = fileName,
                                                .contentType = u"image/"_s + subtype}};
        request.multipart = form;
    }
    std::optional<ThumbnailPredictionResult> result;
    std::optional<QString> failure;
    // Every outcome ends up in either result or failure, so no exception leaves the coroutine from
    // the request and the page always gets out of the analyzing state if it still exists.
    try {
        const QJsonObject answer = co_await tool_request::send(request, texts);
        result = ThumbnailPredictionResult::fromJson(answer);
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    // Must come before any member is used, as the page may have been deleted during the wait. The
    // order of the two tests matters: _generation is itself a member and can be read only once
    // self is known to be alive.
    if (!self || generation != _generation)
        co_return;
    if (result) {
        _result = result;
        _status = Status::success;
    } else {
        // Connection errors alone get the network advice: "Connection error: timed out" becomes
        // "Connection error: timed out. Please check your network and try again." A refusal or a
        // sign-in message stays as it is.
        if (failure && failure->startsWith(texts.transportPrefix))
            failure = *failure + u". Please check your network and try again."_s;
        _errorText = failure;
        _status = Status::failure;
    }
    render();
}

// Asks for a file, reads it and hands it to _takePickedImage. It serves both the empty upload area
// and the Replace button, and a cancelled dialog changes nothing, so Replace keeps the current
// picture.
QCoro::Task<> ThumbnailPredictorPage::pickImage()
{
    QPointer self = this;
    const QList<engine::FileFilter> filters{{u"Images"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s}}};
    std::optional<QString> path;
    try {
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Select YouTube Thumbnail"_s, filters);
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(self, u"Failed to pick image: "_s + QString::fromUtf8(error.what()));
        co_return;
    }
    // The page may have been closed while the dialog was open. There is no further wait after this
    // test, so the members can be used down to the end.
    if (!self || !path || path->isEmpty())
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        showVSnackBar(this, u"Failed to pick image: "_s + file.errorString());
        co_return;
    }
    // Only the file name is passed on, without its folders, as it is shown on the page and sent
    // with the upload.
    _takePickedImage(file.readAll(), QFileInfo(*path).fileName());
}

// Runs on each change of the link field: it updates the preview box at once and leaves the
// download to the timer.
void ThumbnailPredictorPage::schedulePreview()
{
    const QString link = _urlField->text().trimmed();
    // The comparison uses trimmed text, so adding a space at the end does not reload the picture.
    if (link == _previewLink)
        return;
    _previewLink = link;
    // There is no preview label in the upload mode; buildUrlSection sets up the preview when that
    // mode is left.
    if (!_preview)
        return;
    // The prefix covers both http and https. For anything else the pending load is stopped too,
    // and the label's parent, the preview box, is hidden.
    if (!link.startsWith(u"http"_s)) {
        _previewTimer->stop();
        _preview->parentWidget()->setVisible(false);
        return;
    }
    _preview->parentWidget()->setVisible(true);
    // The old picture goes at once, so it is not taken for the preview of the new link during the
    // delay.
    _preview->setPixmap({});
    _preview->setText(u"Loading preview..."_s);
    _previewTimer->start();
}

QCoro::Task<> ThumbnailPredictorPage::loadPreview(QString link)
{
    QPointer self = this;
    if (!link.startsWith(u"http"_s))
        co_return;
    std::optional<QPixmap> pixmap;
    try {
        // A failed download is swallowed on purpose: the pixmap stays empty and the text below
        // reports it in the box, without a message over the page.
        pixmap = co_await NetworkImageLoader::instance().load(link);
    } catch (...) {
    }
    // The answer is dropped if the page is gone, the upload mode has been chosen, or the field now
    // holds another link. _preview is read only after the wait because a render in between may
    // have replaced the label.
    if (!self || !_preview || _urlField->text().trimmed() != link)
        co_return;
    if (!pixmap || pixmap->isNull()) {
        _preview->setPixmap({});
        _preview->setText(u"Preview unavailable for this URL"_s);
        co_return;
    }
    // Only shrinks: a 1280x720 picture becomes 720x405, and one 720 wide or less is kept as it is.
    const QPixmap decoded = pixmap->width() > kPreviewDecodeWidth
                                ? pixmap->scaledToWidth(kPreviewDecodeWidth, Qt::SmoothTransformation)
                                : *pixmap;
    _preview->setText({});
    // Expanding fills the whole box and lets the excess be cut off. With a label 700 wide, 720x405
    // becomes about 700x393, of which the centred label shows 160 rows.
    _preview->setPixmap(decoded.scaled(_preview->width(), kPreviewHeight, Qt::KeepAspectRatioByExpanding,
                                       Qt::SmoothTransformation));
}

// Draws the page from its members, so every change of state must be followed by a call. At most
// one of the three state cards appears: _result is set only together with success and is cleared
// when an analysis starts. In the idle state the area is empty.
void ThumbnailPredictorPage::render()
{
    renderInput();
    _analyzeButton->setLoading(_status == Status::analyzing, u"Analyzing Thumbnail..."_s);
    layout_utils::clearLayout(_stateLayout);
    if (_status == Status::analyzing) {
        _stateLayout->addWidget(growth_ui::loadingCard(
            u"analyzingCard"_s, u"Analyzing Visual Hierarchy..."_s,
            u"Gemini 2.5 Multimodal is calculating glance contrast, face intensity, and feed stand-out score."_s));
    }
    if (_status == Status::failure) {
        QVBoxLayout *column = nullptr;
        auto *card = growth_ui::errorCard(u"analysisErrorCard"_s, u"Analysis Failed"_s,
                                          _errorText.value_or(u"An error occurred while evaluating your thumbnail."_s),
                                          &column);
        auto *again = new QPushButton(u"Try Again"_s, card);
        again->setObjectName(u"tryAgainButton"_s);
        style::setClass(again, u"outlined"_s);
        connect(again, &QPushButton::clicked, this, [this] { _analyzeThumbnail(); });
        if (column)
            column->addWidget(again, 0, Qt::AlignLeft);
        _stateLayout->addWidget(card);
    }
    if (_result)
        _stateLayout->addWidget(buildResultsView(*_result));
}

void ThumbnailPredictorPage::renderInput()
{
    // The link field lives on between renders so that a typed link survives a mode switch.
    if (_urlField->parentWidget())
        _urlField->setParent(this);
    // In the upload mode no section takes the field in, so it has to stay hidden while it hangs
    // directly on the page.
    _urlField->hide();
    // The label belonged to the section being cleared. Null tells schedulePreview and loadPreview
    // that there is nothing to draw on, until buildUrlSection makes a new one.
    _preview = nullptr;
    layout_utils::clearLayout(_modeLayout);
    auto *tabs = new QWidget;
    tabs->setObjectName(u"modeTabs"_s);
    auto *row = new QHBoxLayout(tabs);
    row->setContentsMargins(0, 0, 0, 0);
    const auto tab = [this, row, tabs](const QString &label, InputMode mode, AppIcon icon, const QString &name) {
        auto *button = new QPushButton(label, tabs);
        button->setObjectName(name);
        button->setCheckable(true);
        // The checked tab follows _inputMode. A click on the active tab would uncheck it, but the
        // click also renders, and the new tabs show the right one again.
        button->setChecked(_inputMode == mode);
        button->setIcon(icons::icon(icon, AppThemeContext::colors(this).primary, 16));
        style::setClass(button, u"outlined thumb-mode"_s);
        connect(button, &QPushButton::clicked, this, [this, mode] { _setInputMode(mode); });
        row->addWidget(button, 1);
    };
    tab(u"Upload Image"_s, InputMode::upload, AppIcon::upload, u"uploadTab"_s);
    tab(u"Image URL"_s, InputMode::url, AppIcon::link, u"urlTab"_s);
    _modeLayout->addWidget(tabs);
    _modeLayout->addWidget(_inputMode == InputMode::upload ? buildUploadSection() : buildUrlSection());
}

// Shows either one large button for picking a file or, once there is an image, the picture with
// its name and the Replace and Remove buttons.
QWidget *ThumbnailPredictorPage::buildUploadSection()
{
    auto *section = new QFrame;
    section->setObjectName(u"uploadSection"_s);
    style::setClass(section, u"tinted"_s);
    auto *column = new QVBoxLayout(section);
    if (!_image) {
        auto *area = new QPushButton(section);
        area->setObjectName(u"pickImageArea"_s);
        style::setClass(area, u"text"_s);
        area->setMinimumHeight(120);
        area->setIcon(icons::icon(AppIcon::image, AppThemeContext::colors(this).primary, 28));
        area->setIconSize(QSize(28, 28));
        area->setText(u"Select YouTube Thumbnail\nSupports JPG, PNG, WEBP (Recommended: 1280x720, 16:9)"_s);
        connect(area, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(pickImage(), u"ThumbnailPredictorPage::pickImage"_s); });
        column->addWidget(area);
        return section;
    }
    auto *picture = new QLabel(section);
    picture->setObjectName(u"pickedPicture"_s);
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedHeight(200);
    // Ignoring the width hint keeps the scaled picture from setting a minimum width for the page.
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QPixmap pixmap;
    // Fills 356x200, close to 16:9: a 1280x720 thumbnail fits exactly, while a square one becomes
    // 356x356 and is cut to the middle 200 rows. If the bytes cannot be decoded, an icon takes its
    // place.
    if (pixmap.loadFromData(_image->bytes))
        picture->setPixmap(pixmap.scaled(356, 200, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    else
        picture->setPixmap(icons::pixmap(AppIcon::image, AppThemeContext::colors(this).textTertiary, 40));
    column->addWidget(picture);
    auto *row = new QHBoxLayout;
    row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 18, section));
    auto *name = growth_ui::text(_image->name.isEmpty() ? u"Custom Thumbnail"_s : _image->name, u"body-sm"_s, section);
    name->setObjectName(u"pickedName"_s);
    name->setWordWrap(false);
    row->addWidget(name, 1);
    auto *replace = studio_ui::textButton(AppIcon::refresh, u"Replace"_s, [this] {
        detached_task::runDetached(pickImage(), u"ThumbnailPredictorPage::pickImage"_s);
    });
    replace->setObjectName(u"replaceButton"_s);
    row->addWidget(replace);
    auto *remove = studio_ui::iconButton(AppIcon::close, u"Remove"_s, [this] { _clearImage(); });
    remove->setObjectName(u"removeImageButton"_s);
    row->addWidget(remove);
    column->addLayout(row);
    return section;
}

// Takes the lasting link field into a new section and builds a new preview box below it.
QWidget *ThumbnailPredictorPage::buildUrlSection()
{
    auto *section = new QWidget;
    section->setObjectName(u"urlSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    _urlField->setParent(section);
    // renderInput hid the field, and setParent hides a widget as well, so it must be shown
    // explicitly.
    _urlField->show();
    column->addWidget(_urlField);
    auto *box = new QFrame(section);
    box->setObjectName(u"previewBox"_s);
    style::setClass(box, u"surface"_s);
    box->setFixedHeight(kPreviewHeight);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _preview = new QLabel(box);
    _preview->setObjectName(u"previewImage"_s);
    _preview->setAlignment(Qt::AlignCenter);
    // A picture must not widen the page: it is cut to the box, whatever the window's width.
    _preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    style::setClass(_preview, u"caption"_s);
    boxLayout->addWidget(_preview);
    column->addWidget(box);
    const QString link = _urlField->text().trimmed();
    box->setVisible(link.startsWith(u"http"_s));
    if (link.startsWith(u"http"_s)) {
        // A cached picture is drawn at once, so switching modes does not flash the loading text.
        // The label has not been laid out yet, so its width cannot be used, and the picture is
        // scaled to cover 720x160 instead.
        if (const auto cached = NetworkImageLoader::instance().cached(link))
            _preview->setPixmap(cached->scaled(kPreviewDecodeWidth, kPreviewHeight, Qt::KeepAspectRatioByExpanding,
                                               Qt::SmoothTransformation));
        else {
            _preview->setText(u"Loading preview..."_s);
            // Goes through the timer like a typed link, so a start already pending from
            // schedulePreview is restarted and leads to one load, not two.
            _previewTimer->start();
        }
    }
    // Notes the link this box was built for, so that a later change that leaves the trimmed link
    // the same does not reset the preview.
    _previewLink = link;
    return section;
}

// Builds the result cards from top to bottom: the rate, the two tiles, the two text sections and,
// when the answer has them, the recommendations and the feedback. The view has no parent until
// render() adds it to the state layout.
QWidget *ThumbnailPredictorPage::buildResultsView(const ThumbnailPredictionResult &result)
{
    auto *view = new QWidget;
    view->setObjectName(u"resultsView"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(studio_ui::heading(u"Prediction Analysis"_s), 1);
    head->addWidget(new TintBadge(u"✔ AI Verified"_s, ColorRole::success, 11));
    column->addLayout(head);

    QVBoxLayout *panel = nullptr;
    auto *ctrCard = studio_ui::card(&panel, u"ctrPanel"_s, 6);
    auto *ctrRow = new QHBoxLayout;
    auto *ctrText = new QVBoxLayout;
    ctrText->addWidget(growth_ui::text(u"Estimated Click-Through Rate (CTR)"_s, u"label-md"_s, ctrCard));
    auto *ctr = growth_ui::text(result.predictedCtr, u"display-md text-primary"_s, ctrCard);
    ctr->setObjectName(u"predictedCtr"_s);
    // font() gives read-only access, so the weight is changed on a copy that is then set back.
    QFont bold = ctr->font();
    bold.setWeight(QFont::ExtraBold);
    ctr->setFont(bold);
    ctrText->addWidget(ctr);
    ctrText->addWidget(growth_ui::text(u"Benchmark for browse / home feed surfaces"_s, u"caption"_s, ctrCard));
    ctrRow->addLayout(ctrText, 1);
    ctrRow->addWidget(new IconView(AppIcon::trendingUp, ColorRole::primary, 32, ctrCard));
    panel->addLayout(ctrRow);
    column->addWidget(ctrCard);

    auto *tiles = new QHBoxLayout;
    auto *contrastIcon = new IconView(AppIcon::visibility, ColorRole::textPrimary, 22);
    // The icon is painted in a fixed colour and the value is coloured by its class; both come from
    // the same rating, so they match.
    contrastIcon->setFixedColor(contrastColor(result.contrastScore));
    tiles->addWidget(metricTile(u"contrastTile"_s, contrastIcon, thumbnailContrastClass(result.contrastScore),
                                u"Visual Contrast"_s, result.contrastScore), 1);
    tiles->addWidget(metricTile(u"emotionTile"_s, new IconView(AppIcon::user, ColorRole::secondary, 22),
                                u"thumb-emotion"_s, u"Detected Emotion"_s, result.emotionDetected), 1);
    column->addLayout(tiles);
    column->addWidget(detailSection(u"hierarchySection"_s, u"Visual Hierarchy Flow"_s, result.visualHierarchy));
    column->addWidget(detailSection(u"readabilitySection"_s, u"Text Readability & Mobile Glance"_s, result.textReadability));

    if (!result.actionableCritique.isEmpty()) {
        QVBoxLayout *list = nullptr;
        auto *card = studio_ui::card(&list, u"critiqueCard"_s, 8);
        list->addWidget(growth_ui::text(u"High-Impact Tactical Recommendations"_s, u"title-sm"_s, card));
        int number = 0;
        for (const QString &item : result.actionableCritique) {
            auto *row = new QHBoxLayout;
            // Counted up before use, so the badges start at 1.
            auto *badge = new TintBadge(QString::number(++number), ColorRole::primary, 11);
            badge->setObjectName(u"critiqueNumber"_s);
            row->addWidget(badge, 0, Qt::AlignTop);
            auto *text = growth_ui::text(item, u"body-md text-primary"_s, card);
            text->setObjectName(u"critiqueText"_s);
            row->addWidget(text, 1);
            // The text is captured by value, because the button can be clicked long after the loop
            // and its reference are gone.
            auto *copy = studio_ui::iconButton(AppIcon::copy, u"Copy recommendation"_s, [this, item] {
                growth_ui::copyText(this, item, u"Copied recommendation to clipboard"_s);
            });
            row->addWidget(copy, 0, Qt::AlignTop);
            list->addLayout(row);
        }
        column->addWidget(card);
    }
    // Feedback is empty by default, so an answer without it gets no box instead of a title with
    // nothing below.
    if (!result.feedback.isEmpty()) {
        auto *box = new QFrame;
        box->setObjectName(u"feedbackBox"_s);
        style::setClass(box, u"tinted"_s);
        auto *boxColumn = new QVBoxLayout(box);
        auto *title = new QHBoxLayout;
        title->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 18, box));
        title->addWidget(growth_ui::text(u"Strategic Feedback"_s, u"title-sm"_s, box), 1);
        boxColumn->addLayout(title);
        boxColumn->addWidget(growth_ui::text(result.feedback, u"body-md text-primary"_s, box));
        column->addWidget(box);
    }
    return view;
}
