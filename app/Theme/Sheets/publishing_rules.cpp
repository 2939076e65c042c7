#include "Theme/Sheets/feature_rules.h"

// The publishers carry their platform's own colour on the send buttons and focused fields; the
// rest of the composers' look, their character counters included, follows the theme.
const char *const feature_rules::publishing = R"QSS(
QPushButton[class~="reddit-fill"] { background: #FF4500; border: 1px solid #FF4500; color: #ffffff; font-weight: 600; }
QPushButton[class~="reddit-fill"]:hover { background: #FF5A1F; border-color: #FF5A1F; }
QPushButton[class~="reddit-fill"]:disabled { background: rgba(255, 69, 0, 0.45); border-color: transparent; color: rgba(255, 255, 255, 160); }
QPushButton[class~="reddit-tonal"] { background: rgba(255, 69, 0, 0.14); border: 1px solid transparent; color: #FF4500; font-weight: 600; }
QPushButton[class~="reddit-tonal"]:hover { background: rgba(255, 69, 0, 0.22); }
QPushButton[class~="reddit-tonal"]:disabled { background: rgba(255, 69, 0, 0.08); color: rgba(255, 69, 0, 0.45); }
QPushButton[class~="youtube-fill"] { background: #FF0000; border: 1px solid #FF0000; color: #ffffff; font-weight: 600; }
QPushButton[class~="youtube-fill"]:hover { background: #FF2A2A; border-color: #FF2A2A; }
QPushButton[class~="youtube-fill"]:disabled { background: rgba(255, 0, 0, 0.45); border-color: transparent; color: rgba(255, 255, 255, 160); }
QPushButton[class~="reddit-fill"]:focus, QPushButton[class~="youtube-fill"]:focus { border-color: {text}; }
QPushButton[class~="reddit-tonal"]:focus { border-color: #FF4500; }
QPushButton[class~="danger-outline"] { color: {error}; border: 1px solid {error}; }
QPushButton[class~="danger-outline"]:hover { background: {error40}; }
QPushButton[class~="danger-outline"]:disabled { color: {error40}; border-color: {error40}; }
QPushButton[class~="danger-outline"]:focus { border-color: {text}; }
QWidget[class~="reddit-publisher"] QLineEdit:focus, QWidget[class~="reddit-publisher"] QPlainTextEdit:focus { border-color: #FF4500; }
QWidget[class~="youtube-publisher"] QLineEdit:focus, QWidget[class~="youtube-publisher"] QPlainTextEdit:focus { border-color: #FF0000; }
QPushButton[class~="video-box"] { text-align: left; border: 1px solid {border}; border-radius: 12px; background: {surface}; }
QPushButton[class~="video-box"][class~="attached"] { border-color: rgba(255, 0, 0, 0.5); }
QPushButton[class~="video-box"]:focus { border-color: {primary}; }
QPushButton[class~="watch-link"] { background: transparent; border: 1px solid transparent; color: #FF0000; font-weight: 600; text-align: left; padding: 4px 0; }
QPushButton[class~="watch-link"]:focus { border-color: {primary}; }
/* A chosen chip is outlined in the accent already: the keyboard's ring is dashed in the text
   colour, so focus never passes for the choice. */
QPushButton[class~="chip"][class~="choice-chip"]:focus { border: 2px dashed {text}; padding: 4px 11px; }
QToolButton[class~="thumb-remove"] { background: rgba(0, 0, 0, 170); border-radius: 10px; border: none; padding: 0; }
QToolButton[class~="media-remove"] { background: rgba(0, 0, 0, 150); border-radius: 14px; border: none; padding: 6px; }
QToolButton[class~="thumb-remove"]:focus, QToolButton[class~="media-remove"]:focus { border: 1px solid #ffffff; }
QPlainTextEdit[class~="over-limit"], QPlainTextEdit[class~="over-limit"]:focus { border-color: {error}; }
QFrame[class~="counter-chip"] { background: {surface}; border: 1px solid {border}; border-radius: 6px; }
QLabel[class~="counter-chip-text"] { color: {text2}; font-size: 10.5px; font-weight: 600; border: none; background: transparent; }
QLabel[class~="counter-tokens"] { color: {text3}; font-size: 11px; letter-spacing: 0.2px; }
QLabel[class~="counter-excess"] { color: #EF4444; background: rgba(239, 68, 68, 0.15); border: 1px solid rgba(239, 68, 68, 0.4); border-radius: 4px; padding: 1px 6px; font-size: 10.5px; font-weight: 700; }
QLabel[class~="counter-count"] { color: {text3}; font-size: 11.5px; font-weight: 500; }
QLabel[class~="counter-count"][class~="near"] { color: #F59E0B; font-weight: 700; }
QLabel[class~="counter-count"][class~="over"] { color: #EF4444; font-weight: 700; }
/* A card beside the editor on wide windows and plain below it: the border is always there, so
   the content does not move when the window crosses the width. */
QFrame[class~="side-card"] { background: transparent; border: 1px solid transparent; border-radius: 16px; }
QFrame[class~="side-card"][class~="wide"] { background: {card}; border-color: {border}; }
)QSS";
