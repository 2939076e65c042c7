/*
 * Asks the backend for the running job of one tool feature. A failed request, a status other than
 * 200 and an unusable body all come back as an empty optional, so a caller sees either a job
 * object or nothing.
 */
#include "Services/Api/zodezer_ovud_service.h"

#include "Services/Backend/backend_request.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

// The tool screens ask this when they open, to resume a job of theirs that is still running.
QCoro::Task<std::optional<QJsonObject>> ZodezerOvudService::fetchActiveJob(QString feature)
{
    try {
        backend_request::Request request;
        request.path = u"/jobs/active"_s;
        request.query.append({u"feature"_s, feature});
        request.headers = backend_request::HeaderSet::Plain;
        const auto answer = co_await backend_request::send(request);
        // Trimmed first, so that blanks alone, or null followed by a newline, still match the
        // no-job test.
        const QByteArray body = answer.body.trimmed();
        if (answer.status != 200 || body.isEmpty() || body == "null")
            co_return std::nullopt;
        const auto document = QJsonDocument::fromJson(body);
        if (!document.isObject())
            co_return std::nullopt;
        co_return document.object();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
