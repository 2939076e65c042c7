/*
 * Checks how a request's words, attached file names and skill names choose a tool, and how prompts
 * are improved and file names shortened. The functions are called directly and keep no state, so
 * the cases do not depend on each other.
 */
#include "Console/console_routing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace console_routing;

TEST(ConsoleRouting, KeywordRulesPickTheTool)
{
    struct Case {
        const char *request;
        QStringList files;
        QStringList skills;
        Target expected;
    };
    // Several rows match more than one rule and so fix the precedence: "video" beats "hook" in the
    // first, and "hooks" beats "script" in the second. A video file or a video skill has the same
    // weight as a video word, while a logo or "Brand Kit" changes nothing.
    const Case cases[] = {
        {"write a hook for my new video", {}, {}, Target::timelineEditor},
        {"write a script with three hooks", {}, {}, Target::hookTool},
        {"write a script for my launch", {}, {}, Target::scriptTool},
        {"plan my posts for next week", {}, {}, Target::platformPicker},
        // Whole words: these only contain a video word inside another word.
        {"give me credit card tips", {}, {}, Target::platformPicker},
        {"a shortlist of executive hooks", {}, {}, Target::hookTool},
        {"describe the curtain colours", {}, {}, Target::platformPicker},
        // Inflections still count.
        {"vertical shorts with subtitles", {}, {}, Target::timelineEditor},
        {"I am editing reels", {}, {}, Target::timelineEditor},
        {"fast cutting montage", {}, {}, Target::timelineEditor},
        {"", {u"clip.mov"_s}, {}, Target::timelineEditor},
        {"", {u"CLIP.MOV"_s}, {}, Target::timelineEditor},
        {"", {u"logo.png"_s}, {}, Target::platformPicker},
        {"write a script", {}, {u"Kinetic Captions"_s}, Target::timelineEditor},
        {"write a script", {}, {u"Brand Kit"_s}, Target::scriptTool},
    };
    // Each row is checked even after a failure, and the request is printed to tell which row it
    // was.
    for (const Case &c : cases)
        EXPECT_EQ(routeFor(QString::fromUtf8(c.request), c.files, c.skills), c.expected) << c.request;
}

TEST(ConsoleRouting, ImprovementAndChipTexts)
{
    // An empty prompt is replaced by a complete one built from the platform and aspect.
    EXPECT_EQ(improvedPrompt({}, u"YouTube"_s, u"16:9"_s),
              u"Create a high-retention 16:9 video optimized for YouTube: Start with a 3-second curiosity-gap hook, "
              "overlay bold kinetic captions with animated highlight keywords, cut to high-energy B-roll every 2.5 "
              "seconds, and conclude with an engaging CTA."_s);
    const QString once = improvedPrompt(u"Launch teaser"_s, u"TikTok"_s, u"9:16"_s);
    EXPECT_TRUE(once.startsWith(u"Launch teaser\n\n[Optimized for TikTok · 9:16]: Add dynamic zoom cuts"_s));
    // Improving again adds a second block after the first and does not replace it.
    const QString twice = improvedPrompt(once, u"TikTok"_s, u"9:16"_s);
    EXPECT_EQ(twice.count(u"[Optimized for"_s), 2);

    EXPECT_EQ(chipFileName(u"abcdefghijklmnop.mp4"_s), u"abcdefghijklmnop.mp4"_s);   // 20 characters
    // The limit is 20 characters. At 21 the name is cut to its first 17 and gets an ellipsis,
    // which loses the extension.
    EXPECT_EQ(chipFileName(u"abcdefghijklmnopq.mp4"_s), u"abcdefghijklmnopq…"_s);     // 21
}
