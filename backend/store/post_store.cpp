/*
 * Stores posts as rows with id, workspace, status and times in columns and the other fields in one
 * JSON text, and turns them back into complete JSON posts. Writing strips the server's keys before
 * storing; reading lays the columns over the JSON and fills in defaults. Reading has two routes:
 * writtenForm() parses into an object, while appendWrittenBytes() splices the stored text and
 * declines what it cannot handle, whereupon writtenBytesOf() falls back to the first. Both must
 * give the same bytes, so a change to one needs its match in the other.
 */
#include "store/post_store.h"
#include "store/stored_values.h"

#include "store/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::isoText;
using stored::compact;

const QStringList engagementKeys = {u"impressions"_s, u"likes"_s, u"comments"_s, u"shares"_s};

// The stored columns of a post as UTF-8 (see `columns`).
using Row = std::array<QByteArray, 6>;

Row rowOf(const QSqlQuery &query)
{
    Row row;
    for (int i = 0; i < int(row.size()); ++i)
        row[i] = query.value(i).toByteArray();
    return row;
}

QJsonObject writtenForm(const Row &row)
{
    // The stored fields come first, so that the columns inserted next replace any keys of the same
    // name.
    auto post = QJsonDocument::fromJson(row[3]).object();
    post.insert(u"id"_s, QString::fromUtf8(row[0]));
    post.insert(u"workspace_id"_s, QString::fromUtf8(row[1]));
    post.insert(u"status"_s, QString::fromUtf8(row[2]));
    post.insert(u"created_at"_s, QString::fromUtf8(row[4]));
    post.insert(u"updated_at"_s, QString::fromUtf8(row[5]));
    for (const auto &key : engagementKeys) {
        // A missing, null or text value becomes 0; only real JSON numbers are kept.
        if (!post.value(key).isDouble())
            post.insert(key, 0);
    }
    for (const auto &key : {u"scheduled_at"_s, u"published_at"_s, u"image_url"_s, u"video_url"_s}) {
        // Only a missing key gets null here; a value of any type that is present stays.
        if (!post.contains(key))
            post.insert(key, QJsonValue::Null);
    }
    return post;
}

// Columns are read as bytes: the text goes out as UTF-8, with no round trip through UTF-16.
constexpr auto columns = "CAST(id AS BLOB), CAST(workspace_id AS BLOB), CAST(status AS BLOB), "
                        "CAST(data AS BLOB), CAST(created_at AS BLOB), CAST(updated_at AS BLOB)";

// ---- the written form straight from the stored bytes ----------------------------------------
// Long lists spend most of their time parsing and writing JSON again. The stored text is
// already the compact form Qt writes (sorted keys, no blanks), so the written form can be
// spliced together from it: the same bytes that writtenForm() and QJsonDocument give. Anything
// this splicing does not expect goes the slow way instead.

struct Member {
    // Both views borrow their bytes, so the text they point into must outlive the member.
    QByteArrayView key;    // without quotes; plain ASCII only
    QByteArrayView value;  // the JSON text of the value
};

// The end of the JSON value that starts at `at`, or -1.
qsizetype valueEnd(QByteArrayView text, qsizetype at)
{
    // Counts open braces and brackets, skipping string contents so that commas and braces in them
    // do not count. In {"a":[1,2],"b":3} the value at 5 ends at 10, the comma, and the one at 15
    // ends at 16, the closing brace.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            // At depth 0 the string was the value itself, and it ends just after its closing
            // quote.
            if (!inString && depth == 0)
                return i + 1;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '{': case '[': ++depth; break;
        case '}': case ']':
            if (depth == 0)
                return i;  // the end of the enclosing object: a bare value ended before it
            if (--depth == 0)
                return i + 1;
            break;
        case ',':
            if (depth == 0)
                return i;
            break;
        default: break;
        }
    }
    return -1;
}

