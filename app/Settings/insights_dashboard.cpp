/*
 * Draws the studio's usage figures as a column of cards: velocity gauge, totals, refinements, a
 * week of bars, tool shares and a heatmap of days. The view keeps no copy of the figures;
 * rebuild() throws the widgets away and reads StudioInsightsService again, which happens on the
 * service's change signal, on crossing the width limit and on being given a frame. sync() asks the
 * service for fresh data and reports the outcome in a snack bar, while the cards themselves follow
 * from the change signal. A failed sync appears in the surrounding PageFrame if there is one,
 * otherwise in place of the cards. The small painted widgets receive their values on construction,
 * so new figures mean new widgets.
 */
#include "Settings/insights_dashboard.h"

#include "Components/settings_page_parts.h"
#include "Models/creation_insights.h"
#include "Services/State/studio_insights_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Feedback/in_window_dialog.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/page_frame.h"
#include "UI/accent_ink.h"
#include "Utils/detached_task.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The style sheet sets sizes in pixels, where a font's point size reads -1: scale whichever is set.
QFont scaledFont(QFont font, qreal factor)
{
    // A pixel size must stay above zero for Qt to accept it, hence the floor of 1. With 14 pixels
    // and a factor of 0.78 the result is 10.92, rounded to 11.
    if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// Replaces the colour's alpha instead of multiplying it, so a colour that is already translucent
// takes exactly the given value. The argument is a copy and the caller's colour stays as it was.
QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Levels 1 to 4 are the primary colour in quarter steps of opacity; 0 and any value outside that
// range count as an empty day. The grid and its legend both paint through here, which keeps them
// in agreement.
QColor levelColor(int level, const AppColors &colors)
{
    switch (level) {
    case 1:
        return faded(colors.primary, 0.25);
    case 2:
        return faded(colors.primary, 0.5);
    case 3:
        return faded(colors.primary, 0.75);
    case 4:
        return colors.primary;
    default:
        // An empty day must still read as a square where the elevated surface is the card's.
        return colors.surfaceElevated == colors.card ? colors.divider : colors.surfaceElevated;
    }
}

// The half-circle gauge of the velocity card.
class ArcGauge final : public QWidget {
public:
    // The fill is clamped to 0..1 here, so painting can turn it into an angle without checking the
    // range again.
    ArcGauge(double fill, QWidget *parent = nullptr)
        : QWidget(parent)
        , _fill(std::clamp(fill, 0.0, 1.0))
    {
        setFixedSize(140, 85);
        setObjectName(u"velocityGauge"_s);
    }
    double fill() const { return _fill; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half of the 11 pixel pen lies outside the circle it follows. Taking 5.5 off the radius
        // (70 - 5.5 = 64.5) keeps the stroke within the left and right edges.
        const qreal radius = width() / 2.0 - 5.5;
        const QPointF centre(width() / 2.0, height() - 4.0);
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        p.setPen(QPen(faded(colors.primary, 0.12), 11, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree from three o'clock, and negative spans run
        // clockwise. Starting at 180 * 16 puts the beginning at the left end and sweeps over the
        // top to the right.
        p.drawArc(circle, 180 * 16, -180 * 16);
        // A round cap would leave a dot even for a span of nothing, so an empty gauge draws the
        // track alone.
        if (_fill > 0) {
            p.setPen(QPen(colors.primary, 11, Qt::SolidLine, Qt::RoundCap));
            // Same start as the track, with the span scaled by the fill: 0.25 gives 720
            // sixteenths, which is 45 of the 180 degrees.
            p.drawArc(circle, 180 * 16, -int(std::lround(180 * 16 * _fill)));
        }
    }

private:
    double _fill;
};

// The seven bars of the last week, with the hovered one lit and its figure in a tooltip.
class WeeklyBars final : public QWidget {
public:
    // The total is handed in beside the items because an empty week must not light any bar,
    // whatever its percentages say; see isPeak().
    WeeklyBars(QList<WeeklyActivityItem> items, int total, QWidget *parent = nullptr)
        : QWidget(parent)
        , _items(std::move(items))
        , _total(total)
    {
        setObjectName(u"weeklyBars"_s);
        // Without tracking, Qt sends move events only while a button is held, and hovering would
        // do nothing.
        setMouseTracking(true);
        setFixedHeight(140);
    }
    int hovered() const { return _hovered; }
    // Percentages are fractions here, with 1.0 as the full bar. The limit of 0.99 leaves room for
    // rounding, and days that tie for the top are all peaks.
    bool isPeak(int i) const { return _total >= 1 && _items[i].percentage >= 0.99; }

protected:
    // The full-height strip of one day. Painting and hit testing share it, so hovering works above
    // a short bar too. The qMax keeps an empty list from dividing by zero.
    QRectF column(int i) const
    {
        const qreal w = width() / qreal(qMax(1, int(_items.size())));
        return QRectF(i * w, 0, w, height());
    }
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont figure = scaledFont(font(), 0.9);
        for (int i = 0; i < _items.size(); ++i) {
            const WeeklyActivityItem &item = _items[i];
            // Stacked from the bottom up: 20 pixels for the day name, a gap of 6, the bar, then
            // the count in the 20 above it. The tallest bar of 75 still leaves 19 of the fixed 140
            // pixels free, so a change to either height has to keep that sum.
            const QRectF c = column(i).adjusted(6, 0, -6, 0);
            const bool peak = isPeak(i);
            const bool lit = peak || i == _hovered;
            const int barH = InsightsDashboardView::barHeight(item.percentage);
            const QRectF dayRect(c.left(), c.bottom() - 20, c.width(), 20);
            const QRectF bar(c.left(), dayRect.top() - 6 - barH, c.width(), barH);
            QPainterPath shape;
            shape.addRoundedRect(bar, 6, 6);
            // The glow goes down first, slightly wider and lower than the bar, so that the bar
            // painted next covers all but its rim. The save and restore keep its pen and brush
            // from leaking into the rest of the loop.
            if (peak) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(faded(colors.primary, 0.3));
                p.drawRoundedRect(bar.adjusted(-2, 4, 2, 6), 8, 8);
                p.restore();
            }
            // The peak wins over hovering: a hovered peak stays in full colour, a hovered ordinary
            // day rises from 0.25 to 0.6.
            p.fillPath(shape, peak ? colors.primary : i == _hovered ? faded(colors.primary, 0.6) : faded(colors.primary, 0.25));
            QFont f = figure;
            f.setWeight(peak ? QFont::Bold : QFont::Medium);
            p.setFont(f);
            QColor countColor = peak ? colors.primary : colors.textSecondary;
            countColor.setAlphaF(lit ? 1.0 : 0.65);
            p.setPen(countColor);
            p.drawText(QRectF(c.left(), bar.top() - 20, c.width(), 18), Qt::AlignCenter, QString::number(item.count));
            QFont d = font();
            d.setWeight(peak ? QFont::Bold : QFont::Normal);
            p.setFont(d);
            p.setPen(peak ? colors.textPrimary : colors.textTertiary);
            p.drawText(dayRect, Qt::AlignCenter, item.day);
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        int at = -1;
        // Neighbouring strips share an edge and QRectF counts its edges as inside. With no break
        // the later day wins: at a width of 700, x = 100 lies in both day 0 and day 1 and yields
        // 1.
        for (int i = 0; i < _items.size(); ++i) {
            if (column(i).contains(event->position()))
                at = i;
        }
        // Repaints only when another day comes under the pointer; the tooltip below is refreshed
        // on every move so that it follows the cursor.
        if (at != _hovered) {
            _hovered = at;
            update();
        }
        if (at >= 0)
            QToolTip::showText(event->globalPosition().toPoint(),
                               u"%1: %2 creations"_s.arg(_items[at].day).arg(_items[at].count), this);
    }
    // The last move event may still have been inside a bar, so leaving has to clear the highlight
    // itself.
    void leaveEvent(QEvent *) override
    {
        _hovered = -1;
        update();
    }

private:
    QList<WeeklyActivityItem> _items;
    int _total;
    int _hovered = -1;
};

// The twenty weeks, one square per day in seven weekday rows, with a tooltip per day.
class HeatmapGrid final : public QWidget {
public:
    static constexpr qreal kCell = 14;
    static constexpr qreal kMargin = 2.2;
    static constexpr int kLabelWidth = 36;

    // The size is fixed from the number of days, which lets the surrounding scroll area use it at
    // once. Rounding up gives a partial week its own column: 15 days make 3 columns of 18.4
    // pixels, 55.2 rounded up to 56, plus 36 for the labels. No days leave just the label strip.
    explicit HeatmapGrid(QList<HeatmapDayActivity> days, QWidget *parent = nullptr)
        : QWidget(parent)
        , _days(std::move(days))
    {
        setObjectName(u"heatmapGrid"_s);
        setMouseTracking(true);
        const int columns = int((_days.size() + 6) / 7);
        setFixedSize(kLabelWidth + int(std::ceil(columns * (kCell + 2 * kMargin))), int(std::ceil(7 * (kCell + 2 * kMargin))));
    }
    // Days fill downwards first, then to the right: index 9 is row 2 of column 1, at x = 36 + 18.4
    // + 2.2 = 56.6 and y = 36.8 + 2.2 = 39. The row stands for a weekday, so the list has to be
    // one entry per day without gaps, beginning on a Sunday to match the painted labels.
    QRectF cell(int i) const
    {
        const int row = i % 7;
        const int col = i / 7;
        const qreal step = kCell + 2 * kMargin;
        return QRectF(kLabelWidth + col * step + kMargin, row * step + kMargin, kCell, kCell);
    }
    // Each square is widened by its margin, so the gaps between squares belong to a day as well
    // and the tooltip doesn't flicker on the way across. Gives -1 over the labels and past the
    // last day.
    int dayAt(const QPointF &point) const
    {
        for (int i = 0; i < _days.size(); ++i) {
            if (cell(i).adjusted(-kMargin, -kMargin, kMargin, kMargin).contains(point))
                return i;
        }
        return -1;
    }
    // Formats the date in the user's default locale, so month names follow it although the
    // sentence around them is fixed.
    static QString tooltipOf(const HeatmapDayActivity &day)
    {
        return u"%1 creations on %2"_s.arg(day.count).arg(QLocale().toString(day.date.date(), u"MMM d, yyyy"_s));
    }

protected:
    // A widget has one tooltip text of its own, while this one needs a text per day, so the
    // tooltip event is answered here by position. Other events go on to QWidget.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            const int at = dayAt(help->pos());
            // Off the days, a tooltip still showing from the last square is taken down.
            if (at >= 0)
                QToolTip::showText(help->globalPos(), tooltipOf(_days[at]), this);
            else
                QToolTip::hideText();
            // Marks the event as handled, which keeps the base class from processing the same
            // tooltip request.
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(scaledFont(font(), 0.78));
        p.setPen(colors.textTertiary);
        const QStringList rows = {u"Sun"_s, u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s};
        const qreal step = kCell + 2 * kMargin;
        for (int r = 0; r < 7; ++r)
            p.drawText(QRectF(0, r * step, kLabelWidth - 4, step), Qt::AlignLeft | Qt::AlignVCenter, rows[r]);
        for (int i = 0; i < _days.size(); ++i) {
            const QRectF c = cell(i);
            // Has to be reset for every square, because the streak outline below leaves its own
            // pen on the painter and the next fill would be bordered by it.
            p.setPen(Qt::NoPen);
            p.setBrush(levelColor(_days[i].level, colors));
            p.drawRoundedRect(c, 3, 3);
            if (_days[i].isCurrentStreak) {
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(colors.primary, 1.4));
                // Pulled in by half of the 1.4 pen, so the outline stays within its square and the
                // gaps keep their width.
                p.drawRoundedRect(c.adjusted(0.7, 0.7, -0.7, -0.7), 3, 3);
            }
        }
    }

private:
    QList<HeatmapDayActivity> _days;
};

