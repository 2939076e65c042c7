/*
 * Runs the API client against the in-process backend, so each call goes through request, server
 * rule and answer parsing together. A test usually creates a workspace and posts through the
 * helpers, changes them with ApiService, then reads them back to prove what was stored. runTask
 * yields the result of a call that should succeed, and errorOf the message of one that should
 * fail. The fixture signs a user in before each test; tests that sign out or switch accounts do so
 * midway, and later calls run under the new identity. Projects and generations also pass through
 * StudioInsightsService, which keeps a local list beside the server's.
 */
#include "api_fixtures.h"

#include "support/task_runner.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

namespace {

// Returns the new workspace's id. The brand and audience given here are looked for again in the
// generated post test, so changing them means changing that test too.
QString makeWorkspace(const QString &name = u"Sunrise Studio"_s)
{
    const QJsonObject body{{u"name"_s, name},
                           {u"brand_name"_s, u"Sunrise Bakery"_s},
                           {u"niche"_s, u"artisan baking"_s},
                           {u"tone"_s, u"playful"_s},
                           {u"target_audience"_s, u"home bakers"_s},
                           {u"links"_s, u"https://example.com"_s},
                           {u"brand_description"_s, u"Bread with soul"_s},
                           {u"connected_accounts"_s, QJsonArray()}};
    return runTask(ApiService::createWorkspace(body));
}

// Returns the new post's id. The platform is fixed because the tests that use this helper tell
// posts apart by text and status.
QString makePost(const QString &workspaceId, const QString &text, const QString &status = u"draft"_s)
{
    const QJsonObject post{{u"workspace_id"_s, workspaceId},
                           {u"platform"_s, u"instagram"_s},
                           {u"text"_s, text},
                           {u"status"_s, status}};
    return runTask(ApiService::createSocialPost(post));
}

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Without the fill, two calls could encode different
    // bytes, and the image test compares the download with a second call.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Downloads with a manager of its own and no sign-in header, so a stored image must be readable by
// its URL alone.
QByteArray fetch(const QString &url, int *status)
{
    QNetworkAccessManager network;
    QNetworkReply *reply = network.get(QNetworkRequest(QUrl(url)));
    // The reply only advances while events are processed, hence the wait. The check is non-fatal
    // because gtest's ASSERT macros cannot be used in a function that returns a value; after a
    // timeout the status reads as 0.
    EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is copied out before the reply is released. The manager is the reply's parent, so
    // the reply cannot outlive this function in any case.
    const auto body = reply->readAll();
    reply->deleteLater();
    return body;
}

} // namespace

// Adds nothing to the fixture but gives these tests their own suite name.
class ApiServiceLive : public LiveBackend {};

TEST_F(ApiServiceLive, WorkspaceLifecycleReadsBackWhatWasWritten)
{
    const auto id = makeWorkspace();
    ASSERT_FALSE(id.isEmpty());

    const auto list = runTask(ApiService::getWorkspaces());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().value(u"id"_s).toString(), id);
    EXPECT_EQ(list.first().value(u"access"_s).toString(), u"owner"_s);

    // Sends one field only. The unchanged niche below shows that an update merges into the stored
    // workspace and does not replace it.
    runTask(ApiService::updateWorkspace(id, QJsonObject{{u"tone"_s, u"bold"_s}}));
    const auto workspace = runTask(ApiService::getWorkspace(id));
    EXPECT_EQ(workspace.value(u"tone"_s).toString(), u"bold"_s);
    EXPECT_EQ(workspace.value(u"niche"_s).toString(), u"artisan baking"_s);

    // One draft and one scheduled post make the expected summary: two in total, one under each
    // status.
    makePost(id, u"one"_s);
    makePost(id, u"two"_s, u"scheduled"_s);
    const QJsonObject project{{u"workspace_id"_s, id}, {u"project_name"_s, u"Launch"_s}};
    runTask(ApiService::createProject(project));
    const auto summary = runTask(ApiService::getWorkspaceSummary(id));
    EXPECT_EQ(summary.value(u"total_posts"_s).toInt(), 2);
    EXPECT_EQ(summary.value(u"post_counts"_s).toObject().value(u"scheduled"_s).toInt(), 1);
    EXPECT_EQ(summary.value(u"post_counts"_s).toObject().value(u"draft"_s).toInt(), 1);
    EXPECT_EQ(summary.value(u"project_count"_s).toInt(), 1);

    runTask(ApiService::deleteWorkspace(id));
    // The three reads treat a deleted workspace differently: the workspace comes back as an empty
    // object, the summary fails with 404, and the posts come back as an empty list. Callers must
    // not expect an error from the first and last.
    EXPECT_TRUE(runTask(ApiService::getWorkspace(id)).isEmpty());
    EXPECT_EQ(errorOf(ApiService::getWorkspaceSummary(id)), "Failed to load workspace summary (404).");
    EXPECT_TRUE(runTask(ApiService::getSocialPosts(id)).isEmpty());
}

