#include "Integrations/apify_setup_page.h"
#include "Integrations/integration_pages.h"
#include "Integrations/semrush_setup_page.h"
#include "Routes/page_registry.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class ApiKeyPagesTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        animations::resetForTesting();
        // Pages are looked up by name in open(), so they must be registered before a test body
        // runs.
        pages::registerIntegrationPages();
    }
    void TearDown() override
    {
        window.reset();
        pump();
        for (const QString &name : standIns)
            pages::unregisterForTesting(name);
        BackendFixture::TearDown();
    }
    template <typename Page>
    Page *open(const QString &name)
    {
        // Assigning a new navigator destroys the one before it, so a page pointer from an earlier
        // open() must not be used after this.
        window = std::make_unique<PageNavigator>();
        // The cast gives null when the name yields a page of another type, so this also checks the
        // entry in the page table.
        auto *page = qobject_cast<Page *>(pages::create(name, {.workspaceId = u"w1"_s}));
        EXPECT_TRUE(page);
        window->setRootPage(page);
        showAndWait(window.get(), {900, 800});
        // Loading ends once the status answer is in. A test that forgets to script that answer is
        // testing the failure path instead.
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        pump();
        return page;
    }
    // Looks the label up on each call, so a redrawn page is read afresh. The label must exist,
    // since the result is used unchecked.
    QString text(const QString &name) const { return window->findChild<QLabel *>(name)->text(); }
    QLineEdit *field() const { return window->findChild<QLineEdit *>(u"credentialField"_s); }
    void standIn(const QString &name)
    {
        standIns << name;
        pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
            // Records the name and workspace and returns a bare widget, so the real tool page is
            // not built and sends no requests of its own.
            opened.append({name, args.workspaceId});
            return new QWidget;
        });
    }

    std::unique_ptr<PageNavigator> window;
    QStringList standIns;
    QList<std::pair<QString, QString>> opened;
};

} // namespace

TEST_F(ApiKeyPagesTest, ApifyStatusCountsOnlyABooleanTrueAndFallsBackPerKey)
{
    struct Case { int status; QByteArray body; QString title; QString line; };
    // A missing username reads "Connected" and a missing plan reads "Free", as the second case
    // shows. The sample mode changes the title and replaces the plan with a notice. The string
    // "true", a 503 and a body that is not JSON all end in the same unconfigured texts.
    const QList<Case> cases = {
        {200, R"({"configured":true,"user_info":{"username":"ana","plan":"Team"}})", u"Apify Account Connected"_s,
         u"User: ana (Team plan)"_s},
        {200, R"({"configured":true})", u"Apify Account Connected"_s, u"User: Connected (Free plan)"_s},
        {200, R"({"configured":true,"mode":"local_sample_data","user_info":{"username":"ana","plan":"Team"}})",
         u"Apify Token Saved (Sample Data)"_s,
         u"User: ana · Sample data from the local backend (no outside service is called)"_s},
        {200, R"({"configured":"true"})", u"Preview Mode Active"_s, u"Add your Apify API Token to run live scrapers on demand."_s},
        {503, R"({"detail":"down"})", u"Preview Mode Active"_s, u"Add your Apify API Token to run live scrapers on demand."_s},
        {200, R"(not json)", u"Preview Mode Active"_s, u"Add your Apify API Token to run live scrapers on demand."_s},
    };
    for (const Case &c : cases) {
        // The status is read on opening, so each case sets its answer and then opens a new page.
        server.answer("GET", u"/apify/status"_s, ScriptedAnswer::json(c.status, c.body));
        auto *page = open<ApifySetupPage>(u"ApifySetupPage"_s);
        EXPECT_EQ(text(u"statusTitle"_s), c.title) << c.body.toStdString();
        EXPECT_EQ(text(u"statusLine"_s), c.line) << c.body.toStdString();
        EXPECT_TRUE(page->lastMessage().isEmpty()) << "a status read shows no message";
    }
}

