#pragma once

#include <QString>

// File dialogs go through the desktop portal when the session has one: Qt's portal platform
// theme asks it, and keeps the desktop's own theme for everything else.
namespace portal_dialogs {

inline constexpr char kThemeName[] = "xdgdesktopportal";

struct Session {
    QString chosenTheme;       // QT_QPA_PLATFORMTHEME as the user set it
    QString platform;          // QT_QPA_PLATFORM
    bool hasSessionBus = false;
    bool portalInstalled = false;   // the portal service can be started on the session bus
    bool themeInstalled = false;    // Qt's portal platform theme plugin
};

// Whether the studio should choose the portal theme: never over the user's own choice, nor on
// a display without dialogs of the desktop's (offscreen, minimal).
bool shouldUsePortal(const Session &session);

// The session as this process sees it.
Session currentSession();

// Chooses the portal theme for this process when it should; call before the application
// object is made.
void useWhenAvailable();

} // namespace portal_dialogs
