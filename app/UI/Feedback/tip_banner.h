#pragma once

#include <QStringList>
#include <QWidget>

class QTimer;
class QVariantAnimation;

// Short tips shown one at a time on a generation screen, moving to the next every 10 seconds
// (not while the pointer rests on it); nothing at all when there are no tips.
class TipBanner final : public QWidget {
    Q_OBJECT
public:
    explicit TipBanner(QStringList tips, QWidget *parent = nullptr);

    // The rotation interval; tests shorten it.
    static int rotationIntervalMs;
    static constexpr int kCrossFadeMs = 400;

    int currentIndex() const { return _index; }
    QString currentTip() const;
    bool isHovered() const { return _hovered; }
    bool isRotating() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void tick();
    int textWidth(int width) const;

    QStringList _tips;
    int _index = 0;
    int _previous = -1;
    bool _hovered = false;
    qreal _mix = 1.0;   // 0: the previous tip, 1: the current one
    QTimer *_timer = nullptr;
    QVariantAnimation *_fade = nullptr;
};
