// Fills the generation history with 2,000 items (or --items N), then scrolls the list from top
// to bottom in wheel-sized steps and types a search word key by key, and reports the longest
// pass of the event loop after each step: that pass lays out and paints what the user sees.
#include "Settings/history_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Limit on the CPU time of one scrolling or typing step; the first fill is printed but not judged
// by it.
constexpr double kFrameBudgetMs = 16.0;

// CPU time of the calling thread alone, so waiting, preemption and work on other threads do not
// count.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Types, topics and metadata cycle with the index, so runs differ only in their timestamps. Item
// 9, for example, gets "cold brew", tiktok, count 19 and a time 4.5 hours before now.
QList<history::HistoryItem> sampleItems(int count)
{
    static const QStringList topics = {u"sourdough"_s, u"cold brew"_s, u"trail running"_s, u"budget travel"_s,
                                       u"indie games"_s, u"home office"_s, u"plant care"_s, u"street photos"_s};
    const QList<history::GenType> &types = history::allTypes();
    const QDateTime now = QDateTime::currentDateTime();
    QList<history::HistoryItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        history::HistoryItem item;
        item.id = QString::number(i);
        item.type = types[i % types.size()];
        const QString topic = topics[i % topics.size()];
        // The first arg fills every %1 with the topic, which leaves %2 for the index.
        item.result = u"## Hook\nStop scrolling if you love %1.\n\n## Main points\n1. Why %1 matters this week\n2. The one "
                      u"mistake most people make with %1\n3. A simple routine to start today\n\nFollow for part %2."_s
                          .arg(topic)
                          .arg(i);
        item.meta = QJsonObject{{u"platform"_s, i % 3 ? u"youtube"_s : u"tiktok"_s}, {u"content_type"_s, u"Tutorial"_s},
                                {u"prompt"_s, topic}, {u"count"_s, 10 + i % 20}};
        // Items run newest first, half an hour apart; the 64-bit product keeps large counts from
        // overflowing int.
        item.createdAt = now.addSecs(-qint64(i) * 1800);
        items << item;
    }
    return items;
}

struct Frames {
    std::vector<double> wall;
    std::vector<double> cpu;
    // Times the step together with the events it posts, so deferred layout and painting are
    // charged to the step that caused them.
    template<typename Step>
    void measure(Step step)
    {
        QElapsedTimer frame;
        frame.start();
        const double cpuStart = threadCpuMs();
        step();
        QCoreApplication::processEvents();
        wall.push_back(double(frame.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    void print(const char *what) const
    {
        // Sorts a copy, leaving the recorded order alone. The percentiles are plain indexes: with
        // 18 frames, p50 is entry 9 and p99 is entry 16, the second longest.
        std::vector<double> sorted = cpu;
        std::sort(sorted.begin(), sorted.end());
        const double longestWall = *std::max_element(wall.begin(), wall.end());
        std::printf("%s: %zu frames, frame CPU p50 %.3f ms, p99 %.3f ms, longest %.3f ms (wall %.3f ms)\n", what,
                    sorted.size(), sorted[sorted.size() / 2], sorted[size_t(double(sorted.size() - 1) * 0.99)], sorted.back(),
                    longestWall);
    }
    double longestCpu() const { return *std::max_element(cpu.begin(), cpu.end()); }
};

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin on construction; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 2000;
    const QStringList arguments = QCoreApplication::arguments();
    // A trailing --items without a value keeps 2,000; text that is no number parses as 0 and
    // becomes 1.
    if (const qsizetype at = arguments.indexOf(u"--items"_s); at >= 0 && at + 1 < arguments.size())
        count = std::max(1, arguments[at + 1].toInt());

    HistoryPage page;
    page.resize(1280, 900);
    page.show();
    // Lets the work posted by showing the page settle, so that it is not charged to the first
    // fill.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    Frames fill;
    fill.measure([&] { page.setItemsForTesting(sampleItems(count)); });

    Frames scroll;
    QScrollBar *bar = page.listView()->verticalScrollBar();
    // The scroll bar clamps values to its maximum, so the last step may be shorter and the loop
    // ends.
    while (bar->value() < bar->maximum())
        scroll.measure([&] { bar->setValue(bar->value() + 120); });

    Frames typing;
    bar->setValue(0);
    const QString word = u"cold brew"_s;
    for (int i = 1; i <= word.size(); ++i)
        typing.measure([&] { page.searchField()->setText(word.left(i)); });
    // Deletes the word again down to an empty search, making 18 typing frames with the 9 above.
    for (int i = word.size() - 1; i >= 0; --i)
        typing.measure([&] { page.searchField()->setText(word.left(i)); });

    std::printf("history_list: %d items\n", count);
    fill.print("first fill");
    scroll.print("scrolling");
    typing.print("typing a search");
    // CPU time decides the exit code, so a busy machine that only stretches wall time does not
    // fail the run.
    const double longest = std::max(scroll.longestCpu(), typing.longestCpu());
    const bool pass = longest <= kFrameBudgetMs;
    std::printf("%s\n", pass ? "PASS: no frame needed over 16 ms of work while scrolling or typing"
                              : "FAIL: a frame needed over 16 ms of work");
    return pass ? 0 : 1;
}
