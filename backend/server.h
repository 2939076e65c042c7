#pragma once

#include "build_settings.h"

#include <QObject>
#include <QString>

#include <memory>

namespace backend {

class Clock;
class DataFolderLock;
class Database;
class HttpServer;
class IdentityService;
class Router;
class SecretBox;
class WebSocketHub;
class WorkerPool;
class WriterThread;
struct ServerContext;
namespace jobs { class HeldRecords; class JobEngine; }

// The local backend: HTTP routes, WebSocket upgrades, SQLite storage and the identity
// service, listening on 127.0.0.1 only.
class Server final : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 port = 0;  // 0 picks a free port
        QString dataDir;   // SQLite file, uploads, signing secret; empty: the default folder
        bool inMemory = false;  // nothing written to disk
        QString apiKey = QString::fromLatin1(build_settings::identityApiKey);
        QString projectId = QString::fromLatin1(build_settings::identityProjectId);
    };

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Takes the data folder (a second backend on it is refused), opens the storage, removes
    // uploads no record names, registers every route and listens. Once per Server.
    bool start(const Options &options, QString *error = nullptr);
    bool isRunning() const;
    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:PORT"
    const Options &options() const { return _options; }
    QString dataDir() const;     // empty in memory mode
    QString uploadsDir() const;

    // Available from construction: tests move the clock and shape the router before start.
    Clock &clock() { return *_clock; }
    const Clock &clock() const { return *_clock; }
    Router &router() { return *_router; }
    WebSocketHub &webSockets() { return *_webSockets; }
    WorkerPool &workers() { return *_workers; }
    // Available after a successful start.
    IdentityService &identity();
    Database &database();
    ServerContext &context();

    // The default data folder of an application named "vantrel_backend".
    static QString defaultDataDir();
    // The port the studio's build expects its backend on, so that both started by hand meet.
    static quint16 defaultPort();

private:
    bool prepareFolders(QString *error);

    Options _options;
    std::unique_ptr<Clock> _clock;
    std::unique_ptr<Router> _router;
    WebSocketHub *_webSockets = nullptr;  // owned as a child
    std::unique_ptr<WorkerPool> _workers;
    std::unique_ptr<DataFolderLock> _lock;
    std::unique_ptr<Database> _database;
    std::unique_ptr<WriterThread> _writer;
    std::unique_ptr<SecretBox> _secrets;
    IdentityService *_identity = nullptr;  // owned as a child
    HttpServer *_http = nullptr;           // owned as a child
    std::unique_ptr<jobs::JobEngine> _jobs;
    std::unique_ptr<jobs::HeldRecords> _held;
    std::unique_ptr<ServerContext> _context;
    struct Folders;
    std::unique_ptr<Folders> _folders;
    quint16 _port = 0;
};

} // namespace backend
