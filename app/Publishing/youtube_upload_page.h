/*
 * Holds the state of an upload form beside the controls that present it: the video's bytes and
 * name, the visibility, the schedule choice and the watch link. The public getters answer from
 * these fields rather than from the controls, and hand out copies. Picking, loading and uploading
 * are coroutines, so the page can be read, through isFetching() for one, while such work is
 * suspended.
 */
#pragma once

#include "Publishing/platform_publisher_frame.h"

#include <QByteArray>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ElidedLabel;
class ProgressSpinner;
class VideoLinkFetch;

// Uploads one video to the user's connected YouTube channel, to go live at once or at a chosen
// time, with its title, description, tags and visibility.
class YoutubeUploadPage final : public PlatformPublisherFrame {
    Q_OBJECT
public:
    struct Prefill {
        std::optional<QString> videoUrl;
        std::optional<QString> title;
    };
    YoutubeUploadPage(std::optional<Workspace> workspace, std::optional<SocialPost> post = std::nullopt,
                      Prefill prefill = Prefill(), QWidget *parent = nullptr);
    // Has to be defined where VideoLinkFetch is a complete type: it is only forward-declared here,
    // and the unique_ptr needs the full type to delete it.
    ~YoutubeUploadPage() override;

    // Tests that a video was set, not its size: an empty QByteArray still counts as one.
    bool hasVideo() const { return _videoBytes.has_value(); }
    std::optional<QString> videoFileName() const { return _videoFileName; }
    QString visibility() const { return _visibility; }
    bool schedulesForLater() const { return _scheduleForLater; }
    std::optional<QString> watchLink() const { return _watchLink; }
    bool isFetching() const;
    void setVideo(QByteArray bytes, const QString &fileName);

    QCoro::Task<> _pickVideo();
    // The link is taken by value so that the coroutine keeps its own copy across suspensions.
    QCoro::Task<> _loadPrefilledVideo(QString link);
    bool _validate();
    QCoro::Task<> _upload();

protected:
    QJsonObject editBody() const override;
    // What the post's record keeps of the fields besides its text.
    QJsonObject platformData() const;
    void refreshControls() override;

private:
    void setVisibility(const QString &id);
    void setScheduleForLater(bool on);

    std::unique_ptr<VideoLinkFetch> _fetch;
    QPushButton *_videoBox = nullptr;
    IconView *_videoIcon = nullptr;
    ElidedLabel *_videoLabel = nullptr;
    QLineEdit *_title = nullptr;
    QPlainTextEdit *_description = nullptr;
    QLineEdit *_tags = nullptr;
    QList<QPushButton *> _chips;
    QCheckBox *_scheduleSwitch = nullptr;
    QPushButton *_uploadButton = nullptr;
    ProgressSpinner *_uploadSpinner = nullptr;
    QPushButton *_watchButton = nullptr;
    std::optional<QByteArray> _videoBytes;
    std::optional<QString> _videoFileName;
    QString _visibility = QStringLiteral("private");
    bool _scheduleForLater = false;
    std::optional<QString> _watchLink;
};
