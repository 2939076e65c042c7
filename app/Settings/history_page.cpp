/*
 * Loads the stored generations of the signed-in user kind by kind and shows them as painted cards
 * that can be searched, filtered, copied, deleted and opened. _items holds the sorted items;
 * rebuild() derives from it, the chosen kind and the search text a list of positions, and
 * HistoryModel gives the view one row per position. HistoryDelegate paints each row and
 * onListClicked() interprets clicks, both using geometryOf(). The model reads the page's own list
 * by pointer, so a change of _items needs a rebuild() before the view reads a row again. Reloads,
 * deletes and undos all end there.
 */
#include "Settings/history_page.h"

#include "Common/incognito_indicators.h"
#include "Components/generated_text_card.h"
#include "Components/long_form_common.h"
#include "Components/optimistic_action_coordinator.h"
#include "Services/Api/api_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace history {

namespace {

// Height of the card alone; a row adds kGap, so rows are 180 px high in the spacious view and 76
// px in the compact one.
constexpr int kFullHeight = 168;
constexpr int kCompactHeight = 64;
constexpr int kGap = 12;                // between cards
constexpr int kPullToRefresh = 240;    // wheel units pulled past the top that start a reload
constexpr int kPad = 16;

// Also false when the engine holds no identity client, so callers need no separate null check.
bool signedIn()
{
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    return identity && identity->currentUser().has_value();
}

QColor tinted(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// The filtered view of the page's items, one row per card.
class HistoryModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Keeps the pointer and copies nothing of the items. The list must outlive the model's use of
    // it, and the positions must have been computed from its present content; after an insert or
    // removal the old ones may point at other items or past the end.
    void reset(const QList<HistoryItem> *items, QList<int> positions)
    {
        beginResetModel();
        _items = items;
        _positions = std::move(positions);
        endResetModel();
    }
    const HistoryItem *itemAt(int row) const
    {
        // An invalid index has row -1 and ends here, so callers may pass on whatever indexAt() or
        // currentIndex() returned. Before the first reset there is no list and the answer is null
        // as well.
        if (!_items || row < 0 || row >= _positions.size())
            return nullptr;
        // Points into the page's list and is good only until that list changes. Callers that open
        // a sheet or start a delete copy the item first.
        return &(*_items)[_positions[row]];
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(_positions.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const HistoryItem *item = itemAt(index.row());
        if (!item)
            return {};
        // The cards are painted and have no child widgets, so this text is what assistive tools
        // can read of a row: the kind and the whole result on one line.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return QString(configOf(item->type).label + u": "_s + oneLine(item->result));
        return {};
    }

private:
    const QList<HistoryItem> *_items = nullptr;
    QList<int> _positions;
};

// The card areas that act on their own.
struct CardGeometry {
    QRect card;
    QRect remove;
    QRect rerun;   // "Re-run" on a full card, "Copy" on a compact one
};

// The one source for where things lie in a row: paint() draws with it and onListClicked() tests
// against it, so a button moved here moves its click area along. For a spacious row 800 px wide at
// the origin, the bin covers x 755 to 782 and "Re-run" x 629 to 708.
CardGeometry geometryOf(const QRect &row, bool compact)
{
    CardGeometry g;
    // The gap belongs to the row but not to the card, so a click between two cards hits neither.
    g.card = row.adjusted(0, 0, 0, -kGap);
    if (compact) {
        g.remove = QRect(g.card.right() - 40, g.card.center().y() - 14, 28, 28);
        // Both buttons are 28 px wide, so a shift of 34 leaves 6 px between them.
        g.rerun = g.remove.translated(-34, 0);
    } else {
        g.remove = QRect(g.card.right() - 44, g.card.top() + 14, 28, 28);
        g.rerun = QRect(g.card.right() - 170, g.card.bottom() - 38, 80, 26);
    }
    return g;
}

// Paints the full and compact cards straight from the items: nothing per card is a widget.
class HistoryDelegate final : public QStyledItemDelegate {
public:
    HistoryDelegate(const HistoryModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , _model(model)
    {
    }
    // Set by the page. The row height depends on it, so a change needs a model reset for the view
    // to lay out its rows again.
    bool compact = false;
    // One time for all cards, renewed by rebuild(), so cards painted in the same pass are measured
    // against the same moment and a repaint alone does not change their ages.
    QDateTime now = QDateTime::currentDateTime();

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Must give all rows the same height, since the list is told that its item sizes are
        // uniform.
        return QSize(option.rect.width(), (compact ? kCompactHeight : kFullHeight) + kGap);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const HistoryItem *item = _model->itemAt(index.row());
        if (!item)
            return;
        const AppColors colors = AppThemeContext::colors();
        const TypeConfig &type = configOf(item->type);
        const CardGeometry g = geometryOf(option.rect, compact);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool focused = option.state & QStyle::State_HasFocus;
        QPainterPath card;
        // Moved in by half a pixel so that a one-pixel outline falls on whole pixels instead of
        // blurring over two.
        card.addRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p->fillPath(card, colors.card);
        // Focus wins over hover: the focused card has a 2 px primary outline, a hovered one the
        // colour of its kind at half strength.
        p->setPen(QPen(focused ? colors.primary : hovered ? tinted(type.color(), 0.5) : colors.cardBorder, focused ? 2 : 1));
        p->drawPath(card);

        QFont base = option.font;
        QFont bold = base;
        bold.setWeight(QFont::DemiBold);
        QFont small = base;
        small.setPointSizeF(base.pointSizeF() * 0.86);
        const QFontMetrics baseMetrics(base);
        const QFontMetrics smallMetrics(small);

        const int iconSize = compact ? 32 : 40;
        const QRect iconBox(g.card.left() + kPad, compact ? g.card.center().y() - iconSize / 2 : g.card.top() + kPad,
                            iconSize, iconSize);
        QPainterPath box;
        box.addRoundedRect(QRectF(iconBox), 10, 10);
        p->fillPath(box, tinted(type.color(), 0.15));
        // A quarter of the box is left free on each side, so the glyph is 20 px in the spacious
        // card's 40 px box and 16 px in the compact one's 32 px box.
        icons::paint(*p, QRectF(iconBox).adjusted(iconSize * 0.25, iconSize * 0.25, -iconSize * 0.25, -iconSize * 0.25),
                     type.icon, type.color());

        const QString date = formatDate(item->createdAt, now);
        if (compact) {
            // The compact line is laid out from both ends: icon and badge from the left, buttons
            // and date from the right. The result gets whatever lies between, so a long kind name
            // or date shortens only the text.
            int x = iconBox.right() + 12;
            const int badgeWidth = smallMetrics.horizontalAdvance(type.label) + 16;
            const QRect badge(x, g.card.center().y() - 11, badgeWidth, 22);
            QPainterPath pill;
            pill.addRoundedRect(QRectF(badge), 11, 11);
            p->fillPath(pill, tinted(type.color(), 0.15));
            p->setFont(small);
            p->setPen(type.color());
            p->drawText(badge, Qt::AlignCenter, type.label);
            x = badge.right() + 10;
            const int dateWidth = smallMetrics.horizontalAdvance(date) + 8;
            // With the copy button at x 725 and a date box 48 px wide this gives 665; the date
            // then covers 671 to 718 and ends 6 px before the button.
            const int textRight = g.rerun.left() - dateWidth - 12;
            p->setFont(base);
            p->setPen(colors.textPrimary);
            // On a narrow window the two ends can meet; the width is then held at 0 rather than
            // turning negative.
            const QRect text(x, g.card.top(), qMax(0, textRight - x), g.card.height());
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, baseMetrics.elidedText(oneLine(item->result), Qt::ElideRight, text.width()));
            p->setFont(small);
            p->setPen(colors.textTertiary);
            p->drawText(QRect(textRight + 6, g.card.top(), dateWidth, g.card.height()), Qt::AlignVCenter | Qt::AlignRight, date);
            paintIconButton(p, g.rerun, AppIcon::copy, colors.textSecondary, colors);
            paintIconButton(p, g.remove, AppIcon::trash, colors.textSecondary, colors);
            // The compact card ends here, so it needs its own restore() to match the save() above;
            // a new early exit would need one too.
            p->restore();
            return;
        }

        const int textLeft = iconBox.right() + 12;
        p->setFont(bold);
        p->setPen(colors.textPrimary);
        p->drawText(QRect(textLeft, iconBox.top(), 200, iconSize / 2 + 2), Qt::AlignLeft | Qt::AlignVCenter, type.label);
        p->setFont(small);
        p->setPen(colors.textTertiary);
        p->drawText(QRect(textLeft, iconBox.top() + iconSize / 2, 200, iconSize / 2), Qt::AlignLeft | Qt::AlignVCenter, date);
        const QString sub = subtitle(*item);
        // Ideas get the pill even with an empty subtitle, which subtitle() can return for them; it
        // is then just the 20 px of padding.
        if (!sub.isEmpty() || item->type == GenType::ideas) {
            // The pill may take a third of the inner width, so it leaves room for title and date:
            // a card 800 px wide allows 256 px, of which 236 are text, the rest padding.
            const int maxPill = qMax(40, (g.card.width() - 2 * kPad) / 3);
            const QString shown = smallMetrics.elidedText(sub, Qt::ElideRight, maxPill - 20);
            const int w = smallMetrics.horizontalAdvance(shown) + 20;
            // Anchored at the bin button and growing to the left, so its right edge stays in place
            // whatever its text.
            const QRect pillRect(g.remove.left() - 8 - w, g.remove.center().y() - 12, w, 24);
            QPainterPath pill;
            pill.addRoundedRect(QRectF(pillRect), 12, 12);
            p->fillPath(pill, colors.surface);
            p->setPen(colors.textSecondary);
            p->drawText(pillRect, Qt::AlignCenter, shown);
        }
        paintIconButton(p, g.remove, AppIcon::trash, colors.textTertiary, colors);

        // The preview: at most three lines, the last cut with an ellipsis.
        const QRect previewRect(g.card.left() + kPad, iconBox.bottom() + 12, g.card.width() - 2 * kPad, baseMetrics.lineSpacing() * 3);
        p->setPen(colors.textSecondary);
        // The text reaches this point already cut to 120 characters by preview(), so layout work
        // per card stays small even for a very long result.
        paintPreview(p, preview(item->result), base, previewRect, 3);

        // The card's height is shared out by fixed offsets: the preview starts 67 px below the top
        // and this rule lies at 119 px, with the footer 10 px below it. Changing kFullHeight or
        // the number of preview lines means checking these together.
        const int ruleY = g.card.bottom() - 48;
        p->setPen(QPen(colors.divider, 1));
        p->drawLine(g.card.left() + kPad, ruleY, g.card.right() - kPad, ruleY);
        const int footerTop = g.rerun.top();
        p->setFont(small);
        icons::paint(*p, QRectF(g.card.left() + kPad, footerTop + 5, 16, 16), AppIcon::sparkles, colors.textTertiary);
        p->setPen(colors.textTertiary);
        p->drawText(QRect(g.card.left() + kPad + 22, footerTop, 120, g.rerun.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    u"AI Generated"_s);
        QPainterPath chip;
        chip.addRoundedRect(QRectF(g.rerun), 13, 13);
        p->fillPath(chip, tinted(type.color(), 0.14));
        icons::paint(*p, QRectF(g.rerun.left() + 8, g.rerun.top() + 5, 16, 16), AppIcon::refresh, type.color());
        p->setPen(type.color());
        p->drawText(g.rerun.adjusted(26, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, u"Re-run"_s);
        // Runs from the "Re-run" chip to the card's inner edge. It is no click area of its own: a
        // click on it falls through to the card and opens the detail sheet, just as the text
        // promises.
        const QRect view(g.rerun.right() + 12, footerTop, g.card.right() - kPad - g.rerun.right() - 12, g.rerun.height());
        p->setFont(bold);
        p->setPen(colors.primary);
        p->drawText(view, Qt::AlignRight | Qt::AlignVCenter, u"View →"_s);
        p->restore();
    }

private:
    // The text in at most the given lines, its own line breaks kept, the last line cut with an
    // ellipsis when more follows.
    static void paintPreview(QPainter *p, QString text, const QFont &font, const QRect &rect, int maxLines)
    {
        text.replace(u"\r\n"_s, u"\n"_s);
        // QTextLayout does not break lines at '\n', only at the Unicode line separator, so the
        // breaks are exchanged first. Both are one character, which keeps positions in the text
        // unchanged.
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        const QFontMetrics metrics(font);
        layout.beginLayout();
        qreal y = 0;
        int shown = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(rect.width());
            if (shown == maxLines - 1) {
                // The last line takes what is left, cut to fit.
                QString rest = text.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
                // True when text remains after what fits on this line. Then everything left is
                // offered to elidedText(), which fills the width and ends in an ellipsis;
                // otherwise the line is drawn as it is.
                const bool more = line.textStart() + line.textLength() < text.size();
                const QString last = more ? metrics.elidedText(rest, Qt::ElideRight, rect.width())
                                          : text.mid(line.textStart(), line.textLength()).trimmed();
                // Drawn by hand at the baseline, since the layout's own third line would end
                // without an ellipsis. drawText() with a point expects the baseline, hence the
                // added ascent.
                p->drawText(QPointF(rect.left(), rect.top() + y + metrics.ascent()), last);
                break;
            }
            line.setPosition(QPointF(0, y));
            y += metrics.lineSpacing();
            ++shown;
        }
        layout.endLayout();
        // The lines before the last allowed one, drawn after endLayout() because the layout has to
        // be finished first. A text of one or two lines never reaches the branch for the last line
        // and is drawn entirely here.
        for (int i = 0; i < layout.lineCount() && i < maxLines - 1; ++i)
            layout.lineAt(i).draw(p, QPointF(rect.left(), rect.top()));
    }

    static void paintIconButton(QPainter *p, const QRect &rect, AppIcon icon, const QColor &color, const AppColors &)
    {
        icons::paint(*p, QRectF(rect).adjusted(6, 6, -6, -6), icon, color);
    }

    const HistoryModel *_model;
};

namespace {

// The shimmering stand-in for the page while it loads.
class HistorySkeleton final : public QWidget {
public:
    explicit HistorySkeleton(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        ShimmerClock::instance().subscribe(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = rect();
        const auto block = [&](QRectF r, qreal radius) {
            QPainterPath path;
            path.addRoundedRect(r, radius, radius);
            shimmer::paint(p, path, frame);
        };
        // Under the page's header: the search, the chips and the first cards.
        const qreal w = width() - 2.0 * 20;
        // The blocks copy the page's real arrangement, so little jumps when the content replaces
        // them: chips of 84 px every 96 px, then cards with the same height and gap as the
        // spacious rows.
        block({20, 12, w, 48}, 14);
        for (int i = 0; i < 4; ++i)
            block({20.0 + i * 96, 76, 84, 32}, 16);
        for (int i = 0; i < 3; ++i)
            block({20, 128.0 + i * (kFullHeight + kGap), w, qreal(kFullHeight)}, 16);
    }
};

QLabel *text(const QString &value, const QString &classes)
{
    return long_form_ui::label(value, classes);
}

} // namespace

} // namespace history

using namespace history;

HistoryPage::HistoryPage(QWidget *parent)
    : QWidget(parent)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    // Header: heading and line, the density toggle and the incognito chip; the page's own bar.
    auto *bar = new QWidget;
    bar->setObjectName(u"historyHeader"_s);
    auto *header = new QHBoxLayout(bar);
    header->setContentsMargins(20, 20, 20, 0);
    header->setSpacing(10);
    QPointer self = this;
    auto *back = new QToolButton;
    back->setObjectName(u"historyBack"_s);
    back->setIcon(icons::icon(AppIcon::chevronLeft, AppThemeContext::colors().textPrimary, 22));
    back->setToolTip(u"Back"_s);
    back->setAccessibleName(u"Back"_s);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // showEvent() decides about it each time the page is shown, because its place in the navigator
    // is not known yet.
    back->hide();   // shown while the page lies above another one
    connect(back, &QToolButton::clicked, this, [self] {
        if (self)
            animations::safePop(self);
    });
    header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(u"History"_s, u"heading-md"_s));
    titles->addWidget(text(u"All your AI generations in one place."_s, u"body-sm text-secondary"_s));
    header->addLayout(titles, 1);
    _density = new QToolButton;
    _density->setObjectName(u"historyDensity"_s);
    _density->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _density->setCursor(Qt::PointingHandCursor);
    style::addClass(_density, u"chip"_s);
    connect(_density, &QToolButton::clicked, this, [] {
        // Changes only the shared setting. The page follows through the service's changed signal
        // and syncDensity(), so a change made elsewhere has the same effect.
        auto &ergonomics = StudioErgonomicsService::instance();
        ergonomics.setCompactAssetGrid(!ergonomics.compactAssetGrid());
        ergonomics.feedbackTap();
    });
    header->addWidget(_density, 0, Qt::AlignTop);
    header->addWidget(new IncognitoToggleChip, 0, Qt::AlignTop);
    _frame = new PageFrame(this, u"HistoryPage"_s, {.title = u"History"_s, .body = PageFrame::Body::fixed, .bar = bar});
    connect(_frame, &PageFrame::retryRequested, this, [this] { detached_task::runDetached(_loadAll(), u"HistoryPage::retry"_s); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 0);
    column->setSpacing(12);
    column->addWidget(new IncognitoActiveBanner);

    _search = new QLineEdit;
    _search->setObjectName(u"historySearch"_s);
    _search->setPlaceholderText(u"Search generations…"_s);
    _search->setClearButtonEnabled(true);
    _search->addAction(icons::icon(AppIcon::search, AppThemeContext::colors().textTertiary, 18), QLineEdit::LeadingPosition);
    _search->setMinimumHeight(44);
    // Each keystroke filters the items already loaded; searching sends no request.
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    column->addWidget(_search);

    // The kinds, in a row that scrolls sideways.
    auto *chipRow = new QWidget;
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    const auto addChip = [&](const QString &label, std::optional<GenType> type) {
        auto *chip = new QToolButton;
        chip->setText(label);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The number of the kind, or -1 for "All". rebuild() reads it back to find out which chip
        // is chosen.
        chip->setProperty("genType", type ? int(*type) : -1);
        style::addClass(chip, u"chip"_s);
        connect(chip, &QToolButton::clicked, this, [this, type] { selectType(type); });
        chips->addWidget(chip);
        _chips << chip;
    };
    addChip(u"All"_s, std::nullopt);
    for (GenType type : allTypes())
        addChip(configOf(type).label, type);
    chips->addStretch(1);
    auto *chipScroll = new QScrollArea;
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Taken from the size hint, so it must come after the chips have been added. The extra 12 px
    // leave room for the horizontal scroll bar.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 12);
    style::addClass(chipScroll, u"transparent"_s);
    column->addWidget(chipScroll);

    _failureStrip = new QWidget;
    _failureStrip->setObjectName(u"historyPartialFailure"_s);
    auto *strip = new QHBoxLayout(_failureStrip);
    strip->setContentsMargins(12, 8, 12, 8);
    auto *stripIcon = new IconView(AppIcon::warning, ColorRole::warning, 18);
    strip->addWidget(stripIcon);
    strip->addWidget(text(u"Some history failed to load. Pull down to retry."_s, u"body-sm text-secondary"_s), 1);
    style::addClass(_failureStrip, u"card"_s);
    _failureStrip->setAttribute(Qt::WA_StyledBackground);
    _failureStrip->hide();
    column->addWidget(_failureStrip);

    _count = text({}, u"label-md text-secondary"_s);
    _count->setObjectName(u"historyCount"_s);
    column->addWidget(_count);

    _model = new HistoryModel(this);
    _list = new QListView;
    _list->setObjectName(u"historyList"_s);
    _list->setModel(_model);
    // The page casts the list's delegate back to HistoryDelegate without a check in several
    // places, so no other delegate class may be set on this list.
    _list->setItemDelegate(new HistoryDelegate(_model, _list));
    _list->setUniformItemSizes(true);
    // Together with the hover attribute on the viewport this makes the view repaint the row under
    // the pointer with State_MouseOver, which the delegate needs for its hover outline.
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    style::addClass(_list, u"bare"_s);   // the cards paint themselves on the page
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->verticalScrollBar()->setSingleStep(24);
    // Cards are acted on, not selected. Clicks and keys are handled in eventFilter(), which uses
    // the current index alone.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAttribute(Qt::WA_Hover);
    // Mouse and wheel events arrive at the viewport, key presses at the list itself, so both need
    // the filter.
    _list->viewport()->installEventFilter(this);
    _list->installEventFilter(this);
    _list->setCursor(Qt::PointingHandCursor);
    style::addClass(_list, u"transparent"_s);
    column->addWidget(_list, 1);

    _empty = new QWidget;
    auto *empty = new QVBoxLayout(_empty);
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty->setContentsMargins(0, 40, 0, 0);
    _emptyIcon = new QLabel;
    _emptyIcon->setAlignment(Qt::AlignCenter);
    _emptyTitle = text({}, u"title-md"_s);
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyText = text({}, u"body-sm text-secondary"_s);
    _emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(_emptyIcon);
    empty->addWidget(_emptyTitle);
    empty->addWidget(_emptyText);
    // The list is hidden while this is shown, so pulling to reload has to be caught here as well.
    _empty->installEventFilter(this);
    column->addWidget(_empty, 1);
    _frame->body()->addWidget(content, 1);

    connect(&StudioErgonomicsService::instance(), &StudioErgonomicsService::changed, this, [this] { syncDensity(); });
    // These calls need the finished page: syncDensity() uses the list, its delegate and the model,
    // and rebuild() also the chips, the count line and the empty state. The load comes last
    // because it calls rebuild() itself before it first waits.
    syncDensity();
    rebuild();
    detached_task::runDetached(_loadAll(), u"HistoryPage::load"_s);
}

// Fetches the kinds one after another into a local list and replaces _items only at the end. Until
// then, and when all kinds fail, the items of the previous load stay in place. It is started
// detached, so the page may be destroyed while it waits.
QCoro::Task<> HistoryPage::_loadAll()
{
    QPointer self = this;
    _frame->showLoading(new HistorySkeleton);
    _partialFailure = false;
    rebuild();
    // Without a user nothing is requested; the loading state still has to be ended, or the
    // skeleton would stay.
    if (!signedIn()) {
        _frame->showContent();
        rebuild();
        co_return;
    }
    QList<HistoryItem> loaded;
    int failedKinds = 0;
    QString failure;
    for (GenType type : allTypes()) {
        const QString key = configOf(type).key;
        // One try per kind, so a failing kind costs only its own items and the loop goes on with
        // the next.
        try {
            const QList<QJsonObject> records = co_await ApiService::getGenerations(key);
            for (const QJsonObject &record : records) {
                // Records without a result give no item and are passed over silently; they do not
                // count as a failure.
                if (std::optional<HistoryItem> item = itemFromRecord(record, type))
                    loaded << std::move(*item);
            }
        } catch (const std::exception &error) {
            qCWarning(lcNetwork).noquote() << u"History: failed to load %1: %2"_s.arg(key, QString::fromUtf8(error.what()));
            // Checked before the members below are written. The log line above uses only locals
            // and can run without the page.
            if (!self)
                co_return;
            _partialFailure = true;
            ++failedKinds;
            failure = QString::fromUtf8(error.what());
        }
        // The same check for the path without an error: after each wait the page may be gone, and
        // both the next round and the code after the loop use it.
        if (!self)
            co_return;
    }
    // Not one kind could be read: that is no empty history, and the frame offers a Retry.
    if (failedKinds == int(allTypes().size())) {
        _frame->showError(failure);
        rebuild();
        co_return;
    }
    // Sorted before it is stored: the filter keeps the order of _items, so this alone decides the
    // order of the cards. The kinds arrive one block after another and are mixed by time here.
    sortNewestFirst(loaded);
    _items = std::move(loaded);
    _frame->showContent();
    rebuild();
}

// Leaves the page as a finished load would, without a request.
void HistoryPage::setItemsForTesting(QList<HistoryItem> items)
{
    sortNewestFirst(items);
    _items = std::move(items);
    _frame->showContent();
    rebuild();
}

QList<HistoryItem> HistoryPage::_filteredItems() const
{
    QList<HistoryItem> kept;
    for (int position : filteredPositions(_items, _selected, _search->text()))
        kept << _items[position];
    return kept;
}

void HistoryPage::selectType(std::optional<GenType> type)
{
    // No kind means all of them. The chips are not touched here; rebuild() sets them from
    // _selected.
    _selected = type;
    rebuild();
}

bool HistoryPage::isLoading() const { return _frame->loadState() == PageFrame::LoadState::loading; }

// Brings chips, strip, count, list and empty state in line with _items, _selected, _partialFailure
// and the search text. It only reads these, so it can be called at any time, and it is the step
// that must follow any change to them.
void HistoryPage::rebuild()
{
    const AppColors colors = AppThemeContext::colors();
    for (QToolButton *chip : std::as_const(_chips)) {
        const int kind = chip->property("genType").toInt();
        const bool selected = kind < 0 ? !_selected : _selected && int(*_selected) == kind;
        // A checkable button toggles itself on a click, so clicking the chosen chip would switch
        // it off. Setting the state from _selected puts that right.
        chip->setChecked(selected);
        style::setTone(chip, kind < 0 ? u"primary"_s : accentName(configOf(GenType(kind)).accent));
        style::toggleClass(chip, u"tone-chosen"_s, selected);
    }
    _failureStrip->setVisible(_partialFailure);
    const QList<int> positions = filteredPositions(_items, _selected, _search->text());
    _count->setText(countLine(int(positions.size())));
    // Set before the reset, so the repaint that follows already measures ages against the new
    // time.
    if (auto *delegate = static_cast<HistoryDelegate *>(_list->itemDelegate()))
        delegate->now = QDateTime::currentDateTime();
    _model->reset(&_items, positions);
    const bool empty = positions.isEmpty();
    // List and empty state share one place in the column; exactly one of them is visible.
    _list->setVisible(!empty);
    _empty->setVisible(empty);
    if (empty) {
        // Tells a search or filter without matches from a history that has no items, since the
        // advice to the user differs.
        const bool narrowed = _selected || !_search->text().isEmpty();
        _emptyIcon->setPixmap(icons::pixmap(narrowed ? AppIcon::search : AppIcon::history, colors.textTertiary, 48));
        _emptyTitle->setText(narrowed ? u"No results found"_s : u"No generations yet"_s);
        _emptyText->setText(narrowed ? u"Try a different filter or search term."_s
                                     : u"Generate scripts, hashtags, ideas\nor descriptions to see them here."_s);
    }
}

void HistoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (auto *back = findChild<QToolButton *>(u"historyBack"_s)) {
        const PageNavigator *navigator = PageNavigator::of(this);
        const QWidget *top = navigator ? navigator->topPage() : nullptr;
        // Back makes sense only when there is a page below and this one is on top, either itself
        // or inside the top page. Opened as the first page, it shows no button.
        back->setVisible(navigator && navigator->depth() > 1 && top && (top == this || top->isAncestorOf(this)));
    }
}

