/*
 * Loads the platforms and offers them as a grid of tiles that lead to their formats. The
 * constructor builds a stack of failure, loading and list views, shows the loading one and starts
 * _load(). That ends in showPlatforms(), which shows the error or creates the tiles, arranges them
 * and opens the platform chosen beforehand if one matches. Taps and that early choice both leave
 * through openFormats(), which hands on the workspace, description and attached files. Resizing
 * rearranges the tiles that exist instead of making new ones.
 */
#include "ContentFlow/platform_picker_page.h"

#include "Components/long_form_common.h"
#include "LongForm/format_picker_page.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Widgets/platform_style.h"
#include "animations.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

constexpr int kGridFrom = 720;
constexpr int kThreeColumnsFrom = 1000;
constexpr int kTileHeight = 88;
constexpr int kTileGap = 16;
constexpr int kBadgeSize = 48;
constexpr int kIconSize = 24;
constexpr double kTint = 0.14;

// The platform's icon in its colour on a square of the same colour, lightly.
class PlatformBadge final : public QWidget {
public:
    PlatformBadge(const QString &platformId, QWidget *parent)
        : QWidget(parent), _icon(Widgets::platformIcon(platformId)), _colour(Widgets::platformColor(platformId))
    {
        setFixedSize(kBadgeSize, kBadgeSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = _colour;
        tint.setAlphaF(kTint);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        // (48 - 24) / 2 leaves 12 pixels on each side, which centres the icon in the square.
        const qreal at = (kBadgeSize - kIconSize) / 2.0;
        // A near-black platform colour would vanish on a dark page: its icon takes the text colour.
        const QColor page = AppThemeContext::colors(this).background;
        // Lightness runs from 0 to 1. A colour at 0.05 on a page at 0.1 differs by 0.05 and counts
        // as lost; one at 0.5 differs by 0.4 and is kept. The absolute value makes the test work
        // for pale colours on a light page as well.
        const bool lost = std::abs(_colour.lightnessF() - page.lightnessF()) < 0.2;
        icons::paint(painter, QRectF(at, at, kIconSize, kIconSize), _icon,
                     lost ? AppThemeContext::colors(this).textPrimary : _colour);
    }

private:
    AppIcon _icon;
    QColor _colour;
};

} // namespace

_PlatformTile::_PlatformTile(const ContentPlatform &platform, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"platformTile:"_s + platform.id);
    setAccessibleName(platform.displayName);
    setCursor(Qt::PointingHandCursor);
    // Lets the tile take focus by Tab as well as by click; without focus keyPressEvent() would
    // receive nothing.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kTileHeight);
    // A QWidget subclass paints a style sheet background only with this attribute or its own paint
    // code.
    setAttribute(Qt::WA_StyledBackground);
    auto *card = new QFrame(this);
    style::addClass(card, u"card"_s);
    // The card covers the whole tile. Passing the mouse through it, and so through the widgets on
    // it, lets the release reach the tile's own handler.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(new PlatformBadge(platform.id, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = label(platform.displayName, u"body-lg-medium"_s, card);
    name->setObjectName(u"platformName"_s);
    // The tile has a fixed height, so a long name must not wrap onto a second line.
    name->setWordWrap(false);
    texts->addWidget(name);
    auto *count = label(formatCountText(platform.formatCount), u"body-sm"_s, card);
    count->setObjectName(u"formatCount"_s);
    texts->addWidget(count);
    row->addLayout(texts, 1);
    row->addWidget(new IconView(AppIcon::chevronRight, ColorRole::textTertiary, 20, card));
}

QString _PlatformTile::formatCountText(int count)
{
    // 1 gives "1 format available", while 0 and 3 give "0 formats available" and "3 formats
    // available".
    return u"%1 format%2 available"_s.arg(count).arg(count == 1 ? QString() : u"s"_s);
}

void _PlatformTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must fall inside the tile, so pressing and then dragging away cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void _PlatformTile::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        return;
    }
    // Other keys go to the base class, which ignores them so that they can travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

PlatformPickerPage::PlatformPickerPage(std::optional<Workspace> workspace, std::optional<QString> prefilledDescription,
                                       QStringList attachedFiles, QString chosenPlatform, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _prefilledDescription(std::move(prefilledDescription)),
      _attachedFiles(std::move(attachedFiles)), _chosenPlatform(chosenPlatform.trimmed())
{
    auto *frame = new PageFrame(this, u"PlatformPickerPage"_s, {.title = u"New Project"_s, .body = PageFrame::Body::fixed});
    frame->setBackHandler([this] { animations::safePop(this); });

    // The views are selected by number, so their order is fixed: 0 is the failure, 1 the loading
    // spinner, 2 the list.
    _views = new QStackedWidget(this);
    auto *failure = new QWidget;
    auto *failureLayout = new QVBoxLayout(failure);
    _errorLabel = label({}, u"body-md text-error"_s, failure);
    _errorLabel->setObjectName(u"loadError"_s);
    _errorLabel->setAlignment(Qt::AlignCenter);
    failureLayout->addWidget(_errorLabel, 0, Qt::AlignCenter);
    _views->addWidget(failure);
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(36, 3, ColorRole::primary, loading), 0, Qt::AlignCenter);
    _views->addWidget(loading);

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addWidget(label(u"Where are you posting this?"_s, u"heading-md"_s, list));
    column->addWidget(label(u"Pick a platform — I'll show you the formats it supports next."_s, u"body-md"_s, list));
    column->addSpacing(16);
    _tileHost = new QWidget(list);
    _tileHost->setObjectName(u"platformTiles"_s);
    _grid = new QGridLayout(_tileHost);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(kTileGap);
    column->addWidget(_tileHost);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    // The content follows the width of the viewport, which suits a hidden horizontal bar; just the
    // height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(new ResponsiveBody(list, 1600, true, QMargins(0, 0, 0, 0)));
    _views->addWidget(scroll);
    _views->setCurrentIndex(1);
    frame->body()->addWidget(_views, 1);

    // Started last because _load() ends by using the views, the error label and the grid, which
    // must exist by then.
    detached_task::runDetached(_load(), u"PlatformPicker.load"_s);
}

