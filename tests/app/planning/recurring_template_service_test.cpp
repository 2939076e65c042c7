/*
 * Checks how RecurringTemplateService keeps its local copy in step with scripted server answers.
 * The fixture starts each test with one stored cadence for workspace w-1 and a short request
 * limit. Changes go to the server first and reach the local copy only once they are accepted; a
 * refusal or silence raises and leaves the stored text as it was. Reads are milder: a failed
 * listing gives the local copy and a failed history gives an empty list. Running a cadence is left
 * to the server, and the app just records the outcome.
 */
#include "Services/Api/recurring_template_service.h"

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Services/Backend/api_config.h"
#include "Services/Storage/preferences.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// Shaped like a UUID, which is how the service tells a cadence the backend knows from one made in
// the app. Saving under this id sends a PUT, not a POST.
const QString backendId = u"11111111-2222-3333-4444-555555555555"_s;
const QString cadenceUrl = u"/workspaces/w-1/cadences/"_s + backendId;

// Builds the cadence the tests start from. The next run is fixed at 7 January 2030, 09:00 UTC,
// because the run-now test expects that very time on the post and a later one in the local copy.
RecurringTemplate stored(const QString &id = backendId)
{
    RecurringTemplate cadence;
    cadence.id = id;
    cadence.workspaceId = u"w-1"_s;
    cadence.title = u"Monday tips"_s;
    cadence.topicPrompt = u"sourdough"_s;
    cadence.nextRunAt = QDateTime(QDate(2030, 1, 7), QTime(9, 0), QTimeZone::utc());
    return cadence;
}

// Gives the stored text itself and not the parsed cadences, so a comparison before and after a
// call notices any rewrite, even of something the parser would skip.
QByteArray localCopyText()
{
    return Preferences::instance().stringValue(RecurringTemplateService::_key(u"w-1"_s)).toUtf8();
}

// A loopback port that refuses connections: the backend is unreachable.
} // namespace

class RecurringTemplateServiceScripted : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // Answers that never come have to run into this limit, so it is kept short; the silent
        // cases wait for it in full.
        RecurringTemplateService::setRequestTimeoutForTesting(300ms);
        // Gives each test an entry that a wrong write could change or remove. Tests that need
        // another start overwrite it.
        RecurringTemplateService::writeLocalCopy(u"w-1"_s, {stored()});
    }
    void TearDown() override
    {
        RecurringTemplateService::setRequestTimeoutForTesting({});
        BackendFixture::TearDown();
    }
    // The address stays on the refusing port until it is set again, so a test that wants the
    // scripted server back has to restore its URL.
    void goOffline() { ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort())); }
};

// One row per kind of change, so that the refused, accepted and unanswered cases run through the
// same set.
struct Change {
    const char *name;
    QByteArray method;
    QString path;
    // The request starts when this is called and not when the row is built, which leaves time to
    // script the answer first.
    std::function<QCoro::Task<>()> run;
    std::function<void(const RecurringTemplate *)> expectChanged;   // null: the cadence is gone
};

// The order of the rows counts: the test for accepted changes takes request 1 as the switch and
// request 2 as the pause. A new row belongs at the end.
QList<Change> changes()
{
    // The lambdas run after this function has returned, so they capture the time by value.
    const QDateTime until(QDate(2030, 2, 1), QTime(12, 0), QTimeZone::utc());
    return {
        {"delete", "DELETE", cadenceUrl,
         [] { return RecurringTemplateService::deleteTemplate(u"w-1"_s, backendId); },
         [](const RecurringTemplate *c) { EXPECT_EQ(c, nullptr); }},
        {"switch off", "POST", cadenceUrl + u"/toggle"_s,
         [] { return RecurringTemplateService::toggleActive(u"w-1"_s, backendId, false); },
         [](const RecurringTemplate *c) {
             // A failed ASSERT leaves just this lambda, which is enough to keep the lines below
             // from reading through a null pointer.
             ASSERT_NE(c, nullptr);
             EXPECT_FALSE(c->isActive);
             EXPECT_FALSE(c->nextRunAt.has_value());
         }},
        {"pause", "POST", cadenceUrl + u"/pause"_s,
         [until] { return RecurringTemplateService::pauseCadenceUntil(u"w-1"_s, backendId, until); },
         [until](const RecurringTemplate *c) {
             ASSERT_NE(c, nullptr);
             ASSERT_TRUE(c->pausedUntil.has_value());
             EXPECT_EQ(*c->pausedUntil, until);
         }},
    };
}

