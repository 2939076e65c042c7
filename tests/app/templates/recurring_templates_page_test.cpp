/*
 * Drives the cadences page, its editor and its history sheet through real widgets. In the page
 * tests, cadences are saved through the service, the page is opened and awaited, a control is
 * clicked or a task run, and the result is read from the screen and often from the backend again.
 * The undo window, request timeout and base URL are shared by the whole process, so tests change
 * them only at the step that needs it. Work finishes in the event loop, hence the waits before
 * checks. A few tests build the editor alone, without the page.
 */
#include "Workspace/Templates/recurring_templates_page.h"

#include "Components/optimistic_action_coordinator.h"
#include "Services/Api/recurring_template_service.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "Utils/detached_task.h"
#include "Routes/page_registry.h"
#include "animations.h"
#include "Workspace/Templates/cadence_editor_sheet.h"
#include "Workspace/Templates/cadence_history_sheet.h"
#include "Workspace/Templates/cadence_logic.h"
#include "Workspace/Templates/cadence_ui.h"
#include "UI/Layout/wheel_policy.h"
#include "Theme/app_theme.h"
#include "app/publishing/publishing_fixture.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTimeEdit>
#include <optional>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Finds an address that refuses connections: port 0 lets the system choose a free port, and
// closing the server leaves nobody listening there. The number has to be read before the close,
// because a server that isn't listening reports port 0.
QString unreachableUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1"_s.arg(port);
}

// Clicks the sheet's time button and answers its picker: a time to take, or none to cancel.
void answerTimePicker(RecurringTemplateEditSheet *sheet, std::optional<QTime> answer, QTime *openedAt = nullptr)
{
    // The picker is searched for in the sheet's window, not inside the sheet. A failed ASSERT
    // leaves only this helper, so the calling test goes on with its own checks.
    findByObjectName<QPushButton>(sheet, u"postingTime"_s)->click();
    VDateTimePicker *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = findWidget<VDateTimePicker>(sheet->window())) && isShown(picker); }));
    EXPECT_FALSE(isShown(picker->calendar())) << "the time alone is asked for";
    // Read before setTime below, which would overwrite the time the picker opened with.
    if (openedAt)
        *openedAt = picker->timeEdit()->time();
    if (answer) {
        picker->setTime(*answer);
        picker->confirmButton()->click();
    } else {
        picker->cancelButton()->click();
    }
    // Waits for the picker to be gone, so a second call can't find the old one. The extra pump
    // lets the sheet take over the answer before the caller reads the draft.
    ASSERT_TRUE(waitUntil([&] { return !findWidget<VDateTimePicker>(sheet->window()); }));
    pump(10);
}

// Adds short timeouts and a clean undo coordinator to the publishing fixture, along with helpers
// for saving, opening and finding cadences.
class CadencesScreen : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the settings of this class are made and
        // withdrawn while the base fixture still stands.
        PublishingScreen::SetUp();
        RecurringTemplateService::setRequestTimeoutForTesting(2000ms);
        // The coordinator is a singleton, so actions left pending by an earlier test are dropped
        // here. The 50 ms undo window keeps waits short; tests that press Undo lengthen it first.
        OptimisticActionCoordinator::instance().resetForTesting();
        OptimisticActionCoordinator::instance().setUndoWindowForTesting(50ms);
    }
    void TearDown() override
    {
        OptimisticActionCoordinator::instance().resetForTesting();
        // Puts back the regular window, since the short one would otherwise stay in force for
        // later tests in the same process.
        OptimisticActionCoordinator::instance().setUndoWindowForTesting(OptimisticActionCoordinator::defaultUndoWindow);
        RecurringTemplateService::setRequestTimeoutForTesting({});
        PublishingScreen::TearDown();
    }

    // Returns the cadence the service hands back, not the local one, because cards are later
    // looked up by its id and the local one is never given any. Days 1 and 3 are Monday and
    // Wednesday; the hour keeps its default.
    RecurringTemplate saved(const QString &title, QString level = u"draft_for_review"_s)
    {
        RecurringTemplate cadence;
        cadence.workspaceId = workspaceId;
        cadence.title = title;
        cadence.automationLevel = level;
        cadence.daysOfWeek = {1, 3};
        return runTask(RecurringTemplateService::saveTemplate(cadence));
    }

    // Opens a page and returns once its first load has ended. The wait uses EXPECT because ASSERT
    // can't be used in a function that returns a value.
    RecurringTemplatesPage *open()
    {
        auto *page = new RecurringTemplatesPage(workspace());
        push(page);
        EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        pump(10);
        return page;
    }

    // Finds a card by the id in its dynamic property, since all cards share one object name. Tests
    // ask again after a change instead of keeping the pointer, as the card may have been rebuilt.
    // Returns null when no card has the id.
    QWidget *card(RecurringTemplatesPage *page, const QString &id)
    {
        for (QWidget *widget : findAll<QWidget>(page))
            if (widget->objectName() == u"cadenceCard"_s && widget->property("cadenceId").toString() == id)
                return widget;
        return nullptr;
    }

    // Searches from the navigator rather than the page and waits, because a sheet appears only
    // after some turns of the event loop. If the wait runs out the result is null, so callers
    // check it before use.
    template<typename T>
    T *sheetContent(const QString &name)
    {
        T *found = nullptr;
        waitUntil([&] {
            found = findByObjectName<T>(navigator.get(), name);
            return found != nullptr;
        });
        return found;
    }
};

} // namespace

