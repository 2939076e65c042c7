/*
 * Keeps laid-out post lists in memory and replays row changes onto them when they are next read.
 * The database hook only appends row ids to a shared log, whose positions count on from _base;
 * each kept list and each running build holds the mark up to which it is current. Reading a list,
 * or handing in a built one, re-reads just the rows logged after that mark and merges them in. Log
 * entries that no list or build still needs are then cut off the front.
 */
#include "store/post_list_keeper.h"

#include "store/database.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Room for a few lists of 100,000 posts, which read back as some 60 MB each.
constexpr qsizetype maxKeptBytes = 256 * 1024 * 1024;
// Changes no kept list has taken in yet; past this the lists are dropped rather than brought up to date.
constexpr std::size_t maxPendingChanges = 200'000;

// An empty status stands for the list of all statuses and gets a key of its own.
QString keyOf(const QString &workspaceId, const QString &status)
{
    return workspaceId + u'\n' + status;
}

qsizetype bytesOf(const std::vector<PostStore::ListEntry> &entries)
{
    qsizetype bytes = 0;
    for (const auto &entry : entries)
        bytes += entry.written.size();
    return bytes;
}

} // namespace

std::shared_ptr<PostListKeeper> PostListKeeper::follow(Database &database)
{
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<PostListKeeper> keeper(new PostListKeeper(database));
    keeper->_self = keeper;
    // The hook holds a weak pointer, so it does not keep the keeper alive and does nothing once
    // the keeper is gone.
    database.setRowChangeHook([weak = std::weak_ptr(keeper)](const char *table, qint64 rowid) {
        if (std::strcmp(table, "social_posts") != 0)
            return;
        const auto keeper = weak.lock();
        if (!keeper || (keeper->_lists.isEmpty() && keeper->_builds.empty()))
            return;  // nobody to bring up to date
        keeper->_changes.push_back(rowid);
        if (keeper->_changes.size() > maxPendingChanges) {
            // Built again when next read; the builds under way are not kept.
            keeper->_lists.clear();
            // Marks must keep growing: with _base 0 and 200,001 entries dropped, _base becomes
            // 200,001, and keep() can tell that a build begun at mark 50 has missed changes.
            keeper->_base += keeper->_changes.size();
            keeper->_changes.clear();
        }
    });
    return keeper;
}

PostListKeeper::Build::~Build()
{
    if (const auto keeper = _keeper.lock()) {
        // Erased by iterator, because builds may share a mark and erasing by value would remove
        // them all.
        keeper->_builds.erase(keeper->_builds.find(_mark));
        keeper->forgetApplied();
    }
}

std::shared_ptr<PostListKeeper::Build> PostListKeeper::startBuild()
{
    // Taken before the caller reads, so a change made during the read is replayed; one the read
    // already saw is merely applied twice.
    const auto mark = changeMark();
    _builds.insert(mark);
    return std::shared_ptr<Build>(new Build(_self, mark));
}

std::optional<PostListKeeper::Kept> PostListKeeper::kept(const QString &workspaceId, const QString &status)
{
    // Inside a transaction what is read now may still be rolled back, and a rollback tells
    // nobody: nothing is brought up to date then.
    if (_db.inTransaction())
        return std::nullopt;
    const auto found = _lists.find(keyOf(workspaceId, status));
    if (found == _lists.end())
        return std::nullopt;
    bringUpToDate(*found);
    const Kept kept{found->entries, found->bytes, found->version};
    forgetApplied();
    return kept;
}

PostListKeeper::Kept PostListKeeper::keep(const QString &workspaceId, const QString &status,
                                          std::vector<PostStore::ListEntry> entries, const Build &build,
                                          const QByteArray &bytes)
{
    List list{workspaceId, status, std::make_shared<const std::vector<PostStore::ListEntry>>(std::move(entries)), bytes,
              ++_versions, build._mark};
    // Changes dropped meanwhile cannot be brought in, nor can those a rollback may still take back.
    if (build._mark < _base || _db.inTransaction())
        return {list.entries, bytes, list.version};
    bringUpToDate(list);
    // This still counts an older list under the same key, which the insert below replaces.
    qsizetype total = bytesOf(*list.entries);
    for (const auto &other : std::as_const(_lists))
        total += bytesOf(*other.entries);
    // The new list is kept even when it alone exceeds the limit.
    if (total > maxKeptBytes)
        _lists.clear();
    const Kept kept{list.entries, list.bytes, list.version};
    _lists.insert(keyOf(workspaceId, status), std::move(list));
    forgetApplied();
    return kept;
}

void PostListKeeper::keepBytes(const QString &workspaceId, const QString &status, quint64 version, const QByteArray &bytes)
{
    const auto found = _lists.find(keyOf(workspaceId, status));
    if (found != _lists.end() && found->version == version)
        found->bytes = bytes;
}

void PostListKeeper::bringUpToDate(List &list)
{
    const auto mark = changeMark();
    if (list.applied >= mark)
        return;
    QSet<qint64> changed;
    QList<qint64> rowids;
    // Turns a mark into a log index: applied 120 with _base 100 starts at entry 20.
    for (auto at = std::max(list.applied, _base) - _base; at < _changes.size(); ++at) {
        if (!changed.contains(_changes[at])) {
            changed.insert(_changes[at]);
            rowids.append(_changes[at]);
        }
    }
    std::vector<PostStore::ListEntry> added;
    // Deleted rows do not come back from the query, so they simply drop out of the list.
    for (auto &row : PostStore(_db).rowEntries(rowids)) {
        if (row.workspaceId == list.workspaceId && (list.status.isEmpty() || row.status == list.status))
            added.push_back(std::move(row.entry));
    }
    std::sort(added.begin(), added.end(), &PostStore::listsBefore);
    auto next = std::make_shared<std::vector<PostStore::ListEntry>>();
    next->reserve(list.entries->size() + added.size());
    auto from = added.begin();
    // A merge of two sorted runs: changed rows leave their old place, and re-read ones go in
    // before the first entry they precede. The old vector stays untouched, as readers may share
    // it.
    for (const auto &entry : *list.entries) {
        if (changed.contains(entry.rowid))
            continue;
        for (; from != added.end() && PostStore::listsBefore(*from, entry); ++from)
            next->push_back(std::move(*from));
        next->push_back(entry);
    }
    for (; from != added.end(); ++from)
        next->push_back(std::move(*from));
    const bool same = added.empty() && next->size() == list.entries->size();
    // Advanced even when nothing differs, so that forgetApplied() can trim the log.
    list.applied = mark;
    if (same)
        return;  // the changes were to other workspaces' posts
    list.entries = std::move(next);
    list.bytes = {};
    // A new version makes keepBytes() refuse bytes joined from the old entries.
    list.version = ++_versions;
}

void PostListKeeper::forgetApplied()
{
    quint64 oldest = changeMark();
    for (const auto &list : std::as_const(_lists))
        oldest = std::min(oldest, list.applied);
    if (!_builds.empty())
        oldest = std::min(oldest, *_builds.begin());
    if (oldest <= _base)
        return;
    // With _base 100 and oldest 130, the first 30 entries go and the remaining marks still fit.
    _changes.erase(_changes.begin(), _changes.begin() + qsizetype(oldest - _base));
    _base = oldest;
}

} // namespace backend
