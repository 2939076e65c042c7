#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::publishing = R"QSS(
)QSS";
