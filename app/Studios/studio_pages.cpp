/*
 * Registers four studio pages by name, each with a function that builds a new page from the
 * PageArgs it is given.
 */
#include "Studios/studio_pages.h"

#include "Routes/page_registry.h"
#include "Studios/digital_twin_page.h"
#include "Studios/shorts_factory_page.h"
#include "Studios/teleprompter_page.h"
#include "Studios/viral_video_cloner_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerStudioPages()
{
    // A missing `initialScript` becomes an empty string, and the page then leaves its script field
    // untouched.
    registerPage(u"TeleprompterPage"_s, [](const PageArgs &args) -> QWidget * {
        return new TeleprompterPage(args.extra.value(u"initialScript"_s).toString());
    });
    // Of the three pages that take a workspace, this one alone turns an empty id into "default".
    registerPage(u"ShortsFactoryPage"_s, [](const PageArgs &args) -> QWidget * {
        return new ShortsFactoryPage(args.workspaceId.isEmpty() ? u"default"_s : args.workspaceId);
    });
    registerPage(u"ViralVideoClonerPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new ViralVideoClonerPage(args.workspaceId); });
    registerPage(u"DigitalTwinPage"_s, [](const PageArgs &args) -> QWidget * { return new DigitalTwinPage(args.workspaceId); });
}

} // namespace pages
