/*
 * Runs the viral remake page against a scripted server and checks what it sends, shows, copies and
 * saves. A test usually scripts an answer, fills the form, calls a page method and waits for its
 * task, then compares the recorded request with the widgets, which it finds by object name. The
 * fixture builds a fresh page for each test, but the page's timings, the theme, the application
 * font and several services are shared by the whole process, so what a test changes there has to
 * be put back. Plain text helpers are checked at the end without a page.
 */
#include "ProductVideo/product_to_video_page.h"
#include "Services/State/studio_insights_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Studios/viral_remake.h"
#include "Studios/viral_video_cloner_page.h"
#include "Theme/app_theme.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/icons.h"
#include "app/services/services_fixture.h"
#include "Utils/detached_task.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A remake answer with every part the results view shows.
const QByteArray kAnswer = R"({
    "cloned_concept": "Late snacks, lean gains", "video_type": "faceless_broll", "target_duration": "15s",
    "viral_blueprint": {"hook_archetype": "Mythbuster", "audio_recommendation": "Phonk"},
    "hook_variations": [{"hook_text": "Stop.", "category": "Contrarian", "viral_score": 87.9}, "Plain hook", 7],
    "scenes": [{"scene_name": "Hook", "visual_action": "Slam", "voiceover": "Stop eating late.",
                "b_roll_prompt": "Neon fridge"}, {"scene_number": 9, "voiceover": ""}],
    "social_caption": {"hook_headline": "Head", "pinned_comment": "Comment SNACK", "hashtags": ["#a", "b"]},
    "pacing_notes": "Cut fast.", "full_script": "Stop eating late.\n\nDo this instead."})";

// Holds one shown page for workspace "w1". The page is built in SetUp and destroyed with its host
// when the fixture object goes, which is after TearDown has run.
class RemakeStudio : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // Short enough for a test to wait out: the copy test pumps 80 ms and then expects the 30
        // ms marks to be gone.
        ViralVideoClonerPage::copiedMarkMs = 30;
        // At 1,000,000 ms, over sixteen minutes, the timer does not fire by itself during a test.
        // The odd interval is also how the loading test recognises this timer among the page's
        // others.
        ViralVideoClonerPage::loadingStepMs = 1000 * 1000;   // driven by hand
        // Created after the timings are set, so the page meets the test values from its
        // construction on. The host is its parent and deletes it.
        page = new ViralVideoClonerPage(u"w1"_s, &host);
        showAndWait(&host, QSize(1100, 900));
    }
    void TearDown() override
    {
        // These are static members and outlive the fixture. Left at the test values, they would
        // change the timing of pages built by later tests in the same process.
        ViralVideoClonerPage::copiedMarkMs = ViralVideoClonerPage::kCopiedMarkMs;
        ViralVideoClonerPage::loadingStepMs = ViralVideoClonerPage::kLoadingStepMs;
        BackendFixture::TearDown();
    }
    // Fills just what a remake requires. The spaces around the link are deliberate: the request
    // must carry it trimmed. Audience and pain point stay blank, which the first test relies on
    // when it expects null for both.
    void fill()
    {
        page->linkField()->setText(u" https://www.tiktok.com/@a/video/1 "_s);
        page->nicheField()->setText(u"Fitness"_s);
        page->topicField()->setText(u"Protein"_s);
    }
    // Gives an empty string when no bar is up, so an empty result can be read as "nothing was
    // said".
    QString snack() const
    {
        auto *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }
    // Searches the whole tree below the page and takes hidden labels too, in child order. The
    // expected lists therefore check order as well as text, and a missing entry means the label
    // was not built rather than merely hidden.
    QStringList labelTexts(const QString &name) const
    {
        QStringList texts;
        for (auto *label : page->findChildren<QLabel *>(name))
            texts.append(label->text());
        return texts;
    }

    QWidget host;
    ViralVideoClonerPage *page = nullptr;
};

