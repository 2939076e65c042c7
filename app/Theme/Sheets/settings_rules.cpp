/*
 * Holds two style texts for the settings screens: settings, for classes that also occur elsewhere,
 * and settingsPages, for a sheet set on the pages themselves. A class found only in the second has
 * no look on a widget outside those pages. Within a page, a rule of its own sheet beats the
 * application's even where the latter is more specific. Descendant rules need care: "social-hero
 * QLabel" outweighs a lone label class, so the tile, badge and dot repeat the social-hero prefix
 * to keep their backgrounds; li-app-badge does the same inside li-preview. Names in braces must be
 * filled in before Qt parses either text.
 */
#include "Theme/Sheets/feature_rules.h"

// Variants add a second word to the base one: setup-card alone has a 16px radius, with
// setup-card-snug 14px and with setup-card-round 18px, while the border still comes from the base
// rule, so a variant word alone styles nothing. In the same way setup-mono-tree sets just a size
// and needs setup-mono for the font. The chip rules test chip and the tone word together to
// outweigh a rule that names chip alone. lineedit-password-character takes a decimal Unicode
// value; 8226 is the bullet. Alpha is a fraction in this text, but mostly 0 to 255 in
// settingsPages.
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

// The pages' own sheet (page_sheet): none of these classes is used outside the settings wing.
const char *const feature_rules::settingsPages = R"QSS(
/* The settings hub: its rows and rail entries, the search box, the segments. */
QPushButton[class~="hub-tap"] { background: transparent; border: none; text-align: left; border-radius: 12px; }
QPushButton[class~="hub-tap"]:hover { background: rgba(127, 127, 127, 26); }
QLineEdit[class~="hub-search"] { border: 1px solid {border}; border-radius: 12px; padding: 0 10px; }
QLineEdit[class~="hub-search"][class~="hub-search-active"] { border-color: {primary}; }
QPushButton[class~="hub-segment"] { background: transparent; border: 1px solid {border}; border-radius: 12px; }
QPushButton[class~="hub-segment"][class~="hub-segment-on"] { background: {primary15}; border-color: {primary}; color: {primary}; font-weight: 600; }
QLabel[class~="hub-rail-title-on"] { font-weight: 700; }
QLabel[class~="hub-rail-dot"] { border-radius: 3px; }

/* Appearance: whole-row choices, the mode's round mark, the shades' labels on their own dark
   tone in either theme, the live preview in the active colours. */
