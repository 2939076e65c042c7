// Measures how long GET /health waits while other clients give the local backend heavy work:
// four clients signing in, a PDF that inflates to gigabytes, a 400,000-row CSV import, a chat
// message of a read-only member over 48 MB of documents, 24 sign-ups at once and a list of
// 100,000 posts. Prints the p50 and p99 of /health beside each, and what the heavy request got.
#include "child_process.h"
#include "load_client.h"

#include "build_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double targetP99Ms = 50;
constexpr int documentCount = 6;
constexpr qsizetype documentBytes = 8'000'000;  // 48 MB in all, each under the 8 MiB a document takes
constexpr int listPosts = 100'000;
constexpr int importRowsPerFile = 5'000;
constexpr int csvRows = 400'000;
constexpr int signInClients = 4;
constexpr int signUpsAtOnce = 24;
constexpr auto probePause = 5ms;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QByteArray identityPath(const QByteArray &operation)
{
    return "/identitytoolkit.googleapis.com/v1/accounts:" + operation + "?key=" + QByteArray(build_settings::identityApiKey);
}

QByteArray signUp(bench::Connection &connection, const QString &email)
{
    return bench::call(connection, "POST", identityPath("signUp"), {},
                       {{u"email"_s, email}, {u"password"_s, u"stall-password-1"_s}, {u"returnSecureToken"_s, true}})
        .value(u"idToken"_s)
        .toString()
        .toLatin1();
}

QByteArray multipart(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &fileName, const QByteArray &file)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--stall\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    return body + "--stall\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"\r\n\r\n" + file
           + "\r\n--stall--\r\n";
}

bench::Reply sendMultipart(bench::Connection &connection, const QByteArray &path, const QByteArray &token,
                           const QByteArray &body)
{
    return connection.send(bench::requestText(
        "POST", path, {{"Authorization", "Bearer " + token}, {"Content-Type", "multipart/form-data; boundary=stall"}}, body));
}

// A zlib stream of `bytes` zeros, a thousandth of that in size.
QByteArray deflatedZeros(qint64 bytes)
{
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib does not start");
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const auto take = std::min<qint64>(left, zeros.size());
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            stream.avail_in = uInt(take);
            left -= take;
        }
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Three FlateDecode streams of 1 GiB of zeros each: some 3 MB on disk.
QByteArray inflatingPdf()
{
    const auto stream = deflatedZeros(1024LL * 1024 * 1024);
    QByteArray pdf = "%PDF-1.4\n";
    for (int i = 0; i < 3; ++i)
        pdf += "<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream
               + "\nendstream\n";
    return pdf + "%%EOF\n";
}

// Sentences of ordinary words, the same every run.
QString documentText(quint32 seed, qsizetype bytes)
{
    static const QStringList words = {
        u"harbour"_s, u"schedule"_s, u"spring"_s, u"launch"_s, u"customers"_s, u"fabric"_s, u"stitching"_s,
        u"delivery"_s, u"warehouse"_s, u"season"_s, u"campaign"_s, u"audience"_s, u"pricing"_s, u"retail"_s,
        u"partners"_s, u"quality"_s, u"review"_s, u"returns"_s, u"inventory"_s, u"design"_s, u"colour"_s,
        u"collection"_s, u"weekly"_s, u"report"_s, u"margin"_s, u"supplier"_s, u"ferry"_s, u"morning"_s,
        u"evening"_s, u"market"_s, u"city"_s, u"store"_s, u"online"_s, u"order"_s, u"shipping"_s, u"team"_s};
    QRandomGenerator random(seed);
    QString text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        const int length = 8 + int(random.bounded(14));
        for (int i = 0; i < length; ++i) {
            text += words.at(int(random.bounded(quint32(words.size()))));
            text += i + 1 == length ? u". "_s : u" "_s;
        }
    }
    text.truncate(bytes);
    return text;
}

// Rows of posts: long ones read back as some 580 bytes of JSON each, short ones are what a
// 400,000-row file under the 64 MB upload limit holds.
QByteArray postsCsv(int rows, int from, bool longText)
{
    QByteArray csv = "platform,status,title,text\r\n";
    csv.reserve(qsizetype(rows) * (longText ? 330 : 60));
    for (int i = from; i < from + rows; ++i) {
        csv += (i % 3 ? "instagram,draft,Note " : "linkedin,scheduled,Note ") + QByteArray::number(i) + ',';
        csv += longText ? "\"Our spring collection arrives on Monday: lighter fabrics, better stitching and a fit that "
                          "holds up after a hundred washes. A jacket for the ferry at dawn, trousers for the market at "
                          "noon, a shirt for the city at night, made in small runs and shipped in paper. Post "
                        : "Spring note ";
        csv += QByteArray::number(i) + (longText ? " of the series.\"\r\n" : "\r\n");
    }
    return csv;
}

