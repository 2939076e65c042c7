/*
 * Serves prepared answers over plain HTTP on loopback and records every complete request. accept()
 * gives each connection a buffer; readFrom() fills it, cuts out whole requests, picks an answer by
 * method and path, and hands it to respond(). That sends the answer at once, in timed pieces, or
 * not at all, or keeps it until releaseHeld(). Everything runs on the event loop, so the thread
 * must keep processing events for answers to go out.
 */
#include "scripted_server.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    default: return "Status";
    }
}

// The method is upper-cased but the path is taken as it is, so "get" and "/a" make "GET /a". Paths
// of requests arrive here without their query.
QString routeKey(const QByteArray &method, const QString &path)
{
    return QString(QString::fromLatin1(method.toUpper()) + u' ' + path);
}

// A chunked body that starts at `from`: the decoded body and the end of its last chunk, or
// none while it is still incomplete.
std::optional<std::pair<QByteArray, qsizetype>> chunkedBody(const QByteArray &data, qsizetype from)
{
    // For "4\r\nWiki\r\n0\r\n\r\n" from 0, the first chunk's data starts at 3 and the next size
    // line at 9; the body is "Wiki" and the end is 14. The body is decoded anew on each call, so
    // nothing is kept between reads.
    QByteArray body;
    qsizetype at = from;
    while (true) {
        const qsizetype lineEnd = data.indexOf("\r\n", at);
        if (lineEnd < 0)
            return std::nullopt;
        bool ok = false;
        // The size is hexadecimal, and anything after a ";" is an extension to be dropped:
        // "1a;x=y" means 26 bytes.
        const qsizetype size = data.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            throw std::runtime_error("malformed chunk size");
        at = lineEnd + 2;
        if (size == 0) {
            const qsizetype end = data.indexOf("\r\n", at); // no trailers expected
            if (end < 0)
                return std::nullopt;
            return std::pair{body, end + 2};
        }
        // The 2 is the line break that follows the data of each chunk.
        if (data.size() < at + size + 2)
            return std::nullopt;
        body += data.mid(at, size);
        at += size + 2;
    }
}

} // namespace

ScriptedAnswer ScriptedAnswer::json(int status, const QByteArray &body)
{
    return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = body};
}

ScriptedAnswer ScriptedAnswer::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    return {.status = status, .headers = {{"Content-Type", contentType}}, .body = body};
}

ScriptedAnswer ScriptedAnswer::trickle(int status, QList<QByteArray> pieces, std::chrono::milliseconds pause,
                                       const QByteArray &contentType)
{
    return {.status = status, .headers = {{"Content-Type", contentType}}, .pieces = std::move(pieces), .pause = pause};
}

ScriptedAnswer ScriptedAnswer::never()
{
    // The request is still recorded; only the reply is left out, and the connection stays open,
    // which suits tests of timeouts.
    return {.silent = true};
}

ScriptedAnswer ScriptedAnswer::heldBack(ScriptedAnswer answer)
{
    answer.held = true;
    return answer;
}

QList<std::pair<QString, QString>> ReceivedRequest::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    // Decoded only here, while rawQuery stays as sent: "a=b%20c" gives the pair a and "b c".
    // Repeated keys each keep their own entry.
    for (const auto &[key, value] : QUrlQuery(rawQuery).queryItems(QUrl::FullyDecoded))
        items.append({key, value});
    return items;
}

quint16 closedPort()
{
    // Bound but never listening: every connection is refused, and the port stays this process's
    // for its whole life. A port merely freed could go to a server of a test running beside it.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Binding to port 0 lets the system choose, so getsockname() has to tell which port it
        // was. If this throws, the static stays uninitialised and the next call tries again.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("no loopback port could be reserved");
        return quint16(ntohs(address.sin_port));   // the socket stays open on purpose
    }();
    return port;
}

