/*
 * Fills the page registry with factories for settings and account pages, keyed by name.
 * Registering builds nothing; a factory ignores its arguments and creates a new page without a
 * parent when it is called, so whoever opens the page has to take it over. A name here has to
 * match the one used to open the page.
 */
#include "Settings/account_data_pages.h"

#include "Routes/page_registry.h"
#include "Settings/about_page.h"
#include "Settings/email_notifications_page.h"
#include "Settings/history_page.h"
#include "Settings/insights_dashboard.h"
#include "Settings/privacy_settings_page.h"
#include "Settings/settings_hub.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerAccountDataPages()
{
    registerPage(u"AboutPage"_s, [](const PageArgs &) -> QWidget * { return new AboutPage; });
    registerPage(u"EmailNotificationsPage"_s, [](const PageArgs &) -> QWidget * { return new EmailNotificationsPage; });
    registerPage(u"HistoryPage"_s, [](const PageArgs &) -> QWidget * { return new HistoryPage; });
    registerPage(u"InsightsPage"_s, [](const PageArgs &) -> QWidget * { return new InsightsPage; });
    registerPage(u"PrivacySettingsPage"_s, [](const PageArgs &) -> QWidget * { return new PrivacySettingsPage; });
    registerPage(u"SettingsPage"_s, [](const PageArgs &) -> QWidget * { return new SettingsPage; });
}

} // namespace pages
