#pragma once

// Request fields that the knowledge-base and chat routes read alike.

#include "http/http_error.h"
#include "http/request_context.h"

#include <QJsonObject>
#include <QString>

namespace backend::knowledge_fields {

inline constexpr qsizetype maxTitleLength = 300;

inline QString workspaceOfQuery(const RequestContext &request)
{
    const auto workspace = request.queryValue(QStringLiteral("workspace_id"));
    if (workspace.isEmpty())
        throw HttpError::unprocessable(QStringLiteral("workspace_id is required."));
    return workspace;
}

inline QString workspaceOfBody(const QJsonObject &body)
{
    const auto workspace = body.value(QStringLiteral("workspace_id")).toString();
    if (workspace.isEmpty())
        throw HttpError::unprocessable(QStringLiteral("workspace_id is required."));
    return workspace;
}

// The trimmed title, or the fallback for an empty one.
inline QString checkedTitle(const QString &title, const QString &fallback)
{
    const auto trimmed = title.trimmed();
    if (trimmed.size() > maxTitleLength)
        throw HttpError::unprocessable(QStringLiteral("The title is too long."));
    return trimmed.isEmpty() ? fallback : trimmed;
}

inline QString requireText(const QJsonObject &body, const QString &key, const QString &detail)
{
    const auto value = body.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        throw HttpError::unprocessable(detail);
    return value.toString();
}

} // namespace backend::knowledge_fields
