/*
 * Checks how backend timestamps are read and shown in local time, with the process zone fixed so
 * the expected hours hold on any machine. The fixture swaps the TZ variable before each test and
 * puts it back afterwards.
 */
#include "Utils/local_time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Runs in a zone two hours east of UTC, so a reading that forgets the zone shows.
class LocalTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *before = std::getenv("TZ");
        // Copied at once, since setting the variable may change the text that getenv points to.
        _before = before ? QByteArray(before) : QByteArray();
        // An unset and an empty variable both leave _before empty; this flag tells TearDown
        // whether to restore or remove it.
        _had = before != nullptr;
        // POSIX counts the offset westwards, so minus two lies east: 09:30 UTC shows as 11:30.
        qputenv("TZ", "EET-2");
        tzset();
    }
    void TearDown() override
    {
        if (_had)
            qputenv("TZ", _before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray _before;
    bool _had = false;
};

TEST_F(LocalTimeTest, BackendTimesShowInTheLocalZone)
{
    struct Case {
        const char *text;
        const char *shown;
    };
    // A written offset is taken off first: 09:30+01:00 is 08:30 UTC and shows as 10:30. The last
    // row also crosses midnight into the next day.
    const Case cases[] = {
        {"2026-03-04T09:30:00Z", "2026-03-04 11:30"},
        {"2026-03-04T09:30:00.123456Z", "2026-03-04 11:30"},
        {"2026-03-04T09:30:00+00:00", "2026-03-04 11:30"},
        {"2026-03-04T09:30:00+01:00", "2026-03-04 10:30"},
        // No zone written: still UTC, as the backend means it.
        {"2026-03-04T09:30:00", "2026-03-04 11:30"},
        {"2026-03-04 23:15", "2026-03-05 01:15"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(local_time::display(QString::fromLatin1(c.text), u"yyyy-MM-dd HH:mm", u"?"_s),
                  QString::fromLatin1(c.shown));
    }
}

TEST_F(LocalTimeTest, WhatDoesNotParseGivesTheFallback)
{
    // Month 13 and hour 25 have the shape of a time but name none, so they fail like plain words.
    for (const char *text : {"", "soon", "2026-13-01T00:00:00Z", "2026-03-04T25:00Z"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(local_time::fromBackend(QString::fromLatin1(text)));
        EXPECT_EQ(local_time::display(QString::fromLatin1(text), u"HH:mm", u"—"_s), u"—"_s);
    }
}

} // namespace
