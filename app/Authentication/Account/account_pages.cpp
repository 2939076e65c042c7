#include "Authentication/Account/account_pages.h"

#include "Authentication/Account/account_info_page.h"
#include "Authentication/Account/active_sessions_screen.h"
#include "Authentication/Account/change_email_screen.h"
#include "Authentication/Account/change_password_screen.h"
#include "Authentication/Account/delete_account_page.h"
#include "Authentication/Account/logout_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerAccountPages()
{
    registerPage(u"AccountInfoPage"_s, [](const PageArgs &) -> QWidget * { return new AccountInfoPage; });
    registerPage(u"ChangeEmailScreen"_s, [](const PageArgs &) -> QWidget * { return new ChangeEmailScreen; });
    registerPage(u"ChangePasswordScreen"_s, [](const PageArgs &) -> QWidget * { return new ChangePasswordScreen; });
    registerPage(u"DeleteAccountPage"_s, [](const PageArgs &) -> QWidget * { return new DeleteAccountPage; });
    registerPage(u"ActiveSessionsScreen"_s, [](const PageArgs &) -> QWidget * { return new ActiveSessionsScreen; });
    registerPage(u"LogoutPage"_s, [](const PageArgs &) -> QWidget * { return new LogoutPage; });
}

} // namespace pages
