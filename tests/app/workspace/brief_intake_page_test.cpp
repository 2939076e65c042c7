/*
 * Drives BriefIntakePage from choosing platforms and typing a brief to the generated packages and
 * the drafts saved from them. Some tests run against the in-process backend and read its drafts
 * back; others switch to a scripted server to fix the answer or to inspect the request body. The
 * switch redirects later API calls, so a test makes it only after the page and its workspace have
 * been loaded. The page moves between a form step and a results step, and a failed request has to
 * leave it on the form.
 */
#include "Workspace/Brief/brief_intake_page.h"

#include "Components/workspace_context_picker.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "brand_fixture.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Remembers the page opened last, so the helpers need no page argument. Opening another one
// redirects them to it.
class BriefIntakeTest : public brand_testing::BrandScreenTest {
protected:
    // Without a workspace the page starts standalone, unless the app has an active workspace,
    // which it then picks up.
    BriefIntakePage *open(std::optional<Workspace> workspace = std::nullopt)
    {
        page = push(new BriefIntakePage(QString(), workspace));
        return page;
    }
    void typeBrief(const QString &text) { findByObjectName<VField>(page, u"briefField"_s)->setText(text); }
    QStringList offeredChips() const
    {
        QStringList keys;
        // Takes the platform key from the object name: the prefix "platformChip_" has 13
        // characters, so "platformChip_linkedin" gives "linkedin". Chips that exist but are not
        // visible are skipped.
        for (QPushButton *chip : findAll<QPushButton>(page))
            if (chip->objectName().startsWith(u"platformChip_"_s) && isShown(chip))
                keys << chip->objectName().mid(13);
        return keys;
    }
    void clickChip(const QString &key) { ASSERT_TRUE(clickShown(page, u"platformChip_"_s + key)); }
    bool canGenerate() const { return findByObjectName<GradientButton>(page, u"synthesizeButton"_s)->isActionable(); }
    void generate()
    {
        // Runs the request to its end instead of clicking the button, so the step and the error
        // can be checked directly afterwards.
        runTask(page->generate());
        pump(10);
    }
    // The scripted backend answers in place of the in-process one from now on.
    void useScripted() { ApiConfig::setBaseUrlForTesting(scripted.baseUrl()); }
    QJsonObject lastBody(const QString &path) const
    {
        // Searches from the newest request backwards, as a test may send several to the same path.
        // If there was none, the result is an empty object.
        for (auto it = scripted.requests().crbegin(); it != scripted.requests().crend(); ++it)
            if (it->path == path)
                return QJsonDocument::fromJson(it->body).object();
        return {};
    }
    QList<QJsonObject> drafts(const QString &workspaceId)
    {
        // Asks whichever backend is currently set, so after useScripted() it would no longer see
        // the drafts of the in-process one.
        return runTask(ApiService::getSocialPosts(workspaceId, u"draft"_s));
    }

    ScriptedServer scripted;
    // Null until open() has been called, and the helpers use it without a check.
    BriefIntakePage *page = nullptr;
};

} // namespace

