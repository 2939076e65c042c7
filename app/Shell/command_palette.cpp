/*
 * Shows a searchable command list as a modal panel and runs the chosen command. Typing reaches
 * rebuild() through setQuery(), keys reach _onKeyDown() through an event filter on the search
 * field, and clicks and Enter both end in _executeItem(), which calls the item's callback. Those
 * callbacks, supplied by actions(), close the palette first and then work from the widget it was
 * opened over. show() allows one open palette at a time through a shared barrier pointer. The gate
 * at the end listens to the whole application and calls show() on the shortcut.
 */
#include "Shell/command_palette.h"

#include "Routes/app_router.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/recent_tools_service.h"
#include "Services/State/workspace_context_service.h"
#include "Shell/main_page.h"
#include "Shell/settings_modal_dialog.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include "engine/log.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSwitchSnackMs = 2000;
constexpr int kCopiedSnackMs = 3000;
constexpr int kEmptyHistorySnackMs = 4000;
constexpr int kHeaderExtent = 30;
// Floor for the height limit, not for the height: in a very low window the panel may still grow to
// this, while shorter content still gives a shorter panel.
constexpr int kMinPanelHeight = 120;

// With VANTREL_TRACE_UI set, an opening logs what it cost: building, opening, and each paint of
// the panel while it fades in.
const bool tracingPaletteOpen = qEnvironmentVariableIsSet("VANTREL_TRACE_UI");
constexpr int kTracedPaints = 12;

// Collects the timings of one opening in a single string and logs it once, after the last traced
// paint. If the palette is destroyed before that, nothing is logged.
class PaletteOpenTrace final : public QObject {
public:
    explicit PaletteOpenTrace(const QElapsedTimer &timer)
        : _timer(timer)
    {
    }
    void watch(QWidget *panel)
    {
        // The panel owns the trace from here on, so the trace needs no other owner and cannot
        // outlive the widget it filters.
        setParent(panel);
        panel->installEventFilter(this);
    }
    // Appends the step's name and the milliseconds since the timer started, with one decimal:
    // "built" at 12,345,678 ns adds " built 12.3". The times are cumulative, so the cost of a step
    // is the difference from the one before.
    void mark(const char *step) { _steps += u" %1 %2"_s.arg(QLatin1StringView(step)).arg(_timer.nsecsElapsed() / 1e6, 0, 'f', 1); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter takes itself off at the twelfth paint, so the log line is written once
            // and later repaints cost nothing. The lambda gets its own copy of the test result
            // because more paints may be counted before it runs.
            if (++_paints >= kTracedPaints)
                watched->removeEventFilter(this);
            // After the whole window's paint, of which the panel's is one part.
            QTimer::singleShot(0, this, [this, last = _paints >= kTracedPaints] {
                mark("paint");
                if (last)
                    qCInfo(lcUi).noquote() << u"palette open (ms):"_s + _steps;
            });
        }
        return false;
    }

private:
    QElapsedTimer _timer;
    QString _steps;
    int _paints = 0;
};

// Returned by reference so that show() can store into it. Being a QPointer, it turns null by
// itself when the barrier is deleted, so a finished palette never blocks the next one.
QPointer<ShellModalBarrier> &openPaletteBarrier()
{
    static QPointer<ShellModalBarrier> barrier;
    return barrier;
}

QWidget *groupHeader(CommandCategory category)
{
    auto *header = new QWidget;
    header->setObjectName(u"paletteGroupHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 4);
    row->setSpacing(8);
    auto *icon = new IconView(command_category::icon(category), ColorRole::textTertiary, 14);
    icon->setFixedColor(command_category::color(category));
    icon->setFixedSize(14, 14);
    auto *label = new QLabel(command_category::label(category).toUpper());
    style::addClass(label, u"overline"_s);
    row->addWidget(icon);
    row->addWidget(label);
    row->addStretch(1);
    return header;
}

// Used as the barrier's placement callback. The unchecked cast relies on show() passing this
// function together with a GlobalCommandPalette, so it must not be given to a barrier that holds
// another panel.
QRect placePanel(const QWidget *panel, const QSize &area)
{
    const auto *palette = static_cast<const GlobalCommandPalette *>(panel);
    const int width = qMin(GlobalCommandPalette::kPanelWidth, area.width() - 2 * GlobalCommandPalette::kSideMargin);
    const int limit = qMin(int(area.height() * GlobalCommandPalette::kMaxHeightFraction),
                           area.height() - 2 * GlobalCommandPalette::kVerticalMargin);
    // The limit is the smaller of the height fraction and the area less its margins; the palette
    // then asks for what its content needs within that limit.
    const int height = palette->preferredHeight(qMax(limit, kMinPanelHeight));
    return QRect((area.width() - width) / 2, (area.height() - height) / 2, qMax(width, 200), height);
}

} // namespace

