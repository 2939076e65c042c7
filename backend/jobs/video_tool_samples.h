#pragma once

#include <QString>

#include <functional>

class QUrl;

// The video tools' sample clips: spoken videos with pauses that this server makes itself with
// ffmpeg and espeak-ng the first time each is wanted, and keeps in its uploads folder. They are
// served at the links the tools offer as samples, so a sample needs no outside site.
namespace backend::video_tool_samples {

// The sample a request path and query name ("/watch" with "v", "/gtv-videos-bucket/sample/..."),
// or an empty text.
QString nameForPath(const QString &path, const QString &videoId = {});
// The sample an absolute link of this server names, or an empty text for any other link.
QString nameForLink(const QUrl &link, const QString &baseUrl);

// The sample's file once it is made, else an empty text; never waits.
QString readyPath(const QString &name, const QString &uploadsDir);
// The sample's file, made when missing: blocks while the tools run (seconds, once per uploads
// folder), so it belongs on a worker thread. Raises std::runtime_error when it cannot be made.
QString ensure(const QString &name, const QString &uploadsDir, const std::function<bool()> &stopRequested = {});

} // namespace backend::video_tool_samples
