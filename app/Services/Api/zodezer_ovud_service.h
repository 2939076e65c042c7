#pragma once

#include "Services/Backend/job_follower.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// One platform of the content flow.
struct ContentPlatform {
    QString id;
    QString displayName;
    int formatCount = 0;

    static ContentPlatform fromJson(const QJsonObject &json);
};

// One format of a platform: the content type sent to the backend, its label and its kind.
struct ContentFormat {
    QString contentType;
    QString label;
    QString kind;

    static ContentFormat fromJson(const QJsonObject &json);
};

// What the wizard makes: a content type with its label, for a platform.
struct ZodezerOvudType {
    QString contentTypeId;
    QString label;
    QString platformId;

    static ZodezerOvudType fromFormat(const ContentFormat &format, const QString &platformId);
    // The predefined kind with that id; otherwise a kind whose platform is the id's first "_"
    // part and whose label is the remaining parts capitalised and joined by blanks (the id
    // itself when none remain).
    static ZodezerOvudType fromId(const QString &id);
};

struct FixedQuestion {
    QString id;
    QString label;
    QString type;
    QStringList options;
    QJsonValue defaultValue;
    std::optional<QString> dependsOn;
    std::optional<QString> dependsOnNot;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> step;
    std::optional<QString> subtitle;

    static FixedQuestion fromJson(const QJsonObject &json);
};

// The generation's answer: "done" with the records at once, or a job that fills them.
// Whether a result is stored where the wizard says (a project, the workspace's drafts), or was
// kept nowhere because incognito mode was on.
enum class ZodezerOvudKept { Saved, NotSaved };

struct ZodezerOvudGenerateResult {
    QString status;
    QString table;
    QList<QJsonObject> records;
    std::optional<QString> jobId;
    ZodezerOvudKept kept = ZodezerOvudKept::Saved;

    static ZodezerOvudGenerateResult fromJson(const QJsonObject &json);
};

struct ZodezerOvudQuestions {
    QList<FixedQuestion> fixedQuestions;
    QStringList aiQuestions;

    static ZodezerOvudQuestions fromJson(const QJsonObject &json);
};

Q_DECLARE_METATYPE(ContentPlatform)
Q_DECLARE_METATYPE(ZodezerOvudType)
Q_DECLARE_METATYPE(FixedQuestion)

// The content flow's backend client: formats, polish, questions, stored records and job
// following. Holds no state.
class ZodezerOvudService final {
public:
    ZodezerOvudService() = delete;

    static QCoro::Task<QList<ContentPlatform>> getPlatforms();
    static QCoro::Task<QList<ContentFormat>> getFormatsForPlatform(QString platformId);
    static QCoro::Task<QString> polishPrompt(std::optional<QString> contentType, QString description,
                                             std::optional<QString> workspaceId);
    static QCoro::Task<ZodezerOvudQuestions> getQuestionsById(QString contentTypeId, QString description,
                                                             std::optional<QString> workspaceId);
    static QCoro::Task<ZodezerOvudGenerateResult> generate(QJsonObject aiAnswers, QJsonObject answers,
                                                           ZodezerOvudType type, QString description,
                                                           std::optional<QString> workspaceId);
    static QCoro::Task<ZodezerOvudGenerateResult> generateById(QJsonObject aiAnswers, QJsonObject answers,
                                                               QString contentTypeId, QString description,
                                                               std::optional<QString> workspaceId);
    // The ZIP of a record's slides, fetched with the bearer token.
    static QCoro::Task<QByteArray> downloadSlidesZip(QString table, QString recordId);
    // One stored record by id: a social post of the workspace for "social_posts", else one of
    // the user's projects; none when it is not listed.
    static QCoro::Task<std::optional<QJsonObject>> fetchRecord(QString recordId, QString table,
                                                              std::optional<QString> workspaceId);
    // The record an ended job answers for a result that was not stored; none without one.
    static QCoro::Task<std::optional<QJsonObject>> fetchJobRecord(QString jobId);

    // The user's running job of a feature ("text_to_image"), or none; any failure gives none.
    static QCoro::Task<std::optional<QJsonObject>> fetchActiveJob(QString feature);

    static std::shared_ptr<JobPollHandle> pollJob(const QString &jobId, JobUpdateCallback onUpdate)
    {
        return JobFollower::follow(jobId, std::move(onUpdate));
    }
};
