#pragma once

#include "Theme/color_role.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class PageFrame;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace admin_console {

// A figure as the card shows it: a number with all its digits and no separators, a text as it
// stands, "—" when the backend did not send it.
QString figureText(const QJsonObject &stats, const QString &key);
// The date part of a flag's creation time, the whole text when shorter, "Recent" without one.
QString flagDate(const QJsonObject &flag);
// A user row's title: the address, else the uid, else nothing.
QString userTitle(const QJsonObject &user);

} // namespace admin_console

// The operators' console: platform figures, the moderation queue, a user search and the
// maintenance cut-off. The backend decides who may use it; the page shows nothing of the
// console until the figures came back with a 200.
class AdminConsolePage final : public QWidget {
    Q_OBJECT
public:
    enum class Access { checking, granted, refused, failed };
    enum class ListState { loading, failed, ready };

    explicit AdminConsolePage(QWidget *parent = nullptr);

    Access access() const { return _access; }
    // The access check, then the lists and the health check of a granted console.
    bool isLoading() const;
    const QJsonObject &stats() const { return _stats; }
    const QList<QJsonObject> &flags() const { return _flags; }
    ListState flagsState() const { return _flagsState; }
    const QList<QJsonObject> &users() const { return _users; }
    ListState usersState() const { return _usersState; }
    bool maintenanceOn() const { return _maintenanceOn; }
    bool isTogglingCutoff() const { return _togglingCutoff; }
    std::optional<bool> healthy() const { return _healthy; }
    QTabBar *tabBar() const { return _tabController; }

private:
    QCoro::Task<> _loadAll();
    QCoro::Task<> _loadFlags();
    QCoro::Task<> _loadUsers(QString query = {});
    QCoro::Task<> _loadHealth();
    QCoro::Task<> _resolveFlag(QString id, QString action);
    QCoro::Task<> _toggleMaintenance(bool on);
    void _showSnack(const QString &message, bool isSuccess = false);

    QWidget *_buildOverviewTab();
    QWidget *_buildModerationTab();
    QWidget *_buildUsersTab();
    QWidget *_buildOperationsTab();
    QWidget *_buildKpiCard(const QString &label, const QString &key, AppIcon icon, ColorRole role);
    QWidget *_buildFlagCard(const QJsonObject &flag);

    void _showAccess();
    void _refreshFigures();
    void _refreshFlags();
    void _refreshUsers();
    void _refreshCutoff();

    Access _access = Access::checking;
    QString _accessError;
    QJsonObject _stats;
    QList<QJsonObject> _flags;
    ListState _flagsState = ListState::loading;
    QString _flagsError;
    QList<QJsonObject> _users;
    ListState _usersState = ListState::loading;
    QString _usersError;
    QString _usersQuery;
    quint64 _usersRequest = 0;
    bool _maintenanceOn = false;
    bool _togglingCutoff = false;   // from the flip until the backend answered or the question was declined
    bool _cutoffSending = false;
    std::optional<bool> _healthy;

    PageFrame *_frame = nullptr;
    QStackedWidget *_bodies = nullptr;
    QTabBar *_tabController = nullptr;
    QStackedWidget *_tabs = nullptr;
    QList<QLabel *> _figures;
    QLabel *_healthTitle = nullptr;
    QLabel *_healthLine = nullptr;
    QStackedWidget *_flagBodies = nullptr;
    QLabel *_flagsErrorText = nullptr;
    QVBoxLayout *_flagList = nullptr;
    QLineEdit *_search = nullptr;
    QStackedWidget *_userBodies = nullptr;
    QLabel *_usersMessage = nullptr;
    QVBoxLayout *_userList = nullptr;
    QCheckBox *_cutoffSwitch = nullptr;
    QLabel *_cutoffState = nullptr;
};
