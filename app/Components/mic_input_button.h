#pragma once

#include "Components/prompt_field.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QToolButton;
namespace engine { class SpeechRecognizer; }

// The microphone beside a prompt field: a tap starts dictation into the field behind the text
// already there, a second tap (or a final result, a pause or an error) ends it; the finished
// transcript is polished by VoiceSettingsService when the dictation settings ask for it.
class MicInputButton final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNoMicrophoneText =
        QStringLiteral("No microphone found. Connect one to use voice input.");
    static inline const QString kAccessNeededText = QStringLiteral(
        "Microphone access is needed for voice input. Enable it in your browser or device settings and try again.");

    MicInputButton(PromptField field, int iconSize = 18, QString tooltip = QStringLiteral("Speak instead of typing"),
                   std::function<void(QString)> onFinalText = {}, QWidget *parent = nullptr);
    ~MicInputButton() override;

    void setIdleTooltip(const QString &tooltip);
    QString currentTooltip() const;

    bool isReady() const { return _ready; }
    bool isListening() const { return _listening; }
    bool isPolishing() const { return _polishing; }
    double level() const { return _level; }
    QString baseText() const { return _baseText; }

    // The press action; does nothing while polishing.
    QCoro::Task<> toggle();

    // A dictation language code as the recogniser's locale id; none for none or empty.
    static std::optional<QString> _resolveLocale(const std::optional<QString> &code);
    // A raw sound level (decibel-like) as 0..1.
    static double normalizeLevel(double raw);
    // The base text of a field's text: trailing white space removed, one space after it.
    static QString baseTextOf(const QString &fieldText);
    // The message of a recogniser error, empty when none is shown.
    static QString errorMessageFor(const QString &message);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> startListening();
    QCoro::Task<> stopListening();
    QCoro::Task<> _handleFinalTranscription(QString words);
    void onResult(const QString &words, bool isFinal);
    void onSoundLevel(double raw);
    void onStatus(const QString &status);
    void onError(const QString &message);
    void endListening();
    void _notify(const QString &message);
    void refreshTooltip();
    void connectRecognizer();

    PromptField _field;
    int _iconSize;
    QString _tooltip;
    std::function<void(QString)> _onFinalText;
    QPointer<engine::SpeechRecognizer> _recognizer;
    bool _connected = false;
    bool _ready = false;
    bool _listening = false;
    bool _polishing = false;
    double _level = 0.0;
    QString _baseText;
    // What dictation last wrote into the field; text the user typed since is kept.
    QString _lastWritten;
    QString _lastWords;        // the recogniser's words at the last result
    qsizetype _skipWords = 0;  // leading characters of those already behind typed text
    QTimer *_ticker = nullptr;
    qint64 _startedAtMs = 0;
};
