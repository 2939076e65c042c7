#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How often a cadence repeats; its JSON form is the name.
enum class CadenceType { weekly, biweekly, daily, monthly };

QString cadenceTypeName(CadenceType type);
// "daily", "biweekly" and "monthly" exactly (case matters); anything else is weekly.
CadenceType cadenceTypeFromName(const QString &name);

// Where a cadence takes its topics.
struct ContentSourceConfig {
    // "autonomous_ideation", "pillar_rotation", "idea_bank" or "knowledge_base".
    QString mode = QStringLiteral("autonomous_ideation");
    QStringList pillars = {
        QStringLiteral("Actionable Framework & Tactical How-To"),
        QStringLiteral("Real-World Teardown or Honest Failure Lesson"),
        QStringLiteral("Contrarian Hot Take & Industry Myth-Busting"),
        QStringLiteral("Curated Stack of High-Value Tools & Resources"),
    };
    int currentPillarIndex = 0;
    QStringList ideas;
    int currentIdeaIndex = 0;
    std::optional<QString> knowledgeBaseFocus;

    static ContentSourceConfig fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString displayLabel() const;
};

// The writing rules of a cadence.
struct CadenceGuardrails {
    QString targetAudience;
    QString tone = QStringLiteral("authoritative");
    QString hookStyle = QStringLiteral("curiosity_gap");
    QString ctaRule = QStringLiteral("ask_question");
    QStringList bannedWords = {
        QStringLiteral("game-changer"),
        QStringLiteral("delve"),
        QStringLiteral("in today's fast-paced world"),
        QStringLiteral("testament"),
    };

    static CadenceGuardrails fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// The run state that RecurringTemplate::copyWith replaces; a field left unset keeps its value.
// The two outer-optional times can also clear: {.nextRunAt = std::optional<QDateTime>()} gives a
// copy without a next run.
struct RecurringTemplateChanges {
    std::optional<bool> isActive = std::nullopt;
    std::optional<QDateTime> lastRunAt = std::nullopt;
    std::optional<QString> lastRunStatus = std::nullopt;
    std::optional<std::optional<QDateTime>> nextRunAt = std::nullopt;
    std::optional<std::optional<QDateTime>> pausedUntil = std::nullopt;
};

// A recurring posting cadence of a workspace. A plain value: a change is a copy.
struct RecurringTemplate {
    QString id;
    QString workspaceId;
    QString title = QStringLiteral("Untitled Cadence");
    QString platform = QStringLiteral("linkedin");
    QString topicPrompt;
    QString contentType = QStringLiteral("tips");
    QString format = QStringLiteral("post");
    CadenceType cadenceType = CadenceType::weekly;
    // 1 = Monday to 7 = Sunday.
    QList<int> daysOfWeek = {1};
    int dayOfMonth = 1;
    int hour = 9;
    int minute = 0;
    // "auto_draft" or "auto_schedule".
    QString targetMode = QStringLiteral("auto_draft");
    // "draft_for_review", "auto_schedule" or "auto_publish".
    QString automationLevel = QStringLiteral("draft_for_review");
    bool wantsImage = false;
    QString visualType = QStringLiteral("none");
    QString visualStyle = QStringLiteral("photorealistic");
    bool isActive = true;
    QString timezone = QStringLiteral("UTC");
    int leadTimeHours = 0;
    bool useOptimalTiming = false;
    ContentSourceConfig contentSource;
    CadenceGuardrails guardrails;
    std::optional<QDateTime> pausedUntil;
    std::optional<QString> recipeId;
    std::optional<QString> lastRunStatus;
    std::optional<QString> lastRunError;
    QDateTime createdAt;
    std::optional<QDateTime> lastRunAt;
    std::optional<QDateTime> nextRunAt;

    using Changes = RecurringTemplateChanges;

    // Throws AppError when a present value has the wrong kind.
    static RecurringTemplate fromJson(const QJsonObject &json);
    // Every key, none as null; times in their own zone.
    QJsonObject toJson() const;

    // "h:mm a": 9:00 AM.
    QString timeLabel() const;
    QString cadenceDisplayLabel() const;
    bool isAutoPublish() const;
    bool isAutoSchedule() const;
    bool isVacationPaused(const QDateTime &now = QDateTime::currentDateTime()) const;
    RecurringTemplate copyWith(const Changes &changes) const;
};
