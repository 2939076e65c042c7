/*
 * Builds the scrollable home view of one workspace out of a summary held as JSON, and rebuilds it
 * whenever that summary, the workspace, the theme or the layout width class changes. Data flows
 * one way: a load stores the summary and flags in the tab, then render() throws the old body away
 * and the builder methods read those members into a fresh one. Cards report taps through
 * callbacks, which either run an action supplied by the owner or change tab state and render
 * again. Loads are coroutines that can outlive the tab or the workspace they began for, so each
 * checks both before it writes. The connections section is lent to the tab and has to be moved out
 * of the old body before that body is deleted.
 */
#include "Workspace/Detail/workspace_home_tab.h"

#include "Components/link_opener.h"
#include "Services/Backend/api_config.h"

#include "Components/linked_folder_browser.h"
#include "Routes/page_registry.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/responsive.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Utils/local_time.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Used when the workspace's brand colour does not parse; see _accent().
const QColor kDefaultAccent(0x7C, 0x5C, 0xFC);
const QColor kScheduledAccent(0x06, 0xB6, 0xD4);
const QColor kPublishedAccent(0x4C, 0xAF, 0x7D);
const QColor kDraftAccent(0xF5, 0x9E, 0x0B);
const QColor kProjectsAccent(0x7C, 0x5C, 0xFC);
const QColor kAmber(0xF5, 0x9E, 0x0B);
const QColor kRose(0xF4, 0x3F, 0x5E);

constexpr int kColumnGap = 24;
constexpr int kSectionGap = 16;
constexpr int kTileGap = 12;
// Width divided by height: a tile 234 wide comes out 106 high (234 / 2.2 = 106.4, rounded).
constexpr qreal kTileAspect = 2.2;
// Below this a tile cannot hold its value and label.
constexpr int kTileMinHeight = 56;
// Stretch factors of the two-column layout. With 1000 px for both columns and the 24 px gap, 976
// px are split 3 to 2, about 586 and 390, as long as the minimum widths of the contents allow it.
constexpr int kLeftShares = 3;
constexpr int kRightShares = 2;
// Must equal the number of entries in _buildChecklist(): the ring's fill and the "x of 4 done"
// text divide by this constant, not by the size of the list.
constexpr int kChecklistItems = 4;

// One process-wide slot, handed out by reference so that the setter can write to it. An empty
// string means no override is in force; see communityInviteUrl().
QString &inviteUrlOverride()
{
    static QString url;
    return url;
}

// ---- reading the summary: every key optional, every wrong kind read as empty -------------

QJsonObject mapAt(const QJsonObject &object, const QString &key)
{
    // toObject() gives an empty object for a missing key or a value of another kind, so callers
    // can read on without a check.
    return object.value(key).toObject();
}

// Keeps the objects of an array and drops other elements: [{"a":1}, 5, "x"] gives one entry. A
// value that is not an array gives an empty list. An empty object still counts as an entry, which
// matters where only the size of the result is used.
QList<QJsonObject> mapEntries(const QJsonValue &value)
{
    QList<QJsonObject> entries;
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isObject())
            entries << entry.toObject();
    }
    return entries;
}

// A number truncated to an integer; anything else counts 0.
int countAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    // Truncation goes towards zero: 3.9 gives 3 and -2.5 gives -2. The two clamps have to come
    // before the cast, because converting a double outside the range of int is undefined
    // behaviour; 1e12 therefore ends as the largest int.
    const double truncated = std::trunc(value.toDouble());
    if (truncated >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(truncated);
}

// Strict comparison with the JSON boolean: 1, "true" and a missing key all count as false.
bool isTrue(const QJsonObject &object, const QString &key)
{
    return object.value(key) == QJsonValue(true);
}

// Falls back from title to text to a fixed phrase. A title of blanks only counts as missing, yet a
// usable title is returned untrimmed, while the text is trimmed. A title of "  " with the text "Hi
// " gives "Hi".
QString upcomingTitle(const QJsonObject &post)
{
    const QString title = post.value(u"title"_s).toString();
    if (!title.trimmed().isEmpty())
        return title;
    const QString text = post.value(u"text"_s).toString().trimmed();
    return text.isEmpty() ? u"Untitled post"_s : text;
}

// Joins platform and time with a dot, day before month, as in "post · 5/3 14:30" for the fifth of
// March. When the time helper returns an empty string, the separator is left out too and the
// platform stands alone.
QString upcomingMeta(const QJsonObject &post)
{
    QString platform = post.value(u"platform"_s).toString();
    if (platform.isEmpty())
        platform = u"post"_s;
    const QString when = local_time::display(post.value(u"scheduled_at"_s).toString(), u"d/M HH:mm");
    return when.isEmpty() ? platform : platform + u" · "_s + when;
}

// The summary cached for the workspace; an empty map carries nothing to show and counts as none.
std::optional<QJsonObject> cachedOrNone(const QString &workspaceId)
{
    auto cached = WorkspaceContextService::instance().cachedSummary(workspaceId);
    if (cached && cached->isEmpty())
        cached.reset();
    return cached;
}

