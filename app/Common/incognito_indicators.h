#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVariantAnimation;

// The strip at the top of screens that record prompts while incognito mode is on; it takes no
// space while the mode is off.
class IncognitoActiveBanner final : public QWidget {
    Q_OBJECT
public:
    explicit IncognitoActiveBanner(QWidget *parent = nullptr);
    QPushButton *turnOffButton() const { return _turnOff; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    QPushButton *_turnOff = nullptr;
};

// The chip that shows and flips incognito mode.
class IncognitoToggleChip final : public QWidget {
    Q_OBJECT
public:
    explicit IncognitoToggleChip(QWidget *parent = nullptr);
    bool showsOn() const { return _on; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void sync();
    void toggle();
    bool _on = false;
    qreal _mix = 0.0;   // 0: off look, 1: on look
    QVariantAnimation *_fade = nullptr;
};
