#pragma once

namespace pages {
// Registers the brand-deal screens. Each takes the workspace from the arguments' workspace id
// (else from the extra "workspace"); the list also reads "status" and "paymentStatus", the
// editor "dealId".
void registerBrandDealPages();
}
