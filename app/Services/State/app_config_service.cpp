/*
 * Asks the backend which app versions it supports and keeps the answer for the rest of the
 * program. initialize() settles the current version, sends the bootstrap request and copies the
 * fields of a 200 answer into the members; another status or an exception is logged and leaves the
 * values already held. checkForUpdates() runs that fetch first, then builds its map from the same
 * members. Versions are compared as three numbers, not as text.
 */
#include "Services/State/app_config_service.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonObject>
#include <QUrl>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::Request;

namespace {

QString defaultDownloadUrl()
{
    // The product site's installer path on the configured download host.
    QUrl url(ApiConfig::downloadUrl());
    // setPath swaps the path alone, so the scheme and host stay those of ApiConfig::downloadUrl().
    url.setPath(u"/download/VantrelAI-Setup.exe"_s);
    return url.toString();
}

// The text under a key, which must be text when present.
std::optional<QString> textAt(const QJsonObject &json, const QString &key)
{
    // An absent key gives none, which lets the caller keep its old value. An explicit JSON null is
    // not undefined, so it throws like a number would.
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw AppError(u"\"%1\" is not text"_s.arg(key));
    return value.toString();
}

} // namespace

AppConfigService &AppConfigService::instance()
{
    static AppConfigService service;
    return service;
}

AppConfigService::AppConfigService() : _downloadUrl(defaultDownloadUrl()) {}

void AppConfigService::resetForTesting()
{
    _currentVersion = _latestVersion = _minVersion = u"1.0.0"_s;
    _forceUpdate = false;
    _downloadUrl = defaultDownloadUrl();
    _changelog.clear();
    _loading = false;
    _lastBootstrapAnswered = false;
    _packageVersionOverride.clear();
}

QCoro::Task<> AppConfigService::initialize()
{
    if (_loading)
        co_return;
    // Set before the first co_await, so a call arriving while the request is out meets the guard
    // above.
    _loading = true;
    _lastBootstrapAnswered = false;

    const QString packageVersion = _packageVersionOverride.isEmpty() ? ApiConfig::appVersion() : _packageVersionOverride;
    _currentVersion = packageVersion.isEmpty() ? u"1.0.0"_s : packageVersion;

    try {
        const Request request{.path = u"/system/bootstrap"_s,
                              .token = backend_request::TokenSource::None,
                              .headers = backend_request::HeaderSet::Plain,
                              .extraHeaders = {{"X-App-Version", _currentVersion.toUtf8()}, {"X-App-Platform", "windows"}},
                              .timeout = bootstrapTimeout};
        const Answer answer = co_await backend_request::send(request);
        if (answer.status == 200) {
            const QJsonObject json = answer.object();
            _lastBootstrapAnswered = true;
            if (auto value = textAt(json, u"min_version"_s))
                _minVersion = *value;
            if (auto value = textAt(json, u"latest_version"_s))
                _latestVersion = *value;
            // The server's own flag wins; without one it is derived, which needs _minVersion to be
            // read first. Current 1.2.0 with minimum 1.3.0 gives true, with minimum 1.2.0 false.
            const QJsonValue force = json.value(u"force_update"_s);
            if (force.isUndefined())
                _forceUpdate = _isVersionLower(_currentVersion, _minVersion);
            else if (force.isBool())
                _forceUpdate = force.toBool();
            else
                throw AppError(u"\"force_update\" is not a flag"_s);
            if (auto value = textAt(json, u"download_url"_s))
                _downloadUrl = *value;
            // Unlike the fields above, a missing changelog empties the old text instead of keeping
            // it.
            _changelog = textAt(json, u"changelog"_s).value_or(QString());
            qCInfo(lcApp).noquote() << u"Bootstrap loaded: current=%1, min=%2, latest=%3, forceUpdate=%4"_s
                                           .arg(_currentVersion, _minVersion, _latestVersion,
                                                _forceUpdate ? u"true"_s : u"false"_s);
        } else {
            qCWarning(lcApp).noquote() << u"Bootstrap: server returned status "_s + QString::number(answer.status);
        }
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << u"Bootstrap fetch failed (using fallback defaults): "_s
                                          + QString::fromUtf8(e.what());
    }
    // Reached after success and failure alike; a flag left set would turn away later calls.
    _loading = false;
    emit changed();
}

QCoro::Task<QVariantMap> AppConfigService::checkForUpdates()
{
    co_await initialize();
    QVariantMap result{
        {u"hasUpdate"_s, _isVersionLower(_currentVersion, _latestVersion)},
        {u"isForced"_s, _forceUpdate},
        {u"currentVersion"_s, _currentVersion},
        {u"latestVersion"_s, _latestVersion},
        {u"changelog"_s, _changelog},
        {u"downloadUrl"_s, _downloadUrl},
        {u"reachedServer"_s, _lastBootstrapAnswered},
    };
    co_return result;
}

// Cuts the build suffix at "+", reads a piece that is no number as 0 and pads to three parts:
// "2.1+45" gives 2, 1, 0. The padding is what lets _isVersionLower index 0 to 2 unchecked.
QList<int> AppConfigService::_parseParts(const QString &version)
{
    QList<int> parts;
    const QString core = version.section(u'+', 0, 0).trimmed();
    for (const QString &piece : core.split(u'.')) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        parts.append(ok ? number : 0);
    }
    while (parts.size() < 3)
        parts.append(0);
    return parts;
}

// The first differing part decides: 1.9.0 is lower than 1.10.0 because 9 < 10, where a text
// comparison would say otherwise. Equal versions are not lower, and a fourth part is ignored.
bool AppConfigService::_isVersionLower(const QString &a, const QString &b)
{
    const QList<int> left = _parseParts(a);
    const QList<int> right = _parseParts(b);
    for (int i = 0; i < 3; ++i) {
        if (left[i] < right[i])
            return true;
        if (left[i] > right[i])
            return false;
    }
    return false;
}

namespace AnalyticsService {

// Finishes at once, yet stays awaitable like a real hook.
QCoro::Task<> logLogin(QString)
{
    co_return;
}

QCoro::Task<> requestTrackingAuthorization()
{
    co_return;
}

} // namespace AnalyticsService
