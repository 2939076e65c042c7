#pragma once

#include "Utils/app_error.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The Projects tab's own reads and writes where it must tell a refusal from a lost connection.
namespace projects_client {

// The backend answered and said no; the message is its detail.
class Refused : public AppError {
public:
    using AppError::AppError;
};

// GET /projects: the signed-in user's list; none when the backend answered with another status
// than 200 (the caller keeps what it shows). Raises when nobody is signed in or unreachable.
QCoro::Task<std::optional<QList<QJsonObject>>> fetchProjects();

// PATCH /projects/update with {"is_favorite": value}: Refused on another status than 200,
// AppError when the request could not be made.
QCoro::Task<> setFavorite(QString projectId, bool value);

// One branch target of a repurpose request.
struct BranchTarget {
    QString platform;
    QString format;
    QString label;
};
// The request body: project_id and workspace_id (null when the record has none), source_title,
// source_content and the targets in the order given.
QJsonObject branchRequestBody(const QJsonObject &project, const QString &sourceText, const QList<BranchTarget> &targets);
// POST /content-flow/repurpose-branch with the bearer token and the JSON content type only;
// the number of branches created (the number of targets when the answer does not say), or
// none when the backend answered with another status than 200.
QCoro::Task<std::optional<int>> repurposeBranches(QJsonObject project, QString sourceText, QList<BranchTarget> targets);

// An error's text as a sentence.
QString cleanError(const std::exception &error);

} // namespace projects_client