TEST_F(ApiServiceLive, RefusedChangesAreReportedAsFailures)
{
    // A name made only of spaces counts as no name.
    EXPECT_EQ(errorOf(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"  "_s}})),
              "A workspace needs a name.");
    EXPECT_EQ(errorOf(ApiService::updateSocialPost(u"no-such-post"_s, QJsonObject{{u"text"_s, u"x"_s}})),
              "Post not found.");
    // The change is empty, yet the call fails, so an unknown id is refused even when there is
    // nothing to write.
    EXPECT_EQ(errorOf(ApiService::updateProject(u"no-such-project"_s, QJsonObject{})), "Project not found.");
    EXPECT_EQ(errorOf(ApiService::deleteProject(u"no-such-project"_s)), "Project not found.");
    EXPECT_EQ(errorOf(ApiService::deleteGeneration(u"no-such-generation"_s)), "Generation not found.");
    EXPECT_EQ(errorOf(ApiService::deleteWorkspace(u"no-such-workspace"_s)), "Workspace not found.");
    // Creating a post shows the status code in its message, where the calls above show a sentence
    // about the cause.
    EXPECT_EQ(errorOf(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, u"nope"_s}, {u"platform"_s, u"linkedin"_s}})),
              "Failed to create post (404).");

    // From here on there is no user, and both reading and deleting report the same text.
    identity->setSignedOut();
    EXPECT_EQ(errorOf(ApiService::getWorkspaces()), "Not authenticated");
    EXPECT_EQ(errorOf(ApiService::deleteAllGenerations()), "Not authenticated");
}

TEST_F(ApiServiceLive, SecondUserCannotReachTheFirstUsersWorkspaceOrPosts)
{
    const auto id = makeWorkspace();
    const auto post = makePost(id, u"private"_s);

    // The ids made by the first user are kept and tried from the second account. Reads come back
    // empty and changes fail with the same "not found" texts as for ids that do not exist, so the
    // answers do not reveal that the items are there.
    switchToNewUser();
    EXPECT_TRUE(runTask(ApiService::getWorkspaces()).isEmpty());
    EXPECT_TRUE(runTask(ApiService::getWorkspace(id)).isEmpty());
    EXPECT_TRUE(runTask(ApiService::getSocialPosts(id)).isEmpty());
    EXPECT_EQ(errorOf(ApiService::updateWorkspace(id, QJsonObject{{u"name"_s, u"mine"_s}})),
              "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::deleteWorkspace(id)), "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::updateSocialPost(post, QJsonObject{{u"text"_s, u"hacked"_s}})),
              "Post not found.");
    EXPECT_EQ(errorOf(ApiService::bulkSocialPostAction(u"delete"_s, {post})), "Bulk action failed (404).");
    EXPECT_EQ(errorOf(ApiService::exportSocialPostsCSV(id)), "Workspace not found.");

    // Back to the owner: the refused calls must also have left the post and the workspace name as
    // they were.
    identity->signInAs(user.uid, user.idToken);
    const auto posts = runTask(ApiService::getSocialPosts(id));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(u"text"_s).toString(), u"private"_s);
    EXPECT_EQ(runTask(ApiService::getWorkspace(id)).value(u"name"_s).toString(), u"Sunrise Studio"_s);
}

