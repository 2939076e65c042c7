#pragma once

#include "UI/frame_ticker.h"
#include "UI/icon_view.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QColor;
class QLabel;
class QVariantAnimation;
class QTimer;
class QHBoxLayout;
enum class AppIcon;

namespace auth_showcase {
// True while animations are to stand still (the studio's reduced-motion switch).
bool _reduceMotion(const QWidget *context = nullptr);
// The colour at that opacity (0..1); the showcase and the controls paint their glows with it.
QColor alpha(QColor color, qreal opacity);
} // namespace auth_showcase

// The slowly moving colour background behind the authentication pages; takes no input. Its
// discs move a few pixels a second, so it steps five times a second, only while shown.
class AuthAurora final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCycleMs = 24'000;
    static constexpr int kStepMs = 250;
    static constexpr int kSteps = kCycleMs / kStepMs;
    static constexpr double kStillValue = 0.18;

    explicit AuthAurora(QWidget *parent = nullptr);
    ~AuthAurora() override;
    double phase() const { return _phase; }
    bool isRunning() const;
    // Re-reads reduced motion: stops at the still value, or starts repeating again.
    void refreshMotion();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void start();
    void stop();
    void step(qint64 nowMs);
    FramePacer _pacer{kStepMs};
    qint64 _startedAt = 0;   // the ticker's time at phase 0
    double _phase = 0;
    QPixmap _picture;         // the discs, painted small and drawn stretched (they are soft)
    double _picturePhase = -1;
};

// A large two-line headline whose second line cycles through words.
class KineticHeadline final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWordMs = 2'400;
    static constexpr int kEnterMs = 320;

    KineticHeadline(QString lead, QStringList words, int fontSize, QWidget *parent = nullptr);
    int currentIndex() const { return _index; }
    QString currentWord() const { return _words.value(_index); }
    bool isTicking() const;
    void refreshMotion();
    // One tick with the time since the ticker started.
    void _tick(qint64 elapsedMs);
    // Tests shorten the interval between word changes.
    void setWordIntervalForTesting(int ms);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QSize sizeHint() const override;

private:
    QString _lead;
    QStringList _words;
    int _fontSize;
    int _index = 0;
    qint64 _lastChange = 0;
    qint64 _startedAt = 0;
    int _wordMs = kWordMs;
    double _enter = 1.0;
    QTimer *_ticker = nullptr;
    QVariantAnimation *_entrance = nullptr;
    FramePacer _entrancePacer;
};

struct ShowcaseFeature {
    AppIcon icon;
    QString title = {};
    QString description = {};
    std::optional<QString> tag = {};
};

// The features the showcase presents, in order.
const QList<ShowcaseFeature> &showcaseFeatures();

// A rotating presentation of the product's features: card, progress bar, chips.
class FeatureSpotlight final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFeatureMs = 4'200;

    explicit FeatureSpotlight(QList<ShowcaseFeature> features = showcaseFeatures(), QWidget *parent = nullptr);
    int currentIndex() const { return _index; }
    double progress() const;
    bool isProgressRunning() const;
    bool isHovered() const { return _hovered; }
    void refreshMotion();

    void _advance();
    void _select(int index);
    void _hover(bool hovered);
    void setFeatureDurationForTesting(int ms);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showCurrent();
    QList<ShowcaseFeature> _features;
    int _index = 0;
    bool _hovered = false;
    bool _pausedByHide = false;
    QVariantAnimation *_progress = nullptr;
    FramePacer _barPacer;
    QWidget *_card = nullptr;
    QWidget *_bar = nullptr;
    QLabel *_title = nullptr;
    QLabel *_description = nullptr;
    QLabel *_pill = nullptr;
    class IconView *_icon = nullptr;
    QList<QWidget *> _chips;
};
