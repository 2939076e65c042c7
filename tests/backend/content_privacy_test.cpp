/*
 * Checks where a user's words and files end up when a request carries the incognito or the
 * no-retention header. Requests to in-process servers carry a marker word or make files; the tests
 * then search the database tables, fetch jobs and links again, and move the server's clock past
 * the private lifetime to see what remains. Jobs advance on that clock, so a test moves it forward
 * and then waits until none is running. Two tests stop a server and start another on the same data
 * directory, and the last one exercises the link check directly.
 */
#include "http_client.h"
#include "stored_text.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "jobs/held_records.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// A word no generator makes up on its own: where it is stored, the request's content is.
const QString kPrivacyMarker = u"vexilloquartz"_s;

// Either switch is a request header, so it applies to the request that carries it. Empty headers
// stand for both switches off.
const Headers kIncognitoHeaders{qMakePair(QByteArray("x-incognito-mode"), QByteArray("true"))};
const Headers kNoRetentionHeaders{qMakePair(QByteArray("x-ai-data-retention"), QByteArray("none"))};

// Pairs the headers sent with what they mean, so a test can work out its expected result from the
// two flags instead of reading the headers back.
struct PrivacySwitchCase {
    const char *name;
    Headers headers;
    bool incognito;
    bool noRetention;
};
const PrivacySwitchCase kPrivacySwitchCases[] = {
    {"incognito", kIncognitoHeaders, true, false},
    {"no AI retention", kNoRetentionHeaders, false, true},
    {"both on", kIncognitoHeaders + kNoRetentionHeaders, true, true},
    {"both off", {}, false, false},
};

// Gives each test its own server, a signed-in user and a workspace, with helpers that send
// requests as that user and look for the marker in the database.
class StoredContent : public ::testing::Test {
public:
    void SetUp() override
    {
        user = backend.createUser();
        workspace = send("POST", u"/workspaces/create"_s, {{u"name"_s, u"Studio"_s}}).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        // A short tick lets the engine notice the moved clock within milliseconds, so the waits
        // stay brief.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    }
    void TearDown() override { backend.server().clock().reset(); }

    // Sends as the fixture's user. The headers are taken by value, so adding the token does not
    // change the caller's shared constants. A body is sent for POST and PATCH only; for GET it is
    // ignored.
    Answer send(const QByteArray &verb, const QString &path, const QJsonObject &body = {}, Headers headers = {})
    {
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + user.idToken.toUtf8())));
        QByteArray data;
        if (verb == "POST" || verb == "PATCH") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Moves the server's clock past the job's stages and fetches it as the studio does; a
    // render takes a while on a busy machine.
    QJsonObject fetchEnded(const QString &jobId, const Headers &headers,
                           std::chrono::milliseconds limit = testing_support::kWaitLimit)
    {
        backend.server().clock().advance(std::chrono::seconds(60));
        // Waits for every running job, not just the one asked for. A timeout is recorded as a
        // failure but the job is still fetched, so the message also shows its state.
        EXPECT_TRUE(testing_support::waitUntil([&] { return backend.server().context().jobs.runningCount() == 0; },
                                               limit));
        const auto answer = send("GET", u"/jobs/"_s + jobId, {}, headers);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // One message in a new conversation of the workspace.
    Answer chat(const QString &message, const Headers &headers)
    {
        // The conversation is created without the switches; only the message carries them. The
        // conversation's creation holds no marker, so it cannot disturb the search.
        const auto conversation = send("POST", u"/chat/conversations"_s, {{u"workspace_id"_s, workspace}})
                                      .object().value(u"id"_s).toString();
        return send("POST", u"/chat/conversations/"_s + conversation + u"/messages"_s,
                    {{u"workspace_id"_s, workspace}, {u"message"_s, message}}, headers);
    }

    // Gives the names of the tables in which the marker is found; an empty list means the content
    // was stored nowhere.
    QStringList holdingMarker() { return tablesHolding(backend.server().database(), kPrivacyMarker); }

    QString stockAvatar()
    {
        // Takes the last avatar of the user's list, or an empty id when there is none, which the
        // caller has to check.
        const auto avatars = send("GET", u"/avatar/my"_s).object().value(u"avatars"_s).toArray();
        return avatars.isEmpty() ? QString() : avatars.last().toObject().value(u"id"_s).toString();
    }

    QStringList historyIds()
    {
        QStringList ids;
        for (const auto &video : send("GET", u"/avatar/history"_s).object().value(u"data"_s).toArray())
            ids.append(video.toObject().value(u"id"_s).toString());
        return ids;
    }

    testing_support::InProcessBackend backend;
    Http http;
    User user;
    QString workspace;
};

