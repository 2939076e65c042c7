/*
 * Holds the style text for the knowledge base, skills, analytics, profile and deals screens. Fixed
 * colours mark platforms and fixed statuses, while tokens in braces follow the theme and must be
 * filled in before Qt reads the sheet. State comes in two ways: Qt's own :checked, :hover and
 * :focus, which apply by themselves, and the selected property, which needs the widget polished
 * again after a change. A platform word such as pub-x serves two kinds of widget: on a tool button
 * it colours the checked state, and on a label it works only together with pub-label.
 */
#include "Theme/Sheets/feature_rules.h"

// Sizes here are of the content, without the border: skill-icon-tile is 42 + 2 x 1 = 44px across,
// and when selected 40 + 2 x 2 = 44px, so choosing one moves nothing. Change a border and its size
// together. Order counts between equally weighted selectors: insp-chip:focus stands after the
// :checked rules, so a chosen chip keeps its fill but takes the {text} border while focused.
// seo-fill names :hover and :pressed to keep one fill through those states. ClickableCard is
// matched by its meta-object class name, so renaming the class loses the rule. Alpha is a fraction
// here: 0.15 is 15 percent.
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
QPushButton[class~="skill-filled"] { border: 2px solid transparent; border-radius: 10px; padding: 6px 14px; font-weight: 600; }
QPushButton[class~="chip"][class~="skills-hub-chosen"] { font-weight: 700; }
QWidget[class~="skill-toggle"] { background: transparent; border: 1px solid transparent; border-radius: 8px; }
QWidget[class~="skill-toggle"]:focus { border-color: {primary}; }
/* Outside services and platforms in their own colours, the same in both themes. */
QLabel[class~="booking-tile"] { background: rgba(0, 107, 255, 0.12); border-radius: 10px; }
QPushButton[class~="booking-fill"] { background: #006BFF; color: #ffffff; font-weight: 700; border: 1px solid #006BFF; border-radius: 12px; padding: 8px 14px; }
QToolButton[class~="feed-instagram"]:checked { background: rgba(255, 64, 129, 0.15); border: 1.5px solid #FF4081; color: #FF4081; font-weight: 700; }
QToolButton[class~="feed-tiktok"]:checked { background: rgba(100, 255, 218, 0.15); border: 1.5px solid #64FFDA; color: #64FFDA; font-weight: 700; }
QToolButton[class~="feed-youtube"]:checked { background: rgba(255, 82, 82, 0.15); border: 1.5px solid #FF5252; color: #FF5252; font-weight: 700; }
QToolButton[class~="feed-twitter"]:checked { background: rgba(64, 196, 255, 0.15); border: 1.5px solid #40C4FF; color: #40C4FF; font-weight: 700; }
QToolButton[class~="feed-reddit"]:checked { background: rgba(255, 110, 64, 0.15); border: 1.5px solid #FF6E40; color: #FF6E40; font-weight: 700; }
QToolButton[class~="pub-instagram"]:checked { background: rgba(225, 48, 108, 0.16); border: 2px solid #E1306C; font-weight: 700; }
QToolButton[class~="pub-tiktok"]:checked { background: rgba(0, 242, 254, 0.16); border: 2px solid #00F2FE; font-weight: 700; }
QToolButton[class~="pub-linkedin"]:checked { background: rgba(0, 119, 181, 0.16); border: 2px solid #0077B5; font-weight: 700; }
QToolButton[class~="pub-youtube"]:checked { background: rgba(255, 0, 0, 0.16); border: 2px solid #FF0000; font-weight: 700; }
QToolButton[class~="pub-x"]:checked { background: rgba(29, 161, 242, 0.16); border: 2px solid #1DA1F2; font-weight: 700; }
QToolButton[class~="pub-pinterest"]:checked { background: rgba(230, 0, 35, 0.16); border: 2px solid #E60023; font-weight: 700; }
QLabel[class~="pub-label"][class~="pub-instagram"] { color: #E1306C; font-weight: 600; }
QLabel[class~="pub-label"][class~="pub-tiktok"] { color: #00F2FE; font-weight: 600; }
QLabel[class~="pub-label"][class~="pub-linkedin"] { color: #0077B5; font-weight: 600; }
QLabel[class~="pub-label"][class~="pub-youtube"] { color: #FF0000; font-weight: 600; }
QLabel[class~="pub-label"][class~="pub-x"] { color: #1DA1F2; font-weight: 600; }
QLabel[class~="pub-label"][class~="pub-pinterest"] { color: #E60023; font-weight: 600; }
QLabel[class~="seo-intent"] { background: rgba(255, 100, 45, 0.15); color: #FF642D; border-radius: 8px; padding: 3px 8px; font-size: 11px; font-weight: 700; }
QPushButton[class~="seo-fill"], QPushButton[class~="seo-fill"]:hover, QPushButton[class~="seo-fill"]:pressed { background: #FF642D; border-color: #FF642D; color: #ffffff; }
QLabel[class~="feed-avatar"] { background: {primary15}; color: {primary}; border-radius: 18px; font-weight: 700; }
QLabel[class~="thumb-contrast-ultra"] { color: #64FFDA; }
QLabel[class~="thumb-contrast-high"] { color: #10B981; }
QLabel[class~="thumb-contrast-medium"] { color: #F59E0B; }
QLabel[class~="thumb-contrast-low"] { color: #EF4444; }
QLabel[class~="thumb-emotion"] { color: {secondary}; }
QPushButton[class~="thumb-mode"]:checked { background: {primary15}; border: 2px solid {primary}; font-weight: 700; }
QLabel[class~="kb-icon-tile"] { background: {primary15}; border-radius: 10px; }
QFrame[class~="kb-info"] { background: {primary12}; border-radius: 10px; }
QLabel[class~="kb-status-indexed"] { color: #4CAF7D; }
QLabel[class~="kb-status-working"] { color: #E8A93B; }
QLabel[class~="kb-status-failed"] { color: #FF5252; }
QPushButton[class~="insp-chip"] { background: {card}; color: {text2}; border: 1px solid {border}; border-radius: 16px; padding: 6px 12px; font-weight: 400; }
QPushButton[class~="insp-linkedin"]:checked { background: #0A9ED6; color: #ffffff; border: 1px solid #0A9ED6; font-weight: 600; }
QPushButton[class~="insp-instagram"]:checked { background: #E040FB; color: #ffffff; border: 1px solid #E040FB; font-weight: 600; }
QPushButton[class~="insp-x"]:checked { background: #6C63FF; color: #ffffff; border: 1px solid #6C63FF; font-weight: 600; }
QPushButton[class~="insp-tiktok"]:checked { background: #06D6A0; color: #ffffff; border: 1px solid #06D6A0; font-weight: 600; }
QPushButton[class~="insp-youtube"]:checked { background: #FF4B4B; color: #ffffff; border: 1px solid #FF4B4B; font-weight: 600; }
QPushButton[class~="insp-facebook"]:checked { background: #1877F2; color: #ffffff; border: 1px solid #1877F2; font-weight: 600; }
QPushButton[class~="insp-threads"]:checked { background: #6C63FF; color: #ffffff; border: 1px solid #6C63FF; font-weight: 600; }
QPushButton[class~="insp-pinterest"]:checked { background: #6C63FF; color: #ffffff; border: 1px solid #6C63FF; font-weight: 600; }
QPushButton[class~="insp-chip"]:focus { border: 2px solid {text}; }
QPushButton[class~="skill-icon-tile"] { background: {bg}; border: 1px solid {border}; border-radius: 12px; font-family: 'Noto Color Emoji'; font-size: 20px; padding: 0px; min-width: 42px; max-width: 42px; min-height: 42px; max-height: 42px; }
QPushButton[class~="skill-icon-tile"][selected="true"] { background: {primary15}; border: 2px solid {primary}; min-width: 40px; max-width: 40px; min-height: 40px; max-height: 40px; }
QLabel[class~="skill-category"] { background: {bg}; color: {text2}; font-weight: 500; font-size: 12px; border: 1px solid {border}; border-radius: 14px; padding: 6px 12px; }
QLabel[class~="skill-category"][selected="true"] { background: {primary15}; color: {primary}; font-weight: 700; border-color: transparent; }
)QSS";
