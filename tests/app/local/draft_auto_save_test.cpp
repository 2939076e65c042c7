/*
 * Checks how typed text becomes a stored draft and when that draft is offered back. The tests
 * drive the one shared service through delayed saves, immediate saves, flushes and cancels, then
 * compare two views: the raw preference entry, and the draft the service returns. A save goes
 * through a pending stage first, so a check must either wait for it to settle or flush it. The
 * last test needs no service and checks the age wording against a fixed clock.
 */
#include "local_fixture.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

constexpr auto kShortDebounce = 20ms;

class DraftAutoSave : public LocalFixture {
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        // Set after the base set-up, because that step resets this same service.
        drafts.setDebounceForTesting(kShortDebounce);
    }
    QString storedText(const QString &key)
    {
        const QString raw = store().stringValue(DraftAutoSaveService::draftKeyPrefix + key);
        // A missing or malformed entry gives an empty string here rather than a failure, as Qt's
        // JSON calls return empty values for bad input.
        return QJsonDocument::fromJson(raw.toUtf8()).object().value(u"text"_s).toString();
    }
    bool stored(const QString &key) { return store().contains(DraftAutoSaveService::draftKeyPrefix + key); }

    DraftAutoSaveService &drafts = DraftAutoSaveService::instance();
};

} // namespace

TEST_F(DraftAutoSave, ChangesWithinTheWindowWriteOnceWithTheLastText)
{
    drafts.autoSave(u"composer"_s, u"a"_s);
    drafts.autoSave(u"composer"_s, u"ab"_s);
    drafts.autoSave(u"composer"_s, u"abc"_s);
    // Checked before any waiting, while the window is still open, so an early write would show up
    // here.
    EXPECT_FALSE(stored(u"composer"_s));
    ASSERT_TRUE(waitUntil([&] { return !drafts.hasPending(u"composer"_s); }));
    EXPECT_EQ(storedText(u"composer"_s), u"abc"_s);

    const auto draft = runTask(drafts.getDraft(u"composer"_s));
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->text, u"abc"_s);
    EXPECT_EQ(draft->relativeTimeAgo(), u"just now"_s);
}

TEST_F(DraftAutoSave, BlankTextClearsAtOnceAndFlushKeepsTheLastChange)
{
    runTask(drafts.saveDraftImmediately(u"k"_s, u"saved"_s));
    // Three spaces count as blank. There is no wait before the next check, so the stored draft
    // must go within this call.
    drafts.autoSave(u"k"_s, u"   "_s);
    EXPECT_FALSE(stored(u"k"_s));

    // A page that closes within the window flushes instead of dropping the text.
    drafts.setDebounceForTesting(10s);
    // With a ten second window the timer can't have fired yet, so the stored text can only come
    // from the flush.
    drafts.autoSave(u"k"_s, u"typed just before closing"_s);
    drafts.flush(u"k"_s);
    EXPECT_EQ(storedText(u"k"_s), u"typed just before closing"_s);
    EXPECT_FALSE(drafts.hasPending(u"k"_s));

    drafts.autoSave(u"k"_s, u"pending at quit"_s);
    drafts.flushAll();
    EXPECT_EQ(storedText(u"k"_s), u"pending at quit"_s);

    // Cancelling drops the waiting text, so the flushAll below has nothing to write and the
    // earlier draft stays.
    drafts.autoSave(u"k"_s, u"cancelled"_s);
    drafts.cancelDebounce(u"k"_s);
    drafts.flushAll();
    EXPECT_EQ(storedText(u"k"_s), u"pending at quit"_s);
}

TEST_F(DraftAutoSave, OffWritesNothingAndOffersNothingButKeepsDrafts)
{
    runTask(drafts.saveDraftImmediately(u"k"_s, u"earlier"_s));
    runTask(drafts.setEnabled(false));
    // The default passed is true, so a false result proves that the choice was really stored.
    EXPECT_FALSE(store().boolValue(DraftAutoSaveService::enabledKey, true));
    drafts.autoSave(u"k"_s, u"new"_s);
    runTask(drafts.saveDraftImmediately(u"k"_s, u"new"_s));
    EXPECT_FALSE(drafts.hasPending(u"k"_s));
    EXPECT_FALSE(runTask(drafts.getDraft(u"k"_s)).has_value());
    EXPECT_EQ(storedText(u"k"_s), u"earlier"_s);

    // Stands in for a restart: the off state must come back from the preferences, not from memory.
    drafts.resetForTesting();
    runTask(drafts.ensureLoaded());
    EXPECT_FALSE(drafts.isEnabled());
}

TEST_F(DraftAutoSave, UnusableStoredDraftsAreNotOffered)
{
    const struct {
        const char *name;
        QString stored;
        bool offered;
    } cases[] = {
        {"blank text", uR"({"text":"   ","savedAt":"2025-01-01T00:00:00.000"})"_s, false},
        {"no savedAt", uR"({"text":"hello"})"_s, false},
        {"not JSON", u"{oops"_s, false},
        {"unreadable savedAt reads as now", uR"({"text":"hello","savedAt":"yesterday"})"_s, true},
    };
    for (const auto &c : cases) {
        // The same key is overwritten for each row, so getDraft has to read the current entry
        // instead of an earlier answer.
        store().setValue(DraftAutoSaveService::draftKeyPrefix + u"k"_s, c.stored);
        const auto draft = runTask(drafts.getDraft(u"k"_s));
        EXPECT_EQ(draft.has_value(), c.offered) << c.name;
        if (draft) {
            EXPECT_EQ(draft->relativeTimeAgo(), u"just now"_s) << c.name;
        }
    }
}

TEST(DraftRestoreInfoAge, Table)
{
    // A fixed time keeps the limits exact, such as 44 seconds against 45.
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0));
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {
        {-30, "just now"}, {30, "just now"}, {44, "just now"}, {45, "1 min ago"}, {90, "1 min ago"},
        {5 * 60, "5 mins ago"}, {90 * 60, "1 hour ago"}, {3 * 3600, "3 hours ago"},
        {25 * 3600, "1 day ago"}, {50 * 3600, "2 days ago"},
    };
    for (const auto &c : cases) {
        // A negative age puts savedAt in the future: -30 gives now plus 30 seconds, which still
        // reads as just now. Larger units round down, so 90 minutes is 1 hour and 50 hours is 2
        // days.
        const DraftRestoreInfo info{.text = u"x"_s, .savedAt = now.addSecs(-c.secondsAgo)};
        EXPECT_EQ(info.relativeTimeAgo(now), QString::fromLatin1(c.text)) << c.secondsAgo;
    }
}