// The label is created without a parent; it gets its owner when the caller's layout is attached to
// a widget. A label that is never put into a layout would leak.
QLabel *label(const QString &text, const QString &classes, const QString &name = {})
{
    auto *l = new QLabel(text);
    style::setClass(l, classes);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QLabel *wrapped(const QString &text, const QString &classes, const QString &name = {})
{
    QLabel *l = label(text, classes, name);
    l->setWordWrap(true);
    return l;
}

// A card painted in the theme's card colour, or tinted with a colour of its own; a tap (click,
// Enter or Space) anywhere on it runs its action when it has one.
class HomeCard final : public QFrame {
public:
    enum class Look { card, flat };
    // Without a callback the card is plain decoration: no hand cursor, no keyboard focus, and
    // mouse and key events go on to the base class. WA_Hover makes Qt repaint on enter and leave,
    // which the flat look needs because it draws its hover state in paintEvent.
    explicit HomeCard(std::function<void()> onTap = {}, QColor tint = {}, Look look = Look::card)
        : _onTap(std::move(onTap)), _tint(std::move(tint)), _look(look)
    {
        setAttribute(Qt::WA_Hover);
        setProperty("tappable", bool(_onTap));
        if (_onTap) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Colours are looked up on every paint instead of being stored, so a repaint is enough to
        // pick up another theme. Shifting the rectangle by half a pixel centres the 1 px border on
        // whole pixels and keeps it from blurring.
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (_look == Look::flat) {
            // A row inside a card: only hover and focus show.
            if (_onTap && (underMouse() || hasFocus())) {
                p.setPen(hasFocus() ? QPen(c.primary, 1) : Qt::NoPen);
                p.setBrush(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.05 : 0.04));
                p.drawRoundedRect(r, 10, 10);
            }
            return;
        }
        QColor fill = c.card;
        QColor border = c.cardBorder;
        // A tinted card mixes its colour into the card colour, more strongly on dark themes (14 %
        // against 9 %), and uses the same colour for its border. Focus then shows as the tint at
        // full strength, or as the primary colour on an untinted card.
        if (_tint.isValid()) {
            fill = color_math::blendOver(color_math::withOpacity(_tint, c.isDark() ? 0.14 : 0.09), c.card);
            border = color_math::withOpacity(_tint, 0.35);
        }
        if (hasFocus())
            border = _tint.isValid() ? _tint : c.primary;
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 16, 16);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepting the press claims the click for this card; an ignored press would go on to the
        // parent, which may be a tappable card itself. The action waits for the release.
        if (_onTap && event->button() == Qt::LeftButton) {
            event->accept();
            return;
        }
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release has to land inside the card, so pressing, dragging off and letting go
        // cancels the tap. The handler returns straight after the callback, since the callback may
        // render the tab again and take this card out of it.
        if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _onTap();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and Enter (the keypad key) are separate key codes in Qt, so both are tested along
        // with Space.
        if (_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            _onTap();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
    QColor _tint;
    Look _look;
};

// An icon on a rounded tint of its colour.
class IconChip final : public QWidget {
public:
    // Everything scales with the size: at 36 px the corner radius is 10.8 and the inset 9, leaving
    // an 18 px icon. The chip is transparent to the mouse, so a click on it reaches the card
    // beneath.
    IconChip(AppIcon icon, QColor color, int size = 36) : _icon(icon), _color(std::move(color)), _size(size)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(_color, 0.15));
        p.drawRoundedRect(QRectF(rect()), _size * 0.3, _size * 0.3);
        const qreal inset = _size * 0.25;
        icons::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), _icon, _color);
    }

private:
    AppIcon _icon;
    QColor _color;
    int _size;
};

// The checklist's progress: a ring filled by done / 4 with the done count in its centre.
class ChecklistRing final : public QWidget {
public:
    // The count is fixed at construction; a change in progress is shown by building a new ring in
    // the next render. The ring is painted, so the accessible name carries the number for
    // assistive tools.
    ChecklistRing(int done, QColor accent) : _done(done), _accent(std::move(accent))
    {
        setObjectName(u"checklistRing"_s);
        setFixedSize(44, 44);
        setAccessibleName(QString::number(done));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is 4 px wide and reaches 2 px outside its path, so an inset of 3 keeps the
        // stroke within the widget.
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(QPen(c.cardBorder, 4));
        p.drawEllipse(r);
        QPen arc(_accent, 4);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // QPainter measures arcs in sixteenths of a degree, counter-clockwise from three o'clock.
        // The start at 90 * 16 is therefore the top, and the negative span runs clockwise: one
        // step of four gives -1440, a quarter turn. A full ring is drawn as an ellipse and an
        // empty one gets no arc, since the round caps would leave a dot.
        const int span = -int(360.0 * 16 * _done / kChecklistItems);
        if (_done >= kChecklistItems)
            p.drawEllipse(r);
        else if (_done > 0)
            p.drawArc(r, 90 * 16, span);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(c.textPrimary);
        p.drawText(rect(), Qt::AlignCenter, QString::number(_done));
    }

private:
    int _done;
    QColor _accent;
};

// An open checklist step: an empty circle.
class OpenCircle final : public QWidget {
public:
    OpenCircle() { setFixedSize(20, 20); setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppThemeContext::colors(this).textTertiary, 1.6));
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

