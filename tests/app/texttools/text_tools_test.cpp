/*
 * Drives the text tool pages, their workspace picker and the sheet that saves a result, and checks
 * what they send and show. Most tests script the backend's answers, open a page, fill its field,
 * start a run and wait for it to settle before reading the request log, the shown text or the
 * local records; a few use a live server instead. A run is either answered directly or given a
 * job, which is followed to its end and then read for its record. Answers have to be scripted
 * before the step that asks for them.
 */
#include "app/media/media_fixture.h"

#include "Components/model_selectors.h"
#include "Components/save_to_workspace_button.h"
#include "Components/variant_picker.h"
#include "Components/workspace_context_picker.h"
#include "Routes/page_registry.h"
#include "Services/Api/supabase_service.h"
#include "Services/State/studio_insights_service.h"
#include "TextTools/hashtag_and_repurpose_pages.h"
#include "TextTools/writing_tool_pages.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// The order matters, since turning the picker on chooses the first entry. Only "wa" has brand
// fields to pass on, and "wb" has no name, so that the picker must show a substitute for it.
const QByteArray kWorkspaces =
    R"([{"id": "wa", "name": "Alpha", "niche": "sourdough", "target_audience": "home bakers",
         "brand_description": "A bakery", "links": "alpha.example"},
        {"id": "wb"}, {"id": "wc", "name": "Gamma"}])";

// Shared setup for the tool tests: a short progress interval, a scripted backend on request, and
// helpers to open a page and read back what it sent.
class TextTools : public media_testing::MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The progress texts change every 20 ms here, so a test can see one give way to the next
        // without a long wait.
        TextToolPage::setProgressIntervalForTesting(20ms);
    }
    void TearDown() override
    {
        // The interval is set on the class, not on a page, so it would carry over into later tests
        // if it were not cleared.
        TextToolPage::setProgressIntervalForTesting(std::nullopt);
        MediaTest::TearDown();
    }

    // A scripted backend that lists the workspaces, has no running job and fails streams, so
    // followed jobs are polled.
    void scriptedWith(const QByteArray &workspaces = kWorkspaces)
    {
        // The scripted backend has to exist before answers can be added to it. A test that needs
        // another answer for one of these routes gives it after this call, as the resumed job test
        // does for /jobs/active.
        useScriptedBackend();
        scripted->answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, workspaces));
        scripted->answer("GET", u"/jobs/active"_s, ScriptedAnswer::json(200, "null"));
        scripted->answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, R"({"detail":"x"})"));
        scripted->answer("POST", u"/generations"_s, ScriptedAnswer::json(201, R"({"id":"g1"})"));
    }
    // Returns the bodies sent to a path in the order of the log. The method is not compared, so a
    // GET to the same path counts too and adds an empty object; a test that must tell saves from
    // reads of /generations has to look at the method or the body's keys.
    QList<QJsonObject> bodiesTo(const QString &path) const
    {
        QList<QJsonObject> bodies;
        for (const auto &request : scripted->requests()) {
            if (request.path == path)
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
    template<typename Page>
    Page *open(Page *page)
    {
        // The page is shown first and then given time to load its workspaces, so that a test can
        // turn the picker on straight away. A failed wait is reported here but does not stop the
        // test, as the page still has to be returned.
        show(page, QSize(1200, 900));
        EXPECT_TRUE(waitUntil([&] { return page->picker()->isLoaded(); }));
        return page;
    }
    // Also true before a run has begun, so a wait for one particular run needs a second condition,
    // such as the number of requests sent or the text expected.
    static bool settled(TextToolPage *page) { return !page->isGenerating(); }
};

} // namespace

TEST_F(TextTools, PickerReportsTheChosenWorkspaceAndForgetsItWhenTurnedOff)
{
    scriptedWith();
    QList<std::optional<QString>> reports;
    auto *picker = new WorkspaceContextPicker([&](std::optional<QString> id) { reports.append(id); });
    show(picker, QSize(600, 300));
    ASSERT_TRUE(waitUntil([&] { return picker->isLoaded(); }));
    EXPECT_TRUE(reports.isEmpty());  // nothing is reported on opening
    ASSERT_TRUE(picker->workspaceSwitch()->isEnabled());
    picker->workspaceSwitch()->click();
    // Turning the switch on by a click reports the first workspace without any chip being touched.
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports.last(), u"wa"_s);
    QStringList names;
    for (auto *chip : picker->chips())
        names << chip->text();
    // The chips keep the backend's order, and the workspace without a name appears as "Untitled".
    EXPECT_EQ(names, (QStringList{u"Alpha"_s, u"Untitled"_s, u"Gamma"_s}));
    EXPECT_TRUE(picker->chips().first()->isChecked());
    picker->chips().last()->click();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.last(), u"wc"_s);
    picker->_setUseWorkspace(false);
    // There is no wait here: turning the workspace off reports the empty choice, and removes the
    // chips, before the call returns.
    EXPECT_EQ(reports.last(), std::nullopt);
    EXPECT_TRUE(picker->chips().isEmpty());
    picker->_setUseWorkspace(true);
    EXPECT_EQ(reports.last(), u"wa"_s);  // the first again, not the last chosen
}

