#pragma once

#include <QFrame>

// A card that acts as one button: its layout sizes it like any frame, a press anywhere on it
// (or Space / Enter while focused) emits clicked().
class ClickableCard final : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(QWidget *parent = nullptr);
    // Presses the card as the user would.
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool _hovered = false;
};
