#include "Theme/Sheets/feature_rules.h"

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
QPushButton[class~="broll-saved"] { background: {card}; border: 1px solid {border}; border-radius: 12px; }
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

QFrame[class~="shorts-saved"] { border: 1px solid {success}; border-radius: 12px; }
QLabel[class~="shorts-step-number"] { background: {primary}; color: white; border-radius: 11px; font-size: 11px; font-weight: 700; }
)QSS";