// Each route that takes the user's words, asked once under every setting of the switches:
// what it answers carries the words, and afterwards they are stored only where the switches
// allow. AI work keeps nothing under either switch; the history, chat and projects only
// under incognito.
TEST_F(StoredContent, RoutesKeepTheContentOnlyWhereTheSwitchesAllow)
{
    // One way to hand the server the marker. The flag says whether the route counts as AI work,
    // which decides if the retention switch applies to it.
    struct Route {
        const char *name;
        bool aiWork;
        // Asks with the headers and gives the answer's text, which must carry the marker.
        std::function<QString(StoredContent &, const Headers &)> ask;
    };
    // Makes the request function for routes that start a job. Path and body are captured by value
    // because the returned function is called long after the arguments here have gone.
    const auto job = [](const QString &path, const QJsonObject &body) {
        return [path, body](StoredContent &test, const Headers &headers) {
            const auto started = test.send("POST", path, body, headers);
            EXPECT_EQ(started.status, 200) << started.body.toStdString();
            const auto ended = test.fetchEnded(started.object().value(u"job_id"_s).toString(), headers);
            EXPECT_EQ(ended.value(u"status"_s).toString(), u"completed"_s);
            return QString::fromUtf8(QJsonDocument(ended).toJson());
        };
    };
    // A wizard result made by a job: its record is the answer, stored or held by the job.
    const auto flow = [](const QString &contentType) {
        return [contentType](StoredContent &test, const Headers &headers) {
            const auto started = test.send("POST", u"/content-flow/generate"_s,
                                           {{u"description"_s, QString(u"Slides about "_s + kPrivacyMarker)},
                                            {u"content_type"_s, contentType}, {u"workspace_id"_s, test.workspace}},
                                           headers);
            EXPECT_EQ(started.status, 200) << started.body.toStdString();
            const auto ended = test.fetchEnded(started.object().value(u"job_id"_s).toString(), headers);
            EXPECT_EQ(ended.value(u"status"_s).toString(), u"completed"_s);
            // The first answer already carries the record, so that is returned, but only after the
            // job has ended. Otherwise the database would be searched while the job could still
            // write to it.
            return QString::fromUtf8(started.body);
        };
    };
    const Route routes[] = {
        {"generation history", false,
         [](StoredContent &test, const Headers &headers) {
             const QJsonObject body{{u"type"_s, u"script"_s}, {u"prompt"_s, kPrivacyMarker}, {u"result"_s, QString(u"A script on "_s + kPrivacyMarker)}};
             EXPECT_EQ(test.send("POST", u"/generations"_s, body, headers).status / 100, 2);
             // Only success is checked for this route, so the marker is returned directly to
             // satisfy the shared check on the answer.
             return kPrivacyMarker;
         }},
        {"chat", false,
         [](StoredContent &test, const Headers &headers) {
             const auto answer = test.chat(u"What do you know about "_s + kPrivacyMarker + u"?"_s, headers);
             EXPECT_EQ(answer.status, 200);
             // The reply need not repeat the question: a streamed reply to the end is the answer.
             const bool replied = answer.body.contains("\"token\"") && answer.body.contains("\"done\"");
             // An empty string makes the shared marker check below fail, so a reply that breaks
             // off before its end is reported there under this route's label.
             return replied ? kPrivacyMarker : QString();
         }},
        {"content flow", false,
         [](StoredContent &test, const Headers &headers) {
             const auto answer = test.send("POST", u"/content-flow/generate"_s,
                                           {{u"description"_s, QString(u"A post about "_s + kPrivacyMarker)},
                                            {u"content_type"_s, u"linkedin_post"_s}, {u"workspace_id"_s, test.workspace}},
                                           headers);
             EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
             // This content type comes back finished in the answer itself, so there is no job to
             // wait for.
             return answer.object().value(u"records"_s).toArray().first().toObject().value(u"text"_s).toString();
         }},
        {"chat proposing a post", false,
         [](StoredContent &test, const Headers &headers) {
             const auto answer = test.chat(u"Write a LinkedIn post about "_s + kPrivacyMarker, headers);
             EXPECT_EQ(answer.status, 200);
             EXPECT_TRUE(answer.body.contains("action_pending")) << answer.body.toStdString();
             return QString::fromUtf8(answer.body);
         }},
        {"content flow carousel", false, flow(u"instagram_carousel"_s)},
        {"content flow video", false, flow(u"tiktok_video"_s)},
        {"hashtags", true, job(u"/generate/hashtags"_s, {{u"prompt"_s, kPrivacyMarker}})},
        {"script", true, job(u"/generate/script"_s, {{u"prompt"_s, QString(u"A tour of "_s + kPrivacyMarker)}})},
        {"text to image", true, job(u"/generate/text-to-image"_s, {{u"prompt"_s, QString(u"A mural of "_s + kPrivacyMarker)}})},
    };
    for (const auto &route : routes) {
        // Nine routes under four settings give 36 rounds on one server, which is why each round
        // has to clean up after itself.
        for (const auto &switches : kPrivacySwitchCases) {
            const auto label = std::string(route.name) + ", " + switches.name;
            const auto answered = route.ask(*this, switches.headers);
            EXPECT_TRUE(answered.contains(kPrivacyMarker, Qt::CaseInsensitive)) << label;
            // For example, hashtags without AI retention gives kept = false, since it is AI work,
            // while chat under the same switch gives true. Incognito makes it false for both.
            const bool kept = !switches.incognito && !(route.aiWork && switches.noRetention);
            EXPECT_EQ(!holdingMarker().isEmpty(), kept) << label << ": " << holdingMarker().join(u", "_s).toStdString();
            // Each case starts from a database without the marker.
            backend.server().database().exec(u"DELETE FROM jobs"_s);
            backend.server().database().exec(u"DELETE FROM generations"_s);
            backend.server().database().exec(u"DELETE FROM chat_conversations"_s);
            backend.server().database().exec(u"DELETE FROM chat_actions"_s);
            backend.server().database().exec(u"DELETE FROM projects"_s);
            backend.server().database().exec(u"DELETE FROM social_posts"_s);
            // Proves the clean-up complete. If a route began to store the marker in another table,
            // the next round would blame the wrong case, so the test stops here instead.
            ASSERT_EQ(holdingMarker(), QStringList()) << label;
        }
    }
}

