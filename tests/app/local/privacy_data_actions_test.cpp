#include "Services/State/prompt_history_service.h"
#include "Services/State/studio_privacy_service.h"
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
    EXPECT_FALSE(runTask(StudioPrivacyService::instance().purgeAllGenerationsCloud()));
    EXPECT_EQ(history.items().size(), 1);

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

    ASSERT_TRUE(runTask(StudioPrivacyService::instance().exportAllUserData()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject exported = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(exported.value(u"cloud_data"_s).toObject(),
              (QJsonObject{{u"error"_s, u"Failed to export cloud data (500)"_s}}));
    EXPECT_EQ(exported.value(u"local_prompt_history"_s).toArray(), QJsonArray());
    EXPECT_EQ(exported.value(u"export_metadata"_s).toObject().value(u"version"_s).toString(), u"1.0"_s);
    EXPECT_TRUE(exported.value(u"export_metadata"_s).toObject().value(u"exported_at"_s).toString().endsWith(u'Z'));
    EXPECT_EQ(exported.value(u"privacy_preferences"_s).toObject().value(u"cache_retention_days"_s).toInt(), 30);
    EXPECT_TRUE(bytes.contains("\n  \"cloud_data\""));   // two spaces per level
    EXPECT_TRUE(fakes.fileSelector->requests.last().suggestedName.startsWith(u"vantrelai_data_export_"_s));

    fakes.fileSelector->saveAnswer.reset();
    identity->setSignedOut();
    EXPECT_FALSE(runTask(StudioPrivacyService::instance().exportAllUserData()));
}
