/*
 * Checks the safety, voice and privacy settings, and the text polishing and cache clearing that go
 * with them. Most tests follow one pattern: change a value, reset the service as a restart would,
 * load again and compare, so what is read back must come from storage. Voice tests also swap in a
 * fake secure store for the key and a scripted server for polishing. Polishing tries the backend
 * for some engines and falls back to local rules.
 */
#include "local_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace testing_support;

class SafetySettings : public LocalFixture {};

TEST_F(SafetySettings, DefaultsOnAndRoundTripAcrossRuns)
{
    auto &safety = StudioSafetyService::instance();
    QSignalSpy changed(&safety, &StudioSafetyService::changed);
    runTask(safety.ensureLoaded());
    EXPECT_TRUE(safety.autoSaveWorkspace());
    EXPECT_TRUE(safety.autoFailoverRecovery());

    runTask(safety.setAutoSave(false));
    runTask(safety.setAutoFailover(false));
    // Three signals fit one for the load and one for each of the two setters, so listeners also
    // hear about loading.
    EXPECT_EQ(changed.count(), 3);

    safety.resetForTesting();
    runTask(safety.ensureLoaded());
    EXPECT_FALSE(safety.autoSaveWorkspace());
    EXPECT_FALSE(safety.autoFailoverRecovery());
    // Read with a default of true, so false shows that the value is in the store and not just in
    // the service.
    EXPECT_FALSE(store().boolValue(StudioSafetyService::autoSaveKey, true));
}

class VoiceSettings : public LocalFixture {
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        // Installed before a test loads the voice settings, so the key goes to the fake store,
        // where the tests can inspect it.
        fakes = installFakeFacilities();
    }
    VoiceSettingsService &voice = VoiceSettingsService::instance();
    FakeFacilities fakes;
};

TEST_F(VoiceSettings, RoundTripKeepsTheApiKeyOnlyInTheSecureStore)
{
    runTask(voice.ensureLoaded());
    EXPECT_EQ(voice.engine(), VoiceEngine::wisprFlow);
    EXPECT_EQ(voice.selectedModel(), u"wispr-flow-v1"_s);
    EXPECT_EQ(voice.languageCode(), u"en"_s);

    runTask(voice.setEngine(VoiceEngine::nativeDevice));
    runTask(voice.setLanguage(u"de"_s));
    // The spaces around the key, and around the endpoint below, are trimmed before storing, as the
    // later comparisons show.
    runTask(voice.setWisprApiKey(u"  key-123  "_s));
    runTask(voice.setWhisperEndpoint(u" https://w.example/api "_s));
    runTask(voice.setRemoveFillers(false));

    EXPECT_EQ(fakes.secureStorage->values.value(VoiceSettingsService::apiKeySecureKey), u"key-123"_s);
    // Goes through the whole store rather than one known key, so a copy of the secret under
    // another name is caught too.
    for (const QString &key : store().keys())
        EXPECT_FALSE(store().stringValue(key).contains(u"key-123"_s)) << key.toStdString();

    // Only the service forgets its values. The preferences and the fake secure store keep theirs,
    // so the load has to join the two.
    voice.resetForTesting();
    runTask(voice.ensureLoaded());
    EXPECT_EQ(voice.engine(), VoiceEngine::nativeDevice);
    EXPECT_EQ(voice.languageCode(), u"de"_s);
    EXPECT_EQ(voice.wisprApiKey(), u"key-123"_s);
    EXPECT_EQ(voice.whisperEndpoint(), u"https://w.example/api"_s);
    EXPECT_FALSE(voice.removeFillers());
}

