/*
 * Drives the safety and voice dictation settings pages as live widgets and checks that page,
 * service and store agree. A test clicks or types into a page and then reads the singleton
 * service, the plain preferences or the secure storage; some tests change the service and watch
 * the page instead. The services outlive the pages, so a page opened later in a test shows what an
 * earlier one left, unless restart() makes the services load again. Polish requests go to a
 * scripted server whose answers are set before the request, and whose request count shows when
 * nothing was sent.
 */
#include "Services/Backend/api_config.h"
#include "Settings/studio_safety_page.h"
#include "Settings/voice_dictation_page.h"
#include "Settings/voice_engine_card.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_navigator.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "app/local/local_fixture.h"
#include "engine/engine.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A credential store whose reads wait, while held, until the test releases them; a read gives
// what the store held when it was asked, as a request in flight would.
class HeldSecureStorage final : public engine::SecureStorage {
    Q_OBJECT
public:
    using engine::SecureStorage::SecureStorage;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Looked up before the wait below, because a lookup after it would see writes made in the
        // meantime. A missing key gives nullopt rather than an empty string.
        const std::optional<QString> value = values.contains(key) ? std::optional(values.value(key)) : std::nullopt;
        // Once release() has run, reads must not wait: the signal has already been emitted and
        // nothing would resume them.
        if (held)
            co_await qCoro(this, &HeldSecureStorage::released);
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // Writes and removals are not held, so they finish even while a read is waiting.
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    void release()
    {
        // The flag drops before the signal goes out, so a read started by a resumed coroutine
        // passes straight through instead of waiting for a second signal.
        held = false;
        Q_EMIT released();
    }

    QHash<QString, QString> values;
    // Held from the start, so the first read waits without any further set-up.
    bool held = true;

Q_SIGNALS:
    void released();
};

// Every diagnostic line of the process while it lives.
class CapturedLog final {
public:
    // The previous handler is replaced, not chained, so messages are collected here and not
    // printed while the object lives.
    CapturedLog() { _previous = qInstallMessageHandler(&CapturedLog::keep); }
    ~CapturedLog()
    {
        // The handler goes back first and the list is emptied after, so no late message is left
        // for the next capture.
        qInstallMessageHandler(_previous);
        lines().clear();
    }
    // Static because Qt takes a plain function pointer as message handler, which cannot carry an
    // object. All instances therefore share one list, and the end of one clears it for the others.
    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }
    // Matches any part of a line, so a fragment of a secret is enough to find it.
    bool mentions(const QString &text) const
    {
        return std::any_of(lines().cbegin(), lines().cend(), [&](const QString &line) { return line.contains(text); });
    }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &message) { lines() << message; }
    QtMessageHandler _previous = nullptr;
};

// Adds fake platform facilities to the local fixture and puts back the process-wide proxy after
// each test.
class SafetyAndVoicePages : public LocalFixture {
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        fakes = installFakeFacilities();
    }
    void TearDown() override
    {
        // The application proxy belongs to the whole process. Resetting it here rather than in the
        // test that sets it also covers a test that stops early at a failed ASSERT.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        LocalFixture::TearDown();
    }
    // Stands in for a restart: the services forget what they read.
    static void restart()
    {
        // The preferences store is left alone, so a page opened next has to load its values from
        // there.
        StudioSafetyService::instance().resetForTesting();
        VoiceSettingsService::instance().resetForTesting();
    }

    FakeFacilities fakes;
};

QCheckBox *switchNamed(QWidget *page, const QString &name) { return findByObjectName<QCheckBox>(page, name); }

} // namespace