TEST_F(ApiServiceLive, PostsFilterUpdateAndBulkActions)
{
    const auto id = makeWorkspace();
    const auto a = makePost(id, u"alpha"_s);
    const auto b = makePost(id, u"beta"_s);
    const auto c = makePost(id, u"gamma"_s, u"published"_s);

    EXPECT_EQ(runTask(ApiService::getSocialPosts(id)).size(), 3);
    EXPECT_EQ(runTask(ApiService::getSocialPosts(id, u"draft"_s)).size(), 2);

    const QJsonObject change{{u"text"_s, u"alpha, edited"_s},
                             {u"platform_data"_s, QJsonObject{{u"first_comment"_s, u"hi"_s}}}};
    runTask(ApiService::updateSocialPost(a, change));

    // The time has an offset of one hour, so 07:30 here is 06:30 UTC. QDateTime compares instants,
    // so the check below holds whichever offset the server writes back.
    const QDateTime when(QDate(2031, 5, 6), QTime(7, 30), QTimeZone(3600));
    // Rescheduling also moves both drafts to the scheduled status, which is why the filter below
    // finds two posts.
    runTask(ApiService::bulkSocialPostAction(u"reschedule"_s, {a, b}, when));
    const auto scheduled = runTask(ApiService::getSocialPosts(id, u"scheduled"_s));
    ASSERT_EQ(scheduled.size(), 2);
    for (const auto &post : scheduled)
        EXPECT_EQ(QDateTime::fromString(post.value(u"scheduled_at"_s).toString(), Qt::ISODateWithMs), when);

    // The status action takes no time, so that argument is skipped with nullopt. Only this one
    // post returns to draft; the second stays scheduled and the third published.
    runTask(ApiService::bulkSocialPostAction(u"status"_s, {a}, std::nullopt, u"draft"_s));
    const auto drafts = runTask(ApiService::getSocialPosts(id, u"draft"_s));
    ASSERT_EQ(drafts.size(), 1);
    // The edit made before the two bulk actions must survive them, including the nested platform
    // data.
    EXPECT_EQ(drafts.first().value(u"text"_s).toString(), u"alpha, edited"_s);
    EXPECT_EQ(drafts.first().value(u"platform_data"_s).toObject().value(u"first_comment"_s).toString(), u"hi"_s);
    // The default of -1 tells a missing count from a real zero: without the field this would read
    // -1 and fail.
    EXPECT_EQ(drafts.first().value(u"likes"_s).toInt(-1), 0);

    runTask(ApiService::bulkSocialPostAction(u"delete"_s, {b, c}));
    EXPECT_EQ(runTask(ApiService::getSocialPosts(id)).size(), 1);
    // An unknown action is refused with 422 even though the post exists and belongs to the user.
    EXPECT_EQ(errorOf(ApiService::bulkSocialPostAction(u"explode"_s, {a})), "Bulk action failed (422).");
}

TEST_F(ApiServiceLive, CsvExportReimportsUnchangedWithAwkwardValues)
{
    const auto source = makeWorkspace();
    // Each text strains one part of the CSV format: separators, doubled quotes, both kinds of line
    // break, characters beyond ASCII and outer blanks that a trimming reader would lose.
    const QStringList texts = {u"Plain text"_s, u"Commas, everywhere, really"_s,
                               u"She said \"hello\" twice: \"\""_s, u"Line one\nLine two\r\nLine three"_s,
                               u"Unicode: caf\u00e9 \u2014 \U0001F35E \u65e5\u672c"_s, u"  padded  "_s};
    for (const auto &text : texts)
        makePost(source, text);
    // Adds a time and a quoted title, so that columns other than the text are carried through as
    // well.
    const QJsonObject withTimes{{u"workspace_id"_s, source}, {u"platform"_s, u"x"_s},
                                {u"text"_s, u"timed"_s}, {u"status"_s, u"scheduled"_s},
                                {u"scheduled_at"_s, u"2031-01-02T03:04:05.000Z"_s},
                                {u"title"_s, u"A, \"title\""_s}};
    runTask(ApiService::createSocialPost(withTimes));

    const auto exported = runTask(ApiService::exportSocialPostsCSV(source));
    EXPECT_TRUE(exported.startsWith(u"platform,status,text,"_s));

    const auto target = makeWorkspace(u"Copy"_s);
    const auto result = runTask(ApiService::importSocialPostsCSV(target, exported.toUtf8(), u"posts.csv"_s));
    // Six texts and the timed post make seven.
    EXPECT_EQ(result.value(u"message"_s).toString(), u"Imported 7 posts."_s);
    // Comparing the whole export also fixes the row order, and would fail if a column held
    // something specific to the workspace or the post, such as an id.
    EXPECT_EQ(runTask(ApiService::exportSocialPostsCSV(target)), exported);

    QStringList imported;
    for (const auto &post : runTask(ApiService::getSocialPosts(target)))
        imported.append(post.value(u"text"_s).toString());
    // Two equal exports could both have lost the same detail, so the stored texts are checked
    // directly too.
    for (const auto &text : texts)
        EXPECT_TRUE(imported.contains(text)) << text.toStdString();
}

