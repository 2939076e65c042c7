#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class QJsonObject;

// One thing the user made with the studio, as the insights figures count it.
struct RealCreationRecord {
    QString id{};            // "gen_…" when recorded on this machine, else the backend's id
    QString title{};
    QString assetType{};     // "video", "image", "audio" or "script"
    QString tool{};          // tool, generation type or content type that made it
    QDateTime createdAt{};   // UTC when read with a zone designator, local otherwise
    int words = 0;
    double durationSeconds = 0.0;

    // Stored form. Missing or null keys take their defaults (an absent or unreadable time is
    // `now`); a value of the wrong JSON kind raises AppError.
    static RealCreationRecord fromJson(const QJsonObject &object,
                                       const QDateTime &now = QDateTime::currentDateTime());
    QJsonObject toJson() const;

    // The calendar day the record counts on: the date of the time as held.
    QDate day() const { return createdAt.date(); }

    bool isLocalActivity() const { return id.startsWith(QStringLiteral("gen_")); }
};
