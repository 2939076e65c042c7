#pragma once

#include <QString>

namespace backend {

class Clock;
class Database;
class IdentityService;
class Router;
class SecretBox;
class WebSocketHub;
class WorkerPool;
class WriterThread;
namespace jobs { class HeldRecords; class JobEngine; }

// What route families reach: one per Server, handed to every registerXxxRoutes function.
struct ServerContext {
    Database &database;
    Clock &clock;
    IdentityService &identity;
    Router &router;
    WebSocketHub &webSockets;
    jobs::JobEngine &jobs;
    jobs::HeldRecords &held;  // incognito records, in memory only
    WorkerPool &workers;  // the heavy part of requests
    QString baseUrl;     // "http://127.0.0.1:PORT"
    QString dataDir;     // empty in memory mode
    QString uploadsDir;  // a throw-away folder in memory mode
    QString apiKey;      // the identity API key
    const SecretBox &secrets;  // seals the credentials and link tokens that the store keeps
    WriterThread *writer;      // long writes in small steps; none in memory mode
};

} // namespace backend