TEST_F(RemakeStudio, SendsEveryAnswerAndShowsTheBlueprintBelowTheForm)
{
    // The switch must be on before the request is sent, as its header is checked on that request.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    server.answer("POST", u"/viral-cloner/generate"_s, ScriptedAnswer::json(200, kAnswer));
    // The script is typed on its own tab, which is then left. The request must still carry it
    // beside the link, so switching tabs may not drop the other tab's text.
    page->_setSourceTab(1);
    page->scriptField()->setText(u"Earlier script"_s);
    page->_setSourceTab(0);
    fill();
    page->setChoice(u"target_platform"_s, u"shorts"_s);
    runTask(page->_generateRemake());

    // An assertion rather than an expectation, since first() on an empty list is not allowed.
    ASSERT_EQ(server.requests().size(), 1);
    const auto &request = server.requests().first();
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    // The user's content carries the privacy switches.
    EXPECT_EQ(request.header("x-incognito-mode"), "true");
    const auto body = QJsonDocument::fromJson(request.body).object();
    // Catches a key added or dropped without this test being told. Keys sent as null count towards
    // the 14.
    EXPECT_EQ(body.size(), 14);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"w1"_s);
    EXPECT_EQ(body.value(u"reference_url"_s).toString(), u"https://www.tiktok.com/@a/video/1"_s);
    EXPECT_EQ(body.value(u"reference_script"_s).toString(), u"Earlier script"_s);
    // Blank optional fields travel as explicit nulls. A key left out would read as Undefined, for
    // which isNull() is false, so this tells the two apart.
    EXPECT_TRUE(body.value(u"target_audience"_s).isNull());
    EXPECT_TRUE(body.value(u"key_pain_point"_s).isNull());
    EXPECT_EQ(body.value(u"target_tone"_s).toString(), u"urgent_curiosity"_s);
    EXPECT_EQ(body.value(u"target_platform"_s).toString(), u"shorts"_s);
    EXPECT_EQ(body.value(u"audio_vibe"_s).toString(), u"trending_phonk"_s);

    ASSERT_TRUE(page->result());
    EXPECT_FALSE(page->isGenerating());
    // The type "faceless_broll" is shown in capitals with a space for its underscore, followed by
    // the answer's own duration.
    EXPECT_EQ(findByObjectName<QLabel>(page, u"resultsSubtitle"_s)->text(), u"FACELESS BROLL · 15s"_s);
    // The count takes in the plain string and the number 7 as well as the object, so odd entries
    // in the list are kept.
    EXPECT_EQ(findByObjectName<QLabel>(page, u"hooksTitle"_s)->text(), u"3 High-Converting Hook Variations"_s);
    // A score of 87.9 is cut to 87, not rounded up to 88. The two entries that are not objects
    // have no score and show 95.
    EXPECT_EQ(labelTexts(u"hookScore"_s), (QStringList{u"87% viral"_s, u"95% viral"_s, u"95% viral"_s}));
    EXPECT_EQ(labelTexts(u"hookCategory"_s), (QStringList{u"CONTRARIAN"_s,
                                                          u"VIRAL HOOK"_s, u"VIRAL HOOK"_s}));
    // The first and last values come from the answer. The blueprint lacks the three between them,
    // so these are the page's fallback texts.
    EXPECT_EQ(labelTexts(u"dnaValue"_s), (QStringList{u"Mythbuster"_s, u"High Velocity (1.5s cuts)"_s,
                                                      u"Curiosity Loop"_s, u"Visual pattern interrupts"_s, u"Phonk"_s}));
    EXPECT_EQ(findByObjectName<QLabel>(page, u"sceneCount"_s)->text(), u"2 Scenes · 15s"_s);
    // The second scene has an empty voiceover, yet its label is still built and shows a bare pair
    // of quotes.
    EXPECT_EQ(labelTexts(u"sceneVoiceover"_s), (QStringList{u"\"Stop eating late.\""_s, u"\"\""_s}));
    // Two scenes but one camera label: a scene with neither a camera direction nor a visual action
    // gets none.
    EXPECT_EQ(labelTexts(u"cameraText"_s), QStringList{u"Slam"_s});
    EXPECT_EQ(findByObjectName<QLabel>(page, u"pinnedComment"_s)->text(), u"Pinned comment: \"Comment SNACK\""_s);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"pacingNotes"_s)->text(), u"Pacing Directive: Cut fast."_s);
    // The form stays above the results.
    EXPECT_TRUE(isShown(findByObjectName<GradientButton>(page, u"remakeSubmitButton"_s)));
}

