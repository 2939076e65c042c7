/*
 * Follows a bio through the profile optimizer: typed or generated, applied, confirmed and found
 * again in the history. The page holds one panel per tab, and a panel keeps its own audit, field
 * and options, which the tests read after each task. Applying may open a sheet that waits for the
 * user, so such tasks run detached while the test clicks through the sheet. The clipboard, the
 * launcher and the navigator's sheets show what reached the outside.
 */
#include "../workspace/brand_fixture.h"

#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_field.h"
#include "Workspace/ProfileOptimizer/bio_variant_card.h"
#include "Workspace/ProfileOptimizer/profile_optimizer_page.h"
#include "Workspace/ProfileOptimizer/profile_score_ring.h"
#include "clock.h"
#include "server.h"
#include "support/scripted_server.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

class ProfileOptimizerTest : public brand_testing::BrandScreenTest {
protected:
    // The base class comes first, because creating a workspace needs its backend. The creative
    // timing is static state shared by later tests, which is why TearDown puts it back.
    void SetUp() override
    {
        BrandScreenTest::SetUp();
        ApiService::setCreativeTimingForTesting({}, 50ms);
        workspaceId = createWorkspace(u"Sweet Crumbs"_s, {{u"niche"_s, u"sourdough"_s}});
    }
    // Sheets left open are closed without an answer while the navigator still exists, so tasks
    // waiting on them can end. The base class goes last, as the lines before it still use the
    // navigator and the backend.
    void TearDown() override
    {
        for (VSheet *sheet : navigator->findChildren<VSheet *>())
            sheet->closeWith(std::nullopt);
        ApiService::setCreativeTimingForTesting({}, {});
        backend.server().clock().reset();
        BrandScreenTest::TearDown();
    }
    // The panel is asked for after its tab has been selected; elsewhere the tests allow for a
    // panel that does not exist yet.
    PlatformPanel *open(int tab = 0)
    {
        page = push(new ProfileOptimizerPage(fetch(workspaceId)));
        page->selectTab(tab);
        PlatformPanel *panel = page->panel(tab);
        EXPECT_TRUE(waitUntil([panel] { return !panel->isLoading(); }));
        pump(30);
        return panel;
    }
    bool snackReads(const QString &text) { return waitUntil([&] { return snackText(page) == text; }); }

    QString workspaceId;
    ProfileOptimizerPage *page = nullptr;
};

} // namespace

TEST(ProfileScoreRing, PaintsTheTrackAloneAtZeroAndTheArcAbove)
{
    // Counts the pixels of the arc, drawn in red over a blue track. The two thresholds leave out
    // the track and the mixed pixels along the edges. The painter is ended before the image is
    // read, so the drawing is complete.
    const auto painted = [](qreal progress) {
        QImage image(116, 116, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        ProfileScoreRing::paintRing(p, 116, progress, Qt::red, Qt::blue);
        p.end();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += qRed(image.pixel(x, y)) > 128 && qBlue(image.pixel(x, y)) < 100 ? 1 : 0;
        return red;
    };
    EXPECT_EQ(painted(0), 0);
    const int quarter = painted(0.25);
    EXPECT_GT(quarter, 0);
    // A full ring covers about four times the pixels of a quarter. Asking for more than three
    // times leaves room for blurred edges and arc ends.
    EXPECT_GT(painted(1.0), 3 * quarter);
    EXPECT_EQ(ProfileScoreRing::clamped(130), 100);
    EXPECT_EQ(ProfileScoreRing::clamped(-5), 0);
}

TEST_F(ProfileOptimizerTest, TheRingRunsUpToTheClampedScore)
{
    // 130 is beyond the range, so the count has to stop at 100 and not run on to the number it was
    // given.
    ProfileScoreRing ring(130, 116, u"First look"_s);
    ring.show();
    EXPECT_TRUE(ring.isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !ring.isAnimating(); }));
    EXPECT_EQ(ring.shownValue(), 100);
    EXPECT_EQ(ProfileScoreRing::colorFor(-5), AppThemeContext::colors().error);
    EXPECT_EQ(ProfileScoreRing::colorFor(79), AppThemeContext::colors().warning);
}

TEST_F(ProfileOptimizerTest, TypedBiosAreScoredAndReAuditReadsTheStoredOne)
{
    PlatformPanel *panel = open(1);
    EXPECT_EQ(panel->readAudit().charLimit, 150);
    EXPECT_EQ(panel->readAudit().score, 0);
    EXPECT_TRUE(waitShown<QLabel>(panel, u"profileVerdict"_s));
    EXPECT_EQ(shown<QLabel>(panel, u"profileVerdict"_s)->text(), u"This profile is losing visitors"_s);

    panel->bioField()->setText(u"Sourdough classes every week. Follow for bakes."_s);
    runTask(panel->saveManual());
    // The new score belongs to the saved text, so saving must also bring in a fresh audit: 0
    // before, 100 now.
    EXPECT_EQ(panel->readAudit().score, 100);
    EXPECT_EQ(panel->bioField()->text(), u"Sourdough classes every week. Follow for bakes."_s);
    EXPECT_TRUE(showsText(panel, u"profileVerdict"_s, u"Strong first impression"_s));

    // The field holds no more than the platform allows.
    panel->bioField()->setText(QString(160, u'a'));
    EXPECT_EQ(panel->bioField()->text().size(), 150);

    // Loading again drops the 150 unsaved letters and brings back the stored bio.
    runTask(panel->load());
    EXPECT_EQ(panel->bioField()->text(), u"Sourdough classes every week. Follow for bakes."_s);

    // Another tab has a panel of its own; coming back keeps this one without a new load.
    page->selectTab(2);
    ASSERT_TRUE(waitUntil([&] { return page->panel(2) && !page->panel(2)->isLoading(); }));
    page->selectTab(1);
    EXPECT_EQ(page->panel(1), panel);
    // Checked without waiting, since a new load started by the tab change would still be running
    // here.
    EXPECT_FALSE(panel->isLoading());
}

