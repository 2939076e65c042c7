/*
 * Turns the signals of one HTTP exchange into text that a coroutine can await piece by piece.
 * openSseStream() starts the exchange, watch() ties its signals to a shared Connection, and the
 * opener sleeps until a status or a transport error is recorded there. On 200 the arriving bytes
 * are decoded into a queue that next() empties; with any other status the body is left until the
 * exchange finishes and is then read whole. Each coroutine that waits parks its handle in the
 * Connection's single waiter slot, and wake() resumes it from the event loop.
 */
#include "Services/Backend/sse_stream_client.h"

#include "Utils/app_error.h"
#include "Utils/utf8_chunk_decoder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <deque>

using namespace Qt::StringLiterals;

namespace sse_stream_client::detail {

// One answer on connections of its own, shared by the stream or the error-body
// reader and by whichever coroutine waits on it.
struct Connection {
    // Disconnecting comes first so that abort() cannot call back into the handlers of a connection
    // that is going away.
    ~Connection()
    {
        for (const auto &connection : connections)
            QObject::disconnect(connection);
        if (reply && !reply->isFinished())
            reply->abort();
        // The exchange may be the sender we are called from.
        if (reply)
            reply->deleteLater();
    }

    // Resumes the coroutine that waits for a change, from the event loop so that it never runs
    // inside a signal of the reply.
    void wake()
    {
        // The slot is emptied before the resume is queued, so two wakes in one turn resume the
        // coroutine once; a second resume of the same handle would be undefined behaviour.
        if (auto waiting = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); },
                                      Qt::QueuedConnection);
    }

    // The first end wins: a later call changes neither the outcome nor the error. Pieces already
    // queued stay readable.
    void end(std::optional<QString> failure = std::nullopt)
    {
        if (ended)
            return;
        ended = true;
        error = std::move(failure);
        wake();
    }

    void cancel()
    {
        if (ended)
            return;
        // Ending before the abort fixes the outcome as a plain end; the failure that abort() may
        // signal then finds the stream over and is not recorded.
        end();
        if (reply && !reply->isFinished())
            reply->abort();
    }

    void readText()
    {
        if (ended || !reply)
            return;
        QString text = decoder.decode(reply->readAll());
        if (decoder.hasError()) {
            // Recorded before the abort, so the reader gets this error and not the one the abort
            // causes.
            end(u"The event stream is not valid UTF-8."_s);
            reply->abort();
            return;
        }
        if (!text.isEmpty()) {
            chunks.push_back(std::move(text));
            wake();
        }
    }

    QPointer<engine::HttpExchange> reply;
    QList<QMetaObject::Connection> connections;
    std::coroutine_handle<> waiter;

    int status = 0;                 // 0 until the status line has arrived
    bool replyFinished = false;
    bool streaming = false;         // status 200: the body is read as text
    QByteArray errorBody;           // any other status: the whole body once finished
    QString transportError;         // set when the reply failed without a status

    Utf8ChunkDecoder decoder;
    std::deque<QString> chunks;
    bool ended = false;
    std::optional<QString> error;
};

