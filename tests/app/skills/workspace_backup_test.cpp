/*
 * Exercises the workspace backup on three levels: the build step fed with hand-made sources, a
 * full run against a live test server, and a full run against scripted answers where one read can
 * fail alone. Wherever the archive itself is checked, its bytes go to the system's unzip program
 * instead of the project's own reader, so a mistake shared by writer and reader would still show.
 * Counts are compared both in the returned data and in the archive's manifest. A further test
 * covers saving into a linked folder, where an earlier file must survive a later save under the
 * same name.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/brand_deals_service.h"
#include "Services/Api/rag_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_backup_service.h"
#include "Utils/app_error.h"
#include "app/api/api_fixtures.h"
#include "app/services/services_fixture.h"
#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The archive as the stock unzip program sees it.
class Unzipped {
public:
    // Puts the bytes in a file of a temporary directory, because unzip needs a path to work on.
    // The directory lives as long as this object, so entries can be read at any time until it goes
    // out of scope.
    explicit Unzipped(const QByteArray &zip)
    {
        _path = _dir.filePath(u"backup.zip"_s);
        // The file is local to the constructor: its destructor flushes and closes it, so the
        // archive is complete on disk before the first unzip process opens it.
        QFile file(_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zip);
    }
    QStringList names() const
    {
        // -Z1: one bare name a line, in archive order.
        const QString out = run({u"-Z1"_s, _path});
        return out.split(u'\n', Qt::SkipEmptyParts);
    }
    // With -p unzip prints the entry's bytes alone, without headers, so the result can be compared
    // exactly. Unzip reads the entry as a pattern, so a name holding *, ? or [ could match
    // something else.
    QString text(const QString &entry) const { return run({u"-p"_s, _path, entry}); }
    QJsonValue json(const QString &entry) const
    {
        // Text that does not parse leaves a null document, which is no array and so comes back as
        // an empty object. Callers that expect content should therefore check a value or a size,
        // not just the call.
        const auto document = QJsonDocument::fromJson(text(entry).toUtf8());
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    // With -t unzip unpacks each entry in memory and compares its checksum, so this covers the
    // stored data as well as the directory of names.
    bool listsCleanly() const { return run({u"-t"_s, _path}).contains(u"No errors detected"_s); }

private:
    // Runs unzip to its end and returns what it printed. The checks are EXPECT and not ASSERT
    // because ASSERT can only be used in functions returning void. A nonzero exit, as for an entry
    // that is not in the archive, fails the test with the arguments shown, but the output so far
    // is still returned.
    static QString run(const QStringList &arguments)
    {
        QProcess unzip;
        unzip.start(u"/usr/bin/unzip"_s, arguments);
        EXPECT_TRUE(unzip.waitForFinished(10000));
        EXPECT_EQ(unzip.exitCode(), 0) << arguments.join(u' ').toStdString();
        return QString::fromUtf8(unzip.readAllStandardOutput());
    }
    QTemporaryDir _dir;
    QString _path;
};

// Makes a JSON object from a list of pairs, for documents as well as posts. If a key is given
// twice, the later value wins.
QJsonObject post(std::initializer_list<std::pair<QString, QJsonValue>> fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(key, value);
    return object;
}

} // namespace

// Feeds the build step with awkward names and missing fields and compares the archive entry by
// entry. No server is involved, and the time is passed in, so names and texts can be compared to
// the letter.
TEST(WorkspaceBackupBuild, EntriesAreSafeDistinctAndReadableByUnzip)
{
    WorkspaceBackupSources sources;
    sources.workspace = QJsonObject{{u"id"_s, u"ws-1"_s}, {u"name"_s, u"Acme Studio: EU"_s}};
    sources.summary = QJsonObject{{u"posts"_s, 3}};
    // The first and third go to the posts and the second to the drafts: "Draft" counts despite its
    // capital, and a post with no status is not a draft. That gives the counts 2 and 1 below.
    sources.posts = {
        post({{u"status"_s, u"scheduled"_s}, {u"content"_s, u"Launch day"_s}, {u"scheduled_at"_s, u"2025-01-02T10:00:00Z"_s}}),
        post({{u"status"_s, u"Draft"_s}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, u"Idea"_s}, {u"created_at"_s, u"2025-01-01"_s}}),
        post({{u"platform"_s, u"../../etc/x"_s}, {u"content"_s, u"Escaped"_s}}),
    };
    // Each document tries one naming rule: two share a title and type, one has neither, one has
    // only blank text, and one carries path characters in both.
    sources.documents = {
        post({{u"title"_s, u"Brand Guide"_s}, {u"source_type"_s, u"pdf"_s}, {u"text"_s, u"first"_s}}),
        post({{u"title"_s, u"Brand Guide"_s}, {u"source_type"_s, u"pdf"_s}, {u"text"_s, u"second"_s}}),
        post({{u"content"_s, u"third doc"_s}}),
        post({{u"title"_s, u"Blank"_s}, {u"text"_s, u"   \n "_s}}),
        post({{u"title"_s, u"../Up"_s}, {u"source_type"_s, u"a/b"_s}, {u"extracted_text"_s, u"fifth"_s}}),
    };
    // Built without a time zone, so this is local time. The file name and the manifest print it as
    // it stands, while the README converts it to UTC. The 89 milliseconds show that the fraction
    // is padded to 089.
    const QDateTime started(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
    const auto data = WorkspaceBackupService::_build(u"ws-1"_s, u"Acme Studio: EU"_s, sources, started);

    EXPECT_TRUE(data.fileName.startsWith(u"acme_studio__eu_backup_"_s));
    EXPECT_TRUE(data.fileName.endsWith(u".zip"_s));
    EXPECT_FALSE(data.fileName.contains(u':'));
    // The space and the colon of "Acme Studio: EU" each become an underscore, hence the double
    // one, and the colons of the time become hyphens, since a colon is not allowed in Windows file
    // names.
    EXPECT_EQ(data.fileName, u"acme_studio__eu_backup_2025-03-04T05-06-07.089.zip"_s);
    EXPECT_EQ(data.publishedAndScheduledPosts, 2);
    EXPECT_EQ(data.drafts, 1);
    // The blank document is counted and stays in the index, although it gets no text file of its
    // own.
    EXPECT_EQ(data.knowledgeBaseDocuments, 5);

    const Unzipped zip(data.zipBytes);
    EXPECT_TRUE(zip.listsCleanly());
    // Comparing whole lists fixes the order too. Posts and drafts are numbered separately, so the
    // only draft is draft_1. "../../etc/x" turns into six underscores and "etc_x", which keeps the
    // entry inside posts/. The untitled document is named after its place, doc_3, and the second
    // Brand Guide gets _2. An empty project list still has its file, whereas brand deals have none
    // here.
    EXPECT_EQ(zip.names(), (QStringList{u"manifest.json"_s, u"README.md"_s, u"workspace.json"_s,
                                        u"posts/posts_all.json"_s, u"posts/post_1_general.md"_s,
                                        u"posts/post_2_______etc_x.md"_s, u"drafts/drafts_all.json"_s,
                                        u"drafts/draft_1_linkedin.md"_s, u"knowledge_base/kb_documents.json"_s,
                                        u"knowledge_base/Brand_Guide_pdf.txt"_s, u"knowledge_base/Brand_Guide_pdf_2.txt"_s,
                                        u"knowledge_base/doc_3_text.txt"_s, u"knowledge_base/___Up_a_b.txt"_s,
                                        u"projects/projects_all.json"_s}));
    EXPECT_EQ(zip.text(u"posts/post_1_general.md"_s),
              u"# Post #1 (general - scheduled)\n\n**Platform:** general\n**Status:** scheduled\n"
              "**Scheduled/Published At:** 2025-01-02T10:00:00Z\n\n## Content\nLaunch day\n"_s);
    // This draft has its words under "text" and not "content", so the build must accept either
    // field. The time shown comes from created_at.
    EXPECT_EQ(zip.text(u"drafts/draft_1_linkedin.md"_s),
              u"# Draft #1 (linkedin)\n\n**Platform:** linkedin\n**Created:** 2025-01-01\n\n## Content\nIdea\n"_s);
    EXPECT_EQ(zip.text(u"knowledge_base/Brand_Guide_pdf.txt"_s), u"first"_s);
    EXPECT_EQ(zip.text(u"knowledge_base/Brand_Guide_pdf_2.txt"_s), u"second"_s);
    EXPECT_EQ(zip.json(u"knowledge_base/kb_documents.json"_s).toArray().size(), 5);
    EXPECT_EQ(zip.json(u"projects/projects_all.json"_s).toArray().size(), 0);

    const QString manifest = zip.text(u"manifest.json"_s);
    // Compared as text because the key order matters here: parsing into a QJsonObject would sort
    // the keys and hide a change of order.
    EXPECT_TRUE(manifest.startsWith(u"{\n  \"version\": \"1.0\",\n  \"generator\": \"Vantrel AI\",\n"
                                    "  \"exported_at\": \"2025-03-04T05:06:07.089\",\n  \"workspace\": {\n"
                                    "    \"id\": \"ws-1\",\n    \"name\": \"Acme Studio: EU\"\n  },\n  \"counts\": {\n"
                                    "    \"published_and_scheduled_posts\": 2,\n"_s))
        << manifest.toStdString();
    EXPECT_TRUE(manifest.contains(u"\"failed_parts\": []"_s));

    const QString readme = zip.text(u"README.md"_s);
    // The expected time is computed from started, not written out, so the test holds in whatever
    // time zone the machine is set to.
    EXPECT_TRUE(readme.startsWith(u"# Acme Studio: EU — Workspace Backup\n\nExported on: "_s + started.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z\n\n## Summary of Assets\n- **Published/Scheduled Posts:** 2\n"_s));
    EXPECT_TRUE(readme.endsWith(u"- `brand_deals/` — Sponsorship deals and pipeline tracking\n\n"_s));

    const auto workspace = zip.json(u"workspace.json"_s).toObject();
    EXPECT_EQ(workspace.value(u"summary"_s).toObject().value(u"posts"_s).toInt(), 3);
}

// A status or title of another JSON type must stop the build with an AppError instead of being
// turned into text or skipped.
TEST(WorkspaceBackupBuild, StatusOrTitleOfTheWrongKindFails)
{
    WorkspaceBackupSources sources;
    sources.posts = {post({{u"status"_s, 3}})};
    EXPECT_THROW(WorkspaceBackupService::_build(u"w"_s, u"W"_s, sources, QDateTime::currentDateTime()), AppError);
    // Without this the bad status would still throw, and the check on the title would prove
    // nothing.
    sources.posts.clear();
    sources.documents = {post({{u"title"_s, true}, {u"text"_s, u"x"_s}})};
    EXPECT_THROW(WorkspaceBackupService::_build(u"w"_s, u"W"_s, sources, QDateTime::currentDateTime()), AppError);
}

// Adds nothing to its base; the name gives the backup tests a suite of their own.
class WorkspaceBackupLive : public api_tests::LiveBackend {};

// Seeds one scheduled post, one draft, one document and 53 deals, then backs up through the same
// services the app uses. It covers what the build test cannot: reading each part from a server and
// following the deal list past its first page.
TEST_F(WorkspaceBackupLive, BacksUpEverythingIncludingEveryDealPage)
{
    // The workspace is created directly in the server's store, under the signed-in user's uid. The
    // posts, the document and the deals below go through the client services instead.
    const QString workspace = backend::WorkspaceStore(backend.server().database())
                                  .create(user.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}}, backend.server().clock().now());
    const QJsonObject scheduled{{u"workspace_id"_s, workspace}, {u"platform"_s, u"instagram"_s},
                                {u"status"_s, u"scheduled"_s}, {u"content"_s, u"Morning bread"_s}};
    runTask(ApiService::createSocialPost(scheduled));
    const QJsonObject draft{{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s}, {u"status"_s, u"draft"_s},
                            {u"content"_s, u"Half an idea"_s}};
    runTask(ApiService::createSocialPost(draft));
    runTask(RagService::addTextDocument(workspace, u"text"_s, u"Our voice is warm."_s, u"Voice"_s));
    constexpr int dealCount = 53;  // more than one page of the deal list
    for (int i = 0; i < dealCount; ++i) {
        const QJsonObject deal{{u"brand_name"_s, u"Brand %1"_s.arg(i)}, {u"campaign_name"_s, u"Spring"_s}};
        runTask(BrandDealsService::createDeal(deal, workspace));
    }

    const auto data = runTask(WorkspaceBackupService::generateBackup(workspace, u"Sunrise"_s), std::chrono::seconds(30));
    EXPECT_TRUE(data.failedParts.isEmpty()) << data.failedParts.join(u", "_s).toStdString();
    EXPECT_EQ(data.publishedAndScheduledPosts, 1);
    EXPECT_EQ(data.drafts, 1);
    EXPECT_EQ(data.knowledgeBaseDocuments, 1);
    EXPECT_EQ(data.brandDeals, dealCount);

    const Unzipped zip(data.zipBytes);
    const QStringList names = zip.names();
    for (const auto &name : {u"posts/post_1_instagram.md"_s, u"drafts/draft_1_x.md"_s, u"brand_deals/brand_deals.json"_s})
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " in " << names.join(u", "_s).toStdString();
    EXPECT_TRUE(zip.text(u"posts/post_1_instagram.md"_s).endsWith(u"## Content\nMorning bread\n"_s));
    // The document list carries no text, so the index holds the document and no text file is made.
    const QJsonArray documents = zip.json(u"knowledge_base/kb_documents.json"_s).toArray();
    // Stops the test here if the list is empty, since documents[0] below needs an element.
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents[0].toObject().value(u"title"_s).toString(), u"Voice"_s);

    const QJsonArray deals = zip.json(u"brand_deals/brand_deals.json"_s).toArray();
    // Counting distinct ids catches what a row count would miss: a page fetched twice in place of
    // the next could still give 53 rows, but fewer than 53 ids.
    QSet<QString> ids;
    for (const auto &deal : deals)
        ids.insert(deal.toObject().value(u"id"_s).toString());
    EXPECT_EQ(ids.size(), dealCount);

    const auto manifest = zip.json(u"manifest.json"_s).toObject();
    EXPECT_EQ(manifest.value(u"counts"_s).toObject().value(u"brand_deals"_s).toInt(), dealCount);
    EXPECT_EQ(zip.json(u"workspace.json"_s).toObject().value(u"workspace"_s).toObject().value(u"id"_s).toString(), workspace);
}

// Even when no read succeeds, the task returns a backup instead of throwing. The archive then
// holds the fixed files with empty contents, and the failed parts are listed.
TEST_F(WorkspaceBackupLive, FailedReadsAreNamedNotHidden)
{
    // Nothing listens on the discard port.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:9"_s);
    const auto data = runTask(WorkspaceBackupService::generateBackup(u"ws-9"_s, u"Gone"_s), std::chrono::seconds(30));
    // The list is compared in order, so the sequence of the names is part of what is checked.
    EXPECT_EQ(data.failedParts, (QStringList{u"workspace"_s, u"summary"_s, u"posts"_s, u"projects"_s,
                                             u"knowledge_base"_s, u"brand_deals"_s}));

    const Unzipped zip(data.zipBytes);
    EXPECT_EQ(zip.names(), (QStringList{u"manifest.json"_s, u"README.md"_s, u"workspace.json"_s,
                                        u"posts/posts_all.json"_s, u"drafts/drafts_all.json"_s,
                                        u"knowledge_base/kb_documents.json"_s, u"projects/projects_all.json"_s}));
    const auto manifest = zip.json(u"manifest.json"_s).toObject();
    EXPECT_EQ(manifest.value(u"failed_parts"_s).toArray().size(), 6);
    EXPECT_EQ(manifest.value(u"counts"_s).toObject().value(u"drafts"_s).toInt(), 0);
    const auto workspace = zip.json(u"workspace.json"_s).toObject();
    // With no answer from the server, the workspace entry is made from the id and name that the
    // caller passed in.
    EXPECT_EQ(workspace.value(u"workspace"_s).toObject(), (QJsonObject{{u"id"_s, u"ws-9"_s}, {u"name"_s, u"Gone"_s}}));
    EXPECT_TRUE(workspace.value(u"summary"_s).toObject().isEmpty());
    // A failed read leaves an empty array, not null, so a program reading the file finds the same
    // type as in a full backup.
    EXPECT_EQ(zip.text(u"posts/posts_all.json"_s), u"[]"_s);
}

namespace {

// Every read of the backup answered by the scripted server, so that one can fail alone.
class WorkspaceBackupScripted : public testing_support::BackendFixture {
protected:
    void SetUp() override
    {
        // The answers are added after the base has set up, so a test starts from a state in which
        // each read of the backup succeeds.
        BackendFixture::SetUp();
        answerEverything();
    }
    // Also called in the middle of a test to undo an override, since an answer given later for the
    // same path takes the place of the earlier one.
    void answerEverything()
    {
        server.answer("GET", u"/workspaces/ws-1"_s, ScriptedAnswer::json(200, R"({"id":"ws-1","name":"Sunrise"})"));
        server.answer("GET", u"/workspaces/ws-1/summary"_s, ScriptedAnswer::json(200, R"({"posts":0})"));
        server.answer("GET", u"/social-posts"_s, ScriptedAnswer::json(200, "[]"));
        // One project, where posts, documents and deals are empty, lets a test tell a list that
        // was read from one that was lost.
        server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, R"([{"id":"p1","project_name":"Reel"}])"));
        server.answer("GET", u"/kb/documents"_s, ScriptedAnswer::json(200, R"({"documents":[]})"));
        server.answer("GET", u"/brand-deals"_s, ScriptedAnswer::json(200, R"({"deals":[],"total":0})"));
    }
    // The id has to be ws-1, because the scripted workspace paths contain it.
    WorkspaceBackupData backUp()
    {
        return runTask(WorkspaceBackupService::generateBackup(u"ws-1"_s, u"Sunrise"_s), std::chrono::seconds(30));
    }
};

} // namespace

// A server error on one read leaves that part out and names it; the rest is backed up as read.
TEST_F(WorkspaceBackupScripted, AServerErrorOnAReadIsNamedAsAPartNotIncluded)
{
    // Pairs the path that fails with the part name expected in the result. The two differ for some
    // reads: /kb/documents is reported as knowledge_base.
    struct Case {
        const char *path;
        int status;
        const char *part;
    };
    const Case cases[] = {
        {"/projects", 500, "projects"},
        {"/projects", 503, "projects"},
        {"/social-posts", 500, "posts"},
        {"/brand-deals", 500, "brand_deals"},
        {"/kb/documents", 502, "knowledge_base"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.status));
        // Clears the previous case's failure. Otherwise /projects would still fail when
        // /social-posts has its turn, and two parts would be named instead of one.
        answerEverything();
        server.answer("GET", QString::fromLatin1(c.path), ScriptedAnswer::json(c.status, R"({"detail":"Store is offline"})"));
        const WorkspaceBackupData data = backUp();
        EXPECT_EQ(data.failedParts, QStringList{QString::fromLatin1(c.part)});
        const Unzipped zip(data.zipBytes);
        EXPECT_EQ(zip.json(u"manifest.json"_s).toObject().value(u"failed_parts"_s).toArray(),
                  QJsonArray{QString::fromLatin1(c.part)});
        // The project must survive a failure elsewhere: the count is 0 only in the cases where
        // /projects itself fails.
        EXPECT_EQ(data.projects, std::string(c.part) == "projects" ? 0 : 1);
    }

    // No projects yet is an answer, not a failure.
    answerEverything();
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    const WorkspaceBackupData none = backUp();
    EXPECT_TRUE(none.failedParts.isEmpty());
    EXPECT_EQ(none.projects, 0);
}

TEST_F(WorkspaceBackupLive, SavesIntoTheLinkedFolderWithoutReplacing)
{
    QTemporaryDir folder;
    // With no folder linked for the workspace, saving gives nullopt and not an error, so this has
    // to run before the link is made.
    EXPECT_EQ(runTask(WorkspaceBackupService::saveToLinkedFolder(u"b.zip"_s, u"ws-1"_s, "zip")), std::nullopt);
    LocalFolderService::instance().setLinkedFolder(u"ws-1"_s, folder.path());
    const auto first = runTask(WorkspaceBackupService::saveToLinkedFolder(u"b.zip"_s, u"ws-1"_s, "one"));
    const auto second = runTask(WorkspaceBackupService::saveToLinkedFolder(u"b.zip"_s, u"ws-1"_s, "two"));
    ASSERT_TRUE(first && second);
    // Both saves ask for b.zip, so the second must have been given another path.
    EXPECT_NE(*first, *second);
    // Reading the first file back shows that the second save left its contents alone; different
    // paths by themselves would not prove that.
    QFile kept(*first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "one");
}
