#pragma once

#include "LongForm/long_form_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The backend client of the long faceless-video road: questions, the plan and its edits, the
// build's progress, the built timeline and its changes. Holds no state.
class LongFormVideoService final {
public:
    LongFormVideoService() = delete;

    struct PlanUpdate {
        std::optional<QString> title{};
        std::optional<QString> platformDescription{};
        std::optional<QString> hashtags{};
        std::optional<QList<PlanScene>> scenes{};
    };

    static QCoro::Task<WizardQuestions> getQuestions(QString description, std::optional<QString> workspaceId);
    static QCoro::Task<VideoPlan> createPlan(QString description, QJsonObject answers, QJsonObject aiAnswers,
                                             std::optional<QString> workspaceId);
    static QCoro::Task<> updatePlan(QString planId, PlanUpdate update);
    static QCoro::Task<PlanApproval> approvePlan(QString planId);
    static QCoro::Task<PlanProgress> getProgress(QString planId);
    static QCoro::Task<QList<AvatarOption>> getAvatars();
    static QCoro::Task<TimelineData> getTimeline(QString planId);
    static QCoro::Task<> reorderScenes(QString planId, QList<int> sceneOrder);
    static QCoro::Task<QString> regenerateScene(QString planId, int sceneNum);
    static QCoro::Task<> trimScene(QString planId, int sceneNum, double durationSec);
    static QCoro::Task<AskAiResult> askAiForChanges(QString instruction, QString planId);

    // The JSON body of a plan update: only the given members, scenes as their four keys.
    static QJsonObject updateBody(const PlanUpdate &update);
};