// A tool family: icon tile, a bar of its share and its name.
class ModuleBar final : public QWidget {
public:
    explicit ModuleBar(int percentage, QWidget *parent = nullptr)
        : QWidget(parent)
        , _percentage(percentage)
    {
        setFixedHeight(26);
        setMinimumWidth(60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track = rect();
        QPainterPath trackShape;
        trackShape.addRoundedRect(track, 8, 8);
        p.fillPath(trackShape, colors.surface);
        // At least 28 pixels, so that the number has room inside a small bar, and at most the
        // track. On a track of 200, 5 percent would be 10 and is drawn as 28; 120 percent would be
        // 240 and stops at 200.
        const qreal w = std::min(track.width(), std::max(28.0, track.width() * _percentage / 100.0));
        QPainterPath bar;
        bar.addRoundedRect(QRectF(0, 0, w, track.height()), 8, 8);
        p.fillPath(bar, colors.primary);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, w, track.height()), Qt::AlignCenter, u"%1%"_s.arg(_percentage));
    }

private:
    int _percentage;
};

// A key without an icon of its own, the empty one included, falls back to the sparkles, so a new
// tool family still gets a tile.
AppIcon iconFor(const QString &key)
{
    if (key == u"video"_s)
        return AppIcon::video;
    if (key == u"script"_s)
        return AppIcon::edit;
    if (key == u"image"_s)
        return AppIcon::image;
    if (key == u"audio"_s)
        return AppIcon::musicNote;
    if (key == u"publish"_s)
        return AppIcon::send;
    return AppIcon::sparkles;
}