TEST_F(CadencesScreen, AnEmptyWorkspaceShowsTheEmptyStateAndTheRecipes)
{
    auto *page = open();
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"cadencesEmpty"_s)));
    EXPECT_EQ(textOf(findByObjectName<QLabel>(page, u"cadenceCount"_s)), u"0"_s);
    // Walks the preset list itself, so a recipe added later is expected on the page without a
    // change here.
    for (const RecurringPreset &preset : RecurringPreset::all())
        EXPECT_NE(findByObjectName<QWidget>(page, u"preset_"_s + preset.id), nullptr) << preset.id.toStdString();
    EXPECT_NE(findLabel(page, u"24/7 Cloud Autopilot Engine"_s), nullptr);
}

TEST_F(CadencesScreen, CardsShowTheirStateAndStandInTwoColumnsWhenWide)
{
    RecurringTemplate onVacation = saved(u"Away"_s);
    // Both states are set through the service before the page opens, so the page has to learn them
    // from its load and not from its own actions.
    runTask(RecurringTemplateService::pauseCadenceUntil(workspaceId, onVacation.id,
                                                        QDateTime::currentDateTime().addDays(5)));
    const RecurringTemplate off = saved(u"Off"_s, u"auto_publish"_s);
    runTask(RecurringTemplateService::toggleActive(workspaceId, off.id, false));
    auto *page = open();
    ASSERT_EQ(page->templates().size(), 2);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(page, u"cadenceCount"_s)), u"2"_s);

    QWidget *away = card(page, onVacation.id);
    ASSERT_NE(away, nullptr);
    EXPECT_TRUE(textOf(findByObjectName<QLabel>(away, u"runLine"_s)).startsWith(u"🏖️ Vacation: Resumes "_s));
    EXPECT_NE(findWidget<QLabel>(away, [](QLabel *l) { return l->text().startsWith(u"Vacation until "_s); }), nullptr);
    // The text comes from the days 1 and 3 set by saved() and the default hour. A vacation changes
    // the run line but leaves the schedule as it was.
    EXPECT_EQ(textOf(findByObjectName<QLabel>(away, u"scheduleLabel"_s)), u"Every Monday, Wednesday at 9:00 AM"_s);

    QWidget *switchedOff = card(page, off.id);
    ASSERT_NE(switchedOff, nullptr);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(switchedOff, u"runLine"_s)), u"Cadence paused"_s);
    // Being switched off changes the run line only; the badge still names the automation level.
    EXPECT_EQ(textOf(findByObjectName<QLabel>(switchedOff, u"automationBadge"_s)), u"Auto-Publish"_s);
    EXPECT_FALSE(findByObjectName<QCheckBox>(switchedOff, u"activeSwitch"_s)->isChecked());

    // The widths lie on either side of the point where the layout changes. The pump lets the
    // resize reach the page before its columns are asked for.
    navigator->resize(1300, 900);
    pump(20);
    EXPECT_TRUE(page->showsTwoColumns());
    navigator->resize(700, 900);
    pump(20);
    EXPECT_FALSE(page->showsTwoColumns());
}

