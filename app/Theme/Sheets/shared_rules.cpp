/*
 * Supplies one block of Qt style sheet text that dresses widgets from many screens: tool requests,
 * sign-in, onboarding, media tools, the stock photo sheet and the error screen. A widget picks its
 * look through words in its "class" property, and a second word such as "denied" or "picked"
 * changes a base look. Names in braces, such as {bg}, are not QSS, so they must be replaced with
 * real values before Qt parses the text. Colours written as numbers stay the same whatever values
 * are filled in. The text is a constant and holds no state.
 */
#include "Theme/Sheets/feature_rules.h"

// When several rules match, the one with more conditions wins, and between equals the later one. A
// "limit-count" label starts at {text3}, 12px, weight 500; adding "near" changes only colour and
// weight, so 12px stays, and with both "near" and "over" the red of "over" wins because it comes
// last. Swapping those two lines would change that. The error screen's parts match by object name
// inside a "global-error" widget, so renaming "tryAgain" or moving it out of that parent drops its
// look. "copied" stays green under the mouse, since the hover rule sets only the background.
const char *const feature_rules::shared = R"QSS(
/* In the page's colour without being a page: a top bar, a dialog that reads as a page. */
QWidget[class~="backdrop"] { background: {bg}; }

/* Messages filled with the success or error colour. */
QPushButton[class~="text"][class~="on-fill"], QPushButton[class~="text"][class~="on-fill"]:hover { color: {onPrimary}; background: transparent; }
QPushButton[class~="text"][class~="on-fill"]:focus { border: 1px solid {onPrimary}; }

/* The introduction keeps its own dark look in both themes. */
QPushButton[class~="intro-skip"] {
    color: rgba(255, 255, 255, 191); font-size: 13px; font-weight: 600; background: rgba(255, 255, 255, 15);
    border: 1px solid rgba(255, 255, 255, 31); border-radius: 15px; padding: 5px 16px;
}
QPushButton[class~="intro-skip"]:hover { background: rgba(255, 255, 255, 31); }
QPushButton[class~="intro-skip"]:focus { border: 1px solid rgba(255, 255, 255, 230); }

