#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::home = R"QSS(
/* The page frame: a body without controls of its own takes the focus from the keyboard and shows
   it; the edge is always there so that the ring moves nothing. */
QScrollArea#pageScroll { border: 1px solid transparent; }
QScrollArea#pageScroll[class~="keyboard-focus"] { border-color: {primary}; }

/* A scrolling part of a tab (home, projects) on the page's ground. */
QWidget[class~="page-body"] { background: {bg}; }
)QSS";
