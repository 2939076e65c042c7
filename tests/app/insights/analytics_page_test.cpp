/*
 * Runs the analytics page inside a navigator against the test backend, from an empty workspace to
 * one with published posts, a post-mortem and learned rules. Data is put in through ApiService and
 * not through the page, so it appears only when the page loads or refreshes. After a change the
 * tests look at the page and, where the change should last, ask the backend again. The last test
 * does the same with a role that may not change anything and expects the rules as they were.
 */
#include "../workspace/brand_fixture.h"

#include "Workspace/Analytics/analytics_page.h"

#include <QCheckBox>
#include <QDateTime>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class AnalyticsPageTest : public brand_testing::BrandScreenTest {
protected:
    // Waits for the load and then gives the widgets a moment to follow. EXPECT is used because
    // gtest's ASSERT macros cannot return from a function that has a result.
    AnalyticsPage *open(const QString &id)
    {
        page = push(new AnalyticsPage(fetch(id)));
        EXPECT_TRUE(waitUntil([this] { return !page->isLoading(); }));
        pump(50);
        return page;
    }
    void seedPublished(const QString &workspaceId, int count)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < count; ++i) {
            // Even posts are questions with 200 likes, odd ones statements with 5, so the contrast
            // is there from two posts on. Impressions grow by 1000 a post, which makes 1000 + 2000
            // + 3000 + 4000 = 10000 for four. Each post is a day older than the one before it.
            const QJsonObject post{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                                   // Questions draw far more: the post-mortem learns a hook rule.
                                   {u"text"_s, i % 2 ? u"Post %1: 3 lessons from shipping"_s.arg(i)
                                                     : u"Why did launch %1 fail?"_s.arg(i)},
                                   {u"status"_s, u"published"_s},
                                   {u"published_at"_s, now.addDays(-i - 1).toString(Qt::ISODateWithMs)},
                                   {u"impressions"_s, 1000 * (i + 1)}, {u"likes"_s, i % 2 ? 5 : 200},
                                   {u"comments"_s, 2 * i}, {u"shares"_s, i}};
            runTask(ApiService::createSocialPost(post));
        }
    }
    QLabel *label(const QString &name) { return waitShown<QLabel>(page, name); }

    // Set by open(), which has to run before label() or any direct use.
    AnalyticsPage *page = nullptr;
};

} // namespace

TEST_F(AnalyticsPageTest, ANewWorkspaceShowsTheEmptyStates)
{
    open(createWorkspace(u"Fresh"_s));
    EXPECT_TRUE(shown(page, u"noPostsCard"_s));
    EXPECT_TRUE(shown(page, u"linkedInMissingBanner"_s));
    EXPECT_FALSE(shown(page, u"statImpressions"_s));
    EXPECT_FALSE(shown(page, u"engagementBreakdown"_s));
    EXPECT_TRUE(shown(page, u"noPostAnalyticsCard"_s));
    EXPECT_EQ(label(u"rulesActiveBadge"_s)->text(), u"LEARNING LOOP"_s);
    EXPECT_EQ(label(u"postMortemBasis"_s)->text(), u"Minimum 3 published posts recommended"_s);
    EXPECT_EQ(label(u"totalReach"_s)->text(), u"0"_s);
    // Too few posts: the backend's own message shows under the header.
    findButton(page, u"Run AI Post-Mortem"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return shown(page, u"postMortemNoticeText"_s) != nullptr; }));
    EXPECT_TRUE(label(u"postMortemNoticeText"_s)->text().startsWith(u"Publish at least 3 posts"_s));
    // A refused run must leave no report behind, not even an empty one.
    EXPECT_FALSE(page->postMortem());
}

