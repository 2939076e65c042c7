/*
 * Drives the public preview page as a signed-out visitor sees it, from the texts and buttons it
 * shows to what it copies or hands to the browser. A link must be made while the owner is signed
 * in; openPage then signs out, shows the page and waits until it leaves its loading state.
 * Projects and links come from the test backend, except where one test scripts an answer of an
 * exact form. The last test builds the page through the router instead, with a token taken from
 * the path.
 */
#include "sharing_screen_fixture.h"

#include "Routes/app_router.h"
#include "Services/Api/project_sharing_service.h"
#include "Workspace/Sharing/public_project_preview_page.h"
#include "clock.h"
#include "server.h"

#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace sharing_testing;
using State = PublicProjectPreviewPage::State;

class PublicPreviewPage : public SharingScreenTest {
protected:
    void SetUp() override
    {
        SharingScreenTest::SetUp();
        // A short 40 ms lets a test see the copied mark both appear and go again without a long
        // wait.
        PublicProjectPreviewPage::setCopiedResetMsForTesting(40);
    }
    void TearDown() override
    {
        // The page goes first, before the base fixture takes down what it set up.
        page.reset();
        PublicProjectPreviewPage::setCopiedResetMsForTesting(0);
        SharingScreenTest::TearDown();
    }

    // A public link of a new project of the owner; the page then opens signed out.
    QString publicToken(const QJsonObject &fields, const QString &lifetime = u"7d"_s)
    {
        const QString project = runTask(ApiService::createProject(fields));
        return runTask(ProjectSharingService::createPublicShare(project, lifetime)).value(u"token"_s).toString();
    }

    void openPage(const QString &token)
    {
        identity->setSignedOut();
        page = std::make_unique<PublicProjectPreviewPage>(token);
        showAndWait(page.get(), QSize(1100, 800));
        // A failed ASSERT leaves only this helper, not the calling test, so the tests check the
        // state again themselves.
        ASSERT_TRUE(waitUntil([this] { return page->state() != State::loading; }));
    }

    std::unique_ptr<PublicProjectPreviewPage> page;
};

TEST_F(PublicPreviewPage, ShowsAProjectWithItsVersionsSignedOut)
{
    // The first version fills all four text fields; the second has just a script and a link, so
    // missing fields are covered too.
    const QJsonArray variants{QJsonObject{{u"hook"_s, u"Stop scrolling"_s}, {u"script"_s, u"First cut"_s},
                                          {u"caption"_s, u"Cap one"_s}, {u"hashtags"_s, u"#one"_s}},
                              QJsonObject{{u"script"_s, u"Second cut"_s}, {u"video_url"_s, u"javascript:alert(1)"_s}}};
    openPage(publicToken({{u"name"_s, u"Spring drop"_s}, {u"content_type"_s, u"instagram_reel"_s},
                          {u"description"_s, u"  Two takes  "_s}, {u"data"_s, QJsonObject{{u"variants"_s, variants}}}}));
    ASSERT_EQ(page->state(), State::loaded);
    EXPECT_NE(findLabel(page.get(), u"INSTAGRAM REEL"_s), nullptr);
    EXPECT_NE(findLabel(page.get(), u"Created by "_s + owner.email.section(u'@', 0, 0)), nullptr);
    EXPECT_NE(findLabel(page.get(), u"Two takes"_s), nullptr);
    EXPECT_NE(findLabel(page.get(), u"2 Versions"_s), nullptr);
    EXPECT_NE(findButton(page.get(), u"View All (2)"_s), nullptr);
    EXPECT_NE(findLabel(page.get(), u"Version 1 of 2"_s), nullptr);
    EXPECT_EQ(findLabel(page.get(), u"Second cut"_s), nullptr);

    // All versions: both framed cards; copy all still copies the first.
    click(findButton(page.get(), u"View All (2)"_s));
    ASSERT_TRUE(waitUntil([this] { return findLabel(page.get(), u"Version 2 of 2"_s) != nullptr; }));
    EXPECT_NE(findLabel(page.get(), u"Version 1 of 2"_s), nullptr);
    click(page->findChild<QToolButton *>(u"previewCopyAll"_s));
    // Filled fields are joined by blank lines; hook, script and caption each get a heading, with
    // the script under CONTENT, and the hashtags stand bare at the end.
    EXPECT_EQ(QApplication::clipboard()->text(), u"HOOK:\nStop scrolling\n\nCONTENT:\nFirst cut\n\nCAPTION:\nCap one\n\n#one"_s);
    EXPECT_TRUE(page->isCopied());
    ASSERT_TRUE(waitUntil([this] { return !page->isCopied(); }));

    // A video link that is no web address never reaches the browser.
    click(findButton(page.get(), u"Version 2"_s));
    ASSERT_TRUE(waitUntil([this] { return findButton(page.get(), u"Play Video"_s) != nullptr; }));
    click(findButton(page.get(), u"Play Video"_s));
    EXPECT_TRUE(fakes.urlLauncher->launched.isEmpty());
    click(findButton(page.get(), u"Copy Script"_s));
    EXPECT_EQ(QApplication::clipboard()->text(), u"Second cut"_s);
    click(findButton(page.get(), u"Create your own AI content →"_s));
    EXPECT_EQ(fakes.urlLauncher->launched.size(), 1);
}

