/*
 * Gathers a workspace's data through six backend reads and packs it into one ZIP held in memory,
 * then delivers those bytes to a save dialog, a linked folder or cloud storage. generateBackup
 * runs the first half: _readSources turns each failed read into a name in failedParts, and _build
 * makes the entries from whatever arrived, without any network work. The delivery methods take the
 * file name and bytes as plain arguments, so one archive can go to several places without a second
 * read. Nothing is kept between calls.
 */
#include "Services/State/workspace_backup_service.h"

#include "Services/Api/api_service.h"
#include "Services/Api/brand_deals_service.h"
#include "Services/Api/rag_service.h"
#include "Services/Api/supabase_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/local_folder_service.h"
#include "Services/Storage/save_file_io.h"
#include "Utils/app_error.h"
#include "Utils/ordered_json.h"
#include "Utils/zip_archive.h"

#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The deal list comes 50 at a time; a runaway page count must still end.
constexpr int dealPageSize = 50;
constexpr int maxDealPages = 1000;

// Has milliseconds but no zone, so callers convert to local time or UTC first and add any zone
// mark themselves.
const QString isoPattern = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;

// Turns a raised std::exception into an empty optional, so one failed read cannot end the whole
// backup. The task is taken by value and so lives in this coroutine's frame until it finishes.
template<typename T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// A value that is not an array gives an empty list, and items that are not objects are dropped, so
// the result can be shorter than the array.
QList<QJsonObject> objectsOf(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

// Every page of the workspace's deals, newest first. The first page is the deal service's own
// call; later pages ask the same list with the next page number.
QCoro::Task<QList<QJsonObject>> allDeals(QString workspaceId)
{
    const QJsonObject first = co_await BrandDealsService::listDeals(workspaceId);
    QList<QJsonObject> deals = objectsOf(first.value(u"deals"_s));
    // Without a numeric total the size of the first page stands as the total, so the loop below
    // does not run and the first page is the whole result.
    const qint64 total = first.value(u"total"_s).toInteger(deals.size());
    qsizetype lastPageSize = deals.size();
    // With a total of 120 and pages of 50, page 2 brings the list to 100 and page 3 to 120, which
    // ends the loop. An empty page ends it too, for instance when deals were deleted during the
    // read and the total can no longer be reached.
    for (int page = 2; page <= maxDealPages && deals.size() < total && lastPageSize > 0; ++page) {
        // The sort order comes from a default filter. It has to match the order of the first call,
        // or deals would repeat or go missing where pages meet.
        const BrandDealListFilter filter;
        const backend_request::Query query{{u"workspace_id"_s, workspaceId},
                                           {u"sort_by"_s, filter.sortBy},
                                           {u"sort_dir"_s, filter.sortDir},
                                           {u"page"_s, QString::number(page)},
                                           {u"limit"_s, QString::number(dealPageSize)}};
        const backend_request::Request request{.method = "GET", .path = u"/brand-deals"_s, .query = query,
                                               .headers = backend_request::HeaderSet::Plain};
        // An exception here discards the pages already gathered. attempt() then reports the deals
        // as unread, and no partial list passes for a full one.
        const auto answer = co_await backend_request::send(request);
        if (answer.status != 200)
            brand_deals_service::_throwFromResponse(answer);
        const auto more = objectsOf(answer.object().value(u"deals"_s));
        lastPageSize = more.size();
        deals += more;
    }
    co_return deals;
}

QJsonArray arrayOf(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const auto &object : objects)
        array.append(object);
    return array;
}

// A key's text, the fallback when absent or null; a value of another kind is an error.
QString textOf(const QJsonObject &object, const QString &key, const QString &fallback, const char *record)
{
    const QJsonValue value = object.value(key);
    // An empty string counts as present and is returned as it is; the fallback covers only a
    // missing or null key.
    if (value.isUndefined() || value.isNull())
        return fallback;
    // This error is not caught in _build, so a post whose status is the number 3 ends the whole
    // backup, unlike a failed read, which is only recorded.
    if (!value.isString())
        throw AppError(u"Could not read %1: \"%2\" is not text."_s.arg(QLatin1StringView(record), key));
    return value.toString();
}

// Post and draft bodies: any JSON value in its plain text form.
QString looseText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    // Null, missing, array and object values all end here as an empty string.
    return {};
}

