#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <list>
#include <memory>
#include <optional>
#include <utility>

class LocalBoxStore;
namespace box_store_module { class Database; }

// One box of the local store: a key → JSON text table.
class LocalBox final {
public:
    std::optional<QString> get(const QString &key) const;
    // Each raises AppError when the write fails.
    void put(const QString &key, const QString &value);
    // Stores under the box's next running key and gives that key.
    QString add(const QString &value);
    void remove(const QString &key);
    // Every entry, in the order they were first written.
    QList<std::pair<QString, QString>> entries() const;
    const QString &name() const { return _name; }

private:
    friend class LocalBoxStore;
    LocalBox(LocalBoxStore &store, QString name) : _store(store), _name(std::move(name)) {}
    LocalBoxStore &_store;
    QString _name;
};

// The app's local boxes: one SQLite file, one table per box.
class LocalBoxStore final {
public:
    LocalBoxStore();
    ~LocalBoxStore();
    LocalBoxStore(const LocalBoxStore &) = delete;
    LocalBoxStore &operator=(const LocalBoxStore &) = delete;

    // Opens (creating) the store file in a folder; raises AppError.
    void init(const QString &folder);
    bool isOpen() const;
    // Opens a box, creating its table; names are letters, digits and "_". Raises AppError.
    LocalBox *openBox(const QString &name);

private:
    friend class LocalBox;
    QList<QVariantList> run(const QString &sql, const QVariantList &values = {});
    std::unique_ptr<box_store_module::Database> _database;   // null until init opens the file
    std::list<std::unique_ptr<LocalBox>> _boxes;
};