TEST_F(ApiServiceLive, CsvImportRejectsBadRowsWithTheirNumbers)
{
    const auto id = makeWorkspace();
    // The header counts as row 1, so the good row is 2 and the bad ones are 3 and 4. Both problems
    // are reported in one message, one per line.
    const QByteArray csv = "platform,status,text\r\n"
                           "instagram,draft,fine\r\n"
                           "instagram,unknown,bad status\r\n"
                           ",draft,no platform\r\n";
    EXPECT_EQ(errorOf(ApiService::importSocialPostsCSV(id, csv, u"p.csv"_s)),
              "Row 3: unknown status \"unknown\".\nRow 4: platform is empty.");
    EXPECT_TRUE(runTask(ApiService::getSocialPosts(id)).isEmpty());  // all rows or none
}

TEST_F(ApiServiceLive, ProjectsCreateListUpdateDeleteAndRecordLocally)
{
    const auto workspace = makeWorkspace();
    const QJsonObject body{{u"workspace_id"_s, workspace}, {u"project_name"_s, u"Spring reel"_s},
                           {u"content_type"_s, u"reel"_s}, {u"platform"_s, u"instagram"_s}};
    auto &insights = StudioInsightsService::instance();
    // Creates the project on the server and adds a local record in one step; the returned id is
    // the server's.
    const auto id = runTask(insights.createAndRecordProject(body));
    // This project has neither workspace nor content type. It appears in the unfiltered list but
    // not in the workspace's.
    runTask(insights.createAndRecordProject(QJsonObject{{u"project_name"_s, u"Loose"_s}}));

    EXPECT_EQ(runTask(ApiService::getProjects()).size(), 2);
    const auto inWorkspace = runTask(ApiService::getProjects(workspace));
    ASSERT_EQ(inWorkspace.size(), 1);
    EXPECT_EQ(inWorkspace.first().value(u"id"_s).toString(), id);

    const auto &records = StudioInsightsService::instance().records();
    ASSERT_EQ(records.size(), 2);
    // The newest record stands first, so the project made first is at index 1.
    EXPECT_EQ(records.at(1).value(u"title"_s).toString(), u"Spring reel"_s);
    EXPECT_EQ(records.at(1).value(u"tool"_s).toString(), u"reel"_s);
    EXPECT_EQ(records.at(1).value(u"assetType"_s).toString(), u"video"_s);
    // Without a content type the tool falls back to video.
    EXPECT_EQ(records.at(0).value(u"tool"_s).toString(), u"video"_s);

    runTask(ApiService::updateProject(id, QJsonObject{{u"is_favorite"_s, true}}));
    EXPECT_TRUE(runTask(ApiService::getProjects(workspace)).first().value(u"is_favorite"_s).toBool());
    runTask(ApiService::deleteProject(id));
    EXPECT_TRUE(runTask(ApiService::getProjects(workspace)).isEmpty());
}

TEST_F(ApiServiceLive, GenerationHistoryByTypeAndIncognito)
{
    auto &insights = StudioInsightsService::instance();
    ApiService::GenerationToSave script{.type = u"script"_s, .prompt = u"A cooking intro"_s,
                                        .result = u"Hello there friends"_s, .duration = 12.5};
    runTask(insights.saveAndRecordGeneration(script));
    // There is no prompt here, and the record's title becomes the type, "hashtags", as checked
    // below.
    ApiService::GenerationToSave tags{.type = u"hashtags"_s, .result = u"#a #b"_s};
    runTask(insights.saveAndRecordGeneration(tags));

    const auto scripts = runTask(ApiService::getGenerations(u"script"_s));
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts.first().value(u"result"_s).toString(), u"Hello there friends"_s);
    EXPECT_EQ(scripts.first().value(u"duration"_s).toDouble(), 12.5);
    const auto &records = StudioInsightsService::instance().records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).value(u"title"_s).toString(), u"hashtags"_s);
    EXPECT_EQ(records.at(1).value(u"words"_s).toInt(), 3);
    EXPECT_EQ(records.at(1).value(u"durationSeconds"_s).toDouble(), 12.5);

    // While incognito is on, a save succeeds but leaves no trace: the server still has one script
    // and the local list still two records.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    runTask(insights.saveAndRecordGeneration(script));
    EXPECT_EQ(runTask(ApiService::getGenerations(u"script"_s)).size(), 1);
    EXPECT_EQ(StudioInsightsService::instance().records().size(), 2);

    // Uses the id read before incognito was turned on. The hashtags entry remains after this,
    // which gives the delete-all call below something to remove.
    runTask(ApiService::deleteGeneration(scripts.first().value(u"id"_s).toString()));
    EXPECT_TRUE(runTask(ApiService::getGenerations(u"script"_s)).isEmpty());
    runTask(ApiService::deleteAllGenerations());
    EXPECT_TRUE(runTask(ApiService::getGenerations(u"hashtags"_s)).isEmpty());
}

