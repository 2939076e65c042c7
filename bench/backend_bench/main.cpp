// Drives the local backend and a trivial Qt HTTP server serving the same bytes in one
// interleaved run, and prints how the backend compares on the reads the studio makes most.
#include "child_process.h"
#include "load_client.h"
#include "trivial_server.h"

#include "build_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Each seeding connection has a thread of its own; post i is sent by thread i % 4.
constexpr int seedConnections = 4;

// With the defaults one throughput read takes 5 rounds of 1 second on each of two servers, about
// 10 seconds. seed() makes five such reads, so they run for about 50 seconds in all.
struct Settings {
    QString backendPath;
    int connections = 16;
    int rounds = 5;
    std::chrono::milliseconds slice{1000};
};

// The direction of the target: a rate should reach at least so many times the trivial server's, a
// time should stay within so many times.
enum class Goal { None, AtLeast, AtMost };

// One read measured against the trivial server serving its bytes.
struct Scenario {
    QString label;
    QByteArray path;  // on the backend, with the query
    // Serves as the name of the file that holds the body and as the path asked of the trivial
    // server, so scenarios that share it must share the body too.
    QByteArray trivialName;
    bool authenticated = false;
    bool compareTime = false;  // time per answer rather than answers per second
    Goal goal = Goal::None;
    // A ratio between the two servers, not an absolute rate or time; it has no meaning when the
    // goal is None.
    double target = 0;
    QByteArray body;  // what the backend answered while seeding
    QByteArray backendRequest;
    QByteArray trivialRequest;
    QByteArray writeRequest;  // when set, sent before each read, which then builds its answer anew
};

constexpr int rebuiltPosts = 100'000;
// The import sends 100,000 / 5,000 = 20 files, one request each.
constexpr int importRows = 5'000;
// Must stay above 0, because the middle time is looked up by index: 12 reads give index 6, the
// seventh fastest.
constexpr int rebuiltReads = 12;

// Sets what is known before the data exists. seed() adds the body and the two read requests at its
// end, and the write request for the lists that are rebuilt.
Scenario makeScenario(const QString &label, const QByteArray &path, const QByteArray &trivialName,
                  bool authenticated, bool compareTime, Goal goal, double target)
{
    Scenario made;
    made.label = label;
    made.path = path;
    made.trivialName = trivialName;
    made.authenticated = authenticated;
    made.compareTime = compareTime;
    made.goal = goal;
    made.target = target;
    return made;
}

// The path follows Google's Identity Toolkit, with the host name as its first segment, but the
// request goes to the backend on loopback. An answer without an idToken gives an empty token, and
// call() then sends no Authorization header.
QByteArray signUp(bench::Connection &connection)
{
    const QByteArray path = "/identitytoolkit.googleapis.com/v1/accounts:signUp?key="
                      + QByteArray(build_settings::identityApiKey);
    const auto answer = bench::call(connection, "POST", path, {},
                             {{u"email"_s, u"bench@example.com"_s},
                              {u"password"_s, u"bench-password-1"_s},
                              {u"returnSecureToken"_s, true}});
    return answer.value(u"idToken"_s).toString().toLatin1();
}

QString createWorkspace(bench::Connection &connection, const QByteArray &token, const QString &name)
{
    return bench::call(connection, "POST", "/workspaces/create", token,
                {{u"name"_s, name},
                 {u"description"_s, u"Workspace for the %1 campaign."_s.arg(name)},
                 {u"brand_voice"_s, u"Warm, plain and precise."_s}})
        .value(u"id"_s)
        .toString();
}

