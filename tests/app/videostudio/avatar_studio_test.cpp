/*
 * Runs the avatar pages of the video studio, mostly against scripted HTTP answers, and checks what
 * they show, send and keep. The text helpers are tested first without a page. The widget tests
 * then register answers, host a page, wait for its asynchronous loads with waitUntil, act on it
 * through its controls or by running its tasks, and compare the page's state with the requests the
 * server recorded. An answer has to be registered before the step that asks for it. The last test
 * chains creation, generation and history on a live backend.
 */
#include "Routes/page_registry.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "VideoStudio/avatar_picker_page.h"
#include "VideoStudio/avatar_ui.h"
#include "VideoStudio/avatar_widgets.h"
#include "VideoStudio/video_studio_home.h"
#include "app/videostudio/avatar_fixture.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace avatar_tests;
using namespace testing_support;

namespace {

// Ids run from v<from> to v<from + count - 1>, so entries(19, 20) gives v19 to v38. The fixed
// numbering lets a test describe pages that overlap or have shifted as plain ranges.
QByteArray entries(int from, int count, const char *status = "completed")
{
    QJsonArray list;
    for (int i = from; i < from + count; ++i)
        list.append(QJsonObject{{u"id"_s, u"v%1"_s.arg(i)}, {u"prompt"_s, u"Video %1"_s.arg(i)}, {u"status"_s, QString::fromLatin1(status)}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The total is independent of the entries carried: page(0, 20, 45) holds v0 to v19 but tells the
// page that 45 exist, which is what makes it ask for more.
QByteArray page(int from, int count, int total)
{
    return R"({"data": )" + entries(from, count) + R"(, "total": )" + QByteArray::number(total) + "}";
}

// Searches the whole window, not just the given widget, and takes the last bar found. An empty
// string means there is no bar, so a test can wait for the result to stop being empty.
QString snackOf(QWidget *widget)
{
    const auto bars = findAll<VSnackBar>(widget->window());
    return bars.isEmpty() ? QString() : bars.last()->message();
}

// Returns a new list, so a test may call removeDuplicates() on it without touching the page's
// entries. That call returns how many it removed, and 0 therefore means all ids differ.
QStringList idsOf(const QList<VideoGenerationModel> &videos)
{
    QStringList ids;
    for (const auto &video : videos)
        ids << video.id;
    return ids;
}

// The maximum is read at the moment of the call, so new cards must be laid out first; otherwise
// the bar stops at the old end. Setting the value it already has emits no change signal.
void scrollToEnd(QWidget *page)
{
    auto *bar = avatar_ui::scrollOf(page)->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// The confirmation dialog's button with that text, once it is open.
QAbstractButton *dialogButton(QWidget *near, const QString &text)
{
    QAbstractButton *found = nullptr;
    waitUntil([&] {
        // The window also holds the page behind the dialog. Buttons whose object name starts with
        // "delete" are passed over, so that a page button with the same text is not taken for the
        // dialog's.
        for (auto *button : findAll<QPushButton>(near->window()))
            if (button->text() == text && isShown(button) && !button->objectName().startsWith(u"delete"_s))
                found = button;
        return found != nullptr;
    });
    return found;
}

// One custom and two stock avatars, so both sections of the picker have content. The search cases
// rely on the names: "studio" occurs in just one of them, and "tla" only inside "Atlas".
const QByteArray kAvatars = R"({"avatars": [
    {"id": "c1", "avatar_name": "My Studio Self", "avatar_type": "custom"},
    {"id": "s1", "avatar_name": "Nova", "avatar_type": "stock"},
    {"id": "s2", "avatar_name": "Atlas", "avatar_type": "stock"}]})";

// Adds nothing of its own: googletest takes the suite name from the fixture class, so this gives
// the tests their own suite while the setup is inherited.
class Studio : public Scripted {};

} // namespace

TEST(AvatarHistoryText, TitlesAndDates)
{
    // Builds the model from JSON text instead of setting fields, so the cases also cover how
    // absent keys are read.
    const auto video = [](const char *json) { return VideoGenerationModel::fromJson(QJsonDocument::fromJson(json).object()); };
    const QString long120(120, u'p');
    struct Case {
        const char *name;
        VideoGenerationModel video;
        QString title;
    };
    // The trimmed prompt comes first, then the trimmed script, then a fixed text; a field of
    // nothing but spaces counts as missing. The 120-character prompt becomes its first 90
    // characters plus an ellipsis, 91 in all.
    const Case cases[] = {
        {"prompt wins", video(R"({"prompt": "  An idea  ", "script": "Words"})"), u"An idea"_s},
        {"blank prompt falls to the script", video(R"({"prompt": "   ", "script": " Words "})"), u"Words"_s},
        {"neither", video(R"({"script": "    "})"), u"Avatar Video"_s},
        {"long prompt is cut", video(QByteArray("{\"prompt\": \"" + long120.toUtf8() + "\"}").constData()), long120.left(90) + u"…"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AvatarHistoryCard::_previewText(c.video), c.title) << c.name;

    // Noon UTC is still 7 March in zones less than twelve hours away, so the expected text does
    // not depend on the machine's time zone there.
    EXPECT_EQ(AvatarHistoryCard::_dateStr(video(R"({"created_at": "2025-03-07T12:00:00Z"})")), u"7 Mar 2025"_s);
    // A date that cannot be read gives an empty text, the same as a missing one.
    EXPECT_TRUE(AvatarHistoryCard::_dateStr(video(R"({"created_at": "yesterday"})")).isEmpty());
    EXPECT_TRUE(AvatarHistoryCard::_dateStr(video("{}")).isEmpty());

    const QString script100(100, u's');
    // Unlike the history card's title, this one is cut without an ellipsis: 100 characters become
    // exactly 60.
    EXPECT_EQ(AvatarStudioPage::recentTitle(video(QByteArray("{\"script\": \"" + script100.toUtf8() + "\"}").constData())),
              script100.left(60));
    EXPECT_EQ(AvatarStudioPage::recentTitle(video("{}")), u"Avatar Video"_s);
}

TEST_F(Studio, HistoryPagesWithoutDuplicatesAndAfterDeletions)
{
    server.answerInTurn("GET", u"/avatar/history"_s,
                        {ScriptedAnswer::json(200, page(0, 20, 45)),
                         // Page 2 repeats the last entry of page 1: a new video moved everything down.
                         ScriptedAnswer::json(200, page(19, 20, 46))});
    auto *history = host(new AvatarHistoryPage, QSize(900, 600));
    ASSERT_TRUE(waitUntil([&] { return history->entries().size() == 20; }));
    // Lets the event loop lay out the new cards, since scrollToEnd uses the scroll range as it is
    // at that moment.
    pump(50);
    scrollToEnd(history);
    // Page 2 brings v19 to v38. As v19 is already shown, 19 of the 20 are added: 20 + 19 = 39.
    ASSERT_TRUE(waitUntil([&] { return history->entries().size() == 39; }));
    EXPECT_EQ(idsOf(history->entries()).removeDuplicates(), 0);
    EXPECT_EQ(server.requests().last().queryItems().first(), std::make_pair(u"page"_s, u"2"_s));

    // Two deletions move the later entries up by two: the next page is asked for from where
    // the shown list ends, so nothing in between is skipped.
    server.answer("DELETE", u"/avatar/video/v0"_s, ScriptedAnswer::json(200, R"({"deleted": true})"));
    server.answer("DELETE", u"/avatar/video/v1"_s, ScriptedAnswer::json(200, R"({"deleted": true})"));
    for (const QString &id : {u"v0"_s, u"v1"_s}) {
        // The task cannot end before the dialog is answered, and the test itself has to click
        // there. It is therefore started detached instead of being run to its end.
        detached_task::runDetached(history->_delete(history->entries().first()), u"test"_s);
        dialogButton(history, u"Delete"_s)->click();
        // The entry must be gone before the next round, because that round takes first() again and
        // expects it to be v1.
        ASSERT_TRUE(waitUntil([&] { return !idsOf(history->entries()).contains(id); }));
    }
    // 37 entries are left, v2 to v38: one full page of 20 and part of a second, so page 2 is due
    // again. It now holds v22 to v41, of which v39, v40 and v41 are new, giving 40.
    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, page(22, 20, 44)));
    pump(50);
    scrollToEnd(history);
    ASSERT_TRUE(waitUntil([&] { return history->entries().size() == 40; }));
    EXPECT_EQ(server.requests().last().queryItems().first(), std::make_pair(u"page"_s, u"2"_s));
    EXPECT_EQ(idsOf(history->entries()).removeDuplicates(), 0);
    EXPECT_EQ(history->entries().last().id, u"v41"_s);
    // 40 entries are shown out of a total of 44.
    EXPECT_TRUE(history->hasMore());
}

