#pragma once

#include <QFrame>
#include <QJsonObject>
#include <QString>

class CoverPicture;
class ElidedLabel;
class QColor;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace storyboard {

// The text form of a scene key, empty when the key is absent or null.
QString textOf(const QJsonObject &scene, const QString &key);
// The colour with that alpha (0..255) as #AARRGGBB, for a style sheet.
QString rgba(const QColor &c, int alpha);
// A scene's id: its "scene_id", else its one-based position.
int sceneIdOf(const QJsonObject &scene, int index);
// A scene's playing time in seconds: its "duration_seconds", else 4.
double secondsOf(const QJsonObject &scene);
// Ticks of 100 ms for a scene of that many seconds (halves away from zero).
int tickCount(double seconds);

// One scene of the storyboard canvas. The page keeps the cards and tells each one only what
// changed: its scene, whether it plays, whether it is being regenerated.
class SceneCard final : public QFrame {
    Q_OBJECT
public:
    SceneCard(const QJsonObject &scene, int index, QWidget *parent = nullptr);

    void setScene(const QJsonObject &scene);
    void setPlaying(bool playing);
    void setRegenerating(bool regenerating);
    bool isPlaying() const { return _playing; }
    bool isRegenerating() const { return _regenerating; }
    int index() const { return _index; }

Q_SIGNALS:
    void regenerateRequested(int index);
    void editRequested(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateBorder();
    void placeOverlays();

    int _index;
    bool _playing = false;
    bool _regenerating = false;
    ElidedLabel *_role = nullptr;
    QLabel *_timing = nullptr;
    QWidget *_imageArea = nullptr;
    CoverPicture *_keyframe = nullptr;
    QLabel *_caption = nullptr;
    QLabel *_transition = nullptr;
    QWidget *_busyCover = nullptr;
    QLabel *_narration = nullptr;
    QLabel *_prompt = nullptr;
    QPushButton *_regen = nullptr;
    QToolButton *_edit = nullptr;
};

// The bar above the scenes while the sequence plays: the scene's thumbnail, beat, timing,
// narration and progress.
class SequencePreviewBar final : public QFrame {
    Q_OBJECT
public:
    explicit SequencePreviewBar(QWidget *parent = nullptr);
    // The scene at that position; a scene of none empties the bar.
    void setScene(const QJsonObject *scene, int index);
    void setProgress(double progress);
    int progressPermille() const;
    // Slides in from a fifth of its height above.
    void slideIn();

private:
    CoverPicture *_thumbnail = nullptr;
    QLabel *_title = nullptr;
    QLabel *_timing = nullptr;
    QLabel *_narration = nullptr;
    QProgressBar *_progress = nullptr;
};

} // namespace storyboard