void HistoryPage::syncDensity()
{
    const bool compact = StudioErgonomicsService::instance().compactAssetGrid();
    const AppColors colors = AppThemeContext::colors();
    _density->setText(compact ? u"Compact"_s : u"Spacious"_s);
    _density->setIcon(icons::icon(compact ? AppIcon::calendar : AppIcon::moreHorizontal, colors.textSecondary, 16));
    _density->setToolTip(compact ? u"Switch to Spacious Cards"_s : u"Switch to Compact View"_s);
    // Without a change of density the model is left alone, because a reset would cost the list its
    // current row. The constructor relies on the delegate starting out as spacious.
    if (auto *delegate = static_cast<HistoryDelegate *>(_list->itemDelegate()); delegate && delegate->compact != compact) {
        delegate->compact = compact;
        // The reset makes the view ask for the row height again. The positions are computed
        // afresh, as the model takes over list and positions together.
        _model->reset(&_items, filteredPositions(_items, _selected, _search->text()));
    }
}

bool HistoryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Acts on release and does not consume the event, so the view still does its own handling,
        // such as moving the current row.
        if (mouse->button() == Qt::LeftButton)
            onListClicked(mouse->position().toPoint());
    }
    if (watched == _list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = _list->currentIndex();
        if (const HistoryItem *item = _model->itemAt(current.row())) {
            // A copy, because deleting changes _items and would leave the pointer from the model
            // dangling.
            const HistoryItem copy = *item;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
                showDetail(copy);
                // Consumed, so the view does not also act on the key.
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                _confirmDelete(copy);
                return true;
            }
        }
    }
    // Pulling down past the top of the list, or on the empty state, loads it again.
    if ((watched == _list->viewport() || watched == _empty) && event->type() == QEvent::Wheel && !isLoading()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The empty state has nothing to scroll and so counts as being at the top. While a load
        // runs the block is skipped, so a long pull does not start a second one.
        const bool atTop = watched == _empty || _list->verticalScrollBar()->value() == _list->verticalScrollBar()->minimum();
        if (atTop && wheel->angleDelta().y() > 0) {
            // Adds up the upward movement made at the top. A usual mouse notch is 120 units, so
            // two notches reach 240; a touchpad gets there in many small steps. Any other wheel
            // movement starts the sum again.
            _pull += wheel->angleDelta().y();
            if (_pull >= kPullToRefresh) {
                _pull = 0;
                detached_task::runDetached(_loadAll(), u"HistoryPage::refresh"_s);
            }
        } else {
            _pull = 0;
        }
    }
    // The wheel event goes on to the list, so pulling does not get in the way of normal scrolling.
    return QWidget::eventFilter(watched, event);
}

