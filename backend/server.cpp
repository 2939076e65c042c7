#include "server.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "http/web_socket_hub.h"
#include "http/worker_pool.h"
#include "identity/identity_error.h"
#include "identity/identity_service.h"
#include "identity/jwt.h"
#include "jobs/held_records.h"
#include "jobs/job_engine.h"
#include "routes/routes.h"
#include "log.h"
#include "server_context.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/signing_secret.h"
#include "store/stored_secrets.h"
#include "store/writer_thread.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace backend {

namespace {

QAtomicInteger<quint64> serverCount;

constexpr std::chrono::seconds checkpointInterval{1};

// What a route's caller reads when its token is refused.
QString refusalText(const QString &message)
{
    if (message == u"TOKEN_EXPIRED"_s)
        return u"Authentication token has expired"_s;
    if (message == u"USER_NOT_FOUND"_s)
        return u"User not found"_s;
    if (message == u"USER_DISABLED"_s)
        return u"User account is disabled"_s;
    return u"Invalid authentication token"_s;
}

bool makeOwnerOnlyFolder(const QString &path)
{
    if (!QDir(path).exists() && !QDir().mkpath(path))
        return false;
    // A folder made earlier, or by hand, may have wider rights.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

struct Server::Folders {
    QString data;
    QString uploads;
    std::unique_ptr<QTemporaryDir> scratch;  // memory mode
};

Server::Server(QObject *parent)
    : QObject(parent),
      _clock(std::make_unique<Clock>()),
      _router(std::make_unique<Router>()),
      _webSockets(new WebSocketHub(this)),
      // A quarter of the cores for password hashes: with more at once, GET /health waited
      // up to a second behind them.
      _workers(std::make_unique<WorkerPool>(QThread::idealThreadCount(), std::max(2, QThread::idealThreadCount() / 4)))
{
}

Server::~Server()
{
    // The listener goes first so no request reaches half-destroyed parts.
    delete _http;
    _http = nullptr;
    // Then the long writes, whose steps use what the pool's objects hold, and the heavy part of
    // requests, whose answers would go to connections that are gone.
    _writer.reset();
    _workers.reset();
    // Then the jobs, whose work may still write into the uploads folder, and what incognito
    // work left in memory.
    _jobs.reset();
    _held.reset();
    delete _identity;
    _identity = nullptr;
}

quint16 Server::defaultPort()
{
    constexpr int fallback = 8710;
    const QUrl studioDefault(QString::fromLatin1(build_settings::apiBaseUrl));
    return quint16(studioDefault.port(fallback));
}

QString Server::defaultDataDir()
{
    const auto base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(u"vantrel_backend"_s);
}

bool Server::prepareFolders(QString *error)
{
    _folders = std::make_unique<Folders>();
    if (_options.inMemory) {
        _folders->scratch = std::make_unique<QTemporaryDir>();
        if (!_folders->scratch->isValid()) {
            if (error)
                *error = u"cannot create a temporary folder for uploads"_s;
            return false;
        }
        _folders->uploads = _folders->scratch->path();
        return true;
    }
#ifdef Q_OS_UNIX
    // Everything the server writes (the database and its journal, uploads, renders) holds
    // users' data: it is created for the owner alone.
    ::umask(S_IRWXG | S_IRWXO);
#endif
    _folders->data = _options.dataDir.isEmpty() ? defaultDataDir() : _options.dataDir;
    _folders->data = QDir(_folders->data).absolutePath();
    _folders->uploads = QDir(_folders->data).filePath(QLatin1StringView(data_folder::uploadsFolderName));
    if (!makeOwnerOnlyFolder(_folders->data) || !makeOwnerOnlyFolder(_folders->uploads)) {
        if (error)
            *error = u"cannot create the data folder "_s + _folders->data;
        return false;
    }
    _lock = std::make_unique<DataFolderLock>();
    return _lock->take(_folders->data, error);
}

bool Server::start(const Options &options, QString *error)
{
    if (_http) {
        if (error)
            *error = u"the server is already running"_s;
        return false;
    }
    _options = options;
    if (!prepareFolders(error))
        return false;

    _database = std::make_unique<Database>(u"vantrel_backend_"_s
                                           + QString::number(serverCount.fetchAndAddRelaxed(1)));
    const auto dbPath = _options.inMemory
                            ? u":memory:"_s
                            : QDir(_folders->data).filePath(QLatin1StringView(data_folder::databaseFileName));
    if (!_database->open(dbPath, error))
        return false;
    _writer = WriterThread::forDatabase(*_database);
    if (!_options.inMemory) {
        // Nothing runs yet that could be writing a file its record does not name yet.
        try {
            if (const int removed = removeOrphanUploads(*_database, _folders->uploads))
                qCInfo(lcBackend).noquote() << "removed" << removed << "uploads that no record names";
        } catch (const DatabaseError &failure) {
            qCWarning(lcBackend).noquote() << "uploads were not looked through:" << failure.what();
        }
    }

    const auto secret = loadOrCreateSigningSecret(_folders->data, error);
    if (secret.isEmpty())
        return false;

    auto secrets = SecretBox::loadOrCreate(_folders->data, error);
    if (!secrets)
        return false;
    _secrets = std::make_unique<SecretBox>(std::move(*secrets));
    try {
        // What earlier versions kept in the clear, and the links sealed with the older keystream.
        sealStoredSecrets(*_database, *_secrets, jwt::deriveKey(secret, "share-link-seal"));
    } catch (const std::exception &failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
        return false;
    }

    _identity = new IdentityService(*_database, *_clock, secret, _options.projectId,
                                    [this] { return baseUrl(); }, this);
    if (!_options.inMemory)
        _identity->setMailFolder(QDir(_folders->data).filePath(u"mail"_s));
    const auto verifier = [this](const QString &token) {
        try {
            return _identity->verifyIdToken(token);
        } catch (const IdentityError &refused) {
            throw HttpError::unauthorized(refusalText(refused.message()));
        }
    };
    _router->setTokenVerifier(verifier);
    _router->setBodyWorkers(_workers.get());
    _webSockets->setTokenVerifier(verifier);

    auto *http = new HttpServer(*_router, *_webSockets, this);
    _port = http->listen(QHostAddress::LocalHost, _options.port);
    if (_port == 0) {
        delete http;
        if (error)
            *error = u"cannot listen on 127.0.0.1:"_s + QString::number(_options.port);
        return false;
    }
    _http = http;

    _jobs = std::make_unique<jobs::JobEngine>();
    _held = std::make_unique<jobs::HeldRecords>(*_clock, baseUrl(), _folders->uploads);
    _context.reset(new ServerContext{*_database, *_clock, *_identity, *_router, *_webSockets, *_jobs, *_held,
                                     *_workers, baseUrl(), _folders->data, _folders->uploads,
                                     _options.apiKey, *_secrets, _writer.get()});
    registerRoutes(*_router, *_context);
    _jobs->run(*_context);
    if (!_options.inMemory) {
        // The journal goes into the database file on the pool, a while after it was written.
        auto *checkpoints = new QTimer(this);
        checkpoints->setInterval(checkpointInterval);
        // Once the writes pause, the journal is copied again and cut back, once a pause.
        connect(checkpoints, &QTimer::timeout, this, [this, copied = quint64(0), paused = true]() mutable {
            const auto written = _database->writeGeneration();
            if (written == copied && std::exchange(paused, true))
                return;
            const bool writesPaused = written == copied;
            copied = written;
            paused = writesPaused;
            _workers->run(_database->checkpointApart(writesPaused), [](std::exception_ptr) {});
        });
        checkpoints->start();
    }
    return true;
}

bool Server::isRunning() const { return _http != nullptr; }

quint16 Server::port() const { return _port; }

QString Server::baseUrl() const { return u"http://127.0.0.1:"_s + QString::number(_port); }

QString Server::dataDir() const { return _folders ? _folders->data : QString(); }

QString Server::uploadsDir() const { return _folders ? _folders->uploads : QString(); }

IdentityService &Server::identity()
{
    if (!_identity)
        throw std::logic_error("the server has not started");
    return *_identity;
}

Database &Server::database()
{
    if (!_database || !_database->isOpen())
        throw std::logic_error("the server has not started");
    return *_database;
}

ServerContext &Server::context()
{
    if (!_context)
        throw std::logic_error("the server has not started");
    return *_context;
}

} // namespace backend