namespace {

// Suspends until the connection wakes its waiter.
struct Change {
    // It never reports itself ready, so a waiter must test its condition first and again after
    // resuming. The reference stays valid because the waiting coroutine holds a shared pointer to
    // the connection.
    Connection &connection;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { connection.waiter = waiting; }
    void await_resume() const noexcept {}
};

// There is one waiter slot; a second reader would overwrite the first one's handle, and the first
// would never resume.
void requireSingleReader(const Connection &connection)
{
    if (connection.waiter)
        throw AppError(u"The event stream is already being read."_s);
}

// Queued text goes out before the end or the error is looked at. With two pieces queued and then a
// failure, two calls return text and the third throws.
QCoro::Task<std::optional<QString>> nextOf(std::shared_ptr<Connection> connection)
{
    while (true) {
        if (!connection->chunks.empty()) {
            QString chunk = std::move(connection->chunks.front());
            connection->chunks.pop_front();
            co_return chunk;
        }
        if (connection->ended) {
            if (connection->error)
                throw AppError(*connection->error);
            co_return std::nullopt;
        }
        requireSingleReader(*connection);
        Change change{*connection};
        co_await change;
    }
}

QCoro::Task<QString> readWholeBody(std::shared_ptr<Connection> connection)
{
    // Waits for replyFinished, not ended: a non-200 status sets ended as soon as it arrives,
    // before the body is complete.
    while (!connection->replyFinished) {
        requireSingleReader(*connection);
        Change change{*connection};
        co_await change;
    }
    co_return QString::fromUtf8(connection->errorBody);
}

void watch(const std::shared_ptr<Connection> &connection)
{
    engine::HttpExchange *reply = connection->reply;
    // The handlers live as long as the exchange. A strong pointer in them would keep the
    // connection alive, and dropping the stream would no longer abort the answer.
    const std::weak_ptr<Connection> weak = connection;

    connection->connections << QObject::connect(reply, &engine::HttpExchange::metaDataChanged, reply, [weak] {
        const auto self = weak.lock();
        if (!self || self->status != 0)
            return;
        const std::optional<int> status = self->reply->status();
        if (!status)
            return;
        self->status = *status;
        self->streaming = self->status == 200;
        if (!self->streaming)
            self->end(); // the text stream stays empty; the body is kept for the reader
        self->wake();
    });

    connection->connections << QObject::connect(reply, &engine::HttpExchange::readyRead, reply, [weak] {
        const auto self = weak.lock();
        if (self && self->streaming)
            self->readText();
    });

    connection->connections << QObject::connect(reply, &engine::HttpExchange::finished, reply, [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        engine::HttpExchange *reply = self->reply;
        // The exchange can finish before a status was recorded; one that it still offers counts
        // unless the transport failed.
        if (self->status == 0) {
            const std::optional<int> status = reply->status();
            if (status && !reply->transportFailed()) {
                self->status = *status;
                self->streaming = self->status == 200;
            } else {
                self->transportError = reply->errorString();
            }
        }
        if (self->streaming) {
            // Drains the last bytes before the decoder is closed. If the answer stops after two of
            // the three bytes of "€", finish() is what exposes the cut character; a transport
            // failure takes precedence over that error.
            self->readText();
            if (!self->ended) {
                self->decoder.finish();
                if (reply->transportFailed())
                    self->end(reply->errorString());
                else if (self->decoder.hasError())
                    self->end(u"The event stream ended inside a UTF-8 character."_s);
                else
                    self->end();
            }
        } else {
            self->errorBody = reply->readAll();
            self->end();
        }
        // The end() above may already have queued the body reader, but it resumes on a later turn
        // and so finds this flag set.
        self->replyFinished = true;
        self->wake();
    });
}

} // namespace

} // namespace sse_stream_client::detail

using sse_stream_client::detail::Connection;

SseTextStream::SseTextStream(std::shared_ptr<Connection> connection)
    : _connection(std::move(connection))
{
}

SseTextStream::~SseTextStream()
{
    _connection->cancel();
}

QCoro::Task<std::optional<QString>> SseTextStream::next()
{
    return sse_stream_client::detail::nextOf(_connection);
}

void SseTextStream::cancel()
{
    _connection->cancel();
}

bool SseTextStream::atEnd() const
{
    return _connection->ended && _connection->chunks.empty();
}

namespace sse_stream_client {

QCoro::Task<SseOpenResult> openSseStream(QUrl address, backend_request::HeaderList headers, QString body,
                                         QByteArray method, StreamTimeouts timeouts)
{
    backend_request::requireSafeHeaders(headers);
    engine::HttpExchange::Request request{.url = address, .method = method, .headers = headers, .body = body.toUtf8(),
                                          .channel = engine::HttpExchange::Channel::Own};
    // Aborts the answer once no byte has moved for that long, the silence of an open stream too.
    if (timeouts.idle)
        request.transferTimeout = *timeouts.idle;
    auto connection = std::make_shared<Connection>();
    connection->reply = backend_request::start(request);
    detail::watch(connection);
    if (timeouts.connect) {
        const std::weak_ptr<Connection> weak = connection;
        // The exchange is the timer's context, so the timer dies with it; once a status has
        // arrived it does nothing.
        QTimer::singleShot(*timeouts.connect, connection->reply, [weak] {
            const auto self = weak.lock();
            if (self && self->status == 0 && self->reply && !self->reply->isFinished()) {
                self->transportError = u"The event stream did not answer in time."_s;
                self->reply->abort();
                self->wake();
            }
        });
    }

    while (connection->status == 0 && connection->transportError.isEmpty()) {
        detail::Change change{*connection};
        co_await change;
    }
    if (connection->status == 0)
        throw AppError(connection->transportError);

    SseOpenResult result;
    result.status = connection->status;
    if (connection->status == 200) {
        // When this coroutine returns, the stream is the owner of the connection, so destroying it
        // ends the exchange.
        result.stream.reset(new SseTextStream(connection));
    } else {
        // The reader keeps the answer alive; the stream the caller gets is empty and ended.
        auto empty = std::make_shared<Connection>();
        empty->ended = true;
        result.stream.reset(new SseTextStream(empty));
        // The connection is passed by value into the reading coroutine, so a read under way
        // survives the loss of this function object. Dropping it unread releases the connection
        // and aborts the answer.
        result.readErrorBody = [connection] { return detail::readWholeBody(connection); };
    }
    co_return result;
}

} // namespace sse_stream_client
