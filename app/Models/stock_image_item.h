#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One stock photo of the backend's search.
struct StockImageItem {
    QString source = QStringLiteral("Stock");
    QString title = QStringLiteral("Photo");
    QString previewUrl{};
    QString fullUrl{};
    std::optional<QString> photographer{};

    static StockImageItem fromJson(const QJsonObject &json);
};
