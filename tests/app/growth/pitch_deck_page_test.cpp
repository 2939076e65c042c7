/*
 * Tests the pitch deck page from its static text helpers up to a complete job on a live local
 * backend. A create puts the page in loading, and the answer leads to alpha, success, failure, or
 * to processing while a job is followed; a reset returns it to idle. Scripted answers cover the
 * single outcomes and late arrivals, while the live test moves the server's clock forward to
 * finish a job. Tests that send requests choose their backend before building the page, and a
 * create needs a brand that is not blank.
 */
#include "../media/media_fixture.h"
#include "Growth/pitch_deck_page.h"
#include "UI/Feedback/v_snack_bar.h"
#include "clock.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class PitchDeckPageTest : public media_testing::MediaTest {
protected:
    // With no snack bar showing, the result is an empty string, so a missing message fails the
    // comparison and does not dereference null.
    QString snackText() const
    {
        auto *bar = currentVSnackBar(window);
        return bar ? bar->message() : QString();
    }
    int sentCreates() const
    {
        int count = 0;
        for (const auto &request : scripted->requests())
            count += request.path == u"/pitch-deck/generate"_s ? 1 : 0;
        return count;
    }
};

TEST(PitchDeckLogic, BriefLinksJobIdsAndProgress)
{
    // Without deliverables or notes, a fixed sentence naming the brand is used. Once deliverables
    // are given, they form the first line and the user's notes follow on the next, without the
    // brand.
    EXPECT_EQ(PitchDeckPage::composeNotes({}, u"Acme"_s, {}),
              u"Custom sponsorship pitch deck for Acme with creator rate card and channel demographics."_s);
    EXPECT_EQ(PitchDeckPage::composeNotes({u"Podcast Mid-Roll"_s, u"TikTok Series"_s}, u"Acme"_s, u"hello"_s),
              u"Selected Deliverables: Podcast Mid-Roll, TikTok Series.\nhello"_s);
    // The brand is lower-cased and loses its spaces, then reserved characters are percent-encoded.
    // "Ben & Jo/Co?#x" becomes "ben&jo/co?#x" and then "ben%26jo%2Fco%3F%23x"; left as they are,
    // the slash, question mark and hash would split the link.
    EXPECT_TRUE(PitchDeckPage::derivedLink(u"Acme Studio"_s).endsWith(u"/pitch/acmestudio"_s));
    EXPECT_TRUE(PitchDeckPage::derivedLink(u"Ben & Jo/Co?#x"_s).endsWith(u"/pitch/ben%26jo%2Fco%3F%23x"_s)) << PitchDeckPage::derivedLink(u"Ben & Jo/Co?#x"_s).toStdString();
    // Ids are cut to 18 characters. The dots are added even when nothing was cut, as the
    // ten-character id shows.
    EXPECT_EQ(PitchDeckPage::shortJobId(QString(30, u'a')), QString(18, u'a') + u"..."_s);
    EXPECT_EQ(PitchDeckPage::shortJobId(u"0123456789"_s), u"0123456789..."_s);
    QList<int> seen;
    // Progress rises by 15 a step and is capped at 92: 25 gives 40, 55, 70 and 85, then 100 is
    // held to 92, where it stays. The bar therefore cannot look finished through these steps
    // alone.
    int progress = 25;
    for (int i = 0; i < 6; ++i)
        seen << (progress = PitchDeckPage::nextProgress(progress));
    EXPECT_EQ(seen, (QList<int>{40, 55, 70, 85, 92, 92}));
}