int PlatformPickerPage::columnsFor(int width)
{
    if (width >= kThreeColumnsFrom)
        return 3;
    return width >= kGridFrom ? 2 : 1;
}

QCoro::Task<> PlatformPickerPage::_load()
{
    QPointer self = this;
    try {
        // The answer goes into a local first. Assigning it straight to the member would write into
        // a destroyed page if this one was closed during the await.
        auto platforms = co_await ZodezerOvudService::getPlatforms();
        if (!self)
            co_return;
        _platforms = std::move(platforms);
    } catch (...) {
        if (!self)
            co_return;
        _error = u"Couldn't load platforms — please try again."_s;
    }
    // Reached with either _platforms or _error set, so showPlatforms() can tell the outcome from
    // _error alone.
    showPlatforms();
}

void PlatformPickerPage::showPlatforms()
{
    // Has to come first: after a failed load _platforms holds no value, and the loops below
    // dereference it.
    if (_error) {
        _errorLabel->setText(*_error);
        _views->setCurrentIndex(0);
        return;
    }
    for (const auto &platform : *_platforms) {
        auto *tile = new _PlatformTile(platform, _tileHost);
        // The lambda keeps its own copy of the platform, so a tap does not depend on the loop's
        // reference.
        connect(tile, &_PlatformTile::tapped, this, [this, platform] { openFormats(platform); });
        _tiles.append(tile);
    }
    // 0 is not a count that columnsFor() returns, so arrangeTiles() cannot take its early return
    // and the new tiles do get placed.
    _columns = 0;
    arrangeTiles();
    _views->setCurrentIndex(2);
    // The platform picked before this page opened is the one asked for: its formats come next,
    // and going back from them leaves this list to choose another.
    for (const auto &platform : *_platforms) {
        // A blank choice was trimmed to empty and matches nothing. The first match wins, and a
        // choice that matches no platform simply leaves the list on view.
        if (!_chosenPlatform.isEmpty()
            && (platform.id.compare(_chosenPlatform, Qt::CaseInsensitive) == 0
                || platform.displayName.compare(_chosenPlatform, Qt::CaseInsensitive) == 0)) {
            openFormats(platform);
            break;
        }
    }
}

void PlatformPickerPage::arrangeTiles()
{
    const int columns = columnsFor(width());
    if (columns == _columns)
        return;
    _columns = columns;
    // Each tile is taken out before it gets its new cell. removeWidget() does not delete it, as it
    // belongs to _tileHost.
    for (auto *tile : _tiles)
        _grid->removeWidget(tile);
    // The fifth tile, i = 4, lands in row 1, column 1 with three columns, but in row 2, column 0
    // with two.
    for (int i = 0; i < _tiles.size(); ++i)
        _grid->addWidget(_tiles[i], i / columns, i % columns);
    // Goes over all three possible columns, not just those in use: after a change from 3 to 2 the
    // third would otherwise keep its stretch and hold a strip of empty width.
    for (int c = 0; c < 3; ++c)
        _grid->setColumnStretch(c, c < columns ? 1 : 0);
}

void PlatformPickerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Until the platforms are loaded there is nothing to place; showPlatforms() makes the first
    // arrangement itself.
    if (!_tiles.isEmpty())
        arrangeTiles();
}

void PlatformPickerPage::openFormats(const ContentPlatform &platform)
{
    auto *page = new FormatPickerPage(platform, _workspace, _prefilledDescription);
    // The page object already exists, so attaching can start before the navigation to it does.
    if (!_attachedFiles.isEmpty())
        detached_task::runDetached(page->attachFiles(_attachedFiles), u"PlatformPicker.attach"_s);
    // The two pointers are passed as parameters, not captured: a coroutine copies its parameters
    // into its frame, whereas captures would vanish with this temporary lambda at the first
    // suspension.
    detached_task::runDetached(
        [](QPointer<PlatformPickerPage> self, QWidget *next) -> QCoro::Task<> {
            // If this page is gone there is nothing to navigate from, and the new page, made
            // without passing a parent, has to be deleted here.
            if (!self) {
                delete next;
                co_return;
            }
            co_await animations::navigateTo(self, next);
        }(this, page),
        u"PlatformPicker.open"_s);
}
