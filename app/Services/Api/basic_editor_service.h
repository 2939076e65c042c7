#pragma once

#include "Models/editor_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The backend's editor service: saves a cut as a project and renders it to an MP4 file.
// Stateless; every operation needs a signed-in user and counts only status 200 as success.
class BasicEditorService {
public:
    static QCoro::Task<EditorProject> createProject(QList<EditorClip> clips, QString title,
                                                    std::optional<QString> workspaceId);
    static QCoro::Task<EditorProject> updateProject(QString projectId, QList<EditorClip> clips, QString title,
                                                    std::optional<QString> workspaceId);
    // Gives the render job's id.
    static QCoro::Task<QString> renderProject(QString projectId, std::optional<QString> workspaceId);
    static QCoro::Task<EditorJobStatus> pollStatus(QString projectId);
    // Stores a local video or picture on the backend, which never reads the user's paths;
    // gives the link a clip renders from.
    static QCoro::Task<QString> uploadMedia(QString localPath);
};