// Tiles in rows of `columns`, 12 apart both ways, each 2.2 times as wide as high; the grid is as
// tall as its rows.
class StatGrid final : public QWidget {
public:
    // At least one column is enforced because the count is used as a divisor. The size policy has
    // to announce height-for-width, otherwise the surrounding layout would size the grid from its
    // hints alone.
    explicit StatGrid(int columns) : _columns(std::max(1, columns))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Takes ownership of the tile but does not place it; positions are set in resizeEvent. Tiles
    // should therefore be added before the grid gets its size, as _buildStatGrid() does.
    void addTile(QWidget *tile)
    {
        tile->setParent(this);
        _tiles << tile;
    }
    int columns() const { return _columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Rounds up to whole rows: four tiles in two columns make (4 + 1) / 2 = 2. At a width of
        // 480 each tile is (480 - 12) / 2 = 234 wide and 106 high, so the grid asks for 2 * 106 +
        // 12 = 224.
        const int rows = int((_tiles.size() + _columns - 1) / _columns);
        return rows * tileHeight(width) + std::max(0, rows - 1) * kTileGap;
    }
    QSize sizeHint() const override { return QSize(480, heightForWidth(480)); }
    // Reckons with 80 px per column, gaps included. Four columns give 320, tiles of 71 px and one
    // row at the 56 px floor; two columns give 160 and two such rows, 124 px high.
    QSize minimumSizeHint() const override { return QSize(_columns * 80, heightForWidth(_columns * 80)); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Uses the same tile size as heightForWidth(), so rows fill exactly the height the grid
        // asked for. With two columns at 480 px, tile 3 falls in column 1, row 1, at x = 246 and y
        // = 118.
        const int w = tileWidth(width());
        const int h = tileHeight(width());
        for (int i = 0; i < _tiles.size(); ++i)
            _tiles[i]->setGeometry((i % _columns) * (w + kTileGap), (i / _columns) * (h + kTileGap), w, h);
    }

private:
    // The gaps are taken off first, then the rest is shared out in whole pixels; what the division
    // leaves over stays empty at the right edge. A width smaller than the gaps gives 0 instead of
    // a negative size.
    int tileWidth(int width) const { return std::max(0, (width - (_columns - 1) * kTileGap) / _columns); }
    int tileHeight(int width) const { return std::max(kTileMinHeight, int(std::lround(tileWidth(width) / kTileAspect))); }

    int _columns;
    QList<QWidget *> _tiles;
};

// A tool button used purely as a picture. It has to be transparent to the mouse and refuse focus,
// or it would swallow clicks meant for its card and add a useless stop to the Tab order. Its
// colour is fixed when the icon is made, so a theme change needs a new chevron.
QToolButton *chevron()
{
    auto *arrow = new QToolButton;
    arrow->setIcon(icons::icon(AppIcon::chevronRight, colorFor(ColorRole::textTertiary), 18));
    arrow->setIconSize(QSize(18, 18));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setFocusPolicy(Qt::NoFocus);
    return arrow;
}

// The layout installs itself on the parent, and a widget can hold just one layout, so pass a
// widget that has none yet.
QHBoxLayout *rowIn(QWidget *parent, const QMargins &margins = QMargins(16, 14, 16, 14), int spacing = 12)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    return row;
}

} // namespace

// Builds the parts that outlive a render (scroll area, refresh row, shortcuts, scroll animation);
// the cards themselves come from render(). Those parts must exist before the first render, which
// uses the scroll bar, the page layout and the refresh control.
WorkspaceHomeTab::WorkspaceHomeTab(Workspace workspace, QWidget *connections, Actions actions, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _actions(std::move(actions)), _connections(connections)
{
    setObjectName(u"workspaceHomeTab"_s);
    // The section becomes a hidden child of the tab until render() gives it a place. A null
    // section is allowed and simply leaves its place empty.
    if (_connections) {
        _connections->setParent(this);
        _connections->hide();
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea;
    _scroll->setObjectName(u"homeScroll"_s);
    // The page follows the width of the viewport, so height-for-width contents are laid out again
    // on a resize and no horizontal bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list can be scrolled (and refreshed) even when it is shorter than the tab.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget;
    page->setObjectName(u"homeList"_s);
    _page = new QVBoxLayout(page);
    _page->setSpacing(kSectionGap);

    // The refresh control stands in a row of its own until a page takes it into its header.
    _toolbar = new QWidget;
    _toolbar->setObjectName(u"refreshRow"_s);
    auto *toolbar = new QHBoxLayout(_toolbar);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->addStretch();
    _refreshControl = new QWidget(_toolbar);
    _refreshControl->setObjectName(u"refreshControl"_s);
    auto *control = new QHBoxLayout(_refreshControl);
    control->setContentsMargins(0, 0, 0, 0);
    control->setSpacing(4);
    _spinner = new ProgressSpinner(18, 2, ColorRole::primary);
    _spinner->setObjectName(u"refreshSpinner"_s);
    _spinner->hide();
    control->addWidget(_spinner);
    _refresh = new QToolButton;
    _refresh->setObjectName(u"refreshButton"_s);
    _refresh->setToolTip(u"Refresh (F5)"_s);
    _refresh->setAccessibleName(u"Refresh"_s);
    _refresh->setIconSize(QSize(18, 18));
    connect(_refresh, &QToolButton::clicked, this, [this] { load(true); });
    control->addWidget(_refresh);
    toolbar->addWidget(_refreshControl);
    _page->addWidget(_toolbar);
    // This closing stretch stays the last item of the page layout; render() relies on it when it
    // inserts the body just before the end.
    _page->addStretch();

    _scroll->setWidget(page);
    outer->addWidget(_scroll);

    // The desktop's pull-to-refresh.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work while the tab or one of its children has the focus, so they do not fire
        // for other parts of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { load(true); });
    }

    _scrollAnimation = new QVariantAnimation(this);
    _scrollAnimation->setDuration(kScrollToEndMs);
    _scrollAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _scroll->verticalScrollBar()->setValue(value.toInt()); });

    // Several icons are rendered with a fixed colour when their card is built, so a theme change
    // needs a rebuild and not just a repaint.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { render(); });

    // With a cached summary the first render shows real content at once; without one it shows the
    // loading texts. The forced load then runs in both cases and replaces what is shown if it
    // brings an answer.
    _summary = cachedOrNone(_workspace.id);
    _loading = !_summary.has_value();
    render();
    load(true);
}

