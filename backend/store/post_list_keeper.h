#pragma once

#include "store/post_store.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace backend {

class Database;

// The lists of a workspace's posts (GET /social-posts) kept between reads and brought up to date
// post by post as posts change, instead of built again after every write anywhere: a list of
// 100,000 posts takes a second to build, the changed posts milliseconds to lay out. Follows the
// database's row changes (Database::setRowChangeHook); lives on its thread.
class PostListKeeper {
public:
    // A kept list: its entries, and its bytes once they were joined.
    struct Kept {
        std::shared_ptr<const std::vector<PostStore::ListEntry>> entries;
        QByteArray bytes;    // null until joined
        quint64 version = 0;  // of the entries, for keepBytes()
    };

    // Follows the database's changes until it is gone.
    static std::shared_ptr<PostListKeeper> follow(Database &database);

    // The list brought up to date, when one is kept.
    std::optional<Kept> kept(const QString &workspaceId, const QString &status);
    // A list read elsewhere from now on: it is brought up to date with what changed meanwhile
    // when it is kept. Keeps those changes until it is destroyed, on this thread.
    class Build {
    public:
        ~Build();
        Build(const Build &) = delete;
        Build &operator=(const Build &) = delete;

    private:
        Build(std::weak_ptr<PostListKeeper> keeper, quint64 mark) : _keeper(std::move(keeper)), _mark(mark) {}
        std::weak_ptr<PostListKeeper> _keeper;
        quint64 _mark;
        friend class PostListKeeper;
    };
    std::shared_ptr<Build> startBuild();
    // Keeps a list read since the build began, with its bytes when they were joined; what it
    // now holds.
    Kept keep(const QString &workspaceId, const QString &status, std::vector<PostStore::ListEntry> entries,
              const Build &build, const QByteArray &bytes = {});
    // Keeps the joined bytes of the entries of `version`, while they are still the list's.
    void keepBytes(const QString &workspaceId, const QString &status, quint64 version, const QByteArray &bytes);

private:
    explicit PostListKeeper(Database &database) : _db(database) {}
    struct List {
        QString workspaceId;
        QString status;
        std::shared_ptr<const std::vector<PostStore::ListEntry>> entries;
        QByteArray bytes;
        quint64 version = 0;
        quint64 applied = 0;  // the changes up to here are in
    };
    quint64 changeMark() const { return _base + quint64(_changes.size()); }
    void bringUpToDate(List &list);
    void forgetApplied();

    Database &_db;
    QHash<QString, List> _lists;
    std::vector<qint64> _changes;  // row ids of social_posts changed since _base
    quint64 _base = 0;
    quint64 _versions = 0;
    std::multiset<quint64> _builds;  // where the builds under way began
    std::weak_ptr<PostListKeeper> _self;
};

} // namespace backend
