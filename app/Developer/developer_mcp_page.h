#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

enum class AccentToken;
class PageFrame;
class QDialog;
class QLineEdit;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// The signed-in user's developer applications: API keys with scopes, a daily credit limit, an
// optional workspace lock and an approval gate, with which outside agents reach the backend's
// MCP endpoint. A new key is shown once, right after it was made. The second tab tells how to
// connect the common agents with a key the user pastes.
class DeveloperMcpPage final : public QWidget {
    Q_OBJECT
public:
    // `loadWhenShown` off leaves the first load to the caller (pictures of fixed states).
    explicit DeveloperMcpPage(QWidget *parent = nullptr, bool loadWhenShown = true);

    // The scopes the create dialog offers, in order, and whether each starts checked.
    struct Scope {
        QString id;
        QString description;
        bool checked;
        QString shortForm;        // an older name of the scope that a record may still carry
        QString policyDescription;
    };
    // Offered for choice; kGrantedScope is not offered, every key holds it.
    static const QList<Scope> &offeredScopes();
    static constexpr const char *kGrantedScope = "generate";
    static const QList<int> &creditLimits();
    // The chip colour of a scope, by the first rule that applies.
    static QString scopeColour(const QString &scope);
    // What the dialogs send: the checked scopes in table order, then kGrantedScope.
    static QStringList scopesToSend(const QList<bool> &checked);
    // Whether a record's scope list grants the offered scope (its identifier or short form).
    static bool grants(const QJsonObject &app, const Scope &scope);

    // The agent platforms of the guide tab, in order.
    static const QStringList &platforms();
    static const QStringList &advertisedTools();
    // The configuration block agents read: {"mcpServers":{"vantrelai":{"url":...}}}, compact.
    static QString configBlock(const QString &address);
    // The same block with the key sent as a bearer header instead of in the address.
    static QString headerConfigBlock(const QString &key);
    // The terminal command of the local stdio runner; a key with characters a shell could
    // read otherwise is left out in favour of the environment variable.
    static QString stdioCommand(const QString &key);

    QCoro::Task<> _loadApps();
    QCoro::Task<> _toggleApp(QString id, bool active);
    QCoro::Task<> _deleteApp(QString id, QString name);
    QCoro::Task<> _showCreateAppDialog();
    QCoro::Task<> _showEditAppPolicyDialog(QJsonObject app);
    void _showPlatformConnectModalForApp(const QJsonObject &app);
    void showLoaded(QList<QJsonObject> apps);
    void selectTab(int index);
    void selectPlatform(int index);

    bool isLoading() const { return _loading; }
    const QList<QJsonObject> &apps() const { return _apps; }
    int selectedPlatform() const { return _platform; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _render();
    QWidget *_buildAppCard(const QJsonObject &app);
    QWidget *_buildUniversalAgentHubTab();
    void _renderPlatformDetails();
    QWidget *_buildPlatformCard(AccentToken accent, const QList<std::pair<QString, QString>> &fields,
                                const QString &copyLabel, const QString &copyValue, const QStringList &steps,
                                const QString &subtitle, const QString &title);
    QWidget *_buildCodeCard(AccentToken accent, const QString &location, const QString &code,
                            const QString &subtitle, const QString &title);
    // A labelled value with a copy button; a secret value is masked until shown.
    QWidget *_buildCopyField(AccentToken accent, const QString &label, const QString &value,
                             const QString &name, bool secret = false);
    void _showOneTimeSecret(const QJsonObject &created);
    void _openDocs();
    void _openCustomMcp();
    QCoro::Task<> _submitCreate(QPointer<QDialog> dialog);
    QCoro::Task<> _submitPolicy(QPointer<QDialog> dialog, QString id, int keptLimit);
    // The key typed on the guide tab, trimmed, or empty.
    QString _typedKey() const;

    PageFrame *_frame = nullptr;
    QTabBar *_tabs = nullptr;
    QStackedWidget *_stack = nullptr;
    QVBoxLayout *_body = nullptr;
    QVBoxLayout *_platformBox = nullptr;
    QLineEdit *_savedKey = nullptr;
    QList<QWidget *> _platformChips;
    QList<QJsonObject> _apps;
    int _platform = 0;
    bool _loading = true;
    bool _shownOnce = false;
    bool _loadWhenShown = true;
    bool _started = false;
};
