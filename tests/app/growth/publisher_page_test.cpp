/*
 * Tests how the publisher page gathers platforms, a time and a caption, and how it sends them and
 * reports the result. Toggles and time picks are driven by direct calls, and refusals are read
 * from the snack bar. Scheduling goes to a scripted backend whose answers are used in order, so an
 * attempt refused for missing input must send nothing. After a confirmation or a failure the form
 * keeps its content, and the later attempts rely on that.
 */
#include "../media/media_fixture.h"
#include "Growth/publisher_page.h"
#include "Routes/page_registry.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class PublisherPageTest : public media_testing::MediaTest {
protected:
    QString snackText() const
    {
        auto *bar = currentVSnackBar(window);
        return bar ? bar->message() : QString();
    }
    // Bodies come back in the order sent. One that is not a JSON object still takes its place as
    // an empty object, so positions match the schedule requests.
    QList<QJsonObject> sentBodies() const
    {
        QList<QJsonObject> bodies;
        for (const auto &request : scripted->requests()) {
            if (request.path == u"/publisher/schedule"_s)
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
};

TEST_F(PublisherPageTest, TheOnlySelectedPlatformStaysAndNewOnesJoinAtTheEnd)
{
    useScriptedBackend();
    auto *page = show(new PublisherPage());
    EXPECT_EQ(page->selectedPlatforms(), (QStringList{u"instagram"_s, u"tiktok"_s}));
    // Removing Instagram leaves TikTok alone, so the second toggle is refused and the list stays
    // as it is. Instagram later returns behind X because the order is that of selection.
    page->_togglePlatform(u"instagram"_s);
    page->_togglePlatform(u"tiktok"_s);
    EXPECT_EQ(page->selectedPlatforms(), QStringList{u"tiktok"_s});
    EXPECT_EQ(snackText(), u"At least one platform must be selected."_s);
    page->_togglePlatform(u"x"_s);
    page->_togglePlatform(u"instagram"_s);
    EXPECT_EQ(page->selectedPlatforms(), (QStringList{u"tiktok"_s, u"x"_s, u"instagram"_s}));
    pump();
    QStringList shownCounts;
    // Several badges may bear this name, so only visible ones are collected. The comparison then
    // demands exactly one, showing the current count.
    for (auto *badge : page->findChildren<TintBadge *>(u"selectedCount"_s)) {
        if (badge->isVisible())
            shownCounts.append(badge->text());
    }
    EXPECT_EQ(shownCounts, QStringList{u"3 selected"_s});
}

TEST_F(PublisherPageTest, TimesFollowThePresetsAndACustomPickNeedsTwoMinutesLead)
{
    useScriptedBackend();
    const QDateTime before = QDateTime::currentDateTime();
    auto *page = show(new PublisherPage());
    // The tolerance of five seconds allows for the time spent building the page.
    EXPECT_NEAR(before.secsTo(page->scheduledTime()), 2 * 3600, 5) << "two hours ahead when the screen opens";
    page->_setTomorrowTime(18);
    EXPECT_EQ(page->scheduledTime(), QDateTime(QDateTime::currentDateTime().addSecs(24 * 3600).date(), QTime(18, 0)));
    // The opening moment is passed in, so the lead check can be tested with fixed times,
    // independent of the real clock.
    const QDateTime opened(QDate(2031, 5, 4), QTime(10, 0, 30));
    const QDateTime kept = page->scheduledTime();
    // From 10:00:30 to 10:02:00 is only 90 seconds, short of the 120 needed, so the earlier choice
    // must survive.
    page->_takeCustomTime(QDateTime(opened.date(), QTime(10, 2)), opened);
    EXPECT_EQ(page->scheduledTime(), kept);
    EXPECT_EQ(snackText(), u"Scheduled time must be at least 2 minutes in the future."_s);
    // The pick loses its seconds: 10:03:45 becomes 10:03:00, which is still 150 seconds after
    // opening and so is accepted.
    page->_takeCustomTime(QDateTime(opened.date(), QTime(10, 3, 45)), opened);
    EXPECT_EQ(page->scheduledTime(), QDateTime(opened.date(), QTime(10, 3, 0)));
    EXPECT_TRUE(PublisherPage::utcText(QDateTime(QDate(2031, 5, 4), QTime(10, 3), QTimeZone::utc()))
                == u"2031-05-04T10:03:00.000Z"_s);
}

TEST_F(PublisherPageTest, SchedulingSendsTheSampleAndConfirmsThenFailuresKeepTheForm)
{
    useScriptedBackend();
    // The empty caption below must not use up an answer. If it did, the first real attempt would
    // no longer get job-42.
    scripted->answerInTurn("POST", u"/publisher/schedule"_s,
                           {ScriptedAnswer::json(200, R"({"job_id":"job-42"})"),
                            ScriptedAnswer::json(201, R"({"job_id":"job-43"})"),
                            ScriptedAnswer::json(422, R"({"detail":"Create or choose a workspace to schedule posts in."})")});
    auto *page = show(new PublisherPage());
    page->_schedulePost();
    EXPECT_EQ(snackText(), u"Please enter the post caption or content."_s);
    page->_loadSamplePost();
    // A blank media field has to give an empty list, not a list holding one blank link.
    findByObjectName<QLineEdit>(page, u"mediaField"_s)->setText(u"   "_s);
    page->_schedulePost();
    // The flag is already set when the call returns, so the wait that follows cannot end before
    // the request has begun.
    EXPECT_TRUE(page->isScheduling());
    ASSERT_TRUE(waitUntil([&] { return !page->isScheduling(); }));
    ASSERT_TRUE(page->isScheduled());
    EXPECT_EQ(page->jobId(), u"job-42"_s);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"jobIdText"_s)->text(), u"Job ID: job-42"_s);
    // value(0) gives an empty object if nothing was sent, so the checks fail without reading past
    // the list.
    const QJsonObject body = sentBodies().value(0);
    EXPECT_EQ(body.value(u"platforms"_s).toArray(), (QJsonArray{u"instagram"_s, u"tiktok"_s, u"linkedin"_s}));
    EXPECT_EQ(body.value(u"media_urls"_s).toArray(), QJsonArray());
    EXPECT_EQ(body.value(u"content"_s).toString(), PublisherPage::samplePost());
    // Three checks pin the format together: it parses, it ends in Z for UTC, and it has 24
    // characters, as in "2031-05-04T10:03:00.000Z".
    EXPECT_TRUE(QDateTime::fromString(body.value(u"scheduled_time"_s).toString(), Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(body.value(u"scheduled_time"_s).toString().endsWith(u"Z"_s));
    EXPECT_EQ(body.value(u"scheduled_time"_s).toString().size(), 24) << "with milliseconds";
    // Compared with the registry and not with a fixed value, so the test holds whether or not the
    // calendar page is registered.
    EXPECT_EQ(findByObjectName<QPushButton>(page, u"viewCalendarButton"_s)->isEnabled(),
              pages::has(u"ContentCalendarPage"_s))
        << "the calendar is offered when it is built";

    findByObjectName<QPushButton>(page, u"scheduleAnotherButton"_s)->click();
    EXPECT_FALSE(page->isScheduled());
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->toPlainText(), PublisherPage::samplePost());
    // A 201 counts as a failure here even though it carries a job id. The 422 shows the server's
    // own detail in place of the general wording.
    const struct {
        const char *answer;
        QString error;
    } failures[] = {{"201", u"Failed to schedule post (HTTP 201). Please try again."_s},
                    {"422 with detail", u"Create or choose a workspace to schedule posts in."_s}};
    for (const auto &f : failures) {
        // Nothing is filled in between the attempts, so each one depends on the form having kept
        // the sample caption.
        page->_schedulePost();
        ASSERT_TRUE(waitUntil([&] { return !page->isScheduling(); })) << f.answer;
        EXPECT_FALSE(page->isScheduled()) << f.answer;
        EXPECT_EQ(page->errorDetail(), f.error) << f.answer;
    }
    EXPECT_TRUE(findByObjectName<QWidget>(page, u"resetButton"_s)->isVisible());
}

} // namespace
