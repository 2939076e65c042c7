/*
 * Stores brand deals as JSON beside their server-owned columns, and their files as rows of a
 * second table that point to the deal. deal() joins the two into the object callers see, and
 * create() and deals() go through it so that the shape is the same everywhere. Download links live
 * in a third table that holds a hash of each token, and fileOfLink leads from a token to its file.
 * File contents are not handled here, only their stored names.
 */
#include "store/brand_deal_store.h"

#include "store/database.h"
#include "store/signing_secret.h"
#include "store/stored_values.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::newId;

// createLink and fileOfLink must hash alike, since a link is found by comparing these hex texts. A
// change here would make the links already handed out unfindable.
QString hashOf(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// fileFrom reads these by position. fileOfLink spells out the same columns in the same order with
// a table prefix, so a new column has to be added in all three places.
const QString fileColumns = u"id, deal_id, workspace_id, kind, filename, stored_name, content_type, size"_s;

BrandDealStore::File fileFrom(QSqlQuery &query)
{
    return BrandDealStore::File{.id = query.value(0).toString(),
                                .dealId = query.value(1).toString(),
                                .workspaceId = query.value(2).toString(),
                                .kind = query.value(3).toString(),
                                .filename = query.value(4).toString(),
                                .storedName = query.value(5).toString(),
                                .contentType = query.value(6).toString(),
                                .size = query.value(7).toLongLong()};
}

} // namespace

// Beside the row's own columns the list holds the attachments and the two contract keys, which
// deal() works out from the file rows. Keeping them out of the JSON leaves one source for each
// value.
bool BrandDealStore::isServerKey(const QString &key)
{
    static const QStringList keys{u"id"_s, u"workspace_id"_s, u"attachments"_s, u"contract_filename"_s,
                                  u"contract_storage_path"_s, u"created_at"_s, u"updated_at"_s, u"created_by"_s};
    return keys.contains(key);
}

