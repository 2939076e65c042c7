/*
 * Checks how PromptHistoryService builds, filters, clears and reloads its list of prompts. Prompts
 * enter through recordPrompt(), come back through items() or getHistory(), and are mirrored as a
 * JSON array under storageKey in the preferences. The tests compare both sides, since a change
 * that reaches only the list in memory would be lost at the next load.
 */
#include "local_fixture.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class PromptHistory : public LocalFixture {
protected:
    PromptHistoryService &history = PromptHistoryService::instance();
    QStringList texts() const
    {
        QStringList out;
        for (const auto &item : history.items())
            out << item.text;
        return out;
    }
    // Text that does not parse as a JSON array comes back as an empty array, so a size check fails
    // cleanly.
    QJsonArray stored() { return QJsonDocument::fromJson(store().stringValue(PromptHistoryService::storageKey).toUtf8()).array(); }
};

} // namespace

TEST_F(PromptHistory, RecordingDeduplicatesCaseInsensitivelyAndPutsNewestFirst)
{
    runTask(history.recordPrompt(u"A sunset over hills"_s, u"image"_s));
    runTask(history.recordPrompt(u"second"_s, u"general"_s));
    // Equal to the first prompt once trimmed and compared without case. The newer entry replaces
    // the older one, bringing its own spelling and category to the front.
    runTask(history.recordPrompt(u"  a SUNSET over hills "_s, u"video"_s));

    ASSERT_EQ(texts(), (QStringList{u"a SUNSET over hills"_s, u"second"_s}));
    EXPECT_EQ(history.items().first().category, u"video"_s);
    EXPECT_EQ(stored().size(), 2);
    const QJsonObject first = stored().first().toObject();
    // keys() returns names sorted, so this checks which members exist, not their order in the
    // text.
    EXPECT_EQ(first.keys(), (QStringList{u"category"_s, u"id"_s, u"text"_s, u"timestamp"_s}));
}

TEST_F(PromptHistory, KeepsAtMostFortyDroppingTheOldest)
{
    // Prompts 0 to 40 are 41 entries, so one too many: "prompt 0" drops out and "prompt 1" becomes
    // the oldest.
    for (int i = 0; i < 41; ++i)
        runTask(history.recordPrompt(u"prompt %1"_s.arg(i), u"general"_s));
    ASSERT_EQ(history.items().size(), 40);
    EXPECT_EQ(history.items().first().text, u"prompt 40"_s);
    EXPECT_EQ(history.items().last().text, u"prompt 1"_s);
    EXPECT_EQ(stored().size(), 40);
}

TEST_F(PromptHistory, BlankPromptsAndIncognitoRecordNothing)
{
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    runTask(history.recordPrompt(u"secret idea"_s, u"general"_s));
    // Incognito goes off before the blank prompt, so each reason for refusing is tested by itself.
    runTask(StudioPrivacyService::instance().setIncognitoMode(false));
    runTask(history.recordPrompt(u"   "_s, u"general"_s));
    EXPECT_TRUE(history.items().isEmpty());
    EXPECT_FALSE(store().contains(PromptHistoryService::storageKey));
}

TEST_F(PromptHistory, CategoriesFilterAndClear)
{
    runTask(history.recordPrompt(u"cat"_s, u"image"_s));
    runTask(history.recordPrompt(u"clip"_s, u"video"_s));
    // No value, an empty string and "all" each mean no filter.
    for (const auto &all : {std::optional<QString>{}, std::optional<QString>{u""_s}, std::optional<QString>{u"all"_s}})
        EXPECT_EQ(history.getHistory(all).size(), 2);
    ASSERT_EQ(history.getHistory(u"image"_s).size(), 1);
    EXPECT_EQ(history.getHistory(u"image"_s).first().text, u"cat"_s);

    runTask(history.clearHistory(u"image"_s));
    EXPECT_EQ(texts(), QStringList{u"clip"_s});
    runTask(history.clearHistory());
    EXPECT_TRUE(history.items().isEmpty());
    // Clearing writes an empty array and leaves the key in place.
    EXPECT_EQ(store().stringValue(PromptHistoryService::storageKey), u"[]"_s);
}

TEST_F(PromptHistory, LoadFillsDefaultsAndSkipsOnlyUnreadableItems)
{
    store().setValue(PromptHistoryService::storageKey,
                     uR"([{"id":"1","text":"kept"},{"id":"2","text":42},"not an object",{"id":"3","text":"  "},)"
                     uR"({"id":"4","text":"also kept","category":"image","timestamp":"2025-01-02T03:04:05.000"}])"_s);
    QSignalSpy changed(&history, &PromptHistoryService::changed);
    runTask(history.ensureLoaded());

    ASSERT_EQ(texts(), (QStringList{u"kept"_s, u"also kept"_s}));
    EXPECT_EQ(history.items().first().category, u"general"_s);
    // An item without a timestamp gets the time of loading; five seconds allow for a slow run.
    EXPECT_LE(history.items().first().timestamp.secsTo(QDateTime::currentDateTime()), 5);
    // The stored time has no zone suffix, so it is read as local time, as this constructor does.
    EXPECT_EQ(history.items().last().timestamp, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PromptHistory, RecordingAtStartAddsToTheStoredHistory)
{
    store().setValue(PromptHistoryService::storageKey, uR"([{"id":"1","text":"old one"}])"_s);
    // Called without ensureLoaded(), so recording has to load the stored list itself; otherwise
    // saving would overwrite "old one".
    runTask(history.recordPrompt(u"new one"_s, u"general"_s));
    EXPECT_EQ(texts(), (QStringList{u"new one"_s, u"old one"_s}));
}