// Follows the standalone path through both steps and back, checking that the selection keeps its
// order and outlives a generation.
TEST_F(BriefIntakeTest, StandaloneOffersEveryPlatformWithTheFourDefaultsAndSendsNoWorkspace)
{
    open();
    EXPECT_TRUE(findByTextContaining(page, u"No workspace selected — running standalone."_s));
    EXPECT_EQ(offeredChips().size(), 8);
    EXPECT_EQ(page->selectedPlatforms(),
              (QStringList{u"instagram"_s, u"linkedin"_s, u"tiktok"_s, u"youtube"_s}));

    // The chips are toggled in place and the order of choosing is the order sent.
    for (const QString &key : {u"linkedin"_s, u"tiktok"_s, u"youtube"_s})
        clickChip(key);
    // Switching off three of the defaults leaves instagram, and x is added behind it. The expected
    // order is therefore instagram, x.
    clickChip(u"x"_s);
    EXPECT_EQ(page->selectedPlatforms(), (QStringList{u"instagram"_s, u"x"_s}));
    useScripted();
    // The answer names x first and has nothing for instagram. The tabs still have to follow the
    // requested order and keep the empty platform.
    scripted.answer("POST", u"/pipeline/brief"_s,
                    ScriptedAnswer::json(200, R"({"platforms": {"x": [{"title": "Hook"}], "instagram": []}})"));
    typeBrief(u"  Launch week  "_s);
    generate();
    const QJsonObject body = lastBody(u"/pipeline/brief"_s);
    // The key must be absent, not null or empty, for the request to count as standalone.
    EXPECT_FALSE(body.contains(u"workspace_id"_s));
    EXPECT_EQ(body.value(u"topic_or_brief"_s).toString(), u"Launch week"_s);
    EXPECT_EQ(body.value(u"target_platforms"_s).toArray(), (QJsonArray{u"instagram"_s, u"x"_s}));
    ASSERT_EQ(page->step(), BriefStep::results);
    EXPECT_EQ(page->tabPlatforms(), (QStringList{u"instagram"_s, u"x"_s}));
    // The first tab is the current one even though its platform has no packages.
    EXPECT_EQ(page->currentTab(), 0);
    // The platform the answer left empty gets no invented packages.
    EXPECT_TRUE(page->packages().value(u"instagram"_s).isEmpty());
    EXPECT_EQ(page->packages().value(u"x"_s).size(), 1);

    // Going back to the form keeps the platforms chosen before, so a second run needs no new
    // selection.
    ASSERT_TRUE(clickShown(page, u"editBrief"_s));
    EXPECT_EQ(page->step(), BriefStep::form);
    EXPECT_EQ(page->selectedPlatforms(), (QStringList{u"instagram"_s, u"x"_s}));
    clickChip(u"instagram"_s);
    clickChip(u"x"_s);
    EXPECT_FALSE(canGenerate());
}

TEST_F(BriefIntakeTest, AWorkspaceOffersOnlyItsConnectedPlatforms)
{
    // Each entry tests a different rule: two connected platforms are offered, one set to false is
    // left out, and "mastodon" is left out because the page has no such platform.
    const QString id = createWorkspace(u"Bakery"_s, {{u"connected_accounts"_s,
                                                      QJsonObject{{u"youtube"_s, true}, {u"linkedin"_s, true},
                                                                  {u"tiktok"_s, false}, {u"mastodon"_s, true}}}});
    open(fetch(id));
    EXPECT_EQ(offeredChips(), (QStringList{u"linkedin"_s, u"youtube"_s}));
    EXPECT_EQ(page->selectedPlatforms(), (QStringList{u"linkedin"_s, u"youtube"_s}));
    // The caption counts the offered platforms, so the connected but unknown mastodon does not
    // raise the number to 3.
    EXPECT_TRUE(showsText(page, u"connectedCaption"_s, u"2 connected accounts"_s));

    const QString bare = createWorkspace(u"Bare"_s);
    open(fetch(bare));
    EXPECT_TRUE(waitShown(page, u"noPlatformsCard"_s));
    EXPECT_TRUE(findByTextContaining(page, u"No platforms connected to Bare"_s));
    EXPECT_FALSE(canGenerate());
}

// Uses the in-process backend to show that packages from a real answer are never labelled as
// offline templates.
TEST_F(BriefIntakeTest, TheBackendsPackagesAreShownPerPlatformAndWhitespaceSendsNothing)
{
    const QString id = createWorkspace(u"Bakery"_s, {{u"niche"_s, u"sourdough"_s},
                                                     {u"connected_accounts"_s,
                                                      QJsonObject{{u"instagram"_s, true}, {u"threads"_s, true}}}});
    open(fetch(id));
    typeBrief(u"   "_s);
    generate();
    // Blanks alone are stopped before a request: the page stays on the form and asks for a brief.
    EXPECT_EQ(page->step(), BriefStep::form);
    EXPECT_EQ(snackText(page), u"Please enter a creative brief or topic."_s);

    typeBrief(u"Cold proofing at home"_s);
    generate();
    ASSERT_EQ(page->step(), BriefStep::results) << page->errorText().value_or(QString()).toStdString();
    const auto instagram = page->packages().value(u"instagram"_s);
    ASSERT_FALSE(instagram.isEmpty());
    EXPECT_FALSE(instagram[0].offlineTemplate);
    EXPECT_FALSE(page->packages().value(u"threads"_s).isEmpty());
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"offlineNotice"_s)));
}

