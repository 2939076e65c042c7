#pragma once

#include "Models/social_post.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class QFont;
class QPainter;
class QStaticText;
class QTimer;
class ProgressSpinner;

namespace calendar_cards {
// The text in at most `lines` lines of `width`, the last cut with an ellipsis where the text
// runs on.
QStringList clampLines(const QString &text, const QFont &font, int width, int lines);
// The text with each typed line break as the line separator a text layout breaks at: it
// neither breaks nor leaves a space at a plain line feed.
QString withLineBreaks(const QString &text);
// Scrolls the areas around a row that Tab reached until it is in view: Tab may come from outside
// its list (a sheet's close button) to a row built beyond the view.
void scrollIntoView(QWidget *row);
// The status in words, as a card's pill shows it ("Scheduled").
QString statusText(PostStatus status);
// A text shaped once in the font, for a painted row to draw again and again.
QStaticText shapedText(const QString &text, const QFont &font);
// As shapedText, kept for the short texts that come back row after row (platforms, times, statuses).
QStaticText shortShapedText(const QString &text, const QFont &font);
} // namespace calendar_cards

// A post's picture (cover) in a rounded square, or while there is none a tint of the colour
// with the play icon for a video and the platform icon otherwise. Whoever holds it paints it;
// `owner` repaints when a picture arrives.
class PostPicture {
public:
    PostPicture(const SocialPost &post, QWidget *owner);
    bool showsPicture() const { return !_picture->isNull(); }
    bool showsVideoIcon() const { return _video; }
    void paint(QPainter &painter, const QRectF &rect, const QColor &colour) const;

private:
    QString _platform;
    bool _video = false;
    std::shared_ptr<QPixmap> _picture;   // shared with a load still on its way
};

// A post's card painted whole, with no widget inside it (but the ring of a post being moved):
// the app's style sheet polishes each widget slowly, and a list of thousands builds its cards
// as they scroll into view. Its texts are laid out once for each width. It opens on a click, on
// Enter or Space; unless it is the agenda's or its post is published, a 500 ms press starts a
// drag, during which it stays in place at 35 % opacity.
class PostCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    enum class Look { content, week, agenda };

    const SocialPost &post() const { return _post; }
    bool isDragging() const { return _dragging; }
    bool isLongPressPending() const;
    // Starts the drag as the long press does (tests use it to stand in for a held pointer).
    void beginDrag();

    // What the card shows.
    QString platformText() const;   // as far as its room lets it show
    QString timeText() const { return _time; }
    QString pillText() const;
    QString pillarText() const;
    // The post's text as its lines show it, one line break between them.
    QString shownText() const;
    bool showsDragHandle() const;
    bool isBusy() const { return _busy; }
    bool showsPicture() const { return _picture && _picture->showsPicture(); }
    bool showsVideoIcon() const { return _picture && _picture->showsVideoIcon(); }
    // The focus ring shows, as it does after Tab reached the card.
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped(const SocialPost &post);

protected:
    PostCard(Look look, const SocialPost &post, bool busy, QWidget *parent);
    ~PostCard() override;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Parts;
    const Parts &parts() const;
    int cardHeight() const;
    bool drags() const;

    Look _look;
    SocialPost _post;
    bool _busy;
    QString _text;   // the whole text, or the untitled line
    QString _time;
    std::unique_ptr<PostPicture> _picture;
    mutable std::unique_ptr<Parts> _parts;   // laid out for one width
    mutable std::unique_ptr<Parts> _previousParts;   // and for the width before it
    mutable int _height = -1;
    ProgressSpinner *_ring = nullptr;
    QTimer *_longPress = nullptr;
    bool _dragging = false;
    bool _hovered = false;
    bool _keyboardFocus = false;
};

// The card of the day panel and the drafts drawer: picture, platform and time, two lines of
// text, the status pill and the pillar, and a ring while the post is being moved.
class ContentCard final : public PostCard {
    Q_OBJECT
public:
    ContentCard(const SocialPost &post, bool busy, QWidget *parent = nullptr);
};

// A card in a week column: platform and time, two lines of text and the status.
class WeekPostCard final : public PostCard {
    Q_OBJECT
public:
    explicit WeekPostCard(const SocialPost &post, QWidget *parent = nullptr);
};

// A card of the agenda: picture, platform, time and status, two lines of text, a chevron. It
// opens on a click and is not dragged.
class AgendaPostCard final : public PostCard {
    Q_OBJECT
public:
    explicit AgendaPostCard(const SocialPost &post, QWidget *parent = nullptr);
};
