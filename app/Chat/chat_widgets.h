#pragma once

#include "Components/markdown_view.h"
#include "UI/icons.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// Small pieces every surface of the chat shares.
namespace chat_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr);
// A label in a fixed colour (the accent, a status colour).
QLabel *colouredLabel(const QString &text, const QString &classes, const QColor &color, QWidget *parent = nullptr,
                      bool bold = false);
// One line cut with an ellipsis, at most maxWidth wide when given, in a small outlined chip.
QWidget *chip(const QString &text, int maxWidth = 0, QWidget *parent = nullptr);
// The icon and a wrapping text in one colour.
QWidget *statusPill(const QString &text, const QColor &color, AppIcon icon, QWidget *parent = nullptr);

} // namespace chat_ui

// A rounded panel filled with a tint of a colour and outlined with another; with no colour
// it takes the card colours of the theme.
class TintFrame : public QFrame {
    Q_OBJECT
public:
    TintFrame(std::optional<QColor> color, double fill, double border, int radius, QWidget *parent = nullptr);
    void setTint(std::optional<QColor> color, double fill, double border);
    // Runs on a left click inside the frame; gives it a pointing cursor.
    void setOnTap(std::function<void()> onTap);
    void setBackgroundOverride(std::optional<QColor> fill, std::optional<QColor> border = std::nullopt);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<QColor> _color;
    double _fill;
    double _border;
    int _radius;
    std::optional<QColor> _fillOverride;
    std::optional<QColor> _borderOverride;
    std::function<void()> _onTap;
};

// The assistant's mark: a rounded square with a gradient of its colour and a white swirl.
class AssistantMark final : public QWidget {
    Q_OBJECT
public:
    AssistantMark(QColor color, int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    int _size;
};

// Three dots that swell in turn, one cycle every 900 ms.
class TypingIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit TypingIndicator(QColor color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 16); }
    // The scale of dot i at animation value v (0..1).
    static double dotScale(int i, double v);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    qint64 _startMs;
};
