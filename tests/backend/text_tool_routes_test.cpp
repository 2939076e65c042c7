/*
 * Runs the text tools through their HTTP routes and checks the text they write. Most tools start a
 * job: finished() posts the request, moves the server's clock, waits for the end and returns the
 * job's record, whose `result_text` and `meta` the tests examine. Repurposing is the exception and
 * answers directly. The fixture's workspace has a brand name, a niche and an audience, so a test
 * can see whether the brand reaches the text by sending or leaving out the workspace id.
 */
#include "http_client.h"
#include "written_text.h"

#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/workspace_store.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

class TextToolRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        stranger = backend.createUser();
        // These words come back in the expected results below: the niche as #Sourdough and the
        // brand name as #SunriseBakery.
        const QJsonObject fields{{u"name"_s, u"Sunrise"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s},
                                 {u"niche"_s, u"sourdough"_s}, {u"target_audience"_s, u"home bakers"_s}};
        workspace = call("POST", u"/workspaces/create"_s, owner, fields).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        // The jobs are ticked every few milliseconds, since a test here may run dozens of them one
        // after another.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    }
    void TearDown() override { backend.server().clock().reset(); }

    // The body is sent for POST alone, together with its content type; a GET carries just the
    // token.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        if (verb == "POST") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Starts a job, moves the server's clock past its stages and gives its finished record.
    QJsonObject finished(const QString &path, const QJsonObject &body)
    {
        // Jobs are started as the owner, whose uid is also needed to find them again below.
        const auto started = call("POST", path, owner, body);
        EXPECT_EQ(started.status, 200) << started.body.toStdString();
        const auto id = started.object().value(u"job_id"_s).toString();
        // Each call adds another 30 seconds, and the clock is not put back until TearDown. Two
        // jobs in one test therefore run at different times.
        backend.server().clock().advance(std::chrono::seconds(30));
        auto &jobs = backend.server().context().jobs;
        // An EXPECT, not an ASSERT, because this function returns a value. After a failed wait the
        // record is still fetched, and the caller's own checks then show its state.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            const auto found = jobs.find(id, owner.uid);
            return found && backend::jobs::JobEngine::isEnded(found->value(u"status"_s).toString());
        }));
        return call("GET", u"/jobs/"_s + id, owner).object();
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, stranger;
    QString workspace;
};

} // namespace

TEST_F(TextToolRoutes, EveryToolFinishesWithATextBuiltFromItsInput)
{
    struct Case {
        const char *path;
        QJsonObject body;
        QString expected;      // a piece the text must hold
        // Whether the record's meta must hold an array of alternatives. The script and editing
        // tools give a single text, so for them the array must be absent.
        bool variants;
    };
    // The expected piece is usually taken from the input. For editing it is "Cut on", which the
    // script does not contain (it says "Cut to"), so it must come from the tool's own advice.
    const Case cases[] = {
        {"/generate/script", {{u"prompt"_s, u"cold proofing"_s}, {u"duration"_s, 3.0}}, u"cold proofing"_s, false},
        {"/generate/ideas", {{u"content_type"_s, u"Tutorial"_s}, {u"variant_count"_s, 3}}, u"Tutorial"_s, true},
        {"/generate/description", {{u"prompt"_s, u"rye loaf"_s}, {u"variant_count"_s, 3}}, u"rye loaf"_s, true},
        {"/generate/hashtags", {{u"prompt"_s, u"rye loaf"_s}, {u"count"_s, 7}, {u"variant_count"_s, 3}}, u"#"_s, true},
        {"/generate/hooks", {{u"idea"_s, u"starter care"_s}, {u"variant_count"_s, 3}}, u"starter care"_s, true},
        {"/generate/title", {{u"topic"_s, u"crumb shots"_s}, {u"variant_count"_s, 2}}, u"crumb shots"_s, true},
        {"/generate/editing", {{u"script"_s, u"Open on the oven.\nCut to the loaf."_s}}, u"Cut on"_s, false},
    };
    for (const auto &c : cases) {
        const auto record = finished(QString::fromLatin1(c.path), c.body);
        EXPECT_EQ(record.value(u"status"_s).toString(), u"completed"_s) << c.path;
        const auto text = record.value(u"result_text"_s).toString();
        EXPECT_TRUE(text.contains(c.expected)) << c.path << ": " << text.toStdString();
        const auto meta = record.value(u"meta"_s).toObject();
        EXPECT_EQ(meta.value(u"variants"_s).isArray(), c.variants) << c.path;
        // The job keeps what it was asked, for a reader that resumes it.
        EXPECT_EQ(meta.value(u"request"_s).toObject(), c.body) << c.path;
    }
    // The same input gives the same text.
    const QJsonObject again{{u"prompt"_s, u"cold proofing"_s}, {u"duration"_s, 3.0}};
    // Two separate jobs, started at different clock times, must give equal text. The text may
    // therefore not depend on the time or on the job's id.
    EXPECT_EQ(finished(u"/generate/script"_s, again).value(u"result_text"_s),
              finished(u"/generate/script"_s, again).value(u"result_text"_s));
}

