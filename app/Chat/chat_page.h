#pragma once

#include "Chat/artifact_model.h"
#include "Chat/chat_message.h"
#include "Models/project_attachment.h"
#include "Models/stock_image_item.h"
#include "Models/workspace.h"
#include "Models/workspace_skill.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ArtifactCanvasPanel;
class ChatEventStream;
class ChatInput;
class MarkdownView;
class MessageBubble;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
struct ChatStreamEvent;
struct MessageBubbleInputs;

// One conversation of a workspace's assistant: the stored history, the composer, the streamed
// reply and the cards, sheets and canvas that replies carry.
class ChatPage final : public QWidget {
    Q_OBJECT
public:
    // How often a streaming reply is drawn again at most, and which bubble: only the last.
    static constexpr int kStreamRenderMs = 50;
    static constexpr int kNearBottom = 80;
    static constexpr int kSplitFrom = 900;

    ChatPage(Workspace workspace, QString conversationId, QString title, std::optional<QString> initialPrompt = std::nullopt,
             QWidget *parent = nullptr, bool loadWhenShown = true);
    ~ChatPage() override;

    QCoro::Task<> _loadHistory();
    QCoro::Task<> _loadWorkspaceDocs();
    QCoro::Task<> _loadConnectedConnectors();
    void _send();
    void _stopGenerating();
    void _regenerateResponse(std::optional<QString> instruction = std::nullopt, int index = -1);
    void _startEditing(int index);
    void _cancelEditing();
    void _toggleFeedback(const QString &messageId, int value);
    void _sendSuggestion(const QString &text);
    QCoro::Task<> _refreshSummary();
    std::optional<ConnectorApprovalRequest> _detectRelevantConnector(const QString &text) const;
    QCoro::Task<> _handleConnectorDecision(QString messageId, QString decision);
    QCoro::Task<> _confirmAction(QString messageId);
    QCoro::Task<> _cancelAction(QString messageId);
    QCoro::Task<> _applyBrandProposal(QString messageId);
    void _dismissBrandProposal(const QString &messageId);
    static void _checkAndExtractBrandProposal(ChatMessage &message);
    static void _checkAndExtractAnalyticsCard(ChatMessage &message);
    void _checkAndOpenArtifact(const ChatMessage &message);
    void _openCanvas(const ArtifactData &artifact);
    void _showCitationSheet(const QJsonObject &citation);
    void _showMemorySheet();
    void _onInputChanged();
    void _selectMentionDoc(const QJsonObject &document);
    void _selectSlashCommand(const QString &command);
    void _handleFilesAttached(const QList<PlatformFile> &files);
    void _handleStockImageAttached(const StockImageItem &item);
    void _scrollToBottom(bool force = false);

    // State, for those who look at the page from outside.
    const QList<ChatMessage> &messages() const { return _messages; }
    bool isLoading() const { return _loading; }
    bool isSending() const { return _sending; }
    const QString &title() const { return _title; }
    const std::optional<QString> &memorySummary() const { return _memorySummary; }
    const std::optional<ArtifactData> &activeArtifact() const { return _activeArtifact; }
    bool isCanvasOpen() const { return _canvasOpen; }
    bool isCanvasMaximized() const { return _canvasMaximized; }
    std::optional<int> editingIndex() const { return _editingIndex; }
    const QList<ChatAttachmentPayload> &stagedAttachments() const { return _stagedAttachments; }
    const QList<QJsonObject> &targetedDocs() const { return _targetedDocs; }
    bool isShowingMentions() const { return _showMentions; }
    bool isShowingSlashCommands() const { return _showSlashCommands; }
    const QString &mentionQuery() const { return _mentionQuery; }
    const QString &slashQuery() const { return _slashQuery; }
    void setAttachedSkills(QList<WorkspaceSkill> skills);
    void setWorkspaceDocs(QList<QJsonObject> docs) { _workspaceDocs = std::move(docs); }
    ChatInput *input() const { return _input; }
    // The bubble of a message, by its id.
    MessageBubble *bubbleFor(const QString &messageId) const;
    // Applies one event of a reply to the message, as the stream does.
    void applyStreamEvent(const QString &replyId, const ChatStreamEvent &event);
    // A page in a given state without a backend (pictures, the streaming benchmark).
    void showMessagesForTesting(QList<ChatMessage> messages);
    QString beginReplyForTesting();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What one send carries, kept whole so that a held, edited or regenerated message goes
    // out exactly as first composed.
    struct Outgoing {
        QString text;            // what the user typed, trimmed
        QString prompt;          // what goes to the backend before skills
        QList<ChatAttachmentPayload> attachments;
        QStringList targetDocIds;
        QStringList targetDocTitles;
        std::optional<QString> command;
        std::optional<int> editingIndex;
        std::optional<QString> branchFrom;
    };
    // Appends the prompt (unless it is already shown) and the reply, and sends.
    void dispatch(Outgoing outgoing, std::optional<QString> shownUserId = std::nullopt);
    void sendQueued();  // the next prompt that waited for the reply being followed
    void runLater(std::function<void()> fn);
    void follow(std::shared_ptr<ChatEventStream> stream, QString replyId, QString userId);
    QCoro::Task<> followStream(std::shared_ptr<ChatEventStream> stream, QString replyId, QString userId, int generation);
    ChatMessage *find(const QString &id);
    int indexOf(const QString &id) const;
    void addMessages();

