/*
 * Checks Workspace from parsing to writing, along with its access rules, brand colours, copying
 * and list reading. fromJson fills defaults for missing or null keys and throws AppError when a
 * value has the wrong kind, with connected_accounts as the tolerant exception. toJson() writes
 * only the editable brand fields, so identity, ownership and creation time do not survive a write.
 * The list case shows what that exception means to a caller: json_read::readList drops the failing
 * entry and keeps the others.
 */
#include "Models/workspace.h"

#include "Utils/app_error.h"
#include "Utils/json_read.h"
#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using model_tests::object;

namespace {

TEST(WorkspaceRead, OnlyAnIdGivesTheDefaults)
{
    // Together with the second clock reading below, this brackets the default creation time, whose
    // exact value cannot be known.
    const QDateTime before = QDateTime::currentDateTime();
    const Workspace w = Workspace::fromJson(object(R"({"id": "w1"})"));
    EXPECT_EQ(w.id, u"w1"_s);
    EXPECT_EQ(w.name, u"Untitled"_s);
    EXPECT_FALSE(w.brandName || w.niche || w.tone || w.targetAudience || w.brandDescription);
    EXPECT_FALSE(w.brandColor || w.logoUrl || w.links);
    EXPECT_TRUE(w.brandPalette.isEmpty());
    EXPECT_TRUE(w.connectedAccounts.isEmpty());
    EXPECT_FALSE(w.access || w.ownerUid || w.ownerName);
    EXPECT_EQ(w.collaboratorCount, 0);
    EXPECT_EQ(w.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_GE(w.createdAt, before);
    EXPECT_LE(w.createdAt, QDateTime::currentDateTime());

    // The id, creation time, access, owner fields and collaborator count are not among the eleven
    // keys. Unset text is written as null, whereas an empty palette and account map keep their
    // container kinds.
    const QJsonObject written = w.toJson();
    EXPECT_EQ(written.keys().size(), 11);
    EXPECT_EQ(model_tests::compact(written),
              uR"({"brand_color":null,"brand_description":null,"brand_name":null,"brand_palette":[],)"
              uR"("connected_accounts":{},"links":null,"logo_url":null,"name":"Untitled","niche":null,)"
              uR"("target_audience":null,"tone":null})"_s);
}

TEST(WorkspaceRead, NullKeysAreMissing)
{
    // An explicit null must act like an absent key: the name falls back to Untitled and created_at
    // to a valid time, with no exception for the null itself.
    const Workspace w = Workspace::fromJson(object(
        R"({"id": null, "name": null, "brand_name": null, "brand_palette": null, "connected_accounts": null,
            "created_at": null, "collaborator_count": null, "access": null})"));
    EXPECT_EQ(w.id, QString());
    EXPECT_EQ(w.name, u"Untitled"_s);
    EXPECT_FALSE(w.brandName);
    EXPECT_TRUE(w.brandPalette.isEmpty());
    EXPECT_TRUE(w.createdAt.isValid());
    EXPECT_FALSE(w.access);
}

TEST(WorkspaceRead, FullObject)
{
    // Mixes in values that need care: the number 7 inside the palette becomes text, 3.7
    // collaborators become 3, and the unknown key extra does not disturb the read.
    const Workspace w = Workspace::fromJson(object(R"({
        "id": "w1", "name": "Acme", "brand_name": "Acme Co", "niche": "SaaS", "tone": "bold",
        "target_audience": "founders", "brand_description": "Tools", "connected_accounts": {"linkedin": true},
        "brand_color": "#7C5CFC", "brand_palette": ["#111111", 7], "logo_url": "https://x/logo.png",
        "links": "https://acme.test", "created_at": "2025-03-04T09:30:00Z", "updated_at": "ignored",
        "access": "write", "owner_uid": "u9", "owner_name": "Ann", "collaborator_count": 3.7, "extra": [1]
    })"));
    EXPECT_EQ(w.name, u"Acme"_s);
    EXPECT_EQ(w.brandName, u"Acme Co"_s);
    EXPECT_EQ(w.targetAudience, u"founders"_s);
    EXPECT_EQ(w.brandPalette, (QStringList{u"#111111"_s, u"7"_s}));
    EXPECT_EQ(w.createdAt, QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC));
    EXPECT_EQ(w.access, u"write"_s);
    EXPECT_EQ(w.ownerName, u"Ann"_s);
    EXPECT_EQ(w.collaboratorCount, 3);
    EXPECT_TRUE(w.isLinkedInConnected());
}

TEST(WorkspaceRead, UnreadableCreationTimeIsNow)
{
    // Text that is not a time falls back to the clock. A number in the same key throws instead, as
    // the table of wrong kinds shows.
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_GE(Workspace::fromJson(object(R"({"created_at": "soon"})")).createdAt, before);
}

TEST(WorkspaceRead, WrongKindsFail)
{
    // Each row holds a single value of the wrong kind. A bare number is refused for the name or
    // colour fields even though one inside the palette list is turned into text, and a count given
    // as text is not converted.
    const char *cases[] = {
        R"({"id": 5})",
        R"({"name": ["a"]})",
        R"({"brand_color": 123})",
        R"({"brand_palette": "#fff"})",
        R"({"created_at": 1741080600})",
        R"({"collaborator_count": "3"})",
        R"({"access": true})",
    };
    for (const char *json : cases)
        EXPECT_THROW(Workspace::fromJson(object(json)), AppError) << json;
}

TEST(WorkspaceRead, ConnectedAccountsCountOnlyJsonTrue)
{
    // The text "true" and the number 1 do not count as connected. Their keys are still kept with
    // false, so all four accounts appear in the map.
    const Workspace w = Workspace::fromJson(
        object(R"({"connected_accounts": {"linkedin": true, "reddit": "true", "x": 1, "tiktok": false}})"));
    const QMap<QString, bool> expected{{u"linkedin"_s, true}, {u"reddit"_s, false}, {u"x"_s, false},
                                       {u"tiktok"_s, false}};
    EXPECT_EQ(w.connectedAccounts, expected);

    // A list, text or number in place of the account object gives an empty map and no exception,
    // unlike a palette of the wrong kind.
    for (const char *json : {R"({"connected_accounts": ["linkedin"]})", R"({"connected_accounts": "x"})",
                             R"({"connected_accounts": 1})"})
        EXPECT_TRUE(Workspace::fromJson(object(json)).connectedAccounts.isEmpty()) << json;

    const Workspace textTrue = Workspace::fromJson(object(R"({"connected_accounts": {"linkedin": "true"}})"));
    EXPECT_FALSE(textTrue.isLinkedInConnected());
}

TEST(WorkspaceWrite, WrittenFormRoundTrips)
{
    // Lists all the keys toJson() writes, with nulls spelled out, because object equality also
    // compares which keys exist. Adding an id here would break the match, since it is read but not
    // written.
    const QJsonObject written = object(R"({
        "name": "Acme", "brand_name": "Acme Co", "niche": null, "tone": "bold", "target_audience": null,
        "brand_description": "Tools", "connected_accounts": {"linkedin": true, "x": false},
        "brand_color": "#7C5CFC", "brand_palette": ["#111111", "#222222"], "logo_url": null, "links": "l"
    })");
    EXPECT_EQ(Workspace::fromJson(written).toJson(), written);
}

