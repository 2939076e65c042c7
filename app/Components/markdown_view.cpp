/*
 * Shows Markdown as a column of separate text widgets, so that a changed text re-renders only the
 * parts that differ. setMarkdown() splits the text into blocks, compares them by position with
 * those already shown and gives new content to the TextBlocks that changed. Each TextBlock owns a
 * QTextDocument, measures it once unwrapped and answers the layout's height queries from that or
 * from a small cache. Measuring and painting share the one document, so both set its width first.
 */
#include "Components/markdown_view.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

MarkdownView::MarkdownView(QColor accent, bool selectable, QWidget *parent)
    : QWidget(parent)
    , _accent(accent)
    , _selectable(selectable)
{
    setObjectName(u"markdownView"_s);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(8);
}

// Splits at blank lines and around code fences. "a", a blank line, then a fence holding x, a blank
// line and y gives two blocks, because blank lines inside a fence do not split.
QStringList MarkdownView::splitBlocks(const QString &text)
{
    QStringList blocks;
    QString current;
    bool inFence = false;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(u"```"_s)) {
            // Prose directly above an opening fence is closed off first, so a code block starts
            // with its fence line.
            if (!inFence && !current.trimmed().isEmpty()) {
                blocks << current;
                current.clear();
            }
            current += (current.isEmpty() ? QString() : u"\n"_s) + line;
            if (inFence) {
                blocks << current;
                current.clear();
            }
            inFence = !inFence;
            continue;
        }
        if (!inFence && line.trimmed().isEmpty()) {
            // Several blank lines in a row add no empty blocks.
            if (!current.trimmed().isEmpty())
                blocks << current;
            current.clear();
            continue;
        }
        current += (current.isEmpty() ? QString() : u"\n"_s) + line;
    }
    // A fence that was never closed still comes out as the last block, which keeps text that is
    // still arriving visible.
    if (!current.trimmed().isEmpty())
        blocks << current;
    return blocks;
}

namespace {

// Code spans come out of the Markdown reader in a fixed-pitch face; a look recolours them and
// spaces the paragraphs.
void restyle(QTextDocument &doc, const MarkdownLook &look)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (look.lineHeight) {
            QTextCursor cursor(block);
            QTextBlockFormat format = block.blockFormat();
            // Proportional height is a percentage, so a factor of 1.5 becomes 150.
            format.setLineHeight(*look.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
            cursor.setBlockFormat(format);
        }
        if (!look.inlineCodeFont)
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The fixed-pitch flag is the only mark by which code spans are recognised here.
            if (!fragment.isValid() || !fragment.charFormat().fontFixedPitch())
                continue;
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format = fragment.charFormat();
            format.setFont(*look.inlineCodeFont);
            format.setForeground(look.inlineCodeColor);
            format.setBackground(look.inlineCodeBackground);
            cursor.setCharFormat(format);
        }
    }
}

} // namespace

TextBlock::TextBlock(QWidget *parent)
    : QWidget(parent)
    , _doc(new QTextDocument)
{
    setObjectName(u"textBlock"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth(), and wrapped text would get the
    // height of its unwrapped form.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _doc->setDocumentMargin(0);
}

TextBlock::~TextBlock()
{
    // The document is created without a parent, so this class has to delete it.
    delete _doc;
}

QString TextBlock::shownText() const
{
    return _doc->toPlainText();
}

void TextBlock::setContent(const QString &text, bool markdown, const QFont &font, const QColor &color,
                           std::optional<QColor> background)
{
    _text = text;
    _color = color;
    _background = background;
    _padding = background ? 8 : 0;
    // A new document has no layout yet: the text goes in without the old layout being updated
    // at each piece the parser adds, and is laid out once below.
    auto *doc = new QTextDocument;
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    if (markdown) {
        // Tags typed into a brand name or a message are text, never markup.
        doc->setMarkdown(text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                               | QTextDocument::MarkdownNoHTML));
        if (_look)
            restyle(*doc, *_look);
    } else
        doc->setPlainText(text);
    delete _doc;
    _doc = doc;
    // A width of -1 turns wrapping off. The ideal width and height measured now are the reference
    // for every later size question.
    _doc->setTextWidth(-1);
    _ideal = int(std::ceil(_doc->idealWidth()));
    _unwrappedHeight = int(std::ceil(_doc->size().height()));
    _docWidth = -1;
    // The cached heights belong to the old text and padding.
    _heights.clear();
    setAccessibleName(text.left(200));
    updateGeometry();
    update();
}