TEST_F(Studio, HistoryUpdatesPendingEntriesAndReportsFailures)
{
    // One entry is still processing and one is finished, and the answer leaves out the total; the
    // checks below depend on both facts.
    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, R"({"data": [
        {"id": "p1", "prompt": "Rendering", "status": "processing"},
        {"id": "d1", "prompt": "Done", "status": "completed", "video_url": "https://cdn.example/d1.mp4", "script": "Hello"}]})"));
    server.answer("GET", u"/avatar/status/p1"_s, ScriptedAnswer::json(200,
        R"({"id": "p1", "prompt": "Rendering", "status": "completed", "video_url": "https://cdn.example/p1.mp4"})"));
    auto *history = host(new AvatarHistoryPage, QSize(900, 700));
    // The status answer updates p1 where it stands, so it is still the first entry once it is
    // completed.
    ASSERT_TRUE(waitUntil([&] { return !history->entries().isEmpty() && history->entries().first().status == VideoStatus::completed; }));
    pump(50);
    int watchRows = 0;
    // Counts buttons that are really shown. The one for p1 can appear only after its status answer
    // has supplied the link, so two means the card was updated as well as the entry.
    for (auto *button : findAll<GradientButton>(history))
        watchRows += isShown(button) && button->label() == u"Watch Video"_s;
    EXPECT_EQ(watchRows, 2);
    EXPECT_EQ(history->entries().first().status, VideoStatus::completed);
    // Without a total the list ends after its first page.
    EXPECT_FALSE(history->hasMore());
    // Finished entries are not asked for again.
    server.clearRequests();
    pump(100);
    EXPECT_TRUE(requestsTo("GET", u"/avatar/status/d1"_s).isEmpty());
    EXPECT_TRUE(requestsTo("GET", u"/avatar/status/p1"_s).isEmpty());

    // On a refused deletion the entry stays in the list, and the server's detail is shown after a
    // fixed prefix with a full stop added.
    server.answer("DELETE", u"/avatar/video/d1"_s, ScriptedAnswer::json(409, R"({"detail": "Still in use"})"));
    detached_task::runDetached(history->_delete(history->entries().at(1)), u"test"_s);
    dialogButton(history, u"Delete"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !snackOf(history).isEmpty(); }));
    EXPECT_EQ(snackOf(history), u"Delete failed: Still in use."_s);
    EXPECT_EQ(history->entries().size(), 2);

    // Declining sends nothing.
    server.clearRequests();
    // d1 is still at index 1 because its deletion was refused, so the same entry serves for
    // declining.
    detached_task::runDetached(history->_delete(history->entries().at(1)), u"test"_s);
    dialogButton(history, u"Cancel"_s)->click();
    // Gives an unwanted request time to reach the server; without the pause the check could pass
    // too early.
    pump(50);
    EXPECT_TRUE(requestsTo("DELETE", u"/avatar/video/d1"_s).isEmpty());

    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(500, R"({"detail": "History is down"})"));
    // Runs the load to its end, so the error can be checked right away without waiting. Here too
    // the detail gains a full stop.
    runTask(history->_loadPage(true));
    EXPECT_EQ(history->errorText(), u"History is down."_s);
    EXPECT_NE(shownNamed(history, u"historyRetry"_s), nullptr);
}

