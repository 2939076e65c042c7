#pragma once

#include "Models/social_post.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/post_card.h"

#include <QDate>
#include <QFrame>

#include <functional>
#include <optional>

class QLabel;

// A week column's day and count, painted: seven labels a column under the app's sheet took
// longer to set up than the column's cards. Tab reaches it; a click, Enter or Space taps it.
class WeekColumnHeader final : public QWidget {
    Q_OBJECT
public:
    WeekColumnHeader(const QDate &date, qsizetype posts, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QFont weekdayFont() const;
    QFont numberFont() const;
    QFont countFont() const;
    QRect countRect() const;
    QDate _date;
    qsizetype _posts;
    bool _keyboardFocus = false;
    QLabel *_warning = nullptr;   // an overloaded day's icon, with its tooltip
};

// One day of the week view: its header (tap to open the day), its cards and an "Add" button.
// It takes a dropped post that is not published.
class WeekDayColumn final : public QFrame {
    Q_OBJECT
public:
    WeekDayColumn(const QDate &date, const content_calendar::PostPicks &posts, bool selected,
                  std::function<std::optional<SocialPost>(const QString &)> lookup, QWidget *parent = nullptr);
    QDate date() const { return _date; }

Q_SIGNALS:
    void headerTapped(const QDate &date);
    void addRequested(const QDate &date);
    void postTapped(const SocialPost &post);
    void postDropped(const QString &postId, const QDate &date);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(const QMimeData *mime) const;
    void applyLook(bool dragOver);
    QDate _date;
    bool _selected;
    std::function<std::optional<SocialPost>(const QString &)> _lookup;
};
