#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// A first-impression score from 0 to 100 as a ring: a track circle and a value arc shaded by a
// sweep from the score colour at 55% to the full colour, the figure and a label in the middle.
// The value runs up from 0 over 900 ms with an ease-out curve when the ring is first shown.
class ProfileScoreRing final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 900;

    ProfileScoreRing(int score, int size, QString label, QWidget *parent = nullptr);

    // The colour of a score, before clamping: error below 55, warning below 80, else success.
    static QColor colorFor(int score);
    // The score held within 0..100.
    static int clamped(int score);
    // Paints the ring into a square of the given side; the arc only when progress is above 0.
    static void paintRing(QPainter &painter, qreal side, qreal progress, const QColor &color, const QColor &track);

    int score() const { return _score; }
    // The animated share of the ring (0..1) and the figure it shows now.
    qreal progress() const { return _progress; }
    int shownValue() const;
    bool isAnimating() const;
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int _score;
    int _size;
    QString _label;
    qreal _progress = 0;
    bool _started = false;
    QVariantAnimation *_animation = nullptr;
};