TEST_F(Studio, PickerSearchesByNameAndKeepsTheSearchAcrossReloads)
{
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, kAvatars));
    auto *picker = host(new AvatarPickerPage);
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
    EXPECT_TRUE(isShown(shownNamed(picker, u"myAvatarsTitle"_s)));

    struct Case {
        QString query;
        QStringList names;
    };
    // Matching ignores case and finds text anywhere in a name. The query is not trimmed: " nova"
    // with its leading space matches nothing, as no name has a space there. An empty query shows
    // all three in the order of the answer.
    const Case cases[] = {{u"STUDIO"_s, {u"My Studio Self"_s}}, {u"tla"_s, {u"Atlas"_s}}, {u" nova"_s, {}}, {u""_s, {u"My Studio Self"_s, u"Nova"_s, u"Atlas"_s}}};
    for (const auto &c : cases) {
        picker->searchField()->setText(c.query);
        QStringList shown;
        for (const auto &avatar : picker->shownAvatars())
            shown << avatar.avatar_name;
        EXPECT_EQ(shown, c.names) << c.query.toStdString();
    }
    // "a" leaves Nova and Atlas, and "atl" leaves Atlas alone. Both are stock avatars, so the
    // title of the user's own section disappears while the stock title stays.
    picker->searchField()->setText(u"a"_s);
    picker->searchField()->setText(u"atl"_s);
    EXPECT_EQ(shownNamed(picker, u"myAvatarsTitle"_s), nullptr);
    EXPECT_TRUE(isShown(shownNamed(picker, u"stockAvatarsTitle"_s)));
    picker->searchField()->setText(u"zzz"_s);
    EXPECT_TRUE(isShown(shownNamed(picker, u"noAvatarsFound"_s)));

    // A reload (after "+ Create") brings a new avatar; the field's query still filters it.
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, R"({"avatars": [
        {"id": "c1", "avatar_name": "My Studio Self", "avatar_type": "custom"},
        {"id": "c2", "avatar_name": "Studio Two", "avatar_type": "custom"},
        {"id": "s1", "avatar_name": "Nova", "avatar_type": "stock"}]})"));
    // The query is set before the reload, while the old list is still in place, so the load itself
    // has to apply it to the new avatars.
    picker->searchField()->setText(u"studio"_s);
    runTask(picker->_load());
    // The full list takes all three avatars and the shown list leaves out Nova, so filtering does
    // not discard what was loaded.
    EXPECT_EQ(picker->allAvatars().size(), 3);
    ASSERT_EQ(picker->shownAvatars().size(), 2);
    EXPECT_EQ(picker->shownAvatars().at(1).avatar_name, u"Studio Two"_s);
    EXPECT_EQ(picker->searchField()->text(), u"studio"_s);
}

