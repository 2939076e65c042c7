// Streams a 5,000-token reply (or --tokens N) into a chat page that already holds a conversation, at one token
// every 2 ms (faster than any backend sends them), and reports how long the longest pass of the
// event loop took: that pass lays out and paints what the user sees, so it is the frame.
#include "Chat/chat_message.h"
#include "Chat/chat_page.h"
#include "Models/workspace.h"
#include "Services/Api/rag_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultTokens = 5000;
constexpr qint64 kTokenIntervalNs = 2'000'000;
constexpr double kFrameBudgetMs = 16.0;

// The n-th token of a reply with paragraphs, a heading, a list and a code block now and then.
// CPU time of this thread: on a shared machine the wall clock also counts time the thread
// waited for a core, which no code of the page can shorten.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

QString tokenAt(int n)
{
    static const QStringList words = {u"brand "_s, u"voice "_s, u"audience "_s, u"**bold** "_s, u"posts "_s, u"`code` "_s,
                                      u"schedule "_s, u"engagement "_s, u"weekly "_s, u"growth "_s};
    if (n % 400 == 399)
        return u"\n\n```\nlet x = 1;\nprint(x)\n```\n\n"_s;
    if (n % 250 == 0)
        return u"\n\n## Section %1\n\n"_s.arg(n / 250 + 1);
    if (n % 90 == 45)
        return u"\n\n- first point\n- second point\n\n"_s;
    if (n % 60 == 59)
        return u"\n\n"_s;
    return words[n % words.size()];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --tokens N streams a shorter reply, for a run under an instruction counter.
    int tokens = kDefaultTokens;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(u"--tokens"_s); at >= 0 && at + 1 < arguments.size())
        tokens = std::max(1, arguments[at + 1].toInt());

    Workspace workspace;
    workspace.id = u"bench"_s;
    workspace.name = u"Bench Workspace"_s;
    ChatPage page(workspace, u"bench-conversation"_s, u"Benchmark"_s, std::nullopt, nullptr, false);
    QList<ChatMessage> history;
    for (int i = 0; i < 30; ++i)
        history << ChatMessage(i % 2 ? u"assistant"_s : u"user"_s,
                               i % 2 ? u"## Earlier answer %1\n\nSome **Markdown** with a list:\n\n- one\n- two\n\nAnd a closing line."_s.arg(i)
                                     : u"Question number %1 about the workspace?"_s.arg(i));
    page.showMessagesForTesting(history);
    page.resize(1280, 900);
    page.show();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    const QString replyId = page.beginReplyForTesting();
    std::vector<double> frames;
    std::vector<double> cpuFrames;
    frames.reserve(size_t(tokens) * 2);
    QElapsedTimer clock;
    clock.start();
    qint64 nextToken = 0;
    for (int n = 0; n < tokens; ++n) {
        while (clock.nsecsElapsed() < nextToken)
            QThread::usleep(100);
        nextToken += kTokenIntervalNs;
        QElapsedTimer frame;
        frame.start();
        const double cpu = threadCpuMs();
        page.applyStreamEvent(replyId, ChatStreamEvent{u"token"_s, QJsonObject{{u"text"_s, tokenAt(n)}}});
        QCoreApplication::processEvents();
        frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        cpuFrames.push_back(threadCpuMs() - cpu);
    }
    // Let the last throttled render land.
    QElapsedTimer tail;
    tail.start();
    while (tail.elapsed() < 3 * ChatPage::kStreamRenderMs) {
        QElapsedTimer frame;
        frame.start();
        const double cpu = threadCpuMs();
        QCoreApplication::processEvents();
        frames.push_back(double(frame.nsecsElapsed()) / 1e6);
        cpuFrames.push_back(threadCpuMs() - cpu);
        QThread::usleep(500);
    }
    QElapsedTimer done;
    done.start();
    page.applyStreamEvent(replyId, ChatStreamEvent{u"done"_s, {}});
    QCoreApplication::processEvents();
    const double doneMs = double(done.nsecsElapsed()) / 1e6;

    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.back();
    const double p99 = sorted[size_t(double(sorted.size() - 1) * 0.99)];
    double sum = 0;
    int over = 0;
    for (double f : frames) {
        sum += f;
        over += f > kFrameBudgetMs ? 1 : 0;
    }
    const int chars = int(page.messages().last().content.size());
    const double longestCpu = *std::max_element(cpuFrames.begin(), cpuFrames.end());
    std::vector<double> sortedCpu = cpuFrames;
    std::sort(sortedCpu.begin(), sortedCpu.end());
    const double p99Cpu = sortedCpu[size_t(double(sortedCpu.size() - 1) * 0.99)];
    std::printf("chat_stream: %d tokens (%d characters) into a page of %d messages in %.2f s\n", tokens, chars,
                int(history.size()), double(clock.elapsed()) / 1000.0);
    std::printf("frames: %zu, mean %.3f ms, p99 %.3f ms, longest %.3f ms, over %.0f ms: %d\n", frames.size(),
                sum / double(frames.size()), p99, longest, kFrameBudgetMs, over);
    if (qEnvironmentVariableIsSet("CHAT_STREAM_SLOWEST")) {
        std::vector<std::pair<double, size_t>> slow;
        for (size_t i = 0; i < frames.size(); ++i)
            slow.push_back({frames[i], i});
        std::sort(slow.rbegin(), slow.rend());
        for (size_t i = 0; i < std::min<size_t>(15, slow.size()); ++i)
            std::printf("  slow frame at token %zu: %.3f ms\n", slow[i].second, slow[i].first);
    }
    std::printf("frame CPU time: p99 %.3f ms, longest %.3f ms\n", p99Cpu, longestCpu);
    std::printf("final re-render on done: %.3f ms\n", doneMs);
    const bool pass = longestCpu <= kFrameBudgetMs;
    std::printf("%s\n", pass ? "PASS: no frame needed over 16 ms of work while streaming"
                              : "FAIL: a frame needed over 16 ms of work");
    return pass ? 0 : 1;
}