TEST_F(ApiServiceLive, GeneratedPostUsesTopicPlatformAndBrand)
{
    const auto id = makeWorkspace();
    const auto answer = runTask(ApiService::generatePostContent(u"x"_s, u"sourdough starters"_s, id));
    const auto text = answer.value(u"text"_s).toString();
    // A post for x must fit in 280 characters, with the topic and its hashtag included. The
    // hashtag joins the words with capitals: "sourdough starters" becomes #SourdoughStarters.
    EXPECT_LE(text.size(), 280);
    EXPECT_TRUE(text.contains(u"sourdough starters"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"#SourdoughStarters"_s)) << text.toStdString();
    // The same input must give the same answer, so the generator cannot depend on chance or time.
    EXPECT_EQ(runTask(ApiService::generatePostContent(u"x"_s, u"sourdough starters"_s, id)), answer);

    const auto longer = runTask(ApiService::generatePostContent(u"linkedin"_s, u"sourdough starters"_s, id))
                            .value(u"text"_s).toString();
    // The longer format draws on the workspace: these are the brand name and audience set by
    // makeWorkspace.
    EXPECT_TRUE(longer.contains(u"Sunrise Bakery"_s)) << longer.toStdString();
    EXPECT_TRUE(longer.contains(u"home bakers"_s)) << longer.toStdString();
    // split keeps empty parts, so blank lines between paragraphs count towards the six.
    EXPECT_GE(longer.split(u'\n').size(), 6);

    EXPECT_EQ(errorOf(ApiService::generatePostContent(u"x"_s, u"topic"_s, u"missing"_s)),
              "AI generation failed (404).");
}

TEST_F(ApiServiceLive, ImagesAreCheckedStoredAndServedBack)
{
    // The file name tries to climb out of the upload folder. The URL must lie under /uploads/ and
    // carry nothing of that name.
    const auto url = runTask(ApiService::uploadAdhocImage(u"../../etc/passwd.png"_s, pngBytes()));
    EXPECT_TRUE(url.startsWith(backend.baseUrl() + u"/uploads/"_s)) << url.toStdString();
    EXPECT_FALSE(url.contains(u"passwd"_s));
    int status = 0;
    EXPECT_EQ(fetch(url, &status), pngBytes());
    EXPECT_EQ(status, 200);

    // The name ends in .png but the bytes are plain text, so the content decides and not the
    // extension.
    const auto refused = errorOf(ApiService::uploadAdhocImage(u"fake.png"_s, "not an image at all"));
    EXPECT_TRUE(refused.starts_with("Image upload failed: ")) << refused;
    EXPECT_NE(refused.find("Only PNG, JPEG, WebP and GIF"), std::string::npos) << refused;

    const auto workspace = makeWorkspace();
    const auto logo = runTask(ApiService::uploadWorkspaceLogo(pngBytes(), u"image/png"_s, u"logo.png"_s, workspace));
    // The upload also writes the logo's URL into the workspace, with no separate update call.
    EXPECT_EQ(runTask(ApiService::getWorkspace(workspace)).value(u"logo_url"_s).toString(), logo);
    // PNG bytes declared as GIF are refused with 415: the declared type has to match the content.
    const auto mismatch = errorOf(ApiService::uploadWorkspaceLogo(pngBytes(), u"image/gif"_s, u"l.gif"_s, workspace));
    EXPECT_TRUE(mismatch.starts_with("Logo upload failed (415): ")) << mismatch;
    // A malformed type gives a message without the "Logo upload failed" prefix and status code
    // seen above.
    EXPECT_EQ(errorOf(ApiService::uploadWorkspaceLogo(pngBytes(), u"not a type"_s, u"l.png"_s, workspace)),
              "Invalid media type: \"not a type\".");
}