TEST_F(CadencesScreen, ACardsPillsShowTheirWordsWhole)
{
    const RecurringTemplate cadence = saved(u"Pills"_s);
    auto *page = open();
    navigator->resize(1300, 900);
    pump(20);
    QWidget *shown = card(page, cadence.id);
    ASSERT_NE(shown, nullptr);
    const QList<QWidget *> pills = findByObjectName<QWidget>(shown, u"cadencePills"_s)->findChildren<QWidget *>(u"cadencePill"_s);
    ASSERT_FALSE(pills.isEmpty());
    for (QWidget *pill : pills) {
        auto *words = pill->findChild<QLabel *>(u"pillText"_s);
        ASSERT_NE(words, nullptr);
        SCOPED_TRACE(words->text().toStdString());
        ASSERT_FALSE(words->text().isEmpty());
        // A label narrower than the advance of its text, or lower than the font's height, would
        // cut its words.
        EXPECT_GE(words->width(), words->fontMetrics().horizontalAdvance(words->text()));
        EXPECT_GE(words->height(), words->fontMetrics().height());
        // The label's rectangle is mapped into the pill's coordinates. A label that is big enough
        // in itself could still stick out of the pill and be clipped there.
        EXPECT_TRUE(pill->rect().contains(QRect(words->mapTo(pill, QPoint(0, 0)), words->size())));
    }
}

TEST_F(CadencesScreen, TheSwitchReachesTheBackendOrGoesBackWithAMessage)
{
    const RecurringTemplate cadence = saved(u"Weekly"_s);
    auto *page = open();
    findByObjectName<QCheckBox>(card(page, cadence.id), u"activeSwitch"_s)->click();
    // Waits for the end of loading as well as for the changed flag, so the backend isn't
    // questioned while the page is still busy.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && !page->templates().first().isActive; }));
    const auto listed = runTask(RecurringTemplateService::getTemplates(workspaceId));
    EXPECT_FALSE(listed.first().isActive) << "the backend knows it is off";

    // The address is broken only after the first switch has gone through, so the cadence is saved
    // and off, and just the second switch fails. The shorter timeout bounds the wait for that
    // failure.
    ApiConfig::setBaseUrlForTesting(unreachableUrl());
    RecurringTemplateService::setRequestTimeoutForTesting(300ms);
    auto *toggle = findByObjectName<QCheckBox>(card(page, cadence.id), u"activeSwitch"_s);
    toggle->click();
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(page) && currentVSnackBar(page)->isErrorLook(); }));
    EXPECT_TRUE(currentVSnackBar(page)->message().startsWith(u"Couldn't switch the cadence on: "_s));
    pump(20);
    EXPECT_FALSE(findByObjectName<QCheckBox>(card(page, cadence.id), u"activeSwitch"_s)->isChecked());
    // The failed change has to leave the local copy too, not only the switch on the screen.
    EXPECT_FALSE(RecurringTemplateService::readLocalCopy(workspaceId).first().isActive);
}

TEST_F(CadencesScreen, RunNowSaysWhatThePostBecameAndViewOpensIt)
{
    const struct {
        QString level, message;
    } cases[] = {
        {u"draft_for_review"_s, u"📝 Successfully generated AI draft in Workspace Drafts!"_s},
        {u"auto_schedule"_s, u"📅 Successfully generated & scheduled on Content Calendar!"_s},
    };
    QString openedId;
    pages::unregisterForTesting(u"DraftEditorPage"_s);
    // Replaces the draft editor by an empty widget that notes the id of the post it was given, so
    // the test can check the route and its argument without the real editor.
    pages::registerPage(u"DraftEditorPage"_s, [&](const pages::PageArgs &args) -> QWidget * {
        openedId = args.extra.value(u"post"_s).value<SocialPost>().id;
        return new QWidget;
    });
    for (const auto &c : cases) {
        const RecurringTemplate cadence = saved(u"Run"_s, c.level);
        auto *page = open();
        // Taken after the page was pushed, so it counts the page itself. The next route then sits
        // at this index, as positions are counted from zero.
        const int depth = navigator->depth();
        animations::resetForTesting();   // the double-tap guard of the previous round
        runTask(page->runNow(cadence));
        VSnackBar *bar = currentVSnackBar(page);
        ASSERT_NE(bar, nullptr) << c.level.toStdString();
        EXPECT_EQ(bar->message(), c.message);
        // No cadence may still be marked as running once the task is over.
        EXPECT_TRUE(page->runningId().isEmpty());
        ASSERT_NE(findButton(bar, u"View"_s), nullptr);
        bar->triggerAction();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == depth + 1; }));
        EXPECT_EQ(navigator->routeNameAt(depth), u"/DraftEditorPage"_s);
        EXPECT_FALSE(openedId.isEmpty());
        EXPECT_NE(openedId, u"server_generated"_s);
        // Removes the editor and then the page, so the next round again opens its page on the same
        // stack.
        navigator->pop();
        pump(50);
        animations::safePop(page);
        pump(50);
    }
    // The registered function refers to openedId, a local of this test, so the registration
    // mustn't outlive it.
    pages::unregisterForTesting(u"DraftEditorPage"_s);
    // Two rounds make two posts. If the client stored the generated post as well, there would be
    // more.
    EXPECT_EQ(posts().size(), 2) << "the backend wrote each post once";

    // An auto-publish without a connected account fails with its reason.
    const RecurringTemplate publisher = saved(u"Publisher"_s, u"auto_publish"_s);
    auto *page = open();
    runTask(page->runNow(publisher));
    ASSERT_NE(currentVSnackBar(page), nullptr);
    EXPECT_TRUE(currentVSnackBar(page)->isErrorLook());
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Failed to run template: The LinkedIn account is not connected."_s);
}