TEST_F(Studio, PickerCardOpensTheGeneratePageAboveIt)
{
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, kAvatars));
    auto *picker = host(new AvatarPickerPage);
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }));
    const auto cards = findAll<QFrame>(picker);
    QFrame *nova = nullptr;
    // Other frames are children of the picker too, so a card is recognised by its object name and
    // then by the avatar's name, which it carries as its accessible name.
    for (auto *card : cards)
        if (card->objectName() == u"avatarCard"_s && card->accessibleName() == u"Nova"_s)
            nova = card;
    ASSERT_NE(nova, nullptr);
    EXPECT_EQ(nova->findChild<QWidget *>(u"customPill"_s), nullptr);
    click(nova);
    // The picker stays on the stack beneath the new page: the depth goes from 1 to 2, and after
    // pop() the very same picker object is on top again.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto *generate = topPageAs<GenerateVideoPage>(*navigator);
    ASSERT_NE(generate, nullptr);
    EXPECT_TRUE(isShown(findLabel(generate, u"Stock Avatar"_s)));
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1 && navigator->topPage() == picker; }));
}

TEST_F(Studio, CreateAvatarChecksInputsFillsSlotsAndUploads)
{
    auto *create = host(new CreateAvatarPage);
    struct Check {
        QString name;
        QStringList photos;
        QString snack;
    };
    // The inputs are checked in the order name, front, left, right, and the first one missing is
    // reported. The first case has no photos either, yet it asks for the name, because a name of
    // spaces counts as empty.
    const Check checks[] = {
        {u"   "_s, {}, u"Enter an avatar name."_s},
        {u"Me"_s, {}, u"Upload a front-facing photo."_s},
        {u"Me"_s, {u"front"_s, u"right"_s}, u"Upload a left-side photo."_s},
        {u"Me"_s, {u"front"_s, u"left"_s}, u"Upload a right-side photo."_s},
    };
    for (const auto &c : checks) {
        // A new page for each case, so photos set by one do not fill slots in the next.
        auto *page = host(new CreateAvatarPage);
        page->nameField()->setText(c.name);
        for (const auto &side : c.photos)
            page->setPhoto(side, {"png", side + u".png"_s});
        findByObjectName<GradientButton>(page, u"createAvatarButton"_s)->click();
        EXPECT_EQ(snackOf(page), c.snack) << c.snack.toStdString();
        EXPECT_EQ(page->phase(), CreateAvatarPage::CreateState::idle);
    }
    EXPECT_TRUE(requestsTo("POST", u"/avatar/create"_s).isEmpty());

    create = host(new CreateAvatarPage);
    // Photos from a folder fill front, left and right in turn. With all three taken, the fourth
    // replaces the front one: a, b and c fill the slots, then d takes the place of a.
    for (const QString &name : {u"a.png"_s, u"b.png"_s, u"c.png"_s, u"d.png"_s})
        create->takeFolderPhoto({name.toUtf8(), name});
    EXPECT_EQ(create->photo(u"front"_s)->fileName, u"d.png"_s);
    EXPECT_EQ(create->photo(u"left"_s)->fileName, u"b.png"_s);
    EXPECT_EQ(create->photo(u"right"_s)->fileName, u"c.png"_s);
    // "top" is not one of the three sides, and setting it leaves the front photo as it was.
    create->setPhoto(u"top"_s, {"x", u"x.png"_s});
    EXPECT_EQ(create->photo(u"front"_s)->fileName, u"d.png"_s);

    // The first answer is held until releaseHeld(), which keeps the page uploading long enough for
    // its progress texts to run through. The second one serves the attempt after the error.
    server.answerInTurn("POST", u"/avatar/create"_s,
                        {ScriptedAnswer::heldBack(ScriptedAnswer::json(500, R"({"detail": "Face not found"})")),
                         ScriptedAnswer::json(200, R"({"avatar": {"id": "n1", "avatar_name": "Studio Me", "avatar_type": "custom"}})")});
    create->nameField()->setText(u"  Studio Me "_s);
    findByObjectName<GradientButton>(create, u"createAvatarButton"_s)->click();
    EXPECT_EQ(create->phase(), CreateAvatarPage::CreateState::uploading);
    // The texts move on and stop at the last one.
    ASSERT_TRUE(waitUntil([&] { return create->progressText() == u"Almost done…"_s; }));
    // The request must have reached the server before it is released, or there would be nothing to
    // let go.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return create->phase() == CreateAvatarPage::CreateState::error; }));
    EXPECT_EQ(create->errorText(), u"Face not found."_s);
    EXPECT_EQ(shownNamed<AvatarErrorBanner>(create, u"avatarErrorBanner"_s)->message(), u"Face not found."_s);
    // Retry does not send again by itself: it returns the page to idle with the photos kept, and
    // the create button has to be clicked once more.
    shownNamed<QAbstractButton>(create, u"avatarErrorRetry"_s)->click();
    EXPECT_EQ(create->phase(), CreateAvatarPage::CreateState::idle);
    EXPECT_EQ(shownNamed<AvatarErrorBanner>(create, u"avatarErrorBanner"_s), nullptr);
    EXPECT_TRUE(create->photo(u"left"_s).has_value());

    findByObjectName<GradientButton>(create, u"createAvatarButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return create->phase() == CreateAvatarPage::CreateState::done; }));
    const auto sent = requestsTo("POST", u"/avatar/create"_s).last();
    // In a multipart body a line break follows the value, so finding it right after the name shows
    // that the trailing space was cut.
    EXPECT_TRUE(sent.body.contains("Studio Me\r\n"));
    // No video was chosen, and its field is then left out of the form instead of being sent empty.
    EXPECT_FALSE(sent.body.contains("optional_video"));
    EXPECT_EQ(shownNamed<QLabel>(create, u"createdLine"_s)->text(), u"\"Studio Me\" is ready.\nUse it to generate videos."_s);
    // The answer has no thumbnail, so the picture falls back to its placeholder.
    EXPECT_TRUE(shownNamed<AvatarImage>(create, u"createdPicture"_s)->showsPlaceholder());
}

TEST_F(Studio, HomeShowsOnlyOwnAvatarsAndReloadsAfterThePicker)
{
    // The only avatar is a stock one. The home page must treat that as having none of one's own
    // and show the box that invites the user to create one.
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, R"({"avatars": [{"id": "s1", "avatar_name": "Nova", "avatar_type": "stock"}]})"));
    // An object without "data" counts as an empty history, not as a failed load.
    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, "{}"));
    auto *home = host(new AvatarStudioPage);
    ASSERT_TRUE(waitUntil([&] { return !home->isAvatarsLoading() && !home->isRecentLoading(); }));
    EXPECT_NE(shownNamed(home, u"noAvatarsBox"_s), nullptr);
    EXPECT_NE(shownNamed(home, u"emptyRecent"_s), nullptr);
    EXPECT_TRUE(findLabel(home, u"No custom avatars yet. Tap to create one →"_s));
    EXPECT_TRUE(findLabel(home, u"Create your first avatar video."_s));
    EXPECT_EQ(requestsTo("GET", u"/avatar/history"_s).first().rawQuery, u"page=1&limit=3"_s);

    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, R"({"data": [
        {"id": "v1", "prompt": "Done", "status": "completed"}, {"id": "v2", "prompt": "Busy", "status": "processing"}]})"));
    // The two reloads are given different outcomes, so the videos must be refreshed even though
    // the avatars fail.
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(500, "{}"));
    findByObjectName<GradientButton>(home, u"createAvatarVideo"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_NE(topPageAs<AvatarPickerPage>(*navigator), nullptr);
    navigator->pop();
    // Two videos can come only from the answer registered after the first load, so this shows that
    // returning from the picker made the page load again.
    ASSERT_TRUE(waitUntil([&] { return home->recentVideos().size() == 2; }));
    pump(50);
    int plays = 0;
    // The play mark belongs to finished videos: v1 has one, and v2, still processing, has none.
    for (auto *widget : findAll<QWidget>(home))
        plays += widget->objectName() == u"recentPlay"_s && isShown(widget);
    EXPECT_EQ(plays, 1);
    // A failed avatars load keeps what was shown.
    EXPECT_TRUE(home->customAvatars().isEmpty());

    // The other video tools are opened by name, and do nothing while they are not built.
    pages::unregisterForTesting(u"FacelessVideoPage"_s);
    findByObjectName<QPushButton>(home, u"FacelessVideoPageLink"_s)->click();
    pump(50);
    EXPECT_EQ(navigator->depth(), 1);
}

