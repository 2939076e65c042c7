/*
 * Builds the visual card for parsed analytics data: a header, then summary, metric tiles, platform
 * shares, top posts and follow-up chips. The constructor does all the assembly once, from top to
 * bottom, and leaves out a section whose data is empty. Afterwards the widget tree is fixed; only
 * the tile grid rearranges itself when its width changes, and ShareBar paints its own fill.
 * Control leaves the card through the follow-up callback, which a tapped chip calls with its
 * suggestion.
 */
#include "Chat/analytics_card_widget.h"

#include "Chat/chat_widgets.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

constexpr int kTileGap = 8;

// Without a text colour the label keeps the colour of its style class; with one, that colour is
// applied directly. The trailing stretch keeps the icon and text at the left.
QWidget *sectionHeading(AppIcon icon, const QColor &iconColor, const QString &text, std::optional<QColor> textColor,
                        QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *view = new IconView(icon, ColorRole::textTertiary, 14, w);
    view->setFixedColor(iconColor);
    row->addWidget(view);
    QLabel *l = textColor ? chat_ui::colouredLabel(text, u"overline"_s, *textColor, w, true)
                          : chat_ui::label(text, u"overline"_s, w);
    row->addWidget(l);
    row->addStretch(1);
    return w;
}

// Metric tiles two to a row from 420 pixels, else one; rows as high as their tallest tile.
class TileGrid final : public QWidget {
public:
    // The grid has no layout of its own: place() works out the geometry by hand. Tiles must be
    // children of the grid and also be listed in tiles, or they are never positioned.
    explicit TileGrid(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QList<QWidget *> tiles;
    // The height depends on how many tiles fit in a row, so the enclosing column has to ask
    // heightForWidth() for the real width instead of relying on sizeHint().
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Both hints measure below the 420 pixel limit, at 400 and 200, so they assume one tile a row
    // and give the taller arrangement.
    QSize sizeHint() const override { return QSize(400, place(400, false)); }
    QSize minimumSizeHint() const override { return QSize(0, place(200, false)); }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // One routine measures and places, so the height promised to the parent layout matches the
    // rows drawn later. With apply false it moves nothing, which lets the const size queries call
    // it.
    int place(int width, bool apply) const
    {
        const int perRow = AnalyticsCardWidget::tilesPerRow(width);
        // The gap is taken off before halving: a width of 428 gives two tiles of 210, the second
        // starting at x 218.
        const int tileWidth = perRow == 2 ? (width - kTileGap) / 2 : width;
        int y = 0;
        for (qsizetype i = 0; i < tiles.size(); i += perRow) {
            int rowHeight = 0;
            // An odd number of tiles leaves the last row with one tile, which keeps the half
            // width.
            const qsizetype end = std::min<qsizetype>(i + perRow, tiles.size());
            for (qsizetype j = i; j < end; ++j)
                rowHeight = std::max(rowHeight, tiles[j]->sizeHint().height());
            if (apply) {
                for (qsizetype j = i; j < end; ++j)
                    tiles[j]->setGeometry(int(j - i) * (tileWidth + kTileGap), y, tileWidth, rowHeight);
            }
            // Each row adds a gap below itself, and the last one is removed on return. Rows of 60
            // and 40 add up to 116 and return 108; an empty grid would reach -8 and is held at 0.
            y += rowHeight + kTileGap;
        }
        return std::max(0, y - kTileGap);
    }
};

} // namespace

// Ignores case, so callers may pass the platform as they have it. Twitter and x share one colour,
// and an empty or unknown platform gets the violet at the end.
QColor AnalyticsCardWidget::_getPlatformColor(const QString &platform)
{
    const QString id = platform.toLower();
    if (id == u"linkedin"_s) return QColor(0x0A, 0x66, 0xC2);
    if (id == u"twitter"_s || id == u"x"_s) return QColor(0x1D, 0x9B, 0xF0);
    if (id == u"instagram"_s) return QColor(0xE1, 0x30, 0x6C);
    if (id == u"youtube"_s) return QColor(0xFF, 0x00, 0x00);
    if (id == u"facebook"_s) return QColor(0x18, 0x77, 0xF2);
    if (id == u"tiktok"_s) return QColor(0x00, 0xF2, 0xFE);
    if (id == u"threads"_s) return QColor(0x88, 0x88, 0x88);
    return QColor(0x8B, 0x5C, 0xF6);
}

