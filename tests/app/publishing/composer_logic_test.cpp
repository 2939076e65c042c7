/*
 * Checks the rules behind the composer screens without building a real one: how platform names
 * turn into ids and page names, what the router passes to a page builder, and how posts and
 * workspaces become stored JSON, handles and labels, and are read back. A table of inputs with
 * expected answers, walked by one loop, is the usual shape, so a new case is normally one more
 * row. The router fixture is where state is shared: its registered builders write into `seen`,
 * which a looping test clears before a call and reads afterwards.
 */
#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Publishing/Posts/composer_logic.h"
#include "Publishing/Posts/mockup_painting.h"
#include "Publishing/Posts/platform_composer_router.h"
#include "Routes/page_registry.h"

#include <QJsonArray>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace post_drafts;

namespace {

// The fixed id lets a test recognise the post after it has travelled through a QVariant. Leaving
// out `data` gives a post with no platform data at all, which is a different input from an empty
// JSON object.
SocialPost postWith(const QString &platform, std::optional<QJsonObject> data = std::nullopt, QString text = {})
{
    SocialPost post;
    post.id = u"p1"_s;
    post.platform = platform;
    post.text = std::move(text);
    post.platformData = std::move(data);
    return post;
}

} // namespace

TEST(ComposerRouting, NamesNormaliseToTheCanonicalIds)
{
    struct Case { QString name; QString id; };
    // Trimming and lower-casing come before the alias lookup, so " x " still finds "twitter".
    // Whitespace inside a name is kept, which is why "You Tube" ends as "you tube" and matches no
    // alias, while a name of blanks shrinks to an empty id.
    const Case cases[] = {
        {u"X"_s, u"twitter"_s},          {u" x "_s, u"twitter"_s},         {u"X (Twitter)"_s, u"twitter"_s},
        {u"Twitter"_s, u"twitter"_s},    {u"YT"_s, u"youtube"_s},          {u"IG"_s, u"instagram"_s},
        {u"li"_s, u"linkedin"_s},        {u"LinkedIn"_s, u"linkedin"_s},   {u"\tTikTok\n"_s, u"tiktok"_s},
        // Other spellings are no aliases: only trimmed and lower-cased.
        {u"twitter/x"_s, u"twitter/x"_s}, {u"x.com"_s, u"x.com"_s},       {u"You Tube"_s, u"you tube"_s},
        {u"Facebook "_s, u"facebook"_s}, {QString(), QString()},           {u"   "_s, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform_composer_router::normalizePlatformId(c.name), c.id) << c.name.toStdString();
}

TEST(ComposerRouting, EachPlatformHasItsScreenAndTheRestTheGeneralEditor)
{
    struct Case { QString platform; QString page; };
    // Aliases work here too: "LI" becomes "linkedin" and then LinkedInSchedulerPage. An id with no
    // screen of its own, such as "tik-tok" or an empty one, falls through to DraftEditorPage
    // instead of failing.
    const Case cases[] = {
        {u"instagram"_s, u"InstagramComposerPage"_s}, {u"IG"_s, u"InstagramComposerPage"_s},
        {u"x"_s, u"TwitterComposerPage"_s},           {u"X (Twitter)"_s, u"TwitterComposerPage"_s},
        {u"tiktok"_s, u"TikTokComposerPage"_s},       {u"Reddit"_s, u"RedditSchedulerPage"_s},
        {u"YT"_s, u"YoutubeUploadPage"_s},            {u"LI"_s, u"LinkedInSchedulerPage"_s},
        {u"LinkedIn"_s, u"LinkedInSchedulerPage"_s},  {u"facebook"_s, u"DraftEditorPage"_s},
        {u"tik-tok"_s, u"DraftEditorPage"_s},         {QString(), u"DraftEditorPage"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform_composer_router::composerPageFor(c.platform), c.page) << c.platform.toStdString();
}

// Stand-ins record what the router hands each screen.
class ComposerRouterBuild : public ::testing::Test {
protected:
    // The arguments are copied, because the builder receives them by reference and the test reads
    // them after the router has returned.
    struct Seen {
        QString page;
        pages::PageArgs args;
    };
    void SetUp() override
    {
        for (const QString &page : {u"InstagramComposerPage"_s, u"TwitterComposerPage"_s, u"TikTokComposerPage"_s,
                                    u"RedditSchedulerPage"_s, u"YoutubeUploadPage"_s, u"LinkedInSchedulerPage"_s,
                                    u"DraftEditorPage"_s}) {
            // `page` is captured by value since the loop variable is gone by the time the router
            // calls the builder. `this` is captured too, so a registration must not outlive the
            // fixture.
            pages::registerPage(page, [this, page](const pages::PageArgs &args) -> QWidget * {
                seen = Seen{page, args};
                return new QLabel(page);
            });
        }
        workspace.id = u"w1"_s;
        workspace.name = u"Northwind"_s;
    }
    // The registry outlives the test object, and its builders point into that object. Emptying it
    // here keeps a later test from writing into a destroyed fixture.
    void TearDown() override { pages::resetForTesting(); }

    // Empty means no builder ran, which a default Seen could not tell apart from a builder called
    // with blank arguments.
    std::optional<Seen> seen;
    Workspace workspace;
};

TEST_F(ComposerRouterBuild, ANewPostGetsTheWorkspaceAndTheGeneralEditorItsPlatform)
{
    struct Case { QString id; QString page; std::optional<QString> platform; };
    // An absent `platform` means the argument must be missing, not blank: a dedicated screen
    // already implies its platform. The general editor is told the canonical id, so "Facebook"
    // arrives as "facebook", and a blank id arrives as "linkedin".
    const Case cases[] = {
        {u"X"_s, u"TwitterComposerPage"_s, std::nullopt},
        {u"youtube"_s, u"YoutubeUploadPage"_s, std::nullopt},
        {u"Facebook"_s, u"DraftEditorPage"_s, u"facebook"_s},
        {QString(), u"DraftEditorPage"_s, u"linkedin"_s},
        {u"  "_s, u"DraftEditorPage"_s, u"linkedin"_s},
    };
    for (const Case &c : cases) {
        // Without the reset, a case whose builder never ran would be judged on the arguments left
        // by the case before it.
        seen.reset();
        // The page comes back without a parent, so the test owns it and must delete it.
        std::unique_ptr<QWidget> page(platform_composer_router::newComposerForPlatform(c.id, workspace));
        ASSERT_TRUE(page && seen) << c.id.toStdString();
        EXPECT_EQ(seen->page, c.page) << c.id.toStdString();
        EXPECT_EQ(seen->args.workspaceId, u"w1"_s);
        // The workspace travels as a whole object inside a QVariant beside its id. Reading the
        // name shows that more than the id got through.
        EXPECT_EQ(seen->args.extra.value(u"workspace"_s).value<Workspace>().name, u"Northwind"_s);
        EXPECT_FALSE(seen->args.extra.contains(u"post"_s));
        // A missing key yields an invalid QVariant, whose text would also be empty. Testing
        // validity first keeps "not passed" apart from "passed as empty text".
        const QVariant platform = seen->args.extra.value(u"platform"_s);
        EXPECT_EQ(platform.isValid() ? std::optional(platform.toString()) : std::nullopt, c.platform)
            << c.id.toStdString();
    }
}

TEST_F(ComposerRouterBuild, AnEditedPostTravelsWhole)
{
    // `editorDefault` marks the row where the general editor receives "linkedin" as its `platform`
    // argument although the post is for Facebook. The post's own platform is found in the post
    // itself.
    struct Case { QString platform; QString page; bool editorDefault; };
    const Case cases[] = {
        {u"instagram"_s, u"InstagramComposerPage"_s, false},
        {u"x"_s, u"TwitterComposerPage"_s, false},
        {u"Facebook "_s, u"DraftEditorPage"_s, true},
    };
    for (const Case &c : cases) {
        seen.reset();
        const SocialPost post = postWith(c.platform, QJsonObject{{u"mode"_s, u"video"_s}}, u"Hello"_s);
        std::unique_ptr<QWidget> page(platform_composer_router::editComposerForPost(workspace, post));
        ASSERT_TRUE(page && seen);
        EXPECT_EQ(seen->page, c.page);
        // If the QVariant held some other type, this would give a default-constructed post, and
        // the id check below would catch it.
        const SocialPost handed = seen->args.extra.value(u"post"_s).value<SocialPost>();
        EXPECT_EQ(handed.id, u"p1"_s);
        EXPECT_EQ(handed.platform, c.platform) << "the stored text, not its canonical form";
        EXPECT_EQ(handed.platformData, post.platformData);
        EXPECT_EQ(seen->args.extra.value(u"platform"_s).toString(), c.editorDefault ? u"linkedin"_s : QString());
    }
}

TEST_F(ComposerRouterBuild, AScreenNotInTheBuildGivesNothing)
{
    pages::unregisterForTesting(u"TikTokComposerPage"_s);
    // The name still resolves to TikTokComposerPage, but with no builder registered the result is
    // null. The general editor does not step in, although it is registered here, so a caller has
    // to handle null.
    EXPECT_EQ(platform_composer_router::newComposerForPlatform(u"tiktok"_s, workspace), nullptr);
}

TEST(DraftComposerNames, DisplayNameHandleAndLetter)
{
    struct Case { std::optional<QString> brand; QString name; QString separator; QString handle; QString letter; };
    // A run of whitespace becomes one separator whatever its length or kind: the two spaces in
    // "Blue Fern  Studio" give a single underscore, and a tab counts like a space.
    const Case cases[] = {
        {u"Blue Fern  Studio"_s, u"ws"_s, u"_"_s, u"blue_fern_studio"_s, u"B"_s},
        {u"Blue Fern\tStudio"_s, u"ws"_s, QString(), u"bluefernstudio"_s, u"B"_s},
        {std::nullopt, u"North Wind Co"_s, QString(), u"northwindco"_s, u"N"_s},
        {u""_s, u"Ignored"_s, u"_"_s, QString(), u"I"_s},   // an empty brand name counts
        {std::nullopt, u"élan"_s, QString(), u"élan"_s, u"É"_s},
    };
    for (const Case &c : cases) {
        Workspace w;
        w.name = c.name;
        w.brandName = c.brand;
        // The brand name wins whenever it is set, even if empty; the workspace name is used only
        // when there is none. In the "Ignored" row the handle is therefore empty and the letter is
        // the fallback passed to avatarLetter.
        const QString name = displayName(w);
        EXPECT_EQ(handleOf(name, c.separator), c.handle) << c.name.toStdString();
        EXPECT_EQ(avatarLetter(name, u"I"_s), c.letter) << c.name.toStdString();
    }
}

TEST(DraftComposerData, InstagramAndTikTokPlatformData)
{
    // Hashtags lose the whitespace at both ends but keep what lies between them. Comparing the
    // whole object also makes an unexpected extra key fail the test.
    EXPECT_EQ(instagramPlatformData(InstagramMode::video, 3, true, u"  #a #b \n"_s),
              (QJsonObject{{u"mode"_s, u"video"_s}, {u"carousel_image_count"_s, 3}, {u"has_video"_s, true},
                           {u"first_comment_hashtags"_s, u"#a #b"_s}}));
    EXPECT_EQ(instagramPlatformData(InstagramMode::carousel, 0, false, {}).value(u"mode"_s), u"carousel"_s);
    // A video without a name is still a video: `has_video` stays true and the name is stored as
    // JSON null, so the key is present either way.
    EXPECT_EQ(tiktokPlatformData(std::nullopt, false),
              (QJsonObject{{u"has_video"_s, true}, {u"video_file_name"_s, QJsonValue::Null}, {u"has_cover_frame"_s, false}}));
    EXPECT_EQ(tiktokPlatformData(u"clip.mp4"_s, true).value(u"video_file_name"_s), u"clip.mp4"_s);

    struct Case { std::optional<QJsonObject> data; InstagramMode mode; QString hashtags; };
    // Reading is forgiving but exact about case. Missing data, "VIDEO" in capitals and a number
    // all fall back to carousel with no error, and absent hashtags read as empty text.
    const Case reopen[] = {
        {std::nullopt, InstagramMode::carousel, QString()},
        {QJsonObject{{u"mode"_s, u"video"_s}, {u"first_comment_hashtags"_s, u"#x"_s}}, InstagramMode::video, u"#x"_s},
        {QJsonObject{{u"mode"_s, u"VIDEO"_s}}, InstagramMode::carousel, QString()},
        {QJsonObject{{u"mode"_s, 1}}, InstagramMode::carousel, QString()},
    };
    for (const Case &c : reopen) {
        const SocialPost post = postWith(u"instagram"_s, c.data);
        EXPECT_EQ(instagramModeOf(post), c.mode);
        EXPECT_EQ(instagramHashtagsOf(post), c.hashtags);
    }
}

TEST(DraftComposerData, ThreadValidity)
{
    const QString full(280, u'a'), over(281, u'a');
    struct Case { const char *name; QStringList parts; bool thread; bool valid; };
    // A post is valid when at least one part has something other than whitespace and no part
    // exceeds 280 UTF-16 units. The length is taken untrimmed, so 281 blanks beside a good part
    // still fail. An emoji here takes two units: 140 letters plus 70 emoji make 280 and pass, one
    // more letter makes 281 and fails.
    const Case cases[] = {
        {"single at the limit", {full}, false, true},
        {"single past the limit", {over}, false, false},
        {"single of blanks", {u"  \n"_s}, false, false},
        {"single, empty", {QString()}, false, false},
        {"thread, blank first part", {QString(), u"second"_s}, true, true},
        {"thread, all blank", {u" "_s, QString()}, true, false},
        {"thread, one part too long", {u"ok"_s, over}, true, false},
        {"thread, blank part too long", {u"ok"_s, QString(281, u' ')}, true, false},
        {"emoji count as two units", {QString(140, u'a') + QString::fromUtf8("😀").repeated(70)}, false, true},
        {"one unit more", {QString(141, u'a') + QString::fromUtf8("😀").repeated(70)}, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isThreadValid(c.parts, c.thread), c.valid) << c.name;
}

TEST(DraftComposerData, ThreadsReopenFromThePlatformData)
{
    struct Case { const char *name; std::optional<QJsonObject> data; std::optional<QStringList> parts; };
    // Only a non-empty array counts as a thread; the other shapes give nullopt, not an empty list.
    // Elements that are not strings are turned into text, so 3 and true come back as "3" and
    // "true".
    const Case cases[] = {
        {"no platform data", std::nullopt, std::nullopt},
        {"no thread", QJsonObject{{u"x"_s, 1}}, std::nullopt},
        {"empty list", QJsonObject{{u"thread"_s, QJsonArray()}}, std::nullopt},
        {"not a list", QJsonObject{{u"thread"_s, u"a"_s}}, std::nullopt},
        {"two texts", QJsonObject{{u"thread"_s, QJsonArray{u"a"_s, u""_s}}}, QStringList{u"a"_s, QString()}},
        {"other kinds as text", QJsonObject{{u"thread"_s, QJsonArray{3, true}}}, QStringList{u"3"_s, u"true"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(threadOf(postWith(u"twitter"_s, c.data)), c.parts) << c.name;
    // Parts made of whitespace are not counted, so two of these four remain.
    EXPECT_EQ(filledParts({u"a"_s, u"  "_s, QString(), u"b"_s}), 2);
}

TEST(PublisherEntryData, ChipsAndImportAnswers)
{
    struct Entry { QJsonObject json; QString label; bool supported; };
    // The label falls back to the id when `display_name` is missing, empty or not a string.
    // Support needs a real JSON true: the string "true" and the number 1 both read as false.
    const Entry entries[] = {
        {{{u"id"_s, u"reddit"_s}, {u"display_name"_s, u"Reddit"_s}, {u"publish_supported"_s, true}}, u"Reddit"_s, true},
        {{{u"id"_s, u"threads"_s}}, u"threads"_s, false},
        {{{u"id"_s, u"tiktok"_s}, {u"display_name"_s, u""_s}, {u"publish_supported"_s, u"true"_s}}, u"tiktok"_s, false},
        {{{u"id"_s, u"x"_s}, {u"display_name"_s, 5}, {u"publish_supported"_s, 1}}, u"x"_s, false},
    };
    for (const Entry &e : entries) {
        EXPECT_EQ(platformLabel(e.json), e.label);
        EXPECT_EQ(publishSupported(e.json), e.supported) << e.label.toStdString();
    }
    struct Icon { QString id; AppIcon icon; };
    // The lookup expects canonical ids and does no normalising of its own, so "Twitter" with a
    // capital gets the globe, as an unlisted id does.
    const Icon iconCases[] = {{u"linkedin"_s, AppIcon::briefcase}, {u"reddit"_s, AppIcon::forum},
                              {u"youtube"_s, AppIcon::playScreen}, {u"instagram"_s, AppIcon::camera},
                              {u"twitter"_s, AppIcon::hashTag},    {u"tiktok"_s, AppIcon::musicNote},
                              {u"Twitter"_s, AppIcon::globe},      {u"threads"_s, AppIcon::globe}};
    for (const Icon &c : iconCases)
        EXPECT_EQ(platformIcon(c.id), c.icon) << c.id.toStdString();

    struct Answer { QJsonObject json; QString text; };
    // The server's message is shown only if it is a string; a number, null or a missing key gives
    // the standard sentence.
    const Answer answers[] = {
        {{{u"message"_s, u"Imported 4 posts."_s}}, u"Imported 4 posts."_s},
        {{}, u"Imported successfully!"_s},
        {{{u"message"_s, 4}}, u"Imported successfully!"_s},
        {{{u"message"_s, QJsonValue::Null}}, u"Imported successfully!"_s},
    };
    for (const Answer &a : answers)
        EXPECT_EQ(importedText(a.json), a.text);
}

// The previews keep the typed line breaks: each starts a line of its own.
TEST(MockupText, TypedLineBreaksStartNewLines)
{
    const QFont font = mockup_painting::mockupFont(14);
    // With null as the first argument, the call is used for the height it returns. The height of a
    // single line becomes the unit for the cases below.
    const qreal one = mockup_painting::wrappedText(nullptr, {}, 400, u"first"_s, font, Qt::black);
    // A height of zero would make the comparisons below hold trivially, zero being equal to any
    // multiple of itself.
    ASSERT_GT(one, 0);
    struct Case {
        QString text;
        int lines;
    };
    // At a width of 400 these short texts are not wrapped, so the line count comes from the typed
    // breaks alone. An empty line takes its full height: "first\n\nthird" measures three.
    const Case cases[] = {{u"first\nsecond"_s, 2}, {u"first\n\nthird"_s, 3}, {u"one two three"_s, 1}};
    for (const Case &c : cases)
        EXPECT_NEAR(mockup_painting::wrappedText(nullptr, {}, 400, c.text, font, Qt::black), one * c.lines, 1.0)
            << c.text.toStdString();
}