void TextBlock::setDocWidth(int inner) const
{
    // All widths that fit the unwrapped text map to -1, so resizing above the ideal width causes
    // no new layout.
    const int target = inner >= _ideal ? -1 : std::max(1, inner);
    if (target == _docWidth)
        return;
    _docWidth = target;
    _doc->setTextWidth(target);
}

int TextBlock::heightForWidth(int width) const
{
    const int inner = width - 2 * _padding;
    // The common case for short text, answered without touching the document. With an ideal width
    // of 300 and a padding of 8, any width from 316 up ends here.
    if (inner >= _ideal)
        return _unwrappedHeight + 2 * _padding;
    for (const auto &[w, h] : _heights) {
        if (w == width)
            return h;
    }
    setDocWidth(inner);
    const int height = int(std::ceil(_doc->size().height())) + 2 * _padding;
    // Newest first, at most six entries: layouts tend to ask for the same few widths repeatedly,
    // and each miss costs a full text layout.
    _heights.prepend({width, height});
    if (_heights.size() > 6)
        _heights.removeLast();
    return height;
}

QSize TextBlock::sizeHint() const
{
    // The extra pixel leaves some slack, so the text does not wrap at its own preferred width.
    return QSize(_ideal + 2 * _padding + 1, _unwrappedHeight + 2 * _padding);
}

QSize TextBlock::minimumSizeHint() const
{
    return QSize(std::min(60, sizeHint().width()), QFontMetrics(_doc->defaultFont()).height());
}

void TextBlock::paintEvent(QPaintEvent *event)
{
    // A height query may have left the document laid out for another width, so the real one is set
    // again before drawing.
    setDocWidth(width() - 2 * _padding);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_background) {
        const AppColors c = AppThemeContext::colors(this);
        p.setPen(QPen(c.cardBorder, 1));
        p.setBrush(*_background);
        // The half-pixel inset puts the one-pixel border on pixel centres and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    p.translate(_padding, _padding);
    QAbstractTextDocumentLayout::PaintContext context;
    // Only the lines in the exposed part are drawn.
    context.clip = QRectF(event->rect()).translated(-_padding, -_padding);
    context.palette = palette();
    context.palette.setColor(QPalette::Text, _color);
    _doc->documentLayout()->draw(&p, context);
}

QWidget *MarkdownView::makeBlock(const QString &)
{
    auto *block = new TextBlock(this);
    block->setLook(_look);
    return block;
}

void MarkdownView::setMarkdown(const QString &text)
{
    // Reset before the early return, so an unchanged text reports zero rendered blocks.
    _lastRendered = 0;
    if (text == _text)
        return;
    _text = text;
    const QStringList blocks = splitBlocks(text);
    // _views and _blocks are parallel lists and have to shrink and grow together.
    while (_views.size() > blocks.size()) {
        QWidget *view = _views.takeLast();
        _layout->removeWidget(view);
        delete view;
        _blocks.removeLast();
    }
    const AppColors c = AppThemeContext::colors(this);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // When text is appended, earlier blocks still match and are skipped: going from A, B to A,
        // B, C renders only C. A block inserted at the front shifts the rest, so those are
        // rendered again.
        if (i < _blocks.size() && _blocks[i] == blocks[i])
            continue;
        if (i >= _views.size()) {
            _views << makeBlock(blocks[i]);
            _layout->addWidget(_views.last());
            _blocks << QString();
        }
        // The cast is unchecked, so makeBlock() has to return a TextBlock.
        auto *view = static_cast<TextBlock *>(_views[i]);
        const QString &block = blocks[i];
        if (block.startsWith(u"```"_s)) {
            // Code stands on the surface colour in a monospace face, as written.
            QString code = block.section(u'\n', 1);
            // The opening fence line, with any language name, is already dropped. The closing
            // fence is removed only if present, since the last block may still be open.
            if (code.endsWith(u"```"_s))
                code.chop(3);
            view->setContent(code.trimmed(), false, AppTypography::mono().font(), c.textPrimary, c.surface);
        } else {
            view->setContent(block, true, AppTypography::bodyMd().font(), c.textPrimary);
        }
        _blocks[i] = block;
        ++_lastRendered;
    }
}
