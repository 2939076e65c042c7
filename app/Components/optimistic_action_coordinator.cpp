/*
 * Keeps one record per key in `_pending`, each with a one-shot timer and a shared Delete. A record
 * leaves the map by undo, by its timer, or by a forced commit, and the last two end in runCommit.
 * The flags `undone` and `commitBegun` on the shared Delete make undo and commit exclude each
 * other, even when a late click or timeout arrives. Commits that have started are counted in
 * `_inFlight`, which quitting watches.
 */
#include "Components/optimistic_action_coordinator.h"

#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_snack_bar.h"
#include "engine/log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

OptimisticActionCoordinator &OptimisticActionCoordinator::instance()
{
    static OptimisticActionCoordinator coordinator;
    return coordinator;
}

OptimisticActionCoordinator::OptimisticActionCoordinator()
{
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &OptimisticActionCoordinator::commitAllPending);
}

// A screen that still exists but is hidden counts as not shown, so it gets no restore and no
// snackbar.
bool OptimisticActionCoordinator::isShown(const QPointer<QWidget> &context)
{
    return context && context->isVisible();
}

void OptimisticActionCoordinator::performOptimisticDelete(const QString &key, QWidget *context, const QString &label,
                                                          Commit commit, std::function<void()> hide,
                                                          std::function<void()> restore)
{
    // Inserting over an existing key would drop the earlier delete, so that one is committed
    // first.
    if (_pending.contains(key))
        _commitPending(key);

    if (hide)
        hide();
    StudioErgonomicsService::instance().feedbackLight();

    auto action = std::make_shared<Delete>();
    action->key = key;
    action->label = label;
    action->context = context;
    action->commit = std::move(commit);
    action->restore = std::move(restore);

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, action, timer] {
        auto found = _pending.find(action->key);
        // Comparing the action as well as the key keeps this timeout from removing a newer delete
        // stored under the same key.
        if (found != _pending.end() && found->action == action)
            _pending.erase(found);
        timer->deleteLater();
        runCommit(action);
    });
    timer->start(_undoWindow);
    _pending.insert(key, _PendingOptimisticAction{timer, action});

    if (isShown(action->context)) {
        try {
            // The bar's callbacks hold the action weakly, so a bar that lingers does not keep a
            // finished delete and its closures alive.
            SnackBarAction undoAction{u"Undo"_s, AppThemeContext::colors(context).accentGradientEnd,
                                      [this, weak = std::weak_ptr<Delete>(action)] {
                                          if (auto held = weak.lock())
                                              undo(held);
                                      }};
            const SnackBarOptions options = SnackBarOptions{}
                                                .withAction(undoAction)
                                                .withIcon(AppIcon::trash)
                                                .withDurationMs(int(_undoWindow.count()));
            showVSnackBar(context, label + u" deleted"_s, options);
            VSnackBar *bar = currentVSnackBar(context);
            action->undoBar = bar;
            if (bar) {
                const auto hold = [this, weak = std::weak_ptr<Delete>(action)](bool pointed) {
                    if (auto held = weak.lock())
                        holdWhilePointed(held, pointed);
                };
                connect(bar, &VSnackBar::pointerOverChanged, this, hold);
                // A bar destroyed under the pointer may send no leave signal; without this the
                // stopped timer would never restart and the delete would stay pending.
                connect(bar, &QObject::destroyed, this, [hold] { hold(false); });
            }
        } catch (...) {
            // A snackbar that cannot be shown changes nothing about the delete.
        }
    }
}

// Does nothing once the commit has begun. Before that, it stops the timer and drops the record, so
// the backend is not called.
void OptimisticActionCoordinator::undo(const std::shared_ptr<Delete> &action)
{
    if (action->commitBegun || action->undone)
        return;
    action->undone = true;
    auto found = _pending.find(action->key);
    if (found != _pending.end() && found->action == action) {
        found->timer->stop();
        found->timer->deleteLater();
        _pending.erase(found);
    }
    if (action->restore && isShown(action->context))
        action->restore();
    StudioErgonomicsService::instance().feedbackSuccess();
    if (isShown(action->context)) {
        try {
            showVSnackBar(action->context, action->label + u" restored"_s,
                          SnackBarOptions{}.withIsSuccess(true).withDurationMs(int(restoredMessageDuration.count())));
        } catch (...) {
        }
    }
}

// Stops the countdown while the pointer is on the bar and later resumes it with what was left:
// with the 4000 ms window, a pointer arriving after 1500 ms stores 2500 ms, and leaving starts the
// timer with 2500. A delete no longer pending is ignored.
void OptimisticActionCoordinator::holdWhilePointed(const std::shared_ptr<Delete> &action, bool pointed)
{
    const auto found = _pending.constFind(action->key);
    if (found == _pending.cend() || found->action != action)
        return;
    QTimer *timer = found->timer;
    if (pointed && timer->isActive()) {
        action->heldRemaining = std::chrono::milliseconds(std::max(0, timer->remainingTime()));
        timer->stop();
    } else if (!pointed && action->heldRemaining) {
        timer->start(*action->heldRemaining);
        action->heldRemaining.reset();
    }
}

void OptimisticActionCoordinator::_commitPending(const QString &key)
{
    auto found = _pending.find(key);
    if (found == _pending.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const _PendingOptimisticAction pending = *found;
    _pending.erase(found);
    pending.timer->stop();
    pending.timer->deleteLater();
    runCommit(pending.action);
}

// Takes the shared pointer by value so the coroutine's frame keeps the action alive across the
// await.
QCoro::Task<> OptimisticActionCoordinator::runCommit(std::shared_ptr<Delete> action)
{
    if (action->undone || action->commitBegun)
        co_return;
    action->commitBegun = true;
    // Past the undo window an Undo still on screen would do nothing, so it goes.
    if (action->undoBar && action->context && currentVSnackBar(action->context) == action->undoBar)
        hideVSnackBar(action->context);
    // Raised before the await and lowered after both catch blocks, so a commit that throws is not
    // counted as running for ever.
    ++_inFlight;
    QString failure;
    try {
        if (action->commit)
            co_await action->commit();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = u"unknown error"_s;
    } catch (...) {
        failure = u"unknown error"_s;
    }
    --_inFlight;
    if (failure.isEmpty())
        co_return;
    qCWarning(lcNetwork).noquote() << u"Server commit failed for "_s + action->key + u": "_s + failure;
    // A closed screen has no list to put the item back into.
    if (!isShown(action->context))
        co_return;
    if (action->restore)
        action->restore();
    try {
        showVSnackBar(action->context, u"Failed to delete "_s + action->label + u". Restored."_s,
                      SnackBarOptions{}.withIsError(true));
    } catch (...) {
    }
}

void OptimisticActionCoordinator::commitAllPending()
{
    // The keys are copied because each _commitPending call erases from the map.
    const QStringList keys = _pending.keys();
    for (const QString &key : keys)
        _commitPending(key);
    if (_inFlight == 0)
        return;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    // Started commits need the event loop to finish, so it is run by hand here until none is left
    // or 3000 ms have passed.
    while (_inFlight > 0 && waited.elapsed() < quitCommitBound.count())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Drops pending deletes without committing or restoring them.
void OptimisticActionCoordinator::resetForTesting()
{
    for (auto &pending : _pending) {
        pending.timer->stop();
        pending.timer->deleteLater();
    }
    _pending.clear();
    _undoWindow = defaultUndoWindow;
}