TEST(WorkspaceAccess, Table)
{
    // Missing access means the workspace is one's own. The comparison is case-sensitive: "Owner"
    // matches neither owner nor write, so it ends up shared and not editable, the most restricted
    // result.
    const struct {
        const char *json;
        bool owner, edit, shared;
    } cases[] = {
        {R"({})", true, true, false},
        {R"({"access": "owner"})", true, true, false},
        {R"({"access": "write"})", false, true, true},
        {R"({"access": "read"})", false, false, true},
        {R"({"access": "Owner"})", false, false, true},
    };
    for (const auto &c : cases) {
        const Workspace w = Workspace::fromJson(object(c.json));
        EXPECT_EQ(w.isOwner(), c.owner) << c.json;
        EXPECT_EQ(w.canEdit(), c.edit) << c.json;
        EXPECT_EQ(w.isShared(), c.shared) << c.json;
    }
}

TEST(WorkspaceColor, ParseHexColorTable)
{
    // Six digits get full alpha, while eight digits put alpha first, so 80FF0000 is
    // half-transparent red. Outer whitespace is trimmed and one # is removed wherever it stands:
    // 12#3456 becomes 123456, but ##123456 still has a # left and fails. The rows +1234567 and
    // 0x123456 have the right length of eight, so the digits themselves must be checked; a number
    // parser that takes signs or prefixes would let them through.
    const struct {
        std::optional<QString> text;
        std::optional<QRgb> argb;
    } cases[] = {
        {u"  #7c5cfc \t"_s, 0xFF7C5CFC},
        {u"7C5CFC"_s, 0xFF7C5CFC},
        {u"80FF0000"_s, 0x80FF0000},
        {u"#80ff0000"_s, 0x80FF0000},
        {u"12#3456"_s, 0xFF123456},
        {u"#abc"_s, std::nullopt},
        {u"#12345"_s, std::nullopt},
        {u"#1234567"_s, std::nullopt},
        {u"#123456789"_s, std::nullopt},
        {u"#12345G"_s, std::nullopt},
        {u"+1234567"_s, std::nullopt},
        {u"0x123456"_s, std::nullopt},
        {u"##123456"_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QColor> color = workspace_model::parseHexColor(c.text);
        const QString label = c.text.value_or(u"<none>"_s);
        // Has to stop the test on a mismatch, because the comparison below dereferences the
        // expected value whenever a colour was parsed.
        ASSERT_EQ(color.has_value(), c.argb.has_value()) << qPrintable(label);
        if (color) {
            EXPECT_EQ(color->rgba(), *c.argb) << qPrintable(label);
        }
    }
}

TEST(WorkspaceColor, DisplayColorAndVisualIdentity)
{
    EXPECT_EQ(Workspace::fromJson(object(R"({"brand_color": "#112233"})")).displayColor().rgba(), 0xFF112233u);
    // The same default colour stands in for a missing value and for one that cannot be parsed,
    // since colour names such as red are not understood.
    EXPECT_EQ(Workspace::fromJson(object(R"({})")).displayColor().rgba(), 0xFF7C5CFCu);
    EXPECT_EQ(Workspace::fromJson(object(R"({"brand_color": "red"})")).displayColor().rgba(), 0xFF7C5CFCu);

    // Both a colour and a logo are required, and an empty colour string counts as none.
    const struct {
        const char *json;
        bool expected;
    } identity[] = {
        {R"({"brand_color": "#112233", "logo_url": "https://l"})", true},
        {R"({"brand_color": "", "logo_url": "https://l"})", false},
        {R"({"brand_color": "#112233"})", false},
        {R"({"logo_url": "https://l"})", false},
    };
    for (const auto &c : identity)
        EXPECT_EQ(Workspace::fromJson(object(c.json)).hasVisualIdentity(), c.expected) << c.json;
}

TEST(WorkspaceCopy, ReplacesGivenFieldsAndKeepsTheRest)
{
    const Workspace w = Workspace::fromJson(object(R"({
        "id": "w1", "name": "Acme", "niche": "SaaS", "brand_palette": ["#111111"], "access": "write",
        "owner_uid": "u9", "owner_name": "Ann", "collaborator_count": 2, "created_at": "2025-01-01T00:00:00Z",
        "connected_accounts": {"linkedin": true}
    })"));
    // The account map is replaced as a whole, not merged, so linkedin disappears and only reddit
    // remains. Fields not named in the second argument keep the source's values, as niche does.
    const Workspace copy = w.copyWith({{u"reddit"_s, true}}, {.name = u"Beta"_s, .tone = u"calm"_s});
    EXPECT_EQ(copy.name, u"Beta"_s);
    EXPECT_EQ(copy.tone, u"calm"_s);
    EXPECT_EQ(copy.niche, u"SaaS"_s);
    EXPECT_EQ(copy.connectedAccounts, (QMap<QString, bool>{{u"reddit"_s, true}}));
    EXPECT_FALSE(copy.isLinkedInConnected());
    EXPECT_EQ(copy.id, w.id);
    EXPECT_EQ(copy.brandPalette, w.brandPalette);
    EXPECT_EQ(copy.createdAt, w.createdAt);
    EXPECT_EQ(copy.access, w.access);
    EXPECT_EQ(copy.ownerUid, w.ownerUid);
    EXPECT_EQ(copy.ownerName, w.ownerName);
    EXPECT_EQ(copy.collaboratorCount, 2);
    EXPECT_EQ(w.name, u"Acme"_s); // the original is untouched
}

TEST(WorkspaceList, OneBadWorkspaceDoesNotEmptyTheList)
{
    // Created before the list is read, so that the warning for the skipped entry is captured.
    model_tests::WarningCapture warnings;
    const QList<Workspace> list = json_read::readList(
        model_tests::array(R"([{"id": "a"}, {"id": "b", "name": 3}, {"id": "c"}])"), "Workspace",
        &Workspace::fromJson);
    // Stops here on a wrong size, as the lines below index both entries. The entry "b" has a
    // numeric name, which makes fromJson throw; the others keep their order.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).id, u"a"_s);
    EXPECT_EQ(list.at(1).id, u"c"_s);
    ASSERT_EQ(warnings.lines().size(), 1);
    // The label passed to readList is the prefix of the logged line.
    EXPECT_TRUE(warnings.lines().first().startsWith(u"Workspace: "_s));
}

} // namespace