TEST_F(CadencesScreen, DeleteCanBeUndoneAndOtherwiseReachesTheBackend)
{
    const RecurringTemplate first = saved(u"First"_s);
    const RecurringTemplate second = saved(u"Second"_s);
    // The fixture's 50 ms could run out before Undo is pressed. Ten seconds keep the deletion
    // pending for the whole first half of the test.
    OptimisticActionCoordinator::instance().setUndoWindowForTesting(10s);
    auto *page = open();
    page->deleteTemplate(page->templates().first());
    // The card goes at once, while the backend is told only after the undo window; the check after
    // Undo finds both cadences still there.
    EXPECT_EQ(page->templates().size(), 1);
    VSnackBar *bar = currentVSnackBar(page);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), u"Cadence \"First\" deleted"_s);
    bar->triggerAction();
    pump(20);
    ASSERT_EQ(page->templates().size(), 2);
    EXPECT_EQ(page->templates().first().id, first.id) << "back at its old place";
    EXPECT_EQ(runTask(RecurringTemplateService::getTemplates(workspaceId)).size(), 2);

    OptimisticActionCoordinator::instance().setUndoWindowForTesting(30ms);
    page->deleteTemplate(page->templates().last());
    // Two stages have to end: the undo window, after which the action is no longer pending, and
    // the request itself, after which nothing is in flight. Asking the backend after the first
    // alone could still find the cadence.
    ASSERT_TRUE(waitUntil([&] { return !OptimisticActionCoordinator::instance().isPending(u"recurring_template_"_s + second.id)
                                       && OptimisticActionCoordinator::instance().inFlight() == 0; }));
    const auto left = runTask(RecurringTemplateService::getTemplates(workspaceId));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, first.id);
}

TEST_F(CadencesScreen, TheCardMenuDeletesOnceItHasClosed)
{
    saved(u"Only"_s);
    OptimisticActionCoordinator::instance().setUndoWindowForTesting(10s);
    auto *page = open();
    // With a single cadence saved, the first menu found belongs to its card.
    auto *menu = findByObjectName<QMenu>(page, u"cadenceMenuList"_s);
    ASSERT_NE(menu, nullptr);
    QAction *remove = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == u"Delete"_s)
            remove = action;
    ASSERT_NE(remove, nullptr);
    // Chosen in the open menu, as a click does it: the card that owns the menu goes away.
    menu->popup(page->mapToGlobal(QPoint(10, 10)));
    // The menu has to be on screen before the click, which is aimed at the entry's position inside
    // it.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // A mouse click, unlike triggering the action directly, also goes through the menu's own
    // closing. That is the delicate case, since the deletion removes the card that owns the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    ASSERT_TRUE(waitUntil([&] { return page->templates().isEmpty(); }));
    VSnackBar *bar = currentVSnackBar(page);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), u"Cadence \"Only\" deleted"_s);
    bar->triggerAction();
    pump(20);
    EXPECT_EQ(page->templates().size(), 1);
}