// Hands back the frame and, through the argument, the layout to fill. The frame has no place in
// the page yet; rebuild() adds it to a row or to the column at the end, depending on the width.
QFrame *dashCard(QVBoxLayout **layout)
{
    QFrame *frame = settings_parts::card(layout);
    (*layout)->setContentsMargins(18, 16, 18, 16);
    (*layout)->setSpacing(10);
    return frame;
}

// The velocity, totals and refinements cards all use this, so the object name is shared and a
// lookup by it can match several labels.
QLabel *figureLabel(const QString &text)
{
    auto *shown = settings_parts::label(text, u"heading-md"_s);
    shown->setObjectName(u"insightsFigure"_s);
    return shown;
}

// Painted, so its ends stay round however short the row makes it.
QLabel *pill(const QString &text, ColorRole role)
{
    auto *shown = new AccentLabel(text, role, {.radius = 10, .padding = {10, 2, 10, 2}, .fontSize = 0});
    style::addClass(shown, u"caption-medium"_s);
    return shown;
}

// A square of the legend in a heatmap level's colour of the active theme.
class LevelSquare final : public QWidget {
public:
    explicit LevelSquare(int level) : _level(level) { setFixedSize(12, 12); }

protected:
    // The colour is looked up on each paint instead of being stored, so a repaint after a theme
    // change picks up the new one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(levelColor(_level, AppThemeContext::colors(this)));
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    int _level;
};

} // namespace

