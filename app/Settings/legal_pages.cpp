/*
 * Shows the legal documents: a hub page with one tile for each, and a document page that a tile
 * opens with its title and body. The document page hands the Markdown to a text view, which
 * imports it through legal_markdown::render(), restyles blocks, character runs and tables in the
 * theme's colours, and paints quote boxes and rules itself. Those colours are stored in the
 * document's formats, so a theme change runs the whole rendering again. Activated links come back
 * to the page, which checks them before opening.
 */
#include "Settings/legal_pages.h"

#include "Components/clickable_card.h"
#include "Components/link_opener.h"
#include "Components/settings_page_parts.h"
#include "Settings/legal_documents.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"
#include "UI/Layout/page_frame.h"
#include "animations.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>
#include <QScrollBar>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kHubWidth = 640;
constexpr int kDocumentWidth = 700;
// Lies inside the column on both sides, so a full column of 700 leaves 668 for the text.
constexpr int kDocumentMargin = 16;
constexpr int kBodyInset = 16;   // the page body's space above and below
constexpr int kEntranceMs = 400;
constexpr qreal kEntranceSlide = 0.15;
constexpr qreal kLineHeightPercent = 165;
constexpr qreal kCellLineHeightPercent = 135;
constexpr int kQuoteInset = 16;
// Used twice, and both uses must agree: restyleBlock() reserves this space in the margins and
// paintEvent() draws the box that far beyond the text.
constexpr int kQuotePadding = 12;
constexpr qreal kQuoteRadius = 12;
constexpr int kCellPadding = 8;

// A missing property reads as 0, so ordinary blocks answer false; nested quotes have higher levels
// and count as well.
bool isQuote(const QTextBlockFormat &format)
{
    return format.intProperty(QTextFormat::BlockQuoteLevel) > 0;
}

// A stretch of text and its new format, noted by position. Positions stay right while formats are
// applied, since no text is added or removed.
struct CharRun {
    int position;
    int length;
    QTextCharFormat format;
};

