#pragma once

#include "Models/social_post.h"
#include "Workspace/Calendar/calendar_style.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QPainter;
struct AppColors;
class QTimer;

// The dragged post's id travels under this type, so that only the calendar's own drags land.
namespace calendar_drag {
inline constexpr const char *kPostMime = "application/x-vantrel-calendar-post";
QMimeData *mimeFor(const SocialPost &post);
// The id of the dragged post, or empty for any other drag.
QString postIdOf(const QMimeData *mime);
// Whether a drop target takes the drag: one of our posts, found by the lookup, not published.
bool accepts(const QMimeData *mime, const std::function<std::optional<SocialPost>(const QString &)> &lookup);
} // namespace calendar_drag

// The focused month as a painted grid, Sunday to Saturday: one cell per day with its first
// posts as chips (or dots when narrow), a warning on a day of more than three posts and a
// create action on an empty day. Chips of posts that are not published drag at once; every cell
// takes a dropped post that is not published.
class MonthGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 640;
    static constexpr int kHeaderHeight = 28;

    explicit MonthGrid(QWidget *parent = nullptr);

    // Every post, grouped by day here once per change of the list.
    void setPosts(const QList<SocialPost> &posts);
    // Shows only the posts of one platform (or all): each day's group is narrowed, not built anew.
    void setPlatformFilter(const std::optional<QString> &platform);
    void setMonth(const QDate &anyDay);
    void setSelectedDay(std::optional<QDate> day);
    // Looks a dragged post up by id (drags may come from outside the grid).
    void setPostLookup(std::function<std::optional<SocialPost>(const QString &)> lookup);

    QDate month() const { return _month; }
    bool isCompact() const { return width() < kCompactBelow; }
    QRect cellRect(const QDate &day) const;
    // The chip of a post shown in its cell, or an empty rectangle.
    QRect chipRect(const QString &postId) const;
    // The shown posts of the day, in time order.
    QList<SocialPost> postsOn(const QDate &day) const;
    // The same without copying them.
    content_calendar::PostPicks picksOn(const QDate &day) const;
    std::optional<QDate> dayAt(const QPoint &pos) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void dayTapped(const QDate &day);
    void createRequested(const QDate &day);
    void postDropped(const QString &postId, const QDate &day);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct Chip {
        QRect rect;
        const SocialPost *post;   // in _source
    };
    // Positions in _source, in time order.
    using Day = QList<qsizetype>;
    int rowsNeeded() const;
    qreal cellHeight(int width) const;
    QList<Chip> chipsOf(const QDate &day) const;
    QRect createRect(const QDate &day) const;   // the plus icon or the "+ Create" slot
    bool accepts(const QMimeData *mime) const;
    void startDrag(const SocialPost &post, const QRect &chip);
    void narrow();
    QFont chipFont() const;
    static QRect chipRectIn(const QRect &cell, int index);
    // Lays out, a slice at a time while the loop is idle, the labels of the chips that each
    // platform filter would show this month, so that choosing one paints no new label.
    void warmLabels();
    void labelsMayBeCold();
    // Draws a short text (a day's number, a weekday, "+4 more") laid out once per font and
    // kept: most of a paint of the month was shaping the same few texts again.
    void drawCachedText(QPainter &painter, const QRect &rect, Qt::Alignment alignment, const QString &text) const;
    void paintHeader(QPainter &painter, const AppColors &colors) const;
    void paintDay(QPainter &painter, const QDate &day, const QDate &today, const AppColors &colors);
    // Repaints the cells of the two days, where they are in the month.
    void updateCells(const std::optional<QDate> &before, const std::optional<QDate> &after);

    QDate _month;
    std::optional<QDate> _selected;
    QList<SocialPost> _source;   // the list _allByDay was grouped from
    QHash<QDate, Day> _allByDay;
    std::optional<QString> _platform;
    QHash<QDate, Day> _byDay;   // _allByDay narrowed to the platform
    calendar_style::ChipLabels _labels;
    mutable QHash<QString, QStaticText> _texts;   // by font and text
    QTimer *_warmup = nullptr;
    bool _labelsWarm = false;   // every chip of the month, under every filter, is laid out
    std::function<std::optional<SocialPost>(const QString &)> _lookup;
    std::optional<QDate> _hovered;
    std::optional<QDate> _dragOver;
    QString _draggingId;
    std::optional<SocialPost> _pressedPost;
    QRect _pressedChip;
    QPoint _pressPos;
};
