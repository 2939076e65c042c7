/*
 * Registers the video screens with the page registry by name, each with a factory that turns the
 * route's PageArgs into a new widget. Nothing is built at registration; a factory makes its page
 * when it is called. Optional arguments travel in the extra map, and a missing one becomes an
 * empty optional or an empty list.
 */
#include "ProductVideo/video_studio_pages.h"

#include "ProductVideo/product_to_video_page.h"
#include "ProductVideo/storyboard_studio_page.h"
#include "Routes/page_registry.h"
#include "SimpleEditor/simple_timeline_editor_page.h"

using namespace Qt::StringLiterals;

namespace pages {

namespace {

std::optional<Workspace> workspaceOf(const PageArgs &args)
{
    const auto value = args.extra.value(u"workspace"_s);
    // A missing key yields an invalid variant, which cannot convert, so it ends as nullopt just
    // like a value of another type.
    if (value.canConvert<Workspace>())
        return value.value<Workspace>();
    return std::nullopt;
}

} // namespace

void registerVideoStudioPages()
{
    registerPage(u"ProductToVideoPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new ProductToVideoPage(args.workspaceId); });
    registerPage(u"StoryboardStudioPage"_s, [](const PageArgs &args) -> QWidget * {
        return new StoryboardStudioPage(args.workspaceId, workspaceOf(args));
    });
    // Opened without arguments by the multi-track editor's "Simple Mode".
    registerPage(u"SimpleTimelineEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        // Without this check a missing id would reach the editor as an empty string instead of as
        // no id.
        const auto id = args.extra.value(u"projectId"_s);
        return new SimpleTimelineEditorPage(id.isValid() && !id.isNull() ? std::optional<QString>(id.toString())
                                                                         : std::nullopt,
                                            args.extra.value(u"initialClips"_s).value<QList<EditorClip>>(),
                                            workspaceOf(args));
    });
}

} // namespace pages
