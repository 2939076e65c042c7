/*
 * Keeps a list of media for each tab and turns a chosen entry into a clip on the timeline. Free
 * functions build assets and clips from plain values; the widget holds the lists and draws them. A
 * change of tab or list ends in rebuild(), which deletes the tab buttons and cards and makes new
 * ones. An import comes in two steps: an entry with a placeholder length at once, then the real
 * length when a player has read the file. Clips reach the timeline through a notifier the widget
 * does not own.
 */
#include "Timeline/media_pool.h"

#include "Components/clip_player.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_widgets.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/detached_task.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Length in seconds an import starts with. Pictures keep it; audio and video keep it until probe()
// reports a length above zero, so a file that cannot be opened still makes a ten-second clip.
constexpr double kImportedSeconds = 10.0;
constexpr int kInsertSnackMs = 1000;
constexpr int kImportSnackMs = 2000;

MediaAsset asset(const char *id, const char *title, double duration, const char *type, QString url, const char *res)
{
    return {QString::fromUtf8(id), QString::fromUtf8(title), duration, QString::fromUtf8(type), std::move(url),
            QString::fromUtf8(res)};
}

// A lane's insert button in the lane's tone (video rules: tone-primary, -cyan, -green, -violet).
QPushButton *pill(const QString &tone, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    style::setClass(button, u"pool-pill "_s + tone);
    return button;
}

} // namespace

namespace media_pool {

// The enum value is the index, so the names must keep the order of MediaPoolTab. rebuild() uses
// the result as the button's object name.
QString tabName(MediaPoolTab tab)
{
    static const char *names[] = {"footage", "bRoll", "audio", "stock"};
    return u"MediaPoolTab."_s + QString::fromLatin1(names[int(tab)]);
}

// Samples carry no mediaDuration. The audio and stock ones have an empty url too, which clipFor()
// copies into the clip unchanged.
QList<MediaAsset> sampleAssets(MediaPoolTab tab)
{
    using timeline::sampleVideoUrl;
    switch (tab) {
    case MediaPoolTab::footage:
        return {asset("clip_raw_1", "A-Roll Talking Head.mp4", 14.5, "video", sampleVideoUrl(u"hook.mp4"_s), "4K 60fps"),
                asset("clip_raw_2", "Product Showcase B-Roll.mp4", 8.2, "video", sampleVideoUrl(u"reveal.mp4"_s), "1080p 60fps"),
                asset("clip_raw_3", "Studio Interview Cam-B.mp4", 11.0, "video", sampleVideoUrl(u"outro.mp4"_s), "4K 30fps")};
    case MediaPoolTab::bRoll:
        return {asset("broll_1", "Cinematic Drone City.mp4", 5.0, "bRoll", sampleVideoUrl(u"city.mp4"_s), "4K"),
                asset("broll_2", "Coding Tech Hands.mp4", 4.5, "bRoll", sampleVideoUrl(u"hands.mp4"_s), "1080p")};
    case MediaPoolTab::audio:
        return {asset("audio_1", "Upbeat Tech Lofi.mp3", 30.0, "music", {}, "320 kbps"),
                asset("audio_2", "ElevenLabs Host Voiceover.wav", 12.0, "audio", {}, "48 kHz")};
    case MediaPoolTab::stock:
        return {asset("stock_1", "Viral Neon Subscribe Badge.mov", 3.5, "overlay", {}, "ProRes 4444"),
                asset("stock_2", "Glitch Film Transition.mov", 1.2, "overlay", {}, "Alpha Channel")};
    }
    return {};
}

// Decides which tab an import lands in, how its card looks and which lanes its buttons offer.
// Overlays and pictures count as not audio.
bool isAudioKind(const MediaAsset &asset)
{
    return asset.type == u"audio"_s || asset.type == u"music"_s;
}

MediaAsset importedAsset(const QString &path, qint64 nowMs)
{
    const QString name = QFileInfo(path).fileName();
    // Without a dot lastIndexOf() gives -1 and the whole name becomes the suffix, so a file called
    // just "mp3" would pass for audio; the contains() test below prevents that. "Take.One.WAV"
    // gives "wav".
    const QString suffix = name.mid(name.lastIndexOf(u'.') + 1).toLower();
    const bool audio = name.contains(u'.') && (suffix == u"mp3"_s || suffix == u"wav"_s);
    const bool still = !audio && timeline::isStillPicture(path);
    MediaAsset made;
    // The time is digits only, so the second arg() finds no stray place marker in it. Time 5000
    // and a.mp4 give "imported_5000_a.mp4", the id probe() searches for.
    made.id = u"imported_%1_%2"_s.arg(nowMs).arg(name);
    made.title = name;
    made.duration = kImportedSeconds;
    made.type = audio ? u"audio"_s : still ? u"image"_s : u"video"_s;
    made.url = path;
    made.resolution = audio ? u"Audio Clip"_s : still ? u"Still Image"_s : u"Local File"_s;
    return made;
}

QString laneFor(TrackType type)
{
    switch (type) {
    case TrackType::bRoll: return u"v2"_s;
    case TrackType::audio: return u"a1"_s;
    case TrackType::music: return u"a2"_s;
    // Video lands here, as does any type not named above.
    default: return u"v1"_s;
    }
}

TimelineClip clipFor(const MediaAsset &asset, TrackType type, double playhead, qint64 nowMs)
{
    TimelineClip clip;
    clip.id = u"clip_"_s + QString::number(nowMs);
    clip.trackId = laneFor(type);
    clip.title = asset.title;
    clip.assetUrl = asset.url;
    clip.timelineStart = playhead;
    clip.timelineDuration = asset.duration;
    // Empty for samples, pictures and files whose probe has not found a length.
    clip.mediaDuration = asset.mediaDuration;
    return clip;
}

} // namespace media_pool

