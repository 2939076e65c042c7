#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::knowledgeGrowth = R"QSS(
QToolButton[class~="deal-fab"] { background: {primary}; color: white; border: none; border-radius: 16px; padding: 0 20px; font-weight: 600; }
QToolButton[class~="deal-fab"]:hover { background: {primaryHover}; }
QToolButton[class~="deal-fab"]:focus { border: 2px solid {text}; }
QLabel[class~="on-gradient"] { color: white; background: transparent; }
)QSS";
