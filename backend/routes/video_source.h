#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace backend {

struct ServerContext;

// The video behind a link a video tool was given: a file this server stores, or one of its
// sample clips. Any other link is refused with a 422 that says why: nothing is fetched from
// another site, and no other file is read.
// Gives the job input that names it: "source_path" (a stored file, kept when the job ends) or
// "sample" (a sample clip, made by the job when missing).
QJsonObject videoSourceOf(const QString &link, const ServerContext &context);

// The name the user knows a tool's video by, for the job's title: an upload's own file name, else
// the link's last part. Empty when the link names no file.
QString videoSourceName(const QString &link);

// The link under which this server serves a finished render of its uploads folder.
QString renderLink(const QString &baseUrl, const QString &fileName);

// The local file a job's input names; makes a sample clip when it is missing (worker threads).
QString videoSourcePath(const QJsonObject &input, const QString &uploadsDir, const std::function<bool()> &stop);

// A workspace the work is for: "default" and empty mean none; any other must be readable by the
// caller. Gives the id to store with the job.
QString readableWorkspace(ServerContext &context, const QString &workspaceId, const QString &uid);
// As readableWorkspace, for a route that declared its right on the workspace.
QString jobWorkspace(const QString &workspaceId);

} // namespace backend
