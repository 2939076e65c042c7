/*
 * Reads the files of a folder into a map before the server listens, then answers requests from
 * memory by looking up the name in the path. The route's lambda holds the map by reference, which
 * works because the function stays in the event loop while requests arrive. An unknown name gets a
 * 404.
 */
#include "trivial_server.h"

#include "http/http_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace bench {

int runTrivialServer(const QString &folder)
{
    QHash<QString, QByteArray> bodies;
    const QDir dir(folder);
    for (const auto &name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bodies.insert(name, file.readAll());
    }
    QHttpServer server;
    server.route(u"/<arg>"_s, [&bodies](const QString &name) {
        const auto found = bodies.constFind(name);
        if (found == bodies.constEnd())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("application/json"), *found);
    });
    // Same socket setup as the backend, so the floor pays no Nagle delay either.
    const auto port = backend::listenWithoutDelay(server, QHostAddress::LocalHost, 0);
    if (port == 0) {
        std::fprintf(stderr, "backend_bench: the trivial server cannot listen\n");
        return 1;
    }
    std::fprintf(stdout, "listening on %u\n", unsigned(port));
    // Output to a pipe is buffered, and exec() would keep the line there while a parent waits for
    // the port.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace bench
