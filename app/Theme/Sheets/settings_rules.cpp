#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::settings = R"QSS(
)QSS";
