#include "Workspace/Calendar/lazy_column.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include <algorithm>

namespace {

// What a column that is not on screen yet builds: about a window's height.
constexpr int kUnshownHeight = 1200;
// Built beyond the view on each side, as a share of its height, so a wheel step finds rows ready.
constexpr double kMarginShare = 0.5;
// The width rows are measured at before the column has one of its own.
constexpr int kUnsizedWidth = 360;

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
    const int from = view.isEmpty() ? 0 : view.top() - margin;
    const int to = view.isEmpty() ? -1 : view.bottom() + margin;
    const int w = width() > 0 ? width() : kUnsizedWidth;

    int y = 0;
    int first = -1, last = -2;
    for (int i = 0; i < count(); ++i) {
        Row &row = _rows[size_t(i)];
        if (y > to)
            break;
        if (y + heightOf(row) >= from) {
            if (first < 0)
                first = i;
            last = i;
            if (!row.widget) {
                row.widget = _builder(i, this);
                row.widget->setParent(this);
                _minimumWidth = std::max(_minimumWidth, row.widget->minimumSizeHint().width());
            }
            const int h = measure(row.widget);
            if (row.height < 0) {
                _measuredSum += h;
                ++_measuredCount;
            } else {
                _measuredSum += h - row.height;
            }
            row.height = h;
            row.widget->setGeometry(0, y, w, h);
            row.widget->show();
        }
        y += heightOf(row) + _spacing;
    }
    for (int i = 0; i < count(); ++i) {
        Row &row = _rows[size_t(i)];
        if ((i < first || i > last) && row.widget) {
            // Out of sight at once, deleted later: a click or a drag may still be on its stack.
            row.widget->hide();
            row.widget->deleteLater();
            row.widget = nullptr;
        }
    }
    int total = 0;
    for (const Row &row : _rows)
        total += heightOf(row);
    total += _spacing * std::max(0, count() - 1);
    if (total != _total) {
        _total = total;
        updateGeometry();
    }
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