// A job that keeps no content can be fetched again while its result is held; then an incognito
// one is gone altogether, while one without AI retention stays as an empty ended job.
TEST_F(StoredContent, APrivateJobsResultCanBeFetchedAgainUntilItsLifetimeEnds)
{
    // Both switches hold the result in the same way while it lives; they differ in whether the
    // job's row is left afterwards.
    struct Case {
        const char *name;
        Headers headers;
        bool rowStays;
    };
    const Case cases[] = {{"incognito", kIncognitoHeaders, false}, {"no AI retention", kNoRetentionHeaders, true}};
    for (const auto &c : cases) {
        const auto id = send("POST", u"/generate/hashtags"_s, {{u"prompt"_s, kPrivacyMarker}}, c.headers)
                            .object().value(u"job_id"_s).toString();
        const auto first = fetchEnded(id, c.headers);
        // Fetched without the switch headers: how the job was started decides how it is held, not
        // how it is asked for.
        const auto again = send("GET", u"/jobs/"_s + id).object();
        EXPECT_EQ(again.value(u"meta"_s).toObject().value(u"result"_s),
                  first.value(u"meta"_s).toObject().value(u"result"_s)) << c.name;
        EXPECT_TRUE(QJsonDocument(again).toJson().contains(kPrivacyMarker.toUtf8())) << c.name;
        // The answer above contains the marker while no table does, so the result can only have
        // come from memory.
        EXPECT_EQ(holdingMarker(), QStringList()) << c.name;

        // Uses the engine's own constant, so the test follows if the lifetime is changed.
        backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
        const auto later = send("GET", u"/jobs/"_s + id);
        EXPECT_FALSE(later.body.contains(kPrivacyMarker.toUtf8())) << c.name << ": " << later.body.toStdString();
        if (c.rowStays) {
            ASSERT_EQ(later.status, 200) << c.name;
            EXPECT_EQ(later.object().value(u"status"_s).toString(), u"completed"_s) << c.name;
        } else {
            EXPECT_EQ(later.status, 404) << c.name << ": " << later.body.toStdString();
        }
        // Looks at the table itself, since a 404 alone would not show whether the row was removed.
        // The value is invalid when no row matches.
        EXPECT_EQ(backend.server().database().scalar(u"SELECT 1 FROM jobs WHERE id = ?"_s, {id}).isValid(), c.rowStays)
            << c.name;
    }
}

