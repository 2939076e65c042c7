/*
 * Checks the rules behind the Projects page, the repurpose sheet, the home page and the recents
 * section as plain functions, without showing a window or calling a server. Most cases go the same
 * way: a JSON text becomes a project record, a rule reads it, and the label, flag or list it
 * returns is compared with the table. Rules that depend on time take the current moment as an
 * argument, so one test holds a single `now` for its records and its expectations. Sorting and
 * filtering are compared by project name, which is why the records in those lists carry distinct
 * names.
 */
#include "Workspace/Detail/home_tab.h"
#include "Workspace/Projects/projects_client.h"
#include "Workspace/Projects/projects_logic.h"
#include "Workspace/Projects/recents_section.h"
#include "Workspace/Projects/repurpose_sheet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace projects;

namespace {

// Text that does not parse gives an empty object rather than an error, so a typo in a case's JSON
// shows up as a project without fields.
QJsonObject record(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A record without a name still adds an empty string, so the result has one entry for each project
// and keeps the list's order.
QStringList names(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &p : list)
        out << p.value(u"project_name"_s).toString();
    return out;
}

// Writes UTC with whole seconds: the milliseconds are dropped, so a time read back can lie up to a
// second before the one passed in. The cases below keep clear of their limits by more than that or
// use times that have no milliseconds.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

// An id without a label of its own, such as `script`, is returned as it came, while blank text
// reads "Unspecified". Platforms have their underscores turned into spaces and each word
// capitalised, hence "Linkedin" and not the brand's spelling.
TEST(ProjectRules, LabelsStatusAndOutputs)
{
    EXPECT_EQ(kContentTypeLabel(u"linkedin_post"_s), u"LinkedIn Post"_s);
    EXPECT_EQ(kContentTypeLabel(u"tiktok_video"_s), u"Video"_s);
    EXPECT_EQ(kContentTypeLabel(u"script"_s), u"script"_s);
    EXPECT_EQ(kContentTypeLabel(u"  "_s), u"Unspecified"_s);
    EXPECT_EQ(kPlatformLabel(u"linkedin"_s), u"Linkedin"_s);
    EXPECT_EQ(kPlatformLabel(u"youtube_shorts"_s), u"Youtube Shorts"_s);
    EXPECT_EQ(kPlatformLabel(u""_s), u"Unspecified"_s);

    struct Case { const char *json; const char *status; QStringList media; bool generated; };
    // Status, media and `isGenerated` answer separate questions. The first record failed but still
    // has text, so it is "Failed" and generated at once; a "done" job is "Ready" even with no
    // output listed. Text of spaces and an empty image list count as nothing, and "Variants" needs
    // at least two records: two give the entry, one does not.
    const Case cases[] = {
        {R"({"generation_status": "Error", "result_text": "x"})", "Failed", {u"Text"_s}, true},
        {R"({"generation_status": "queued"})", "Generating", {}, false},
        {R"({"generation_status": "done"})", "Ready", {}, true},
        {R"({"video_url": " https://v ", "image_urls": ["a"]})", "Ready", {u"Video"_s, u"Images"_s}, true},
        {R"({"result_text": "   ", "image_urls": []})", "Draft", {}, false},
        {R"({"variant_records": [{}, {}]})", "Draft", {u"Variants"_s}, false},
        {R"({"variant_records": [{}]})", "Draft", {}, false},
    };
    for (const Case &c : cases) {
        const QJsonObject p = record(c.json);
        EXPECT_EQ(kProjectStatus(p), QString::fromLatin1(c.status)) << c.json;
        EXPECT_EQ(kProjectMedia(p), c.media) << c.json;
        EXPECT_EQ(isGenerated(p), c.generated) << c.json;
    }
}

// The record's own type wins over its platform and is lower-cased. A blank or absent type falls
// back to the platform, where "Instagram Business" is enough to give a reel; with neither, the
// result is `linkedin_post`.
TEST(ProjectRules, ContentTypeAndResultRecords)
{
    struct Case { const char *json; const char *type; };
    const Case cases[] = {
        {R"({"content_type": "YouTube_Short", "platform": "instagram"})", "youtube_short"},
        {R"({"content_type": " ", "platform": "Instagram Business"})", "instagram_reel"},
        {R"({"platform": "YouTube"})", "youtube_short"},
        {R"({})", "linkedin_post"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(contentTypeFromData(record(c.json)).contentTypeId, QString::fromLatin1(c.type)) << c.json;

    // A present but empty variant list means no results, whereas a record without that list is its
    // own single result. Entries that are not objects are skipped, so the three entries of the
    // last case give two records.
    EXPECT_TRUE(resultRecords(record(R"({"variant_records": []})")).isEmpty());
    const QJsonObject alone = record(R"({"id": "p"})");
    EXPECT_EQ(resultRecords(alone), QList<QJsonObject>{alone});
    EXPECT_EQ(resultRecords(record(R"({"variant_records": [{"id": "a"}, 3, {"id": "b"}]})")).size(), 2);
}

// Days here are spans of 24 hours and not calendar days: 23 hours ago is "Today" even when
// midnight lies between, and 25 hours ago is "Yesterday". Ten hours ahead is still "Today", but 30
// hours ahead is a full day off and gets the written date.
TEST(ProjectRules, DateLabelCountsWholeDays)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime later = now.addSecs(30 * 3600);
    const auto at = [&](qint64 hours) { return QJsonValue(iso(now.addSecs(hours * 3600))); };
    EXPECT_EQ(formatDate(at(-23), now), u"Today"_s);
    EXPECT_EQ(formatDate(at(10), now), u"Today"_s);
    EXPECT_EQ(formatDate(at(-25), now), u"Yesterday"_s);
    // Day, month and year are joined without leading zeros, in local time, so 5 March 2026 would
    // read 5/3/2026.
    EXPECT_EQ(formatDate(at(30), now),
              u"%1/%2/%3"_s.arg(later.date().day()).arg(later.date().month()).arg(later.date().year()));
    // A number, text that is no date and a null value share one fallback, so a damaged record
    // still gets a label.
    EXPECT_EQ(formatDate(QJsonValue(42), now), u"Just now"_s);
    EXPECT_EQ(formatDate(QJsonValue(u"not a date"_s), now), u"Just now"_s);
    EXPECT_EQ(formatDate(QJsonValue(), now), u"Just now"_s);
}

TEST(ProjectRules, OwnerRightsComeFromTheAccessWord)
{
    struct Case { const char *json; bool owner; bool edit; const char *line; };
    // With no access word, a project that is not marked shared belongs to the user. Once a word is
    // there it decides alone: "write" edits without owning, and an unknown word such as "admin"
    // grants neither right. The line's wording follows the shared flag instead, so an unshared
    // "read" record still says "Only you".
    const Case cases[] = {
        {R"({})", true, true, "Only you"},
        {R"({"access": "owner", "shared_member_count": 1})", true, true, "Shared with 1 person"},
        {R"({"shared_member_count": 2})", true, true, "Shared with 2 people"},
        {R"({"access": "read"})", false, false, "Only you"},
        {R"({"access": "write", "is_shared": true, "owner_name": "Ana"})", false, true, "Owned by Ana · Can edit"},
        {R"({"access": "read", "is_shared": true})", false, false, "Owned by someone · Can view"},
        // Shared without an access word: not the user's to delete or share.
        {R"({"is_shared": true})", false, false, "Owned by someone · No access"},
        {R"({"access": "admin"})", false, false, "Only you"},
    };
    for (const Case &c : cases) {
        const QJsonObject p = record(c.json);
        EXPECT_EQ(isOwner(p), c.owner) << c.json;
        EXPECT_EQ(canEdit(p), c.edit) << c.json;
        // The separator dot lies outside ASCII and takes two bytes in the source text, so the
        // expected line has to be decoded as UTF-8; Latin-1 would turn it into two characters.
        EXPECT_EQ(accessLine(p), QString::fromUtf8(c.line)) << c.json;
    }
    // Either sign is enough for a branch: a bracketed format label at the end of the name or a
    // parent id. A null parent id counts as none.
    EXPECT_TRUE(isBranch(record(R"({"project_name": "Launch [Twitter Thread]"})")));
    EXPECT_TRUE(isBranch(record(R"({"parent_project_id": "p1"})")));
    EXPECT_FALSE(isBranch(record(R"({"project_name": "Launch[draft]", "parent_project_id": null})")));
    // A project without variant records counts as one variant, not zero.
    EXPECT_EQ(variantCount(record(R"({})")), 1);
    // Blank and null fields are passed over until one holds text, which is then trimmed: spaces,
    // then null, then "  Cap  " gives "Cap". When nothing is left the result is empty, which is
    // how a caller can tell there is nothing to repurpose.
    EXPECT_EQ(repurposeSource(record(R"({"result_text": " ", "script": null, "caption": "  Cap  "})")), u"Cap"_s);
    EXPECT_EQ(repurposeSource(record(R"({"result_text": "", "description": " "})")), QString());
}

// The only favourite, zeta, leads under all seven sorts, and the chosen order applies to the
// others. The undated project shows where missing values go: it ranks as the oldest, with a
// duration of zero and an empty platform, so it comes first or last depending on the direction.
TEST(ProjectRules, FavouritesStayOnTopUnderEverySort)
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<QJsonObject> list;
    const auto add = [&](const QString &name, int daysAgo, bool favourite, double minutes, const QString &platform) {
        list << QJsonObject{{u"project_name"_s, name},
                            {u"created_at"_s, iso(now.addDays(-daysAgo))},
                            {u"is_favorite"_s, favourite},
                            {u"time_duration"_s, minutes},
                            {u"platform"_s, platform}};
    };
    add(u"beta"_s, 1, false, 10, u"YouTube"_s);
    add(u"Alpha"_s, 3, false, 40, u"instagram"_s);
    add(u"zeta"_s, 2, true, 5, u"tiktok"_s);
    // Has a name and nothing else, so each sort key apart from the name is missing.
    list << QJsonObject{{u"project_name"_s, u"undated"_s}};
    struct Case { const char *sort; QStringList order; };
    // The platform row shows that case is ignored: "instagram" (Alpha) comes before "YouTube"
    // (beta), while a plain comparison of characters would put the capital Y first.
    const Case cases[] = {
        {"Date (Newest)", {u"zeta"_s, u"beta"_s, u"Alpha"_s, u"undated"_s}},
        {"Date (Oldest)", {u"zeta"_s, u"undated"_s, u"Alpha"_s, u"beta"_s}},
        {"Name (A-Z)", {u"zeta"_s, u"Alpha"_s, u"beta"_s, u"undated"_s}},
        {"Name (Z-A)", {u"zeta"_s, u"undated"_s, u"beta"_s, u"Alpha"_s}},
        {"Platform (A-Z)", {u"zeta"_s, u"undated"_s, u"Alpha"_s, u"beta"_s}},
        {"Duration (Longest)", {u"zeta"_s, u"Alpha"_s, u"beta"_s, u"undated"_s}},
        {"Duration (Shortest)", {u"zeta"_s, u"undated"_s, u"beta"_s, u"Alpha"_s}},
    };
    for (const Case &c : cases) {
        ListCriteria criteria;
        criteria.sort = QString::fromLatin1(c.sort);
        // The empty query and the otherwise default criteria filter nothing out, so the list
        // differs only in its order.
        EXPECT_EQ(names(applyFiltersAndSort(list, {}, criteria, now)), c.order) << c.sort;
    }
}

TEST(ProjectRules, FiltersKeepOnlyWhatPasses)
{
    // Five past midnight separates calendar days from spans of 24 hours. The project made at 23:00
    // is only 65 minutes old, yet the date filter must count it as yesterday's.
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 5));
    const QDateTime midnight(QDate(2026, 3, 10), QTime(0, 0));
    QList<QJsonObject> list;
    const auto add = [&](const QString &name, const QJsonObject &extra) {
        QJsonObject p = extra;
        p.insert(u"project_name"_s, name);
        list << p;
    };
    add(u"today"_s, {{u"created_at"_s, iso(midnight.addSecs(60))}, {u"time_duration"_s, 15},
                     {u"content_type"_s, u"linkedin_post"_s}, {u"platform"_s, u"LinkedIn"_s}});
    add(u"yesterday"_s, {{u"created_at"_s, iso(midnight.addSecs(-3600))}, {u"time_duration"_s, 16},
                         {u"platform"_s, u"linkedin"_s}, {u"is_shared"_s, true}, {u"access"_s, u"read"_s}});
    // Lies exactly on the lower limit of "Last 7 Days", midnight seven days before today, and is
    // kept. The next project is one second older and falls out.
    add(u"week"_s, {{u"created_at"_s, iso(midnight.addDays(-7))}, {u"time_duration"_s, 14},
                    {u"is_shared"_s, true}, {u"access"_s, u"write"_s}});
    add(u"old"_s, {{u"created_at"_s, iso(midnight.addDays(-7).addSecs(-1))}, {u"description"_s, u"A Post about tea"_s}});
    add(u"future"_s, {{u"created_at"_s, iso(now.addDays(2))}});
    add(u"undated"_s, {});