// Returns a pointer into the list, or null when no cadence has the id. The list has to outlive the
// pointer, so callers pass a named list and not a temporary.
const RecurringTemplate *findIn(const QList<RecurringTemplate> &list, const QString &id)
{
    for (const auto &cadence : list)
        if (cadence.id == id)
            return &cadence;
    return nullptr;
}

// A 403 has to raise the server's own words for all three changes. The stored text must be the
// same byte for byte afterwards, so a change may not be written ahead of the answer.
TEST_F(RecurringTemplateServiceScripted, RefusedChangesLeaveTheLocalCopyAndRaise)
{
    for (const auto &change : changes()) {
        server.answer(change.method, change.path, ScriptedAnswer::json(403, R"({"detail":"No write access."})"));
        const QByteArray before = localCopyText();
        EXPECT_EQ(errorOf(change.run()), "No write access.") << change.name;
        EXPECT_EQ(localCopyText(), before) << change.name;
    }
}

TEST_F(RecurringTemplateServiceScripted, AcceptedChangesReachTheLocalCopy)
{
    for (const auto &change : changes()) {
        // Stored anew in each round, because the first row deletes the cadence and would leave
        // nothing for the switch and the pause.
        RecurringTemplateService::writeLocalCopy(u"w-1"_s, {stored()});
        // The answer holds no cadence fields, so the new state in the local copy has to come from
        // the requested change itself.
        server.answer(change.method, change.path, ScriptedAnswer::json(200, R"({"success":true})"));
        runTask(change.run());
        const auto local = RecurringTemplateService::readLocalCopy(u"w-1"_s);
        // The checks fail inside a lambda shared by no name of its own, so the trace tells which
        // row was running.
        SCOPED_TRACE(change.name);
        change.expectChanged(findIn(local, backendId));
    }
    // Index 0 is the delete. That the switch is at 1 and the pause at 2 also shows that a change
    // sends a single request.
    EXPECT_EQ(server.requests().at(1).jsonBody(), (QJsonObject{{u"is_active"_s, false}}));
    EXPECT_EQ(server.requests().at(2).jsonBody().value(u"paused_until"_s).toString(), u"2030-02-01T12:00:00.000Z"_s);
}

TEST_F(RecurringTemplateServiceScripted, WithoutAnAnswerNothingChangesAndItRaises)
{
    // Unreachable, and reachable but silent until the time-out.
    for (const bool silent : {false, true}) {
        for (const auto &change : changes()) {
            RecurringTemplateService::writeLocalCopy(u"w-1"_s, {stored()});
            if (silent) {
                // The unreachable round ran first and left the address on a closed port, so the
                // silent round has to point it back at the scripted server.
                ApiConfig::setBaseUrlForTesting(server.baseUrl());
                server.answer(change.method, change.path, ScriptedAnswer::never());
            } else {
                goOffline();
            }
            const QByteArray before = localCopyText();
            SCOPED_TRACE(std::string(change.name) + (silent ? " (silent)" : " (unreachable)"));
            // Both ways of getting no answer give the same message, so the user is told that
            // nothing was changed whether the connection was refused or the limit ran out.
            EXPECT_EQ(errorOf(change.run()),
                      "Couldn't reach the server, so nothing was changed. Check your connection and try again.");
            EXPECT_EQ(localCopyText(), before);
        }
    }
    // A save without an answer is not kept as a local-only cadence either.
    RecurringTemplateService::writeLocalCopy(u"w-1"_s, {});
    goOffline();
    // The local copy was emptied above, so an entry found afterwards could only come from this
    // failed save.
    EXPECT_FALSE(errorOf(RecurringTemplateService::saveTemplate(stored(u"local"_s))).empty());
    EXPECT_TRUE(RecurringTemplateService::readLocalCopy(u"w-1"_s).isEmpty());
}