TEST_F(VoiceSettings, KeyLeftInTheClearMovesToTheSecureStore)
{
    // Puts the key in the plain preferences, under the same name the secure store uses.
    store().setValue(VoiceSettingsService::apiKeySecureKey, u"old-key"_s);
    runTask(voice.ensureLoaded());
    EXPECT_EQ(voice.wisprApiKey(), u"old-key"_s);
    // Moving means deleting the plain copy too, not just adding a secure one.
    EXPECT_FALSE(store().contains(VoiceSettingsService::apiKeySecureKey));
    EXPECT_EQ(fakes.secureStorage->values.value(VoiceSettingsService::apiKeySecureKey), u"old-key"_s);
}

TEST(VoiceEngineNames, Table)
{
    // Two stored names lead to cloudWhisper, and an unknown name such as other becomes wisprFlow
    // instead of failing.
    const struct {
        QString stored;
        VoiceEngine::Value engine;
    } cases[] = {{u"nativeDevice"_s, VoiceEngine::nativeDevice}, {u"cloudWhisper"_s, VoiceEngine::cloudWhisper},
                 {u"whisper"_s, VoiceEngine::cloudWhisper}, {u"wisprFlow"_s, VoiceEngine::wisprFlow},
                 {u"other"_s, VoiceEngine::wisprFlow}, {u""_s, VoiceEngine::wisprFlow}};
    for (const auto &c : cases)
        EXPECT_EQ(VoiceEngine::fromString(c.stored), c.engine) << c.stored.toStdString();
    EXPECT_EQ(VoiceEngine::describe(VoiceEngine::cloudWhisper), u"VoiceEngine.cloudWhisper"_s);
}

TEST_F(VoiceSettings, LocalPolishRules)
{
    // The first row loses um, basically and like, then gets a capital and a full stop. Text that
    // already ends in a question or exclamation mark gets no full stop. With punctuation off, the
    // first letter keeps its case, and removing uh takes its comma along.
    const struct {
        bool fillers, punctuation;
        QString raw, polished;
    } cases[] = {
        {true, true, u"um so basically I like the plan"_s, u"So I the plan."_s},
        {true, true, u"is it ready?"_s, u"Is it ready?"_s},
        {true, true, u"wow!"_s, u"Wow!"_s},
        {true, false, u"uh, make it blue"_s, u"make it blue"_s},
        {false, true, u"um yes"_s, u"Um yes."_s},
        {true, true, u"um"_s, u""_s},
    };
    for (const auto &c : cases) {
        // Set for every row, because the service keeps the values of the row before.
        runTask(voice.setRemoveFillers(c.fillers));
        runTask(voice.setSmartPunctuation(c.punctuation));
        EXPECT_EQ(voice._localPolish(c.raw), c.polished) << c.raw.toStdString();
    }
}

