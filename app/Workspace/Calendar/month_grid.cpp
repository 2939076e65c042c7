/*
 * Paints a month as a grid of day cells with post chips, or dots when narrow, and turns clicks and
 * drops on a day into signals. Posts stay in one list, _source; setPosts() groups their indices by
 * day in _allByDay, and narrow() derives from it the filtered _byDay that painting and hit testing
 * read. Cells and chips are plain rectangles, so paint, mouse and drag code must share the same
 * geometry helpers. Painting starts an idle timer that lays out chip labels in slices. A drop
 * changes no post here; the grid shows a new date once setPosts() brings it.
 */
#include "Workspace/Calendar/month_grid.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "UI/icons.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace calendar_drag {

// Carries the id alone, so the receiver looks the post up again and sees its current state. The
// caller owns the result until it hands it on, as startDrag() does to QDrag.
QMimeData *mimeFor(const SocialPost &post)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kPostMime), post.id.toUtf8());
    return mime;
}

// Empty for null data and for drags that carry another format, which accepts() then refuses.
QString postIdOf(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kPostMime)))
        return {};
    return QString::fromUtf8(mime->data(QString::fromLatin1(kPostMime)));
}

// A drop needs an id, a lookup, a post found by it and a status other than published. Until
// setPostLookup() has been given a function, the grid therefore refuses each drop.
bool accepts(const QMimeData *mime, const std::function<std::optional<SocialPost>(const QString &)> &lookup)
{
    const QString id = postIdOf(mime);
    if (id.isEmpty() || !lookup)
        return false;
    const std::optional<SocialPost> post = lookup(id);
    return post && post->status != PostStatus::published;
}

} // namespace calendar_drag

namespace {
constexpr int kChipHeight = 22;
constexpr int kPad = 6;
constexpr int kMaxDots = 6;
constexpr int kChipsPerDay = 2;
// The most label work one pass of the idle loop takes on.
constexpr qint64 kWarmSliceMs = 3;
} // namespace

