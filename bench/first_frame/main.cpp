// Start-up benchmark: the studio's time from exec to the first painted frame of its root view,
// and its peak memory, against an empty Qt Widgets window (the floor). Both run offscreen,
// alternately, each program in a home folder of its own that its first, uncounted run sets up:
// the runs measured are a returning user's starts. Each round's medians, their ratios and the
// quartiles of the times are printed; the verdict takes the median of the rounds' ratios.
//
// With --idle, both programs are left running instead: once they have settled, the CPU time they
// take over a window of that many seconds, as a share of one core, and their resident memory at
// its end, on a first start (a fresh home each run) and on a returning one.
//
// With --trace, each program runs that many times, alternately, with the start's steps logged
// (engine/first_frame.h): for each step, the median time from the spawn, its quartiles, and the
// CPU time its thread had taken by then; no verdict.
//
// Times taken on a busy machine say nothing about the studio: the load average is printed, and
// above kMostLoad no verdict is given.
//
//   first_frame [--runs N] [--rounds R] [--idle SECONDS] [--trace N]   from the build's bin folder
//
// Exit status: 0 within the targets, 3 beyond one, 4 no verdict (the machine was busy), 1 an
// error.
#include "engine/first_frame.h"
#include "host/first_frame.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 30;
constexpr int kDefaultRounds = 3;
constexpr int kDefaultIdleRuns = 3;
// The targets, as ratios to the floor.
constexpr double kMostFirstFrameRatio = 2.0;
constexpr double kMostPeakRatio = 2.5;
constexpr double kMostIdleRatio = 3.0;
// Above this one-minute load average the programs wait for the CPU more than they run.
constexpr double kMostLoad = 2.0;
constexpr int kExitBeyondTarget = 3;
constexpr int kExitNoVerdict = 4;
// Long enough for the studio's start-up work and the intro's first pass of its clip.
constexpr std::chrono::seconds kIdleSettle{7};
// A program that has not painted by then is stuck, not slow.
constexpr std::chrono::seconds kRunLimit{60};
// Nothing listens there: the studio's background requests fail at once and stay on this machine.
constexpr std::string_view kNowhere = "http://127.0.0.1:9";

struct Program {
    const char *label;
    fs::path path;
    fs::path home;
};

struct Sample {
    double milliseconds = 0;
    double peakMiB = 0;
    pid_t pid = 0;
    long long startedNs = 0;   // the spawn, on the steady clock
};

// How a run ends: it quits after its first frame, with its steps logged or not, or stays for
// an idle measurement.
enum class RunMode { quits, traced, stays };

struct IdleSample {
    double corePercent = 0;
    double residentMiB = 0;
};

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "first_frame: %s\n", message.c_str());
    std::exit(1);
}

// The environment of one run: the caller's, offscreen, in the program's throw-away home, with
// the studio's services pointed at a closed loopback port; told to quit after its first frame
// unless it is to stay for an idle measurement.
std::vector<std::string> runEnvironment(const fs::path &home, RunMode mode)
{
    const std::vector<std::pair<std::string, std::string>> overrides = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_STATE_HOME", (home / "state").string()},
        {"VANTREL_API_BASE_URL", std::string(kNowhere)},
        {"VANTREL_IDENTITY_URL", std::string(kNowhere) + "/"},
        {"XDG_RUNTIME_DIR", home.string()},
        {first_frame::kExitVariable, "1"},
        {engine::kTraceStartVariable, "1"},
    };
    std::vector<std::string> result;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view line(*entry);
        const std::string_view name = line.substr(0, line.find('='));
        const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                          [&](const auto &pair) { return pair.first == name; });
        if (!replaced)
            result.emplace_back(line);
    }
    for (const auto &[name, value] : overrides) {
        if (mode == RunMode::stays && name == first_frame::kExitVariable)
            continue;
        if (mode != RunMode::traced && name == engine::kTraceStartVariable)
            continue;
        result.push_back(name + "=" + value);
    }
    return result;
}

std::string tail(const fs::path &file)
{
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t kTail = 2000;
    return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

// Reads the child's standard output until it closes; false when the run limit passed first.
bool readAll(int fd, Clock::time_point started, std::string &out)
{
    std::array<char, 4096> buffer{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + kRunLimit - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        out.append(buffer.data(), std::size_t(got));
    }
}

std::optional<long long> reportedNanoseconds(const std::string &output)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(first_frame::kReportPrefix, 0) == 0)
            return std::stoll(line.substr(std::strlen(first_frame::kReportPrefix)));
    }
    return std::nullopt;
}