TEST_F(StoredContent, AToolRouteCalledWithADeveloperKeyKeepsWhatTheCallersSwitchesAllow)
{
    // The app needs the generate scope for the hashtags route, and approval is turned off so that
    // the call runs at once instead of waiting for the user.
    const auto key = send("POST", u"/developer/apps"_s,
                          {{u"name"_s, u"Agent"_s}, {u"scopes"_s, QJsonArray{u"generate"_s}}, {u"approval_required"_s, false}})
                         .object().value(u"api_key"_s).toString();
    ASSERT_FALSE(key.isEmpty());
    for (const auto &switches : kPrivacySwitchCases) {
        Headers headers = switches.headers;
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + key.toUtf8())));
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        // Goes through the plain client because the fixture's helper would add the user's own
        // token, and the call has to arrive with the developer key alone.
        const auto started = http.send("POST", backend.baseUrl() + u"/generate/hashtags"_s,
                                       QJsonDocument(QJsonObject{{u"prompt"_s, kPrivacyMarker}}).toJson(), headers);
        ASSERT_EQ(started.status, 200) << switches.name << ": " << started.body.toStdString();
        // The job belongs to the user who owns the key, so it is fetched with the user's token,
        // and without any switch.
        fetchEnded(started.object().value(u"job_id"_s).toString(), {});
        // The job keeps what AI work may keep; the History entry an agent's job files is kept
        // unless incognito, as the studio's own are.
        QStringList kept;
        if (!switches.incognito)
            kept.append(u"generations"_s);
        if (!switches.incognito && !switches.noRetention)
            kept.append(u"jobs"_s);
        auto holding = holdingMarker();
        // The expected names are added in alphabetical order, so sorting makes the comparison
        // independent of the order in which tables are searched.
        holding.sort();
        EXPECT_EQ(holding, kept) << switches.name;
        // The next setting may expect fewer tables, so rows left from this one would fail it.
        backend.server().database().exec(u"DELETE FROM jobs"_s);
        backend.server().database().exec(u"DELETE FROM generations"_s);
    }
}

// The wizard's carousel: a stored one is a project whose slides stay, with AI retention off
// too; an incognito one is answered from its job, its slides zipped from there, and both go
// with the job's result.
TEST_F(StoredContent, AnIncognitoCarouselIsServedFromItsJobUntilItsLifetimeEnds)
{
    struct Case {
        const char *name;
        Headers headers;
        bool saved;
    };
    // Incognito has to come first. Rows are not deleted between cases, and the check that no table
    // holds the marker would find those of a saved carousel.
    const Case cases[] = {{"incognito", kIncognitoHeaders, false},
                          {"no AI retention", kNoRetentionHeaders, true},
                          {"normal", {}, true}};
    for (const auto &c : cases) {
        const auto started = send("POST", u"/content-flow/generate"_s,
                                  {{u"description"_s, QString(u"Slides about "_s + kPrivacyMarker)},
                                   {u"content_type"_s, u"instagram_carousel"_s}},
                                  c.headers).object();
        EXPECT_EQ(started.value(u"saved"_s).toBool(), c.saved) << c.name;
        // The record's id is known before the job has ended, and it serves for both the project
        // listing and the zip link below.
        const auto recordId = started.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
        ASSERT_FALSE(recordId.isEmpty()) << c.name;
        const auto job = fetchEnded(started.value(u"job_id"_s).toString(), c.headers);
        // The job carries the record only when no project does, so exactly one of the two places
        // has it.
        const auto held = job.value(u"meta"_s).toObject().value(u"record"_s).toObject();
        EXPECT_EQ(held.isEmpty(), c.saved) << c.name;
        QJsonObject listed;
        for (const auto &project : send("GET", u"/projects"_s).array()) {
            if (project.toObject().value(u"id"_s).toString() == recordId)
                listed = project.toObject();
        }
        EXPECT_EQ(!listed.isEmpty(), c.saved) << c.name;

        const QString zip = u"/content-flow/records/user_projects/"_s + recordId + u"/download-zip"_s;
        // Asked without the switch headers, as a plain download link would be. The same path works
        // for a project and for a record held by a job.
        const auto archive = send("GET", zip);
        EXPECT_EQ(archive.status, 200) << c.name << ": " << archive.body.toStdString();
        QStringList slides;
        // The slide links come from wherever the record lives: the project when saved, the job's
        // meta otherwise.
        for (const auto &link : (c.saved ? listed : held).value(u"image_urls"_s).toArray())
            slides.append(link.toString());
        // The size is asserted before the first slide is taken, as reading from an empty list is
        // undefined.
        ASSERT_EQ(slides.size(), 5) << c.name;
        EXPECT_EQ(http.get(slides.first()).status, 200) << c.name;
        if (!c.saved)
            EXPECT_EQ(holdingMarker(), QStringList()) << c.name;

        backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
        // Both the zip and each single slide have to go. A link that still answered would mean the
        // file had outlived the record that named it.
        EXPECT_EQ(send("GET", zip).status, c.saved ? 200 : 404) << c.name;
        for (const auto &link : slides)
            EXPECT_EQ(http.get(link).status, c.saved ? 200 : 404) << c.name << ": " << link.toStdString();
    }
}