    // Runs one filter over the whole list and sorts the names that remain, so the checks below are
    // about which projects pass and not about their order. Expected lists must therefore be
    // written alphabetically.
    const auto only = [&](auto &&configure, const QString &query = {}) {
        ListCriteria c;
        c.sort = u"Name (A-Z)"_s;
        configure(c);
        QStringList kept = names(applyFiltersAndSort(list, query, c, now));
        kept.sort();
        return kept;
    };
    // "Today" has a lower limit but no upper one, so a project dated two days ahead passes too.
    EXPECT_EQ(only([](ListCriteria &c) { c.date = u"Today"_s; }), (QStringList{u"future"_s, u"today"_s}));
    EXPECT_EQ(only([](ListCriteria &c) { c.date = u"Yesterday"_s; }), QStringList{u"yesterday"_s});
    EXPECT_EQ(only([](ListCriteria &c) { c.date = u"Last 7 Days"_s; }),
              (QStringList{u"future"_s, u"today"_s, u"week"_s, u"yesterday"_s}));
    // Both comparisons are strict, so the 15-minute project passes neither. A project without a
    // duration counts as zero minutes and passes "<".
    EXPECT_EQ(only([](ListCriteria &c) { c.durationOp = u"<"_s; c.durationMinutes = 15; }),
              (QStringList{u"future"_s, u"old"_s, u"undated"_s, u"week"_s}));
    EXPECT_EQ(only([](ListCriteria &c) { c.durationOp = u">"_s; c.durationMinutes = 15; }), QStringList{u"yesterday"_s});
    // The filter value is lower case and matches the platform in either spelling, "LinkedIn" or
    // "linkedin".
    EXPECT_EQ(only([](ListCriteria &c) { c.platforms = {u"linkedin"_s}; }), (QStringList{u"today"_s, u"yesterday"_s}));
    EXPECT_EQ(only([](ListCriteria &c) { c.access = u"Shared with me"_s; }), (QStringList{u"week"_s, u"yesterday"_s}));
    EXPECT_EQ(only([](ListCriteria &c) { c.access = u"Read only"_s; }), QStringList{u"yesterday"_s});
    // Six projects less the one shared for reading leave five that can be edited; less both shared
    // ones, four are owned.
    EXPECT_EQ(only([](ListCriteria &c) { c.access = u"Can edit"_s; }).size(), 5);
    EXPECT_EQ(only([](ListCriteria &c) { c.access = u"Owned by me"_s; }).size(), 4);
    // The search reads the content type's label, the description and the platform.
    EXPECT_EQ(only([](ListCriteria &) {}, u"  POST "_s), (QStringList{u"old"_s, u"today"_s}));
    // A query of spaces is trimmed to nothing and keeps all six projects.
    EXPECT_EQ(only([](ListCriteria &) {}, u"   "_s).size(), list.size());

