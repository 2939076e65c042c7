#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class PageFrame;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;

// Sets up a workspace's WhatsApp and Telegram approval bots: the webhook addresses and verify
// token to register with the services, the bot credentials, test review cards and replies, and
// the events the bots recorded.
class MessagingBotSettingsPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString defaultBotUsername = QStringLiteral("@VantrelAIApprovalBot");
    static inline const QString dispatchNote = QStringLiteral("Please verify sound design and ending logo.");
    static inline const QString sampleSender = QStringLiteral("+1 (415) 555-2671");

    explicit MessagingBotSettingsPage(QString workspaceId, QWidget *parent = nullptr);

    bool settingsLoading() const;
    bool historyLoading() const { return _historyLoading; }
    bool saving() const { return _saving; }
    bool dispatching() const { return _dispatching; }
    bool simulating() const { return _simulating; }
    // The settings could not be read: nothing may be saved over them.
    bool settingsFailed() const { return !_settingsError.isEmpty(); }
    const QString &settingsError() const { return _settingsError; }
    QString whatsappWebhookAddress() const;
    QString telegramWebhookAddress() const;
    const QString &verifyToken() const { return _verifyToken; }
    const QList<QJsonObject> &events() const { return _events; }
    const std::optional<QJsonObject> &lastDispatch() const { return _lastDispatch; }
    const std::optional<QJsonObject> &lastSimulation() const { return _lastSimulation; }
    QJsonObject settingsToSave() const;
    QJsonObject dispatchRequest() const;
    // None until a card was dispatched: a reply can only answer a card that was sent.
    std::optional<QJsonObject> simulationRequest() const;
    void selectTab(int index);

    QCoro::Task<> _loadSettings();
    QCoro::Task<> _saveSettings();
    QCoro::Task<> _loadHistory();
    QCoro::Task<> _handleDispatch();
    QCoro::Task<> _handleSimulate();
    // A secret goes through the secret copy: kept out of clipboard history and cleared again.
    void _copyToClipboard(const QString &text, const QString &label, bool secret = false);

private:
    QWidget *_buildWebhooksTab();
    QWidget *_buildCredentialsTab();
    QWidget *_buildTestStudioTab();
    QWidget *_buildAuditLogTab();
    void _showSnack(const QString &message, bool isSuccess = false);
    void _redraw();
    void _drawAuditLog();
    void _drawTestResults();

    QString _workspaceId;
    bool _historyLoading = false;
    bool _saving = false;
    bool _dispatching = false;
    bool _simulating = false;
    QString _settingsError;
    QString _historyError;
    QString _whatsappWebhook;
    QString _telegramWebhook;
    QString _maskedWhatsappToken;
    QString _maskedTelegramToken;
    QString _verifyToken;
    bool _verifyTokenShown = false;
    QString _simulationChannel = QStringLiteral("whatsapp");
    QString _simulationAction = QStringLiteral("approve");
    std::optional<QJsonObject> _lastDispatch;
    std::optional<QJsonObject> _lastSimulation;
    QList<QJsonObject> _events;

    // Owned by their Qt parents.
    PageFrame *_frame = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_tabPages = nullptr;
    QLabel *_whatsappUrlLabel = nullptr;
    QLabel *_verifyTokenLabel = nullptr;
    QToolButton *_verifyTokenReveal = nullptr;
    QLabel *_telegramUrlLabel = nullptr;
    QCheckBox *_whatsappEnabled = nullptr;
    QCheckBox *_telegramEnabled = nullptr;
    QLineEdit *_phoneNumberId = nullptr;
    QLineEdit *_accessToken = nullptr;
    QLineEdit *_clientPhone = nullptr;
    QLineEdit *_botToken = nullptr;
    QLineEdit *_botUsername = nullptr;
    QLineEdit *_chatId = nullptr;
    QPushButton *_saveButton = nullptr;
    QLineEdit *_deliverableTitle = nullptr;
    QComboBox *_dispatchChannel = nullptr;
    QLineEdit *_recipient = nullptr;
    QPushButton *_dispatchButton = nullptr;
    QLabel *_dispatchResult = nullptr;
    QToolButton *_simWhatsapp = nullptr;
    QToolButton *_simTelegram = nullptr;
    QToolButton *_simApprove = nullptr;
    QToolButton *_simReject = nullptr;
    QLineEdit *_clientNote = nullptr;
    QPushButton *_simulateButton = nullptr;
    QLabel *_simulationHint = nullptr;
    QLabel *_simulationResult = nullptr;
    QVBoxLayout *_auditList = nullptr;
};