TEST_F(AnalyticsPageTest, PublishedPostsFeedTheFiguresThePostMortemAndItsRules)
{
    const QString id = createWorkspace(u"Busy"_s, {{u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}}});
    open(id);
    EXPECT_TRUE(shown(page, u"noPublishedCard"_s));
    seedPublished(id, 4);
    // The posts were stored behind the page's back after it had loaded, so it needs this refresh
    // to see them.
    runTask(page->refresh());
    pump(50);
    EXPECT_EQ(page->figures().count(u"published"_s), 4);
    // The same 10000 impressions appear twice, shortened in the total reach and in full on the
    // card.
    EXPECT_EQ(label(u"totalReach"_s)->text(), u"10.0K"_s);
    EXPECT_EQ(label(u"statImpressionsValue"_s)->text(), u"10000"_s);
    EXPECT_TRUE(shown(page, u"engagementBreakdown"_s));
    EXPECT_TRUE(shown(page, u"statusDonut"_s));
    EXPECT_TRUE(waitUntil([&] { return findLabel(page, u"Your 4 most recent published posts."_s) != nullptr; }));

    runTask(page->runPostMortem());
    ASSERT_TRUE(page->postMortem());
    ASSERT_FALSE(page->learnedRules().isEmpty());
    EXPECT_TRUE(snackText(page).startsWith(u"AI Post-Mortem finished! "_s));
    EXPECT_TRUE(findButton(page, u"Re-Run Post-Mortem"_s));
    // How many rules come out is up to the backend, so later checks are relative to this number.
    const int rules = int(page->learnedRules().size());
    EXPECT_EQ(label(u"rulesActiveBadge"_s)->text(), u"%1 RULES ACTIVE"_s.arg(rules));

    // Switching a rule off strikes it through at once and reaches the backend.
    const LearnedRule first = page->learnedRules().first();
    runTask(page->toggleRule(first, false));
    pump(50);
    EXPECT_FALSE(page->learnedRules().first().isActive);
    // The label is looked up anew in each round and may be null for a moment, since the list can
    // be redrawn after the change.
    EXPECT_TRUE(waitUntil([&] {
        auto *struck = shown<QLabel>(page, u"ruleText"_s);
        return struck && struck->font().strikeOut();
    }));
    const auto latest = runTask(ApiService::getLatestPostMortem(id));
    EXPECT_EQ(latest.value(u"learned_rules"_s).toArray().first().toObject().value(u"is_active"_s), QJsonValue(false));

    runTask(page->deleteRule(first));
    EXPECT_EQ(page->learnedRules().size(), rules - 1);
    EXPECT_EQ(runTask(ApiService::getLatestPostMortem(id)).value(u"learned_rules"_s).toArray().size(), rules - 1);
}

// At a narrow window everything stays inside it: no card, badge or button reaches past the edge.
TEST_F(AnalyticsPageTest, ANarrowWindowHoldsTheWholePage)
{
    const QString id = createWorkspace(u"Narrow"_s, {{u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}}});
    seedPublished(id, 4);
    // The report is made before the page opens, so the page has to find it by itself while loading
    // and shows its fullest layout.
    runTask(ApiService::runPostMortem(id));
    open(id);
    ASSERT_TRUE(waitUntil([&] { return page->postMortem().has_value(); }));
    for (const int width : {1440, 700, 420}) {
        navigator->resize(width, 900);
        pump(50);
        QWidget *content = waitShown<QWidget>(page, u"analyticsContent"_s);
        ASSERT_NE(content, nullptr);
        // The edge goes through global coordinates because the content does not sit directly at
        // the page's origin. A point at x = width lies just past the last pixel, so being equal to
        // the page's width still fits.
        const int right = page->mapFromGlobal(content->mapToGlobal(QPoint(content->width(), 0))).x();
        EXPECT_LE(right, page->width()) << width;
        for (QWidget *w : content->findChildren<QWidget *>()) {
            // Hidden widgets may keep a geometry from an earlier, wider layout and would raise
            // false alarms.
            if (!isShown(w))
                continue;
            const int edge = page->mapFromGlobal(w->mapToGlobal(QPoint(w->width(), 0))).x();
            EXPECT_LE(edge, page->width()) << width << " " << w->objectName().toStdString() << " "
                                           << w->metaObject()->className();
        }
    }
}

TEST_F(AnalyticsPageTest, RefusedChangesPutTheRulesBack)
{
    const QString id = createWorkspace(u"Shared"_s);
    seedPublished(id, 4);
    runTask(ApiService::runPostMortem(id));
    // A reader sees the rules but may change none of them.
    joinAsMember(id, u"read"_s);
    open(id);
    ASSERT_TRUE(waitUntil([&] { return !page->learnedRules().isEmpty(); }));
    // The posts and the report were made before the role dropped to reader. The rule is copied,
    // since the list may be replaced when a change is undone.
    const LearnedRule rule = page->learnedRules().first();
    const qsizetype count = page->learnedRules().size();
    runTask(page->toggleRule(rule, false));
    EXPECT_TRUE(page->learnedRules().first().isActive);
    runTask(page->deleteRule(rule));
    // Waited for, unlike the toggle above, so the list may come back a little after the task has
    // ended.
    EXPECT_TRUE(waitUntil([&] { return page->learnedRules().size() == count; }));
    // Not connected in the workspace, and no account on the backend: the sync is refused.
    runTask(page->syncLinkedIn());
    // A refusal must also end the syncing state, or the page would look busy for good.
    EXPECT_FALSE(page->isSyncing());
}
