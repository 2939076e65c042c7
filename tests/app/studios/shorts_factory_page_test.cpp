/*
 * Drives the shorts factory page through its widgets and checks what it sends, shows and keeps.
 * One test runs against a live backend and reads the saved draft from its database; the others
 * script the HTTP answers and inspect the recorded requests. The usual path is to pick a backend,
 * open the page, set a topic, click run and wait until the page is no longer running. The backend
 * and its answers come before the page, because opening it already loads the recipes.
 */
#include "../media/media_fixture.h"
#include "Components/model_selectors.h"
#include "Services/Api/api_service.h"
#include "Studios/shorts_factory_page.h"
#include "Theme/app_theme.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "store/post_store.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Turns an object into the compact body a scripted answer carries.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Holds the steps the tests share. The page under test is the base fixture's window, so the
// helpers need a page to be open first.
class ShortsFactoryTest : public media_testing::MediaTest {
protected:
    ShortsFactoryPage *open(const QString &workspaceId)
    {
        return show(new ShortsFactoryPage(workspaceId));
    }
    // The cast is unchecked: window must hold a ShortsFactoryPage when this is called.
    ShortsFactoryPage *page() const { return static_cast<ShortsFactoryPage *>(window); }
    // Performs one whole run. The click has to set isRunning before it returns, or the wait would
    // end before the run began. A failed ASSERT leaves this helper but not the calling test, which
    // goes on to its own checks.
    void run()
    {
        page()->runButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !page()->isRunning(); }));
    }
    // Counts widgets by object name over the whole page, so it also shows whether cards of an
    // earlier run are still there.
    int hookCards() const
    {
        const auto all = findAll<QWidget>(page());
        return int(std::count_if(all.begin(), all.end(), [](QWidget *w) { return w->objectName() == u"hookCard"_s; }));
    }
    // Picks the runs out of the recorded requests by exact path, in the order they were sent;
    // other calls, such as the one for the recipes, are left out. A body that is not a JSON object
    // would appear as an empty object.
    QList<QJsonObject> sentRuns() const
    {
        QList<QJsonObject> runs;
        for (const auto &request : scripted->requests()) {
            if (request.path == u"/pipeline/shorts-factory"_s)
                runs.append(QJsonDocument::fromJson(request.body).object());
        }
        return runs;
    }
};

TEST(ShortsFactoryTiers, LabelAndSkeletonFollowTheTier)
{
    struct Case {
        const char *tier;
        bool master;
        const char *model;
    };
    // The two answers are independent: "sonnet" and "gpt4o" are master tiers yet get the draft
    // skeleton, while "pro" is a master tier with the cinematic one.
    const Case cases[] = {{"draft", false, "draft"}, {"reasoning", false, "draft"}, {"pro", true, "cinematic"},
                          {"sonnet", true, "draft"},  {"gpt4o", true, "draft"},      {"deepseek", false, "draft"}};
    for (const auto &c : cases) {
        EXPECT_EQ(shorts_factory::isMasterTier(QString::fromLatin1(c.tier)), c.master) << c.tier;
        EXPECT_EQ(shorts_factory::skeletonModel(QString::fromLatin1(c.tier)).toStdString(), c.model) << c.tier;
    }
}

