#include "Workspace/Calendar/lazy_column.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

// What a column that is not on screen yet builds at once; the rest follows once it shows.
constexpr int kUnshownHeight = 600;
// Built beyond the view on each side, as a share of its height, so a wheel step finds rows ready.
constexpr double kMarginShare = 0.5;
// The width rows are measured at before the column has one of its own.
constexpr int kUnsizedWidth = 360;

// The time that building rows may take in one turn of the event loop, shared by every column so
// that a view of many (the week's seven) stays within a frame. The first row of a turn is always
// built, so a column never starves.
class BuildBudget {
public:
    static constexpr qint64 kTurnNs = 2'000'000;

    bool take()
    {
        if (!_turnStarted) {
            _turnStarted = true;
            _turn.start();
            QTimer::singleShot(0, [this] { _turnStarted = false; });
            return true;
        }
        return _turn.nsecsElapsed() < kTurnNs;
    }

private:
    QElapsedTimer _turn;
    bool _turnStarted = false;
};

BuildBudget &buildBudget()
{
    static BuildBudget budget;
    return budget;
}

} // namespace

LazyColumn::LazyColumn(int count, Builder builder, int estimate, int spacing, QWidget *parent)
    : QWidget(parent), _builder(std::move(builder)), _estimate(std::max(1, estimate)), _spacing(spacing),
      _rows(size_t(std::max(0, count)))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // The first rows at once: a caller may look at them before the column is ever shown.
    fill();
}

int LazyColumn::builtCount() const
{
    return int(std::count_if(_rows.begin(), _rows.end(), [](const Row &row) { return !row.widget.isNull(); }));
}

QWidget *LazyColumn::rowWidget(int row) const
{
    return row >= 0 && row < count() ? _rows[size_t(row)].widget.data() : nullptr;
}

QSize LazyColumn::sizeHint() const { return QSize(_minimumWidth, _total); }
QSize LazyColumn::minimumSizeHint() const { return QSize(_minimumWidth, _total); }

int LazyColumn::heightOf(const Row &row) const
{
    if (row.height >= 0)
        return row.height;
    return _measuredCount > 0 ? int(_measuredSum / _measuredCount) : _estimate;
}

int LazyColumn::measure(QWidget *widget) const
{
    const int w = width() > 0 ? width() : kUnsizedWidth;
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
    return std::max({h, widget->minimumHeight(), 1});
}

void LazyColumn::remeasure(Row &row, int width)
{
    const int h = measure(row.widget);
    if (row.height < 0) {
        _measuredSum += h;
        ++_measuredCount;
    } else {
        _measuredSum += h - row.height;
    }
    row.height = h;
    row.width = width;
    row.stale = false;
}

void LazyColumn::schedule()
{
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(this, [this] {
        _pending = false;
        fill();
    }, Qt::QueuedConnection);
}

// The part of the column that the scroll areas around it show, in its own coordinates.
QRect LazyColumn::viewArea() const
{
    if (!isVisible())
        return QRect(0, 0, std::max(width(), 1), kUnshownHeight);
    QRect area;
    bool clipped = false;
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        const auto *scroll = qobject_cast<const QAbstractScrollArea *>(w);
        if (!scroll || !scroll->viewport()->isAncestorOf(this))
            continue;
        const QWidget *viewport = scroll->viewport();
        const QRect shown(mapFrom(viewport, QPoint(0, 0)), viewport->size());
        area = clipped ? area.intersected(shown) : shown;
        clipped = true;
    }
    if (!clipped)
        area = QRect(0, 0, std::max(width(), 1), std::max(height(), kUnshownHeight));
    return area;
}

void LazyColumn::fill()
{
    const QRect view = viewArea();
    const int margin = int(std::max(view.height(), 200) * kMarginShare);
    const int w = width() > 0 ? width() : kUnsizedWidth;

    // The rows the view shows, then those of the margin around it.
    int first = -1, last = -2, firstShown = -1, lastShown = -2;
    if (!view.isEmpty()) {
        int y = 0;
        for (int i = 0; i < count(); ++i) {
            const int bottom = y + heightOf(_rows[size_t(i)]);
            if (y > view.bottom() + margin)
                break;
            if (bottom >= view.top() - margin) {
                first = first < 0 ? i : first;
                last = i;
            }
            if (bottom >= view.top() && y <= view.bottom()) {
                firstShown = firstShown < 0 ? i : firstShown;
                lastShown = i;
            }
            y = bottom + _spacing;
        }
    }
    // Built within a share of a frame for all columns together; the rest follows on the next turns.
    bool unfinished = false;
    const auto build = [&](int i, bool whole) {
        if (_rows[size_t(i)].widget)
            return;
        if (!whole && !buildBudget().take()) {
            unfinished = true;
            return;
        }
        buildRow(i, w);
    };
    // Outside a shown window the rows in view are built whole: somebody is about to read them.
    // Those of the margin wait for the budget, and in the first frame that shows the column
    // for the next turn, so that opening a sheet or a view builds no more than it shows then.
    const bool whole = !window()->isVisible();
    // Hidden in a shown window (built for a view not shown yet, or left behind by one), the
    // margin waits for the column to show, which fills it again.
    const bool hidden = !whole && !isVisible();
    const bool firstFrame = !whole && !hidden && !_shownFilled;
    _shownFilled = _shownFilled || (!whole && !hidden);
    for (int i = firstShown; i >= 0 && i <= lastShown; ++i)
        build(i, whole);
    for (int i = first; i >= 0 && i <= last && !hidden; ++i) {
        if (firstFrame && !_rows[size_t(i)].widget)
            unfinished = true;
        else
            build(i, false);
    }

    int y = 0;
    for (int i = 0; i < count(); ++i) {
        Row &row = _rows[size_t(i)];
        // The row that holds the focus stays: Tab goes on from it and a key still reaches it.
        QWidget *focus = QApplication::focusWidget();
        const bool wanted = (i >= first && i <= last) || i == _focusing
                            || (row.widget && focus && (row.widget == focus || row.widget->isAncestorOf(focus)));
        if (row.widget && !wanted) {
            // Out of sight at once, deleted later: a click or a drag may still be on its stack.
            row.widget->hide();
            row.widget->deleteLater();
            row.widget = nullptr;
        } else if (row.widget) {
            // Measured when new and when the width changes; a row's own change asks for a fill.
            if (row.height < 0 || row.width != w || row.stale)
                remeasure(row, w);
            row.widget->setGeometry(0, y, w, row.height);
            row.widget->show();
        }
        y += heightOf(row) + _spacing;
    }
    const int total = count() > 0 ? y - _spacing : 0;
    if (total != _total) {
        _total = total;
        updateGeometry();
    }
    if (unfinished)
        QTimer::singleShot(0, this, [this] { schedule(); });
}