TEST_F(TextTools, PickerWithoutWorkspacesRunsStandalone)
{
    scriptedWith("[]");
    auto *picker = new WorkspaceContextPicker([](std::optional<QString>) {});
    show(picker, QSize(600, 300));
    // An empty list still counts as loaded. The switch then stays disabled, as there is nothing to
    // choose, and a notice takes the place of the chips.
    ASSERT_TRUE(waitUntil([&] { return picker->isLoaded(); }));
    EXPECT_FALSE(picker->workspaceSwitch()->isEnabled());
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(picker, u"contextNoWorkspaces"_s)));
}

TEST_F(TextTools, ScriptBrandFieldsComeFromThePickedWorkspaceOnly)
{
    scriptedWith();
    scripted->answer("POST", u"/generate/script"_s, ScriptedAnswer::json(200, R"({"result": "Direct text"})"));
    auto *page = open(new ScriptGeneratorPage);

    // A prompt of blanks counts as missing: no request goes out and a message is shown instead.
    page->promptField()->setText(u"   "_s);
    page->generateScripts();
    EXPECT_TRUE(bodiesTo(u"/generate/script"_s).isEmpty());
    ASSERT_TRUE(currentVSnackBar(page));

    page->promptField()->setText(u" proofing "_s);
    page->generateScripts();
    ASSERT_TRUE(waitUntil([&] { return settled(page); }));
    EXPECT_EQ(page->resultText(), u"Direct text"_s);
    const auto standalone = bodiesTo(u"/generate/script"_s).last();
    EXPECT_FALSE(standalone.contains(u"workspace_id"_s));
    // A missing key and an empty string both read as an empty string here, so either form passes.
    // What matters is that no brand text is sent while no workspace is picked.
    for (const auto &key : {u"niche"_s, u"audience"_s, u"description"_s, u"links"_s, u"platform"_s,
                            u"general_platform"_s, u"content_type"_s})
        EXPECT_EQ(standalone.value(key).toString(), QString()) << key.toStdString();
    // Blanks are ignored when checking for a prompt, but the text is sent just as it was typed.
    EXPECT_EQ(standalone.value(u"prompt"_s).toString(), u" proofing "_s);
    EXPECT_EQ(standalone.value(u"duration"_s).toDouble(), 10.0);
    EXPECT_EQ(standalone.value(u"country"_s).toString(), u"Global"_s);
    EXPECT_TRUE(bodiesTo(u"/generations"_s).isEmpty());  // a direct answer is not recorded

    page->picker()->_setUseWorkspace(true);
    page->setPlatform(u"TikTok"_s);
    page->generateScripts();
    // The page is already settled from the first run, so the count of two requests is what ties
    // this wait to the second one.
    ASSERT_TRUE(waitUntil([&] { return bodiesTo(u"/generate/script"_s).size() == 2 && settled(page); }));
    const auto picked = bodiesTo(u"/generate/script"_s).last();
    EXPECT_EQ(picked.value(u"workspace_id"_s).toString(), u"wa"_s);
    EXPECT_EQ(picked.value(u"niche"_s).toString(), u"sourdough"_s);
    EXPECT_EQ(picked.value(u"audience"_s).toString(), u"home bakers"_s);
    EXPECT_EQ(picked.value(u"links"_s).toString(), u"alpha.example"_s);
    // With a workspace picked, the brand fields come from its entry, while the platform comes from
    // the page's own setting.
    EXPECT_EQ(picked.value(u"general_platform"_s).toString(), u"TikTok"_s);
}

