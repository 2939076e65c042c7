#pragma once

namespace pages {

// The account and security pages: account information, e-mail and password changes, account
// deletion, active sessions and signing out.
void registerAccountPages();

} // namespace pages