// Offline templates are a fallback that the user has to choose. A failed request may offer them
// but must not show them by itself.
TEST_F(BriefIntakeTest, NotFoundOrEmptyAnswersShowAnErrorAndTemplatesOnlyWhenAskedFor)
{
    open();
    useScripted();
    typeBrief(u"AI Tools for Small Teams!!!"_s);

    struct Case {
        const char *name;
        ScriptedAnswer answer;
        QString error;
        bool offersTemplates;
    };
    // Templates are offered when the route is missing or the answer has no packages. They are not
    // offered when the backend gives a reason of its own, or when the answer cannot be read, as
    // with hashtags sent as a list where text is expected.
    const Case cases[] = {
        {"missing route", ScriptedAnswer::text(404, "nothing here"), u"Creative brief synthesis failed (404)"_s, true},
        {"empty answer", ScriptedAnswer::json(200, "{}"), u"The brief engine returned no content packages"_s, true},
        {"refusal with detail", ScriptedAnswer::json(422, R"({"detail": "Brief too vague."})"), u"Brief too vague."_s, false},
        {"wrong field type", ScriptedAnswer::json(200, R"({"platforms": {"instagram": [{"hashtags": ["#a"]}]}})"),
         u"cannot read"_s, false},
    };
    for (const Case &c : cases) {
        // The route is scripted anew for each case on the same page, so a message left over from
        // the case before would be noticed.
        scripted.answer("POST", u"/pipeline/brief"_s, c.answer);
        generate();
        EXPECT_EQ(page->step(), BriefStep::form) << c.name;
        ASSERT_TRUE(page->errorText()) << c.name;
        EXPECT_TRUE(page->errorText()->contains(c.error)) << c.name << ": " << page->errorText()->toStdString();
        // The user should see the reason alone, without the technical prefix of the exception.
        EXPECT_FALSE(page->errorText()->contains(u"Exception:"_s)) << c.name;
        EXPECT_EQ(page->offersOfflineTemplates(), c.offersTemplates) << c.name;
        EXPECT_EQ(isShown(findByObjectName<QWidget>(page, u"offlineTemplatesButton"_s)), c.offersTemplates) << c.name;
        EXPECT_TRUE(page->packages().isEmpty()) << c.name;
    }

    // Asked for, the templates come labelled as what they are.
    scripted.answer("POST", u"/pipeline/brief"_s, ScriptedAnswer::text(404, "nothing here"));
    generate();
    ASSERT_TRUE(clickShown(page, u"offlineTemplatesButton"_s));
    ASSERT_EQ(page->step(), BriefStep::results);
    const auto instagram = page->packages().value(u"instagram"_s);
    ASSERT_EQ(instagram.size(), 3);
    // The tag is derived from the brief by dropping blanks and lowering the letters: "AI Tools for
    // Small Teams!!!" starts as "#aitoolsforsm".
    EXPECT_TRUE(instagram[0].hashtags.startsWith(u"#aitoolsforsm"_s));
    EXPECT_TRUE(waitShown(page, u"offlineNotice"_s));
    auto *tag = waitShown<QLabel>(page, u"packageTag"_s);
    ASSERT_TRUE(tag);
    EXPECT_TRUE(tag->text().startsWith(u"OFFLINE TEMPLATE"_s));
}

// The package has to remember the post it created. Without that, each save would leave one more
// draft in the workspace.
TEST_F(BriefIntakeTest, ResavingADraftUpdatesThePostItCreated)
{
    const QString id = createWorkspace(u"Bakery"_s, {{u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}}});
    open(fetch(id));
    typeBrief(u"Rye bread"_s);
    generate();
    ASSERT_EQ(page->step(), BriefStep::results);

    runTask(page->savePackageToDraft(u"linkedin"_s, 0));
    EXPECT_EQ(snackText(page), u"Draft saved to your workspace!"_s);
    auto saved = drafts(id);
    ASSERT_EQ(saved.size(), 1);
    // The draft records which pipeline it came from, so it can be told apart from posts written
    // elsewhere.
    EXPECT_EQ(saved[0].value(u"platform_data"_s).toObject().value(u"pipeline"_s).toString(), u"brief"_s);
    ASSERT_TRUE(waitShown<QPushButton>(page, u"saveChip"_s));
    EXPECT_EQ(shown<QPushButton>(page, u"saveChip"_s)->text(), u"Resave Draft"_s);

    // An edit goes into the package and the resave changes the same post.
    auto *title = waitShown<QLineEdit>(page, u"titleField"_s);
    ASSERT_TRUE(title);
    // The edit goes through the visible field, so the saved text also proves that typing reaches
    // the package behind it.
    title->clear();
    QTest::keyClicks(title, u"Edited hook"_s);
    runTask(page->savePackageToDraft(u"linkedin"_s, 0));
    saved = drafts(id);
    // Still one draft after two saves: the second one updated the post. The new title appears both
    // at the start of its text and in platform_data.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].value(u"text"_s).toString().startsWith(u"Edited hook"_s));
    EXPECT_EQ(saved[0].value(u"platform_data"_s).toObject().value(u"title"_s).toString(), u"Edited hook"_s);
}

