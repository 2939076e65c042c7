#pragma once

#include "Models/social_post.h"
#include "Theme/color_role.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>

class QDrag;
class QPropertyAnimation;
class QTimer;

enum class AppIcon;
class ContentCard;
class LazyColumn;
class QToolButton;
class QVBoxLayout;

namespace calendar_cards {
// The status in words ("Scheduled") on a light tint of its colour.
QLabel *statusPill(PostStatus status, QWidget *parent);
// The class that colours a label's text in the status colour.
QString statusClass(PostStatus status);

// The top of a side sheet, added to `layout`: its title, a line under it and a close button,
// then a divider. The labels carry the object names given (none when empty).
QToolButton *addSheetHeader(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &line,
                            const QString &titleName = {}, const QString &lineName = {});
// A sheet's scrolling list of content cards, busy for the post being moved, built as they come
// into view; with no posts, the icon and the line of an empty list, centred. Added to `layout`,
// taking its spare height. A tapped card hands its post to `tapped`.
LazyColumn *addCardList(QVBoxLayout *layout, QWidget *parent, const QList<SocialPost> &posts,
                        const std::optional<QString> &busyPostId, AppIcon emptyIcon, const QString &emptyText,
                        const QString &emptyName, std::function<void(const SocialPost &)> tapped);
} // namespace calendar_cards

// A post's text in at most `lines` lines, the last cut with an ellipsis where the text runs
// on; always as tall as those lines, so no line is cut through.
class ClampedText final : public QLabel {
    Q_OBJECT
public:
    ClampedText(QString text, int lines, QWidget *parent = nullptr);
    const QString &fullText() const { return _full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void clamp();
    QString _full;
    int _lines;
};

// A post's card that opens on a tap and, unless the post is published, starts a drag after a
// 500 ms press. While dragged it stays in place at 35 % opacity.
class PostDragCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    const SocialPost &post() const { return _post; }
    bool isDragging() const { return _dragging; }
    bool isLongPressPending() const;
    // Starts the drag as the long press does (tests use it to stand in for a held pointer).
    void beginDrag();

Q_SIGNALS:
    void tapped(const SocialPost &post);

protected:
    PostDragCard(const SocialPost &post, QWidget *parent);
    // The fill while the pointer is elsewhere; hovered cards take the raised surface.
    virtual QColor restingFill() const = 0;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    SocialPost _post;
    QTimer *_longPress = nullptr;
    bool _dragging = false;
    bool _hovered = false;
};

// A card that opens on a click and is not dragged (the agenda's): the card colour, and the
// raised surface with a border in the post's status colour while the pointer is over it.
class PostCardButton final : public QPushButton {
    Q_OBJECT
public:
    PostCardButton(PostStatus status, QWidget *parent = nullptr);
    // As tall as what its layout holds once styled, not a button's own text line.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PostStatus _status;
};

// A small rounded square with the post's picture (cover), or a tint of the colour with the
// play icon for a video and the platform icon otherwise, while there is no picture to show.
class PostThumbnail final : public QWidget {
    Q_OBJECT
public:
    PostThumbnail(const SocialPost &post, const QColor &colour, int side, QWidget *parent = nullptr);
    bool showsPicture() const { return !_picture.isNull(); }
    bool showsVideoIcon() const { return _video; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load(const QString &address);
    QColor _colour;
    QString _platform;
    bool _video = false;
    QPixmap _picture;
};

// The post card of the day panel and the drafts drawer: thumbnail, platform and time, two lines
// of text, the status pill and the pillar, and a ring while the post is being moved.
class ContentCard final : public PostDragCard {
    Q_OBJECT
public:
    ContentCard(const SocialPost &post, bool busy, QWidget *parent = nullptr);

protected:
    QColor restingFill() const override;
};

// The day sheet's content: the day's title and count, its posts as cards and "Create content".
class DayDetailPanel final : public QFrame {
    Q_OBJECT
public:
    DayDetailPanel(const QDate &day, const QList<SocialPost> &posts, const std::optional<QString> &busyPostId,
                   QWidget *parent = nullptr);
    QDate day() const { return _day; }

Q_SIGNALS:
    void closeRequested();
    void createRequested(const QDate &day);
    void postOpened(const SocialPost &post);

private:
    QDate _day;
};

// A sheet that slides in from the right over a dimming scrim that covers its parent. A tap on
// the scrim asks to close; a post dragged over the scrim reaches the drop targets beneath it.
class SideSheet final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal scrimOpacity READ scrimOpacity WRITE setScrimOpacity)
public:
    static constexpr int kSheetWidth = 400;
    static constexpr int kFullWidthBelow = 620;
    static constexpr int kAnimationMs = 220;

    // `fill` is the sheet's own colour.
    SideSheet(const QString &name, ColorRole fill, QWidget *parent);

    // Replaces what the sheet holds; the old content goes once no event is on its stack.
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }
    void setOpen(bool open);
    bool isOpen() const { return _open; }
    QWidget *sheet() const { return _sheet; }
    int sheetWidth() const;

    qreal scrimOpacity() const { return _scrimOpacity; }
    void setScrimOpacity(qreal opacity);

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QRect sheetRect(bool shown) const;
    QWidget *dropTargetAt(const QPoint &pos) const;
    void leaveTarget();
    void animate();

    QWidget *_sheet = nullptr;
    QWidget *_content = nullptr;
    bool _open = false;
    bool _pressedOnScrim = false;
    qreal _scrimOpacity = 0;
    QPropertyAnimation *_slide = nullptr;
    QPropertyAnimation *_fade = nullptr;
    QPointer<QWidget> _dropTarget;
    bool _targetTookEnter = false;
};
