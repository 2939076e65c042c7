/*
 * Composes a YouTube upload, with its video, title, description, tags and visibility, and sends it
 * at once or with a publish time. The video comes from the file dialog, a linked folder, or a link
 * fetched when the page opens; the bytes end up in _videoBytes, which the controls and the
 * validation go by. _upload checks the page, copies the fields into an Upload and hands them to
 * ApiService. Editing reuses platformData, whose keys the constructor reads back from a stored
 * post. Code that resumes after a wait first checks that the page still exists.
 */
#include "Publishing/youtube_upload_page.h"

#include "Components/auto_save_draft_wrapper.h"
#include "Components/link_opener.h"
#include "Components/linked_folder_buttons.h"
#include "Publishing/optimal_time_banner.h"
#include "Publishing/post_composer_logic.h"
#include "Publishing/video_link_fetch.h"
#include "Services/Api/api_service.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "Utils/error_text.h"
#include "Widgets/platform_character_counter.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDescriptionLines = 5;
// 536870912 bytes, the limit for picked files and fetched links alike. Videos are held whole in
// memory, so the size is checked before a picked file is read.
constexpr qint64 kMaxVideoBytes = 512LL * 1024 * 1024;
const QColor kYoutubeRed(0xFF, 0x00, 0x00);
// These ids name the chips, are stored as the privacy value and are sent with the upload; only
// their labels are capitalised.
const QStringList kVisibilities{u"private"_s, u"unlisted"_s, u"public"_s};
const QStringList kFolderExtensions{u"mp4"_s, u"mov"_s, u"webm"_s};
const QStringList kPickExtensions{u"mp4"_s, u"mov"_s, u"webm"_s, u"m4v"_s, u"mkv"_s, u"avi"_s};

// Describes YouTube to the shared publisher frame: its texts, style class and account key, with
// the two service calls wrapped in functions so that they run when called and not while the page
// is being built.
PublisherPlatform youtube()
{
    PublisherPlatform p;
    p.id = u"youtube"_s;
    p.pageName = u"YoutubeUploadPage"_s;
    p.title = u"YouTube Upload"_s;
    p.name = u"YouTube"_s;
    p.connectLabel = u"Connect YouTube"_s;
    p.afterBrowserText = u"Complete Google login in browser, then tap Refresh Status."_s;
    p.connectFailureText = u"Failed to open YouTube connect flow."_s;
    p.statusFailureText = u"Could not load YouTube status."_s;
    p.connectedPrefix = u"Connected: "_s;
    p.accountKey = u"channel_title"_s;
    p.fillClass = u"youtube-fill"_s;
    p.schedulePrefix = u"Publish at: "_s;
    p.scheduleAlwaysEnabled = true;
    p.status = [] { return ApiService::getYouTubeStatus(); };
    p.connectUrl = [] { return ApiService::getYouTubeConnectUrl(); };
    return p;
}

QString capitalised(const QString &id)
{
    return id.isEmpty() ? id : id.left(1).toUpper() + id.mid(1);
}

// The values of one upload, built before the call (no temporaries inside a co_await expression).
struct Upload {
    QString title, description, tags, privacy;
    std::optional<QDateTime> publishAt;
    QByteArray bytes;
    QString fileName;
};

} // namespace

