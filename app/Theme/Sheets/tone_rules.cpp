#include "Theme/Sheets/feature_rules.h"

// A widget with a "tone" property (style::setTone) and one of these classes draws in its tone:
// an entry's own accent or a platform's colour, in place of a sheet pasted on the widget.
const char *const feature_rules::tones = R"QSS(
QLabel[class~="tone-text"][tone="{toneName}"], QPushButton[class~="tone-text"][tone="{toneName}"],
QLineEdit[class~="tone-text"][tone="{toneName}"], QPlainTextEdit[class~="tone-text"][tone="{toneName}"] { color: {tone}; }
QLabel[class~="tone-soft"][tone="{toneName}"] { color: {tone}; background: {tone15}; }
QLabel[class~="tone-faint"][tone="{toneName}"] { color: {tone}; background: {tone10}; }
QLabel[class~="tone-tile"][tone="{toneName}"] { background: {tone15}; }
QLabel[class~="tone-mark"][tone="{toneName}"] { color: {tone}; background: {tone12}; border-left: 3px solid {tone}; }
QToolButton[class~="chip"][class~="tone-chosen"][tone="{toneName}"] { color: {tone}; background: {tone15}; border: 1px solid {tone40}; font-weight: 700; }
QLabel[class~="tone-dot"][tone="{toneName}"] { background: {tone}; }
QLabel[class~="tone-outline"][tone="{toneName}"] { color: {tone}; border: 1px solid {tone}; }
QLabel[class~="tone-note"][tone="{toneName}"] { color: {tone}; background: {tone8}; border: 1px solid {tone20}; }
QFrame[class~="tone-wash"][tone="{toneName}"] { background: {tone8}; border: 1px solid {tone30}; }
QFrame[class~="tone-status"][tone="{toneName}"] { border: 1px solid {tone60}; background: {tone20}; }
QFrame[class~="tone-edge"][tone="{toneName}"] { border: 1px solid {tone}; }
QPushButton[class~="tone-fill"][tone="{toneName}"], QToolButton[class~="tone-fill"][tone="{toneName}"] { background: {tone}; color: #ffffff; border: 1px solid {tone}; }
QPushButton[class~="tone-fill"][tone="{toneName}"]:disabled { background: {tone50}; border-color: transparent; color: rgba(255, 255, 255, 170); }
QPushButton[class~="tone-outline"][tone="{toneName}"], QToolButton[class~="tone-outline"][tone="{toneName}"] { color: {tone}; border: 1px solid {tone}; background: transparent; }
QPushButton[class~="tone-outline"][tone="{toneName}"]:disabled { color: {tone50}; border-color: {tone50}; }
QPushButton[class~="tone-line"][tone="{toneName}"] { color: {tone}; border: 1px solid {tone50}; background: transparent; }
QPushButton[class~="tone-line"][tone="{toneName}"]:disabled { color: {tone30}; border-color: {tone30}; }
QToolButton[class~="tone-hover-edge"][tone="{toneName}"]:hover { border-color: {tone60}; }
QPushButton[class~="tone-picked"][tone="{toneName}"] { background: {tone12}; border: 1px solid {tone}; }
QPushButton[class~="tone-soft"][tone="{toneName}"], QToolButton[class~="tone-soft"][tone="{toneName}"] { color: {tone}; background: {tone12}; border: 1px solid {tone}; }
QPushButton[class~="tone-soft"][tone="{toneName}"]:disabled { color: rgba(128, 128, 128, 204); border-color: rgba(128, 128, 128, 128); }
QPushButton[class~="tone-fill"][tone="{toneName}"]:focus { border-color: {text}; }
QPushButton[class~="tone-outline"][tone="{toneName}"]:focus, QPushButton[class~="tone-soft"][tone="{toneName}"]:focus { border-color: {primary}; }
)QSS";
