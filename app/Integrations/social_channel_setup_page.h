#pragma once

#include "Integrations/setup_page_shell.h"
#include "Models/social_channel.h"

#include <QCoroTask>

#include <functional>

// One social publishing channel of a workspace: its identity, whether the workspace's connected
// accounts hold it, its connect page in the browser, the disconnection, the permissions asked
// for, and its guide. The back arrow closes it with the connected flag as its result.
class SocialChannelSetupPage final : public SetupPageShell {
    Q_OBJECT
public:
    // `onStatusChanged` hears the flag whenever the page changes it and when the page closes.
    SocialChannelSetupPage(SocialChannelConfig config, QString workspaceId, bool initiallyConnected,
                           std::function<void(bool)> onStatusChanged = {}, QWidget *parent = nullptr);
    ~SocialChannelSetupPage() override;

    const SocialChannelConfig &cfg() const { return _config; }
    bool connected() const { return _connected; }
    bool busy() const { return _busy; }
    // The end colour of the hero's gradient.
    QColor gradientEnd() const;

    QCoro::Task<> connectChannel();
    QCoro::Task<> disconnectChannel();
    QCoro::Task<> refreshStatus();
    void openGuide();

protected:
    bool refreshEnabled() const override { return !_busy; }
    bool refreshSpinning() const override { return _busy; }
    void buildBody(QVBoxLayout *column) override;
    void refresh() override;
    void back() override;

private:
    void setConnected(bool connected);
    void setBusy(bool busy);
    QWidget *buildHero(QWidget *parent);
    QWidget *sectionCard(const QString &title, AppIcon icon, const QColor &color, QWidget *content, QWidget *parent);

    SocialChannelConfig _config;
    QString _workspaceId;
    std::function<void(bool)> _onStatusChanged;
    bool _connected;
    bool _busy = false;
    bool _entered = false;
};
