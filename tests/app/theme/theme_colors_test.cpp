/*
 * Checks the theme's colour values without a window or stored settings: the two base sets, the
 * preset list, the sets derived from a preset plus custom colours, the colour arithmetic, and
 * copying a set with changes. Expected values stand in tables as hex text, and the tests walk them
 * row by row. The preset table is used twice, against the list the controller publishes and
 * against the sets derived from each id, so the two cannot drift apart unseen. The tests share
 * nothing but constant tables, so their order does not matter.
 */
#include "Theme/app_colors.h"
#include "Theme/theme_controller.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using color_math::fromArgb;
using color_math::hexText;

namespace {

// Opaque colours come out as six digits and translucent ones as eight with the alpha first, such
// as #CC0B0C0E, so comparing the texts compares the alpha as well.
QString hex(const QColor &c) { return hexText(c); }

// The two base colour sets, role by role.
struct BaseRow { const char *role; QColor AppColors::*field; const char *dark; const char *light; };
// Each row holds a pointer to a member, so one loop can read the same role from both sets. A role
// is checked here only if it has a row, so a new role needs one too.
const BaseRow kBaseRows[] = {
    {"background", &AppColors::background, "#0B0C0E", "#F8F9FA"},
    {"surface", &AppColors::surface, "#13151A", "#FFFFFF"},
    {"surfaceElevated", &AppColors::surfaceElevated, "#1B1E26", "#FFFFFF"},
    {"card", &AppColors::card, "#171920", "#FFFFFF"},
    {"cardBorder", &AppColors::cardBorder, "#232631", "#E5E7EB"},
    {"backgroundGlass", &AppColors::backgroundGlass, "#CC0B0C0E", "#F2FFFFFF"},
    {"primary", &AppColors::primary, "#F43F5E", "#E11D48"},
    {"primaryDark", &AppColors::primaryDark, "#E11D48", "#BE123C"},
    {"secondary", &AppColors::secondary, "#BE3DDC", "#A21CAF"},
    {"accent", &AppColors::accent, "#FF5B79", "#E11D48"},
    {"accentGradientEnd", &AppColors::accentGradientEnd, "#BE3DDC", "#A21CAF"},
    {"textPrimary", &AppColors::textPrimary, "#F1F3F7", "#0F172A"},
    {"textSecondary", &AppColors::textSecondary, "#949DAF", "#475569"},
    {"textTertiary", &AppColors::textTertiary, "#94A3B8", "#475569"},
    {"textOnPrimary", &AppColors::textOnPrimary, "#FFFFFF", "#FFFFFF"},
    {"success", &AppColors::success, "#10B981", "#059669"},
    {"warning", &AppColors::warning, "#F59E0B", "#D97706"},
    {"error", &AppColors::error, "#EF4444", "#DC2626"},
    {"info", &AppColors::info, "#F43F5E", "#E11D48"},
    {"divider", &AppColors::divider, "#1F222C", "#E5E7EB"},
    {"skeletonBase", &AppColors::skeletonBase, "#171920", "#F1F3F5"},
    {"skeletonHighlight", &AppColors::skeletonHighlight, "#232631", "#F8F9FA"},
    {"shadow", &AppColors::shadow, "#B3000000", "#66000000"},
};

TEST(AppColorsBase, RolesOfBothBases)
{
    for (const auto &row : kBaseRows) {
        // The role goes into the failure message, since two hex texts alone would not tell which
        // row failed.
        EXPECT_EQ(hex(AppColors::darkBase().*(row.field)), QLatin1String(row.dark)) << row.role;
        EXPECT_EQ(hex(AppColors::lightBase().*(row.field)), QLatin1String(row.light)) << row.role;
    }
    EXPECT_TRUE(AppColors::darkBase().isDark());
    EXPECT_FALSE(AppColors::lightBase().isDark());
}

// Each preset: what it puts into the dark set, and the primary of the light set.
struct PresetRow { const char *id; const char *name; const char *primary; const char *secondary; const char *background; const char *surface; const char *border; };
// The rows stand in the order in which the controller lists its presets, because the test below
// pairs the two by index. The surface column is expected in two dark roles, surface and card.
const PresetRow kPresets[] = {
    {"studio", "Vantrel AI", "#F43F5E", "#BE3DDC", "#0B0C0E", "#171920", "#232631"},
    {"obsidian", "Obsidian", "#E2E8F0", "#94A3B8", "#08090A", "#121316", "#1F2126"},
    {"slate", "Cool Slate", "#60A5FA", "#93C5FD", "#0B0F14", "#121820", "#1E2836"},
    {"cyberpunk", "Midnight Electric", "#3B82F6", "#60A5FA", "#090D16", "#101726", "#1C283F"},
    {"emerald", "Emerald", "#10B981", "#34D399", "#070E0B", "#101B15", "#1D3026"},
    {"amber", "Amber", "#D97706", "#F59E0B", "#0E0C09", "#181510", "#2C251C"},
    {"rose", "Rose", "#E11D48", "#FB7185", "#0E080A", "#1A1014", "#331F27"},
    {"minimal", "Monochrome", "#CBD5E1", "#94A3B8", "#0A0A0B", "#141416", "#242428"},
};

TEST(ThemePresets, ListInOrderWithTheirColours)
{
    const auto &presets = ThemeController::presets();
    // This has to be fatal: the loop uses one index for both lists, and a longer preset list would
    // read past the end of the table.
    ASSERT_EQ(presets.size(), std::size(kPresets));
    for (size_t i = 0; i < presets.size(); ++i) {
        const auto &p = presets[i];
        const auto &row = kPresets[i];
        EXPECT_EQ(p.id, QLatin1String(row.id));
        EXPECT_EQ(p.name, QString::fromUtf8(row.name));
        // The description only has to exist, so its wording can change without touching the table.
        EXPECT_FALSE(p.description.isEmpty()) << row.id;
        EXPECT_EQ(hex(p.primary), QLatin1String(row.primary)) << row.id;
        EXPECT_EQ(hex(p.secondary), QLatin1String(row.secondary)) << row.id;
        EXPECT_EQ(hex(p.background), QLatin1String(row.background)) << row.id;
        EXPECT_EQ(hex(p.surface), QLatin1String(row.surface)) << row.id;
        EXPECT_EQ(hex(p.border), QLatin1String(row.border)) << row.id;
    }
}

TEST(ThemeDerivation, DarkSetOfEveryPreset)
{
    for (const auto &row : kPresets) {
        // Both custom colours are absent, so the preset's own colours show through.
        const AppColors dark = theme_derivation::darkColors(QLatin1String(row.id), std::nullopt, std::nullopt);
        const QString id = QLatin1String(row.id);
        EXPECT_EQ(hex(dark.background), QLatin1String(row.background)) << row.id;
        EXPECT_EQ(hex(dark.surface), QLatin1String(row.surface)) << row.id;
        // A preset has one surface for two roles, although the dark base keeps them apart: #13151A
        // for the surface, #171920 for the card.
        EXPECT_EQ(hex(dark.card), QLatin1String(row.surface)) << row.id;
        EXPECT_EQ(hex(dark.cardBorder), QLatin1String(row.border)) << row.id;
        EXPECT_EQ(hex(dark.secondary), QLatin1String(row.secondary)) << row.id;
        EXPECT_EQ(hex(dark.accentGradientEnd), QLatin1String(row.secondary)) << row.id;
        EXPECT_EQ(hex(dark.primary), QLatin1String(row.primary)) << row.id;
        // Presets bring no darker shade: primary, primaryDark and accent share one value, for
        // emerald #10B981 three times.
        EXPECT_EQ(hex(dark.primaryDark), QLatin1String(row.primary)) << row.id;
        EXPECT_EQ(hex(dark.accent), QLatin1String(row.primary)) << row.id;
        // Everything else comes from the dark base.
        const AppColors &base = AppColors::darkBase();
        // These are samples of the untouched roles; the studio test below compares a whole set.
        EXPECT_EQ(dark.surfaceElevated, base.surfaceElevated) << row.id;
        EXPECT_EQ(dark.textPrimary, base.textPrimary) << row.id;
        EXPECT_EQ(dark.divider, base.divider) << row.id;
        EXPECT_EQ(dark.info, base.info) << row.id;
        EXPECT_EQ(dark.skeletonBase, base.skeletonBase) << row.id;
        EXPECT_EQ(hex(dark.textOnPrimary), u"#FFFFFF"_s) << row.id;

        // Presets change only the primary shades of the light set.
        const AppColors light = theme_derivation::lightColors(id, std::nullopt);
        AppColors expected = AppColors::lightBase();
        // Takes red, green and blue from the table text and sets the alpha to FF, so emerald's
        // #10B981 becomes 0xFF10B981. Comparing whole sets then also catches a change to a light
        // role that presets must leave alone.
        expected.primary = expected.primaryDark = expected.accent = fromArgb(0xFF000000u | QColor(QLatin1String(row.primary)).rgb());
        EXPECT_EQ(light, expected) << row.id;
    }
}

TEST(ThemeDerivation, DefaultsDifferFromTheDarkBaseOnlyWhereThePresetSays)
{
    const AppColors dark = theme_derivation::darkColors(u"studio"_s, std::nullopt, std::nullopt);
    // Studio repeats the base's background, card, border, primary and secondary, so three roles
    // are left to differ: surface goes from #13151A to #171920, primaryDark from #E11D48 and
    // accent from #FF5B79, both to #F43F5E.
    AppColors expected = AppColors::darkBase();
    expected.surface = fromArgb(0xFF171920);
    expected.primaryDark = fromArgb(0xFFF43F5E);
    expected.accent = fromArgb(0xFFF43F5E);
    EXPECT_EQ(dark, expected);
    const AppColors light = theme_derivation::lightColors(u"studio"_s, std::nullopt);
    // The light base has #E11D48 here; even the default preset replaces it with its own primary.
    EXPECT_EQ(hex(light.primary), u"#F43F5E"_s);
    EXPECT_EQ(hex(light.primaryDark), u"#F43F5E"_s);
    EXPECT_EQ(hex(light.accent), u"#F43F5E"_s);
}

// One input of the derivation and the hex texts expected from it. An absent colour leaves the
// preset's in place. The light surface has no field, as it is white in every case.
struct CustomCase {
    const char *name;
    QString preset;
    std::optional<QColor> primary;
    std::optional<QColor> background;
    const char *darkBackground, *darkSurface, *darkCard, *darkPrimary, *lightPrimary, *lightBackground;
};

TEST(ThemeDerivation, CustomColours)
{
    // In "both", the same overlay on black gives 10·255 / 255 = 10, hence #0A0A0A, while the card
    // stays at amber's #181510: a custom background moves the surface but not the card.
    const CustomCase cases[] = {
        // White at 4 % (alpha 10) over #202020: (10·255 + 245·32) / 255 = 40.7, rounded to #29.
        {"custom background", u"studio"_s, std::nullopt, fromArgb(0xFF202020), "#202020", "#292929", "#171920", "#F43F5E", "#F43F5E", "#F8F9FA"},
        {"custom primary", u"emerald"_s, fromArgb(0xFF7C3AED), std::nullopt, "#070E0B", "#101B15", "#101B15", "#7C3AED", "#7C3AED", "#F8F9FA"},
        {"both", u"amber"_s, fromArgb(0xFF00AAFF), fromArgb(0xFF000000), "#000000", "#0A0A0A", "#181510", "#00AAFF", "#00AAFF", "#F8F9FA"},
        {"unknown preset uses studio", u"neon"_s, std::nullopt, std::nullopt, "#0B0C0E", "#171920", "#171920", "#F43F5E", "#F43F5E", "#F8F9FA"},
        {"translucent custom primary kept", u"studio"_s, fromArgb(0x80FF0000), std::nullopt, "#0B0C0E", "#171920", "#171920", "#80FF0000", "#80FF0000", "#F8F9FA"},
    };
    for (const auto &c : cases) {
        const AppColors dark = theme_derivation::darkColors(c.preset, c.primary, c.background);
        const AppColors light = theme_derivation::lightColors(c.preset, c.primary);
        EXPECT_EQ(hex(dark.background), QLatin1String(c.darkBackground)) << c.name;
        EXPECT_EQ(hex(dark.surface), QLatin1String(c.darkSurface)) << c.name;
        EXPECT_EQ(hex(dark.card), QLatin1String(c.darkCard)) << c.name;
        // For the translucent case the alpha 80 must come through as given, neither blended away
        // nor made opaque.
        EXPECT_EQ(hex(dark.primary), QLatin1String(c.darkPrimary)) << c.name;
        EXPECT_EQ(hex(dark.accent), QLatin1String(c.darkPrimary)) << c.name;
        EXPECT_EQ(hex(light.primary), QLatin1String(c.lightPrimary)) << c.name;
        EXPECT_EQ(hex(light.primaryDark), QLatin1String(c.lightPrimary)) << c.name;
        // A custom background never reaches the light set.
        EXPECT_EQ(hex(light.background), QLatin1String(c.lightBackground)) << c.name;
        EXPECT_EQ(hex(light.surface), u"#FFFFFF"_s) << c.name;
    }
}

TEST(ColorMath, OpacityBlendAndText)
{
    EXPECT_EQ(color_math::withOpacity(Qt::white, 0.12).alpha(), 31);   // 30.6 rounded
    // 0.35 of 255 is 89.25, which rounds down; with the line above, rounding is covered in both
    // directions.
    EXPECT_EQ(color_math::withOpacity(QColor(0x63, 0x66, 0xF1), 0.35).alpha(), 89);
    // The first colour lies on top of the second. A fully transparent top leaves the bottom as it
    // was, an opaque one hides it, and over a fully transparent bottom the top keeps its own alpha
    // of 80.
    EXPECT_EQ(hex(color_math::blendOver(fromArgb(0x00FFFFFF), fromArgb(0xFF123456))), u"#123456"_s);
    EXPECT_EQ(hex(color_math::blendOver(fromArgb(0xFFABCDEF), fromArgb(0xFF123456))), u"#ABCDEF"_s);
    EXPECT_EQ(hex(color_math::blendOver(fromArgb(0x80000000), fromArgb(0x00000000))), u"#80000000"_s);
    EXPECT_EQ(color_math::toArgb(fromArgb(0xCC0B0C0E)), 0xCC0B0C0Eu);
    // The alpha is written as 0 to 255, here 0x80 = 128, the form Qt style sheets take, and not as
    // the 0 to 1 fraction of web CSS.
    EXPECT_EQ(color_math::css(fromArgb(0x80102030)), u"rgba(16, 32, 48, 128)"_s);
}

TEST(AppColorsCopy, ReplacesOnlyTheNamedRolesAndKeepsWhiteOnPrimary)
{
    // Roles left unset in the changes keep the value of the set being copied.
    AppColors::Changes changes;
    changes.primary = fromArgb(0xFF00FF00);
    changes.card = fromArgb(0xFF0000FF);
    const AppColors copy = AppColors::darkBase().copyWith(changes);
    AppColors expected = AppColors::darkBase();
    expected.primary = fromArgb(0xFF00FF00);
    expected.card = fromArgb(0xFF0000FF);
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(hex(copy.textOnPrimary), u"#FFFFFF"_s);

    const QLinearGradient gradient = AppColors::darkBase().brandGradient(QRectF(0, 0, 100, 50));
    // The gradient runs from the top left to the bottom right corner of the rectangle. Its first
    // colour is the base's accent, not its primary #F43F5E.
    EXPECT_EQ(gradient.start(), QPointF(0, 0));
    EXPECT_EQ(gradient.finalStop(), QPointF(100, 50));
    EXPECT_EQ(hex(gradient.stops().front().second), u"#FF5B79"_s);
    EXPECT_EQ(hex(gradient.stops().back().second), u"#BE3DDC"_s);
}

} // namespace
