#include "Onboarding/quickstart_page.h"
#include "Services/Api/api_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "app/api/api_fixtures.h"
#include "app/onboarding/onboarding_fixture.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace onboarding_tests;

namespace {

// Borrowed pointers into the page's widget tree: they are good only while that page lives.
struct Inputs {
    VField *brand, *niche, *audience, *topic;
};

// The values fill Inputs by position, so their order has to follow the order of its fields. All
// four share one type, so a swap would compile and put the niche into the brand field.
Inputs inputsOf(QuickstartPage *page)
{
    return {findByObjectName<VField>(page, u"quickstartBrand"_s), findByObjectName<VField>(page, u"quickstartNiche"_s),
            findByObjectName<VField>(page, u"quickstartAudience"_s), findByObjectName<VField>(page, u"quickstartTopic"_s)};
}

class QuickstartLive : public api_tests::LiveBackend {
protected:
    StandInPages standIns{{u"MainPage"_s}};
    QuickstartPage *page = new QuickstartPage;
    NavigatorHost host{page, QSize(900, 760)};
};

TEST_F(QuickstartLive, CreatesTheWorkspaceAndSavesDraftsInIt)
{
    const Inputs in = inputsOf(page);
    // The blanks around both values are there to be trimmed: the workspace read back below holds
    // "Northwind Studio" and "B2B design".
    in.brand->setText(u"  Northwind Studio  "_s);
    in.niche->setText(u" B2B design "_s);
    runTask(page->_createWorkspaceAndContinue());
    EXPECT_EQ(page->step(), 1);
    EXPECT_FALSE(page->error());
    ASSERT_TRUE(page->workspaceId());
    const QString id = *page->workspaceId();
    const QJsonObject workspace = runTask(ApiService::getWorkspace(id));
    EXPECT_EQ(workspace.value(u"name"_s).toString(), u"Northwind Studio"_s);
    EXPECT_EQ(workspace.value(u"niche"_s).toString(), u"B2B design"_s);
    EXPECT_EQ(workspace.value(u"tone"_s).toString(), u"Professional"_s);
    // The audience was left blank. An absent or null value would also read as an empty string
    // here; the scripted test pins down what is really sent.
    EXPECT_EQ(workspace.value(u"target_audience"_s).toString(), QString());

    in.topic->setText(u"  the one mistake new founders make when hiring \n"_s);
    runTask(page->_generateFirstPost());
    ASSERT_EQ(page->step(), 2);
    EXPECT_FALSE(page->postText().isEmpty());
    // The wording of a live post is not known beforehand, so the text is compared with its own
    // trimmed form.
    EXPECT_EQ(page->postText(), page->postText().trimmed());
    EXPECT_NE(findButton(page, u"Skip for now"_s), nullptr);

    runTask(page->_saveDraft());
    EXPECT_TRUE(page->isSaved());
    EXPECT_EQ(textOf(findButton(page, u"Go to my studio"_s)), u"Go to my studio"_s);
    auto posts = runTask(ApiService::getSocialPosts(id));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value(u"status"_s).toString(), u"draft"_s);
    EXPECT_EQ(posts[0].value(u"platform"_s).toString(), u"linkedin"_s);
    EXPECT_EQ(posts[0].value(u"text"_s).toString(), page->postText());

    // Another topic in the same workspace gives a second draft.
    page->_tryAnotherTopic();
    // Going back resets the step and the saved mark but keeps the workspace id, which is why the
    // second draft lands beside the first. No new topic is typed: the next generation uses what
    // the field holds.
    EXPECT_EQ(page->step(), 1);
    EXPECT_FALSE(page->isSaved());
    EXPECT_EQ(*page->workspaceId(), id);
    runTask(page->_generateFirstPost());
    runTask(page->_saveDraft());
    EXPECT_EQ(runTask(ApiService::getSocialPosts(id)).size(), 2);
}

