#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class PageFrame;
class QDialog;
class QScrollArea;
class QVBoxLayout;

// The user's own remote MCP servers, whose tools the backend discovers and calls: add one (from
// a preset or by hand, with a connection test first), copy its address, sync its tools, switch
// it on or off, delete it, list its tools and try one with JSON arguments.
class CustomMcpPage final : public QWidget {
    Q_OBJECT
public:
    // `loadWhenShown` off leaves the first load to the caller (pictures of fixed states).
    explicit CustomMcpPage(QWidget *parent = nullptr, bool loadWhenShown = true);

    // A template's "#RRGGBB" colour, indigo when it is missing or malformed.
    static QString templateColour(const QJsonObject &preset);
    // The tool entries of a server record: the JSON objects of its `tools_cache`.
    static QList<QJsonObject> toolsOf(const QJsonObject &server);
    // The argument text of the sandbox read as an object; blank is an empty object.
    static QJsonObject argumentsOf(const QString &text);

    QCoro::Task<> _load();
    void showLoaded(QList<QJsonObject> servers, QList<QJsonObject> templates);
    void _showAddCustomMcpDialog(const std::optional<QJsonObject> &preset = std::nullopt);
    void _showDiscoveredToolsDialog(const QJsonObject &server);
    void _showToolSandboxDialog(const QJsonObject &server, const QString &initialTool = {});
    QCoro::Task<> _sync(QString id, QString name);
    QCoro::Task<> _setActive(QString id, bool active);
    QCoro::Task<> _delete(QString id, QString name);

    bool isLoading() const { return _loading; }
    const QList<QJsonObject> &servers() const { return _servers; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _render();
    QWidget *_buildTemplateCard(const QJsonObject &preset);
    QWidget *_buildServerCard(const QJsonObject &server);
    QWidget *_buildEmptyView();
    void _openDocs();
    QCoro::Task<> _test(QPointer<QDialog> dialog);
    QCoro::Task<> _save(QPointer<QDialog> dialog);
    QCoro::Task<> _execute(QPointer<QDialog> dialog, QString serverId);

    PageFrame *_frame = nullptr;
    QScrollArea *_scroll = nullptr;
    QMetaObject::Connection _scrollRestore;
    QVBoxLayout *_body = nullptr;
    QList<QJsonObject> _servers;
    QList<QJsonObject> _templates;
    QString _syncingId;
    // A read is on its way; only the first one shows the frame's spinner.
    bool _loading = false;
    bool _shownOnce = false;
    bool _loadWhenShown = true;
    bool _started = false;
};
