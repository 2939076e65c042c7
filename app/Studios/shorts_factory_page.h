#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class GradientButton;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class VDropdown;
class VField;
class VideoModelTierSelector;

namespace shorts_factory {

// The tiers whose run button reads "Master"; every other id is a fast tier.
bool isMasterTier(const QString &tier);
// The skeleton's engine while a tier runs: "cinematic" for "pro", else "draft".
QString skeletonModel(const QString &tier);
// A result or recipe member as the screen shows it: texts as they are, numbers and flags
// written out, a list of texts joined by spaces; anything else is empty.
QString textOf(const QJsonValue &value);
// A list member as texts; values that are not texts are left out.
QStringList textsOf(const QJsonValue &value);
// What "Copy Complete Package" copies: title, caption and hashtags, blank lines between.
QString completePackage(const QJsonObject &result);
// The brief a recipe puts into the topic field.
QString recipeBrief(const QJsonObject &recipe);

} // namespace shorts_factory

// One brief in, a whole short-form package out: hooks, a scene script, title, caption and
// hashtags, optionally saved as a draft post; a second tab lists the backend's recipes.
class ShortsFactoryPage final : public QWidget {
    Q_OBJECT
public:
    struct Platform {
        QString id;
        QString label;
    };
    static const QList<Platform> &platforms();
    static const QStringList &exampleTopics();
    static const QStringList &tones();

    explicit ShortsFactoryPage(QString workspaceId, QWidget *parent = nullptr);

    QCoro::Task<> _runPipeline();
    QCoro::Task<> _loadRecipes();
    void _copyToClipboard(const QString &text, const QString &label);
    void _loadRecipe(const QJsonObject &recipe);
    void selectPlatform(const QString &id);
    void selectTab(int index);

    QString workspaceId() const { return _workspaceId; }
    QString topic() const;
    void setTopic(const QString &text);
    QString selectedPlatform() const { return _selectedPlatform; }
    QString selectedTone() const { return _selectedTone; }
    int durationSeconds() const { return _durationSeconds; }
    bool autoSaveDeliverable() const { return _autoSaveDeliverable; }
    QString modelTier() const { return _modelTier; }
    void setModelTier(const QString &tier);
    bool isRunning() const { return _isRunning; }
    std::optional<QString> error() const { return _error; }
    std::optional<QJsonObject> result() const { return _result; }
    const QJsonArray &recipes() const { return _recipes; }
    bool loadingRecipes() const { return _loadingRecipes; }
    int currentTab() const;
    GradientButton *runButton() const { return _runButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elideTile(int index);
    QWidget *_buildFactoryTab();
    QWidget *_buildPlatformChip(const QString &id, const QString &label, AppIcon icon);
    void _buildResultSection();
    void _buildRecipesTab();
    void refresh();

    QString _workspaceId;
    QString _selectedPlatform = QStringLiteral("tiktok");
    QString _selectedTone = QStringLiteral("High-Energy, Direct, Hook-Heavy");
    int _durationSeconds = 45;
    bool _autoSaveDeliverable = true;
    QString _modelTier = QStringLiteral("draft");
    bool _isRunning = false;
    std::optional<QString> _error;
    std::optional<QJsonObject> _result;
    QJsonArray _recipes;
    bool _loadingRecipes = false;

    QTabBar *_tabBar = nullptr;
    QStackedWidget *_tabs = nullptr;
    VField *_topicField = nullptr;
    QList<QToolButton *> _platformTiles;
    VDropdown *_toneDropdown = nullptr;
    VDropdown *_durationDropdown = nullptr;
    QCheckBox *_autoSaveSwitch = nullptr;
    QLabel *_errorLine = nullptr;
    VideoModelTierSelector *_tierSelector = nullptr;
    GradientButton *_runButton = nullptr;
    QWidget *_skeletonSlot = nullptr;
    QVBoxLayout *_skeletonLayout = nullptr;
    QWidget *_resultSection = nullptr;
    QVBoxLayout *_resultLayout = nullptr;
    QWidget *_recipesPage = nullptr;
    QVBoxLayout *_recipesLayout = nullptr;
};
