#pragma once

#include "Models/social_post.h"

#include <QWidget>

#include <memory>

class PostPicture;

// A post of the day view painted whole, as the cards are: its time chip, picture, platform,
// status and pillar, its whole text, and the reschedule and edit buttons at its right. Tab
// reaches the row, then its reschedule (unless the post is published) and edit buttons; Enter
// or Space opens the post from the row or the edit button and asks for a new date from the
// reschedule button, as a click on each does.
class DayPostRow final : public QWidget {
    Q_OBJECT
public:
    enum class Part { row, reschedule, edit };

    explicit DayPostRow(const SocialPost &post, QWidget *parent = nullptr);
    ~DayPostRow() override;

    const SocialPost &post() const { return _post; }
    QString timeText() const { return _time; }
    QString platformText() const;
    QString pillText() const;
    QString shownText() const { return _text; }
    bool canReschedule() const { return _post.status != PostStatus::published; }
    // Where the buttons are painted, in the row's coordinates.
    QRect rescheduleRect() const;
    QRect editRect() const;
    // The part the keyboard is on while the row has the focus.
    Part focusedPart() const { return _part; }
    bool showsFocusRing() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void opened(const SocialPost &post);
    // `anchor` lies over the painted reschedule button, for a popup to stand beside.
    void rescheduleRequested(const SocialPost &post, QWidget *anchor);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Layout;
    const Layout &layoutAt(int width) const;
    Part partAt(const QPoint &pos) const;
    void activate(Part part);
    void setPart(Part part);

    SocialPost _post;
    QString _text;
    QString _time;
    std::unique_ptr<PostPicture> _picture;
    QWidget *_rescheduleAnchor = nullptr;   // made on the first reschedule
    mutable std::unique_ptr<Layout> _layout;   // for one width
    mutable std::unique_ptr<Layout> _previousLayout;   // and for the width before it
    Part _part = Part::row;
    Part _hovered = Part::row;
    Part _pressed = Part::row;
    bool _pressing = false;
    bool _keyboardFocus = false;
};
