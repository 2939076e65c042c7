/*
 * Checks the sheet that suggests posting times, from the rule for its custom date to the value a
 * caller gets back. The fixture starts the picker as a coroutine and hands out a shared result, so
 * a test can work the open sheet and then wait for the result to be marked done.
 */
#include "Publishing/smart_schedule_picker.h"

#include "UI/Feedback/v_sheet.h"
#include "app/publishing/publishing_fixture.h"

#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

struct Picked {
    bool done = false;
    std::optional<QDateTime> time;
};

class SmartSchedule : public publishing_tests::PublishingScreen {
protected:
    std::shared_ptr<Picked> pick(const QDateTime &initial)
    {
        auto picked = std::make_shared<Picked>();
        // The lambda captures nothing and takes everything as parameters, because those are kept
        // in the coroutine's frame while captures would vanish with the temporary lambda at the
        // first suspension.
        [](QWidget *context, QDateTime initial, QString workspace, std::shared_ptr<Picked> picked) -> QCoro::Task<> {
            picked->time = co_await SmartSchedulePicker::pickDateTime(context, initial, u"linkedin"_s, workspace);
            picked->done = true;
        }(navigator.get(), initial, workspaceId, picked);
        return picked;
    }
    SmartScheduleSheet *sheet() { return navigator->window()->findChild<SmartScheduleSheet *>(); }
};

} // namespace

TEST(SmartScheduleDates, TheCustomDateStartsOnTheInitialDayOnlyWhenItLiesAhead)
{
    const QDateTime now(QDate(2030, 6, 10), QTime(12, 0));
    EXPECT_EQ(SmartScheduleSheet::customInitialDate(now.addDays(3), now), QDate(2030, 6, 13));
    EXPECT_EQ(SmartScheduleSheet::customInitialDate(now, now), QDate(2030, 6, 11)) << "now itself is not ahead";
    EXPECT_EQ(SmartScheduleSheet::customInitialDate(now.addDays(-5), now), QDate(2030, 6, 11));
}

TEST_F(SmartSchedule, ARowReturnsItsTimeAndMarksTheInitialOneSelected)
{
    // A first pick to learn the suggested times, then one whose initial time is the second slot.
    auto first = pick(QDateTime::currentDateTime().addDays(30));
    ASSERT_TRUE(waitUntil([&] { return sheet() && !sheet()->isLoading(); }));
    const auto suggestions = sheet()->suggestions();
    ASSERT_GE(suggestions.size(), 2);
    EXPECT_LE(suggestions.size(), SmartScheduleSheet::kSuggestionCount);
    click(findByObjectName<QToolButton>(sheet(), u"closeButton"_s));
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_FALSE(first->time) << "closing chooses nothing";
    // The closed sheet must be gone first, or sheet() could find it again in place of the second
    // one.
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));

    // Thirty seconds past the slot still marks its row, so the selection does not need an exact
    // match.
    auto second = pick(suggestions.at(1).dateTime.addSecs(30));
    ASSERT_TRUE(waitUntil([&] { return sheet() && !sheet()->isLoading(); }));
    pump(20);
    QList<QWidget *> rows;
    for (QWidget *row : findAll(sheet()))
        if (row->objectName() == u"suggestionRow"_s && isShown(row))
            rows << row;
    ASSERT_EQ(rows.size(), suggestions.size());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows.at(i)->property("selected").toBool(), i == 1) << i;
    // Clicks a row other than the selected one, so the result must come from the click and not
    // from the initial time.
    click(rows.first());
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_EQ(second->time, suggestions.first().dateTime);
}