TEST_F(QuickstartLive, FinishingOpensTheShellOnHome)
{
    findButton(page, u"Skip"_s)->click();
    // The root page counts as one, so depth 2 means that the shell was pushed on top of it.
    ASSERT_TRUE(waitUntil([&] { return host.navigator.depth() == 2; }));
    EXPECT_EQ(host.topRoute(), u"/MainPage"_s);
    EXPECT_EQ(host.navigator.topPage()->findChild<QLabel *>()->property("initialIndex").toInt(), 0);
    EXPECT_TRUE(runTask(ApiService::getWorkspaces()).isEmpty());
}

class QuickstartScripted : public BackendFixture {
protected:
    void toTopicStep()
    {
        // Leaves the page on step 1 with workspace "ws-1". The creation stays in the request log,
        // so later counts and searches have to allow for it. A failed ASSERT in here ends this
        // helper only, not the test that called it.
        server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(200, R"({"id":"ws-1"})"));
        inputsOf(page).brand->setText(u"Northwind"_s);
        runTask(page->_createWorkspaceAndContinue());
        ASSERT_EQ(page->step(), 1);
    }
    int requestsTo(const QString &path) const
    {
        int n = 0;
        // Counts exact path matches over everything sent since the fixture was set up.
        for (const auto &request : server.requests())
            n += request.path == path ? 1 : 0;
        return n;
    }
    StandInPages standIns{{u"MainPage"_s}};
    QuickstartPage *page = new QuickstartPage;
    NavigatorHost host{page, QSize(900, 760)};
};

TEST_F(QuickstartScripted, SendsExactlyTheWorkspaceAndPostBodies)
{
    toTopicStep();
    ASSERT_FALSE(server.requests().isEmpty());
    const QJsonObject workspace = server.requests().first().jsonBody();
    // Comparing whole objects catches extra and missing keys alike: blank inputs go out as empty
    // strings, and the brand is sent as both name and brand_name.
    EXPECT_EQ(workspace, (QJsonObject{{u"name"_s, u"Northwind"_s}, {u"brand_name"_s, u"Northwind"_s}, {u"niche"_s, u""_s},
                                      {u"tone"_s, u"Professional"_s}, {u"target_audience"_s, u""_s}, {u"links"_s, u""_s},
                                      {u"brand_description"_s, u""_s}, {u"connected_accounts"_s, QJsonObject()}}));
    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::json(200, R"({"text":"  Hello world  "})"));
    server.answer("POST", u"/social-posts/create"_s, ScriptedAnswer::json(200, R"({"id":"p-1"})"));
    // The chip's label and the value sent differ: "X (Twitter)" goes out as "twitter". Without a
    // choice the live test above gets "linkedin".
    findWidget<QuickstartChip>(page, [](QuickstartChip *c) { return c->text() == u"X (Twitter)"_s; })->click();
    inputsOf(page).topic->setText(u" launch day "_s);
    runTask(page->_generateFirstPost());
    EXPECT_EQ(page->postText(), u"Hello world"_s);
    runTask(page->_saveDraft());
    QJsonObject generate, create;
    // Requests are picked by path, not by position, because the log also holds those of the brand
    // step. If a path came twice, the later body would win.
    for (const auto &request : server.requests()) {
        if (request.path == u"/social-posts/generate"_s)
            generate = request.jsonBody();
        if (request.path == u"/social-posts/create"_s)
            create = request.jsonBody();
    }
    EXPECT_EQ(generate.value(u"topic"_s).toString(), u"launch day"_s);
    EXPECT_EQ(generate.value(u"platform"_s).toString(), u"twitter"_s);
    EXPECT_EQ(generate.value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_EQ(create, (QJsonObject{{u"workspace_id"_s, u"ws-1"_s}, {u"platform"_s, u"twitter"_s},
                                   {u"text"_s, u"Hello world"_s}, {u"status"_s, u"draft"_s}}));
}

