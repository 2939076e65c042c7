#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::shared = R"QSS(
/* Messages filled with the success or error colour. */
QPushButton[class~="text"][class~="on-fill"], QPushButton[class~="text"][class~="on-fill"]:hover { color: {onPrimary}; background: transparent; }
QPushButton[class~="text"][class~="on-fill"]:focus { border: 1px solid {onPrimary}; }

/* The introduction keeps its own dark look in both themes. */
QPushButton[class~="intro-skip"] {
    color: rgba(255, 255, 255, 191); font-size: 13px; font-weight: 600; background: rgba(255, 255, 255, 15);
    border: 1px solid rgba(255, 255, 255, 31); border-radius: 15px; padding: 5px 16px;
}
QPushButton[class~="intro-skip"]:hover { background: rgba(255, 255, 255, 31); }
QPushButton[class~="intro-skip"]:focus { border: 1px solid rgba(255, 255, 255, 230); }
)QSS";
