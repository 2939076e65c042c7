#pragma once

// The request of a tool screen that sends its own request (the growth and business tools): the
// signed-in check, the identity token, a JSON or multipart body with the privacy headers the user
// switched on, the screen's own time-out, and the failure as the screen words it: the answer's
// "detail" when it carries one, else the screen's fixed text, and for a failed transport the
// screen's prefix before the error's text.
//
//     const tool_request::FailureTexts texts{
//         .signedOut = u"Please sign in to scan competitor channels."_s,
//         .refused = [](int status) { return u"Scan request failed (%1)"_s.arg(status); },
//         .transportPrefix = u"Network error scanning competitor radar: "_s};
//     tool_request::ToolRequest request{.path = u"/radar/scan"_s, .json = body, .timeout = 40s};
//     const QJsonObject answer = co_await tool_request::send(request, texts);
//
// Build both in named locals: GCC 12 destroys temporaries inside a co_await expression twice.

#include "Services/Backend/backend_request.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SseTextStream;

namespace tool_request {

// How a tool screen words its failures.
struct FailureTexts {
    // Shown, with nothing sent, when nobody is signed in.
    QString signedOut{};
    // A status other than 200 whose answer carries no "detail".
    std::function<QString(int status)> refused{};
    // Put before the error's text when the request never got an answer (or an unreadable one).
    QString transportPrefix{};
    // Statuses whose fixed text is shown even when the answer carries a "detail".
    QList<int> fixedStatuses{};
};

// Why a tool request failed, with the message the screen shows.
class ToolFailure : public AppError {
public:
    enum class Kind { SignedOut, Refused, Transport };
    ToolFailure(Kind kind, int status, const QString &message) : AppError(message), _kind(kind), _status(status) {}
    Kind kind() const { return _kind; }
    // The answer's status for a refusal, else 0.
    int status() const { return _status; }

private:
    Kind _kind;
    int _status;
};

// One request. Designated initialisers must follow this order.
struct ToolRequest {
    QString path{};
    std::optional<QJsonObject> json{};
    std::optional<backend_request::MultipartBody> multipart{};
    // The screen's time-out for the whole request; none waits as long as the transport does.
    std::optional<std::chrono::milliseconds> timeout{};
    QByteArray method = "POST";
    // Aborts the request when this object goes (the screen closes).
    QPointer<QObject> cancelWith{};
};

// Whether somebody is signed in with the identity client.
bool signedIn();

// The request under the common convention, with the bearer token and the privacy headers.
backend_request::Request build(const ToolRequest &request);

// The message of a refusal: the detail, unless the status is one of the fixed ones or there is none.
QString refusalText(int status, const std::optional<QString> &detail, const FailureTexts &texts);
// The message of a failed transport: the prefix and the error's text.
QString transportText(const std::exception_ptr &error, const FailureTexts &texts);

// Sends the request and answers the top-level object of a 200 answer. Raises ToolFailure for
// every failure: signed out (nothing sent), a refusal, a transport failure, the time-out and an
// answer that is no JSON object.
QCoro::Task<QJsonObject> send(const ToolRequest &request, const FailureTexts &texts);
QCoro::Task<QJsonObject> send(ToolRequest &&, const FailureTexts &) = delete;

// Opens a streamed answer on a connection of its own and answers its text, which fails as a
// transport failure when nothing arrives for `quietLimit`. Raises ToolFailure as send() does;
// destroying the stream aborts the request.
QCoro::Task<std::unique_ptr<SseTextStream>> openStream(const ToolRequest &request, const FailureTexts &texts,
                                                       std::chrono::milliseconds quietLimit);
QCoro::Task<std::unique_ptr<SseTextStream>> openStream(ToolRequest &&, const FailureTexts &,
                                                       std::chrono::milliseconds) = delete;

} // namespace tool_request
