#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// A flag that tells its listeners about every change of its value.
class FlagNotifier final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool value() const { return _value; }
    void setValue(bool value);
Q_SIGNALS:
    void valueChanged(bool value);
private:
    bool _value = false;
};

// When to ask the user for feedback: after the first finished generation and after every
// fifth since the prompt was last answered, until the user shared feedback or opted out.
// Class-level state only; no operation raises.
class FeedbackPromptService final {
public:
    FeedbackPromptService() = delete;

    static inline const QString optedOutKey = QStringLiteral("vai_feedback_opted_out");
    static inline const QString hasSharedKey = QStringLiteral("vai_feedback_has_shared");
    static inline const QString sinceLastPromptKey = QStringLiteral("vai_feedback_since_last_prompt");
    static inline const QString generationCountKey = QStringLiteral("vai_feedback_generation_count");
    static constexpr int promptEvery = 5;
    static constexpr int feedbackEmailAt = 3;

    static QCoro::Task<> init();
    static QCoro::Task<> recordGeneration();
    static QCoro::Task<> markShared();
    static QCoro::Task<> dismiss(bool optOut);
    // True while the feedback prompt is to be shown.
    static FlagNotifier &shouldShowNotifier();
    static QCoro::Task<> _dispatchFeedbackEmail();

    static bool isInitialised();
    static int sinceLastPrompt();
    // Back to the start of a run.
    static void resetForTesting();
};
