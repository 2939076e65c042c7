#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>

// Which app versions the backend supports, asked at start and on every return to the
// foreground. The defaults stay in force until a bootstrap succeeds.
class AppConfigService final : public QObject {
    Q_OBJECT
public:
    static AppConfigService &instance();

    static constexpr std::chrono::milliseconds bootstrapTimeout{6'000};

    QString currentVersion() const { return _currentVersion; }
    QString latestVersion() const { return _latestVersion; }
    QString minVersion() const { return _minVersion; }
    bool forceUpdate() const { return _forceUpdate; }
    QString downloadUrl() const { return _downloadUrl; }
    QString changelog() const { return _changelog; }
    bool isLoading() const { return _loading; }

    // Never raises; a second call while one runs returns at once.
    QCoro::Task<> initialize();
    // {"hasUpdate", "isForced", "currentVersion", "latestVersion", "changelog", "downloadUrl",
    // "reachedServer"}; the last is false when this check's bootstrap got no answer.
    QCoro::Task<QVariantMap> checkForUpdates();

    static bool _isVersionLower(const QString &a, const QString &b);
    static QList<int> _parseParts(const QString &version);

    // The build's version as the package reports it; tests set another.
    void setPackageVersionForTesting(const QString &version) { _packageVersionOverride = version; }
    void resetForTesting();

signals:
    void changed();

private:
    AppConfigService();

    QString _currentVersion = QStringLiteral("1.0.0");
    QString _latestVersion = QStringLiteral("1.0.0");
    QString _minVersion = QStringLiteral("1.0.0");
    bool _forceUpdate = false;
    QString _downloadUrl;
    QString _changelog;
    bool _loading = false;
    bool _lastBootstrapAnswered = false;
    QString _packageVersionOverride;
};

// Usage analytics hooks; this platform records nothing.
namespace AnalyticsService {
QCoro::Task<> logLogin(QString methodOrUserId);
QCoro::Task<> requestTrackingAuthorization();
} // namespace AnalyticsService