QJsonObject BrandDealStore::create(const QString &workspaceId, const QString &uid, const QJsonObject &fields,
                                   const QString &now)
{
    QJsonObject data;
    stored::mergeFields(data, fields, isServerKey);
    const auto id = newId();
    _db.exec(u"INSERT INTO brand_deals (id, workspace_id, data, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, workspaceId, stored::compact(data), uid, now, now});
    // The new row is read back so that the caller gets the full form at once: for a deal without
    // files, an empty attachments array and null contract fields.
    return *deal(workspaceId, id);
}

std::optional<QJsonObject> BrandDealStore::deal(const QString &workspaceId, const QString &id)
{
    auto query = _db.exec(u"SELECT data, created_at, updated_at FROM brand_deals WHERE id = ? AND workspace_id = ?"_s,
                          {id, workspaceId});
    if (!query.next())
        return std::nullopt;
    // The JSON is laid down first and the server's values are inserted over it, so a key of the
    // same name in the data cannot hide the real id, workspace or times.
    auto deal = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    deal.insert(u"id"_s, id);
    deal.insert(u"workspace_id"_s, workspaceId);
    deal.insert(u"created_at"_s, query.value(1).toString());
    deal.insert(u"updated_at"_s, query.value(2).toString());
    QJsonArray attachments;
    // A default QJsonValue is null, so a deal without a contract still carries both contract keys.
    QJsonValue contractName;
    QJsonValue contractPath;
    // files() does not check the workspace; the query above has already done so for this deal.
    // Rows come oldest first, so with several contracts the last one sets the fields.
    for (const auto &file : files(id)) {
        if (file.kind == u"contract"_s) {
            contractName = file.filename;
            contractPath = QString(u"brand-deals/"_s + id + u"/contract/"_s + file.id);
        } else {
            attachments.append(QJsonObject{{u"id"_s, file.id}, {u"filename"_s, file.filename},
                                           {u"content_type"_s, file.contentType}, {u"size"_s, file.size}});
        }
    }
    deal.insert(u"attachments"_s, attachments);
    deal.insert(u"contract_filename"_s, contractName);
    deal.insert(u"contract_storage_path"_s, contractPath);
    return deal;
}

QList<QJsonObject> BrandDealStore::deals(const QString &workspaceId)
{
    // The ids are read out before deal() runs its own queries. Each deal takes two more, one for
    // the row and one for its files, so 10 deals cost 21 queries. A deal that is gone by the time
    // it is read is left out.
    auto query = _db.exec(u"SELECT id FROM brand_deals WHERE workspace_id = ? ORDER BY created_at DESC, id"_s, {workspaceId});
    QStringList ids;
    while (query.next())
        ids << query.value(0).toString();
    QList<QJsonObject> list;
    for (const auto &id : ids)
        if (auto found = deal(workspaceId, id))
            list << *found;
    return list;
}

// Changes only the fields passed: they are merged into the stored JSON, and server keys are
// skipped. False means that the workspace has no such deal, and nothing is written then.
bool BrandDealStore::update(const QString &workspaceId, const QString &id, const QJsonObject &fields, const QString &now)
{
    auto query = _db.exec(u"SELECT data FROM brand_deals WHERE id = ? AND workspace_id = ?"_s, {id, workspaceId});
    if (!query.next())
        return false;
    auto data = QJsonDocument::fromJson(query.value(0).toString().toUtf8()).object();
    stored::mergeFields(data, fields, isServerKey);
    _db.exec(u"UPDATE brand_deals SET data = ?, updated_at = ? WHERE id = ? AND workspace_id = ?"_s,
             {stored::compact(data), now, id, workspaceId});
    return true;
}

QStringList BrandDealStore::remove(const QString &workspaceId, const QString &id)
{
    QStringList stored;
    // The names are read before the delete, while the rows can still be found through the deal.
    // files() is not limited to a workspace, so each row is checked here to keep another
    // workspace's names out of the result.
    for (const auto &file : files(id))
        if (file.workspaceId == workspaceId)
            stored << file.storedName;
    _db.exec(u"DELETE FROM brand_deals WHERE id = ? AND workspace_id = ?"_s, {id, workspaceId});
    return stored;
}

// The id in the struct is ignored; a new one is made and returned.
QString BrandDealStore::addFile(const File &file, const QString &now)
{
    const auto id = newId();
    _db.exec(u"INSERT INTO brand_deal_files (id, deal_id, workspace_id, kind, filename, stored_name, content_type, size, "
             "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {id, file.dealId, file.workspaceId, file.kind, file.filename, file.storedName, file.contentType, file.size, now});
    return id;
}

QList<BrandDealStore::File> BrandDealStore::files(const QString &dealId)
{
    auto query = _db.exec(u"SELECT "_s + fileColumns + u" FROM brand_deal_files WHERE deal_id = ? ORDER BY created_at, id"_s,
                          {dealId});
    QList<File> list;
    while (query.next())
        list << fileFrom(query);
    return list;
}

std::optional<BrandDealStore::File> BrandDealStore::file(const QString &workspaceId, const QString &dealId,
                                                         const QString &id)
{
    auto query = _db.exec(u"SELECT "_s + fileColumns
                              + u" FROM brand_deal_files WHERE id = ? AND deal_id = ? AND workspace_id = ?"_s,
                          {id, dealId, workspaceId});
    if (!query.next())
        return std::nullopt;
    return fileFrom(query);
}

// Takes the first match without an order, so a deal is expected to hold one contract at a time.
std::optional<BrandDealStore::File> BrandDealStore::contract(const QString &workspaceId, const QString &dealId)
{
    auto query = _db.exec(u"SELECT "_s + fileColumns
                              + u" FROM brand_deal_files WHERE deal_id = ? AND workspace_id = ? AND kind = 'contract'"_s,
                          {dealId, workspaceId});
    if (!query.next())
        return std::nullopt;
    return fileFrom(query);
}

// Deletes by id alone and only the row. The caller settles the workspace first, through file() or
// contract(), and takes the stored name from there if the file is to go too.
void BrandDealStore::removeFile(const QString &id)
{
    _db.exec(u"DELETE FROM brand_deal_files WHERE id = ?"_s, {id});
}

QString BrandDealStore::createLink(const QString &fileId, const QString &workspaceId, qint64 expiresAtMs)
{
    // 24 random bytes make 32 URL-safe characters. The token leaves only through the return value
    // and cannot be read back later.
    const auto token = QString::fromLatin1(randomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Clears old links on the way. For a link that lives one hour, the cutoff lies 23 hours in the
    // past, so links that ended before then go. The lifetime must stay within 24 hours, or the
    // cutoff would pass the present and delete live links.
    _db.exec(u"DELETE FROM brand_deal_links WHERE expires_at_ms <= ?"_s, {expiresAtMs - 24LL * 3600 * 1000});
    _db.exec(u"INSERT INTO brand_deal_links (token_hash, file_id, workspace_id, expires_at_ms) VALUES (?, ?, ?, ?)"_s,
             {hashOf(token), fileId, workspaceId, expiresAtMs});
    return token;
}

std::optional<BrandDealStore::File> BrandDealStore::fileOfLink(const QString &token, qint64 nowMs)
{
    // A link is dead from its expiry millisecond on, as the comparison is strict. The join drops
    // links whose file row is gone, and unknown, expired and orphaned tokens all give the same
    // empty result.
    auto query = _db.exec(u"SELECT f.id, f.deal_id, f.workspace_id, f.kind, f.filename, f.stored_name, f.content_type, "
                          "f.size FROM brand_deal_links l JOIN brand_deal_files f ON f.id = l.file_id "
                          "WHERE l.token_hash = ? AND l.expires_at_ms > ? AND f.workspace_id = l.workspace_id"_s,
                          {hashOf(token), nowMs});
    if (!query.next())
        return std::nullopt;
    return fileFrom(query);
}

} // namespace backend
