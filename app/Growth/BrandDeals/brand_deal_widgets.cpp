/*
 * Builds the small widgets, the option sheet and the two width-dependent containers that the deal
 * screens share. The containers position their children by their own width: DealGrid computes each
 * card's geometry itself, while SplitColumns turns a box layout around when a width limit is
 * crossed. In DealGrid one routine both measures and places, so the height reported to a parent
 * layout follows the same arithmetic as the cards' positions.
 */
#include "Growth/BrandDeals/brand_deal_widgets.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Components/tint_panel.h"
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/accent_ink.h"
#include "UI/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace brand_deal_ui {

QLabel *centredNote(const QString &text, QWidget *parent)
{
    auto *note = long_form_ui::label(text, u"body-md text-secondary"_s, parent);
    note->setObjectName(u"centredNote"_s);
    note->setAlignment(Qt::AlignCenter);
    return note;
}

QWidget *centredSpinner(QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"loadingSpinner"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 48, 0, 48);
    row->addStretch();
    row->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, box));
    row->addStretch();
    return box;
}

QLabel *statusPill(const QString &status, const QString &text, QWidget *parent)
{
    // The lambda copies the status because it is called later with the colours of the theme then
    // active; a reference to the parameter would dangle.
    return new AccentLabel(
        text, [status](const AppColors &colors) { return brand_deal_format::statusColor(status, colors); },
        {.radius = 10, .padding = QMargins(10, 3, 10, 3), .fontSize = 12}, parent);
}

QWidget *dotLabel(const QColor &dot, const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new TintPanel(dot, 1.0, 0.0, 4, box);
    mark->setObjectName(u"paymentDot"_s);
    mark->setFixedSize(8, 8);
    row->addWidget(mark);
    auto *name = long_form_ui::label(text, u"body-sm text-secondary"_s, box);
    name->setObjectName(u"paymentLabel"_s);
    name->setWordWrap(false);
    row->addWidget(name);
    return box;
}

// Each button closes the sheet with its own index, which travels back through VSheet::open as a
// QVariant. The index refers to the options as passed in, so the caller looks up the value itself.
// A `current` outside the list, such as -1, leaves every entry unmarked.
QCoro::Task<std::optional<int>> pickOption(QWidget *context, QString title, QList<Option> options, int current)
{
    auto *content = new QWidget;
    content->setObjectName(u"optionSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(2);
    auto *heading = long_form_ui::label(title, u"title-md"_s, content);
    heading->setObjectName(u"optionSheetTitle"_s);
    column->addWidget(heading);
    column->addSpacing(8);
    const AppColors colors = AppThemeContext::colors();
    for (int i = 0; i < options.size(); ++i) {
        auto *entry = new QPushButton(options.at(i).name, content);
        entry->setObjectName(u"option_%1"_s.arg(i));
        entry->setCursor(Qt::PointingHandCursor);
        style::setClass(entry, u"ghost"_s);
        entry->setStyleSheet(u"QPushButton { text-align: left; }"_s);
        entry->setLayoutDirection(Qt::RightToLeft);   // the check mark at the far end
        if (i == current) {
            entry->setIcon(icons::icon(AppIcon::check, colors.primary, 18));
            entry->setProperty("current", true);
        }
        QObject::connect(entry, &QPushButton::clicked, content, [content, i] { VSheet::close(content, i); });
        column->addWidget(entry);
    }
    VSheet::Options sheet;
    sheet.label = title;
    sheet.maxWidth = 480;
    const std::optional<QVariant> chosen = co_await VSheet::open(context, content, sheet);
    // A dismissed sheet and a result that is no number both come back as none.
    if (!chosen || !chosen->canConvert<int>())
        co_return std::nullopt;
    co_return chosen->toInt();
}

} // namespace brand_deal_ui

namespace {
constexpr double kCellAspect = 2.4;
constexpr int kGridSpacing = 12;
constexpr int kColumnSpacing = 10;
} // namespace

DealGrid::DealGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"dealGrid"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int DealGrid::columnsFor(int width)
{
    if (width >= 1100)
        return 3;
    if (width >= 700)
        return 2;
    return 1;
}