TEST_F(PublicPreviewPage, AnAnswerWithoutVersionsOrNamesUsesItsDefaults)
{
    useScripted();
    // The script is present but empty, which is not the same as absent: the page takes it as it is
    // and does not fall back to result_text.
    scripted.answer("GET", u"/projects/preview/tok"_s, ScriptedAnswer::json(200, R"({"variants": [], "script": "", "result_text": "Hidden",
        "description": "Spring drop\n\n--- Attached Reference Materials ---\n[File: notes.txt (TXT)]\nContent:\nprivate"})"));
    openPage(u"tok"_s);
    ASSERT_EQ(page->state(), State::loaded);
    EXPECT_NE(findLabel(page.get(), u"PROJECT"_s), nullptr);
    EXPECT_NE(findLabel(page.get(), u"Created by VantrelAI User"_s), nullptr);
    EXPECT_NE(findLabel(page.get(), u"Generated Project"_s), nullptr);
    // The request shows as the user wrote it, never the files the studio sent along with it.
    auto *description = page->findChild<QLabel *>(u"previewDescription"_s);
    ASSERT_NE(description, nullptr);
    // The cut takes the marker line, all after it and the blank line before it, leaving just the
    // first two words.
    EXPECT_EQ(description->text(), u"Spring drop"_s);
    EXPECT_EQ(page->findChild<QWidget *>(u"previewVersionsBox"_s), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(u"variantPlain"_s), nullptr);
    EXPECT_EQ(findLabel(page.get(), u"Generated Content"_s), nullptr) << "an empty script hides result_text";
    click(page->findChild<QToolButton *>(u"previewCopyAll"_s));
    // With no content to copy, the default title is what lands on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), u"Generated Project"_s);
}

TEST_F(PublicPreviewPage, ExpiredRevokedUnknownAndMalformedLinks)
{
    struct Case {
        const char *name;
        // A function, not a string, so that each link is made inside the loop, after the sign-in
        // and just before its page opens.
        std::function<QString()> token;
        State state;
        QString text;
    };
    const Case cases[] = {
        {"expired",
         [this] {
             const QString token = publicToken({{u"name"_s, u"Old"_s}}, u"1h"_s);
             // The link lives 60 minutes, so 61 puts the server's clock one minute past its end.
             backend.server().clock().advance(std::chrono::minutes(61));
             return token;
         },
         State::expired, u"The project owner set an expiration time for this preview.\nAsk them for a new link or QR code."_s},
        {"revoked",
         [this] {
             const QString project = runTask(ApiService::createProject(QJsonObject{{u"name"_s, u"Gone"_s}}));
             const auto share = runTask(ProjectSharingService::createPublicShare(project, u"24h"_s));
             // Revoking takes the share's id, while the visitor holds its token; the token is
             // still known afterwards, which gives a text of its own instead of the unknown one.
             runTask(ProjectSharingService::revokePublicShare(project, share.value(u"id"_s).toString()));
             return share.value(u"token"_s).toString();
         },
         State::notFound, u"This link has been revoked."_s},
        {"unknown", [] { return u"no-such-token"_s; }, State::notFound, u"This link does not exist."_s},
        // A token from the route that no link can hold is refused before anything is sent.
        {"path in the token", [] { return u"../../admin"_s; }, State::notFound,
         u"This link is not valid. Check it and try again."_s},
    };
    for (const Case &c : cases) {
        // openPage of the case before signed out, and the next link needs its owner again.
        signInAs(owner);
        const QString token = c.token();
        openPage(token);
        EXPECT_EQ(page->state(), c.state) << c.name;
        EXPECT_NE(findLabel(page.get(), c.text), nullptr) << c.name << ": " << visibleTexts(page.get()).join(u" | "_s).toStdString();
        // Without this the 61 minutes of the expired case would carry over into the later ones.
        backend.server().clock().reset();
    }
}

TEST_F(PublicPreviewPage, TheRouteOpensThePageSignedOutWithItsToken)
{
    identity->setSignedOut();
    EXPECT_EQ(AppRouter::redirect(u"/preview/abc"_s, std::nullopt), std::nullopt);
    const RouteTarget target = AppRouter::match(u"/preview/a%2Fb"_s);
    EXPECT_EQ(target.pageName, u"PublicProjectPreviewPage"_s);
    ASSERT_TRUE(pages::has(u"PublicProjectPreviewPage"_s));
    // The pointer owns the widget; preview below only borrows it. It is never shown, so loading
    // must start without that.
    std::unique_ptr<QWidget> built(pages::create(u"PublicProjectPreviewPage"_s, target.args));
    auto *preview = qobject_cast<PublicProjectPreviewPage *>(built.get());
    ASSERT_NE(preview, nullptr);
    // The decoded token holds a "/": it never becomes a path of its own.
    ASSERT_TRUE(waitUntil([&] { return preview->state() != State::loading; }));
    EXPECT_EQ(preview->state(), State::notFound);
    EXPECT_NE(findLabel(preview, u"This link is not valid. Check it and try again."_s), nullptr);
}