TEST_F(TextToolRoutes, TheWorkspaceBrandReachesTheTextAndTheCountIsKept)
{
    // The prompt holds only "levain", so the niche, audience and brand name checked below can come
    // from the workspace alone.
    const auto script = finished(u"/generate/script"_s, {{u"workspace_id"_s, workspace}, {u"prompt"_s, u"levain"_s}});
    const auto text = script.value(u"result_text"_s).toString();
    EXPECT_TRUE(text.contains(u"sourdough"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"home bakers"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Sunrise Bakery"_s)) << text.toStdString();
    EXPECT_EQ(script.value(u"workspace_id"_s).toString(), workspace);

    // Up to the count asked for, and no more than the words have nouns for.
    const auto many = finished(u"/generate/hashtags"_s,
                               {{u"prompt"_s, u"levain, crumb, crust, flour, oven and banneton"_s}, {u"count"_s, 5}});
    // The prompt lists six nouns and the count is 5, so the tags follow the prompt's order and the
    // last noun, "banneton", is dropped. The word "and" gives no tag.
    EXPECT_EQ(many.value(u"result_text"_s).toString(), u"#Levain #Crumb #Crust #Flour #Oven"_s);
    const auto one = finished(u"/generate/hashtags"_s, {{u"prompt"_s, u"bread"_s}, {u"count"_s, 12}});
    // One noun gives one tag, although 12 were allowed; the list is not padded.
    EXPECT_EQ(one.value(u"result_text"_s).toString(), u"#Bread"_s);
    const auto branded = finished(u"/generate/hashtags"_s,
                                  {{u"workspace_id"_s, workspace}, {u"prompt"_s, u"bread"_s}, {u"count"_s, 12}});
    // With the workspace the topic's tag still comes first, then the niche and the brand name. The
    // audience adds none.
    EXPECT_EQ(branded.value(u"result_text"_s).toString(), u"#Bread #Sourdough #SunriseBakery"_s);
}

TEST_F(TextToolRoutes, HooksNameTheSubjectAndHashtagsAreShortWords)
{
    // An order to the tool wrapped around its real subject, "AI marketing agency announcement".
    // The tools must write about the subject and leave the order out.
    const QString request =
        u"Write 5 viral curiosity-gap hooks and a 60-second video script for an AI marketing agency announcement"_s;
    const auto hooks = finished(u"/generate/hooks"_s, {{u"idea"_s, request}}).value(u"result_text"_s).toString();
    // Blank lines are skipped first, then the first remaining line is dropped, as it is not a
    // hook. The request gives no variant count, so five is the number the tool uses by itself.
    const QStringList lines = hooks.split(u'\n', Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(lines.size(), 5) << hooks.toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(u"Write 5"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"video script for"_s)) << line.toStdString();
        // The request alone is 102 characters long, so a hook that repeats it whole cannot pass.
        EXPECT_LT(line.size(), 90) << line.toStdString();
    }

    // A script asked for in a sentence is about its subject, not the sentence pasted into it.
    const auto script = finished(u"/generate/script"_s,
                                 {{u"prompt"_s, u"Write a punchy YouTube script about cold fermentation & crust"_s}})
                            .value(u"result_text"_s).toString();
    EXPECT_FALSE(script.contains(u"Write a"_s)) << script.toStdString();
    // This would appear if only the "about" were taken out of "script about cold fermentation".
    EXPECT_FALSE(script.contains(u"script cold"_s)) << script.toStdString();
    // The subject is kept whole, with its "&" unchanged.
    EXPECT_TRUE(script.contains(u"we cover cold fermentation & crust."_s)) << script.toStdString();

    const auto tags = finished(u"/generate/hashtags"_s, {{u"prompt"_s, request}, {u"count"_s, 8}})
                          .value(u"result_text"_s).toString().split(u' ');
    // Up to 8 tags were allowed and the subject yields five: a joined pair first, then its single
    // words in order. "Write", "viral", "hooks" and "video" belong to the order and give none.
    EXPECT_EQ(tags, (QStringList{u"#AgencyAnnouncement"_s, u"#AI"_s, u"#Marketing"_s, u"#Agency"_s, u"#Announcement"_s}));
}

TEST_F(TextToolRoutes, EveryToolKeepsEveryTopicWholeAndReadable)
{
    struct Tool {
        const char *path;
        // The tools name their main input differently, so the key for the topic is part of the
        // table.
        const char *key;
        int tagLines;
    };
    const Tool tools[] = {{"/generate/script", "prompt", 0}, {"/generate/ideas", "prompt", 0},
                          {"/generate/description", "prompt", 1}, {"/generate/hooks", "idea", 0},
                          {"/generate/title", "topic", 0}};
    // The words of the niche and the brand name in lower case. They are passed along where the
    // workspace is sent, since the text may then hold nouns that the topic does not.
    const QStringList brandNouns = {u"sourdough"_s, u"sunrise"_s, u"bakery"_s};
    for (const TopicCase &c : topicCases()) {
        for (const Tool &tool : tools) {
            // One body serves all five tools. The content type is there for the ideas tool, which
            // refuses a request without it; the others must accept the extra field.
            const QJsonObject body{{u"workspace_id"_s, workspace}, {QString::fromLatin1(tool.key), c.topic},
                                   {u"content_type"_s, u"Tutorial"_s}, {u"variant_count"_s, 5}};
            const auto record = finished(QString::fromLatin1(tool.path), body);
            const QString where = u"%1 on %2"_s.arg(QString::fromUtf8(c.name), QString::fromLatin1(tool.path));
            const auto text = record.value(u"result_text"_s).toString();
            // Compared with an empty string instead of a count, so a failure prints the faults
            // themselves.
            EXPECT_EQ(listed(faultsOf(text, c, tool.tagLines, brandNouns)), "") << where.toStdString() << "\n"
                                                                                  << text.toStdString();
        }
        // Each hook and title on its own names the topic.
        for (const auto &[path, key] : {std::pair{u"/generate/hooks"_s, u"idea"_s}, {u"/generate/title"_s, u"topic"_s}}) {
            // Sent without the workspace, so no brand nouns are passed to the check below: each
            // variant has to stand on the topic alone.
            const auto meta = finished(path, {{key, c.topic}, {u"variant_count"_s, 5}}).value(u"meta"_s).toObject();
            for (const auto &variant : meta.value(u"variants"_s).toArray()) {
                const auto text = variant.toObject().value(u"text"_s).toString();
                EXPECT_EQ(listed(faultsOf(text, c, 0)), "") << c.name << " " << text.toStdString();
            }
        }
        // Hashtags: nouns of the topic, as many as it has up to the count, and no filler.
        const auto tags = finished(u"/generate/hashtags"_s, {{u"prompt"_s, c.topic}, {u"count"_s, 100}, {u"variant_count"_s, 3}});
        // Without SkipEmptyParts an empty text would split into one empty string, and the
        // emptiness check below would not notice it.
        const auto all = tags.value(u"result_text"_s).toString().split(u' ', Qt::SkipEmptyParts);
        EXPECT_FALSE(all.isEmpty()) << c.name;
        EXPECT_EQ(listed(tagFaults(all, c)), "") << c.name;
        // The variants are split without skipping empty parts, so an empty text or a double space
        // reaches the check as an empty tag.
        for (const auto &variant : tags.value(u"meta"_s).toObject().value(u"variants"_s).toArray())
            EXPECT_EQ(listed(tagFaults(variant.toObject().value(u"text"_s).toString().split(u' '), c)), "") << c.name;
    }
}

TEST_F(TextToolRoutes, RepurposeAnswersAtOncePerPlatform)
{
    const auto answer = call("POST", u"/generate/repurpose"_s, owner,
                             {{u"script"_s, u"How we shape a batard"_s}, {u"platform"_s, u"LinkedIn"_s}});
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    // No job id may be given, as there is no job to wait for; the text is already in the answer.
    EXPECT_FALSE(answer.object().contains(u"job_id"_s));
    EXPECT_TRUE(answer.object().value(u"result"_s).toString().contains(u"How we shape a batard"_s));
}

TEST_F(TextToolRoutes, RefusesBadInputAndOthersWorkspaces)
{
    struct Case {
        const char *path;
        QJsonObject body;
        int status;
    };
    // Each body breaks one rule. A prompt of spaces counts as empty, the counts of 400 and 50 are
    // above what the tools accept, and a number given as the topic is refused instead of being
    // turned into text.
    const Case cases[] = {
        {"/generate/script", {{u"prompt"_s, u"   "_s}}, 422},
        {"/generate/ideas", {{u"prompt"_s, u"x"_s}}, 422},  // no content type
        {"/generate/hashtags", {{u"prompt"_s, u"x"_s}, {u"count"_s, 400}}, 422},
        {"/generate/hooks", {{u"idea"_s, u"x"_s}, {u"variant_count"_s, 50}}, 422},
        {"/generate/title", {{u"topic"_s, 5}}, 422},
        {"/generate/repurpose", {{u"script"_s, u"x"_s}}, 422},  // no platform
    };
    for (const auto &c : cases) {
        const auto answer = call("POST", QString::fromLatin1(c.path), owner, c.body);
        EXPECT_EQ(answer.status, c.status) << c.path << " " << answer.body.toStdString();
        // A refusal must also say why, not just carry the status.
        EXPECT_FALSE(answer.detail().isEmpty()) << c.path;
    }
    // The body is valid here, so the 404 can come only from the workspace belonging to someone
    // else.
    const auto foreign = call("POST", u"/generate/script"_s, stranger,
                              {{u"workspace_id"_s, workspace}, {u"prompt"_s, u"levain"_s}});
    EXPECT_EQ(foreign.status, 404);
    // Another user's job is not theirs to read or resume.
    const auto started = call("POST", u"/generate/hooks"_s, owner, {{u"idea"_s, u"starter"_s}});
    // Started with call() and not finished(), so the clock stands still and the job is still
    // active for the lookups below.
    const auto id = started.object().value(u"job_id"_s).toString();
    EXPECT_EQ(call("GET", u"/jobs/"_s + id, stranger).status, 404);
    EXPECT_EQ(call("GET", u"/jobs/active?feature=hook_gen"_s, owner).object().value(u"id"_s).toString(), id);
    // Having no active job is a normal answer, the JSON value null, and must look the same when
    // another user has one.
    EXPECT_EQ(call("GET", u"/jobs/active?feature=hook_gen"_s, stranger).body.trimmed(), "null");
}
