/*
 * Supplies fixed brand colours as text; the swatch list is built on the first call and then shared
 * by reference, and its first entry equals the workspace default.
 */
#include "Theme/brand_colors.h"

using namespace Qt::StringLiterals;

QString brand_colors::workspaceDefault()
{
    return u"#7C5CFC"_s;
}

QString brand_colors::motionDefault()
{
    return u"#5B4CFF"_s;
}

const QStringList &brand_colors::swatches()
{
    static const QStringList colours = {
        u"#7C5CFC"_s, u"#6366F1"_s, u"#3B82F6"_s, u"#06B6D4"_s, u"#14B8A6"_s,
        u"#22C55E"_s, u"#F59E0B"_s, u"#F97316"_s, u"#F43F5E"_s, u"#EC4899"_s,
    };
    return colours;
}

QString brand_colors::captionAccentFrom()
{
    return u"#FF5B79"_s;
}

QString brand_colors::captionAccentTo()
{
    return u"#BE3DDC"_s;
}
