/*
 * Fills the page table with one factory per avatar screen, keyed by page name. Each call builds a
 * new widget without a parent, so whoever asks for the page has to take ownership of it.
 */
#include "VideoStudio/avatar_pages.h"

#include "Routes/page_registry.h"
#include "VideoStudio/avatar_create_page.h"
#include "VideoStudio/avatar_generate_page.h"
#include "VideoStudio/avatar_history_page.h"
#include "VideoStudio/avatar_picker_page.h"
#include "VideoStudio/video_studio_home.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerAvatarPages()
{
    registerPage(u"AvatarStudioPage"_s, [](const PageArgs &) -> QWidget * { return new AvatarStudioPage; });
    registerPage(u"AvatarPickerPage"_s, [](const PageArgs &) -> QWidget * { return new AvatarPickerPage; });
    registerPage(u"AvatarHistoryPage"_s, [](const PageArgs &) -> QWidget * { return new AvatarHistoryPage; });
    registerPage(u"CreateAvatarPage"_s, [](const PageArgs &) -> QWidget * { return new CreateAvatarPage; });
    // "avatar" is an AvatarModel.
    registerPage(u"GenerateVideoPage"_s, [](const PageArgs &args) -> QWidget * {
        // With no "avatar" entry, or one of another type, the conversion yields a default
        // AvatarModel: empty id, name "Avatar", stock.
        return new GenerateVideoPage(args.extra.value(u"avatar"_s).value<AvatarModel>());
    });
}

} // namespace pages
