#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A caption over a clip or timeline item; times are seconds relative to it.
struct TextOverlay {
    QString text{};
    double startTime = 0.0;
    std::optional<double> endTime{};  // none: until the end
    QString position = QStringLiteral("bottom");

    // A present key of the wrong kind raises AppError.
    static TextOverlay fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};

// One clip of a cut, in playback order.
struct EditorClip {
    QString id{};
    QString assetUrl{};
    int order = 0;
    std::optional<double> trimStartSeconds{};
    std::optional<double> trimEndSeconds{};
    bool fadeIn = false;
    bool fadeOut = false;
    std::optional<TextOverlay> textOverlay{};
    // The source's playable length, known once the editor has loaded it; never sent or read.
    std::optional<double> duration{};

    // What copyWith replaces; a member left empty keeps the old value.
    struct Changes {
        std::optional<int> order{};
        std::optional<double> trimStartSeconds{};
        std::optional<double> trimEndSeconds{};
        std::optional<bool> fadeIn{};
        std::optional<bool> fadeOut{};
        std::optional<TextOverlay> textOverlay{};
        std::optional<double> duration{};
    };

    static EditorClip fromJson(const QJsonObject &json);
    // Id and duration are never written.
    QJsonObject toJson() const;
    EditorClip copyWith(const Changes &changes) const;
};

// The backend's answer to a create or update. Every listed key is checked, but the editors
// only ever need the id.
struct EditorProject {
    QString id{};

    static EditorProject fromJson(const QJsonObject &json);
};

// Where a project's render stands.
struct EditorJobStatus {
    QString status = QStringLiteral("processing");
    int progress = 0;
    QString stage = QStringLiteral("Processing");
    std::optional<QString> resultUrl{};
    std::optional<QString> error{};

    static EditorJobStatus fromJson(const QJsonObject &json);
    // Exact, case-sensitive comparisons: anything else is still running.
    bool isDone() const;
    bool isFailed() const;
};