TEST_F(PitchDeckPageTest, ASampleProposalBecomesAPublishedDeckWhoseLinkIsCopiedAndOpened)
{
    useLiveBackend();
    auto *page = show(new PitchDeckPage(u"default"_s));
    EXPECT_EQ(page->selectedDeliverables(), (QStringList{u"YouTube Dedicated"_s, u"Reels / Shorts"_s}));
    EXPECT_FALSE(findByObjectName<QWidget>(page, u"newPitchDeckButton"_s)->isVisible());
    // Switching a deliverable off and on again moves it to the end, because the list keeps the
    // order of selection. Loading the sample then sets the list afresh in its own order.
    page->_toggleDeliverable(u"YouTube Dedicated"_s);
    page->_toggleDeliverable(u"YouTube Dedicated"_s);
    EXPECT_EQ(page->selectedDeliverables(), (QStringList{u"Reels / Shorts"_s, u"YouTube Dedicated"_s}));
    page->_loadSampleProposal();
    EXPECT_EQ(page->selectedDeliverables(), (QStringList{u"YouTube Dedicated"_s, u"Reels / Shorts"_s}));
    page->_createPitchDeck();
    // Checked without running the event loop, so loading must be set within the call itself. Waits
    // for the page to leave loading depend on this.
    EXPECT_EQ(page->status(), PitchDeckPage::Status::loading);
    ASSERT_TRUE(waitUntil([&] { return page->status() == PitchDeckPage::Status::processing; }));
    EXPECT_TRUE(page->isFollowingJob());
    EXPECT_GE(page->progress(), 25);
    // The server runs on a clock the test controls, so the job can complete without thirty real
    // seconds passing.
    live->server().clock().advance(std::chrono::seconds(30));
    ASSERT_TRUE(waitUntil([&] { return page->status() == PitchDeckPage::Status::success; }));
    EXPECT_FALSE(page->isFollowingJob());
    // The link is optional and is dereferenced from here on, so the test has to stop if it is
    // absent.
    ASSERT_TRUE(page->deckUrl());
    EXPECT_TRUE(page->deckUrl()->startsWith(live->baseUrl() + u"/pitch/notewell-"_s)) << page->deckUrl()->toStdString();
    EXPECT_TRUE(findByObjectName<QWidget>(page, u"newPitchDeckButton"_s)->isVisible());

    page->_copyDeckUrl();
    EXPECT_EQ(QApplication::clipboard()->text(), *page->deckUrl());
    EXPECT_EQ(snackText(), u"Interactive pitch deck link copied to clipboard!"_s);
    findByObjectName<QPushButton>(page, u"openDeckButton"_s)->click();
    // The fixture's launcher records the links handed to it. The count is asserted first because
    // first() needs an entry.
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched.first().toString(), *page->deckUrl());

    findByObjectName<QPushButton>(page, u"newDeckButton"_s)->click();
    EXPECT_EQ(page->status(), PitchDeckPage::Status::idle);
    EXPECT_EQ(findByObjectName<QLineEdit>(page, u"brandField"_s)->text(), PitchDeckPage::sampleBrand()) << "the form keeps the brief";
}

