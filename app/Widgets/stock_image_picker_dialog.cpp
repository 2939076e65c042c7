/*
 * Lets the user search stock photos in a modal sheet and hands the picked one back through an
 * awaitable. show() creates and opens the dialog; the constructor builds the panel and starts a
 * first search at once. Return, the arrow button and the category chips lead to _fetch(), which
 * awaits the service and has showResults() rebuild the grid of tiles, each loading its own
 * preview. A tap on a tile runs choose(), which stores the item and accepts. A serial number ties
 * a reply to its search, so a late reply to an older one is dropped.
 */
#include "Widgets/stock_image_picker_dialog.h"

#include "UI/Feedback/dialog_result.h"

#include "Services/Backend/network_image_loader.h"
#include "Services/Integrations/stock_images_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/icon_view.h"

#include <QCoroSignal>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kDefaultQuery = "workspace";
constexpr double kTileAspect = 1.1;
constexpr int kStockGridGap = 12;
constexpr double kPanelHeightShare = 0.85;

// One photo: the preview cropped to the tile, a dark fade with the title, a source badge.
class StockImageTile final : public QWidget {
public:
    StockImageTile(StockImageItem item, QWidget *parent) : QWidget(parent), _item(std::move(item))
    {
        setObjectName(u"stockTile"_s);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(_item.title);
        setMinimumSize(120, int(120 / kTileAspect));
        load();
    }
    const StockImageItem &item() const { return _item; }
    bool failed() const { return _failed; }
    bool hasPicture() const { return !_pixmap.isNull(); }
    // Empty until showResults() sets it right after construction; the release handler tests it
    // before calling.
    std::function<void(const StockImageItem &)> onTap;

    bool hasHeightForWidth() const override { return true; }
    // Width over height is 1.1, so a tile 120 pixels wide is 109 high.
    int heightForWidth(int width) const override { return int(width / kTileAspect); }

protected:
    // Taken here so that the press never reaches the sheet's backdrop handler.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The pointer must still be over the tile on release, so dragging off before letting go
        // cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap(_item);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = QRectF(rect());
        QPainterPath clip;
        clip.addRoundedRect(box, 16, 16);
        // Everything below is drawn through this rounded clip, which also cuts off the parts of
        // the photo that overhang the tile.
        p.setClipPath(clip);
        p.fillRect(box, colors.card);
        if (!_pixmap.isNull()) {
            // Scaled to cover the box and centred. A 400 by 200 preview on a 120 by 109 tile
            // becomes 218 by 109, and 49 pixels are cut from each side.
            const QSizeF scaled = QSizeF(_pixmap.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
            p.drawPixmap(target, _pixmap, QRectF(_pixmap.rect()));
        } else if (_failed) {
            icons::paint(p, QRectF(box.center() - QPointF(14, 24), QSizeF(28, 28)), AppIcon::image, QColor(0x9E, 0x9E, 0x9E));
        }
        // The gradient stays fully transparent down to 45% of the height, then darkens to an alpha
        // of 191 at the bottom edge, so the white text stays readable on a bright photo.
        QLinearGradient fade(box.topLeft() + QPointF(0, box.height() * 0.45), box.bottomLeft());
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(1, QColor(0, 0, 0, int(255 * 0.75)));
        p.fillRect(box, fade);

        QFont badgeFont = font();
        badgeFont.setPixelSize(10);
        badgeFont.setWeight(QFont::DemiBold);
        p.setFont(badgeFont);
        const int badgeWidth = p.fontMetrics().horizontalAdvance(_item.source) + 14;
        const QRectF badge(box.right() - badgeWidth - 8, 8, badgeWidth, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, _item.source);

        QFont titleFont = font();
        titleFont.setPixelSize(13);
        titleFont.setWeight(QFont::Bold);
        QFont byFont = font();
        byFont.setPixelSize(11);
        const double textWidth = box.width() - 24;
        // Text is stacked upwards from here. On a tile 200 high the photographer line takes 174 to
        // 190 and the title 155 to 173; without a photographer the title moves down to 172 to 190.
        double bottom = box.bottom() - 10;
        if (_item.photographer && !_item.photographer->isEmpty()) {
            p.setFont(byFont);
            p.setPen(QColor(255, 255, 255, 200));
            const QString by = p.fontMetrics().elidedText(u"By "_s + *_item.photographer, Qt::ElideRight, int(textWidth));
            p.drawText(QRectF(12, bottom - 16, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, by);
            bottom -= 17;
        }
        p.setFont(titleFont);
        p.setPen(Qt::white);
        const QString title = p.fontMetrics().elidedText(_item.title, Qt::ElideRight, int(textWidth));
        p.drawText(QRectF(12, bottom - 18, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, title);
    }

private:
    QCoro::Task<> loadTask()
    {
        // showResults() deletes tiles whose preview may still be loading, so self is checked after
        // the await, on success and on failure, before a member is touched.
        QPointer self = this;
        try {
            QPixmap pixmap = co_await NetworkImageLoader::instance().load(_item.previewUrl);
            if (!self)
                co_return;
            _pixmap = pixmap;
        } catch (const std::exception &) {
            if (!self)
                co_return;
            _failed = true;
        }
        update();
    }
    void load()
    {
        // A cached preview is set during construction, before the first paint, so it needs no
        // update() and the tile doesn't appear empty first.
        if (auto hit = NetworkImageLoader::instance().cached(_item.previewUrl.trimmed())) {
            _pixmap = *hit;
            return;
        }
        loadTask();
    }

    StockImageItem _item;
    QPixmap _pixmap;
    bool _failed = false;
};

QString defaultQuery() { return QString::fromLatin1(kDefaultQuery); }

} // namespace

StockImagePickerDialog::StockImagePickerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"stockImagePicker"_s);
    setWindowTitle(u"Stock Photography"_s);
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // The panel comes first: startFetch() reads the search field and switches the page stack, and
    // resizeEvent() sizes the panel.
    buildPanel();
    // Covering the whole parent window leaves a transparent area around the panel, which
    // mousePressEvent() treats as the backdrop.
    if (parent && parent->window())
        setGeometry(parent->window()->geometry());
    else
        resize(kMaxPanelWidth, 640);
    startFetch();
}

