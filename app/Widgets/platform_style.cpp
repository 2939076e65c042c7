/*
 * Gives social platform ids their label, icon and colour by a linear search in two constant
 * tables. The tables are separate and do not hold the same ids: "reddit" has a look but is its own
 * label, while "threads" has a label but gets the globe and the default colour.
 */
#include "Widgets/platform_style.h"

using namespace Qt::StringLiterals;

namespace {

struct PlatformLook {
    const char16_t *id;
    AppIcon icon;
    QRgb color;
};

// Colours are written as 0xAARRGGBB and read with fromRgba, which keeps the alpha, so the leading
// FF is what makes them opaque.
constexpr PlatformLook kPlatforms[] = {
    {u"linkedin", AppIcon::briefcase, 0xFF0A9ED6},
    {u"instagram", AppIcon::camera, 0xFFE040FB},
    {u"youtube", AppIcon::playScreen, 0xFFFF4B4B},
    {u"twitter", AppIcon::hashTag, 0xFF1D1D1D},
    {u"reddit", AppIcon::forum, 0xFFFF4500},
    {u"tiktok", AppIcon::musicNote, 0xFF06D6A0},
    {u"facebook", AppIcon::thumbUp, 0xFF1877F2},
};

struct PlatformName {
    const char16_t *id;
    const char16_t *label;
};

constexpr PlatformName kLabels[] = {
    {u"linkedin", u"LinkedIn"}, {u"instagram", u"Instagram"}, {u"facebook", u"Facebook"},
    {u"threads", u"Threads"},   {u"x", u"X (Twitter)"},       {u"twitter", u"X (Twitter)"},
    {u"youtube", u"YouTube"},   {u"tiktok", u"TikTok"},       {u"pinterest", u"Pinterest"},
};

// The id is compared exactly: any other id, "x" among them, is drawn as a globe.
const PlatformLook *find(const QString &id)
{
    // Returns a pointer into the constant table, which the caller does not own, or null for an id
    // without a look.
    for (const auto &look : kPlatforms) {
        if (id == QStringView(look.id))
            return &look;
    }
    return nullptr;
}

} // namespace

namespace Widgets {

QString platformLabel(const QString &platformId)
{
    for (const auto &name : kLabels) {
        if (platformId == QStringView(name.id))
            return QString::fromUtf16(name.label);
    }
    return platformId;
}

AppIcon platformIcon(const QString &platformId)
{
    const PlatformLook *look = find(platformId);
    return look ? look->icon : AppIcon::globe;
}

QColor platformColor(const QString &platformId)
{
    const PlatformLook *look = find(platformId);
    return QColor::fromRgba(look ? look->color : 0xFF6C63FF);
}

} // namespace Widgets
