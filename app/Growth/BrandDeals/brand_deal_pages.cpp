/*
 * Ties page names to factories that build the brand-deal screens from the arguments of a
 * navigation. Registration only stores the lambdas, so a screen is created when its factory is
 * called.
 */
#include "Growth/BrandDeals/brand_deal_pages.h"

#include "Growth/BrandDeals/brand_deal_detail_page.h"
#include "Growth/BrandDeals/brand_deals_dashboard_page.h"
#include "Growth/BrandDeals/brand_deals_list_page.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace {

// An explicit workspace id wins. Without a Workspace in the extras, value() yields a
// default-constructed one, whose id is returned.
QString workspaceOf(const pages::PageArgs &args)
{
    if (!args.workspaceId.isEmpty())
        return args.workspaceId;
    return args.extra.value(u"workspace"_s).value<Workspace>().id;
}

// A missing key and an empty text both become none, so an empty "status" is no filter and an empty
// "dealId" is no id.
std::optional<QString> textOf(const pages::PageArgs &args, const QString &key)
{
    const QString value = args.extra.value(key).toString();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

namespace pages {

void registerBrandDealPages()
{
    registerPage(u"BrandDealsDashboardPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new BrandDealsDashboardPage(workspaceOf(args)); });
    registerPage(u"BrandDealsListPage"_s, [](const PageArgs &args) -> QWidget * {
        BrandDealsListPage::Opening opening;
        opening.status = textOf(args, u"status"_s);
        opening.paymentStatus = textOf(args, u"paymentStatus"_s);
        opening.activeOnly = args.extra.value(u"activeOnly"_s).toBool();
        return new BrandDealsListPage(workspaceOf(args), opening);
    });
    registerPage(u"BrandDealDetailPage"_s, [](const PageArgs &args) -> QWidget * {
        return new BrandDealDetailPage(workspaceOf(args), textOf(args, u"dealId"_s));
    });
}

} // namespace pages