// The first key that is present and not null wins, even when its text is empty: with "content" set
// to "" and "text" set to "Hi", the result is "". None is returned only when each key is missing
// or null, which lets callers add their own default with value_or.
std::optional<QString> firstText(const QJsonObject &object, std::initializer_list<QString> keys)
{
    for (const auto &key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isUndefined() && !value.isNull())
            return looseText(object, key);
    }
    return std::nullopt;
}

QByteArray jsonBytes(const QJsonValue &value)
{
    return ordered_json::pretty(value);
}

// The counts are read from data, so _build must fill them in before this call. The folder list is
// fixed text and needs a new line when _build gains a folder.
QString readme(const QString &workspaceName, const QString &utcTime, const WorkspaceBackupData &data)
{
    QStringList lines{
        u"# "_s + workspaceName + u" — Workspace Backup"_s,
        QString(),
        u"Exported on: "_s + utcTime,
        QString(),
        u"## Summary of Assets"_s,
        u"- **Published/Scheduled Posts:** "_s + QString::number(data.publishedAndScheduledPosts),
        u"- **Draft Posts:** "_s + QString::number(data.drafts),
        u"- **Knowledge Base Documents:** "_s + QString::number(data.knowledgeBaseDocuments),
        u"- **Projects:** "_s + QString::number(data.projects),
        u"- **Brand Deals:** "_s + QString::number(data.brandDeals),
        QString(),
        u"## Folder Structure"_s,
        u"- `workspace.json` — Complete brand personality, settings, and connected accounts"_s,
        u"- `posts/` — All social posts (JSON index and individual Markdown files)"_s,
        u"- `drafts/` — All draft posts (JSON index and individual Markdown files)"_s,
        u"- `knowledge_base/` — Knowledge base documents and extracted text"_s,
        u"- `projects/` — AI generation history and content flow outputs"_s,
        u"- `brand_deals/` — Sponsorship deals and pipeline tracking"_s,
        QString(),
    };
    return lines.join(u'\n') + u'\n';
}

} // namespace

// Replaces one UTF-16 unit at a time, so the length stays the same: "Café 1" becomes "Caf__1", and
// a character stored as a surrogate pair becomes two underscores. Slashes and dots go as well, so
// a title cannot add a folder level to an archive path. Different texts can end up equal, as "a b"
// and "a.b" both do.
QString WorkspaceBackupService::_safeName(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                          || c == u'_' || c == u'-';
        if (!kept)
            c = u'_';
    }
    return out;
}

// Windows allows no colon in a file name, so the time's colons become hyphens: "My Shop" started
// at 14:05:09.123 gives a name that begins "my_shop_backup_" and ends "T14-05-09.123.zip".
QString WorkspaceBackupService::_fileName(const QString &workspaceName, const QDateTime &startedAt)
{
    const QString local = startedAt.toLocalTime().toString(isoPattern).replace(u':', u'-');
    return _safeName(workspaceName).toLower() + u"_backup_"_s + local + u".zip"_s;
}

// Each read is wrapped in attempt(), so awaiting a failed one yields an empty optional and the
// remaining results are still collected. failedParts follows the order of the awaits, workspace
// first and deals last, whichever read finishes first.
QCoro::Task<WorkspaceBackupSources> WorkspaceBackupService::_readSources(QString workspaceId)
{
    // The tasks start at once; awaiting them one after another still lets all six run together.
    auto workspaceTask = attempt(ApiService::getWorkspace(workspaceId));
    auto summaryTask = attempt(ApiService::getWorkspaceSummary(workspaceId));
    auto postsTask = attempt(SupabaseService::getSocialPosts(workspaceId));
    auto projectsTask = attempt(ApiService::getProjects(workspaceId));
    auto documentsTask = attempt(RagService::listDocuments(workspaceId));
    auto dealsTask = attempt(allDeals(workspaceId));

    WorkspaceBackupSources sources;
    auto workspace = co_await std::move(workspaceTask);
    // The workspace read answers an empty object rather than failing on an error status.
    if (workspace && !workspace->isEmpty())
        sources.workspace = *workspace;
    else
        sources.failedParts << u"workspace"_s;
    // Only an empty optional counts as a failure; a list that was read and has no items is stored
    // as it is. On failure the target keeps its empty default.
    const auto take = [&sources](auto &&read, auto &target, const QString &part) {
        if (read)
            target = *read;
        else
            sources.failedParts << part;
    };
    take(co_await std::move(summaryTask), sources.summary, u"summary"_s);
    take(co_await std::move(postsTask), sources.posts, u"posts"_s);
    take(co_await std::move(projectsTask), sources.projects, u"projects"_s);
    take(co_await std::move(documentsTask), sources.documents, u"knowledge_base"_s);
    take(co_await std::move(dealsTask), sources.deals, u"brand_deals"_s);
    co_return sources;
}

