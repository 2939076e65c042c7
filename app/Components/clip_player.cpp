#include "Components/clip_player.h"

#include "Components/media_links.h"
#include "Components/video_output.h"
#include "Platform/media_backend.h"
#include "Services/Backend/network_image_loader.h"
#include "Utils/detached_task.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// How far a clip plays silently, at most, while it waits for its first picture.
constexpr qint64 kPrimingLimitMs = 1000;
// Loads of a network clip before it counts as failed. The media stack gives up reading after a
// fixed 15 s, while a server may take longer to answer the first time (the local backend makes
// its samples on first use, and goes on making them when the reader has gone).
constexpr int kNetworkLoadTries = 3;

// A local path or file link as a URL the player reads; other links as they are.
QUrl sourceOf(const QString &link)
{
    if (media_links::isLocalFile(link)) {
        const QUrl url(link);
        return url.scheme() == u"file"_s ? url : QUrl::fromLocalFile(link);
    }
    return QUrl(link, QUrl::StrictMode);
}

// Paints a picture scaled into its box, keeping its shape.
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget *parent) : QWidget(parent) {}
    void setPicture(QImage picture)
    {
        _picture = std::move(picture);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = _picture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect box(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(box, _picture);
    }

private:
    QImage _picture;
};

// The frames of a video's sink as they arrive. The sink is its player's, which outlives no view
// it feeds: the connection goes with whichever of the two goes first.
class VideoView final : public PictureView {
public:
    VideoView(media::VideoSink *sink, QWidget *parent) : PictureView(parent), _sink(sink)
    {
        // Converted on the CPU: the standard conversion first sets up a GPU context, which can hold
        // the GUI thread long enough for the media stack to give up starting its video surface.
        connect(sink, &media::VideoSink::frameChanged, this, [this] { showFrame(); });
        // The pipeline may have shown its first frame before the view was made.
        showFrame();
    }

private:
    void showFrame()
    {
        if (_sink && _sink->hasFrame())
            setPicture(_sink->picture(media::VideoSink::Conversion::Cpu420));
    }

    QPointer<media::VideoSink> _sink;
};

class VideoClipPlayer final : public ClipPlayer {
public:
    VideoClipPlayer(const QString &link, QObject *parent)
        : ClipPlayer(parent), _source(sourceOf(link)),
          _loadTriesLeft(_source.scheme().startsWith(u"http"_s) ? kNetworkLoadTries : 1)
    {
        if (!_source.isValid())
            throw std::invalid_argument("not a link");
        _sink = media::createVideoSink(this);
        // Paused from inside the delivery of a picture, the pipeline fails its next start with a
        // stream error: it holds once the delivery is done.
        connect(
            _sink, &media::VideoSink::frameChanged, this,
            [this] {
                if (_priming && _sink->hasFrame())
                    endPriming(true);
            },
            Qt::QueuedConnection);
        makePlayer();
    }

    ~VideoClipPlayer() override
    {
        // The pipeline lets go of its output before the sink goes, then stops.
        media_video::releaseVideoOutput(_player, _sink);
        _player->stop();
        delete _sink;
    }

    void initialise() override { load(); }

    void play() override
    {
        // Asked again even while priming: a pipeline still settling from its silent start may not
        // have taken the first request.
        const bool wasPriming = _priming;
        if (wasPriming)
            endPriming(false);
        // A pipeline that played to its end stays there; play means from the start again.
        if (_atEnd) {
            _atEnd = false;
            _player->setPosition(0);
        }
        _player->play();
        if (wasPriming)
            emit playingChanged(true);
    }
    void pause() override
    {
        if (_priming)
            endPriming(true);
        else
            _player->pause();
    }
    void seek(qint64 positionMs) override
    {
        _atEnd = false;
        _primedFrom = positionMs;
        _player->setPosition(positionMs);
    }
    qint64 position() const override { return _player->position(); }
    bool isPlaying() const override
    {
        return !_priming && _player->playbackState() == media::PlaybackState::Playing;
    }
    QWidget *createView(QWidget *parent) override { return new VideoView(_sink, parent); }

private:
    void makePlayer()
    {
        _player = media::createPlayer(this);
        // An audio sink that cannot reach a sound server holds the whole pipeline before its first
        // frame: without somewhere to play sound the clip plays silent.
        if (media::hasAudioOutput())
            _player->enableAudioOutput();
        connect(_player, &media::Player::mediaStatusChanged, this, [this](media::MediaStatus status) {
            if (status == media::MediaStatus::EndOfMedia && _settled && !_priming) {
                _atEnd = true;
                emit ended();
                return;
            }
            if (status == media::MediaStatus::Loaded && !_settled) {
                _settled = true;
                prime();
                emit ready(double(_player->duration()) / 1000.0);
            } else if (status == media::MediaStatus::Invalid) {
                loadFailed();
            }
        });
        // The output is in place before the source: attached once the clip had loaded, the
        // pipeline played its sound but never handed a frame to it.
        _player->setVideoOutput(_sink);
        connect(_player, &media::Player::errorOccurred, this, [this] { loadFailed(); });
        connect(_player, &media::Player::positionChanged, this, [this](qint64 ms) {
            // Sound without a picture: nothing to wait for.
            if (_priming && ms > _primedFrom + kPrimingLimitMs) {
                endPriming(true);
                _player->setPosition(_primedFrom);
            }
            emit positionChanged(ms);
        });
        connect(_player, &media::Player::playbackStateChanged, this, [this](media::PlaybackState state) {
            if (!_priming)
                emit playingChanged(state == media::PlaybackState::Playing);
        });
    }