    void _render();
    QWidget *_buildTopBar();
    QWidget *_buildConversationColumn();
    QWidget *_buildMessageArea();
    QWidget *_buildEmptyState();
    QWidget *_buildMentionsOverlay();
    QWidget *_buildSlashCommandsOverlay();
    QWidget *_buildTargetedDocsRibbon();
    QWidget *_buildStagedAttachmentsRibbon();
    QWidget *_buildScrollToBottomBadge();
    ArtifactCanvasPanel *_buildCanvas(bool maximized);
    MessageBubble *makeBubble(int index, MarkdownView *reuse = nullptr);
    MessageBubbleInputs bubbleInputs(int index);
    void _rebuildMessages();
    void _refreshMessage(const QString &id);
    void _rebuildComposer();
    void _renderTopBar();
    void flushStreamRender();
    void _onScroll();
    void placeBadge();
    bool splitView() const;

    Workspace _workspace;
    QString _conversationId;
    std::optional<QString> _initialPrompt;
    QColor _accent;
    bool _loadWhenShown;
    bool _started = false;

    QList<ChatMessage> _messages;
    bool _loading = true;
    bool _sending = false;
    bool _nearBottom = true;
    bool _showScrollToBottom = false;
    QList<WorkspaceSkill> _attachedSkills;
    QString _title;
    std::shared_ptr<ChatEventStream> _streamSubscription;
    int _streamGeneration = 0;
    std::optional<int> _editingIndex;
    QList<ChatAttachmentPayload> _stagedAttachments;
    std::optional<QString> _memorySummary;
    std::optional<ArtifactData> _activeArtifact;
    bool _canvasOpen = false;
    bool _canvasMaximized = false;
    QList<QJsonObject> _workspaceDocs;
    QList<QJsonObject> _targetedDocs;
    bool _showMentions = false;
    QString _mentionQuery;
    bool _showSlashCommands = false;
    QString _slashQuery;
    // Messages held back by the connector gate, by the id of the approval message.
    QHash<QString, Outgoing> _heldSends;

    QVBoxLayout *_layout = nullptr;
    QWidget *_barHost = nullptr;
    QWidget *_topBar = nullptr;
    QWidget *_body = nullptr;
    QWidget *_messageArea = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
    QWidget *_composer = nullptr;
    QVBoxLayout *_composerSlot = nullptr;
    QWidget *_badge = nullptr;
    ChatInput *_input = nullptr;   // lives across rebuilds, so the text and the caret stay
    QPointer<ArtifactCanvasPanel> _canvas;
    QHash<QString, QPointer<MessageBubble>> _bubbles;
    QTimer _streamRender;
    QString _streamingId;
    bool _builtSplit = false;   // whether the body as built shows the canvas beside the conversation
    int _emptyColumns = 0;      // suggestion cards per line in the empty state as built
    bool _pinBottom = true;     // follow the end of the list as it grows
    bool _settingScroll = false;
    // Sends that waited for a reply in progress to end.
    QList<Outgoing> _queue;
    QWidget *_composerTop = nullptr;
    QVBoxLayout *_composerTopLayout = nullptr;
    class SendButton *_sendButton = nullptr;
    class AIAttachmentButton *_attach = nullptr;
};