// One request whose answer ends when the server closes the connection (an event stream).
struct Streamed {
    int status = 0;
    qsizetype bytes = 0;
};

Streamed streamedCall(quint16 port, const QByteArray &request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect to the backend");
    for (qsizetype sent = 0; sent < request.size();) {
        const auto wrote = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            throw std::runtime_error("cannot send the request");
        sent += wrote;
    }
    QByteArray answer;
    char buffer[64 * 1024];
    for (;;) {
        const auto got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, got);
    }
    ::close(fd);
    Streamed streamed;
    const auto space = answer.indexOf(' ');
    streamed.status = space > 0 ? answer.mid(space + 1, 3).toInt() : 0;
    streamed.bytes = answer.size();
    return streamed;
}

// GET /health from a connection of its own, again and again, until stopped.
class Prober {
public:
    explicit Prober(quint16 port)
        : _thread([this, port] {
              bench::Connection connection(port);
              const auto request = bench::requestText("GET", "/health");
              while (!_stop) {
                  const auto start = Clock::now();
                  const auto reply = connection.send(request, bench::Connection::Body::Discard);
                  record(reply.status == 200 ? msSince(start) : std::numeric_limits<double>::infinity());
                  std::this_thread::sleep_for(probePause);
              }
          })
    {
    }
    // The latencies seen, sorted.
    std::vector<double> stop()
    {
        _stop = true;
        _thread.join();
        std::sort(_ms.begin(), _ms.end());
        return _ms;
    }

private:
    void record(double ms)
    {
        std::lock_guard lock(_mutex);
        // The probes that would have gone out meanwhile had waited too: without them one long
        // stall would count as a single slow answer.
        const double interval = std::chrono::duration<double, std::milli>(probePause).count();
        _ms.push_back(ms);
        for (double waited = ms - interval; std::isfinite(ms) && waited > 0; waited -= interval)
            _ms.push_back(waited);
    }

    std::atomic_bool _stop = false;
    std::mutex _mutex;
    std::vector<double> _ms;
    std::thread _thread;
};

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto index = std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

struct Heavy {
    QString what;  // what the heavy side got
    double ms = 0;
};

struct Seeded {
    QByteArray owner;
    QByteArray member;
    QString workspace;     // with the documents, shared read-only with the member
    QString conversation;  // the member's
    QString listWorkspace;
    QString importWorkspace;
    QList<QString> signInEmails;
};

// The cases to run, by the names --only takes; all when empty.
struct Selection {
    QStringList names;
    bool wants(const char *name) const { return names.isEmpty() || names.contains(QLatin1StringView(name)); }
};

Seeded seed(quint16 port, const Selection &only)
{
    bench::Connection connection(port);
    Seeded seeded;
    seeded.owner = signUp(connection, u"owner@stall.example"_s);
    const auto workspace = [&](const QString &name) {
        return bench::call(connection, "POST", "/workspaces/create", seeded.owner, {{u"name"_s, name}})
            .value(u"id"_s)
            .toString();
    };
    seeded.workspace = workspace(u"Documents"_s);
    seeded.listWorkspace = workspace(u"Long list"_s);
    seeded.importWorkspace = workspace(u"Import"_s);

    std::fprintf(stdout, "seeding %d documents of %lld bytes...\n", documentCount, qlonglong(documentBytes));
    std::fflush(stdout);
    for (int i = 0; i < documentCount && only.wants("chat"); ++i) {
        bench::call(connection, "POST", "/kb/documents/text", seeded.owner,
                    {{u"workspace_id"_s, seeded.workspace},
                     {u"title"_s, u"Operations handbook %1"_s.arg(i + 1)},
                     {u"text"_s, documentText(quint32(i + 1), documentBytes)}});
    }
    seeded.member = signUp(connection, u"member@stall.example"_s);
    const auto invite = bench::call(connection, "POST", "/workspaces/" + seeded.workspace.toLatin1() + "/share",
                                    seeded.owner, {{u"permission"_s, u"read"_s}})
                            .value(u"token"_s)
                            .toString();
    bench::call(connection, "POST", "/workspaces/shared/" + invite.toLatin1() + "/join", seeded.member, {});
    seeded.conversation = bench::call(connection, "POST", "/chat/conversations", seeded.member,
                                      {{u"workspace_id"_s, seeded.workspace}})
                              .value(u"id"_s)
                              .toString();

    std::fprintf(stdout, "seeding %d posts...\n", listPosts);
    std::fflush(stdout);
    const QByteArray importPath = "/workspaces/" + seeded.listWorkspace.toLatin1() + "/social-posts/import-csv";
    for (int from = 0; from < listPosts && only.wants("list"); from += importRowsPerFile) {
        const auto reply = sendMultipart(connection, importPath, seeded.owner,
                                         multipart({}, "posts.csv", postsCsv(importRowsPerFile, from, true)));
        if (reply.status != 200)
            throw std::runtime_error("seeding posts answered " + std::to_string(reply.status));
    }
    for (int i = 0; i < signInClients; ++i) {
        const auto email = u"signer%1@stall.example"_s.arg(i);
        signUp(connection, email);
        seeded.signInEmails.append(email);
    }
    return seeded;
}

