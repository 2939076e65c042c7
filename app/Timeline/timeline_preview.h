#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "Components/clip_player.h"
class MultiTrackTimelineNotifier;
class QComboBox;
class QPushButton;
struct TimelineClip;

namespace timeline_preview {
// MM:SS.FF at 25 frames per second.
QString _formatTimecode(double seconds);
// The media position, in whole milliseconds, that a clip wants at a playhead.
qint64 wantedPositionMs(const TimelineClip &clip, double playhead);
// Whether a player that far from its wanted position is sought (more than 300 ms either way).
bool needsSeek(qint64 playerMs, qint64 wantedMs);
} // namespace timeline_preview

// The monitor of the multi-track editor: the V1 clip under the playhead as the picture, the V2
// clip as a picture-in-picture box, the T1 caption over them and an optional safe-zone guide, in
// the project's frame shape. Two players follow the playhead and the play state.
class NlePreviewCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit NlePreviewCanvas(MultiTrackTimelineNotifier *state, QWidget *parent = nullptr);
    ~NlePreviewCanvas() override;

    // The frame in widget coordinates.
    QRectF frameRect() const;
    ClipPlayer *primaryPlayer() const { return _primary.player; }
    ClipPlayer *bRollPlayer() const { return _bRoll.player; }
    bool primaryReady() const { return _primary.ready; }
    bool bRollReady() const { return _bRoll.ready; }
    // The line the primary layer shows when it has no picture ("No Media at ...", or the title).
    QString primaryPlaceholderText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Lane {
        QPointer<ClipPlayer> player;
        QPointer<QWidget> view;
        std::optional<QString> link;
        bool ready = false;
    };

    void _syncControllers();
    void syncLane(Lane &lane, const std::optional<TimelineClip> &clip);
    void openPlayer(Lane &lane, const QString &link);
    void placeChildren();
    QRectF bRollRect() const;

    QPointer<MultiTrackTimelineNotifier> _state;
    Lane _primary;
    Lane _bRoll;
    QComboBox *_aspect = nullptr;
    QPushButton *_safeZones = nullptr;
    class PreviewOverlay *_overlay = nullptr;
    friend class PreviewOverlay;
};
