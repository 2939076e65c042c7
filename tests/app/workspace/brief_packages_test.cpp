/*
 * Checks how a JSON answer to a content brief becomes lists of FormatPackage values per platform,
 * and how one package becomes a draft post. Packages come from packagesFromAnswer, which reads the
 * answer, or from fallbackForPlatform, which builds templates from the brief text and an optional
 * tone. buildFullText joins a package into one text, and draftPost stores that text next to the
 * separate fields. The tests call plain functions and share no state.
 */
#include "Workspace/Brief/brief_packages.h"

#include "Utils/app_error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using brief::FormatPackage;

namespace {

// Text that does not parse gives an empty object here, so a typo in a literal would act like "{}"
// instead of stopping the test.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(BriefPackages, FormatLabelsIgnoreCase)
{
    struct Case {
        QString id;
        QString label;
    };
    const Case cases[] = {
        {u"reel"_s, u"Short-form Video (Reels/Shorts)"_s}, {u"SHORT_VIDEO"_s, u"Short-form Video (Reels/Shorts)"_s},
        {u"short"_s, u"Short-form Video (Reels/Shorts)"_s}, {u"Carousel"_s, u"Multi-Slide Carousel"_s},
        {u"single_image_post"_s, u"Visual Image Post"_s}, {u"thread"_s, u"Standard Post & Copy"_s},
        {QString(), u"Standard Post & Copy"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(brief::formatLabel(c.id), c.label) << c.id.toStdString();
}

TEST(BriefPackages, AnswerIsReadKeyByKeyWithDefaults)
{
    // LinkedIn's three items give two packages, because the 7 is dropped. A selected platform
    // without a key still gets an entry with an empty list, while one outside the selection gets
    // no entry.
    const auto packages = brief::packagesFromAnswer(
        parse(R"({"platforms": {"linkedin": [{"format": "Carousel", "slides": ["Intro", 2]}, 7,
                                             {"description": "From the description"}],
                                "tiktok": ["not a package"],
                                "pinterest": [{"title": "Ignored: not selected"}]}})"),
        {u"instagram"_s, u"linkedin"_s, u"tiktok"_s});
    ASSERT_EQ(packages.keys(), (QStringList{u"instagram"_s, u"linkedin"_s, u"tiktok"_s}));
    EXPECT_TRUE(packages.value(u"instagram"_s).isEmpty());
    EXPECT_TRUE(packages.value(u"tiktok"_s).isEmpty()) << "an item that is no object is skipped";
    const auto linkedin = packages.value(u"linkedin"_s);
    ASSERT_EQ(linkedin.size(), 2);
    const FormatPackage &carousel = linkedin[0];
    EXPECT_EQ(carousel.formatLabel, u"Multi-Slide Carousel"_s);
    EXPECT_EQ(carousel.title, u"Generated Hook"_s);
    EXPECT_EQ(carousel.caption, QString());
    EXPECT_EQ(carousel.hashtags, QString());
    // A number in the slide list is turned into text, although a number as the title is refused in
    // the next test.
    EXPECT_EQ(carousel.slides, (QStringList{u"Intro"_s, u"2"_s}));
    EXPECT_FALSE(carousel.script.has_value());
    EXPECT_FALSE(carousel.imagePrompt.has_value());
    EXPECT_FALSE(carousel.offlineTemplate);
    // Without a format the id falls back to "post", and without a caption the description takes
    // its place.
    EXPECT_EQ(linkedin[1].formatId, u"post"_s);
    EXPECT_EQ(linkedin[1].caption, u"From the description"_s);
    EXPECT_TRUE(brief::hasAnyPackage(packages));
    EXPECT_FALSE(brief::hasAnyPackage(brief::packagesFromAnswer(parse("{}"), {u"x"_s})));
}

TEST(BriefPackages, FieldsOfTheWrongTypeFailTheWholeAnswer)
{
    // Each answer breaks one level: the platforms object, a platform's list, then single fields of
    // a package. Unlike a list item that is no object, none of these is skipped; the whole answer
    // is refused.
    const char *answers[] = {
        R"({"platforms": [1, 2]})",
        R"({"platforms": {"x": {"title": "not a list"}}})",
        R"({"platforms": {"x": [{"hashtags": ["#a", "#b"]}]}})",
        R"({"platforms": {"x": [{"slides": "one slide"}]}})",
        R"({"platforms": {"x": [{"title": 5}]}})",
    };
    for (const char *answer : answers)
        EXPECT_THROW(brief::packagesFromAnswer(parse(answer), {u"x"_s}), AppError) << answer;
}