WorkspaceHomeTab::~WorkspaceHomeTab()
{
    // The scroll animation belongs to the tab and stops with it.
    _scrollAnimation->stop();
}

QWidget *WorkspaceHomeTab::takeRefreshControl()
{
    if (_toolbar) {
        // The control is a child of the row, so it has to be detached before the row is deleted or
        // it would die with it. It comes back without a parent, and the caller has to place and
        // own it. The tab goes on updating its spinner and icon through its own pointers.
        _refreshControl->setParent(nullptr);
        _page->removeWidget(_toolbar);
        delete _toolbar;
    }
    return _refreshControl;
}

QString WorkspaceHomeTab::communityInviteUrl()
{
    const QString &forced = inviteUrlOverride();
    return forced.isEmpty() ? ApiConfig::communityInviteUrl() : forced;
}

void WorkspaceHomeTab::setCommunityInviteUrlForTesting(const QString &url)
{
    inviteUrlOverride() = url;
}

QColor WorkspaceHomeTab::_accent() const
{
    return workspace_model::parseHexColor(_workspace.brandColor).value_or(kDefaultAccent);
}

// Callbacks are optional: an action the owner left unset makes the tap do nothing, where calling
// an empty std::function would throw.
void WorkspaceHomeTab::_run(const std::function<void()> &action) const
{
    if (action)
        action();
}

// Fetches the summary and shows it, with the folder check running alongside. Loads may overlap,
// hence a counter instead of a flag: with two running, the spinner stays until the second has
// ended. If a load fails while an older summary is on show, that summary stays and no error
// appears; the error strip is for the case with nothing to show.
QCoro::Task<> WorkspaceHomeTab::load(bool force)
{
    QPointer<WorkspaceHomeTab> self = this;
    // The id is copied because setWorkspace() may switch the workspace while the load is
    // suspended; the comparison below needs the one it began with.
    const QString id = _workspace.id;
    ++_loadsRunning;
    _syncRefreshControl();
    if (!_error.isEmpty()) {
        _error.clear();
        render();
    }
    _checkLinkedFolder();

    std::optional<QJsonObject> fresh;
    try {
        auto &context = WorkspaceContextService::instance();
        // A forced load also drops the stored summary first, before the service is asked for a new
        // one.
        if (force)
            context.invalidateSummary(id);
        fresh = co_await context.loadSummary(id, force);
    } catch (const std::exception &) {
        fresh.reset();   // treated as no answer below
    }
    // The tab may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    // The count goes down before the workspace test, since a load whose result is discarded has
    // still ended; leaving earlier would keep the spinner running for good. A discarded load does
    // not emit loadFinished().
    --_loadsRunning;
    _syncRefreshControl();
    // A load for a workspace the tab no longer shows changes nothing.
    if (id != _workspace.id)
        co_return;
    // An empty map carries nothing to show: the same as no answer.
    if (fresh && !fresh->isEmpty()) {
        _summary = fresh;
    } else if (!_summary) {
        _error = loadErrorText;
    }
    _loading = false;
    render();
    emit loadFinished();
}

// With the same id this is just an edit, such as a new brand colour: summary, error and dismissals
// are kept and the tab redraws. Another id resets all of them, so that nothing of the previous
// workspace shows, and starts a load. Loads still running for the old id are discarded by the test
// in load().
void WorkspaceHomeTab::setWorkspace(const Workspace &workspace)
{
    const bool sameId = workspace.id == _workspace.id;
    _workspace = workspace;
    if (sameId) {
        render();
        return;
    }
    _summary = cachedOrNone(_workspace.id);
    _loading = !_summary.has_value();
    _error.clear();
    _newFileCount = 0;
    _newFilesDismissed = false;
    _checklistDismissed = false;
    render();
    load(true);
}

// Called when the load count changes and on every render, because the brand accent may have
// changed with the workspace. The icon has its colour baked in and has to be made anew.
void WorkspaceHomeTab::_syncRefreshControl()
{
    if (!_spinner || !_refresh)
        return;
    const QColor accent = _accent();
    _spinner->setFixedColor(accent);
    _spinner->setVisible(_loadsRunning > 0);
    _refresh->setIcon(icons::icon(AppIcon::refresh, accent, 18));
}

QCoro::Task<> WorkspaceHomeTab::_checkLinkedFolder()
{
    QPointer<WorkspaceHomeTab> self = this;
    const QString id = _workspace.id;
    try {
        const int count = co_await LocalFolderService::getNewFilesCount(id);
        // The answer counts only for a living tab that still shows the same workspace. Rendering
        // is skipped when the number is unchanged, which avoids rebuilding the body after each
        // refresh.
        if (!self || id != self->_workspace.id)
            co_return;
        if (count != self->_newFileCount) {
            self->_newFileCount = count;
            self->render();
        }
    } catch (const std::exception &) {
        // The old count stays.
    }
}

QCoro::Task<> WorkspaceHomeTab::_browseLinkedFolder()
{
    QPointer<WorkspaceHomeTab> self = this;
    co_await LinkedFolderBrowser::show(this, _workspace.id);
    if (!self)
        co_return;
    // Once the browser is done the files count as seen and the banner goes. Unlike
    // _dismissNewFiles(), this leaves the dismissed flag alone, so a later check that finds files
    // brings the banner back.
    _newFileCount = 0;
    render();
}

void WorkspaceHomeTab::_dismissNewFiles()
{
    LocalFolderService::markFolderChecked(_workspace.id);
    _newFileCount = 0;
    // The flag keeps the banner away even if a later check reports new files; it is cleared when
    // the tab switches to another workspace.
    _newFilesDismissed = true;
    render();
}