// ---- row ----

CommandPaletteRow::CommandPaletteRow(CommandPaletteItem item, bool selected, QWidget *parent)
    : QWidget(parent), _item(std::move(item)), _selected(selected)
{
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_item.title);
}

// Paints the row from the outside in: the icon tile fixes the left edge of the text, the key hint
// moves its right edge inwards, and the title and subtitle are elided to what remains between
// them.
void CommandPaletteRow::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    const QColor accent = _item.accentColor.isValid() ? _item.accentColor : colors.primary;
    if (_selected) {
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        p.fillPath(path, color_math::withOpacity(accent, 0.10));
        p.setPen(QPen(color_math::withOpacity(accent, 0.55), 1));
        p.drawPath(path);
    }
    // Icon tile.
    const QRectF tile(box.left() + 10, box.center().y() - 18, 36, 36);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 10, 10);
    p.fillPath(tilePath, color_math::withOpacity(accent, 0.14));
    icons::paint(p, tile.adjusted(9, 9, -9, -9), _item.icon, accent);

    // Key hint badge at the end.
    qreal right = box.right() - 12;
    QFont badgeFont = font();
    badgeFont.setPixelSize(11);
    badgeFont.setWeight(QFont::DemiBold);
    if (_item.keyHint) {
        const QFontMetricsF fm(badgeFont);
        // The 14 is 7 px of padding on each side. A hint 40 px wide gives a 54 px badge, and with
        // the gap of 10 below the text ends 64 px earlier than in a row without a hint.
        const qreal w = fm.horizontalAdvance(*_item.keyHint) + 14;
        const QRectF badge(right - w, box.center().y() - 11, w, 22);
        QPainterPath badgePath;
        badgePath.addRoundedRect(badge, 6, 6);
        const QColor ink = _selected ? accent : colors.textTertiary;
        p.fillPath(badgePath, color_math::withOpacity(ink, 0.10));
        p.setPen(QPen(color_math::withOpacity(ink, 0.35), 1));
        p.drawPath(badgePath);
        p.setFont(badgeFont);
        p.setPen(ink);
        p.drawText(badge, Qt::AlignCenter, *_item.keyHint);
        right = badge.left() - 10;
    }

    const qreal textLeft = tile.right() + 12;
    const qreal textWidth = qMax<qreal>(20, right - textLeft);
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(_selected ? QFont::Bold : QFont::Medium);
    QFont subFont = font();
    subFont.setPixelSize(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);

    const QString tag = u"Active"_s;
    QFont tagFont = badgeFont;
    tagFont.setPixelSize(10);
    const qreal tagWidth = _item.activeTagColor ? QFontMetricsF(tagFont).horizontalAdvance(tag) + 12 : 0;
    // Room for the tag is set aside before the title is elided, so a long title cannot push it
    // out. With 300 px for text and a 42 px tag, the title gets 250. The tag is then drawn right
    // after the title's real width, not at the row's end.
    const qreal titleRoom = qMax<qreal>(10, textWidth - (tagWidth > 0 ? tagWidth + 8 : 0));
    const QString title = titleMetrics.elidedText(_item.title, Qt::ElideRight, titleRoom);
    const qreal titleTop = box.center().y() - titleMetrics.height() - 1;
    p.setFont(titleFont);
    p.setPen(colors.textPrimary);
    p.drawText(QPointF(textLeft, titleTop + titleMetrics.ascent()), title);
    if (_item.activeTagColor) {
        const qreal x = textLeft + titleMetrics.horizontalAdvance(title) + 8;
        const QRectF tagRect(x, titleTop + (titleMetrics.height() - 16) / 2, tagWidth, 16);
        QPainterPath tagPath;
        tagPath.addRoundedRect(tagRect, 8, 8);
        p.fillPath(tagPath, color_math::withOpacity(*_item.activeTagColor, 0.16));
        p.setFont(tagFont);
        p.setPen(*_item.activeTagColor);
        p.drawText(tagRect, Qt::AlignCenter, tag);
    }
    p.setFont(subFont);
    p.setPen(_selected ? colors.textSecondary : colors.textTertiary);
    const QString subtitle = subMetrics.elidedText(_item.subtitle, Qt::ElideRight, textWidth);
    p.drawText(QPointF(textLeft, box.center().y() + 3 + subMetrics.ascent()), subtitle);
}

void CommandPaletteRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released elsewhere does not count as a tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

// ---- palette ----

GlobalCommandPalette::GlobalCommandPalette(QWidget *parent, QWidget *context)
    : QFrame(parent), _context(context)
{
    setObjectName(u"globalCommandPalette"_s);
    style::addClass(this, u"surface radius-lg"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates _searchField, so it has to run before the focus proxy is set.
    buildSearchRow(layout);
    // Focus given to the panel (by the barrier, a click beside the field) lands in the field,
    // so typing filters at once.
    setFocusProxy(_searchField);

    auto *divider = new QFrame;
    style::addClass(divider, u"divider"_s);
    layout->addWidget(divider);

    _scroll = new QScrollArea;
    _scroll->setObjectName(u"paletteResults"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps clicks in the results from taking the focus away from the search field, where the keys
    // are handled.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _listContent = new QWidget;
    _listLayout = new QVBoxLayout(_listContent);
    _listLayout->setContentsMargins(8, 4, 8, 8);
    // The spacing is what is left of the row pitch, so that one row and the gap after it add up to
    // kRowExtent.
    _listLayout->setSpacing(kRowExtent - CommandPaletteRow::kHeight);
    _scroll->setWidget(_listContent);
    layout->addWidget(_scroll, 1);

    _emptyState = new QWidget;
    _emptyState->setObjectName(u"paletteEmptyState"_s);
    auto *empty = new QVBoxLayout(_emptyState);
    empty->setContentsMargins(24, 28, 24, 28);
    empty->setSpacing(6);
    empty->addStretch(1);
    auto *emptyIcon = new IconView(AppIcon::search, ColorRole::textTertiary, 32);
    emptyIcon->setFixedSize(32, 32);
    auto *crossed = new QLabel(u"No matching commands or tools found"_s);
    style::addClass(crossed, u"body-md-medium"_s);
    crossed->setAlignment(Qt::AlignCenter);
    auto *suggest = new QLabel(u"Try \"New Script\", \"Remove BG\", \"Settings\" or a workspace name such as \"Nike\"."_s);
    style::addClass(suggest, u"caption"_s);
    suggest->setAlignment(Qt::AlignCenter);
    suggest->setWordWrap(true);
    empty->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    empty->addWidget(crossed);
    empty->addWidget(suggest);
    empty->addStretch(1);
    layout->addWidget(_emptyState, 1);

    auto *divider2 = new QFrame;
    style::addClass(divider2, u"divider"_s);
    layout->addWidget(divider2);
    buildFooter(layout);

    // Loads run in the background; rows that arrive later show at the next rebuild.
    WorkspaceContextService::instance().ensureLoaded();
    PromptHistoryService::instance().ensureLoaded();

    rebuild();
}

void GlobalCommandPalette::buildSearchRow(QVBoxLayout *layout)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 14, 14, 14);
    h->setSpacing(12);
    auto *tile = new QFrame;
    style::addClass(tile, u"tinted"_s);
    tile->setFixedSize(36, 36);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(8, 8, 8, 8);
    auto *icon = new IconView(AppIcon::search, ColorRole::primary, 18);
    tileLayout->addWidget(icon);
    h->addWidget(tile);

    _searchField = new QLineEdit;
    _searchField->setObjectName(u"paletteSearchField"_s);
    style::addClass(_searchField, u"bare"_s);
    _searchField->setPlaceholderText(kSearchHint);
    // Lets the palette see the arrows, Enter and Escape before the line edit does; everything
    // _onKeyDown() declines is still typed into the field.
    _searchField->installEventFilter(this);
    connect(_searchField, &QLineEdit::textChanged, this, &GlobalCommandPalette::setQuery);
    h->addWidget(_searchField, 1);

    auto *esc = new QToolButton;
    esc->setObjectName(u"paletteEscBadge"_s);
    esc->setText(u"ESC"_s);
    esc->setFocusPolicy(Qt::NoFocus);
    esc->setCursor(Qt::PointingHandCursor);
    style::addClass(esc, u"chip"_s);
    connect(esc, &QToolButton::clicked, this, &GlobalCommandPalette::close);
    h->addWidget(esc);
    layout->addWidget(row);
}

