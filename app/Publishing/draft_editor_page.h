#pragma once

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Publishing/picked_file.h"
#include "Publishing/post_composer_logic.h"
#include "Services/Api/optimal_posting_time_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class PageFrame;
class QVBoxLayout;
class AutoSaveDraftWrapper;
class OptimalTimeSuggestionBanner;
class ProgressSpinner;
class ElidedLabel;

// What a new post starts with (DraftEditorPage::Options).
struct DraftEditorOptions {
    std::optional<QString> suggestedText{};
    std::optional<QString> resultUrl{};
    std::optional<QByteArray> imageBytes{};
    std::optional<QString> imageFileName{};
    std::optional<QString> imageMimeType{};
    QString platform = QStringLiteral("linkedin");
};

// Edits the text and the one attachment of a single post for one platform, saves it as a draft,
// rewrites it with AI and, where the backend can publish the platform, schedules or publishes it.
// Closes with true after a successful save, schedule or publish.
class DraftEditorPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 960;
    static constexpr int kPreviewHeight = 180;

    using Options = DraftEditorOptions;

    DraftEditorPage(Workspace workspace, std::optional<SocialPost> post, Options options = Options(),
                    QWidget *parent = nullptr);
    ~DraftEditorPage() override;

    QString platform() const { return _platform; }
    QString text() const;
    QDateTime scheduledTime() const { return _scheduledAt; }
    bool isSaving() const { return _saving; }
    bool isEnhancing() const { return _enhancing; }
    bool isLoadingPlatforms() const { return _platformsLoading; }
    bool canPublishSchedule() const;
    const post_composer::PostMedia &media() const { return _media; }
    std::optional<OptimalTimeSuggestion> suggestion() const { return _suggestion; }
    QString errorText() const { return _errorText; }
    // The record this screen writes to: the edited post, or the one it created.
    std::optional<QString> recordId() const { return _recordId; }
    // Finishes once both loads started on opening have ended (tests wait for it).
    bool loadsFinished() const { return !_platformsLoading && !_loadingSuggestion; }

    // The actions, as the buttons run them.
    QCoro::Task<> _saveDraft();
    QCoro::Task<> _enhanceWithAi();
    QCoro::Task<> _publishNow();
    QCoro::Task<> _schedulePost();
    QCoro::Task<> _pickScheduleTime();
    QCoro::Task<> _pickImage();
    QCoro::Task<> _pickVideo();
    void _removeMedia();
    void attachImage(QByteArray bytes, const QString &fileName);
    void attachVideo(QByteArray bytes, const QString &fileName);
    void setScheduledTime(const QDateTime &time);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _loadPlatforms();
    QCoro::Task<> _loadOptimalTime();
    QCoro::Task<> _loadWorkspace();
    // The picked file; none when the user cancelled, and a word when it could not be read.
    QCoro::Task<std::optional<picked_file::File>> pickAttachment(QString title, QString kind, QStringList extensions);
    void buildAppBar(PageFrame *frame);
    // The icons drawn in the theme's colours.
    void retintIcons();
    QWidget *_buildEditorSection();
    QWidget *_buildPublishingSection();
    void applyWidth();
    void refresh();
    void refreshPreview();
    void setError(const QString &text);
    void notify(const QString &message);
    // Records a new post or updates the one held; keeps the id of a created one.
    QCoro::Task<> writeRecord(QJsonObject body);
    bool linkedInChecks(const QString &emptyText, const QString &otherPlatformText);

    Workspace _workspace;
    std::optional<SocialPost> _post;
    QString _platform;
    post_composer::PlatformComposerConfig _config;
    post_composer::PostMedia _media;
    // The links the edited post had stored; a file attached here does not erase them on a save.
    std::optional<QString> _storedVideoUrl;
    std::optional<QString> _recordId;
    QDateTime _scheduledAt;
    bool _timeChosen = false;        // the user picked or applied a time
    bool _saving = false;
    bool _enhancing = false;
    bool _platformsLoading = true;
    bool _loadingSuggestion = true;
    bool _focusedOnce = false;
    QList<QJsonObject> _capabilities;
    std::optional<OptimalTimeSuggestion> _suggestion;
    QString _errorText;

    QBoxLayout *_sections = nullptr;
    QWidget *_editorSection = nullptr;
    QWidget *_publishingCard = nullptr;
    QToolButton *_enhanceButton = nullptr;
    QPushButton *_saveButton = nullptr;
    QLabel *_count = nullptr;
    QPlainTextEdit *_field = nullptr;
    AutoSaveDraftWrapper *_autoSave = nullptr;
    QPushButton *_addImage = nullptr;
    QPushButton *_addVideo = nullptr;
    QWidget *_preview = nullptr;
    QWidget *_previewImage = nullptr;
    ElidedLabel *_videoName = nullptr;
    QLabel *_videoNote = nullptr;
    ProgressSpinner *_platformsSpinner = nullptr;
    QWidget *_publishBox = nullptr;
    QWidget *_comingSoonBox = nullptr;
    QLabel *_comingSoonText = nullptr;
    QVBoxLayout *_bannerSlot = nullptr;
    OptimalTimeSuggestionBanner *_banner = nullptr;
    QPushButton *_timeButton = nullptr;
    QPushButton *_scheduleButton = nullptr;
    QPushButton *_publishButton = nullptr;
    ProgressSpinner *_publishSpinner = nullptr;
    QLabel *_error = nullptr;
};
