#include "../media/media_fixture.h"
#include "Onboarding/feature_onboarding_guide.h"
#include "Routes/page_registry.h"
#include "Theme/app_theme.h"
#include "UI/Layout/page_navigator.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Pages that keep colours of the dark theme after the switch to light (a surface, a text, an
// icon). The list only shrinks: a page whose colours all come from the theme leaves it, and one
// listed that passes fails.
const std::set<QString> kThemeSwitchExceptions = {
};

// Pages that move by themselves while shown (a progress animation, slides that turn on a
// timer): their two pictures differ whatever the theme, so they are not compared.
const std::set<QString> kThemeSwitchMoving = {
    u"BuildingVideoPage"_s,
    u"VantrelOnboardingPage"_s,
};

// Pages that show their content only once the backend answers: without these answers they would
// be compared on their error view alone.
const std::map<QString, std::vector<std::pair<QString, QByteArray>>> kThemeSwitchAnswers = {
    {u"SkillsPage"_s,
     {{u"/workspaces/ws-1/skills"_s,
       R"({"skills":[{"id":"s1","name":"House Style","category":"Writing","description":"How we write."}]})"}}},
};

// A pixel's lightness, 0 for black to 1 for white.
qreal themeSwitchLightness(const QColor &c)
{
    return (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF()) * c.alphaF() + (1 - c.alphaF());
}

QString themeSwitchWidgetPath(const QWidget *widget, const QWidget *page)
{
    QStringList path;
    for (const QWidget *w = widget; w && w != page->parentWidget(); w = w->parentWidget())
        path.prepend(QString::fromLatin1(w->metaObject()->className())
                     + (w->objectName().isEmpty() ? QString() : u'#' + w->objectName()));
    return path.join(u" > "_s);
}

class ThemeSwitch : public media_testing::MediaTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        StudioErgonomicsService::instance().setReducedMotion(true);   // nothing moves between the pictures
        useScriptedBackend();
        // The shell offers its tour on the first picture only, and the tour keeps its own dark look.
        FeatureOnboardingService::markGuideCompleted();
    }
};

// The page in a navigator, as the shell holds it, shown; nullptr when it takes arguments of its own.
PageNavigator *themeSwitchShown(const QString &name)
{
    QWidget *page = nullptr;
    try {
        page = pages::create(name, pages::PageArgs{.workspaceId = u"ws-1"_s});
    } catch (...) {
    }
    if (!page)
        return nullptr;
    auto *navigator = new PageNavigator;
    navigator->setRootPage(page);
    showAndWait(navigator, QSize(1100, 800));
    return navigator;
}

// Built under the dark theme and switched to light, a page looks as the same page built under
// light: no part of it keeps a dark surface or the light text of the dark theme.
TEST_P(ThemeSwitch, APageBuiltDarkLooksAsBuiltLightAfterTheSwitch)
{
    const QString name = QString::fromStdString(GetParam());
    if (kThemeSwitchMoving.contains(name))
        GTEST_SKIP() << qPrintable(name) << " moves by itself while shown";
    if (const auto answers = kThemeSwitchAnswers.find(name); answers != kThemeSwitchAnswers.end()) {
        for (const auto &[path, body] : answers->second)
            scripted->answer("GET", path, testing_support::ScriptedAnswer::json(200, body));
    }
    AppTheme::instance().apply(AppTheme::dark());
    const std::unique_ptr<PageNavigator> switched(themeSwitchShown(name));
    if (!switched)
        GTEST_SKIP() << qPrintable(name) << " is built only with arguments of its own";
    AppTheme::instance().apply(AppTheme::light());
    const std::unique_ptr<PageNavigator> wanted(themeSwitchShown(name));
    ASSERT_TRUE(wanted);
    // Both pages answered by the same backend and settled (two pictures alike in a row) before
    // they are compared; the focus ring and a toast lie on one of the two only.
    QImage image;
    QImage light;
    for (int round = 0; round < 40; ++round) {
        pump(50);
        VToast::_dismiss();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        const QImage nowSwitched = switched->grab().toImage();
        const QImage nowLight = wanted->grab().toImage();
        const bool settled = nowSwitched == image && nowLight == light;
        image = nowSwitched;
        light = nowLight;
        if (settled)
            break;
    }
    ASSERT_EQ(image.size(), light.size());

    // Where one picture is dark and the other light, the switched page kept a colour of the dark theme.
    std::map<const QWidget *, int> keptByWidget;
    int kept = 0;
    const qreal ratio = image.devicePixelRatio();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAbs(themeSwitchLightness(image.pixelColor(x, y)) - themeSwitchLightness(light.pixelColor(x, y))) < 0.4)
                continue;
            ++kept;
            const QWidget *under = switched->childAt(QPoint(int(x / ratio), int(y / ratio)));
            ++keptByWidget[under ? under : switched.get()];
        }
    }
    // An edge may differ by chance; an icon, a line of text or a surface kept from the dark theme
    // is far more.
    const bool keepsDark = kept > 12;
    if (kThemeSwitchExceptions.contains(name)) {
        EXPECT_TRUE(keepsDark) << qPrintable(name) << " follows the switch now: drop it from the exceptions";
        return;
    }
    if (keepsDark) {
        const auto worst = std::max_element(keptByWidget.cbegin(), keptByWidget.cend(),
                                            [](const auto &a, const auto &b) { return a.second < b.second; });
        ADD_FAILURE() << qPrintable(name) << " keeps colours of the dark theme after the switch to light (" << kept
                      << " pixels differ from the page built under light), most of them on "
                      << qPrintable(themeSwitchWidgetPath(worst->first, switched.get()));
    }
}

std::string themeSwitchCaseName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

std::vector<std::string> themeSwitchPageNames()
{
    std::vector<std::string> names;
    for (const QString &name : pages::names())
        names.push_back(name.toStdString());
    return names;
}

INSTANTIATE_TEST_SUITE_P(RegisteredPages, ThemeSwitch, ::testing::ValuesIn(themeSwitchPageNames()), themeSwitchCaseName);

TEST(ThemeSwitchExceptions, EveryListedPageIsStillRegistered)
{
    const QStringList registered = pages::names();
    for (const QString &name : kThemeSwitchExceptions)
        EXPECT_TRUE(registered.contains(name)) << qPrintable(name) << " is no page any more: drop it from the exceptions";
}

} // namespace