// A section whose load failed says so with a retry, not "none yet"; the retry loads it again.
TEST_F(Studio, HomeSectionsThatFailedToLoadOfferARetry)
{
    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    auto *home = host(new AvatarStudioPage);
    ASSERT_TRUE(waitUntil([&] { return !home->isAvatarsLoading() && !home->isRecentLoading(); }));
    EXPECT_EQ(shownNamed(home, u"noAvatarsBox"_s), nullptr);
    EXPECT_EQ(shownNamed(home, u"emptyRecent"_s), nullptr);
    EXPECT_TRUE(isShown(findLabel(home, u"Couldn't load your avatars."_s)));
    EXPECT_TRUE(isShown(findLabel(home, u"Couldn't load your videos."_s)));

    server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, R"({"avatars": [
        {"id": "c1", "avatar_name": "Me", "avatar_type": "custom"}]})"));
    server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, R"({"data": [
        {"id": "v1", "prompt": "Done", "status": "completed"}]})"));
    // Both sections use the same object name for their retry button, so each button is looked up
    // inside its own section.
    shownNamed<QAbstractButton>(shownNamed(home, u"avatarsFailed"_s), u"avatarErrorRetry"_s)->click();
    shownNamed<QAbstractButton>(shownNamed(home, u"recentFailed"_s), u"avatarErrorRetry"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return home->customAvatars().size() == 1 && home->recentVideos().size() == 1; }));
    // The lists may be filled before the loading flags are cleared. Waiting for both keeps the
    // checks below from running on a half-updated page.
    ASSERT_TRUE(waitUntil([&] { return !home->isAvatarsLoading() && !home->isRecentLoading(); }));
    EXPECT_EQ(shownNamed(home, u"avatarsFailed"_s), nullptr);
    EXPECT_EQ(shownNamed(home, u"recentFailed"_s), nullptr);
    EXPECT_NE(shownNamed(home, u"avatarRow"_s), nullptr);
}