// Cuts an object into its top-level members without parsing the values, or gives nothing when the
// text is not in the expected form. An empty object gives an empty list, which is a success.
std::optional<std::vector<Member>> topLevelMembers(QByteArrayView text)
{
    std::vector<Member> members;
    if (text.size() < 2 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    qsizetype at = 1;
    if (text[at] == '}')
        return members;
    for (;;) {
        if (text[at] != '"')
            return std::nullopt;
        // This may stop at an escaped quote, but the key then contains a backslash and is turned
        // down below.
        const auto keyEnd = text.indexOf('"', at + 1);
        if (keyEnd < 0 || keyEnd + 1 >= text.size() || text[keyEnd + 1] != ':')
            return std::nullopt;
        const auto key = text.sliced(at + 1, keyEnd - at - 1);
        for (const char c : key) {
            if (c == '\\' || static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;  // escaped or non-ASCII keys sort differently; slow way
        }
        // Keys must strictly ascend, which also turns down duplicates.
        if (!members.empty() && members.back().key.compare(key) >= 0)
            return std::nullopt;  // not the sorted form Qt writes
        const auto start = keyEnd + 2;
        const auto end = valueEnd(text, start);
        // Covers -1 for a value that never ends, as well as an empty value.
        if (end <= start || end >= text.size())
            return std::nullopt;
        members.push_back({key, text.sliced(start, end - start)});
        // The brace that closes the object must be the last byte; anything after it means the slow
        // way.
        if (text[end] == '}')
            return end == text.size() - 1 ? std::optional(members) : std::nullopt;
        if (text[end] != ',')
            return std::nullopt;
        // The text is known to end in a brace, so a comma is never its last byte and the next
        // index stays in range.
        at = end + 1;
    }
}

// Accepts only bytes that JSON writes unchanged, so the caller can put quotes around the text
// without escaping.
bool plainText(QByteArrayView text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\')
            return false;
    }
    return true;
}

// Gives the post as compact JSON, or false when the row needs the slow way. Every false comes
// before the first append, so out is then left as it was.
bool appendWrittenBytes(QByteArray &out, const Row &row)
{
    const auto &stored = row[3];
    auto members = topLevelMembers(stored);
    if (!members)
        return false;
    static const QByteArrayList serverKeys = {"id", "workspace_id", "status", "created_at", "updated_at"};
    static const QByteArrayList engagement = {"impressions", "likes", "comments", "shares"};
    static const QByteArrayList nullDefaults = {"scheduled_at", "published_at", "image_url", "video_url"};

    std::vector<Member> written;
    written.reserve(members->size() + serverKeys.size() + engagement.size() + nullDefaults.size());
    // These keys are added again below with the values that count, and copying them here as well
    // would give duplicates.
    for (const auto &member : *members) {
        if (serverKeys.contains(member.key) || engagement.contains(member.key))
            continue;
        written.push_back(member);
    }
    // The members only hold views, so the quoted texts need a home that lasts until the output is
    // written.
    std::array<QByteArray, 5> quoted;
    for (int i = 0; i < 5; ++i) {
        // Skips row[3], the JSON data: indices 0, 1, 2, 3, 4 read columns 0, 1, 2, 4, 5.
        const auto &value = row[i == 3 ? 4 : i == 4 ? 5 : i];
        if (!plainText(value))
            return false;
        quoted[i] = '"' + value + '"';
        written.push_back({serverKeys[i], quoted[i]});
    }
    for (const auto &key : engagement) {
        QByteArrayView value = "0";
        for (const auto &member : *members) {
            // In valid JSON only a number starts with a minus or a digit, so this matches
            // isDouble() in writtenForm(): 12 is kept, while "12" in quotes or null becomes 0.
            const bool number = !member.value.isEmpty()
                                && (member.value.front() == '-' || (member.value.front() >= '0' && member.value.front() <= '9'));
            if (member.key == key && number)
                value = member.value;
        }
        written.push_back({key, value});
    }
    for (const auto &key : nullDefaults) {
        const bool present = std::any_of(members->begin(), members->end(),
                                         [&key](const Member &member) { return member.key == key; });
        if (!present)
            written.push_back({key, "null"});
    }
    // Qt writes object keys in sorted order. All keys here are ASCII, so comparing bytes gives
    // that same order.
    std::sort(written.begin(), written.end(),
              [](const Member &a, const Member &b) { return a.key.compare(b.key) < 0; });
    out.append('{');
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i)
            out.append(',');
        out.append('"').append(written[i].key).append("\":").append(written[i].value);
    }
    out.append('}');
    return true;
}

} // namespace

