/*
 * Covers a workspace's cadences, posting times, content plan drafts, analytics, post-mortems and
 * learned rules over HTTP. Each call awaits backend_request::send and then either raises on a
 * status other than success or answers with an empty value, and that choice differs by method.
 * Several reads fall back to an empty list or object, while changes report their failure. Bodies
 * are mostly decoded through objectOrEmpty, which still raises on text that is not JSON, so even a
 * forgiving read can throw after a 200. The two long-running calls take their timeouts from
 * file-level variables that a test hook can replace.
 */
#include "Services/Api/api_service.h"
#include "Services/Api/api_service_support.h"

#include "Services/Backend/backend_request.h"
#include "Utils/iso_time.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::Request;
using api_support::requireOk;

namespace {

// Shared by every ApiService caller in the process and read when a request is built, so a change
// affects later requests and not those already under way. There is no lock around them.
std::chrono::milliseconds g_plannerTimeout = ApiService::defaultPlannerTimeout;
std::chrono::milliseconds g_postMortemTimeout = ApiService::defaultPostMortemTimeout;

// The decoded object, or an empty one when the body is JSON of another kind; a body that is
// not JSON at all still raises.
QJsonObject objectOrEmpty(const Answer &answer)
{
    const QJsonValue value = answer.json();
    return value.isObject() ? value.toObject() : QJsonObject();
}

// The collection path, used for listing and creating. The overload below addresses one cadence,
// and passing a second string is all that selects it.
QString cadencePath(const QString &workspaceId)
{
    return backend_request::path(u"/workspaces/%1/cadences"_s, workspaceId);
}

// The tail is appended after both ids are filled in and needs its own slash: w1, c1 and /pause
// give /workspaces/w1/cadences/c1/pause.
QString cadencePath(const QString &workspaceId, const QString &cadenceId, const QString &tail = {})
{
    return QString(backend_request::path(u"/workspaces/%1/cadences/%2"_s, workspaceId, cadenceId) + tail);
}

// Carries the slots key even without data, so a caller can read the flag and walk the list without
// first asking whether the call failed.
QJsonObject notEnoughTimes()
{
    return QJsonObject{{u"has_enough_data"_s, false}, {u"slots"_s, QJsonArray()}};
}

// The error of the sync and the post-mortem: the decoded body's non-null detail, else the
// fixed text. The body is decoded unguarded, so text that is not JSON raises its own error.
QString detailOrFixed(const QJsonValue &decoded, const QString &fixed)
{
    if (!decoded.isObject())
        return fixed;
    // A missing key reads as undefined, which is distinct from an explicit null; both lead to the
    // fixed text.
    const QJsonValue detail = decoded.toObject().value(u"detail"_s);
    if (detail.isUndefined() || detail.isNull())
        return fixed;
    // A string is used as it is, even when empty, and any other kind is turned into text by
    // detailText. So {"detail":"Expired"} gives Expired, while {"detail":null} or a bare array
    // gives the fixed text.
    return detail.isString() ? detail.toString() : backend_request::detailText(detail);
}

} // namespace

// Zero or a negative value restores the default, and both timeouts are set on every call: 50 ms
// and 0 ms shorten the planner and reset the post-mortem. Tests can undo their change by passing
// two zeros.
void ApiService::setPlanningTimeoutsForTesting(std::chrono::milliseconds planner,
                                               std::chrono::milliseconds postMortem)
{
    g_plannerTimeout = planner.count() > 0 ? planner : defaultPlannerTimeout;
    g_postMortemTimeout = postMortem.count() > 0 ? postMortem : defaultPostMortemTimeout;
}

// --- cadences ------------------------------------------------------------------------------

QCoro::Task<QList<QJsonObject>> ApiService::getCadences(QString workspaceId)
{
    const Request request{.path = cadencePath(workspaceId)};
    const auto answer = co_await backend_request::send(request);
    // A failed status looks the same to the caller as a workspace without cadences.
    if (answer.status != 200)
        co_return QList<QJsonObject>();
    co_return answer.list();
}