// Generate without its input sends nothing and says what is missing, on every text tool.
TEST_F(TextTools, GenerateWithoutItsInputSaysWhatIsMissing)
{
    scriptedWith();
    struct Case {
        const char *name;
        // A function rather than a page, so that each page is built only when its case is reached
        // and only one exists at a time.
        std::function<TextToolPage *()> make;
        QString message;
    };
    const Case cases[] = {
        {"script", [] { return new ScriptGeneratorPage; }, u"Please describe what your script should be about."_s},
        {"description", [] { return new DescriptionGeneratorPage; }, u"Please describe your post first."_s},
        {"hooks", [] { return new HookGeneratorPage; }, u"Please enter a topic or video idea."_s},
        {"titles", [] { return new TitleGeneratorPage; }, u"Please enter what your video is about."_s},
        {"editing", [] { return new EditingAssistantPage; }, u"Please paste your script first."_s},
        {"hashtags", [] { return new HashtagGeneratorPage; }, u"Please describe your post first."_s},
        {"repurpose", [] { return new ContentRepurposingPage(std::nullopt, u"Launch"_s, std::nullopt); }, u"Please paste the content to repurpose first."_s},
    };
    for (const Case &c : cases) {
        auto *page = open(c.make());
        auto *button = page->findChild<GradientButton *>(u"generateButton"_s);
        ASSERT_TRUE(button) << c.name;
        button->click();
        // Read straight after the click, without a wait: the missing input is noticed before any
        // work is started.
        const VSnackBar *snack = currentVSnackBar(page);
        ASSERT_TRUE(snack) << c.name;
        EXPECT_EQ(snack->message(), c.message) << c.name;
        EXPECT_FALSE(page->isGenerating()) << c.name;
        // The log is shared by all the cases, so this looks at everything sent so far. Loading the
        // workspaces is allowed; only paths under /generate/ are not.
        for (const auto &request : scripted->requests())
            EXPECT_FALSE(request.path.startsWith(u"/generate/"_s)) << c.name << " sent " << request.path.toStdString();
        delete page;
        // The page was deleted here, so the fixture's pointer is cleared as well, or it would be
        // left pointing at a destroyed widget.
        window = nullptr;
    }
}

TEST_F(TextTools, AnswersAndJobEndsBecomeTheShownText)
{
    struct Case {
        const char *name;
        ScriptedAnswer start;
        ScriptedAnswer job;        // polled once the job is followed
        ScriptedAnswer record;     // read after a finished update
        QString shown;
        bool recorded;
    };
    // The first three cases end with the start request, so their job and record answers stay
    // empty. The others are given job j1. In "meta result" the finished update has no text and the
    // record supplies it; in "result link" the record has only an id, so the link from the update
    // is shown.
    const QList<Case> cases = {
        {"refused", ScriptedAnswer::json(500, R"({"detail":"x"})"), {}, {}, u"⚠️ Generation failed. Please try again."_s, false},
        {"not json", ScriptedAnswer::text(200, "<html>"), {}, {}, u"⚠️ Something went wrong: "_s, false},
        {"nothing", ScriptedAnswer::json(200, R"({})"), {}, {}, QString(), false},
        {"failed job", ScriptedAnswer::json(200, R"({"job_id":"j1"})"), ScriptedAnswer::json(200, R"({"status":"failed"})"),
         {}, u"⚠️ Generation failed: Unknown error"_s, false},
        {"meta result", ScriptedAnswer::json(200, R"({"job_id":"j1"})"), ScriptedAnswer::json(200, R"({"status":"done"})"),
         ScriptedAnswer::json(200, R"({"meta":{"result":"From meta"}})"), u"From meta"_s, true},
        {"result link", ScriptedAnswer::json(200, R"({"job_id":"j1"})"),
         ScriptedAnswer::json(200, R"({"status":"completed","result_url":"http://x/r.txt"})"),
         ScriptedAnswer::json(200, R"({"id":"j1"})"), u"http://x/r.txt"_s, true},
    };
    for (const auto &c : cases) {
        // Each case scripts the backend anew, and the job's two answers are added after that.
        scriptedWith();
        scripted->answer("POST", u"/generate/script"_s, c.start);
        // The first read is the follower's poll, the next the page's read of the record.
        scripted->answerInTurn("GET", u"/jobs/j1"_s, {c.job, c.record});
        auto *page = open(new ScriptGeneratorPage);
        page->promptField()->setText(u"rye"_s);
        page->generateScripts();
        ASSERT_TRUE(waitUntil([&] { return settled(page); })) << c.name;
        // Compared by its beginning, because the message for an answer that is not JSON goes on
        // with details the test does not fix.
        EXPECT_TRUE(page->resultText().startsWith(c.shown)) << c.name << ": " << page->resultText().toStdString();
        // Any text begins with an empty one, so the check above proves nothing for the "nothing"
        // case and emptiness is tested by itself.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(page->resultText().isEmpty()) << c.name;
        }
        if (c.recorded) {
            // The history list is also read from /generations: wait for the entry that was saved.
            QJsonObject entry;
            // An entry that was saved has a type, which a read of the list does not send. The loop
            // keeps the last match, and the wait ends once there is one.
            ASSERT_TRUE(waitUntil([&] {
                for (const auto &body : bodiesTo(u"/generations"_s))
                    if (body.contains(u"type"_s))
                        entry = body;
                return !entry.isEmpty();
            })) << c.name;
            EXPECT_EQ(entry.value(u"type"_s).toString(), u"script"_s);
            EXPECT_EQ(entry.value(u"prompt"_s).toString(), u"rye"_s);
            EXPECT_EQ(entry.value(u"result"_s).toString(), c.shown);
        } else {
            EXPECT_TRUE(bodiesTo(u"/generations"_s).isEmpty()) << c.name;
        }
        delete window;
        window = nullptr;
    }
}