TEST(BriefPackages, FullTextJoinsTheTrimmedPartsAndPrefersTheScript)
{
    FormatPackage p;
    p.title = u"  Hook  "_s;
    p.caption = u"Body\n"_s;
    p.hashtags = u" #a #b "_s;
    p.script = u"  Scene one  "_s;
    p.slides = {u"ignored"_s};
    EXPECT_EQ(p.buildFullText(), u"Hook\n\nBody\n\n#a #b\n\n--- SCRIPT ---\nScene one"_s);

    // A script of spaces counts as no script, so the slides are used. The empty second slide keeps
    // its number, and its line ends without a trailing space.
    p.script = u"   "_s;
    p.slides = {u" first "_s, QString()};
    EXPECT_EQ(p.buildFullText(), u"Hook\n\nBody\n\n#a #b\n\n--- CAROUSEL SLIDES ---\nSlide 1: first\nSlide 2:"_s);

    // Missing parts leave no blank lines behind: without a title the text starts at the caption.
    FormatPackage captionOnly;
    captionOnly.caption = u"Only this"_s;
    captionOnly.hashtags = u"#x"_s;
    EXPECT_EQ(captionOnly.buildFullText(), u"Only this\n\n#x"_s);
}

TEST(BriefPackages, OfflineTemplatesFollowTheBriefAndAreMarked)
{
    // Lower-cased and without spaces or punctuation the brief is "aitoolsforsmallteams", which is
    // cut to its first 12 characters.
    EXPECT_EQ(brief::hashtagRoot(u"AI Tools for Small Teams!!!"_s), u"aitoolsforsm"_s);
    EXPECT_EQ(brief::hashtagRoot(u"¿¡ ☕ !"_s), QString());

    const auto instagram = brief::fallbackForPlatform(u"instagram"_s, u"AI Tools for Small Teams!!!"_s, std::nullopt);
    ASSERT_EQ(instagram.size(), 3);
    for (const FormatPackage &p : instagram) {
        EXPECT_TRUE(p.hashtags.startsWith(u"#aitoolsforsm #vantrelai"_s)) << p.hashtags.toStdString();
        EXPECT_TRUE(p.offlineTemplate);
    }
    // The checks go by position: script first, slides second, image prompt third.
    EXPECT_TRUE(instagram[0].script.has_value());
    EXPECT_EQ(instagram[1].slides.size(), 5);
    EXPECT_TRUE(instagram[2].imagePrompt.has_value());

    const auto symbols = brief::fallbackForPlatform(u"threads"_s, u"☕"_s, std::nullopt);
    ASSERT_EQ(symbols.size(), 1);
    // A brief with no usable character leaves a bare "#" as its first hashtag.
    EXPECT_TRUE(symbols[0].hashtags.startsWith(u"# #vantrelai"_s));

    struct Case {
        std::optional<QString> tone;
        QString expected;
    };
    // An empty tone is treated like an absent one, so both give the default wording.
    for (const Case &c : {Case{std::nullopt, u"preset tone: High-Energy, Direct."_s}, Case{u""_s, u"preset tone: High-Energy, Direct."_s},
                          Case{u"Calm"_s, u"preset tone: Calm."_s}}) {
        const auto youtube = brief::fallbackForPlatform(u"youtube"_s, u"Bread"_s, c.tone);
        ASSERT_EQ(youtube.size(), 1);
        EXPECT_TRUE(youtube[0].script->contains(c.expected)) << c.expected.toStdString();
    }
    EXPECT_EQ(brief::fallbackForPlatform(u"linkedin"_s, u"b"_s, std::nullopt).size(), 2);
    EXPECT_EQ(brief::fallbackForPlatform(u"tiktok"_s, u"b"_s, std::nullopt).size(), 1);
}

TEST(BriefPackages, DraftPostCarriesThePackageAsEdited)
{
    FormatPackage p;
    p.formatId = u"carousel"_s;
    p.title = u" T "_s;
    p.caption = u" C "_s;
    p.hashtags = u" #h "_s;
    p.slides = {u" one "_s};
    const QJsonObject post = brief::draftPost(u"ws-1"_s, u"linkedin"_s, p);
    EXPECT_EQ(post.value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_EQ(post.value(u"platform"_s).toString(), u"linkedin"_s);
    EXPECT_EQ(post.value(u"status"_s).toString(), u"draft"_s);
    // The post text is the joined form, while platform_data keeps the parts separately, each
    // trimmed.
    EXPECT_EQ(post.value(u"text"_s).toString(), p.buildFullText());
    const QJsonObject data = post.value(u"platform_data"_s).toObject();
    EXPECT_EQ(data.value(u"pipeline"_s).toString(), u"brief"_s);
    EXPECT_EQ(data.value(u"title"_s).toString(), u"T"_s);
    EXPECT_EQ(data.value(u"slides"_s).toArray(), QJsonArray{u"one"_s});
    // Unset optionals leave their key out of the object instead of storing null.
    EXPECT_FALSE(data.contains(u"script"_s));
    EXPECT_FALSE(data.contains(u"image_prompt"_s));
}
