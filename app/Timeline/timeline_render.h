#pragma once

#include "Timeline/timeline_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// The multi-track render: the whole timeline as the backend composites it, every lane in its
// place, with the timeline's frame and length.
namespace timeline_render {

// The request of a project: the timeline's frame and length and every shown lane, pictures from
// the bottom up (the primary video, then B-roll), then sounds, then captions, a clip's own text
// overlay among the captions. A muted lane is sent silent.
QJsonObject requestBody(const TimelineProject &project);

// The project with every clip's media where the backend can read it: local files uploaded first
// (each once, through the upload function), links of this backend kept, anything else refused
// with AppError.
using Uploader = std::function<QCoro::Task<QString>(QString localPath)>;
QCoro::Task<TimelineProject> withStoredMedia(TimelineProject project, Uploader upload);

// Starts the render of a project whose media are stored; gives the job's id.
QCoro::Task<QString> start(TimelineProject project, std::optional<QString> workspaceId);

} // namespace timeline_render
