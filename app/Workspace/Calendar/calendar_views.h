#pragma once

#include "Models/social_post.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/post_card.h"

#include <QDate>
#include <QFrame>

#include <functional>
#include <optional>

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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool accepts(const QMimeData *mime) const;
    void applyLook(bool dragOver);
    QDate _date;
    bool _selected;
    std::function<std::optional<SocialPost>(const QString &)> _lookup;
    QWidget *_header = nullptr;
};