QCoro::Task<QJsonObject> ApiService::createCadence(QString workspaceId, QJsonObject cadence)
{
    const Request request{.method = "POST", .path = cadencePath(workspaceId), .body = cadence};
    const auto answer = co_await backend_request::send(request);
    // The status goes through requireOk before the body is decoded, so an error page that is not
    // JSON can't replace the intended message with a parsing error. The other cadence changes keep
    // this order.
    requireOk(answer, u"Failed to create cadence."_s);
    co_return objectOrEmpty(answer);
}

QCoro::Task<QJsonObject> ApiService::updateCadence(QString workspaceId, QString cadenceId,
                                                   QJsonObject cadence)
{
    const Request request{.method = "PUT", .path = cadencePath(workspaceId, cadenceId), .body = cadence};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to update cadence."_s);
    co_return objectOrEmpty(answer);
}

QCoro::Task<> ApiService::deleteCadence(QString workspaceId, QString cadenceId)
{
    const Request request{.method = "DELETE", .path = cadencePath(workspaceId, cadenceId)};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to delete cadence."_s);
}

// The wanted state is sent explicitly despite the name, so repeating a call asks for the same
// state instead of flipping it back.
QCoro::Task<> ApiService::toggleCadence(QString workspaceId, QString cadenceId, bool active)
{
    const QJsonObject body{{u"is_active"_s, active}};
    const Request request{.method = "POST", .path = cadencePath(workspaceId, cadenceId, u"/toggle"_s),
                          .body = body};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to toggle cadence."_s);
}

QCoro::Task<QJsonObject> ApiService::pauseCadenceUntil(QString workspaceId, QString cadenceId,
                                                       std::optional<QDateTime> until)
{
    // No date and an invalid date both become null. The optional is tested before it is
    // dereferenced, and a valid date is written out in UTC whatever zone it came in.
    const QJsonValue end = until && until->isValid() ? QJsonValue(iso_time::formatUtc(*until))
                                                     : QJsonValue(QJsonValue::Null);
    const QJsonObject body{{u"paused_until"_s, end}};
    const Request request{.method = "POST", .path = cadencePath(workspaceId, cadenceId, u"/pause"_s),
                          .body = body};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to pause cadence."_s);
    co_return answer.object();
}

QCoro::Task<QJsonObject> ApiService::runCadenceNow(QString workspaceId, QString cadenceId)
{
    const Request request{.method = "POST", .path = cadencePath(workspaceId, cadenceId, u"/run-now"_s)};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to run cadence."_s);
    co_return objectOrEmpty(answer);
}

QCoro::Task<QList<QJsonObject>> ApiService::getCadenceHistory(QString workspaceId, QString cadenceId)
{
    const Request request{.path = cadencePath(workspaceId, cadenceId, u"/history"_s)};
    const auto answer = co_await backend_request::send(request);
    // The order matters: an error answer is never decoded, and list() is reached only for an
    // array. A 200 whose body is an object gives an empty list.
    if (answer.status != 200 || !answer.json().isArray())
        co_return QList<QJsonObject>();
    co_return answer.list();
}

// --- posting times and the content planner --------------------------------------------------

