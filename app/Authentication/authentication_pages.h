#pragma once

namespace pages {
// Registers "LoginScreen", "SignUpScreen" and "VerifyEmailScreen" in the page table.
void registerAuthenticationPages();
}
