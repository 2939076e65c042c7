#pragma once

#include "UI/icons.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QLabel;
class QVBoxLayout;

// Small pieces that every media tool screen shares.
namespace media_widgets {

// A label carrying style classes.
QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr, bool wrap = true);

// A heading followed on the same line by a one-pixel rule fading out to the right.
class SectionLabel final : public QWidget {
    Q_OBJECT
public:
    explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
};

// "How it works": one row per step, an icon in a round tinted badge, a thin line joining each
// badge but the last to the next.
class HowItWorksCard final : public QFrame {
    Q_OBJECT
public:
    using Step = std::pair<AppIcon, QString>;
    explicit HowItWorksCard(const QList<Step> &steps, QWidget *parent = nullptr);
    int connectorCount() const { return _connectors; }

private:
    int _connectors = 0;
};

// A full-width strip tinted with the error colour: icon and text in the error colour.
class ErrorBanner final : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_text = nullptr;
};

// The painted placeholder frame of a video: a dark grid with a play symbol in the middle.
class VideoGridPainter final : public QWidget {
    Q_OBJECT
public:
    explicit VideoGridPainter(QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A scroll area for a page body whose content is as wide as the viewport.
QWidget *scrollingColumn(QWidget *content, QWidget *parent = nullptr);

// How much of a widget revealInScroll brings into view.
enum class Reveal {
    top,     // its top, at the top of the window
    whole,   // all of it where it fits, else its top at the top: a result is read from its title down
};

// Scrolls the page body that holds the widget down until the widget is in view, once the body
// has laid it out: a result that appears below the fold is otherwise easy to miss.
void revealInScroll(QWidget *widget, Reveal how = Reveal::top);

} // namespace media_widgets
