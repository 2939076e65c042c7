#pragma once

#include "UI/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// Pieces of the three video tools (captions, music, voice-over).
namespace media_video {

// The width from which the video tools show their two-column desktop layout.
constexpr int kDesktopWidth = 800;

// The tile that picks a video: a prompt without one, the file's name with "Tap to change" and a
// check mark once one is picked. It takes taps at all times.
class VideoUploadTile final : public QFrame {
    Q_OBJECT
public:
    struct Texts {
        QString emptyTitle;
        QString emptyHint;
        QString changeHint;
        int height = 0;   // 0: as tall as its content wants
        int nameLines = 1;
    };
    VideoUploadTile(Texts texts, std::function<void()> onTap, QWidget *parent = nullptr);
    void setVideoName(const std::optional<QString> &name);
    void tap();
    QString shownName() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Texts _texts;
    std::function<void()> _onTap;
    QWidget *_empty = nullptr;
    QWidget *_picked = nullptr;
    QLabel *_name = nullptr;
};

// A round colour swatch; the selected one carries a check mark, an accent ring and a glow.
class ColourSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    ColourSwatch(QColor colour, qreal glowOpacity, QWidget *parent = nullptr);
    QColor colour() const { return _colour; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
    qreal _glow;
    bool _selected = false;
};

// A small chip with an icon in the accent colour and a label; the whole chip takes the tap.
class ResultChip final : public QFrame {
    Q_OBJECT
public:
    ResultChip(AppIcon icon, const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
    QString label() const { return _label; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _label;
    std::function<void()> _onTap;
};

// A page body that shows a left column and a fixed-width right column side by side from
// kDesktopWidth on, and one scrolling column below it. Blocks marked desktop-only are hidden in
// the single column.
class AdaptiveToolLayout final : public QWidget {
    Q_OBJECT
public:
    AdaptiveToolLayout(QList<QWidget *> left, QList<QWidget *> right, int rightWidth,
                       QList<QWidget *> desktopOnly = {}, QWidget *parent = nullptr);
    bool isDesktop() const { return _desktop; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool desktop);

    QList<QPointer<QWidget>> _left, _right, _desktopOnly;
    int _rightWidth;
    bool _desktop = false;
    bool _arranged = false;
    QWidget *_leftColumn = nullptr;
    QWidget *_rightColumn = nullptr;
    QScrollArea *_leftScroll = nullptr;
    QScrollArea *_rightScroll = nullptr;
};

// Opens a web link (http or https with a host) with the system's handler; other links are refused.
bool openLink(const QString &link);

// A number in its shortest decimal form that reads back the same, a whole one with ".0".
QString decimalText(double value);

} // namespace media_video
