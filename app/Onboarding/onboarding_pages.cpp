#include "Onboarding/onboarding_pages.h"

#include "Onboarding/get_started_page.h"
#include "Onboarding/quickstart_page.h"
#include "Onboarding/vantrel_onboarding_page.h"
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
    detached_task::runDetached(
        [](QCoro::Task<std::optional<QVariant>> pushed) -> QCoro::Task<> { co_await std::move(pushed); }(
            animations::navigateTo(context, QString(u"/"_s + name), [name, args]() -> QWidget * {
                return pages::create(name, args);
            })),
        QString(u"navigateTo "_s + name));
}

void openShellHome(QWidget *context)
{
    // Once the address is verified the shell already lies beneath the onboarding pages: closing
    // them shows it, and no way back from it leads into onboarding again.
    if (PageNavigator *navigator = PageNavigator::rootOf(context);
        navigator && navigator->depth() > 1 && navigator->pageAt(0)
        && navigator->pageAt(0)->objectName() == u"MainPage"_s) {
        while (navigator->pop()) {
        }
        return;
    }
    pages::PageArgs args;
    args.extra.insert(u"initialIndex"_s, 0);
    openPage(context, u"MainPage"_s, args);
}

} // namespace onboarding
