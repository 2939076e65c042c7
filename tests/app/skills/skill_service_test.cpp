/*
 * Sends the skill service's requests to a live backend and checks both the skills that come back
 * and the exact text of the errors. Each test starts with a workspace owned by the signed-in user.
 * Workspaces and shares are written straight into the server's store, while skills go through the
 * service, so its requests meet the server's own access checks. A request acts for whoever the
 * fake identity is signed in as at that moment, which makes the order of sign-ins matter.
 */
#include "Services/Api/skill_service.h"
#include "Utils/app_error.h"
#include "app/api/api_fixtures.h"
#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"
#include "support/task_runner.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class SkillServiceLive : public api_tests::LiveBackend {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the workspace is created for its user on its
        // server.
        LiveBackend::SetUp();
        workspace = newWorkspace(user.uid, u"Sunrise"_s);
    }
    // Writes through the store and not the client, so a workspace can be made for an owner who is
    // not signed in. Returns the new workspace's id.
    QString newWorkspace(const QString &owner, const QString &name)
    {
        return backend::WorkspaceStore(backend.server().database())
            .create(owner, QJsonObject{{u"name"_s, name}}, backend.server().clock().now());
    }
    // Lists the names as the signed-in user sees them, in the order the service returns them.
    QStringList namesIn(const QString &workspaceId)
    {
        QStringList names;
        for (const auto &skill : runTask(SkillService::getSkills(workspaceId)))
            names << skill.name;
        return names;
    }

    QString workspace;
};

} // namespace

TEST_F(SkillServiceLive, CreateUpdateListAndDelete)
{
    const auto created = runTask(SkillService::createSkill(workspace, u"  Hook Writer \n"_s, u" Short "_s,
                                                           u"  Open with a question. "_s, u"🎣"_s, u"Writing"_s));
    EXPECT_FALSE(created.id.isEmpty());
    EXPECT_EQ(created.workspaceId, workspace);
    EXPECT_EQ(created.name, u"Hook Writer"_s);
    EXPECT_EQ(created.description, u"Short"_s);
    EXPECT_EQ(created.instructions, u"Open with a question."_s);
    EXPECT_EQ(created.icon, u"🎣"_s);
    EXPECT_TRUE(created.createdAt.has_value());

    const auto updated = runTask(SkillService::updateSkill(workspace, created.id, u"Hooks"_s, {}, u"New rule"_s,
                                                           u"⚡"_s, u"Custom"_s));
    EXPECT_EQ(updated.id, created.id);
    EXPECT_EQ(updated.name, u"Hooks"_s);
    EXPECT_EQ(updated.instructions, u"New rule"_s);
    // A single name in the list shows that the update replaced the skill and did not add a second
    // one.
    EXPECT_EQ(namesIn(workspace), QStringList{u"Hooks"_s});

    runTask(SkillService::deleteSkill(created.id, workspace));
    EXPECT_TRUE(namesIn(workspace).isEmpty());

    // Deleting the same id twice fails the second time. The message is the action, the status and
    // the server's body as it came.
    const auto missing = errorOf(SkillService::deleteSkill(created.id, workspace));
    EXPECT_EQ(missing, R"(Failed to delete skill (404): {"detail":"Skill not found."})");
    // A name of blanks is trimmed to nothing, so it is refused like a missing one.
    const auto empty = errorOf(SkillService::createSkill(workspace, u"  "_s, {}, u"x"_s, u"⚡"_s, u"Custom"_s));
    EXPECT_EQ(empty, R"(Failed to create skill (422): {"detail":"name is required."})");
    EXPECT_EQ(errorOf(SkillService::getSkills(u"no-such-workspace"_s)),
              R"(Failed to load skills (404): {"detail":"Workspace not found."})");
}

TEST_F(SkillServiceLive, UpsertMatchesNamesByTrimmedLowerCase)
{
    const auto existing = runTask(SkillService::createSkill(workspace, u"Hook Writer"_s, u"old"_s, u"old rule"_s,
                                                            u"⚡"_s, u"Custom"_s));
    const QList<SkillPreset> presets{
        {.name = u"  hook WRITER "_s, .description = u"new"_s, .instructions = u"new rule"_s},
        {.name = u"Fresh"_s, .instructions = u"one"_s},
        {.name = u"fresh"_s, .instructions = u"two"_s},  // created skills are not matched again
    };
    // The count covers updates and creations alike. "  hook WRITER " becomes "hook writer" and
    // updates the existing skill, while "Fresh" and "fresh" find no match and are both created: 1
    // + 2 = 3.
    EXPECT_EQ(runTask(SkillService::importSkillsUpsert(presets, workspace)), 3);

    const auto skills = runTask(SkillService::getSkills(workspace));
    ASSERT_EQ(skills.size(), 3);
    // The same id with a new name: the match ignores case, but the stored name takes the preset's
    // spelling, trimmed.
    EXPECT_EQ(skills[0].id, existing.id);
    EXPECT_EQ(skills[0].name, u"hook WRITER"_s);
    EXPECT_EQ(skills[0].instructions, u"new rule"_s);
    EXPECT_EQ(skills[1].name, u"Fresh"_s);
    EXPECT_EQ(skills[2].name, u"fresh"_s);
}

