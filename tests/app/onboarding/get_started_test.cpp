#include "Onboarding/get_started_page.h"
#include "UI/Buttons/gradient_button.h"
#include "app/onboarding/onboarding_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace onboarding_tests;

namespace {

class GetStarted : public ::testing::Test {
protected:
    StandInPages standIns{{u"QuickstartPage"_s, u"MainPage"_s}};
    GetStartedPage *page = new GetStartedPage;
    NavigatorHost host{page, QSize(420, 760)};
};

TEST_F(GetStarted, ShowsTheWelcomeAndTheThreeSteps)
{
    for (const QString &text : {u"Your social media\nmanagement, automated"_s, u"Connect your accounts"_s,
                                u"Define your brand once"_s, u"Let automation take over"_s})
        EXPECT_NE(findLabel(page, text), nullptr) << text.toStdString();
    EXPECT_EQ(page->createButton()->label(), u"Create your first post"_s);
    EXPECT_FALSE(page->createButton()->isLoading());
}

TEST_F(GetStarted, CreateOpensTheQuickstart)
{
    page->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return host.navigator.depth() == 2; }));
    EXPECT_EQ(host.topRoute(), u"/QuickstartPage"_s);
    // A second tap within the guard opens nothing more.
    page->createButton()->click();
    // Lets a queued second push run before the depth is read; waiting for depth 2 would prove
    // nothing, as it already holds.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.navigator.depth(), 2);
}

TEST_F(GetStarted, SkipOpensTheShellOnHome)
{
    EXPECT_EQ(page->skipButton()->text(), u"Skip for now — I'll set it up later"_s);
    page->skipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return host.navigator.depth() == 2; }));
    EXPECT_EQ(host.topRoute(), u"/MainPage"_s);
    auto *shell = findWidget<QLabel>(host.navigator.topPage(), [](QLabel *l) { return l->objectName() == u"standIn:MainPage"_s; });
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->property("initialIndex").toInt(), 0);
}

} // namespace
