#include "Theme/accent_tokens.h"

QColor accentColor(AccentToken token)
{
    switch (token) {
    case AccentToken::violet: return QColor::fromRgb(0x7C5CFC);
    case AccentToken::mint: return QColor::fromRgb(0x06D6A0);
    case AccentToken::amber: return QColor::fromRgb(0xF59E0B);
    case AccentToken::sky: return QColor::fromRgb(0x0A9ED6);
    case AccentToken::magenta: return QColor::fromRgb(0xE040FB);
    case AccentToken::coral: return QColor::fromRgb(0xFF4B4B);
    case AccentToken::lavender: return QColor::fromRgb(0xA78BFA);
    case AccentToken::sun: return QColor::fromRgb(0xFBBF24);
    case AccentToken::periwinkle: return QColor::fromRgb(0x5C6BFC);
    case AccentToken::lime: return QColor::fromRgb(0x01F329);
    case AccentToken::purple: return QColor::fromRgb(0x8B5CF6);
    case AccentToken::royalViolet: return QColor::fromRgb(0x7C4DFF);
    case AccentToken::emerald: return QColor::fromRgb(0x10B981);
    case AccentToken::cyan: return QColor::fromRgb(0x06B6D4);
    case AccentToken::indigo: return QColor::fromRgb(0x6366F1);
    case AccentToken::pink: return QColor::fromRgb(0xEC4899);
    case AccentToken::rose: return QColor::fromRgb(0xF43F5E);
    case AccentToken::orange: return QColor::fromRgb(0xF97316);
    case AccentToken::deepAmber: return QColor::fromRgb(0xD97706);
    case AccentToken::blue: return QColor::fromRgb(0x3B82F6);
    case AccentToken::teal: return QColor::fromRgb(0x14B8A6);
    case AccentToken::slate: return QColor::fromRgb(0x94A3B8);
    case AccentToken::grey: return QColor::fromRgb(0x8A8AA0);
    case AccentToken::linkedIn: return QColor::fromRgb(0x0A66C2);
    case AccentToken::reddit: return QColor::fromRgb(0xFF4500);
    case AccentToken::youtube: return QColor::fromRgb(0xFF0000);
    case AccentToken::whatsApp: return QColor::fromRgb(0x25D366);
    case AccentToken::zapier: return QColor::fromRgb(0xFF4F00);
    case AccentToken::google: return QColor::fromRgb(0x4285F4);
    case AccentToken::instagram: return QColor::fromRgb(0xE4405F);
    case AccentToken::x: return QColor::fromRgb(0x1DA1F2);
    case AccentToken::tiktok: return QColor::fromRgb(0xFE2C55);
    case AccentToken::destructive: return QColor::fromRgb(0xEF4444);
    }
    return QColor::fromRgb(0x7C5CFC);
}
