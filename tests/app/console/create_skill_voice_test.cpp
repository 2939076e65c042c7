/*
 * Tests the sheet that turns a record into a skill, using scripted answers, and the voice cloning
 * window, using a live backend and a fake file dialog. For voices, a sample is picked or set,
 * checked on the client, sent with a name, and then appears in a list that is loaded again. Steps
 * that run as tasks are driven to their end before their results are read, while list reloads must
 * be waited for separately. The WAV files are generated in the test, because their length and
 * bytes decide whether they are accepted.
 */
#include "Components/create_skill_sheet.h"
#include "Console/voice_cloning_modal.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "app/api/api_fixtures.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace pages { void registerBuiltInPages(); }   // page_catalogue.cpp

namespace {

// A tiny valid WAV: 16-bit mono silence.
QByteArray wavBytes(int samples = 800)
{
    // Each sample takes two bytes, so the default 800 samples make 1600 bytes, or 0.05 seconds at
    // 16000 samples a second.
    QByteArray data(samples * 2, '\0');
    QByteArray out("RIFF");
    // WAV numbers are little-endian, so they are converted explicitly and do not depend on the
    // machine.
    const auto le32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    const auto le16 = [](quint16 v) { QByteArray b(2, '\0'); qToLittleEndian(v, b.data()); return b; };
    // The RIFF size leaves out its own first 8 bytes, hence 36 header bytes plus the data. The
    // 32000 is the byte rate: 16000 samples of 2 bytes each.
    out += le32(36 + data.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(16000) + le32(32000) + le16(2)
        + le16(16) + "data" + le32(data.size()) + data;
    return out;
}

class CreateSkillScripted : public BackendFixture {
protected:
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }
};

} // namespace

TEST_F(CreateSkillScripted, BodyAndAnswersShowAsTheSheetSays)
{
    // Three tries get three different answers: a refusal, a success whose body is a list and not
    // an object, and a real result with 450 characters of instructions and no name.
    server.answerInTurn("POST", u"/content-flow/records/create-skill"_s,
                        {ScriptedAnswer::json(403, R"({"detail":"no"})"), ScriptedAnswer::json(200, "[1,2]"),
                         ScriptedAnswer::json(200, (R"({"instructions":")" + QByteArray(450, 'x') + R"("})"))});
    CreateSkillSheet sheet(u"rec-1"_s, u"  Founder Voice  "_s, u"social_posts"_s, std::nullopt);
    // The name is trimmed, and the exact comparison also shows that a missing workspace adds no
    // key.
    EXPECT_EQ(sheet.requestBody(), (QJsonObject{{u"table"_s, u"social_posts"_s}, {u"record_id"_s, u"rec-1"_s},
                                                {u"skill_name"_s, u"Founder Voice"_s}}));
    sheet.setName(u"   "_s);
    // A name of blanks is left out of the body altogether, not sent as an empty string.
    EXPECT_FALSE(sheet.requestBody().contains(u"skill_name"_s));

    runTask(sheet._create());
    // The status is shown but the server's detail is not, and the sheet is ready for another try.
    EXPECT_EQ(sheet.error(), u"Failed (403)"_s);
    EXPECT_FALSE(sheet.isCreating());
    runTask(sheet._create());
    // The status was 200, but a body that is not an object counts as a failure too.
    EXPECT_EQ(sheet.error(), u"Network error."_s);
    runTask(sheet._create());
    ASSERT_TRUE(sheet.isDone());
    // Neither the sheet nor the answer has a name by now, so the word "Skill" stands in.
    EXPECT_EQ(sheet.successText(), u"\"Skill\" generated!"_s);
    // The preview stops at 200 of the 450 characters.
    EXPECT_EQ(sheet.instructionsPreview()->size(), 200);
}