// Each switch goes through the same round: default on, click, reopen with the service still
// loaded, reopen after a restart, and a change made through the service.
TEST_F(SafetyAndVoicePages, SafetySwitchesFollowTheServiceStoreFlipsAndShowThemOnReopen)
{
    // The getter is held as a pointer to member, so one loop body serves both switches.
    struct Case {
        const char *name;
        const char *object;
        const QString &key;
        bool (StudioSafetyService::*value)() const;
    };
    const Case cases[] = {
        {"auto-save", "autoSaveSwitch", StudioSafetyService::autoSaveKey, &StudioSafetyService::autoSaveWorkspace},
        {"auto-failover", "autoFailoverSwitch", StudioSafetyService::autoFailoverKey, &StudioSafetyService::autoFailoverRecovery},
    };
    auto &safety = StudioSafetyService::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        // Removed before the page is built, so the load finds no value and the default applies.
        store().remove(c.key);
        {
            StudioSafetySettingsPage page;
            showAndWait(&page, QSize(700, 700));
            QCheckBox *box = switchNamed(&page, QString::fromLatin1(c.object));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isChecked());   // a fresh installation: on
            click(box);
            EXPECT_FALSE((safety.*c.value)());
            // The fallback is true on purpose: a key that was never written would read as true and
            // fail, so this passes only if false was really stored.
            EXPECT_FALSE(store().boolValue(c.key, true));
            EXPECT_FALSE(box->isChecked());
        }
        {
            // No wait is needed here, since the service is still loaded and the page must show its
            // state from construction.
            StudioSafetySettingsPage again;
            EXPECT_FALSE(switchNamed(&again, QString::fromLatin1(c.object))->isChecked());
        }
        restart();
        StudioSafetySettingsPage afterRestart;
        // After a restart the load runs asynchronously, and the switch may show the default until
        // it ends.
        ASSERT_TRUE(waitUntil([&] { return safety.isLoaded(); }));
        QCheckBox *box = switchNamed(&afterRestart, QString::fromLatin1(c.object));
        EXPECT_FALSE(box->isChecked());
        // A change made elsewhere shows at once.
        runTask(c.object == std::string_view("autoSaveSwitch") ? safety.setAutoSave(true) : safety.setAutoFailover(true));
        EXPECT_TRUE(box->isChecked());
    }
}

// A page at the root has nothing beneath it to return to, so its arrow stays hidden; the same kind
// of header on a pushed page shows it.
TEST_F(SafetyAndVoicePages, BackArrowShowsOnlyWhereItCanClose)
{
    PageNavigator navigator;
    auto *first = new StudioSafetySettingsPage;
    navigator.setRootPage(first);
    showAndWait(&navigator, QSize(800, 700));
    EXPECT_FALSE(isShown(findByObjectName<QToolButton>(first, u"backButton"_s)));

    auto *pushed = new VoiceDictationSettingsPage;
    // The pointers are passed as parameters, not captured. A coroutine keeps its parameters in its
    // own frame, whereas captures live in the lambda object, which is a temporary here and would
    // be gone when the coroutine resumes.
    detached_task::runDetached([](PageNavigator *on, QWidget *page) -> QCoro::Task<> {
        const QString route = u"/VoiceDictationSettingsPage"_s;
        co_await on->push(page, route, 0);
    }(&navigator, pushed), u"push"_s);
    // The push runs detached, so both the depth and the visibility have to be waited for before
    // the arrow is looked up.
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 2 && pushed->isVisible(); }));
    QToolButton *back = findByObjectName<QToolButton>(pushed, u"backButton"_s);
    ASSERT_TRUE(isShown(back));
    click(back);
    ASSERT_TRUE(waitUntil([&] { return navigator.depth() == 1; }));
}

