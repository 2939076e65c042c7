#pragma once

#include "Models/social_post.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/post_card.h"

#include <QDate>
#include <QFrame>

#include <functional>
#include <optional>

class QLayoutItem;

// The agenda's status filters ("All", "Scheduled", "Published", "Drafts") with their counts,
// painted as one row of chips: a widget each, polished by the app's sheet, took most of the
// agenda's first build. Tab reaches the row and then each chip, as do the arrow keys; Enter,
// Space or a click chooses one. A screen reader hears the chip the keyboard is on.
class AgendaStatusChips final : public QWidget {
    Q_OBJECT
public:
    struct Chip {
        QString label;
        QString value;   // the status filter it chooses
        int count = 0;
    };
    explicit AgendaStatusChips(QList<Chip> chips, const QString &chosen, QWidget *parent = nullptr);

    const QList<Chip> &chips() const { return _chips; }
    // In the order of the chips.
    void setCounts(const QList<int> &counts);
    void setChosen(const QString &value);
    QString chosen() const { return _chosen; }
    // -1 for a value without a chip.
    int count(const QString &value) const;
    // Where the chip is painted, in the row's coordinates.
    QRect chipRect(const QString &value) const;
    QString focusedValue() const;
    bool showsFocusRing() const { return _keyboardFocus && hasFocus(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void chosenChanged(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QFont nameFont(bool chosen) const;
    QFont countFont() const;
    const QList<QRect> &rects() const;
    int chipAt(const QPoint &pos) const;
    void choose(int index);
    void setFocused(int index);
    void speak();

    QList<Chip> _chips;
    QString _chosen;
    int _focused = 0;
    int _hovered = -1;
    int _pressed = -1;
    bool _keyboardFocus = false;
    mutable QList<QRect> _rects;   // kept until a count, the choice or the font changes
};

// A painted part of a week column that acts as a button: Tab reaches it and shows its focus
// ring, and a click, Enter or Space taps it. Widgets of the app's sheet took longer to set up
// than the column's cards.
class WeekColumnButton : public QWidget {
    Q_OBJECT
public:
    explicit WeekColumnButton(QWidget *parent = nullptr);
    bool showsFocusRing() const { return _keyboardFocus && hasFocus(); }

Q_SIGNALS:
    void tapped();

protected:
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    // Kept until the font or the style changes: the week's layouts ask for it many times a frame.
    mutable QSize _hint;

private:
    bool _keyboardFocus = false;
};

// A week column's day and count; an overloaded day's warning icon has its own tooltip.
class WeekColumnHeader final : public WeekColumnButton {
    Q_OBJECT
public:
    WeekColumnHeader(const QDate &date, qsizetype posts, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool showsWarning() const { return _posts > 3; }
    bool showsCount() const { return _posts > 0 && !showsWarning(); }
    QRect warningRect() const;
    QString toolTipAt(const QPoint &pos) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QFont weekdayFont() const;
    QFont numberFont() const;
    QFont countFont() const;
    QRect countRect() const;
    QDate _date;
    qsizetype _posts;
};

// A week column's "Add", drawn as the theme's ghost buttons are.
class WeekColumnAdd final : public WeekColumnButton {
    Q_OBJECT
public:
    explicit WeekColumnAdd(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isHovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont labelFont() const;
    bool _hovered = false;
    bool _pressed = false;
};

// One day of the week view: its header (tap to open the day), a divider, its cards and an
// "Add" button. It takes a dropped post that is not published.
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
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool accepts(const QMimeData *mime) const;
    void applyLook(bool dragOver);
    QDate _date;
    bool _selected;
    QLayoutItem *_divider = nullptr;   // the gap the divider is painted in
    std::function<std::optional<SocialPost>(const QString &)> _lookup;
};
