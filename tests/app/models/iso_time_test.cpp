/*
 * Checks that date texts are read into QDateTime values and written back in one fixed form. A
 * table drives the accepted forms, a plain list the rejected ones, and the last test feeds written
 * text through parse and then format. Texts with a zone come back as UTC and texts without one as
 * local time, so tests that compare the two first pin the local zone.
 */
#include "Utils/iso_time.h"

#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using model_tests::ScopedLocalZone;

namespace {

// The fields are compared in the result's own time spec, so local cases hold on a machine in
// another zone.
struct ParseCase {
    const char *name;
    QString text;
    // Expected wall-clock fields as read, and whether the result is UTC.
    QDate date;
    QTime time;
    bool utc;
};

const ParseCase kParseCases[] = {
    {"date only is local midnight", u"2025-03-04"_s, {2025, 3, 4}, {0, 0}, false},
    {"T and Z", u"2025-03-04T09:30:00Z"_s, {2025, 3, 4}, {9, 30}, true},
    {"lower-case z", u"2025-03-04T09:30:00z"_s, {2025, 3, 4}, {9, 30}, true},
    {"blank separator, local", u"2025-03-04 09:30:15"_s, {2025, 3, 4}, {9, 30, 15}, false},
    {"hours and minutes only", u"2025-03-04T09:30"_s, {2025, 3, 4}, {9, 30}, false},
    {"milliseconds", u"2025-03-04T09:30:00.123Z"_s, {2025, 3, 4}, {9, 30, 0, 123}, true},
    {"one fraction digit is tenths", u"2025-03-04T09:30:00.5Z"_s, {2025, 3, 4}, {9, 30, 0, 500}, true},
    {"microseconds truncated, not rounded", u"2025-03-04T09:30:00.123999Z"_s, {2025, 3, 4}, {9, 30, 0, 123}, true},
    {"nanoseconds", u"2025-03-04T09:30:00.000000001Z"_s, {2025, 3, 4}, {9, 30}, true},
    {"comma fraction", u"2025-03-04T09:30:00,250"_s, {2025, 3, 4}, {9, 30, 0, 250}, false},
    {"positive offset goes back to UTC", u"2025-03-04T09:30:00+02:00"_s, {2025, 3, 4}, {7, 30}, true},
    {"negative offset without colon", u"2025-03-04T22:15:00-0330"_s, {2025, 3, 5}, {1, 45}, true},
    {"offset in hours", u"2025-03-04T01:00:00+05"_s, {2025, 3, 3}, {20, 0}, true},
    {"zero offset", u"2025-03-04T09:30:00.000+00:00"_s, {2025, 3, 4}, {9, 30}, true},
    {"leap day", u"2024-02-29T23:59:59.999Z"_s, {2024, 2, 29}, {23, 59, 59, 999}, true},
};

TEST(IsoTimeParse, AcceptedForms)
{
    for (const auto &c : kParseCases) {
        const std::optional<QDateTime> parsed = iso_time::parse(c.text);
        // Stops here on an empty result, since the checks below dereference it.
        ASSERT_TRUE(parsed.has_value()) << c.name;
        EXPECT_EQ(parsed->timeSpec(), c.utc ? Qt::UTC : Qt::LocalTime) << c.name;
        EXPECT_EQ(parsed->date(), c.date) << c.name;
        EXPECT_EQ(parsed->time(), c.time) << c.name;
    }
}

// The whole text must match: a leading blank, trailing junk, a dangling T or unpadded fields give
// no value, as do dates off the calendar and bare numbers.
TEST(IsoTimeParse, RejectedTexts)
{
    const QString rejected[] = {
        u""_s,
        u"yesterday"_s,
        u"2025-13-01"_s,
        u"2025-02-30"_s,
        u"2025-03-04T25:00:00Z"_s,
        u"2025-03-04T09:61:00"_s,
        u"2025-03-04T09:30:00+25:00"_s,
        u"2025-03-04T"_s,
        u"2025-3-4"_s,
        u" 2025-03-04"_s,
        u"2025-03-04T09:30:00Zjunk"_s,
        u"5"_s,
        u"1741080600"_s,
    };
    for (const QString &text : rejected)
        EXPECT_FALSE(iso_time::parse(text).has_value()) << qPrintable(text);
}

TEST(IsoTimeFormat, WrittenForms)
{
    // A value with an offset of 7200 seconds is moved back two hours, from 09:30 to 07:30, and
    // gets a Z.
    const struct {
        const char *name;
        QDateTime time;
        QString expected;
    } cases[] = {
        {"UTC ends in Z, three zero digits", QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC), u"2025-03-04T09:30:00.000Z"_s},
        {"milliseconds kept", QDateTime({2025, 3, 4}, {9, 30, 5, 7}, Qt::UTC), u"2025-03-04T09:30:05.007Z"_s},
        {"local has no zone", QDateTime({2025, 12, 31}, {23, 59, 59, 999}, Qt::LocalTime), u"2025-12-31T23:59:59.999"_s},
        {"small year padded", QDateTime({987, 1, 2}, {3, 4, 5}, Qt::UTC), u"0987-01-02T03:04:05.000Z"_s},
        {"an offset is written as UTC", QDateTime({2025, 3, 4}, {9, 30}, Qt::OffsetFromUTC, 7200), u"2025-03-04T07:30:00.000Z"_s},
        {"invalid gives empty text", QDateTime(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iso_time::format(c.time), c.expected) << c.name;
}

TEST(IsoTimeFormat, UtcConvertsLocalTimes)
{
    // POSIX zone texts count west of Greenwich as positive, so the minus sign puts this zone ahead
    // of UTC. Local 09:30 is then 04:00 UTC.
    ScopedLocalZone zone; // UTC+05:30
    const QDateTime local({2025, 3, 4}, {9, 30}, Qt::LocalTime);
    EXPECT_EQ(iso_time::format(local), u"2025-03-04T09:30:00.000"_s);
    EXPECT_EQ(iso_time::formatUtc(local), u"2025-03-04T04:00:00.000Z"_s);
    EXPECT_EQ(iso_time::formatUtc(QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC)), u"2025-03-04T09:30:00.000Z"_s);
}

TEST(IsoTimeRoundTrip, WrittenTextReadsBackUnchanged)
{
    ScopedLocalZone zone;
    const QString texts[] = {
        u"2025-03-04T09:30:00.000Z"_s,
        u"2025-03-04T09:30:00.123"_s,
        u"1999-12-31T23:59:59.999Z"_s,
    };
    for (const QString &text : texts) {
        const auto parsed = iso_time::parse(text);
        ASSERT_TRUE(parsed) << qPrintable(text);
        // Holds only for texts already in the written form, with three fraction digits; a shorter
        // accepted form would come back longer.
        EXPECT_EQ(iso_time::format(*parsed), text);
    }
    // A local reading is the same instant as its UTC form.
    EXPECT_EQ(*iso_time::parse(u"2025-03-04T09:30:00"_s), *iso_time::parse(u"2025-03-04T04:00:00Z"_s));
}

} // namespace
