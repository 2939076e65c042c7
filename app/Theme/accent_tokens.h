#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

// Accents that tell neighbouring entries apart (the palette's commands, the settings tiles, the
// developer page's clients, scopes and fields) and the brand colours of outside platforms. An
// entry tints its own tile with its accent, so one value serves both themes.
enum class AccentToken {
    // Tones that only tell entries apart.
    violet, mint, amber, sky, magenta, coral, lavender, sun, periwinkle, lime, purple, royalViolet,
    emerald, cyan, indigo, pink, rose, orange, deepAmber, blue, teal, orchid, deepIndigo, liveGreen, lilac, aqua, hotPink,
    // Quiet entries: settings, legal.
    slate, grey, neutral,
    // Outside platforms in their own colours.
    linkedIn, reddit, youtube, whatsApp, zapier, google, telegram, canva, figma, adobe, apify, semrush,
    sheets, resolve, calendly, premiere, finalCut, instagram, x, tiktok,
    // What cannot be undone.
    destructive,
};

QColor accentColor(AccentToken token);
// The token's name in the theme's tone rules ("indigo", "linkedIn").
QString accentName(AccentToken token);
const QList<AccentToken> &allAccents();

namespace style {

// The accent as the widget's tone (style::setTone).
void setTone(QWidget *widget, AccentToken token);

} // namespace style