// Works on a copy of the imported format and changes only what the theme decides, so italics and
// link targets survive. A heading of 0 means body text.
QTextCharFormat restyledChars(QTextCharFormat format, const AppColors &colors, int heading, bool header)
{
    if (heading > 0) {
        const TextStyle &style = heading == 1 ? AppTypography::titleLg()
            : heading == 2                    ? AppTypography::titleMd()
                                              : AppTypography::titleSm();
        // Only properties set in the style's font are taken over. The weight comes after it,
        // because the font may bring its own, and the relative size step is cleared so that it
        // cannot scale the style's size.
        format.setFont(style.font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setFontWeight(QFont::DemiBold);
        format.clearProperty(QTextFormat::FontSizeAdjustment);
    }
    if (header)
        format.setFontWeight(QFont::Bold);
    // Links are tested first, so a link in code type still looks like a link. Its weight is left
    // alone: the contact link stays bold.
    if (format.isAnchor()) {
        format.setForeground(colors.primary);
        format.setFontUnderline(true);
        format.setUnderlineColor(colors.primary);
    } else if (format.fontFixedPitch()) {
        format.setFont(AppTypography::mono().font(), QTextCharFormat::FontPropertiesSpecifiedOnly);
        format.setForeground(colors.textPrimary);
        QColor tint = colors.primary;
        tint.setAlphaF(0.12);
        format.setBackground(tint);
    } else {
        // Bold body text gets the stronger colour too, so lead-ins such as "Account information"
        // stand out from their paragraphs.
        const bool strong = heading > 0 || header || format.fontWeight() >= QFont::DemiBold;
        format.setForeground(strong ? colors.textPrimary : colors.textSecondary);
    }
    return format;
}

// Restyles one block in two steps: its own format first, then its character runs. The new block
// format is an altered copy, so the quote level stays readable for the neighbouring blocks.
void restyleBlock(QTextDocument &document, const QTextBlock &block, const AppColors &colors)
{
    QTextCursor at(block);
    QTextBlockFormat format = block.blockFormat();
    const int heading = format.headingLevel();
    const QTextTable *table = at.currentTable();
    // Row 0 is the header row of a Markdown table; outside a table this is false.
    const bool header = table && table->cellAt(block.position()).row() == 0;
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
        // Drawn by the view in the border colour rather than by the layout in the text colour.
        format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        // Marks the block for paintEvent(), which finds rules by this property. A view without
        // that painting would show no line here.
        format.setProperty(legal_markdown::kRuleProperty, true);
        format.setTopMargin(12);
        format.setBottomMargin(4);
    } else if (heading > 0) {
        format.setTopMargin(heading <= 2 ? 26 : 18);
        format.setBottomMargin(6);
    } else if (table) {
        format.setLineHeight(kCellLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        format.setTopMargin(0);
        format.setBottomMargin(0);
        if (header)
            format.setAlignment(Qt::AlignLeft);
    } else {
        format.setLineHeight(kLineHeightPercent, QTextBlockFormat::ProportionalHeight);
        // Paragraphs stand apart; the items of a list follow one another closely.
        format.setBottomMargin(block.textList() ? 2 : 10);
    }
    if (isQuote(format)) {
        // The quote's box is drawn around its blocks; the text keeps clear of the box's edge.
        format.setLeftMargin(kQuoteInset);
        format.setRightMargin(kQuoteInset);
        format.setIndent(0);
        // Only the outer blocks of a quote carry the box's space. The first gets 12 + 4 = 16
        // above; the box takes 12 of it and 4 stay free. The last gets 12 + 14 = 26 below, leaving
        // 14 free. Blocks between them are 6 apart.
        const bool first = !block.previous().isValid() || !isQuote(block.previous().blockFormat());
        const bool last = !block.next().isValid() || !isQuote(block.next().blockFormat());
        format.setTopMargin(first ? kQuotePadding + 4 : 0);
        format.setBottomMargin(last ? kQuotePadding + 14 : 6);
    }
    at.setBlockFormat(format);
    // The block has a character format of its own besides those of its runs; it applies to list
    // markers and to blocks without text.
    at.setBlockCharFormat(restyledChars(block.charFormat(), colors, heading, header));

    // Collected first: setting a run's format may merge it with its neighbours.
    std::vector<CharRun> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid())
            runs.push_back({fragment.position(), fragment.length(),
                            restyledChars(fragment.charFormat(), colors, heading, header)});
    }
    for (const CharRun &run : runs) {
        QTextCursor cursor(&document);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
}

// Descends through child frames, so a table nested in another frame is reached as well.
void restyleTables(QTextFrame *frame, const AppColors &colors)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderBrush(colors.cardBorder);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            // With collapsed borders and no cell spacing, neighbouring cells share one line
            // instead of showing two.
            format.setBorderCollapse(true);
            format.setCellSpacing(0);
            format.setCellPadding(kCellPadding);
            // Columns as wide as what they hold.
            format.clearColumnWidthConstraints();
            format.setWidth(QTextLength());
            format.setTopMargin(6);
            format.setBottomMargin(12);
            table->setFormat(format);
        }
        restyleTables(child, colors);
    }
}

// The document's one scrolling view. Its text column follows the page body's rule (the adaptive
// width of 700 between the breakpoint's gutters, 16 above and below) through the margins of the
// document's frame, so the scroll bar and the wheel work over the whole width. Quote boxes and
// rules are painted under the text.
class LegalMarkdownView final : public QTextBrowser {
public:
    explicit LegalMarkdownView(QWidget *parent = nullptr) : QTextBrowser(parent)
    {
        setObjectName(u"legalDocumentBody"_s);
        setFrameShape(QFrame::NoFrame);
        // With both switches off the browser does not follow links but still emits anchorClicked,
        // so each activated link reaches LegalDocumentPage::openLink() and its check.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setContextMenuPolicy(Qt::NoContextMenu);
        style::addClass(this, u"bare"_s);
        // The space around the text comes from the root frame's margins in placeColumn(); a
        // document margin would add to it.
        document()->setDocumentMargin(0);
    }

