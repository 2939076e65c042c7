#pragma once

#include "Onboarding/looped_clip.h"
#include "Onboarding/onboarding_canvas.h"
#include "UI/icons.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QString>

class QProcess;

namespace media {
class Player;
class VideoSink;
} // namespace media

// One page of the first-run introduction.
struct OnboardData {
    AppIcon icon = AppIcon::sparkles;
    QString title = {};
    QString description = {};
    QColor first = {};
    QColor second = {};
    QString tag = {};
};

// The page's icon in a glowing disc between two counter-rotating dashed rings.
class IconOrb final : public AnimatedCanvas {
    Q_OBJECT
public:
    static constexpr qreal kPulseSeconds = 3.0;
    static constexpr qreal kRotationSeconds = 16.0;
    static constexpr qreal kEntranceSeconds = 0.5;
    // The rings turn once in sixteen seconds: fifteen frames a second keep them smooth.
    static constexpr int kFrameMs = 66;

    IconOrb(const OnboardData &page, bool entrance, int size, QWidget *parent = nullptr);
    int orbSize() const { return _size; }
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OnboardData _page;
    bool _entrance;
    int _size;
};

namespace intro_painting {
// Dash-count arcs of one circle, each dash length long, stroked with round ends.
void paintDashedCircle(QPainter &p, const QPointF &centre, const QColor &color, int dashCount, qreal radius,
                       qreal dashLength, qreal strokeWidth);
// The glass edge of the video frame: a rounded outline in a diagonal light gradient.
void paintSpecularGlassBorder(QPainter &p, const QRectF &rect, qreal radius = 28, qreal strokeWidth = 1);
// The app's logo mark (the bundled picture when there is one).
void paintLogo(QPainter &p, const QRectF &rect);
} // namespace intro_painting

// The welcome page's looping, muted logo video in a glowing frame, with a still logo card
// while its frames are decoded apart and when the video cannot be played.
class LogoRevealVideoHero final : public AnimatedCanvas {
    Q_OBJECT
public:
    static constexpr qreal kAspect = 1.84;
    static constexpr qreal kAmbientSeconds = 3.5;
    static constexpr int kGlowMargin = 36;
    // The glow breathes slowly, in steps of under a pixel; the video brings its own frames.
    static constexpr int kGlowFrameMs = 66;
    static constexpr int kGlowSteps = 12;
    static inline const QString kVideoAsset = QStringLiteral("assets/logo_reveal.mp4");
    static constexpr int kVideoStartDelayMs = 150;   // after the hero's first paint
    // A pass of the clip takes four seconds: a decoder still running long after is stopped.
    static constexpr int kDecodeDeadlineMs = 30000;

    LogoRevealVideoHero(bool active, bool large, QWidget *parent = nullptr);
    ~LogoRevealVideoHero() override;

    bool isActive() const { return _active; }
    void setActive(bool active);
    bool isReady() const { return _ready; }
    bool isMuted() const { return _muted; }
    bool isFailed() const { return _failed; }
    bool isPlaying() const;
    // Whether a frame of the video has arrived to be shown.
    bool hasPicture() const { return _frameArrived || !_picture.isNull(); }
    // Whether the clip plays from the frames kept from its one decoded pass, the player gone.
    bool isLoopingFromMemory() const { return _clip.isClosed(); }
    bool hasPlayer() const;
    const LoopedClip &loopedClip() const { return _clip; }
    // The kept frame on screen, -1 before the loop shows one.
    int shownLoopFrame() const { return _loopIndex; }
    // The frame's width for the window it stands in (340; large 440, or 490 above 1200).
    int frameWidth() const;
    QSizeF frameSize() const;
    QRectF frameRect() const;
    QRectF soundBadgeRect() const;
    QString soundBadgeText() const { return _muted ? QStringLiteral("UNMUTE") : QStringLiteral("AUDIO ON"); }

    void _initVideo();
    void _togglePlayPause();
    void _toggleMute();
    // The decoded pass has ended: its frames are kept and the player let go.
    void _endFirstPass();
    static qreal frameWidthFor(bool large, int windowWidth);