// Posts of the length and shape the studio writes, from a few connections at once.
void createPosts(quint16 port, const QByteArray &token, const QString &workspace, int count)
{
    std::vector<std::thread> workers;
    std::exception_ptr failure;
    std::mutex failureLock;
    for (int w = 0; w < seedConnections; ++w) {
        // w is copied because the loop changes it while threads start. The rest is captured by
        // reference, which holds because the threads are joined before this function returns.
        workers.emplace_back([&, w] {
            try {
                bench::Connection connection(port);
                // The threads split the numbers without sharing a counter: for 10 posts, thread 0
                // sends 0, 4 and 8, and thread 1 sends 1, 5 and 9.
                for (int i = w; i < count; i += seedConnections) {
                    // Every third post is for linkedin and every fourth is scheduled: of ten, 0,
                    // 3, 6 and 9 are linkedin posts, while 0, 4 and 8 carry a time. Drafts send
                    // null for it.
                    bench::call(connection, "POST", "/social-posts/create", token,
                         {{u"workspace_id"_s, workspace},
                          {u"platform"_s, i % 3 == 0 ? u"linkedin"_s : u"instagram"_s},
                          {u"title"_s, u"Launch note %1"_s.arg(i)},
                          {u"content"_s, u"Our spring collection arrives on Monday: lighter fabrics, "
                                         "better stitching and a fit that holds up after a hundred "
                                         "washes. Post %1 of the series."_s.arg(i)},
                          {u"hashtags"_s, QJsonArray{u"#spring"_s, u"#launch"_s, u"#studio"_s}},
                          {u"status"_s, i % 4 == 0 ? u"scheduled"_s : u"draft"_s},
                          {u"scheduled_at"_s, i % 4 == 0 ? QJsonValue(u"2027-03-01T09:00:00Z"_s)
                                                         : QJsonValue()}});
                }
            } catch (...) {
                // When several threads fail, the last failure stored is the one raised. A failing
                // thread leaves the rest of its posts unsent.
                std::lock_guard lock(failureLock);
                failure = std::current_exception();
            }
        });
    }
    // All threads are joined before anything is raised: destroying one that is still joinable
    // would end the process.
    for (auto &worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// Posts through the CSV import, 5,000 a file: a hundred thousand one by one would take minutes.
void importPosts(bench::Connection &connection, const QByteArray &token, const QString &workspace, int count)
{
    // The last file holds what is left: 12,000 posts would go out as 5,000, 5,000 and 2,000.
    for (int from = 0; from < count; from += importRows) {
        // Each file is read on its own, so each starts with the column names. The text column is
        // quoted because the sentence has a comma in it.
        QByteArray csv = "platform,status,title,text\r\n";
        for (int i = from; i < std::min(count, from + importRows); ++i)
            csv += (i % 3 ? "instagram,draft,Launch note " : "linkedin,scheduled,Launch note ") + QByteArray::number(i)
                   + ",\"Our spring collection arrives on Monday: lighter fabrics, better stitching and a fit that holds "
                     "up after a hundred washes. Post "
                   + QByteArray::number(i) + " of the series.\"\r\n";
        // The boundary "bench" must match the one in the Content-Type header below. It stands
        // after two dashes before the part, and with two more behind it to close the body.
        const QByteArray body = "--bench\r\nContent-Disposition: form-data; name=\"file\"; filename=\"posts.csv\"\r\n\r\n"
                                + csv + "\r\n--bench--\r\n";
        // Sent directly rather than through call(), which labels its body as JSON.
        const auto reply = connection.send(bench::requestText(
            "POST", "/workspaces/" + workspace.toLatin1() + "/social-posts/import-csv",
            {{"Authorization", "Bearer " + token}, {"Content-Type", "multipart/form-data; boundary=bench"}}, body));
        if (reply.status != 200)
            throw std::runtime_error("importing posts answered " + std::to_string(reply.status));
    }
}

// Milliseconds of each read, one at a time on one connection; the write, when given, before each.
std::vector<double> timedReads(quint16 port, const QByteArray &read, const QByteArray &write, int count)
{
    // Connecting happens before any clock starts, so its cost is in none of the times.
    bench::Connection connection(port);
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        if (!write.isEmpty() && connection.send(write, bench::Connection::Body::Discard).status != 200)
            throw std::runtime_error("the write before a read failed");
        // The clock starts once the write has been answered. send() returns after the last byte of
        // the body, so the time covers building the answer and transferring it.
        const auto start = std::chrono::steady_clock::now();
        if (connection.send(read, bench::Connection::Body::Discard).status != 200)
            throw std::runtime_error("a read failed");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // Sorted so that the caller can take the middle element as the median, which one slow read
    // hardly moves.
    std::sort(ms.begin(), ms.end());
    return ms;
}

// Fills the backend through its own HTTP interface and returns the reads to measure. The bodies
// are fetched last, when the data is complete: the workspace list then holds all eight workspaces
// made here, and its size is the one later answers are checked against.
std::vector<Scenario> seed(quint16 port)
{
    bench::Connection connection(port);
    const auto token = signUp(connection);
    for (const auto &name : {u"Spring"_s, u"Summer"_s, u"Autumn"_s})
        createWorkspace(connection, token, name);

    std::vector<Scenario> scenarios;
    scenarios.push_back(makeScenario(u"GET /workspaces (signed in)"_s, "/workspaces", "workspaces", true,
                                 false, Goal::AtLeast, 0.5));
    scenarios.push_back(makeScenario(u"GET /health"_s, "/health", "health", false, false, Goal::AtLeast, 0.8));
    for (const int count : {10, 1000, 10000}) {
        const auto workspace = createWorkspace(connection, token, u"Posts %1"_s.arg(count));
        std::fprintf(stdout, "seeding %d posts...\n", count);
        std::fflush(stdout);
        createPosts(port, token, workspace, count);
        // Only the list of 10,000 posts has a target, at most 3 times the trivial server's time;
        // the shorter lists are printed for comparison.
        const bool largest = count == 10000;
        scenarios.push_back(makeScenario(u"posts list, %1 posts"_s.arg(count),
                                     "/social-posts?workspace_id=" + workspace.toLatin1(),
                                     "posts-" + QByteArray::number(count), true, true,
                                     largest ? Goal::AtMost : Goal::None, largest ? 3.0 : 0));
    }
    // The lists again, each read after a write elsewhere, so that it is built anew every time.
    const auto scratch = createWorkspace(connection, token, u"Scratch"_s);
    // Must be taken before more scenarios are added, while the last one is still the list of
    // 10,000 posts. It is a copy, so the vector may grow afterwards.
    const auto tenThousand = scenarios.back();
    const auto large = createWorkspace(connection, token, u"Posts %1"_s.arg(rebuiltPosts));
    std::fprintf(stdout, "importing %d posts...\n", rebuiltPosts);
    std::fflush(stdout);
    importPosts(connection, token, large, rebuiltPosts);
    for (const auto &[label, path, name] :
         {std::tuple(u"posts list after a write, 10k"_s, tenThousand.path, QByteArray("posts-10000")),
          std::tuple(u"posts list after a write, 100k"_s, QByteArray("/social-posts?workspace_id=" + large.toLatin1()),
                     QByteArray("posts-100000"))}) {
        auto rebuilt = makeScenario(label, path, name, true, true, Goal::AtMost, 3.0);
        // The new post goes into the scratch workspace, so the measured list keeps its content and
        // size however many writes come before its reads.
        rebuilt.writeRequest = bench::requestText(
            "POST", "/social-posts/create", {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
            QJsonDocument(QJsonObject{{u"workspace_id"_s, scratch}, {u"platform"_s, u"x"_s}, {u"content"_s, u"Note"_s}})
                .toJson(QJsonDocument::Compact));
        scenarios.push_back(rebuilt);
    }
    // By reference, since the requests and the body are stored in the scenario itself.
    for (auto &scenario : scenarios) {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (scenario.authenticated)
            headers.append({"Authorization", "Bearer " + token});
        // The token rides on requests to either server, so both read requests of one size.
        scenario.backendRequest = bench::requestText("GET", scenario.path, headers);
        scenario.trivialRequest = bench::requestText("GET", "/" + scenario.trivialName, headers);
        const auto reply = connection.send(scenario.backendRequest);
        if (reply.status != 200)
            throw std::runtime_error("seeded read failed: " + scenario.path.toStdString());
        scenario.body = reply.body;
    }
    return scenarios;
}

struct Totals {
    bench::Load backend;
    bench::Load trivial;
};

// Requests and time are both summed, so the rate is that of all rounds together: 1,000 answers in
// 1 second and 3,000 in another give 2,000 a second.
void add(bench::Load &sum, const bench::Load &part)
{
    sum.requests += part.requests;
    sum.failures += part.failures;
    sum.elapsed += part.elapsed;
}

// A target of 0.5 with AtLeast reads ">= 0.50x"; without a goal the column stays empty.
QString goalText(const Scenario &scenario)
{
    switch (scenario.goal) {
    case Goal::None: return {};
    case Goal::AtLeast: return u">= %1x"_s.arg(scenario.target, 0, 'f', 2);
    case Goal::AtMost: return u"<= %1x"_s.arg(scenario.target, 0, 'f', 2);
    }
    return {};
}

// Seeds the backend, hands the answers it gave to the trivial server as files, then measures one
// scenario after another and prints a line for each. Gives 0 when the targets are met, 3 when one
// is missed and 1 when a throughput read had failed answers.
int runBench(const Settings &settings)
{
    // Port 0 asks for any free port; the child's first line tells which one, as the number after
    // its last colon.
    bench::Child backend(settings.backendPath, {u"--memory"_s, u"--port"_s, u"0"_s}, u":"_s);
    auto scenarios = seed(backend.port());

    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (const auto &scenario : scenarios) {
        // The file is closed at the end of each pass, so the bodies are on disk before the server
        // starts. The 10,000-post list appears in two scenarios, and the second simply writes the
        // same file again.
        QFile file(QDir(folder.path()).filePath(QString::fromLatin1(scenario.trivialName)));
        if (!file.open(QIODevice::WriteOnly) || file.write(scenario.body) != scenario.body.size())
            throw std::runtime_error("cannot write a body for the trivial server");
    }
    // This same program, started with --serve, is the trivial server. It is declared after the
    // folder and so is stopped before the folder is deleted.
    bench::Child trivial(QCoreApplication::applicationFilePath(), {u"--serve"_s, folder.path()},
                  u"listening on"_s);

    std::fprintf(stdout, "\n%d connections, %d rounds of %lld ms per server, interleaved\n\n",
                 settings.connections, settings.rounds, qlonglong(settings.slice.count()));
    std::fprintf(stdout, "%-30s %10s %14s %14s %10s  %s\n", "read", "bytes", "backend req/s",
                 "trivial req/s", "ratio", "target");
    std::fflush(stdout);
    bool allMet = true;
    for (const auto &scenario : scenarios) {
        if (!scenario.writeRequest.isEmpty()) {
            // Built anew for each read: the time of the middle read against the trivial server's.
            const auto backendMs = timedReads(backend.port(), scenario.backendRequest, scenario.writeRequest, rebuiltReads);
            const auto trivialMs = timedReads(trivial.port(), scenario.trivialRequest, {}, rebuiltReads);
            // Times are compared directly: 30 ms against 12 ms gives 2.50, within a target of 3.
            const double ratio = backendMs[backendMs.size() / 2] / trivialMs[trivialMs.size() / 2];
            // The goal's direction is not looked at here, so a scenario with a write request has
            // to use AtMost.
            const bool met = ratio <= scenario.target;
            allMet = allMet && met;
            std::fprintf(stdout, "%-30s %10lld %11.1f ms %11.1f ms %10s  %s  %s\n", qPrintable(scenario.label),
                         qlonglong(scenario.body.size()), backendMs[backendMs.size() / 2], trivialMs[trivialMs.size() / 2],
                         qPrintable(u"time %1x"_s.arg(ratio, 0, 'f', 2)), qPrintable(goalText(scenario)), met ? "met" : "MISSED");
            std::fflush(stdout);
            continue;
        }
        Totals totals;
        for (int round = 0; round < settings.rounds; ++round) {
            // Alternating which goes first keeps drift on the machine out of the ratio.
            const auto runBackend = [&] {
                add(totals.backend, bench::drive(backend.port(), scenario.backendRequest,
                                                 scenario.body.size(), settings.connections,
                                                 settings.slice));
            };
            const auto runTrivial = [&] {
                add(totals.trivial, bench::drive(trivial.port(), scenario.trivialRequest,
                                                 scenario.body.size(), settings.connections,
                                                 settings.slice));
            };
            // Rounds 0, 2 and 4 start with the backend, 1 and 3 with the trivial server.
            if (round % 2 == 0) {
                runBackend();
                runTrivial();
            } else {
                runTrivial();
                runBackend();
            }
        }
        // Checked before the rates, since wrong or missing answers would make the ratio
        // meaningless; one failure ends the whole run.
        if (totals.backend.failures || totals.trivial.failures) {
            std::fprintf(stderr, "backend_bench: %s had %lld failed answers (backend) and %lld (trivial)\n",
                         qPrintable(scenario.label), qlonglong(totals.backend.failures),
                         qlonglong(totals.trivial.failures));
            return 1;
        }
        const double backendRate = totals.backend.perSecond();
        const double trivialRate = totals.trivial.perSecond();
        // Both servers get the same number of connections, so time per answer is the inverse of
        // the rate. At 500 against 1,000 answers a second, the rate ratio is 0.50 and the time
        // ratio 2.00. In both cases the backend is the one being judged.
        const double ratio = scenario.compareTime ? trivialRate / backendRate : backendRate / trivialRate;
        const bool met = scenario.goal == Goal::None
                         || (scenario.goal == Goal::AtLeast ? ratio >= scenario.target
                                                            : ratio <= scenario.target);
        allMet = allMet && met;
        const auto ratioText = (scenario.compareTime ? u"time %1x"_s : u"%1x"_s).arg(ratio, 0, 'f', 2);
        std::fprintf(stdout, "%-30s %10lld %14.1f %14.1f %10s  %s%s\n", qPrintable(scenario.label),
                     qlonglong(scenario.body.size()), backendRate, trivialRate, qPrintable(ratioText),
                     qPrintable(goalText(scenario)),
                     scenario.goal == Goal::None ? "" : (met ? "  met" : "  MISSED"));
        std::fflush(stdout);
    }
    // A missed target has its own exit code, so a script can tell it from a run that failed.
    return allMet ? 0 : 3;
}

} // namespace

// One program in two roles: the benchmark, or the trivial server that the benchmark starts as its
// child.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Measures vantrel_backend against a trivial Qt HTTP server serving the same bytes."_s);
    parser.addHelpOption();
    const QCommandLineOption backendOption(u"backend"_s, u"The vantrel_backend program to measure."_s,
                                           u"PATH"_s, QString::fromUtf8(BACKEND_BENCH_BACKEND_PATH));
    const QCommandLineOption connectionsOption(u"connections"_s, u"Concurrent kept-alive connections."_s,
                                               u"N"_s, u"16"_s);
    const QCommandLineOption roundsOption(u"rounds"_s, u"Interleaved rounds per read."_s, u"N"_s, u"5"_s);
    const QCommandLineOption sliceOption(u"slice-ms"_s, u"Time per server in each round."_s, u"MS"_s,
                                         u"1000"_s);
    const QCommandLineOption serveOption(u"serve"_s, u"Run as the trivial server over a folder."_s,
                                         u"DIR"_s);
    parser.addOptions({backendOption, connectionsOption, roundsOption, sliceOption, serveOption});
    parser.process(application);

    // Decided before the benchmark is set up; otherwise the child would start a benchmark of its
    // own instead of serving.
    if (parser.isSet(serveOption))
        return bench::runTrivialServer(parser.value(serveOption));

    Settings settings;
    settings.backendPath = parser.value(backendOption);
    // Text that is not a number reads as 0 and is raised to the minimum, so "--connections abc"
    // runs with 1. At least one connection and one round are needed for a rate, and a slice lasts
    // 50 ms or more.
    settings.connections = std::max(1, parser.value(connectionsOption).toInt());
    settings.rounds = std::max(1, parser.value(roundsOption).toInt());
    settings.slice = std::chrono::milliseconds(std::max(50, parser.value(sliceOption).toInt()));
    try {
        return runBench(settings);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "backend_bench: %s\n", error.what());
        return 1;
    }
}