namespace {

// Separate from Studio because these tests inherit the live setup instead of scripted answers.
class StudioLive : public Live {};

// The live backend receives real image data, where the scripted tests get by with a few arbitrary
// bytes. The buffer writes straight into the returned array.
QByteArray photo(QColor colour)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(StudioLive, AvatarFromThreePhotosMakesAVideo)
{
    auto *create = host(new CreateAvatarPage);
    create->nameField()->setText(u"Live Me"_s);
    create->setPhoto(u"front"_s, {photo(Qt::red), u"front.png"_s});
    // The bytes are PNG although the name ends in .jpg, so the upload has to succeed with a name
    // that does not match its content.
    create->setPhoto(u"left"_s, {photo(Qt::green), u"left.jpg"_s});
    create->setPhoto(u"right"_s, {photo(Qt::blue), u"right.png"_s});
    findByObjectName<GradientButton>(create, u"createAvatarButton"_s)->click();
    // Waits for the upload to end either way, so an error stops the wait at once and the next line
    // can print its text.
    ASSERT_TRUE(waitUntil([&] { return create->phase() != CreateAvatarPage::CreateState::uploading; }, std::chrono::seconds(60)));
    ASSERT_EQ(create->phase(), CreateAvatarPage::CreateState::done) << create->errorText().value_or(QString()).toStdString();
    const auto avatar = *create->createdAvatar();
    EXPECT_EQ(avatar.avatar_type, AvatarType::custom);
    // The history entry is compared with this thumbnail at the end, and that would prove little if
    // it were missing.
    ASSERT_TRUE(avatar.avatar_thumbnail);

    auto *generate = host(new GenerateVideoPage(avatar));
    // The tab is chosen first so that the text entered next is used as a script.
    findByObjectName<AvatarChip>(generate, u"scriptTab"_s)->click();
    findByObjectName<AvatarTextField>(generate, u"scriptField"_s)->setText(u"Hello from the studio. Thanks for watching."_s);
    findByObjectName<GradientButton>(generate, u"generateButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return generate->phase() == GenerateVideoPage::GenState::done; }, std::chrono::seconds(90)))
        << generate->errorText().value_or(QString()).toStdString();
    EXPECT_TRUE(generate->resultLink()->startsWith(backend.baseUrl()));

    auto *history = host(new AvatarHistoryPage);
    ASSERT_TRUE(waitUntil([&] { return !history->isLoading(); }));
    // Exactly one entry is expected, so the history has to be empty when this test begins.
    ASSERT_EQ(history->entries().size(), 1);
    EXPECT_EQ(history->entries().first().status, VideoStatus::completed);
    EXPECT_EQ(history->entries().first().thumbnail_url, avatar.avatar_thumbnail);
}
