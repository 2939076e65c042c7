#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The static client of the backend's workspace, post, project and generation endpoints.
// Every operation takes a fresh identity token ("Not authenticated" when signed out) and
// goes through the one request convention; nothing is kept between calls.
class ApiService {
public:
    ApiService() = delete;

    // Workspaces
    static QCoro::Task<QList<QJsonObject>> getWorkspaces();
    static QCoro::Task<QJsonObject> getWorkspace(QString workspaceId);
    static QCoro::Task<QString> createWorkspace(QJsonObject workspace);
    static QCoro::Task<> updateWorkspace(QString workspaceId, QJsonObject changes);
    static QCoro::Task<> deleteWorkspace(QString workspaceId);
    static QCoro::Task<QJsonObject> getWorkspaceSummary(QString workspaceId);
    static QCoro::Task<QString> uploadWorkspaceLogo(QByteArray bytes, QString mimeType,
                                                    QString fileName, QString workspaceId);

    // Social posts
    static QCoro::Task<QList<QJsonObject>> getSocialPosts(QString workspaceId,
                                                          std::optional<QString> status = {});
    static QCoro::Task<QString> createSocialPost(QJsonObject post);
    static QCoro::Task<> updateSocialPost(QString postId, QJsonObject changes);
    static QCoro::Task<> bulkSocialPostAction(QString action, QStringList postIds,
                                              std::optional<QDateTime> scheduledAt = {},
                                              std::optional<QString> status = {});
    static QCoro::Task<QJsonObject> importSocialPostsCSV(QString workspaceId, QByteArray bytes,
                                                         QString fileName);
    static QCoro::Task<QString> exportSocialPostsCSV(QString workspaceId);
    static QCoro::Task<QJsonObject> generatePostContent(QString platform, QString topic,
                                                        QString workspaceId,
                                                        QJsonObject answers = {},
                                                        bool wantsImage = false);

    // Projects
    static QCoro::Task<QList<QJsonObject>> getProjects(std::optional<QString> workspaceId = {});
    static QCoro::Task<QString> createProject(QJsonObject project);
    static QCoro::Task<> updateProject(QString projectId, QJsonObject changes);
    static QCoro::Task<> deleteProject(QString projectId);

    // Generation history
    struct GenerationToSave {
        QString type{};
        QString prompt{};
        QString result{};
        std::optional<QString> contentType{};
        std::optional<double> duration{};
        std::optional<QString> language{};
        std::optional<QString> platform{};
    };
    static QCoro::Task<QList<QJsonObject>> getGenerations(QString type);
    static QCoro::Task<> saveGeneration(GenerationToSave generation);
    static QCoro::Task<> deleteGeneration(QString generationId);
    static QCoro::Task<> deleteAllGenerations();
    // Everything the backend holds for the user; {"error": ...} on an answer other than 200.
    static QCoro::Task<QJsonObject> exportUserData();

    // Ad-hoc image
    static QCoro::Task<QString> uploadAdhocImage(QString fileName, QByteArray bytes);

    // Platform connection and publishing (api_service_publishing.cpp)

    // Planning and analytics (api_service_planning.cpp)

    // Creative pipeline (api_service_creative.cpp)

    // Developer keys, MCP servers, messaging bots, operators' console, account
    // (api_service_developer.cpp)

    // The bound of generatePostContent and of each createProject attempt (60 s); tests
    // shorten it. A zero duration restores the default.
    static constexpr std::chrono::milliseconds defaultLongTimeout{60000};
    static std::chrono::milliseconds longTimeout();
    static void setLongTimeoutForTesting(std::chrono::milliseconds timeout);

    // The header that lets a retried createProject answer the first creation.
    static constexpr const char *idempotencyHeader = "Idempotency-Key";

    // The title saveGeneration files locally: the prompt, cut at 40 characters with "...",
    // or the type when the prompt is empty.
    static QString generationTitle(const QString &prompt, const QString &type);
    // Non-empty pieces of a text split at runs of white space.
    static int wordCount(const QString &text);
};