// The titles come under the form, below a short window: the page scrolls to them when they
// replace the progress.
TEST_F(TextTools, TitlesThatArriveBelowTheFormAreScrolledIntoView)
{
    scriptedWith();
    scripted->answer("POST", u"/generate/title"_s, ScriptedAnswer::json(200, R"({"result":"1. Rye that rises"})"));
    // Shown here in a smaller window than the shared helper uses, since in a tall one the result
    // could fit without any scrolling.
    auto *page = show(new TitleGeneratorPage, QSize(700, 600));
    ASSERT_TRUE(waitUntil([&] { return page->picker()->isLoaded(); }));
    auto *scroll = findWidget<QScrollArea>(page);
    ASSERT_TRUE(scroll);
    // Maps the widget's top edge into the viewport, where 0 is the first visible row. Only that
    // edge has to be visible, so a card that runs on past the bottom still counts as in view.
    const auto inView = [&](QWidget *w) {
        const int top = w->mapTo(scroll->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top < scroll->viewport()->height();
    };
    page->topicField()->setText(u"rye starter"_s);
    page->_generate();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->resultText().isEmpty(); }));
    auto *card = findByObjectName<QWidget>(page, u"resultCard"_s);
    ASSERT_TRUE(card);
    EXPECT_TRUE(waitUntil([&] { return inView(card); }));
    // A value above 0 shows that the page really moved, and that the card was not simply visible
    // from the start.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(TextTools, AFinishedJobWhoseRecordCannotBeLoadedOffersARetry)
{
    scriptedWith();
    scripted->answer("POST", u"/generate/hooks"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    // The poll hears that the job is done, then the read of its record fails with 404. The work
    // succeeded but its text is not known yet, which is a different state from a failed
    // generation.
    scripted->answerInTurn("GET", u"/jobs/j1"_s,
                           {ScriptedAnswer::json(200, R"({"status":"done"})"), ScriptedAnswer::json(404, R"({"detail":"gone"})")});
    auto *page = open(new HookGeneratorPage);
    page->ideaField()->setText(u"starter care"_s);
    page->_generate();
    ASSERT_TRUE(waitUntil([&] { return page->offersRetry(); }));
    // No text may stand in for the result that could not be read, and nothing is saved to the
    // history until there is one.
    EXPECT_TRUE(page->resultText().isEmpty());
    EXPECT_NE(page->resultText(), u"Generation completed."_s);
    EXPECT_TRUE(bodiesTo(u"/generations"_s).isEmpty());

    // Set only after the retry is on offer, so that the first read of the record has failed by
    // then. From here on the record can be read.
    scripted->answer("GET", u"/jobs/j1"_s,
                     ScriptedAnswer::json(200, R"({"result_text":"Hook one","meta":{"variants":[{"text":"A","style":"Bold"},{"text":"B"}]}})"));
    auto *retry = findByObjectName<QPushButton>(page, u"retryResult"_s);
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->offersRetry(); }));
    ASSERT_TRUE(page->variants().has_value());
    EXPECT_EQ(page->variants()->size(), 2);
    auto *variants = findWidget<VariantPicker>(page);
    ASSERT_TRUE(variants);
    // A variant is labelled with its style, or with its place when it has none: the second one,
    // "B", becomes "Option 2".
    EXPECT_EQ(variants->pillLabels(), (QStringList{u"Bold"_s, u"Option 2"_s}));
    ASSERT_TRUE(waitUntil([&] { return bodiesTo(u"/generations"_s).size() == 1; }));
    // The retry starts no new generation, yet the entry still has the prompt of the original
    // request.
    EXPECT_EQ(bodiesTo(u"/generations"_s).first().value(u"prompt"_s).toString(), u"starter care"_s);
}

