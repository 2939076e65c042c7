/*
 * Holds the dictation settings and turns a raw transcript into polished text. Plain choices live
 * in the preference store, the API key in the secure store, and both are read once into members
 * that everything else works from. Reading the secure store can suspend, so the load has an
 * in-flight state that later callers wait on. Polishing asks the backend first and falls back on
 * local rules, which follow the same switches.
 */
#include "Services/State/voice_settings_service.h"

#include "Services/Backend/backend_request.h"
#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "Utils/web_link.h"
#include "engine/facilities.h"
#include "engine/log.h"

#include <QCoroSignal>
#include <QDebug>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// Stored choices are found by these exact names; after a rename the old value goes unread and the
// default returns.
constexpr char kEngineKey[] = "voice_engine_mode";
constexpr char kRemoveFillersKey[] = "voice_remove_fillers";
constexpr char kSmartPunctuationKey[] = "voice_smart_punctuation";
constexpr char kFormatPromptsKey[] = "voice_format_prompts";
constexpr char kWhisperEndpointKey[] = "voice_whisper_endpoint";
constexpr char kSelectedModelKey[] = "voice_selected_model";
constexpr char kLanguageCodeKey[] = "voice_language_code";

QString key(const char *name) { return QString::fromLatin1(name); }

void logVoiceLine(const QString &line) { qCWarning(lcStorage).noquote() << u"Voice settings: "_s + line; }

engine::SecureStorage &secureStore()
{
    // Turns the engine's own exception into an AppError with a readable message. ensureLoaded
    // catches and logs it; from setWisprApiKey it reaches the caller.
    try {
        return engine::facility<engine::SecureStorage>();
    } catch (const engine::FacilityUnavailable &) {
        throw AppError(u"The secure credential store is not available."_s);
    }
}

} // namespace

VoiceEngine::Value VoiceEngine::fromString(const QString &name)
{
    // Any unknown name, an empty one included, gives wisprFlow, which is how an absent preference
    // gets its default. "whisper" is accepted as a second spelling, but name() writes only
    // "cloudWhisper".
    if (name == u"nativeDevice"_s)
        return nativeDevice;
    if (name == u"cloudWhisper"_s || name == u"whisper"_s)
        return cloudWhisper;
    return wisprFlow;
}

QString VoiceEngine::name(Value value)
{
    // The switch has no default branch, so a compiler can warn when a new engine is not handled.
    // Each name returned must be one that fromString reads back to the same engine.
    switch (value) {
    case nativeDevice: return u"nativeDevice"_s;
    case cloudWhisper: return u"cloudWhisper"_s;
    case wisprFlow: break;
    }
    return u"wisprFlow"_s;
}

VoiceSettingsService &VoiceSettingsService::instance()
{
    static VoiceSettingsService *service = new VoiceSettingsService;   // lives for the process
    return *service;
}

QCoro::Task<> VoiceSettingsService::ensureLoaded()
{
    if (_loaded)
        co_return;
    // The load can suspend in the secure store, and a second caller may arrive meanwhile. It waits
    // for the signal instead of starting a second load, and returns normally even if that load
    // failed.
    if (_loading) {
        co_await qCoro(this, &VoiceSettingsService::loadFinished);
        co_return;
    }
    _loading = true;
    try {
        Preferences &store = Preferences::instance();
        if (!store.isReadable())
            throw AppError(u"the preference store cannot be read"_s);
        // The plain preferences are read before the secure store is touched, so a missing or
        // failing secure store costs only the API key; values already assigned stay.
        _engine = VoiceEngine::fromString(store.stringValue(key(kEngineKey)));
        _removeFillers = store.boolValue(key(kRemoveFillersKey), true);
        _smartPunctuation = store.boolValue(key(kSmartPunctuationKey), true);
        _formatPrompts = store.boolValue(key(kFormatPromptsKey), true);
        _whisperEndpoint = store.stringValue(key(kWhisperEndpointKey));
        _selectedModel = store.stringValue(key(kSelectedModelKey), u"wispr-flow-v1"_s);
        _languageCode = store.stringValue(key(kLanguageCodeKey), u"en"_s);

        engine::SecureStorage &secure = secureStore();
        // A key that an earlier version left in the clear moves into the secure store.
        const QString inTheClear = store.stringValue(apiKeySecureKey);
        // The write comes before the removal: if it throws, the old entry is still there and the
        // move is tried again on the next run. A blank entry is removed without being written.
        if (store.contains(apiKeySecureKey)) {
            if (!inTheClear.trimmed().isEmpty())
                co_await secure.write(apiKeySecureKey, inTheClear.trimmed());
            store.remove(apiKeySecureKey);
        }
        // Read after the move, so a key just moved is in force in this run. An empty member means
        // that no key is set.
        const std::optional<QString> stored = co_await secure.read(apiKeySecureKey);
        _wisprApiKey = stored.value_or(QString());
    } catch (const std::exception &error) {
        logVoiceLine(u"load failed, defaults stay: "_s + QString::fromUtf8(error.what()));
    }
    // Reached after a failure too, or the waiting callers would never resume. The flags change
    // before the signals, so whoever wakes up finds the service loaded.
    _loading = false;
    _loaded = true;
    Q_EMIT loadFinished();
    Q_EMIT changed();
}