void LazyColumn::buildRow(int i, int width)
{
    Row &row = _rows[size_t(i)];
    QWidget *widget = _builder(i, this);
    widget->setParent(this);
    row.widget = widget;
    placeInTabOrder(i);
    // Polished before it is measured: a row tags its parts without polishing each.
    widget->ensurePolished();
    _minimumWidth = std::max(_minimumWidth, widget->minimumSizeHint().width());
    // Measured, laid out and shown here, within the budget: under the app's style sheet the
    // polish and first layout are most of a row's cost. A fill moves it into place.
    remeasure(row, width);
    widget->setGeometry(0, -row.height - _spacing, width, row.height);
    widget->show();
}

// Tab and Shift+Tab go from a row to the next one also where that one is not built yet, and
// bring it into view.
bool LazyColumn::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    int from = -1;
    for (int i = 0; focus && i < count(); ++i) {
        QWidget *row = _rows[size_t(i)].widget;
        if (row && (row == focus || row->isAncestorOf(focus))) {
            from = i;
            break;
        }
    }
    const int to = from + (next ? 1 : -1);
    if (from < 0 || to < 0 || to >= count() || _rows[size_t(from)].widget != focus)
        return QWidget::focusNextPrevChild(next);
    if (!_rows[size_t(to)].widget)
        buildRow(to, width() > 0 ? width() : kUnsizedWidth);
    QWidget *target = _rows[size_t(to)].widget;
    if (!(target->focusPolicy() & Qt::TabFocus))
        return QWidget::focusNextPrevChild(next);
    // Placed before it takes the focus, which brings it into view.
    _focusing = to;
    fill();
    _focusing = -1;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

namespace {

// The nearest widget before this one in the focus chain that takes the focus: Qt orders only
// those, so a row is placed after it rather than after the column, which takes none.
QWidget *lazyColumnFocusableBefore(QWidget *widget, QWidget *skipped)
{
    for (QWidget *w = widget->previousInFocusChain(); w && w != widget; w = w->previousInFocusChain()) {
        if (w != skipped && w->focusPolicy() != Qt::NoFocus)
            return w;
    }
    return nullptr;
}

} // namespace

// Tab walks the rows in their order, however they came to be built.
void LazyColumn::placeInTabOrder(int row)
{
    QWidget *widget = _rows[size_t(row)].widget;
    for (int i = row - 1; i >= 0; --i) {
        if (QWidget *before = _rows[size_t(i)].widget) {
            QWidget::setTabOrder(before, widget);
            return;
        }
    }
    for (int i = row + 1; i < count(); ++i) {
        if (QWidget *after = _rows[size_t(i)].widget) {
            if (QWidget *before = lazyColumnFocusableBefore(after, widget))
                QWidget::setTabOrder(before, widget);
            return;
        }
    }
    // The only row built: where the column stands among what is around it.
    if (QWidget *before = lazyColumnFocusableBefore(this, widget))
        QWidget::setTabOrder(before, widget);
}

void LazyColumn::watchAncestors()
{
    for (const QPointer<QWidget> &w : std::as_const(_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    _watched.clear();
    // A scroll moves the scrolled widget, a layout moves or resizes some widget between: either
    // changes what of the column is in view.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        _watched.append(w);
        if (w->isWindow())
            break;
    }
}

bool LazyColumn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        watchAncestors();
        schedule();
        break;
    case QEvent::ParentChange:
        if (isVisible())
            watchAncestors();
        schedule();
        break;
    case QEvent::Resize:
        // At once: the rows take the new width before anybody reads them.
        fill();
        break;
    case QEvent::Move:
    case QEvent::LayoutRequest:   // a row's own height changed
        for (Row &row : _rows)
            row.stale = row.stale || row.widget;
        schedule();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LazyColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        schedule();
    return QWidget::eventFilter(watched, event);
}
