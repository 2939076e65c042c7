/*
 * Answers a request in two stages: the pictures are stored aside while the request handler
 * returns, then a callback builds the JSON from their links and writes it to the saved connection.
 * Once the connection is taken, a failure has to become a response here.
 */
#include "routes/painted_answer.h"

#include "http/http_error.h"
#include "http/http_server.h"
#include "http/request_context.h"
#include "jobs/job_engine.h"
#include "log.h"
#include "server_context.h"

#include <QJsonArray>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

Response answerWhenPainted(ServerContext &context, RequestContext &request, Draft draft)
{
    auto responder = std::make_shared<Responder>(request.takeResponder());
    // Copies of the folder and base URL go along, so the work doesn't read the shared context
    // while it runs aside.
    context.jobs.runAside(
        [uploadsDir = context.uploadsDir, baseUrl = context.baseUrl, pictures = std::move(draft.pictures)] {
            return QJsonValue(QJsonArray::fromStringList(picture::storeAll(uploadsDir, baseUrl, pictures)));
        },
        [responder, finish = std::move(draft.finish)](const QJsonValue &links, std::exception_ptr failure) {
            const auto answer = [&] {
                try {
                    // Rethrown here so a failed painting and a throwing `finish` meet the same
                    // handlers.
                    if (failure)
                        std::rethrow_exception(failure);
                    QStringList list;
                    for (const auto &link : links.toArray())
                        list.append(link.toString());
                    return Response::json(finish(list));
                } catch (const HttpError &refusal) {
                    return Response::json(refusal.body(), refusal.status());
                } catch (const std::exception &error) {
                    qCWarning(lcBackend) << "an answer with pictures failed:" << error.what();
                    return Response::error(500, u"Internal Server Error"_s);
                }
            }();
            writeResponse(*responder, answer);
        });
    return Response::takenOver();
}

} // namespace backend