// The fraction is clamped here, so painting can never run past the track: a share of 135 percent
// arrives as 1.35 and fills the bar exactly.
ShareBar::ShareBar(double fraction, QColor color, QWidget *parent)
    : QWidget(parent)
    , _fraction(std::clamp(fraction, 0.0, 1.0))
    , _color(color)
{
    setFixedHeight(5);
}

void ShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Read from the theme at each paint, so a repaint after a theme change picks the matching
    // track.
    const QColor track = AppThemeContext::colors(this).isDark() ? withOpacity(Qt::white, 0.08) : withOpacity(Qt::black, 0.08);
    p.setBrush(track);
    p.drawRoundedRect(rect(), 2.5, 2.5);
    // At zero the fill is skipped and only the track shows. Otherwise the width scales with the
    // fraction: 0.25 of a 200 pixel bar fills 50 pixels. The radius of 2.5 is half the fixed
    // height, which makes the ends round.
    if (_fraction > 0) {
        p.setBrush(_color);
        p.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 2.5, 2.5);
    }
}

// The card and the callback are moved into members, so the body must read _data and _onFollowUp
// and not the parameters of those values. The accent is a plain copy and stays usable under both
// names.
AnalyticsCardWidget::AnalyticsCardWidget(AnalyticsCardData data, QColor accent, std::function<void(QString)> onFollowUp,
                                         QWidget *parent)
    : QWidget(parent)
    , _data(std::move(data))
    , _accent(accent)
    , _onFollowUp(std::move(onFollowUp))
{
    setObjectName(u"analyticsCard"_s);
    const AppColors c = AppThemeContext::colors(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    auto *card = new TintFrame(accent, 0, 0.35, 16, this);
    card->setBackgroundOverride(c.surface, withOpacity(accent, 0.35));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *tile = new TintFrame(accent, 0.16, 0.30, 8, card);
    tile->setFixedSize(32, 32);
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    auto *chart = new IconView(AppIcon::diagnostics, ColorRole::primary, 18, tile);
    chart->setFixedColor(accent);
    tileRow->addWidget(chart, 0, Qt::AlignCenter);
    head->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *title = chat_ui::label(_data.title, u"title-sm text-primary"_s, card);
    title->setObjectName(u"analyticsTitle"_s);
    titles->addWidget(title);
    // A missing and an empty timeframe are treated alike: no label is made, and no blank line is
    // left under the title.
    if (_data.timeframe && !_data.timeframe->isEmpty()) {
        auto *tf = chat_ui::label(*_data.timeframe, u"caption"_s, card);
        tf->setObjectName(u"analyticsTimeframe"_s);
        titles->addWidget(tf);
    }
    head->addLayout(titles, 1);
    column->addLayout(head);

    if (_data.summary && !_data.summary->isEmpty()) {
        auto *box = new TintFrame(std::nullopt, 0, 0, 10, card);
        box->setObjectName(u"analyticsSummary"_s);
        auto *boxRow = new QVBoxLayout(box);
        boxRow->setContentsMargins(12, 10, 12, 10);
        auto *s = chat_ui::label(*_data.summary, u"body-sm text-primary"_s, box);
        s->setWordWrap(true);
        boxRow->addWidget(s);
        column->addWidget(box);
    }

    if (!_data.metrics.isEmpty()) {
        auto *grid = new TileGrid(card);
        // Stays null when there are no metrics, so code that uses _tiles later has to check it.
        _tiles = grid;
        _tiles->setObjectName(u"analyticsMetrics"_s);
        for (const AnalyticsMetric &m : _data.metrics) {
            auto *t = new TintFrame(std::nullopt, 0, 0, 10, _tiles);
            t->setObjectName(u"analyticsMetric"_s);
            auto *col = new QVBoxLayout(t);
            col->setContentsMargins(12, 10, 12, 10);
            col->setSpacing(2);
            auto *l = new ElidedLabel(m.label, t);
            style::addClass(l, u"caption"_s);
            col->addWidget(l);
            auto *valueRow = new QHBoxLayout;
            valueRow->setSpacing(6);
            auto *v = new ElidedLabel(m.value, t);
            style::addClass(v, u"heading-sm text-primary"_s);
            valueRow->addWidget(v, 1);
            if (m.change && !m.change->isEmpty()) {
                // The trend is compared exactly. A missing trend, or another spelling such as
                // "Up", matches neither word and gets the neutral grey with the dots icon.
                const bool up = m.trend == u"up"_s;
                const bool down = m.trend == u"down"_s;
                const QColor color = up ? c.success : down ? c.error : c.textTertiary;
                auto *arrow = new IconView(up ? AppIcon::chevronUp : down ? AppIcon::chevronDown : AppIcon::moreHorizontal,
                                           ColorRole::textTertiary, 14, t);
                arrow->setFixedColor(color);
                valueRow->addWidget(arrow);
                auto *change = chat_ui::colouredLabel(*m.change, u"caption-medium"_s, color, t, true);
                change->setObjectName(u"analyticsChange"_s);
                valueRow->addWidget(change);
            }
            col->addLayout(valueRow);
            _tileWidgets << t;
            // Being a child of the grid is not enough; this list is what place() walks, and its
            // order is the reading order of the tiles.
            grid->tiles << t;
        }
        column->addWidget(_tiles);
    }

    if (!_data.platformBreakdown.isEmpty()) {
        column->addWidget(sectionHeading(AppIcon::diagnostics, c.textTertiary, u"PLATFORM COMPARISON"_s, std::nullopt, card));
        auto *box = new TintFrame(std::nullopt, 0, 0, 10, card);
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(12, 10, 12, 10);
        rows->setSpacing(10);
        for (const PlatformBreakdown &entry : _data.platformBreakdown) {
            // One colour serves the dot and the bar, which ties the two together for each
            // platform.
            const QColor color = _getPlatformColor(entry.platform);
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            auto *dot = new TintFrame(color, 1, 1, 4, box);
            dot->setFixedSize(8, 8);
            line->addWidget(dot);
            line->addWidget(chat_ui::label(entry.label, u"body-sm-medium"_s, box));
            // Tests for presence, not for a value above zero, so a reported 0 still shows as (0
            // posts).
            if (entry.posts)
                line->addWidget(chat_ui::label(u"(%1 posts)"_s.arg(*entry.posts), u"caption"_s, box));
            line->addStretch(1);
            // Adding 0.5 before floor rounds halves upward: 1250 impressions at 33.5 percent read
            // "1.3k (34%)". The text is not clamped, so 120 percent is printed as such although
            // its bar is merely full.
            auto *figure = chat_ui::label(u"%1 (%2%)"_s.arg(_formatNumber(entry.impressions))
                                              .arg(qint64(std::floor(entry.percentage + 0.5))),
                                          u"body-sm text-primary"_s, box);
            figure->setObjectName(u"breakdownFigure"_s);
            line->addWidget(figure);
            rows->addLayout(line);
            // The data counts percent from 0 to 100 while ShareBar takes 0 to 1, so 45 becomes
            // 0.45.
            auto *bar = new ShareBar(entry.percentage / 100.0, color, box);
            bar->setObjectName(u"breakdownBar"_s);
            rows->addWidget(bar);
        }
        column->addWidget(box);
    }

    if (!_data.topPosts.isEmpty()) {
        column->addWidget(sectionHeading(AppIcon::star, QColor(0xFB, 0xBF, 0x24), u"TOP PERFORMING CONTENT"_s, std::nullopt, card));
        // The rank is the position in the list. Nothing is sorted here, so the data must arrive
        // with the best post first.
        for (qsizetype k = 0; k < _data.topPosts.size(); ++k) {
            const TopPost &post = _data.topPosts[k];
            const QColor platform = _getPlatformColor(post.platform);
            auto *rowFrame = new TintFrame(std::nullopt, 0, 0, 10, card);
            rowFrame->setObjectName(u"topPost"_s);
            auto *col = new QVBoxLayout(rowFrame);
            col->setContentsMargins(10, 8, 10, 8);
            col->setSpacing(4);
            auto *top = new QHBoxLayout;
            top->setSpacing(6);
            // The light grey of second place vanishes on a light card; there it is a mid grey.
            const QColor silver = c.isDark() ? QColor(0xE0, 0xE0, 0xE0) : QColor(0x75, 0x75, 0x75);
            // Gold for the first, silver for the second, and the same orange for the third and
            // everything after it.
            const QColor rankText = k == 0 ? QColor(0xFB, 0xBF, 0x24) : k == 1 ? silver : QColor(0xFF, 0xB7, 0x4D);
            const QColor rankFill = k == 0 ? withOpacity(QColor(0xFB, 0xBF, 0x24), 0.2)
                : k == 1                   ? withOpacity(QColor(0x9E, 0x9E, 0x9E), 0.2)
                                           : withOpacity(QColor(0xFF, 0x98, 0x00), 0.15);
            auto *rank = new TintFrame(std::nullopt, 0, 0, 6, rowFrame);
            rank->setBackgroundOverride(rankFill, QColor(Qt::transparent));
            rank->setObjectName(u"topPostRank"_s);
            rank->setProperty("rankColor", rankText);
            rank->setFixedHeight(22);
            auto *rankRow = new QHBoxLayout(rank);
            rankRow->setContentsMargins(6, 0, 6, 0);
            rankRow->addWidget(chat_ui::colouredLabel(u"#"_s + QString::number(k + 1), u"caption-medium"_s, rankText, rank, true));
            top->addWidget(rank);
            auto *tag = new TintFrame(platform, 0.15, 0, 6, rowFrame);
            auto *tagRow = new QHBoxLayout(tag);
            tagRow->setContentsMargins(6, 1, 6, 1);
            tagRow->addWidget(chat_ui::colouredLabel(post.platform.toUpper(), u"caption-medium"_s, platform, tag, true));
            top->addWidget(tag);
            top->addStretch(1);
            // The rate is text, since it may arrive as a string or a number: "4.2%" shows as "4.2%
            // eng" and the number 4.2 as "4.2 eng".
            if (post.engagementRate)
                top->addWidget(chat_ui::colouredLabel(*post.engagementRate + u" eng"_s, u"caption-medium"_s, accent, rowFrame, true));
            col->addLayout(top);
            auto *t = chat_ui::label(post.title, u"body-sm-medium"_s, rowFrame);
            t->setWordWrap(true);
            // Wrapping is limited to about two lines, so one long title cannot stretch its row.
            // With a line spacing of 18 the limit is 38 pixels.
            t->setMaximumHeight(t->fontMetrics().lineSpacing() * 2 + 2);
            col->addWidget(t);
            auto *counters = new QHBoxLayout;
            counters->setSpacing(8);
            // The pairs fix the order of the counters. Each figure goes through the same
            // shortening as the breakdown, and zeros are shown too.
            for (const auto &[icon, n] : {std::pair{u"👁️ "_s, post.impressions}, std::pair{u"❤️ "_s, post.likes},
                                          std::pair{u"💬 "_s, post.comments}, std::pair{u"🔁 "_s, post.shares}})
                counters->addWidget(chat_ui::label(icon + _formatNumber(n), u"caption"_s, rowFrame));
            counters->addStretch(1);
            col->addLayout(counters);
            column->addWidget(rowFrame);
        }
    }

    if (!_data.followUpSuggestions.isEmpty()) {
        column->addWidget(sectionHeading(AppIcon::sparkles, accent, u"EXPLORE FURTHER"_s, accent, card));
        auto *chips = new QWidget(card);
        auto *flow = new FlowLayout(chips, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &suggestion : _data.followUpSuggestions) {
            auto *chip = new TintFrame(accent, 0.12, 0.28, 12, chips);
            chip->setObjectName(u"followUpChip"_s);
            chip->setAccessibleName(suggestion);
            auto *row = new QHBoxLayout(chip);
            row->setContentsMargins(10, 5, 8, 5);
            row->setSpacing(4);
            row->addWidget(chat_ui::colouredLabel(suggestion, u"caption-medium"_s, accent, chip));
            auto *arrow = new IconView(AppIcon::chevronRight, ColorRole::primary, 12, chip);
            arrow->setFixedColor(accent);
            row->addWidget(arrow);
            // The lambda keeps its own copy of the text, so the tap does not depend on the loop's
            // reference. The callback is tested because calling an empty std::function throws.
            chip->setOnTap([this, suggestion] {
                if (_onFollowUp)
                    _onFollowUp(suggestion);
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
}

// Nothing to place here: TileGrid has its own resizeEvent() and follows the width the column gives
// it.
void AnalyticsCardWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void AnalyticsCardWidget::placeTiles() {}