QWidget *GlobalCommandPalette::_buildKeyBadge(const QString &key, const QString &label)
{
    auto *entry = new QWidget;
    auto *h = new QHBoxLayout(entry);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto *badge = new QFrame;
    badge->setObjectName(u"paletteKeyBadge"_s);
    style::addClass(badge, u"card radius-sm"_s);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(7, 2, 7, 2);
    auto *keyText = new QLabel(key);
    style::addClass(keyText, u"code"_s);
    badgeLayout->addWidget(keyText);
    auto *text = new QLabel(label);
    style::addClass(text, u"caption"_s);
    h->addWidget(badge);
    h->addWidget(text);
    return entry;
}

void GlobalCommandPalette::buildFooter(QVBoxLayout *layout)
{
    auto *footer = new QWidget;
    footer->setObjectName(u"paletteFooter"_s);
    auto *h = new QHBoxLayout(footer);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(14);
    h->addWidget(_buildKeyBadge(u"↑↓"_s, u"Navigate"_s));
    h->addWidget(_buildKeyBadge(u"↵"_s, u"Select"_s));
    h->addWidget(_buildKeyBadge(u"Esc"_s, u"Dismiss"_s));
    h->addStretch(1);
    auto *brand = new QLabel(u"VantrelAI Command Palette"_s);
    style::addClass(brand, u"caption"_s);
    h->addWidget(brand);
    layout->addWidget(footer);
}

// Builds the palette, opens it over the root navigator of the context, or over its window if there
// is none, and finishes when the barrier reports that it has closed. A null context or an already
// open palette ends the call at once.
QCoro::Task<> GlobalCommandPalette::show(QWidget *context)
{
    // One at a time; one that is fading out does not hold up the next.
    if (!context || current())
        co_return;
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    QElapsedTimer timer;
    timer.start();
    // Built without a parent, so the rebuild() in its constructor finds no barrier to lay out yet;
    // the barrier created below takes the panel and places it.
    auto *palette = new GlobalCommandPalette(nullptr, host);
    PaletteOpenTrace *trace = tracingPaletteOpen ? new PaletteOpenTrace(timer) : nullptr;
    if (trace) {
        trace->mark("built");
        trace->watch(palette);
    }
    ShellModalBarrier::Options options;
    options.label = u"Command Palette"_s;
    options.dismissOnTap = false;
    options.blurBehind = true;
    options.place = placePanel;
    auto *barrier = new ShellModalBarrier(host, palette, options);
    connect(palette, &GlobalCommandPalette::closeRequested, barrier, [barrier] { barrier->close(); });
    // Stored before open(), so that current() finds this palette while it is still opening and a
    // second call to show() returns early.
    openPaletteBarrier() = barrier;
    const RouteResult closed = barrier->closed();
    barrier->open();
    if (trace)
        trace->mark("opened");
    // Nothing after this wait may touch the palette, the trace or the barrier, since they may be
    // deleted by the time it resumes.
    co_await closed;
}

// The open palette, or null when there is none or its barrier is already closing. Callers must not
// keep the pointer beyond the palette's life.
GlobalCommandPalette *GlobalCommandPalette::current()
{
    ShellModalBarrier *barrier = openPaletteBarrier();
    if (!barrier || barrier->isClosing())
        return nullptr;
    return qobject_cast<GlobalCommandPalette *>(barrier->panel());
}

void GlobalCommandPalette::close()
{
    Q_EMIT closeRequested();
}

// Adds the fixed parts to the list's height and caps the sum at the limit. With 110 px of fixed
// parts and a full list of 400, the panel asks for 510, and still does when a query leaves 120 px
// of rows; under a limit of 450 it gets 450. The sum needs no gaps because the panel's layout has
// no margins or spacing.
int GlobalCommandPalette::preferredHeight(int limit) const
{
    // The panel's own border, and what the layout gives the search row, dividers and footer.
    int chrome = rect().height() - contentsRect().height();
    for (int i = 0; i < layout()->count(); ++i) {
        QLayoutItem *item = layout()->itemAt(i);
        if (item->widget() != _scroll && item->widget() != _emptyState)
            chrome += item->sizeHint().height();
    }
    const int body = _scroll->isHidden() ? _emptyState->sizeHint().height() : listHeight();
    // The panel keeps the height of the whole list while a query narrows it: the rows stay
    // where the eye is and a short result is not squeezed into a strip.
    return qMin(limit, chrome + qMax(body, _fullListHeight));
}