    // Each chosen status counts by itself, so two statuses and the favourites switch make 3. The
    // duration's operator and minutes together add just one, giving 4.
    ListCriteria counted;
    counted.statuses = {u"Ready"_s, u"Draft"_s};
    counted.favoritesOnly = true;
    EXPECT_EQ(counted.activeFilterCount(), 3);
    counted.durationOp = u"<"_s;
    counted.durationMinutes = 30;
    EXPECT_EQ(counted.activeFilterCount(), 4);
    // Clearing drops the filters but leaves the sort, which is not counted as a filter.
    counted.sort = u"Name (A-Z)"_s;
    counted.clearFilters();
    EXPECT_EQ(counted.activeFilterCount(), 0);
    EXPECT_EQ(counted.sort, u"Name (A-Z)"_s);
}

// Facets are the values a list offers for filtering, sorted and without blanks or repeats. "
// YouTube " and "youtube" become one platform after trimming and lower-casing. One record with a
// real duration, here 3, or one shared record is enough to set its flag.
TEST(ProjectRules, FacetsOfAList)
{
    const QList<QJsonObject> list{
        record(R"({"content_type": "youtube_short", "platform": " YouTube ", "language": "en", "time_duration": 0})"),
        record(R"({"content_type": "linkedin_post", "platform": "youtube", "language": "de", "is_shared": true})"),
        record(R"({"content_type": " ", "platform": "", "time_duration": 3})"),
    };
    const ProjectFacets facets = ProjectFacets::from(list);
    EXPECT_EQ(facets.contentTypes, (QStringList{u"linkedin_post"_s, u"youtube_short"_s}));
    EXPECT_EQ(facets.platforms, QStringList{u"youtube"_s});
    EXPECT_EQ(facets.languages, (QStringList{u"de"_s, u"en"_s}));
    EXPECT_TRUE(facets.hasDuration);
    EXPECT_TRUE(facets.hasShared);
    EXPECT_EQ(ProjectFacets::from({}), ProjectFacets{});
}