TEST_F(RemakeStudio, RefusesIncompleteFormsInOrderAndSendsNothing)
{
    struct Case {
        const char *name;
        int tab;
        QString link, script, niche, topic;
        QString shown;
    };
    // Each row breaks a rule that is checked later than, or worded differently from, the one
    // before: reference first, then niche, then topic. The third row breaks two at once and must
    // name the niche. With no reference at all, the open tab decides the wording.
    const Case cases[] = {
        {"no reference, link tab", 0, u" "_s, {}, u"Fit"_s, u"Top"_s, u"Please enter a viral video link or paste a script."_s},
        {"no reference, script tab", 1, {}, u"  "_s, u"Fit"_s, u"Top"_s,
         u"Please paste a reference script or video description."_s},
        {"blank niche and topic", 0, u"https://x.test/v"_s, {}, u"  "_s, u" "_s,
         u"Please specify your target niche (e.g. Fitness, AI, Real Estate)."_s},
        {"blank topic", 1, {}, u"A script"_s, u"Fit"_s, u"  "_s, u"Please specify your target product or specific topic."_s},
    };
    for (const auto &c : cases) {
        // The tab and the four fields are set afresh each round, so a row does not inherit input
        // from the previous one.
        page->_setSourceTab(c.tab);
        page->linkField()->setText(c.link);
        page->scriptField()->setText(c.script);
        page->nicheField()->setText(c.niche);
        page->topicField()->setText(c.topic);
        runTask(page->_generateRemake());
        EXPECT_EQ(page->errorText().value_or(QString()), c.shown) << c.name;
        EXPECT_EQ(findByObjectName<QLabel>(page, u"remakeErrorText"_s)->text(), c.shown) << c.name;
    }
    // Signed out: the validation still speaks first, then the sign-in text.
    runTask(identity->signOut());
    // The last row left a script behind, so the reference check passes and emptying the niche
    // brings up the niche text even when signed out. fill() then completes the form, which leaves
    // only the sign-in refusal.
    page->nicheField()->setText(u""_s);
    runTask(page->_generateRemake());
    EXPECT_EQ(*page->errorText(), u"Please specify your target niche (e.g. Fitness, AI, Real Estate)."_s);
    fill();
    runTask(page->_generateRemake());
    EXPECT_EQ(*page->errorText(), u"Please sign in to remake viral videos."_s);
    // Covers the whole test, both the rows above and the signed-out tries.
    EXPECT_TRUE(server.requests().isEmpty());
    // A preset clears the strip.
    page->_applyPreset(0);
    EXPECT_FALSE(page->errorText());
    // Looked up with no events pumped in between, so the box must have left the tree by the time
    // the preset call returns; hiding it would not do.
    EXPECT_EQ(page->findChild<QWidget *>(u"remakeErrorBox"_s), nullptr);
}

TEST_F(RemakeStudio, FailedAnswersShowTheirDetailOrAFixedText)
{
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        QString shown;
    };
    // A list in "detail" is shown in brackets, joined with commas, and a text is shown as it is. A
    // body that is not JSON has no detail to show, so the fixed text with the status code stands
    // in.
    const Case cases[] = {
        {"detail list", ScriptedAnswer::json(422, R"({"detail":["a","b"]})"), u"[a, b]"_s},
        {"detail text", ScriptedAnswer::json(403, R"({"detail":"No access."})"), u"No access."_s},
        {"html", ScriptedAnswer::text(500, "<html>oops</html>"), u"Failed to generate viral remake (500)."_s},
    };
    for (const auto &c : cases) {
        server.answer("POST", u"/viral-cloner/generate"_s, c.answer);
        fill();
        runTask(page->_generateRemake());
        EXPECT_EQ(page->errorText().value_or(QString()), c.shown) << c.name;
        EXPECT_FALSE(page->result()) << c.name;
        EXPECT_FALSE(page->isGenerating()) << c.name;
    }
    // Valid JSON with a success status, but an array where an object is needed. It has to end as
    // an error and not as an empty result. Only the start of the text is compared, as the rest
    // depends on the parsing failure.
    server.answer("POST", u"/viral-cloner/generate"_s, ScriptedAnswer::json(200, "[1, 2]"));
    runTask(page->_generateRemake());
    EXPECT_TRUE(page->errorText().value_or(QString()).startsWith(u"Network error: "_s));
    EXPECT_FALSE(page->result());
}

