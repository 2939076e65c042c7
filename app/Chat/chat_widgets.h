#pragma once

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

// How a Markdown text restyles its code spans and paragraphs (a screen other than the chat
// shows instructions with its own accent).
struct MarkdownLook {
    std::optional<QFont> inlineCodeFont;
    QColor inlineCodeColor;
    QColor inlineCodeBackground;
    std::optional<qreal> lineHeight;   // a factor of the font's line spacing
};

// Wrapped text (plain or Markdown) that lays itself out once per width: a long conversation
// is laid out again often, and a label would lay every message out anew each time.
class TextBlock final : public QWidget {
    Q_OBJECT
public:
    explicit TextBlock(QWidget *parent = nullptr);
    ~TextBlock() override;
    void setContent(const QString &text, bool markdown, const QFont &font, const QColor &color,
                    std::optional<QColor> background = std::nullopt);
    // Applies to the Markdown of the next setContent.
    void setLook(std::optional<MarkdownLook> look) { _look = std::move(look); }
    QString text() const { return _text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Lays the document out for a text width; a width that fits the longest line needs none.
    void setDocWidth(int inner) const;
    class QTextDocument *_doc;
    std::optional<MarkdownLook> _look;
    QString _text;
    QColor _color;
    std::optional<QColor> _background;
    int _padding = 0;
    int _ideal = 0;
    int _unwrappedHeight = 0;
    mutable int _docWidth = -1;
    mutable QList<std::pair<int, int>> _heights;   // a few recent widths and their heights
};

// Markdown text that can grow while a reply streams: the text is kept as top-level blocks
// (paragraphs, lists, headings, fenced code) and only the blocks that changed are rendered
// again, so each update costs about one block, whatever the length of the reply.
class MarkdownView final : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownView(QColor accent, bool selectable = false, QWidget *parent = nullptr);
    void setMarkdown(const QString &text);
    const QString &markdown() const { return _text; }
    // Set before the text; blocks already shown keep their look.
    void setLook(MarkdownLook look) { _look = std::move(look); }
    // The blocks the text is cut into (a fence keeps its blank lines).
    static QStringList splitBlocks(const QString &text);
    int renderedBlockCount() const { return _blocks.size(); }
    // How many blocks the last setMarkdown had to render again.
    int lastRenderedBlocks() const { return _lastRendered; }

private:
    QWidget *makeBlock(const QString &block);
    QColor _accent;
    bool _selectable;
    std::optional<MarkdownLook> _look;
    QString _text;
    QStringList _blocks;
    QList<QWidget *> _views;
    QVBoxLayout *_layout = nullptr;
    int _lastRendered = 0;
};