// The cards passed in must be new ones: a card already in the grid would be scheduled for deletion
// here and then added again.
void DealGrid::setCards(QList<QWidget *> cards)
{
    // Entries are QPointers, so a card destroyed elsewhere reads as null and is skipped.
    // deleteLater waits for the event loop, which lets a card's own handler lead here without the
    // card vanishing under it.
    for (const auto &card : std::as_const(_cards))
        if (card)
            card->deleteLater();
    _cards.clear();
    addCards(cards);
}

void DealGrid::addCards(const QList<QWidget *> &cards)
{
    for (QWidget *card : cards) {
        card->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
        _cards << card;
    }
    // New cards cause no resize event by themselves, so they are placed at once; updateGeometry
    // then tells the parent layout that the wanted height may have changed.
    place(width(), true);
    updateGeometry();
}

// Returns the height the cards need at this width, and moves them only if `apply` is set.
// heightForWidth and sizeHint thus measure without side effects, and both uses must stay on this
// one path to agree.
int DealGrid::place(int width, bool apply) const
{
    const int columns = columnsFor(width);
    int y = 0;
    if (columns == 1) {
        for (const auto &card : _cards) {
            if (!card)
                continue;
            const int h = card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
            if (apply)
                card->setGeometry(0, y, width, h);
            y += h + kColumnSpacing;
        }
        // Every card adds a gap after itself, so the last one is taken off; with no cards that
        // would be -10, hence the lower bound of 0.
        return qMax(0, y - kColumnSpacing);
    }
    // At a width of 1200 there are 3 columns: (1200 - 24) / 3 = 392 wide and 392 / 2.4, rounded to
    // 163, high, starting at x = 0, 404 and 808.
    const int cell = (width - kGridSpacing * (columns - 1)) / columns;
    const int height = qRound(cell / kCellAspect);
    int index = 0;
    for (const auto &card : _cards) {
        if (!card)
            continue;
        const int col = index % columns;
        const int rowIndex = index / columns;
        if (apply)
            card->setGeometry(col * (cell + kGridSpacing), rowIndex * (height + kGridSpacing), cell, height);
        // Counts only cards that still exist, so a destroyed one leaves no hole in the grid.
        ++index;
    }
    // Rounds up to whole rows: 4 cards in 3 columns give (4 + 2) / 3 = 2 rows, and at 163 high a
    // total of 2 * 163 + 12 = 338.
    const int rows = (index + columns - 1) / columns;
    return rows == 0 ? 0 : rows * height + (rows - 1) * kGridSpacing;
}

int DealGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize DealGrid::sizeHint() const
{
    return QSize(600, place(600, false));
}

void DealGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(event->size().width(), true);
}

SplitColumns::SplitColumns(QWidget *left, QWidget *right, int leftParts, int rightParts, int spacing, QWidget *parent)
    : QWidget(parent), _leftParts(leftParts), _rightParts(rightParts), _spacing(spacing)
{
    _layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->addWidget(left, 0, Qt::AlignTop);
    _layout->addWidget(right, 0, Qt::AlignTop);
    // Width 0 starts the columns stacked, in step with _sideBySide, until the first resize event
    // brings the real width.
    arrange(0);
}

void SplitColumns::arrange(int width)
{
    _sideBySide = width >= kTwoColumnsFrom;
    _layout->setDirection(_sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _layout->setSpacing(_sideBySide ? _spacing : 16);
    _layout->setStretch(0, _sideBySide ? _leftParts : 0);
    _layout->setStretch(1, _sideBySide ? _rightParts : 0);
    // Side by side, top alignment keeps the shorter column at its own height; stacked, the
    // alignment is cleared so that each widget fills its cell. Setting it on an item does not
    // notify the layout, hence the invalidate below.
    for (int i = 0; i < 2; ++i)
        if (auto *item = _layout->itemAt(i))
            item->setAlignment(_sideBySide ? Qt::AlignTop : Qt::Alignment());
    _layout->invalidate();
}

void SplitColumns::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rearranges only when the limit is crossed: going from 950 to 1200 changes nothing here, from
    // 950 to 880 stacks the columns.
    const bool wanted = event->size().width() >= kTwoColumnsFrom;
    if (wanted != _sideBySide)
        arrange(event->size().width());
}