void HistoryPage::onListClicked(const QPoint &position)
{
    const QModelIndex index = _list->indexAt(position);
    // A click below the last card gives an invalid index, row -1, and itemAt() answers null.
    const HistoryItem *found = _model->itemAt(index.row());
    if (!found)
        return;
    // Copied for the same reason as on a key press: the actions below may change the list the
    // pointer leads into.
    const HistoryItem item = *found;
    const bool compact = static_cast<HistoryDelegate *>(_list->itemDelegate())->compact;
    const CardGeometry g = geometryOf(_list->visualRect(index), compact);
    // Leaves out the gap below the card, which is part of the row.
    if (!g.card.contains(position))
        return;
    // The buttons lie within the card, so they are tested first; the rest of the card opens the
    // detail.
    if (g.remove.contains(position))
        _confirmDelete(item);
    else if (g.rerun.contains(position))
        handleRerun(item);
    else
        showDetail(item);
}

void HistoryPage::showDetail(const HistoryItem &item)
{
    QWidget *content = historyDetailContent(this, item);
    // The sheet stands over the page, not on it: it carries the page's rules itself.
    page_sheet::attach(content, feature_rules::settingsPages);
    // The lambda captures nothing and takes page and body as parameters. Parameters are kept in
    // the coroutine's own frame, whereas captures would die with the temporary lambda at the first
    // wait.
    detached_task::runDetached([](QPointer<HistoryPage> page, QWidget *body) -> QCoro::Task<> {
        if (!page) {
            // The content has no parent yet, and without a page no sheet will take it over, so it
            // is deleted here.
            delete body;
            co_return;
        }
        VSheetOptions options{.label = u"Generation"_s, .maxWidth = 760, .maxHeightFraction = 0.95};
        co_await VSheet::open(page, body, options);
    }(this, content), u"HistoryPage::detail"_s);
}

