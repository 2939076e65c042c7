/*
 * Supplies the style sheet text for the video screens: preview, render queue, shorts, prompter,
 * editor, product, scene, storyboard, brief and remake widgets. The base look comes from a word in
 * the widget's "class" property, and "tone-" words recolour it. States come from Qt's own :hover,
 * :checked, :focus or from dynamic properties compared with "true", such as "playing" or
 * "selected". Qt does not restyle a widget just because such a property changes, so the widget has
 * to be polished again after the change. Placeholders like {primary} must become real values
 * before Qt reads the text.
 */
#include "Theme/Sheets/feature_rules.h"

// Order decides between rules of equal weight. A "scene-card" that is both regenerating and
// playing gets the 3px border, because that rule is later. A "shorts-platform" tile that is
// checked and focused keeps the {primary30} fill from :checked but takes the dashed {primary}
// border, as two states outweigh one. Each "pool-pill" tone has its own hover rule, since its
// plain background ties with the general hover and, being later, would hide it. Tones count only
// where paired: "pool-tile" has no violet rule, so it stays {primary}. In the brief, card and
// radio label each need their own "selected" property.
const char *const feature_rules::video = R"QSS(
QFrame[class~="video-preview-frame"] { background: black; border-radius: 12px; }
QLabel[class~="video-preview-notice"] { color: white; }

