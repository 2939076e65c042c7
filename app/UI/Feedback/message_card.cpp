/*
 * Derives the look of a message card from its tone and the active theme. The functions keep no
 * state, so a caller passes the same tone to ink, glyph and paint to get parts that match.
 */
#include "UI/Feedback/message_card.h"

#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "UI/icons.h"

#include <QPainter>

namespace message_card {

// A host 400 wide gives 368; from 632 up the card stays at 600.
int widthIn(int hostWidth)
{
    return qMin(hostWidth - 2 * kMargin, kMaxWidth);
}

QColor ink(Tone tone, const QColor &plainAccent)
{
    return tone == Tone::plain ? plainAccent : AppThemeContext::colors().textOnPrimary;
}

AppIcon glyph(Tone tone, AppIcon icon)
{
    if (tone == Tone::plain)
        return icon;
    switch (icon) {
    case AppIcon::checkCircle: return AppIcon::check;
    case AppIcon::errorCircle: return AppIcon::errorOutline;
    case AppIcon::infoCircle: return AppIcon::infoOutline;
    default: return icon;
    }
}

void paint(QPainter &painter, const QRectF &card, Tone tone)
{
    const AppColors c = AppThemeContext::colors();
    const QColor fill = tone == Tone::success ? c.success : tone == Tone::error ? c.error : c.card;
    // A coloured card is bordered in its own fill, so no outline shows on it.
    const QColor border = tone == Tone::plain ? c.cardBorder : fill;
    shadow_painter::paintCard(painter, card, kRadius, AppElevation::level1(c.brightness), fill, border);
}

} // namespace message_card
