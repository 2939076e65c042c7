#pragma once

#include <QColor>

// Accents that tell neighbouring entries apart (the palette's commands, the settings tiles, the
// developer page's clients, scopes and fields) and the brand colours of outside platforms. An
// entry tints its own tile with its accent, so one value serves both themes.
enum class AccentToken {
    // Tones that only tell entries apart.
    violet, mint, amber, sky, magenta, coral, lavender, sun, periwinkle, lime, purple, royalViolet,
    emerald, cyan, indigo, pink, rose, orange, deepAmber, blue, teal,
    // Quiet entries: settings, legal.
    slate, grey,
    // Outside platforms in their own colours.
    linkedIn, reddit, youtube, whatsApp, zapier, google,
    instagram, x, tiktok,
    // What cannot be undone.
    destructive,
};

QColor accentColor(AccentToken token);
