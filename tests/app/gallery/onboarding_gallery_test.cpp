/*
 * Renders the onboarding screens to gallery pictures: the introduction and its heroes, the
 * get-started and quickstart pages, and the feature tour with its demo scenes. Animations are
 * frozen at one clock value and the logo video is pointed at a missing file, so pictures do not
 * depend on timing or on video playback. The fixture also moves the preferences to a temporary
 * directory. Pages are driven by calling their handlers directly inside the builders.
 */
#include "Onboarding/feature_onboarding_guide.h"
#include "Onboarding/feature_tour_demos.h"
#include "Onboarding/get_started_page.h"
#include "Onboarding/introduction_heroes.h"
#include "Onboarding/quickstart_page.h"
#include "Onboarding/vantrel_onboarding_page.h"
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "support/gallery.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class OnboardingGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Preferences are redirected before they are cleared; the other way round, clearing would
        // hit whatever store was open until then.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        // Pictures mid-motion rather than at the first frame.
        AnimatedCanvas::setFrozenClockForTesting(1.3);
        LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    }
    void TearDown() override
    {
        // Undoes the frozen 1.3 from SetUp, since the clock setting is static and would hold still
        // the animations of later suites.
        AnimatedCanvas::setFrozenClockForTesting(-1);
        LogoRevealVideoHero::setVideoPathForTesting({});
    }
    QTemporaryDir dir;
};

// The with calls give back adjusted options, so withHeight(520) further down leaves the 760 stored
// here unchanged.
const auto kOnboardingScreen = gallery::Options{}.withFullPage(true).withHeight(760);

// A dark box like the tour's demo frame around one scene.
QWidget *framed(QWidget *scene)
{
    auto *box = new QWidget;
    box->setStyleSheet(u"background: #05050D; border-radius: 16px;"_s);
    auto *layout = new QVBoxLayout(box);
    // Without margins the scene fills the whole frame, as the fixed height below is the full
    // height of a demo frame.
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the scene to the layout makes the box its parent, so deleting the box deletes the
    // scene too.
    layout->addWidget(scene);
    box->setFixedHeight(FeatureDemoScene::kFrameHeight);
    return box;
}

} // namespace

TEST_F(OnboardingGallery, Introduction)
{
    // Indexes count from 0 but picture names from 1, so index 4 is written as
    // onboarding-intro-page5.
    for (const int index : {0, 1, 4}) {
        gallery::expectWritten(gallery::render(QStringLiteral("onboarding-intro-page%1").arg(index + 1), [index] {
            auto *page = new VantrelOnboardingPage;
            page->_onPageChanged(index);
            return page;
        }, kOnboardingScreen));
    }
}

TEST_F(OnboardingGallery, IntroductionHeroes)
{
    gallery::expectWritten(gallery::render(u"onboarding-hero-video-loading"_s, [] {
        auto *box = new QWidget;
        box->setStyleSheet(u"background: #05050D;"_s);
        auto *layout = new QVBoxLayout(box);
        auto *hero = new LogoRevealVideoHero(true, false);
        layout->addWidget(hero);
        return box;
    }, gallery::Options{}.withHeight(320)));
    gallery::expectWritten(gallery::render(u"onboarding-hero-video-fallback"_s, [] {
        auto *box = new QWidget;
        box->setStyleSheet(u"background: #05050D;"_s);
        auto *layout = new QVBoxLayout(box);
        auto *hero = new LogoRevealVideoHero(true, true);
        // The path set in SetUp leads to no file, so the video cannot start and the fallback is
        // shown. The loading picture above leaves this call out.
        hero->_initVideo();
        layout->addWidget(hero);
        return box;
    }, gallery::Options{}.withHeight(360)));
    gallery::expectWritten(gallery::render(u"onboarding-hero-orbs"_s, [] {
        auto *box = new QWidget;
        box->setStyleSheet(u"background: #05050D;"_s);
        auto *layout = new QHBoxLayout(box);
        const auto &pages = VantrelOnboardingPage::pages();
        // Starts at 1 to leave out the first page. Odd positions get size 220 and even ones 190,
        // so the orbs alternate between large and small.
        for (int i = 1; i < pages.size(); ++i)
            layout->addWidget(new IconOrb(pages[i], false, i % 2 ? 220 : 190));
        return box;
    }, gallery::Options{}.withHeight(280).withNarrowWidth(900)));
}

TEST_F(OnboardingGallery, GetStartedPage)
{
    gallery::expectWritten(gallery::render(u"onboarding-get-started"_s, [] { return new GetStartedPage; }, kOnboardingScreen));
    // The same page at 520 instead of 760 high shows how its content copes with a short window.
    gallery::expectWritten(gallery::render(u"onboarding-get-started-short"_s, [] { return new GetStartedPage; },
                                  kOnboardingScreen.withHeight(520)));
}

TEST_F(OnboardingGallery, QuickstartPage)
{
    gallery::expectWritten(gallery::render(u"onboarding-quickstart"_s, [] { return new QuickstartPage; }, kOnboardingScreen));
    gallery::expectWritten(gallery::render(u"onboarding-quickstart-error"_s, [] {
        auto *page = new QuickstartPage;
        runTask(page->_createWorkspaceAndContinue());   // an empty brand name: nothing is sent
        return page;
    }, kOnboardingScreen));
}

TEST_F(OnboardingGallery, FeatureTour)
{
    for (const int index : {0, 4, 8}) {
        gallery::expectWritten(gallery::render(QStringLiteral("onboarding-tour-step%1").arg(index + 1), [index] {
            auto *box = new QWidget;
            box->setStyleSheet(u"background: rgba(0,0,0,0.82);"_s);
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(16, 20, 16, 20);
            auto *guide = new FeatureOnboardingGuide;
            guide->goToPage(index);
            guide->setMaximumWidth(FeatureOnboardingGuide::kMaxWidth);
            layout->addWidget(guide, 0, Qt::AlignHCenter);
            // With the side margins of 16 the box needs at least 358 + 32 = 390 pixels, while the
            // maximum above stops the guide from stretching on a wide box.
            guide->setMinimumWidth(358);
            return box;
        }, kOnboardingScreen.withHeight(800)));
    }
}

TEST_F(OnboardingGallery, FeatureTourDemoScenes)
{
    const QStringList names{u"creation-hub"_s, u"video-studio"_s, u"captions"_s, u"teleprompter"_s, u"dubbing"_s,
                            u"hooks"_s, u"publisher"_s, u"workspaces"_s, u"calendar"_s};
    const auto builders = feature_tour_demos::builders();
    // The loop pairs names and builders by index, so a differing count has to end the test before
    // it reads past the shorter list. The order must match as well, or a scene is written under
    // another scene's name.
    ASSERT_EQ(builders.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        gallery::expectWritten(gallery::render(QString(u"onboarding-demo-"_s + names[i]), [&, i] { return framed(builders[i]()); },
                                      gallery::Options{}.withWideWidth(580).withHeight(228)));
    }
}