MonthGrid::MonthGrid(QWidget *parent) : QWidget(parent), _month(QDate::currentDate())
{
    setObjectName(u"monthGrid"_s);
    setMouseTracking(true);
    setAcceptDrops(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes a layout ask heightForWidth(), since the height follows from both the width and the
    // number of weeks in the month.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _warmup = new QTimer(this);
    _warmup->setSingleShot(true);
    // With no interval the timer fires when the event loop has handled what was waiting, so input
    // and paints go ahead of label work. Being single-shot, it runs again only when warmLabels()
    // or a paint starts it.
    _warmup->setInterval(0);
    connect(_warmup, &QTimer::timeout, this, &MonthGrid::warmLabels);
}

// _allByDay and _byDay hold indices into _source, so both must be rebuilt whenever the list is
// replaced; an old index would name another post or none. _source shares its data with the
// caller's list, and a caller that edits its copy detaches it, which is how a changed list is told
// from the same one.
void MonthGrid::setPosts(const QList<SocialPost> &posts)
{
    // The same list again (a step to another month, a new selection) needs no new grouping.
    if (posts.isSharedWith(_source) && !posts.isEmpty())
        return;
    _source = posts;
    _allByDay.clear();
    // Each post's time once, sorted together; the days then fill in that order.
    QList<std::pair<QDateTime, qsizetype>> dated;
    dated.reserve(_source.size());
    for (qsizetype i = 0; i < _source.size(); ++i)
        dated.append({content_calendar::postDate(_source.at(i)), i});
    // Stable, so posts of the same time keep the order they have in the list and do not swap
    // places between two groupings.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[at, index] : dated)
        _allByDay[at.date()].append(index);
    labelsMayBeCold();
    narrow();
}

void MonthGrid::setPlatformFilter(const std::optional<QString> &platform)
{
    if (platform == _platform)
        return;
    _platform = platform;
    narrow();
}

void MonthGrid::narrow()
{
    // A day keeps its time order when narrowed, so the order is that of grouping the
    // platform's posts alone.
    if (!_platform) {
        _byDay = _allByDay;
    } else {
        _byDay.clear();
        for (auto it = _allByDay.cbegin(); it != _allByDay.cend(); ++it) {
            Day kept;
            for (const qsizetype index : it.value()) {
                if (content_calendar::onPlatform(_source.at(index), _platform))
                    kept.append(index);
            }
            // Days left with nothing get no entry; reading them with value() gives an empty list,
            // the same as a day that never had a post.
            if (!kept.isEmpty())
                _byDay.insert(it.key(), kept);
        }
    }
    update();
}

QList<SocialPost> MonthGrid::postsOn(const QDate &day) const { return picksOn(day).toList(); }

// Reads the narrowed days, so the platform filter applies here and in postsOn() as it does to what
// is painted.
content_calendar::PostPicks MonthGrid::picksOn(const QDate &day) const
{
    return content_calendar::PostPicks(_source, _byDay.value(day));
}

void MonthGrid::setMonth(const QDate &anyDay)
{
    // Reduced to the first of the month, so that after one call any other day of the same month
    // compares equal and costs no repaint.
    const QDate first(anyDay.year(), anyDay.month(), 1);
    if (first == _month)
        return;
    _month = first;
    labelsMayBeCold();
    // Another month may need another number of week rows and so another height, which the layout
    // has to ask for again.
    updateGeometry();
    update();
}

void MonthGrid::setSelectedDay(std::optional<QDate> day)
{
    _selected = day;
    update();
}

void MonthGrid::setPostLookup(std::function<std::optional<SocialPost>(const QString &)> lookup)
{
    _lookup = std::move(lookup);
}

int MonthGrid::rowsNeeded() const
{
    const content_calendar::MonthCells cells = content_calendar::monthCells(_month);
    // Rounds up to whole weeks: 3 leading blanks and 31 days give (3 + 31 + 6) / 7 = 5 rows, while
    // 6 blanks and 31 days give 43 / 7 = 6.
    return (cells.leading + cells.length + 6) / 7;
}

// Narrow cells are taller for their width: one 40 wide is 50 high, while in the wide layout one
// 100 wide is 110 high. cellRect() and dayAt() both build on this, so clicks land on the cell that
// was painted.
qreal MonthGrid::cellHeight(int w) const
{
    const qreal cellWidth = w / 7.0;
    return w < kCompactBelow ? cellWidth * 1.25 : cellWidth * 1.1;
}

// The extra pixel makes up for the fraction the cast drops: five rows of 110.16 come to 550.8,
// which is cut to 550.
int MonthGrid::heightForWidth(int w) const { return kHeaderHeight + int(rowsNeeded() * cellHeight(w)) + 1; }

QSize MonthGrid::sizeHint() const { return {700, heightForWidth(700)}; }

// Empty for a day outside the shown month. The position counts the leading blanks: with 3 of them,
// day 7 has index 3 + 7 - 1 = 9, so column 2 of the second row. The inset of 2 on each side leaves
// a gap between neighbouring cells.
QRect MonthGrid::cellRect(const QDate &day) const
{
    if (day.year() != _month.year() || day.month() != _month.month())
        return {};
    const int index = content_calendar::monthCells(_month).leading + day.day() - 1;
    const qreal w = width() / 7.0;
    const qreal h = cellHeight(width());
    return QRectF((index % 7) * w, kHeaderHeight + (index / 7) * h, w, h).toRect().adjusted(2, 2, -2, -2);
}

// The inverse of cellRect(), without its inset, so the gaps between cells still belong to a day
// and hovering does not flicker across them. Row 1, column 2 with 3 leading blanks gives 7 + 2 - 3
// + 1 = 7. The header, the leading blanks and the cells past the month's end give no day.
std::optional<QDate> MonthGrid::dayAt(const QPoint &pos) const
{
    if (pos.y() < kHeaderHeight || width() <= 0)
        return std::nullopt;
    const int column = int(pos.x() / (width() / 7.0));
    const int row = int((pos.y() - kHeaderHeight) / cellHeight(width()));
    const int day = row * 7 + column - content_calendar::monthCells(_month).leading + 1;
    if (column < 0 || column > 6 || day < 1 || day > _month.daysInMonth())
        return std::nullopt;
    return QDate(_month.year(), _month.month(), day);
}

QFont MonthGrid::chipFont() const
{
    QFont chip = font();
    chip.setPixelSize(11);
    return chip;
}

// The first 26 pixels belong to the day number and icon. Chips then stand 25 apart, so the first
// starts at 26 and the second at 51 below the cell's top.
QRect MonthGrid::chipRectIn(const QRect &cell, int index)
{
    return {cell.left() + kPad, cell.top() + 26 + index * (kChipHeight + 3), cell.width() - 2 * kPad, kChipHeight};
}

// Each chip points into _source, so the list must not outlive a change of the posts;
// mousePressEvent() copies the post it wants to keep for that reason.
QList<MonthGrid::Chip> MonthGrid::chipsOf(const QDate &day) const
{
    QList<Chip> chips;
    if (isCompact())
        return chips;
    const QRect cell = cellRect(day);
    const Day posts = _byDay.value(day);
    for (int i = 0; i < std::min<qsizetype>(kChipsPerDay, posts.size()); ++i)
        chips.append({chipRectIn(cell, i), &_source[posts[i]]});
    return chips;
}

// Only posts that have a chip are found: one past the first two of its day, or any post in the
// compact layout, gives an empty rectangle.
QRect MonthGrid::chipRect(const QString &postId) const
{
    for (auto it = _byDay.cbegin(); it != _byDay.cend(); ++it) {
        for (const Chip &chip : chipsOf(it.key())) {
            if (chip.post->id == postId)
                return chip.rect;
        }
    }
    return {};
}

QRect MonthGrid::createRect(const QDate &day) const
{
    const QRect cell = cellRect(day);
    if (isCompact())
        return {cell.right() - 20, cell.top() + 4, 16, 16};
    return cell.adjusted(kPad, 26, -kPad, -kPad);
}

void MonthGrid::paintEvent(QPaintEvent *event)
{
    const AppColors c = calendar_style::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the cells the paint reaches: the pointer moving over the month repaints two of them.
    const QRect dirty = event->rect();
    if (dirty.top() < kHeaderHeight)
        paintHeader(p, c);
    // Read once: the clock asks the system for the local zone on every call.
    const QDate today = QDate::currentDate();
    for (int d = 1; d <= _month.daysInMonth(); ++d) {
        const QDate day(_month.year(), _month.month(), d);
        if (dirty.intersects(cellRect(day)))
            paintDay(p, day, today, c);
    }
    // Starts the warming from a paint, when the size and font are settled, and not again while a
    // pass is already waiting.
    if (!isCompact() && !_labelsWarm && !_warmup->isActive())
        _warmup->start();
}

void MonthGrid::paintHeader(QPainter &p, const AppColors &c) const
{
    const qreal w = width() / 7.0;
    QFont small = font();
    small.setPixelSize(11);
    small.setBold(true);
    p.setFont(small);
    p.setPen(c.textTertiary);
    // The date itself does not matter: it only supplies a week from which the seven weekday names
    // are taken.
    const QDate sunday = content_calendar::weekStart(QDate(2029, 3, 8));
    for (int i = 0; i < 7; ++i)
        drawCachedText(p, QRectF(i * w, 0, w, kHeaderHeight).toRect(), Qt::AlignCenter, content_calendar::weekdayShort(sunday.addDays(i)));
}

void MonthGrid::paintDay(QPainter &p, const QDate &day, const QDate &today, const AppColors &c)
{
    const bool compact = isCompact();
    const qreal dpr = devicePixelRatioF();
    QFont dayFont = font();
    dayFont.setPixelSize(12);
    const QFont chipFont = this->chipFont();
    const QRect cell = cellRect(day);
    const Day posts = _byDay.value(day);
    const bool selected = _selected && *_selected == day;
    const bool isToday = day == today;
    const bool hovered = _hovered && *_hovered == day;
    QColor fill = c.card, border = c.cardBorder;
    // The order of the cases is their rank: a drag over the cell hides its selection, which hides
    // the mark of today, which hides the hover.
    if (_dragOver && *_dragOver == day) {
        fill = color_math::withOpacity(c.primary, 0.12);
        border = c.primary;
    } else if (selected) {
        fill = c.surfaceElevated;
        border = c.primary;
    } else if (isToday) {
        border = color_math::withOpacity(c.primary, 0.5);
    } else if (hovered) {
        border = color_math::withOpacity(c.textSecondary, 0.5);
    }
    p.drawPixmap(cell.topLeft(), calendar_style::boxPicture(cell.size(), fill, border, 8, dpr));

    dayFont.setBold(isToday || selected);
    p.setFont(dayFont);
    p.setPen(isToday || selected ? c.textPrimary : c.textSecondary);
    drawCachedText(p, QRect(cell.left() + kPad, cell.top() + 4, 30, 18), Qt::AlignLeft | Qt::AlignVCenter, QString::number(day.day()));
    // Icons from the pixmap cache, not drawn anew in every busy cell of every paint.
    if (posts.size() > 3)
        p.drawPixmap(QPoint(cell.right() - 20, cell.top() + 4), icons::pixmap(AppIcon::warning, c.warning, 14, dpr));
    else if (posts.isEmpty() && hovered)
        p.drawPixmap(QPoint(cell.right() - 20, cell.top() + 4), icons::pixmap(AppIcon::plus, c.primary, 14, dpr));

    if (posts.isEmpty()) {
        if (!compact && hovered) {
            const QRect slot = createRect(day);
            p.setPen(QPen(color_math::withOpacity(c.primary, 0.35), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(slot).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            p.setFont(chipFont);
            p.setPen(c.primary);
            drawCachedText(p, slot, Qt::AlignCenter, u"+ Create"_s);
        }
        return;
    }
    if (compact) {
        const int shown = std::min<int>(kMaxDots, int(posts.size()));
        for (int i = 0; i < shown; ++i) {
            // Four dots to a row, 10 pixels apart, so the six at most make a row of four and one
            // of two.
            const int x = cell.left() + kPad + (i % 4) * 10;
            const int y = cell.top() + 28 + (i / 4) * 10;
            p.setPen(Qt::NoPen);
            p.setBrush(calendar_style::statusColor(c, _source[posts[i]].status));
            p.drawEllipse(QRect(x, y, 6, 6));
        }
        return;
    }
    for (const Chip &chip : chipsOf(day)) {
        const QColor status = calendar_style::statusColor(c, chip.post->status);
        // Matched by id rather than by pointer, so the dragged post stays faint even if the list
        // is replaced during the drag. The opacity goes back to full after each chip, or the text
        // below would be painted faint too.
        p.setOpacity(chip.post->id == _draggingId ? 0.3 : 1.0);
        calendar_style::paintChip(p, chip.rect, *chip.post, status, chipFont, _labels);
        p.setOpacity(1.0);
    }
    // The 2 here, in the offset and in the count stands for the chips above the line and has to
    // change together with kChipsPerDay. Five posts show two chips and "+3 more", at 26 + 2 * 25 =
    // 76 below the cell's top.
    if (posts.size() > 2) {
        p.setFont(chipFont);
        p.setPen(c.textTertiary);
        const int y = cell.top() + 26 + 2 * (kChipHeight + 3);
        drawCachedText(p, QRect(cell.left() + kPad, y, cell.width() - 2 * kPad, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       u"+%1 more"_s.arg(posts.size() - 2));
    }
}

// Keeps laid out texts by font and text, so a bold "12" and a plain one are two entries. The
// colour needs no place in the key, as the painter's pen supplies it at each draw. Only horizontal
// centring is looked at: other alignments start at the left, and the line is centred vertically in
// each case.
void MonthGrid::drawCachedText(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &text) const
{
    // Beyond a month's worth of texts in a few fonts the cache starts again.
    constexpr qsizetype kMaxTexts = 512;
    const QString key = painter.font().key() + QChar(u'\x1f') + text;
    auto found = _texts.find(key);
    if (found == _texts.end()) {
        if (_texts.size() >= kMaxTexts)
            _texts.clear();
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out with the painter's font now, because the size is read below before anything is
        // drawn.
        laidOut.prepare(QTransform(), painter.font());
        found = _texts.insert(key, laidOut);
    }
    const QSizeF size = found->size();
    // Placed as drawText places one line in the rectangle, and clipped to it.
    const qreal x = alignment & Qt::AlignHCenter ? rect.left() + (rect.width() - size.width()) / 2 : rect.left();
    const qreal y = rect.top() + (rect.height() - size.height()) / 2;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawStaticText(QPointF(x, y), *found);
    painter.restore();
}

void MonthGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    labelsMayBeCold();
}

void MonthGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        _texts.clear();
        labelsMayBeCold();
    }
}

// Called when the posts, the month, the width or the font change, as each can call for labels not
// laid out yet.
void MonthGrid::labelsMayBeCold()
{
    // The next paint starts the warming again; it skips what is laid out already.
    _labelsWarm = false;
}

// Lays out chip labels ahead of the paints that need them. Each pass walks the month from its
// first day and relies on prepare() to pass over finished labels. Returning early while compact or
// hidden leaves _labelsWarm unset, so a later paint in the wide layout starts the work again.
void MonthGrid::warmLabels()
{
    if (isCompact() || !isVisible())
        return;
    QElapsedTimer slice;
    slice.start();
    const QFont font = chipFont();
    qsizetype candidates = 0;
    for (int d = 1; d <= _month.daysInMonth(); ++d) {
        const QDate day(_month.year(), _month.month(), d);
        const auto posts = _allByDay.constFind(day);
        if (posts == _allByDay.cend())
            continue;
        // Taken for each day, since rounding to whole pixels can make one column's cells a pixel
        // wider than another's.
        const int width = calendar_style::chipTextRect(chipRectIn(cellRect(day), 0)).width();
        // The day's first chips with no filter, and with each platform's.
        QHash<QString, int> perPlatform;
        for (qsizetype at = 0; at < posts->size(); ++at) {
            const SocialPost &post = _source.at(posts->at(at));
            int &shown = perPlatform[content_calendar::platformKey(post.platform)];
            // Covers what each filter could show. With posts of platforms A, A, A, B, the third A
            // is skipped, being neither among the day's first two nor among A's, while B is third
            // or later in the day but first of its own.
            const bool chip = at < kChipsPerDay || shown < kChipsPerDay;
            ++shown;
            if (!chip)
                continue;
            // More than the labels can hold: the rest are laid out when first painted.
            if (++candidates > calendar_style::ChipLabels::kCapacity / 2) {
                _labelsWarm = true;
                return;
            }
            // The clock is read only after prepare() reports true, so a pass gets at least one
            // such label done before it yields and the warming moves forward.
            if (_labels.prepare(post, font, width, layoutDirection()) && slice.elapsed() >= kWarmSliceMs) {
                _warmup->start();
                return;
            }
        }
    }
    _labelsWarm = true;
}

void MonthGrid::mousePressEvent(QMouseEvent *event)
{
    _pressPos = event->position().toPoint();
    _pressedPost.reset();
    if (const std::optional<QDate> day = dayAt(_pressPos)) {
        for (const Chip &chip : chipsOf(*day)) {
            // A published post cannot be rescheduled, so a press on its chip is not remembered and
            // starts no drag.
            if (chip.rect.contains(_pressPos) && chip.post->status != PostStatus::published) {
                _pressedPost = *chip.post;
                _pressedChip = chip.rect;
            }
        }
    }
    event->accept();
}

void MonthGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (_pressedPost && (event->buttons() & Qt::LeftButton)
        && (pos - _pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Copied out before the reset, which would destroy it. The reset comes before the drag so
        // that later moves cannot start a second one.
        const SocialPost post = *_pressedPost;
        _pressedPost.reset();
        startDrag(post, _pressedChip);
        return;
    }
    const std::optional<QDate> day = dayAt(pos);
    setCursor(day ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (day != _hovered) {
        updateCells(_hovered, day);
        _hovered = day;
    }
}

void MonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressOnChip = _pressedPost.has_value();
    _pressedPost.reset();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const std::optional<QDate> day = dayAt(pos);
    if (!day || (pos - _pressPos).manhattanLength() >= QApplication::startDragDistance())
        return;
    const bool empty = _byDay.value(*day).isEmpty();
    // Lies around the plus icon of an empty cell, a little larger to be easier to hit. In the wide
    // layout createRect() begins below that icon, so both are tested.
    const QRect plus(cellRect(*day).right() - 22, cellRect(*day).top() + 2, 20, 20);
    // A press on a chip may slip onto an empty neighbouring day within the drag distance; it then
    // counts as a tap on that day, not as a request to create.
    if (!wasPressOnChip && empty && (createRect(*day).contains(pos) || plus.contains(pos))) {
        Q_EMIT createRequested(*day);
        return;
    }
    Q_EMIT dayTapped(*day);
}

void MonthGrid::leaveEvent(QEvent *)
{
    updateCells(_hovered, std::nullopt);
    _hovered.reset();
}

void MonthGrid::updateCells(const std::optional<QDate> &before, const std::optional<QDate> &after)
{
    for (const std::optional<QDate> &day : {before, after}) {
        if (day)
            update(cellRect(*day));
    }
}

void MonthGrid::startDrag(const SocialPost &post, const QRect &chip)
{
    auto *drag = new QDrag(this);
    drag->setMimeData(calendar_drag::mimeFor(post));
    const QPixmap ghost = calendar_style::ghostPixmap(post, devicePixelRatioF());
    drag->setPixmap(ghost);
    // The pixmap's height is in device pixels and the hot spot in logical ones: 60 pixels at a
    // ratio of 2 put it 15 down, at mid-height.
    drag->setHotSpot(QPoint(16, ghost.height() / devicePixelRatioF() / 2));
    Q_UNUSED(chip);
    _draggingId = post.id;
    update();
    // Runs its own event loop until the drag ends, so paints, and a drop on this grid, are handled
    // inside the call. What marks the drag is therefore set before it and cleared after it, also
    // when the drag is cancelled.
    drag->exec(Qt::MoveAction);
    _draggingId.clear();
    _dragOver.reset();
    update();
}

bool MonthGrid::accepts(const QMimeData *mime) const { return calendar_drag::accepts(mime, _lookup); }

// Accepted without looking at the day, because Qt sends move events only after an accepted enter;
// dragMoveEvent() then decides for each position.
void MonthGrid::dragEnterEvent(QDragEnterEvent *event)
{
    if (accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MonthGrid::dragMoveEvent(QDragMoveEvent *event)
{
    const std::optional<QDate> day = dayAt(event->position().toPoint());
    if (!day || !accepts(event->mimeData())) {
        event->ignore();
        // Over the header or a blank cell no day may stay highlighted as the target.
        if (_dragOver) {
            _dragOver.reset();
            update();
        }
        return;
    }
    event->acceptProposedAction();
    if (day != _dragOver) {
        updateCells(_dragOver, day);
        _dragOver = day;
    }
}

void MonthGrid::dragLeaveEvent(QDragLeaveEvent *)
{
    _dragOver.reset();
    update();
}

void MonthGrid::dropEvent(QDropEvent *event)
{
    const std::optional<QDate> day = dayAt(event->position().toPoint());
    const QString id = calendar_drag::postIdOf(event->mimeData());
    _dragOver.reset();
    update();
    if (!day || !accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Emitted also when the post is dropped on the day it already has; the receiver decides what
    // the new day means.
    Q_EMIT postDropped(id, *day);
}