TEST_F(ApiKeyPagesTest, ApifyTokenIsMaskedTrimmedAndOnlyAValidAnswerConnects)
{
    server.answer("GET", u"/apify/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    auto *page = open<ApifySetupPage>(u"ApifySetupPage"_s);
    EXPECT_EQ(field()->echoMode(), QLineEdit::Password);

    // Three spaces trim to nothing, so the page refuses the entry before it sends anything.
    field()->setText(u"   "_s);
    runTask(page->_verifyAndSave());
    EXPECT_EQ(page->lastMessage(), u"Please enter an Apify API token."_s);
    EXPECT_EQ(server.requests().size(), 1) << "only the status read went out";

    struct Case { int status; QByteArray body; QString message; bool connected; };
    // A refusal with a detail shows that detail, but a body that is not JSON gets a fixed text, so
    // an echoed token does not reach the screen. The valid case must stay last: the page keeps its
    // state between cases, and the others expect it unconnected.
    const QList<Case> cases = {
        {200, R"({"valid":false})", u"Invalid Apify token. Please check and try again."_s, false},
        {200, R"({"valid":"true","username":"x"})", u"Invalid Apify token. Please check and try again."_s, false},
        {200, R"({})", u"Invalid Apify token. Please check and try again."_s, false},
        {401, R"({"detail":"Token revoked."})", u"Verification failed: Exception: Token revoked."_s, false},
        {401, R"(raw apify_api_SECRET echoed)", u"Verification failed: Exception: Failed to verify the Apify token."_s, false},
        {200, R"({"valid":true})", u"Apify API token verified and connected successfully!"_s, true},
    };
    // Set once for all the cases, with spaces around it. The page trims what it sends and leaves
    // the field alone.
    field()->setText(u"  apify_api_abc  "_s);
    for (const Case &c : cases) {
        server.answer("POST", u"/apify/verify-token"_s, ScriptedAnswer::json(c.status, c.body));
        runTask(page->_verifyAndSave());
        EXPECT_EQ(page->lastMessage(), c.message) << c.body.toStdString();
        EXPECT_EQ(page->connected(), c.connected) << c.body.toStdString();
        EXPECT_FALSE(page->saving());
        EXPECT_EQ(field()->text(), u"  apify_api_abc  "_s) << "the field keeps the pasted text";
    }
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object(),
              (QJsonObject{{u"token"_s, u"apify_api_abc"_s}}));
    // The valid answer carried no user details, so the line falls back to "Connected" and "Free"
    // here too.
    EXPECT_EQ(text(u"statusLine"_s), u"User: Connected (Free plan)"_s);

    server.answer("POST", u"/apify/verify-token"_s, ScriptedAnswer::json(200, R"({"valid":false})"));
    runTask(page->_verifyAndSave());
    EXPECT_TRUE(page->connected()) << "a refused token leaves the state as it was";
}

