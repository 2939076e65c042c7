#include "Theme/Sheets/feature_rules.h"

// Every selector names its widget type: Qt then only tries a rule on widgets of that type.
const char *const feature_rules::workspace = R"QSS(
/* One class per role, shared by the workspace's screens. */
QPushButton[class~="danger-text"] { color: {error}; }
QPushButton[class~="error-outline"] { color: {error}; border: 1px solid {error}; background: transparent; }
QPushButton[class~="error-outline"]:hover { background: {error8}; }
QPushButton[class~="error-outline"]:disabled { color: {error40}; border-color: {error40}; }
QLabel[class~="mono-text"] { font-family: monospace; }

/* Brand settings. */
QLabel[class~="brand-logo-thumb"] { background: {primary12}; border-radius: 10px; }
QPushButton[class~="brand-extract-ready"] { color: {primary}; border-color: {primary40}; }
QFrame[class~="danger-zone"] { background: {error8}; border: 1px solid {error40}; border-radius: 16px; }

/* Connections: a running editor, a connected channel in its own green, the disconnect red. */
QFrame[class~="editor-running"] { border: 1px solid {success40}; }
QFrame[class~="channel-connected"] { border: 1px solid rgba(105, 240, 174, 89); }
QPushButton[class~="disconnect"] { color: #F44336; border-color: #F44336; }
QLabel[class~="backup-error"] { background: {error10}; border: 1px solid {error40}; border-radius: 10px; padding: 10px; }

/* Sharing: the role pill, the dialog's tile and views, the QR code on white in either theme. */
QLabel[class~="role-pill"] { background: {primary15}; border-radius: 9px; padding: 2px 10px; color: {text2}; }
QLabel[class~="share-tile"] { background: {primary15}; border-radius: 12px; }
QLabel[class~="share-views"] { background: {primary12}; border-radius: 11px; padding: 3px 12px; }
QFrame[class~="qr-tile"] { background: #ffffff; border-radius: 16px; }
QToolButton[class~="share-open"] { border: 1px solid {border}; border-radius: 14px; background: {card}; }
)QSS";
