#include "Chat/chat_widgets.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/frame_ticker.h"
#include "UI/icon_view.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace chat_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    style::addClass(l, classes);
    return l;
}

QLabel *colouredLabel(const QString &text, const QString &classes, const QColor &color, QWidget *parent, bool bold)
{
    auto *l = label(text, classes, parent);
    l->setStyleSheet(u"color: %1;%2"_s.arg(color.name(QColor::HexArgb), bold ? u" font-weight: 700;"_s : QString()));
    return l;
}

QWidget *chip(const QString &text, int maxWidth, QWidget *parent)
{
    auto *frame = new TintFrame(std::nullopt, 0, 0, 8, parent);
    frame->setObjectName(u"chatChip"_s);
    frame->setAccessibleName(text);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 3, 8, 3);
    auto *l = new QLabel(frame);
    l->setTextFormat(Qt::PlainText);
    style::addClass(l, u"caption-medium text-secondary"_s);
    // One line, cut with an ellipsis at the chip's widest.
    const QString shown = maxWidth > 0 ? l->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 16) : text;
    l->setText(shown);
    l->setToolTip(shown == text ? QString() : text);
    row->addWidget(l);
    return frame;
}

QWidget *statusPill(const QString &text, const QColor &color, AppIcon icon, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(u"chatStatusPill"_s);
    w->setAccessibleName(text);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(6);
    auto *view = new IconView(icon, ColorRole::textPrimary, 16, w);
    view->setFixedColor(color);
    row->addWidget(view, 0, Qt::AlignTop);
    auto *l = colouredLabel(text, u"body-sm-medium"_s, color, w);
    l->setWordWrap(true);
    row->addWidget(l, 1);
    return w;
}

} // namespace chat_ui

TintFrame::TintFrame(std::optional<QColor> color, double fill, double border, int radius, QWidget *parent)
    : QFrame(parent)
    , _color(color)
    , _fill(fill)
    , _border(border)
    , _radius(radius)
{
}

void TintFrame::setTint(std::optional<QColor> color, double fill, double border)
{
    _color = color;
    _fill = fill;
    _border = border;
    update();
}

void TintFrame::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TintFrame::setBackgroundOverride(std::optional<QColor> fill, std::optional<QColor> border)
{
    _fillOverride = fill;
    _borderOverride = border;
    update();
}

void TintFrame::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = _color ? withOpacity(*_color, _fill) : c.card;
    QColor border = _color ? withOpacity(*_color, _border) : c.cardBorder;
    if (_fillOverride)
        fill = *_fillOverride;
    if (_borderOverride)
        border = *_borderOverride;
    p.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, _radius, _radius);
}

void TintFrame::mousePressEvent(QMouseEvent *event)
{
    if (_onTap)
        event->accept();
    else
        QFrame::mousePressEvent(event);
}

void TintFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto tap = _onTap;
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

