/*
 * Exercises the dictation button with a fake speech recogniser and a scripted server in place of
 * the real ones. The text rules are checked first as static calls. The fixture then puts a line
 * edit on a shown page, and each test toggles the button and feeds it words through hear(), where
 * a second argument of true marks the final result and ends the listening. A final result may
 * start a polish request, so its outcome is waited for rather than read at once. The voice
 * settings are a singleton shared by the tests and are reset around each one.
 */
#include "Components/mic_input_button.h"
#include "Platform/media_backend.h"
#include "Services/State/voice_settings_service.h"
#include "UI/Feedback/v_snack_bar.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

TEST(MicInputButtonRules, LocalesLevelsBaseTextsAndMessages)
{
    // The space and the capitals in " EN" must not matter: it still resolves to en_US. A code such
    // as nl passes through as it is, while empty and missing input both give nullopt.
    EXPECT_EQ(MicInputButton::_resolveLocale(u" EN"_s), u"en_US"_s);
    EXPECT_EQ(MicInputButton::_resolveLocale(u"nl"_s), u"nl"_s);
    EXPECT_EQ(MicInputButton::_resolveLocale(u""_s), std::nullopt);
    EXPECT_EQ(MicInputButton::_resolveLocale(std::nullopt), std::nullopt);
    // Below zero the scale runs from -38 (silent, 0.0) upwards, so -19 lies 19 / 38 = 0.5 of the
    // way. At 55 the level is already full, and 110 is held at 1.0 too.
    EXPECT_DOUBLE_EQ(MicInputButton::normalizeLevel(55), 1.0);
    EXPECT_DOUBLE_EQ(MicInputButton::normalizeLevel(110), 1.0);
    EXPECT_DOUBLE_EQ(MicInputButton::normalizeLevel(-38), 0.0);
    EXPECT_DOUBLE_EQ(MicInputButton::normalizeLevel(-19), 0.5);
    // Three trailing spaces shrink to one, so dictated words can be joined on directly. Empty text
    // stays empty, otherwise dictation into an empty field would begin with a space.
    EXPECT_EQ(MicInputButton::baseTextOf(u"word   "_s), u"word "_s);
    EXPECT_EQ(MicInputButton::baseTextOf(u""_s), u""_s);

    struct Case {
        const char *message;
        const char *shown;
    };
    // Known failures are recognised by a part of the message in any case. Other messages are shown
    // behind a prefix, and an empty message gives empty text.
    const Case cases[] = {
        {"Permission DENIED by user", "Microphone permission denied. Enable it in your system or browser settings."},
        {"error_speech_timeout", "Could not hear any speech — please try speaking again."},
        {"No Match found", "Could not hear any speech — please try speaking again."},
        {"Device busy", "Microphone input: Device busy"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MicInputButton::errorMessageFor(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
}

namespace {

// Tests create their buttons on the stack with the page as parent. They are destroyed when the
// test body ends, before the page, so Qt does not delete them a second time.
class Dictation : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        facilities = installFakeFacilities();
        // Engine, switches and polish timeout may be left from an earlier test. The fresh load
        // runs to its end before a button can read the settings.
        auto &voice = VoiceSettingsService::instance();
        voice.resetForTesting();
        runTask(voice.ensureLoaded());
        page.resize(600, 300);
        field = new QLineEdit(&page);
        page.show();
    }
    void TearDown() override
    {
        VoiceSettingsService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    FakeFacilities facilities;
    QWidget page;
    QLineEdit *field = nullptr;
};

} // namespace

TEST_F(Dictation, WordsGoBehindTheTextAndThePolishedTranscriptReplacesThem)
{
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::json(200, R"({"polished_text":"Second word."})"));
    QStringList finals;
    MicInputButton mic(PromptField(field), 18, u"Speak instead of typing"_s, [&](QString t) { finals << t; }, &page);
    // The text is in place before listening starts, so its three trailing spaces show up as one in
    // the base text "first ".
    field->setText(u"first   "_s);
    runTask(mic.toggle());
    ASSERT_TRUE(mic.isListening());
    EXPECT_EQ(facilities.speechRecognizer->lastLocale, u"en_US"_s);
    EXPECT_EQ(mic.baseText(), u"first "_s);
    facilities.speechRecognizer->hear(u"second"_s, false);
    EXPECT_EQ(field->text(), u"first second"_s);
    facilities.speechRecognizer->hear(u"second word"_s, true);
    EXPECT_FALSE(mic.isListening());
    ASSERT_TRUE(waitUntil([&] { return !finals.isEmpty(); }));
    // Polishing replaces just the dictated part behind the base text: "first " + "Second word.".
    // The callback receives the whole field text, not the transcript alone.
    EXPECT_EQ(field->text(), u"first Second word."_s);
    EXPECT_EQ(finals, QStringList{u"first Second word."_s});
}

TEST_F(Dictation, TextTypedMeanwhileIsNeverOverwritten)
{
    // With no answer coming, polishing lasts until the 400 ms timeout, which leaves time to edit
    // the field meanwhile and still ends the test quickly.
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::never());
    VoiceSettingsService::instance().setPolishTimeoutForTesting(std::chrono::milliseconds(400));
    MicInputButton mic(PromptField(field), 18, {}, {}, &page);
    runTask(mic.toggle());
    facilities.speechRecognizer->hear(u"hello"_s, false);
    field->setText(u"hello, typed by hand"_s);
    // The recogniser repeats the phrase from its start. "hello" was already written, so just the
    // new " there" goes behind the text typed by hand.
    facilities.speechRecognizer->hear(u"hello there"_s, false);
    EXPECT_EQ(field->text(), u"hello, typed by hand there"_s);
    // While the transcript is polished the user types again: their text wins.
    facilities.speechRecognizer->hear(u"hello there"_s, true);
    ASSERT_TRUE(mic.isPolishing());
    field->setText(u"my own words"_s);
    ASSERT_TRUE(waitUntil([&] { return !mic.isPolishing(); }));
    EXPECT_EQ(field->text(), u"my own words"_s);
}

