#pragma once

#include "engine/facilities.h"

// The machine's online flag from the system's network information. Online until the system
// says otherwise, and online for good when no network-information backend loads. The backend
// is loaded on the first question, not at registration: start-up does not wait for it.
class ConnectivityPlugin final : public engine::ConnectivityMonitor {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "connectivity";

    // Reachability as QNetworkInformation reports it (its enum's values).
    enum class Reachability { Unknown, Disconnected, Local, Site, Online };

    explicit ConnectivityPlugin(QObject *parent = nullptr);
    bool isOnline() const override;

    // Only a reported disconnection counts as offline; an unknown state is not one.
    static bool isOnlineFor(Reachability reachability);

    // Applies a reachability report; emits onlineChanged when the flag flips.
    void applyReachability(Reachability reachability);

private:
    void watch();
    bool _online = true;
    bool _watching = false;
};
