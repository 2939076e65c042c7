#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>

class MultiTrackTimelineNotifier;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

struct DirectorMessage {
    QString role;        // "user" or "assistant"
    QString content;
    QStringList commands;
};

namespace ai_director {
// What an instruction did: the reply and the log of the edits it really made.
struct Answer {
    QString reply;
    QStringList commands;
};
// Matches the lower-cased instruction against the keyword rules and applies their edits.
Answer execute(const QString &instruction, MultiTrackTimelineNotifier &state);
} // namespace ai_director

// The editor's keyword copilot: the user types or dictates an instruction (or taps a quick
// action), and after a short pause the panel answers and applies the edits it knows.
class NleAiDirectorPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReplyDelay{650};

    explicit NleAiDirectorPanel(MultiTrackTimelineNotifier *state, QWidget *parent = nullptr);

    const QList<DirectorMessage> &messages() const { return _messages; }
    bool isThinking() const { return _thinking; }
    QString selectedModel() const { return _selectedModel; }
    void _executeInstruction(const QString &instruction);
    static void setReplyDelayForTesting(std::chrono::milliseconds delay);

private:
    void appendBubble(const DirectorMessage &message);
    void _scrollToBottom();
    void refreshSend();

    QPointer<MultiTrackTimelineNotifier> _state;
    QString _selectedModel = QStringLiteral("Claude 3.7 Sonnet");
    bool _thinking = false;
    QList<DirectorMessage> _messages;
    QLineEdit *_prompt = nullptr;
    QToolButton *_send = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_bubbles = nullptr;
};
