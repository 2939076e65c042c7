#include "Theme/Sheets/feature_rules.h"

// Every selector names its widget type: Qt then only tries a rule on widgets of that type.
const char *const feature_rules::studio = R"QSS(
/* A label in a colour from data (UI/accent_ink) in bold. */
QLabel[class~="ink-bold"] { font-weight: 700; }

/* The chat: the canvas's tabs and the links under a reply. */
QPushButton[class~="canvas-tab"] { background: transparent; border: 1px solid {border}; border-radius: 14px;
    padding: 5px 12px; color: {text3}; font-weight: 500; }
QPushButton[class~="canvas-tab"][class~="on"] { font-weight: 700; }
QToolButton[class~="chat-link"] { border: none; padding: 3px 6px; font-size: 12px; }

/* Media tools: the music suggester's play button and tempo chip. */
QToolButton[class~="music-play"] { border-radius: 21px; border: 1px solid {border}; background: transparent; }
QLabel[class~="music-tempo"] { background: {surface}; border-radius: 10px; padding: 3px 10px; }

/* The feature guide is white on its own dark layer in either theme; each step's colours are painted. */
QLabel[class~="guide-tag"] { color: #ffffff; font-size: 9px; font-weight: 800; letter-spacing: 0.5px; font-family: monospace;
    padding: 4px 8px; border-radius: 10px; background: transparent; }
QPushButton[class~="guide-next"] { color: #ffffff; font-weight: 700; font-size: 13px; border: none; border-radius: 20px;
    padding: 0 18px; background: transparent; }
QToolButton[class~="guide-skip"] { color: rgba(255,255,255,0.7); background: rgba(255,255,255,0.06);
    border: 1px solid rgba(255,255,255,0.12); border-radius: 14px; padding: 4px 10px; font-size: 12px; }
QToolButton[class~="guide-skip"]:hover { background: rgba(255,255,255,0.12); }
QToolButton[class~="guide-round"] { background: rgba(255,255,255,0.06); border: 1px solid rgba(255,255,255,0.12); border-radius: 20px; }
)QSS";
