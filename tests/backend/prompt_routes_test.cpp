/*
 * Sends texts to the remix route of a backend running in the test process and checks the rewrites
 * that come back. The tests ask that a rewrite depends on the text and the action alone, that the
 * shorter and punchier forms keep whole clauses, and that bad requests get an error with an
 * explanation. Each test creates its own user, whose token goes with every call to remix() that is
 * meant to pass the sign-in check.
 */
#include "http_client.h"

#include "support/in_process_backend.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

class PromptRoutesTest : public ::testing::Test {
protected:
    Answer remix(const QJsonObject &body, const QString &token)
    {
        return http.postJson(backend.baseUrl() + u"/prompt/remix"_s, body, token);
    }
    testing_support::InProcessBackend backend;
    Http http;
};

TEST_F(PromptRoutesTest, RemixIsDeterministicAndDiffersByAction)
{
    const auto user = backend.createUser();
    const QString content = u"We shipped a really big update. It is fast! Try it."_s;
    const QStringList actions = {u"punchier"_s, u"shorter"_s,  u"contrarian"_s, u"humorous"_s,
                                 u"story"_s,    u"tiktok"_s,   u"linkedin"_s,   u"retention_boost"_s};
    QStringList rewrites;
    for (const QString &action : actions) {
        // The first request sends a null tone and the second a named one. Both must give the same
        // text, so null is allowed and the tone does not alter the rewrite.
        const Answer first = remix({{u"content"_s, content}, {u"remix_action"_s, action}, {u"brand_tone"_s, QJsonValue()}},
                                   user.idToken);
        ASSERT_EQ(first.status, 200) << action.toStdString();
        const QString text = first.object().value(u"remixed_content"_s).toString();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_NE(text, content);
        const Answer again = remix({{u"content"_s, content}, {u"remix_action"_s, action}, {u"brand_tone"_s, u"bold"_s}},
                                   user.idToken);
        EXPECT_EQ(again.object().value(u"remixed_content"_s).toString(), text) << action.toStdString();
        rewrites << text;
    }
    // Duplicates are removed from a copy, because the checks below still find rewrites by the
    // position of their action.
    QStringList distinct = rewrites;
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), actions.size());
    // Position 1 is "shorter" and position 0 is "punchier", so reordering the actions means
    // changing these lines too. The shorter text drops the filler word "really" and the two
    // sentences after the first.
    EXPECT_EQ(rewrites.at(1), u"We shipped a big update."_s);
    EXPECT_FALSE(rewrites.at(0).contains(u"really"_s));
}

// "Shorter" and "Punchier" read as a person rewrote the text: whole words and whole thoughts, the
// topic kept, short bursts for punch.
TEST_F(PromptRoutesTest, ShorterAndPunchierKeepWholeThoughts)
{
    const auto user = backend.createUser();
    const QString hook = u"Nobody in Specialty coffee talks about this, and it changes everything: why resting espresso "
                         "beans 9 days beats fresh roast."_s;
    const QString longOne = u"Most home baristas grind far too fine for a light roast, which chokes the shot and "
                            "makes it taste sour and thin no matter how long they pull it."_s;
    // In the first row everything up to the colon goes and "why" gets a capital. In the second the
    // text is cut at the comma before "which". Three words are already short enough and come back
    // unchanged.
    struct Case {
        const char *name;
        QString content;
        QString action;
        QString expected;
    } cases[] = {
        {"shorter keeps the point after the lead-in", hook, u"shorter"_s,
         u"Why resting espresso beans 9 days beats fresh roast."_s},
        {"shorter ends at a clause, not mid-word", longOne, u"shorter"_s,
         u"Most home baristas grind far too fine for a light roast."_s},
        {"a short sentence stays whole", u"Rest your beans."_s, u"shorter"_s, u"Rest your beans."_s},
        {"punchier splits the clauses into bursts", hook, u"punchier"_s,
         u"Nobody in Specialty coffee talks about this!\nIt changes everything!\nWhy resting espresso beans 9 days beats "
         "fresh roast!"_s},
    };
    for (const Case &c : cases) {
        // The tone is left out entirely here, which must work as well as sending null.
        const Answer answer = remix({{u"content"_s, c.content}, {u"remix_action"_s, c.action}}, user.idToken);
        ASSERT_EQ(answer.status, 200) << c.name;
        EXPECT_EQ(answer.object().value(u"remixed_content"_s).toString().toStdString(), c.expected.toStdString()) << c.name;
    }
}

TEST_F(PromptRoutesTest, RemixRefusesBadInput)
{
    const auto user = backend.createUser();
    // The body is a good one, so the missing token is the only reason for the refusal.
    EXPECT_EQ(remix({{u"content"_s, u"x"_s}, {u"remix_action"_s, u"shorter"_s}}, {}).status, 401);
    // Content that is missing, blank or not a string, then an unknown action, then a tone that is
    // not a string.
    const QJsonObject bad[] = {
        {{u"remix_action"_s, u"shorter"_s}},
        {{u"content"_s, u"  "_s}, {u"remix_action"_s, u"shorter"_s}},
        {{u"content"_s, 5}, {u"remix_action"_s, u"shorter"_s}},
        {{u"content"_s, u"text"_s}, {u"remix_action"_s, u"'; DROP TABLE x; --"_s}},
        {{u"content"_s, u"text"_s}, {u"remix_action"_s, u"shorter"_s}, {u"brand_tone"_s, 3}},
    };
    for (const QJsonObject &body : bad) {
        const Answer answer = remix(body, user.idToken);
        EXPECT_EQ(answer.status, 400) << QJsonDocument(body).toJson().toStdString();
        EXPECT_FALSE(answer.detail().isEmpty());
    }
    // Built by hand because postJson() takes an object and so can't send broken JSON.
    const Answer malformed = http.send("POST", backend.baseUrl() + u"/prompt/remix"_s, "{not json",
                                       {{"Authorization", "Bearer " + user.idToken.toUtf8()},
                                        {"Content-Type", "application/json"}});
    EXPECT_EQ(malformed.status, 400);
}

} // namespace
