#pragma once

#include <QCoroTask>
#include <QWidget>

class PageFrame;
class QBoxLayout;
class QVBoxLayout;

// What the user made with the studio on this machine: totals, time saved, speed, the last week
// and twenty weeks, and the tool families used, all from the insights service. "Sync" merges
// the backend's records again.
class InsightsDashboardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 760;

    explicit InsightsDashboardView(bool embedded = false, QWidget *parent = nullptr);
    bool isWide() const { return _wide; }
    QCoro::Task<> sync();
    // A sync that could not read the backend is said on this frame, with its Retry; without
    // one the view says it in place of the cards.
    void useFrame(PageFrame *frame);

    // Presentation values, kept apart so they can be checked.
    static double gaugeFill(double multiplier, int totalAssets);
    static int barHeight(double percentage);   // of a weekly bar, 6 to 75
    static QString weeklySubtitle(int total);
    static QString multiplierText(double multiplier);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void followSyncOnFrame();

    bool _embedded;
    bool _wide = false;
    PageFrame *_frame = nullptr;
    QVBoxLayout *_column = nullptr;
};

// The dashboard as a page of its own, with a back arrow when there is a page to return to.
class InsightsPage final : public QWidget {
    Q_OBJECT
public:
    explicit InsightsPage(QWidget *parent = nullptr);
};
