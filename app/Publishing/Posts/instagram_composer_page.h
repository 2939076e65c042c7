#pragma once

#include "Publishing/Posts/composer_logic.h"
#include "Publishing/Posts/draft_composer_frame.h"

#include <QByteArray>
#include <QList>
#include <QPixmap>

class FlowLayout;
class InstagramMockup;
class QPushButton;

// One Instagram post: a carousel of up to ten pictures or one video, a caption and the hashtags
// of the first comment, beside a mock-up of the post; saved as a draft. The pictures and the
// video stay in the screen: the draft records only their counts and the mode.
class InstagramComposerPage final : public DraftComposerFrame {
    Q_OBJECT
public:
    using Mode = post_drafts::InstagramMode;

    InstagramComposerPage(Workspace workspace, std::optional<SocialPost> post = std::nullopt, QWidget *parent = nullptr);

    Mode mode() const { return _mode; }
    void setMode(Mode mode);
    int imageCount() const { return int(_images.size()); }
    bool hasVideo() const { return _video.has_value(); }
    bool _hasMedia() const;

    QCoro::Task<> _addCarouselImage();
    void addImage(QByteArray bytes);
    void removeImage(int index);
    void setVideo(QByteArray bytes, QString fileName) override;

protected:
    bool canSave() const override;
    Draft draft() const override;
    void refreshScreen() override;

private:
    void buildSections();
    void rebuildThumbnails();

    Mode _mode = Mode::carousel;
    QList<QByteArray> _images;
    QPixmap _firstPicture;   // the mock-up's, decoded once per change of the images
    std::optional<QByteArray> _video;
    std::optional<QString> _videoFileName;

    QPlainTextEdit *_caption = nullptr;
    QPlainTextEdit *_hashtags = nullptr;
    QPushButton *_carouselChip = nullptr;
    QPushButton *_videoChip = nullptr;
    QWidget *_carouselBox = nullptr;
    QWidget *_videoBox = nullptr;
    QWidget *_thumbs = nullptr;
    FlowLayout *_thumbFlow = nullptr;
    QToolButton *_addTile = nullptr;
    QWidget *_folderButton = nullptr;
    QToolButton *_videoTile = nullptr;
    InstagramMockup *_mockup = nullptr;
};
