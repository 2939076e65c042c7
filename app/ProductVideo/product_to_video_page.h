#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class GradientButton;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// Turns the link of a product page into a five-scene ad storyboard, shows it scene by scene and
// hands its script on: clipboard, teleprompter or a project of the workspace.
class ProductToVideoPage final : public QWidget {
    Q_OBJECT
public:
    explicit ProductToVideoPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~ProductToVideoPage() override;

    static constexpr int kLoadingStepMs = 1800;
    static constexpr int kCopiedMarkMs = 2000;
    // How long the copy mark stays; tests shorten it.
    static inline int copiedMarkMs = kCopiedMarkMs;
    static const QStringList &loadingMessages();
    struct Sample {
        QString label;
        QString link;
    };
    static const QList<Sample> &sampleProducts();

    QCoro::Task<> _generateAdStoryboard();
    QCoro::Task<> _saveToWorkspace();
    void _pasteFromClipboard();
    void _copySceneText(const QJsonObject &scene, int index);
    void _copyFullScript();
    void _openInTeleprompter();

    // Shows a storyboard as a finished generation would (tests and the gallery).
    void showResult(const QJsonObject &result);

    // What tests read.
    bool isGenerating() const { return _isGenerating; }
    std::optional<QString> errorText() const { return _errorText; }
    std::optional<QJsonObject> result() const { return _result; }
    int loadingStep() const { return _loadingStep; }
    std::optional<int> copiedSceneIndex() const { return _copiedSceneIndex; }
    QLineEdit *urlField() const { return _urlController; }

private:
    QWidget *_buildHeroBanner();
    QWidget *_buildInputCard();
    QWidget *_buildLoadingCard();
    QWidget *_buildErrorCard();
    QWidget *_buildResultsSection();
    QWidget *buildSceneCard(const QJsonObject &scene, int index);
    void refresh();
    void refreshChips();
    void _startLoadingCycle();
    void _stopLoadingCycle();

    QString _workspaceId;
    QString _targetPlatform = QStringLiteral("tiktok");
    QString _adStyle = QStringLiteral("problem_solution");
    int _durationSeconds = 30;
    bool _isGenerating = false;
    int _loadingStep = 0;
    bool _isSaving = false;
    std::optional<QString> _errorText;
    std::optional<QJsonObject> _result;
    std::optional<int> _copiedSceneIndex;
    QTimer *_loadingTimer = nullptr;
    QLineEdit *_urlController = nullptr;

    QVBoxLayout *_below = nullptr;    // the cards under the input card, rebuilt on each change
    QWidget *_chipsHost = nullptr;
    GradientButton *_generate = nullptr;
    QLabel *_loadingText = nullptr;
};
