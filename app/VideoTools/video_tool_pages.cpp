/*
 * Fills the page registry with five video pages, each stored under its class name with a factory
 * that builds a new page on request, so nothing is constructed while registering.
 */
#include "VideoTools/video_tool_pages.h"

#include "Routes/page_registry.h"
#include "VideoTools/dubbing_page.h"
#include "VideoTools/ghost_editor_page.h"
#include "VideoTools/kinetic_captions_page.h"
#include "VideoTools/render_queue_page.h"
#include "VideoTools/repurpose_video_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerVideoToolPages()
{
    registerPage(u"KineticCaptionsPage"_s, [](const PageArgs &args) -> QWidget * { return new KineticCaptionsPage(args.workspaceId); });
    registerPage(u"DubbingPage"_s, [](const PageArgs &args) -> QWidget * { return new DubbingPage(args.workspaceId); });
    registerPage(u"GhostEditorPage"_s, [](const PageArgs &args) -> QWidget * { return new GhostEditorPage(args.workspaceId); });
    // This page takes no workspace, so its factory ignores the arguments the others read their
    // workspace id from.
    registerPage(u"RenderQueuePage"_s, [](const PageArgs &) -> QWidget * { return new RenderQueuePage; });
    registerPage(u"RepurposeVideoPage"_s, [](const PageArgs &args) -> QWidget * { return new RepurposeVideoPage(args.workspaceId); });
}

} // namespace pages
