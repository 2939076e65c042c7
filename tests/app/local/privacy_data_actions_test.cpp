/*
 * Drives StudioPrivacyService through its bulk data actions: deleting the user's cloud
 * generations, exporting everything to a JSON file, and dropping expired drafts. The services are
 * process-wide singletons, so prompts recorded through PromptHistoryService show up in the export
 * and disappear with a successful purge. Server replies are scripted by method and path, and a
 * fake file selector decides where the export lands. Steps within a test build on one another, so
 * their order matters.
 */
#include "Services/State/prompt_history_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Utils/ordered_json.h"
#include "local_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {
using PrivacyDataActions = LocalFixture;
} // namespace

TEST_F(PrivacyDataActions, PurgeSignedOutAnswersFalseAndKeepsThePromptHistory)
{
    auto &history = PromptHistoryService::instance();
    runTask(history.ensureLoaded());
    runTask(history.recordPrompt(u"a lighthouse at dawn"_s, u"image"_s));
    identity->setSignedOut();
    // The recorded prompt is the witness here: a purge refused for lack of a signed-in user must
    // leave local history alone.
    EXPECT_FALSE(runTask(StudioPrivacyService::instance().purgeAllGenerationsCloud()));
    EXPECT_EQ(history.items().size(), 1);

    // Same history, now with a user and a successful DELETE: the purge also clears the local
    // prompts.
    identity->signInAs();
    server.answer("DELETE", u"/generations"_s, ScriptedAnswer::json(200, R"({"success": true})"));
    EXPECT_TRUE(runTask(StudioPrivacyService::instance().purgeAllGenerationsCloud()));
    EXPECT_TRUE(history.items().isEmpty());
}

TEST_F(PrivacyDataActions, ExportWritesTheFileEvenWhenTheCloudAnswerFails)
{
    server.answer("GET", u"/user/export-data"_s, ScriptedAnswer::json(500, R"({"detail": "boom"})"));
    const FakeFacilities fakes = installFakeFacilities();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"export.json"_s);
    fakes.fileSelector->saveAnswer = path;

    using Outcome = StudioPrivacyService::ExportOutcome;
    // A failed cloud request does not stop the export. It has its own outcome, and the file holds
    // an error object where the cloud data would be.
    ASSERT_EQ(runTask(StudioPrivacyService::instance().exportAllUserData()), Outcome::exportedWithoutCloudData);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject exported = QJsonDocument::fromJson(bytes).object();
    // The message carries the HTTP status, not the server's "boom" detail.
    EXPECT_EQ(exported.value(u"cloud_data"_s).toObject(),
              (QJsonObject{{u"error"_s, u"Failed to export cloud data (500)"_s}}));
    EXPECT_EQ(exported.value(u"local_prompt_history"_s).toArray(), QJsonArray());
    EXPECT_EQ(exported.value(u"export_metadata"_s).toObject().value(u"version"_s).toString(), u"1.0"_s);
    EXPECT_TRUE(exported.value(u"export_metadata"_s).toObject().value(u"exported_at"_s).toString().endsWith(u'Z'));
    EXPECT_EQ(exported.value(u"privacy_preferences"_s).toObject().value(u"cache_retention_days"_s).toInt(), 30);
    // Checked on the raw bytes, because parsing throws the indentation away.
    EXPECT_TRUE(bytes.contains("\n  \"cloud_data\""));   // two spaces per level
    EXPECT_TRUE(fakes.fileSelector->requests.last().suggestedName.startsWith(u"vantrelai_data_export_"_s));

    server.answer("GET", u"/user/export-data"_s, ScriptedAnswer::json(200, R"({"account": {}})"));
    EXPECT_EQ(runTask(StudioPrivacyService::instance().exportAllUserData()), Outcome::exported);

    // The members stand in the file's own order, not sorted by name.
    auto &history = PromptHistoryService::instance();
    runTask(history.ensureLoaded());
    runTask(history.recordPrompt(u"a lighthouse at dawn"_s, u"image"_s));
    ASSERT_EQ(runTask(StudioPrivacyService::instance().exportAllUserData()), Outcome::exported);
    // The raw text is needed because QJsonObject sorts its keys, so a parsed document cannot show
    // the order in the file.
    QFile ordered(path);
    ASSERT_TRUE(ordered.open(QIODevice::ReadOnly));
    const QByteArray text = ordered.readAll();
    // Each key is searched from one past the previous hit. A key that is missing, or stands only
    // earlier, gives -1, which is never above last, so the result is false. With hits at 4 and 90,
    // a third key found only at 50 fails.
    const auto inOrder = [&text](const QList<QByteArray> &keys) {
        qsizetype last = -1;
        for (const QByteArray &key : keys) {
            const qsizetype at = text.indexOf(QByteArray("\"" + key + "\":"), last + 1);
            if (at <= last)
                return false;
            last = at;
        }
        return true;
    };
    EXPECT_TRUE(inOrder({"export_metadata", "cloud_data", "local_prompt_history", "privacy_preferences"})) << text.toStdString();
    // Leading with local_prompt_history moves the search past the earlier members, so common names
    // such as "id" and "text" are looked for only after it.
    EXPECT_TRUE(inOrder({"local_prompt_history", "id", "text", "category", "timestamp"})) << text.toStdString();
    EXPECT_EQ(ordered_json::memberKeys(text, u"export_metadata"_s),
              (QStringList{u"version"_s, u"exported_at"_s, u"generator"_s, u"compliance"_s}));
    EXPECT_EQ(ordered_json::memberKeys(text, u"privacy_preferences"_s),
              (QStringList{u"incognito_mode"_s, u"anonymous_analytics"_s, u"ai_training_opt_out"_s, u"cache_retention_days"_s}));
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(u"local_prompt_history"_s).toArray().first().toObject()
                  .value(u"text"_s).toString(), u"a lighthouse at dawn"_s);
    // A dialog closed without a name writes nothing and says so.
    fakes.fileSelector->saveAnswer.reset();
    EXPECT_EQ(runTask(StudioPrivacyService::instance().exportAllUserData()), Outcome::cancelled);
    identity->setSignedOut();
    // The dialog still has no answer at this point, so getting failed and not cancelled shows that
    // the missing user takes precedence.
    EXPECT_EQ(runTask(StudioPrivacyService::instance().exportAllUserData()), Outcome::failed);
}