// Runs `heavy` while /health is probed, and prints one line.
bool measure(quint16 port, const char *label, const std::function<Heavy()> &heavy)
{
    Prober prober(port);
    std::this_thread::sleep_for(50ms);
    Heavy result;
    try {
        result = heavy();
    } catch (...) {
        prober.stop();
        throw;
    }
    std::this_thread::sleep_for(50ms);
    const auto health = prober.stop();
    const auto p99 = percentile(health, 0.99);
    const bool met = p99 < targetP99Ms;
    std::fprintf(stdout, "%-40s %-26s %10.0f %8zu %8.1f %8.1f %8.1f  %s\n", label, qPrintable(result.what), result.ms,
                 health.size(), percentile(health, 0.5), p99, health.empty() ? 0.0 : health.back(),
                 met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

// Runs `one` on `clients` connections at once; gives the statuses seen and the longest time.
Heavy atOnce(quint16 port, int clients, const std::function<int(bench::Connection &, int client)> &one)
{
    std::vector<std::thread> threads;
    std::mutex mutex;
    QMap<int, int> statuses;
    double longest = 0;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            bench::Connection connection(port);
            const auto start = Clock::now();
            const int status = one(connection, c);
            const auto ms = msSince(start);
            std::lock_guard lock(mutex);
            ++statuses[status];
            longest = std::max(longest, ms);
        });
    }
    for (auto &thread : threads)
        thread.join();
    QStringList parts;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        parts.append(u"%1 x%2"_s.arg(it.key()).arg(it.value()));
    return {parts.join(u", "_s), longest};
}

int signInStatus(bench::Connection &connection, const QString &email)
{
    const QJsonObject body{{u"email"_s, email}, {u"password"_s, u"stall-password-1"_s}, {u"returnSecureToken"_s, true}};
    return connection
        .send(bench::requestText("POST", identityPath("signInWithPassword"), {{"Content-Type", "application/json"}},
                                 QJsonDocument(body).toJson(QJsonDocument::Compact)),
              bench::Connection::Body::Discard)
        .status;
}

