#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

class QUrl;

// The dictation engine choice, stored as its name.
struct VoiceEngine {
    enum Value { wisprFlow, nativeDevice, cloudWhisper };

    // "nativeDevice"; "cloudWhisper" or "whisper"; anything else is wisprFlow.
    static Value fromString(const QString &name);
    static QString name(Value value);
    // "VoiceEngine." followed by the name, for diagnostics.
    static QString describe(Value value) { return QStringLiteral("VoiceEngine.") + name(value); }
};

// Dictation preferences and the clean-up of a dictated transcript. The user's own API key for
// the outside dictation service lives in the secure store and never in diagnostics.
class VoiceSettingsService final : public QObject {
    Q_OBJECT
public:
    static VoiceSettingsService &instance();

    static constexpr std::chrono::milliseconds polishTimeout{3500};
    static inline const QString apiKeySecureKey = QStringLiteral("voice_wispr_api_key");

    // Reads the stored values once per run; a call while that read runs waits for it.
    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return _loaded; }

    VoiceEngine::Value engine() const { return _engine; }
    bool removeFillers() const { return _removeFillers; }
    bool smartPunctuation() const { return _smartPunctuation; }
    bool formatPrompts() const { return _formatPrompts; }
    QString wisprApiKey() const { return _wisprApiKey; }
    QString whisperEndpoint() const { return _whisperEndpoint; }
    QString selectedModel() const { return _selectedModel; }
    QString languageCode() const { return _languageCode; }

    // Set, notify, then write; a failed write raises AppError and the value stays in memory.
    QCoro::Task<> setEngine(VoiceEngine::Value engine);
    QCoro::Task<> setLanguage(QString code);
    QCoro::Task<> setSelectedModel(QString model);
    QCoro::Task<> setWisprApiKey(QString key);
    QCoro::Task<> setWhisperEndpoint(QString endpoint);
    QCoro::Task<> setFormatPrompts(bool on);
    QCoro::Task<> setSmartPunctuation(bool on);
    QCoro::Task<> setRemoveFillers(bool on);

    // Clean text from a raw transcript: the backend's polish within its time limit, else the
    // local rules. Never raises.
    QCoro::Task<QString> polishTranscript(QString raw);
    // Whether the user's key may travel to this backend: over https, or over plain http only
    // to this machine's loopback, so that no network on the way can read it.
    static bool mayCarryApiKey(const QUrl &backend);
    QString _localPolish(const QString &text) const;

    void setPolishTimeoutForTesting(std::chrono::milliseconds limit) { _polishTimeout = limit; }
    void resetForTesting();

Q_SIGNALS:
    void changed();
    void loadFinished();

private:
    VoiceSettingsService() = default;
    void writePreference(const char *key, const QVariant &value);

    VoiceEngine::Value _engine = VoiceEngine::wisprFlow;
    bool _removeFillers = true;
    bool _smartPunctuation = true;
    bool _formatPrompts = true;
    QString _wisprApiKey;
    QString _whisperEndpoint;
    QString _selectedModel = QStringLiteral("wispr-flow-v1");
    QString _languageCode = QStringLiteral("en");
    bool _loaded = false;
    bool _loading = false;
    std::chrono::milliseconds _polishTimeout = polishTimeout;
};