TEST_F(TextTools, AnIncognitoResultStaysOutOfTheHistoryAndTheLocalRecord)
{
    auto &insights = StudioInsightsService::instance();
    // The insights service is one shared instance, so records left by another test would upset the
    // counts below. It is emptied again at the end for the same reason.
    insights.resetForTesting();
    scriptedWith();
    scripted->answer("POST", u"/generate/script"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    const QList<ScriptedAnswer> finishedJob = {ScriptedAnswer::json(200, R"({"status":"done"})"),
                                               ScriptedAnswer::json(200, R"({"meta":{"result":"From meta"}})")};
    // Counts only POST requests, because the history list is read from the same path with GET.
    const auto saves = [this] {
        return std::count_if(scripted->requests().begin(), scripted->requests().end(), [](const auto &r) {
            return r.method == "POST" && r.path == u"/generations"_s;
        });
    };
    auto *page = open(new ScriptGeneratorPage);
    page->promptField()->setText(u"rye"_s);

    // The task is run to its end, so the mode is on before the generation is asked for.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    scripted->answerInTurn("GET", u"/jobs/j1"_s, finishedJob);
    page->generateScripts();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && page->resultText() == u"From meta"_s; }));

    // The same result outside incognito is saved and filed; the first never went out.
    runTask(StudioPrivacyService::instance().setIncognitoMode(false));
    // The first run used up both answers for the job, so the same pair is scripted again for the
    // second.
    scripted->answerInTurn("GET", u"/jobs/j1"_s, finishedJob);
    page->generateScripts();
    ASSERT_TRUE(waitUntil([&] { return !insights.records().isEmpty(); }));
    // Two runs gave the same result but only one save went out, and it belongs to the run outside
    // incognito.
    EXPECT_EQ(saves(), 1);
    const auto records = insights.records();
    ASSERT_EQ(records.size(), 1);
    // The id "g1" comes from the scripted answer to the save, so the local record takes the id the
    // backend gave the entry. Its title is the prompt.
    EXPECT_EQ(records.at(0).value(u"id"_s).toString(), u"g1"_s);
    EXPECT_EQ(records.at(0).value(u"title"_s).toString(), u"rye"_s);
    EXPECT_EQ(records.at(0).value(u"tool"_s).toString(), u"script"_s);
    insights.resetForTesting();
}

TEST_F(TextTools, AResultAskedForInIncognitoStaysOutWhenTheSwitchIsTurnedOffBeforeItArrives)
{
    auto &insights = StudioInsightsService::instance();
    insights.resetForTesting();
    scriptedWith();
    scripted->answer("POST", u"/generate/script"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    // The extra "processing" answer keeps the job open for one more poll, so the result comes well
    // after the switch has been turned off.
    scripted->answerInTurn("GET", u"/jobs/j1"_s,
                           {ScriptedAnswer::json(200, R"({"status":"processing"})"), ScriptedAnswer::json(200, R"({"status":"done"})"),
                            ScriptedAnswer::json(200, R"({"meta":{"result":"From meta"}})")});
    auto *page = open(new ScriptGeneratorPage);
    page->promptField()->setText(u"rye"_s);
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    page->generateScripts();
    // Turned off right after the start, while the job is still running. Whether a result is filed
    // depends on the mode when it was asked for, not on the mode when it arrives.
    runTask(StudioPrivacyService::instance().setIncognitoMode(false));
    ASSERT_TRUE(waitUntil([&] { return settled(page) && page->resultText() == u"From meta"_s; }));

    // The next one, asked for outside incognito, is filed; by then the first would have been too.
    scripted->answerInTurn("GET", u"/jobs/j1"_s,
                           {ScriptedAnswer::json(200, R"({"status":"done"})"),
                            ScriptedAnswer::json(200, R"({"meta":{"result":"Second"}})")});
    // A different prompt gives the second record its own title, so the wait below cannot be met by
    // a record of the first run.
    page->promptField()->setText(u"spelt"_s);
    page->generateScripts();
    ASSERT_TRUE(waitUntil([&] {
        const auto records = insights.records();
        return std::any_of(records.begin(), records.end(),
                           [](const QJsonObject &r) { return r.value(u"title"_s).toString() == u"spelt"_s; });
    }));
    // One save and one record in all: the entry for "spelt" accounts for both, which leaves none
    // for "rye".
    EXPECT_EQ(bodiesTo(u"/generations"_s).size(), 1);
    EXPECT_EQ(insights.records().size(), 1);
    insights.resetForTesting();
}

TEST_F(TextTools, AResumedJobIsRecordedWithItsOwnRequest)
{
    scriptedWith();
    // Replaces the answer that no job is running. It must be in place before the page opens,
    // because the page asks for a running job by itself; the test never starts one.
    scripted->answer("GET", u"/jobs/active"_s, ScriptedAnswer::json(200, R"({"id":"j1","status":"processing"})"));
    scripted->answer("GET", u"/jobs/j1"_s,
                     ScriptedAnswer::json(200, R"({"status":"completed","result_text":"Old titles",
                         "meta":{"request":{"topic":"What it was asked"}}})"));
    auto *page = open(new TitleGeneratorPage);
    ASSERT_TRUE(waitUntil([&] { return page->resultText() == u"Old titles"_s; }));
    ASSERT_TRUE(waitUntil([&] { return !bodiesTo(u"/generations"_s).isEmpty(); }));
    const auto entry = bodiesTo(u"/generations"_s).first();
    // The topic field was left empty, so the prompt can only have come from the request stored in
    // the job's meta data.
    EXPECT_EQ(entry.value(u"prompt"_s).toString(), u"What it was asked"_s);
    EXPECT_EQ(entry.value(u"type"_s).toString(), u"title"_s);
    const auto active = std::find_if(scripted->requests().begin(), scripted->requests().end(),
                                     [](const auto &r) { return r.path == u"/jobs/active"_s; });
    ASSERT_NE(active, scripted->requests().end());
    // The query names the tool's own feature, so the title page asks about title jobs rather than
    // any running job.
    EXPECT_EQ(active->rawQuery, u"feature=generate_title"_s);
}

TEST_F(TextTools, VariantsGiveWayToALaterFailure)
{
    scriptedWith();
    // The first run gives three variants and the second is refused, both on the same page, so
    // anything left over from the first would show.
    scripted->answerInTurn("POST", u"/generate/description"_s,
                           {ScriptedAnswer::json(200, R"({"result":"x","meta":{"variants":[{"text":"One"},{"text":"Two"},{"text":"Three"}]}})"),
                            ScriptedAnswer::json(500, R"({"detail":"x"})")});
    auto *page = open(new DescriptionGeneratorPage);
    page->postField()->setText(u"  blanks around  "_s);
    page->generateDescription();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && page->variants(); }));
    EXPECT_TRUE(findWidget<VariantPicker>(page));
    const auto body = bodiesTo(u"/generate/description"_s).first();
    EXPECT_EQ(body.value(u"prompt"_s).toString(), u"  blanks around  "_s);
    // The page asks for three variants without the test having set a number.
    EXPECT_EQ(body.value(u"variant_count"_s).toInt(), 3);
    page->generateDescription();
    // Waiting for the variants to go is what marks the second run, as the page had already settled
    // after the first.
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->variants(); }));
    EXPECT_EQ(page->resultText(), u"⚠️ Generation failed. Please try again."_s);
    EXPECT_FALSE(findWidget<VariantPicker>(page));
}

