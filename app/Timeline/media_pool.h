#pragma once

#include "Timeline/timeline_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class MultiTrackTimelineNotifier;
class QButtonGroup;
class QVBoxLayout;

enum class MediaPoolTab { footage, bRoll, audio, stock };

// One asset of the pool.
struct MediaAsset {
    QString id;
    QString title;
    double duration = 0;           // becomes the clip's length
    QString type;                  // "video", "bRoll", "audio", "music", "overlay" or "image"
    QString url;                   // may be empty
    QString resolution;
    std::optional<double> mediaDuration{};   // the probed length of imported media
};

namespace media_pool {
QString tabName(MediaPoolTab tab);   // "MediaPoolTab.footage", ...
QList<MediaAsset> sampleAssets(MediaPoolTab tab);
bool isAudioKind(const MediaAsset &asset);
// An imported file's asset: audio by its extension (any case), pictures as stills, else video.
MediaAsset importedAsset(const QString &path, qint64 nowMs);
// The lane id a track type inserts into.
QString laneFor(TrackType type);
// The clip that inserting an asset at a playhead makes.
TimelineClip clipFor(const MediaAsset &asset, TrackType type, double playhead, qint64 nowMs);
} // namespace media_pool

// The media bin of the multi-track editor: four tabs of assets, each with buttons that insert
// it on a lane at the playhead, and an import of local files. Lives as long as the panel.
class NleMediaPoolBox final : public QWidget {
    Q_OBJECT
public:
    explicit NleMediaPoolBox(MultiTrackTimelineNotifier *state, QWidget *parent = nullptr);

    MediaPoolTab selectedTab() const { return _tab; }
    const QList<MediaAsset> &assets(MediaPoolTab tab) const { return _assets[int(tab)]; }
    void selectTab(MediaPoolTab tab);
    void _addAssetToTimeline(const MediaAsset &asset, TrackType type);
    // Imports the given files as the picker would have given them.
    void importFiles(const QStringList &paths);
    QCoro::Task<> _handleUploadMedia();

private:
    void rebuild();
    void probe(const QString &assetId, const QString &path);
    QWidget *_buildAssetCard(const MediaAsset &asset);

    QPointer<MultiTrackTimelineNotifier> _state;
    MediaPoolTab _tab = MediaPoolTab::footage;
    std::array<QList<MediaAsset>, 4> _assets;
    QWidget *_tabs = nullptr;
    QVBoxLayout *_list = nullptr;
};
