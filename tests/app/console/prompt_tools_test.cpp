/*
 * Tests the tools beside a prompt field: a button that has the backend rewrite the prompt, and a
 * menu and a sheet that bring back earlier prompts. Each replaces the text of the field, and the
 * button and the menu show a snackbar whose action undoes the change. Rewritten prompts also go
 * into the history store that the menu and the sheet read. Store, timeout and settings outlive a
 * single test, so they are reset around the tests. The wording of times and titles in the history
 * is checked separately with a fixed clock.
 */
#include "Components/clickable_card.h"
#include "Components/magic_prompt_button.h"
#include "Components/prompt_history_button.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/voice_settings_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Feedback/v_snack_bar.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A prompt field with the buttons beside it, on screen so snackbars have a page.
class PromptTools : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        facilities = installFakeFacilities();
        WorkspaceContextService::instance().resetForTesting();
        PromptHistoryService::instance().resetForTesting();
        // Short enough that the case without an answer ends soon. The value is shared by all
        // buttons, which is why TearDown takes it back with nullopt.
        MagicPromptButton::setTimeoutForTesting(std::chrono::milliseconds(1500));
        page.resize(800, 600);
        field = new QLineEdit(&page);
        page.show();
    }
    void TearDown() override
    {
        MagicPromptButton::setTimeoutForTesting(std::nullopt);
        PromptHistoryService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    // Empty text means that no snackbar is shown, so a test can compare both outcomes with one
    // call.
    QString snack() const
    {
        VSnackBar *bar = currentVSnackBar(field);
        return bar ? bar->message() : QString();
    }
    // Needs at least one received request, because last() must not be called on an empty list.
    QJsonObject lastBody() const
    {
        return QJsonDocument::fromJson(server.requests().last().body).object();
    }

    FakeFacilities facilities;
    QWidget page;
    QLineEdit *field = nullptr;
};

} // namespace

TEST_F(PromptTools, MagicPromptReplacesTheTextRecordsItAndUndoes)
{
    server.answer("POST", u"/prompt/enhance"_s, ScriptedAnswer::json(200, R"({"enhanced_prompt":"A richer prompt"})"));
    // The outer spaces are left out of the request, which carries "a cat", but undo must bring
    // back the text exactly as it was typed.
    field->setText(u"  a cat  "_s);
    MagicPromptButton button(PromptField(field), u"image"_s, std::nullopt, &page);
    runTask(button._enhancePrompt());
    EXPECT_EQ(field->text(), u"A richer prompt"_s);
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    const ReceivedRequest &request = server.requests().last();
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    // The whole object is compared, so an extra key would fail too. Style, brand tone and
    // workspace name are sent as explicit nulls rather than left out.
    EXPECT_EQ(lastBody(), (QJsonObject{{u"prompt"_s, u"a cat"_s}, {u"task_type"_s, u"image"_s}, {u"style"_s, QJsonValue()},
                                       {u"brand_tone"_s, QJsonValue()}, {u"workspace_name"_s, QJsonValue()}}));
    // The entry may reach the history after the button's task has ended, so it is waited for.
    ASSERT_TRUE(waitUntil([] { return !PromptHistoryService::instance().getHistory(u"image"_s).isEmpty(); }));
    EXPECT_EQ(PromptHistoryService::instance().getHistory(u"image"_s).first().text, u"A richer prompt"_s);
    // An assertion rather than an expectation, because the next line uses the snackbar through its
    // pointer.
    ASSERT_EQ(snack(), MagicPromptButton::enhancedText);
    currentVSnackBar(field)->triggerAction();
    EXPECT_EQ(field->text(), u"  a cat  "_s);
}