const QStringList &PostStore::statuses()
{
    static const QStringList list = {u"draft"_s, u"scheduled"_s, u"published"_s, u"failed"_s};
    return list;
}

// These keys are never taken into the JSON by prepare(). The status is still read from the fields,
// but it goes to its own column.
bool PostStore::isServerKey(const QString &key)
{
    static const QStringList keys = {u"id"_s, u"workspace_id"_s, u"author_uid"_s, u"status"_s,
                                     u"created_at"_s, u"updated_at"_s};
    return keys.contains(key);
}

QString PostStore::create(const QString &workspaceId, const QString &authorUid,
                          const QJsonObject &fields, const QDateTime &now)
{
    auto row = prepare(fields);
    insert(workspaceId, authorUid, {row}, now);
    return row.id;
}

PostStore::NewRow PostStore::prepare(const QJsonObject &fields)
{
    // A missing status, or one that is not text, counts as draft; an unknown text is refused.
    const auto status = fields.value(u"status"_s).toString(u"draft"_s);
    if (!statuses().contains(status))
        throw std::invalid_argument("unknown post status");
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!isServerKey(it.key()))
            data.insert(it.key(), it.value());
    }
    // The id is made here, so create() can return it without asking the database.
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), status, compact(data)};
}

void PostStore::insert(const QString &workspaceId, const QString &authorUid, const QList<NewRow> &rows,
                       const QDateTime &now)
{
    // Up to this many rows per statement; the two texts (full and the rest) stay compiled.
    constexpr qsizetype rowsPerStatement = 100;
    // All rows of one call share this time. Lists sorted by created_at then fall back on the id,
    // and listInOrder() on the rowid.
    const auto time = isoText(now);
    // 250 rows go out as 100, 100 and 50, so at most two different statement texts are used per
    // call.
    for (qsizetype from = 0; from < rows.size(); from += rowsPerStatement) {
        const auto count = std::min(rowsPerStatement, rows.size() - from);
        QStringList tuples(count, u"(?, ?, ?, ?, ?, ?, ?)"_s);
        QVariantList values;
        // Seven values per row, in the order of the column list below; a new column needs a change
        // in the placeholders, here and in the values.
        values.reserve(count * 7);
        for (qsizetype i = from; i < from + count; ++i)
            values << rows[i].id << workspaceId << authorUid << rows[i].status << rows[i].data << time << time;
        _db.exec(u"INSERT INTO social_posts (id, workspace_id, author_uid, status, data, created_at, "
                 "updated_at) VALUES "_s + tuples.join(u", "_s),
                 values);
    }
}

QJsonObject PostStore::get(const QString &postId)
{
    auto query = _db.exec(u"SELECT %1 FROM social_posts WHERE id = ?"_s.arg(QLatin1String(columns)),
                          {postId});
    return query.next() ? writtenForm(rowOf(query)) : QJsonObject();
}

QJsonArray PostStore::list(const QString &workspaceId, const QString &status)
{
    QJsonArray list;
    // Each row is laid out inside the callback, because the query moves on to the next row
    // afterwards.
    forEach(workspaceId, status, [&list](const QSqlQuery &row) { list.append(writtenForm(rowOf(row))); });
    return list;
}

