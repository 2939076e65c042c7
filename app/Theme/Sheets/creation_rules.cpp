#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::creation = R"QSS(
/* The clip editor: its preview is a black stage in either theme. */
QStackedWidget[class~="editor-preview"] { background: #000000; }
QPushButton[class~="editor-live-overlay"] { background: rgba(0, 0, 0, 170); color: #ffffff; font-weight: 700;
    font-size: 16px; border: none; border-radius: 8px; padding: 8px 14px; }
QLabel[class~="editor-preview-title"] { color: #ffffff; }
QLabel[class~="editor-preview-hint"] { color: #b8b8c8; }
QFrame[class~="editor-clip-tile"] { background: {surface}; border: 1px solid {border}; border-radius: 12px; }
QFrame[class~="editor-clip-tile"][selected="true"] { background: {card}; border: 2px solid {primary}; }
QLabel[class~="editor-tile-badge"] { background: {divider}; border: none; border-radius: 6px; padding: 1px 6px;
    font-size: 11px; font-weight: 700; }
QLabel[class~="editor-tile-badge"][selected="true"] { background: {primary}; }
QLabel[class~="editor-tile-length"] { border: none; background: transparent; color: {text2}; font-size: 11px; }
QLabel[class~="editor-mark"] { border: none; background: transparent; font-weight: 800; }
QLabel[class~="editor-mark-fade-in"] { color: #3B82F6; }
QLabel[class~="editor-mark-fade-out"] { color: #A855F7; }
QLabel[class~="editor-mark-text"] { color: #F59E0B; }
QPushButton[class~="editor-add-tile"] { border: 1px dashed {border}; border-radius: 12px; }

/* The public preview of a shared project. */
QLabel[class~="preview-state-circle"] { background: {card}; border-radius: 36px; }
QLabel[class~="preview-kind"] { background: {primary15}; color: {primary}; border-radius: 6px; padding: 2px 8px;
    font-size: 11px; }
QLabel[class~="preview-variant-number"] { background: {primary16}; color: {primary}; border-radius: 12px;
    font-weight: 700; }
QFrame[class~="preview-hook"] { background: rgba(224, 64, 251, 26); border: 1px solid rgba(224, 64, 251, 89);
    border-radius: 12px; }
QLabel[class~="preview-hook-label"] { color: #E040FB; font-weight: 700; font-size: 11px; }
)QSS";