TEST_F(VoiceSettings, PolishUsesTheBackendAndFallsBackLocally)
{
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::json(200, R"({"polished_text":"From the server"})"));
    EXPECT_EQ(runTask(voice.polishTranscript(u"  um hello  "_s)), u"From the server"_s);
    ASSERT_EQ(server.requestCount(), 1);
    const auto body = QJsonDocument::fromJson(server.requests().first().body).object();
    // Only the outer spaces are removed before sending. The filler stays in, so the backend gets
    // the words as spoken.
    EXPECT_EQ(body.value(u"raw_text"_s).toString(), u"um hello"_s);
    // Qt tells a JSON null from a missing field, so this checks that the field is sent and holds
    // null.
    EXPECT_TRUE(body.value(u"api_key"_s).isNull());
    EXPECT_TRUE(body.value(u"context"_s).isNull());
    // The transcript goes out with the caller's identity and privacy choices.
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer token-1");
    EXPECT_EQ(server.requests().first().header("x-ai-data-retention"), "none");

    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::json(200, R"({"polished_text":""})"));
    // Here the local rules produce the result: um is dropped, then hello gets its capital and full
    // stop.
    EXPECT_EQ(runTask(voice.polishTranscript(u"um hello"_s)), u"Hello."_s);

    // The server below never answers, so a short limit makes the call give up quickly and use the
    // local rules.
    voice.setPolishTimeoutForTesting(std::chrono::milliseconds(50));
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::never());
    EXPECT_EQ(runTask(voice.polishTranscript(u"basically done"_s)), u"Done."_s);

    server.clearRequests();
    // Blank input returns at once and, by the count at the end, without a request.
    EXPECT_EQ(runTask(voice.polishTranscript(u"   "_s)), u""_s);
    // With this engine the text stays on the device. Both local rules are off too, so just the
    // outer spaces go.
    runTask(voice.setEngine(VoiceEngine::nativeDevice));
    runTask(voice.setRemoveFillers(false));
    runTask(voice.setSmartPunctuation(false));
    EXPECT_EQ(runTask(voice.polishTranscript(u"  um keep as is "_s)), u"um keep as is"_s);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(VoiceSettings, ApiKeyIsSentOnlyForItsEngine)
{
    server.answer("POST", u"/voice-dictation/polish"_s, ScriptedAnswer::json(200, R"({"polished_text":"ok"})"));
    runTask(voice.setWisprApiKey(u"key-9"_s));
    runTask(voice.polishTranscript(u"one"_s));
    // The key stays stored after the switch, yet the second request must carry null in its place.
    runTask(voice.setEngine(VoiceEngine::cloudWhisper));
    runTask(voice.polishTranscript(u"two"_s));
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests()[0].body).object().value(u"api_key"_s).toString(), u"key-9"_s);
    EXPECT_TRUE(QJsonDocument::fromJson(server.requests()[1].body).object().value(u"api_key"_s).isNull());
}

class PrivacyData : public LocalFixture {};

TEST_F(PrivacyData, TheOtherTwoChoicesDefaultAndRoundTrip)
{
    auto &privacy = StudioPrivacyService::instance();
    runTask(privacy.ensureLoaded());
    EXPECT_TRUE(privacy.anonymousAnalytics());
    EXPECT_EQ(privacy.cacheRetentionDays(), 30);
    runTask(privacy.setAnonymousAnalytics(false));
    runTask(privacy.setCacheRetentionDays(0));
    privacy.resetForTesting();
    runTask(privacy.ensureLoaded());
    EXPECT_FALSE(privacy.anonymousAnalytics());
    // Zero is a valid choice and must survive the reload rather than being taken for unset, which
    // would give the default of 30.
    EXPECT_EQ(privacy.cacheRetentionDays(), 0);
}

TEST_F(PrivacyData, ClearLocalCacheKeyRules)
{
    // Gives the clearing a real history entry to remove.
    runTask(PromptHistoryService::instance().recordPrompt(u"an idea"_s, u"general"_s));
    // The text draft_ counts only at the start of a key, so xdraft_not_a_prefix stays. Two keys
    // begin with the same word and end differently, so that word alone doesn't decide. Privacy
    // choices and the active workspace must survive.
    const struct {
        QString key;
        bool removed;
    } cases[] = {
        {u"draft_composer"_s, true},          {u"temp_upload"_s, true},
        {u"cache_thumbs"_s, true},            {u"my_recent_searches"_s, true},
        {u"vantrelai_autosave_draft_x"_s, true}, {u"vantrelai_privacy_incognito_mode"_s, false},
        {u"active_workspace_id"_s, false},    {u"xdraft_not_a_prefix"_s, false},
    };
    for (const auto &c : cases)
        store().setValue(c.key, u"v"_s);
    runTask(StudioPrivacyService::instance().clearLocalCache());
    for (const auto &c : cases)
        EXPECT_EQ(store().contains(c.key), !c.removed) << c.key.toStdString();
    // The history has to be emptied in memory as well, or the old prompts would still show until a
    // restart.
    EXPECT_TRUE(PromptHistoryService::instance().items().isEmpty());
    // The history entry is left as an empty JSON list instead of being removed.
    EXPECT_EQ(store().stringValue(PromptHistoryService::storageKey), u"[]"_s);
}