fs::path makeHome()
{
    char pattern[] = "/tmp/first-frame-XXXXXX";
    if (!::mkdtemp(pattern))
        fail(std::string("cannot make a home folder: ") + std::strerror(errno));
    return fs::path(pattern);
}

struct Child {
    pid_t pid = 0;
    int output = -1;   // the read end of its standard output
    Clock::time_point started;
};

Child spawn(const Program &program, RunMode mode)
{
    const fs::path &home = program.home;
    const fs::path log = home / "stderr.log";

    std::vector<std::string> environment = runEnvironment(home, mode);
    std::vector<char *> envp;
    for (std::string &line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    std::string path = program.path.string();
    std::array<char *, 2> argv{path.data(), nullptr};

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    Child child;
    child.started = Clock::now();
    const int spawned = ::posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0)
        fail(path + ": " + std::strerror(spawned));
    child.output = pipeFds[0];
    return child;
}

Sample runOnce(const Program &program, RunMode mode = RunMode::quits)
{
    const fs::path log = program.home / "stderr.log";
    const Child child = spawn(program, mode);
    const pid_t pid = child.pid;
    const Clock::time_point started = child.started;

    std::string output;
    const bool finished = readAll(child.output, started, output);
    ::close(child.output);
    if (!finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }

    const auto reported = reportedNanoseconds(output);
    const std::string errors = tail(log);
    if (!finished)
        fail(std::string(program.label) + " did not paint within the run limit; its last output:\n" + errors);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reported)
        fail(std::string(program.label) + " did not report its first frame; its last output:\n" + errors);

    const long long startedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    // ru_maxrss is in KiB on Linux.
    return Sample{double(*reported - startedNs) / 1e6, double(usage.ru_maxrss) / 1024.0, pid, startedNs};
}

// User and system CPU time of all the process's threads, in seconds.
double cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, start after its ")".
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

double residentMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

IdleSample idleOnce(const Program &program, std::chrono::seconds window)
{
    const Child child = spawn(program, RunMode::stays);
    const auto alive = [&] {
        int status = 0;
        return ::waitpid(child.pid, &status, WNOHANG) == 0;
    };
    std::this_thread::sleep_for(kIdleSettle);
    if (!alive())
        fail(std::string(program.label) + " ended before it settled; its last output:\n" + tail(program.home / "stderr.log"));
    const double before = cpuSeconds(child.pid);
    const auto windowStart = Clock::now();
    std::this_thread::sleep_for(window);
    const double after = cpuSeconds(child.pid);
    const double elapsed = std::chrono::duration<double>(Clock::now() - windowStart).count();
    IdleSample sample{100.0 * (after - before) / elapsed, residentMiB(child.pid)};
    ::kill(child.pid, SIGKILL);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(child.output);
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The first and third quartiles (nearest rank): on a busy machine the median alone hides how
// far apart two runs can be.
std::pair<double, double> quartiles(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::size_t(q * double(values.size() - 1) + 0.5)]; };
    return {at(0.25), at(0.75)};
}

struct Options {
    int runs = 0;
    int rounds = kDefaultRounds;
    int idleSeconds = 0;   // 0: the start-up measurement
    bool trace = false;
};

Options parseOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--runs" && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1)
                fail("--runs needs a positive count");
        } else if (argument == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
            if (options.rounds < 1)
                fail("--rounds needs a positive count");
        } else if (argument == "--trace" && i + 1 < argc) {
            options.trace = true;
            options.runs = std::atoi(argv[++i]);
            if (options.runs < 1)
                fail("--trace needs a positive count");
        } else if (argument == "--idle" && i + 1 < argc) {
            options.idleSeconds = std::atoi(argv[++i]);
            if (options.idleSeconds < 1)
                fail("--idle needs a positive number of seconds");
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--rounds R] [--idle SECONDS] [--trace N]\n", argv[0]);
            std::exit(2);
        }
    }
    if (options.runs == 0)
        options.runs = options.idleSeconds ? kDefaultIdleRuns : kDefaultRuns;
    return options;
}

// The one-minute load average; std::nullopt where the system does not say.
std::optional<double> loadAverage()
{
    double load = 0;
    if (::getloadavg(&load, 1) != 1)
        return std::nullopt;
    return load;
}

// Keeps the highest load seen over the measurement: taken between runs, so a burst of the
// machine's other work in the middle is not missed.
class LoadWatch {
public:
    void sample()
    {
        if (const auto load = loadAverage())
            _highest = std::max(_highest.value_or(0.0), *load);
    }
    // Prints the figure and whether a verdict may be given.
    bool allowsVerdict() const
    {
        if (!_highest) {
            std::printf("load average: unknown\n");
            return false;
        }
        std::printf("load average: %.2f at most (a verdict needs %.1f or less)\n", *_highest, kMostLoad);
        return *_highest <= kMostLoad;
    }

private:
    std::optional<double> _highest;
};

