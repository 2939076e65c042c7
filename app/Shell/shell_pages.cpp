/*
 * Registers a factory that builds a new MainPage on each call, starting at initialIndex, or 0 when
 * absent.
 */
#include "Shell/shell_pages.h"

#include "Routes/page_registry.h"
#include "Shell/main_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerShellPages()
{
    registerPage(u"MainPage"_s, [](const PageArgs &args) -> QWidget * {
        return new MainPage(args.extra.value(u"initialIndex"_s, 0).toInt());
    });
}

} // namespace pages