TEST_F(PitchDeckPageTest, AnswersLeadToAlphaSuccessOrFailure)
{
    useScriptedBackend();
    // The answers are used up in order, one for each create, and must line up with the rows of the
    // case table below. A change to one list needs the same change to the other.
    scripted->answerInTurn("POST", u"/pitch-deck/generate"_s,
                           {ScriptedAnswer::json(200, R"({"status":"private_alpha","message":"Not yet."})"),
                            ScriptedAnswer::json(200, R"({"available":false,"url":"https://x.example/d"})"),
                            ScriptedAnswer::json(200, R"({})"), ScriptedAnswer::json(200, R"({"url":"https://x.example/d"})"),
                            ScriptedAnswer::text(500, "oops"), ScriptedAnswer::json(200, R"({"job_id":5})")});
    auto *page = show(new PitchDeckPage(u"ws-1"_s));
    auto *brand = findByObjectName<QLineEdit>(page, u"brandField"_s);
    // Three spaces count as no brand. The create must stop before sending, or it would use up the
    // first scripted answer and shift all the cases.
    brand->setText(u"   "_s);
    page->_createPitchDeck();
    EXPECT_EQ(snackText(), u"Please enter a brand or sponsor name."_s);
    EXPECT_EQ(sentCreates(), 0);
    brand->setText(u"Acme Studio"_s);
    // "available": false wins over a link in the same answer. An empty object still counts as
    // success, with the link derived from the brand, so "Acme Studio" gives "/pitch/acmestudio". A
    // job id that is a number and not text is reported as a network error.
    const struct {
        const char *name;
        PitchDeckPage::Status status;
        QString text;   // the alpha message, the link or the error
    } cases[] = {
        {"private alpha", PitchDeckPage::Status::alpha, u"Not yet."_s},
        {"unavailable with a link", PitchDeckPage::Status::alpha, u"private alpha"_s},
        {"nothing", PitchDeckPage::Status::success, u"/pitch/acmestudio"_s},
        {"a link", PitchDeckPage::Status::success, u"https://x.example/d"_s},
        {"500", PitchDeckPage::Status::failure, u"Failed to generate pitch deck (HTTP 500). Please try again."_s},
        {"job id a number", PitchDeckPage::Status::failure, u"Network error: "_s},
    };
    for (const auto &c : cases) {
        page->_createPitchDeck();
        // One page runs through all the cases, so it still holds the previous outcome when a
        // create begins. The wait is sound only because the create has already set loading before
        // returning.
        ASSERT_TRUE(waitUntil([&] { return page->status() != PitchDeckPage::Status::loading; })) << c.name;
        EXPECT_EQ(page->status(), c.status) << c.name;
        // Each outcome keeps its text in a different optional. An absent one becomes an empty
        // string, which cannot contain the expected fragment, so the check fails cleanly.
        const QString shown = c.status == PitchDeckPage::Status::alpha     ? page->alphaMessage().value_or(QString())
                              : c.status == PitchDeckPage::Status::success ? page->deckUrl().value_or(QString())
                                                                  : page->errorDetail().value_or(QString());
        EXPECT_TRUE(shown.contains(c.text)) << c.name << ": " << shown.toStdString();
        if (c.status == PitchDeckPage::Status::alpha) {
            // No notes were typed, so the draft ends right after the "Proposal Notes:" line.
            page->_copyProposalDraft();
            EXPECT_EQ(QApplication::clipboard()->text(),
                      u"Brand: Acme Studio\nDeliverables: YouTube Dedicated, Reels / Shorts\nProposal Notes:\n"_s);
        }
    }
    const QJsonObject body = QJsonDocument::fromJson(scripted->requests().last().body).object();
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_EQ(body.value(u"brand_name"_s).toString(), u"Acme Studio"_s);
    EXPECT_TRUE(body.value(u"proposal_notes"_s).toString().startsWith(u"Selected Deliverables: YouTube Dedicated, Reels / Shorts.\n"_s));
}

TEST_F(PitchDeckPageTest, AfterAResetOrANewCreateALateAnswerChangesNothing)
{
    useScriptedBackend();
    // The first answer is held until the test releases it, and the second is sent at once. The
    // different links show which answer the page took.
    scripted->answerInTurn("POST", u"/pitch-deck/generate"_s,
                           {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"url":"https://old.example/deck"})")),
                            ScriptedAnswer::json(200, R"({"url":"https://new.example/deck"})")});
    auto *page = show(new PitchDeckPage(u"ws-1"_s));
    findByObjectName<QLineEdit>(page, u"brandField"_s)->setText(u"Acme"_s);
    page->_createPitchDeck();
    // The request must have reached the backend before the reset. Otherwise there might be nothing
    // to release, and the late answer would not be tested.
    ASSERT_TRUE(waitUntil([&] { return scripted->heldCount() == 1; }));
    page->_resetForm();
    scripted->releaseHeld();
    // Gives the released answer time to arrive; the checks below would otherwise pass before it
    // could do harm.
    pump(100);
    EXPECT_EQ(page->status(), PitchDeckPage::Status::idle);
    EXPECT_FALSE(page->deckUrl());

    // The brand is not typed again, so this create also relies on the reset keeping the form.
    page->_createPitchDeck();
    ASSERT_TRUE(waitUntil([&] { return page->status() == PitchDeckPage::Status::success; }));
    EXPECT_EQ(page->deckUrl(), u"https://new.example/deck"_s);

    // The update is handed over directly with both optional values empty, which brings out the
    // fixed wording for a failed job.
    page->_applyJobUpdate(u"failed"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(page->errorDetail(), u"Pitch deck generation failed during rendering."_s);
    findByObjectName<QLineEdit>(page, u"brandField"_s)->setText(u"Acme"_s);
}

TEST_F(PitchDeckPageTest, OnlyAWebLinkWithAHostIsOpened)
{
    auto *page = show(new PitchDeckPage());
    const struct {
        QString link;
        bool opens;
    } cases[] = {
        {u"https://studio.example/deck/orbitly"_s, true},
        {u"javascript:alert(1)"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"https://"_s, false},
        {u"ftp://studio.example/deck"_s, false},
    };
    for (const auto &c : cases) {
        facilities.urlLauncher->launched.clear();
        // A completed update is the quickest way to give the page any link, with no backend or job
        // involved. The launch list is emptied before each case so that its size is 0 or 1.
        page->_applyJobUpdate(u"completed"_s, c.link, std::nullopt);
        page->_openDeckUrl();
        EXPECT_EQ(facilities.urlLauncher->launched.size(), c.opens ? 1 : 0) << c.link.toStdString();
    }
}

} // namespace
