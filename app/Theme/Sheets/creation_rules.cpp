/*
 * Holds the style text for the clip editor, the preview of a shared project, the chat with its
 * canvas, and the social post mockups. A widget picks up its look by carrying the matching word in
 * its class property, and its state through properties such as selected, on, platform and
 * overLimit. Names in braces like {surface} have to be replaced with theme values before Qt parses
 * the text. The include is needed as well: a qualified definition compiles only after the header
 * has declared the name in its namespace, and the extern there makes the const pointer visible to
 * other files.
 */
#include "Theme/Sheets/feature_rules.h"

// More attribute tests in a selector outweigh fewer, so states build on a base: a mockup-pill gets
// {card}, on="true" changes its text, and on="true" with a platform replaces background and
// border. The values must match exactly: cards test platform="x" where pills test
// platform="twitter", and an unmatched word leaves the plain rule. Qt does not restyle by itself
// when such a property changes, so the widget must be polished again. Alpha here runs from 0 to
// 255: 51 is 20 percent, 26 about 10. A radius of 36px gives preview-state-circle a full circle at
// 72px.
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

/* The chat: its canvas, sheets, attachments and the stop link while a reply streams. */
QWidget[class~="canvas-panel"] { background: {surface}; border-left: 1px solid {border}; }
QWidget[class~="canvas-footer"] { background: {card}; border-top: 1px solid {border}; }
QPushButton[class~="chat-stop"] { color: {error}; border: none; background: transparent; font-weight: 600; }
QLabel[class~="chat-excerpt"] { background: {card}; border: 1px solid {border}; border-radius: 12px; padding: 12px;
    color: {text}; }
QLabel[class~="chat-image-attachment"] { background: #1E1E24; border-radius: 10px; color: #ffffff; padding: 6px; }
/* The canvas's post mockups keep each platform's own dark look in either theme. */
QFrame[class~="mockup-card"] { border-radius: 12px; }
QFrame[class~="mockup-card"][platform="linkedin"] { background: #1B1F23; border: 1px solid #30363D; }
QFrame[class~="mockup-card"][platform="x"] { background: #000000; border: 1px solid #2F3336; }
QFrame[class~="mockup-card"][platform="instagram"] { background: #121212; border: 1px solid #262626; }
QFrame[class~="mockup-divider"] { background: #30363D; border: none; }
QWidget[class~="mockup-text"] { background: transparent; }
QWidget[class~="mockup-ink"] { color: #ffffff; }
QWidget[class~="mockup-muted-linkedin"] { color: #B0B7C0; }
QWidget[class~="mockup-muted-x"] { color: #71767B; }
QLabel[class~="mockup-counter"] { color: #71767B; background: rgba(255, 255, 255, 15); padding: 2px 8px; border-radius: 8px; }
QLabel[class~="mockup-counter"][overLimit="true"] { color: #F4212E; background: rgba(244, 33, 46, 51); }
QPushButton[class~="mockup-pill"] { background: {card}; border: 1px solid {border}; border-radius: 14px; padding: 5px 12px;
    color: {text3}; }
QPushButton[class~="mockup-pill"][on="true"] { color: {text}; font-weight: 700; }
QPushButton[class~="mockup-pill"][on="true"][platform="linkedin"] { background: rgba(10, 102, 194, 46); border: 1.5px solid #0A66C2; }
QPushButton[class~="mockup-pill"][on="true"][platform="twitter"] { background: rgba(29, 161, 242, 46); border: 1.5px solid #1DA1F2; }
QPushButton[class~="mockup-pill"][on="true"][platform="instagram"] { background: rgba(225, 48, 108, 46); border: 1.5px solid #E1306C; }
)QSS";