TEST_F(SkillServiceLive, ZipExportImportsIntoAnotherWorkspace)
{
    runTask(SkillService::createSkill(workspace, u"Tone"_s, u"Say \"hey\""_s, u"Warm.\nShort."_s, u"🙂"_s, u"Voice"_s));
    runTask(SkillService::createSkill(workspace, u"tone"_s, {}, u"Lower case twin."_s, u"⚡"_s, u"Custom"_s));
    // "Tone" and "tone" would share the file name tone.md; the export gives the second its own
    // file, so both sets of instructions reach the other workspace.
    const QByteArray zip = SkillService::exportToZip(runTask(SkillService::getSkills(workspace)));

    const QString other = newWorkspace(user.uid, u"Other"_s);
    // The target is empty, so both are created even though their names match in lower case.
    EXPECT_EQ(runTask(SkillService::importFromZip(other, zip)), 2);
    const auto imported = runTask(SkillService::getSkills(other));
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(imported[0].description, u"Say \"hey\""_s);
    EXPECT_EQ(imported[0].instructions, u"Warm.\nShort."_s);
    EXPECT_EQ(imported[1].instructions, u"Lower case twin."_s);

    const QString json = SkillService::exportToJson(imported);
    EXPECT_EQ(runTask(SkillService::importFromJson(json, other)), 2);
    EXPECT_EQ(runTask(SkillService::getSkills(other)).size(), 2);  // both updated, none added
}

TEST_F(SkillServiceLive, AllSkillsCoverOwnAndSharedWorkspaces)
{
    runTask(SkillService::createSkill(workspace, u"Mine"_s, {}, u"x"_s, u"⚡"_s, u"Custom"_s));
    const auto owner = backend.createUser();
    const QString shared = newWorkspace(owner.uid, u"Shared"_s);
    const QString hidden = newWorkspace(owner.uid, u"Hidden"_s);
    backend::WorkspaceStore(backend.server().database()).share(shared, user.uid, u"read"_s, backend.server().clock().now());

    // The skills in the other user's workspaces are created as their owner, since the first user
    // can only read one of them and cannot see the other.
    identity->signInAs(owner.uid, owner.idToken);
    runTask(SkillService::createSkill(shared, u"Theirs"_s, {}, u"y"_s, u"⚡"_s, u"Custom"_s));
    runTask(SkillService::createSkill(hidden, u"Secret"_s, {}, u"z"_s, u"⚡"_s, u"Custom"_s));

    // Switches back before listing, as the result depends on who is signed in.
    identity->signInAs(user.uid, user.idToken);
    QStringList seen;
    for (const auto &skill : runTask(SkillService::getAllSkills()))
        seen << skill.name + u'@' + skill.workspaceName.value_or(u"?"_s);
    // "Secret" must be absent, because its workspace was not shared. A skill that came without a
    // workspace name would show as "Mine@?" and fail here.
    EXPECT_EQ(seen, (QStringList{u"Mine@Sunrise"_s, u"Theirs@Shared"_s}));

    // A reader may list but not write.
    EXPECT_EQ(errorOf(SkillService::createSkill(shared, u"Nope"_s, {}, u"x"_s, u"⚡"_s, u"Custom"_s)),
              R"(Failed to create skill (403): {"detail":"You have read-only access to this workspace."})");
    // A workspace the user has no access to gives the same answer as one that does not exist.
    EXPECT_EQ(errorOf(SkillService::getSkills(hidden)), R"(Failed to load skills (404): {"detail":"Workspace not found."})");
}

TEST_F(SkillServiceLive, FailedUpsertStopsBeforeWritingWhenTheListFails)
{
    const QList<SkillPreset> presets{{.name = u"A"_s, .instructions = u"x"_s}};
    // The text speaks of loading, not creating, which shows that the import stopped at the list it
    // needs for matching names.
    EXPECT_EQ(errorOf(SkillService::importSkillsUpsert(presets, u"missing"_s)),
              R"(Failed to load skills (404): {"detail":"Workspace not found."})");
}