TEST_F(CadencesScreen, VacationPausesToTheEndOfTheDayAndEnds)
{
    const RecurringTemplate cadence = saved(u"Holiday"_s);
    auto *page = open();
    // 180 days ahead is the last day the vacation picker offers, so this is the upper end of the
    // range.
    const QDate day = QDate::currentDate().addDays(180);
    runTask(page->pauseUntil(page->templates().first(), day));
    ASSERT_NE(currentVSnackBar(page), nullptr);
    EXPECT_EQ(currentVSnackBar(page)->message(),
              u"🏖️ Cadence \"Holiday\" paused until "_s + QLocale(QLocale::English).toString(day, u"MMM d, yyyy"_s));
    // The pause makes the page load again. The paused cadence is read afterwards, so it carries
    // the end date that clearVacationMode is then given.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    const RecurringTemplate paused = page->templates().first();
    ASSERT_TRUE(paused.pausedUntil.has_value());
    // The chosen day counts in full in the user's own time, so the end is compared as local time,
    // whatever zone it was stored in.
    EXPECT_EQ(paused.pausedUntil->toLocalTime(), QDateTime(day, QTime(23, 59, 59), Qt::LocalTime));
    EXPECT_TRUE(paused.isVacationPaused());

    runTask(page->clearVacationMode(paused));
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Vacation Mode disabled. Cadence resumed."_s);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_FALSE(page->templates().first().isVacationPaused());
    Q_UNUSED(cadence);

    // The picker opens on the calendar within its range.
    detached_task::runDetached(page->openVacationDialog(page->templates().first()), u"test"_s);
    // The dialog's task isn't awaited, because the dialog must stay open while the test looks at
    // it. It was started detached, and the picker is waited for here.
    auto *picker = sheetContent<QWidget>(u"vacationPicker"_s);
    ASSERT_NE(picker, nullptr);
    auto *calendar = findByObjectName<VCalendar>(picker, u"vacationCalendar"_s);
    ASSERT_NE(calendar, nullptr);
    // The pause was cleared above, so the calendar falls back to a week from today instead of an
    // earlier end date.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate().addDays(7));
    EXPECT_EQ(calendar->lastDate(), QDate::currentDate().addDays(180));
    VSheet::close(picker);
    pump(50);
}

