/*
 * Covers the ZIP writer and reader by passing entries through both, then the reader's refusals
 * with their exact messages, the numbering of clashing names, and a JSON printer that keeps keys
 * in the order given. The archives are built in memory, so no files are needed.
 */
#include "Utils/app_error.h"
#include "Utils/ordered_json.h"
#include "Utils/zip_archive.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the message of the AppError that reading raises, or an empty string if the archive is
// accepted. Any other exception passes through and fails the test.
QString readErrorOf(const QByteArray &bytes, const zip_archive::ReadLimits &limits = zip_archive::ReadLimits())
{
    try {
        zip_archive::read(bytes, limits);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(ZipArchive, KeepsNamesBytesAndOrder)
{
    // The name with "../" must come back unchanged: the archive code does not clean names, so
    // whoever turns them into paths has to do so.
    const QList<zip_archive::Entry> written{
        {.name = u"b/second.txt"_s, .bytes = QByteArray(100000, 'x')},
        {.name = u"a/😀 ünï.md"_s, .bytes = "caf\xc3\xa9"},
        {.name = u"empty"_s, .bytes = {}},
        {.name = u"../up.txt"_s, .bytes = "outside"},
    };
    const QByteArray archive = zip_archive::write(written);
    // Deflate shrinks the repeated bytes far below their size.
    EXPECT_LT(archive.size(), 10000);
    const auto contents = zip_archive::read(archive);
    ASSERT_EQ(contents.entries.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(contents.entries[i].name, written[i].name);
        EXPECT_EQ(contents.entries[i].bytes, written[i].bytes);
    }
    ASSERT_NE(contents.find(u"../up.txt"_s), nullptr);
    EXPECT_EQ(contents.find(u"missing"_s), nullptr);
}

TEST(ZipArchive, RepeatedNameReplacesAtItsPlace)
{
    // Three entries go in and two come out: the last "a" supplies the bytes but keeps the first
    // one's position ahead of "b".
    const auto contents = zip_archive::read(zip_archive::write(
        {{.name = u"a"_s, .bytes = "1"}, {.name = u"b"_s, .bytes = "2"}, {.name = u"a"_s, .bytes = "3"}}));
    ASSERT_EQ(contents.entries.size(), 2);
    EXPECT_EQ(contents.entries[0].name, u"a"_s);
    EXPECT_EQ(contents.entries[0].bytes, "3");
}

TEST(ZipArchive, RefusesWhatIsNoArchiveAndWhatPassesTheLimits)
{
    EXPECT_EQ(readErrorOf({}), u"This file is not a ZIP archive."_s);
    EXPECT_EQ(readErrorOf("just some text, no archive at all"), u"This file is not a ZIP archive."_s);

    QList<zip_archive::Entry> many;
    for (int i = 0; i < 5; ++i)
        many.append({.name = u"f%1"_s.arg(i), .bytes = QByteArray(1000, 'a')});
    const QByteArray archive = zip_archive::write(many);

    struct Case {
        const char *name;
        zip_archive::ReadLimits limits;
        QString error;
    };
    // The limits are inclusive. Five entries of 1000 bytes pass at exactly 5, 1000 and 5000, and
    // each later case sets one limit one lower. The messages round the sizes, so 999 bytes reads
    // as 1 KB.
    const Case cases[] = {
        {"within every limit", {.maxEntries = 5, .maxEntryBytes = 1000, .maxTotalBytes = 5000}, {}},
        {"too many entries", {.maxEntries = 4}, u"This archive holds too many files (at most 4 are read)."_s},
        {"an entry too large", {.maxEntryBytes = 999}, u"The file \"f0\" in this archive is too large (at most 1 KB)."_s},
        {"too much in total", {.maxTotalBytes = 4999}, u"This archive is too large once unpacked (at most 5 KB)."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readErrorOf(archive, c.limits), c.error) << c.name;
}

TEST(ZipArchive, UniqueNames)
{
    // Carries the names already given from call to call; with a fresh set each time nothing would
    // ever clash.
    QSet<QString> taken;
    const QStringList asked{u"skills/a.md"_s, u"skills/a.md"_s, u"skills/a.md"_s, u"skills/.md"_s,
                            u"skills/.md"_s,  u"dir.v2/file"_s, u"dir.v2/file"_s};
    // The number goes before the extension, so ".md" becomes "_2.md". A dot in a folder name is no
    // extension: "dir.v2/file" becomes "dir.v2/file_2".
    const QStringList given{u"skills/a.md"_s, u"skills/a_2.md"_s, u"skills/a_3.md"_s, u"skills/.md"_s,
                            u"skills/_2.md"_s, u"dir.v2/file"_s, u"dir.v2/file_2"_s};
    QStringList got;
    for (const auto &name : asked)
        got << zip_archive::uniqueName(name, taken);
    EXPECT_EQ(got, given);
}

TEST(OrderedJson, KeepsKeyOrderAndIndentsByTwo)
{
    // "z" comes before "a" on purpose, as a plain QJsonObject would sort them. The nested object
    // checks that ordinary JSON values are indented at the depth where they stand.
    const auto node = ordered_json::Node::object({
        {u"z"_s, 1},
        {u"a"_s, ordered_json::Node::array({u"x\"y"_s, QJsonValue(QJsonObject{{u"k"_s, true}})})},
        {u"e"_s, ordered_json::Node::array()},
    });
    EXPECT_EQ(node.pretty(), QByteArray("{\n  \"z\": 1,\n  \"a\": [\n    \"x\\\"y\",\n    {\n      \"k\": true\n    }\n  ],\n"
                                        "  \"e\": []\n}"));
}