TEST_F(ShortsFactoryTest, RunsTheFactoryAndLoadsTheChosenRecipe)
{
    useLiveBackend();
    const auto workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Sunrise"_s}}));
    open(workspace);
    ASSERT_TRUE(waitUntil([&] { return !page()->loadingRecipes(); }));

    // The padding must not reach the package: the title checked below begins with "Proofing dough
    // at home", without the spaces and with a capital letter.
    page()->setTopic(u"   proofing dough at home  "_s);
    click(findByObjectName<QToolButton>(page(), u"platform_instagram"_s));
    findByObjectName<VDropdown>(page(), u"durationDropdown"_s)->choose(u"60s (Deep-dive)"_s);
    page()->setModelTier(u"pro"_s);
    EXPECT_EQ(page()->runButton()->label(), u"Run 1-Click Master Assembly Line"_s);
    page()->runButton()->click();
    // Checked straight after the click, before events are processed again, so the button must
    // enter its loading state within the click itself.
    EXPECT_TRUE(page()->runButton()->isLoading());
    auto *skeleton = findWidget<VideoGenerationSkeleton>(page());
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->titleText().isEmpty(), false);
    ASSERT_TRUE(waitUntil([&] { return !page()->isRunning(); }));

    // On failure the page's own error text is printed; the checks below need a result.
    ASSERT_TRUE(page()->result().has_value()) << page()->error().value_or(QString()).toStdString();
    EXPECT_EQ(hookCards(), 3);
    EXPECT_NE(findLabel(page(), u"Draft saved to Workspace Deliverables!"_s), nullptr);
    EXPECT_TRUE(findByObjectName<QLabel>(page(), u"scriptText"_s)->text().contains(u"B-roll:"_s));
    EXPECT_TRUE(findByObjectName<QLabel>(page(), u"package_title"_s)->text().startsWith(u"Proofing dough at home"_s));
    EXPECT_FALSE(feedback.empty());   // the end of the run was signalled
    // Reads the server's database directly, so the draft is proven to be stored and not just
    // announced by the label. Its platform is the one clicked above.
    const auto posts = backend::PostStore(live->server().database()).list(workspace);
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().toObject().value(u"platform"_s).toString(), u"instagram"_s);

    // The chosen recipe fills the brief with its own topic, platform and length.
    page()->selectTab(1);
    QList<QPushButton *> loads;
    for (auto *button : findAll<QPushButton>(page())) {
        if (button->objectName() == u"loadRecipeButton"_s)
            loads.append(button);
    }
    ASSERT_EQ(loads.size(), 3);
    // Takes the last of the three recipes. Loading it also returns to the first tab, and it
    // replaces the topic and the instagram choice made above. The engine tier is not part of a
    // recipe and stays at "pro".
    loads[2]->click();
    EXPECT_EQ(page()->currentTab(), 0);
    EXPECT_EQ(page()->topic(), u"Top three: Three fast points with a strong closing call to action."_s);
    EXPECT_EQ(page()->selectedPlatform(), u"youtube"_s);
    EXPECT_EQ(page()->durationSeconds(), 60);
    EXPECT_EQ(page()->modelTier(), u"pro"_s);
}

TEST_F(ShortsFactoryTest, ABlankTopicSendsNothing)
{
    useScriptedBackend();
    open(u"ws-1"_s);
    // Spaces and a line break count as blank. The run must stop at the message, so no request to
    // the pipeline is recorded.
    page()->setTopic(u"  \n "_s);
    page()->runButton()->click();
    ASSERT_NE(currentVSnackBar(page()), nullptr);
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Please enter a topic or video brief."_s);
    EXPECT_FALSE(page()->isRunning());
    EXPECT_TRUE(sentRuns().isEmpty());

    // An example chip replaces the topic rather than adding to it.
    page()->setTopic(u"mine"_s);
    click(findByText(page(), ShortsFactoryPage::exampleTopics().at(1)));
    EXPECT_EQ(page()->topic(), ShortsFactoryPage::exampleTopics().at(1));
}

