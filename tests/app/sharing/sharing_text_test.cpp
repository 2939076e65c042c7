/*
 * Covers the plain functions that turn backend data into the words of the sharing screens: times,
 * activity codes, labels, errors, excerpts and the text put on the clipboard. No window, server or
 * signed-in user is involved; each test feeds in values and compares the strings. Missing and
 * malformed input gets as much attention as the normal case, since these functions answer it with
 * a fallback text or an empty string.
 */
#include "Workspace/Sharing/sharing_text.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace sharing_text;

TEST(SharingText, ActivityTimesAreWholeUnitsTruncated)
{
    // Now is fixed and passed in, so the results don't depend on when the test runs.
    const QDateTime now = QDateTime(QDate(2026, 5, 10), QTime(12, 0), QTimeZone::utc());
    // Gives the ISO text of a moment that many seconds before now; a negative number lies in the
    // future, so ago(-600) is ten minutes ahead.
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODate); };
    struct Case { const char *name; QString createdAt; QString expected; };
    // Units are cut, not rounded: 2 h 59 min is 10740 seconds, which holds two whole hours and
    // reads "2h ago". A future time counts as just now, while a missing or unreadable one gives no
    // text.
    const Case cases[] = {
        {"59 seconds", ago(59), u"just now"_s},
        {"61 seconds", ago(61), u"1m ago"_s},
        {"2 h 59 min", ago(2 * 3600 + 59 * 60), u"2h ago"_s},
        {"25 hours", ago(25 * 3600), u"1d ago"_s},
        {"in the future", ago(-600), u"just now"_s},
        {"missing", QString(), QString()},
        {"not a time", u"yesterday"_s, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(activityAgo(c.createdAt, now), c.expected) << c.name;
}

TEST(SharingText, ActivityCodesReadAsWords)
{
    struct Case { QString code; QString expected; };
    // Some codes have a wording of their own. "workspace.brand_updated" simply reads as its words,
    // with the dot and the underscore as spaces.
    const Case cases[] = {
        {u"member.joined"_s, u"joined the workspace"_s},
        {u"member.access_changed"_s, u"access was changed"_s},
        {u"share.revoked"_s, u"revoked a share link"_s},
        {u"post.deleted"_s, u"deleted a post"_s},
        {u"workspace.brand_updated"_s, u"workspace brand updated"_s},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(activityLabel(c.code), c.expected) << c.code.toStdString();
}

TEST(SharingText, ExpiryAndViewsTexts)
{
    // Five past nine in the morning, local time.
    const QDateTime morning(QDate(2027, 3, 5), QTime(9, 5), QTimeZone::systemTimeZone());
    // The input is in UTC but the text must show local time, so 09:05 comes back in whatever zone
    // the test runs.
    EXPECT_EQ(formatExpiryDate(morning.toUTC().toString(Qt::ISODate)), u"Expires Mar 5, 2027 at 09:05"_s);
    EXPECT_EQ(formatExpiryDate(std::nullopt), u"Never expires"_s);
    EXPECT_EQ(formatExpiryDate(QString()), u"Never expires"_s);
    // A date that is there but can't be read must not be shown as "Never expires", which is kept
    // for a null or empty value.
    EXPECT_EQ(formatExpiryDate(u"soon"_s), u"Expires with link"_s);

    EXPECT_EQ(viewsText(0), u"Not viewed yet"_s);
    EXPECT_EQ(viewsText(1), u"Viewed 1 time"_s);
    EXPECT_EQ(viewsText(12), u"Viewed 12 times"_s);
}

TEST(SharingText, LabelsAndCleanedErrors)
{
    EXPECT_EQ(permissionLabel(u"write"_s), u"Can edit"_s);
    // With no permission given, the label falls to the weaker right. Project roles differ: an
    // unknown one such as "admin" reads as no access.
    EXPECT_EQ(permissionLabel(QString()), u"View only"_s);
    EXPECT_EQ(projectRoleLabel(u"owner"_s), u"Owner"_s);
    EXPECT_EQ(projectRoleLabel(u"read"_s), u"Can view"_s);
    EXPECT_EQ(projectRoleLabel(u"admin"_s), u"No access"_s);

    const QString text = u" Exception: Exception: gone "_s;
    // Both trim the text, but cleanError removes one leading "Exception: " and leaves a second,
    // while cleanAllExceptions removes them all.
    EXPECT_EQ(cleanError(text), u"Exception: gone"_s);
    EXPECT_EQ(cleanAllExceptions(text), u"gone"_s);
}

TEST(SharingText, ExcerptsNeverSplitACharacterAPersonSees)
{
    const QString family = u"👨‍👩‍👧"_s;          // one grapheme of five code points
    const QString thumbs = u"👍🏽"_s;            // with its skin tone
    const QString accented = u"e\u0301"_s;      // e and a combining acute
    struct Case { const char *name; QString text; int max; QString expected; };
    // The limit counts graphemes, not code units: "ab" and the family make three, so a limit of 3
    // keeps the emoji whole. The ellipsis comes on top of the limit, as in "Hello…" for 5, and
    // appears only if something was cut. A limit of 0 gives an empty text without it.
    const Case cases[] = {
        {"short text stays", u"Hello"_s, 10, u"Hello"_s},
        {"exactly the limit", u"Hello"_s, 5, u"Hello"_s},
        {"cut with an ellipsis", u"Hello world"_s, 5, u"Hello…"_s},
        {"emoji sequence kept whole", u"ab"_s + family + u"cd"_s, 3, u"ab"_s + family + u"…"_s},
        {"skin tone kept", thumbs + thumbs + thumbs, 2, thumbs + thumbs + u"…"_s},
        {"combining mark kept", accented + accented + u"x"_s, 2, accented + accented + u"…"_s},
        {"nothing allowed", u"abc"_s, 0, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(excerpt(c.text, c.max), c.expected) << c.name;
}

TEST(SharingText, PreviewVersionsAndTheCopiedText)
{
    // No variants: the answer itself is the one version; "script" wins even when empty.
    const QJsonObject single{{u"script"_s, u""_s}, {u"result_text"_s, u"fallback"_s}, {u"caption"_s, u" cap "_s},
                             {u"thumbnail_url"_s, u"https://t.example/1.png"_s}};
    const auto one = versionsOf(single);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().content, QString());
    EXPECT_EQ(one.first().caption, u"cap"_s);
    EXPECT_EQ(one.first().imageUrl, u"https://t.example/1.png"_s);
    // The content is empty, so its heading is left out and the caption stands alone.
    EXPECT_EQ(copyAllText(u"Launch"_s, one, 0), u"CAPTION:\ncap"_s);
    // "result_text" is used only if there is no "script" key at all. An empty list of variants, on
    // the next line, counts as having none.
    EXPECT_EQ(versionsOf(QJsonObject{{u"result_text"_s, u"only"_s}}).first().content, u"only"_s);
    EXPECT_EQ(versionsOf(QJsonObject{{u"variants"_s, QJsonArray()}, {u"hook"_s, u"h"_s}}).first().hook, u"h"_s);

    const QJsonObject two{{u"variants"_s,
                           QJsonArray{QJsonObject{{u"hook"_s, u"Hook"_s}, {u"script"_s, u"Script"_s},
                                                  {u"caption"_s, u"Cap"_s}, {u"hashtags"_s, u"#a #b"_s}},
                                      QJsonObject{{u"script"_s, u"Second"_s}}}}};
    const auto versions = versionsOf(two);
    ASSERT_EQ(versions.size(), 2);
    // Sections are separated by a blank line and each has a heading, except the hashtags.
    const QString first = u"HOOK:\nHook\n\nCONTENT:\nScript\n\nCAPTION:\nCap\n\n#a #b"_s;
    EXPECT_EQ(copyAllText(u"P"_s, versions, 0), first);
    EXPECT_EQ(copyAllText(u"P"_s, versions, -1), first) << "all versions copy the first";
    EXPECT_EQ(copyAllText(u"P"_s, versions, 1), u"CONTENT:\nSecond"_s);
    // With nothing to copy, the project's name is used so the clipboard doesn't end up empty.
    EXPECT_EQ(copyAllText(u"Empty project"_s, versionsOf(QJsonObject{}), 0), u"Empty project"_s);
}
