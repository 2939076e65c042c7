#pragma once

#include "Publishing/Posts/draft_composer_frame.h"

#include <QByteArray>
#include <QPixmap>

class QToolButton;
class TikTokMockup;

// One TikTok post: a video, an optional cover frame and a caption, beside a phone-shaped
// mock-up; saved as a draft once a video is held. The video and the cover stay in the screen.
class TikTokComposerPage final : public DraftComposerFrame {
    Q_OBJECT
public:
    TikTokComposerPage(Workspace workspace, std::optional<SocialPost> post = std::nullopt, QWidget *parent = nullptr);

    bool hasVideo() const { return _video.has_value(); }
    bool hasCoverFrame() const { return _cover.has_value(); }

    QCoro::Task<> _pickCoverFrame();
    // A new video drops the cover frame, which belonged to the old one.
    void setVideo(QByteArray bytes, QString fileName) override;
    void setCoverFrame(QByteArray bytes);

protected:
    bool canSave() const override;
    Draft draft() const override;
    void refreshScreen() override;

private:
    std::optional<QByteArray> _video;
    std::optional<QString> _videoFileName;
    std::optional<QByteArray> _cover;
    QPixmap _coverPicture;

    QPlainTextEdit *_caption = nullptr;
    QToolButton *_videoTile = nullptr;
    QToolButton *_coverTile = nullptr;
    TikTokMockup *_mockup = nullptr;
};