TEST_F(CreateSkillScripted, ClosingWhileTheRequestRunsChangesNothing)
{
    server.answer("POST", u"/content-flow/records/create-skill"_s, ScriptedAnswer::never());
    // The request is never answered, so this short limit is what lets the task finish after the
    // sheet is gone.
    CreateSkillSheet::setTimeoutForTesting(std::chrono::milliseconds(300));
    // Created with new because the test deletes it while its request is still running.
    auto *sheet = new CreateSkillSheet(u"r"_s, {}, u"projects"_s, u"w"_s);
    auto running = sheet->_create();
    EXPECT_TRUE(sheet->isCreating());
    delete sheet;
    // The task outlives its sheet. It must reach its end without using the deleted object.
    runTask(std::move(running));
    // The limit is static and would otherwise stay at 300 ms for later tests.
    CreateSkillSheet::setTimeoutForTesting(std::nullopt);
}

namespace {

// Runs the voice window against the live backend, with a host window as parent and a temporary
// directory for samples. Tests set the fake file selector's answer before they call
// _pickAudioFile.
class VoiceLive : public api_tests::LiveBackend {
protected:
    void SetUp() override
    {
        LiveBackend::SetUp();
        facilities = installFakeFacilities();
        host.resize(900, 900);
        host.show();
    }
    // Returns only when the first voice list has loaded, so tab counts are settled. The host is
    // the parent and deletes the modal. EXPECT is used because gtest's ASSERT cannot be used in a
    // function that returns a value.
    VoiceCloningModal *open(VoiceCloningModal::VoiceCallback callback = {})
    {
        auto *modal = new VoiceCloningModal(std::move(callback), &host);
        EXPECT_TRUE(waitUntil([&] { return !modal->isLoadingVoices(); }));
        return modal;
    }
    QString snack(QWidget *w) const
    {
        // With no bar on screen this gives an empty string, so a comparison fails with a message
        // and does not crash.
        VSnackBar *bar = currentVSnackBar(w);
        return bar ? bar->message() : QString();
    }
    FakeFacilities facilities;
    QWidget host;
    QTemporaryDir dir;
};

} // namespace

TEST(VoiceCloning, NamesAndSizesFromTheSample)
{
    // The name ends at the first dot, underscores become blanks and the first letter is raised.
    // ".hidden.wav" has nothing before its first dot, so it suggests no name.
    EXPECT_EQ(voice_cloning::nameFromFileName(u"my_podcast_take.final.wav"_s), u"My podcast take"_s);
    EXPECT_EQ(voice_cloning::nameFromFileName(u".hidden.wav"_s), QString());
    // A kilobyte is 1024 bytes here: 1536 / 1024 = 1.5.
    EXPECT_EQ(voice_cloning::sizeText(1536), u"1.5 KB"_s);
}

TEST_F(VoiceLive, ValidatesThenClonesListsAndDeletes)
{
    QList<QJsonObject> handed;
    auto *modal = open([&](QJsonObject voice) { handed << voice; });
    EXPECT_EQ(modal->tabText(1), u"My Voices (0)"_s);
    // The name is checked before the sample. Both are missing here, yet only the name is reported.
    runTask(modal->_cloneVoice());
    EXPECT_EQ(modal->errorMessage(), u"Please enter a name for your voice."_s);
    modal->setName(u"Maya"_s);
    runTask(modal->_cloneVoice());
    EXPECT_EQ(modal->errorMessage(), u"Please select or upload an audio sample."_s);

    // Picking a sample through the file dialog; the typed name stays.
    const QString path = dir.filePath(u"studio_take.WAV"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wavBytes(16000 * 21)); // the cloner asks for at least 20 seconds
    // Closing writes out what is buffered, so the modal reads the complete file.
    file.close();
    facilities.fileSelector->openAnswer = path;
    runTask(modal->_pickAudioFile());
    EXPECT_EQ(modal->sampleFileName(), u"studio_take.WAV"_s);
    EXPECT_EQ(modal->name(), u"Maya"_s);
    EXPECT_FALSE(modal->errorMessage());

    runTask(modal->_cloneVoice());
    ASSERT_FALSE(modal->errorMessage()) << modal->errorMessage()->toStdString();
    // A successful clone does several things at once: it hands the voice to the callback, switches
    // to the list tab, shows a message and clears the sample.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first().value(u"name"_s).toString(), u"Maya"_s);
    EXPECT_EQ(modal->currentTab(), 1);
    EXPECT_EQ(snack(modal), u"Voice \"Maya\" cloned successfully!"_s);
    // The list is loaded again on its own after the clone, so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return modal->voices().size() == 1; }));
    EXPECT_EQ(modal->tabText(1), u"My Voices (1)"_s);
    EXPECT_FALSE(modal->sampleFileName());
    // The stored sample is the recording itself, served back to its owner.
    const QString id = modal->voices().first().value(u"id"_s).toString();

    // Deleting a voice the backend does not have says so; deleting the real one works.
    runTask(modal->_deleteVoice(u"no-such-voice"_s));
    EXPECT_EQ(snack(modal), u"Couldn't delete the voice. Please try again."_s);
    runTask(modal->_deleteVoice(id));
    EXPECT_EQ(snack(modal), u"Voice deleted."_s);
    // Waits for the reload to end as well, so no request is left running when the test tears down.
    ASSERT_TRUE(waitUntil([&] { return modal->voices().isEmpty() && !modal->isLoadingVoices(); }));
}