TEST_F(ProfileOptimizerTest, OptionsGoThroughCopyAndConfirmAndComeBackFromTheHistory)
{
    PlatformPanel *panel = open(0);
    // The job's stages pass as the server's clock moves on.
    QTimer clock;
    // Fires while runTask handles events, moving the server's clock 10 seconds every 30
    // milliseconds. Without it the job would not get past its stages and generate would not
    // return.
    QObject::connect(&clock, &QTimer::timeout, [this] { backend.server().clock().advance(10s); });
    clock.start(30);
    runTask(panel->generate());
    clock.stop();
    ASSERT_EQ(panel->options().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return findAll<BioVariantCard>(panel).size() >= 3; }));
    for (auto *button : findAll<QPushButton>(panel))
        if (button->objectName() == u"bioApply"_s && isShown(button))
            EXPECT_EQ(button->property("label").toString(), u"Copy & apply"_s);

    // Kept as a copy, so it can still be compared after the panel has changed its options or its
    // audit.
    const QJsonObject option = panel->options()[1];
    // apply does not finish until the sheet is answered. Running it with runTask would block the
    // test before it could click anything.
    detached_task::runDetached(panel->apply(option), u"test"_s);
    auto *sheet = waitShown(navigator, u"manualApplySheet"_s);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(QApplication::clipboard()->text(), option.value(u"text"_s).toString());
    EXPECT_EQ(findByObjectName<QLabel>(sheet, u"manualApplyMessage"_s)->text(),
              u"LinkedIn does not allow apps to edit this field, so paste it in and confirm below."_s);
    // The editor link opens in the browser and the sheet stays.
    findByObjectName<QPushButton>(sheet, u"openProfileEditor"_s)->click();
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched[0].scheme(), u"https"_s);
    findByObjectName<QPushButton>(sheet, u"confirmPasted"_s)->click();
    // The audit takes over the new bio after the confirmation, while the clipboard already held it
    // when the sheet opened.
    ASSERT_TRUE(waitUntil([&] { return panel->readAudit().bio == option.value(u"text"_s).toString(); }));
    EXPECT_EQ(panel->bioField()->text(), option.value(u"text"_s).toString());

    // The history marks the applied option and applies another one again.
    detached_task::runDetached(panel->openHistory(), u"test"_s);
    auto *history = waitShown(navigator, u"bioHistorySheet"_s);
    ASSERT_TRUE(history);
    int appliedMarks = 0;
    for (auto *label : findAll<QLabel>(history))
        appliedMarks += label->objectName() == u"bioHistoryApplied"_s ? 1 : 0;
    EXPECT_EQ(appliedMarks, 1);
    findByObjectName<QPushButton>(history, u"useBioAgain"_s)->click();
    auto *again = waitShown(navigator, u"manualApplySheet"_s);
    ASSERT_TRUE(again);
    // Swiping the sheet away sends no confirmation.
    VSheet::of(again)->closeWith(std::nullopt);
    // Nothing is expected to happen, so there is no state to wait for. The pause gives a wrongly
    // sent confirmation time to change the audit.
    pump(300);
    EXPECT_EQ(panel->readAudit().bio, option.value(u"text"_s).toString());
}

TEST_F(ProfileOptimizerTest, AnEditorLinkThatIsNoWebPageStaysClosed)
{
    ScriptedServer scripted;
    ApiConfig::setBaseUrlForTesting(scripted.baseUrl());
    const QString base = u"/profile/w-1/instagram"_s;
    scripted.answer("GET", base + u"/audit"_s, ScriptedAnswer::json(200, R"({"score": 40, "checks": [
        {"status": "fail", "label": "Has a bio", "why": "Empty", "fix": "Write one"}]})"));
    scripted.answer("POST", base + u"/apply"_s,
                    ScriptedAnswer::json(200, R"({"applied": true, "message": "", "edit_url": "file:///etc/passwd"})"));
    // Filled in by hand with no more than the id, which has to match the w-1 in the scripted
    // paths.
    Workspace workspace;
    workspace.id = u"w-1"_s;
    page = push(new ProfileOptimizerPage(workspace));
    page->selectTab(1);
    PlatformPanel *panel = page->panel(1);
    ASSERT_TRUE(waitUntil([panel] { return !panel->isLoading(); }));
    EXPECT_TRUE(waitShown<QLabel>(panel, u"checkFix"_s));
    // Applied without an audit object is no applied bio: the manual road opens.
    detached_task::runDetached(panel->apply(QJsonObject{{u"text"_s, u"New bio"_s}}), u"test"_s);
    auto *sheet = waitShown(navigator, u"manualApplySheet"_s);
    ASSERT_TRUE(sheet);
    findByObjectName<QPushButton>(sheet, u"openProfileEditor"_s)->click();
    // The message shows in the sheet itself, and the launcher must not have been called at all for
    // a file link.
    EXPECT_TRUE(waitUntil([&] { return snackText(sheet) == u"Could not open link"_s; }));
    EXPECT_TRUE(facilities.urlLauncher->launched.isEmpty());
    // The base URL is shared by the whole process and this server ends with the test, so the
    // address goes back to the fixture's backend before TearDown runs.
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
}