void HistoryPage::handleRerun(const HistoryItem &item)
{
    // Runs no generation: it puts the whole result, not the shortened preview, on the clipboard,
    // and the message tells the user to paste it. The same action serves "Re-run" on a spacious
    // card and copy on a compact one.
    QApplication::clipboard()->setText(item.result);
    StudioErgonomicsService::instance().feedbackTap();
    showVSnackBar(this, u"Copied to clipboard — paste into any tool to re-run."_s,
                  SnackBarOptions{}.withIcon(AppIcon::copy).withDurationMs(3000));
}

// Asks no question itself. It hands the coordinator three callbacks under the item's undo key: one
// deletes on the backend, one takes the item out of _items, and one puts it back. The last two end
// in rebuild(), as the model's positions are out of date after either.
void HistoryPage::_confirmDelete(const HistoryItem &item)
{
    // Looks the item up again, since the caller holds a copy and the list may have been reloaded
    // since. An item that is already gone ends the matter, so a repeated delete does nothing.
    const auto position = std::find_if(_items.cbegin(), _items.cend(), [&](const HistoryItem &candidate) {
        return candidate.id == item.id && candidate.type == item.type && candidate.result == item.result;
    });
    if (position == _items.cend())
        return;
    const qsizetype at = position - _items.cbegin();
    QPointer self = this;
    // Copied into the callbacks, which can run after this call has returned and the reference to
    // item is no longer valid.
    const QString id = item.id;
    const GenType type = item.type;
    OptimisticActionCoordinator::instance().performOptimisticDelete(
        undoKey(item), this, configOf(type).label,
        [id]() -> QCoro::Task<> {
            // An item the backend gave no id is removed here only: an empty id would name the
            // whole collection.
            if (id.isEmpty() || !signedIn())
                co_return;
            co_await ApiService::deleteGeneration(id);
        },
        [self, id, type] {
            // The page may have been closed by the time the coordinator calls.
            if (!self)
                return;
            self->_items.removeIf([&](const HistoryItem &candidate) { return candidate.id == id && candidate.type == type; });
            self->rebuild();
        },
        [self, item, at] {
            if (!self)
                return;
            // The old place may no longer exist if the list has become shorter meanwhile: place 5
            // in a list of 3 becomes 3, the end. The whole item was captured, so nothing has to be
            // fetched to bring it back.
            self->_items.insert(qBound<qsizetype>(0, at, self->_items.size()), item);
            self->rebuild();
        });
}