void VoiceSettingsService::writePreference(const char *name, const QVariant &value)
{
    Preferences::instance().setValue(key(name), value);
}

QCoro::Task<> VoiceSettingsService::setEngine(VoiceEngine::Value engine)
{
    // Memory, notice, write: if the write throws, the chosen engine still applies for this run.
    // The setters for the other plain preferences follow the same order.
    _engine = engine;
    Q_EMIT changed();
    writePreference(kEngineKey, VoiceEngine::name(engine));
    co_return;
}

QCoro::Task<> VoiceSettingsService::setLanguage(QString code)
{
    _languageCode = code;
    Q_EMIT changed();
    writePreference(kLanguageCodeKey, code);
    co_return;
}

QCoro::Task<> VoiceSettingsService::setSelectedModel(QString model)
{
    _selectedModel = model;
    Q_EMIT changed();
    writePreference(kSelectedModelKey, model);
    co_return;
}

QCoro::Task<> VoiceSettingsService::setWisprApiKey(QString apiKey)
{
    // Trimmed first, so a key of blanks counts as none and removes the stored entry. The secure
    // store is fetched after the notice; if it is unavailable, the new key still serves this run.
    _wisprApiKey = apiKey.trimmed();
    Q_EMIT changed();
    engine::SecureStorage &secure = secureStore();
    // The write gets its own copy of the key, as the member may change while this coroutine is
    // suspended.
    if (_wisprApiKey.isEmpty())
        co_await secure.remove(apiKeySecureKey);
    else
        co_await secure.write(apiKeySecureKey, QString(_wisprApiKey));
}

QCoro::Task<> VoiceSettingsService::setWhisperEndpoint(QString endpoint)
{
    _whisperEndpoint = endpoint.trimmed();
    Q_EMIT changed();
    writePreference(kWhisperEndpointKey, _whisperEndpoint);
    co_return;
}

QCoro::Task<> VoiceSettingsService::setFormatPrompts(bool on)
{
    _formatPrompts = on;
    Q_EMIT changed();
    writePreference(kFormatPromptsKey, on);
    co_return;
}

QCoro::Task<> VoiceSettingsService::setSmartPunctuation(bool on)
{
    _smartPunctuation = on;
    Q_EMIT changed();
    writePreference(kSmartPunctuationKey, on);
    co_return;
}

QCoro::Task<> VoiceSettingsService::setRemoveFillers(bool on)
{
    _removeFillers = on;
    Q_EMIT changed();
    writePreference(kRemoveFillersKey, on);
    co_return;
}

