#pragma once

#include "Models/social_post.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;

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

    // The visible posts, grouped by day here once per change.
    void setPosts(const QList<SocialPost> &posts);
    void setMonth(const QDate &anyDay);
    void setSelectedDay(std::optional<QDate> day);
    // Looks a dragged post up by id (drags may come from outside the grid).
    void setPostLookup(std::function<std::optional<SocialPost>(const QString &)> lookup);

    QDate month() const { return _month; }
    bool isCompact() const { return width() < kCompactBelow; }
    QRect cellRect(const QDate &day) const;
    // The chip of a post shown in its cell, or an empty rectangle.
    QRect chipRect(const QString &postId) const;
    QList<SocialPost> postsOn(const QDate &day) const { return _byDay.value(day); }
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
        SocialPost post;
    };
    int rowsNeeded() const;
    qreal cellHeight(int width) const;
    QList<Chip> chipsOf(const QDate &day) const;
    QRect createRect(const QDate &day) const;   // the plus icon or the "+ Create" slot
    bool accepts(const QMimeData *mime) const;
    void startDrag(const SocialPost &post, const QRect &chip);

    QDate _month;
    std::optional<QDate> _selected;
    QList<SocialPost> _source;   // the list _byDay was grouped from
    QHash<QDate, QList<SocialPost>> _byDay;
    std::function<std::optional<SocialPost>(const QString &)> _lookup;
    std::optional<QDate> _hovered;
    std::optional<QDate> _dragOver;
    QString _draggingId;
    std::optional<SocialPost> _pressedPost;
    QRect _pressedChip;
    QPoint _pressPos;
};
