#pragma once

#include "VideoStudio/avatar_models.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PageFrame;
class QTimer;
class QVBoxLayout;

// One history entry: preview, title, status and date, delete, the watch row of a finished
// video and its unfoldable script.
class AvatarHistoryCard final : public QFrame {
    Q_OBJECT
public:
    AvatarHistoryCard(VideoGenerationModel video, std::function<void()> onDelete, QWidget *parent = nullptr);
    const VideoGenerationModel &video() const { return _video; }

    // The prompt, else the script, else "Avatar Video"; cut to 90 characters and "…".
    static QString _previewText(const VideoGenerationModel &video);
    // "7 Mar 2025" in local time; empty when created_at is absent or not a time.
    static QString _dateStr(const VideoGenerationModel &video);

private:
    VideoGenerationModel _video;
};

// Every avatar video of the user, 20 to a page, pending ones refreshed every 10 seconds.
class AvatarHistoryPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;
    static constexpr int loadMoreThreshold = 200;
    // The pending-entry poll; tests shorten it.
    static int statusIntervalMs;

    explicit AvatarHistoryPage(QWidget *parent = nullptr);

    const QList<VideoGenerationModel> &entries() const { return _entries; }
    bool isLoading() const;
    bool isLoadingMore() const { return _loadingMore; }
    bool hasMore() const { return _moreAvailable; }
    int page() const { return _page; }
    std::optional<QString> errorText() const { return _errorText; }

    QCoro::Task<> _loadPage(bool reset = false);
    QCoro::Task<> _pollPending();
    QCoro::Task<> _delete(VideoGenerationModel video);
    void _onScroll();

private:
    void render();
    void replaceEntry(const VideoGenerationModel &video);

    QList<VideoGenerationModel> _entries;
    QSet<QString> _inFlight;
    QSet<QString> _entered;   // cards that have played their entrance
    PageFrame *_frame = nullptr;
    bool _loadingMore = false;
    bool _moreAvailable = true;
    int _page = 1;
    int _total = 0;
    int _generation = 0;   // bumped by every reload, so a page answered for an older list is dropped
    std::optional<QString> _errorText;
    QTimer *_statusTimer = nullptr;
    QVBoxLayout *_content = nullptr;
};