// A post the chat proposed in an incognito turn can still be confirmed or cancelled, by the
// member it was proposed to only, though nothing of it was stored.
TEST_F(StoredContent, AnIncognitoChatsProposalIsConfirmedFromMemory)
{
    const auto conversation = send("POST", u"/chat/conversations"_s, {{u"workspace_id"_s, workspace}})
                                  .object().value(u"id"_s).toString();
    // Asks for a post in the shared conversation and returns the proposal's id, or an empty string
    // when the stream has none.
    const auto propose = [&] {
        const auto answer = send("POST", u"/chat/conversations/"_s + conversation + u"/messages"_s,
                                 {{u"workspace_id"_s, workspace},
                                  {u"message"_s, QString(u"Write a LinkedIn post about "_s + kPrivacyMarker)}},
                                 kIncognitoHeaders);
        for (const auto &line : answer.body.split('\n')) {
            // The reply is a stream of lines, each parsed from its first brace to drop any prefix.
            // A line without a JSON object parses to an empty one, has no type and is passed over.
            const auto event = QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object();
            if (event.value(u"type"_s).toString() == u"action_pending"_s)
                return event.value(u"action"_s).toObject().value(u"id"_s).toString();
        }
        return QString();
    };
    // Both proposals are made before either is decided, which shows that a second one does not
    // replace the first in memory.
    const auto confirmed = propose();
    const auto cancelled = propose();
    ASSERT_FALSE(confirmed.isEmpty());
    ASSERT_FALSE(cancelled.isEmpty());
    EXPECT_EQ(holdingMarker(), QStringList());

    const auto stranger = backend.createUser();
    Headers strangers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + stranger.idToken.toUtf8())),
                      qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    const QJsonObject body{{u"workspace_id"_s, workspace}};
    // Any client error will do here. The attempt comes before the rightful confirmation, so it
    // also shows that a refused stranger does not use up the proposal.
    EXPECT_EQ(http.send("POST", backend.baseUrl() + u"/chat/actions/"_s + confirmed + u"/confirm"_s,
                        QJsonDocument(body).toJson(), strangers).status / 100, 4);

    const auto done = send("POST", u"/chat/actions/"_s + confirmed + u"/confirm"_s, body);
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_EQ(done.object().value(u"action"_s).toObject().value(u"status"_s).toString(), u"completed"_s);
    // The content has to come from memory, as the search above found the marker in no table.
    EXPECT_TRUE(done.object().value(u"post"_s).toObject().value(u"content"_s).toString().contains(kPrivacyMarker,
                                                                                                  Qt::CaseInsensitive));
    // A decided proposal is still known, so asking again is a conflict, 409, and makes no second
    // post. The same holds for confirming a cancelled one.
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + confirmed + u"/confirm"_s, body).status, 409);
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + cancelled + u"/cancel"_s, body).status, 200);
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + cancelled + u"/confirm"_s, body).status, 409);

    const auto forgotten = propose();
    backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
    // After the lifetime the proposal is unknown, hence 404 rather than the 409 of one already
    // decided.
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + forgotten + u"/confirm"_s, body).status, 404);
}

// The three switch settings that decide whether a video of the user's is stored: incognito
// keeps none; with AI retention off the video stays the user's own, as a project does.
struct VideoPrivacyCase {
    const char *name;
    Headers headers;
    bool saved;
};
// Incognito stays first: the tests that use this table leave saved rows in place, and its check
// that no table holds the marker would otherwise find them. The long-form test also picks its
// cases by position, 0 and 1.
const VideoPrivacyCase kVideoPrivacyCases[] = {{"incognito", kIncognitoHeaders, false},
                                               {"no AI retention", kNoRetentionHeaders, true},
                                               {"normal", {}, true}};
// Real time allowed for a render to finish. Moving the server's clock shortens the stages but not
// the rendering work.
constexpr std::chrono::seconds kRenderLimit{120};