TEST_F(ShortsFactoryTest, ShowsWhatTheAnswerHoldsAndKeepsItThroughAFailure)
{
    useScriptedBackend();
    // Six entries, one of them a number. The 7 gets no card and uses up no number, so "e" becomes
    // "Hook 5".
    const QJsonObject five{{u"hooks"_s, QJsonArray{u"a"_s, u"b"_s, u"c"_s, u"d"_s, 7, u"e"_s}},
                           {u"script"_s, u"Scene one"_s},
                           {u"title"_s, u"T"_s},
                           {u"hashtags"_s, u"#h"_s}};
    // The answers are handed out in this order, one for each run() below. A run added in between
    // would shift the later ones.
    scripted->answerInTurn("POST", u"/pipeline/shorts-factory"_s,
                           {ScriptedAnswer::json(200, json({})), ScriptedAnswer::json(200, json(five)),
                            ScriptedAnswer::json(400, json({{u"detail"_s, u"Topic too vague."_s}})),
                            ScriptedAnswer::text(502, "<html>upstream exploded: secret=abc</html>")});
    open(u"ws-1"_s);
    page()->setTopic(u"  dough  "_s);

    run();   // an empty answer: the heading and no cards
    EXPECT_NE(findLabel(page(), u"3 Viral Hooks"_s), nullptr);
    EXPECT_EQ(hookCards(), 0);
    EXPECT_EQ(findLabel(page(), u"Draft saved to Workspace Deliverables!"_s), nullptr);
    // The first request shows the trimmed topic and the values sent when nothing else was chosen:
    // 45 seconds, with saving switched on.
    EXPECT_EQ(sentRuns().first().value(u"topic"_s).toString(), u"dough"_s);
    EXPECT_EQ(sentRuns().first().value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_EQ(sentRuns().first().value(u"duration_seconds"_s), QJsonValue(45));
    EXPECT_EQ(sentRuns().first().value(u"auto_save_deliverable"_s), QJsonValue(true));

    run();   // five texts among the hooks, numbered in order
    EXPECT_EQ(hookCards(), 5);
    EXPECT_NE(findLabel(page(), u"Hook 5"_s), nullptr);
    findButton(page(), u"Copy Complete Package"_s)->click();
    // The package is the title and the hashtags. The answer has no text to go between them, which
    // leaves two pairs of newlines in a row; the script is not copied.
    EXPECT_EQ(QApplication::clipboard()->text(), u"T\n\n\n\n#h"_s);
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Publishing Package copied to clipboard!"_s);

    run();   // the detail is shown and the earlier result stays
    EXPECT_EQ(page()->error(), u"Topic too vague."_s);
    EXPECT_TRUE(isShown(findLabel(page(), u"Topic too vague."_s)));
    // The failed run must not clear the five cards of the run before it.
    EXPECT_EQ(hookCards(), 5);

    run();   // a body that is not JSON is never shown
    // The 502 body has no detail to read, so a fixed message takes its place. The search for
    // "secret" covers the page's texts and not just the error line.
    EXPECT_EQ(page()->error(), u"Failed to run shorts factory."_s);
    EXPECT_EQ(findByTextContaining(page(), u"secret"_s), nullptr);
}

TEST_F(ShortsFactoryTest, TheResultIsScrolledIntoViewUnderTheForm)
{
    useScriptedBackend();
    const QJsonObject answer{{u"hooks"_s, QJsonArray{u"One"_s, u"Two"_s, u"Three"_s}},
                             {u"script"_s, u"Scene one"_s},
                             {u"deliverable_saved"_s, true}};
    scripted->answer("POST", u"/pipeline/shorts-factory"_s, ScriptedAnswer::json(200, json(answer)));
    // The size matters: the window has to be low enough for the form to fill it, which the
    // assertion before the run confirms.
    show(new ShortsFactoryPage(u"ws-1"_s), QSize(1100, 700));
    page()->setTopic(u"dough"_s);
    auto *section = findByObjectName<QWidget>(page(), u"resultSection"_s);
    QScrollArea *scroll = nullptr;
    // Climbs from the result section to the nearest scroll area around it, and ends with null if
    // there is none.
    for (QWidget *up = section->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    ASSERT_NE(scroll, nullptr);
    // The form alone fills the window: the result would start below it.
    auto *button = page()->runButton();
    // Maps the button's lower edge into the viewport. With a viewport 700 px high it must lie
    // below 660, so the result cannot be in view without scrolling.
    ASSERT_GT(button->mapTo(scroll->viewport(), QPoint(0, button->height())).y(), scroll->viewport()->height() - 40);

    run();
    // The scrolling may come after the run has ended, so it is waited for rather than read at
    // once.
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() > 0; }));
    // Measured from the top of the viewport: 0 means the section starts exactly at the edge, and a
    // negative value would mean its beginning is cut off.
    const int top = section->mapTo(scroll->viewport(), QPoint()).y();
    EXPECT_GE(top, 0);
    EXPECT_LT(top, 40) << "the saved note and the hooks start at the top of the window";
}

