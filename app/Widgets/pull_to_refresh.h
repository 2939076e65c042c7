#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;
class ProgressSpinner;

// Pull to refresh for a scrolling list: wheeling (or dragging a touchpad) upwards past the top,
// or F5 while the list has focus, starts the reload, and a spinner shows over the top of the list
// until it has finished. A pull while a reload runs starts none. Belongs to the scroll area it watches.
class PullToRefresh final : public QObject {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<>()>;
    static constexpr int kPullDistance = 240;   // wheel units past the top

    static PullToRefresh *attach(QScrollArea *scroll, Reload reload);

    bool isRefreshing() const { return _refreshing; }
    // Starts a reload as a finished pull does.
    void refresh();

signals:
    void finished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PullToRefresh(QScrollArea *scroll, Reload reload);
    QCoro::Task<> run();
    void placeSpinner();

    QPointer<QScrollArea> _scroll;
    Reload _reload;
    ProgressSpinner *_spinner = nullptr;
    int _pulled = 0;
    bool _refreshing = false;
};