// Opening the page must not overwrite a stored choice it cannot show: with "retired-model" stored,
// the box shows the recommended entry while selectedModel() still returns "retired-model".
TEST_F(SafetyAndVoicePages, UnknownStoredModelOrLanguageShowsTheDefaultWhileTheServiceKeepsIt)
{
    struct Case {
        QString model, language, shownModel, shownLanguage;
    };
    const Case cases[] = {
        {u"whisper-1"_s, u"de"_s, u"Whisper Standard (Cloud)"_s, u"German (Deutsch)"_s},
        {u"retired-model"_s, u"xx"_s, u"Rizad Orid v1 (Recommended)"_s, u"English (US / UK / Global)"_s},
        {u"gemini-2-flash-audio"_s, u"la"_s, u"Google Gemini 2.0 Flash Audio"_s, u"Latin (Latina)"_s},
    };
    auto &voice = VoiceSettingsService::instance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        restart();
        // Written after the restart and before the page exists, so the load started for the page
        // picks up these values.
        store().setValue(u"voice_selected_model"_s, c.model);
        store().setValue(u"voice_language_code"_s, c.language);
        VoiceDictationSettingsPage page;
        ASSERT_TRUE(waitUntil([&] { return voice.isLoaded(); }));
        EXPECT_EQ(findByObjectName<QComboBox>(&page, u"dictationModel"_s)->currentText(), c.shownModel);
        EXPECT_EQ(findByObjectName<QComboBox>(&page, u"spokenLanguage"_s)->currentText(), c.shownLanguage);
        EXPECT_EQ(voice.selectedModel(), c.model);
        EXPECT_EQ(voice.languageCode(), c.language);
    }
    EXPECT_EQ(VoiceDictationSettingsPage::languages().size(), 52);

    // Picking one hands its id or code to the service.
    VoiceDictationSettingsPage page;
    // The service still holds the Gemini model and Latin from the last row, so the values expected
    // below can come only from the picks.
    auto *model = findByObjectName<QComboBox>(&page, u"dictationModel"_s);
    auto *language = findByObjectName<QComboBox>(&page, u"spokenLanguage"_s);
    ASSERT_EQ(model->count(), 7);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is raised
    // by hand. Index 4 counts from zero and means the fifth of the seven entries; it has to follow
    // any reordering of the list.
    Q_EMIT model->activated(4);
    // Looked up by its code, so this pick does not depend on the order of the languages.
    Q_EMIT language->activated(language->findData(u"ja"_s));
    EXPECT_EQ(voice.selectedModel(), u"deepgram-nova-3"_s);
    EXPECT_EQ(voice.languageCode(), u"ja"_s);
    EXPECT_EQ(store().stringValue(u"voice_selected_model"_s), u"deepgram-nova-3"_s);
}

