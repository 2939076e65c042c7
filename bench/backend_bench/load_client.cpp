/*
 * A small blocking HTTP client over loopback sockets, used both to fill a server with data and to
 * load it. A request is built as one block of bytes, written whole, and its answer is read to the
 * end before the next may go out on that connection. Bytes that arrive past an answer stay in the
 * connection's buffer and start the next one. Body ends are found by Content-Length alone. The
 * load run gives each thread a connection of its own, so a connection needs no lock.
 */
#include "load_client.h"

#include <QJsonDocument>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bench {

namespace {

// The step by which the buffer grows while a head is read, the size of the scratch space and the
// cap on one body read; the last two must agree.
constexpr qsizetype readChunk = 256 * 1024;

// Header names match in any case, and trimming takes off the carriage return left by the split.
// The status line has no colon in "HTTP/1.1 200 OK" and is passed over. Without the header the
// result is 0, which send() takes as an empty body.
qsizetype contentLengthOf(const QByteArray &head)
{
    for (const auto &line : head.split('\n')) {
        const auto colon = line.indexOf(':');
        if (colon > 0 && line.first(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

QByteArray requestText(const QByteArray &method, const QByteArray &path,
                       const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body)
{
    QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &[name, value] : headers)
        text += name + ": " + value + "\r\n";
    // A POST without a body still says "Content-Length: 0", so the server does not have to guess
    // where the request ends.
    if (!body.isEmpty() || method != "GET")
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

Connection::Connection(quint16 port) : _scratch(readChunk, Qt::Uninitialized)
{
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_fd < 0)
        throw std::runtime_error("cannot open a socket");
    // Small requests go out at once instead of waiting for earlier data to be acknowledged, which
    // would show up in the measured times.
    const int on = 1;
    ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The destructor does not run when a constructor throws, so the socket is closed here.
    if (::connect(_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(_fd);
        throw std::runtime_error("cannot connect to the server");
    }
}

Connection::~Connection()
{
    if (_fd >= 0)
        ::close(_fd);
}

// Gives at least one byte, often fewer than asked for, so callers loop. A signal only restarts the
// read; an orderly close by the peer (0) raises as an error does.
qsizetype Connection::receive(char *into, qsizetype capacity)
{
    ssize_t got;
    do {
        got = ::recv(_fd, into, size_t(capacity), 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        throw std::runtime_error("the server closed the connection");
    return got;
}

Reply Connection::send(const QByteArray &request, Body body)
{
    for (qsizetype sent = 0; sent < request.size();) {
        // The kernel may take only part of the request, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into EPIPE instead of a signal that would end the process.
        const auto wrote = ::send(_fd, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A server that refuses a body it will not read answers and closes before all of it
        // went out: the answer is still there to read.
        if (wrote < 0 && (errno == EPIPE || errno == ECONNRESET))
            break;
        if (wrote <= 0)
            throw std::runtime_error("cannot send the request");
        sent += wrote;
    }
    qsizetype headEnd;
    // The whole buffer is searched after each read, so a blank line split between two reads is
    // still found. The buffer grows by a full chunk and is then cut back to what really came.
    while ((headEnd = _buffer.indexOf("\r\n\r\n")) < 0) {
        const auto before = _buffer.size();
        _buffer.resize(before + readChunk);
        _buffer.resize(before + receive(_buffer.data() + before, readChunk));
    }
    const auto head = _buffer.left(headEnd);
    Reply reply;
    const auto firstSpace = head.indexOf(' ');
    // In "HTTP/1.1 200 OK" the first space is at 8, so the three characters from 9 give 200.
    reply.status = firstSpace > 0 ? head.mid(firstSpace + 1, 3).toInt() : 0;
    reply.length = contentLengthOf(head);
    _buffer.remove(0, headEnd + 4);

    // The body is read straight into its place, or into scratch space when only its size counts.
    const auto buffered = std::min(_buffer.size(), reply.length);
    if (body == Body::Keep) {
        reply.body = _buffer.left(buffered);
        reply.body.resize(reply.length);
    }
    _buffer.remove(0, buffered);
    // Asking for no more than the body still lacks keeps bytes of a later answer out of it. With
    // 600,000 bytes missing, a read asks for at most 262,144; discarded pieces overwrite each
    // other in the scratch space.
    for (qsizetype have = buffered; have < reply.length;) {
        const auto want = std::min(reply.length - have, readChunk);
        char *into = body == Body::Keep ? reply.body.data() + have : _scratch.data();
        have += receive(into, want);
    }
    return reply;
}

QJsonObject call(Connection &connection, const QByteArray &method, const QByteArray &path,
                 const QByteArray &token, const QJsonObject &body)
{
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token});
    const auto reply = connection.send(requestText(method, path, headers, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    if (reply.status != 200)
        throw std::runtime_error(QString(QString::fromLatin1(method + ' ' + path) + QStringLiteral(" answered %1: %2")
                                             .arg(reply.status)
                                             .arg(QString::fromUtf8(reply.body.left(300))))
                                     .toStdString());
    // An answer that is not a JSON object comes back as an empty object, not as an error.
    return QJsonDocument::fromJson(reply.body).object();
}

Load drive(quint16 port, const QByteArray &request, qsizetype expectedBytes, int connections,
           std::chrono::milliseconds duration)
{
    std::atomic<qint64> requests = 0;
    std::atomic<qint64> failures = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> workers;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < connections; ++i) {
        workers.emplace_back([&] {
            try {
                Connection connection(port);
                // The flag is looked at between answers, so a thread finishes the one it is
                // reading before it stops.
                while (!stop.load(std::memory_order_relaxed)) {
                    const auto reply = connection.send(request, Connection::Body::Discard);
                    if (reply.status != 200 || reply.length != expectedBytes)
                        failures.fetch_add(1, std::memory_order_relaxed);
                    requests.fetch_add(1, std::memory_order_relaxed);
                }
            } catch (const std::exception &) {
                // A broken connection counts as one failure and ends its thread; the others go on.
                // The exception must not leave the thread, which would end the process.
                failures.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    std::this_thread::sleep_for(duration);
    stop = true;
    for (auto &worker : workers)
        worker.join();
    Load load;
    load.requests = requests;
    load.failures = failures;
    // Taken after the joins, so answers that finished after the stop are counted together with the
    // time they took.
    load.elapsed = std::chrono::steady_clock::now() - started;
    return load;
}

} // namespace bench