int runBench(const QString &backendPath, const Selection &only)
{
    QTemporaryDir data;
    if (!data.isValid())
        throw std::runtime_error("cannot create a data folder");
    bench::Child backend(backendPath, {u"--data"_s, data.path(), u"--port"_s, u"0"_s}, u":"_s);
    const auto port = backend.port();
    const auto seeded = seed(port, only);
    std::fprintf(stdout, "preparing the PDF...\n");
    std::fflush(stdout);
    const auto pdf = only.wants("pdf") ? inflatingPdf() : QByteArray();

    std::fprintf(stdout,
                 "\nGET /health every %lld ms from one client while the heavy request runs, counting the probes a "
                 "stall held back; target p99 < %.0f ms\n\n",
                 qlonglong(probePause.count()), targetP99Ms);
    std::fprintf(stdout, "%-40s %-26s %10s %8s %8s %8s %8s\n", "while", "heavy answer", "heavy ms", "health",
                 "p50 ms", "p99 ms", "max ms");
    bool allMet = true;
    allMet &= measure(port, "nothing else", [] {
        std::this_thread::sleep_for(2s);
        return Heavy{u"-"_s, 2000};
    });
    if (only.wants("signin"))
        allMet &= measure(port, "4 clients signing in for 5 s", [&] {
        std::atomic_int count = 0;
        const auto start = Clock::now();
        auto result = atOnce(port, signInClients, [&](bench::Connection &connection, int client) {
            int status = 200;
            while (status == 200 && msSince(start) < 5000) {
                status = signInStatus(connection, seeded.signInEmails.at(client));
                ++count;
            }
            return status;
        });
        result.what = u"%1 sign-ins, last %2"_s.arg(count.load()).arg(result.what);
        result.ms = msSince(start) / std::max(1, count.load()) * signInClients;
        return result;
    });
    if (only.wants("pdf"))
        allMet &= measure(port, "3 MB PDF inflating to 3 GiB", [&] {
        bench::Connection connection(port);
        const auto start = Clock::now();
        const auto reply = sendMultipart(connection, "/kb/documents/upload", seeded.owner,
                                         multipart({{"workspace_id", seeded.workspace.toLatin1()}}, "bomb.pdf", pdf));
        return Heavy{QString::number(reply.status), msSince(start)};
    });
    if (only.wants("csv"))
        allMet &= measure(port, "400,000-row CSV import", [&] {
        const auto csv = multipart({}, "posts.csv", postsCsv(csvRows, 0, false));
        bench::Connection connection(port);
        const auto start = Clock::now();
        const auto reply = sendMultipart(connection, "/workspaces/" + seeded.importWorkspace.toLatin1() + "/social-posts/import-csv",
                                         seeded.owner, csv);
        return Heavy{QString::number(reply.status), msSince(start)};
    });
    if (only.wants("chat"))
        allMet &= measure(port, "chat message over 48 MB, read-only member", [&] {
        const QJsonObject body{{u"workspace_id"_s, seeded.workspace},
                               {u"message"_s, u"What does the handbook say about the harbour delivery schedule?"_s}};
        const auto request = bench::requestText(
            "POST", "/chat/conversations/" + seeded.conversation.toLatin1() + "/messages",
            {{"Authorization", "Bearer " + seeded.member}, {"Content-Type", "application/json"}},
            QJsonDocument(body).toJson(QJsonDocument::Compact));
        const auto start = Clock::now();
        const auto answer = streamedCall(port, request);
        return Heavy{u"%1, %2 bytes"_s.arg(answer.status).arg(answer.bytes), msSince(start)};
    });
    if (only.wants("signup"))
        allMet &= measure(port, "24 sign-ups at once", [&] {
        return atOnce(port, signUpsAtOnce, [](bench::Connection &connection, int client) {
            const QJsonObject body{{u"email"_s, u"new%1@stall.example"_s.arg(client)},
                                   {u"password"_s, u"stall-password-1"_s}, {u"returnSecureToken"_s, true}};
            return connection
                .send(bench::requestText("POST", identityPath("signUp"), {{"Content-Type", "application/json"}},
                                         QJsonDocument(body).toJson(QJsonDocument::Compact)),
                      bench::Connection::Body::Discard)
                .status;
        });
    });
    const auto listRequest = bench::requestText("GET", "/social-posts?workspace_id=" + seeded.listWorkspace.toLatin1(),
                                                {{"Authorization", "Bearer " + seeded.owner}});
    for (const auto *label : {"100,000-post list, first read", "100,000-post list, read again"}) {
        if (!only.wants("list"))
            break;
        allMet &= measure(port, label, [&] {
            bench::Connection connection(port);
            const auto start = Clock::now();
            const auto reply = connection.send(listRequest, bench::Connection::Body::Discard);
            return Heavy{u"%1, %2 MB"_s.arg(reply.status).arg(double(reply.length) / 1e6, 0, 'f', 1), msSince(start)};
        });
    }
    return allMet ? 0 : 3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Measures how long GET /health waits while vantrel_backend does heavy work."_s);
    parser.addHelpOption();
    const QCommandLineOption backendOption(u"backend"_s, u"The vantrel_backend program to measure."_s, u"PATH"_s,
                                           QString::fromUtf8(BACKEND_STALL_BACKEND_PATH));
    parser.addOption(backendOption);
    const QCommandLineOption onlyOption(u"only"_s, u"Runs only these cases, comma-separated: signin, pdf, csv, chat, signup, list."_s,
                                        u"NAMES"_s);
    parser.addOption(onlyOption);
    parser.process(application);
    try {
        return runBench(parser.value(backendOption), {parser.value(onlyOption).split(u',', Qt::SkipEmptyParts)});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "backend_stall: %s\n", error.what());
        return 1;
    }
}
