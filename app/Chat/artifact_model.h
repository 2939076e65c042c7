#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One postable piece of a deliverable.
struct ArtifactItem {
    QString id;
    QString title;
    QString text;
    QString platform = QStringLiteral("linkedin");
    std::optional<QString> day;
    std::optional<QString> time;

    // "day" and "time" only when present.
    QJsonObject toJson() const;
    bool operator==(const ArtifactItem &) const = default;
};

// A deliverable found in an assistant reply. A change makes a new one.
struct ArtifactData {
    QString id;
    QString title;
    QString type;
    QString content;
    QList<ArtifactItem> items;

    // Same id and type.
    ArtifactData copyWith(const QString &newTitle, const QString &newContent, const QList<ArtifactItem> &newItems) const;
};

namespace artifact_canvas_panel {

// An explicit artifact block, else a post series, a video script or a calendar table; none for
// anything else. Never raises.
std::optional<ArtifactData> detectArtifactFromMessage(const QString &messageId, const QString &text);

// Cuts deliverable text into items: level-2/3 post headings split "social_posts"; any other
// type, or a single piece, gives one item. Empty only for empty content.
QList<ArtifactItem> parseItemsFromContent(const QString &content, const QString &type, const QString &title);

} // namespace artifact_canvas_panel