TEST_F(CadencesScreen, TheEditorStartsFromARecipeAndSavesToTheBackend)
{
    auto *page = open();
    detached_task::runDetached(page->openEditDialog(std::nullopt, RecurringPreset::all().at(2)), u"test"_s);
    auto *sheet = sheetContent<RecurringTemplateEditSheet>(u"cadenceEditSheet"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(sheet, u"editorHeading"_s)), u"New Recurring Cadence"_s);
    EXPECT_TRUE(findByObjectName<QPushButton>(sheet, u"chip_x"_s)->isChecked());
    EXPECT_TRUE(findByObjectName<QPushButton>(sheet, u"chip_idea_bank"_s)->isChecked());
    EXPECT_EQ(textOf(findByObjectName<QLabel>(sheet, u"ideaCount"_s)), u"3 items queued"_s);
    // The platform chips' icons fill the chip's icon size, chosen or not.
    for (const char *id : {"chip_x", "chip_linkedin"}) {
        // An icon reports a smaller actual size when it has no picture large enough, so equality
        // shows that it fills the space in both states.
        auto *chip = findByObjectName<QPushButton>(sheet, QString::fromLatin1(id));
        for (const QIcon::State state : {QIcon::Off, QIcon::On})
            EXPECT_EQ(chip->icon().actualSize(chip->iconSize(), QIcon::Normal, state), chip->iconSize()) << id;
    }

    // Blank title: nothing happens.
    auto *title = findByObjectName<QLineEdit>(sheet, u"titleField"_s);
    // A title of spaces counts as blank. Saving then returns without a request, which the empty
    // list from the backend confirms.
    title->setText(u"   "_s);
    runTask(sheet->save());
    EXPECT_FALSE(sheet->isSaving());
    EXPECT_TRUE(runTask(RecurringTemplateService::getTemplates(workspaceId)).isEmpty());

    // Ideas: blanks add nothing, repeats are queued, removing moves the rest up.
    auto *input = findByObjectName<QLineEdit>(sheet, u"ideaInput"_s);
    input->setText(u"  "_s);
    findByObjectName<QPushButton>(sheet, u"addIdea"_s)->click();
    // A blank entry is refused without clearing the field.
    EXPECT_EQ(input->text(), u"  "_s);
    input->setText(u"Fourth"_s);
    findByObjectName<QPushButton>(sheet, u"addIdea"_s)->click();
    EXPECT_EQ(sheet->draft().ideaBank.size(), 4);
    // Rows are numbered from 1, so idea2 is the second idea, index 1. Once it is removed the
    // recipe's third idea, index 2, takes that place, and the row showing it is again called
    // idea2.
    findByObjectName<QPushButton>(findByObjectName<QWidget>(sheet, u"idea2"_s), u"removeIdea"_s)->click();
    EXPECT_EQ(sheet->draft().ideaBank.at(1), RecurringPreset::all().at(2).contentSource.ideas.at(2));
    // The focus stays in the list, on the idea now second, not on the sheet's first control.
    QWidget *focused = sheet->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), u"removeIdea"_s);
    EXPECT_EQ(focused->parentWidget()->objectName(), u"idea2"_s);
    EXPECT_FALSE(focused->parentWidget()->isHidden());
    // So does it when a banned word goes.
    const QStringList banned = sheet->draft().bannedWords;
    // The number of banned words comes from the defaults, so the check runs only when a second
    // word exists to take the focus.
    if (banned.size() >= 2) {
        findByObjectName<QPushButton>(sheet, u"banned_"_s + banned.first())->click();
        focused = sheet->window()->focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), u"banned_"_s + banned.at(1));
    }

    // Weekdays keep the order they were chosen in.
    findByObjectName<QPushButton>(sheet, u"day7"_s)->click();   // off
    // The recipe starts with Sunday alone. With 7 switched off and then 5 and 1 chosen, the draft
    // holds 5, 1 and isn't sorted.
    findByObjectName<QPushButton>(sheet, u"day5"_s)->click();
    findByObjectName<QPushButton>(sheet, u"day1"_s)->click();
    EXPECT_EQ(sheet->draft().daysOfWeek, (QList<int>{5, 1}));
    findByObjectName<QPushButton>(sheet, u"chip_monthly"_s)->click();
    EXPECT_FALSE(isShown(findByObjectName<QPushButton>(sheet, u"day1"_s)));

    answerTimePicker(sheet, QTime(18, 45));
    EXPECT_EQ(findByObjectName<QPushButton>(sheet, u"postingTime"_s)->text(), u"6:45 PM"_s);
    auto *zone = findByObjectName<QComboBox>(sheet, u"zoneBox"_s);
    zone->setCurrentIndex(zone->findData(u"Europe/Berlin"_s));
    // Setting the index from code doesn't emit activated, which Qt reserves for a choice by the
    // user, so the signal is sent by hand.
    emit zone->activated(zone->currentIndex());
    title->setText(u"Sunday threads"_s);
    runTask(sheet->save());
    pump(50);
    const auto listed = runTask(RecurringTemplateService::getTemplates(workspaceId));
    ASSERT_EQ(listed.size(), 1);
    const RecurringTemplate stored = listed.first();
    EXPECT_EQ(stored.title, u"Sunday threads"_s);
    EXPECT_EQ(stored.timezone, u"Europe/Berlin"_s);
    EXPECT_EQ(stored.hour, 18);
    EXPECT_EQ(stored.minute, 45);
    EXPECT_EQ(stored.cadenceType, CadenceType::monthly);
    EXPECT_EQ(stored.daysOfWeek, (QList<int>{5, 1})) << "hidden weekdays are still saved";
    // Three ideas from the recipe, one added and one removed leave three.
    EXPECT_EQ(stored.contentSource.ideas.size(), 3);
    // Saving in the editor also makes the page behind it load again, without any call from the
    // test.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->templates().size() == 1; }));
}

TEST_F(CadencesScreen, AnEditTheBackendRefusesKeepsTheEditorOpen)
{
    const RecurringTemplate cadence = saved(u"Keep"_s);
    auto *page = open();
    detached_task::runDetached(page->openEditDialog(page->templates().first(), std::nullopt), u"test"_s);
    auto *sheet = sheetContent<RecurringTemplateEditSheet>(u"cadenceEditSheet"_s);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isEditing());
    EXPECT_EQ(textOf(findByObjectName<QLabel>(sheet, u"editorHeading"_s)), u"Edit Recurring Cadence"_s);
    // Broken only once the editor is open, so the page has loaded its cadence and the save alone
    // fails.
    ApiConfig::setBaseUrlForTesting(unreachableUrl());
    RecurringTemplateService::setRequestTimeoutForTesting(300ms);
    // Becomes null if the sheet is destroyed. It has to be checked before the plain pointer is
    // used again, since closing the editor would leave that one dangling.
    QPointer<RecurringTemplateEditSheet> alive = sheet;
    runTask(sheet->save());
    pump(50);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(sheet->isSaving());
    // The message is looked up from the sheet, which is still open, so the user sees the reason
    // there and keeps the entries.
    ASSERT_NE(currentVSnackBar(sheet), nullptr);
    EXPECT_TRUE(currentVSnackBar(sheet)->message().startsWith(u"Failed to save cadence: "_s));
    Q_UNUSED(cadence);
}

