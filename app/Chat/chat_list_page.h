#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class PageFrame;
class QVBoxLayout;

// The entry to a workspace's assistant: its conversations, quick starts and a new chat.
class ChatListPage final : public QWidget {
    Q_OBJECT
public:
    explicit ChatListPage(Workspace workspace, QWidget *parent = nullptr, bool loadWhenShown = true);

    QCoro::Task<> _load();
    QCoro::Task<> _newConversation(std::optional<QString> prompt = std::nullopt);
    QCoro::Task<> _rename(QJsonObject conversation);
    void _delete(QJsonObject conversation);

    // Tiles per row for the available width: 3 from 1050, 2 from 720, else 1.
    static int columnsFor(int width);
    // (W - 32 - 24) / 3, (W - 32 - 12) / 2, or the width.
    static int tileWidthFor(int width);

    // The rename dialog; tests put an answer in its place.
    using RenameDialog = std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString current)>;
    static void setRenameDialogForTesting(RenameDialog dialog);

    bool isLoading() const;
    const std::optional<QString> &error() const { return _error; }
    const QList<QJsonObject> &conversations() const { return _conversations; }
    void showLoaded(QList<QJsonObject> conversations, std::optional<QString> error = std::nullopt);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _render();
    QWidget *_hero();
    QWidget *_quickStartSection();
    QWidget *_quickStartCard(const QString &icon, const QString &label, const QString &prompt);
    QWidget *_conversationTile(const QJsonObject &conversation);
    QCoro::Task<> openChat(QString id, QString title, std::optional<QString> prompt);
    void placeButton();

    Workspace _workspace;
    QColor _accent;
    PageFrame *_frame = nullptr;
    std::optional<QString> _error;
    QList<QJsonObject> _conversations;
    bool _loadWhenShown;
    bool _started = false;
    int _renderedWidth = -1;
    QVBoxLayout *_bodyLayout = nullptr;
    QPointer<QWidget> _body;
    class QPushButton *_fab = nullptr;
};
