#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QToolButton;
class QHBoxLayout;
enum class AppIcon;

// Pieces the long-form screens share.
namespace long_form_ui {

// The text a failure shows: its message with the first "Exception: " removed.
QString errorText(const std::exception_ptr &error);

QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr);
// A red error line, hidden while empty.
QLabel *errorLine(QWidget *parent = nullptr);
void setError(QLabel *line, const QString &text);

// A checkable chip in the accent look while checked.
QToolButton *chip(const QString &text, QWidget *parent = nullptr);

// Replaces the page that holds the context by a new one on its navigator.
void replacePage(QWidget *context, QWidget *page, const QString &routeName);
// Closes every page above the navigator's first one.
void popToFirst(QWidget *context);

// The text in at most `lines` lines of the width, the last ending in an ellipsis when cut.
QString clipToLines(const QString &text, const QFontMetrics &metrics, int width, int lines);

// The icon of a scene's visual type: a film for "hero", a person for "avatar", else a picture.
AppIcon iconForVisual(const QString &type);

} // namespace long_form_ui

// Plain text in at most a number of lines of its width, the last cut with an ellipsis; it
// keeps the height of those lines, so a list row never overlaps its neighbour.
class ClippedLabel final : public QLabel {
    Q_OBJECT
public:
    ClippedLabel(QString text, int lines, QWidget *parent = nullptr);
    const QString &fullText() const { return _full; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _full;
    int _lines;
};

// A row of equal thin bars, those before the current step in the accent colour.
class StepProgress final : public QWidget {
    Q_OBJECT
public:
    explicit StepProgress(QWidget *parent = nullptr);
    void setSteps(int current, int count);
    int current() const { return _current; }
    int count() const { return _count; }
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _current = 0;
    int _count = 0;
};

// A ring filled to a fraction with a text in its middle; spins without a value.
class ProgressRing final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QWidget *parent = nullptr);
    // A fraction from 0 to 1, or a negative value to spin.
    void setValue(double fraction, const QString &text);
    double value() const { return _fraction; }
    QString text() const { return _text; }
    bool spinning() const { return _fraction < 0; }
    QSize sizeHint() const override { return {132, 132}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    double _fraction = 0;
    QString _text;
    int _spinTimer = 0;
    int _phase = 0;
};