TEST_F(RemakeStudio, LoadingMessagesCycleAndStartAgainAtTheFirst)
{
    // Holding the answer back keeps the remake in flight, so the loading state can be examined.
    // For the same reason the task is started detached below: waiting for it would not return
    // while the answer is held.
    server.answer("POST", u"/viral-cloner/generate"_s, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, kAnswer)));
    fill();
    detached_task::runDetached(page->_generateRemake(), u"test"_s);
    ASSERT_TRUE(page->isGenerating());
    EXPECT_EQ(page->loadingMessageIndex(), 0);
    // The pointer is kept across the ticks, so the page must change this label's text and not
    // build a new label for each message.
    auto *message = findByObjectName<QLabel>(page, u"loadingMessage"_s);
    ASSERT_NE(message, nullptr);
    QTimer *timer = nullptr;
    // The timer is picked by being active and by the fixture's unusual interval, which is why that
    // value should stay distinct from other timers on the page.
    for (auto *candidate : page->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        if (candidate->isActive() && candidate->interval() == ViralVideoClonerPage::loadingStepMs)
            timer = candidate;
    ASSERT_NE(timer, nullptr);
    QStringList seen{message->text()};
    for (int i = 0; i < 5; ++i) {
        // Emits the signal by name, which steps the message at once without waiting for the
        // interval.
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
        seen.append(message->text());
    }
    const auto &all = viral_remake::loadingMessages();
    // The first text plus five ticks make six entries: indexes 0 to 4 and then 0 again, which
    // proves the wrap after the fifth message.
    EXPECT_EQ(seen, (QStringList{all[0], all[1], all[2], all[3], all[4], all[0]}));
    // The submit button takes no second tap while the remake runs.
    EXPECT_FALSE(findByObjectName<GradientButton>(page, u"remakeSubmitButton"_s)->isActionable());
}

TEST_F(RemakeStudio, PresetsAndPasteFillOnlyTheirFields)
{
    // Platform, audio and pain point are set before the preset so that the checks below can show
    // it leaves them alone, while duration, video type and niche take the preset's values.
    page->setChoice(u"target_platform"_s, u"shorts"_s);
    page->setChoice(u"audio_vibe"_s, u"dark_lofi"_s);
    page->painPointField()->setText(u"Mine"_s);
    page->_applyPreset(5);
    EXPECT_EQ(page->choice(u"target_duration"_s), u"15s"_s);
    EXPECT_EQ(page->choice(u"video_type"_s), u"listicle"_s);
    EXPECT_EQ(page->choice(u"target_platform"_s), u"shorts"_s);
    EXPECT_EQ(page->choice(u"audio_vibe"_s), u"dark_lofi"_s);
    EXPECT_EQ(page->painPointField()->text(), u"Mine"_s);
    EXPECT_EQ(page->nicheField()->text(), u"UI/UX Design"_s);
    page->_applyPreset(4);
    EXPECT_EQ(page->targetTone(), u"humorous"_s);

    // A clipboard of spaces counts as empty: the link put there by preset 4 must survive the
    // paste.
    QApplication::clipboard()->setText(u"   "_s);
    runTask(page->_pasteFromClipboard());
    EXPECT_EQ(page->linkField()->text(), viral_remake::presets()[4].link);
    QApplication::clipboard()->setText(u"  pasted script \n"_s);
    // The paste goes to the field of the open tab, and the text is trimmed at both ends, line
    // break included.
    page->_setSourceTab(1);
    runTask(page->_pasteFromClipboard());
    EXPECT_EQ(page->scriptField()->text(), u"pasted script"_s);

    // A suggestion lights up for the typed text, whatever its case and trailing space.
    page->nicheField()->setText(u"fitness & health "_s);
    // Collects the checked chips, so the comparison also fails if a second suggestion lights up.
    QStringList lit;
    for (auto *chip : page->findChildren<QPushButton *>(u"nicheSuggestion"_s))
        if (chip->isChecked())
            lit.append(chip->property("suggestion").toString());
    EXPECT_EQ(lit, QStringList{u"Fitness & Health"_s});
}