AssistantMark::AssistantMark(QColor color, int size, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _size(size)
{
    setObjectName(u"assistantMark"_s);
    setFixedSize(size, size);
}

void AssistantMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, _color);
    g.setColorAt(1, _color.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, _size * 0.28, _size * 0.28);
    // A swirl: two arcs turning around the centre.
    const qreal s = _size * 0.58;
    const QRectF inner(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    p.setPen(QPen(Qt::white, std::max(1.5, _size / 14.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(inner, 30 * 16, 240 * 16);
    p.drawArc(inner.adjusted(s * 0.22, s * 0.22, -s * 0.22, -s * 0.22), 210 * 16, 240 * 16);
}

TypingIndicator::TypingIndicator(QColor color, QWidget *parent)
    : QWidget(parent)
    , _color(color)
    , _startMs(QDateTime::currentMSecsSinceEpoch())
{
    setObjectName(u"typingIndicator"_s);
    setFixedSize(sizeHint());
    FrameTicker::instance().subscribe(this, [this](qint64) { update(); });
}

double TypingIndicator::dotScale(int i, double v)
{
    const double phase = std::fmod(v + 0.2 * i, 1.0);
    const double d = std::abs(phase - 0.5);
    const double t = std::clamp(1.0 - 2.0 * d, 0.0, 1.0);
    return 0.6 + 0.4 * t;
}

void TypingIndicator::paintEvent(QPaintEvent *)
{
    constexpr int kCycleMs = 900;
    const double v = double((QDateTime::currentMSecsSinceEpoch() - _startMs) % kCycleMs) / kCycleMs;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_color);
    for (int i = 0; i < 3; ++i) {
        const double r = 4 * dotScale(i, v);
        p.drawEllipse(QPointF(8 + i * 14, height() / 2.0), r, r);
    }
}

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

QStringList MarkdownView::splitBlocks(const QString &text)
{
    QStringList blocks;
    QString current;
    bool inFence = false;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(u"```"_s)) {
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
            if (!current.trimmed().isEmpty())
                blocks << current;
            current.clear();
            continue;
        }
        current += (current.isEmpty() ? QString() : u"\n"_s) + line;
    }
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
            format.setLineHeight(*look.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
            cursor.setBlockFormat(format);
        }
        if (!look.inlineCodeFont)
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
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
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _doc->setDocumentMargin(0);
}

TextBlock::~TextBlock()
{
    delete _doc;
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
        doc->setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
        if (_look)
            restyle(*doc, *_look);
    } else
        doc->setPlainText(text);
    delete _doc;
    _doc = doc;
    _doc->setTextWidth(-1);
    _ideal = int(std::ceil(_doc->idealWidth()));
    _unwrappedHeight = int(std::ceil(_doc->size().height()));
    _docWidth = -1;
    _heights.clear();
    setAccessibleName(text.left(200));
    updateGeometry();
    update();
}

void TextBlock::setDocWidth(int inner) const
{
    const int target = inner >= _ideal ? -1 : std::max(1, inner);
    if (target == _docWidth)
        return;
    _docWidth = target;
    _doc->setTextWidth(target);
}

int TextBlock::heightForWidth(int width) const
{
    const int inner = width - 2 * _padding;
    if (inner >= _ideal)
        return _unwrappedHeight + 2 * _padding;
    for (const auto &[w, h] : _heights) {
        if (w == width)
            return h;
    }
    setDocWidth(inner);
    const int height = int(std::ceil(_doc->size().height())) + 2 * _padding;
    _heights.prepend({width, height});
    if (_heights.size() > 6)
        _heights.removeLast();
    return height;
}

QSize TextBlock::sizeHint() const
{
    return QSize(_ideal + 2 * _padding + 1, _unwrappedHeight + 2 * _padding);
}

QSize TextBlock::minimumSizeHint() const
{
    return QSize(std::min(60, sizeHint().width()), QFontMetrics(_doc->defaultFont()).height());
}

void TextBlock::paintEvent(QPaintEvent *event)
{
    setDocWidth(width() - 2 * _padding);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_background) {
        const AppColors c = AppThemeContext::colors(this);
        p.setPen(QPen(c.cardBorder, 1));
        p.setBrush(*_background);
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
    _lastRendered = 0;
    if (text == _text)
        return;
    _text = text;
    const QStringList blocks = splitBlocks(text);
    while (_views.size() > blocks.size()) {
        QWidget *view = _views.takeLast();
        _layout->removeWidget(view);
        delete view;
        _blocks.removeLast();
    }
    const AppColors c = AppThemeContext::colors(this);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i < _blocks.size() && _blocks[i] == blocks[i])
            continue;
        if (i >= _views.size()) {
            _views << makeBlock(blocks[i]);
            _layout->addWidget(_views.last());
            _blocks << QString();
        }
        auto *view = static_cast<TextBlock *>(_views[i]);
        const QString &block = blocks[i];
        if (block.startsWith(u"```"_s)) {
            // Code stands on the surface colour in a monospace face, as written.
            QString code = block.section(u'\n', 1);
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
