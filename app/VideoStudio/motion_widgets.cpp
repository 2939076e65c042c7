/*
 * Provides a short entrance animation and the card shown for a finished video. The card keeps the
 * video's address and offers it two ways: watching passes it to the system and reports a refusal
 * in a toast, while posting copies it into the input of a sheet that runs as a detached task. A
 * third button appears only if the caller supplies a callback for starting over.
 */
#include "VideoStudio/motion_widgets.h"

#include "Media/media_video_widgets.h"
#include "Models/post_media_type.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_toast.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Utils/web_link.h"
#include "Widgets/post_this_sheet.h"
#include "animations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPopInMs = 400;
constexpr qreal kPopInScale = 0.95;

QLabel *textLabel(const QString &text, const QString &classes, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    style::setClass(label, classes);
    return label;
}

} // namespace

namespace motion_widgets {

// Fades the widget in while it grows to full size, by animating properties of a graphics effect. A
// null widget or the reduced motion setting returns early, leaving the widget as it was.
void popIn(QWidget *widget)
{
    if (!widget || animations::reducedMotion())
        return;
    MotionEffect *effect = motion::effectOf(widget);
    // The start values are set at once, before the animations exist, so the widget is not painted
    // at full size and opacity first.
    effect->setMotionOpacity(0.0);
    effect->setScale(kPopInScale);
    // The group belongs to the effect and both animations belong to the group, so destroying the
    // effect in mid-run takes them all with it.
    auto *group = new QParallelAnimationGroup(effect);
    auto *fade = new QPropertyAnimation(effect, "motionOpacity", group);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(kPopInMs);
    auto *grow = new QPropertyAnimation(effect, "scale", group);
    grow->setStartValue(kPopInScale);
    grow->setEndValue(1.0);
    grow->setDuration(kPopInMs);
    // OutBack runs past its end value and settles back. With the default overshoot of about 10%,
    // the step from 0.95 to 1.0 peaks near 1.005. The fade has no curve set and stays linear,
    // reaching 0.5 at 200 ms.
    grow->setEasingCurve(QEasingCurve::OutBack);
    QPointer<QWidget> target = widget;
    QObject::connect(group, &QAbstractAnimation::finished, widget, [target] {
        // The widget paints directly again once it stands at full size.
        if (target)
            target->setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace motion_widgets

VideoResultCard::VideoResultCard(const QString &title, const QString &sentence, QString resultUrl,
                                 std::function<void()> onMakeAnother, QWidget *parent)
    : QFrame(parent), _resultUrl(std::move(resultUrl))
{
    setObjectName(u"videoResultCard"_s);
    style::setClass(this, u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(10);
    auto *check = new QLabel(this);
    check->setPixmap(icons::pixmap(AppIcon::checkCircle, colorFor(ColorRole::success), 56));
    check->setAlignment(Qt::AlignCenter);
    column->addWidget(check);
    column->addWidget(textLabel(title, u"heading-sm"_s, this));
    column->addWidget(textLabel(sentence, u"body-md"_s, this));
    column->addSpacing(8);
    QPointer self = this;
    // A plain primary button: the gradient one keeps a pressed picture when its press opens
    // another window (the system's player or a toast).
    // "&&" shows one "&" rather than making a shortcut of the next letter.
    auto *watchButton = new QPushButton(u"Watch & Download"_s, this);
    watchButton->setAccessibleName(u"Watch & Download"_s);
    style::setClass(watchButton, u"primary"_s);
    watchButton->setCursor(Qt::PointingHandCursor);
    watchButton->setMinimumHeight(GradientButton::kHeight);
    connect(watchButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->watch();
    });
    watchButton->setObjectName(u"watchButton"_s);
    column->addWidget(watchButton);
    auto *post = new QPushButton(u"Post this"_s, this);
    post->setObjectName(u"postThisButton"_s);
    post->setIcon(icons::icon(AppIcon::send, colorFor(ColorRole::textPrimary), 18));
    post->setCursor(Qt::PointingHandCursor);
    connect(post, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        post_this_sheet::PostThisInput input;
        input.resultUrl = self->_resultUrl;
        detached_task::runDetached(post_this_sheet::showPostThisSheet(self, PostMediaType::video, input),
                                        u"VideoResultCard::postThis"_s);
    });
    column->addWidget(post);
    // Calling an empty std::function throws, so the button is created only when there is a
    // callback to run.
    if (onMakeAnother) {
        auto *again = new QPushButton(u"Make another"_s, this);
        again->setObjectName(u"makeAnotherButton"_s);
        style::setClass(again, u"text"_s);
        again->setCursor(Qt::PointingHandCursor);
        // The callback is captured by copy because the constructor's parameter is gone by the time
        // of a click.
        connect(again, &QPushButton::clicked, this, [onMakeAnother] { onMakeAnother(); });
        // The alignment keeps this button at its own width, while the two above stretch across the
        // column.
        column->addWidget(again, 0, Qt::AlignHCenter);
    }
}

// Picks the text for a failed open. An address that is not a web link gets a plain refusal without
// the address; a web link that still failed is shown in full, so the user can open it another way.
QString VideoResultCard::watchFailureText(const QString &resultUrl)
{
    // Read as media_video::openLink reads it, so the text gives the reason it refused.
    if (!web_link::isWebLink(QUrl(resultUrl)))
        return u"This video link cannot be opened."_s;
    return u"No app could open the video. Its address: "_s + resultUrl;
}

// Tries to open the video and returns whether that worked. The toast appears only on failure, and
// the click handler ignores the result.
bool VideoResultCard::watch()
{
    // Only a web link is handed to the system; anything else could start a local program.
    const bool opened = media_video::openLink(_resultUrl);
    // A toast, not a line in the card, so nothing moves under the pointer.
    if (!opened)
        VToast::show(this, watchFailureText(_resultUrl), VToastSeverity::error);
    return opened;
}