TEST_F(TextTools, OneFailedPlatformKeepsTheOthers)
{
    scriptedWith();
    // Handed out in the order of the requests, which follows the order of selection: LinkedIn gets
    // a text, Instagram a 502, Threads something that is not JSON, and Twitter an object without a
    // result.
    scripted->answerInTurn("POST", u"/generate/repurpose"_s,
                           {ScriptedAnswer::json(200, R"({"result":"Post A"})"), ScriptedAnswer::json(502, "{}"),
                            ScriptedAnswer::text(200, "not json"), ScriptedAnswer::json(200, R"({})")});
    auto *page = open(new ContentRepurposingPage(u"  My script  "_s, u"Launch"_s, std::nullopt));
    // Text handed to the page when it is built is trimmed before it reaches the field.
    EXPECT_EQ(page->sourceField()->text(), u"My script"_s);
    page->togglePlatform(u"LinkedIn"_s);
    page->togglePlatform(u"Twitter"_s);
    page->togglePlatform(u"Instagram"_s);
    page->togglePlatform(u"Threads"_s);
    page->togglePlatform(u"Twitter"_s);
    page->togglePlatform(u"Twitter"_s);  // deselected and selected again: now last
    EXPECT_EQ(page->selectedPlatforms(), (QStringList{u"LinkedIn"_s, u"Instagram"_s, u"Threads"_s, u"Twitter"_s}));
    page->_generate();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->resultText().isEmpty(); }));
    // Each platform has its own section, joined by a rule. A refusal and an unreadable answer both
    // read "Failed.", while the empty object leaves only Twitter's heading, since that request
    // itself succeeded.
    EXPECT_EQ(page->resultText(), u"### LinkedIn\nPost A\n\n---\n\n### Instagram\n⚠️ Failed.\n\n---\n\n"
                                  u"### Threads\n⚠️ Failed.\n\n---\n\n### Twitter\n"_s);
    EXPECT_EQ(page->resultTitle(), u"Repurposed for LinkedIn, Instagram, Threads, Twitter"_s);
    const auto sent = bodiesTo(u"/generate/repurpose"_s);
    // One request goes out per platform, and a failure does not stop those after it.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[1].value(u"platform"_s).toString(), u"Instagram"_s);
    ASSERT_TRUE(waitUntil([&] { return !bodiesTo(u"/generations"_s).isEmpty(); }));
    // The whole run is saved as a single entry with all the platforms in its platform field, the
    // failed ones included.
    EXPECT_EQ(bodiesTo(u"/generations"_s).first().value(u"platform"_s).toString(),
              u"LinkedIn, Instagram, Threads, Twitter"_s);
}

