/*
 * Registers factories for two workspace pages by name. Both resolve their workspace through one
 * helper when a page is built, not at registration.
 */
#include "Workspace/KnowledgeBase/knowledge_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Workspace/KnowledgeBase/inspiration_page.h"
#include "Workspace/KnowledgeBase/knowledge_base_page.h"

using namespace Qt::StringLiterals;

namespace pages {

namespace {

Workspace workspaceOf(const PageArgs &args)
{
    const QVariant given = args.extra.value(u"workspace"_s);
    // A missing key gives an invalid QVariant, which fails this test and falls through to the
    // lookup by id.
    if (given.canConvert<Workspace>())
        return given.value<Workspace>();
    for (const Workspace &listed : WorkspaceContextService::instance().workspaces()) {
        if (listed.id == args.workspaceId)
            return listed;
    }
    // With no match, the page still gets a workspace carrying just the requested id, its other
    // fields left at their defaults.
    Workspace workspace;
    workspace.id = args.workspaceId;
    return workspace;
}

} // namespace

void registerKnowledgeBasePages()
{
    registerPage(u"KnowledgeBasePage"_s, [](const PageArgs &args) -> QWidget * {
        return new KnowledgeBasePage(workspaceOf(args));
    });
    registerPage(u"InspirationPage"_s, [](const PageArgs &args) -> QWidget * {
        return new InspirationPage(workspaceOf(args));
    });
}

} // namespace pages
