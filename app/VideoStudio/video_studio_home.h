#pragma once

#include "VideoStudio/avatar_models.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

// The avatar studio's entry screen: the hero that leads to a new video, the user's own avatars
// and the three newest videos; the hub of the picker, the create-avatar page and the history.
class AvatarStudioPage final : public QWidget {
    Q_OBJECT
public:
    explicit AvatarStudioPage(QWidget *parent = nullptr);

    const QList<VideoGenerationModel> &recentVideos() const { return _recent; }
    const QList<AvatarModel> &customAvatars() const { return _avatars; }
    bool isRecentLoading() const { return _recentLoading; }
    bool isAvatarsLoading() const { return _avatarsLoading; }

    // Starts both loads and returns at once.
    void _load();
    QCoro::Task<> _loadRecent();
    QCoro::Task<> _loadAvatars();
    QCoro::Task<> _onCreateVideo();
    QCoro::Task<> _onCreateAvatar();
    QCoro::Task<> _openHistory();

    // The title of a recent video: its prompt, else the script's first 60 characters.
    static QString recentTitle(const VideoGenerationModel &video);

private:
    void renderAvatars();
    void renderRecent();

    QList<VideoGenerationModel> _recent;
    QList<AvatarModel> _avatars;
    bool _recentLoading = true;
    bool _avatarsLoading = true;
    // The last load failed: with nothing shown yet the section says so instead of "none yet".
    bool _recentFailed = false;
    bool _avatarsFailed = false;
    QVBoxLayout *_avatarSlot = nullptr;
    QVBoxLayout *_recentSlot = nullptr;
};
