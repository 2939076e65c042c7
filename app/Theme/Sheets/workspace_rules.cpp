#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::workspace = R"QSS(
)QSS";
