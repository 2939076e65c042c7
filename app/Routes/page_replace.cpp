/*
 * Swaps the current page for a registered one, checking that both the page and the navigator exist
 * before anything is closed.
 */
#include "Routes/page_replace.h"

#include "UI/Layout/page_navigator.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace pages {

void replaceCurrent(QWidget *context, const QString &name, const PageArgs &args)
{
    if (!has(name))
        return;
    QPointer<PageNavigator> navigator = PageNavigator::of(context);
    if (!navigator)
        return;
    animations::safePop(context);
    QWidget *next = create(name, args);
    if (!next)
        return;
    // The values are passed as parameters, not captured, because the coroutine frame keeps
    // parameters after the lambda itself is gone.
    detached_task::runDetached(
        [](QPointer<PageNavigator> nav, QWidget *page, QString route) -> QCoro::Task<> {
            if (!nav) {
                // Without a navigator nobody has taken the page over.
                delete page;
                co_return;
            }
            co_await nav->push(page, route, animations::kPageTransitionMs);
        }(navigator, next, u"/"_s + name),
        u"pages.replaceCurrent"_s);
}

} // namespace pages
