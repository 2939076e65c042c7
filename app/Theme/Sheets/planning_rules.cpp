#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::planning = R"QSS(
QLabel[class~="cal-status-draft"] { color: {text3}; }
QLabel[class~="cal-status-scheduled"] { color: {primary}; }
QLabel[class~="cal-status-published"] { color: {success}; }
QLabel[class~="cal-status-failed"] { color: {error}; }
QLabel[class~="cal-pill"] { border-radius: 8px; padding: 1px 8px; font-size: 10px; font-weight: 700; }
QLabel[class~="cal-platform"] { font-weight: 600; }
QLabel[class~="cal-platform-sm"] { font-weight: 600; font-size: 11px; }
QPushButton[class~="cal-today"]:disabled { color: {text3}; border-color: {border50}; background: transparent; }
QLabel[class~="cal-time-chip"] { font-weight: 700; background: {surfaceHi}; border-radius: 8px; padding: 4px 8px; }
)QSS";
