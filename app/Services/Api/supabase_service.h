/*
 * Declares static operations on connectors, webhooks and design assets, together with a group that
 * forwards to ApiService. Each SupabaseService operation returns a QCoro task, so a caller gets
 * the result, or the exception, by awaiting it. The class cannot be instantiated, and identifiers
 * such as workspaceId are passed on each call instead of being remembered from an earlier one.
 * Results are mostly raw QJsonObject values, so reading their keys is left to the caller. The
 * masking functions at the end are ordinary synchronous calls on strings.
 */
#pragma once

// The connector endpoints of the second backend client (Drive, Slack, automation webhooks,
// design tools) and a few operations that forward to ApiService. The shared helpers
// _headers and _errorFrom live in namespace supabase_service (Services/Backend/backend_request.h).

#include "Services/Api/api_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SupabaseService {
public:
    // Deleted because everything here is static: there is no instance to create, and no call
    // depends on an object being set up first.
    SupabaseService() = delete;

    // Google Drive
    static QCoro::Task<QJsonObject> getGDriveStatus(QString workspaceId);
    static QCoro::Task<QString> startGDriveAuth(QString workspaceId);
    // A Task<> yields no value, so awaiting it can report a failure only by throwing. A caller
    // that drops the task does not see that exception.
    static QCoro::Task<> disconnectGDrive(QString workspaceId);
    // How many items the server-side backup took.
    static QCoro::Task<qint64> backupWorkspaceToGDrive(QString workspaceId);
    // Uploads the backup ZIP; a refused or failed upload is an error, never a silent success.
    static QCoro::Task<QJsonObject> uploadWorkspaceBackupZipToGDrive(QByteArray zipBytes, QString fileName,
                                                                     QString workspaceId);

    // Slack
    static QCoro::Task<QJsonObject> getSlackStatus(QString workspaceId);
    // webhookUrl and workspaceId are both QString, so swapping them still compiles. The same holds
    // for the other neighbouring text parameters in this class; check the order at each call.
    static QCoro::Task<> connectSlack(QStringList eventTypes, QString webhookUrl, QString workspaceId);
    static QCoro::Task<> testSlack(QString workspaceId);
    static QCoro::Task<> disconnectSlack(QString workspaceId);

    // Automation webhooks
    static QCoro::Task<QStringList> getWebhookEventTypes();
    static QCoro::Task<QList<QJsonObject>> listWebhooks(QString workspaceId);
    static QCoro::Task<QJsonObject> registerWebhook(QString eventType, QString hookUrl, QString workspaceId);
    // Testing and deleting address one hook by its own id, with no workspaceId, unlike listing and
    // registering.
    static QCoro::Task<> testWebhook(QString webhookId);
    static QCoro::Task<> deleteWebhook(QString webhookId);

    // Design tools
    static QCoro::Task<QJsonObject> getDesignStatus(QString workspaceId);
    static QCoro::Task<QString> startDesignAuth(QString providerId, QString workspaceId);
    // The connected account's name, when the server gave one.
    static QCoro::Task<std::optional<QString>> connectFigmaToken(QString personalAccessToken, QString workspaceId);
    static QCoro::Task<> disconnectDesign(QString providerId, QString workspaceId);
    static QCoro::Task<QList<QJsonObject>> listDesignAssets(QString workspaceId);
    static QCoro::Task<QJsonObject> importDesignUrl(QString providerId, std::optional<QString> title, QString url,
                                                    QString workspaceId);
    static QCoro::Task<> deleteDesignAsset(QString assetId);
    // The workspace comes second here and figmaFileKey last, while listFigmaFrames takes the
    // workspace first. Both calls accept two plain strings, so arguments copied from one to the
    // other compile in the wrong order.
    static QCoro::Task<QList<QJsonObject>> listDesignItems(QString providerId, QString workspaceId,
                                                           std::optional<QString> figmaFileKey = {});
    // Names the item to import. The fields match the parameters of the provider calls below:
    // designId as in importCanvaDesign, fileKey and nodeId as in importFigmaFrame. The type does
    // not force any field to be set, so a wholly empty reference compiles too.
    struct DesignItemRef {
        std::optional<QString> designId{};
        std::optional<QString> fileKey{};
        std::optional<QString> nodeId{};
    };
    static QCoro::Task<QJsonObject> importDesignItem(QString providerId, std::optional<QString> title,
                                                     QString workspaceId, DesignItemRef item);
    static QCoro::Task<QList<QJsonObject>> listFigmaFrames(QString workspaceId, QString figmaFileKey);
    static QCoro::Task<QList<QJsonObject>> listCanvaDesigns(QString workspaceId);
    static QCoro::Task<QJsonObject> importFigmaFrame(QString fileKey, QString nodeId, std::optional<QString> title,
                                                     QString workspaceId);
    static QCoro::Task<QJsonObject> importCanvaDesign(QString designId, std::optional<QString> title,
                                                      QString workspaceId);

    // Forwards to ApiService
    static QCoro::Task<QList<QJsonObject>> getWorkspaces();
    static QCoro::Task<QJsonObject> getLinkedInStatus();
    static QCoro::Task<QList<QJsonObject>> getSocialPosts(QString workspaceId, std::optional<QString> status = {});
    static QCoro::Task<QList<QJsonObject>> getProjects(std::optional<QString> workspaceId = {});
    // GenerationToSave is nested in ApiService and cannot be forward declared, which is why this
    // header includes api_service.h.
    static QCoro::Task<std::optional<QString>> saveGeneration(ApiService::GenerationToSave generation);
    static QCoro::Task<QJsonObject> generatePostContent(QString platform, QString topic, QString workspaceId,
                                                        QJsonObject answers = {}, bool wantsImage = false);
    // The image parameters have no defaults, so a post without an image must pass empty optionals
    // for them. An empty localUtcOffset differs from 0, which is a real offset.
    static QCoro::Task<QJsonObject> scheduleLinkedInPost(std::optional<QByteArray> imageBytes,
                                                         std::optional<QString> imageFileName,
                                                         std::optional<QString> imageMimeType, QDateTime publishAt,
                                                         QString text, std::optional<QString> socialPostId = {},
                                                         std::optional<QByteArray> videoBytes = {},
                                                         std::optional<QString> videoFileName = {},
                                                         std::optional<QString> videoMimeType = {},
                                                         std::optional<QString> workspaceId = {},
                                                         std::optional<int> localUtcOffset = {});
    // The tail is ordered differently from scheduleLinkedInPost: socialPostId comes after the
    // three video parameters here and before them there. From videoFileName to workspaceId there
    // are four optional strings in a row, so a skipped argument shifts the rest without a compile
    // error.
    static QCoro::Task<QJsonObject> publishLinkedInNow(std::optional<QByteArray> imageBytes,
                                                       std::optional<QString> imageFileName,
                                                       std::optional<QString> imageMimeType, QString text,
                                                       std::optional<QByteArray> videoBytes = {},
                                                       std::optional<QString> videoFileName = {},
                                                       std::optional<QString> videoMimeType = {},
                                                       std::optional<QString> socialPostId = {},
                                                       std::optional<QString> workspaceId = {},
                                                       std::optional<int> localUtcOffset = {});
    // optionId may be empty but has no default, so each caller has to state it; confirmedManually
    // stays false unless it is passed.
    static QCoro::Task<QJsonObject> applyProfileBio(QString workspaceId, QString platform, QString text,
                                                    std::optional<QString> optionId, bool confirmedManually = false);
};

// Hook URLs and tokens as the screens may show them: scheme and host, the rest hidden.
namespace connector_masking {
// Takes a const reference because it finishes before returning. The tasks above take their text by
// value, since a coroutine can outlive the caller's argument.
QString maskedUrl(const QString &url);
QString maskedSecret(const QString &secret);
} // namespace connector_masking
