/*
 * Holds the style text for the page frame, the scrolling parts of tabs, the projects screen and
 * the brand kit's header card. Most rules match a word in the widget's class property; the frame's
 * match the object name pageScroll too, so renaming that object drops its edge and its focus ring.
 */
#include "Theme/Sheets/feature_rules.h"

// The keyboard-focus rule sets just border-color and relies on the 1px transparent border of the
// rule before it for width and style. Alpha is on the 0 to 255 scale: 204 is 80 percent, 217 is
// 85. The close button's 18px radius is round at a size of 36px.
const char *const feature_rules::home = R"QSS(
/* The page frame: a body without controls of its own takes the focus from the keyboard and shows
   it; the edge is always there so that the ring moves nothing. */
QScrollArea#pageScroll { border: 1px solid transparent; }
QScrollArea#pageScroll[class~="keyboard-focus"] { border-color: {primary}; }

/* A scrolling part of a tab (home, projects) on the page's ground. */
QWidget[class~="page-body"] { background: {bg}; }

/* Projects: the open project's close button over its panel, the filter sheet's reset, the
   shared line of a card in the sharing cyan. */
QToolButton[class~="projects-detail-close"] { border-radius: 18px; border: 1px solid {border}; background: {card}; }
QPushButton[class~="project-filter-clear"] { color: rgba(255, 82, 82, 204); }
QLabel[class~="project-access-shared"] { color: #22D3EE; }

/* The brand kit's header card: white on the brand gradient in either theme. */
QLabel[class~="brand-kit-header-icon"] { background: rgba(255, 255, 255, 40); border-radius: 12px; }
QLabel[class~="brand-kit-header-title"] { color: #ffffff; background: transparent; }
QLabel[class~="brand-kit-header-line"] { color: rgba(255, 255, 255, 217); background: transparent; }
)QSS";
