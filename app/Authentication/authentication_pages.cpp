/*
 * Ties three page names to factories that take no notice of the page arguments and return a new
 * screen without a parent on each call; the registration itself creates no screen.
 */
#include "Authentication/authentication_pages.h"

#include "Authentication/login_screen.h"
#include "Authentication/sign_up_screen.h"
#include "Authentication/verify_email_screen.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerAuthenticationPages()
{
    registerPage(u"LoginScreen"_s, [](const PageArgs &) -> QWidget * { return new LoginScreen; });
    registerPage(u"SignUpScreen"_s, [](const PageArgs &) -> QWidget * { return new SignUpScreen; });
    registerPage(u"VerifyEmailScreen"_s, [](const PageArgs &) -> QWidget * { return new VerifyEmailScreen; });
}

} // namespace pages
