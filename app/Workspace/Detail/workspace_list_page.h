#pragma once

#include "Models/workspace.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PageFrame;
class QPushButton;
class QVBoxLayout;

// "Your Workspaces": every workspace the user owns or that was shared with them, one card
// each, with the ways to open, create and join one. Keeps its own copy of the list and never
// touches the active workspace.
class WorkspaceListPage final : public QWidget {
    Q_OBJECT
public:
    // `loadWhenShown` off leaves the first load to the caller (pictures of fixed states).
    explicit WorkspaceListPage(QWidget *parent = nullptr, bool loadWhenShown = true);

    // The sheet that joins a workspace shared by link; completes with true when one was joined.
    // The sharing screens install it; without one the join button does nothing.
    using JoinSheet = std::function<QCoro::Task<bool>(QWidget *context)>;
    static void setJoinSheet(JoinSheet sheet);

    // 3 columns from 1100 logical pixels, 2 from 640, else a single list.
    static int columnsFor(int width);

    QCoro::Task<> _load();
    QCoro::Task<> _openCreate();
    QCoro::Task<> _openDetail(Workspace workspace);
    QCoro::Task<> _openJoin();

    // Shows a finished load as if it had come from the backend.
    void showLoaded(std::optional<QList<Workspace>> workspaces, std::optional<QString> error = std::nullopt);

    bool isLoading() const;
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QList<Workspace>> &workspaces() const { return _workspaces; }
    // How many loads were started, for those who need to know a reload happened.
    int loadCount() const { return _loadCount; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _render();
    QWidget *scrolling(QWidget *content);
    QWidget *_buildLoading();
    QWidget *_buildEmpty();
    QWidget *_buildList();
    void placeFloatingButton();

    std::optional<QList<Workspace>> _workspaces;
    std::optional<QString> _error;
    bool _loadWhenShown;
    bool _started = false;
    int _loadCount = 0;

    PageFrame *_frame = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QPointer<QWidget> _body;
    QPushButton *_fab = nullptr;
};

// One workspace on the list: avatar, title, sharing badge, niche, connected platforms, tone.
class WorkspaceCard final : public QWidget {
    Q_OBJECT
public:
    WorkspaceCard(const Workspace &workspace, std::function<void()> onTap, QWidget *parent = nullptr);

    static QString _labelForPlatform(const QString &platform);
    static AppIcon _iconForPlatform(const QString &platform);
    // "SHARED · CAN EDIT" for a shared workspace, else empty.
    static QString badgeText(const Workspace &workspace);

    const Workspace &workspace() const { return _workspace; }
    bool isSharedLook() const { return _workspace.isShared(); }
    // The platform chips' labels, in the card's order.
    QStringList platformLabels() const { return _platformLabels; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Workspace _workspace;
    std::function<void()> _onTap;
    QStringList _platformLabels;
};