/* A connector's request to run a tool. */
QLabel[class~="connector-badge"] {
    color: rgb(99, 102, 241); background: rgba(99, 102, 241, 38); border-radius: 6px; padding: 1px 6px;
    font-size: 10px; font-weight: 600;
}
QLabel[class~="connector-description"] { background: {bg}; border: 1px solid {border}; border-radius: 10px; padding: 10px; color: {text2}; }
QLabel[class~="parameter-chip"] { background: {card}; border: 1px solid {border}; border-radius: 6px; padding: 2px 8px; color: {text}; }
QWidget[class~="decision-strip"] { background: {success10}; border-radius: 8px; }
QWidget[class~="decision-strip"][class~="denied"] { background: {error10}; }
QPushButton[class~="decision"] { background: transparent; border-radius: 10px; padding: 8px 0; font-weight: 600; }
QPushButton[class~="decision"][class~="deny"] { color: {error}; border: 1px solid {error}; }
QPushButton[class~="decision"][class~="deny"]:hover { background: {error10}; }
QPushButton[class~="decision"][class~="allow"] { color: {accent}; border: 1px solid {accent}; }
QPushButton[class~="decision"][class~="allow"]:hover { background: {accent10}; }
QPushButton[class~="decision"][class~="always_allow"] { background: rgb(99, 102, 241); color: #ffffff; border: none; }
QPushButton[class~="decision"][class~="always_allow"]:hover { background: rgb(86, 89, 210); }

/* A ticked skill in the attachment picker. */
QFrame[class~="tinted-success"] { background: {success8}; border: 1px solid {success40}; border-radius: 12px; }

QFrame[class~="premium-result"] { border: 1.5px solid {primary}; border-radius: 18px; background: {card}; }
QLabel[class~="chip-badge"] { border-radius: 6px; padding: 0 6px; background: {primary15}; }

/* The video editor panel's install button. */
QPushButton[class~="install-extension"] {
    color: {primary}; background: {primary12}; border: 1px solid {primary30}; border-radius: 10px; padding: 10px; font-weight: 600;
}
QPushButton[class~="install-extension"][class~="installed"] { color: {success}; background: {success12}; border-color: {success30}; }

QToolButton[class~="selector-closed"] { border: 1.5px solid {border}; border-radius: 14px; }
QLabel[class~="status-dot"] { background: {primary}; border-radius: 4px; }

/* Incognito keeps its own indigo in both themes. */
QPushButton[class~="text"][class~="incognito-off"] { color: rgb(99, 102, 241); font-size: 12px; font-weight: 600; padding: 6px 10px; }
QPushButton[class~="text"][class~="incognito-off"]:hover { background: rgba(99, 102, 241, 31); }

/* Offline: the same red in both themes. */
QWidget[class~="offline-banner"] { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #B91C1C, stop:1 #EF4444); }

/* Sign-in and sign-up. */
QFrame[class~="field-box"] { background: {surface}; border: 1px solid {border}; border-radius: 12px; }
QFrame[class~="field-box"][class~="focused"] { border: 1.5px solid {primary}; }
/* A card whose borderless field has the keyboard. */
QFrame[class~="card"][class~="focused"] { border: 1.5px solid {primary}; }
QLabel[class~="wordmark-accent"] { color: {secondary}; }
QFrame[class~="error-strip"] { background: {error8}; border: 1px solid {error25}; border-radius: 12px; }
QFrame[class~="warning-hint"] { background: {warning10}; border-radius: 12px; }
QPushButton[class~="resend"] { background: transparent; border: 1px solid {secondary40}; border-radius: 16px; color: {secondary}; }
QPushButton[class~="resend"]:disabled { background: {card}; border-color: {border}; color: {text3}; }
QLabel[class~="feature-tag"] { color: {secondary}; background: {secondary12}; border-radius: 9px; padding: 2px 8px; }

/* Leaving has its own orange in both themes. */
QPushButton[class~="sign-out"] {
    color: rgb(249, 115, 22); background: rgba(249, 115, 22, 26); border: 1px solid rgb(249, 115, 22); border-radius: 12px; font-weight: 600;
}
QPushButton[class~="sign-out"]:disabled { color: rgba(249, 115, 22, 120); }

/* Onboarding. */
QPushButton[class~="skip-link"] { color: {text2}; font-size: 12px; text-decoration: underline; border: none; background: transparent; padding: 6px; }
QLabel[class~="error-note"] { color: {error}; background: {error8}; border: 1px solid {error}; border-radius: 12px; padding: 10px 14px; }
QFrame[class~="step-segment"] { background: {border}; border-radius: 2px; }
QFrame[class~="step-segment"][class~="reached"] { background: {primary}; }
QLabel[class~="step-label"] { color: {text3}; font-size: 12px; }
QLabel[class~="step-label"][class~="reached"] { color: {text2}; }

/* Media tools. */
QLabel[class~="tool-badge"] { background: rgba(124, 92, 252, 30); border-radius: 8px; }
QLabel[class~="tool-badge"][class~="large"] { border-radius: 12px; }
QFrame[class~="premium-result"][class~="radius-md"] { border-radius: 16px; }
QFrame[class~="upload-tile"] { background: {card}; border: 1px dashed {border}; border-radius: 16px; }
QFrame[class~="upload-tile"][class~="picked"] { background: {brandEnd8}; border: 2px solid {brandEnd}; }

/* Writing helpers. */
QPushButton[class~="chip"][class~="remix-running"] { background: {secondary15}; border: 1.5px solid {secondary}; color: {secondary}; font-weight: 700; }
QMenu[class~="copy-menu"] { background: {card}; border: 1px solid {border}; border-radius: 12px; padding: 6px 0; }
QMenu[class~="copy-menu"]::separator { height: 1px; background: {border}; margin: 4px 0; }
QLabel[class~="limit-count"] { color: {text3}; font-size: 12px; font-weight: 500; }
QLabel[class~="limit-count"][class~="near"] { color: rgb(255, 171, 64); font-weight: 700; }
QLabel[class~="limit-count"][class~="over"] { color: rgb(255, 82, 82); font-weight: 700; }

/* The stock photo sheet. */
QFrame[class~="stock-panel"] {
    background: {bg}; border: 1px solid {border}; border-bottom: none; border-top-left-radius: 28px; border-top-right-radius: 28px;
}
QFrame[class~="sheet-handle"] { background: {border}; border-radius: 2px; border: none; }
QLabel[class~="source-badge"] { color: {primary}; background: {primary12}; border-radius: 8px; padding: 3px 8px; font-size: 11px; font-weight: 600; border: none; }
QLineEdit[class~="stock-search"] { background: {card}; border: 1px solid {border}; border-radius: 14px; padding: 0 8px; color: {text}; }
QLineEdit[class~="stock-search"]:focus { border-color: {primary}; }
QPushButton[class~="stock-chip"] {
    background: {card}; color: {text2}; border: 1px solid {border}; border-radius: 16px; padding: 0 14px; font-size: 12px; font-weight: 600;
}
QPushButton[class~="stock-chip"]:checked { background: {primary}; color: {onPrimary}; border-color: {primary}; }

/* The error screen keeps its own dark look in both themes. */
QWidget[class~="global-error"] { background: #0B0C0E; }
QWidget[class~="global-error"] QLabel#errorTitle { color: #F1F3F7; font-family: "{display}"; font-size: 26px; font-weight: 700; }
QWidget[class~="global-error"] QLabel#errorBody { color: #949DAF; font-size: 15px; }
QWidget[class~="global-error"] QPushButton#tryAgain {
    background: #E11D48; color: white; border: 1px solid #E11D48; border-radius: 14px; padding: 12px 22px; font-size: 14px; font-weight: 600;
}
QWidget[class~="global-error"] QPushButton#tryAgain:hover { background: #F43F5E; border-color: #F43F5E; }
QWidget[class~="global-error"] QPushButton#diagnostics {
    background: transparent; color: #F1F3F7; border: 1px solid #2E3240; border-radius: 14px; padding: 12px 22px; font-size: 14px; font-weight: 600;
}
QWidget[class~="global-error"] QPushButton#diagnostics:hover { background: #171920; }
QWidget[class~="global-error"] QFrame#diagnosticPanel { background: #13151A; border: 1px solid #232631; border-radius: 14px; }
QWidget[class~="global-error"] QLabel#panelTitle { color: #F1F3F7; font-size: 13px; font-weight: 600; }
QWidget[class~="global-error"] QPushButton#copy {
    background: transparent; color: #F1F3F7; border: none; border-radius: 10px; padding: 6px 10px; font-size: 13px; font-weight: 600;
}
QWidget[class~="global-error"] QPushButton#copy:hover { background: #1F222C; }
QWidget[class~="global-error"] QPushButton#copy[class~="copied"] { color: #10B981; }
QWidget[class~="global-error"] QFrame#panelDivider { background: #232631; min-height: 1px; max-height: 1px; border: none; }
QWidget[class~="global-error"] QLabel#errorText { color: #EF4444; font-family: "{mono}"; font-size: 12px; }
)QSS";