void PostStore::forEach(const QString &workspaceId, const QString &status,
                        const std::function<void(const QSqlQuery &row)> &use)
{
    // Two texts, so that each reads through its own index.
    auto query = status.isEmpty()
                     ? _db.exec(u"SELECT %1 FROM social_posts WHERE workspace_id = ? "
                                "ORDER BY created_at DESC, id"_s.arg(QLatin1String(columns)),
                                {workspaceId})
                     : _db.exec(u"SELECT %1 FROM social_posts WHERE workspace_id = ? AND status = ? "
                                "ORDER BY created_at DESC, id"_s.arg(QLatin1String(columns)),
                                {workspaceId, status});
    // The callback gets the query standing on the current row, with values in the order of
    // `columns`; it should read from it and not advance it.
    while (query.next())
        use(query);
}

QByteArray PostStore::listBytes(const QString &workspaceId, const QString &status)
{
    // Lists are read far more often than posts change: one is built once per change.
    return _db.cachedRead(listKey(workspaceId, status), [&] { return buildListBytes(workspaceId, status); });
}

namespace {

// Lays out the post of the six `columns` read from `rows` starting at `first`.
QByteArray writtenBytesOf(const RawRows &rows, int first)
{
    // The row borrows the column bytes without copying them, so it is good only while `rows` stays
    // on this row. The returned text is the caller's own.
    Row row;
    for (int i = 0; i < int(row.size()); ++i) {
        const auto column = rows.column(first + i);
        row[i] = QByteArray::fromRawData(column.data(), column.size());
    }
    QByteArray out;
    if (!appendWrittenBytes(out, row))
        out = QJsonDocument(writtenForm(row)).toJson(QJsonDocument::Compact);
    return out;
}

// Makes an owned copy, for entries that are kept after the reader has moved on.
QByteArray copied(QByteArrayView bytes)
{
    return QByteArray(bytes.data(), bytes.size());
}

} // namespace

std::vector<PostStore::ListEntry> PostStore::listEntries(const QString &workspaceId, const QString &status)
{
    // Read through SQLite's own interface: Qt's driver copies every value of every row into
    // a QVariant first, which cost as much as laying the list out.
    const auto sql = status.isEmpty()
                         ? u"SELECT rowid, %1 FROM social_posts WHERE workspace_id = ? ORDER BY created_at DESC, id"_s
                         : u"SELECT rowid, %1 FROM social_posts WHERE workspace_id = ? AND status = ? ORDER BY created_at DESC, id"_s;
    RawRows rows(_db, sql.arg(QLatin1String(columns)),
                 status.isEmpty() ? QStringList{workspaceId} : QStringList{workspaceId, status});
    std::vector<ListEntry> entries;
    // The leading rowid shifts `columns` by one: id is at 1 and created_at at 5.
    while (rows.next())
        entries.push_back({rows.integer(0), copied(rows.column(5)), copied(rows.column(1)), writtenBytesOf(rows, 1)});
    return entries;
}

std::vector<PostStore::RowEntry> PostStore::rowEntries(const QList<qint64> &rowids)
{
    // The ids travel as one JSON array, such as [3,17], in a single bound value, so the statement
    // text is the same for any number of them. No ids give [], which matches nothing.
    QByteArray list = "[";
    for (const auto rowid : rowids)
        list += (list.size() > 1 ? "," : "") + QByteArray::number(rowid);
    RawRows rows(_db,
                 u"SELECT rowid, CAST(workspace_id AS BLOB), CAST(status AS BLOB), %1 FROM social_posts "
                 "WHERE rowid IN (SELECT value FROM json_each(?))"_s.arg(QLatin1String(columns)),
                 {QString::fromLatin1(list + ']')});
    std::vector<RowEntry> entries;
    // Workspace and status come first as plain columns, so `columns` starts at 3, with created_at
    // at 7. Rows arrive in no set order, and ids without a row are left out.
    while (rows.next()) {
        entries.push_back({QString::fromUtf8(rows.column(1)), QString::fromUtf8(rows.column(2)),
                           {rows.integer(0), copied(rows.column(7)), copied(rows.column(3)), writtenBytesOf(rows, 3)}});
    }
    return entries;
}

