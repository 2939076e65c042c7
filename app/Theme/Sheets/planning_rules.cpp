/*
 * Holds the style text for the calendar, the daily brief, the plan strip and the cadences. Widgets
 * carry a base word such as cal-stat and, beside it, a state word such as scheduled, published or
 * failed; the rule that tests both words overrides the base one. A widget without a state word
 * keeps the base look, which is neutral for cal-stat but the error look for plan-strip, where
 * warning is the exception. The colours come mostly from tokens, so the theme's values have to be
 * filled in before the text is used as a sheet.
 */
#include "Theme/Sheets/feature_rules.h"

// The week column's today, selected and drag-over rules weigh the same, so the later one wins
// where they meet: a column that is both today and selected gets the {primary} edge, not
// {primary40}, and while something is dragged over it the {primary12} ground replaces {surfaceHi}.
// Keep them in this order. WeekDayColumn is matched by its meta-object class name, which ties the
// sheet to the class's name in the code. cal-icon-button repeats its zero padding for :focus so
// that a general focus rule of lesser weight cannot add padding and shift the icon.
const char *const feature_rules::planning = R"QSS(
QLabel[class~="cal-status-draft"] { color: {text3}; }
QLabel[class~="cal-status-scheduled"] { color: {primary}; }
QLabel[class~="cal-status-published"] { color: {success}; }
QLabel[class~="cal-status-failed"] { color: {error}; }
QLabel[class~="cal-pill"] { border-radius: 8px; padding: 1px 8px; font-size: 10px; font-weight: 700; }
QLabel[class~="cal-platform"] { font-weight: 600; }
QLabel[class~="cal-platform-sm"] { font-weight: 600; font-size: 11px; }
QPushButton[class~="cal-view-pill"] { padding: 5px 10px; }
QToolButton[class~="cal-icon-button"], QToolButton[class~="cal-icon-button"]:focus { padding: 0; }
/* As tall as the icon buttons are fixed to: the chip's own min-height would lower it. */
QToolButton[class~="cal-icon-button"] { min-height: 34px; }
QPushButton[class~="cal-today"]:disabled { color: {text3}; border-color: {border50}; background: transparent; }
QFrame[class~="cal-time-chip"] { background: {surfaceHi}; border-radius: 8px; }
QLabel[class~="cal-time"] { font-weight: 700; }
QLabel[class~="cal-day-badge"] { background: {surfaceHi}; border-radius: 12px; font-weight: 700; }
QLabel[class~="cal-day-badge"][class~="today"] { background: {primary}; color: #ffffff; }
QLabel[class~="cal-today-chip"] { color: {primary}; font-weight: 700; font-size: 11px; }
QLabel[class~="cal-today-title"] { color: {primary}; }
QLabel[class~="cal-chip-name"] { color: {text2}; }
QLabel[class~="cal-chip-name"][class~="selected"] { color: {primary}; font-weight: 700; }
QLabel[class~="cal-chip-count"] { background: {surfaceHi}; color: {text3}; border-radius: 8px; padding: 0 6px; font-size: 11px; }
QLabel[class~="cal-chip-count"][class~="selected"] { background: {primary}; color: #ffffff; }
QLabel[class~="cal-dot"] { background: {text3}; border-radius: 4px; }
QLabel[class~="cal-dot"][class~="today"] { background: {primary}; }
QLabel[class~="brief-badge"] { border-radius: 14px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {accent}, stop:1 {brandEnd}); }
QFrame[class~="brief-error-box"] { border-radius: 12px; border: 1px solid {error}; background: {error10}; }
QFrame[class~="card"][class~="brief-saved"] { border: 1px solid {success40}; }
QScrollArea[class~="cal-clear"] { background: transparent; }
WeekDayColumn[class~="cal-week-column"] { background: {card}; border: 1px solid {border}; border-radius: 14px; }
WeekDayColumn[class~="cal-week-column"][class~="today"] { border-color: {primary40}; }
WeekDayColumn[class~="cal-week-column"][class~="selected"] { background: {surfaceHi}; border-color: {primary}; }
WeekDayColumn[class~="cal-week-column"][class~="drag-over"] { background: {primary12}; border-color: {primary}; }
QLabel[class~="cal-open-slot"] { border: 1px dashed {border}; border-radius: 10px; color: {text3}; }
QFrame[class~="cal-stat"] { border-radius: 10px; border: 1px solid {border}; background: {hover}; }
QFrame[class~="cal-stat"][class~="scheduled"] { border-color: {primary35}; background: {primary8}; }
QFrame[class~="cal-stat"][class~="published"] { border-color: {success40}; background: {success10}; }
QFrame[class~="cal-stat"][class~="failed"] { border-color: {error40}; background: {error10}; }
QLabel[class~="cal-stat-dot"] { border-radius: 4px; background: {text3}; }
QLabel[class~="cal-stat-dot"][class~="scheduled"] { background: {primary}; }
QLabel[class~="cal-stat-dot"][class~="published"] { background: {success}; }
QLabel[class~="cal-stat-dot"][class~="failed"] { background: {error}; }
QLabel[class~="cal-stat-figure"] { color: {text}; font-weight: 700; }
QFrame[class~="cal-best-card"] { background: {primary8}; border: 1px solid {primary35}; border-radius: 16px; }
QLabel[class~="cal-best-chip"] { background: {card}; border: 1px solid {primary30}; border-radius: 10px; padding: 4px 10px; }
QFrame[class~="plan-strip"] { border-radius: 12px; border: 1px solid {error}; background: {error10}; }
QFrame[class~="plan-strip"][class~="warning"] { border-color: {warning}; background: {warning10}; }
/* The cadences' own accents: the best-time action, a failed run's message, a vacation pause. */
QPushButton[class~="cadence-indigo"] { color: #6366F1; }
QLabel[class~="cadence-red"] { color: #FF5252; }
QLabel[class~="cadence-vacation"] { color: #B45309; font-weight: 700; }
)QSS";
