#include "routes/routes.h"

#include "http/router.h"
#include "routes/integration_families.h"

using namespace Qt::StringLiterals;

// The product site's pages that the studio links to, served here so that no link of the local
// studio ends on a missing page. They say what this machine has, and nothing it has not.
namespace backend {

namespace {

QString paragraph(const QString &text)
{
    return u"<p>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

QString link(const QString &path, const QString &text)
{
    return u"<a href=\""_s + path.toHtmlEscaped() + u"\">"_s + text.toHtmlEscaped() + u"</a>"_s;
}

// What a browser finds at this backend's root: no product site, only the pages it serves.
QString homePage()
{
    return integration::page(
        u"Vantrel AI"_s,
        paragraph(u"This is the local backend of a Vantrel AI studio on this machine. It answers the studio's "
                  "requests and serves a few pages the studio links to; it is not a public site."_s)
            + u"<ul><li>"_s + link(u"/download"_s, u"Download"_s) + u"</li><li>"_s
            + link(u"/product#scheduler"_s, u"Connecting a social channel"_s) + u"</li><li>"_s
            + link(u"/docs/mcp"_s, u"MCP server for agents"_s) + u"</li><li>"_s + link(u"/trends"_s, u"Trends"_s)
            + u"</li></ul>"_s);
}

QString downloadPage()
{
    return integration::page(
        u"Download Vantrel AI"_s,
        paragraph(u"This backend hosts no installer. The studio that opened this page was built on this machine "
                  "from its source; a newer version is built and started the same way (scripts/run)."_s));
}

QString trendsPage()
{
    return integration::page(
        u"Trends"_s,
        paragraph(u"A finished trend analysis of the studio's Trend Hacker has its own report page, whose link the "
                  "studio shows when the run ends. This backend keeps no public trend feed: its reports are drawn "
                  "from the local sample feed."_s));
}

QString twinTrainedPage()
{
    return integration::page(
        u"Digital twin trained"_s,
        paragraph(u"The persona of your digital twin is saved in the workspace's knowledge base as the document "
                  "“Digital twin persona”. Open the knowledge base in the studio to read or edit it."_s));
}

} // namespace

void registerSitePages(Router &router, ServerContext &)
{
    const auto served = [&router](const QString &path, QString (*page)()) {
        router.get(path, [page](RequestContext &) { return Response::html(page()); }, Router::Access::Public);
    };
    served(u"/"_s, &homePage);
    served(u"/download"_s, &downloadPage);
    // The update check's installer link: the same page, since there is no file to hand out.
    served(u"/download/{file}"_s, &downloadPage);
    served(u"/trends"_s, &trendsPage);
    served(u"/twin-trained"_s, &twinTrainedPage);
}

} // namespace backend