// Builds the controls, then fills them from the prefill and the stored post, and starts fetching a
// video last. The order matters: the slots and refreshControls use the widgets directly, and the
// fetch changes the status and busy state as soon as it is started.
YoutubeUploadPage::YoutubeUploadPage(std::optional<Workspace> workspace, std::optional<SocialPost> post,
                                     Prefill prefill, QWidget *parent)
    : PlatformPublisherFrame(youtube(), workspace, post, parent), _fetch(std::make_unique<VideoLinkFetch>())
{
    // Keeps the drafts of different workspaces apart; with no workspace id the keys end in
    // "global", as in youtube_upload_title_global.
    const QString draftSuffix = workspace && !workspace->id.isEmpty() ? workspace->id : u"global"_s;
    QVBoxLayout *fields = fieldsLayout();

    _videoBox = new QPushButton(this);
    _videoBox->setObjectName(u"videoBox"_s);
    _videoBox->setAccessibleName(u"Choose a video to upload"_s);
    _videoBox->setCursor(Qt::PointingHandCursor);
    _videoBox->setMinimumHeight(64);
    style::addClass(_videoBox, u"video-box"_s);
    auto *boxRow = new QHBoxLayout(_videoBox);
    boxRow->setContentsMargins(16, 10, 16, 10);
    boxRow->setSpacing(12);
    _videoIcon = new IconView(AppIcon::upload, ColorRole::error, 24, _videoBox);
    _videoIcon->setFixedColor(kYoutubeRed);
    boxRow->addWidget(_videoIcon);
    _videoLabel = new ElidedLabel(u"Choose a video to upload"_s, _videoBox);
    _videoLabel->setObjectName(u"videoName"_s);
    // The label and the icon lie on top of the button and would take the clicks meant for it.
    _videoLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    _videoIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    boxRow->addWidget(_videoLabel, 1);
    connect(_videoBox, &QPushButton::clicked, this, [this] { _pickVideo(); });
    fields->addWidget(_videoBox);

    fields->addWidget(publishing_ui::textLabel(u"Title"_s, u"title-sm"_s, this));
    _title = new QLineEdit(this);
    _title->setObjectName(u"titleField"_s);
    _title->setPlaceholderText(u"Video title"_s);
    fields->addWidget(new AutoSaveDraftWrapper(u"youtube_upload_title_"_s + draftSuffix, _title, _title, this));
    fields->addWidget(PlatformCharacterCounter::youtubeTitle(_title, this));

    fields->addWidget(publishing_ui::textLabel(u"Description"_s, u"title-sm"_s, this));
    _description = new QPlainTextEdit(this);
    _description->setObjectName(u"descriptionField"_s);
    _description->setPlaceholderText(u"Video description (optional)"_s);
    _description->setTabChangesFocus(true);
    // Five lines of text plus 24 pixels: with a line spacing of 16 the field is 104 pixels high.
    _description->setFixedHeight(_description->fontMetrics().lineSpacing() * kDescriptionLines + 24);
    fields->addWidget(
        new AutoSaveDraftWrapper(u"youtube_upload_desc_"_s + draftSuffix, _description, _description, this));
    fields->addWidget(PlatformCharacterCounter::youtubeDesc(_description, this));

    fields->addWidget(publishing_ui::textLabel(u"Tags"_s, u"title-sm"_s, this));
    _tags = new QLineEdit(this);
    _tags->setObjectName(u"tagsField"_s);
    _tags->setPlaceholderText(u"comma, separated, tags"_s);
    fields->addWidget(_tags);

    fields->addWidget(publishing_ui::textLabel(u"Visibility"_s, u"title-sm"_s, this));
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    for (const QString &id : kVisibilities) {
        auto *chip = new QPushButton(capitalised(id), this);
        chip->setObjectName(u"visibility_"_s + id);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        style::addClass(chip, u"chip choice-chip"_s);
        connect(chip, &QPushButton::clicked, this, [this, id] { setVisibility(id); });
        chipRow->addWidget(chip);
        _chips.append(chip);
    }
    chipRow->addStretch(1);
    fields->addLayout(chipRow);

    _scheduleSwitch = new BrandSwitch(u"Schedule for later"_s, kYoutubeRed, this);
    _scheduleSwitch->setObjectName(u"scheduleSwitch"_s);
    connect(_scheduleSwitch, &QCheckBox::toggled, this, [this](bool on) { setScheduleForLater(on); });
    fields->addWidget(_scheduleSwitch, 0, Qt::AlignLeft);

    _uploadButton = publishing_ui::sendButton(u"Upload Now"_s, u"uploadButton"_s, u"youtube-fill"_s, &_uploadSpinner, this);
    connect(_uploadButton, &QPushButton::clicked, this, [this] { _upload(); });
    actionsLayout()->addWidget(_uploadButton, 1);

    _watchButton = new QPushButton(u"Watch on YouTube →"_s, this);
    _watchButton->setObjectName(u"watchButton"_s);
    _watchButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_watchButton, u"watch-link"_s);
    connect(_watchButton, &QPushButton::clicked, this, [this] {
        if (_watchLink)
            link_opener::openLink(this, *_watchLink);
    });
    footerLayout()->addWidget(_watchButton, 0, Qt::AlignLeft);

    if (prefill.title)
        _title->setText(*prefill.title);
    std::optional<QString> storedVideo;
    // Applied after the prefill, so the title of a stored post replaces a prefilled one. For the
    // video it is the other way round: a prefilled link is preferred to the stored one.
    if (post) {
        const QJsonObject data = post->platformData.value_or(QJsonObject());
        // Falls back to the post's text, where editBody stores the title as well. Going through a
        // QVariant also turns a stored number into text.
        _title->setText(data.contains(u"title"_s) ? data.value(u"title"_s).toVariant().toString() : post->text);
        _description->setPlainText(data.value(u"description"_s).toVariant().toString());
        _tags->setText(data.value(u"tags"_s).toVariant().toString());
        _visibility = data.contains(u"privacy"_s) ? data.value(u"privacy"_s).toVariant().toString() : u"private"_s;
        if (post->scheduledAt && post->scheduledAt->isValid())
            _scheduleForLater = true;
        // The video link is preferred, and the image link is used only when there is none or it is
        // empty.
        const std::optional<QString> stored = post->videoUrl && !post->videoUrl->isEmpty() ? post->videoUrl : post->imageUrl;
        if (stored && !stored->isEmpty())
            storedVideo = stored;
    }
    _scheduleSwitch->setChecked(_scheduleForLater);
    // Called directly because the switch emits toggled only on a change: when it stays off, the
    // slot does not run.
    setScheduleShown(_scheduleForLater);
    setVisibility(_visibility);
    start();
    // A linked folder belongs to a workspace, so the button needs a workspace id.
    if (const auto target = targetWorkspace(); target && !target->id.isEmpty()) {
        auto *folder = new LinkedFolderButton(
            target->id, kFolderExtensions,
            [self = QPointer(this)](QByteArray bytes, QString fileName) {
                if (self)
                    self->setVideo(std::move(bytes), fileName);
            },
            false, this);
        folder->setObjectName(u"linkedFolderButton"_s);
        fields->insertWidget(fields->indexOf(_videoBox) + 1, folder);
        // The folder button is created last and would come last in the tab order, although it
        // stands right below the video box.
        QWidget::setTabOrder(_videoBox, folder);
    }
    // Only one link is fetched, the prefilled one if present.
    if (prefill.videoUrl && !prefill.videoUrl->isEmpty())
        _loadPrefilledVideo(*prefill.videoUrl);
    else if (storedVideo)
        _loadPrefilledVideo(*storedVideo);
}

