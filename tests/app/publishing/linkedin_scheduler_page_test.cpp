#include "Publishing/linkedin_scheduler_page.h"

#include "app/publishing/publishing_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using publishing_tests::PublishingScreen;
using publishing_tests::openDialog;

namespace {

class LinkedInPublisher : public PublishingScreen {
protected:
    LinkedInSchedulerPage *open(std::optional<SocialPost> post = std::nullopt)
    {
        page = new LinkedInSchedulerPage(workspace(true), std::move(post));
        closed = push(page);
        EXPECT_TRUE(waitUntil([&] { return page->openingFinished() && !page->isBusy() && page->suggestion(); }));
        return page;
    }
    QPushButton *named(const QString &name) { return findByObjectName<QPushButton>(page, name); }
    QString card() { return textOf(findByObjectName(page, u"statusCardText"_s)); }
    void write(const QString &text) { findByObjectName<QPlainTextEdit>(page, u"postField"_s)->setPlainText(text); }

    QPointer<LinkedInSchedulerPage> page;
    std::shared_ptr<publishing_tests::Closed> closed;
};

} // namespace

TEST_F(LinkedInPublisher, ConnectingOpensTheConsentPageAndTheCardChangesOnRefresh)
{
    open();
    EXPECT_EQ(card(), u"LinkedIn is not connected."_s);
    EXPECT_FALSE(named(u"publishNowButton"_s)->isEnabled());
    click(named(u"connectButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && !page->statusText().isEmpty(); }));
    EXPECT_EQ(page->statusText(), u"Complete LinkedIn login in browser, then tap Refresh Status."_s);
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_TRUE(fakes.urlLauncher->launched.first().toString().startsWith(backend.baseUrl()));

    connect(u"linkedin"_s);
    EXPECT_EQ(card(), u"LinkedIn is not connected."_s) << "nothing changes before a refresh";
    click(named(u"refreshStatusButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->isConnected(); }));
    EXPECT_EQ(card(), u"LinkedIn is connected."_s);
    EXPECT_TRUE(isShown(named(u"disconnectButton"_s)));
    EXPECT_FALSE(isShown(named(u"connectButton"_s)));
    EXPECT_TRUE(named(u"publishNowButton"_s)->isEnabled());
}

TEST_F(LinkedInPublisher, PublishingRecordsThePostOnceAndAsksBeforeASecondTime)
{
    connect(u"linkedin"_s);
    open();
    write(u"   "_s);
    click(named(u"publishNowButton"_s));
    pump(10);
    EXPECT_EQ(page->statusText(), u"Write something for your LinkedIn post."_s);

    write(u"Big news"_s);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    page->setImage(png, u"news.PNG"_s);
    click(named(u"publishNowButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->recordId(); }));
    EXPECT_EQ(page->statusText(), u"Posted successfully to LinkedIn."_s);
    auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"published"_s);
    EXPECT_TRUE(saved.first().value(u"published_at"_s).toString().endsWith(u'Z'))
        << saved.first().value(u"published_at"_s).toString().toStdString();

    // A second publish asks first, and then updates the same record.
    click(named(u"publishNowButton"_s));
    ASSERT_TRUE(waitUntil([] { return openDialog(u"confirmDialog"_s) != nullptr; }));
    click(findByObjectName(openDialog(u"confirmDialog"_s), u"dialogConfirm"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->statusText() == u"Posted successfully to LinkedIn."_s; }));
    pump(20);
    EXPECT_EQ(posts().size(), 1);
    EXPECT_FALSE(closed->done) << "publishing leaves the screen open";
}

TEST_F(LinkedInPublisher, SchedulingRefusesAPastTimeAndReportsTheJob)
{
    connect(u"linkedin"_s);
    open();
    write(u"Later"_s);
    page->setScheduleTime(QDateTime::currentDateTime().addSecs(-300));
    click(named(u"schedulePostButton"_s));
    pump(10);
    EXPECT_TRUE(page->statusText().contains(u"future"_s));
    EXPECT_TRUE(posts().isEmpty());

    page->setScheduleTime(QDateTime::currentDateTime().addDays(2));
    click(named(u"schedulePostButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy() && page->recordId(); }));
    EXPECT_TRUE(page->statusText().startsWith(u"Scheduled. Job ID: "_s));
    EXPECT_NE(page->statusText(), u"Scheduled. Job ID: -"_s);
    const auto saved = posts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().value(u"status"_s).toString(), u"scheduled"_s);
    EXPECT_TRUE(saved.first().value(u"scheduled_at"_s).isString());
}

TEST_F(LinkedInPublisher, SaveChangesSendsTheTextAndClosesWithTrue)
{
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                                                     {u"text"_s, u"Before"_s}, {u"status"_s, u"draft"_s}}));
    open(SocialPost::fromJson(posts().first()));
    EXPECT_EQ(textOf(findByObjectName(page, u"postField"_s)), u"Before"_s);
    write(u"After"_s);
    click(named(u"saveChangesButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closed->done; }));
    EXPECT_EQ(closed->value, QVariant(true));
    EXPECT_EQ(posts().first().value(u"text"_s).toString(), u"After"_s);
}
