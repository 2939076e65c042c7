#include "server.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "http/web_socket_hub.h"
#include "identity/identity_error.h"
#include "identity/identity_service.h"
#include "routes/routes.h"
#include "server_context.h"
#include "store/database.h"
#include "store/signing_secret.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

QAtomicInteger<quint64> serverCount;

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
    if (QDir(path).exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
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
      _webSockets(new WebSocketHub(this))
{
}

Server::~Server()
{
    // The listener goes first so no request reaches half-destroyed parts.
    delete _http;
    _http = nullptr;
    delete _identity;
    _identity = nullptr;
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
    _folders->data = _options.dataDir.isEmpty() ? defaultDataDir() : _options.dataDir;
    _folders->data = QDir(_folders->data).absolutePath();
    _folders->uploads = QDir(_folders->data).filePath(u"uploads"_s);
    if (!makeOwnerOnlyFolder(_folders->data) || !makeOwnerOnlyFolder(_folders->uploads)) {
        if (error)
            *error = u"cannot create the data folder "_s + _folders->data;
        return false;
    }
    return true;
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
                            : QDir(_folders->data).filePath(u"vantrel_backend.sqlite"_s);
    if (!_database->open(dbPath, error))
        return false;

    const auto secret = loadOrCreateSigningSecret(_folders->data, error);
    if (secret.isEmpty())
        return false;

    _identity = new IdentityService(*_database, *_clock, secret, _options.projectId,
                                    [this] { return baseUrl(); }, this);
    const auto verifier = [this](const QString &token) {
        try {
            return _identity->verifyIdToken(token);
        } catch (const IdentityError &refused) {
            throw HttpError::unauthorized(refusalText(refused.message()));
        }
    };
    _router->setTokenVerifier(verifier);
    _webSockets->setTokenVerifier(verifier);

    auto *http = new HttpServer(*_router, *_webSockets, this);
    _port = listenWithoutDelay(*http, QHostAddress::LocalHost, _options.port);
    if (_port == 0) {
        delete http;
        if (error)
            *error = u"cannot listen on 127.0.0.1:"_s + QString::number(_options.port);
        return false;
    }
    _http = http;

    _context.reset(new ServerContext{*_database, *_clock, *_identity, *_router, *_webSockets,
                                     baseUrl(), _folders->data, _folders->uploads,
                                     _options.apiKey});
    registerRoutes(*_router, *_context);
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
