/*
 * Tells the app which versions are the minimum and the latest, where to download the installer and
 * what changed. Each request looks its values up afresh through settingOf, which tries the
 * settings table and then the environment; the route supplies the last fallback.
 */
#include "routes/routes.h"

#include "build_settings.h"
#include "http/router.h"
#include "server_context.h"
#include "store/system_settings_store.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// A setting from the settings table, else the environment variable, else none.
std::optional<QString> settingOf(SystemSettingsStore &settings, const QString &key, const char *environment)
{
    if (auto stored = settings.value(key))
        return stored;
    const QByteArray fromEnvironment = qgetenv(environment);
    // An empty variable counts as unset, so the caller's fallback applies; a stored value is
    // returned as it is.
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    return std::nullopt;
}

QString withoutBuildPart(const QString &version)
{
    // "1.4.2+77" gives "1.4.2"; a version without a plus comes back whole.
    return version.section(u'+', 0, 0);
}

} // namespace

void registerBootstrapRoutes(Router &router, ServerContext &context)
{
    // Token-free: the app asks before anyone signs in.
    router.get(u"/system/bootstrap"_s, [&context](RequestContext &) {
        SystemSettingsStore settings(context.database);
        const QString buildVersion = withoutBuildPart(QString::fromUtf8(build_settings::appVersion));
        QJsonObject answer{
            {u"min_version"_s, settingOf(settings, u"min_version"_s, "VANTREL_MIN_VERSION").value_or(u"1.0.0"_s)},
            {u"latest_version"_s, settingOf(settings, u"latest_version"_s, "VANTREL_LATEST_VERSION").value_or(buildVersion)},
            {u"download_url"_s, settingOf(settings, u"download_url"_s, "VANTREL_DOWNLOAD_URL")
                                    .value_or(context.baseUrl + u"/download/VantrelAI-Setup.exe"_s)},
            {u"changelog"_s, settingOf(settings, u"changelog"_s, "VANTREL_CHANGELOG").value_or(QString())},
        };
        // Left out unless set, so the app judges the minimum itself.
        if (const auto force = settingOf(settings, u"force_update"_s, "VANTREL_FORCE_UPDATE")) {
            // " Yes " becomes "yes" and answers true, while other text such as "off" or "0"
            // answers an explicit false, which is not the same to the app as a missing key.
            const QString flag = force->trimmed().toLower();
            answer.insert(u"force_update"_s, flag == u"true"_s || flag == u"1"_s || flag == u"yes"_s);
        }
        return Response::json(answer);
    }, Router::Access::Public);
}

} // namespace backend
