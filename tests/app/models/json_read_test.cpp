/*
 * Checks typed reading of JSON objects, the matching write helpers and the list reader that
 * tolerates bad elements. A Reader wraps one object and a record name; a missing or null key gives
 * the default, while a value of the wrong kind throws AppError with the record and key in its
 * message. The list reader turns such a failure into a warning and goes on, which the tests
 * observe through a captured message handler.
 */
#include "Utils/json_read.h"

#include "Utils/app_error.h"
#include "model_test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using json_read::Reader;
using model_tests::object;

namespace {

// One JSON object holding a value of every kind, read with every reader.
const QJsonObject &sample()
{
    // Built on the first call and then shared by the tests, so it must stay const.
    static const QJsonObject json = object(R"({
        "text": "hi", "empty": "", "int": 7, "float": 12.9, "negative": -3.7, "huge": 1e12,
        "yes": true, "no": false, "nil": null, "list": [1, "two", null, 3.5, true, {"a": 1}],
        "numbers": [1.9, 3, -2.2], "mixed": [1, "2"], "obj": {"k": "v"},
        "when": "2025-03-04T09:30:00Z", "badwhen": "not a time"
    })");
    return json;
}

TEST(JsonReader, MissingAndNullGiveTheDefault)
{
    const Reader r(sample(), "Sample");
    // Runs the same checks for a key that is not there and one holding null, because both must
    // count as missing. The fallbacks differ from what an empty read would give, so a default that
    // was ignored would show.
    for (const auto key : {"absent"_L1, "nil"_L1}) {
        EXPECT_EQ(r.text(key, u"fallback"_s), u"fallback"_s);
        EXPECT_FALSE(r.optionalText(key));
        EXPECT_EQ(r.integer(key, 42), 42);
        EXPECT_DOUBLE_EQ(r.number(key, 0.85), 0.85);
        EXPECT_TRUE(r.flag(key, true));
        EXPECT_EQ(r.textList(key, {u"x"_s}), QStringList{u"x"_s});
        EXPECT_EQ(r.integerList(key, {1}), QList<int>{1});
        EXPECT_FALSE(r.optionalObject(key));
        EXPECT_FALSE(r.optionalArray(key));
        EXPECT_FALSE(r.optionalTime(key));
        EXPECT_FALSE(r.has(key));
    }
}

TEST(JsonReader, PresentValuesOfTheRightKind)
{
    const Reader r(sample(), "Sample");
    EXPECT_EQ(r.text("text"_L1), u"hi"_s);
    // QString() equals an empty string in Qt, so this passes for a present empty text, but it
    // would fail for an empty optional.
    EXPECT_EQ(r.optionalText("empty"_L1), QString()); // present, empty: not the default
    EXPECT_EQ(r.integer("int"_L1), 7);
    EXPECT_EQ(r.integer("float"_L1), 12);     // truncated
    EXPECT_EQ(r.integer("negative"_L1), -3);  // toward zero
    // 1e12 is beyond the range of int and is held at the maximum, 2147483647, instead of wrapping.
    EXPECT_EQ(r.integer("huge"_L1), std::numeric_limits<int>::max());
    EXPECT_DOUBLE_EQ(r.number("int"_L1), 7.0);
    EXPECT_DOUBLE_EQ(r.number("float"_L1), 12.9);
    EXPECT_TRUE(r.flag("yes"_L1, false));
    EXPECT_FALSE(r.flag("no"_L1, true));
    // The sample list has six elements but gives five texts: null is dropped, and the others take
    // their JSON text form, the object in compact form.
    EXPECT_EQ(r.textList("list"_L1), (QStringList{u"1"_s, u"two"_s, u"3.5"_s, u"true"_s, uR"({"a":1})"_s}));
    EXPECT_EQ(r.integerList("numbers"_L1), (QList<int>{1, 3, -2}));
    EXPECT_EQ(r.optionalObject("obj"_L1)->value("k"_L1).toString(), u"v"_s);
    EXPECT_EQ(*r.optionalTime("when"_L1), QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC));
    EXPECT_FALSE(r.optionalTime("badwhen"_L1)); // unreadable text is no time, not a failure
}