int GlobalCommandPalette::listHeight() const
{
    // Measures the list's content plus the scroll area's frame at top and bottom. It is right only
    // once the rows are polished and shown, which rebuild() does before calling it.
    return _listContent->sizeHint().height() + 2 * _scroll->frameWidth();
}

// Walks the layout and adds up heights, group headers included. With a top margin of 4, a header
// of 24 and a spacing of 2, row 0 starts at 30; if that row is 50 high, row 1 starts at 82. An
// index outside the rows gives the position after the last widget.
int GlobalCommandPalette::rowTop(int index) const
{
    // From the size hints, so that it holds before the new rows are laid out.
    int y = _listLayout->contentsMargins().top();
    for (int i = 0; i < _listLayout->count(); ++i) {
        QWidget *w = _listLayout->itemAt(i)->widget();
        if (index >= 0 && index < _rows.size() && w == _rows.at(index))
            return y;
        if (w)
            y += w->sizeHint().height() + _listLayout->spacing();
    }
    return y;
}

QList<CommandPaletteItem> GlobalCommandPalette::_buildAllCommands()
{
    auto &service = WorkspaceContextService::instance();
    command_catalogue::Snapshot snapshot;
    snapshot.workspaces = service.workspaces();
    snapshot.active = service.activeWorkspace();
    return command_catalogue::build(snapshot, actions());
}

QList<CommandPaletteItem> GlobalCommandPalette::_filterItems(const QList<CommandPaletteItem> &items) const
{
    return command_catalogue::filterItems(items, _query);
}

std::optional<QString> GlobalCommandPalette::_paletteIdToToolName(const QString &id)
{
    return command_catalogue::paletteIdToToolName(id);
}

// The selection is reset before the rebuild so that the first match is drawn as selected, and
// Enter right after typing runs it.
void GlobalCommandPalette::setQuery(const QString &text)
{
    _query = text;
    _selectedIndex = 0;
    rebuild();
    // A new query starts at its first match.
    _scroll->verticalScrollBar()->setValue(0);
}

// Rebuilds the catalogue, filters it and replaces every row widget, even when just the selection
// moved. Row pointers and indexes into _shown are therefore good only until the next call.
void GlobalCommandPalette::rebuild()
{
    _shown = _filterItems(_buildAllCommands());
    // Keeps the selection inside a shorter list: index 7 with three matches becomes 2. With no
    // matches it becomes 0, so users of the index must still check it against the size.
    if (_selectedIndex >= _shown.size())
        _selectedIndex = qMax(0, int(_shown.size()) - 1);

    // Emptied before the widgets go, so that _rows never holds a row that is waiting for deletion.
    _rows.clear();
    while (QLayoutItem *entry = _listLayout->takeAt(0)) {
        if (QWidget *w = entry->widget()) {
            w->hide();
            // Deletion has to wait for the event loop because this can run inside a row's own
            // tapped signal, with that row's mouse handler still on the stack. The row is hidden
            // first so that it does not linger on screen.
            w->deleteLater();
        }
        delete entry;
    }
    std::optional<CommandCategory> previous;
    for (int i = 0; i < _shown.size(); ++i) {
        const CommandPaletteItem &item = _shown.at(i);
        // A header goes in wherever the category differs from the item before. Matches are ordered
        // by rank, so a category can come back: tools, settings, tools gives three headers.
        if (!previous || *previous != item.category)
            _listLayout->addWidget(groupHeader(item.category));
        previous = item.category;
        auto *row = new CommandPaletteRow(item, i == _selectedIndex);
        connect(row, &CommandPaletteRow::tapped, this, [this, i] {
            if (i >= _shown.size())
                return;
            _selectedIndex = i;
            // Copied because rebuild() replaces _shown; a reference would dangle, and the same
            // index could then name another command than the one tapped.
            const CommandPaletteItem chosen = _shown.at(i);
            rebuild();
            _executeItem(chosen);
        });
        _listLayout->addWidget(row);
        _rows.append(row);
    }
    // Takes up the spare height when the list is shorter than the panel, so that the rows stay
    // together at the top.
    _listLayout->addStretch(1);
    // A widget added to a shown layout would appear only at the next turn of the event loop,
    // and until then the list measures without it; unpolished, it measures without its style.
    for (int i = 0; i < _listLayout->count(); ++i) {
        if (QWidget *w = _listLayout->itemAt(i)->widget()) {
            w->ensurePolished();
            w->show();
        }
    }
    const bool empty = _shown.isEmpty();
    // preferredHeight() and _scrollToIndex() read this flag through isHidden(), which is correct
    // even while the panel itself is not on screen. It must be set before the relayout below,
    // which asks for the height.
    _scroll->setHidden(empty);
    _emptyState->setHidden(!empty);
    // Only the unfiltered list sets the height the panel holds on to. This comes before the
    // relayout so that the new value is used at once.
    if (_query.isEmpty() && !empty)
        _fullListHeight = listHeight();
    // The number of rows may have changed the wanted height, so the barrier places the panel
    // again. During construction there is no barrier and this is skipped.
    if (auto *barrier = qobject_cast<ShellModalBarrier *>(parentWidget()))
        barrier->relayout();
}

