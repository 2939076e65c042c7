#pragma once

#include "Theme/color_role.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class GradientButton;
class QAbstractButton;
class QBuffer;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class VField;
namespace media { class Player; }

// The remake studio: a reference video (its link or its script) and a set of production
// answers become one remake blueprint — DNA, hooks, scenes, caption and script — shown below
// the form, with copy, voice-over, save and teleprompter hand-off.
class ViralVideoClonerPage final : public QWidget {
    Q_OBJECT
public:
    explicit ViralVideoClonerPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~ViralVideoClonerPage() override;

    static constexpr int kLoadingStepMs = 1800;
    static constexpr int kCopiedMarkMs = 2000;
    // How long a copy mark stays; tests shorten it.
    static inline int copiedMarkMs = kCopiedMarkMs;
    // How often the loading message changes; tests shorten it.
    static inline int loadingStepMs = kLoadingStepMs;

    QCoro::Task<> _generateRemake();
    void _applyPreset(int index);
    QCoro::Task<> _pasteFromClipboard();
    void _setSourceTab(int tab);
    QCoro::Task<> _copyFullScript();
    QCoro::Task<> _saveToWorkspace();
    QCoro::Task<> _generateVoiceover();
    void _sendToTeleprompter();
    void _copySceneText(int index);
    void _copyBRollPrompt(int index);
    void _copyHook(int index);
    void _copyCaption();
    void _playVoiceover();
    QCoro::Task<> _saveVoiceover();

    // A choice group's value, by its key ("video_type", "target_duration", "hook_strategy",
    // "cta_goal", "audio_vibe", "target_platform").
    void setChoice(const QString &group, const QString &value);
    QString choice(const QString &group) const;
    QString targetTone() const { return _targetTone; }

    // Shows an answer as a finished remake would (tests and the gallery).
    void showResult(const QJsonObject &result);

    // What tests read.
    int sourceTab() const { return _sourceTab; }
    bool isGenerating() const { return _isGenerating; }
    bool isSaving() const { return _isSaving; }
    bool isGeneratingVoiceover() const { return _isGeneratingVoiceover; }
    std::optional<QString> errorText() const { return _errorText; }
    std::optional<QJsonObject> result() const { return _remakeResult; }
    std::optional<QString> voiceoverAudio() const { return _voiceoverAudioBase64; }
    int loadingMessageIndex() const { return _loadingMessageIndex; }
    std::optional<int> copiedSceneIndex() const { return _copiedSceneIndex; }
    std::optional<int> copiedHookIndex() const { return _copiedHookIndex; }
    std::optional<int> copiedBRollIndex() const { return _copiedBRollIndex; }
    media::Player *voiceoverPlayer() const { return _player; }
    VField *linkField() const { return _linkController; }
    VField *scriptField() const { return _scriptController; }
    VField *nicheField() const { return _nicheController; }
    VField *topicField() const { return _topicController; }
    VField *audienceField() const { return _audienceController; }
    VField *painPointField() const { return _painPointController; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildHeaderCard();
    QWidget *_buildInputSection();
    QWidget *_buildQuestionsSection();
    QWidget *_buildSubmitButton();
    QWidget *_buildLoadingAnimation();
    QPushButton *_buildTabPill(bool selected, const QString &label, int tab);
    QWidget *_buildResultsSection();
    QWidget *_buildBlueprintCard(const QJsonObject &blueprint);
    QWidget *_buildDnaRow(const QString &label, const QString &value, int icon, ColorRole role);
    QWidget *_buildHooksCard(const QJsonArray &hooks);
    QWidget *_buildSceneCard(int index, const QJsonObject &scene);
    QWidget *_buildSocialCaptionCard(const QJsonObject &caption);
    QWidget *_buildVoiceoverSection();
    QWidget *choiceGroup(const QString &title, QWidget *control);
    QWidget *suggestionRow(const QStringList &suggestions, VField *field, const QString &name);
    void _startLoadingCycle();
    void _stopLoadingCycle();
    // Redraws the controls in place (selection, suggestions, buttons) and the parts below the
    // form when what they show has changed.
    void refresh();
    void refreshBelow();
    void refreshMarks();
    void refreshVoiceover();
    void markCopied(std::optional<int> &mark, int index);
    void applyWidthCap();
    QString formWorkspaceId() const;

    QString _workspaceId;
    int _sourceTab = 0;
    VField *_linkController = nullptr;
    VField *_scriptController = nullptr;
    VField *_nicheController = nullptr;
    VField *_topicController = nullptr;
    VField *_audienceController = nullptr;
    VField *_painPointController = nullptr;
    QString _targetPlatform = QStringLiteral("tiktok");
    QString _targetTone = QStringLiteral("urgent_curiosity");
    QString _videoType = QStringLiteral("talking_head");
    QString _targetDuration = QStringLiteral("30s");
    QString _hookStrategy = QStringLiteral("curiosity_gap");
    QString _ctaGoal = QStringLiteral("comment_keyword");
    QString _audioVibe = QStringLiteral("trending_phonk");
    bool _isGenerating = false;
    std::optional<QString> _errorText;
    int _loadingMessageIndex = 0;
    QTimer *_loadingTimer = nullptr;
    std::optional<QJsonObject> _remakeResult;
    std::optional<int> _copiedSceneIndex;
    std::optional<int> _copiedHookIndex;
    std::optional<int> _copiedBRollIndex;
    bool _isSaving = false;
    bool _isGeneratingVoiceover = false;
    std::optional<QString> _voiceoverAudioBase64;
    QByteArray _voiceoverAudio;   // the decoded WAV of _voiceoverAudioBase64

    QWidget *_column = nullptr;
    QWidget *_sourceHost = nullptr;
    QPushButton *_linkPill = nullptr;
    QPushButton *_scriptPill = nullptr;
    QWidget *_linkClear = nullptr;
    GradientButton *_submit = nullptr;
    QVBoxLayout *_below = nullptr;
    QLabel *_loadingText = nullptr;
    // What the parts below the form were last built for.
    int _belowKey = -1;
    QList<QToolButton *> _sceneCopyButtons;
    QList<QPushButton *> _brollCopyButtons;
    QList<QToolButton *> _hookCopyButtons;
    QToolButton *_saveIcon = nullptr;
    QWidget *_voiceoverCard = nullptr;
    media::Player *_player = nullptr;
    QBuffer *_playerBuffer = nullptr;
};