TEST_F(BriefIntakeTest, AFailedSaveSaysWhyAndLeavesThePackageSavable)
{
    const QString id = createWorkspace(u"Bakery"_s, {{u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}}});
    open(fetch(id));
    useScripted();
    scripted.answer("POST", u"/pipeline/brief"_s,
                    ScriptedAnswer::json(200, R"({"platforms": {"linkedin": [{"title": "Hook"}]}})"));
    typeBrief(u"Rye bread"_s);
    generate();
    ASSERT_EQ(page->step(), BriefStep::results);
    // Only the creation of the post is scripted to fail. Generating has already succeeded, so the
    // page has a package to keep.
    scripted.answer("POST", u"/social-posts/create"_s, ScriptedAnswer::json(500, "{}"));
    runTask(page->savePackageToDraft(u"linkedin"_s, 0));
    EXPECT_EQ(snackText(page), u"Failed to save draft: Failed to create post (500)."_s);
    const auto &package = page->packages().value(u"linkedin"_s).at(0);
    EXPECT_FALSE(package.saving);
    EXPECT_FALSE(package.saved);
    // The first label has to stay. "Resave Draft" would claim that a post exists, though none was
    // created.
    EXPECT_EQ(shown<QPushButton>(page, u"saveChip"_s)->text(), u"Save to Drafts"_s);
}

// The app's active workspace and the workspace of this page are separate. Choosing standalone
// clears the second one and leaves the first.
TEST_F(BriefIntakeTest, StandaloneInThePickerDropsTheActiveWorkspaceFromTheRequest)
{
    createWorkspace(u"Bare"_s);
    // The refresh makes the new workspace the active one. The page below is opened without a
    // workspace and has to find it there.
    runTask(WorkspaceContextService::instance().refresh());
    ASSERT_TRUE(WorkspaceContextService::instance().activeWorkspace());
    open();
    EXPECT_TRUE(showsText(page, u"briefWorkspaceName"_s, u"Bare"_s));
    ASSERT_TRUE(clickShown(page, u"switchWorkspaceFromEmpty"_s));
    auto *picker = waitShown<WorkspaceContextPicker>(page, u"workspaceContextPicker"_s);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->isLoaded(); }));
    // Switches the workspace use on and then off, so standalone is the last choice made. The page
    // must follow it although an active workspace is available.
    picker->_setUseWorkspace(true);
    picker->_setUseWorkspace(false);
    EXPECT_FALSE(page->selectedWorkspace());
    EXPECT_TRUE(waitUntil([&] { return offeredChips().size() == 8; }));
    // Standalone, the caption counts all the platforms on offer, whether or not an account is
    // connected.
    EXPECT_TRUE(showsText(page, u"connectedCaption"_s, u"8 connected accounts"_s));

    ASSERT_TRUE(clickShown(page, u"pickerDone"_s));
    // The card shows the app's active workspace, but the request is made without it.
    EXPECT_TRUE(showsText(page, u"briefWorkspaceName"_s, u"Bare"_s));
    // Switched only now, since the picker and the workspace service still needed the in-process
    // backend.
    useScripted();
    scripted.answer("POST", u"/pipeline/brief"_s,
                    ScriptedAnswer::json(200, R"({"platforms": {"instagram": [{"title": "Hook"}]}})"));
    typeBrief(u"Rye"_s);
    generate();
    EXPECT_FALSE(lastBody(u"/pipeline/brief"_s).contains(u"workspace_id"_s));
}
