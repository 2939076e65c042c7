#include "build_settings.h"
#include "log.h"
#include "rag/pdf_reader.h"
#include "runtime_folder.h"
#include "server.h"
#include "store/data_folder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Chat replies arrive at a pace a reader follows, so Stop has something to stop: three words a
// frame, about seventy words a second. The environment may name another pace.
constexpr const char *kChatStreamPaceMs = "40";

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so the database closes cleanly.
void quitOnSignals(QCoreApplication &application)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte;
        [[maybe_unused]] auto got = ::read(signalPipe[0], &byte, 1);
        application.quit();
    });
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);
}

// A GUI application asks for the session's runtime folder as it starts; a server started
// outside a desktop session has none, and Qt's warning would be the first line of its log.
void ensureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // When the folder is refused, Qt makes its own and says so.
    if (const auto folder = backend::privateRuntimeFolder(QDir::tempPath()); !folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

} // namespace

int main(int argc, char *argv[])
{
    // The child that reads one PDF for the server (readPdfApart).
    if (backend::rag::isPdfReaderCall(argc, argv))
        return backend::rag::runPdfReader(argc, argv);
    if (!qEnvironmentVariableIsSet("VANTREL_CHAT_STREAM_PACE_MS"))
        qputenv("VANTREL_CHAT_STREAM_PACE_MS", kChatStreamPaceMs);
    // Qt's HTML import, which turns fetched pages into text, needs a GUI application; the
    // minimal platform gives one without a display, whatever the studio beside it uses; with
    // the machine's fonts, for the words painted on slides.
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    ensureRuntimeFolder();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"vantrel_backend"_s);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build_settings::appVersion));
    backend::installLogFormat();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The local Vantrel AI backend and identity service, on 127.0.0.1 only."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(u"port"_s, u"Port to listen on; 0 picks a free one."_s,
                                  u"N"_s, QString::number(backend::Server::defaultPort()));
    const QCommandLineOption data(u"data"_s,
                                  u"Folder for the database, uploads and signing secret."_s,
                                  u"DIR"_s);
    const QCommandLineOption memory(u"memory"_s, u"Keep everything in memory; write nothing."_s);
    const QCommandLineOption backup(u"backup"_s,
                                    u"Write a consistent copy of the data folder with its uploads "
                                    "into the ZIP file FILE and exit; the backend may be running. The copy holds "
                                    "the folder's keys (secrets.key, signing-secret): keep it as private as the folder."_s,
                                    u"FILE"_s);
    parser.addOptions({port, data, memory, backup});
    parser.process(application);

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535) {
        std::fprintf(stderr, "vantrel_backend: --port takes a number from 0 to 65535\n");
        return 2;
    }
    if (parser.isSet(memory) && parser.isSet(data)) {
        std::fprintf(stderr, "vantrel_backend: --memory and --data exclude each other\n");
        return 2;
    }
    const auto dataDir = parser.isSet(data) ? parser.value(data) : backend::Server::defaultDataDir();
    if (parser.isSet(backup)) {
        if (parser.isSet(memory)) {
            std::fprintf(stderr, "vantrel_backend: there is nothing to back up with --memory\n");
            return 2;
        }
        QString error;
        if (!backend::writeBackup(dataDir, parser.value(backup), &error)) {
            std::fprintf(stderr, "vantrel_backend: %s\n", qPrintable(error));
            return 1;
        }
        std::fprintf(stdout, "vantrel_backend: %s backed up to %s\n", qPrintable(dataDir),
                     qPrintable(parser.value(backup)));
        return 0;
    }

    backend::Server::Options options;
    options.port = quint16(portNumber);
    options.inMemory = parser.isSet(memory);
    options.dataDir = dataDir;

    backend::Server server;
    QString error;
    if (!server.start(options, &error)) {
        std::fprintf(stderr, "vantrel_backend: %s\n", qPrintable(error));
        return 1;
    }
    // scripts/run reads this first line to find the server.
    std::fprintf(stdout, "vantrel_backend listening on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    qCInfo(lcBackend).noquote() << (options.inMemory ? u"storage in memory"_s
                                                     : QString(u"data in "_s + server.dataDir()));

    quitOnSignals(application);
    return application.exec();
}
