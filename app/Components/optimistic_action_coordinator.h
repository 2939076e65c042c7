#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Deletes from a list at once on screen, offers "Undo" for a few seconds, and only then
// deletes on the backend; a refused delete puts the item back. Pending deletes belong to the
// coordinator, not the screen: they commit on time even when the screen has closed, and
// they are committed when the app quits. The seconds stand still while the pointer rests on
// the Undo bar, so an Undo being reached for is not lost as the bar goes.
class OptimisticActionCoordinator final : public QObject {
    Q_OBJECT
public:
    static OptimisticActionCoordinator &instance();

    static constexpr std::chrono::milliseconds defaultUndoWindow{4'000};
    static constexpr std::chrono::milliseconds restoredMessageDuration{2'000};
    // How long quitting waits for the pending deletes to reach the backend.
    static constexpr std::chrono::milliseconds quitCommitBound{3'000};

    using Commit = std::function<QCoro::Task<>()>;

    // Returns at once; hide runs now, the commit after the undo window.
    void performOptimisticDelete(const QString &key, QWidget *context, const QString &label, Commit commit,
                                 std::function<void()> hide, std::function<void()> restore);

    // Commits the pending delete of a key now.
    void _commitPending(const QString &key);
    // Commits every pending delete and waits for them, within quitCommitBound.
    void commitAllPending();

    bool isPending(const QString &key) const { return _pending.contains(key); }
    int inFlight() const { return _inFlight; }

    void setUndoWindowForTesting(std::chrono::milliseconds window) { _undoWindow = window; }
    void resetForTesting();

private:
    OptimisticActionCoordinator();

    struct Delete {
        QString key;
        QString label;
        QPointer<QWidget> context;
        QPointer<QWidget> undoBar;
        Commit commit;
        std::function<void()> restore;
        bool undone = false;
        bool commitBegun = false;
        std::optional<std::chrono::milliseconds> heldRemaining;  // while the pointer is on the bar
    };
    struct _PendingOptimisticAction {
        QTimer *timer = nullptr;
        std::shared_ptr<Delete> action;
    };

    QCoro::Task<> runCommit(std::shared_ptr<Delete> action);
    void undo(const std::shared_ptr<Delete> &action);
    void holdWhilePointed(const std::shared_ptr<Delete> &action, bool pointed);
    static bool isShown(const QPointer<QWidget> &context);

    QHash<QString, _PendingOptimisticAction> _pending;
    std::chrono::milliseconds _undoWindow = defaultUndoWindow;
    int _inFlight = 0;
};
