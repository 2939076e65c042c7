#pragma once

// The entry of the module that holds every call into Qt SQL (see Platform/app_module.h): the
// studio loads the SQL library, and its SQLite driver, only when the local boxes open, which
// is after the first frame.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace box_store_module {

inline constexpr char name[] = "box_store";
inline constexpr char openSymbol[] = "vantrel_box_store_open";

// One open SQLite file.
class Database {
public:
    virtual ~Database() = default;
    virtual bool isOpen() const = 0;
    // Runs one statement with the values bound in order: the rows of its answer, or nothing
    // with the database's message in error.
    virtual std::optional<QList<QVariantList>> run(const QString &sql, const QVariantList &values, QString &error) = 0;
};

// Opens (creating) the file; null with the database's message in error when it cannot.
using Open = std::unique_ptr<Database>(const QString &file, QString &error);

} // namespace box_store_module