TEST_F(ApiKeyPagesTest, SemrushKeepsTheCuratedModeUntilAKeyIsSaved)
{
    server.answer("GET", u"/semrush/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    auto *page = open<SemrushSetupPage>(u"SemrushSetupPage"_s);
    EXPECT_EQ(text(u"statusTitle"_s), u"SEO Grounding Active (Curated Search Demand)"_s);
    EXPECT_EQ(text(u"statusLine"_s), u"Mode: Curated SEO Demand Database"_s);

    server.answer("POST", u"/semrush/verify-key"_s, ScriptedAnswer::json(422, R"({"detail":"Bad key."})"));
    // This text stays in the field for the later saves, which is why the last body sent holds
    // "k1".
    field()->setText(u" k1 "_s);
    runTask(page->_save());
    EXPECT_EQ(page->lastMessage(), u"Verification failed: Exception: Bad key."_s);
    EXPECT_FALSE(page->connected());

    struct Case { QByteArray body; QString message; };
    // Any of these 200 answers connects, even an empty object, whereas the Apify page needs
    // "valid" to be true. The backend's own message wins over the built-in one.
    for (const Case &c : {Case{R"({"message":"Saved."})", u"Saved."_s}, Case{R"({})", u"Semrush API key saved successfully!"_s}}) {
        server.answer("POST", u"/semrush/verify-key"_s, ScriptedAnswer::json(200, c.body));
        runTask(page->_save());
        EXPECT_EQ(page->lastMessage(), c.message);
        EXPECT_TRUE(page->connected());
        EXPECT_EQ(text(u"statusTitle"_s), u"Live Semrush API Active"_s);
        EXPECT_EQ(text(u"statusLine"_s), u"Mode: Live Semrush API"_s);
    }
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().last().body).object(),
              (QJsonObject{{u"workspace_id"_s, u"w1"_s}, {u"api_key"_s, u"k1"_s}}));

    // A backend that serves samples is never called live, before or after a key is saved.
    server.answer("GET", u"/semrush/status"_s, ScriptedAnswer::json(200, R"({"configured":false,"mode":"local_sample_data"})"));
    // The first window is destroyed here, so from now on "sample" is the live page and "page" is
    // not.
    auto *sample = open<SemrushSetupPage>(u"SemrushSetupPage"_s);
    const QString sampleLine = u"Mode: Sample data from the local backend (no outside service is called)"_s;
    EXPECT_EQ(text(u"statusTitle"_s), u"SEO Grounding Active (Curated Search Demand)"_s);
    EXPECT_EQ(text(u"statusLine"_s), sampleLine);
    // The sample mode comes with both the status and the save answer. Saving changes the title,
    // while the mode line stays the same.
    server.answer("POST", u"/semrush/verify-key"_s, ScriptedAnswer::json(200, R"({"configured":true,"mode":"local_sample_data"})"));
    field()->setText(u"k2"_s);
    runTask(sample->_save());
    EXPECT_EQ(text(u"statusTitle"_s), u"Semrush Key Saved (Sample Data)"_s);
    EXPECT_EQ(text(u"statusLine"_s), sampleLine);
}

TEST_F(ApiKeyPagesTest, ToolScreensOpenThroughThePageTableWithTheWorkspace)
{
    standIn(u"ApifyContentExplorerPage"_s);
    standIn(u"SemrushKeywordToolPage"_s);
    server.answer("GET", u"/apify/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    open<ApifySetupPage>(u"ApifySetupPage"_s);
    QTest::mouseClick(window->findChild<QPushButton *>(u"openExplorerButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return opened.size() == 1; }));
    // "w1" is the workspace that open() gave the setup page, so the page has passed it on.
    EXPECT_EQ(opened[0], std::pair(u"ApifyContentExplorerPage"_s, u"w1"_s));

    server.answer("GET", u"/semrush/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    open<SemrushSetupPage>(u"SemrushSetupPage"_s);
    QTest::mouseClick(window->findChild<QPushButton *>(u"openSeoToolButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], std::pair(u"SemrushKeywordToolPage"_s, u"w1"_s));
    EXPECT_EQ(server.requests().size(), 2) << "a tool screen opening reads no status";
}

TEST_F(ApiKeyPagesTest, ClosingThePageDuringASendShowsNothingAfterwards)
{
    server.answer("GET", u"/apify/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    auto *page = open<ApifySetupPage>(u"ApifySetupPage"_s);
    // Holding the answer back keeps the send in flight until releaseHeld(), which leaves time to
    // destroy the page in between.
    server.answer("POST", u"/apify/verify-token"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"valid":true})")));
    field()->setText(u"apify_api_x"_s);
    QTest::mouseClick(window->findChild<QPushButton *>(u"mainButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return page->saving(); }));
    EXPECT_FALSE(window->findChild<QPushButton *>(u"mainButton"_s)->isEnabled());
    // The second request is the token check. It has to reach the server before the window goes, or
    // there would be no held answer to release.
    ASSERT_TRUE(waitUntil([this] { return server.requestCount() == 2; }));
    window.reset();
    server.releaseHeld();
    // Gives the late answer time to arrive with the page gone. A touch on the destroyed page would
    // show up as a crash, so there is nothing left to compare at the end.
    pump(50);
    SUCCEED();
}