// Defined here, where VideoLinkFetch is a complete type that the owning pointer can delete. Its
// destruction cancels a download still running.
YoutubeUploadPage::~YoutubeUploadPage() = default;

bool YoutubeUploadPage::isFetching() const
{
    return _fetch->isRunning();
}

// Keeps the chips exclusive by hand. Clicking the chosen chip switches it off before this runs,
// and the loop switches it on again. An id that matches no chip is kept, but leaves all of them
// unchecked.
void YoutubeUploadPage::setVisibility(const QString &id)
{
    _visibility = id;
    for (QPushButton *chip : std::as_const(_chips))
        chip->setChecked(chip->objectName() == u"visibility_"_s + id);
}

void YoutubeUploadPage::setScheduleForLater(bool on)
{
    _scheduleForLater = on;
    // Changing the switch calls this method again through toggled; by then the two agree and the
    // recursion ends.
    if (_scheduleSwitch->isChecked() != on)
        _scheduleSwitch->setChecked(on);
    setScheduleShown(on);
}

void YoutubeUploadPage::setVideo(QByteArray bytes, const QString &fileName)
{
    // A file the user chose wins over a download still running.
    _fetch->cancel();
    _videoBytes = std::move(bytes);
    _videoFileName = fileName;
    // The link belongs to the video uploaded before.
    _watchLink.reset();
    refresh();
}

void YoutubeUploadPage::refreshControls()
{
    // Guards against a refresh that comes before the upload button has been built.
    if (!_uploadButton)
        return;
    const bool attached = _videoBytes.has_value();
    _videoIcon->setIcon(attached ? AppIcon::video : AppIcon::upload);
    // A file without a name is shown simply as "video", so an attached video never looks like an
    // empty box.
    _videoLabel->setFullText(attached ? (_videoFileName && !_videoFileName->isEmpty() ? *_videoFileName : u"video"_s)
                                      : u"Choose a video to upload"_s);
    style::toggleClass(_videoBox, u"attached"_s, attached);
    _uploadButton->setEnabled(canSend() && !isFetching());
    // While the page is busy the spinner takes the place of the text.
    _uploadButton->setText(isBusy() ? QString() : _scheduleForLater ? u"Upload & Schedule"_s : u"Upload Now"_s);
    _uploadSpinner->setVisible(isBusy());
    _watchButton->setVisible(_watchLink.has_value());
}