TEST_F(SafetyAndVoicePages, EngineCardsSwitchesAndTheHiddenKeyFollowTheService)
{
    auto &voice = VoiceSettingsService::instance();
    VoiceDictationSettingsPage page;
    showAndWait(&page, QSize(760, 900));
    ASSERT_TRUE(waitUntil([&] { return voice.isLoaded(); }));
    const auto cardOf = [&](VoiceEngine::Value engine) {
        return findByObjectName<VoiceEngineCard>(&page, u"engine_"_s + VoiceEngine::name(engine));
    };
    // After each click all three cards are checked, so a card that stays chosen beside the new one
    // is caught as well.
    for (VoiceEngine::Value engine : {VoiceEngine::cloudWhisper, VoiceEngine::nativeDevice, VoiceEngine::wisprFlow}) {
        ASSERT_NE(cardOf(engine), nullptr);
        click(cardOf(engine));
        EXPECT_EQ(voice.engine(), engine);
        for (VoiceEngine::Value other : {VoiceEngine::cloudWhisper, VoiceEngine::nativeDevice, VoiceEngine::wisprFlow})
            EXPECT_EQ(cardOf(other)->isChosen(), other == engine);
        // Every field stays usable whichever engine is chosen.
        EXPECT_TRUE(isShown(page._apiKeyCtrl) && page._apiKeyCtrl->isEnabled());
        EXPECT_TRUE(isShown(page._endpointCtrl));
    }

    // Two of the three clean-up switches are clicked and the third is left alone; its unchanged
    // value shows that each click reaches its own setting.
    click(switchNamed(&page, u"removeFillers"_s));
    click(switchNamed(&page, u"formatPrompts"_s));
    EXPECT_FALSE(voice.removeFillers());
    EXPECT_TRUE(voice.smartPunctuation());
    EXPECT_FALSE(voice.formatPrompts());
    // The opposite direction: the service changes and the open page has to follow.
    runTask(voice.setSmartPunctuation(false));
    EXPECT_FALSE(switchNamed(&page, u"smartPunctuation"_s)->isChecked());

    // The key is hidden behind bullets until the eye is pressed.
    EXPECT_TRUE(page.isKeyHidden());
    EXPECT_EQ(page._apiKeyCtrl->echoMode(), QLineEdit::Password);
    auto *eye = page._apiKeyCtrl->findChild<QAction *>(u"toggleKeyVisibility"_s);
    ASSERT_NE(eye, nullptr);
    eye->trigger();
    EXPECT_EQ(page._apiKeyCtrl->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(page._apiKeyCtrl->echoMode(), QLineEdit::Password);

    // The companion app opens only through the link check, in the browser.
    click(findByObjectName<QPushButton>(&page, u"getCompanionApp"_s));
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_EQ(fakes.urlLauncher->launched.first(), QUrl(VoiceDictationSettingsPage::companionAppUrl()));
}

// Trimming applies to what is stored, not to what is on screen. If the field were rewritten at
// each keystroke, typing "a b" would lose the space before the "b" arrived.
TEST_F(SafetyAndVoicePages, KeyAndEndpointAreStoredTrimmedWhileTheFieldsKeepTheirSpaces)
{
    auto &voice = VoiceSettingsService::instance();
    {
        VoiceDictationSettingsPage page;
        showAndWait(&page, QSize(760, 900));
        ASSERT_TRUE(waitUntil([&] { return voice.isLoaded(); }));
        typeText(page._apiKeyCtrl, u"  ro_live_42  "_s);
        typeText(page._endpointCtrl, u" https://stt.example/v1 "_s);
        // Gives the writes started by the typing a chance to finish before the stores are read.
        pump();
        EXPECT_EQ(voice.wisprApiKey(), u"ro_live_42"_s);
        EXPECT_EQ(fakes.secureStorage->values.value(VoiceSettingsService::apiKeySecureKey), u"ro_live_42"_s);
        EXPECT_FALSE(store().contains(VoiceSettingsService::apiKeySecureKey));   // never among the plain preferences
        EXPECT_EQ(store().stringValue(u"voice_whisper_endpoint"_s), u"https://stt.example/v1"_s);
        EXPECT_EQ(page._apiKeyCtrl->text(), u"  ro_live_42  "_s);
        EXPECT_EQ(page._endpointCtrl->text(), u" https://stt.example/v1 "_s);
    }
    // The service is still loaded, so the new page fills its fields at once, and with the trimmed
    // values.
    VoiceDictationSettingsPage reopened;
    EXPECT_EQ(reopened._apiKeyCtrl->text(), u"ro_live_42"_s);
    EXPECT_EQ(reopened._endpointCtrl->text(), u"https://stt.example/v1"_s);
}

TEST_F(SafetyAndVoicePages, TextTypedBeforeTheLoadEndsIsReplacedByTheLoadedValues)
{
    // The engine's registry takes ownership below; the raw pointer is kept so that the test can
    // still release the read.
    auto *held = new HeldSecureStorage;
    held->values.insert(VoiceSettingsService::apiKeySecureKey, u"stored-key"_s);
    // Has to be published before the page is built, otherwise the load would read from the storage
    // installed by the fixture.
    engine::Engine::instance().registrarForPlugin(u"secure_storage"_s).publish(std::unique_ptr<engine::SecureStorage>(held));
    store().setValue(u"voice_whisper_endpoint"_s, u"https://stored.example"_s);

    auto &voice = VoiceSettingsService::instance();
    VoiceDictationSettingsPage page;
    showAndWait(&page, QSize(760, 900));
    EXPECT_FALSE(voice.isLoaded());
    EXPECT_EQ(page._apiKeyCtrl->text(), QString());
    typeText(page._apiKeyCtrl, u"typed too early"_s);
    page._endpointCtrl->selectAll();   // over whatever the service had read so far
    typeText(page._endpointCtrl, u"  early "_s);
    // A second caller joins the load in flight instead of reading the defaults.
    bool joined = false;
    detached_task::runDetached([](bool *done) -> QCoro::Task<> {
        co_await VoiceSettingsService::instance().ensureLoaded();
        *done = true;
    }(&joined), u"join"_s);
    // Time enough for a caller that does not wait for the load to finish and set the flag.
    pump(20);
    EXPECT_FALSE(joined);

    held->release();
    ASSERT_TRUE(waitUntil([&] { return voice.isLoaded() && joined; }));
    pump();
    // The stored key wins over the text typed while its read was still waiting.
    EXPECT_EQ(voice.wisprApiKey(), u"stored-key"_s);
    EXPECT_EQ(page._apiKeyCtrl->text(), voice.wisprApiKey());
    EXPECT_EQ(page._endpointCtrl->text(), voice.whisperEndpoint());
    // The endpoint typed early was kept by the service in trimmed form. The field has lost its
    // spaces too, which shows that the end of the load fills it again from the service.
    EXPECT_EQ(page._endpointCtrl->text(), u"early"_s);
}

TEST_F(SafetyAndVoicePages, TestPolishIgnoresBlankTextAndClearDuringAPolishKeepsOnlyTheResult)
{
    auto &voice = VoiceSettingsService::instance();
    VoiceDictationSettingsPage page;
    showAndWait(&page, QSize(760, 1400));
    ASSERT_TRUE(waitUntil([&] { return voice.isLoaded(); }));
    auto *field = findByObjectName<VField>(&page, u"voiceTestField"_s);
    auto *run = findByObjectName<QPushButton>(&page, u"runPolish"_s);
    auto *panel = findByObjectName<QWidget>(&page, u"polishResult"_s);
    ASSERT_TRUE(field && run && panel);

    for (const QString &blank : {QString(), u"   \n  "_s}) {
        field->setText(blank);
        click(run);
        pump();
        EXPECT_FALSE(page.isPolishing());
        EXPECT_FALSE(page.rawTranscript().has_value());
        EXPECT_FALSE(isShown(panel));
    }
    // Counted after both blank texts, so neither of them reached the server.
    EXPECT_EQ(server.requestCount(), 0);

    // The device engine without clean-up gives the trimmed text back as it is.
    runTask(voice.setEngine(VoiceEngine::nativeDevice));
    runTask(voice.setRemoveFillers(false));
    runTask(voice.setSmartPunctuation(false));
    field->setText(u"  um like keep it  "_s);
    // Runs the polish to its end directly, so no waiting is needed before the results are read.
    runTask(page._runTestPolish());
    EXPECT_EQ(page.rawTranscript(), u"um like keep it"_s);
    EXPECT_EQ(page.polishedResult(), u"um like keep it"_s);
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(&page, u"rawTranscript"_s)));
    // Still zero: the device engine answers without the server.
    EXPECT_EQ(server.requestCount(), 0);

    runTask(voice.setEngine(VoiceEngine::wisprFlow));
    // The answer is held back so that the test can press Clear while the request is under way.
    server.answer("POST", u"/voice-dictation/polish"_s,
                  ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"polished_text":"I want a viral video script."})")));
    field->setText(u"um like I basically want a viral video script"_s);
    click(run);
    // Checked without pumping events: the click itself must set the busy state, or a second click
    // could start another polish.
    EXPECT_TRUE(page.isPolishing());
    EXPECT_FALSE(run->isEnabled());
    EXPECT_EQ(run->text(), u"Polishing..."_s);
    click(findByObjectName<QPushButton>(&page, u"clearTest"_s));
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(isShown(panel));
    // The request has to reach the server first, otherwise there would be no held answer to
    // release.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !page.isPolishing(); }));
    EXPECT_TRUE(isShown(panel));
    // Clear dropped the raw text but did not cancel the request, so the panel comes back with the
    // polished text alone, which is also put into the emptied field.
    EXPECT_FALSE(page.rawTranscript().has_value());
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(&page, u"rawTranscript"_s)));
    EXPECT_EQ(textOf(findByObjectName<QWidget>(&page, u"polishedText"_s)), u"I want a viral video script."_s);
    EXPECT_EQ(field->text(), u"I want a viral video script."_s);
    EXPECT_EQ(run->text(), u"Run Wispr Polish"_s);
}

