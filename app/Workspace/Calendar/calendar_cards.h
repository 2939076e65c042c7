#pragma once

#include "Models/social_post.h"
#include "Theme/color_role.h"
#include "Workspace/Calendar/calendar_logic.h"

#include "Workspace/Calendar/post_card.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;

enum class AppIcon;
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
LazyColumn *addCardList(QVBoxLayout *layout, QWidget *parent, const content_calendar::PostPicks &posts,
                        const std::optional<QString> &busyPostId, AppIcon emptyIcon, const QString &emptyText,
                        const QString &emptyName, std::function<void(const SocialPost &)> tapped);
} // namespace calendar_cards

// A small rounded square with the post's picture, or its placeholder while there is none.
class PostThumbnail final : public QWidget {
    Q_OBJECT
public:
    PostThumbnail(const SocialPost &post, const QColor &colour, int side, QWidget *parent = nullptr);
    ~PostThumbnail() override;
    bool showsPicture() const;
    bool showsVideoIcon() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _colour;
    std::unique_ptr<PostPicture> _picture;
};

// The day sheet's content: the day's title and count, its posts as cards and "Create content".
class DayDetailPanel final : public QFrame {
    Q_OBJECT
public:
    DayDetailPanel(const QDate &day, const content_calendar::PostPicks &posts, const std::optional<QString> &busyPostId,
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
    void takePictureUnder();
    void dropPictureUnder();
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
    // What lies under the scrim while the sheet slides: nothing beneath can change meanwhile,
    // and painting it whole at every frame of the slide made the frames long.
    QPixmap _under;
};
