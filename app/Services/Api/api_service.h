#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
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
    // A refusal (any answer but 2xx) raises the backend's detail, else "Failed to delete
    // workspace.", so a workspace the backend kept never looks deleted.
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
    // Empty when there are none (200 with an empty list, or 404); another status raises.
    static QCoro::Task<QList<QJsonObject>> getProjects(std::optional<QString> workspaceId = {});
    // Files nothing locally; the studio's own saves go through
    // StudioInsightsService::createAndRecordProject.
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
    // Empty when there are none of the kind (200 with an empty list, or 404); another status raises.
    static QCoro::Task<QList<QJsonObject>> getGenerations(QString type);
    // The id the backend filed the generation under (empty when its answer names none), or none
    // when it refused it. Whether a generation may be saved at all (not in incognito mode) is
    // the caller's to decide: StudioInsightsService::saveAndRecordGeneration.
    static QCoro::Task<std::optional<QString>> saveGeneration(GenerationToSave generation);
    static QCoro::Task<> deleteGeneration(QString generationId);
    static QCoro::Task<> deleteAllGenerations();
    // Everything the backend holds for the user; {"error": ...} on an answer other than 200.
    static QCoro::Task<QJsonObject> exportUserData();

    // Ad-hoc image
    static QCoro::Task<QString> uploadAdhocImage(QString fileName, QByteArray bytes);

    // Platform connection and publishing (api_service_publishing.cpp)
    // LinkedIn, Reddit and YouTube: status maps, consent links, disconnects, posting. A post that
    // goes out is recorded by the backend in the same request: in the workspace post named by
    // socialPostId, else in a new post of workspaceId, else nowhere; platformData goes into it,
    // and so do the media links given (an empty one: none). With localUtcOffset (seconds east of
    // UTC) the record keeps its time as that wall-clock time without a zone; else in UTC.
    static QCoro::Task<QJsonObject> getLinkedInStatus();
    static QCoro::Task<QString> getLinkedInConnectUrl();
    static QCoro::Task<> disconnectLinkedIn();
    static QCoro::Task<QJsonObject> scheduleLinkedInPost(std::optional<QByteArray> imageBytes,
                                                         std::optional<QString> imageFileName,
                                                         std::optional<QString> imageMimeType,
                                                         QDateTime publishAt,
                                                         std::optional<QString> socialPostId, QString text,
                                                         std::optional<QByteArray> videoBytes = {},
                                                         std::optional<QString> videoFileName = {},
                                                         std::optional<QString> videoMimeType = {},
                                                         std::optional<QString> workspaceId = {},
                                                         std::optional<int> localUtcOffset = {});
    static QCoro::Task<QJsonObject> publishLinkedInNow(std::optional<QByteArray> imageBytes,
                                                       std::optional<QString> imageFileName,
                                                       std::optional<QString> imageMimeType, QString text,
                                                       std::optional<QByteArray> videoBytes = {},
                                                       std::optional<QString> videoFileName = {},
                                                       std::optional<QString> videoMimeType = {},
                                                       std::optional<QString> socialPostId = {},
                                                       std::optional<QString> workspaceId = {},
                                                       std::optional<QString> imageUrl = {},
                                                       std::optional<QString> videoUrl = {},
                                                       std::optional<int> localUtcOffset = {});
    static QCoro::Task<QJsonObject> getRedditStatus();
    static QCoro::Task<QString> getRedditConnectUrl();
    static QCoro::Task<> disconnectReddit();
    static QCoro::Task<QJsonObject> scheduleRedditPost(QDateTime publishAt, QString subreddit, QString text,
                                                       QString title, std::optional<QString> url = {},
                                                       std::optional<QString> socialPostId = {},
                                                       std::optional<QString> workspaceId = {},
                                                       std::optional<QJsonObject> platformData = {},
                                                       std::optional<int> localUtcOffset = {});
    static QCoro::Task<QJsonObject> publishRedditNow(QString subreddit, QString text, QString title,
                                                     std::optional<QString> url = {},
                                                     std::optional<QString> socialPostId = {},
                                                     std::optional<QString> workspaceId = {},
                                                     std::optional<QJsonObject> platformData = {},
                                                     std::optional<int> localUtcOffset = {});
    static QCoro::Task<QJsonObject> getYouTubeStatus();
    static QCoro::Task<QString> getYouTubeConnectUrl();
    static QCoro::Task<> disconnectYouTube();
    static QCoro::Task<QJsonObject> uploadYouTubeVideo(QString description, QString privacyStatus,
                                                       std::optional<QDateTime> publishAt, QString tags,
                                                       QString title, QByteArray videoBytes,
                                                       QString videoFileName,
                                                       std::optional<QString> socialPostId = {},
                                                       std::optional<QString> workspaceId = {},
                                                       std::optional<QJsonObject> platformData = {},
                                                       std::optional<int> localUtcOffset = {});
    // The publishing platforms with their connection state; empty on a refused answer.
    static QCoro::Task<QList<QJsonObject>> getPlatforms();

    // Planning and analytics (api_service_planning.cpp)
    static QCoro::Task<QList<QJsonObject>> getCadences(QString workspaceId);
    static QCoro::Task<QJsonObject> createCadence(QString workspaceId, QJsonObject cadence);
    static QCoro::Task<QJsonObject> updateCadence(QString workspaceId, QString cadenceId,
                                                  QJsonObject cadence);
    static QCoro::Task<> deleteCadence(QString workspaceId, QString cadenceId);
    static QCoro::Task<> toggleCadence(QString workspaceId, QString cadenceId, bool active);
    // The end goes out as UTC ISO-8601 so the backend reads the same instant whatever the
    // zone of the caller; none ends the pause.
    static QCoro::Task<QJsonObject> pauseCadenceUntil(QString workspaceId, QString cadenceId,
                                                      std::optional<QDateTime> until);
    static QCoro::Task<QJsonObject> runCadenceNow(QString workspaceId, QString cadenceId);
    static QCoro::Task<QList<QJsonObject>> getCadenceHistory(QString workspaceId, QString cadenceId);
    static QCoro::Task<QJsonObject> getBestPostingTimes(QString workspaceId);
    // One object per platform: "platform", "posts_per_week", "goal", "content_pillars".
    static QCoro::Task<QJsonObject> generateContentPlanDrafts(int days, bool generateImages,
                                                              QList<QJsonObject> platforms,
                                                              QString workspaceId);
    static QCoro::Task<QJsonObject> getPostAnalytics(QString workspaceId);
    static QCoro::Task<QJsonObject> syncLinkedInAnalytics(QString workspaceId);
    static QCoro::Task<QJsonObject> getContentVelocity();
    static QCoro::Task<QString> exportAnalyticsCSV(QString workspaceId);
    static QCoro::Task<QJsonObject> runPostMortem(QString workspaceId);
    static QCoro::Task<QJsonObject> getLatestPostMortem(QString workspaceId);
    static QCoro::Task<QJsonObject> updateLearnedRule(bool active, QString ruleId, QString workspaceId);
    static QCoro::Task<> deleteLearnedRule(QString ruleId, QString workspaceId);
    // The bounds of the content planner (120 s) and of a post-mortem run (60 s); tests shorten
    // them. A zero duration restores the defaults.
    static constexpr std::chrono::milliseconds defaultPlannerTimeout{120000};
    static constexpr std::chrono::milliseconds defaultPostMortemTimeout{60000};
    static void setPlanningTimeoutsForTesting(std::chrono::milliseconds planner,
                                              std::chrono::milliseconds postMortem);

    // Creative pipeline (api_service_creative.cpp)
    // Storyboards fail loudly: a made-up sample would pass for the user's own result.
    static QCoro::Task<QJsonObject> generateStoryboard(QString aspectRatio, QString framework, QString pacing,
                                                       QString topic, std::optional<QString> voiceId,
                                                       std::optional<QString> workspaceId);
    static QCoro::Task<QJsonObject> regenerateStoryboardScene(QString aspectRatio, QString currentNarration,
                                                              QString currentVisualPrompt,
                                                              std::optional<QString> narrationOverride,
                                                              std::optional<QString> promptOverride, QString role,
                                                              int sceneId, QString topic);
    static QCoro::Task<QJsonObject> runShortsFactory(bool autoSaveDeliverable, int durationSeconds,
                                                     QString modelTier, QString targetPlatform, QString tone,
                                                     QString topic, QString workspaceId);
    static QCoro::Task<QJsonArray> getPipelineRecipes();
    static QCoro::Task<QJsonObject> assembleBRoll(QString aspectRatio, QString pacing, QString script,
                                                  QString workspaceId);
    static QCoro::Task<QJsonObject> exportBRollEdl(QString timelineId);
    static QCoro::Task<QJsonArray> getBRollTimelines(QString workspaceId);
    static QCoro::Task<QList<QJsonObject>> getRenderJobs();
    static QCoro::Task<bool> cancelRenderJob(QString jobId);
    static QCoro::Task<std::optional<QJsonObject>> triggerTestRender(QString title);
    static QCoro::Task<QList<QJsonObject>> listClonedVoices();
    // A cloned voice's id: its "voice_id", else its "id" (answers carry one or both); empty when neither is a text.
    static QString clonedVoiceId(const QJsonObject &voice);
    static QCoro::Task<QJsonObject> cloneVoice(QByteArray sampleBytes, QString description, QString fileName,
                                               QString voiceName);
    static QCoro::Task<bool> deleteClonedVoice(QString voiceId);
    static QCoro::Task<QJsonObject> runBriefPipeline(QStringList targetPlatforms, QString topicOrBrief,
                                                     std::optional<QString> workspaceId);
    static QCoro::Task<QJsonObject> auditProfile(QString workspaceId, QString platform);
    static QCoro::Task<QList<QJsonObject>> generateProfileBios(QString workspaceId, QString platform,
                                                               std::optional<QString> currentBio,
                                                               std::optional<QString> extraNotes);
    static QCoro::Task<QList<QJsonObject>> getProfileBioHistory(QString workspaceId, QString platform);
    static QCoro::Task<QJsonObject> submitManualProfile(QString workspaceId, QString platform, QJsonObject fields);
    static QCoro::Task<QJsonObject> applyProfileBio(QString workspaceId, QString platform, bool confirmedManually,
                                                    QString text, std::optional<QString> optionId);
    // The brief pipeline's bound (120 s) and the bio job's polling (60 polls, 3 s apart); tests
    // shorten them. A zero duration restores the default.
    static constexpr std::chrono::milliseconds defaultBriefTimeout{120000};
    static constexpr std::chrono::milliseconds defaultBioPollInterval{3000};
    static constexpr int bioPollLimit = 60;
    static void setCreativeTimingForTesting(std::chrono::milliseconds briefTimeout,
                                            std::chrono::milliseconds bioPollInterval);

    // Developer keys, MCP servers, messaging bots, operators' console, account
    // (api_service_developer.cpp)
    // Developer applications; the answer to a creation carries the full key once.
    static QCoro::Task<QList<QJsonObject>> getDeveloperApps();
    static QCoro::Task<QJsonObject> createDeveloperApp(bool approvalRequired, int dailyCreditLimit,
                                                       QString description,
                                                       std::optional<QString> lockedWorkspaceId,
                                                       QString name, QStringList scopes);
    // No workspace lifts the lock.
    static QCoro::Task<QJsonObject> updateDeveloperApp(QString appId, bool approvalRequired,
                                                       int dailyCreditLimit,
                                                       std::optional<QString> lockedWorkspaceId,
                                                       QStringList scopes);
    static QCoro::Task<bool> toggleDeveloperApp(QString appId, bool active);
    static QCoro::Task<bool> deleteDeveloperApp(QString appId);
    // Custom MCP servers
    static QCoro::Task<QList<QJsonObject>> getCustomMcpTemplates();
    static QCoro::Task<QList<QJsonObject>> getCustomMcpServers();
    static QCoro::Task<QJsonObject> createCustomMcpServer(QString authHeaderName, QString authToken,
                                                          QString authType, QString description,
                                                          QString name, QString serverUrl,
                                                          QString transport);
    static QCoro::Task<QJsonObject> testCustomMcpDraft(QString authHeaderName, QString authToken,
                                                       QString authType, QString serverUrl,
                                                       QString transport);
    static QCoro::Task<QJsonObject> updateCustomMcpServer(QString serverId, bool active);
    static QCoro::Task<bool> deleteCustomMcpServer(QString serverId);
    static QCoro::Task<QJsonObject> syncCustomMcpServer(QString serverId);
    static QCoro::Task<QJsonObject> callCustomMcpTool(QString serverId, QJsonObject arguments,
                                                      QString toolName);
    // Messaging bots of a workspace; a refusal gives none.
    static QCoro::Task<std::optional<QJsonObject>> getMessagingBotSettings(QString workspaceId);
    static QCoro::Task<std::optional<QJsonObject>> updateMessagingBotSettings(QString workspaceId,
                                                                              QJsonObject settings);
    static QCoro::Task<QList<QJsonObject>> getMessagingBotHistory(QString workspaceId);
    static QCoro::Task<std::optional<QJsonObject>> simulateMessagingBotIncoming(QJsonObject message);
    static QCoro::Task<std::optional<QJsonObject>> dispatchMessagingBotReview(QJsonObject review);
    // Operators' console. The figures come from the backend only: a refusal raises
    // notAuthorisedText (other failures their detail), never stand-in numbers.
    static constexpr const char *notAuthorisedText = "Not authorised";
    static QCoro::Task<QJsonObject> getAdminStats();
    // Both raise on a refusal ("Not authorised") or a failure, like the figures.
    static QCoro::Task<QList<QJsonObject>> getAdminUsers(QString search = {});
    static QCoro::Task<QList<QJsonObject>> getAdminFlags();
    // Whether the backend answers its health check.
    static QCoro::Task<bool> checkHealth();
    static QCoro::Task<bool> resolveAdminFlag(QString flagId, QString action);
    static QCoro::Task<bool> toggleAdminMaintenance(bool cutoff, std::optional<QString> reason = {});
    // Account record (exportUserData is with the generation history above).
    static QCoro::Task<std::optional<QJsonObject>> getCredentials();
    static QCoro::Task<> updateCredentials(QJsonObject fields);
    // The same, telling whether the backend saved the fields (a 200 answer).
    static QCoro::Task<bool> updateCredentialsSaved(QJsonObject fields);


    // The bound of generatePostContent and of each createProject attempt (60 s); tests
    // shorten it. A zero duration restores the default.
    static constexpr std::chrono::milliseconds defaultLongTimeout{60000};
    static std::chrono::milliseconds longTimeout();
    static void setLongTimeoutForTesting(std::chrono::milliseconds timeout);

    // The header that lets a retried createProject answer the first creation.
    static constexpr const char *idempotencyHeader = "Idempotency-Key";

    // The title a saved generation is filed under locally: the prompt, cut at 40 characters
    // with "...", or the type when the prompt is empty.
    static QString generationTitle(const QString &prompt, const QString &type);
    // Non-empty pieces of a text split at runs of white space.
    static int wordCount(const QString &text);
};
