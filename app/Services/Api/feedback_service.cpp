/*
 * Sends one feedback entry to the backend as JSON, after making sure that somebody is signed in
 * and that an identity token could be obtained. Each failed step ends in an AppError with its own
 * message.
 */
#include "Services/Api/feedback_service.h"

#include "Services/Backend/backend_request.h"
#include "engine/identity_client.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;
using backend_request::HeaderSet;
using backend_request::Request;

QCoro::Task<> FeedbackService::submitFeedback(QString category, QString message)
{
    auto &identity = engine::facility<engine::IdentityClient>();
    if (!identity.currentUser())
        throw AppError(u"User is not authenticated"_s);
    const auto token = co_await identity.idToken();
    if (token.isEmpty())
        throw AppError(u"Failed to obtain auth token"_s);
    // The token fetched above is handed over with the request, so the one sent is the one just
    // checked for being empty.
    const Request request{.method = "POST",
                          .path = u"/feedback"_s,
                          .body = QJsonObject{{u"category"_s, category}, {u"message"_s, message}},
                          .givenToken = token,
                          .headers = HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200 && answer.status != 201)
        throw AppError(u"Failed to submit feedback: "_s + answer.text());
}
