/*
 * Builds a page that composes a LinkedIn post from text and one optional image, then publishes it
 * at once or schedules it. The constructor gives the base frame a LinkedIn descriptor, adds its
 * own controls to the frame's layouts and calls start() last. A picked image is held in members
 * until send() copies it together with the text, the chosen time and the target record. Both send
 * buttons end in send(), which runs the checks, marks the page busy, calls the service and reports
 * in the status line. The page can be destroyed while a coroutine waits, so members are touched
 * after a co_await only once the QPointer has been tested.
 */
#include "Publishing/linkedin_scheduler_page.h"

#include "Components/auto_save_draft_wrapper.h"
#include "Publishing/Posts/mockup_painting.h"
#include "Publishing/optimal_time_banner.h"
#include "Publishing/post_composer_logic.h"
#include "Services/Api/supabase_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/elided_label.h"
#include "Utils/error_text.h"
#include "Widgets/platform_character_counter.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPreviewHeight = 170;
constexpr qreal kPreviewRadius = 12;
constexpr int kLinkedInFieldLines = 7;
// An image of exactly this size, 52,428,800 bytes, is still accepted, since the check uses a
// strict greater-than.
constexpr qint64 kMaxImageBytes = 50LL * 1024 * 1024;

PublisherPlatform linkedIn()
{
    PublisherPlatform p;
    p.id = u"linkedin"_s;
    p.pageName = u"LinkedInSchedulerPage"_s;
    p.title = u"LinkedIn Scheduler"_s;
    p.name = u"LinkedIn"_s;
    p.connectLabel = u"Connect LinkedIn"_s;
    p.afterBrowserText = u"Complete LinkedIn login in browser, then tap Refresh Status."_s;
    p.connectFailureText = u"Failed to open LinkedIn connect flow."_s;
    p.statusFailureText = u"Could not load LinkedIn status."_s;
    p.canDisconnect = true;
    // The two service calls are stored as callbacks, so building the descriptor sends no request.
    p.status = [] { return ApiService::getLinkedInStatus(); };
    p.connectUrl = [] { return ApiService::getLinkedInConnectUrl(); };
    return p;
}

// The picked image, cropped to cover its box, with rounded corners.
class LinkedInImagePreview final : public QWidget {
public:
    explicit LinkedInImagePreview(QWidget *parent) : QWidget(parent) {}
    void setPicture(QPixmap picture)
    {
        _picture = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kPreviewRadius, kPreviewRadius);
        // The clip is set before the fill, so the card background gets the same rounded corners as
        // the picture and shows alone while there is none.
        p.setClipPath(clip);
        p.fillRect(rect(), colorFor(ColorRole::card));
        // The picture is scaled in device pixels and then tagged with the ratio, which keeps it
        // sharp on dense screens. At ratio 2 a 400 by 170 box asks for 800 by 340 pixels, drawn as
        // 400 by 170 logical ones.
        const qreal ratio = devicePixelRatioF();
        QPixmap covered = mockup_painting::cover(_picture, size() * ratio);
        covered.setDevicePixelRatio(ratio);
        if (!covered.isNull())
            p.drawPixmap(0, 0, covered);
    }

private:
    QPixmap _picture;
};

// The files of a send, built before the call (no temporaries inside a co_await expression).
struct ImageFile {
    std::optional<QByteArray> bytes;
    // The name can be missing while the bytes are set, because setImage stores no name for an
    // empty one.
    std::optional<QString> name, type;
};

} // namespace

LinkedInSchedulerPage::LinkedInSchedulerPage(Workspace workspace, std::optional<SocialPost> post, QWidget *parent)
    : PlatformPublisherFrame(linkedIn(), workspace, post, parent), _workspace(workspace)
{
    QVBoxLayout *fields = fieldsLayout();
    auto *label = new QLabel(u"Post Text"_s, this);
    style::addClass(label, u"title-sm"_s);
    fields->addWidget(label);
    _field = new QPlainTextEdit(this);
    _field->setObjectName(u"postField"_s);
    _field->setPlaceholderText(u"Write your LinkedIn post..."_s);
    _field->setTabChangesFocus(true);
    // Seven text lines plus 24 pixels of slack: a line spacing of 18 gives 7 * 18 + 24 = 150.
    _field->setFixedHeight(_field->fontMetrics().lineSpacing() * kLinkedInFieldLines + 24);
    // Filled in before the auto-save wrapper and the counter exist, so neither receives this as a
    // text change.
    if (post)
        _field->setPlainText(post->text);
    // The draft key carries the workspace id, so workspace "w1" uses "linkedin_post_w1" and shares
    // no draft with another workspace.
    fields->addWidget(new AutoSaveDraftWrapper(u"linkedin_post_"_s + _workspace.id, _field, _field, this));
    fields->addWidget(PlatformCharacterCounter::linkedin(_field, this));

    auto *imageRow = new QHBoxLayout;
    imageRow->setSpacing(10);
    _pickImageButton = new QPushButton(u"Pick Image"_s, this);
    _pickImageButton->setObjectName(u"pickImageButton"_s);
    _pickImageButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_pickImageButton, u"small"_s);
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running after
    // the click handler returns.
    connect(_pickImageButton, &QPushButton::clicked, this, [this] { _pickImage(); });
    imageRow->addWidget(_pickImageButton);
    _imageName = new ElidedLabel(QString(), this);
    _imageName->setObjectName(u"imageName"_s);
    style::addClass(_imageName, u"body-sm text-secondary"_s);
    imageRow->addWidget(_imageName, 1);
    fields->addLayout(imageRow);
    auto *preview = new LinkedInImagePreview(this);
    preview->setObjectName(u"imagePreview"_s);
    preview->setFixedHeight(kPreviewHeight);
    preview->hide();
    _preview = preview;
    fields->addWidget(preview);

    _publishButton = publishing_ui::sendButton(u"Publish Now"_s, u"publishNowButton"_s, u"primary"_s, &_publishSpinner, this);
    connect(_publishButton, &QPushButton::clicked, this, [this] { _publishNow(); });
    actionsLayout()->addWidget(_publishButton, 1);
    _scheduleButton = new QPushButton(u"Schedule Post"_s, this);
    _scheduleButton->setObjectName(u"schedulePostButton"_s);
    _scheduleButton->setCursor(Qt::PointingHandCursor);
    connect(_scheduleButton, &QPushButton::clicked, this, [this] { _schedulePost(); });
    actionsLayout()->addWidget(_scheduleButton, 1);
    // Must stay last, since refreshControls uses the pick button, both send buttons and the
    // spinner.
    start();
}

