#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::knowledgeGrowth = R"QSS(
QToolButton[class~="deal-fab"] { background: {primary}; color: white; border: none; border-radius: 16px; padding: 0 20px; font-weight: 600; }
QToolButton[class~="deal-fab"]:hover { background: {primaryHover}; }
QToolButton[class~="deal-fab"]:focus { border: 2px solid {text}; }
QLabel[class~="on-gradient"] { color: white; background: transparent; }
QPushButton[class~="kb-fab"] { background: {primary}; border: none; border-radius: 16px; }
QPushButton[class~="kb-fab"]:hover { background: {primaryHover}; }
QPushButton[class~="kb-fab"]:focus { border: 2px solid {text}; }
ClickableCard[class~="kb-inspiration"] { background: {primary12}; border: 1px solid {primary35}; border-radius: 14px; }
QLabel[class~="kb-inspiration-badge"] { background: {primary16}; border-radius: 20px; }
QToolButton[class~="profile-tab"] { color: {text2}; }
QToolButton[class~="profile-tab"]:checked { color: {primary}; font-weight: 700; border-bottom: 2px solid {primary}; }
QPushButton[class~="skill-filled"] { border: 2px solid transparent; }
QPushButton[class~="skill-filled"]:focus { border-color: {text}; }
QWidget[class~="skill-toggle"] { background: transparent; border: 1px solid transparent; border-radius: 8px; }
QWidget[class~="skill-toggle"]:focus { border-color: {primary}; }
)QSS";