// Returns true when the key is used up. Letters, Left, Right and the like return false and go on
// to the search field.
bool GlobalCommandPalette::_onKeyDown(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool handled = key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down || enter;
    // Comes before any action, so a held Enter or Escape is swallowed as well and runs nothing a
    // second time.
    if (event->isAutoRepeat())
        return handled;   // holding a key moves the selection once
    if (!handled)
        return false;
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    // A tool link pasted into the field opens its tool.
    if (enter) {
        // Tested before the row count, since a pasted link may match no row and an empty list
        // returns below without doing anything. Links to places outside the tools fall through and
        // are treated as an ordinary query.
        if (const auto location = AppRouter::locationOfLink(_query); location && location->startsWith(u"/tools/"_s)) {
            openLink(*location);
            return true;
        }
    }
    // The keys act on the rows on screen, not on a catalogue that changed since they were built.
    const QList<CommandPaletteItem> matches = _shown;
    const int count = int(matches.size());
    if (count == 0)
        return true;
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // The selection wraps at both ends. With five rows, Down from 4 gives 5 % 5 = 0 and Up
        // from 0 gives 4 % 5 = 4; adding count first keeps the operand from going negative, where
        // % would give -1.
        _selectedIndex = key == Qt::Key_Down ? (_selectedIndex + 1) % count : (_selectedIndex + count - 1) % count;
        rebuild();
        _scrollToIndex(_selectedIndex);
        return true;
    }
    // The item is taken from the local list, so it stays valid even if the command causes _shown
    // to be rebuilt while it runs.
    if (_selectedIndex >= 0 && _selectedIndex < count)
        _executeItem(matches.at(_selectedIndex));
    return true;
}

// Brings the row to the top of the view as far as the content allows. In 900 px of content with a
// 400 px viewport the furthest position is 500, so a row at 250 scrolls to 250 and one at 700 to
// 500. Row 0 scrolls to 0 instead of its own top, which keeps its group header in view.
void GlobalCommandPalette::_scrollToIndex(int index)
{
    if (_scroll->isHidden())
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    // From the size hints: the bar's range follows the new rows only once they are laid out.
    const int top = index <= 0 ? 0 : rowTop(index) - _listLayout->contentsMargins().top();
    const int bottom = qMax(0, _listContent->sizeHint().height() - _scroll->viewport()->height());
    const int target = qBound(0, top, bottom);
    if (animations::reducedMotion()) {
        bar->setValue(target);
        return;
    }
    // Owned by the scroll bar and deleted when it stops, so it neither piles up over many key
    // presses nor outlives the bar if the palette closes midway.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(kScrollMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The tool is recorded before the callback runs, because the callback closes the palette. The
// caller must pass an item that does not live in _shown, as a rebuild would destroy it during the
// call. An item without a callback does nothing.
void GlobalCommandPalette::_executeItem(const CommandPaletteItem &item)
{
    if (item.category == CommandCategory::tools) {
        if (const auto tool = _paletteIdToToolName(item.id))
            RecentToolsService::instance().recordTool(*tool);   // not awaited
    }
    if (item.onExecute)
        item.onExecute();
}

// Covers keys that arrive at the panel itself; while the search field has the focus they come
// through eventFilter() instead.
void GlobalCommandPalette::keyPressEvent(QKeyEvent *event)
{
    if (!_onKeyDown(event))
        QFrame::keyPressEvent(event);
}

bool GlobalCommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _searchField && event->type() == QEvent::KeyPress)
        return _onKeyDown(static_cast<QKeyEvent *>(event));
    return QFrame::eventFilter(watched, event);
}

