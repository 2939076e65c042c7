#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend {

// One picture of the stock set that ships with the project (assets/stock).
struct StockPicture {
    QString id{};
    QString title{};
    QString file{};
    QString preview{};
    QStringList tags{};
    std::optional<QString> photographer{};
};

// The stock pictures and their search: a query filter over titles and tags, then paging.
class StockCatalogue {
public:
    static constexpr int kDefaultPerPage = 12;
    static constexpr int kMaxPerPage = 50;
    static constexpr auto kSource = "Studio";

    // Reads catalogue.json from the folder; a missing or broken file gives an empty set.
    static StockCatalogue load(const QString &folder);
    // The folder found for this run: VANTREL_STOCK_DIR, else assets/stock above the program,
    // else the source tree's own.
    static QString findFolder();

    StockCatalogue() = default;
    StockCatalogue(QString folder, QList<StockPicture> pictures);

    struct Page {
        QList<StockPicture> pictures{};
        int total = 0;
        bool hasMore = false;
    };
    // Every word of the query must appear in the title or a tag; a blank query matches all.
    Page search(const QString &query, int page, int perPage) const;
    // The path of a served file, only for names the catalogue lists.
    std::optional<QString> filePath(const QString &name) const;
    const QString &folder() const { return _folder; }
    const QList<StockPicture> &pictures() const { return _pictures; }

private:
    QString _folder;
    QList<StockPicture> _pictures;
};

} // namespace backend