TEST_F(PromptTools, MagicPromptWithoutAUsableAnswerKeepsTheWords)
{
    MagicPromptButton button(PromptField(field), u"video"_s, std::nullopt, &page);
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        bool message;
    };
    // In every case the user's words stay. A blank answer with status 200 is the odd one out: it
    // is no failure, so no message appears.
    const Case cases[] = {
        {"server error", ScriptedAnswer::json(500, R"({"detail":"down"})"), true},
        {"number instead of text", ScriptedAnswer::json(200, R"({"enhanced_prompt":5})"), true},
        {"no answer in time", ScriptedAnswer::never(), true},
        {"blank answer", ScriptedAnswer::json(200, R"({"enhanced_prompt":"  "})"), false},
    };
    for (const Case &c : cases) {
        // Removes the message of the case before. Without this the blank answer, which comes after
        // a failure, would seem to show a message.
        hideVSnackBar(field);
        server.answer("POST", u"/prompt/enhance"_s, c.answer);
        field->setText(u"my words"_s);
        runTask(button._enhancePrompt());
        EXPECT_EQ(field->text(), u"my words"_s) << c.name;
        EXPECT_EQ(snack(), c.message ? MagicPromptButton::failedText : QString()) << c.name;
        EXPECT_FALSE(button.isEnhancing());
    }
    // The four runs above changed no text, so none of them may have left an entry in the history.
    EXPECT_TRUE(PromptHistoryService::instance().getHistory().isEmpty());
}

TEST_F(PromptTools, PromptToolsSendNothingWhenSignedOutAndCarryThePrivacyHeaders)
{
    runTask(StudioPrivacyService::instance().setAiTrainingOptOut(true));
    server.answer("POST", u"/prompt/enhance"_s, ScriptedAnswer::json(200, R"({"enhanced_prompt":"x"})"));
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::json(200, R"({"polished_text":"Polished."})"));
    MagicPromptButton button(PromptField(field), u"general"_s, std::nullopt, &page);
    field->setText(u"hello"_s);
    runTask(button._enhancePrompt());
    EXPECT_EQ(server.requests().last().header("x-ai-data-retention"), "none");
    auto &voice = VoiceSettingsService::instance();
    voice.resetForTesting();
    // The key is stored to show that having one is not enough: further down, the signed-out call
    // must still send nothing.
    runTask(voice.setWisprApiKey(u"secret-key"_s));
    EXPECT_EQ(runTask(voice.polishTranscript(u"um hello"_s)), u"Polished."_s);
    EXPECT_EQ(server.requests().last().header("authorization"), "Bearer token-1");

    // Signed out: the key and the prompt never leave the machine.
    runTask(identity->signOut());
    // Drops what was received up to and including the sign-out, so the count of zero below speaks
    // for the two tools alone.
    server.clearRequests();
    field->setText(u"keep me"_s);
    runTask(button._enhancePrompt());
    EXPECT_EQ(field->text(), u"keep me"_s);
    // Without the backend the transcript is tidied locally: "um" goes, the first letter is raised
    // and a full stop is added.
    EXPECT_EQ(runTask(voice.polishTranscript(u"um hello"_s)), u"Hello."_s);
    EXPECT_EQ(server.requestCount(), 0);
    // The fixture's TearDown does not reset the voice settings, so the key must be cleared here or
    // it would reach later tests.
    voice.resetForTesting();
}

