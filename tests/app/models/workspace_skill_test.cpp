/*
 * Checks how WorkspaceSkill is read from JSON and written in two forms, the full one from toJson()
 * and a shorter one from toExportJson(). Reading is forgiving: numbers and booleans turn into
 * text, and missing values get defaults. Each case parses a literal through fromJson and compares
 * fields or the written object.
 */
#include "Models/workspace_skill.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using model_tests::object;

namespace {

TEST(WorkspaceSkillRead, TextFormsAndDefaults)
{
    // Only a missing, null or empty value brings in the default icon or category. A 0 or false is
    // a real value and becomes the text "0" or "false", so a plain truth test on the input would
    // break the last row.
    const struct {
        const char *json;
        const char *id, *name, *icon, *category;
    } cases[] = {
        {R"({})", "", "", "⚡", "Custom"},
        {R"({"id": 7, "icon": "", "category": null})", "7", "", "⚡", "Custom"},
        {R"({"id": "s1", "name": 3.5, "icon": "🎯", "category": "Tone"})", "s1", "3.5", "🎯", "Tone"},
        {R"({"name": true, "icon": 0, "category": false})", "", "true", "0", "false"},
    };
    for (const auto &c : cases) {
        const WorkspaceSkill s = WorkspaceSkill::fromJson(object(c.json));
        EXPECT_EQ(s.id, QString::fromUtf8(c.id)) << c.json;
        EXPECT_EQ(s.name, QString::fromUtf8(c.name)) << c.json;
        EXPECT_EQ(s.icon, QString::fromUtf8(c.icon)) << c.json;
        EXPECT_EQ(s.category, QString::fromUtf8(c.category)) << c.json;
        EXPECT_EQ(s.description, QString()) << c.json;
        EXPECT_EQ(s.instructions, QString()) << c.json;
    }
}

TEST(WorkspaceSkillRead, OptionalFields)
{
    const WorkspaceSkill s = WorkspaceSkill::fromJson(object(R"({
        "workspace_id": 12, "workspace_name": "Acme", "created_at": "not a time",
        "updated_at": "2025-03-04T09:30:00.500Z"
    })"));
    EXPECT_EQ(s.workspaceId, u"12"_s);
    EXPECT_EQ(s.workspaceName, u"Acme"_s);
    // Unreadable time text leaves the optional empty and does not fail the read; a number, as in
    // the last check, is accepted the same way.
    EXPECT_FALSE(s.createdAt);
    EXPECT_EQ(*s.updatedAt, QDateTime({2025, 3, 4}, {9, 30, 0, 500}, Qt::UTC));
    EXPECT_FALSE(WorkspaceSkill::fromJson(object(R"({"workspace_name": null, "created_at": 5})")).workspaceName);
}

TEST(WorkspaceSkillWrite, SevenFixedKeysWithoutOptionals)
{
    const WorkspaceSkill s = WorkspaceSkill::fromJson(object(R"({"id": "s1", "name": "Voice"})"));
    // Unset text is written as an empty string, not null, while the workspace name and both times
    // are left out when they have no value.
    EXPECT_EQ(model_tests::compact(s.toJson()),
              uR"({"category":"Custom","description":"","icon":"⚡","id":"s1","instructions":"",)"
              uR"("name":"Voice","workspace_id":""})"_s);
}

TEST(WorkspaceSkillWrite, FullFormRoundTripsInItsOwnZone)
{
    // updated_at below has no zone suffix and is therefore local time. It must come back without a
    // suffix, while created_at keeps its Z, so neither may be converted on writing.
    model_tests::ScopedLocalZone zone;
    const QJsonObject full = object(R"({
        "id": "s1", "workspace_id": "w1", "name": "Voice", "description": "D", "instructions": "Be brief",
        "icon": "🎯", "category": "Tone", "workspace_name": "Acme",
        "created_at": "2025-03-04T09:30:00.000Z", "updated_at": "2025-03-05T10:00:00.250"
    })");
    EXPECT_EQ(WorkspaceSkill::fromJson(full).toJson(), full);
}

TEST(WorkspaceSkillWrite, ExportFormHasFiveKeys)
{
    const WorkspaceSkill s = WorkspaceSkill::fromJson(object(R"({
        "id": "s1", "workspace_id": "w1", "name": "Voice", "description": "D", "instructions": "I",
        "workspace_name": "Acme", "created_at": "2025-03-04T09:30:00Z", "updated_at": "2025-03-04T09:30:00Z"
    })"));
    // The ids, the workspace name and the times stay behind. Icon and category were not in the
    // input, so their defaults are what gets exported.
    EXPECT_EQ(s.toExportJson(),
              object(R"({"name": "Voice", "description": "D", "instructions": "I", "icon": "⚡", "category": "Custom"})"));
}

} // namespace