TEST_F(ShortsFactoryTest, RecipesTabShowsItsStates)
{
    useScriptedBackend();
    scripted->answer("GET", u"/pipeline/recipes"_s, ScriptedAnswer::text(500, "down"));
    open(u"ws-1"_s);
    ASSERT_TRUE(waitUntil([&] { return !page()->loadingRecipes(); }));
    page()->selectTab(1);
    EXPECT_TRUE(isShown(findLabel(page(), u"No recipes loaded."_s)));
    // The recipes are fetched as a page opens, so the second answer needs a new page; the first
    // one is removed before that.
    delete window;

    // A recipe with neither name nor steps: the title falls back to "Recipe", and the sequence
    // heading stands without any step number.
    const QJsonObject recipes{{u"recipes"_s, QJsonArray{QJsonObject{{u"description"_s, u"Bare"_s}}}}};
    scripted->answer("GET", u"/pipeline/recipes"_s, ScriptedAnswer::json(200, json(recipes)));
    open(u"ws-1"_s);
    ASSERT_TRUE(waitUntil([&] { return !page()->loadingRecipes(); }));
    page()->selectTab(1);
    EXPECT_TRUE(isShown(findLabel(page(), u"Recipe"_s)));
    EXPECT_TRUE(isShown(findLabel(page(), u"SEQUENCE:"_s)));
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"stepNumber"_s), nullptr);
}

} // namespace

// The chosen tile is filled and ringed in the primary colour; a tile that only has the keyboard
// focus shows a ring of another colour, so two tiles never look chosen at once. The engine list
// marks the entry shown.
TEST_F(ShortsFactoryTest, FocusAndChoiceLookApart)
{
    useScriptedBackend();
    // The theme is applied before the page opens, and the colour to compare with is read after it.
    AppTheme::instance().apply(AppTheme::dark());   // with the studio's sheet
    open(u"ws-1"_s);
    auto *chosen = findByObjectName<QToolButton>(page(), u"platform_tiktok"_s);
    auto *other = findByObjectName<QToolButton>(page(), u"platform_instagram"_s);
    ASSERT_TRUE(chosen->isChecked());
    ASSERT_FALSE(other->isChecked());
    // The focus is given as if by the Tab key, since the ring under test is the one for keyboard
    // focus.
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    const QColor primary = AppThemeContext::colors().primary;
    // Pixels of the primary colour along the tile's top edge.
    const auto primaryEdge = [&](QToolButton *tile) {
        const QImage image = tile->grab().toImage();
        int near = 0;
        // Leaves out 14 columns at each end and looks at the two topmost rows. A column can count
        // twice, so a tile 128 px wide gives at most 200.
        for (int x = 14; x < image.width() - 14; ++x) {
            for (int y : {0, 1}) {
                const QColor c = image.pixelColor(x, y);
                // The sum is compared before the conditional picks 1 or 0. Differences of 10, 15
                // and 20 add up to 45 and count as primary; a sum of 50 does not.
                near += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green())
                                    + std::abs(c.blue() - primary.blue()) < 50 ? 1 : 0;
            }
        }
        return near;
    };
    EXPECT_GT(primaryEdge(chosen), chosen->width() / 2);
    EXPECT_LT(primaryEdge(other), 3) << "the focused tile is ringed like the chosen one";

    page()->setModelTier(u"reasoning"_s);
    auto *selector = findWidget<VideoModelTierSelector>(page());
    ASSERT_NE(selector, nullptr);
    // The test owns the menu it asked for, so the pointer deletes it at the end.
    std::unique_ptr<QMenu> menu(selector->buildMenu());
    int marked = 0;
    for (QAction *action : menu->actions()) {
        const bool shown = action->data().toString() == u"reasoning"_s;
        EXPECT_EQ(action->isChecked(), shown) << qPrintable(action->data().toString());
        EXPECT_EQ(action->font().bold(), shown) << qPrintable(action->data().toString());
        marked += shown ? 1 : 0;
    }
    // Without this count the loop would also pass on a menu that lacks the "reasoning" entry and
    // marks nothing.
    EXPECT_EQ(marked, 1);
}