// The form stays whole whichever source tab is shown and at any width: every video type card keeps
// its height, and a suggestion chip is as wide as its label with its "&".
TEST_F(RemakeStudio, FormKeepsEveryCardAndLabelWholeAcrossTabsAndWidths)
{
    auto *grid = page->findChild<QWidget *>(u"videoTypeGrid"_s);
    ASSERT_NE(grid, nullptr);
    for (const int width : {1100, 700, 1440}) {
        // Tab 1 comes twice so that the switch is tried in both directions at each width.
        for (const int tab : {1, 0, 1}) {
            host.resize(width, 900);
            page->resize(width, 900);
            page->_setSourceTab(tab);
            pump(20);
            const int columns = grid->width() >= 600 ? 3 : 2;
            // Rounds up: six cards in three columns need (6 + 2) / 3 = 2 rows, in two columns (6 +
            // 1) / 2 = 3 rows. With 88 for a card and 10 between rows, the grid must be at least
            // 186 or 284 high.
            const int rows = (6 + columns - 1) / columns;
            EXPECT_GE(grid->height(), rows * 88 + (rows - 1) * 10) << width << " tab " << tab;
            for (auto *card : grid->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
                EXPECT_LE(card->geometry().bottom(), grid->height()) << width << " tab " << tab;
        }
    }
    // Buttons draw "&" as typed; a chip leaves room for it beside the rest of its label.
    AppTheme::instance().apply(AppTheme::dark());
    {
        // Built after the theme is applied, and in its own scope so that it is gone before the
        // theme is cleared below.
        ViralVideoClonerPage themed(u"w1"_s);
        showAndWait(&themed, QSize(700, 900));
        for (const auto &name : {u"nicheSuggestion"_s, u"audienceSuggestion"_s}) {
            for (auto *chip : themed.findChildren<QPushButton *>(name)) {
                const QString label = chip->property("suggestion").toString();
                // The text must equal the plain label, so a doubled "&" would fail here. The width
                // check then asks for 16 pixels beyond the measured text.
                EXPECT_EQ(chip->text(), label);
                EXPECT_GE(chip->width(), chip->fontMetrics().horizontalAdvance(label) + 16) << label.toStdString();
            }
        }
    }
    AppTheme::instance().clearForTesting();
}

// The save goal is a bookmark, as the results' save actions are; a star reads as "favourite".
TEST_F(RemakeStudio, TheSaveGoalShowsABookmark)
{
    // QIcon offers no comparison by content, so both icons are drawn at the same size and their
    // pixels compared.
    const auto image = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const struct {
        const char *value;
        AppIcon icon;
    } cases[] = {{"save_bookmark", AppIcon::bookmark}, {"link_in_bio", AppIcon::link}};
    for (const auto &c : cases) {
        QPushButton *pill = nullptr;
        for (auto *button : page->findChildren<QPushButton *>(u"choice_cta_goal"_s))
            if (button->property("value").toString() == QLatin1String(c.value))
                pill = button;
        ASSERT_NE(pill, nullptr) << c.value;
        EXPECT_EQ(image(pill->icon()), image(icons::icon(c.icon, ColorRole::textSecondary))) << c.value;
        // Guards the check above: if the bookmark and the star were ever drawn alike, that one
        // alone would still pass.
        EXPECT_NE(image(pill->icon()), image(icons::icon(AppIcon::star, ColorRole::textSecondary))) << c.value;
    }
}

// A wide window caps the column: its contents get the height they need at the capped width,
// so nothing in the form or the results is squeezed (the second row of video types, a hook's
// copy button).
TEST_F(RemakeStudio, AWideWindowSqueezesNothingInTheCappedColumn)
{
    AppTheme::instance().apply(AppTheme::dark());
    // Kept because applyBaseFont() works on the application's font, which later tests share.
    const QFont font = QApplication::font();
    AppTheme::applyBaseFont();
    {
        ViralVideoClonerPage wide(u"w1"_s);
        showAndWait(&wide, QSize(700, 870));
        // Shown narrow first and then widened past the cap, so heights worked out for the old
        // width would be noticed.
        wide.resize(1440, 870);
        pump(20);
        wide.showResult(QJsonDocument::fromJson(kAnswer).object());
        pump(20);
        auto *grid = wide.findChild<QWidget *>(u"videoTypeGrid"_s);
        // If the column were not capped, the height checks below would prove nothing, so the test
        // stops here.
        ASSERT_LT(wide.findChild<QWidget *>(u"remakeColumn"_s)->width(), 1200) << "the column is capped";
        EXPECT_GE(grid->height(), 2 * 88 + 10);
        for (auto *button : wide.findChildren<QToolButton *>(u"copyHookButton"_s))
            EXPECT_GE(button->height(), 24);
        for (auto *label : wide.findChildren<QLabel *>()) {
            // Compares each wrapped label with the height its text needs at the width it really
            // got. Hidden and empty labels are passed over.
            if (label->isVisible() && label->wordWrap() && !label->text().isEmpty())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().left(40).toStdString();
        }
    }
    QApplication::setFont(font);
    AppTheme::instance().clearForTesting();
}

TEST_F(RemakeStudio, CopiesPiecesAndMarksThemForAMoment)
{
    page->showResult(QJsonDocument::fromJson(kAnswer).object());
    // The argument is the position in the list, while the copied text names the scene by its own
    // number, here 9. Parts the scene lacks keep their captions with nothing after them, and the
    // missing time becomes 0:00 - 0:03.
    page->_copySceneText(1);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Scene 9 (0:00 - 0:03)\nCamera: \nVisual: \nSFX: \nVoiceover: \"\"\n"
                                                  "On-Screen: \nB-Roll: "_s);
    EXPECT_EQ(page->copiedSceneIndex(), 1);
    page->_copyBRollPrompt(0);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Neon fridge"_s);
    EXPECT_EQ(findByObjectName<QPushButton>(page, u"copyPromptButton"_s)->text(), u"Copied"_s);
    page->_copyHook(1);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Plain hook"_s);
    EXPECT_EQ(page->copiedHookIndex(), 1);
    page->_copyCaption();
    // The caption has only a headline and hashtags, and the empty parts between them still leave
    // their blank lines. The tag "b" is copied as given, without a "#" added.
    EXPECT_EQ(QApplication::clipboard()->text(), u"Head\n\n\n\n\n\n#a b"_s);
    EXPECT_EQ(snack(), u"Social caption & hashtags copied to clipboard!"_s);
    runTask(page->_copyFullScript());
    EXPECT_EQ(QApplication::clipboard()->text(), u"Stop eating late.\n\nDo this instead."_s);
    // Longer than the 30 ms mark, so the scene, hook and prompt marks must all have lapsed.
    pump(80);
    EXPECT_FALSE(page->copiedSceneIndex());
    EXPECT_FALSE(page->copiedHookIndex());
    EXPECT_FALSE(page->copiedBRollIndex());
    EXPECT_EQ(findByObjectName<QPushButton>(page, u"copyPromptButton"_s)->text(), u"Copy Prompt"_s);
}