// The lists must be filled and _tabs and _list made before the closing rebuild(), which counts the
// lists and fills both layouts.
NleMediaPoolBox::NleMediaPoolBox(MultiTrackTimelineNotifier *state, QWidget *parent) : QWidget(parent), _state(state)
{
    setObjectName(u"nleMediaPoolBox"_s);
    for (const MediaPoolTab tab : {MediaPoolTab::footage, MediaPoolTab::bRoll, MediaPoolTab::audio, MediaPoolTab::stock})
        _assets[int(tab)] = media_pool::sampleAssets(tab);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(u"📁  Media Pool"_s, this);
    style::addClass(title, u"title-sm"_s);
    auto *import = new QPushButton(u"+ Import"_s, this);
    import->setObjectName(u"importMediaButton"_s);
    style::addClass(import, u"primary small"_s);
    connect(import, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_handleUploadMedia(), u"MediaPool.import"_s); });
    header->addWidget(title, 1);
    header->addWidget(import);
    layout->addLayout(header);

    auto *tabScroll = new QScrollArea(this);
    tabScroll->setWidgetResizable(true);
    tabScroll->setFrameShape(QFrame::NoFrame);
    tabScroll->setFixedHeight(48);
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(tabScroll, u"transparent"_s);
    _tabs = new QWidget;
    auto *tabRow = new QHBoxLayout(_tabs);
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->setSpacing(6);
    tabScroll->setWidget(_tabs);
    layout->addWidget(tabScroll);

    auto *listScroll = new QScrollArea(this);
    listScroll->setWidgetResizable(true);
    listScroll->setFrameShape(QFrame::NoFrame);
    style::addClass(listScroll, u"transparent"_s);
    auto *listHost = new QWidget;
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    listScroll->setWidget(listHost);
    layout->addWidget(listScroll, 1);
    rebuild();
}

// Choosing the current tab again still rebuilds: the click has just toggled its checkable button
// off, and the new button is checked again.
void NleMediaPoolBox::selectTab(MediaPoolTab tab)
{
    _tab = tab;
    rebuild();
}

