#pragma once

#include "UI/icons.h"

#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

struct ChatMessage;
class MarkdownView;
class QVBoxLayout;

// What the chat screen gives one bubble.
struct MessageBubbleInputs {
    QColor accent;
    QString workspaceId;
    bool isLatestAssistant = false;
    int screenWidth = 1200;   // the window's width: the bubble's cap follows it, not the pane's
    std::function<void()> onConfirmAction{};
    std::function<void()> onCancelAction{};
    std::function<void()> onApplyBrandProposal{};
    std::function<void()> onDismissBrandProposal{};
    std::function<QCoro::Task<>(QString)> onConnectorDecision{};
    std::function<void(QJsonObject)> onCitationTap{};
    std::function<void(QString)> onFollowUp{};
    std::function<void()> onEdit{};                                // user messages only
    std::function<void(int)> onFeedback{};                         // assistant messages only
    std::function<void(std::optional<QString>)> onRegenerate{};    // assistant messages only
    std::function<void()> onOpenCanvas{};                          // assistant messages only
    // The text view of the same message's previous bubble: a finished reply keeps the blocks
    // it already rendered and only what changed is drawn again.
    MarkdownView *reuseMarkdown = nullptr;
};

// One message of the conversation: the row with the assistant's mark and the bubble with its
// body, grounding line, citations, action row and cards.
class MessageBubble final : public QWidget {
    Q_OBJECT
public:
    MessageBubble(const ChatMessage &message, MessageBubbleInputs inputs, QWidget *parent = nullptr);

    static int maxBubbleWidth(int screenWidth) { return screenWidth >= 900 ? 760 : int(0.82 * screenWidth); }
    static AppIcon _iconForSource(const QString &sourceType);
    bool _isUser() const { return _user; }
    // Renders the text again while a reply streams; only the blocks that changed are redone.
    void updateStreamingText(const QString &content);
    MarkdownView *markdownView() const { return _markdown; }
    // The window was resized: the bubble's cap follows its width.
    void setScreenWidth(int screenWidth);
    // Shows the message again in place: the text keeps the blocks it rendered and the parts
    // below it are built anew. False when the bubble cannot, its body being of another kind.
    bool refresh(const ChatMessage &message, MessageBubbleInputs inputs);

private:
    QWidget *buildUserBody(const ChatMessage &message);
    QWidget *buildAttachments(const ChatMessage &message);
    QWidget *buildCitations(const ChatMessage &message);
    QWidget *buildActionRow(const ChatMessage &message);
    // The grounding line, citations, action row and cards below the body.
    void buildTail(const ChatMessage &message);
    void clearTail();

    MessageBubbleInputs _inputs;
    bool _user = false;
    QVBoxLayout *_content = nullptr;
    QWidget *_frame = nullptr;
    QPointer<QWidget> _typing;
    MarkdownView *_markdown = nullptr;
    int _tailStart = 0;   // the first item of _content after the body
};

// The bubble's own shape: rounded except the lower corner on the speaker's side.
class BubbleFrame final : public QWidget {
    Q_OBJECT
public:
    BubbleFrame(bool user, QColor accent, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _user;
    QColor _accent;
};
