#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// Which topics may be e-mailed to the user; only the topics given change.
struct EmailPreferenceChange {
    std::optional<bool> videoRenderReady{};
    std::optional<bool> socialPostPublished{};
    std::optional<bool> socialPostFailed{};
    std::optional<bool> tokenExpiringAlert{};
    std::optional<bool> weeklyGrowthDigest{};
    std::optional<bool> workspaceInvites{};
    std::optional<bool> productUpdatesAndTips{};
};

// The user's e-mail choices: a local copy for an instant page, the backend's record for what is
// really sent. Changes are stored locally, then pushed.
class EmailNotificationSettingsService final : public QObject {
    Q_OBJECT
public:
    static EmailNotificationSettingsService &instance();

    static constexpr std::chrono::milliseconds syncTimeout{8000};
    static constexpr std::chrono::milliseconds pushTimeout{10000};

    QCoro::Task<> ensureLoaded();
    bool isLoaded() const { return _loaded; }
    // The backend's record is on its way.
    bool isReading() const { return _reading; }
    // Why the last read of the backend's record failed; none once a read succeeded. Until then
    // the switches hold only the local copy or the defaults, and a change is refused.
    const std::optional<QString> &readFailure() const { return _readFailure; }

    bool videoRenderReady() const { return _topics[0]; }
    bool socialPostPublished() const { return _topics[1]; }
    bool socialPostFailed() const { return _topics[2]; }
    bool tokenExpiringAlert() const { return _topics[3]; }
    bool weeklyGrowthDigest() const { return _topics[4]; }
    bool workspaceInvites() const { return _topics[5]; }
    bool productUpdatesAndTips() const { return _topics[6]; }

    QCoro::Task<> syncWithBackend();
    // Raises AppError, changing nothing, while the last read of the backend's record failed.
    QCoro::Task<> updatePreference(EmailPreferenceChange change);
    QCoro::Task<> _pushToBackend();

    // The five sample e-mails; each raises AppError on failure.
    QCoro::Task<QJsonObject> sendTestBrandVoiceEmail();
    QCoro::Task<QJsonObject> sendTestWorkspaceInvite();
    QCoro::Task<QJsonObject> sendTestTokenExpiringAlert();
    QCoro::Task<QJsonObject> sendTestVideoReadyEmail();
    QCoro::Task<QJsonObject> sendTestWeeklyDigest();

    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    EmailNotificationSettingsService();
    void storeAll();
    QJsonObject backendRecord() const;
    enum class Sample { brandVoice, workspaceInvite, tokenExpiring, videoReady, weeklyDigest };
    QCoro::Task<QJsonObject> sendSample(Sample sample);

    bool _topics[7];
    bool _loaded = false;
    bool _reading = false;
    int _changes = 0;
    std::optional<QString> _readFailure;
};