QPushButton[class~="appearance-row"] { text-align: left; padding: 0; }
QPushButton[class~="appearance-mode"] { min-height: 68px; background: {card}; border: 1px solid {border}; border-radius: 16px; }
QPushButton[class~="appearance-mode"][class~="appearance-on"] { background: {primary10}; border: 2px solid {primary}; }
QPushButton[class~="appearance-mode"]:focus { border-color: {text2}; }
QPushButton[class~="appearance-shade"] { min-height: 54px; background: transparent; border: 1px solid transparent; border-radius: 12px; }
QPushButton[class~="appearance-shade"][class~="appearance-on"] { border-width: 2px; }
QLabel[class~="appearance-mode-mark"] { background: {surface}; border-radius: 20px; border: none; }
QLabel[class~="appearance-mode-mark"][class~="appearance-on"] { background: {primary}; }
QLabel[class~="appearance-shade-name"] { color: #ffffff; background: transparent; border: none; }
QLabel[class~="appearance-shade-line"] { color: rgba(255, 255, 255, 128); background: transparent; border: none; }
QFrame[class~="appearance-preview"] { background: {card}; border: 1px solid {border}; border-radius: 20px; }
QFrame[class~="appearance-preview-strip"] { background: {surface}; border-radius: 12px; }
QPushButton[class~="appearance-preview-primary"] { background: {primary}; color: #ffffff; border: none; border-radius: 12px; font-weight: 600; }
QPushButton[class~="appearance-preview-secondary"] { background: transparent; color: {text}; border: 1px solid {border}; border-radius: 12px; font-weight: 600; }

/* Email notifications: the header card tinted from rose to orchid, the test buttons, the pill. */
QFrame[class~="email-intro"] { border-radius: 18px; border: 1px solid rgba(244, 63, 94, 89);
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 rgba(244, 63, 94, 41), stop: 1 rgba(190, 61, 220, 41)); }
QPushButton[class~="email-test"] { border-radius: 12px; padding: 8px 14px; font-weight: 600; }
QLabel[class~="email-pill"] { border-radius: 10px; padding: 3px 10px; }

/* About: the careers button. */
QPushButton[class~="about-careers"] { border-radius: 12px; padding: 10px; font-weight: 600; margin: 8px 16px 12px 16px; }

/* History: the open item's icon and its sections' headings. */
QLabel[class~="history-icon"] { border-radius: 12px; }
QLabel[class~="history-section-title"] { padding: 6px 10px; border-radius: 6px; }

/* Studio insights: the pills, the legend's current-streak square. */
QLabel[class~="insights-current"] { border: 1px solid {primary}; border-radius: 3px; }
QLabel[class~="interface-kind"] { font-weight: 700; }

/* Privacy: the incognito card's edge and note while it is on, the export and purge buttons. */
QFrame[class~="privacy-incognito-on"] { border: 1px solid rgba(99, 102, 241, 128); }
QLabel[class~="privacy-strip"] { border-radius: 10px; padding: 8px 12px; margin: 6px 16px 0 16px; }
QPushButton[class~="privacy-action"] { border-radius: 12px; padding: 8px 14px; font-weight: 600; }
QLabel[class~="engine-badge"] { border-radius: 6px; padding: 2px 6px; font-size: 9px; font-weight: 800; letter-spacing: 0.6px; }

/* The developer pages: tags, copy fields and code in monospace, the agents banner in indigo to
   violet with white on it in either theme, the platform chips and the app cards' edge. */
QLabel[class~="developer-tag"] { border-radius: 8px; padding: 2px 8px; }
QLabel[class~="developer-mono"], QLineEdit[class~="developer-mono"], QPlainTextEdit[class~="developer-mono"] { font-family: monospace; }
QPushButton[class~="developer-accent-button"][class~="tone-fill"] { border: none; border-radius: 8px; padding: 8px 14px; font-weight: 600; }
QFrame[class~="card"][class~="developer-app-off"] { border: 1px solid {divider}; }
QFrame[class~="developer-warning"] { border-radius: 10px; }
QFrame[class~="developer-banner"] { border-radius: 14px; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #6366F1, stop: 1 #8B5CF6); }
QFrame[class~="developer-banner"] QLabel { color: white; background: transparent; }
QPushButton[class~="developer-banner-docs"] { background: white; color: #4F46E5; border: none; border-radius: 8px; padding: 6px 12px; font-weight: 600; }
QPushButton[class~="developer-platform"] { border-radius: 16px; padding: 6px 12px; }
QLabel[class~="custom-mcp-category"] { font-weight: 600; }
QFrame[class~="card"][class~="custom-mcp-server"] { border: 1px solid {divider}; }
QFrame[class~="card"][class~="custom-mcp-server"][class~="custom-mcp-connected"] { border-color: rgba(16, 185, 129, 77); }
QLabel[class~="custom-mcp-result"] { font-family: monospace; border-radius: 8px; padding: 8px; }
QPushButton[class~="bot-action"][class~="tone-fill"] { border: none; border-radius: 12px; font-weight: 600; padding: 12px; }
QPushButton[class~="bot-action"][class~="tone-fill"]:disabled { color: white; }
QLabel[class~="bot-result"] { background: {surface}; border-radius: 10px; padding: 10px; }
QLabel[class~="bot-badge"] { border-radius: 8px; font-weight: 700; }

/* Integrations: the credential pages' header tinted with the service's colour. */
QFrame[class~="api-key-header"] { border-radius: 16px; }
QLabel[class~="api-key-badge"] { border-radius: 12px; }
QPushButton[class~="api-key-brand-button"][class~="tone-fill"] { border: none; border-radius: 12px; font-weight: 600; padding: 8px 16px; }

/* The bio link editor. */
QPushButton[class~="bio-publish"][class~="tone-fill"] { border: none; border-radius: 12px; font-weight: 700; font-size: 14px; }
QFrame[class~="bio-link-card"] { border: 1px solid transparent; border-radius: 14px; }
QLabel[class~="bio-grip"] { color: {text3}; font-size: 16px; border: none; }
QLabel[class~="bio-clicks"] { border-radius: 8px; padding: 3px 8px; font-size: 11px; border: none; }
QLabel[class~="bio-figure"] { font-weight: 700; }

/* The browser-authorised connectors: the connect button in the service's colour (white with
   black text for a black or white mark), the links they give back. */
QPushButton[class~="connector-connect"] { border-radius: 12px; font-weight: 600; padding: 8px 16px; }
QPushButton[class~="connector-connect"][class~="tone-fill"] { border: 1px solid {text12}; }
QPushButton[class~="connector-connect"][class~="connector-connect-plain"] { background: white; color: black; border: 1px solid {text12}; }
QPushButton[class~="connector-connect"][class~="connector-connect-plain"]:disabled { background: rgba(255, 255, 255, 153); }
QPushButton[class~="connector-link"] { text-decoration: underline; text-align: left; border: none; background: transparent; padding: 2px 0; }

/* Design tools: the provider cards, their buttons and the provider tabs. */
QFrame[class~="design-provider"] { border-radius: 16px; }
QPushButton[class~="design-card-button"] { border-radius: 10px; padding: 6px 14px; }
QPushButton[class~="design-card-button"][class~="tone-fill"] { border: none; font-weight: 600; }
QToolButton[class~="design-tab"] { background: transparent; color: {text}; border: 1px solid {text12}; border-radius: 16px; padding: 6px 14px; }
QToolButton[class~="design-tab"][class~="design-tab-on"] { font-weight: 700; }

/* The integrations hub: the empty notice's badge, the layout toggle (its tint is painted as it
   moves), the layout sheet's rows. */
QLabel[class~="hub-empty-badge"] { border-radius: 36px; }
QToolButton[class~="hub-layout-button"] { border: 1px solid transparent; border-radius: 8px; }
QToolButton[class~="hub-layout-button"]:checked { background: transparent; }
QPushButton[class~="hub-layout-option"] { text-align: left; border-radius: 14px; border: 1px solid {text10}; background: transparent; }
QPushButton[class~="hub-layout-option"][class~="hub-layout-option-on"] { border-color: {primary60}; background: {primary12}; }

/* The LinkedIn connected app: the profile preview in LinkedIn's colours, the status card, the steps. */
QFrame[class~="li-preview"] { background: {liCard}; border: 1px solid {liBorder}; border-radius: 14px; }
QFrame[class~="li-preview"] QLabel { background: transparent; border: none; }
QFrame[class~="li-preview"] QLabel[class~="li-app-badge"] { border-radius: 10px; background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 #E11D48, stop: 1 #9333EA); }
QLabel[class~="li-heading"] { color: {liTitle}; font-weight: 700; font-size: 16px; }
QFrame[class~="li-rule"] { background: {liBorder}; border: none; }
QLabel[class~="li-name"] { color: {liTitle}; font-weight: 700; }
QLabel[class~="li-line"] { color: {liTitle}; }
QLabel[class~="li-about"] { color: {liMuted}; font-size: 12px; }
QLabel[class~="li-note"] { color: {liMuted}; font-size: 11px; }
QFrame[class~="li-footer"] { background: {liFooter}; border: none; border-top: 1px solid {liBorder}; border-bottom-left-radius: 14px; border-bottom-right-radius: 14px; }
QLabel[class~="li-dot"] { border-radius: 4px; }
QLabel[class~="li-in-badge"] { border-radius: 8px; font-weight: 800; font-size: 17px; }
QLabel[class~="li-message"] { border-radius: 10px; padding: 10px 12px; font-size: 12px; }
QPushButton[class~="li-view"][class~="tone-fill"] { border: none; border-radius: 10px; padding: 9px 16px; font-weight: 600; }
QPushButton[class~="li-connect"][class~="tone-fill"] { border: none; border-radius: 12px; font-weight: 700; }
QLabel[class~="li-glyph"] { color: white; font-weight: 800; font-size: 15px; background: transparent; }
QFrame[class~="li-how"] { border: 1px solid {text8}; border-radius: 16px; }
QLabel[class~="li-step"] { border-radius: 14px; font-weight: 700; }

/* The video editors' bridge: the header in Resolve's red to indigo, the status chips, the
   Adobe panel card, the editors' badges. */
QFrame[class~="nle-header"] { border-radius: 16px; border: 1px solid rgba(225, 29, 72, 77);
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1, stop: 0 rgba(225, 29, 72, 38), stop: 1 rgba(99, 102, 241, 38)); }
QLabel[class~="nle-header-tile"] { background: {surface}; border-radius: 12px; border: none; }
QFrame[class~="nle-chip"] { border-radius: 14px; }
QFrame[class~="nle-chip"][class~="nle-chip-off"] { border: 1px solid rgba(107, 114, 128, 89); background: rgba(107, 114, 128, 20); }
QLabel[class~="nle-chip-dot"] { border-radius: 4px; border: none; }
QLabel[class~="nle-chip-label"] { font-size: 12px; font-weight: 600; border: none; background: transparent; }
QFrame[class~="nle-panel"] { border-radius: 16px; background: {card}; border: 1px solid {primary30}; }
QFrame[class~="nle-panel"][class~="nle-panel-installed"] { border: 1.5px solid rgba(16, 185, 129, 128); }
QLabel[class~="nle-panel-badge"] { border-radius: 8px; padding: 3px 8px; font-size: 11px; font-weight: 700; }
QPushButton[class~="nle-install"][class~="tone-fill"] { border: none; border-radius: 12px; font-weight: 600; padding: 10px 14px; }
QPushButton[class~="nle-install"][class~="tone-fill"]:disabled { color: white; }
QLabel[class~="nle-editor-badge"] { border-radius: 6px; padding: 2px 6px; font-size: 10pt; font-weight: 700; }

/* A social channel's page: white on the channel's own gradient in either theme, the section
   cards, the connect and disconnect buttons, the guide row. */
QFrame[class~="social-hero"] QLabel { background: transparent; color: white; }
QFrame[class~="social-hero"] QLabel[class~="social-hero-tile"] { background: rgba(255, 255, 255, 38); border-radius: 14px; }
QLabel[class~="social-hero-name"] { font-weight: 700; font-size: 18px; }
QFrame[class~="social-hero"] QLabel[class~="social-hero-badge"] { font-weight: 700; font-size: 11px; background: rgba(255, 255, 255, 51); border-radius: 6px; padding: 2px 8px; }
QFrame[class~="social-pill"] { background: rgba(0, 0, 0, 64); border-radius: 12px; }
QFrame[class~="social-pill"][class~="social-pill-live"] { background: rgba(255, 255, 255, 51); }
QFrame[class~="social-hero"] QLabel[class~="social-pill-dot"] { background: rgba(255, 255, 255, 128); border-radius: 4px; }
QFrame[class~="social-hero"] QLabel[class~="social-pill-dot"][class~="social-pill-live"] { background: #22C55E; }
QLabel[class~="social-pill-text"] { font-weight: 700; font-size: 12px; }
QFrame[class~="social-hero"] QLabel[class~="social-hero-about"] { color: rgba(255, 255, 255, 230); }
QFrame[class~="social-section"] { background: {surfaceHi40}; border: 1px solid {text8}; border-radius: 16px; }
QPushButton[class~="social-action"] { border-radius: 14px; font-weight: 700; }
QPushButton[class~="social-action"][class~="social-disconnect"] { color: #EF4444; background: rgba(239, 68, 68, 31); border: 1px solid rgba(239, 68, 68, 102); }
QPushButton[class~="social-action"][class~="social-connect"] { color: white; background: transparent; border: none; }
QLabel[class~="social-guide-title"] { color: {primary}; font-weight: 600; background: transparent; }
QLabel[class~="social-guide-link"] { color: {text3}; font-size: 11px; background: transparent; }
)QSS";
