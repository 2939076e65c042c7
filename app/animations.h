#pragma once

#include "UI/Feedback/app_error_boundary.h"
#include "UI/Layout/page_navigator.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// Page transitions and the motion switch that every animation of the studio respects.
namespace animations {

inline constexpr int kPageTransitionMs = 400;
inline constexpr int kRepeatGuardMs = 500;
// What a control says when the screen it opens is not part of this build.
inline const QString kNotAvailableText = QStringLiteral("This screen is not available yet.");

// True while the reduced-motion switch of the ergonomics settings is on: animations then end
// at once.
bool reducedMotion();
// Lets the kit follow the ergonomics settings: their reduced-motion switch from now on, and the
// feedback signals of its controls through them. Once at start; a second call does nothing.
void followErgonomics();

// "/" followed by the page's class name.
QString routeNameFor(const QMetaObject &pageType);

// Pushes a page built by `build` (inside an AppErrorBoundary, so that a build that throws
// shows the error view) onto the navigator that holds the context, with a 400 ms fade. A second
// push of the same route within 500 ms of the last one is ignored, as is a push from a context
// that is gone or not inside a navigator; those complete at once with no value. A build that
// gives no page (a screen not in this build) pushes nothing and says so on a snack bar. Otherwise
// completes with the value the page is closed with.
QCoro::Task<std::optional<QVariant>> navigateTo(QWidget *context, const QString &routeName,
                                                std::function<QWidget *()> build);
// The same for a page that is already built (it is deleted when the push is ignored).
QCoro::Task<std::optional<QVariant>> navigateTo(QWidget *context, QWidget *page);

// Builds a Page from the arguments inside the boundary; the route is "/" + Page's class name.
template<typename Page, typename... Args>
QCoro::Task<std::optional<QVariant>> navigateTo(QWidget *context, Args... args)
{
    return navigateTo(context, routeNameFor(Page::staticMetaObject),
                      [args...]() -> QWidget * { return new Page(args...); });
}

// The result typed: none when the page closed without a value or with one of another type.
template<typename Result>
QCoro::Task<std::optional<Result>> resultAs(QCoro::Task<std::optional<QVariant>> pushed)
{
    const std::optional<QVariant> value = co_await std::move(pushed);
    if (!value || !value->canConvert<Result>())
        co_return std::nullopt;
    co_return value->value<Result>();
}

// Closes the top page of the context's navigator without a value; on the first page it asks
// the navigator's owner to close it (the settings pane does; elsewhere nothing happens).
// Does nothing when the context is gone.
void safePop(QWidget *context);
// Closes the page that holds the context with a value for the one that pushed it.
void popWithResult(QWidget *context, const QVariant &result);

// The clock of the repeat guard, in milliseconds; tests replace it.
void setClockForTesting(std::function<qint64()> clock);
// Forgets the last push (tests start each case afresh).
void resetForTesting();

} // namespace animations