void StockImagePickerDialog::buildPanel()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stretch above pushes the panel to the bottom; the ones beside it centre the panel once
    // it has reached its maximum width.
    outer->addStretch();
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    _panel = new QFrame(this);
    _panel->setObjectName(u"stockPanel"_s);
    _panel->setMaximumWidth(kMaxPanelWidth);
    style::addClass(_panel, u"stock-panel"_s);
    centre->addWidget(_panel, 1);
    centre->addStretch();
    outer->addLayout(centre);

    auto *layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(20, 10, 20, 16);
    layout->setSpacing(12);

    auto *handle = new QFrame(_panel);
    handle->setFixedSize(40, 4);
    style::addClass(handle, u"sheet-handle"_s);
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconView(AppIcon::image, ColorRole::primary, 22, _panel));
    auto *title = new QLabel(u"Stock Photography"_s, _panel);
    style::addClass(title, u"title-sm"_s);
    title->setStyleSheet(u"font-weight: 700; border: none;"_s);
    header->addWidget(title);
    header->addStretch();
    auto *badge = new QLabel(u"Unsplash & Pexels"_s, _panel);
    style::addClass(badge, u"source-badge"_s);
    header->addWidget(badge);
    layout->addLayout(header);

    _search = new QLineEdit(defaultQuery(), _panel);
    _search->setObjectName(u"stockSearch"_s);
    _search->setPlaceholderText(u"Search product, people, office, tech..."_s);
    _search->addAction(icons::icon(AppIcon::search, ColorRole::textTertiary), QLineEdit::LeadingPosition);
    _search->setMinimumHeight(44);
    style::addClass(_search, u"stock-search"_s);
    auto *go = new QToolButton(_search);
    go->setObjectName(u"stockSearchGo"_s);
    go->setIcon(icons::icon(AppIcon::chevronRight, ColorRole::primary));
    go->setCursor(Qt::PointingHandCursor);
    go->setAutoRaise(true);
    go->setAccessibleName(u"Search"_s);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    searchRow->addWidget(_search, 1);
    go->setParent(_panel);
    searchRow->addWidget(go);
    layout->addLayout(searchRow);
    connect(_search, &QLineEdit::returnPressed, this, &StockImagePickerDialog::startFetch);
    connect(go, &QToolButton::clicked, this, &StockImagePickerDialog::startFetch);
    connect(_search, &QLineEdit::textChanged, this, &StockImagePickerDialog::updateChips);

    auto *chipScroll = new QScrollArea(_panel);
    chipScroll->setFixedHeight(36);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->setStyleSheet(u"background: transparent; border: none;"_s);
    auto *chipRow = new QWidget(chipScroll);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const QString &category : kCategories) {
        auto *chip = new QPushButton(category, chipRow);
        chip->setObjectName(u"chip_"_s + category);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(32);
        style::addClass(chip, u"stock-chip"_s);
        // Bound to clicked, which setChecked() doesn't emit, so updateChips() can tick chips
        // without starting searches. The text is set first because _fetch() takes its query from
        // the field.
        connect(chip, &QPushButton::clicked, this, [this, category] {
            _search->setText(category);
            startFetch();
        });
        chips->addWidget(chip);
        _chips.append(chip);
    }
    chips->addStretch();
    chipScroll->setWidget(chipRow);
    layout->addWidget(chipScroll);

    _area = new QStackedWidget(_panel);
    auto *spinnerPage = new QWidget(_area);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, spinnerPage), 0, Qt::AlignCenter);
    auto *emptyPage = new QLabel(u"No stock photos found."_s, _area);
    emptyPage->setObjectName(u"stockEmpty"_s);
    emptyPage->setAlignment(Qt::AlignCenter);
    style::addClass(emptyPage, u"body-md"_s);
    auto *scroll = new QScrollArea(_area);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    _grid = new QWidget(scroll);
    _grid->setObjectName(u"stockGrid"_s);
    _gridLayout = new QGridLayout(_grid);
    _gridLayout->setContentsMargins(0, 0, 0, 0);
    _gridLayout->setSpacing(kStockGridGap);
    _gridLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(_grid);
    // The page order matters: _fetch() and showResults() select by index, 0 for the spinner, 1 for
    // the empty notice and 2 for the grid.
    _area->addWidget(spinnerPage);
    _area->addWidget(emptyPage);
    _area->addWidget(scroll);
    layout->addWidget(_area, 1);
    // The field got its starting text before textChanged was connected, so the chips are matched
    // once by hand.
    updateChips();
}