TEST(JsonReader, WrongKindsFail)
{
    const Reader r(sample(), "Sample");
    // Each read is wrapped in a function so that it runs inside EXPECT_THROW and not while the
    // table is built. The lambdas capture the reader by reference, so it must outlive the table.
    const struct {
        const char *name;
        std::function<void()> read;
    } cases[] = {
        {"text from a number", [&] { r.text("int"_L1); }},
        {"text from a flag", [&] { r.optionalText("yes"_L1); }},
        {"text from a list", [&] { r.text("list"_L1); }},
        {"text from an object", [&] { r.text("obj"_L1); }},
        {"integer from text", [&] { r.integer("text"_L1); }},
        {"integer from a flag", [&] { r.integer("yes"_L1); }},
        {"number from text", [&] { r.number("text"_L1); }},
        {"flag from a number", [&] { r.flag("int"_L1, false); }},
        {"flag from text", [&] { r.flag("text"_L1, false); }},
        {"text list from text", [&] { r.textList("text"_L1); }},
        {"number list with a text element", [&] { r.integerList("mixed"_L1); }},
        {"number list from an object", [&] { r.integerList("obj"_L1); }},
        {"object from a list", [&] { r.optionalObject("list"_L1); }},
        {"list from an object", [&] { r.optionalArray("obj"_L1); }},
        {"time from a number", [&] { r.optionalTime("int"_L1); }},
    };
    for (const auto &c : cases)
        EXPECT_THROW(c.read(), AppError) << c.name;
}

TEST(JsonReader, FailureNamesTheRecordAndKey)
{
    const Reader r(sample(), "Workspace");
    try {
        r.text("int"_L1);
        // Reached only when the read does not throw; without it the test would pass with no
        // message checked.
        FAIL() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(u"Workspace"_s)) << qPrintable(error.message());
        EXPECT_TRUE(error.message().contains(u"\"int\""_s)) << qPrintable(error.message());
    }
}

// Text is returned without quotes, unlike its JSON form, whereas strings inside an array keep
// theirs.
TEST(JsonTextForm, EveryKind)
{
    const struct {
        QJsonValue value;
        QString expected;
    } cases[] = {
        {u"text"_s, u"text"_s},   {42, u"42"_s},           {-3, u"-3"_s},
        {1.5, u"1.5"_s},          {true, u"true"_s},       {false, u"false"_s},
        {QJsonValue::Null, u"null"_s},
        {QJsonArray{1, u"a"_s}, uR"([1,"a"])"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(json_read::textForm(c.value), c.expected) << qPrintable(c.expected);
}

TEST(JsonWrite, NoneIsNull)
{
    // An empty text is still a value and stays a string, but an invalid QDateTime counts as no
    // time and becomes null.
    EXPECT_TRUE(json_read::textOrNull(std::nullopt).isNull());
    EXPECT_EQ(json_read::textOrNull(u""_s), QJsonValue(u""_s));
    EXPECT_TRUE(json_read::timeOrNull(std::nullopt).isNull());
    EXPECT_TRUE(json_read::timeOrNull(QDateTime()).isNull());
    EXPECT_EQ(json_read::timeOrNull(QDateTime({2025, 3, 4}, {9, 30}, Qt::UTC)),
              QJsonValue(u"2025-03-04T09:30:00.000Z"_s));
}

// The shared list reader: the good elements survive one bad one, and the bad one is reported.
struct Named {
    QString name;
    static Named fromJson(const QJsonObject &json)
    {
        // A missing name becomes "none", while a name of another kind throws; the list tests rely
        // on both outcomes.
        return {Reader(json, "Named").text("name"_L1, u"none"_s)};
    }
};

TEST(JsonReadList, BadElementsAreSkippedAndReported)
{
    // Must exist before the list is read, since it sees only messages sent during its lifetime.
    model_tests::WarningCapture warnings;
    // Elements 0, 3 and 5 are kept, the empty object at 3 under its default name. Element 1 fails
    // inside fromJson, while 2 and 4 are not objects, which gives three warnings.
    const QJsonArray list = model_tests::array(R"([{"name": "a"}, {"name": 5}, "junk", {}, null, {"name": "b"}])");
    const QList<Named> read = json_read::readList(list, "Named", &Named::fromJson);

    QStringList names;
    for (const Named &n : read)
        names.append(n.name);
    EXPECT_EQ(names, (QStringList{u"a"_s, u"none"_s, u"b"_s}));

    // Stops on a wrong count, so that the indexed reads below stay in range.
    ASSERT_EQ(warnings.lines().size(), 3);
    for (const QString &line : warnings.lines())
        EXPECT_TRUE(line.startsWith(u"Named: skipped list element "_s)) << qPrintable(line);
    EXPECT_TRUE(warnings.lines().at(0).contains(u"element 1"_s));
    EXPECT_TRUE(warnings.lines().at(0).contains(u"\"name\""_s)); // the reason is in the line
    EXPECT_TRUE(warnings.lines().at(1).contains(u"element 2"_s));
}

TEST(JsonReadList, ListOfObjectsAndEmptyInput)
{
    model_tests::WarningCapture warnings;
    // The reader also takes a list of QJsonObject. The second name is an array, so that element is
    // dropped with one warning.
    const QList<QJsonObject> objects{object(R"({"name": "a"})"), object(R"({"name": []})")};
    EXPECT_EQ(json_read::readList(objects, "Named", &Named::fromJson).size(), 1);
    EXPECT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(json_read::readList(QJsonArray(), "Named", &Named::fromJson).isEmpty());
}

} // namespace
