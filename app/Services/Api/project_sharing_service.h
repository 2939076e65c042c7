#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

namespace backend_request { struct Answer; }

// Joining projects by link, their members, and public read-only links that expire. Static
// operations without state; all but the public preview take a fresh identity token.
class ProjectSharingService {
public:
    ProjectSharingService() = delete;

    // The token of a pasted project address (its "token" query value first) or bare token.
    static QString extractToken(const QString &pasted);

    static QCoro::Task<QJsonObject> previewSharedProject(QString pasted);
    static QCoro::Task<QJsonObject> joinSharedProject(QString pasted);
    static QCoro::Task<QJsonObject> getMembers(QString projectId);
    static QCoro::Task<> removeMember(QString projectId, QString userId);
    // Removes the signed-in user; "Not authenticated" when nobody is.
    static QCoro::Task<> leaveProject(QString projectId);
    // expiresIn: "1h", "24h", "7d", "30d" or "never".
    static QCoro::Task<QJsonObject> createPublicShare(QString projectId, QString expiresIn);
    static QCoro::Task<> revokePublicShare(QString projectId, QString shareId);
    // The project's live public link, or an empty object when it has none.
    static QCoro::Task<QJsonObject> currentPublicShare(QString projectId);
    // Gives the same link a new lifetime; answers the link object with its new expires_at.
    static QCoro::Task<QJsonObject> extendPublicShare(QString projectId, QString shareId, QString expiresIn);
    // Revokes every live public link of the project.
    static QCoro::Task<> revokeAllPublicShares(QString projectId);
    // Token-free: anyone holding the link may look.
    static QCoro::Task<QJsonObject> getPublicPreview(QString previewToken);

    [[noreturn]] static void _fail(const backend_request::Answer &answer);
};