void WorkspaceHomeTab::_scrollToEnd()
{
    QScrollBar *bar = _scroll->verticalScrollBar();
    // A running animation is stopped first, so a second tap starts from the present position. The
    // target is the maximum at this moment. With reduced motion the bar jumps there directly.
    _scrollAnimation->stop();
    if (animations::reducedMotion()) {
        bar->setValue(bar->maximum());
        return;
    }
    _scrollAnimation->setStartValue(bar->value());
    _scrollAnimation->setEndValue(bar->maximum());
    _scrollAnimation->start();
}

void WorkspaceHomeTab::_openRecurringTemplates()
{
    const QString name = u"RecurringTemplatesPage"_s;
    // If the page is not registered the tap does nothing. The factory below captures copies of the
    // name and workspace instead of the tab, so it does not depend on the tab still existing when
    // it runs.
    if (!pages::has(name))
        return;
    const Workspace workspace = _workspace;
    animations::navigateTo(this, u"/"_s + name, [name, workspace]() -> QWidget * {
        pages::PageArgs args;
        args.workspaceId = workspace.id;
        args.extra.insert(u"workspace"_s, QVariant::fromValue(workspace));
        return pages::create(name, args);
    });
}

void WorkspaceHomeTab::_joinCommunity()
{
    link_opener::openLink(this, communityInviteUrl());
}

void WorkspaceHomeTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Renders only when the width crosses the breakpoint; within one layout the existing widgets
    // just stretch. This keeps a window drag from rebuilding the body at every step.
    if ((width() >= kTwoColumnFrom) != _twoColumn)
        render();
}

// Replaces the whole body from the current members. The order matters: note the scroll position,
// rescue the connections section, retire the old body, build the new one, insert it, then restore
// the position. State that should survive has to live in the tab, because widgets in the body do
// not last beyond the next render.
void WorkspaceHomeTab::render()
{
    _twoColumn = width() >= kTwoColumnFrom;
    const int scrolled = _scroll->verticalScrollBar()->value();
    const int gutter = ResponsiveContext::of(this).gutter();
    _page->setContentsMargins(gutter, 16, gutter, 16);
    _syncRefreshControl();

    // The connections section is the detail page's: it moves to the new layout, never dies here.
    if (_connections) {
        _connections->hide();
        _connections->setParent(this);
    }
    if (_body) {
        // A control of the old body may be the one whose click is rendering: it goes later,
        // but out of the tab at once.
        _page->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    _body = new QWidget;
    _body->setObjectName(u"homeBody"_s);
    auto *body = new QVBoxLayout(_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(kSectionGap);

    if (!_error.isEmpty())
        body->addWidget(_buildErrorStrip());
    if (_newFileCount > 0 && !_newFilesDismissed)
        body->addWidget(_buildLinkedFolderNewFilesBanner());
    const QJsonObject summary = _summary.value_or(QJsonObject());
    // The checklist needs a finished first load, a "setup" object and setup not yet complete. A
    // missing "setup_complete" counts as not complete.
    if (!_loading && !_checklistDismissed && summary.value(u"setup"_s).isObject() && !isTrue(summary, u"setup_complete"_s))
        body->addWidget(_buildChecklist());

    const bool attention = !mapEntries(summary.value(u"needs_attention"_s)).isEmpty();
    // Both layouts share these two fillers and so cannot drift apart in content: the wide one puts
    // the banners side by side with four tiles in a row, the narrow one stacks the banners and
    // uses two by two tiles.
    auto fillMain = [&](QVBoxLayout *column, bool wide) {
        if (wide) {
            auto *banners = new QHBoxLayout;
            banners->setSpacing(kTileGap);
            banners->addWidget(_buildQuickCreateBanner(), 1);
            banners->addWidget(_buildRecurringCadencesBanner(), 1);
            column->addLayout(banners);
        } else {
            column->addWidget(_buildQuickCreateBanner());
            column->addWidget(_buildRecurringCadencesBanner());
        }
        column->addWidget(_buildStatGrid(wide ? 4 : 2));
        column->addWidget(_buildWeekCard());
        if (attention)
            column->addWidget(_buildAttention());
        column->addWidget(_sectionTitle(u"Up next"_s));
        column->addWidget(_buildUpcoming());
    };
    auto fillSide = [&](QVBoxLayout *column) {
        column->addWidget(_sectionTitle(u"Connected Accounts"_s));
        if (_connections) {
            column->addWidget(_connections);
            // The section was hidden at the start of render(), and an explicitly hidden widget
            // stays hidden when its parent is shown, so it has to be shown by hand.
            _connections->show();
        }
        column->addWidget(_buildJoinCommunityCard());
    };

    if (_twoColumn) {
        auto *columns = new QHBoxLayout;
        columns->setSpacing(kColumnGap);
        auto *left = new QWidget;
        left->setObjectName(u"leftColumn"_s);
        auto *leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->setSpacing(kSectionGap);
        fillMain(leftLayout, true);
        leftLayout->addStretch();
        auto *right = new QWidget;
        right->setObjectName(u"rightColumn"_s);
        auto *rightLayout = new QVBoxLayout(right);
        rightLayout->setContentsMargins(0, 0, 0, 0);
        rightLayout->setSpacing(kSectionGap);
        fillSide(rightLayout);
        rightLayout->addStretch();
        // Both columns end in a stretch, so they stand at the top without an alignment, which
        // would hold the tiles to their size hint instead of their height for the width.
        columns->addWidget(left, kLeftShares);
        columns->addWidget(right, kRightShares);
        body->addLayout(columns);
    } else {
        // In one column the side content follows the main content, which puts the connected
        // accounts near the end of the page, where _scrollToEnd() leads.
        fillMain(body, false);
        fillSide(body);
    }

    // Before the closing stretch.
    _page->insertWidget(_page->count() - 1, _body);
    _body->show();
    // The scroll range is adjusted when the new body is laid out, so the old position is set after
    // control returns to the event loop. As the timer's context, the tab cancels the call if it is
    // destroyed first.
    QTimer::singleShot(0, this, [this, scrolled] { _scroll->verticalScrollBar()->setValue(scrolled); });
}

QWidget *WorkspaceHomeTab::_sectionTitle(const QString &text)
{
    QLabel *title = label(text, u"heading-sm"_s, u"sectionTitle"_s);
    title->setContentsMargins(2, 6, 0, 0);
    return title;
}

QWidget *WorkspaceHomeTab::_buildErrorStrip()
{
    auto *strip = new HomeCard({}, colorFor(ColorRole::error));
    strip->setObjectName(u"errorStrip"_s);
    auto *row = rowIn(strip, QMargins(16, 8, 8, 8));
    row->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 20));
    row->addWidget(wrapped(loadErrorText, u"body-sm-medium"_s, u"errorText"_s), 1);
    auto *retry = new QPushButton(u"Retry"_s);
    retry->setObjectName(u"retryButton"_s);
    style::setClass(retry, u"text"_s);
    // The new load clears the error and renders, which removes this very button while its click is
    // still being handled. It works because render() deletes the old body later instead of at
    // once.
    connect(retry, &QPushButton::clicked, this, [this] { load(true); });
    row->addWidget(retry);
    return strip;
}