TEST_F(TextTools, HashtagFailuresShowInAnErrorStripAndChipsCopyInSelectionOrder)
{
    scriptedWith();
    scripted->answerInTurn("POST", u"/generate/hashtags"_s,
                           {ScriptedAnswer::json(503, "{}"), ScriptedAnswer::json(200, R"({"result":"#a #b\n#c  #a "})")});
    auto *page = open(new HashtagGeneratorPage);
    page->descriptionField()->setText(u"bread"_s);
    page->generateHashtags();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && !page->resultText().isEmpty(); }));
    // A widget added to a shown layout appears on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return isShown(findByObjectName<QWidget>(page, u"hashtagError"_s)); }));
    // A failure must not be shown as a result card, or its message would be split into tags.
    EXPECT_FALSE(findWidget<_HashtagResultCard>(page));
    EXPECT_EQ(bodiesTo(u"/generate/hashtags"_s).first().value(u"count"_s).toInt(), 20);

    page->generateHashtags();
    ASSERT_TRUE(waitUntil([&] { return settled(page) && findWidget<_HashtagResultCard>(page); }));
    auto *card = findWidget<_HashtagResultCard>(page);
    // The text is split at any run of blanks or line feeds, and a repeated tag is kept, so "#a"
    // appears twice among the four.
    EXPECT_EQ(card->_tags(), (QStringList{u"#a"_s, u"#b"_s, u"#c"_s, u"#a"_s}));
    card->toggle(u"#c"_s);
    card->_toggleAll();
    // With only "#c" selected, selecting all keeps it in front and adds the missing tags in text
    // order, each once. Three distinct tags therefore count as all selected, although the list has
    // four entries.
    EXPECT_EQ(card->selected(), (QStringList{u"#c"_s, u"#a"_s, u"#b"_s}));
    EXPECT_TRUE(card->allSelected());
    // With everything selected the same call clears the selection instead.
    card->_toggleAll();
    EXPECT_TRUE(card->selected().isEmpty());
    card->toggle(u"#c"_s);
    card->toggle(u"#a"_s);
    card->_copySelected();
    // The chosen tags are joined by single spaces in the order they were picked, not in the order
    // of the text.
    EXPECT_EQ(QApplication::clipboard()->text(), u"#c #a"_s);
    card->_copyAll();
    // Copying all takes the result as it arrived, with its line feed, double space and trailing
    // blank, and ignores the selection.
    EXPECT_EQ(QApplication::clipboard()->text(), u"#a #b\n#c  #a "_s);
}

TEST_F(TextTools, SavedResultsKeepTheToolsPlatformAsADraft)
{
    EXPECT_EQ(SavedResult::platformId(u"Twitter / X"_s), u"twitter"_s);
    EXPECT_EQ(SavedResult::platformId(u"TikTok / Reels"_s), u"tiktok"_s);
    // A platform without an id of its own falls back to "linkedin", and so does a result that
    // names none.
    EXPECT_EQ(SavedResult::platformId(u"Podcast"_s), u"linkedin"_s);
    EXPECT_EQ(SavedResult::platformId(std::nullopt), u"linkedin"_s);

    useLiveBackend();
    const auto created = runTask(ApiService::createWorkspace({{u"name"_s, u"Crumb"_s}}));
    auto *button = new SaveToWorkspaceButton({u"Hook one"_s, u"Generated Hooks"_s, u"Bold"_s, u"YouTube"_s});
    show(button, QSize(200, 80));
    SaveToWorkspaceButton blank({u"   "_s, u"x"_s});
    runTask(blank._open());  // a blank text opens no sheet and completes at once

    // The sheet is built directly from the button's result, so the test can choose a workspace and
    // save without opening it through the button.
    _SaveToWorkspaceSheet sheet(button->result());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    // Loading alone chooses nothing, even with a single workspace, so saving stays disabled until
    // one is selected.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    ASSERT_EQ(sheet.chips().size(), 1);
    sheet.select(created);
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    runTask(sheet._save());
    // Read back from the backend once the save has finished, so this checks what was stored and
    // not what the sheet holds.
    const auto posts = runTask(SupabaseService::getSocialPosts(created));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(u"status"_s).toString(), u"draft"_s);
    EXPECT_EQ(posts.first().value(u"platform"_s).toString(), u"youtube"_s);
    EXPECT_EQ(posts.first().value(u"text"_s).toString(), u"Hook one"_s);
}

