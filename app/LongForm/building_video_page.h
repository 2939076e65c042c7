#pragma once

#include "LongForm/long_form_records.h"
#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class ProgressRing;

// "Building your video": the build's progress, scene by scene, until the editor takes over.
class BuildingVideoPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{5000};

    // `unsaved`: the approval's record of a plan made in incognito mode, which the backend did
    // not keep; the video's link is then read from the plan.
    BuildingVideoPage(QString planId, std::optional<Workspace> workspace, QString table, QString id, int sceneCount,
                      std::optional<QJsonObject> unsaved = std::nullopt, QWidget *parent = nullptr);

    // Progress figures as the screen shows them: done and total, and the ring's fraction.
    struct Figures {
        int done = 0;
        int total = 0;
        double fraction = 0;
    };
    static Figures figuresFor(const std::optional<PlanProgress> &progress, int sceneCount);

    QString error() const { return _error; }
    bool finished() const { return _finished; }
    bool timerActive() const;
    const std::optional<PlanProgress> &progress() const { return _progress; }

    // A shorter period for tests; none restores the default.
    static void setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval);

private:
    QCoro::Task<> _poll();
    QCoro::Task<> openResult();
    void openEditor(const std::optional<QJsonObject> &record);
    void showProgress();
    void showError(const QString &text, bool recordFailed);

    QString _planId;
    std::optional<Workspace> _workspace;
    QString _table;
    QString _id;
    int _sceneCount = 0;
    std::optional<QJsonObject> _unsaved;
    QTimer *_pollTimer = nullptr;
    std::optional<PlanProgress> _progress;
    QString _error;
    bool _finished = false;
    bool _polling = false;

    QStackedWidget *_views = nullptr;
    ProgressRing *_ring = nullptr;
    QVBoxLayout *_rows = nullptr;
    QLabel *_errorText = nullptr;
    QPushButton *_retryButton = nullptr;
    QPushButton *_openButton = nullptr;
};