    // Serves the first filling and every later change of look. The scroll position is read before
    // the import replaces the content and set again once the column is placed; the scroll bar
    // limits it if the text has become shorter.
    void setMarkdownText(const QString &markdown, const AppColors &colors)
    {
        QPalette shown = palette();
        shown.setColor(QPalette::Text, colors.textSecondary);
        shown.setColor(QPalette::Link, colors.primary);
        setPalette(shown);
        document()->setDefaultFont(AppTypography::bodyMd().font());
        // A document opens at its top; a new look keeps the place the reader was at.
        const int at = _side < 0 ? 0 : verticalScrollBar()->value();
        legal_markdown::render(*document(), markdown, colors);
        setTextCursor(QTextCursor(document()));
        _quote = colors.primary;
        _quote.setAlphaF(0.08);
        _quoteBorder = colors.primary;
        _quoteBorder.setAlphaF(0.22);
        _rule = colors.cardBorder;
        // The import starts with a fresh root frame, so its margins are gone. Resetting the side
        // makes placeColumn() write them again even if the width has not changed.
        _side = -1;
        placeColumn();
        verticalScrollBar()->setValue(at);
        viewport()->update();
    }

    // Where the text column starts, from the left edge of the view.
    int columnLeft() const { return _side + kDocumentMargin; }

protected:
    // Places the column first, so that the browser's own layout for the new size already works
    // with the new margins.
    void resizeEvent(QResizeEvent *event) override
    {
        placeColumn();
        QTextBrowser::resizeEvent(event);
    }

    // The app's ways back belong to the page stack, not to the browser's own history.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Ignoring the event lets it travel on to the parent widgets.
        if (PageNavigator::isBackKey(event)) {
            event->ignore();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        // Block rectangles are in document coordinates; the shift by the scroll values lets them
        // be used as they are.
        p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        const qreal left = columnLeft();
        const qreal right = viewport()->width() - columnLeft();
        QRectF quote;
        // Draws the box collected so far and starts anew; does nothing if none is pending. Text
        // 100 high gives a box from 12 above it with a height of 100 + 24 - 1 = 123. The half
        // pixels put the one-pixel border on whole pixels.
        const auto flushQuote = [&] {
            if (quote.isNull())
                return;
            const QRectF box(left + 0.5, quote.top() - kQuotePadding + 0.5, right - left - 1,
                             quote.height() + 2 * kQuotePadding - 1);
            p.setPen(QPen(_quoteBorder, 1));
            p.setBrush(_quote);
            p.drawRoundedRect(box, kQuoteRadius, kQuoteRadius);
            quote = QRectF();
        };
        // Consecutive quote blocks grow one rectangle, and the first block that is not a quote
        // flushes it, so two quotes with a paragraph between them get two boxes.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const QRectF rect = layout->blockBoundingRect(block);
            if (isQuote(format)) {
                // The block's rectangle holds its lines; its margins lie outside it.
                quote = quote.isNull() ? rect : quote.united(rect);
                continue;
            }
            flushQuote();
            if (format.boolProperty(legal_markdown::kRuleProperty)) {
                const qreal y = std::round(rect.center().y()) + 0.5;
                p.setPen(QPen(_rule, 1));
                p.drawLine(QPointF(left, y), QPointF(right, y));
            }
        }
        // Needed for a quote that ends the document, where no later block would flush it.
        flushQuote();
        // The painter must end before the base class opens its own on the same viewport. The text
        // is then drawn over the boxes.
        p.end();
        QTextBrowser::paintEvent(event);
    }

private:
    // Centres the column between the gutters. With a width of 1000, a gutter of 24 and a maximum
    // of 700, 952 are available, the side is 24 + 126 = 150 and the text starts at 166. In a
    // narrow view the column takes all that is available and the side equals the gutter.
    void placeColumn()
    {
        const int gutter = ResponsiveContext::of(this).gutter();
        const int available = std::max(0, width() - 2 * gutter);
        const int column = std::min(available, int(responsive::adaptiveMaxWidth(this, kDocumentWidth)));
        const int side = gutter + (available - column) / 2;
        // Setting the frame format causes a new layout, so an unchanged side is left alone.
        if (side == _side)
            return;
        _side = side;
        QTextFrameFormat frame = document()->rootFrame()->frameFormat();
        frame.setLeftMargin(side + kDocumentMargin);
        frame.setRightMargin(side + kDocumentMargin);
        frame.setTopMargin(kBodyInset + kDocumentMargin);
        frame.setBottomMargin(kBodyInset + kDocumentMargin);
        document()->rootFrame()->setFrameFormat(frame);
    }

    QColor _quote;
    QColor _quoteBorder;
    QColor _rule;
    // Space left of the column, or -1 while the margins still have to be written.
    int _side = -1;
};

} // namespace

