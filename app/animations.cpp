#include "animations.h"

#include "Services/State/studio_ergonomics_service.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/kit_settings.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

struct LastPush {
    QString routeName;
    qint64 at = 0;
    bool any = false;
};

LastPush &lastPush()
{
    static LastPush last;
    return last;
}

std::function<qint64()> &pushClock()
{
    static std::function<qint64()> now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return now;
}

} // namespace

namespace animations {

bool reducedMotion()
{
    return KitSettings::instance().reducedMotion();
}

void followErgonomics()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    auto &ergonomics = StudioErgonomicsService::instance();
    auto &kit = KitSettings::instance();
    kit.setReducedMotion(ergonomics.reducedMotion());
    QObject::connect(&ergonomics, &StudioErgonomicsService::changed, &kit,
                     [&ergonomics, &kit] { kit.setReducedMotion(ergonomics.reducedMotion()); });
    kit.setFeedbackHandler([&ergonomics](KitFeedback signal) {
        switch (signal) {
        case KitFeedback::tap: ergonomics.feedbackTap(); break;
        case KitFeedback::light: ergonomics.feedbackLight(); break;
        case KitFeedback::success: ergonomics.feedbackSuccess(); break;
        case KitFeedback::error: ergonomics.feedbackError(); break;
        }
    });
}

QString routeNameFor(const QMetaObject &pageType)
{
    return u"/"_s + QString::fromLatin1(pageType.className());
}

QCoro::Task<std::optional<QVariant>> navigateTo(QWidget *context, const QString &routeName,
                                                std::function<QWidget *()> build)
{
    QPointer<QWidget> guard = context;
    PageNavigator *navigator = guard ? PageNavigator::of(guard) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    LastPush &last = lastPush();
    const qint64 now = pushClock()();
    if (last.any && last.routeName == routeName && now - last.at < kRepeatGuardMs)
        co_return std::nullopt;   // a double tap
    last = LastPush{routeName, now, true};
    auto *boundary = new AppErrorBoundary(std::move(build));
    if (!boundary->child()) {
        // A screen that is not part of this build: said where the user asked, not a blank page.
        delete boundary;
        showVSnackBar(guard, kNotAvailableText);
        co_return std::nullopt;
    }
    // A page covers what it was pushed over, whether or not it paints a background of its own.
    boundary->setAttribute(Qt::WA_StyledBackground);
    style::addClass(boundary, u"backdrop"_s);
    // A copy: the caller's name may be a temporary that is gone once the push suspends.
    const QString pushed = routeName;
    const std::optional<QVariant> result = co_await navigator->push(boundary, pushed, kPageTransitionMs);
    // Closed again, the page is no longer the one a second tap would open twice.
    if (LastPush &after = lastPush(); after.any && after.routeName == pushed && after.at == now)
        after = LastPush{};
    co_return result;
}

QCoro::Task<std::optional<QVariant>> navigateTo(QWidget *context, QWidget *page)
{
    if (!page)
        co_return std::nullopt;
    QPointer<QWidget> owned = page;
    const QString name = routeNameFor(*page->metaObject());
    // Named before the await: GCC 12 destroys a temporary of an awaited call twice, and this one
    // holds a QPointer.
    std::function<QWidget *()> build = [owned]() -> QWidget * { return owned.data(); };
    const auto result = co_await navigateTo(context, name, std::move(build));
    // A page that was not pushed has no owner.
    if (owned && !owned->parentWidget())
        owned->deleteLater();
    co_return result;
}

void safePop(QWidget *context)
{
    if (!context)
        return;
    if (PageNavigator *navigator = PageNavigator::of(context))
        navigator->closeTopPage();
}

void popWithResult(QWidget *context, const QVariant &result)
{
    if (!context)
        return;
    if (PageNavigator *navigator = PageNavigator::of(context); navigator && navigator->canPop())
        navigator->pop(result);
}

void setClockForTesting(std::function<qint64()> now)
{
    pushClock() = now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void resetForTesting()
{
    lastPush() = LastPush{};
}

} // namespace animations
