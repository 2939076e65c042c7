/*
 * Ties each page name to a function that builds the page, so other code can open the growth pages
 * by name through the page registry without including their headers. Nothing is built at
 * registration; a page comes into being when its function is called.
 */
#include "Growth/growth_pages.h"

#include "Growth/ab_hook_page.h"
#include "Growth/carousel_page.h"
#include "Growth/contract_scanner_page.h"
#include "Growth/competitor_radar_page.h"
#include "Growth/feed_explorer_pages.h"
#include "Growth/pitch_deck_page.h"
#include "Growth/publisher_page.h"
#include "Growth/thumbnail_predictor_page.h"
#include "Growth/trend_hacker_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

// The names are the keys for opening a page, so a renamed one has to change wherever it is opened.
// Each function returns a new page without a parent, which whoever asked for it has to place or
// delete.
void registerGrowthPages()
{
    registerPage(u"AbHookPage"_s, [](const PageArgs &args) -> QWidget * { return new AbHookPage(args.workspaceId); });
    registerPage(u"CarouselPage"_s, [](const PageArgs &args) -> QWidget * { return new CarouselPage(args.workspaceId); });
    // The connector setup pages open these two with their workspace id.
    registerPage(u"ApifyContentExplorerPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new ApifyContentExplorerPage(args.workspaceId); });
    registerPage(u"SemrushKeywordToolPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new SemrushKeywordToolPage(args.workspaceId); });
    registerPage(u"CompetitorRadarPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new CompetitorRadarPage(args.workspaceId); });
    // This page and the thumbnail predictor take no workspace id, so their arguments are ignored.
    registerPage(u"PublisherPage"_s, [](const PageArgs &) -> QWidget * { return new PublisherPage(); });
    registerPage(u"ThumbnailPredictorPage"_s, [](const PageArgs &) -> QWidget * { return new ThumbnailPredictorPage(); });
    registerPage(u"ContractScannerPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new ContractScannerPage(args.workspaceId); });
    registerPage(u"PitchDeckPage"_s, [](const PageArgs &args) -> QWidget * { return new PitchDeckPage(args.workspaceId); });
    registerPage(u"TrendHackerPage"_s, [](const PageArgs &args) -> QWidget * { return new TrendHackerPage(args.workspaceId); });
}

} // namespace pages
