#pragma once

#include "Services/State/voice_settings_service.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

enum class AccentToken;
class ProgressSpinner;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VField;
class VoiceEngineCard;

// The dictation preferences over the voice settings service: the engine, the speech clean-up
// switches, the user's own key and endpoint, the polishing model and spoken language, the
// companion app and a test of the polish.
class VoiceDictationSettingsPage final : public QWidget {
    Q_OBJECT
public:
    struct ModelChoice {
        QString id;
        QString name;
        QString description;
    };
    struct LanguageChoice {
        QString code;
        QString name;
    };
    static const QList<LanguageChoice> &languages();
    // Where "Get Rizad Orid Desktop" leads.
    static QString companionAppUrl();

    explicit VoiceDictationSettingsPage(QWidget *parent = nullptr);

    const QList<ModelChoice> &models() const { return _models; }

    // Polishes the test field's text and shows it with the text it came from.
    QCoro::Task<> _runTestPolish();
    void clearTest();

    bool isKeyHidden() const { return _keyHidden; }
    void setKeyHidden(bool hidden);
    bool isPolishing() const { return _polishing; }
    std::optional<QString> rawTranscript() const { return _rawTranscript; }
    std::optional<QString> polishedResult() const { return _polishedResult; }

    QLineEdit *_apiKeyCtrl = nullptr;
    QLineEdit *_endpointCtrl = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEngines(QVBoxLayout *column);
    void buildSpeechSwitches(QVBoxLayout *column);
    void buildApiConfig(QVBoxLayout *column);
    void buildCompanion(QVBoxLayout *column);
    void buildVoiceTest(QVBoxLayout *column);
    VoiceEngineCard *_buildEngineCard(VoiceEngine::Value engine, AppIcon icon, const QColor &accent,
                                      const QString &description, const QString &title,
                                      std::optional<QString> badge = std::nullopt, AccentToken badgeAccent = {});
    QCoro::Task<> load();
    void sync();
    void placeSpinner();

    QList<ModelChoice> _models;
    QList<VoiceEngineCard *> _engineCards;
    QCheckBox *_removeFillers = nullptr;
    QCheckBox *_smartPunctuation = nullptr;
    QCheckBox *_formatPrompts = nullptr;
    QAction *_eye = nullptr;
    QComboBox *_model = nullptr;
    QComboBox *_language = nullptr;
    VField *_testField = nullptr;
    QPushButton *_runButton = nullptr;
    ProgressSpinner *_spinner = nullptr;
    QFrame *_resultPanel = nullptr;
    QWidget *_rawBlock = nullptr;
    QLabel *_rawText = nullptr;
    QLabel *_resultText = nullptr;
    bool _keyHidden = true;
    bool _polishing = false;
    std::optional<QString> _rawTranscript;
    std::optional<QString> _polishedResult;
};
