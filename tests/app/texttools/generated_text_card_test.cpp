#include "Components/generated_text_card.h"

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
    ASSERT_EQ(crlf.size(), lf.size());
    for (qsizetype i = 0; i < lf.size(); ++i) {
        EXPECT_EQ(crlf[i].kind, lf[i].kind);
        EXPECT_EQ(crlf[i].text, lf[i].text);
    }
}

TEST(GeneratedTextFigures, SpeakingTimeAndFileName)
{
    const std::pair<int, QString> times[] = {{70, u"30s"_s}, {140, u"1m"_s}, {150, u"1m 4s"_s}, {100, u"43s"_s}, {0, u"0s"_s}};
    for (const auto &[words, text] : times)
        EXPECT_EQ(functions::speakingTimeText(functions::speakingSeconds(words)), text) << words;
    EXPECT_EQ(functions::wordBadgeText(QStringList(150, u"w"_s).join(u"  \n"_s)), u"150 words  ·  ~1m 4s speak time"_s);
    EXPECT_EQ(functions::resultFileName(u"Generated Script"_s, 1718000000000), u"generated_script_1718000000000.txt"_s);
    EXPECT_EQ(functions::resultFileName(u"Repurposed for A, B/C"_s, 5), u"repurposed_for_a__b_c_5.txt"_s);
}