// PostListKeeper sorts and merges by this, so it must agree with the ORDER BY in listEntries();
// otherwise updated lists would differ from freshly read ones.
bool PostStore::listsBefore(const ListEntry &a, const ListEntry &b)
{
    // ORDER BY created_at DESC, id: SQLite compares text byte by byte.
    if (const int time = a.createdAt.compare(b.createdAt); time != 0)
        return time > 0;
    return a.id.compare(b.id) < 0;
}

QByteArray PostStore::joinList(const std::vector<ListEntry> &entries)
{
    // Two brackets plus one byte per entry for commas, one more than needed unless the list is
    // empty: three entries of 10 bytes reserve 35 and fill 34.
    qsizetype size = 2 + qsizetype(entries.size());
    for (const auto &entry : entries)
        size += entry.written.size();
    QByteArray out;
    out.reserve(size);
    out.append('[');
    for (const auto &entry : entries) {
        // Anything beyond the opening bracket means an entry is already in, so a comma is due.
        if (out.size() > 1)
            out.append(',');
        out.append(entry.written);
    }
    return out.append(']');
}

QByteArray PostStore::buildListBytes(const QString &workspaceId, const QString &status)
{
    return joinList(listEntries(workspaceId, status));
}

QString PostStore::listKey(const QString &workspaceId, const QString &status)
{
    // The prefix marks these as post lists among the keys given to cachedRead().
    return u"posts\n"_s + workspaceId + u'\n' + status;
}

qint64 PostStore::count(const QString &workspaceId)
{
    return _db.scalar(u"SELECT COUNT(*) FROM social_posts WHERE workspace_id = ?"_s, {workspaceId}).toLongLong();
}

QJsonArray PostStore::listInOrder(const QString &workspaceId)
{
    // Oldest first, unlike list(); the rowid orders posts that share a created_at.
    auto query = _db.exec(u"SELECT %1 FROM social_posts WHERE workspace_id = ? "
                          "ORDER BY created_at, rowid"_s.arg(QLatin1String(columns)),
                          {workspaceId});
    QJsonArray list;
    while (query.next())
        list.append(writtenForm(rowOf(query)));
    return list;
}

void PostStore::update(const QString &postId, const QJsonObject &fields, const QDateTime &now)
{
    // The JSON is read, merged in memory and written back whole. An unknown id ends here without
    // an error.
    auto query = _db.exec(u"SELECT status, data FROM social_posts WHERE id = ?"_s, {postId});
    if (!query.next())
        return;
    auto status = query.value(0).toString();
    auto data = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
    if (fields.contains(u"status"_s)) {
        // Unlike in prepare(), a status that is present but not text becomes an empty string and
        // is refused, not taken as draft. The exception comes before anything is written.
        status = fields.value(u"status"_s).toString();
        if (!statuses().contains(status))
            throw std::invalid_argument("unknown post status");
    }
    stored::mergeFields(data, fields, &PostStore::isServerKey);
    _db.exec(u"UPDATE social_posts SET status = ?, data = ?, updated_at = ? WHERE id = ?"_s,
             {status, compact(data), isoText(now), postId});
}

void PostStore::remove(const QString &postId)
{
    _db.exec(u"DELETE FROM social_posts WHERE id = ?"_s, {postId});
}

QJsonObject PostStore::countsByStatus(const QString &workspaceId)
{
    QJsonObject counts;
    // GROUP BY gives no row for a status without posts, so each known one starts at 0.
    for (const auto &status : statuses())
        counts.insert(status, 0);
    auto query = _db.exec(u"SELECT status, COUNT(*) FROM social_posts WHERE workspace_id = ? "
                          "GROUP BY status"_s,
                          {workspaceId});
    while (query.next())
        counts.insert(query.value(0).toString(), query.value(1).toInt());
    return counts;
}

} // namespace backend