QWidget *WorkspaceHomeTab::_buildLinkedFolderNewFilesBanner()
{
    auto *banner = new HomeCard({}, kScheduledAccent);
    banner->setObjectName(u"newFilesBanner"_s);
    auto *row = rowIn(banner, QMargins(16, 12, 8, 12));
    row->addWidget(new IconChip(AppIcon::folder, kScheduledAccent), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The plural starts at two: "1 new file in linked folder", "3 new files in linked folder". The
    // banner is not built for a count of 0.
    const QString title = QString::number(_newFileCount) + u" new file"_s + (_newFileCount >= 2 ? u"s"_s : QString())
                          + u" in linked folder"_s;
    texts->addWidget(wrapped(title, u"body-md-medium"_s, u"newFilesTitle"_s));
    texts->addWidget(wrapped(u"New media was dropped into your folder since you last checked."_s, u"body-sm"_s));
    row->addLayout(texts, 1);
    auto *browse = new QPushButton(u"Browse"_s);
    browse->setObjectName(u"browseButton"_s);
    style::setClass(browse, u"small"_s);
    connect(browse, &QPushButton::clicked, this, [this] { _browseLinkedFolder(); });
    row->addWidget(browse, 0, Qt::AlignVCenter);
    auto *close = new QToolButton;
    close->setObjectName(u"dismissNewFiles"_s);
    close->setToolTip(u"Dismiss"_s);
    close->setAccessibleName(u"Dismiss"_s);
    close->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 18));
    close->setIconSize(QSize(18, 18));
    connect(close, &QToolButton::clicked, this, [this] { _dismissNewFiles(); });
    row->addWidget(close, 0, Qt::AlignTop);
    return banner;
}

QWidget *WorkspaceHomeTab::_buildChecklist()
{
    const QJsonObject setup = mapAt(_summary.value_or(QJsonObject()), u"setup"_s);
    struct ChecklistItem {
        QString label;
        bool done;
        std::function<void()> action;
    };
    // Each entry pairs a flag of the "setup" object with the way to complete that step. A missing
    // flag reads as open, so the step stays offered. Adding or removing an entry also means
    // changing kChecklistItems.
    const QList<ChecklistItem> items{
        {u"Connect a platform"_s, isTrue(setup, u"connect_account"_s), [this] { _scrollToEnd(); }},
        {u"Set brand voice"_s, isTrue(setup, u"brand_details"_s), [this] { _run(_actions.openSettings); }},
        {u"Generate first post"_s, isTrue(setup, u"first_content"_s), [this] { _run(_actions.openQuickCreate); }},
        {u"Schedule a post"_s, isTrue(setup, u"scheduled_post"_s), [this] { _run(_actions.openCalendar); }},
    };
    int done = 0;
    for (const ChecklistItem &item : items)
        done += item.done ? 1 : 0;
    const QColor accent = _accent();

    auto *card = new HomeCard;
    card->setObjectName(u"setupChecklist"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 12, 12);
    layout->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    head->addWidget(new ChecklistRing(done, accent));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(label(u"Get this workspace set up"_s, u"title-md"_s));
    titles->addWidget(label(u"%1 of %2 done"_s.arg(done).arg(kChecklistItems), u"caption"_s, u"checklistProgress"_s));
    head->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"dismissChecklist"_s);
    close->setToolTip(u"Hide"_s);
    close->setAccessibleName(u"Hide checklist"_s);
    close->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 18));
    close->setIconSize(QSize(18, 18));
    connect(close, &QToolButton::clicked, this, [this] {
        // Remembered in the tab alone: the checklist stays away through later loads and returns
        // when another workspace is set or a new tab is created.
        _checklistDismissed = true;
        render();
    });
    head->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(head);

    for (const ChecklistItem &item : items) {
        // A finished step gets an empty callback, which makes HomeCard drop the cursor, the focus
        // and the tap, so the row can no longer be activated.
        auto *row = new HomeCard(item.done ? std::function<void()>() : item.action, {}, HomeCard::Look::flat);
        row->setObjectName(u"checklistItem"_s);
        row->setAccessibleName(item.label);
        row->setProperty("done", item.done);
        row->setMinimumHeight(44);   // done rows have no arrow, yet stand as tall
        auto *line = rowIn(row, QMargins(8, 8, 8, 8), 12);
        if (item.done) {
            auto *tick = new IconView(AppIcon::checkCircle, ColorRole::primary, 20);
            tick->setFixedColor(accent);
            line->addWidget(tick);
        } else {
            line->addWidget(new OpenCircle);
        }
        QLabel *text = label(item.label, item.done ? u"body-md text-tertiary"_s : u"body-md-medium"_s, u"checklistLabel"_s);
        if (item.done) {
            QFont struck = text->font();
            struck.setStrikeOut(true);
            text->setFont(struck);
            text->setStyleSheet(u"QLabel { text-decoration: line-through; }"_s);
        }
        line->addWidget(text, 1);
        if (!item.done)
            line->addWidget(chevron());
        layout->addWidget(row);
    }
    return card;
}

