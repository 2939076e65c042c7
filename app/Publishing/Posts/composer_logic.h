#pragma once

#include "UI/icons.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

struct SocialPost;
struct Workspace;

// The rules of the draft composers and the publisher entry screen that need no widget.
namespace post_drafts {

inline constexpr int kTweetLimit = 280;
inline constexpr int kMaxThreadParts = 25;
inline constexpr int kMaxCarouselImages = 10;

// The name the mock-ups show: the brand name when the workspace has one (an empty one too),
// else the workspace's name.
QString displayName(const Workspace &workspace);
// The display name in lower case with every run of white space replaced by the separator.
QString handleOf(const QString &displayName, const QString &separator);
// The display name's first character in upper case, else the fallback.
QString avatarLetter(const QString &displayName, const QString &fallback);

enum class InstagramMode { carousel, video };
QJsonObject instagramPlatformData(InstagramMode mode, int imageCount, bool hasVideo, const QString &hashtags);
// What an edited post reopens with.
InstagramMode instagramModeOf(const SocialPost &post);
QString instagramHashtagsOf(const SocialPost &post);

QJsonObject tiktokPlatformData(const std::optional<QString> &videoFileName, bool hasCoverFrame);

// A single post needs a part with more than blanks; a thread needs one such part; no part may
// pass the limit (counted in UTF-16 units, untrimmed).
bool isThreadValid(const QStringList &parts, bool threadMode);
// The parts a post reopens with in thread mode; none (single mode) without a non-empty list.
std::optional<QStringList> threadOf(const SocialPost &post);
// Parts that hold more than blanks: what switching thread mode off would throw away.
int filledParts(const QStringList &parts);

// An entry of the backend's platform list, as the entry screen reads it.
QString platformLabel(const QJsonObject &entry);
// Only the JSON value true.
bool publishSupported(const QJsonObject &entry);
AppIcon platformIcon(const QString &id);
// The snackbar after an import: the answer's "message" when it is text, else a fixed one.
QString importedText(const QJsonObject &answer);

} // namespace post_drafts
