#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the long faceless-video road, read from the backend's snake_case JSON. A
// required key that is missing or of another kind fails the whole answer (AppError).

struct WizardQuestion {
    QString id;
    QString label;
    QString type;
    QStringList options;
    QJsonValue defaultValue;  // undefined when absent
    int page = 1;
    std::optional<QString> dependsOn;
    std::optional<double> min;
    std::optional<double> max;

    static WizardQuestion fromJson(const QJsonObject &json);
};

struct WizardQuestions {
    QList<WizardQuestion> fixedQuestions;
    QStringList aiQuestions;

    static WizardQuestions fromJson(const QJsonObject &json);
};

struct PlanScene {
    int sceneNum = 0;
    QString narration;
    QString visualPrompt;
    QString visualType = QStringLiteral("still");
    double durationSec = 6.0;
    QString status = QStringLiteral("pending");
    std::optional<QString> provider;
    std::optional<QString> assetUrl;

    static PlanScene fromJson(const QJsonObject &json);
    PlanScene copyWith(std::optional<QString> narration = std::nullopt,
                       std::optional<QString> visualPrompt = std::nullopt) const;
    // The four keys a plan update sends for a scene.
    QJsonObject toUpdateJson() const;
};

struct VideoPlan {
    QString planId;
    QString title;
    QString platformDescription;
    QString hashtags;
    QList<PlanScene> scenes;

    static VideoPlan fromJson(const QJsonObject &json);
};

struct PlanApproval {
    QString jobId;
    QString table;
    QList<QJsonObject> records;
    // False for a plan made in incognito mode: the backend stored no record, the answer's is
    // the only copy.
    bool saved = true;

    static PlanApproval fromJson(const QJsonObject &json);
    // The "id" of the first record, or "" when there is none.
    QString firstRecordId() const;
};

struct TimelineData {
    QString planStatus;
    double totalDurationSec = 0;
    QJsonArray scenes;
    std::optional<QString> videoUrl;

    static TimelineData fromJson(const QJsonObject &json);
};

struct AskAiResult {
    QString explanation;
    QList<int> affectedScenes;

    static AskAiResult fromJson(const QJsonObject &json);
};

struct PlanProgress {
    QString planStatus;
    int scenesDone = 0;
    int scenesTotal = 0;
    QList<QJsonObject> scenes;

    static PlanProgress fromJson(const QJsonObject &json);
};

struct AvatarOption {
    QString id;
    QString avatarName = QStringLiteral("Avatar");
    std::optional<QString> avatarThumbnail;

    static AvatarOption fromJson(const QJsonObject &json);
};

Q_DECLARE_METATYPE(VideoPlan)