// ---- detail sheet -----------------------------------------------------------------------

QWidget *historyDetailContent(QWidget *context, const HistoryItem &item)
{
    Q_UNUSED(context);
    const TypeConfig &type = configOf(item.type);
    auto *content = new QWidget;
    content->setObjectName(u"historyDetail"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *iconBox = new QLabel;
    iconBox->setFixedSize(44, 44);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(icons::pixmap(type.icon, type.color(), 22));
    style::addClass(iconBox, u"tone-tile history-icon"_s);
    style::setTone(iconBox, type.accent);
    header->addWidget(iconBox);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(type.label, u"title-md"_s));
    titles->addWidget(text(formatDate(item.createdAt, QDateTime::currentDateTime()), u"body-sm text-secondary"_s));
    header->addLayout(titles, 1);
    auto *copy = new QToolButton;
    copy->setText(u"Copy"_s);
    copy->setIcon(icons::icon(AppIcon::copy, Qt::white, 16));
    copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setObjectName(u"historyDetailCopy"_s);
    style::addClass(copy, u"primary"_s);
    const QString result = item.result;
    // The result is captured as its own copy because the item does not outlive this call, while
    // the button does. With content as the context, the connection ends when the sheet's content
    // is destroyed.
    QObject::connect(copy, &QToolButton::clicked, content, [content, result] {
        QApplication::clipboard()->setText(result);
        showVSnackBar(content, u"Copied to clipboard"_s, SnackBarOptions{}.withIcon(AppIcon::check).withDurationMs(2000));
    });
    header->addWidget(copy);
    column->addLayout(header);

    // The record's fields as chips.
    auto *chipBox = new QWidget;
    auto *chips = new FlowLayout(chipBox, 8, 8);
    // QJsonObject keeps its keys sorted, so the chips appear in the alphabetical order of the
    // field keys, not of the labels shown.
    for (auto it = item.meta.constBegin(); it != item.meta.constEnd(); ++it) {
        const QString value = metaValueText(it.value());
        // Fields that are null or come out as empty text would leave a chip with a label and no
        // value.
        if (it.value().isNull() || value.isEmpty())
            continue;
        auto *chip = text(metaLabel(it.key()) + u": "_s + value, u"body-sm"_s);
        // Values come from stored records; as plain text, characters such as "<" appear as written
        // instead of being read as markup. Section titles and bodies below are set the same way.
        chip->setTextFormat(Qt::PlainText);
        style::addClass(chip, u"chip"_s);
        chip->setObjectName(u"historyMetaChip"_s);
        chips->addWidget(chip);
    }
    // Without chips the box would still take up the column's spacing. It has no parent at this
    // point, so it must be deleted by hand.
    if (chips->count() > 0)
        column->addWidget(chipBox);
    else
        delete chipBox;

    auto *rule = new QFrame;
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    // Repurposed texts and editing guides are split at their headings, with one card per section;
    // the other kinds go into a single card under the kind's label. parseSections() returns at
    // least one section, so there is a card either way.
    if (item.type == GenType::repurpose || item.type == GenType::editing) {
        for (const Section &section : parseSections(item.result)) {
            auto *card = new QFrame;
            style::addClass(card, u"card"_s);
            card->setObjectName(u"historySection"_s);
            auto *body = new QVBoxLayout(card);
            body->setContentsMargins(14, 12, 14, 14);
            body->setSpacing(8);
            // Text before the first heading has no title, and its card starts directly with the
            // body.
            if (section.title) {
                auto *title = text(*section.title, u"label-md"_s);
                title->setTextFormat(Qt::PlainText);
                style::addClass(title, u"tone-mark history-section-title"_s);
                style::setTone(title, type.accent);
                body->addWidget(title);
            }
            auto *paragraph = text(section.body, u"body-md"_s);
            paragraph->setTextFormat(Qt::PlainText);
            paragraph->setWordWrap(true);
            paragraph->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            body->addWidget(paragraph);
            column->addWidget(card);
        }
    } else {
        column->addWidget(functions::generatedDescriptionCard(content, item.result, type.label));
    }
    // Takes up spare height, so short content stays at the top of the sheet instead of spreading
    // out.
    column->addStretch(1);
    return content;
}
