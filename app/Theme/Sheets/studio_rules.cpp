#include "Theme/Sheets/feature_rules.h"

// Every selector names its widget type: Qt then only tries a rule on widgets of that type.
const char *const feature_rules::studio = R"QSS(
/* A button in a colour from data (UI/accent_ink): the colour is painted, the sheet gives its size. */
QPushButton[class~="accent-button"] { background: transparent; border: 1px solid transparent; border-radius: 10px;
    padding: 7px 13px; font-weight: 600; }
QLabel[class~="ink-bold"] { font-weight: 700; }

/* The chat: the canvas's tabs and the links under a reply. */
QPushButton[class~="canvas-tab"] { background: transparent; border: 1px solid {border}; border-radius: 14px;
    padding: 5px 12px; color: {text3}; font-weight: 500; }
QPushButton[class~="canvas-tab"][class~="on"] { font-weight: 700; }
QToolButton[class~="chat-link"] { border: none; padding: 3px 6px; font-size: 12px; }
)QSS";