// Works in a fixed order: split the posts, fill in the counts, write the manifest and README that
// quote them, add the content, and zip last. The same start time serves the file name, manifest
// and README.
WorkspaceBackupData WorkspaceBackupService::_build(const QString &workspaceId, const QString &workspaceName,
                                                   const WorkspaceBackupSources &sources, const QDateTime &startedAt)
{
    WorkspaceBackupData data;
    data.fileName = _fileName(workspaceName, startedAt);
    data.failedParts = sources.failedParts;

    QList<QJsonObject> published;
    QList<QJsonObject> drafts;
    for (const auto &post : sources.posts) {
        // The comparison ignores case, so "Draft" is a draft too. A post with a missing or null
        // status is counted among the published ones.
        if (textOf(post, u"status"_s, {}, "post").toLower() == u"draft"_s)
            drafts.append(post);
        else
            published.append(post);
    }
    // A part that could not be read counts as 0 here, the same as an empty one; the manifest's
    // failed_parts is what tells the two apart.
    data.publishedAndScheduledPosts = int(published.size());
    data.drafts = int(drafts.size());
    data.knowledgeBaseDocuments = int(sources.documents.size());
    data.projects = int(sources.projects.size());
    data.brandDeals = int(sources.deals.size());

    const QString localTime = startedAt.toLocalTime().toString(isoPattern);
    const QString utcTime = startedAt.toUTC().toString(isoPattern) + u'Z';

    auto failed = ordered_json::Node::array();
    for (const auto &part : data.failedParts)
        failed.append(part);
    const auto manifest = ordered_json::Node::object({
        {u"version"_s, u"1.0"_s},
        {u"generator"_s, u"Vantrel AI"_s},
        {u"exported_at"_s, localTime},
        {u"workspace"_s, ordered_json::Node::object({{u"id"_s, workspaceId}, {u"name"_s, workspaceName}})},
        {u"counts"_s, ordered_json::Node::object({{u"published_and_scheduled_posts"_s, data.publishedAndScheduledPosts},
                                                  {u"drafts"_s, data.drafts},
                                                  {u"knowledge_base_documents"_s, data.knowledgeBaseDocuments},
                                                  {u"projects"_s, data.projects},
                                                  {u"brand_deals"_s, data.brandDeals}})},
        {u"failed_parts"_s, failed},
    });

    QList<zip_archive::Entry> entries;
    // Shared by all add() calls so that uniqueName sees the names already used. Documents titled
    // "a b" and "a.b" of the same source type ask for the same path, so new entries should go
    // through add() as well.
    QSet<QString> taken;
    const auto add = [&](const QString &name, const QByteArray &bytes) {
        entries.append({.name = zip_archive::uniqueName(name, taken), .bytes = bytes});
    };
    add(u"manifest.json"_s, manifest.pretty());
    add(u"README.md"_s, readme(workspaceName, utcTime, data).toUtf8());

    // Used when the workspace read failed, so that workspace.json still identifies the workspace
    // by the id and name the caller gave.
    const QJsonObject standIn{{u"id"_s, workspaceId}, {u"name"_s, workspaceName}};
    const auto workspaceJson = ordered_json::Node::object({
        {u"workspace"_s, QJsonValue(sources.workspace.value_or(standIn))},
        {u"summary"_s, QJsonValue(sources.summary.value_or(QJsonObject()))},
    });
    add(u"workspace.json"_s, workspaceJson.pretty());

    // The index keeps the complete post objects, while the Markdown files below carry only a few
    // readable fields.
    add(u"posts/posts_all.json"_s, jsonBytes(arrayOf(published)));
    for (qsizetype i = 0; i < published.size(); ++i) {
        const auto &post = published.at(i);
        // Numbers start at 1 and follow the list without drafts, so post_1 is the first object in
        // posts_all.json. A third post on "my blog" becomes posts/post_3_my_blog.md.
        const QString n = QString::number(i + 1);
        const QString platform = firstText(post, {u"platform"_s}).value_or(u"general"_s);
        const QString status = textOf(post, u"status"_s, u"published"_s, "post");
        const QString text = u"# Post #"_s + n + u" ("_s + platform + u" - "_s + status + u")\n\n"_s
                             + u"**Platform:** "_s + platform + u"\n**Status:** "_s + status
                             + u"\n**Scheduled/Published At:** "_s + firstText(post, {u"scheduled_at"_s}).value_or(QString())
                             + u"\n\n## Content\n"_s + firstText(post, {u"content"_s, u"text"_s}).value_or(QString())
                             + u'\n';
        add(u"posts/post_"_s + n + u'_' + _safeName(platform) + u".md"_s, text.toUtf8());
    }

    add(u"drafts/drafts_all.json"_s, jsonBytes(arrayOf(drafts)));
    // Drafts have their own numbering from 1 and show their creation time where posts show the
    // scheduled time.
    for (qsizetype i = 0; i < drafts.size(); ++i) {
        const auto &draft = drafts.at(i);
        const QString n = QString::number(i + 1);
        const QString platform = firstText(draft, {u"platform"_s}).value_or(u"general"_s);
        const QString text = u"# Draft #"_s + n + u" ("_s + platform + u")\n\n"_s + u"**Platform:** "_s + platform
                             + u"\n**Created:** "_s + firstText(draft, {u"created_at"_s}).value_or(QString())
                             + u"\n\n## Content\n"_s + firstText(draft, {u"content"_s, u"text"_s}).value_or(QString())
                             + u'\n';
        add(u"drafts/draft_"_s + n + u'_' + _safeName(platform) + u".md"_s, text.toUtf8());
    }

    add(u"knowledge_base/kb_documents.json"_s, jsonBytes(arrayOf(sources.documents)));
    for (qsizetype k = 0; k < sources.documents.size(); ++k) {
        const auto &document = sources.documents.at(k);
        // The fallback number is the position in the full list, so skipped documents do not shift
        // it: an untitled third document is doc_3 even if the second had no text.
        const QString title = textOf(document, u"title"_s, u"doc_"_s + QString::number(k + 1), "document");
        const auto text = firstText(document, {u"text"_s, u"content"_s, u"extracted_text"_s});
        // A document without text gets no .txt file but stays in kb_documents.json and in the
        // count, so there can be fewer text files than the README states.
        if (!text || text->trimmed().isEmpty())
            continue;
        const QString sourceType = firstText(document, {u"source_type"_s}).value_or(u"text"_s);
        add(u"knowledge_base/"_s + _safeName(title) + u'_' + _safeName(sourceType) + u".txt"_s, text->toUtf8());
    }

    add(u"projects/projects_all.json"_s, jsonBytes(arrayOf(sources.projects)));
    // Unlike the other index files, which are written even for an empty list, this one is left out
    // when there are no deals.
    if (!sources.deals.isEmpty())
        add(u"brand_deals/brand_deals.json"_s, jsonBytes(arrayOf(sources.deals)));

    data.zipBytes = zip_archive::write(entries);
    return data;
}