struct Check {
    const char *what;
    double ratio;
    double most;
};

// Prints the verdict over the checks and gives the exit status.
int verdict(const LoadWatch &load, const std::vector<Check> &checks)
{
    if (!load.allowsVerdict()) {
        std::printf("verdict: none, the machine is too busy for times that mean anything\n");
        return kExitNoVerdict;
    }
    bool within = true;
    for (const Check &check : checks) {
        const bool met = check.ratio <= check.most;
        within = within && met;
        std::printf("  %-26s %6.2fx  (at most %.1fx)  %s\n", check.what, check.ratio, check.most, met ? "met" : "MISSED");
    }
    std::printf("verdict: %s\n", within ? "within the targets" : "beyond a target");
    return within ? 0 : kExitBeyondTarget;
}

// A home folder of its own for each run: a first start.
IdleSample idleFirstStart(const Program &program, std::chrono::seconds window)
{
    Program fresh = program;
    fresh.home = makeHome();
    const IdleSample sample = idleOnce(fresh, window);
    fs::remove_all(fresh.home);
    return sample;
}

int measureIdle(const Program &floor, const Program &studio, int runs, std::chrono::seconds window)
{
    LoadWatch load;
    load.sample();
    struct Kind {
        const char *label;
        const char *check;
        IdleSample (*run)(const Program &, std::chrono::seconds);
        std::vector<double> floorCpu, studioCpu, floorMiB, studioMiB;
    };
    std::array<Kind, 2> kinds{Kind{"first start", "idle resident, first start", idleFirstStart, {}, {}, {}, {}},
                              Kind{"returning start", "idle resident, returning", idleOnce, {}, {}, {}, {}}};
    for (int run = 0; run < runs; ++run) {
        for (Kind &kind : kinds) {
            const IdleSample f = kind.run(floor, window);
            const IdleSample s = kind.run(studio, window);
            kind.floorCpu.push_back(f.corePercent);
            kind.studioCpu.push_back(s.corePercent);
            kind.floorMiB.push_back(f.residentMiB);
            kind.studioMiB.push_back(s.residentMiB);
            load.sample();
        }
    }
    std::printf("idle: %d interleaved runs each, offscreen, %lld s after %lld s of settling, medians\n", runs,
                static_cast<long long>(window.count()), static_cast<long long>(kIdleSettle.count()));
    std::vector<Check> checks;
    for (const Kind &kind : kinds) {
        const double fMiB = median(kind.floorMiB), sMiB = median(kind.studioMiB);
        std::printf("%s\n", kind.label);
        std::printf("  %-20s %10s %10s %8s\n", "", "floor", "studio", "ratio");
        std::printf("  %-20s %10.2f %10.2f\n", "CPU (% of one core)", median(kind.floorCpu), median(kind.studioCpu));
        std::printf("  %-20s %10.1f %10.1f %7.2fx\n", "resident (MiB)", fMiB, sMiB, sMiB / fMiB);
        checks.push_back({kind.check, sMiB / fMiB, kMostIdleRatio});
    }
    return verdict(load, checks);
}

// One step's times over the traced runs, in milliseconds.
struct StepTimes {
    bool onMain = false;
    std::vector<double> at;    // from the spawn
    std::vector<double> cpu;   // its thread's CPU time by then
};

// Adds the steps one traced run logged on its standard error.
void collectSteps(const fs::path &log, const Sample &sample, std::map<std::string, StepTimes> &steps)
{
    std::ifstream in(log);
    std::string line;
    const std::size_t prefix = std::strlen(engine::kTraceStartPrefix);
    // A step logged again in the same run is told apart by its count.
    std::map<std::string, int> seen;
    while (std::getline(in, line)) {
        if (line.rfind(engine::kTraceStartPrefix, 0) != 0)
            continue;
        std::istringstream fields(line.substr(prefix));
        long long steadyNs = 0, cpuNs = 0;
        int thread = 0;
        std::string name;
        if (!(fields >> steadyNs >> thread >> cpuNs) || !std::getline(fields >> std::ws, name))
            continue;
        if (const int count = ++seen[name]; count > 1)
            name += " (" + std::to_string(count) + ")";
        StepTimes &step = steps[name];
        step.onMain = thread == sample.pid;
        step.at.push_back(double(steadyNs - sample.startedNs) / 1e6);
        step.cpu.push_back(double(cpuNs) / 1e6);
    }
}

