#pragma once

#include "UI/icons.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class PageFrame;

// Pieces the avatar studio's screens share.
namespace avatar_ui {

// A failure in its text form, as a sentence.
QString errorText(const std::exception_ptr &error);

// The page on its frame: the title bar (back arrow, centred title, optional trailing action)
// over the body in the frame's scrolling column at the maximum width. The page's object name
// is kept.
PageFrame *scaffold(QWidget *page, const QString &title, QWidget *body, qreal maxWidth, QWidget *trailing = nullptr);

QLabel *text(const QString &text, const QString &classes, QWidget *parent = nullptr);
// A flat text button in the accent colour.
QPushButton *textButton(const QString &text, QWidget *parent = nullptr);

// "d MMM yyyy" in local time of an ISO-8601 text; empty when it is not a time.
QString shortDate(const QString &iso);

// Opens a finished video's link; only http(s) links are opened, and the screen offers to save
// one that nothing opens.
bool openVideo(QWidget *screen, const std::optional<QString> &link);

// Pulling the page's list down past its top (wheel or touchpad) runs the action; the pull
// only counts while the list is at its top and `enabled` answers true.
void onPullToRefresh(QWidget *page, std::function<void()> action, std::function<bool()> enabled = {});

// The page's scroll area built by scaffold().
QScrollArea *scrollOf(QWidget *page);

// Removes and deletes every item of a layout.
void clear(QLayout *layout);

} // namespace avatar_ui

// A picture from a link (round or with rounded corners, cropped to cover), or a placeholder
// icon on a tinted surface when there is no link or it cannot be loaded.
class AvatarImage final : public QWidget {
    Q_OBJECT
public:
    enum class Shape { round, rounded, roundedTop };
    AvatarImage(std::optional<QString> link, AppIcon placeholder, Shape shape, QSize decodeSize,
                QWidget *parent = nullptr);
    // From bytes in memory (a picked photo), without a request.
    void setBytes(const QByteArray &bytes);
    bool hasPicture() const { return !_picture.isNull(); }
    bool showsPlaceholder() const { return _picture.isNull(); }
    void setShowsPlaceholderIcon(bool shows) { _placeholderIcon = shows; update(); }
    // A label on a dark strip across the bottom of a shown picture.
    void setCaption(QString caption) { _caption = std::move(caption); update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load(const QString &link);

    AppIcon _placeholder;
    Shape _shape;
    QSize _decodeSize;
    QPixmap _picture;
    bool _placeholderIcon = true;
    QString _caption;
};