QCoro::Task<QString> VoiceSettingsService::polishTranscript(QString raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        co_return trimmed;
    // With both switches off the local rules would change nothing, so the device engine skips the
    // request. With either one on, it asks the backend like the other engines.
    if (_engine == VoiceEngine::nativeDevice && !_removeFillers && !_smartPunctuation)
        co_return trimmed;
    // The user's key belongs to the outside service only; other engines never send it, and it
    // never crosses a network in the clear.
    const QString path = u"/voice-dictation/polish"_s;
    // The check uses the address of the same path the request goes to. When one condition fails,
    // "api_key" is still sent, but as null.
    const bool sendKey = _engine == VoiceEngine::wisprFlow && !_wisprApiKey.isEmpty()
                         && mayCarryApiKey(backend_request::url(path));
    QJsonObject body;
    body.insert(u"raw_text"_s, trimmed);
    body.insert(u"remove_fillers"_s, _removeFillers);
    body.insert(u"smart_punctuation"_s, _smartPunctuation);
    body.insert(u"format_prompt"_s, _formatPrompts);
    body.insert(u"model"_s, _selectedModel);
    body.insert(u"api_key"_s, sendKey ? QJsonValue(_wisprApiKey) : QJsonValue(QJsonValue::Null));
    body.insert(u"language"_s, _languageCode);
    body.insert(u"context"_s, QJsonValue(QJsonValue::Null));
    const backend_request::Request request{.method = "POST",
                                           .path = path,
                                           .body = body,
                                           .headers = backend_request::HeaderSet::Common,
                                           .timeout = _polishTimeout};
    try {
        const backend_request::Answer answer = co_await backend_request::send(request);
        // Only status 200 with a non-empty string is taken. Another status, a missing or empty
        // member, or an exception leads to the local rules, which read the switches as they are
        // after the wait.
        if (answer.status == 200) {
            const QJsonValue polished = answer.objectOrEmpty().value(u"polished_text"_s);
            if (polished.isString() && !polished.toString().isEmpty())
                co_return polished.toString();
        }
    } catch (const std::exception &) {
        // the local rules below always give text
    }
    co_return _localPolish(trimmed);
}

bool VoiceSettingsService::mayCarryApiKey(const QUrl &backend)
{
    // An https address passes with any host. Plain http passes only for this machine, where the
    // key does not leave it; other schemes and addresses without a host are refused.
    if (!backend.isValid() || backend.host().isEmpty())
        return false;
    const QString scheme = backend.scheme().toLower();
    if (scheme == u"https"_s)
        return true;
    if (scheme != u"http"_s)
        return false;
    const QString host = backend.host();
    return host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || web_link::isLoopbackAddress(host);
}

QString VoiceSettingsService::_localPolish(const QString &text) const
{
    QString result = text;
    if (_removeFillers) {
        // The word boundaries keep "umbrella" whole, and one comma or full stop after a filler
        // goes with it. "um, so we like go" becomes "so we go" after the gaps are merged and the
        // ends trimmed, and finally "So we go."
        static const QRegularExpression fillers(
            u"\\b(um|uh|er|ah|like|you know|basically|actually|sort of|kind of)\\b[,.]?"_s,
            QRegularExpression::CaseInsensitiveOption);
        // Each filler leaves a space behind, so runs of blanks arise that this merges. It also
        // matches line breaks: an empty line between paragraphs becomes one space.
        static const QRegularExpression gaps(u"\\s{2,}"_s);
        result.replace(fillers, u" "_s);
        result.replace(gaps, u" "_s);
    }
    result = result.trimmed();
    // Text made only of fillers, such as "um, uh.", is empty by now and must return before its
    // first character is accessed.
    if (result.isEmpty() || !_smartPunctuation)
        return result;
    result[0] = result[0].toUpper();
    if (result.endsWith(u'.') || result.endsWith(u'?') || result.endsWith(u'!'))
        return result;
    return result + u'.';
}

void VoiceSettingsService::resetForTesting()
{
    // These values repeat the defaults used in ensureLoaded and have to change with them. Call
    // this only with no load in flight: a suspended one would resume and write its results over
    // the reset state.
    _engine = VoiceEngine::wisprFlow;
    _removeFillers = true;
    _smartPunctuation = true;
    _formatPrompts = true;
    _wisprApiKey.clear();
    _whisperEndpoint.clear();
    _selectedModel = u"wispr-flow-v1"_s;
    _languageCode = u"en"_s;
    _loaded = false;
    _loading = false;
    _polishTimeout = polishTimeout;
}
