/*
 * Keeps one constant table that pairs each accent token with its name and colour, and answers
 * lookups from it. A token's numeric value is its row number, so the colour and name functions
 * share one bounds-checked lookup, and a new accent has to go in at the same place in the enum and
 * in the table. The token list is copied out of the same table on the first call and keeps its
 * order. The widget overload only turns a token into its name and hands that on.
 */
#include "Theme/accent_tokens.h"

#include "Theme/style.h"

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

struct Accent {
    AccentToken token;
    const char *name;
    // Written as 0xRRGGBB without an alpha byte; QColor::fromRgb ignores the alpha and makes the
    // colour opaque.
    QRgb rgb;
};

// In the order of the enum: a token is its index.
constexpr Accent kAccents[] = {
    {AccentToken::violet, "violet", 0x7C5CFC},
    {AccentToken::mint, "mint", 0x06D6A0},
    {AccentToken::amber, "amber", 0xF59E0B},
    {AccentToken::sky, "sky", 0x0A9ED6},
    {AccentToken::magenta, "magenta", 0xE040FB},
    {AccentToken::coral, "coral", 0xFF4B4B},
    {AccentToken::lavender, "lavender", 0xA78BFA},
    {AccentToken::sun, "sun", 0xFBBF24},
    {AccentToken::periwinkle, "periwinkle", 0x5C6BFC},
    {AccentToken::lime, "lime", 0x01F329},
    {AccentToken::purple, "purple", 0x8B5CF6},
    {AccentToken::royalViolet, "royalViolet", 0x7C4DFF},
    {AccentToken::emerald, "emerald", 0x10B981},
    {AccentToken::cyan, "cyan", 0x06B6D4},
    {AccentToken::indigo, "indigo", 0x6366F1},
    {AccentToken::pink, "pink", 0xEC4899},
    {AccentToken::rose, "rose", 0xF43F5E},
    {AccentToken::orange, "orange", 0xF97316},
    {AccentToken::deepAmber, "deepAmber", 0xD97706},
    {AccentToken::blue, "blue", 0x3B82F6},
    {AccentToken::teal, "teal", 0x14B8A6},
    {AccentToken::orchid, "orchid", 0xBE3DDC},
    {AccentToken::deepIndigo, "deepIndigo", 0x4F46E5},
    {AccentToken::liveGreen, "liveGreen", 0x22C55E},
    {AccentToken::lilac, "lilac", 0x9D7BFF},
    {AccentToken::aqua, "aqua", 0x00F2FE},
    {AccentToken::hotPink, "hotPink", 0xFF007F},
    {AccentToken::slate, "slate", 0x94A3B8},
    {AccentToken::grey, "grey", 0x8A8AA0},
    {AccentToken::neutral, "neutral", 0x6B7280},
    {AccentToken::linkedIn, "linkedIn", 0x0A66C2},
    {AccentToken::reddit, "reddit", 0xFF4500},
    {AccentToken::youtube, "youtube", 0xFF0000},
    {AccentToken::whatsApp, "whatsApp", 0x25D366},
    {AccentToken::zapier, "zapier", 0xFF4F00},
    {AccentToken::google, "google", 0x4285F4},
    {AccentToken::telegram, "telegram", 0x0088CC},
    {AccentToken::canva, "canva", 0x00C4CC},
    {AccentToken::figma, "figma", 0xA259FF},
    {AccentToken::adobe, "adobe", 0xFA0F00},
    {AccentToken::apify, "apify", 0x00C6FF},
    {AccentToken::semrush, "semrush", 0xFF642D},
    {AccentToken::sheets, "sheets", 0x0F9D58},
    {AccentToken::resolve, "resolve", 0xE11D48},
    {AccentToken::calendly, "calendly", 0x006BFF},
    {AccentToken::premiere, "premiere", 0x818CF8},
    {AccentToken::finalCut, "finalCut", 0x22D3EE},
    {AccentToken::instagram, "instagram", 0xE4405F},
    {AccentToken::x, "x", 0x1DA1F2},
    {AccentToken::tiktok, "tiktok", 0xFE2C55},
    {AccentToken::destructive, "destructive", 0xEF4444},
};

const Accent &accentOf(AccentToken token)
{
    // A value outside the table falls back to the first row, violet. A negative value becomes a
    // huge unsigned index, so the one comparison covers both ends.
    const auto index = std::size_t(token);
    return index < std::size(kAccents) ? kAccents[index] : kAccents[0];
}

} // namespace

QColor accentColor(AccentToken token)
{
    return QColor::fromRgb(accentOf(token).rgb);
}

QString accentName(AccentToken token)
{
    return QString::fromLatin1(accentOf(token).name);
}

const QList<AccentToken> &allAccents()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<AccentToken> all = [] {
        QList<AccentToken> tokens;
        for (const Accent &accent : kAccents)
            tokens.append(accent.token);
        return tokens;
    }();
    return all;
}

namespace style {

void setTone(QWidget *widget, AccentToken token)
{
    // The name is a QString, which does not convert to the scoped enum, so this reaches the string
    // overload and not this function again.
    setTone(widget, accentName(token));
}

} // namespace style