void printSteps(const char *label, int runs, const std::map<std::string, StepTimes> &steps)
{
    std::vector<std::pair<double, const std::pair<const std::string, StepTimes> *>> order;
    for (const auto &step : steps)
        order.emplace_back(median(step.second.at), &step);
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::printf("%s: %d traced runs, offscreen, medians (ms from the spawn)\n", label, runs);
    std::printf("  %8s %13s %8s  %-6s %s\n", "at", "quartiles", "CPU", "thread", "step");
    for (const auto &[at, step] : order) {
        const auto [low, high] = quartiles(step->second.at);
        std::printf("  %8.2f %6.2f..%-6.2f %8.2f  %-6s %s", at, low, high, median(step->second.cpu),
                    step->second.onMain ? "main" : "other", step->first.c_str());
        if (int(step->second.at.size()) != runs)
            std::printf("  (in %zu runs)", step->second.at.size());
        std::printf("\n");
    }
}

int traceSteps(const Program &floor, const Program &studio, int runs)
{
    std::map<std::string, StepTimes> floorSteps, studioSteps;
    for (int run = 0; run < runs; ++run) {
        collectSteps(floor.home / "stderr.log", runOnce(floor, RunMode::traced), floorSteps);
        collectSteps(studio.home / "stderr.log", runOnce(studio, RunMode::traced), studioSteps);
    }
    printSteps(floor.label, runs, floorSteps);
    printSteps(studio.label, runs, studioSteps);
    if (const auto load = loadAverage())
        std::printf("load average at the end: %.2f\n", *load);
    return 0;
}

struct Round {
    double frameRatio = 0;
    double peakRatio = 0;
};

Round measureRound(const Program &floor, const Program &studio, int round, int runs, LoadWatch &load)
{
    std::vector<double> floorMs, studioMs, floorMiB, studioMiB;
    for (int run = 0; run < runs; ++run) {
        const Sample f = runOnce(floor);
        const Sample s = runOnce(studio);
        floorMs.push_back(f.milliseconds);
        studioMs.push_back(s.milliseconds);
        floorMiB.push_back(f.peakMiB);
        studioMiB.push_back(s.peakMiB);
        load.sample();
    }
    const double fMs = median(floorMs), sMs = median(studioMs);
    const double fMiB = median(floorMiB), sMiB = median(studioMiB);
    std::printf("round %d: %d interleaved runs each, offscreen, medians\n", round, runs);
    std::printf("  %-20s %10s %10s %8s\n", "", "floor", "studio", "ratio");
    std::printf("  %-20s %10.1f %10.1f %7.2fx\n", "first frame (ms)", fMs, sMs, sMs / fMs);
    const auto [fLow, fHigh] = quartiles(floorMs);
    const auto [sLow, sHigh] = quartiles(studioMs);
    std::printf("  %-20s %4.0f..%-5.0f %4.0f..%-5.0f\n", "  quartiles (ms)", fLow, fHigh, sLow, sHigh);
    std::printf("  %-20s %10.1f %10.1f %7.2fx\n", "peak RSS (MiB)", fMiB, sMiB, sMiB / fMiB);
    std::fflush(stdout);
    return Round{sMs / fMs, sMiB / fMiB};
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);
    const int runs = options.runs;
    const fs::path folder = fs::canonical("/proc/self/exe").parent_path();
    const Program floor{"floor", folder / "first_frame_floor", makeHome()};
    const Program studio{"studio", folder / "vantrelai_studio", makeHome()};
    for (const Program *program : {&floor, &studio}) {
        if (!fs::exists(program->path))
            fail(program->path.string() + " is missing: build it first");
    }

    if (const auto load = loadAverage())
        std::printf("load average at the start: %.2f\n", *load);
    // One pair first: it fills the file cache and sets up each home; it is not counted.
    runOnce(floor);
    runOnce(studio);
    int status = 0;
    if (options.trace) {
        status = traceSteps(floor, studio, runs);
    } else if (options.idleSeconds) {
        status = measureIdle(floor, studio, runs, std::chrono::seconds(options.idleSeconds));
    } else {
        LoadWatch load;
        load.sample();
        std::vector<double> frameRatios, peakRatios;
        for (int round = 1; round <= options.rounds; ++round) {
            const Round result = measureRound(floor, studio, round, runs, load);
            frameRatios.push_back(result.frameRatio);
            peakRatios.push_back(result.peakRatio);
        }
        std::printf("median of %d rounds\n", options.rounds);
        status = verdict(load, {{"first frame", median(frameRatios), kMostFirstFrameRatio},
                                {"peak resident", median(peakRatios), kMostPeakRatio}});
    }
    fs::remove_all(floor.home);
    fs::remove_all(studio.home);
    return status;
}