// The clock is read before the backend is asked, so the file name and export time tell when the
// backup began, however long the reads take. Failed reads come back in failedParts, while an
// exception from _build reaches the caller.
QCoro::Task<WorkspaceBackupData> WorkspaceBackupService::generateBackup(QString workspaceId, QString workspaceName)
{
    const QDateTime startedAt = QDateTime::currentDateTime();
    const WorkspaceBackupSources sources = co_await _readSources(workspaceId);
    WorkspaceBackupData data = _build(workspaceId, workspaceName, sources, startedAt);
    co_return data;
}

// The parameters are taken by value because the coroutine needs them after it suspends, when the
// caller's own copies may be gone.
QCoro::Task<std::optional<QString>> WorkspaceBackupService::downloadBackup(QString fileName, QByteArray zipBytes)
{
    co_return co_await save_file_io::saveFileBytesTo(zipBytes, fileName);
}

QCoro::Task<std::optional<QString>> WorkspaceBackupService::saveToLinkedFolder(QString fileName, QString workspaceId,
                                                                              QByteArray zipBytes)
{
    std::optional<QString> written = co_await LocalFolderService::exportFile(zipBytes, fileName, workspaceId);
    co_return written;
}

// Returns the upload's answer unchanged. There is no attempt() around it, so an exception from the
// upload reaches the caller.
QCoro::Task<QJsonObject> WorkspaceBackupService::syncToGoogleDrive(QString fileName, QString workspaceId,
                                                                   QByteArray zipBytes)
{
    QJsonObject answer = co_await SupabaseService::uploadWorkspaceBackupZipToGDrive(zipBytes, fileName, workspaceId);
    co_return answer;
}