QString LinkedInSchedulerPage::text() const
{
    return _field->toPlainText();
}

QString LinkedInSchedulerPage::_guessMimeType(const QString &fileName)
{
    return post_composer::imageMimeTypeFor(fileName);
}

void LinkedInSchedulerPage::refreshControls()
{
    // A call that comes before the buttons are built is ignored.
    if (!_publishButton)
        return;
    _pickImageButton->setEnabled(!isBusy());
    _publishButton->setEnabled(canSend());
    _scheduleButton->setEnabled(canSend());
    // The label is blanked while busy so that the spinner takes its place; the schedule button
    // keeps its text.
    _publishButton->setText(isBusy() ? QString() : u"Publish Now"_s);
    _publishSpinner->setVisible(isBusy());
}

QJsonObject LinkedInSchedulerPage::editBody() const
{
    return {{u"text"_s, _field->toPlainText().trimmed()}};
}

void LinkedInSchedulerPage::setImage(QByteArray bytes, const QString &fileName)
{
    // Decoded before the move below, which gives the bytes away to the member.
    QPixmap pixmap;
    pixmap.loadFromData(bytes);
    _imageBytes = std::move(bytes);
    _imageFileName = fileName.isEmpty() ? std::nullopt : std::optional(fileName);
    _imageMimeType = _guessMimeType(fileName);
    _imageName->setFullText(fileName.isEmpty() ? u"Image selected"_s : fileName);
    // The cast holds because the constructor stores a LinkedInImagePreview in _preview; putting
    // another widget type there would break it.
    auto *preview = static_cast<LinkedInImagePreview *>(_preview);
    preview->setPicture(pixmap);
    preview->setVisible(true);
}

QCoro::Task<> LinkedInSchedulerPage::_pickImage()
{
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{
            engine::FileFilter{u"Images"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s}}};
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose an image"_s, filters);
    } catch (const std::exception &) {
        // A failing file dialog is treated like a cancelled one: no message, and the current image
        // stays.
        co_return;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    QFile file(*path);
    // A file that cannot be opened or is too large ends here, before setImage, so an earlier pick
    // is kept.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes) {
        setStatus(u"That image could not be read."_s);
        co_return;
    }
    setImage(file.readAll(), QFileInfo(*path).fileName());
}

QCoro::Task<> LinkedInSchedulerPage::_publishNow()
{
    co_await send(false);
}

QCoro::Task<> LinkedInSchedulerPage::_schedulePost()
{
    co_await send(true);
}

QCoro::Task<> LinkedInSchedulerPage::send(bool scheduling)
{
    if (!canSend())
        co_return;
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty()) {
        setStatus(u"Write something for your LinkedIn post."_s);
        co_return;
    }
    QPointer self = this;
    // The await is evaluated first and the pointer second, so a page closed during the wait is
    // noticed before beginBusy touches it.
    if (!co_await readyToSend(scheduling) || !self)
        co_return;
    beginBusy();
    setStatus(QString());
    // These copies live in the coroutine frame, so the call's arguments stay valid and unchanged
    // even if the page goes away or gets another image.
    const ImageFile image{_imageBytes, _imageFileName, _imageMimeType};
    const QDateTime when = scheduleTime();
    const Record into = record(scheduling);
    // This page sends no video; the one empty text serves both text arguments that follow the
    // video bytes.
    const std::optional<QByteArray> noVideo;
    const std::optional<QString> noVideoText;
    try {
        if (scheduling) {
            const QJsonObject answer = co_await SupabaseService::scheduleLinkedInPost(
                image.bytes, image.name, image.type, when, text, into.socialPostId, noVideo, noVideoText, noVideoText,
                into.workspaceId, into.localUtcOffset);
            if (!self)
                co_return;
            // Reached only when the call did not throw, so a failed send is not marked as sent.
            markSent();
            setStatus(post_composer::scheduledText(answer));
        } else {
            co_await SupabaseService::publishLinkedInNow(image.bytes, image.name, image.type, text, noVideo, noVideoText,
                                                         noVideoText, into.socialPostId, into.workspaceId,
                                                         into.localUtcOffset);
            if (!self)
                co_return;
            markSent();
            setStatus(u"Posted successfully to LinkedIn."_s);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setStatus((scheduling ? u"Schedule failed: "_s : u"Publish failed: "_s) + error_text::sentence(error));
    }
    // Pairs with beginBusy. Success and failure both arrive here, and the early returns after
    // beginBusy happen only when the page is gone; a new return on a live page would leave it
    // busy.
    if (self)
        endBusy();
}