// No workspace offers to create one; a list that could not be read says so and its retry reads again.
TEST_F(TextTools, TheSaveSheetTellsAFailedWorkspaceListFromNone)
{
    scriptedWith("[]");
    {
        // The first sheet lives only in this block, so it is gone before the next answers are
        // scripted and cannot use one of them up.
        _SaveToWorkspaceSheet sheet({u"Hook one"_s, u"Generated Hooks"_s});
        ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
        EXPECT_NE(findByObjectName<QWidget>(&sheet, u"saveNoWorkspaces"_s), nullptr);
        EXPECT_EQ(findByObjectName<QWidget>(&sheet, u"saveWorkspacesFailed"_s), nullptr);
    }
    // The second sheet's first read fails and the read after its retry succeeds.
    scripted->answerInTurn("GET", u"/workspaces"_s,
                           {ScriptedAnswer::json(500, R"({"detail":"down"})"), ScriptedAnswer::json(200, kWorkspaces)});
    _SaveToWorkspaceSheet sheet({u"Hook one"_s, u"Generated Hooks"_s});
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    EXPECT_EQ(findByObjectName<QWidget>(&sheet, u"saveNoWorkspaces"_s), nullptr);
    EXPECT_NE(findLabel(&sheet, u"Couldn't load your workspaces."_s), nullptr);
    findByObjectName<QPushButton>(&sheet, u"saveWorkspacesRetry"_s)->click();
    // The chips are part of the condition, so the wait cannot end on the state from before the
    // retry.
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading() && !sheet.chips().isEmpty(); }));
    EXPECT_EQ(findByObjectName<QWidget>(&sheet, u"saveWorkspacesFailed"_s), nullptr);
}

TEST_F(TextTools, ScriptWriterRunsAgainstTheBackend)
{
    useLiveBackend();
    auto *page = open(new ScriptGeneratorPage);
    page->promptField()->setText(u"cold proofing"_s);
    page->generateScripts();
    // Waits until the job is being followed, as the progress texts and the clock step below need
    // it to be running.
    ASSERT_TRUE(waitUntil([&] { return page->followsJob(); }));
    // The progress texts turn while the job runs.
    const QString first = page->shownProgressText();
    ASSERT_TRUE(waitUntil([&] { return page->shownProgressText() != first; }));
    // Moves the server's clock forward instead of waiting for the job in real time. It comes after
    // the progress check, which needs the job still running.
    live->server().clock().advance(30s);
    ASSERT_TRUE(waitUntil([&] { return settled(page); }));
    EXPECT_TRUE(page->resultText().contains(u"cold proofing"_s)) << page->resultText().toStdString();
    // Saving goes on after the text is shown, so the history is asked for again on each check
    // until the entry is there.
    ASSERT_TRUE(waitUntil([&] { return !runTask(ApiService::getGenerations(u"script"_s)).isEmpty(); }));
}

TEST_F(TextTools, ToolsOpenedFromTheConsoleStartFromItsRequestAndPlatform)
{
    scriptedWith();
    struct Case {
        const char *page;
        QString platform;
        QString expected;   // the form's own entry, empty for none
    };
    // The console and the forms name platforms differently: "TikTok" has to select "TikTok /
    // Reels" in the hook form, and "X (Twitter)" its "Twitter / X". "All Platforms" matches no
    // entry, so nothing is selected.
    const Case cases[] = {
        {"HookGeneratorPage", u"TikTok"_s, u"TikTok / Reels"_s},
        {"HookGeneratorPage", u"X (Twitter)"_s, u"Twitter / X"_s},
        {"ScriptGeneratorPage", u"YouTube"_s, u"YouTube"_s},
        {"ScriptGeneratorPage", u"All Platforms"_s, QString()},
    };
    for (const auto &c : cases) {
        pages::PageArgs args;
        args.extra.insert(u"initialPrompt"_s, u"launch of our oat bar"_s);
        args.extra.insert(u"platform"_s, c.platform);
        // Created by name through the registry, as navigation would do it. The cast gives null for
        // a page that is not a text tool, which the assertion below catches before the page is
        // opened.
        auto *page = qobject_cast<TextToolPage *>(pages::create(QString::fromLatin1(c.page), args));
        ASSERT_NE(page, nullptr) << c.page;
        open(page);
        const QJsonObject body = page->requestBody();
        // The hook page sends its text as "idea" and the script page as "prompt", so the key that
        // is present decides which one is read.
        const QString prompt = body.contains(u"idea"_s) ? body.value(u"idea"_s).toString() : body.value(u"prompt"_s).toString();
        EXPECT_EQ(prompt, u"launch of our oat bar"_s) << c.page;
        EXPECT_EQ(body.value(u"platform"_s).toString(), c.expected) << c.page << " " << c.platform.toStdString();
        delete page;
        window = nullptr;
    }
}

TEST_F(TextTools, ScriptWriterModelPickerShowsAndSendsThePick)
{
    scriptedWith();
    auto *page = open(new ScriptGeneratorPage);
    auto *selector = page->findChild<AIModelSelector *>();
    ASSERT_NE(selector, nullptr);
    const QString other = model_catalogues::text().last().id;
    // If the last model were already the one shown, picking it would change nothing and the checks
    // below would pass without proving anything.
    ASSERT_NE(selector->shownOption().id, other);
    selector->pick(other);
    EXPECT_EQ(selector->shownOption().id, other);
    // Reads the body the page would send, so no generation has to be started.
    EXPECT_EQ(page->requestBody().value(u"model"_s).toString(), other);
}