void NleMediaPoolBox::rebuild()
{
    auto *tabRow = static_cast<QHBoxLayout *>(_tabs->layout());
    // takeAt() hands over the item but leaves its widget alive, so both are deleted. The stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = tabRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::pair<MediaPoolTab, const char *> labels[] = {
        {MediaPoolTab::footage, "Footage ("}, {MediaPoolTab::bRoll, "B-Roll ("}, {MediaPoolTab::audio, "Audio ("},
        {MediaPoolTab::stock, "Stock ("}};
    for (const auto &[tab, label] : labels) {
        // The labels end in an open bracket: three footage entries read "Footage (3)".
        auto *button = new QPushButton(QString::fromLatin1(label) + QString::number(_assets[int(tab)].size()) + u')',
                                       _tabs);
        button->setObjectName(media_pool::tabName(tab));
        button->setCheckable(true);
        button->setChecked(tab == _tab);
        style::addClass(button, u"chip"_s);
        timeline::keepTextWhole(button);
        connect(button, &QPushButton::clicked, this, [this, t = tab] { selectTab(t); });
        tabRow->addWidget(button);
    }
    tabRow->addStretch(1);

    while (QLayoutItem *item = _list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<MediaAsset> &list = _assets[int(_tab)];
    if (list.isEmpty()) {
        auto *empty = new QLabel(u"No assets imported yet.\nTap \"Import\" to add media."_s);
        empty->setObjectName(u"mediaPoolEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        style::addClass(empty, u"body-sm"_s);
        _list->addWidget(empty);
    }
    for (const MediaAsset &item : list)
        _list->addWidget(_buildAssetCard(item));
    // Takes the spare height, so a few cards stay together at the top.
    _list->addStretch(1);
}

QWidget *NleMediaPoolBox::_buildAssetCard(const MediaAsset &asset)
{
    auto *card = new QFrame;
    card->setObjectName(u"asset_"_s + asset.id);
    style::addClass(card, u"card"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    const bool audio = media_pool::isAudioKind(asset);
    const QString kind = audio ? u"tone-cyan"_s : asset.type == u"bRoll"_s ? u"tone-green"_s : u"tone-primary"_s;
    auto *tile = new QLabel(audio ? u"♫"_s : asset.type == u"bRoll"_s ? u"▤"_s : asset.type == u"image"_s ? u"🖼"_s : u"🎥"_s);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    style::setClass(tile, u"pool-tile "_s + kind);
    top->addWidget(tile);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *title = new QLabel;
    style::addClass(title, u"body-sm-medium"_s);
    // Cut to 160 pixels in the label's own font; the tooltip keeps the whole title.
    title->setText(title->fontMetrics().elidedText(asset.title, Qt::ElideRight, 160));
    title->setToolTip(asset.title);
    auto *meta = new QLabel(QString::number(asset.duration, 'f', 1) + u"s  ·  "_s + asset.resolution);
    meta->setObjectName(u"assetMeta"_s);
    style::addClass(meta, u"label-sm"_s);
    text->addWidget(title);
    text->addWidget(meta);
    top->addLayout(text, 1);
    layout->addLayout(top);

    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    const auto addPill = [&](const QString &tone, const QString &label, TrackType type) {
        auto *button = pill(tone, label, card);
        button->setObjectName(u"insert_"_s + timeline::trackLabel(type));
        // The click needs its own copy of the asset, since the reference points into a list that
        // later imports change. After a probe, rebuild() makes buttons holding the new length.
        connect(button, &QPushButton::clicked, this, [this, asset, type] { _addAssetToTimeline(asset, type); });
        pills->addWidget(button, 1);
    };
    if (audio) {
        addPill(u"tone-cyan"_s, u"+ A1 Dialogue"_s, TrackType::audio);
        addPill(u"tone-violet"_s, u"+ A2 Music"_s, TrackType::music);
    } else {
        addPill(u"tone-primary"_s, u"+ V1 Primary"_s, TrackType::video);
        addPill(u"tone-green"_s, u"+ V2 B-Roll"_s, TrackType::bRoll);
    }
    layout->addLayout(pills);
    return card;
}

void NleMediaPoolBox::_addAssetToTimeline(const MediaAsset &asset, TrackType type)
{
    // The notifier can go before the panel; the click then does nothing.
    if (!_state)
        return;
    TimelineClip clip = media_pool::clipFor(asset, type, _state->playheadSeconds(), _state->nowMs());
    // The lane may answer with another start than the playhead, and the message reports that one:
    // playhead 4.0 and an answer of 6.5 read "at 6.5s".
    clip.timelineStart = _state->roomOnLane(clip.trackId, clip.timelineStart, clip.timelineDuration);
    _state->addClip(clip.trackId, clip);
    // arg() with three texts fills the places in one pass, so a title containing "%2" is shown as
    // it is.
    showVSnackBar(this, u"Added \"%1\" to %2 at %3s"_s.arg(asset.title, timeline::trackLabel(type),
                                                           QString::number(clip.timelineStart, 'f', 1)),
                  SnackBarOptions{}.withDurationMs(kInsertSnackMs));
}

void NleMediaPoolBox::importFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const qint64 now = _state ? _state->nowMs() : 0;
    for (const QString &path : paths) {
        const MediaAsset made = media_pool::importedAsset(path, now);
        // Files go in at the front, so a batch of a and b lists b first. The entry must be there
        // before the probe's answer, which is matched by id.
        _assets[int(media_pool::isAudioKind(made) ? MediaPoolTab::audio : MediaPoolTab::footage)].prepend(made);
        // Pictures are stills with no length of their own; media are probed for theirs.
        if (made.type != u"image"_s)
            probe(made.id, path);
    }
    rebuild();
    showVSnackBar(this, u"Imported %1 asset(s) to Media Pool"_s.arg(paths.size()),
                  SnackBarOptions{}.withDurationMs(kImportSnackMs));
}

void NleMediaPoolBox::probe(const QString &assetId, const QString &path)
{
    ClipPlayer *player = nullptr;
    try {
        player = ClipPlayer::create(path, this);
    } catch (...) {
        return;
    }
    // deleteLater() rather than delete, because this runs inside a signal the player is sending.
    const auto finish = [player] { player->deleteLater(); };
    connect(player, &ClipPlayer::ready, this, [this, assetId, finish](double length) {
        finish();
        if (length <= 0)
            return;
        // The probe knows the id but not the tab, so all four lists are searched.
        for (auto &list : _assets) {
            for (MediaAsset &item : list) {
                if (item.id == assetId) {
                    item.duration = length;
                    item.mediaDuration = length;
                }
            }
        }
        rebuild();
    });
    connect(player, &ClipPlayer::failed, this, finish);
    // Started last, so an answer that comes at once finds both handlers connected.
    player->initialise();
}

QCoro::Task<> NleMediaPoolBox::_handleUploadMedia()
{
    // The panel may be gone by the time the picker closes, so self is tested before importFiles()
    // touches members. A cancelled picker gives no paths and ends here quietly.
    QPointer self = this;
    const QList<engine::FileFilter> filters{
        {u"Media"_s, {u"mp4"_s, u"mov"_s, u"m4v"_s, u"mp3"_s, u"wav"_s, u"png"_s, u"jpg"_s}}};
    const QStringList paths =
        co_await engine::facility<engine::FileSelector>().openFiles(u"Import media"_s, filters);
    if (!self || paths.isEmpty())
        co_return;
    importFiles(paths);
}