TEST(RepurposeRules, PreselectionLabelsAndBody)
{
    // Two formats are ticked beforehand, leaving out the project's own kind: a TikTok video also
    // skips the Instagram reel. A project without a type does not count as a LinkedIn post here,
    // unlike in `contentTypeFromData`, so that format is offered.
    EXPECT_EQ(preselectedFormats(record(R"({"content_type": "linkedin_post"})")),
              (QStringList{u"instagram_reel"_s, u"twitter_thread"_s}));
    EXPECT_EQ(preselectedFormats(record(R"({"content_type": "TikTok_Video"})")),
              (QStringList{u"linkedin_post"_s, u"twitter_thread"_s}));
    EXPECT_EQ(preselectedFormats(record(R"({})")), (QStringList{u"linkedin_post"_s, u"instagram_reel"_s}));
    EXPECT_EQ(branchButtonLabel(0), u"Select Formats"_s);
    EXPECT_EQ(branchButtonLabel(1), u"Generate 1 Branch Project"_s);
    EXPECT_EQ(branchButtonLabel(2), u"Generate 2 Branch Projects"_s);
    EXPECT_EQ(repurposeFormats().size(), 9);

    const QJsonObject body = projects_client::branchRequestBody(record(R"({"id": 7})"), u"Text"_s,
                                                                {{u"LinkedIn"_s, u"linkedin_post"_s, u"LinkedIn Post"_s}});
    EXPECT_EQ(body.value(u"project_id"_s), QJsonValue(u"7"_s));
    EXPECT_TRUE(body.value(u"workspace_id"_s).isNull());
    EXPECT_EQ(body.value(u"source_title"_s), QJsonValue(u"Original Content"_s));
    EXPECT_EQ(body.value(u"targets"_s).toArray().first().toObject().value(u"label"_s), QJsonValue(u"LinkedIn Post"_s));
}