// Separates a failed listing from an answered one. Failures give back the one stored cadence,
// while a proper list replaces it, even when that list is empty.
TEST_F(RecurringTemplateServiceScripted, ListingTrustsAnyAnsweredList)
{
    const QString listPath = u"/workspaces/w-1/cadences"_s;
    // Refused, unreadable and unanswered lists keep the local copy.
    server.answer("GET", listPath, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    EXPECT_EQ(runTask(RecurringTemplateService::getTemplates(u"w-1"_s)).size(), 1);
    server.answer("GET", listPath, ScriptedAnswer::json(200, R"({"cadences":[]})"));
    // The status is 200, but the body is an object and not a list. Taking it for an empty list
    // would wipe the stored cadence.
    EXPECT_EQ(runTask(RecurringTemplateService::getTemplates(u"w-1"_s)).size(), 1);
    server.answer("GET", listPath, ScriptedAnswer::never());
    EXPECT_EQ(runTask(RecurringTemplateService::getTemplates(u"w-1"_s)).size(), 1);

    server.answer("GET", listPath,
                  ScriptedAnswer::json(200, R"([{"id":"c-2","workspace_id":"w-1","title":"New"}, 7])"));
    auto list = runTask(RecurringTemplateService::getTemplates(u"w-1"_s));
    // The answer has two elements, but 7 is not an object and is dropped, which leaves one. The
    // stored cadence is replaced and not merged, so c-2 is first in the local copy as well.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().title, u"New"_s);
    EXPECT_EQ(RecurringTemplateService::readLocalCopy(u"w-1"_s).first().id, u"c-2"_s);

    // An answered empty list is the truth.
    server.answer("GET", listPath, ScriptedAnswer::json(200, "[]"));
    EXPECT_TRUE(runTask(RecurringTemplateService::getTemplates(u"w-1"_s)).isEmpty());
    EXPECT_TRUE(RecurringTemplateService::readLocalCopy(u"w-1"_s).isEmpty());
    const Workspace workspace = Workspace::fromJson(QJsonObject{{u"id"_s, u"w-1"_s}, {u"name"_s, u"W"_s}});
    // Nothing is listed and nothing is stored at this point, so there is no cadence to count.
    EXPECT_EQ(runTask(RecurringTemplateService::syncDueTemplates(workspace)), 0);
}

// Stored text may be damaged, and reading it must not raise: what cannot be used is left out.
TEST_F(RecurringTemplateServiceScripted, LocalCopyReadsTolerantly)
{
    for (const QString &text : {u"not json"_s, u"{\"a\":1}"_s, QString()}) {
        Preferences::instance().setValue(RecurringTemplateService::_key(u"w-1"_s), text);
        EXPECT_TRUE(RecurringTemplateService::readLocalCopy(u"w-1"_s).isEmpty()) << text.toStdString();
    }
    Preferences::instance().setValue(RecurringTemplateService::_key(u"w-1"_s), u"[1, {\"id\":\"a\"}, \"x\"]"_s);
    // Of the three elements only {"id":"a"} is an object, so one cadence is left. Its missing
    // title is no reason to drop it.
    EXPECT_EQ(RecurringTemplateService::readLocalCopy(u"w-1"_s).size(), 1);
}

// Edits a cadence the backend knows, so the save goes out as a PUT. After the 422 the local copy
// still has the old title, although the request carried the new one.
TEST_F(RecurringTemplateServiceScripted, SaveRefusedRaisesAndKeepsTheCopy)
{
    auto edited = stored();
    edited.title = u"Renamed"_s;
    server.answer("PUT", cadenceUrl, ScriptedAnswer::json(422, R"({"detail":"hour must be 0-23"})"));
    EXPECT_EQ(errorOf(RecurringTemplateService::saveTemplate(edited)), "hour must be 0-23");
    EXPECT_EQ(RecurringTemplateService::readLocalCopy(u"w-1"_s).first().title, u"Monday tips"_s);

    const auto sent = server.requests().first().jsonBody();
    // The id travels in the path and is kept out of the body, while the workspace id is sent in
    // it.
    EXPECT_FALSE(sent.contains(u"id"_s));
    EXPECT_EQ(sent.value(u"workspace_id"_s).toString(), u"w-1"_s);
    EXPECT_EQ(sent.value(u"title"_s).toString(), u"Renamed"_s);
}

TEST_F(RecurringTemplateServiceScripted, SaveAcceptedReplacesTheLocalEntry)
{
    // This id is not a UUID, so the save has to create the cadence with a POST.
    auto fresh = stored(u"1767225600000_monday-tips"_s);
    fresh.nextRunAt.reset();
    // The new cadence is stored second, so that the test can tell a replacement in place from an
    // entry added at the end.
    RecurringTemplateService::writeLocalCopy(u"w-1"_s, {stored(), fresh});
    const QByteArray answer = QJsonDocument(QJsonObject{{u"id"_s, u"99999999-8888-7777-6666-555555555555"_s},
                                                        {u"workspace_id"_s, u"w-1"_s},
                                                        {u"title"_s, u"Monday tips"_s}})
                                  .toJson();
    server.answer("POST", u"/workspaces/w-1/cadences"_s, ScriptedAnswer::json(200, answer));
    const auto saved = runTask(RecurringTemplateService::saveTemplate(fresh));
    EXPECT_EQ(saved.id, u"99999999-8888-7777-6666-555555555555"_s);
    const auto local = RecurringTemplateService::readLocalCopy(u"w-1"_s);
    // Two entries before and two after: the app's id at index 1 has given way to the backend's.
    // Matching by the answered id alone would find no entry and leave a third.
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local.at(1).id, saved.id);
    EXPECT_EQ(server.requests().first().method, QByteArray("POST"));
}

