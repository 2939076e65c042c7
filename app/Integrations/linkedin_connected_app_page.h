#pragma once

#include "Integrations/setup_page_shell.h"

#include <QCoroTask>

#include <optional>

class QPushButton;

// Connects the signed-in user's LinkedIn account (not a workspace) so that the product is listed
// under the profile's connected apps; the backend runs the authorisation and keeps the tokens.
class LinkedinConnectedAppPage final : public SetupPageShell {
    Q_OBJECT
public:
    explicit LinkedinConnectedAppPage(QWidget *parent = nullptr);

    bool loading() const { return _loading; }
    bool connected() const { return _connected; }
    const std::optional<QString> &message() const { return _message; }

    QCoro::Task<> loadStatus();
    QCoro::Task<> connectLinkedIn();
    QCoro::Task<> disconnectLinkedIn();
    void openLinkedInProfile();

protected:
    // The page shows its body while it reads: the connect button says it is busy instead.
    bool refreshEnabled() const override { return !_loading; }
    void buildBody(QVBoxLayout *column) override;
    void refresh() override;

private:
    QWidget *buildProfilePreview(QWidget *parent);
    QWidget *buildConnectionStatusCard(QWidget *parent);
    QWidget *buildHowItWorks(QWidget *parent);
    // The status read again, in the body where the messages point to it.
    QPushButton *refreshStatusButton(QWidget *parent);
    void begin();

    bool _loading = false;
    bool _connected = false;
    std::optional<QString> _message;
    bool _awaitingAuthorization = false;   // the browser was sent to authorize, no connection seen yet
    bool _previewShown = false;
};
