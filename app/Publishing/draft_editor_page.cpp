#include "Publishing/draft_editor_page.h"

#include "Components/auto_save_draft_wrapper.h"
#include "Components/linked_folder_buttons.h"
#include "Components/mic_input_button.h"
#include "Publishing/optimal_time_banner.h"
#include "Publishing/picked_file.h"
#include "Publishing/publishing_dialogs.h"
#include "Publishing/smart_schedule_picker.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/error_text.h"
#include "Widgets/platform_character_counter.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFieldLines = 8;
const QStringList kImageExtensions{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s};
const QStringList kVideoExtensions{u"mp4"_s, u"mov"_s, u"webm"_s};

QPushButton *button(const QString &text, const QString &name, const QString &classes, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    if (!classes.isEmpty())
        style::addClass(b, classes);
    return b;
}

// The attached files as the publishing calls take them. Built before the call: temporaries made
// inside a co_await expression are not safe with every compiler.
struct Files {
    std::optional<QByteArray> imageBytes;
    std::optional<QString> imageName, imageType;
    std::optional<QByteArray> videoBytes;
    std::optional<QString> videoName, videoType;
};

Files filesOf(const post_composer::PostMedia &media)
{
    Files files;
    if (media.hasImageFile()) {
        files.imageBytes = media.imageBytes;
        files.imageName = media.imageFileName;
        files.imageType = media.imageMimeType;
    }
    if (media.hasVideoFile()) {
        files.videoBytes = media.videoBytes;
        files.videoName = media.videoFileName;
        files.videoType = media.videoMimeType;
    }
    return files;
}

// The picture scaled to cover the box, cut to it.
QPixmap cover(const QPixmap &source, const QSize &box)
{
    if (source.isNull() || box.isEmpty())
        return {};
    const QPixmap scaled = source.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QPoint offset((scaled.width() - box.width()) / 2, (scaled.height() - box.height()) / 2);
    return scaled.copy(QRect(offset, box));
}

// The attachment preview: a picture scaled to cover the box, or an icon centred on the card
// colour, with the remove button in the top right corner.
class PreviewBox final : public QWidget {
public:
    explicit PreviewBox(QWidget *parent) : QWidget(parent) {}
    QToolButton *remove = nullptr;
    void setPicture(const QPixmap &picture, bool isIcon)
    {
        _picture = picture;
        _isIcon = isIcon;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (remove)
            remove->move(width() - remove->width() - 8, 8);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(clip, AppThemeContext::colors().card);
        if (_picture.isNull())
            return;
        if (_isIcon) {
            const QSizeF size = _picture.deviceIndependentSize();
            p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), _picture);
            return;
        }
        p.setClipPath(clip);
        p.drawPixmap(0, 0, cover(_picture, size()));
    }

private:
    QPixmap _picture;
    bool _isIcon = false;
};

} // namespace

DraftEditorPage::DraftEditorPage(Workspace workspace, std::optional<SocialPost> post, Options options, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _post(std::move(post))
{
    _scheduledAt = QDateTime::currentDateTime().addSecs(3600);
    QString initialText;
    if (_post) {
        _platform = _post->platform;
        initialText = _post->text;
        _media.imageUrl = _post->imageUrl;
        _media.videoUrl = _post->videoUrl;
        _storedVideoUrl = _post->videoUrl;
        if (_post->scheduledAt && _post->scheduledAt->isValid())
            _scheduledAt = _post->scheduledAt->toLocalTime();
        if (!_post->id.isEmpty())
            _recordId = _post->id;
    } else {
        _platform = options.platform;
        initialText = options.suggestedText.value_or(QString());
        if (options.resultUrl && !options.resultUrl->isEmpty())
            _media.imageUrl = options.resultUrl;
        if (options.imageBytes && !options.imageBytes->isEmpty()) {
            _media.imageBytes = options.imageBytes;
            _media.imageFileName = options.imageFileName.value_or(QString());
            if (_media.imageFileName.isEmpty())
                _media.imageFileName = u"image.jpg"_s;
            _media.imageMimeType = options.imageMimeType && !options.imageMimeType->isEmpty()
                                       ? *options.imageMimeType
                                       : post_composer::imageMimeTypeFor(_media.imageFileName);
        }
    }
    _config = post_composer::configFor(_platform);

    auto *frame = new PageFrame(this, u"DraftEditorPage"_s, {.title = _post ? u"Edit Post"_s : u"Draft Composer"_s});
    buildAppBar(frame);

    QVBoxLayout *bodyColumn = frame->body();
    _sections = new QBoxLayout(QBoxLayout::TopToBottom);
    _sections->setSpacing(24);
    _editorSection = _buildEditorSection();
    _publishingCard = _buildPublishingSection();
    _sections->addWidget(_editorSection, 3, Qt::AlignTop);
    _sections->addWidget(_publishingCard, 2, Qt::AlignTop);
    bodyColumn->addLayout(_sections);
    bodyColumn->addStretch(1);
    retintIcons();
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        retintIcons();
        refreshPreview();
    });

    // The draft key ends with the platform as opened, so a text left behind returns only here.
    _field->setPlainText(initialText);
    refresh();
    refreshPreview();

    _loadPlatforms();
    _loadOptimalTime();
    if (_workspace.connectedAccounts.isEmpty() && !_workspace.id.isEmpty())
        _loadWorkspace();
}