// Follows one run from the answer to the post and to the local copy, and then repeats it with an
// answer that says nothing and one that brings its own content.
TEST_F(RecurringTemplateServiceScripted, RunNowAnsweredUpdatesBookkeeping)
{
    server.answer("POST", cadenceUrl + u"/run-now"_s,
                  ScriptedAnswer::json(200, R"({"post_id":"p-1","post_status":"scheduled",
                                                "next_run_at":"2030-01-14T09:00:00Z"})"));
    const Workspace workspace = Workspace::fromJson(QJsonObject{{u"id"_s, u"w-1"_s}, {u"name"_s, u"W"_s}});
    const SocialPost post = runTask(RecurringTemplateService::executeTemplate(stored(), workspace));
    EXPECT_EQ(post.id, u"p-1"_s);
    EXPECT_EQ(post.status, PostStatus::scheduled);
    EXPECT_EQ(post.text, u"Generated by Auto-Pilot Cadence: \"Monday tips\""_s);
    ASSERT_TRUE(post.scheduledAt.has_value());
    // The post takes the time the cadence was due, 7 January, and not the next_run_at of the
    // answer. That later time, 14 January, goes to the local copy, as checked below.
    EXPECT_EQ(*post.scheduledAt, *stored().nextRunAt);
    // A scheduled post has scheduledAt and no planned date; for the draft below the planned date
    // is set.
    EXPECT_FALSE(post.plannedDate.has_value());

    const auto local = RecurringTemplateService::readLocalCopy(u"w-1"_s).first();
    EXPECT_EQ(local.lastRunStatus, std::optional(u"success"_s));
    ASSERT_TRUE(local.nextRunAt.has_value());
    EXPECT_EQ(*local.nextRunAt, QDateTime(QDate(2030, 1, 14), QTime(9, 0), QTimeZone::utc()));

    // No post id or status: a server-side draft.
    server.answer("POST", cadenceUrl + u"/run-now"_s, ScriptedAnswer::json(200, "{}"));
    const SocialPost draft = runTask(RecurringTemplateService::executeTemplate(stored(), workspace));
    EXPECT_EQ(draft.id, u"server_generated"_s);
    EXPECT_EQ(draft.status, PostStatus::draft);
    EXPECT_TRUE(draft.plannedDate.has_value());

    // The written text and picture come along, so saving the post in the editor keeps them.
    server.answer("POST", cadenceUrl + u"/run-now"_s,
                  ScriptedAnswer::json(200, R"({"post_id":"p-2","post_status":"draft","text":"Three habits.",
                                                "image_url":"http://127.0.0.1/p.png"})"));
    const SocialPost written = runTask(RecurringTemplateService::executeTemplate(stored(), workspace));
    EXPECT_EQ(written.text, u"Three habits."_s);
    EXPECT_EQ(written.imageUrl, std::optional(u"http://127.0.0.1/p.png"_s));
}