    // Where the video file is looked for; tests point it elsewhere (empty restores it).
    static void setVideoPathForTesting(const QString &path);
    // Whether the pass is decoded by a child into the user's cache folder and looped from
    // there, so that no run of the studio needs a player. Off unless the app turns it on.
    static void setKeepsFramesOnDisk(bool keeps);
    // Whether this hero's frames came from the cache folder.
    bool loopedFromDisk() const { return _fromDisk; }
    // Whether a child decodes the pass this hero waits for, its poster shown meanwhile.
    bool isDecodingApart() const { return _decoder != nullptr; }
    // The program started to decode a pass (empty: this one) and how long it may take.
    static void setFrameDecoderForTesting(const QString &program, int deadlineMs = kDecodeDeadlineMs);

    QSize sizeHint() const override;
    // The font of the badges over the video.
    static QFont badgeFont();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void advanceFrame() override;

private:
    void fail(const QString &error);
    // Where the breathing glow reaches beyond the frame (its corners included).
    QRegion glowRegion() const;
    int glowStep() const;
    void paintFrame(QPainter &p, const QRectF &frame) const;
    // Converts the video's latest frame, when one came since the last paint, and keeps it.
    void takeFreshFrame();
    // What the overlay shows, taken from the hero on its thread: a worker paints the first one.
    struct OverlayLook {
        QRectF frame;
        QRectF soundBadge;
        QString soundText;
        QFont badgeFont;
        bool poster = false;
        bool ready = false;
        bool playing = false;
        bool muted = true;
    };
    OverlayLook overlayLook() const;
    QString overlayKey() const;
    static void paintOverlay(QPainter &p, const OverlayLook &look);
    // The halos at their faintest and smallest (0) or brightest and widest (1).
    static void paintHalos(QPainter &p, const QRectF &frame, int extreme, bool failed);
    static void paintBacking(QPainter &p, const QRectF &frame);
    QString glowKey() const;
    // The painting of one extreme of the glow with the backing, holding the values it needs.
    std::function<QImage()> glowPainter(int extreme) const;
    // The logo card stands in for the clip while it is decoded apart, or when it cannot be.
    bool showsPoster() const { return _failed || _decoder != nullptr; }
    // The size the kept frames are made at: the frame's, in pixels.
    QSize shownSize() const;
    // Loops the frames kept on disk for that size, when there are.
    bool loadKeptFrames(QSize shown);
    // Starts a child that decodes a pass into the kept-frames file; the loop starts from it when
    // the child ends well.
    void decodeApart(const QString &path, QSize shown);
    // Keeps the picture just converted for the loop, at the size it is shown.
    void keepFrame();
    void releasePlayer();
    void advanceLoop();
    void setPlaying(bool playing);

    bool _active;
    bool _large;
    bool _ready = false;
    bool _muted = true;
    bool _failed = false;
    bool _initStarted = false;
    bool _initQueued = false;   // waits for the first paint
    bool _pausedByHide = false;   // playing when the view was hidden: plays again when shown
    QProcess *_decoder = nullptr;   // a child of the hero, gone with it
    QPointer<media::Player> _controller;
    QPointer<media::VideoSink> _sink;   // holds the latest video frame, converted to _picture when painted
    bool _frameArrived = false;
    bool _frameFresh = false;
    QImage _picture;
    LoopedClip _clip;
    QSize _nativeSize;          // the video's own size, kept when the player goes
    bool _loopPlaying = false;
    qint64 _loopPositionMs = 0;
    int _loopIndex = -1;
    QElapsedTimer _loopTick;    // since the loop last moved; invalid while it stands still
    PaintedBox *_overlay = nullptr;
    QPixmap _overlayPicture;   // the overlay painted once per size and state
    QString _overlayKey;
    // The overlay of the first frame is painted beside the layout of the window's views.
    PaintedAhead _firstOverlay;
    // The two extremes of the halos, with the shadow and backing, painted once per size (the
    // bright one from the first step that shows it).
    QPixmap _glowLow;
    QPixmap _glowHigh;
    QString _glowKey;
    // The faint glow of the first frame is painted beside the layout of the window's views.
    PaintedAhead _firstGlow;
    bool _fromDisk = false;
    int _glowStepShown = -1;
};
