#pragma once

#include "Services/Backend/backend_request.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QUrl;

namespace sse_stream_client::detail {
struct Connection;
}

// The text of an event stream in the UTF-8 pieces in which it arrives. It has one reader;
// destroying it, or cancel(), ends the answer at once.
class SseTextStream final {
public:
    // Made by openSseStream; the connection type is private to it.
    explicit SseTextStream(std::shared_ptr<sse_stream_client::detail::Connection> connection);
    ~SseTextStream();
    SseTextStream(const SseTextStream &) = delete;
    SseTextStream &operator=(const SseTextStream &) = delete;

    // The next piece of text; none once the stream has ended (also after cancel()). Raises
    // AppError when the answer failed midway or its bytes are not UTF-8.
    QCoro::Task<std::optional<QString>> next();
    // Stops the answer; a waiting next() gets none.
    void cancel();
    // No text waiting and the answer over.
    bool atEnd() const;

private:
    std::shared_ptr<sse_stream_client::detail::Connection> _connection;
};

// What opening an event stream gives: the status; on 200 the text stream; otherwise an
// ended stream and a reader of the whole answer body as text.
struct SseOpenResult {
    int status = 0;
    std::unique_ptr<SseTextStream> stream{};
    std::function<QCoro::Task<QString>()> readErrorBody{};
};

namespace sse_stream_client {

// Bounds on an event stream: how long the status may take, and how long the stream may stay
// silent once it is open. Either gone by fails the stream as a transport failure does.
struct StreamTimeouts {
    std::optional<std::chrono::milliseconds> connect{};
    std::optional<std::chrono::milliseconds> idle{};
};

// Opens an event stream on a connection of its own, with no time-out unless one is given. An empty body sends no
// body, whatever the method. A non-200 status raises nothing; a transport failure before the
// status arrives raises AppError.
QCoro::Task<SseOpenResult> openSseStream(QUrl address, backend_request::HeaderList headers,
                                         QString body = {}, QByteArray method = "POST", StreamTimeouts timeouts = StreamTimeouts());

} // namespace sse_stream_client

namespace sse_stream_client_io {
using sse_stream_client::openSseStream;
}