// Eight times manual speed fills the gauge: a multiplier of 2 gives 0.25, one of 0.4 would give
// 0.05 and is raised to 0.08. Without any asset the multiplier is ignored and the result is 0.05,
// below the least a real figure can show.
double InsightsDashboardView::gaugeFill(double multiplier, int totalAssets)
{
    if (totalAssets < 1)
        return 0.05;
    return std::clamp(multiplier / 8.0, 0.08, 1.0);
}

// Takes a fraction, not a number up to 100: 0.5 gives 37.5, rounded to 38 pixels. The lower bound
// of 6 keeps a day with nothing visible as a stub, and 75 is the height the painting of the bars
// allows for.
int InsightsDashboardView::barHeight(double percentage)
{
    return std::clamp(int(std::lround(percentage * 75)), 6, 75);
}

// The average is a whole number over seven days, idle ones included: 10 creations give 1.43 and
// read as 1, while 3 give 0.43 and read as 0.
QString InsightsDashboardView::weeklySubtitle(int total)
{
    if (total < 1)
        return u"0 creations in the last 7 days • Ready to create"_s;
    return u"%1 creations this week • Avg %2/day"_s.arg(total).arg(std::lround(total / 7.0));
}

// One decimal with a point in any locale: 2 becomes 2.0x.
QString InsightsDashboardView::multiplierText(double multiplier)
{
    const QString text = QString::number(multiplier, 'f', 1);
    return text + u"x"_s;
}

// Sets up the lasting shell, a scroll area around one column, which rebuild() then fills and
// refills. An embedded view drops the side margins and keeps 4 pixels above and below, since its
// host already has spacing of its own.
InsightsDashboardView::InsightsDashboardView(bool embedded, QWidget *parent)
    : QWidget(parent)
    , _embedded(embedded)
{
    setObjectName(u"InsightsDashboardView"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *body = new QWidget;
    body->setMaximumWidth(1200);
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(embedded ? 0 : 20, embedded ? 4 : 24, embedded ? 0 : 20, embedded ? 4 : 24);
    _column->setSpacing(14);
    // The scroll area stretches its direct child to the viewport, so the limit of 1200 sits on a
    // widget one level further in and the surplus width goes to the row around it.
    auto *centre = new QWidget;
    auto *centring = new QHBoxLayout(centre);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addWidget(body);
    scroll->setWidget(centre);
    outer->addWidget(scroll);
    auto &service = StudioInsightsService::instance();
    // Connected before loading is started below, so a change signalled during the load isn't
    // missed. With this as the context the connection ends with the view, while the service lives
    // on.
    connect(&service, &StudioInsightsService::changed, this, [this] {
        rebuild();
        followSyncOnFrame();
    });
    // Shows what the service holds already, so the page isn't blank while the load runs.
    rebuild();
    detached_task::runDetached(service.ensureLoaded(), u"InsightsDashboardView.ensureLoaded"_s);
}

// Moves the reporting of failures from the body to the frame, whose retry then runs sync(). Each
// call adds another connection, so call it once per view, with a frame that exists.
void InsightsDashboardView::useFrame(PageFrame *frame)
{
    _frame = frame;
    connect(frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(sync(), u"InsightsDashboardView.retry"_s); });
    // The constructor built the body without a frame and may have put the failure in it; with the
    // frame set, this pass builds the cards instead, and the next line passes the failure on.
    rebuild();
    followSyncOnFrame();
}

