// Start-up benchmark: the studio's time from exec to the first painted frame of its root view,
// and its peak memory, against an empty Qt Widgets window (the floor). Both run offscreen,
// alternately, each program in a home folder of its own that its first, uncounted run sets up:
// the runs measured are a returning user's starts. The medians, their ratios and the quartiles
// of the times are printed.
//
//   first_frame [--runs N]      from the build's bin folder, where both programs are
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
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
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

constexpr int kDefaultRuns = 10;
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
};

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "first_frame: %s\n", message.c_str());
    std::exit(1);
}

// The environment of one run: the caller's, offscreen, in the program's throw-away home, with
// the studio's services pointed at a closed loopback port.
std::vector<std::string> runEnvironment(const fs::path &home)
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
        {first_frame::kExitVariable, "1"},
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
    for (const auto &[name, value] : overrides)
        result.push_back(name + "=" + value);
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

Sample runOnce(const Program &program)
{
    const fs::path &home = program.home;
    const fs::path log = home / "stderr.log";

    std::vector<std::string> environment = runEnvironment(home);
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

    pid_t pid = 0;
    const Clock::time_point started = Clock::now();
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0)
        fail(path + ": " + std::strerror(spawned));

    std::string output;
    const bool finished = readAll(pipeFds[0], started, output);
    ::close(pipeFds[0]);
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
    return Sample{double(*reported - startedNs) / 1e6, double(usage.ru_maxrss) / 1024.0};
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

int parseRuns(int argc, char **argv)
{
    int runs = kDefaultRuns;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--runs N]\n", argv[0]);
            std::exit(2);
        }
    }
    if (runs < 1)
        fail("--runs needs a positive count");
    return runs;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = parseRuns(argc, argv);
    const fs::path folder = fs::canonical("/proc/self/exe").parent_path();
    const Program floor{"floor", folder / "first_frame_floor", makeHome()};
    const Program studio{"studio", folder / "vantrelai_studio", makeHome()};
    for (const Program *program : {&floor, &studio}) {
        if (!fs::exists(program->path))
            fail(program->path.string() + " is missing: build it first");
    }

    // One pair first: it fills the file cache and sets up each home; it is not counted.
    runOnce(floor);
    runOnce(studio);

    std::vector<double> floorMs, studioMs, floorMiB, studioMiB;
    for (int run = 0; run < runs; ++run) {
        const Sample f = runOnce(floor);
        const Sample s = runOnce(studio);
        floorMs.push_back(f.milliseconds);
        studioMs.push_back(s.milliseconds);
        floorMiB.push_back(f.peakMiB);
        studioMiB.push_back(s.peakMiB);
    }

    fs::remove_all(floor.home);
    fs::remove_all(studio.home);

    const double fMs = median(floorMs), sMs = median(studioMs);
    const double fMiB = median(floorMiB), sMiB = median(studioMiB);
    std::printf("first_frame: %d interleaved runs each, offscreen, medians\n", runs);
    std::printf("%-22s %10s %10s %8s\n", "", "floor", "studio", "ratio");
    std::printf("%-22s %10.1f %10.1f %7.2fx\n", "first frame (ms)", fMs, sMs, sMs / fMs);
    const auto [fLow, fHigh] = quartiles(floorMs);
    const auto [sLow, sHigh] = quartiles(studioMs);
    std::printf("%-22s %4.0f..%-5.0f %4.0f..%-5.0f\n", "  quartiles (ms)", fLow, fHigh, sLow, sHigh);
    std::printf("%-22s %10.1f %10.1f %7.2fx\n", "peak RSS (MiB)", fMiB, sMiB, sMiB / fMiB);
    return 0;
}