// The constructor reads these same keys when a post is opened for editing, so a renamed key has to
// be changed in both places.
QJsonObject YoutubeUploadPage::platformData() const
{
    return {{u"title"_s, _title->text().trimmed()},
            {u"description"_s, _description->toPlainText().trimmed()},
            {u"tags"_s, _tags->text()},
            {u"privacy"_s, _visibility}};
}

QJsonObject YoutubeUploadPage::editBody() const
{
    // The title is stored twice: as the post's text and inside the platform data.
    return {{u"text"_s, _title->text().trimmed()}, {u"platform_data"_s, platformData()}};
}

QCoro::Task<> YoutubeUploadPage::_pickVideo()
{
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{engine::FileFilter{u"Videos"_s, kPickExtensions}};
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a video"_s, filters);
    } catch (const std::exception &) {
        // A dialog that fails is treated like one that was dismissed: nothing changes and no
        // message appears.
        co_return;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    QFile file(*path);
    // A file of exactly 536870912 bytes is accepted, one byte more is not. An empty file is
    // refused because its bytes would still count as an attached video. Whatever was attached
    // before stays.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxVideoBytes || file.size() == 0) {
        setStatus(u"That video could not be read."_s);
        co_return;
    }
    setVideo(file.readAll(), QFileInfo(*path).fileName());
}

// Every way out with the page still alive reaches endBusy, which balances the beginBusy here; with
// the page gone the method returns without touching it.
QCoro::Task<> YoutubeUploadPage::_loadPrefilledVideo(QString link)
{
    QPointer self = this;
    beginBusy();
    setStatus(u"Fetching your generated video..."_s);
    try {
        VideoLinkFetch::Video video = co_await _fetch->fetch(link, kMaxVideoBytes);
        if (!self)
            co_return;
        _videoBytes = std::move(video.bytes);
        _videoFileName = video.fileName;
        _watchLink.reset();
        // Removes the fetching message now that the video is attached.
        setStatus(QString());
    } catch (const VideoFetchCancelled &) {
        if (!self)
            co_return;
        // The download was cancelled, for instance because the user chose a file in setVideo. The
        // status is cleared only if it is still the fetching message, so that a newer one
        // survives.
        if (statusText() == u"Fetching your generated video..."_s)
            setStatus(QString());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setStatus(u"Could not load the generated video: "_s + error_text::sentence(error));
    }
    endBusy();
}

// Puts the first problem reported for the video or the title in the status line and returns false;
// with no problem the status is left alone.
bool YoutubeUploadPage::_validate()
{
    const auto problem = post_composer::youtubeProblem(_videoBytes.has_value(), _title->text());
    if (problem)
        setStatus(*problem);
    return !problem;
}

QCoro::Task<> YoutubeUploadPage::_upload()
{
    // Validation comes last, so its message is not written while the page cannot send or is still
    // fetching.
    if (!canSend() || isFetching() || !_validate())
        co_return;
    QPointer self = this;
    // Read once before the waits: toggling the switch later must not change the kind of upload or
    // its final message.
    const bool scheduling = _scheduleForLater;
    if (!co_await readyToSend(scheduling) || !self)
        co_return;
    beginBusy();
    _watchLink.reset();
    setStatus(QString());
    // Built after the last check and before the request, so edits made during the upload do not
    // reach it. The bytes can be taken without a test because _validate required a video, and
    // copying the QByteArray only shares its data.
    const Upload upload{_title->text().trimmed(),
                        _description->toPlainText().trimmed(),
                        _tags->text().trimmed(),
                        _visibility,
                        scheduling ? std::optional(scheduleTime()) : std::nullopt,
                        *_videoBytes,
                        _videoFileName.value_or(u"video.mp4"_s)};
    const Record into = record(scheduling);
    try {
        const QJsonObject answer = co_await ApiService::uploadYouTubeVideo(
            upload.description, upload.privacy, upload.publishAt, upload.tags, upload.title, upload.bytes,
            upload.fileName, into.socialPostId, into.workspaceId, platformData(), into.localUtcOffset);
        if (!self)
            co_return;
        markSent();
        const QJsonValue link = answer.value(u"video_url"_s);
        // An answer without a usable link leaves this empty, and refreshControls then hides the
        // watch button.
        _watchLink = link.isString() && !link.toString().isEmpty() ? std::optional(link.toString()) : std::nullopt;
        setStatus(scheduling ? u"Uploaded — will go live at the scheduled time."_s : u"Uploaded to YouTube successfully."_s);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The video and the fields are left as they are, so the upload can be tried again.
        setStatus(u"Upload failed: "_s + error_text::sentence(error));
    }
    if (self)
        endBusy();
}