void GlobalCommandPalette::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) {
        // The rows paint themselves with theme colours read in paintEvent(), so they are told to
        // repaint when the style or palette changes.
        for (CommandPaletteRow *row : std::as_const(_rows))
            row->update();
    }
}

command_catalogue::Actions GlobalCommandPalette::actions()
{
    command_catalogue::Actions a;
    // The callbacks are copied along with the catalogue items and may outlive the palette. The
    // guarded pointer turns a late call into a no-op instead of a use of a deleted object.
    QPointer<GlobalCommandPalette> self = this;
    a.openPage = [self](const QString &page, const pages::PageArgs &args) { if (self) self->openPage(page, args); };
    a.switchWorkspace = [self](const Workspace &w) { if (self) self->switchWorkspace(w); };
    a.copyLastPrompt = [self] { if (self) self->copyLastPrompt(); };
    a.openPromptHistory = [self] { if (self) self->openPromptHistory(); };
    a.toggleTheme = [self] { if (self) self->toggleTheme(); };
    a.openSettings = [self] { if (self) self->openSettings(); };
    a.pageAvailable = [](const QString &page) { return pages::has(page); };
    return a;
}

// Opens a page by one of two routes: a tab of the shell is selected inside the shell, any other
// page is pushed as a new one. The context is copied before close(), and from there on just locals
// and arguments are used, so the steps do not depend on the palette still existing. The other
// commands follow the same order.
void GlobalCommandPalette::openPage(const QString &pageName, const pages::PageArgs &args)
{
    QPointer<QWidget> context = _context;
    close();
    if (!context)
        return;
    // The shell's own tabs open in the shell, which keeps its side rail and its way to Home.
    if (const int tab = MainPage::tabPageNames().indexOf(pageName); tab >= 0) {
        PageNavigator *navigator = PageNavigator::rootOf(context);
        if (auto *shell = navigator ? qobject_cast<MainPage *>(navigator->pageAt(0)) : nullptr) {
            // Pops until the navigator refuses, which leaves the shell's page in front, so that
            // the selected tab is not hidden under pages opened earlier. If the bottom page is not
            // the shell, the code falls through to ordinary navigation.
            while (navigator->pop()) {
            }
            shell->_select(tab);
            return;
        }
    }
    // The name and arguments are captured by value, so the page can be created after this method
    // has returned.
    animations::navigateTo(context, QString(u"/"_s + pageName),
                           [pageName, args]() -> QWidget * { return pages::create(pageName, args); });
}

void GlobalCommandPalette::openSettings()
{
    QPointer<QWidget> context = _context;
    close();
    if (!context)
        return;
    // The hub page once it is built; until then the shell's dialog.
    const QString hub = u"SettingsPage"_s;
    if (pages::has(hub))
        animations::navigateTo(context, u"/"_s + hub, [hub]() -> QWidget * { return pages::create(hub); });
    else
        detached_task::runDetached(SettingsModalDialog::show(context), u"SettingsModalDialog.show"_s);
}

void GlobalCommandPalette::openLink(const QString &location)
{
    QPointer<QWidget> context = _context;
    close();
    // The location is resolved here before the router gets it, so that one that leads to no page,
    // or to a page not registered, ends in a message over the context and not in a navigation.
    const RouteTarget target = AppRouter::match(location);
    if (target.kind != RouteTarget::Kind::Page || !pages::has(target.pageName)) {
        if (context)
            showVSnackBar(context, animations::kNotAvailableText);
        return;
    }
    AppRouter::router().openLink(location);
}

void GlobalCommandPalette::switchWorkspace(const Workspace &workspace)
{
    QPointer<QWidget> context = _context;
    close();
    // The coroutine takes its data as parameters, not as captures. Parameters are copied into the
    // coroutine's frame, while captures would live in this temporary lambda and be gone once the
    // statement ends, long before the wait is over.
    [](QPointer<QWidget> context, Workspace workspace) -> QCoro::Task<> {
        co_await WorkspaceContextService::instance().setActive(workspace);
        // The window may have closed during the wait. The workspace is switched by then in either
        // case; only the message is dropped.
        if (!context)
            co_return;
        SnackBarOptions options;
        options.durationMs = kSwitchSnackMs;
        options.icon = AppIcon::checkCircle;
        options.isSuccess = true;
        // On the root window: the palette is gone by now.
        showVSnackBar(context, QString(u"Switched to workspace \""_s + workspace.name + u"\""_s), options);
    }(context, workspace);
}

