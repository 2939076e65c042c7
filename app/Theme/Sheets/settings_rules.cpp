#include "Theme/Sheets/feature_rules.h"

const char *const feature_rules::settings = R"QSS(
QFrame[class~="setup-card"] { border: 1px solid {border}; border-radius: 16px; }
QFrame[class~="setup-card"][class~="setup-card-snug"] { border-radius: 14px; }
QFrame[class~="setup-card"][class~="setup-card-round"] { border-radius: 18px; }
QLabel[class~="connector-pill"] { border-radius: 8px; padding: 4px 10px; font-weight: 700; font-size: 11px; }
QLabel[class~="connector-pill-on"] { color: {success}; border: 1px solid {success}; }
QLabel[class~="connector-pill-off"] { color: {warning}; border: 1px solid {warning}; }
QPushButton[class~="connector-disconnect"] { color: {error}; border: 1px solid {error}; border-radius: 12px; background: transparent; padding: 8px 14px; }
QPushButton[class~="connector-disconnect"]:disabled { color: {error40}; border-color: {error40}; }
QLineEdit[class~="api-key-field"] { background: {card}; border: 1px solid {border}; border-radius: 12px; padding: 0 12px; lineedit-password-character: 8226; }
QLineEdit[class~="api-key-field"]:focus { border-color: {primary}; }
QPushButton[class~="setup-outline"] { color: {text}; border: 1px solid {border}; border-radius: 10px; background: transparent; padding: 9px 16px; }
QPushButton[class~="setup-outline"]:hover { background: {hover}; }
QLabel[class~="setup-mono"] { font-family: {mono}; color: {text2}; }
QLabel[class~="setup-mono-tree"] { font-size: 11.5pt; }
QFrame[class~="field-box"][class~="invalid"] { border: 1px solid {error}; }
QLabel[class~="this-device"] { color: white; font-weight: 600; border-radius: 8px; padding: 2px 8px;
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 {primary}, stop: 1 {brandEnd}); }
QPushButton[class~="danger-tonal"] { background: {error15}; color: {error}; border: 1px solid transparent; font-weight: 600; }
QPushButton[class~="danger-tonal"]:hover { background: {error25}; }
QTabBar[class~="bot-tabs"]::tab:selected { border-bottom: 2px solid #25D366; }
QToolButton[class~="chip"][class~="chip-whatsapp"]:checked { background: rgba(37, 211, 102, 0.15); border-color: #25D366; color: #25D366; }
QToolButton[class~="chip"][class~="chip-telegram"]:checked { background: rgba(0, 136, 204, 0.15); border-color: #0088CC; color: #0088CC; }
QToolButton[class~="chip"][class~="chip-success"]:checked { background: {success12}; border-color: {success}; color: {success}; }
QToolButton[class~="chip"][class~="chip-warning"]:checked { background: {warning10}; border-color: {warning}; color: {warning}; }
)QSS";
