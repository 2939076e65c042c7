/*
 * Registers two screens by name with factories that build a new page on each call, ignore the page
 * arguments and pass no parent.
 */
#include "VideoStudio/motion_pages.h"

#include "Routes/page_registry.h"
#include "VideoStudio/faceless_video_page.h"
#include "VideoStudio/motion_graphics_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerMotionStudioPages()
{
    registerPage(u"MotionGraphicsPage"_s, [](const PageArgs &) -> QWidget * { return new MotionGraphicsPage; });
    registerPage(u"FacelessVideoPage"_s, [](const PageArgs &) -> QWidget * { return new FacelessVideoPage; });
}

} // namespace pages
