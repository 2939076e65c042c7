#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// Fields that Workspace::copyWith replaces when given; a field left unset keeps the old value.
struct WorkspaceChanges {
    std::optional<QString> name = std::nullopt;
    std::optional<QString> brandName = std::nullopt;
    std::optional<QString> niche = std::nullopt;
    std::optional<QString> tone = std::nullopt;
    std::optional<QString> targetAudience = std::nullopt;
    std::optional<QString> brandDescription = std::nullopt;
    std::optional<QString> brandColor = std::nullopt;
    std::optional<QString> logoUrl = std::nullopt;
    std::optional<QString> links = std::nullopt;
};

// One brand or client of the user, as the backend describes it. A plain value: a change is a copy.
struct Workspace {
    QString id;
    QString name = QStringLiteral("Untitled");
    std::optional<QString> brandName;
    std::optional<QString> niche;
    std::optional<QString> tone;
    std::optional<QString> targetAudience;
    std::optional<QString> brandDescription;
    // Platform id to connected flag.
    QMap<QString, bool> connectedAccounts;
    std::optional<QString> brandColor;
    QStringList brandPalette;
    std::optional<QString> logoUrl;
    std::optional<QString> links;
    QDateTime createdAt;
    // None for the user's own workspace; "owner", "write" or another text (read-only) when shared.
    std::optional<QString> access;
    std::optional<QString> ownerUid;
    std::optional<QString> ownerName;
    int collaboratorCount = 0;

    using Changes = WorkspaceChanges;

    // Throws AppError when a present value has the wrong kind.
    static Workspace fromJson(const QJsonObject &json);
    // An object's entries, each true exactly when its value is JSON true; anything else is empty.
    static QMap<QString, bool> _parseAccounts(const QJsonValue &value);
    QJsonObject toJson() const;

    bool hasVisualIdentity() const;
    // The brand colour, or #7C5CFC when there is none or it does not parse.
    QColor displayColor() const;
    bool isOwner() const;
    bool canEdit() const;
    bool isShared() const;
    bool isLinkedInConnected() const;
    // Id, palette, creation time, access, owner and collaborator count always carry over.
    Workspace copyWith(const QMap<QString, bool> &connectedAccounts, const Changes &changes = Changes()) const;
};
// Pages hand workspaces to each other in route arguments and results.
Q_DECLARE_METATYPE(Workspace)

namespace workspace_model {

// "#7c5cfc", "7C5CFC" (opaque) or "80FF0000" (alpha first); anything else gives none.
std::optional<QColor> parseHexColor(const std::optional<QString> &text);

} // namespace workspace_model
