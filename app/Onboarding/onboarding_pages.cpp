/*
 * Enters the onboarding pages in the page table and moves between pages by name. Each registered
 * factory builds a new page and ignores its arguments. Leaving onboarding tries the router on the
 * root stack first and falls back to pushing the main page through openPage.
 */
#include "Onboarding/onboarding_pages.h"

#include "Onboarding/get_started_page.h"
#include "Onboarding/quickstart_page.h"
#include "Onboarding/vantrel_onboarding_page.h"
#include "Routes/app_router.h"
#include "UI/Layout/page_navigator.h"
#include "Utils/detached_task.h"
#include "animations.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerOnboardingPages()
{
    registerPage(u"VantrelOnboardingPage"_s, [](const PageArgs &) -> QWidget * { return new VantrelOnboardingPage; });
    registerPage(u"GetStartedPage"_s, [](const PageArgs &) -> QWidget * { return new GetStartedPage; });
    registerPage(u"QuickstartPage"_s, [](const PageArgs &) -> QWidget * { return new QuickstartPage; });
}

} // namespace pages

namespace onboarding {

void openPage(QWidget *context, const QString &name, const pages::PageArgs &args)
{
    if (!context || !pages::has(name))
        return;
    // The lambda captures nothing and takes the task as a parameter, so the task lives in the
    // coroutine's frame and outlasts the temporary lambda. The page factory copies name and args
    // for the same reason: it may run after this call has returned.
    detached_task::runDetached(
        [](QCoro::Task<std::optional<QVariant>> pushed) -> QCoro::Task<> { co_await std::move(pushed); }(
            animations::navigateTo(context, QString(u"/"_s + name), [name, args]() -> QWidget * {
                return pages::create(name, args);
            })),
        QString(u"navigateTo "_s + name));
}

void openShellHome(QWidget *context)
{
    // On the studio's own stack onboarding ends on Home as its only page, so that no way back
    // from Home leads into onboarding or to the verification screen again.
    PageNavigator *navigator = PageNavigator::rootOf(context);
    if (navigator && navigator->objectName() == AppRouter::rootNavigatorKey) {
        while (navigator->pop()) {
        }
        AppRouter::router().go(u"/home"_s);
        // Home counts as reached only when the bottom page is MainPage; otherwise control falls
        // through and MainPage is pushed over the context with tab index 0.
        if (const QWidget *root = navigator->pageAt(0); root && root->objectName() == u"MainPage"_s)
            return;
    }
    pages::PageArgs args;
    args.extra.insert(u"initialIndex"_s, 0);
    openPage(context, u"MainPage"_s, args);
}

} // namespace onboarding