QWidget *WorkspaceHomeTab::_buildQuickCreateBanner()
{
    const QColor accent = _accent();
    auto *banner = new HomeCard([this] { _run(_actions.openQuickCreate); }, accent);
    banner->setObjectName(u"createBanner"_s);
    banner->setAccessibleName(u"Create"_s);
    auto *row = rowIn(banner);
    row->addWidget(new IconChip(AppIcon::plus, accent, 40), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(u"Create"_s, u"title-md"_s));
    texts->addWidget(wrapped(u"Content, post, weekly plan or upload — all in one place."_s, u"body-sm"_s));
    row->addLayout(texts, 1);
    row->addWidget(chevron());
    return banner;
}

QWidget *WorkspaceHomeTab::_buildRecurringCadencesBanner()
{
    auto *banner = new HomeCard([this] { _openRecurringTemplates(); });
    banner->setObjectName(u"recurringBanner"_s);
    banner->setAccessibleName(u"Recurring Cadences"_s);
    auto *row = rowIn(banner);
    row->addWidget(new IconChip(AppIcon::history, colorFor(ColorRole::accentGradientEnd), 40), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(label(u"Recurring Cadences"_s, u"title-md"_s));
    titleRow->addWidget(new TintBadge(u"Auto-Pilot"_s, ColorRole::success, 10));
    titleRow->addStretch();
    texts->addLayout(titleRow);
    texts->addWidget(wrapped(u"Schedule repeating AI post templates on a cadence."_s, u"body-sm"_s));
    row->addLayout(texts, 1);
    row->addWidget(chevron());
    return banner;
}

// The four tiles read their numbers from the "counts" object, where a missing or non-numeric entry
// shows as 0. Scheduled and Published lead to the same posts action.
QWidget *WorkspaceHomeTab::_buildStatGrid(int columns)
{
    const QJsonObject counts = mapAt(_summary.value_or(QJsonObject()), u"counts"_s);
    struct StatTile {
        QString label;
        int value;
        AppIcon icon;
        QColor accent;
        std::function<void()> action;
    };
    const QList<StatTile> tiles{
        {u"Scheduled"_s, countAt(counts, u"scheduled"_s), AppIcon::history, kScheduledAccent, [this] { _run(_actions.openPosts); }},
        {u"Published"_s, countAt(counts, u"published"_s), AppIcon::checkCircle, kPublishedAccent, [this] { _run(_actions.openPosts); }},
        {u"Drafts"_s, countAt(counts, u"draft"_s), AppIcon::edit, kDraftAccent, [this] { _run(_actions.openDrafts); }},
        {u"Projects"_s, countAt(counts, u"projects"_s), AppIcon::video, kProjectsAccent, [this] { _run(_actions.openProjects); }},
    };
    auto *grid = new StatGrid(columns);
    grid->setObjectName(u"statGrid"_s);
    for (const StatTile &tile : tiles) {
        auto *card = new HomeCard(tile.action);
        card->setObjectName(u"statTile"_s);
        card->setAccessibleName(tile.label);
        auto *row = rowIn(card, QMargins(12, 6, 10, 6), 10);
        row->addWidget(new IconChip(tile.icon, tile.accent, 32));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addStretch();
        // A dash stands in while there is nothing loaded yet, so that an unknown number is not
        // mistaken for 0. A refresh over an existing summary keeps the old numbers, because
        // _loading stays false then.
        texts->addWidget(label(_loading ? u"—"_s : QString::number(tile.value), u"heading-md"_s, u"statValue"_s));
        texts->addWidget(label(tile.label, u"body-sm"_s, u"statLabel"_s));
        texts->addStretch();
        row->addLayout(texts, 1);
        grid->addTile(card);
    }
    return grid;
}

QWidget *WorkspaceHomeTab::_buildWeekCard()
{
    const QJsonObject week = mapAt(_summary.value_or(QJsonObject()), u"week"_s);
    const QColor accent = _accent();
    auto *card = new HomeCard([this] { _run(_actions.openCalendar); });
    card->setObjectName(u"weekCard"_s);
    card->setAccessibleName(u"This week"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new IconView(AppIcon::calendar, ColorRole::primary, 20);
    icon->setFixedColor(accent);
    head->addWidget(icon);
    head->addWidget(label(u"This week"_s, u"title-md"_s), 1);
    head->addWidget(label(u"Open calendar"_s, u"body-sm-medium text-accent"_s));
    layout->addLayout(head);
    const QString line = _loading ? u"Loading…"_s
                                  : QString::number(countAt(week, u"scheduled"_s)) + u" scheduled · "_s
                                        + QString::number(countAt(week, u"published"_s)) + u" published"_s;
    layout->addWidget(label(line, u"body-md"_s, u"weekLine"_s));
    // Only the number of entries matters here, not their contents: two objects in
    // "overloaded_days" give "2 day(s)", and an empty or missing list leaves the strip out.
    const int overloaded = int(mapEntries(week.value(u"overloaded_days"_s)).size());
    if (overloaded > 0) {
        // The strip has no callback, so a click on it passes up to the week card and opens the
        // calendar like the rest of that card.
        auto *strip = new HomeCard({}, kAmber);
        strip->setObjectName(u"overloadedStrip"_s);
        auto *row = rowIn(strip, QMargins(12, 8, 12, 8), 10);
        auto *warn = new IconView(AppIcon::warning, ColorRole::warning, 18);
        warn->setFixedColor(kAmber);
        row->addWidget(warn, 0, Qt::AlignTop);
        row->addWidget(wrapped(QString::number(overloaded) + u" day(s) look overloaded — consider spreading posts out."_s,
                               u"body-sm-medium"_s, u"overloadedText"_s), 1);
        layout->addWidget(strip);
    }
    return card;
}

// Built only when render() found at least one object in "needs_attention". The whole strip is the
// tap target and leads to the posts.
QWidget *WorkspaceHomeTab::_buildAttention()
{
    const QJsonObject counts = mapAt(_summary.value_or(QJsonObject()), u"counts"_s);
    auto *strip = new HomeCard([this] { _run(_actions.openPosts); }, kRose);
    strip->setObjectName(u"attentionStrip"_s);
    auto *row = rowIn(strip, QMargins(16, 12, 16, 12), 10);
    auto *icon = new IconView(AppIcon::errorCircle, ColorRole::error, 20);
    icon->setFixedColor(kRose);
    row->addWidget(icon);
    row->addWidget(wrapped(QString::number(countAt(counts, u"failed"_s)) + u" post(s) failed to publish. Tap to review."_s,
                           u"body-sm-medium"_s, u"attentionText"_s), 1);
    row->addWidget(chevron());
    return strip;
}

QWidget *WorkspaceHomeTab::_buildUpcoming()
{
    auto *box = new QWidget;
    box->setObjectName(u"upcomingList"_s);
    auto *list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    // The early return keeps the empty-state card, with its offer to create something, from
    // flashing up before the first answer is in.
    if (_loading) {
        list->addWidget(label(u"Loading…"_s, u"body-md"_s, u"upcomingLoading"_s));
        return box;
    }
    const QColor accent = _accent();
    const QList<QJsonObject> posts = mapEntries(_summary.value_or(QJsonObject()).value(u"upcoming"_s));
    for (const QJsonObject &post : posts) {
        auto *card = new HomeCard;
        card->setObjectName(u"upcomingCard"_s);
        auto *row = rowIn(card, QMargins(14, 10, 14, 10), 12);
        row->addWidget(new IconChip(AppIcon::send, accent, 32));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The title can be the full text of a post when no title was given, so it goes into an
        // eliding label instead of one that would widen the card.
        auto *title = new ElidedLabel(upcomingTitle(post));
        title->setObjectName(u"upcomingTitle"_s);
        style::setClass(title, u"body-md-medium"_s);
        texts->addWidget(title);
        texts->addWidget(label(upcomingMeta(post), u"caption"_s, u"upcomingMeta"_s));
        row->addLayout(texts, 1);
        list->addWidget(card);
    }
    // The list still gets a card when there is nothing to show, and its button runs the same
    // action as the Create banner.
    if (posts.isEmpty()) {
        auto *card = new HomeCard;
        card->setObjectName(u"upcomingEmpty"_s);
        auto *row = rowIn(card, QMargins(16, 10, 8, 10));
        row->addWidget(wrapped(u"Nothing scheduled yet. Plan your week in a tap."_s, u"body-md"_s), 1);
        // The brand accent is the workspace's, not the theme's.
        auto *create = new AccentButton(u"Create"_s, accent, accent_ink::Look::text, 10);
        create->setObjectName(u"upcomingCreate"_s);
        style::addClass(create, u"text"_s);
        connect(create, &QPushButton::clicked, this, [this] { _run(_actions.openQuickCreate); });
        row->addWidget(create);
        list->addWidget(card);
    }
    return box;
}

QWidget *WorkspaceHomeTab::_buildJoinCommunityCard()
{
    // The card has no callback of its own; the button is the one thing to activate here, so there
    // is a single focus stop.
    auto *card = new HomeCard;
    card->setObjectName(u"communityCard"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IconChip(AppIcon::forum, kPublishedAccent, 40), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(u"Join Community"_s, u"title-md"_s));
    texts->addWidget(wrapped(u"Connect with creators, share ideas & get tips on WhatsApp"_s, u"body-sm"_s));
    head->addLayout(texts, 1);
    layout->addLayout(head);
    auto *join = new QPushButton(u"Join"_s);
    join->setObjectName(u"joinButton"_s);
    style::setClass(join, u"small"_s);
    join->setIcon(icons::icon(AppIcon::chevronRight, colorFor(ColorRole::textPrimary), 16));
    join->setLayoutDirection(Qt::RightToLeft);   // the arrow after the word
    connect(join, &QPushButton::clicked, this, [this] { _joinCommunity(); });
    layout->addWidget(join, 0, Qt::AlignLeft);
    return card;
}