void GlobalCommandPalette::copyLastPrompt()
{
    QPointer<QWidget> context = _context;
    close();
    // Reads what the history service holds at this moment without waiting for a load, so a history
    // still loading can be reported as empty.
    const QList<PromptHistoryItem> items = PromptHistoryService::instance().items();
    if (items.isEmpty()) {
        if (context) {
            SnackBarOptions options;
            options.durationMs = kEmptyHistorySnackMs;
            showVSnackBar(context, u"No previous prompts found in history."_s, options);
        }
        return;
    }
    const QString prompt = items.first().text;
    // Done before the context is checked, so the prompt is copied even when there is nowhere left
    // to show the confirmation. The clipboard gets the full text; the message shows only the
    // preview.
    QGuiApplication::clipboard()->setText(prompt);
    if (!context)
        return;
    SnackBarOptions options;
    options.durationMs = kCopiedSnackMs;
    options.icon = AppIcon::checkCircle;
    options.isSuccess = true;
    showVSnackBar(context, QString(u"Copied prompt: \""_s + command_catalogue::promptPreview(prompt) + u"\""_s), options);
}

void GlobalCommandPalette::openPromptHistory()
{
    QPointer<QWidget> context = _context;
    close();
    if (!context)
        return;
    pages::PageArgs args;
    args.extra.insert(u"category"_s, u"general"_s);
    animations::navigateTo(context, QString(u"/"_s + command_catalogue::kPromptHistorySheet),
                           [args]() -> QWidget * { return pages::create(command_catalogue::kPromptHistorySheet, args); });
}

void GlobalCommandPalette::toggleTheme()
{
    // No context is needed here, since the mode is read and written through the shared controller.
    close();
    ThemeController &theme = ThemeController::instance();
    theme.setMode(command_catalogue::toggledMode(theme.mode()));
}

// ---- gate ----

GlobalCommandPaletteGate::GlobalCommandPaletteGate(QWidget *child, QWidget *parent)
    : QWidget(parent), _child(child)
{
    setObjectName(u"globalCommandPaletteGate"_s);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // Keys reach the gate whichever widget inside has focus, before that widget's own
    // bindings (a text field would otherwise take Ctrl+K for itself).
    qApp->installEventFilter(this);
}

GlobalCommandPaletteGate::~GlobalCommandPaletteGate()
{
    // Removed before the base class destroys the child widgets, so that key events sent in the
    // meantime do not reach a gate that is half gone.
    qApp->removeEventFilter(this);
}

// Accepts K with exactly Ctrl or exactly Meta, so Ctrl+Shift+K passes through to other handlers.
// The keypad flag is masked out first because it says where the key sits, not what is held. On
// macOS, Qt reports Command as Control and Control as Meta, so both work there.
bool GlobalCommandPaletteGate::isPaletteShortcut(const QKeyEvent *event)
{
    if (event->key() != Qt::Key_K)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::ControlModifier || mods == Qt::MetaModifier;
}

// Handles the shortcut in two passes: the override event is accepted so that no shortcut or text
// field takes the key, and the key press that follows opens the palette. Returning false leaves an
// event to its normal receiver.
bool GlobalCommandPaletteGate::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The filter sees the events of the whole application, so this cheap test comes first and lets
    // nearly everything pass untouched.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    // Keys reach the window itself while nothing in it has the focus (after the page that had
    // it closed, say); those count as the gate's too.
    const bool toWindow = target && target == window() && !target->focusWidget();
    // isAncestorOf() holds only within one window, so keys typed in a separate top-level dialog
    // are left alone even if the dialog is a child of something inside the gate.
    if (!target || (target != this && !isAncestorOf(target) && !toWindow))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isPaletteShortcut(key))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claims the key so that it arrives as a key press below.
        key->accept();
        return true;
    }
    // Holding the shortcut opens the palette once; the repeats are swallowed so that they do not
    // reach the focused widget.
    if (key->isAutoRepeat())
        return true;
    // Prefers the navigator around the widget that got the key. A key sent to the window itself
    // may have none above it, so the child is searched next, and the child itself is the last
    // resort.
    QWidget *context = PageNavigator::rootOf(target);
    if (!context)
        context = _child->findChild<PageNavigator *>();
    // The task is not awaited, because an event filter has to return at once. If a palette is
    // already open the call does nothing, but the key still counts as handled.
    GlobalCommandPalette::show(context ? context : _child);
    return true;
}
