#pragma once

#include "Services/Session/session_model.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class ProgressSpinner;
class SessionService;

// The devices signed in to the account: this device's session is marked, any other one is
// revoked at once, and all others after a confirmation. Opening the page registers nothing.
class ActiveSessionsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit ActiveSessionsScreen(QWidget *parent = nullptr);
    ~ActiveSessionsScreen() override;

    QCoro::Task<> loadAll();
    QCoro::Task<> revokeSession(QString sessionId);
    QCoro::Task<> revokeOthers();

    enum class State { loading, content, empty, error };
    State state() const { return _state; }
    bool isBusy() const { return _busy; }
    const std::optional<QString> &currentSessionId() const { return _currentId; }

    // How "Sign out others" is confirmed; the themed dialog by default, a fake in tests.
    using Confirm = std::function<QCoro::Task<bool>(QWidget *context)>;
    static void setConfirmForTesting(Confirm confirm);

private:
    QCoro::Task<std::optional<QString>> resolveCurrentSessionId();
    void show(State state);
    void rebuildCards();
    void setBusy(bool busy);
    void showSnack(const QString &message, bool success);

    std::shared_ptr<SessionService> _sessions;
    std::optional<QString> _currentId;
    QList<SessionModel> _list;
    State _state = State::loading;
    bool _busy = false;
    QStackedLayout *_stack = nullptr;
    QWidget *_skeleton = nullptr;
    QWidget *_page = nullptr;
    QWidget *_errorState = nullptr;
    QWidget *_emptyState = nullptr;
    QWidget *_content = nullptr;
    QLabel *_count = nullptr;
    QVBoxLayout *_cards = nullptr;
    QPushButton *_signOutOthers = nullptr;
    ProgressSpinner *_busyRing = nullptr;
};
