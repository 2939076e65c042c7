#pragma once

#include "engine/facilities.h"

// Opens web and mail links in the system's default applications, and local files in theirs.
// Other schemes are refused so that data cannot make the desktop run an arbitrary handler.
class UrlLauncherPlugin final : public engine::UrlLauncher {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "url_launcher";

    using engine::UrlLauncher::UrlLauncher;
    bool canLaunch(const QUrl &url) const override;
    bool launch(const QUrl &url) override;

    // Whether the URL has one of the schemes we hand to the desktop, in a well-formed shape.
    static bool isLaunchable(const QUrl &url);
};