namespace legal_markdown {

// Replaces the document's content and styles it. The styling changes formats only, never the
// number of blocks, so the walk by next() stays valid; the edit block joins all changes into one
// update.
void render(QTextDocument &document, const QString &markdown, const AppColors &colors)
{
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        restyleBlock(document, block, colors);
    restyleTables(document.rootFrame(), colors);
    edit.endEditBlock();
}

} // namespace legal_markdown

// ---- LegalHubPage ---------------------------------------------------------------------------

LegalHubPage::LegalHubPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"LegalHubPage"_s);
    QVBoxLayout *column = settings_parts::scaffold(this, u"Legal"_s, kHubWidth);
    column->setSpacing(12);
    for (const legal_documents::_LegalItem &item : legal_documents::items()) {
        QWidget *tile = _buildTile(item);
        // Kept in display order for the staggered entrance in showEvent().
        _tiles << tile;
        column->addWidget(tile);
    }
    // Takes up the spare height, so the tiles stay together at the top.
    column->addStretch(1);
}

QWidget *LegalHubPage::_buildTile(const legal_documents::_LegalItem &item)
{
    const AppColors colors = AppThemeContext::colors();
    auto *card = new ClickableCard;
    card->setObjectName(u"legalTile_"_s + item.id);
    card->setAccessibleName(item.title);
    style::addClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(settings_parts::iconTile(item.icon, colors.primary, 44));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = settings_parts::label(item.title, u"body-md-medium text-primary"_s);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    texts->addWidget(title);
    auto *subtitle = settings_parts::label(item.subtitle, u"caption text-secondary"_s);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(icons::pixmap(AppIcon::chevronRight, colors.textTertiary, 18));
    row->addWidget(chevron);
    // The click handler holds its own copies, so it does not depend on the reference passed in
    // here.
    const QString heading = item.title;
    const QString body = item.body;
    connect(card, &ClickableCard::clicked, this, [this, heading, body] {
        animations::navigateTo(this, new LegalDocumentPage(heading, body));
    });
    return card;
}

// The back arrow is updated on every showing, the entrance runs on the first only. Tiles start one
// stagger step apart: the first at once, the third after two steps.
void LegalHubPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    settings_parts::showBackArrowWhenClosable(this);
    if (_entered)
        return;
    _entered = true;
    for (int i = 0; i < _tiles.size(); ++i)
        motion::entrance(_tiles[i], i * kStaggerMs, kEntranceMs, kEntranceSlide);
}

// ---- LegalDocumentPage ----------------------------------------------------------------------

LegalDocumentPage::LegalDocumentPage(QString title, QString body, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _body(std::move(body))
{
    auto *frame = new PageFrame(this, u"LegalDocumentPage"_s, {.title = _title, .body = PageFrame::Body::fixed});
    QVBoxLayout *column = frame->body();
    auto *view = new LegalMarkdownView;
    // Has to be set before renderBody(), which reaches the view through this member.
    _view = view;
    column->addWidget(view, 1);
    renderBody();
    connect(view, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { openLink(link); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { renderBody(); });
}

void LegalDocumentPage::renderBody()
{
    // The cast holds because the constructor stores a LegalMarkdownView in this member.
    static_cast<LegalMarkdownView *>(_view)->setMarkdownText(_body, AppThemeContext::colors());
}

// Returns false for a refused link, otherwise what the opener reports.
bool LegalDocumentPage::openLink(const QUrl &link)
{
    // The documents are the app's own, so anything else is a fault in them: refused quietly.
    if (!legal_documents::mayOpen(link))
        return false;
    // Fully encoded, so escapes in the link reach the opener as escapes. QUrl keeps schemes in
    // lower case, so the comparison below also matches a link written with MAILTO.
    const QString text = link.toString(QUrl::FullyEncoded);
    if (link.scheme() == u"mailto"_s)
        return link_opener::openMailTo(this, text, QString::fromUtf16(legal_documents::kContactAddress));
    return link_opener::openLink(this, text);
}

void LegalDocumentPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    settings_parts::showBackArrowWhenClosable(this);
}