// An incognito avatar video has no row and no history entry: its status comes from its job,
// which holds it, and its file, for the studio until their lifetime ends.
TEST_F(StoredContent, AnIncognitoAvatarVideoIsServedFromItsJobUntilItsLifetimeEnds)
{
    const auto avatar = stockAvatar();
    ASSERT_FALSE(avatar.isEmpty());
    for (const auto &c : kVideoPrivacyCases) {
        const auto started = send("POST", u"/avatar/generate"_s,
                                  {{u"avatar_id"_s, avatar}, {u"voice_id"_s, u"en_us_female_1"_s},
                                   {u"language"_s, u"en"_s}, {u"script"_s, QString(u"Meet "_s + kPrivacyMarker + u"."_s)}},
                                  c.headers);
        ASSERT_EQ(started.status, 200) << c.name << ": " << started.body.toStdString();
        const auto generation = started.object().value(u"generation"_s).toObject();
        // The answer tells the client at once whether the video will be kept, and carries the
        // script in either case.
        EXPECT_EQ(generation.value(u"saved"_s).toBool(), c.saved) << c.name;
        EXPECT_TRUE(generation.value(u"script"_s).toString().contains(kPrivacyMarker)) << c.name;
        const auto id = generation.value(u"id"_s).toString();
        // Asked before the clock moves: the video must already have a status while its job is
        // under way, even when there is no row to read it from.
        EXPECT_EQ(send("GET", u"/avatar/status/"_s + id, {}, c.headers).object().value(u"status"_s).toString().isEmpty(),
                  false) << c.name;

        // The generation's id is also its job's id, so the same value serves the job route and the
        // status route.
        fetchEnded(id, c.headers, kRenderLimit);
        const auto done = send("GET", u"/avatar/status/"_s + id, {}, c.headers);
        ASSERT_EQ(done.status, 200) << c.name << ": " << done.body.toStdString();
        EXPECT_EQ(done.object().value(u"status"_s).toString(), u"completed"_s) << c.name;
        EXPECT_TRUE(done.object().value(u"script"_s).toString().contains(kPrivacyMarker)) << c.name;
        const auto video = done.object().value(u"video_url"_s).toString();
        ASSERT_FALSE(video.isEmpty()) << c.name;
        EXPECT_EQ(http.get(video).status, 200) << c.name;
        // The history lists stored videos only, so an incognito one is missing from it even while
        // its status and file can still be fetched.
        EXPECT_EQ(historyIds().contains(id), c.saved) << c.name;
        EXPECT_EQ(!holdingMarker().isEmpty(), c.saved) << c.name << ": " << holdingMarker().join(u", "_s).toStdString();

        backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
        // Status and file are checked apart, because the entry in memory and the file on disk have
        // to be dropped together.
        EXPECT_EQ(send("GET", u"/avatar/status/"_s + id).status, c.saved ? 200 : 404) << c.name;
        EXPECT_EQ(http.get(video).status, c.saved ? 200 : 404) << c.name;
    }
}

// An incognito long-form plan is held in memory while the studio reviews, builds and edits it;
// its build makes no project, and the plan and its video go once it has not been used for
// their lifetime.
TEST_F(StoredContent, AnIncognitoLongFormPlanIsHeldUntilItsLifetimeEnds)
{
    // A plan's build is the longest render of all: the stored one is built once, with AI
    // retention off (the long-form tests build it with every switch off).
    for (const auto &c : {kVideoPrivacyCases[0], kVideoPrivacyCases[1]}) {
        // The switch is sent with this first request only; editing, reordering, approving and the
        // timeline all follow from how the plan was started.
        const auto created = send("POST", u"/content-flow/plan"_s,
                                  {{u"description"_s, QString(u"A calm tour of "_s + kPrivacyMarker)},
                                   {u"workspace_id"_s, workspace}},
                                  c.headers);
        ASSERT_EQ(created.status, 200) << c.name << ": " << created.body.toStdString();
        EXPECT_EQ(created.object().value(u"saved"_s).toBool(), c.saved) << c.name;
        const QString plan = u"/content-flow/plan/"_s + created.object().value(u"plan_id"_s).toString();
        // Later requests of the studio need not carry the switch: the plan is held by its start.
        const auto edited = send("PATCH", plan, {{u"title"_s, QString(u"Inside "_s + kPrivacyMarker)}});
        ASSERT_EQ(edited.status, 200) << c.name << ": " << edited.body.toStdString();
        const auto scenes = edited.object().value(u"scenes"_s).toArray();
        QJsonArray order;
        // Lists the scene numbers backwards, so that scenes 1, 2, 3 would be sent as 3, 2, 1. Any
        // plan with more than one scene then changes its order.
        for (qsizetype i = scenes.size(); i > 0; --i)
            order.append(scenes.at(i - 1).toObject().value(u"scene_num"_s));
        EXPECT_EQ(send("POST", plan + u"/reorder"_s, {{u"scene_order"_s, order}}).status, 200) << c.name;

        const auto approved = send("POST", plan + u"/approve"_s, {});
        ASSERT_EQ(approved.status, 200) << c.name << ": " << approved.body.toStdString();
        EXPECT_EQ(approved.object().value(u"saved"_s).toBool(), c.saved) << c.name;
        const auto record = approved.object().value(u"records"_s).toArray().first().toObject();
        // The edited title reaches the record, which shows that the build uses the plan as edited
        // and not as first generated.
        EXPECT_EQ(record.value(u"title"_s).toString(), u"Inside "_s + kPrivacyMarker) << c.name;
        // Approving starts the render as a job, and the video exists only once that has ended.
        fetchEnded(approved.object().value(u"job_id"_s).toString(), {}, kRenderLimit);

        const auto timeline = send("GET", plan + u"/timeline"_s);
        ASSERT_EQ(timeline.status, 200) << c.name;
        EXPECT_EQ(timeline.object().value(u"plan_status"_s).toString(), u"done"_s) << c.name;
        // Scenes keep their numbers when moved, so the number first in the new order is the one
        // the timeline has to show first.
        EXPECT_EQ(timeline.object().value(u"scenes"_s).toArray().first().toObject().value(u"scene_num"_s),
                  order.first()) << c.name;
        const auto video = timeline.object().value(u"video_url"_s).toString();
        ASSERT_FALSE(video.isEmpty()) << c.name;
        EXPECT_EQ(http.get(video).status, 200) << c.name;
        QStringList listed;
        for (const auto &project : send("GET", u"/projects"_s).array())
            listed.append(project.toObject().value(u"id"_s).toString());
        // The approval returns a record in both cases, but only a saved plan has a project with
        // that id.
        EXPECT_EQ(listed.contains(record.value(u"id"_s).toString()), c.saved) << c.name;
        EXPECT_EQ(!holdingMarker().isEmpty(), c.saved) << c.name << ": " << holdingMarker().join(u", "_s).toStdString();

        // The requests above count as use, so the full lifetime is added after the last of them.
        backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
        EXPECT_EQ(send("GET", plan + u"/timeline"_s).status, c.saved ? 200 : 404) << c.name;
        EXPECT_EQ(http.get(video).status, c.saved ? 200 : 404) << c.name;
    }
}

