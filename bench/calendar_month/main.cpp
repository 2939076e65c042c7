// Fills the content calendar with posts over four platforms and every status, twice: 5,000 posts
// on one day, then 20,000 over one month (or --posts N). Each time it pages to the next month and
// back, narrows to each platform and back to all, opens the day sheet, the drafts drawer, the
// week, day and agenda views and scrolls through each, then switches between the views again, and
// reports the work of each pass of the event loop (the rebuild, its layout and its paint) per
// step, and the longest of all. Between those steps it repaints the whole page with nothing
// changed: a floor measured under the same load as the steps, which tells a busy machine from a
// slow step. Each longest frame is split into the work of its paint events, its layouts and
// geometry, the calls queued to the loop (the views' rebuilds) and the rest (the step itself,
// polishing, the backing store's fills) with --phases, which also lists the floor's paint time
// by class; the timing of each event adds a little to every frame. Under callgrind,
// --dump-before='(anonymous namespace)::threadCpuMs()' cuts the record at each frame's start and end.
#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Theme/app_theme.h"
#include "Workspace/Calendar/calendar_cards.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/content_calendar_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double kFrameBudgetMs = 16.0;

// Not inlined: a profiler can cut its record into frames where a frame's clock is read.
[[gnu::noinline]] double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Where a frame's work went, by the kind of event that did it; nested events count apart.
enum Phase { paintPhase, layoutPhase, queuedPhase, otherPhase, phaseCount };
using PhaseTimes = std::array<double, phaseCount>;

Phase phaseOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
        return paintPhase;
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Move:
        return layoutPhase;
    case QEvent::MetaCall:
    case QEvent::Timer:
        return queuedPhase;
    default:
        return otherPhase;
    }
}

class BenchApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timed)
            return QApplication::notify(receiver, event);
        const Phase phase = phaseOf(event->type());
        const double start = threadCpuMs();
        const double nestedBefore = _nested;
        _nested = 0;
        const bool answer = QApplication::notify(receiver, event);
        const double spent = threadCpuMs() - start;
        const double own = spent - _nested;
        times[phase] += own;
        if (phase == paintPhase && receiver->isWidgetType())
            paintsByClass[QString::fromLatin1(receiver->metaObject()->className())] += own;
        _nested = nestedBefore + spent;
        return answer;
    }
    bool timed = false;
    PhaseTimes times{};
    std::map<QString, double> paintsByClass;

private:
    double _nested = 0;
};

BenchApplication *benchApp() { return static_cast<BenchApplication *>(QCoreApplication::instance()); }

// Spread over the month, or all on its `day` when one is given.
QList<SocialPost> samplePosts(int count, const QDate &month, int day = 0)
{
    static const char *const platforms[] = {"linkedin", "instagram", "twitter", "tiktok"};
    static const PostStatus statuses[] = {PostStatus::scheduled, PostStatus::draft, PostStatus::published, PostStatus::failed};
    const int days = month.daysInMonth();
    QList<SocialPost> posts;
    posts.reserve(count);
    for (int i = 0; i < count; ++i) {
        SocialPost post;
        post.id = u"post-%1"_s.arg(i);
        post.workspaceId = u"bench"_s;
        post.platform = QString::fromLatin1(platforms[i % 4]);
        post.status = statuses[(i / 4) % 4];
        post.text = u"Post %1 of the launch month: what ships, who it helps and why now"_s.arg(i);
        const QDateTime at(QDate(month.year(), month.month(), day > 0 ? day : 1 + i % days), QTime(6 + i % 15, (i * 7) % 60));
        post.createdAt = at.addDays(-3).toUTC();
        post.scheduledAt = at.toUTC();
        posts.append(post);
    }
    return posts;
}