QString StockImagePickerDialog::selectedCategory() const
{
    for (QAbstractButton *chip : _chips) {
        if (chip->isChecked())
            return chip->text();
    }
    return {};
}

void StockImagePickerDialog::updateChips()
{
    const QString text = _search->text().trimmed();
    // The whole trimmed text must match: a chip named "Office" is ticked for " office " but not
    // for "office desk".
    for (QAbstractButton *chip : _chips)
        chip->setChecked(chip->text().compare(text, Qt::CaseInsensitive) == 0);
}

void StockImagePickerDialog::startFetch()
{
    _fetch();
}

QCoro::Task<> StockImagePickerDialog::_fetch()
{
    QPointer self = this;
    // Each call takes the next number. If search 1 is pending when search 2 starts, reply 1 finds
    // the counter at 2 and leaves the page, the results and the spinner to search 2.
    const int serial = ++_searchSerial;
    _loading = true;
    _area->setCurrentIndex(0);
    const QString trimmed = _search->text().trimmed();
    const QString query = trimmed.isEmpty() ? defaultQuery() : trimmed;
    _lastQuery = query;
    try {
        QList<StockImageItem> found = co_await StockImagesService::searchImages(query);
        // self is tested first, because _searchSerial is a member and can't be read once the
        // dialog is gone.
        if (!self || serial != _searchSerial)
            co_return;
        _results = found;
        _loading = false;
        showResults();
    } catch (const std::exception &) {
        // A failed search keeps what was shown; the latest search alone ends the spinner.
        if (!self || serial != _searchSerial)
            co_return;
        _loading = false;
        // _results is unchanged here, so this rebuilds the earlier grid, or shows the empty page
        // when there were no earlier results.
        showResults();
    }
}

void StockImagePickerDialog::showResults()
{
    // takeAt() hands over the layout item, and deleting that doesn't delete its widget, so both
    // are deleted. Index 0 is taken each time because the remaining items move up.
    while (QLayoutItem *item = _gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_results.isEmpty()) {
        _area->setCurrentIndex(1);
        return;
    }
    const QWidget *win = parentWidget() ? parentWidget()->window() : this;
    _columns = columnsFor(win->width());
    for (int i = 0; i < _results.size(); ++i) {
        auto *tile = new StockImageTile(_results.at(i), _grid);
        tile->onTap = [this](const StockImageItem &item) { choose(item); };
        // Fills row by row: with 3 columns, item 4 lands in row 1, column 1, counting from 0.
        _gridLayout->addWidget(tile, i / _columns, i % _columns);
    }
    for (int c = 0; c < _columns; ++c)
        _gridLayout->setColumnStretch(c, 1);
    _area->setCurrentIndex(2);
}

void StockImagePickerDialog::choose(const StockImageItem &item)
{
    // Stored before accept(), whose accepted signal runs the lambda in show() that reads it.
    _chosen = item;
    accept();
}

void StockImagePickerDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the clear backdrop outside the panel closes the sheet without a choice.
    if (!_panel->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void StockImagePickerDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At a dialog height of 1000 the panel is fixed at 850, which leaves 150 of backdrop above it.
    _panel->setFixedHeight(int(height() * kPanelHeightShare));
    const QWidget *win = parentWidget() ? parentWidget()->window() : this;
    // A resize rebuilds the tiles just when the column count changes; otherwise the layout
    // stretches the existing ones. With no results yet, the spinner page is left alone.
    if (!_results.isEmpty() && columnsFor(win->width()) != _columns)
        showResults();
}

QCoro::Task<std::optional<StockImageItem>> StockImagePickerDialog::show(QWidget *context)
{
    QPointer<StockImagePickerDialog> dialog = new StockImagePickerDialog(context ? context->window() : nullptr);
    // Shared with the lambda so that the choice can be read after the await without touching the
    // dialog. It stays empty if the sheet is rejected.
    auto chosen = std::make_shared<std::optional<StockImageItem>>();
    QObject::connect(dialog.data(), &QDialog::accepted, dialog.data(), [dialog, chosen] { *chosen = dialog->chosen(); });
    // open() returns at once instead of running a nested event loop as exec() would; the waiting
    // is done by the await that follows.
    dialog->open();
    co_await dialog_result::of(dialog);
    co_return std::optional<StockImageItem>(*chosen);
}
