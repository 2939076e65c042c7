#pragma once

#include "Models/workspace.h"
#include "Workspace/ProfileOptimizer/profile_logic.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class VField;

// One platform's panel: the audit's score and checks, the current bio to type or dictate and
// re-score, and the bio options with applying and their history. It loads when first shown and
// keeps its audit, typed text and options while its tab is left.
class PlatformPanel final : public QWidget {
    Q_OBJECT
public:
    PlatformPanel(QString workspaceId, profile_logic::PlatformTab platform, QWidget *parent = nullptr);

    const profile_logic::PlatformTab &platform() const { return _platform; }
    bool isLoading() const { return _loading; }
    std::optional<QString> errorText() const { return _error; }
    const QJsonObject &audit() const { return _audit; }
    profile_logic::Audit readAudit() const { return profile_logic::Audit::fromJson(_audit); }
    const QList<QJsonObject> &options() const { return _options; }
    bool isGenerating() const { return _generating; }
    std::optional<QString> applyingId() const { return _applyingId; }
    VField *bioField() const { return _bio; }
    VField *emphasisField() const { return _emphasis; }
    // Whether the content stands in two columns at its width.
    bool isWide() const;

    QCoro::Task<> load();
    QCoro::Task<> saveManual();
    QCoro::Task<> generate();
    QCoro::Task<> apply(QJsonObject option);
    QCoro::Task<> manualApplyFlow(QString editUrl, QString message, QString text, std::optional<QString> optionId);
    QCoro::Task<> openHistory();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void snack(const QString &message);
    void run(QCoro::Task<> task, const QString &where);
    void keepBioWithinLimit();
    QWidget *scoreHeader(const profile_logic::Audit &audit);
    QWidget *checksSection(const profile_logic::Audit &audit);
    QWidget *checkTile(const QJsonObject &check);
    QWidget *currentBioSection(const profile_logic::Audit &audit);
    QWidget *generateSection();
    QWidget *suggestions(const profile_logic::Audit &audit);

    QString _workspaceId;
    profile_logic::PlatformTab _platform;
    bool _loading = true;
    std::optional<QString> _error;
    QJsonObject _audit;
    bool _generating = false;
    std::optional<QString> _applyingId;
    QList<QJsonObject> _options;
    bool _renderedWide = false;
    VField *_bio = nullptr;
    VField *_emphasis = nullptr;
    class QLabel *_bioCounter = nullptr;
    QStackedWidget *_stack = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_errorView = nullptr;
    class QLabel *_errorLabel = nullptr;
};

// The "Profile Glow-Up" screen of one workspace: one panel per platform behind five tabs.
class ProfileOptimizerPage final : public QWidget {
    Q_OBJECT
public:
    explicit ProfileOptimizerPage(Workspace workspace, QWidget *parent = nullptr);

    int currentTab() const { return _current; }
    void selectTab(int index);
    // The panel of a tab; nullptr until the tab was first shown.
    PlatformPanel *panel(int index) const;

private:
    Workspace _workspace;
    int _current = -1;
    QList<QToolButton *> _tabs;
    QList<PlatformPanel *> _panels;
    QStackedWidget *_stack = nullptr;
};