TEST_F(SafetyAndVoicePages, KeyIsNeverLoggedAndTravelsOnlyOverHttpsOrLoopback)
{
    struct Case {
        const char *url;
        bool carries;
    };
    // Plain http passes for loopback hosts alone. "localhost.evil.example" shows that the start of
    // a host name is not enough, and the ftp row that a loopback host does not make up for another
    // scheme. An empty address is refused.
    const Case cases[] = {
        {"https://api.vantrel.example", true},  {"http://127.0.0.1:8710", true},   {"http://localhost:8710", true},
        {"http://[::1]:8710", true},            {"http://api.vantrel.example", false}, {"http://10.0.0.7:8710", false},
        {"http://localhost.evil.example", false}, {"ftp://127.0.0.1", false},       {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VoiceSettingsService::mayCarryApiKey(QUrl(QString::fromLatin1(c.url))), c.carries) << c.url;

    const QString secret = u"ro_live_SECRET_9f3a"_s;
    // Installed before the key is typed, so the messages of every later step are captured.
    CapturedLog log;
    auto &voice = VoiceSettingsService::instance();
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::json(200, R"({"polished_text":"Done."})"));
    {
        VoiceDictationSettingsPage page;
        showAndWait(&page, QSize(760, 1400));
        ASSERT_TRUE(waitUntil([&] { return voice.isLoaded(); }));
        typeText(page._apiKeyCtrl, secret);
        findByObjectName<VField>(&page, u"voiceTestField"_s)->setText(u"one"_s);
        runTask(page._runTestPolish());
        // A store that fails is reported without the key.
        fakes.secureStorage->failWith = std::make_exception_ptr(AppError(u"keychain locked"_s));
        // One more character is enough to start another write, which now fails.
        typeText(page._apiKeyCtrl, u"X"_s);
        pump(20);
        fakes.secureStorage->failWith = nullptr;
    }
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().jsonBody().value(u"api_key"_s).toString(), secret);   // loopback

    // A plain-http backend elsewhere gets the transcript without the key.
    const QUrl local(server.baseUrl());
    // With the scripted server as HTTP proxy, a request for a host that does not exist still
    // arrives there. A proxied request names the full address in its request line, so the answer
    // below is registered under the whole URL instead of a path.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, local.host(), quint16(local.port())));
    ApiConfig::setBaseUrlForTesting(u"http://dictation.vantrel.example"_s);
    server.answer("POST", u"http://dictation.vantrel.example/voice-dictation/polish"_s,
                  ScriptedAnswer::json(200, R"({"polished_text":"Two."})"));
    EXPECT_EQ(runTask(voice.polishTranscript(u"two"_s)), u"Two."_s);
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(server.requests()[1].path.startsWith(u"http://dictation.vantrel.example"_s));
    // A missing member would be undefined, for which isNull() is false, so the body must carry
    // api_key with an explicit null.
    EXPECT_TRUE(server.requests()[1].jsonBody().value(u"api_key"_s).isNull());
    EXPECT_FALSE(server.requests()[1].body.contains("SECRET"));

    // Shows that the failure was logged and captured; without it the next check would also pass on
    // an empty log.
    EXPECT_TRUE(log.mentions(u"keychain locked"_s));
    EXPECT_FALSE(log.mentions(u"SECRET"_s)) << CapturedLog::lines().join(u'\n').toStdString();
}

#include "voice_safety_pages_test.moc"
