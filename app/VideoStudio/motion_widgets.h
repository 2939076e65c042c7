#pragma once

#include <QFrame>
#include <QString>

#include <functional>

// Pieces the motion-graphics and faceless-video pages share.
namespace motion_widgets {

// Fades a widget in while it grows from 95 % to its full size over 400 ms (at once with reduced
// motion).
void popIn(QWidget *widget);

} // namespace motion_widgets

// The card of a finished video: a check mark, a title and a sentence, "Watch & Download" (opens
// the link with the system's handler, only an http(s) one), "Post this" (the post-this sheet for
// a video) and, when given, a "Make another" text button.
class VideoResultCard final : public QFrame {
    Q_OBJECT
public:
    VideoResultCard(const QString &title, const QString &sentence, QString resultUrl,
                    std::function<void()> onMakeAnother = {}, QWidget *parent = nullptr);
    QString resultUrl() const { return _resultUrl; }
    // Opens the link as "Watch & Download" does; false (with a toast) when it is not a web
    // link or nothing opened it.
    bool watch();
    static QString watchFailureText(const QString &resultUrl);

private:
    QString _resultUrl;
};
