#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace backend_request { struct Answer; }

// Invite links, members and activity of shared workspaces. Static operations without state;
// every one takes a fresh identity token ("Not authenticated" when signed out).
class WorkspaceSharingService {
public:
    WorkspaceSharingService() = delete;

    // The token of a pasted invite address or bare token; "" when there is none.
    static QString extractToken(const QString &pasted);

    static QCoro::Task<QJsonObject> preview(QString pasted);
    static QCoro::Task<QJsonObject> join(QString pasted);
    static QCoro::Task<QJsonObject> members(QString workspaceId);
    static QCoro::Task<> removeMember(QString workspaceId, QString userId);
    static QCoro::Task<> setMemberAccess(QString workspaceId, QString userId, QString permission);
    static QCoro::Task<QList<QJsonObject>> listShareLinks(QString workspaceId);
    static QCoro::Task<QJsonObject> createShareLink(QString workspaceId, QString permission);
    static QCoro::Task<> revokeShareLink(QString workspaceId, QString linkId);
    // The latest entries, newest first.
    static QCoro::Task<QList<QJsonObject>> activity(QString workspaceId);

    static constexpr int activityLimit = 25;

    // The token of a pasted text, refused before anything is sent when it is empty or holds
    // characters that no share token has.
    static QString _checkedToken(const QString &token);
    // Raises the answer's detail, else the generic text.
    [[noreturn]] static void _fail(const backend_request::Answer &answer);
};
