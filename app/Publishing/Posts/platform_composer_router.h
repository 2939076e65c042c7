#pragma once

#include <QString>

class QWidget;
struct SocialPost;
struct Workspace;

// Which screen edits a post, or starts a new one, for a platform. Six platforms have a screen of
// their own; every other one goes to the general post editor. The router only builds the screen:
// the caller pushes it and decides what to do with the result (true after a save).
namespace platform_composer_router {

// Trimmed and lower-cased, with the short forms "x", "x (twitter)", "yt", "ig" and "li" mapped
// to "twitter", "youtube", "instagram" and "linkedin". Any other text comes back as it is then.
QString normalizePlatformId(const QString &name);

// The page name of the screen for a platform name (normalised here): "InstagramComposerPage",
// "TwitterComposerPage", "TikTokComposerPage", "RedditSchedulerPage", "YoutubeUploadPage",
// "LinkedInSchedulerPage", else "DraftEditorPage".
QString composerPageFor(const QString &platform);

// The screen that edits the post, unshown and owned by the caller; nullptr when that screen is
// not part of this build.
QWidget *editComposerForPost(const Workspace &workspace, const SocialPost &post);
// An empty screen for a new post on the platform; the general editor opens on the canonical id,
// or on "linkedin" when that is empty.
QWidget *newComposerForPlatform(const QString &platformId, const Workspace &workspace);

} // namespace platform_composer_router