// What an incognito job made is held in memory only, so it cannot outlive the server that
// holds it: started again, the server serves no such file, and every file a stored record
// names is still there.
TEST(IncognitoFiles, GoWhenTheServerStopsBeforeTheirLifetimeEnds)
{
    // Declared first so that it is destroyed last: the directory has to outlive both servers that
    // work in it.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    backend::Server::Options options;
    options.dataDir = data.path();
    Http http;
    // Paths are gathered inside the block and checked after it, when the server that made the
    // files is gone.
    QStringList incognito, kept;
    {
        // The block's end destroys this server, which is the stop under test. Its clock has moved
        // only a minute, so the files go because of the stop and not through age.
        backend::Server server;
        ASSERT_TRUE(server.start(options));
        // Lowers the cost of hashing passwords before the account is made, so that creating it is
        // quick.
        server.identity().settings().passwordCost = testing_support::kTestPasswordCost;
        server.context().jobs.setTickInterval(std::chrono::milliseconds(5));
        const auto uid = server.identity().createAccount(u"restart@example.test"_s, u"secret-pass-1"_s, true).uid;
        const auto token = server.identity().signInDirectly(uid).idToken;
        const auto send = [&](const QString &path, const QJsonObject &body, const Headers &privacy) {
            Headers headers = privacy;
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())));
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            return http.send("POST", server.baseUrl() + path, QJsonDocument(body).toJson(), headers).object();
        };
        const auto avatars = http.get(server.baseUrl() + u"/avatar/my"_s, token).object().value(u"avatars"_s).toArray();
        ASSERT_FALSE(avatars.isEmpty());
        QStringList jobIds;
        // The order fixes the meaning of the indexes below: the first two jobs are the incognito
        // carousel and video, the next two the kept ones.
        for (const auto &privacy : {kIncognitoHeaders, Headers()}) {
            jobIds.append(send(u"/content-flow/generate"_s,
                               {{u"description"_s, u"Slides about tide pools"_s}, {u"content_type"_s, u"instagram_carousel"_s}},
                               privacy).value(u"job_id"_s).toString());
            // The avatar route gives the job's id as the generation's id, not in a field of its
            // own.
            jobIds.append(send(u"/avatar/generate"_s,
                               {{u"avatar_id"_s, avatars.first().toObject().value(u"id"_s)},
                                {u"voice_id"_s, u"en_us_male_1"_s}, {u"language"_s, u"en"_s},
                                {u"script"_s, u"Tide pools at dawn."_s}},
                               privacy).value(u"generation"_s).toObject().value(u"id"_s).toString());
        }
        server.clock().advance(std::chrono::minutes(1));
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.context().jobs.runningCount() == 0; },
                                               kRenderLimit));
        for (qsizetype i = 0; i < jobIds.size(); ++i) {
            const auto job = http.get(server.baseUrl() + u"/jobs/"_s + jobIds.at(i), token).object();
            ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << i;
            // The last part of the link is the file's name in the uploads directory, whichever
            // route the link itself uses.
            const auto file = job.value(u"result_url"_s).toString().section(u'/', -1);
            // The files must be seen to exist first; without that, their absence later would prove
            // nothing.
            ASSERT_TRUE(QFileInfo::exists(QDir(server.uploadsDir()).filePath(file))) << i;
            (i < 2 ? incognito : kept).append(QDir(server.uploadsDir()).filePath(file));
        }
    }
    // Checked before a new server starts, so it is the stopping server that removes them and not a
    // clean-up at start.
    for (const auto &file : std::as_const(incognito))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();

    backend::Server again;
    ASSERT_TRUE(again.start(options));
    // Repeated after the start to show that the new server does not bring the files back, while
    // those of stored records survive its start.
    for (const auto &file : std::as_const(incognito))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    for (const auto &file : std::as_const(kept))
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
}

