/*
 * Takes RecurringTemplateService through its calls against a live backend, where real ids, access
 * rules and run results come into play. The fixture creates a workspace for the signed-in user,
 * and the tests save a cadence in it. After a change they read the local copy, which has to follow
 * what the backend accepted and stay as it was when the backend refused. Later steps work on the
 * id that the save returned, so their order matters.
 */
#include "Services/Api/recurring_template_service.h"

#include "Models/workspace.h"
#include "Services/Backend/api_config.h"
#include "app/api/api_fixtures.h"
#include "support/task_runner.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;
using api_tests::LiveBackend;

class RecurringTemplateServiceLive : public LiveBackend {
protected:
    void SetUp() override
    {
        // The base has to be set up first, because creating the workspace below already talks to
        // the backend.
        LiveBackend::SetUp();
        RecurringTemplateService::setRequestTimeoutForTesting(2s);
        const QJsonObject body{{u"name"_s, u"Sunrise Studio"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s}};
        workspace = runTask(ApiService::createWorkspace(body));
    }
    void TearDown() override
    {
        // The limit is set through a static call and would otherwise stay at two seconds for the
        // tests that follow.
        RecurringTemplateService::setRequestTimeoutForTesting({});
        LiveBackend::TearDown();
    }
    // The id is not a UUID, so saving this cadence creates a new one on the backend, and the
    // answer brings an id that replaces it.
    RecurringTemplate presetCadence() const
    {
        RecurringTemplate cadence;
        cadence.id = u"1767225600000_monday_motivation___focus"_s;
        cadence.workspaceId = workspace;
        cadence.title = u"Monday Motivation & Focus"_s;
        cadence.topicPrompt = u"discipline and weekly goals"_s;
        cadence.daysOfWeek = {1};
        cadence.timezone = u"Europe/Berlin"_s;
        return cadence;
    }
    QString workspace;
};

TEST_F(RecurringTemplateServiceLive, PresetSavedThroughItsLifecycle)
{
    // Offline the save is refused and nothing is kept that the backend would not run.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    // Nothing listens on the closed port, so the save has to raise. The next line makes sure it
    // left no cadence behind in the local copy.
    EXPECT_FALSE(errorOf(RecurringTemplateService::saveTemplate(presetCadence())).empty());
    EXPECT_TRUE(RecurringTemplateService::readLocalCopy(workspace).isEmpty());

    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    const auto online = runTask(RecurringTemplateService::saveTemplate(presetCadence()));
    // From here on the backend's id counts; the preset's own id is not used again.
    EXPECT_TRUE(RecurringTemplateService::isBackendId(online.id)) << online.id.toStdString();
    auto local = RecurringTemplateService::readLocalCopy(workspace);
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local.first().id, online.id);

    auto listed = runTask(RecurringTemplateService::getTemplates(workspace));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().title, u"Monday Motivation & Focus"_s);

    // Switching off also clears the next run, and switching on again has to bring one back. The
    // local copy is read anew after each change, because the list held here does not follow it.
    runTask(RecurringTemplateService::toggleActive(workspace, online.id, false));
    local = RecurringTemplateService::readLocalCopy(workspace);
    EXPECT_FALSE(local.first().isActive);
    EXPECT_FALSE(local.first().nextRunAt.has_value());
    runTask(RecurringTemplateService::toggleActive(workspace, online.id, true));
    local = RecurringTemplateService::readLocalCopy(workspace);
    EXPECT_TRUE(local.first().isActive);
    EXPECT_TRUE(local.first().nextRunAt.has_value());

    const QDateTime until = QDateTime::currentDateTimeUtc().addDays(10);
    runTask(RecurringTemplateService::pauseCadenceUntil(workspace, online.id, until));
    EXPECT_TRUE(RecurringTemplateService::readLocalCopy(workspace).first().pausedUntil.has_value());
    // Passing no time ends the pause. The run below depends on this, as a paused cadence may be
    // refused.
    runTask(RecurringTemplateService::pauseCadenceUntil(workspace, online.id, std::nullopt));
    EXPECT_FALSE(RecurringTemplateService::readLocalCopy(workspace).first().pausedUntil.has_value());

    const Workspace owner = Workspace::fromJson(QJsonObject{{u"id"_s, workspace}, {u"name"_s, u"Sunrise Studio"_s}});
    const auto post = runTask(RecurringTemplateService::executeTemplate(local.first(), owner));
    EXPECT_FALSE(post.id.isEmpty());
    // "server_generated" is the id the service fills in when the answer names no post, so any
    // other id shows that the backend really created one.
    EXPECT_NE(post.id, u"server_generated"_s);
    EXPECT_EQ(RecurringTemplateService::readLocalCopy(workspace).first().lastRunStatus, std::optional(u"success"_s));
    EXPECT_FALSE(runTask(RecurringTemplateService::getCadenceHistory(workspace, online.id)).isEmpty());

    runTask(RecurringTemplateService::deleteTemplate(workspace, online.id));
    // The local copy is read before the list is fetched: an answered list overwrites it and would
    // hide whether the delete itself removed the entry.
    EXPECT_TRUE(RecurringTemplateService::readLocalCopy(workspace).isEmpty());
    EXPECT_TRUE(runTask(RecurringTemplateService::getTemplates(workspace)).isEmpty());
}

TEST_F(RecurringTemplateServiceLive, AnotherUsersRefusalKeepsTheLocalCopy)
{
    const auto saved = runTask(RecurringTemplateService::saveTemplate(presetCadence()));
    // Kept under its own name so that the calls after the switch plainly go to the first user's
    // workspace.
    const QString ownerWorkspace = workspace;
    // A stranger holds a stale local copy of the same cadence; the backend refuses them.
    switchToNewUser();
    // Without this entry there would be nothing for the refused calls to damage. Both have to
    // raise, and the entry has to stay with isActive still true.
    RecurringTemplateService::writeLocalCopy(ownerWorkspace, {saved});
    EXPECT_FALSE(errorOf(RecurringTemplateService::deleteTemplate(ownerWorkspace, saved.id)).empty());
    EXPECT_FALSE(errorOf(RecurringTemplateService::toggleActive(ownerWorkspace, saved.id, false)).empty());
    const auto local = RecurringTemplateService::readLocalCopy(ownerWorkspace);
    ASSERT_EQ(local.size(), 1);
    EXPECT_TRUE(local.first().isActive);
}