// Apart from rebuild: a resize rebuilds too, and it may come from inside the frame's own change
// of state.
void InsightsDashboardView::followSyncOnFrame()
{
    if (!_frame)
        return;
    const StudioInsightsService &s = StudioInsightsService::instance();
    // A running sync hides the earlier failure, so a retry brings the content back until the
    // outcome is known.
    const bool unread = s.syncFailure() && !s.isSyncing();
    // Acts only where the frame's state differs from the one wanted, so repeated change signals
    // don't show the same error again. The way back starts from the error state alone, which
    // leaves any other state of the frame untouched.
    if (unread && _frame->loadState() != PageFrame::LoadState::error)
        _frame->showError(*s.syncFailure());
    else if (!unread && _frame->loadState() == PageFrame::LoadState::error)
        _frame->showContent();
}

// Rebuilds only when the width crosses kWideFrom, not on every step of a resize, since all widgets
// are made anew each time.
void InsightsDashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    if (wide != _wide) {
        _wide = wide;
        rebuild();
    }
}

QCoro::Task<> InsightsDashboardView::sync()
{
    // The view can be destroyed while the coroutine waits. The guarded pointer turns null in that
    // case and is checked before this is used again.
    QPointer self = this;
    auto &service = StudioInsightsService::instance();
    // One sync at a time: a second request ends here without a message, and the one under way
    // reports its own result.
    if (service.isSyncing())
        co_return;
    bool failed = false;
    try {
        co_await service.syncWithRealData(true);
        // Failure can come in two ways, recorded by the service or thrown as an exception, and
        // both lead to the same message.
        failed = service.syncFailure().has_value();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        showVSnackBar(this, u"Sync failed"_s, SnackBarOptions{}.withIsError(true).withDurationMs(2000));
    else
        showVSnackBar(this, u"Synced live metrics: %1 assets"_s.arg(service.totalAssetsCreated()),
                      SnackBarOptions{}.withDurationMs(2000));
}

// Replaces all content below the shell with widgets made from the service's present figures. State
// kept in the old widgets, such as a hovered bar or the heatmap's scroll position, is lost with
// them. Nothing here writes to the service.
void InsightsDashboardView::rebuild()
{
    using namespace settings_parts;
    // takeAt() gives the item to the caller but leaves its widget alive as a child of the body, so
    // both have to be disposed of. Widgets go through deleteLater() because a click on one of
    // them, such as Sync, may still be on the call stack.
    while (QLayoutItem *item = _column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // The wide arrangement puts the cards in rows, so their widgets are one layout deeper.
        // This clears exactly one such level; cards nested deeper in _column would need a further
        // step here.
        if (QLayout *layout = item->layout()) {
            while (QLayoutItem *inner = layout->takeAt(0)) {
                if (QWidget *w = inner->widget())
                    w->deleteLater();
                delete inner;
            }
        }
        // For a row the item is the layout itself, so it must go last, after its contents have
        // been taken out.
        delete item;
    }
    const StudioInsightsService &s = StudioInsightsService::instance();
    const AppColors colors = AppThemeContext::colors();
    const QLocale locale;
    // Chooses between real figures and the starting texts in the velocity and totals cards, at the
    // same limit gaugeFill() uses.
    const bool anyAsset = s.totalAssetsCreated() >= 1;

    // Header.
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->addWidget(label(u"Studio Insights"_s, u"heading-md"_s));
    auto *subtitle = label(u"Overview of your creative output, time saved, and production velocity"_s, u"body-sm text-secondary"_s);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    headerRow->addLayout(titles, 1);
    auto *syncButton = new QPushButton(s.isSyncing() ? u"Syncing..."_s : u"Sync"_s);
    syncButton->setObjectName(u"insightsSync"_s);
    syncButton->setCursor(Qt::PointingHandCursor);
    // The button's text, icon and enabled state are set here and nowhere else, so they change with
    // the next rebuild rather than in the click handler.
    syncButton->setIcon(s.isSyncing() ? QIcon() : icons::icon(AppIcon::refresh, ColorRole::textPrimary));
    syncButton->setIconSize(QSize(16, 16));
    syncButton->setEnabled(!s.isSyncing());
    style::addClass(syncButton, u"ghost"_s);
    connect(syncButton, &QPushButton::clicked, this, [this] { detached_task::runDetached(sync(), u"InsightsDashboardView.sync"_s); });
    headerRow->addWidget(syncButton, 0, Qt::AlignTop);
    auto *streak = pill(s.currentStreak() < 1 ? u"⚡ 0 Day Streak"_s : u"🔥 %1 Day Streak"_s.arg(s.currentStreak()), ColorRole::primary);
    streak->setObjectName(u"streakPill"_s);
    headerRow->addWidget(streak, 0, Qt::AlignTop);
    _column->addWidget(header);

    // Figures from the local records alone would pass for the user's whole output.
    if (!_frame && s.syncFailure() && !s.isSyncing()) {
        // Used only without a frame, which would otherwise show the failure. The header above
        // stays, so Sync remains within reach beside Retry.
        auto *failure = new QWidget;
        failure->setObjectName(u"insightsError"_s);
        auto *rows = new QVBoxLayout(failure);
        rows->setContentsMargins(0, 24, 0, 24);
        rows->addWidget(new AppErrorView(*s.syncFailure(), AppErrorView::hint(), failure));
        auto *retry = new QPushButton(u"Retry"_s, failure);
        retry->setObjectName(u"retryButton"_s);
        retry->setCursor(Qt::PointingHandCursor);
        style::setClass(retry, u"primary"_s);
        connect(retry, &QPushButton::clicked, this, [this] { detached_task::runDetached(sync(), u"InsightsDashboardView.retry"_s); });
        rows->addWidget(retry, 0, Qt::AlignHCenter);
        _column->addWidget(failure);
        _column->addStretch(1);
        // Leaves before any card is created. The cards have no parent until they are added at the
        // very end, so returning later would leak them.
        return;
    }

    // Velocity.
    QVBoxLayout *v = nullptr;
    // This card and the ones after it are built first and placed last, which lets the same code
    // serve both the wide and the narrow arrangement.
    QFrame *velocity = dashCard(&v);
    velocity->setObjectName(u"velocityCard"_s);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(figureLabel(multiplierText(s.creationVelocityMultiplier())));
        row->addWidget(pill(u"Speedup"_s, ColorRole::success));
        row->addStretch(1);
        v->addLayout(row);
        auto *labelRow = new QHBoxLayout;
        labelRow->addWidget(label(u"CREATION VELOCITY"_s, u"caption-medium text-secondary"_s));
        auto *info = new QToolButton;
        info->setObjectName(u"velocityInfo"_s);
        info->setIcon(icons::icon(AppIcon::infoOutline, colors.textTertiary, 16));
        info->setAutoRaise(true);
        info->setToolTip(u"What is creation velocity?"_s);
        info->setCursor(Qt::PointingHandCursor);
        connect(info, &QToolButton::clicked, this, [this] {
            // Parented to the view and not to the button, because a rebuild replaces the button
            // while the dialog may still be open. It deletes itself on closing, and each click
            // makes a new one.
            auto *dialog = new QDialog(this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowTitle(u"Creation Velocity"_s);
            auto *column = new QVBoxLayout(dialog);
            column->addWidget(label(u"Creation Velocity"_s, u"title-md"_s));
            auto *text = label(u"Compares your content generation and media rendering speed against manual production workflows."_s,
                               u"body-md text-secondary"_s);
            text->setWordWrap(true);
            column->addWidget(text);
            auto *buttons = new QDialogButtonBox;
            QPushButton *ok = buttons->addButton(u"Got it"_s, QDialogButtonBox::AcceptRole);
            style::addClass(ok, u"primary"_s);
            connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
            column->addWidget(buttons);
            in_window_dialog::open(dialog);
        });
        labelRow->addWidget(info);
        labelRow->addStretch(1);
        v->addLayout(labelRow);
        auto *gauge = new ArcGauge(gaugeFill(s.creationVelocityMultiplier(), s.totalAssetsCreated()));
        // The labels sit in a layout on the gauge itself, over its painting; the top margin of 26
        // pushes them down into the hollow of the arc.
        auto *gaugeText = new QVBoxLayout(gauge);
        gaugeText->setContentsMargins(0, 26, 0, 0);
        gaugeText->setSpacing(0);
        auto *small = label(anyAsset ? u"Top"_s : u"Status"_s, u"caption text-tertiary"_s);
        small->setAlignment(Qt::AlignCenter);
        auto *big = label(anyAsset ? QString::number(s.percentileRank(), 'f', 1) + u"%"_s : u"Baseline"_s,
                          anyAsset ? u"title-md"_s : u"body-md-medium"_s);
        big->setAlignment(Qt::AlignCenter);
        gaugeText->addWidget(small);
        gaugeText->addWidget(big);
        v->addWidget(gauge, 0, Qt::AlignHCenter);
        auto *caption = label(anyAsset ? u"%1 hrs saved so far with AI workflows"_s.arg(QString::number(s.hoursSaved(), 'f', 1))
                                       : u"Generate content to calculate your real time saved"_s,
                              u"caption text-secondary"_s);
        caption->setWordWrap(true);
        v->addWidget(caption);
    }

    // Total assets.
    QVBoxLayout *t = nullptr;
    QFrame *totals = dashCard(&t);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(figureLabel(locale.toString(s.totalAssetsCreated())));
        row->addWidget(anyAsset ? pill(u"✓ Live"_s, ColorRole::primary) : pill(u"Ready"_s, ColorRole::textTertiary));
        row->addStretch(1);
        t->addLayout(row);
        t->addWidget(label(u"TOTAL ASSETS GENERATED"_s, u"caption-medium text-secondary"_s));
        t->addWidget(divider());
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8, 8);
        // One tuple per chip. The kind begins with a space because it is joined straight to the
        // count, as in 12 Videos.
        for (const auto &[count, kind, icon] : {std::tuple{s.videosCreated(), u" Videos"_s, AppIcon::video},
                                                std::tuple{s.imagesCreated(), u" Images"_s, AppIcon::image},
                                                std::tuple{s.scriptsCreated(), u" Scripts"_s, AppIcon::edit}}) {
            auto *chip = new QToolButton;
            chip->setText(locale.toString(count) + kind);
            chip->setIcon(icons::icon(icon, colors.textSecondary, 14));
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            style::addClass(chip, u"chip"_s);
            flow->addWidget(chip);
        }
        t->addWidget(chips);
        auto *caption = label(u"Multi-modal assets generated and saved to your workspace"_s, u"caption text-secondary"_s);
        caption->setWordWrap(true);
        t->addWidget(caption);
    }

    // Refinements.
    QVBoxLayout *r = nullptr;
    QFrame *refinements = dashCard(&r);
    {
        r->addWidget(figureLabel(locale.toString(s.totalRefinements())));
        r->addWidget(label(u"AI REFINEMENTS & EDITS"_s, u"caption-medium text-secondary"_s));
        r->addWidget(divider());
        r->addWidget(label(u"✦ %1 prompts enhanced"_s.arg(locale.toString(s.promptsOptimized())), u"body-sm"_s));
        r->addWidget(label(u"⚙ %1 quality upscales & audio fixes"_s.arg(locale.toString(s.qualityUpscales())), u"body-sm"_s));
        auto *caption = label(u"Smart prompt engineering and automatic media touch-ups"_s, u"caption text-secondary"_s);
        caption->setWordWrap(true);
        r->addWidget(caption);
    }

    // The week.
    QVBoxLayout *w = nullptr;
    QFrame *weekly = dashCard(&w);
    {
        const QList<WeeklyActivityItem> week = s.weeklyActivity();
        // Summed from the same list the bars draw, so the subtitle, the peak test and the bars
        // describe the same seven days.
        int total = 0;
        for (const WeeklyActivityItem &item : week)
            total += item.count;
        auto *row = new QHBoxLayout;
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(u"Weekly Output Activity"_s, u"title-sm"_s));
        auto *sub = label(weeklySubtitle(total), u"caption text-secondary"_s);
        sub->setObjectName(u"weeklySubtitle"_s);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addWidget(pill(u"Last 7 Days"_s, ColorRole::textSecondary), 0, Qt::AlignTop);
        w->addLayout(row);
        w->addWidget(new WeeklyBars(week, total));
    }

    // The tool families.
    QVBoxLayout *m = nullptr;
    QFrame *modules = dashCard(&m);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(label(u"Studio Modules"_s, u"title-sm"_s), 1);
        row->addWidget(label(u"TOTAL TOOLS | %1"_s.arg(s.totalToolsUsed()), u"caption-medium text-secondary"_s));
        m->addLayout(row);
        const QList<AppUsageItem> usage = s.appUsage();
        // With no usage the loop below has nothing to add, and these two lines fill the card
        // instead.
        if (usage.isEmpty()) {
            auto *empty = label(u"No module activity yet"_s, u"body-md-medium"_s);
            empty->setAlignment(Qt::AlignCenter);
            auto *line = label(u"Creations across video, script, and image tools will display here."_s, u"caption text-secondary"_s);
            line->setAlignment(Qt::AlignCenter);
            line->setWordWrap(true);
            m->addSpacing(12);
            m->addWidget(empty);
            m->addWidget(line);
        }
        for (const AppUsageItem &item : usage) {
            auto *line = new QHBoxLayout;
            line->setSpacing(10);
            line->addWidget(iconTile(iconFor(item.iconKey), colors.primary, 30));
            // The bar and the name have equal stretch, so they share what the icon leaves.
            line->addWidget(new ModuleBar(item.percentage), 4);
            auto *name = label(item.label, u"caption-medium text-secondary"_s);
            name->setMinimumWidth(40);
            line->addWidget(name, 4);
            m->addLayout(line);
        }
        // Keeps the rows at the top when the weekly card beside this one is taller.
        m->addStretch(1);
    }

    // The twenty weeks.
    QVBoxLayout *h = nullptr;
    QFrame *heatmap = dashCard(&h);
    {
        const QList<HeatmapDayActivity> days = s.heatmapDays();
        auto *row = new QHBoxLayout;
        row->addWidget(label(u"%1 day streak"_s.arg(s.currentStreak()), u"title-md"_s));
        row->addWidget(s.currentStreak() < 1 ? pill(u"READY"_s, ColorRole::textTertiary) : pill(u"ACTIVE"_s, ColorRole::primary));
        row->addStretch(1);
        row->addWidget(label(u"LONGEST STREAK | %1 DAYS"_s.arg(s.longestStreak()), u"caption-medium text-secondary"_s));
        h->addLayout(row);
        // Each month once, in the order the days bring it up. The names then get equal shares of
        // the row, whatever number of days each has in the grid.
        QStringList months;
        for (const HeatmapDayActivity &day : days) {
            const QString month = QLocale().toString(day.date.date(), u"MMM"_s);
            if (!months.contains(month))
                months << month;
        }
        if (days.isEmpty())
            months = {u"May"_s, u"Jun"_s, u"Jul"_s, u"Aug"_s, u"Sep"_s};
        auto *monthRow = new QHBoxLayout;
        for (const QString &month : std::as_const(months)) {
            auto *shown = label(month, u"caption text-tertiary"_s);
            shown->setAlignment(Qt::AlignCenter);
            monthRow->addWidget(shown, 1);
        }
        h->addLayout(monthRow);
        // Not made resizable, so the grid keeps its fixed size and scrolls sideways when the card
        // is narrower.
        auto *gridScroll = new QScrollArea;
        gridScroll->setFrameShape(QFrame::NoFrame);
        gridScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        style::addClass(gridScroll, u"transparent"_s);
        auto *grid = new HeatmapGrid(days);
        gridScroll->setWidget(grid);
        // The grid's height is known already, as its constructor fixed it: 7 rows of 18.4 make
        // 128.8, rounded up to 129. The extra 16 leave room for the horizontal scroll bar, which
        // would otherwise cover the last weekday with vertical scrolling off.
        gridScroll->setFixedHeight(grid->height() + 16);
        h->addWidget(gridScroll);
        auto *legendBox = new QWidget;
        auto *legend = new FlowLayout(legendBox, 6, 6);
        legend->addWidget(label(u"Less"_s, u"caption text-tertiary"_s));
        // The same five levels levelColor() tells apart; a new level there needs a square here.
        for (int level = 0; level <= 4; ++level) {
            legend->addWidget(new LevelSquare(level));
        }
        legend->addWidget(label(u"More"_s, u"caption text-tertiary"_s));
        auto *current = new QLabel;
        current->setFixedSize(12, 12);
        style::addClass(current, u"insights-current"_s);
        legend->addWidget(current);
        legend->addWidget(label(u"Current streak"_s, u"caption text-tertiary"_s));
        h->addWidget(legendBox);
    }

    // Adding the cards here gives them their parent, so every card built above has to appear in
    // both branches or be added after them, as the heatmap is. The stretch factors divide the rows
    // 3:4:3 and 5:4.
    if (_wide) {
        auto *first = new QHBoxLayout;
        first->setSpacing(14);
        first->addWidget(velocity, 3);
        first->addWidget(totals, 4);
        first->addWidget(refinements, 3);
        _column->addLayout(first);
        auto *second = new QHBoxLayout;
        second->setSpacing(14);
        second->addWidget(weekly, 5);
        second->addWidget(modules, 4);
        _column->addLayout(second);
    } else {
        for (QFrame *frame : {velocity, totals, refinements, weekly, modules})
            _column->addWidget(frame);
    }
    _column->addWidget(heatmap);
    // Takes up spare height, so the cards stay at the top instead of spreading out.
    _column->addStretch(1);
}

// The dashboard as a page of its own, not embedded, inside a frame with the title. The frame's
// body is fixed, as the view brings its own scroll area.
InsightsPage::InsightsPage(QWidget *parent)
    : QWidget(parent)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    auto *frame = new PageFrame(this, u"InsightsPage"_s, {.title = u"Studio Insights"_s, .body = PageFrame::Body::fixed});
    auto *view = new InsightsDashboardView(false);
    frame->body()->addWidget(view, 1);
    // Hands the frame over once the view is in place, so that a sync failure the service already
    // holds shows in it from the start.
    view->useFrame(frame);
}