TEST_F(Dictation, StoppingWithoutWordsAndRecogniserFailures)
{
    QStringList finals;
    MicInputButton mic(PromptField(field), 18, {}, [&](QString t) { finals << t; }, &page);
    mic.show();
    field->setText(u"keep"_s);
    runTask(mic.toggle());
    // The second toggle stops listening before a word was heard: no callback and no request,
    // although the field holds "keep".
    runTask(mic.toggle());
    EXPECT_FALSE(mic.isListening());
    EXPECT_TRUE(finals.isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    runTask(mic.toggle());
    Q_EMIT facilities.speechRecognizer->errorOccurred(u"permission denied"_s);
    EXPECT_FALSE(mic.isListening());
    ASSERT_NE(currentVSnackBar(&mic), nullptr);
    EXPECT_EQ(currentVSnackBar(&mic)->message(), u"Microphone permission denied. Enable it in your system or browser settings."_s);

    // No polishing with the device engine and both switches off: the whole text is handed on.
    auto &voice = VoiceSettingsService::instance();
    runTask(voice.setEngine(VoiceEngine::nativeDevice));
    runTask(voice.setRemoveFillers(false));
    runTask(voice.setSmartPunctuation(false));
    runTask(mic.toggle());
    facilities.speechRecognizer->hear(u"um raw"_s, true);
    ASSERT_TRUE(waitUntil([&] { return !finals.isEmpty(); }));
    // "keep" is joined to the raw words with one space, and the filler "um" stays because removing
    // fillers is off.
    EXPECT_EQ(finals, QStringList{u"keep um raw"_s});

    // A recogniser that is not available answers with the access message, and is asked again.
    facilities.speechRecognizer->available = false;
    MicInputButton other(PromptField(field), 18, {}, {}, &page);
    other.show();
    runTask(other.toggle());
    EXPECT_FALSE(other.isListening());
    // Which of the two depends on whether this machine has a microphone at all.
    EXPECT_EQ(currentVSnackBar(&other)->message(),
              media::hasMicrophone() ? MicInputButton::kAccessNeededText : MicInputButton::kNoMicrophoneText);
    facilities.speechRecognizer->available = true;
    runTask(other.toggle());
    EXPECT_TRUE(other.isListening());
}