    void load()
    {
        --_loadTriesLeft;
        _player->setSource(_source);
    }

    // A loaded pipeline hands its output no frame until it has played (a stopped one none at all,
    // a paused one read over HTTP none either), so a clip loaded while nothing plays stayed dark:
    // it plays silently to its first frame and holds there, looking paused to its users.
    void prime()
    {
        _priming = true;
        _primedFrom = _player->position();
        _player->setVolume(0);
        _player->play();
    }
    void endPriming(bool holdThere)
    {
        _priming = false;
        if (holdThere)
            _player->pause();
        _player->setVolume(1);
    }

    void loadFailed()
    {
        if (_settled)
            return;
        if (_loadTriesLeft > 0) {
            // A pipeline of its own for each load: the failed one may report its failure more
            // than once, and later, which must not use up the next load.
            disconnect(_player, nullptr, this, nullptr);
            QTimer::singleShot(0, this, [this, failed = _player] {
                media_video::releaseVideoOutput(failed, _sink);
                delete failed;
                makePlayer();
                load();
            });
            return;
        }
        _settled = true;
        emit failed();
    }

    QUrl _source;
    int _loadTriesLeft;   // loads still to start; a clip on disk has one
    media::Player *_player = nullptr;
    media::VideoSink *_sink = nullptr;   // owned here; deleted once the player let go of it
    bool _settled = false;
    bool _priming = false;
    qint64 _primedFrom = 0;   // where the silent play started, or was sought to
    bool _atEnd = false;      // played through; the next play starts over
};

// A picture has no time of its own: a clock stands in for the media position.
class StillClipPlayer final : public ClipPlayer {
public:
    StillClipPlayer(const QString &link, QObject *parent) : ClipPlayer(parent), _link(link)
    {
        _tick.setInterval(33);
        connect(&_tick, &QTimer::timeout, this, [this] { emit positionChanged(position()); });
    }

    void initialise() override { detached_task::runDetached(load(), u"StillClipPlayer.load"_s); }
    void play() override
    {
        if (_playing)
            return;
        _playing = true;
        _clock.start();
        _tick.start();
        emit playingChanged(true);
    }
    void pause() override
    {
        if (!_playing)
            return;
        _base = position();
        _playing = false;
        _tick.stop();
        emit playingChanged(false);
    }
    void seek(qint64 positionMs) override
    {
        _base = positionMs;
        if (_playing)
            _clock.start();
        emit positionChanged(_base);
    }
    qint64 position() const override { return _playing ? _base + _clock.elapsed() : _base; }
    bool isPlaying() const override { return _playing; }
    QWidget *createView(QWidget *parent) override
    {
        auto *view = new PictureView(parent);
        view->setPicture(_picture.toImage());
        return view;
    }

private:
    QCoro::Task<> load()
    {
        QPointer self = this;
        QPixmap picture;
        if (media_links::isLocalFile(_link)) {
            picture.load(sourceOf(_link).toLocalFile());
        } else {
            try {
                picture = co_await NetworkImageLoader::instance().load(_link);
            } catch (...) {
            }
        }
        if (!self)
            co_return;
        if (picture.isNull()) {
            emit failed();
            co_return;
        }
        _picture = picture;
        emit ready(0.0);
    }

    QString _link;
    QPixmap _picture;
    QTimer _tick;
    QElapsedTimer _clock;
    qint64 _base = 0;
    bool _playing = false;
};

} // namespace

ClipPlayer::Factory &ClipPlayer::factory()
{
    static Factory made = [](const QString &link, QObject *parent) -> ClipPlayer * {
        if (media_links::isStill(link))
            return new StillClipPlayer(link, parent);
        return new VideoClipPlayer(link, parent);
    };
    return made;
}

ClipPlayer *ClipPlayer::create(const QString &link, QObject *parent)
{
    return factory()(link, parent);
}