TEST(HomeRules, GreetingAndWidths)
{
    EXPECT_EQ(HomePage::greetingFor(11), u"Good morning"_s);
    EXPECT_EQ(HomePage::greetingFor(12), u"Good afternoon"_s);
    EXPECT_EQ(HomePage::greetingFor(16), u"Good afternoon"_s);
    EXPECT_EQ(HomePage::greetingFor(17), u"Good evening"_s);
    struct Case { qreal width; int max; bool wide; };
    // The widths sit in pairs on either side of a limit. The content cap steps at 640, 1024 and
    // 1440, while the wide layout starts on its own at 720: 719 and 720 share the cap of 900 but
    // differ in `wide`.
    const Case cases[] = {{639, 720, false}, {640, 900, false}, {719, 900, false}, {720, 900, true},
                          {1023, 900, true}, {1024, 1200, true}, {1439, 1200, true}, {1440, 1440, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(HomePage::maxContent(c.width), c.max) << c.width;
        EXPECT_EQ(HomePage::isWide(c.width), c.wide) << c.width;
    }
}

TEST(RecentRules, AgesOrderAndExcerpts)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A negative argument gives a moment in the future, which must read "just now" and not a
    // negative age.
    const auto ago = [&](qint64 seconds) { return std::optional<QDateTime>(now.addSecs(-seconds)); };
    EXPECT_EQ(recents::timeAgo(std::nullopt, now), QString());
    EXPECT_EQ(recents::timeAgo(ago(-600), now), u"just now"_s);
    // Ages are rounded down to the largest whole unit: 59 minutes 59 seconds stays "59m", 6 days
    // 23 hours stays "6d". From seven full days on, the date replaces the age.
    EXPECT_EQ(recents::timeAgo(ago(59 * 60 + 59), now), u"59m ago"_s);
    EXPECT_EQ(recents::timeAgo(ago(3600), now), u"1h ago"_s);
    EXPECT_EQ(recents::timeAgo(ago(23 * 3600 + 59 * 60), now), u"23h ago"_s);
    EXPECT_EQ(recents::timeAgo(ago(6 * 86400 + 23 * 3600), now), u"6d ago"_s);
    const QDate week = now.addDays(-7).date();
    EXPECT_EQ(recents::timeAgo(ago(7 * 86400), now), u"%1/%2/%3"_s.arg(week.day()).arg(week.month()).arg(week.year()));

    QList<recents::RecentItem> items;
    for (int i = 0; i < 6; ++i)
        items << recents::RecentItem{u"script"_s, QString::number(i), now.addSecs(-i * 60)};
    // Put in front on purpose, so that only the sorting can move the undated item to the end.
    items.prepend(recents::RecentItem{u"ideas"_s, u"undated"_s, std::nullopt});
    QStringList kept;
    for (const auto &item : recents::newestFirst(items))
        kept << item.result;
    // Five items are kept at most. Of seven, the undated one and "5", the oldest, drop out; in the
    // shorter list below there is room, and the undated item comes last.
    EXPECT_EQ(kept, (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    kept.clear();
    for (const auto &item : recents::newestFirst(items.mid(0, 3)))
        kept << item.result;
    EXPECT_EQ(kept, (QStringList{u"0"_s, u"1"_s, u"undated"_s}));

    // Exactly 80 characters fit uncut and get no ellipsis; the 81st is what triggers both the cut
    // and the mark.
    const QString eighty(80, u'a');
    EXPECT_EQ(recents::excerpt(eighty), eighty);
    EXPECT_EQ(recents::excerpt(eighty + u"b"_s), eighty + u"\u2026"_s);
    // An emoji across the 80th code unit is kept whole or left out, never split in two.
    const QString emoji = QString(79, u'a') + u"\U0001F600 tail"_s;
    // The emoji takes two code units, the 80th and 81st, so the cut moves back to 79.
    EXPECT_EQ(recents::excerpt(emoji), QString(79, u'a') + u"\u2026"_s);
    // The same holds for a letter followed by a combining accent: cutting at 80 would keep the "e"
    // and lose its accent, so both go.
    const QString accented = QString(79, u'a') + u"e\u0301 and more"_s;
    EXPECT_EQ(recents::excerpt(accented), QString(79, u'a') + u"\u2026"_s);
}