TEST(CadenceEditorFormats, OnlyTheCurrentPlatformsAnswerCountsAndAChangeResetsTheFormat)
{
    // The editor is built without a page, and applyFormats is called by hand in place of loaded
    // answers. This lets the test decide the order in which they arrive.
    RecurringTemplate cadence;
    cadence.id = u"c-1"_s;
    cadence.platform = u"linkedin"_s;
    cadence.format = u"linkedin_carousel"_s;
    RecurringTemplateEditSheet sheet(Workspace(), cadence, std::nullopt);
    EXPECT_EQ(sheet.format(), u"linkedin_carousel"_s);
    sheet.applyFormats(u"linkedin"_s, {{u"linkedin_article"_s, u"Article"_s, u"text"_s}});
    EXPECT_EQ(sheet.format(), u"linkedin_article"_s) << "an unknown format becomes the first loaded one";

    sheet.choosePlatform(u"x"_s);
    // Until an answer for the new platform arrives, the first built-in format stands in, and the
    // formats loaded for the old platform are forgotten.
    EXPECT_EQ(sheet.format(), u"x_post"_s);
    EXPECT_TRUE(sheet.loadedFormats().isEmpty());
    // The earlier platform's late answer is dropped.
    sheet.applyFormats(u"linkedin"_s, {{u"linkedin_video"_s, u"Video"_s, u"video"_s}});
    EXPECT_EQ(sheet.format(), u"x_post"_s);
    EXPECT_TRUE(sheet.loadedFormats().isEmpty());
    // This answer names the current platform, so it counts. It doesn't contain x_post, so the
    // format moves on to its first entry, x_thread.
    sheet.applyFormats(u"x"_s, {{u"x_thread"_s, u"Thread"_s, u"text"_s}});
    EXPECT_EQ(sheet.format(), u"x_thread"_s);
}

TEST_F(CadencesScreen, HistoryShowsRunsAndOpensTheirPost)
{
    const RecurringTemplate cadence = saved(u"Logged"_s);
    auto *page = open();
    const Workspace workspace = page->workspace();
    std::optional<SocialPost> opened;
    // The callback stores the post instead of opening it, so the test can see what the sheet would
    // hand to its caller.
    CadenceHistorySheet::open(page, workspace, cadence, [&](SocialPost post) { opened = post; });
    auto *sheet = sheetContent<CadenceHistorySheet>(u"cadenceHistorySheet"_s);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    EXPECT_NE(findLabel(sheet, u"No execution logs yet"_s), nullptr);

    // A new cadence has no runs in the backend, so the sheet is given two directly: a success with
    // a post and a failure with an error but neither time nor post.
    sheet->showRuns({QJsonObject{{u"status"_s, u"success"_s},
                                 {u"run_at"_s, u"2030-01-05T08:15:00.000Z"_s},
                                 {u"topic_used"_s, u"Bread"_s},
                                 {u"generated_text"_s, u"Fresh loaf"_s},
                                 {u"social_posts"_s, QJsonObject{{u"id"_s, u"p-9"_s}, {u"text"_s, u"Fresh loaf"_s}}}},
                     QJsonObject{{u"status"_s, u"failed"_s}, {u"error_message"_s, u"No account"_s}}});
    const auto cards = findAll<QWidget>(sheet);
    EXPECT_NE(findLabel(sheet, u"SUCCESS"_s), nullptr);
    EXPECT_NE(findLabel(sheet, u"FAILED"_s), nullptr);
    EXPECT_NE(findLabel(sheet, u"Topic: Bread"_s), nullptr);
    EXPECT_NE(findLabel(sheet, u"No account"_s), nullptr);
    EXPECT_NE(findLabel(sheet, u"Jan 5, 2030 · 8:15 AM"_s), nullptr) << "shown as read, in UTC";
    const auto openButtons = findAll<QPushButton>(sheet);
    const auto count = std::count_if(openButtons.begin(), openButtons.end(),
                                     [](QPushButton *b) { return b->objectName() == u"openPost"_s; });
    EXPECT_EQ(count, 1) << "only the run with a post offers it";
    findByObjectName<QPushButton>(sheet, u"openPost"_s)->click();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->id, u"p-9"_s);
    // The run's post names no platform, so it takes the one of the cadence.
    EXPECT_EQ(opened->platform, cadence.platform);
    Q_UNUSED(cards);
}

