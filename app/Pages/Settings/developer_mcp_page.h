#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;
class QVBoxLayout;

// The signed-in user's developer applications: API keys with scopes, a daily credit limit, an
// optional workspace lock and an approval gate, with which outside agents reach the backend's
// MCP endpoint. A new key is shown once, right after it was made.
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
    };
    static const QList<Scope> &offeredScopes();
    static const QList<int> &creditLimits();
    // The chip colour of a scope, by the first rule that applies.
    static QString scopeColour(const QString &scope);
    // What the create dialog sends: the checked scopes in table order, then "generate".
    static QStringList scopesToSend(const QList<bool> &checked);

    QCoro::Task<> _loadApps();
    QCoro::Task<> _toggleApp(QString id, bool active);
    QCoro::Task<> _deleteApp(QString id, QString name);
    QCoro::Task<> _showCreateAppDialog();
    void showLoaded(QList<QJsonObject> apps);

    bool isLoading() const { return _loading; }
    const QList<QJsonObject> &apps() const { return _apps; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _render();
    QWidget *_buildAppCard(const QJsonObject &app);
    void _showOneTimeSecret(const QJsonObject &created);
    QCoro::Task<> _submitCreate(QPointer<QDialog> dialog);

    QVBoxLayout *_body = nullptr;
    QList<QJsonObject> _apps;
    bool _loading = true;
    bool _loadWhenShown = true;
    bool _started = false;
};