TEST_F(PrivacyDataActions, DraftsOlderThanTheRetentionPeriodGoAtTheStartAndKeepForeverKeepsThem)
{
    auto &privacy = StudioPrivacyService::instance();
    runTask(privacy.ensureLoaded());
    // A fixed time keeps the cutoffs exact: 30 days back is 31 May 12:00, 7 days back is 23 June
    // 12:00. The draft of 1 May is past both, the one of 20 June only past the second.
    const QDateTime now = QDateTime::fromString(u"2026-06-30T12:00:00Z"_s, Qt::ISODate);
    const auto draft = [](const QString &savedAt) {
        return u"{\"text\":\"a hook\",\"savedAt\":\"%1\"}"_s.arg(savedAt);
    };
    Preferences &preferences = store();
    preferences.setValue(u"vantrelai_autosave_draft_old"_s, draft(u"2026-05-01T09:00:00Z"_s));
    preferences.setValue(u"vantrelai_autosave_draft_recent"_s, draft(u"2026-06-20T09:00:00Z"_s));
    // Without savedAt the age is unknown, and such a draft is kept.
    preferences.setValue(u"vantrelai_autosave_draft_undated"_s, u"{\"text\":\"no time\"}"_s);
    // Older than every cutoff, but its key lacks the draft prefix, so the purge must not touch it.
    preferences.setValue(u"some_other_key"_s, draft(u"2020-01-01T00:00:00Z"_s));

    // Zero means keep forever, not a cutoff at the present moment.
    runTask(privacy.setCacheRetentionDays(0));
    EXPECT_EQ(privacy.purgeExpiredDrafts(now), 0);
    runTask(privacy.setCacheRetentionDays(30));
    EXPECT_EQ(privacy.purgeExpiredDrafts(now), 1);
    EXPECT_FALSE(preferences.contains(u"vantrelai_autosave_draft_old"_s));
    EXPECT_TRUE(preferences.contains(u"vantrelai_autosave_draft_recent"_s));
    EXPECT_TRUE(preferences.contains(u"vantrelai_autosave_draft_undated"_s));
    EXPECT_TRUE(preferences.contains(u"some_other_key"_s));
    runTask(privacy.setCacheRetentionDays(7));
    // The old draft is already gone, so this count of one is the recent draft.
    EXPECT_EQ(privacy.purgeExpiredDrafts(now), 1);
    EXPECT_FALSE(preferences.contains(u"vantrelai_autosave_draft_recent"_s));
}