QCoro::Task<QJsonObject> ApiService::getBestPostingTimes(QString workspaceId)
{
    const Request request{.path = backend_request::path(u"/analytics/workspace/%1/best-times"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return notEnoughTimes();
    // Only a 200 with an object body is passed on, and it goes out unchanged, so has_enough_data
    // is then whatever the backend sent.
    const QJsonValue value = answer.json();
    if (!value.isObject())
        co_return notEnoughTimes();
    co_return value.toObject();
}

QCoro::Task<QJsonObject> ApiService::generateContentPlanDrafts(int days, bool generateImages,
                                                               QList<QJsonObject> platforms,
                                                               QString workspaceId)
{
    QJsonArray platformList;
    // as_const keeps the loop on const iterators, so a list that shares its data is not copied
    // just to be read.
    for (const QJsonObject &platform : std::as_const(platforms))
        platformList.append(platform);
    const QJsonObject body{{u"workspace_id"_s, workspaceId},
                           {u"days"_s, days},
                           {u"platforms"_s, platformList},
                           {u"generate_images"_s, generateImages}};
    // The timeout is copied into the request here, so setPlanningTimeoutsForTesting has to run
    // before this call.
    const Request request{.method = "POST", .path = u"/content-plan/generate-drafts"_s, .body = body,
                          .timeout = g_plannerTimeout};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200) {
        // Starts from a text that holds the status, such as "Content plan draft generation failed
        // (503).", and replaces it only when the body has a string detail. QJsonDocument::fromJson
        // is used because it doesn't throw, so an HTML error page keeps the text with its number.
        QString message = u"Content plan draft generation failed (%1)."_s.arg(answer.status);
        const QJsonDocument document = QJsonDocument::fromJson(answer.body);
        if (document.isObject()) {
            const QJsonValue detail = document.object().value(u"detail"_s);
            if (detail.isString())
                message = detail.toString();
        }
        throw AppError(message);
    }
    co_return objectOrEmpty(answer);
}

// --- analytics -----------------------------------------------------------------------------

QCoro::Task<QJsonObject> ApiService::getPostAnalytics(QString workspaceId)
{
    const Request request{.path = backend_request::path(u"/analytics/workspace/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    // The failed status is answered with an empty object and no message, as in getContentVelocity
    // and getLatestPostMortem.
    if (answer.status != 200)
        co_return QJsonObject();
    co_return objectOrEmpty(answer);
}

QCoro::Task<QJsonObject> ApiService::syncLinkedInAnalytics(QString workspaceId)
{
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/analytics/sync-linkedin/%1"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    // Decoded before the status is looked at, since both outcomes need the value. A body that is
    // not JSON therefore raises its decoding error, whatever the status.
    const QJsonValue decoded = answer.json();
    if (answer.status != 200)
        throw AppError(detailOrFixed(decoded, u"Sync failed."_s));
    co_return decoded.isObject() ? decoded.toObject() : QJsonObject();
}

QCoro::Task<QJsonObject> ApiService::getContentVelocity()
{
    const Request request{.path = u"/analytics/velocity"_s};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return QJsonObject();
    co_return objectOrEmpty(answer);
}

QCoro::Task<QString> ApiService::exportAnalyticsCSV(QString workspaceId)
{
    const Request request{.path = backend_request::path(u"/workspaces/%1/analytics/export-csv"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    requireOk(answer, u"Failed to export analytics CSV."_s);
    // The body is CSV, so it is returned as text and never passed through the JSON helpers.
    co_return answer.text();
}

// --- post-mortems and learned rules --------------------------------------------------------

QCoro::Task<QJsonObject> ApiService::runPostMortem(QString workspaceId)
{
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/workspaces/%1/post-mortem/run"_s, workspaceId),
                          .timeout = g_postMortemTimeout};
    const auto answer = co_await backend_request::send(request);
    // The body is decoded inside the argument, so for a failure without JSON the decoding error is
    // raised in place of this AppError.
    if (answer.status != 200)
        throw AppError(detailOrFixed(answer.json(), u"Post-mortem failed"_s));
    co_return objectOrEmpty(answer);
}

QCoro::Task<QJsonObject> ApiService::getLatestPostMortem(QString workspaceId)
{
    const Request request{.path = backend_request::path(u"/workspaces/%1/post-mortem/latest"_s, workspaceId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        co_return QJsonObject();
    co_return objectOrEmpty(answer);
}

// Rule id comes before workspace id here and in deleteLearnedRule, the reverse of their order in
// the path. Both are QString, so a swapped call compiles and addresses the wrong resource.
QCoro::Task<QJsonObject> ApiService::updateLearnedRule(bool active, QString ruleId, QString workspaceId)
{
    const QJsonObject body{{u"is_active"_s, active}};
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/workspaces/%1/learned-rules/%2"_s, workspaceId, ruleId),
                          .body = body};
    const auto answer = co_await backend_request::send(request);
    // The text is fixed and the answer's body is not read, so a detail from the backend does not
    // reach the user. Deleting a rule works the same way.
    if (answer.status != 200)
        throw AppError(u"Failed to update learned rule."_s);
    co_return objectOrEmpty(answer);
}

QCoro::Task<> ApiService::deleteLearnedRule(QString ruleId, QString workspaceId)
{
    const Request request{.method = "DELETE",
                          .path = backend_request::path(u"/workspaces/%1/learned-rules/%2"_s, workspaceId, ruleId)};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Failed to delete learned rule."_s);
}