TEST(CadenceEditorTiming, TheZoneKeepsItsValueUnderTheWheelAndTheTimeButtonAsksThePicker)
{
    // This test uses no fixture, so it installs the wheel policy itself, before the widgets are
    // built.
    wheel_policy::install();
    RecurringTemplate cadence;
    cadence.id = u"c-1"_s;
    cadence.platform = u"linkedin"_s;
    cadence.timezone = u"Europe/London"_s;
    cadence.hour = 9;
    cadence.minute = 0;
    // Scrolled as the sheet that holds it scrolls it.
    QWidget window;
    // The layout hands the scroll area to the window, and setWidget hands the sheet to the scroll
    // area. Both are destroyed with the window at the end of the test, so nothing is deleted by
    // hand.
    auto *layout = new QVBoxLayout(&window);
    auto *holder = new QScrollArea;
    holder->setWidgetResizable(true);
    auto *sheet = new RecurringTemplateEditSheet(Workspace(), cadence, std::nullopt);
    holder->setWidget(sheet);
    layout->addWidget(holder);
    // Kept small so the sheet is taller than the view and the scroll bar has somewhere to go.
    window.resize(480, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *zone = findByObjectName<QComboBox>(sheet, u"zoneBox"_s);
    ASSERT_NE(zone, nullptr);
    QScrollArea *scroll = nullptr;
    // Climbs from the zone box to the nearest scroll area around it, the one that should move when
    // the box leaves the wheel alone.
    for (QWidget *w = zone->parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(zone);
    pump(10);
    const int before = zone->currentIndex();
    // Read after the box was scrolled into view, otherwise that movement would pass for the effect
    // of the wheel.
    const int scrolled = scroll->verticalScrollBar()->value();
    const QPointF at = QPointF(zone->rect().center());
    // An angle of 120 is one notch of a common wheel, and the minus sign turns it down, towards
    // the end of the sheet.
    QWheelEvent wheel(at, zone->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(zone, &wheel);
    EXPECT_EQ(zone->currentIndex(), before);
    EXPECT_NE(scroll->verticalScrollBar()->value(), scrolled);

    // The time button leaves the wheel to the sheet (a real wheel goes on to the parents of a
    // widget that ignores it; a sent one does not, so only the ignoring is seen here).
    auto *time = findByObjectName<QPushButton>(sheet, u"postingTime"_s);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(), u"9:00 AM"_s);
    const QPointF onTime = QPointF(time->rect().center());
    QWheelEvent down(onTime, time->mapToGlobal(onTime), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(time, &down);
    EXPECT_FALSE(down.isAccepted());

    // The picker opens at the posting time; cancelling keeps it, a pick replaces it.
    QTime openedAt;
    // No answer means cancel. The button text and the draft must both stay at 9:00.
    answerTimePicker(sheet, std::nullopt, &openedAt);
    EXPECT_EQ(openedAt, QTime(9, 0));
    EXPECT_EQ(time->text(), u"9:00 AM"_s);
    EXPECT_EQ(sheet->draft().hour, 9);
    EXPECT_EQ(sheet->draft().minute, 0);
    // Five past midnight is the awkward value for a 12-hour clock: it shows as 12:05 AM but is
    // saved as hour 0.
    answerTimePicker(sheet, QTime(0, 5), &openedAt);
    EXPECT_EQ(openedAt, QTime(9, 0));
    EXPECT_EQ(time->text(), u"12:05 AM"_s);
    EXPECT_EQ(sheet->builtCadence().hour, 0);
    EXPECT_EQ(sheet->builtCadence().minute, 5);
    answerTimePicker(sheet, QTime(13, 30), &openedAt);
    // The picker starts from the time picked last, 0:05, not from the 9:00 the cadence was opened
    // with.
    EXPECT_EQ(openedAt, QTime(0, 5));
    EXPECT_EQ(time->text(), u"1:30 PM"_s);
}

// Tab goes from the bar to the cards' controls; the list's scrolling column is no stop of its own.
TEST_F(CadencesScreen, TabStopsOnlyOnControls)
{
    // The theme is shared by the whole process. The guard below clears it whenever the test is
    // left, including on an early return.
    AppTheme::instance().apply(AppTheme::dark());
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    saved(u"Weekly"_s);
    auto *page = open();
    // Compared as joined text, so a failure prints which scroll areas take a tab stop rather than
    // just their number.
    EXPECT_EQ(publishing_tests::scrollAreaTabStops(page).join(u", "_s).toStdString(), "");
    EXPECT_TRUE(publishing_tests::showsKeyboardFocus(findByObjectName(page, u"activeSwitch"_s))) << "the card's switch";
}
