#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class GradientButton;
class QFrame;
class QLabel;
class QTimer;
class QVBoxLayout;
class SseTextStream;
class VField;

// Five opening hooks for a video topic, each streamed in as the backend writes it.
class AbHookPage final : public QWidget {
    Q_OBJECT
public:
    // How long the stream may stay silent before it counts as failed.
    static constexpr std::chrono::milliseconds kQuietLimit{30000};
    static constexpr std::chrono::milliseconds kCopiedMarkFor{2000};
    // A shorter quiet limit for tests; none restores the default.
    static void setQuietLimitForTesting(std::optional<std::chrono::milliseconds> limit);

    explicit AbHookPage(QString workspaceId = {}, QWidget *parent = nullptr);
    ~AbHookPage() override;

    const QList<QJsonObject> &hooks() const { return _hooks; }
    bool isGenerating() const { return _isGenerating; }
    std::optional<QString> errorMessage() const { return _error; }
    std::optional<int> copiedIndex() const { return _copiedIndex; }

    void _generateHooks();
    void _copyHookToClipboard(const QString &hookText, int position);
    void _copyAllHooks();
    void _openInTeleprompter(const QString &hookText);
    void _createProjectFromHook(const QString &hookText, const QString &style);
    // A remix of the hook at a position replaces its text.
    void replaceHookText(int position, const QString &text);

private:
    QCoro::Task<> generate(QString topic);
    void acceptPayload(const QString &payload);
    void render();
    void syncCards();
    void updateCard(int position);
    QFrame *buildCard(int position);

    QString _workspaceId;
    VField *_topicField = nullptr;
    GradientButton *_generateButton = nullptr;
    QVBoxLayout *_stateLayout = nullptr;    // the error card and the results' header
    QVBoxLayout *_cardsLayout = nullptr;    // one card per hook
    QVBoxLayout *_statusLayout = nullptr;   // the loading card or the streaming line
    QList<QFrame *> _cards;
    QTimer *_copiedReset = nullptr;
    std::unique_ptr<SseTextStream> _stream;
    bool _isGenerating = false;
    std::optional<QString> _error;
    QList<QJsonObject> _hooks;
    std::optional<QString> _lastTopic;
    std::optional<QString> _serverMessage;
    std::optional<int> _copiedIndex;
    quint64 _attempt = 0;
};