// A refusal is final: the server's reason is raised, and the single request shows that the app
// does not go on to write the post by itself.
TEST_F(RecurringTemplateServiceScripted, RunNowRefusedDoesNotRunInTheApp)
{
    server.answer("POST", cadenceUrl + u"/run-now"_s, ScriptedAnswer::json(409, R"({"detail":"Cadence is paused."})"));
    const Workspace workspace = Workspace::fromJson(QJsonObject{{u"id"_s, u"w-1"_s}, {u"name"_s, u"W"_s}});
    EXPECT_EQ(errorOf(RecurringTemplateService::executeTemplate(stored(), workspace)), "Cadence is paused.");
    ASSERT_EQ(server.requestCount(), 1);
}

TEST_F(RecurringTemplateServiceScripted, RunNowNeverWritesThePostInTheApp)
{
    const Workspace workspace = Workspace::fromJson(QJsonObject{{u"id"_s, u"w-1"_s}, {u"name"_s, u"W"_s}});
    const QByteArray before = localCopyText();
    // Silence is the tempting case for a fallback in the app, as the server may have run the
    // cadence already. The call just has to raise.
    server.answer("POST", cadenceUrl + u"/run-now"_s, ScriptedAnswer::never());
    EXPECT_FALSE(errorOf(RecurringTemplateService::executeTemplate(stored(), workspace)).empty());
    // A cadence the backend has never stored cannot run at all.
    EXPECT_FALSE(errorOf(RecurringTemplateService::executeTemplate(stored(u"local"_s), workspace)).empty());
    // The call with the id "local" also ran before this loop, so a request for that cadence would
    // show up here under another path.
    for (const auto &request : server.requests())
        EXPECT_EQ(request.path, cadenceUrl + u"/run-now"_s) << "nothing generated or created by the app";
    EXPECT_EQ(localCopyText(), before);

    // A run whose post failed says why and is remembered as failed.
    server.answer("POST", cadenceUrl + u"/run-now"_s,
                  ScriptedAnswer::json(200, R"({"post_id":"p-2","post_status":"failed","status":"failed",
                                                "error_message":"The LinkedIn account is not connected."})"));
    // The status is 200, but the body reports a failed run, so the call raises its error_message
    // and returns no post.
    EXPECT_EQ(errorOf(RecurringTemplateService::executeTemplate(stored(), workspace)),
              "The LinkedIn account is not connected.");
    // The outcome has to be written before the error leaves the call, or the local copy would not
    // know about the failed run.
    EXPECT_EQ(RecurringTemplateService::readLocalCopy(u"w-1"_s).first().lastRunStatus, std::optional(u"failed"_s));
}

// Unlike the changes above, the history does not raise when the server cannot be reached. The
// first call proves that an answered list does come through.
TEST_F(RecurringTemplateServiceScripted, HistoryDegradesToEmpty)
{
    server.answer("GET", cadenceUrl + u"/history"_s, ScriptedAnswer::json(200, R"([{"id":"r-1"}])"));
    EXPECT_EQ(runTask(RecurringTemplateService::getCadenceHistory(u"w-1"_s, backendId)).size(), 1);
    goOffline();
    EXPECT_TRUE(runTask(RecurringTemplateService::getCadenceHistory(u"w-1"_s, backendId)).isEmpty());
}