DraftEditorPage::~DraftEditorPage() = default;

QString DraftEditorPage::text() const
{
    return _field->toPlainText();
}

bool DraftEditorPage::canPublishSchedule() const
{
    return post_composer::canPublishSchedule(post_composer::capabilityFor(_capabilities, _platform));
}

void DraftEditorPage::buildAppBar(PageFrame *frame)
{
    _enhanceButton = frame->addIconAction(AppIcon::magicWand, u"Enhance with AI"_s, u"enhanceButton"_s, ColorRole::primary);
    connect(_enhanceButton, &QToolButton::clicked, this, [this] { _enhanceWithAi(); });
    _saveButton = button(u"Save Draft"_s, u"saveDraftButton"_s, u"text"_s, this);
    connect(_saveButton, &QPushButton::clicked, this, [this] { _saveDraft(); });
    frame->addTitleAction(_saveButton);
}

void DraftEditorPage::retintIcons()
{
    const AppColors c = AppThemeContext::colors();
    _addImage->setIcon(icons::icon(AppIcon::image, c.textPrimary, 18));
    _addVideo->setIcon(icons::icon(AppIcon::video, c.textPrimary, 18));
    _timeButton->setIcon(icons::icon(AppIcon::history, c.textPrimary, 18));
}

QWidget *DraftEditorPage::_buildEditorSection()
{
    auto *section = new QWidget(this);
    section->setObjectName(u"editorSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(publishing_ui::textLabel(u"Post content"_s, u"title-sm"_s, section), 1);
    _count = publishing_ui::textLabel(QString(), u"label-md"_s, section);
    _count->setObjectName(u"characterCount"_s);
    _count->setWordWrap(false);
    header->addWidget(_count);
    column->addLayout(header);

    _field = new QPlainTextEdit(section);
    _field->setObjectName(u"postField"_s);
    _field->setPlaceholderText(u"Share an insight, story, or update..."_s);
    _field->setTabChangesFocus(true);
    const int lineHeight = _field->fontMetrics().lineSpacing();
    _field->setMinimumHeight(lineHeight * 4 + 24);
    _field->setMaximumHeight(lineHeight * kFieldLines + 24);
    auto *fieldRow = new QWidget(section);
    auto *fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(4);
    fieldLayout->addWidget(_field, 1);
    auto *mic = new MicInputButton(PromptField(_field), 20, u"Speak instead of typing"_s,
                                   [this](const QString &) { refresh(); }, fieldRow);
    mic->setObjectName(u"micButton"_s);
    fieldLayout->addWidget(mic, 0, Qt::AlignTop);
    connect(_field, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    _autoSave = new AutoSaveDraftWrapper(u"draft_editor_post_content_"_s + _workspace.id + u"_"_s + _platform, _field,
                                         fieldRow, section);
    column->addWidget(_autoSave);

    column->addWidget(new PlatformCharacterCounter(_field, _config.characterLimit, std::nullopt, _platform.toUpper(),
                                                   section));
    auto *hint = publishing_ui::textLabel(_config.mediaHint, u"body-sm text-secondary"_s, section);
    hint->setObjectName(u"mediaHint"_s);
    column->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _addImage = button(u"Add Image"_s, u"addImageButton"_s, u"small"_s, section);
    connect(_addImage, &QPushButton::clicked, this, [this] { _pickImage(); });
    buttons->addWidget(_addImage);
    buttons->addWidget(new LinkedFolderButton(
        _workspace.id, kImageExtensions,
        [self = QPointer(this)](QByteArray bytes, QString name) {
            if (self)
                self->attachImage(std::move(bytes), name);
        },
        true, section));
    _addVideo = button(u"Add Video"_s, u"addVideoButton"_s, u"small"_s, section);
    connect(_addVideo, &QPushButton::clicked, this, [this] { _pickVideo(); });
    buttons->addWidget(_addVideo);
    buttons->addWidget(new LinkedFolderButton(
        _workspace.id, kVideoExtensions,
        [self = QPointer(this)](QByteArray bytes, QString name) {
            if (self)
                self->attachVideo(std::move(bytes), name);
        },
        true, section));
    buttons->addStretch(1);
    column->addLayout(buttons);

    _preview = new QWidget(section);
    _preview->setObjectName(u"mediaPreview"_s);
    _preview->setFixedHeight(kPreviewHeight);
    auto *stack = new QVBoxLayout(_preview);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto *box = new PreviewBox(_preview);
    box->setObjectName(u"previewImage"_s);
    _previewImage = box;
    stack->addWidget(box, 1);
    _videoName = new ElidedLabel(QString(), _preview);
    _videoName->setObjectName(u"videoName"_s);
    _videoName->setAlignment(Qt::AlignCenter);
    stack->addWidget(_videoName);
    auto *remove = new QToolButton(box);
    remove->setObjectName(u"removeMediaButton"_s);
    remove->setAccessibleName(u"Remove attachment"_s);
    remove->setIcon(icons::icon(AppIcon::close, Qt::white, 16));
    style::addClass(remove, u"media-remove"_s);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedSize(28, 28);
    connect(remove, &QToolButton::clicked, this, [this] { _removeMedia(); });
    box->remove = remove;
    column->addWidget(_preview);
    _videoNote = publishing_ui::textLabel(u"The video file goes out only with Publish Now or Schedule; a saved draft keeps the stored video link."_s,
                           u"body-sm text-secondary"_s, section);
    _videoNote->setObjectName(u"videoNote"_s);
    column->addWidget(_videoNote);
    return section;
}

QWidget *DraftEditorPage::_buildPublishingSection()
{
    auto *card = new QFrame(this);
    card->setObjectName(u"publishingSection"_s);
    style::addClass(card, u"side-card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    _platformsSpinner = new ProgressSpinner(22, 2.5, ColorRole::primary, card);
    column->addWidget(_platformsSpinner, 0, Qt::AlignHCenter);

    _publishBox = new QWidget(card);
    auto *publish = new QVBoxLayout(_publishBox);
    publish->setContentsMargins(0, 0, 0, 0);
    publish->setSpacing(12);
    _bannerSlot = new QVBoxLayout;
    publish->addLayout(_bannerSlot);
    _timeButton = button(QString(), u"scheduleTimeButton"_s, QString(), _publishBox);
    connect(_timeButton, &QPushButton::clicked, this, [this] { _pickScheduleTime(); });
    publish->addWidget(_timeButton);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    _scheduleButton = button(u"Schedule"_s, u"scheduleButton"_s, QString(), _publishBox);
    connect(_scheduleButton, &QPushButton::clicked, this, [this] { _schedulePost(); });
    actions->addWidget(_scheduleButton, 1);
    _publishButton = button(u"Publish Now"_s, u"publishNowButton"_s, u"primary"_s, _publishBox);
    connect(_publishButton, &QPushButton::clicked, this, [this] { _publishNow(); });
    auto *publishInside = new QHBoxLayout(_publishButton);
    publishInside->setContentsMargins(0, 0, 0, 0);
    _publishSpinner = new ProgressSpinner(18, 2, ColorRole::textOnPrimary, _publishButton);
    _publishSpinner->setFixedColor(Qt::white);
    publishInside->addWidget(_publishSpinner, 0, Qt::AlignCenter);
    actions->addWidget(_publishButton, 1);
    publish->addLayout(actions);
    column->addWidget(_publishBox);

    _comingSoonBox = new QWidget(card);
    _comingSoonBox->setObjectName(u"comingSoonBox"_s);
    auto *soon = new QVBoxLayout(_comingSoonBox);
    soon->setContentsMargins(0, 0, 0, 0);
    soon->setSpacing(12);
    auto *note = new TintCard(_comingSoonBox);
    note->setTint(ColorRole::textTertiary);
    auto *noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(14, 12, 14, 12);
    noteRow->setSpacing(10);
    noteRow->addWidget(new IconView(AppIcon::history, ColorRole::textSecondary, 18, note), 0, Qt::AlignTop);
    _comingSoonText = publishing_ui::textLabel(QString(), u"body-sm text-secondary"_s, note);
    _comingSoonText->setObjectName(u"comingSoonText"_s);
    noteRow->addWidget(_comingSoonText, 1);
    soon->addWidget(note);
    auto *disabled = new QHBoxLayout;
    disabled->setSpacing(12);
    for (const QString &label : {u"Schedule — Coming Soon"_s, u"Publish — Coming Soon"_s}) {
        auto *b = button(label, u"comingSoonButton"_s, QString(), _comingSoonBox);
        b->setEnabled(false);
        disabled->addWidget(b, 1);
    }
    soon->addLayout(disabled);
    column->addWidget(_comingSoonBox);

    _error = publishing_ui::textLabel(QString(), u"body-sm text-error"_s, card);
    _error->setObjectName(u"errorText"_s);
    column->addWidget(_error);
    return card;
}

void DraftEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void DraftEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The writer starts typing at once.
    if (!_focusedOnce) {
        _focusedOnce = true;
        _field->setFocus(Qt::OtherFocusReason);
    }
}

void DraftEditorPage::applyWidth()
{
    const bool wide = width() >= kSideBySideFrom;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_sections->direction() != direction)
        _sections->setDirection(direction);
    style::toggleClass(_publishingCard, u"wide"_s, wide);
    _publishingCard->layout()->setContentsMargins(wide ? QMargins(20, 20, 20, 20) : QMargins());
    _sections->setStretch(0, wide ? 3 : 0);
    _sections->setStretch(1, wide ? 2 : 0);
}

void DraftEditorPage::refresh()
{
    // A text the auto-save brings back arrives while the page is still being built; the
    // constructor refreshes once everything stands.
    if (!_publishingCard)
        return;
    const int length = post_composer::characterCount(_field->toPlainText());
    _count->setText(u"%1 / %2"_s.arg(length).arg(_config.characterLimit));
    style::toggleClass(_count, u"text-error"_s, length > _config.characterLimit);
    style::toggleClass(_count, u"text-tertiary"_s, length <= _config.characterLimit);

    const post_composer::MediaKind kind = _media.kind();
    _enhanceButton->setEnabled(!_saving && !_enhancing);
    _saveButton->setEnabled(!_saving);
    _addImage->setEnabled(!_saving && kind != post_composer::MediaKind::video);
    _addVideo->setEnabled(!_saving && kind != post_composer::MediaKind::image);

    const bool offered = canPublishSchedule();
    _platformsSpinner->setVisible(_platformsLoading);
    _publishBox->setVisible(!_platformsLoading && offered);
    _comingSoonBox->setVisible(!_platformsLoading && !offered);
    _comingSoonText->setText(
        post_composer::comingSoonReason(post_composer::capabilityFor(_capabilities, _platform))
            .value_or(u"Publishing for this platform is coming soon. You can save this as a draft for now."_s));

    _timeButton->setText(u"Schedule: "_s + post_composer::scheduleLabel(_scheduledAt));
    _timeButton->setEnabled(!_saving);
    // Nothing may go out twice at once, nor while the text is being rewritten.
    const bool busy = _saving || _enhancing;
    _scheduleButton->setEnabled(!busy);
    _publishButton->setEnabled(!busy);
    _publishButton->setText(_saving ? QString() : u"Publish Now"_s);
    _publishSpinner->setVisible(_saving);

    if (_suggestion && offered) {
        const bool applied = post_composer::sameMinute(_scheduledAt, _suggestion->dateTime);
        if (!_banner) {
            _banner = new OptimalTimeSuggestionBanner(
                *_suggestion,
                [this] {
                    if (!_suggestion)
                        return;
                    _timeChosen = true;
                    setScheduledTime(_suggestion->dateTime);
                    notify(u"Applied optimal time: "_s + _suggestion->fullLabel());
                },
                applied, _publishBox);
            _bannerSlot->addWidget(_banner);
        } else {
            _banner->setSuggestion(*_suggestion, applied);
        }
    }
    if (_banner)
        _banner->setVisible(_suggestion.has_value());

    _error->setText(_errorText);
    _error->setVisible(!_errorText.isEmpty());
    _videoNote->setVisible(kind == post_composer::MediaKind::video && _media.hasVideoFile());
}

void DraftEditorPage::refreshPreview()
{
    const post_composer::MediaKind kind = _media.kind();
    _preview->setVisible(kind != post_composer::MediaKind::none);
    if (kind == post_composer::MediaKind::none)
        return;
    auto *box = static_cast<PreviewBox *>(_previewImage);
    const AppColors c = AppThemeContext::colors();
    _videoName->setVisible(kind == post_composer::MediaKind::video);
    if (kind == post_composer::MediaKind::video) {
        _videoName->setFullText(!_media.videoFileName.isEmpty() ? _media.videoFileName : u"Attached video"_s);
        box->setPicture(icons::pixmap(AppIcon::playScreen, c.textSecondary, 48), true);
        return;
    }
    if (_media.hasImageFile()) {
        QPixmap pixmap;
        pixmap.loadFromData(*_media.imageBytes);
        box->setPicture(pixmap.isNull() ? icons::pixmap(AppIcon::image, c.textTertiary, 40) : pixmap, pixmap.isNull());
        return;
    }
    const QString link = _media.imageUrl.value_or(QString());
    if (auto cached = NetworkImageLoader::instance().cached(link)) {
        box->setPicture(*cached, false);
        return;
    }
    box->setPicture(QPixmap(), false);
    [](QPointer<DraftEditorPage> self, QString link) -> QCoro::Task<> {
        QPixmap pixmap;
        try {
            pixmap = co_await NetworkImageLoader::instance().load(link);
        } catch (const std::exception &) {
        }
        if (!self || self->_media.imageUrl.value_or(QString()) != link || self->_media.hasImageFile())
            co_return;
        auto *box = static_cast<PreviewBox *>(self->_previewImage);
        if (pixmap.isNull())
            box->setPicture(icons::pixmap(AppIcon::errorOutline, AppThemeContext::colors().textTertiary, 40), true);
        else
            box->setPicture(pixmap, false);
    }(this, link);
}

void DraftEditorPage::setError(const QString &text)
{
    _errorText = text;
    refresh();
}

void DraftEditorPage::notify(const QString &message)
{
    showVSnackBar(this, message);
}

void DraftEditorPage::setScheduledTime(const QDateTime &time)
{
    _scheduledAt = time;
    refresh();
}

// ---- loading

QCoro::Task<> DraftEditorPage::_loadPlatforms()
{
    QPointer self = this;
    QList<QJsonObject> capabilities;
    try {
        capabilities = co_await ApiService::getPlatforms();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    _capabilities = capabilities;
    _platformsLoading = false;
    refresh();
}

QCoro::Task<> DraftEditorPage::_loadOptimalTime()
{
    QPointer self = this;
    QList<OptimalTimeSuggestion> suggestions;
    try {
        suggestions = co_await OptimalPostingTimeService::getOptimalSuggestions(1, _platform, _workspace.id);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    _loadingSuggestion = false;
    if (!suggestions.isEmpty()) {
        _suggestion = suggestions.first();
        // A time the post already has, or one the user chose meanwhile, stays.
        const bool postHasTime = _post && _post->scheduledAt && _post->scheduledAt->isValid();
        if (!postHasTime && !_timeChosen)
            _scheduledAt = _suggestion->dateTime;
    }
    refresh();
}

QCoro::Task<> DraftEditorPage::_loadWorkspace()
{
    QPointer self = this;
    try {
        const QJsonObject json = co_await ApiService::getWorkspace(_workspace.id);
        if (!self || json.isEmpty())
            co_return;
        const Workspace fresh = Workspace::fromJson(json);
        if (fresh.id == _workspace.id)
            _workspace = fresh;
    } catch (const std::exception &) {
    }
}

// ---- media

QCoro::Task<std::optional<picked_file::File>> DraftEditorPage::pickAttachment(QString title, QString kind,
                                                                             QStringList extensions)
{
    QPointer self = this;
    auto picked = co_await picked_file::choose(title, kind, extensions);
    if (!self)
        co_return std::nullopt;
    if (picked.unreadable)
        notify(u"That file could not be read."_s);
    co_return std::move(picked.file);
}

QCoro::Task<> DraftEditorPage::_pickImage()
{
    QPointer self = this;
    auto file = co_await pickAttachment(u"Choose an image"_s, u"Images"_s, kImageExtensions);
    if (self && file)
        attachImage(std::move(file->bytes), file->name);
}

QCoro::Task<> DraftEditorPage::_pickVideo()
{
    QPointer self = this;
    auto file = co_await pickAttachment(u"Choose a video"_s, u"Videos"_s, kVideoExtensions);
    if (self && file)
        attachVideo(std::move(file->bytes), file->name);
}

void DraftEditorPage::attachImage(QByteArray bytes, const QString &fileName)
{
    _media.attachImage(std::move(bytes), fileName);
    refresh();
    refreshPreview();
}

void DraftEditorPage::attachVideo(QByteArray bytes, const QString &fileName)
{
    _media.attachVideo(std::move(bytes), fileName);
    refresh();
    refreshPreview();
}

void DraftEditorPage::_removeMedia()
{
    _media.clear();
    _storedVideoUrl.reset();
    refresh();
    refreshPreview();
}

// ---- actions

QCoro::Task<> DraftEditorPage::writeRecord(QJsonObject body)
{
    QPointer self = this;
    if (_recordId) {
        co_await ApiService::updateSocialPost(*_recordId, body);
        co_return;
    }
    const QString id = co_await ApiService::createSocialPost(body);
    if (self && !id.isEmpty())
        _recordId = id;
}

QCoro::Task<> DraftEditorPage::_saveDraft()
{
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty()) {
        notify(u"Write some text before saving."_s);
        co_return;
    }
    if (_saving)
        co_return;
    QPointer self = this;
    _saving = true;
    setError(QString());
    try {
        // A picture attached here is stored first, so the draft keeps a link to it.
        if (_media.hasImageFile() && !(_media.imageUrl && !_media.imageUrl->isEmpty())) {
            const QString name = _media.imageFileName.isEmpty() ? u"image.jpg"_s : _media.imageFileName;
            const QByteArray bytes = *_media.imageBytes;
            const QString link = co_await ApiService::uploadAdhocImage(name, bytes);
            if (!self)
                co_return;
            _media.imageUrl = link;
        }
        const std::optional<QString> videoLink =
            _media.videoUrl && !_media.videoUrl->isEmpty() ? _media.videoUrl
                                                           : (_media.hasVideoFile() ? _storedVideoUrl : std::nullopt);
        const bool keepPublished = _post && _post->status == PostStatus::published;
        co_await writeRecord(post_composer::draftBody(_workspace.id, _platform, text, _media.imageUrl, videoLink, keepPublished));
        if (!self)
            co_return;
        _saving = false;
        animations::popWithResult(this, true);
        co_return;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _errorText = u"Failed to save draft."_s;
    }
    _saving = false;
    refresh();
}

QCoro::Task<> DraftEditorPage::_enhanceWithAi()
{
    if (_enhancing || _saving)
        co_return;
    QPointer self = this;
    const QString existing = _field->toPlainText().trimmed();
    const std::optional<QString> topic = co_await publishing_dialogs::askEnhancement(this, !existing.isEmpty());
    if (!self || !topic || topic->isEmpty())
        co_return;
    _enhancing = true;
    refresh();
    QJsonObject answers;
    if (!existing.isEmpty())
        answers.insert(u"Existing draft to build on"_s, existing);
    try {
        const QJsonObject answer =
            co_await ApiService::generatePostContent(_platform, *topic, _workspace.id, answers, false);
        if (!self)
            co_return;
        const QJsonValue value = answer.value(u"text"_s);
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            throw std::runtime_error("unexpected answer");
        if (value.isString() && !value.toString().isEmpty())
            _field->setPlainText(value.toString());
    } catch (const std::exception &) {
        if (self)
            notify(u"Couldn't generate — try again."_s);
    }
    if (!self)
        co_return;
    _enhancing = false;
    refresh();
}

bool DraftEditorPage::linkedInChecks(const QString &emptyText, const QString &otherPlatformText)
{
    if (_field->toPlainText().trimmed().isEmpty()) {
        notify(emptyText);
        return false;
    }
    if (_platform != u"linkedin"_s) {
        notify(otherPlatformText);
        return false;
    }
    if (!_workspace.isLinkedInConnected()) {
        notify(u"Please connect your LinkedIn account in settings first."_s);
        return false;
    }
    return true;
}

QCoro::Task<> DraftEditorPage::_publishNow()
{
    if (_saving || _enhancing)
        co_return;
    if (!linkedInChecks(u"Write some text before publishing."_s, u"Publishing is only available for LinkedIn right now."_s))
        co_return;
    QPointer self = this;
    if (_post && _post->status == PostStatus::published) {
        const bool again = co_await publishing_dialogs::confirm(
            this, u"Publish again?"_s, u"This post was already published. Publishing it again posts it a second time."_s,
            u"Publish again"_s);
        if (!self || !again)
            co_return;
    }
    const QString text = _field->toPlainText().trimmed();
    _saving = true;
    setError(QString());
    try {
        // The backend records the post in the same request: the edited post (or the one an earlier
        // attempt left), else a new post of the workspace.
        const Files files = filesOf(_media);
        const std::optional<QString> recordId = _recordId;
        const std::optional<QString> workspaceId = _workspace.id;
        const std::optional<QString> imageLink = _media.imageUrl.value_or(QString());
        const std::optional<QString> videoLink = _media.videoUrl.value_or(QString());
        co_await ApiService::publishLinkedInNow(files.imageBytes, files.imageName, files.imageType, text,
                                                files.videoBytes, files.videoName, files.videoType, recordId,
                                                workspaceId, imageLink, videoLink);
        if (!self)
            co_return;
        _saving = false;
        animations::popWithResult(this, true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _saving = false;
        setError(u"Failed to publish post: "_s + error_text::sentence(error));
    }
}

QCoro::Task<> DraftEditorPage::_schedulePost()
{
    if (_saving || _enhancing)
        co_return;
    if (!linkedInChecks(u"Write some text before scheduling."_s, u"Scheduling is only available for LinkedIn right now."_s))
        co_return;
    if (!post_composer::isInFuture(_scheduledAt, QDateTime::currentDateTime())) {
        setError(u"Pick a time in the future to schedule this post."_s);
        co_return;
    }
    QPointer self = this;
    const QString text = _field->toPlainText().trimmed();
    _saving = true;
    setError(QString());
    try {
        QJsonObject body{{u"workspace_id"_s, _workspace.id},
                         {u"platform"_s, u"linkedin"_s},
                         {u"text"_s, text},
                         {u"image_url"_s, _media.imageUrl ? QJsonValue(*_media.imageUrl) : QJsonValue(QJsonValue::Null)},
                         {u"video_url"_s, _media.videoUrl ? QJsonValue(*_media.videoUrl) : QJsonValue(QJsonValue::Null)}};
        if (!_recordId)
            body.insert(u"status"_s, u"draft"_s);
        // A record created by an earlier, failed attempt is reused rather than duplicated.
        co_await writeRecord(body);
        if (!self)
            co_return;
        const Files files = filesOf(_media);
        const QDateTime when = _scheduledAt;
        const std::optional<QString> recordId = _recordId;
        co_await ApiService::scheduleLinkedInPost(files.imageBytes, files.imageName, files.imageType, when, recordId,
                                                  text, files.videoBytes, files.videoName, files.videoType);
        if (!self)
            co_return;
        _saving = false;
        animations::popWithResult(this, true);
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _errorText = u"Failed to schedule post: "_s + error_text::sentence(error);
    }
    _saving = false;
    refresh();
}

QCoro::Task<> DraftEditorPage::_pickScheduleTime()
{
    QPointer self = this;
    const std::optional<QDateTime> picked =
        co_await SmartSchedulePicker::pickDateTime(this, _scheduledAt, _platform, _workspace.id);
    if (!self || !picked)
        co_return;
    _timeChosen = true;
    setScheduledTime(*picked);
}
