#pragma once

#include "Models/social_channel.h"
#include "Models/workspace.h"

#include <QColor>
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace connections {

using ::SocialChannelConfig;
// youtube, instagram, tiktok, x_twitter, facebook, reddit, in the order of their cards.
const QList<SocialChannelConfig> &socialChannels();

// `_isPlatformConnected`: the local answers first, then the workspace's record; "x_twitter" and
// "twitter" are one channel.
bool isPlatformConnected(const QMap<QString, bool> &overrides, const QMap<QString, bool> &accounts, const QString &id);
// The accounts map with the channel (and its twin) set.
QMap<QString, bool> withChannel(QMap<QString, bool> accounts, const QString &id, bool connected);

} // namespace connections

// The workspace's publishing channels on its detail page: LinkedIn, six social channels, two
// that are coming, and the desktop video editors. It works on the detail page's workspace and
// announces each change of it; the page hands it a fresh copy after its own reload.
class WorkspaceConnectionsSection final : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceConnectionsSection(Workspace workspace, QWidget *parent = nullptr);

    const Workspace &workspace() const { return _workspace; }
    // A fresh copy of the workspace from the backend: its listed channels win over local answers.
    void workspaceReloaded(const Workspace &workspace);
    QMap<QString, bool> connectionOverrides() const { return _connectionOverrides; }
    bool isPlatformConnected(const QString &id) const;
    bool isDisconnecting(const QString &id) const { return _disconnectingPlatforms.value(id, false); }
    bool isLinkedInBusy() const { return _linkedInBusy; }

    // The three status reads of the opening, side by side.
    void startStatusChecks();

    QCoro::Task<> checkAndSyncLinkedIn() { return _checkAndSyncLinkedIn(); }
    QCoro::Task<> checkAndSyncYouTube() { return _checkAndSyncStatus(QStringLiteral("youtube"), false); }
    QCoro::Task<> checkAndSyncReddit() { return _checkAndSyncStatus(QStringLiteral("reddit"), false); }

    // How often the status of a channel whose sign-in page was opened is read again, so the card
    // turns connected once the user allows it in the browser.
    static void setSignInPollIntervalForTesting(int ms);
    bool isAwaitingSignIn(const QString &id) const { return _awaitingSignIn.contains(id); }

Q_SIGNALS:
    void workspaceChanged(const Workspace &workspace);

private:
    void rebuild();
    QWidget *_buildLinkedInConnectionCard();
    QWidget *_buildSocialChannelCard(const connections::SocialChannelConfig &config);
    QWidget *_buildPlaceholderPlatformCard(const QString &name, const QString &logo);
    QWidget *_buildEditorBlock();

    QCoro::Task<> _connectSocial(connections::SocialChannelConfig config);
    // The channel's setup page; it reports each change of the connection and closes with it.
    QCoro::Task<> _openChannelSetup(connections::SocialChannelConfig config);
    QCoro::Task<> _markPlatformConnected(QString id, QString name);
    QCoro::Task<> _disconnectSocial(QString id, QString name);
    QCoro::Task<> _connectLinkedIn();
    QCoro::Task<> _disconnectLinkedIn();
    QCoro::Task<> _checkAndSyncLinkedIn();
    // A status read of YouTube or Reddit; `announce` tells the person what it found.
    QCoro::Task<> _checkAndSyncStatus(QString id, bool announce);

    // Reads the channel's status now and then until it is connected or the wait runs out.
    void _awaitSignIn(const QString &id, const QString &link);
    void _pollSignIns();

    void setWorkspace(const Workspace &workspace);
    void snack(const QString &text, const QColor &background);
    void run(QCoro::Task<> task, const QString &where);

    Workspace _workspace;
    QMap<QString, bool> _connectionOverrides;
    QMap<QString, bool> _disconnectingPlatforms;
    bool _linkedInBusy = false;
    QVBoxLayout *_column = nullptr;
    // Channel id -> reads left before the wait for its sign-in ends.
    QMap<QString, int> _awaitingSignIn;
    // Channel id -> the sign-in link last opened, offered to copy when no browser shows it.
    QMap<QString, QString> _signInLinks;
    class QTimer *_signInPoll = nullptr;
};
