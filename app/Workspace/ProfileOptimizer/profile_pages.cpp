/*
 * Registers a factory that builds the page from the QVariant stored under "workspace"; an argument
 * that is absent or not convertible yields a default-constructed Workspace.
 */
#include "Workspace/ProfileOptimizer/profile_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Workspace/ProfileOptimizer/profile_optimizer_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerProfileOptimizerPages()
{
    registerPage(u"ProfileOptimizerPage"_s, [](const PageArgs &args) -> QWidget * {
        return new ProfileOptimizerPage(args.extra.value(u"workspace"_s).value<Workspace>());
    });
}

} // namespace pages