TEST_F(PromptTools, HistoryMenuRestoresWithUndoAndSheetFilters)
{
    auto &history = PromptHistoryService::instance();
    runTask(history.ensureLoaded());
    {
        // Runs before anything is recorded. An empty history still gives a menu, with one disabled
        // entry that cannot be picked as a prompt.
        PromptHistoryButton empty(PromptField(field), u"video"_s, &page);
        QMenu *menu = empty.buildMenu({});
        QAction *placeholder = nullptr;
        for (QAction *action : menu->actions())
            if (action->objectName() == u"historyEmpty"_s)
                placeholder = action;
        ASSERT_NE(placeholder, nullptr);
        EXPECT_FALSE(placeholder->isEnabled());
    }
    // Fifteen prompts are more than the ten the menu lists. The image prompt is recorded last, so
    // it would come first in the video menu if categories were mixed.
    for (int i = 0; i < 15; ++i)
        runTask(history.recordPrompt(u"video idea %1"_s.arg(i), u"video"_s));
    runTask(history.recordPrompt(u"A HOOK for images"_s, u"image"_s));

    field->setText(u"before"_s);
    PromptHistoryButton button(PromptField(field), u"video"_s, &page);
    field->setText(u"typed since"_s);
    // The argument is the text that undo returns to. The field holds "typed since" at this point,
    // yet undo below must give "before".
    QMenu *menu = button.buildMenu(u"before"_s);
    QList<QAction *> items;
    // Keeps the prompts alone: disabled entries, entries without data and the one that opens the
    // full list are passed over.
    for (QAction *action : menu->actions())
        if (action->isEnabled() && !action->data().toString().isEmpty() && action->data() != PromptHistoryButton::browseAllValue)
            items << action;
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first()->data().toString(), u"video idea 14"_s);
    items.first()->trigger();
    EXPECT_EQ(field->text(), u"video idea 14"_s);
    ASSERT_EQ(snack(), u"Prompt restored from history!"_s);
    currentVSnackBar(field)->triggerAction();
    EXPECT_EQ(field->text(), u"before"_s);
    delete menu;

    // The sheet opens on the category it is given and has no limit of ten, so all 15 video prompts
    // are listed.
    PromptHistorySheet sheet(PromptField(field), u"video"_s);
    EXPECT_EQ(sheet.shownItems().size(), 15);
    sheet.selectCategory(u"all"_s);
    // The spaces around the search word are ignored. One match among 16 prompts is left, and it is
    // found because the category was widened to "all" first.
    sheet.setSearch(u"  HOOK "_s);
    ASSERT_EQ(sheet.shownItems().size(), 1);
    EXPECT_EQ(sheet.shownItems().first().category, u"image"_s);
    // Restoring by tap writes the field; the list follows the store.
    findByObjectName<ClickableCard>(&sheet, u"historyItem"_s)->click();
    EXPECT_EQ(field->text(), u"A HOOK for images"_s);
    runTask(history.clearHistory(u"video"_s));
    // The search is emptied before counting. The single item left is then due to the cleared video
    // prompts and not to the filter.
    sheet.setSearch(QString());
    EXPECT_EQ(sheet.shownItems().size(), 1);
}

TEST(PromptHistoryFormat, RelativeTimes)
{
    // A fixed moment keeps the expected dates independent of the day on which the test runs.
    const QDateTime now(QDate(2031, 3, 20), QTime(12, 0));
    struct Case {
        qint64 secondsAgo;
        const char *menu;
        const char *sheet;
    };
    // A time in the future counts as "Just now". Units are rounded down, so 90 seconds give 1m and
    // 25 hours 1d. Seventeen days before 20 March is 3 March, shown as a date, to which the sheet
    // adds the year.
    const Case cases[] = {
        {-30, "Just now", "Just now"}, {59, "Just now", "Just now"}, {90, "1m ago", "1m ago"},
        {3 * 3600 + 5, "3h ago", "3h ago"}, {25 * 3600, "1d ago", "1d ago"},
        {17 * 86400, "3/3", "3/3/2031"},
    };
    for (const Case &c : cases) {
        const QDateTime then = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(prompt_history_format::formatTimestamp(then, now, false), QString::fromLatin1(c.menu)) << c.secondsAgo;
        EXPECT_EQ(prompt_history_format::formatTimestamp(then, now, true), QString::fromLatin1(c.sheet)) << c.secondsAgo;
    }
    // Just the first letter is raised. The underscore stays and the next word keeps its small
    // letter.
    EXPECT_EQ(prompt_history_format::menuTitle(u"social_post"_s), u"Recent Social_post Prompts"_s);
    EXPECT_EQ(prompt_history_format::menuTitle(u"all"_s), u"Recent All Prompts"_s);
}