TEST_F(RemakeStudio, VoiceoverKeepsEarlierAudioWhenAnAnswerBringsNone)
{
    page->showResult(QJsonDocument::fromJson(kAnswer).object());
    // The page keeps the audio as the base64 text it received, so these bytes need not be a
    // playable file.
    const QByteArray wav = QByteArray("RIFF....WAVEfmt ").toBase64();
    server.answer("POST", u"/viral-cloner/generate-voiceover"_s,
                  ScriptedAnswer::json(200, R"({"audio_base64":")" + wav + R"("})"));
    runTask(page->_generateVoiceover());
    const auto body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body.value(u"voice_name"_s).toString(), u"Charon"_s);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"w1"_s);
    EXPECT_EQ(page->voiceoverAudio().value_or(QString()), QString::fromLatin1(wav));
    EXPECT_EQ(snack(), u"⚡ Voiceover audio successfully synthesized!"_s);
    pump(5);
    EXPECT_TRUE(isShown(findButton(page, u"Audio Stream Ready"_s)));
    EXPECT_TRUE(isShown(findButton(page, u"Re-generate Voiceover"_s)));

    struct Case {
        const char *name;
        ScriptedAnswer answer;
    };
    // Two successes without usable audio and one refusal. All three must be reported alike and
    // leave the first recording in place.
    const Case failures[] = {{"no audio", ScriptedAnswer::json(200, R"({"status":"success"})")},
                             {"audio not text", ScriptedAnswer::json(200, R"({"audio_base64": 5})")},
                             {"refused", ScriptedAnswer::json(500, R"({"detail":"espeak missing"})")}};
    for (const auto &c : failures) {
        server.answer("POST", u"/viral-cloner/generate-voiceover"_s, c.answer);
        runTask(page->_generateVoiceover());
        EXPECT_EQ(page->voiceoverAudio().value_or(QString()), QString::fromLatin1(wav)) << c.name;
        EXPECT_FALSE(page->isGeneratingVoiceover()) << c.name;
        EXPECT_TRUE(snack().startsWith(u"Voiceover failed: "_s)) << c.name << snack().toStdString();
    }
    // Signed out, nothing is sent and nothing is said.
    const auto sent = server.requests().size();
    runTask(identity->signOut());
    // Removes the bar of the last failure; otherwise snack() would return that old message and
    // hide whether the signed-out call spoke.
    hideVSnackBar(page);
    runTask(page->_generateVoiceover());
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(RemakeStudio, SavesTheRemakeAsAProjectOfItsWorkspace)
{
    auto &insights = StudioInsightsService::instance();
    // The service is a shared instance, so it is reset before the save and again after it, keeping
    // this test's state out of others.
    insights.resetForTesting();
    page->setChoice(u"target_platform"_s, u"reels"_s);
    page->showResult(QJsonDocument::fromJson(kAnswer).object());
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::json(200, R"({"id":"p-1"})"));
    runTask(page->_saveToWorkspace());
    EXPECT_EQ(snack(), u"Saved to workspace projects!"_s);
    const auto sent = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(sent.value(u"workspace_id"_s).toString(), u"w1"_s);
    EXPECT_EQ(sent.value(u"project_name"_s).toString(), u"Remake: Late snacks, lean gains"_s);
    EXPECT_EQ(sent.value(u"description"_s).toString(), u"Stop eating late.\n\nDo this instead."_s);
    EXPECT_EQ(sent.value(u"platform"_s).toString(), u"reels"_s);
    EXPECT_EQ(sent.value(u"content_type"_s).toString(), u"viral_video_remake"_s);
    // The form's duration, not the answer's.
    EXPECT_EQ(sent.value(u"time_duration"_s).toString(), u"30s"_s);
    insights.resetForTesting();

    // Without its own or an active workspace it refuses before sending.
    ViralVideoClonerPage orphan(QString(), &host);
    orphan.showResult(QJsonObject{{u"full_script"_s, u"x"_s}});
    const auto before = server.requests().size();
    // The refusal applies only when there is no active workspace to fall back on, so the check is
    // skipped if one is set.
    if (!WorkspaceContextService::instance().activeWorkspace()) {
        runTask(orphan._saveToWorkspace());
        EXPECT_EQ(server.requests().size(), before);
        ASSERT_TRUE(currentVSnackBar(&orphan));
        EXPECT_EQ(currentVSnackBar(&orphan)->message(), u"No active workspace selected to save this remake."_s);
    }
}