QLabel[class~="ghost-badge"] { border-radius: 10px; padding: 3px 10px; font-weight: 600; }
QLabel[class~="ghost-badge"][class~="ghost-teal"] { color: #14B8A6; background: rgba(20, 184, 166, 0.14); border: 1px solid #14B8A6; }
QLabel[class~="ghost-badge"][class~="ghost-cyan"] { color: #06B6D4; background: rgba(6, 182, 212, 0.14); border: 1px solid #06B6D4; }
QLabel[class~="ghost-badge"][class~="ghost-amber"] { color: #F59E0B; background: rgba(245, 158, 11, 0.14); border: 1px solid #F59E0B; }
QFrame[class~="ghost-module-icon"] { background: {hover}; border-radius: 8px; }
QFrame[class~="ghost-module-icon"][on="true"] { background: {primary15}; }

QPushButton[class~="broll-choice"] { background: {surface}; border: 1px solid {border}; border-radius: 10px; color: {text2}; }
QPushButton[class~="broll-choice"][selected="true"] { background: {primary16}; border: 1px solid {primary}; color: {text}; font-weight: 700; }
/* The button sheet's padding and min-width would shrink the fixed-size card to its label. */
QPushButton[class~="broll-saved"] { background: {card}; border: 1px solid {border}; border-radius: 12px; padding: 0px; min-width: 218px; max-width: 218px; }
QLabel[class~="broll-narration"] { font-style: italic; }
QPushButton[class~="broll-saved"][highlighted="true"] { background: {primary15}; border: 1px solid {primary}; }

QLabel[class~="queue-dot"] { border-radius: 4px; background: {primary}; }
QLabel[class~="queue-dot"][class~="tone-success"] { background: {success}; }
QLabel[class~="queue-dot"][class~="tone-warning"] { background: {warning}; }
QFrame[class~="queue-job"][class~="tone-primary"] { border: 1px solid {primary35}; }
QFrame[class~="queue-job"][class~="tone-success"] { border: 1px solid {success}; }
QProgressBar[class~="queue-bar"]::chunk { background: {primary}; border-radius: 3px; }
QProgressBar[class~="queue-bar"][class~="tone-success"]::chunk { background: {success}; }
QProgressBar[class~="queue-bar"][class~="tone-warning"]::chunk { background: {warning}; }
QProgressBar[class~="queue-bar"][class~="tone-error"]::chunk { background: {error}; }

QToolButton[class~="shorts-platform"] { background: {surface}; border: 1px solid {border}; border-radius: 12px; color: {text2}; font-weight: 500; padding: 6px; }
QToolButton[class~="shorts-platform"]:hover { border-color: {borderHover}; }
QToolButton[class~="shorts-platform"]:checked { background: {primary30}; border: 2px solid {primary}; color: {text}; font-weight: 700; }
/* The keyboard's ring is dashed, so a focused tile never passes for the chosen one. */
QToolButton[class~="shorts-platform"]:focus { border: 2px dashed {text2}; }
QToolButton[class~="shorts-platform"]:checked:focus { border: 2px dashed {primary}; }
QFrame[class~="voice-card"] { background: {card}; border: 1px solid {border}; border-radius: 14px; }
QFrame[class~="voice-card"][selected="true"] { background: {primary12}; border: 2px solid {primary}; }
QToolButton[class~="voice-preview"] { border-radius: 16px; background: transparent; border: none; }
QToolButton[class~="voice-preview"][previewing="true"] { background: {primary12}; }
QFrame[class~="voice-download"] { background: {success12}; border-radius: 12px; }

QFrame[class~="shorts-saved"] { border: 1px solid {success}; border-radius: 12px; }
QLabel[class~="shorts-step-number"] { background: {primary}; color: white; border-radius: 11px; font-size: 11px; font-weight: 700; }

QToolButton[class~="prompter-control"] { color: rgba(255, 255, 255, 178); background: transparent; border: none; border-radius: 10px; padding: 6px; font-weight: 700; font-size: 15px; }
QToolButton[class~="prompter-control"]:hover { background: rgba(255, 255, 255, 30); }
QFrame[class~="prompter-bar"] { background: rgba(0, 0, 0, 165); border: 1px solid rgba(255, 255, 255, 25); border-radius: 16px; }
QLabel[class~="prompter-speed"] { color: white; font-weight: 700; font-size: 16px; background: transparent; border: none; }
QFrame[class~="prompter-divider"] { background: rgba(255, 255, 255, 60); border: none; }
QPushButton[class~="prompter-play"] { color: white; background: {primary}; border: none; border-radius: 12px; padding: 8px 18px; font-weight: 700; }
QPushButton[class~="prompter-play"][playing="true"] { background: {error}; }

QPushButton[class~="text"][copied="true"] { color: {success}; }

QToolButton[class~="director-send"] { color: white; border-radius: 8px; font-weight: 700; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {primary}, stop:1 {secondary}); }
QLabel[class~="director-bubble"] { background: {card}; color: {text2}; border: 1px solid {border}; border-radius: 12px; padding: 8px 10px; }
QLabel[class~="director-bubble"][class~="director-user"] { background: {primary16}; color: {text}; border: none; }
QLabel[class~="director-log"] { background: rgba(16, 185, 129, 0.12); color: {success}; border: 1px solid rgba(16, 185, 129, 0.35); border-radius: 8px; padding: 6px 8px; font-size: 11px; }
QToolButton[class~="timeline-play"] { background: {primary}; color: white; border-radius: 18px; font-size: 14px; }
QToolButton[class~="timeline-snap"] { color: {text3}; font-size: 16px; }
QToolButton[class~="timeline-snap"][on="true"] { color: {primary}; }
QPushButton[class~="preview-safe-zones"] { color: rgba(255, 255, 255, 0.7); border: 1px solid rgba(255, 255, 255, 0.25); background: rgba(0, 0, 0, 0.55); border-radius: 8px; padding: 5px 10px; }
QPushButton[class~="preview-safe-zones"][on="true"] { color: #22D3EE; border: 1px solid #22D3EE; background: rgba(34, 211, 238, 0.12); }

QPushButton[class~="pool-pill"] { border: none; border-radius: 8px; padding: 5px 6px; font-size: 11px; font-weight: 600; color: {primary}; background: {primary12}; }
QPushButton[class~="pool-pill"]:hover { background: {primary16}; }
QPushButton[class~="pool-pill"][class~="tone-cyan"] { color: #22D3EE; background: rgba(34, 211, 238, 0.12); }
QPushButton[class~="pool-pill"][class~="tone-cyan"]:hover { background: rgba(34, 211, 238, 0.22); }
QPushButton[class~="pool-pill"][class~="tone-green"] { color: #10B981; background: rgba(16, 185, 129, 0.12); }
QPushButton[class~="pool-pill"][class~="tone-green"]:hover { background: rgba(16, 185, 129, 0.22); }
QPushButton[class~="pool-pill"][class~="tone-violet"] { color: #8B5CF6; background: rgba(139, 92, 246, 0.12); }
QPushButton[class~="pool-pill"][class~="tone-violet"]:hover { background: rgba(139, 92, 246, 0.22); }
QLabel[class~="pool-tile"] { border-radius: 8px; font-size: 16px; color: {primary}; background: {primary15}; }
QLabel[class~="pool-tile"][class~="tone-cyan"] { color: #22D3EE; background: rgba(34, 211, 238, 0.15); }
QLabel[class~="pool-tile"][class~="tone-green"] { color: #10B981; background: rgba(16, 185, 129, 0.15); }
QLabel[class~="nle-badge"] { color: white; background: #7C5CFC; border-radius: 5px; padding: 2px 6px; font-size: 10px; font-weight: 700; }
QToolButton[class~="nle-side-button"] { color: {text2}; font-size: 16px; }
QToolButton[class~="nle-side-button"][shownColumn="true"] { color: {primary}; }
QPlainTextEdit[class~="nle-code"] { background: #0B0F19; color: #E2E8F0; border-radius: 8px; }

QLabel[class~="product-photo"] { background: {surface}; border-radius: 12px; }
QLabel[class~="product-brand-pill"] { background: {primary15}; border-radius: 8px; padding: 2px 8px; }
QFrame[class~="product-caption-box"] { background: #000000; border: 1px solid rgba(255, 255, 255, 40); border-radius: 8px; }
QLabel[class~="product-caption-text"] { color: #ffffff; font-weight: 900; background: transparent; border: none; }
QFrame[class~="product-pill"], QLabel[class~="product-pill"] { background: {surface}; border: 1px solid {border}; border-radius: 10px; }
QLabel[class~="product-pill"] { padding: 2px 8px; }
QLabel[class~="product-scene-pill"] { background: {primary15}; border-radius: 8px; padding: 2px 8px; }
QFrame[class~="product-visual-box"] { background: {surface}; border: 1px solid {border}; border-radius: 10px; }
QLabel[class~="product-visual"] { font-style: italic; }

QLabel[class~="scene-pill"] { border-radius: 8px; padding: 2px 8px; font-weight: 700; color: {primary}; background: {primary15}; }
QLabel[class~="scene-pill"][class~="tone-muted"] { color: {text2}; background: {pressed}; }
QLabel[class~="scene-caption"] { color: white; font-weight: 800; background: rgba(0, 0, 0, 170); border-radius: 8px; padding: 6px 8px; }
QLabel[class~="scene-transition"] { color: white; font-size: 11px; font-weight: 700; background: rgba(0, 0, 0, 150); border-radius: 8px; padding: 3px 8px; }
QWidget[class~="scene-busy-cover"] { background: rgba(0, 0, 0, 175); border-radius: 12px; }
QLabel[class~="scene-busy-text"] { color: white; font-weight: 700; background: transparent; }
QFrame[class~="scene-card"] { background: {card}; border: 1px solid {border}; border-radius: 18px; }
QFrame[class~="scene-card"][regenerating="true"] { border: 2px solid {primary}; }
QFrame[class~="scene-card"][playing="true"] { border: 3px solid {primary}; }
QProgressBar[class~="scene-progress"] { background: {divider}; border: none; border-radius: 2px; }
QProgressBar[class~="scene-progress"]::chunk { background: {primary}; border-radius: 2px; }

QLabel[class~="storyboard-chip"] { color: {primary}; background: {primary15}; border-radius: 8px; padding: 3px 8px; font-weight: 700; }
QFrame[class~="storyboard-busy-circle"] { background: {primary15}; border-radius: 36px; }
QFrame[class~="storyboard-toolbar"] { background: {surface}; border: none; border-bottom: 1px solid {divider}; }
QFrame[class~="storyboard-action-bar"] { background: {card}; border: none; border-top: 1px solid {divider}; }
QPushButton[class~="storyboard-play"] { background: {primary}; color: white; border: none; border-radius: 10px; padding: 0 16px; font-weight: 700; }
QPushButton[class~="storyboard-play"][playing="true"] { background: {error}; }

QPushButton[class~="brief-segment"] { background: transparent; color: {text2}; border: none; padding: 0 4px; font-size: 12px; border-radius: 10px; }
QPushButton[class~="brief-segment"][selected="true"] { background: {primary}; color: white; font-weight: 700; }
QFrame[class~="brief-badge"] { background: {primary15}; border-radius: 24px; }
QPushButton[class~="brief-framework"] { background: {surface}; border: 1px solid {border}; border-radius: 14px; text-align: left; }
QLabel[class~="brief-radio"] { background: transparent; border: none; font-size: 20px; color: {text3}; }
QFrame[class~="brief-circle"][class~="tone-violet"] { background: rgba(99, 31, 254, 0.15); border-radius: 20px; border: none; }
QPushButton[class~="brief-framework"][class~="tone-violet"][selected="true"] { background: rgba(99, 31, 254, 0.10); border: 1.5px solid #631FFE; }
QLabel[class~="brief-radio"][class~="tone-violet"][selected="true"] { color: #631FFE; }
QFrame[class~="brief-circle"][class~="tone-cyan"] { background: rgba(6, 182, 212, 0.15); border-radius: 20px; border: none; }
QPushButton[class~="brief-framework"][class~="tone-cyan"][selected="true"] { background: rgba(6, 182, 212, 0.10); border: 1.5px solid #06B6D4; }
QLabel[class~="brief-radio"][class~="tone-cyan"][selected="true"] { color: #06B6D4; }
QFrame[class~="brief-circle"][class~="tone-orange"] { background: rgba(249, 115, 22, 0.15); border-radius: 20px; border: none; }
QPushButton[class~="brief-framework"][class~="tone-orange"][selected="true"] { background: rgba(249, 115, 22, 0.10); border: 1.5px solid #F97316; }
QLabel[class~="brief-radio"][class~="tone-orange"][selected="true"] { color: #F97316; }
QFrame[class~="brief-circle"][class~="tone-green"] { background: rgba(76, 175, 125, 0.15); border-radius: 20px; border: none; }
QPushButton[class~="brief-framework"][class~="tone-green"][selected="true"] { background: rgba(76, 175, 125, 0.10); border: 1.5px solid #4CAF7D; }
QLabel[class~="brief-radio"][class~="tone-green"][selected="true"] { color: #4CAF7D; }

QPushButton[class~="remake-type-card"] { background: {surface}; border: 1px solid {border}; border-radius: 14px; text-align: left; padding: 0; min-height: 88px; max-height: 88px; }
QPushButton[class~="remake-type-card"]:hover { border-color: {primary}; }
QPushButton[class~="remake-type-card"]:checked { background: {primary12}; border: 1.5px solid {primary}; }
QLabel[class~="remake-header-tile"] { border-radius: 14px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 {primary}, stop:1 {secondary}); }
)QSS";