// The name a sample's file suggests is replaced by what the user types into its field; a name
// the user typed is kept and added to.
TEST_F(VoiceLive, TypingIntoTheSuggestedNameReplacesIt)
{
    auto *modal = open();
    modal->resize(600, 800);
    modal->QWidget::show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto *line = findByObjectName<VField>(modal, u"voiceName"_s)->lineEdit();
    ASSERT_TRUE(line);
    // Focus is dropped first, so the click brings the keyboard in anew. The click lands near the
    // right edge, beyond a short text, where a plain click would put the caret at the end. Events
    // are processed before typing so that work queued by the focus change is done.
    const auto typeInto = [&](const QString &text) {
        line->clearFocus();
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 4, line->height() / 2));
        EXPECT_TRUE(waitUntil([&] { return line->hasFocus(); }));
        QCoreApplication::processEvents();
        QTest::keyClicks(line, text);
    };
    // The same click without dropping the focus, for a field that already has the keyboard.
    const auto clickInto = [&](const QString &text) {
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 4, line->height() / 2));
        QCoreApplication::processEvents();
        QTest::keyClicks(line, text);
    };
    modal->setSample(u"walk_g_voice25.wav"_s, wavBytes());
    ASSERT_EQ(modal->name(), u"Walk g voice25"_s);
    typeInto(u"Gia studio voice"_s);
    // The suggestion is gone completely; had the typing been added, the name would begin with
    // "Walk g voice25".
    EXPECT_EQ(modal->name(), u"Gia studio voice"_s);

    // The name is now the user's own, so the same steps add to it.
    typeInto(u" 2"_s);
    EXPECT_EQ(modal->name(), u"Gia studio voice 2"_s);

    // The field still has the keyboard from before when the next sample names it.
    modal->setName({});
    // The name was emptied just before, which leaves room for the new file to suggest one.
    modal->setSample(u"second_take.wav"_s, wavBytes());
    ASSERT_TRUE(line->hasFocus());
    ASSERT_EQ(modal->name(), u"Second take"_s);
    // The window gets the keyboard back as the file dialog closes, before the user clicks.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    // The event is sent by hand because no real dialog takes the window's focus in this test. It
    // must not use up the replacing, which the click after it still has to trigger.
    QCoreApplication::sendEvent(line, &back);
    QCoreApplication::processEvents();
    clickInto(u"Gia warm"_s);
    EXPECT_EQ(modal->name(), u"Gia warm"_s);
}