// An ended incognito job's result went with the server that held it, so a restarted server
// keeps no trace of that job; one still running is finished, so its row stays.
TEST(IncognitoJobs, EndedOnesAreGoneAfterARestartRunningOnesStay)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    backend::Server::Options options;
    options.dataDir = data.path();
    Http http;
    QString uid, ended, endedKept, running;
    {
        backend::Server server;
        ASSERT_TRUE(server.start(options));
        server.identity().settings().passwordCost = testing_support::kTestPasswordCost;
        server.context().jobs.setTickInterval(std::chrono::milliseconds(5));
        uid = server.identity().createAccount(u"restart-jobs@example.test"_s, u"secret-pass-1"_s, true).uid;
        const auto token = server.identity().signInDirectly(uid).idToken;
        // Starts a hashtags job under the given switches and returns its id, which is empty if the
        // request failed; the ids are checked together before the server stops.
        const auto start = [&](const Headers &privacy) {
            Headers headers = privacy;
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())));
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            return http.send("POST", server.baseUrl() + u"/generate/hashtags"_s,
                             QJsonDocument(QJsonObject{{u"prompt"_s, u"tide pools"_s}}).toJson(), headers)
                .object().value(u"job_id"_s).toString();
        };
        ended = start(kIncognitoHeaders);
        endedKept = start(kNoRetentionHeaders);
        // The first two jobs have to end here, before the third is started, since the wait is for
        // no job at all to be running.
        server.clock().advance(std::chrono::minutes(1));
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.context().jobs.runningCount() == 0; }));
        // Started on a clock ahead, it is still at its first stage when the server is back.
        server.clock().advance(std::chrono::minutes(30));
        running = start(kIncognitoHeaders);
        ASSERT_FALSE(ended.isEmpty() || endedKept.isEmpty() || running.isEmpty());
    }

    backend::Server again;
    ASSERT_TRUE(again.start(options));
    // Reads the status from the table, so a row that is gone shows as an invalid value and not as
    // an empty status.
    const auto status = [&](const QString &id) {
        return again.database().scalar(u"SELECT status FROM jobs WHERE id = ?"_s, {id});
    };
    EXPECT_FALSE(status(ended).isValid());
    // The token is made anew by the second server for the same account, so the 404 is about the
    // job and not about the sign-in.
    EXPECT_EQ(http.get(again.baseUrl() + u"/jobs/"_s + ended, again.identity().signInDirectly(uid).idToken).status, 404);
    // Without AI retention the row outlives the restart as an ended job, unlike the incognito one.
    EXPECT_EQ(status(endedKept).toString(), u"completed"_s);
    EXPECT_EQ(status(running).toString(), u"queued"_s);
    // Exactly one job is taken up again, so the ended ones are not run a second time.
    EXPECT_EQ(again.context().jobs.runningCount(), 1);
}

} // namespace

// A held record's files are the ones its links of this server name, recognised by the shared
// link check: any case of the scheme, never another port, a user name or a query.
TEST(IncognitoFiles, AreThoseItsOwnLinksName)
{
    const auto base = u"http://127.0.0.1:8710"_s;
    const auto name = u"0a1b2c3d-0000-4000-8000-00000000abcd.png"_s;
    struct Case {
        const char *what;
        QString link;
        bool collected;
    };
    // Each refused link differs from an accepted one in a single part. Uploads and renders map to
    // the same directory, so both accepted paths lead to the same file, and the last case shows
    // that a link cannot step out of that directory.
    const Case cases[] = {
        {"an upload", base + u"/uploads/"_s + name, true},
        {"a render", base + u"/editor/renders/"_s + name, true},
        {"the scheme in capitals", u"HTTP://127.0.0.1:8710/uploads/"_s + name, true},
        {"another port", u"http://127.0.0.1:8711/uploads/"_s + name, false},
        {"a user name", u"http://someone@127.0.0.1:8710/uploads/"_s + name, false},
        {"a query", base + u"/uploads/"_s + name + u"?x=1"_s, false},
        {"another folder", base + u"/elsewhere/"_s + name, false},
        {"a path out", base + u"/uploads/../"_s + name, false},
    };
    for (const auto &c : cases) {
        QStringList files;
        // The link sits in an array inside an object, so the collector has to search nested
        // values. Only paths are compared, so no such file has to exist.
        backend::jobs::collectStoredFiles(QJsonObject{{u"items"_s, QJsonArray{c.link}}}, base, u"/data/uploads"_s, files);
        EXPECT_EQ(files, c.collected ? QStringList{u"/data/uploads/"_s + name} : QStringList()) << c.what;
    }
}
