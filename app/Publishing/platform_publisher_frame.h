#pragma once

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Services/Api/optimal_posting_time_service.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PageFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class IconView;
class OptimalTimeSuggestionBanner;

// What a publisher screen says and asks of its platform's connection.
struct PublisherPlatform {
    QString id;                 // "linkedin", "reddit", "youtube"
    QString pageName;           // the page's object name
    QString title;              // of the top bar
    QString name;               // "LinkedIn"
    QString connectLabel;       // "Connect LinkedIn"
    QString afterBrowserText;   // once the consent page is open
    QString connectFailureText;
    QString statusFailureText;
    QString connectedPrefix;    // "Connected as u/"; empty: "<name> is connected."
    QString accountKey;         // the status answer's key of the account label; empty: none
    // The class of the platform's filled buttons; the page also takes "<id>-publisher", which
    // colours its focused fields. Empty: the primary colour.
    QString fillClass;
    bool canDisconnect = false;
    QString schedulePrefix = QStringLiteral("Schedule: ");
    bool scheduleAlwaysEnabled = false; // else only while idle and connected
    std::function<QCoro::Task<QJsonObject>()> status;
    std::function<QCoro::Task<QString>()> connectUrl;
};

// The frame the platform publishers are built on: the connection card with connect, disconnect
// and refresh, the workspace that records what goes out, the suggested and chosen posting time,
// one busy state around every request, the status line, the edit mode's "Save changes" and the
// record of each published or scheduled post among the workspace's posts.
//
// A screen adds its fields to fieldsLayout() and its buttons to actionsLayout(), and runs its
// requests through runAction().
class PlatformPublisherFrame : public QWidget {
    Q_OBJECT
public:
    ~PlatformPublisherFrame() override;

    const PublisherPlatform &platform() const { return _platform; }
    bool isBusy() const { return _busy > 0; }
    bool isConfigured() const { return _configured; }
    bool isConnected() const { return _connected; }
    std::optional<QString> accountLabel() const { return _accountLabel; }
    QString statusText() const { return _statusText; }
    QDateTime scheduleTime() const { return _scheduleAt; }
    void setScheduleTime(const QDateTime &time, bool chosenByUser = true);
    std::optional<OptimalTimeSuggestion> suggestion() const { return _suggestion; }
    std::optional<Workspace> targetWorkspace() const { return _target; }
    bool isEditing() const { return _post.has_value(); }
    // Finishes once the opening loads have ended (tests wait for it).
    bool openingFinished() const { return _statusLoaded && _workspaceLoaded; }

    QCoro::Task<> _refreshStatus();
    QCoro::Task<> _connect();
    QCoro::Task<> _disconnect();
    QCoro::Task<> _pickScheduleTime();
    QCoro::Task<> _saveDraftChanges();

protected:
    PlatformPublisherFrame(PublisherPlatform platform, std::optional<Workspace> workspace,
                           std::optional<SocialPost> post, QWidget *parent = nullptr);

    // Starts the opening loads; the screen calls it once its fields are built.
    void start();
    QVBoxLayout *fieldsLayout() const { return _fields; }
    QHBoxLayout *actionsLayout() const { return _actions; }
    // Below the status line.
    QVBoxLayout *footerLayout() const { return _footer; }
    // Shows or hides the suggestion banner and the schedule control together.
    void setScheduleShown(bool shown);
    const std::optional<SocialPost> &post() const { return _post; }

    // What "Save changes" sends for the edited post.
    virtual QJsonObject editBody() const = 0;
    // Repaints the screen's own controls for the busy and connected state.
    virtual void refreshControls() {}

    // A message in the status line.
    void setStatus(const QString &text);
    // The checks every publish or schedule passes first: a time ahead for a schedule, and a
    // question before a second send from this screen. False: nothing may be sent.
    QCoro::Task<bool> readyToSend(bool scheduling);
    // Where the backend records what a publish or schedule sends, in the same request: the
    // edited post, else a new post of the target workspace each time; nowhere without one.
    // The record keeps its time as the user's wall-clock time: the offset is the one in force at
    // the scheduled moment, or now for a post published at once.
    struct Record {
        std::optional<QString> socialPostId;
        std::optional<QString> workspaceId;
        int localUtcOffset = 0;
    };
    Record record(bool scheduling) const;
    // A publish or schedule went out.
    void markSent() { _sentOnce = true; }
    // Whether publishing is offered: connected and idle.
    bool canSend() const;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    PageFrame *frame() const { return _frame; }
    void beginBusy();
    void endBusy();
    void refresh();

private:
    QCoro::Task<> _loadTargetWorkspace();
    QCoro::Task<> _loadOptimalTime(QString workspaceId);
    void buildFrame();
    void placeSaveButton();
    void orderFocus();
    void retintIcons();
    QString cardText() const;

    PublisherPlatform _platform;
    std::optional<Workspace> _givenWorkspace;
    std::optional<SocialPost> _post;
    std::optional<Workspace> _target;
    bool _sentOnce = false;              // a publish or schedule of this screen went out
    bool _focusOrdered = false;
    int _busy = 0;
    // The control that had the focus when it was disabled for a busy spell, and where Qt moved it.
    QPointer<QWidget> _focusBeforeBusy;
    QPointer<QWidget> _focusWhileBusy;
    bool _configured = true;
    bool _connected = false;
    bool _statusLoaded = false;
    bool _workspaceLoaded = false;
    bool _timeChosen = false;
    bool _scheduleShown = true;
    std::optional<QString> _accountLabel;
    QDateTime _scheduleAt;
    std::optional<OptimalTimeSuggestion> _suggestion;
    QString _statusText;

    PageFrame *_frame = nullptr;
    IconView *_cardIcon = nullptr;
    QLabel *_cardText = nullptr;
    QPushButton *_connectButton = nullptr;
    QPushButton *_disconnectButton = nullptr;
    QPushButton *_refreshButton = nullptr;
    QVBoxLayout *_fields = nullptr;
    QVBoxLayout *_bannerSlot = nullptr;
    OptimalTimeSuggestionBanner *_banner = nullptr;
    QPushButton *_scheduleButton = nullptr;
    QHBoxLayout *_actions = nullptr;
    QLabel *_status = nullptr;
    QVBoxLayout *_footer = nullptr;
    QPushButton *_saveChanges = nullptr;
};