TEST_F(VoiceLive, OversizedOrRejectedSamplesShowTheirError)
{
    auto *modal = open();
    const QString big = dir.filePath(u"big.wav"_s);
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sets the length to one byte over the limit without having to write the contents.
    ASSERT_TRUE(file.resize(VoiceCloningModal::kMaxSampleBytes + 1));
    file.close();
    facilities.fileSelector->openAnswer = big;
    runTask(modal->_pickAudioFile());
    EXPECT_FALSE(modal->sampleFileName());
    EXPECT_EQ(modal->errorMessage(), u"Failed to pick audio: the sample is larger than 20 MB."_s);

    // A picked file is what its bytes are, and a recording shorter than the asked 20 seconds is refused.
    struct Pick {
        const char *name;
        QString file;
        QByteArray bytes;
        QString error;
    };
    const auto wave = [](int seconds) -> QByteArray {
        // The length is given because the header holds zero bytes, at which a plain C string would
        // end. "data" is a literal of its own, since its first letters would otherwise be read as
        // part of the hex escape before it.
        QByteArray bytes("RIFF\x00\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00"
                         "\x02\x00\x10\x00" "data",
                         40);
        // One second takes 16000 bytes, so five seconds make 80000 and 21 seconds 336000.
        const quint32 size = quint32(seconds) * 16000;
        bytes += QByteArray(reinterpret_cast<const char *>(&size), 4);   // little-endian on this machine
        return bytes + QByteArray(size, '\0');
    };
    const Pick picks[] = {
        {"text named as sound", u"notes.wav"_s, "just text, no sound",
         u"“notes.wav” is not a sound recording. Please choose another file."_s},
        {"five seconds", u"short.wav"_s, wave(5),
         u"The sample is only 5.0 seconds long. Please choose at least 20 seconds of clear speech."_s},
    };
    for (const Pick &p : picks) {
        const QString path = dir.filePath(p.file);
        QFile picked(path);
        ASSERT_TRUE(picked.open(QIODevice::WriteOnly | QIODevice::Truncate));
        picked.write(p.bytes);
        picked.close();
        facilities.fileSelector->openAnswer = path;
        runTask(modal->_pickAudioFile());
        // A refused file must not be kept as the sample, or it could still be sent.
        EXPECT_FALSE(modal->sampleFileName()) << p.name;
        EXPECT_EQ(modal->errorMessage(), p.error) << p.name;
    }
    const QString longer = dir.filePath(u"long.wav"_s);
    QFile picked(longer);
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    // Uses the same header as the refused five seconds, so the length alone makes the difference.
    picked.write(wave(21));
    picked.close();
    facilities.fileSelector->openAnswer = longer;
    runTask(modal->_pickAudioFile());
    EXPECT_EQ(modal->sampleFileName(), u"long.wav"_s);

    // Not audio at all: the backend's detail shows and the sample stays for another try.
    modal->setSample(u"notes.mp3"_s, "just text");
    modal->setName(u"Voice"_s);
    // setSample was given the text directly, without the file dialog, and the request goes through
    // to the backend, which refuses it.
    runTask(modal->_cloneVoice());
    ASSERT_TRUE(modal->errorMessage());
    EXPECT_TRUE(modal->errorMessage()->contains(u"MP3, WAV"_s)) << modal->errorMessage()->toStdString();
    EXPECT_EQ(modal->sampleFileName(), u"notes.mp3"_s);

    // Cancelling the picker leaves everything as it was.
    facilities.fileSelector->openAnswer.reset();
    runTask(modal->_pickAudioFile());
    EXPECT_EQ(modal->sampleFileName(), u"notes.mp3"_s);
    EXPECT_TRUE(modal->errorMessage());

    // The empty library's button goes back to the create tab.
    modal->setCurrentTab(1);
    // This test has cloned nothing, so the list tab shows its empty state with this button.
    findByObjectName<QPushButton>(modal, u"voiceCloneFirst"_s)->click();
    EXPECT_EQ(modal->currentTab(), 0);
}

TEST_F(VoiceLive, OpensFromThePageTableAndReportsTheChosenVoiceAsAMap)
{
    // The page table has to be filled before a page can be looked up by name.
    pages::registerBuiltInPages();
    ASSERT_TRUE(pages::has(u"VoiceCloningModal"_s));
    auto *modal = qobject_cast<VoiceCloningModal *>(pages::create(u"VoiceCloningModal"_s));
    ASSERT_TRUE(modal);
    auto chosen = VSheet::open(&host, modal);
    // Choosing a voice also closes the sheet, which is what lets the task below finish.
    modal->useVoice(QJsonObject{{u"id"_s, u"v-1"_s}, {u"voice_id"_s, u"v-1"_s}, {u"name"_s, u"Maya"_s}});
    const std::optional<QVariant> result = runTask(std::move(chosen));
    // The result is optional, so it is checked for a value before the map is read.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toMap().value(u"voice_id"_s).toString(), u"v-1"_s);
}
