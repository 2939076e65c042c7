#pragma once

#include "Models/workspace.h"
#include "Workspace/Brief/brief_packages.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class GradientButton;
class VField;

enum class BriefStep { form, generating, results };

// "Creative Brief Engine": one brief becomes editable content packages for several platforms,
// which are saved as drafts of the workspace or opened in the post composer. It returns nothing.
class BriefIntakePage final : public QWidget {
    Q_OBJECT
public:
    explicit BriefIntakePage(QString initialBrief = {}, std::optional<Workspace> workspace = std::nullopt,
                             QWidget *parent = nullptr);
    ~BriefIntakePage() override;

    BriefStep step() const { return _step; }
    QStringList selectedPlatforms() const { return _selectedPlatforms; }
    std::optional<Workspace> selectedWorkspace() const { return _selectedWorkspace; }
    // The selected workspace, else the app's active one.
    std::optional<Workspace> shownWorkspace() const;
    std::optional<QString> errorText() const { return _error; }
    bool offersOfflineTemplates() const { return _offerOffline; }
    const brief::Packages &packages() const { return _packages; }
    QStringList tabPlatforms() const { return _tabPlatforms; }
    int currentTab() const;
    void selectTab(int index);
    // The number of catalogue platforms the selected workspace has connected (all without one).
    int connectedCount() const;

    QCoro::Task<> generate() { return _generate(); }
    QCoro::Task<> savePackageToDraft(QString platform, int index) { return _savePackageToDraft(platform, index); }

private:
    void buildForm();
    void buildWaiting();
    void buildResults();
    void setStep(BriefStep step);

    void _initPlatforms();
    bool _isConnected(const QString &key) const;
    void setSelectedWorkspace(std::optional<Workspace> workspace);
    void _onContextChanged();
    void togglePlatform(const QString &key);

    void refreshForm();
    QWidget *_buildWorkspaceSection();
    QWidget *_buildPlatformPicker();
    void refreshResults();
    QWidget *_buildPackageCard(const QString &platform, int index);

    QCoro::Task<> _generate();
    QCoro::Task<> _switchWorkspace();
    void _useOfflineTemplates();
    QCoro::Task<> _savePackageToDraft(QString platform, int index);
    void _openDraftInEditor(const QString &platform, int index);
    brief::FormatPackage *package(const QString &platform, int index);
    void message(const QString &text);

    BriefStep _step = BriefStep::form;
    bool _openedWithWorkspace = false;
    std::optional<Workspace> _selectedWorkspace;
    QStringList _selectedPlatforms;
    std::optional<QString> _error;
    bool _offerOffline = false;
    bool _pickerOpen = false;
    brief::Packages _packages;
    QStringList _tabPlatforms;
    // Bumped by every run and by leaving, so a late answer of an earlier run changes nothing.
    int _run = 0;

    QStackedWidget *_steps = nullptr;
    VField *_briefCtrl = nullptr;
    QWidget *_workspaceSlot = nullptr;
    QVBoxLayout *_workspaceSlotLayout = nullptr;
    QLabel *_connectedCaption = nullptr;
    QWidget *_platformSlot = nullptr;
    QVBoxLayout *_platformSlotLayout = nullptr;
    QFrame *_errorBox = nullptr;
    QLabel *_errorLabel = nullptr;
    QPushButton *_offlineButton = nullptr;
    GradientButton *_generateButton = nullptr;
    QLabel *_waitingLine = nullptr;
    QLabel *_offlineNotice = nullptr;
    QTabBar *_tabBar = nullptr;
    QStackedWidget *_tabPages = nullptr;
};
