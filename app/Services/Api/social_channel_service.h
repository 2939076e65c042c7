#pragma once

// A workspace's social publishing channels as the backend records them: the one-use link of a
// channel's connect page, whether the workspace counts the channel as connected, and removing it.

#include <QCoroTask>
#include <QString>

class SocialChannelService {
public:
    SocialChannelService() = delete;

    // The channel's connect page at `connectUrl`, bound by a one-use state to the signed-in user
    // and the workspace.
    static QCoro::Task<QString> connectLink(QString connectUrl, QString workspaceId, QString channelId);
    // What the workspace's connected accounts say of the channel ("x_twitter" and "twitter" are one).
    static QCoro::Task<bool> isConnected(QString workspaceId, QString channelId);
    static QCoro::Task<> disconnect(QString workspaceId, QString channelId);
};
