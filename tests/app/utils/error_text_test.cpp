/*
 * Checks how raw failure messages become sentences: exception markers go, the first letter is
 * raised and a closing stop is added. The input may be a string, an exception or an exception
 * pointer, and one with nothing to say gives a fixed fallback. The last test covers the variant
 * that treats each line on its own.
 */
#include "Utils/app_error.h"
#include "Utils/error_text.h"

#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

TEST(ErrorText, FailuresReadAsSentences)
{
    struct Case {
        const char *name;
        QString raw;
        QString expected;
    };
    // A marker is dropped after a lead-in too, while the lead-in stays. An end mark already there
    // is kept, but a trailing colon gives way to a stop. Joined lines make one sentence, so only
    // the first word is raised.
    const Case cases[] = {
        {"marker dropped", u"Exception: Server error (500): boom"_s, u"Server error (500): boom."_s},
        {"every marker", u" Exception: Exception: gone "_s, u"Gone."_s},
        {"typed marker", u"StorageException: the bucket is full"_s, u"The bucket is full."_s},
        {"inside a lead-in", u"Delete failed: Exception: Still in use"_s, u"Delete failed: Still in use."_s},
        {"already a sentence", u"Not authenticated."_s, u"Not authenticated."_s},
        {"question kept", u"Is the backend running?"_s, u"Is the backend running?"_s},
        {"trailing colon", u"Exception: Upload failed:"_s, u"Upload failed."_s},
        {"lines joined", u"first line\nsecond"_s, u"First line second."_s},
        {"only a marker", u"Exception: "_s, u"Something went wrong."_s},
        {"empty", QString(), u"Something went wrong."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(error_text::sentence(c.raw), c.expected) << c.name;
}

TEST(ErrorText, CaughtFailuresUseTheirMessage)
{
    EXPECT_EQ(error_text::sentence(AppError(u"Plan limit reached"_s)), u"Plan limit reached."_s);
    EXPECT_EQ(error_text::sentence(std::runtime_error("disk full")), u"Disk full."_s);
    EXPECT_EQ(error_text::sentence(std::make_exception_ptr(AppError(u"Exception: Face not found"_s))),
              u"Face not found."_s);
    // An exception pointer can hold a type without a message, here an int, and then the fallback
    // is used.
    EXPECT_EQ(error_text::sentence(std::make_exception_ptr(42)), u"Something went wrong."_s);
}

// A refused file's rows stay one a line, each a sentence; blank lines go.
TEST(ErrorText, AListOfProblemsKeepsOneALine)
{
    struct Case {
        const char *name;
        QString raw;
        QString expected;
    };
    // A line of spaces alone counts as blank, and a stop already there is not doubled.
    const Case cases[] = {
        {"rows", u"Row 2: text is empty\nRow 3: platform is empty."_s, u"Row 2: text is empty.\nRow 3: platform is empty."_s},
        {"blank lines dropped", u"\nException: first\n  \nsecond\n"_s, u"First.\nSecond."_s},
        {"one line", u"Exception: Server error (500)"_s, u"Server error (500)."_s},
        {"empty", QString(), u"Something went wrong."_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(error_text::sentencePerLine(AppError(c.raw)).toStdString(), c.expected.toStdString()) << c.name;
    EXPECT_EQ(error_text::sentencePerLine(std::runtime_error("a\nb")).toStdString(), "A.\nB.");
}

} // namespace