QJsonObject ReceivedRequest::jsonBody() const
{
    // A body that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

ScriptedServer::ScriptedServer()
    : _server(new QTcpServer(this))
{
    if (!_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the scripted server could not listen on loopback");
    connect(_server, &QTcpServer::newConnection, this, &ScriptedServer::accept);
}

ScriptedServer::~ScriptedServer()
{
    // keys() returns a copy, which matters here: abort() emits disconnected, and its handler
    // removes the socket from _buffers during the loop.
    for (QTcpSocket *socket : _buffers.keys())
        socket->abort();
}

QString ScriptedServer::baseUrl() const
{
    return u"http://127.0.0.1:%1"_s.arg(_server->serverPort());
}

void ScriptedServer::answer(const QByteArray &method, const QString &path, ScriptedAnswer answer)
{
    // Replaces whatever was set for the route before, including answers still waiting in turn. A
    // list of one is repeated for every request.
    _answers.insert(routeKey(method, path), {std::move(answer)});
}

void ScriptedServer::answerInTurn(const QByteArray &method, const QString &path, QList<ScriptedAnswer> answers)
{
    _answers.insert(routeKey(method, path), std::move(answers));
}

ScriptedAnswer ScriptedServer::nextAnswer(const QByteArray &method, const QString &path)
{
    auto found = _answers.find(routeKey(method, path));
    if (found == _answers.end() || found->isEmpty())
        return ScriptedAnswer::json(404, R"({"detail":"Not Found"})");
    // The last answer is never used up: with A and B set, the requests get A, B, B and so on. A
    // route with no answers gets a 404.
    return found->size() > 1 ? found->takeFirst() : found->first();
}

void ScriptedServer::accept()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        _buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _buffers.remove(socket);
            // Deleted later rather than at once, because the signal comes from the socket itself.
            socket->deleteLater();
        });
    }
}

void ScriptedServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = _buffers[socket];
    buffer += socket->readAll();
    // One read may bring part of a request or several at once. Each return for an incomplete one
    // leaves its bytes in the buffer for the next readyRead.
    while (true) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }
        ReceivedRequest request;
        request.method = requestLine[0];
        const QByteArray target = requestLine[1];
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
        request.rawQuery = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
        // Values are kept as sent after the blank that follows the colon, so that a test can
        // see trailing blanks ("Bearer " with an empty token).
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are passed over.
            if (colon <= 0)
                continue;
            QByteArray value = line.mid(colon + 1);
            while (value.startsWith(' ') || value.startsWith('\t'))
                value.remove(0, 1);
            // Names are stored in lower case, so look-ups by lower-case name work however the
            // client wrote them.
            request.headers.insert(line.left(colon).trimmed().toLower(), value);
        }

        const qsizetype bodyStart = headEnd + 4;
        qsizetype end = bodyStart;
        if (request.header("transfer-encoding").toLower().contains("chunked")) {
            const auto chunked = chunkedBody(buffer, bodyStart);
            if (!chunked)
                return;
            request.body = chunked->first;
            end = chunked->second;
        } else {
            // An empty or unreadable value converts to 0, and the request then has no body.
            const qsizetype length = request.header("content-length").toLongLong();
            if (buffer.size() < bodyStart + length)
                return;
            request.body = buffer.mid(bodyStart, length);
            end = bodyStart + length;
        }
        // Only the bytes of this request go; what follows is the start of the next one.
        buffer.remove(0, end);

        // The answer is picked before the signal, so a slot that changes the route affects only
        // later requests. The request is recorded before the signal as well, so the slot already
        // finds it in the list.
        const ScriptedAnswer answer = nextAnswer(request.method, request.path);
        _requests.append(request);
        emit requestReceived();
        respond(socket, answer);
    }
}

void ScriptedServer::releaseHeld()
{
    // The list is emptied before anything is sent, so a second call does not send the same answers
    // again. Sockets that have gone in the meantime are skipped.
    const auto held = std::exchange(_held, {});
    for (const auto &[socket, answer] : held) {
        if (socket)
            respond(socket, answer);
    }
}

void ScriptedServer::respond(QTcpSocket *socket, const ScriptedAnswer &answer)
{
    if (answer.silent)
        return;
    if (answer.held) {
        // Kept as it will go out once released.
        _held.append({socket, answer});
        _held.last().second.held = false;
        return;
    }
    // Content-Length covers all the pieces together, 5 for "ab" and "cde", so the client knows
    // from the head how much is still to come.
    const QByteArray body = answer.pieces.isEmpty() ? answer.body : answer.pieces.join();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonOf(answer.status) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";

    if (answer.pieces.isEmpty()) {
        socket->write(head + body);
        // Closes only after the written bytes have gone out.
        socket->disconnectFromHost();
        return;
    }
    socket->write(head);
    // Sends the head ahead of the pieces, so the client can see the status while the body is still
    // pending.
    socket->flush();
    // One piece per pause, driven by the event loop; the connection closes after the last.
    QPointer<QTcpSocket> guarded = socket;
    for (qsizetype i = 0; i < answer.pieces.size(); ++i) {
        const bool last = i == answer.pieces.size() - 1;
        // The delays count from now, not from the previous piece: with a pause of 50 ms, three
        // pieces leave at 50, 100 and 150 ms. With the socket as context, a timer does not fire
        // once the socket is deleted.
        QTimer::singleShot(answer.pause * (i + 1), socket, [guarded, piece = answer.pieces[i], last] {
            if (!guarded)
                return;
            guarded->write(piece);
            guarded->flush();
            if (last)
                guarded->disconnectFromHost();
        });
    }
}

} // namespace testing_support
