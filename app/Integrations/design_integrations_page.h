/*
 * Declares the page widget for a workspace's design-tool connections and its imported assets.
 * Operations that may have to wait are QCoro tasks, while the results they work with sit in
 * private fields read through plain getters. Provider cards, tabs and the asset grid are separate
 * builders, so the page can be assembled from that state.
 */
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// An opaque scoped enum has int as its underlying type, so std::optional<AccentToken> compiles
// below without the full definition.
enum class AccentToken;
class PageFrame;
class QToolButton;
class QVBoxLayout;
namespace design_tools { struct Provider; }

// Connects Canva, Figma and Adobe Express to one workspace and manages its asset library: the
// designs imported from those tools. The backend keeps every connection and file.
class DesignIntegrationsPage final : public QWidget {
    Q_OBJECT
public:
    DesignIntegrationsPage(QString workspaceId, QString workspaceName, QString initialTab, QWidget *parent = nullptr);

    // Returns a reference into the page: copy it before a co_await, since the page may change or
    // be destroyed meanwhile.
    const QString &selectedTab() const { return _selectedTab; }
    bool loading() const;
    bool busy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _error; }
    const QJsonObject &status() const { return _status; }
    const QList<QJsonObject> &assets() const { return _assets; }
    // The assets the selected tab shows.
    QList<QJsonObject> shownAssets() const;
    const QString &lastMessage() const { return _lastMessage; }
    bool lastMessageWasError() const { return _lastWasError; }

    void selectTab(const QString &tabId);
    QCoro::Task<> _load();
    // The id is taken by value so that the coroutine frame owns it after the caller's string is
    // gone.
    QCoro::Task<> _connect(QString providerId);
    QCoro::Task<> _connectFigmaToken();
    QCoro::Task<> _disconnect(QString providerId);
    QCoro::Task<> _importUrl(QString providerId);
    QCoro::Task<> _browse(QString providerId);
    QCoro::Task<> deleteAsset(QString assetId);

Q_SIGNALS:
    void redrawn();

private:
    void redraw();
    // Taking the step by value keeps a lambda's captures alive in this task's frame while the step
    // is suspended.
    QCoro::Task<> whileBusy(std::function<QCoro::Task<QString>()> step);
    QWidget *buildTabs();
    QToolButton *_buildTabChip(const QString &tabId, const QString &label, const QString &logoType,
                               std::optional<AccentToken> accent);
    QWidget *providerCard(const design_tools::Provider &provider);
    QWidget *assetGrid(const QList<QJsonObject> &assets);
    void showMessage(const QString &message, bool error);
    bool isConnected(const QString &providerId) const;
    bool isConfigured(const QString &providerId) const;

    QString _workspaceId;
    QString _workspaceName;
    QString _selectedTab;
    QJsonObject _status;
    QList<QJsonObject> _assets;
    bool _busy = false;
    std::optional<QString> _error;
    QString _lastMessage;
    bool _lastWasError = false;
    QVBoxLayout *_body = nullptr;
    QToolButton *_refresh = nullptr;
    PageFrame *_frame = nullptr;
};