struct Frames {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<PhaseTimes> phases;
    template<typename Step>
    void measure(Step step)
    {
        QElapsedTimer frame;
        frame.start();
        const PhaseTimes before = benchApp()->times;
        const double cpuStart = threadCpuMs();
        step();
        // Twice: a rebuild queued by the step runs in the first pass, its paint in the second.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        wall.push_back(double(frame.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
        PhaseTimes spent{};
        double inEvents = 0;
        for (int i = 0; i < otherPhase; ++i) {
            spent[i] = benchApp()->times[i] - before[i];
            inEvents += spent[i];
        }
        spent[otherPhase] = cpu.back() - inEvents;
        phases.push_back(spent);
    }
    void print(const char *what) const
    {
        const double longestWall = *std::max_element(wall.begin(), wall.end());
        std::printf("%s: %zu frames, frame CPU p50 %.3f ms, longest %.3f ms (wall %.3f ms)", what, cpu.size(), medianCpu(),
                    longestCpu(), longestWall);
        if (benchApp()->timed) {
            const PhaseTimes &split = phases[size_t(std::max_element(cpu.begin(), cpu.end()) - cpu.begin())];
            std::printf(" = paint %.1f, layout %.1f, queued calls %.1f, rest %.1f", split[paintPhase], split[layoutPhase],
                        split[queuedPhase], split[otherPhase]);
        }
        std::printf("\n");
    }
    double longestCpu() const { return *std::max_element(cpu.begin(), cpu.end()); }
    double medianCpu() const
    {
        std::vector<double> sorted = cpu;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// Steps a scroll area through its whole height and back to the top, one frame a step.
void scrollThrough(Frames &frames, QScrollArea *area)
{
    if (!area)
        return;
    QScrollBar *bar = area->verticalScrollBar();
    for (int step = 0; step < 12; ++step)
        frames.measure([&] { bar->setValue(bar->value() + bar->pageStep()); });
    frames.measure([&] { bar->setValue(bar->maximum()); });
    frames.measure([&] { bar->setValue(bar->maximum() / 2); });
    frames.measure([&] { bar->setValue(0); });
}

QScrollArea *sheetScroll(SideSheet *sheet) { return sheet->findChild<QScrollArea *>(); }

// A closed sheet slides away over its animation's time: each of its frames counts in the step
// that closed it instead of landing in the steps after it. Between frames the bench sleeps
// without handling events, so no work goes unmeasured.
void untilClosed(Frames &frames, SideSheet *sheet)
{
    QElapsedTimer waited;
    waited.start();
    while (sheet->isVisible() && waited.elapsed() < 5000) {
        QThread::msleep(16);
        frames.measure([] {});
    }
}

// One filling of the calendar: its steps, printed; answers the longest frame's work.
double runCase(const char *what, const QList<SocialPost> &posts, const Workspace &workspace)
{
    ContentCalendarPage page(workspace);
    page.resize(1280, 1000);
    Frames build;
    build.measure([&] { page.setLoadedForTesting(workspace, posts); });
    page.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    // Interleaved with the steps, so that the floor sees the same load as they do.
    Frames floor;
    std::map<QString, double> floorPaints;
    const auto repaint = [&] {
        const auto others = benchApp()->paintsByClass;
        floor.measure([&] { page.repaint(); });
        for (const auto &[name, ms] : benchApp()->paintsByClass) {
            const auto before = others.find(name);
            floorPaints[name] += ms - (before == others.end() ? 0.0 : before->second);
        }
    };
    Frames paging;
    for (int round = 0; round < 10; ++round) {
        paging.measure([&] { page._navigateNext(); });
        repaint();
        paging.measure([&] { page._navigatePrevious(); });
        repaint();
    }
    Frames filtering;
    for (const char *platform : {"linkedin", "instagram", "twitter", "tiktok"}) {
        filtering.measure([&] { page._setPlatformFilter(QString::fromLatin1(platform)); });
        repaint();
        filtering.measure([&] { page._setPlatformFilter(std::nullopt); });
        repaint();
    }
    Frames reloading;
    for (int round = 0; round < 5; ++round) {
        reloading.measure([&] { page.setLoadedForTesting(workspace, posts); });
        repaint();
    }
    // The busiest day of the list opens in the sheet.
    const QDate busiest = content_calendar::postDate(posts.first()).date();
    Frames daySheet;
    daySheet.measure([&] { page._openDayPanel(busiest); });
    repaint();
    scrollThrough(daySheet, sheetScroll(page.daySheet()));
    daySheet.measure([&] { page._closeDayPanel(); });
    untilClosed(daySheet, page.daySheet());
    Frames drawer;
    drawer.measure([&] { page._setShowDrafts(true); });
    repaint();
    scrollThrough(drawer, sheetScroll(page.draftsDrawer()));
    drawer.measure([&] { page._setShowDrafts(false); });
    untilClosed(drawer, page.draftsDrawer());
    // The day view and the week show the selected day: the busiest, since its sheet opened.
    auto *scroll = page.findChild<QScrollArea *>(u"calendarScroll"_s);
    Frames week, day, agenda;
    for (const auto &[mode, frames] : {std::pair{content_calendar::ViewMode::week, &week},
                                       std::pair{content_calendar::ViewMode::day, &day},
                                       std::pair{content_calendar::ViewMode::agenda, &agenda}}) {
        frames->measure([&] { page._setViewMode(mode); });
        repaint();
        scrollThrough(*frames, scroll);
        frames->measure([&] { page._setViewMode(content_calendar::ViewMode::month); });
    }
    // Back to each view over the same posts, as the user flips between them.
    Frames again[4];
    for (int round = 0; round < 3; ++round) {
        for (const content_calendar::ViewMode mode : {content_calendar::ViewMode::week, content_calendar::ViewMode::day,
                                                      content_calendar::ViewMode::agenda, content_calendar::ViewMode::month}) {
            again[int(mode)].measure([&] { page._setViewMode(mode); });
            repaint();
        }
    }

    std::printf("calendar_month: %s (%lld posts)\n", what, qlonglong(posts.size()));
    build.print("first build (before the first show)");
    paging.print("paging away and back");
    filtering.print("platform filter on and off");
    reloading.print("lists replaced, as after a load");
    daySheet.print("day sheet opened, scrolled through, closed");
    drawer.print("drafts drawer opened, scrolled through, closed");
    week.print("week view shown, scrolled through, left");
    day.print("day view shown, scrolled through, left");
    agenda.print("agenda shown, scrolled through, left");
    again[int(content_calendar::ViewMode::week)].print("week shown again");
    again[int(content_calendar::ViewMode::day)].print("day view shown again");
    again[int(content_calendar::ViewMode::agenda)].print("agenda shown again");
    again[int(content_calendar::ViewMode::month)].print("month shown again");
    floor.print("floor: the whole page repainted unchanged");
    if (benchApp()->timed) {
        std::vector<std::pair<double, QString>> byTime;
        for (const auto &[name, ms] : floorPaints)
            byTime.emplace_back(ms / double(floor.cpu.size()), name);
        std::sort(byTime.rbegin(), byTime.rend());
        for (const auto &[ms, name] : byTime)
            std::printf("  floor paint of %s: %.3f ms a frame\n", qPrintable(name), ms);
    }
    const double longest = std::max({paging.longestCpu(), filtering.longestCpu(), reloading.longestCpu(),
                                     daySheet.longestCpu(), drawer.longestCpu(), week.longestCpu(), day.longestCpu(),
                                     agenda.longestCpu(), again[0].longestCpu(), again[1].longestCpu(),
                                     again[2].longestCpu(), again[3].longestCpu()});
    std::printf("longest frame: %.3f ms of work (the floor's median %.3f ms)\n\n", longest, floor.medianCpu());
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    // Themed as the studio is, so the page reads its colours the way it does there.
    AppTheme::instance().install();
    int count = 20000;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(u"--posts"_s); at >= 0 && at + 1 < arguments.size())
        count = std::max(1, arguments[at + 1].toInt());
    app.timed = arguments.contains(u"--phases"_s);

    Workspace workspace;
    workspace.id = u"bench"_s;
    workspace.name = u"Bench"_s;
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    const double crowdedDay = runCase("5,000 posts on one day", samplePosts(5000, month, today.day()), workspace);
    const double longest = std::max(crowdedDay, runCase("posts over one month", samplePosts(count, month), workspace));
    const bool pass = longest <= kFrameBudgetMs;
    std::printf("%s\n", pass ? "PASS: no frame needed over 16 ms of work" : "FAIL: a frame needed over 16 ms of work");
    return pass ? 0 : 1;
}
