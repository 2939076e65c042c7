/*
 * Checks how generated text is read and presented: lines are sorted into kinds, word counts become
 * speaking times and titles become file names. Those tests call plain functions with fixed input
 * and need no window. The last test puts the card in a real navigator, follows its button to the
 * teleprompter and back three times, and compares the script on each visit. Each trip waits for
 * the navigator's depth to change before it goes on.
 */
#include "Components/generated_text_card.h"
#include "Studios/studio_pages.h"
#include "Studios/teleprompter_page.h"
#include "UI/Layout/page_navigator.h"
#include "app/ui/ui_test_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using functions::LineKind;

TEST(GeneratedTextLines, EachLineIsShownByItsKind)
{
    struct Case {
        QString line;
        LineKind kind;
        QString text;
        QString number = {};
    };
    // Near misses sit beside the lines they resemble. A list marker counts only with a space after
    // it, so "1.Intro" and "-Point" stay body text, and bold makes a heading only when it wraps
    // the whole line. A closing colon makes "Intro:" a heading, but not the line of 62 characters.
    const Case cases[] = {
        {u"## Hook:"_s, LineKind::heading, u"Hook"_s},
        {u"**Scene 1**"_s, LineKind::heading, u"Scene 1"_s},
        {u"**Note:** be brief"_s, LineKind::body, u"Note: be brief"_s},
        {u"1. **Open** with a question"_s, LineKind::numbered, u"Open with a question"_s, u"1"_s},
        {u"10. Close with a CTA"_s, LineKind::numbered, u"Close with a CTA"_s, u"10"_s},
        {u"1.Intro"_s, LineKind::body, u"1.Intro"_s},
        {u"- Point"_s, LineKind::bullet, u"Point"_s},
        {u"• Point"_s, LineKind::bullet, u"Point"_s},
        {u"-Point"_s, LineKind::body, u"-Point"_s},
        {u"CTA"_s, LineKind::heading, u"CTA"_s},
        {u"INTRO (0-5s)"_s, LineKind::body, u"INTRO (0-5s)"_s},
        {u"OK"_s, LineKind::body, u"OK"_s},
        {u"2024"_s, LineKind::heading, u"2024"_s},
        {QString(61, u'a') + u':', LineKind::body, QString(61, u'a') + u':'},
        {u"#"_s, LineKind::heading, QString()},
        // A line of hashtags stays a line of hashtags.
        {u"#fitness #gym"_s, LineKind::body, u"#fitness #gym"_s},
        {u"   "_s, LineKind::blank, QString()},
        {u"Intro:\r"_s, LineKind::heading, u"Intro"_s},
    };
    for (const auto &c : cases) {
        const auto line = functions::classifyLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(line.text, c.text) << c.line.toStdString();
        EXPECT_EQ(line.number, c.number) << c.line.toStdString();
    }
}

TEST(GeneratedTextLines, WindowsLineEndingsReadLikeLineFeeds)
{
    const auto crlf = functions::classifyText(u"## Hook:\r\n- one\r\n\r\nBody"_s);
    const auto lf = functions::classifyText(u"## Hook:\n- one\n\nBody"_s);
    // Asserted, not expected, because the loop indexes both lists by the length of one.
    ASSERT_EQ(crlf.size(), lf.size());
    for (qsizetype i = 0; i < lf.size(); ++i) {
        EXPECT_EQ(crlf[i].kind, lf[i].kind);
        EXPECT_EQ(crlf[i].text, lf[i].text);
    }
}

TEST(GeneratedTextFigures, SpeakingTimeAndFileName)
{
    // The rate is 140 words a minute, rounded to the nearest second: 150 words give 150 * 60 / 140
    // = 64.3, shown as 1m 4s, and 100 give 42.9, shown as 43s. Whole minutes drop the seconds.
    const std::pair<int, QString> times[] = {{70, u"30s"_s}, {140, u"1m"_s}, {150, u"1m 4s"_s}, {100, u"43s"_s}, {0, u"0s"_s}};
    for (const auto &[words, text] : times)
        EXPECT_EQ(functions::speakingTimeText(functions::speakingSeconds(words)), text) << words;
    // Two spaces and a line feed between words count as one gap, so the total stays 150.
    EXPECT_EQ(functions::wordBadgeText(QStringList(150, u"w"_s).join(u"  \n"_s)), u"150 words  ·  ~1m 4s speak time"_s);
    EXPECT_EQ(functions::resultFileName(u"Generated Script"_s, 1718000000000), u"generated_script_1718000000000.txt"_s);
    // The comma and the space after it each become an underscore, hence two in a row.
    EXPECT_EQ(functions::resultFileName(u"Repurposed for A, B/C"_s, 5), u"repurposed_for_a__b_c_5.txt"_s);
}

namespace {

class GeneratedTextCardTeleprompter : public ui_testing::UiTest {};

// The card's button pushes the teleprompter with a copy of the text, kept until the teleprompter
// closes and freed once; going there and back again leaves the text whole.
TEST_F(GeneratedTextCardTeleprompter, GoesToTheTeleprompterAndBackAgain)
{
    using namespace testing_support;
    pages::registerStudioPages();
    StudioErgonomicsService::instance().setReducedMotion(true);   // pushes take no time
    // Made at run time, so that its copies share one count of their holders.
    const QString script = u"Three ways to brew: "_s + QString::number(3) + u" of them, slowly."_s;
    PageNavigator navigator;
    auto *page = new QWidget;
    (new QVBoxLayout(page))->addWidget(functions::generatedDescriptionCard(page, script, u"Generated Script"_s));
    navigator.setRootPage(page);
    showAndWait(&navigator, QSize(900, 700));
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE(trip);
        now += 10'000;   // past the double-tap guard
        findByObjectName<QToolButton>(page, u"practiceInTeleprompter"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2 && navigator.findChild<TeleprompterPage *>(); }));
        // This pointer turns null when the page is destroyed, which is what the wait after the
        // back click looks for.
        QPointer<TeleprompterPage> teleprompter = navigator.findChild<TeleprompterPage *>();
        EXPECT_EQ(teleprompter->script(), script);
        findByObjectName<QToolButton>(teleprompter, u"backButton"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1 && !teleprompter; }));
        pump();
    }
    EXPECT_EQ(script, u"Three ways to brew: 3 of them, slowly."_s);
}

} // namespace
