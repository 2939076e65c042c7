#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

class QVBoxLayout;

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
    // The text as laid out, without its marks.
    QString shownText() const;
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