TEST_F(QuickstartScripted, ReadsThePostFromTextElseContent)
{
    struct Case {
        const char *name;
        QByteArray answer;
        QString expected;
    };
    // Text wins unless it is absent or blank after trimming: "  " falls through to "From content".
    // With neither key the result is empty, not an error.
    const Case cases[] = {
        {"text wins", R"({"text":"From text","content":"From content"})", u"From text"_s},
        {"content when text is absent", R"({"content":"  From content "})", u"From content"_s},
        {"content when text is blank", R"({"text":"  ","content":"From content"})", u"From content"_s},
        {"neither", R"({"image_url":null})", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickstartPage::postTextOf(QJsonDocument::fromJson(c.answer).object()), c.expected) << c.name;

    // The cases above call the static function alone; this part shows that the page itself reads
    // its answer the same way.
    toTopicStep();
    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::json(200, R"({"content":"Only content"})"));
    inputsOf(page).topic->setText(u"topic"_s);
    runTask(page->_generateFirstPost());
    EXPECT_EQ(page->step(), 2);
    EXPECT_EQ(page->postText(), u"Only content"_s);
}

TEST_F(QuickstartScripted, EmptyPostIsNotSaved)
{
    toTopicStep();
    // An answer without text still counts as a success and leads to step 2, so it is the save that
    // has to refuse: no request goes out and nothing is marked as saved.
    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::json(200, R"({})"));
    inputsOf(page).topic->setText(u"topic"_s);
    runTask(page->_generateFirstPost());
    EXPECT_EQ(page->step(), 2);
    runTask(page->_saveDraft());
    EXPECT_EQ(requestsTo(u"/social-posts/create"_s), 0);
    EXPECT_FALSE(page->isSaved());
}

TEST_F(QuickstartScripted, ValidationAndFailuresShowTheirStepMessages)
{
    // A blank brand is refused before anything is sent, hence the request count of zero.
    runTask(page->_createWorkspaceAndContinue());
    EXPECT_EQ(page->error(), u"Tell us what your brand is called."_s);
    EXPECT_EQ(server.requestCount(), 0);

    server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(500, R"({"detail":"database down"})"));
    inputsOf(page).brand->setText(u"Northwind"_s);
    runTask(page->_createWorkspaceAndContinue());
    EXPECT_EQ(page->step(), 0);
    // The page shows its own fixed sentence, not the server's "database down". It also stops being
    // busy and keeps the typed brand, so the user can try again at once.
    EXPECT_EQ(page->error(), u"Couldn't create your workspace. Please try again."_s);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(inputsOf(page).brand->text(), u"Northwind"_s);

    toTopicStep();
    // A later success clears the message left by the failed attempt.
    EXPECT_FALSE(page->error());
    runTask(page->_generateFirstPost());
    EXPECT_EQ(page->error(), u"What should your first post be about?"_s);
    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::json(502, R"({"detail":"model busy"})"));
    inputsOf(page).topic->setText(u"topic"_s);
    runTask(page->_generateFirstPost());
    EXPECT_EQ(page->step(), 1);
    EXPECT_EQ(page->error(), u"The AI couldn't write that one. Try a different topic."_s);

    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::json(200, R"({"text":"A post"})"));
    server.answer("POST", u"/social-posts/create"_s, ScriptedAnswer::json(500, R"({})"));
    runTask(page->_generateFirstPost());
    runTask(page->_saveDraft());
    EXPECT_FALSE(page->isSaved());
    EXPECT_EQ(page->error(), u"Couldn't save that draft. Please try again."_s);
    // After the failed save the button must still be offered for another try. isHidden looks at
    // the button's own state, so the result does not hang on whether its parents are on screen.
    EXPECT_NE(findWidget<GradientButton>(page, [](GradientButton *b) { return b->label() == u"Save as draft"_s && !b->isHidden(); }), nullptr);
}

TEST_F(QuickstartScripted, ARequestEndingAfterThePageClosedChangesNothing)
{
    server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(200, R"({"id":"ws-1"})"));
    // This page has no parent and no host, so the test owns it and can delete it while its request
    // is pending.
    auto *orphan = new QuickstartPage;
    inputsOf(orphan).brand->setText(u"Northwind"_s);
    auto task = orphan->_createWorkspaceAndContinue();
    EXPECT_TRUE(orphan->isBusy());
    delete orphan;
    // The task outlives its page and is run to the end here; a continuation that touched the
    // page's members would use freed memory.
    runTask(std::move(task));
    // Only the creation went out: no workspace reload for a page that is gone.
    EXPECT_EQ(server.requestCount(), 1);
}

} // namespace