// The other video screens that send the user's words honour the privacy switches too.
TEST_F(RemakeStudio, ProductAdRequestsCarryThePrivacyHeaders)
{
    // Both switches are turned on because each has a header of its own: incognito mode and the
    // training opt-out are checked separately below.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    runTask(StudioPrivacyService::instance().setAiTrainingOptOut(true));
    server.answer("POST", u"/product-video/generate"_s, ScriptedAnswer::json(200, R"({"scenes":[]})"));
    ProductToVideoPage product(u"w1"_s);
    product.urlField()->setText(u"https://shop.example/p/kettle"_s);
    runTask(product._generateAdStoryboard());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("x-incognito-mode"), "true");
    EXPECT_EQ(server.requests().first().header("x-ai-data-retention"), "none");
}

TEST(RemakeTexts, SubtitlesAndCaptions)
{
    EXPECT_EQ(viral_remake::resultSubtitle(u"talking_head"_s, u"30s"_s), u"TALKING HEAD · 30s"_s);
    // Only the first underscore becomes a space: "a_b_c" turns into "A B_C".
    EXPECT_EQ(viral_remake::resultSubtitle(u"a_b_c"_s, u"60s"_s), u"A B_C · 60s"_s);
    // With hashtags alone there are no leading blank lines, unlike the gaps kept after a headline.
    EXPECT_EQ(viral_remake::captionCopyText(QJsonObject{{u"hashtags"_s, QJsonArray{u"#x"_s, u"#y"_s}}}), u"#x #y"_s);
    EXPECT_EQ(viral_remake::cameraLine(QJsonObject{{u"camera_direction"_s, u"Pan"_s}, {u"visual_action"_s, u"Run"_s}}),
              u"Pan — Run"_s);
    // A scene without a number is counted from its position, starting at one, so index 0 gives
    // "1".
    EXPECT_EQ(viral_remake::sceneNumber(QJsonObject{}, 0), u"1"_s);
}

} // namespace
