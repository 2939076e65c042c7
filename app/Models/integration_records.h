#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Records of the key-based connector answers (the stock photo is Models/stock_image_item.h). Each reader fails with AppError when a present
// entry has the wrong type; an absent or null entry takes the default.

// One top-performing post found through the user's Apify account.
struct ApifyFeedItem {
    QString platform = QStringLiteral("social");
    QString text{};
    QString author = QStringLiteral("Creator");
    int likes = 0;
    QString link = QStringLiteral("#");

    static ApifyFeedItem fromJson(const QJsonObject &json);
};

// One keyword idea of a keyword search.
struct SemrushKeyword {
    QString keyword{};
    int searchVolume = 0;
    int keywordDifficulty = 0;
    double cpc = 0.0;
    QString intent = QStringLiteral("Informational");
    QStringList relatedQuestions{};
    bool sample = false;  // figures the local backend invented, not measured ones

    static SemrushKeyword fromJson(const QJsonObject &json);
};

// One link of the hosted link-in-bio page; replaced, never changed in place.
struct BioLinkItemModel {
    QString id{};
    QString title{};
    QString url{};
    QString icon = QStringLiteral("link");
    bool featured = false;
    int clicks = 0;

    static BioLinkItemModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
};
