#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/responder.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "log.h"
#include "routes/multipart_form.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "routes/workspace_activity.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_csv.h"
#include "store/post_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"
#include "store/writer_thread.h"

#include <QRegularExpression>

#include <exception>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// What a workspace takes from its members; the rest of its record is the server's.
BodyFields workspaceFields(bool creating)
{
    const auto name = field::name(u"name"_s);
    return {creating ? name.required(u"A workspace needs a name."_s) : name,
            field::name(u"brand_name"_s),
            field::name(u"niche"_s),
            field::name(u"tone"_s),
            field::text(u"target_audience"_s, 2000),
            field::text(u"brand_description"_s),
            field::any(u"connected_accounts"_s, 4096),  // the app reads anything but a map as none
            field::name(u"brand_color"_s),
            field::list(u"brand_palette"_s, 4096),
            field::url(u"logo_url"_s),
            field::text(u"links"_s, 10'000)};
}

QString nameOf(const QJsonObject &fields)
{
    return fields.value(u"name"_s).toString().trimmed();
}

constexpr qsizetype maxPaletteColors = 16;
// The most posts one CSV import takes. The file is as large as that many long posts make it: a
// larger body costs the request thread dearly before any handler sees it.
constexpr qsizetype maxImportRows = 5000;
// Posts of an import written at once: 5,000 long ones took over a tenth of a second to write.
constexpr qsizetype importRowsPerPiece = 250;
constexpr qint64 maxImportBytes = 16 * 1024 * 1024;

bool isColorText(const QJsonValue &value)
{
    // "#" optional, then 3, 6 or 8 hexadecimal digits, as the studio reads and writes them.
    static const QRegularExpression pattern(u"^#?([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"_s);
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

// The brand colour is a colour or empty, the palette a short list of colours: every app that
// lists the workspace reads them as such.
void checkBrandColors(const QJsonObject &fields)
{
    if (const auto color = fields.value(u"brand_color"_s);
        color.isString() && !color.toString().isEmpty() && !isColorText(color))
        throw HttpError::unprocessable(u"brand_color must be a hex colour such as #5B4CFF."_s);
    if (const auto palette = fields.value(u"brand_palette"_s); palette.isArray()) {
        const auto colors = palette.toArray();
        if (colors.size() > maxPaletteColors)
            throw HttpError::unprocessable(u"brand_palette holds at most %1 colours."_s.arg(maxPaletteColors));
        for (const auto &color : colors) {
            if (!isColorText(color))
                throw HttpError::unprocessable(u"brand_palette must be a list of hex colours."_s);
        }
    }
}

// The time between two pieces of a removal or an import in memory mode, where they run on the
// request thread. A request takes several turns of the event loop to be read, answered and
// written; pieces run back to back took one each and held it for several pieces.
constexpr std::chrono::milliseconds piecePause{10};

// Removes the workspace's content a piece at a time on the writer thread, then the workspace,
// then tells `done`.
void removeInPieces(ServerContext &context, const QString &workspaceId, std::function<void(std::exception_ptr)> done)
{
    runInSteps(
        context.writer, context.database, &context.workers,
        [workspaceId](Database &database) { return WorkspaceStore(database).removeSomeContent(workspaceId); },
        [&context, workspaceId, done = std::move(done)](std::exception_ptr failure) {
            try {
                if (failure)
                    std::rethrow_exception(failure);
                WorkspaceStore(context.database).remove(workspaceId);
            } catch (...) {
                failure = std::current_exception();
            }
            done(failure);
        },
        piecePause);
}

// Writes the rows a piece at a time on the writer thread, other requests' writes between, then
// tells `done`. A piece that fails takes the pieces before it out again: the import is whole or
// none.
void importInPieces(ServerContext &context, const QString &workspaceId, const QString &uid,
                    std::shared_ptr<const QList<PostStore::NewRow>> rows, std::function<void(std::exception_ptr)> done)
{
    auto written = std::make_shared<qsizetype>(0);
    runInSteps(
        context.writer, context.database, &context.workers,
        [workspaceId, uid, rows, written, now = context.clock.now()](Database &database) {
            const auto to = std::min(*written + importRowsPerPiece, rows->size());
            Database::Transaction transaction(database);
            PostStore(database).insert(workspaceId, uid, rows->mid(*written, to - *written), now);
            transaction.commit();
            *written = to;
            return to < rows->size();
        },
        [&context, rows, written, done = std::move(done)](std::exception_ptr failure) mutable {
            if (!failure) {
                done({});
                return;
            }
            auto removed = std::make_shared<qsizetype>(0);
            runInSteps(
                context.writer, context.database, &context.workers,
                [rows, written, removed](Database &database) {
                    const auto to = std::min(*removed + importRowsPerPiece, *written);
                    Database::Transaction transaction(database);
                    PostStore store(database);
                    for (auto i = *removed; i < to; ++i)
                        store.remove(rows->at(i).id);
                    transaction.commit();
                    *removed = to;
                    return to < *written;
                },
                [failure, done = std::move(done)](std::exception_ptr again) {
                    if (again)
                        qCWarning(lcBackend) << "an import cut short left posts behind";
                    done(failure);
                },
                piecePause);
        },
        piecePause);
}

} // namespace

void registerWorkspaceRoutes(Router &router, ServerContext &context)
{
    router.get(u"/workspaces"_s, [&context](RequestContext &request) {
        return Response::bytes(WorkspaceStore(context.database).listBytesFor(request.user().uid),
                               QByteArrayLiteral("application/json"));
    });

    router.post(u"/workspaces/create"_s, workspaceFields(true), [&context](RequestContext &request) {
        const auto fields = request.jsonObject();
        if (fields.contains(u"name"_s) && !fields.value(u"name"_s).isString())
            throw HttpError::unprocessable(u"The workspace name must be text."_s);
        if (nameOf(fields).isEmpty())
            throw HttpError::unprocessable(u"A workspace needs a name."_s);
        checkBrandColors(fields);
        WorkspaceStore store(context.database);
        const auto uid = request.user().uid;
        const auto id = store.create(uid, fields, context.clock.now());
        return Response::json(store.getFor(id, uid));
    });

    router.get(u"/workspaces/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        return Response::json(WorkspaceStore(context.database).getFor(id, request.user().uid));
    }));

    router.patch(u"/workspaces/{workspace}"_s, workspaceFields(false), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto fields = request.jsonObject();
        if (fields.contains(u"name"_s) && nameOf(fields).isEmpty())
            throw HttpError::unprocessable(u"A workspace needs a name."_s);
        checkBrandColors(fields);
        WorkspaceStore store(context.database);
        const auto uid = request.user().uid;
        const auto before = store.getFor(id, uid);
        store.update(id, fields, context.clock.now());
        const auto after = store.getFor(id, uid);
        workspace_activity::recordEdit(context.database, id, uid, before, after, context.clock.now());
        return Response::json(after);
    }));

    router.del(u"/workspaces/{workspace}"_s,
               withWorkspaceRight(context.database, Need::Owner, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto removed = Response::json(QJsonObject{{u"success"_s, true}});
        if (!request.canAnswerLater()) {
            WorkspaceStore(context.database).remove(id);
            return removed;
        }
        // Thousands of posts and MBs of documents took seconds to delete at once: they go a piece
        // at a time, other requests answered between, and the answer comes once the workspace
        // is gone.
        auto responder = std::make_shared<Responder>(request.takeResponder());
        removeInPieces(context, id, [responder, removed, line = request.logLine()](std::exception_ptr failure) {
            writeResponse(*responder, failure ? failureAnswer(failure, line) : removed);
        });
        return Response::takenOver();
    }));

    router.get(u"/workspaces/{workspace}/summary"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto counts = PostStore(context.database).countsByStatus(id);
        int total = 0;
        for (const auto &value : counts)
            total += value.toInt();
        WorkspaceStore store(context.database);
        const auto workspace = store.getFor(id, request.user().uid);
        QJsonObject summary = store.summary(id, context.clock.now());
        summary.insert(u"workspace_id"_s, id);
        summary.insert(u"name"_s, workspace.value(u"name"_s));
        summary.insert(u"access"_s, store.accessOf(id, request.user().uid));
        summary.insert(u"post_counts"_s, counts);
        summary.insert(u"total_posts"_s, total);
        summary.insert(u"project_count"_s, ProjectStore(context.database).countIn(id));
        return Response::json(summary);
    }));

    router.post(u"/workspaces/{workspace}/logo"_s, BodyFields::multipart(),
                withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto url = uploads::storeImage(filePart(request, u"file"_s), context.uploadsDir,
                                             context.baseUrl);
        const QJsonObject change{{u"logo_url"_s, url}};
        WorkspaceStore(context.database).update(id, change, context.clock.now());
        return Response::json(QJsonObject{{u"logo_url"_s, url}});
    }));

    router.post(u"/workspaces/{workspace}/social-posts/import-csv"_s, BodyFields::raw(maxImportBytes), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        // Finding the file in an upload of tens of MB, and reading and checking its rows, all
        // happen off the request thread.
        RequestContext::Raw upload;
        upload.headers = {{"Content-Type", request.header("content-type")}};
        upload.body = request.body();
        const auto readRows = [upload] {
            const auto import = post_csv::read(filePart(RequestContext(upload), u"file"_s).data, maxImportRows);
            if (import.tooManyRows)
                throw HttpError(413, u"The file holds more than %1 posts; import it in smaller files."_s.arg(maxImportRows));
            if (!import.errors.isEmpty())
                throw HttpError::unprocessable(QJsonObject{{u"errors"_s, QJsonArray::fromStringList(import.errors)}});
            QList<PostStore::NewRow> rows;
            rows.reserve(import.posts.size());
            for (const auto &post : import.posts)
                rows.append(PostStore::prepare(post.toObject()));
            return rows;
        };
        const auto imported = [](qsizetype rows) {
            const auto count = int(rows);
            return Response::json(QJsonObject{
                {u"message"_s, count == 1 ? u"Imported 1 post."_s : u"Imported %1 posts."_s.arg(count)},
                {u"imported"_s, count},
            });
        };
        if (!canAnswerLater(request)) {
            const auto rows = readRows();
            Database::Transaction transaction(context.database);
            PostStore(context.database).insert(id, uid, rows, context.clock.now());
            transaction.commit();
            return imported(rows.size());
        }
        return continueOffThread(request, context.workers, readRows,
                                 [&context, id, uid, imported, line = request.logLine()](QList<PostStore::NewRow> rows,
                                                                                         Responder &connection) {
            requireWorkspaceAccess(context.database, id, uid, Need::Write);
            auto kept = std::make_shared<Responder>(std::move(connection));
            auto taken = std::make_shared<const QList<PostStore::NewRow>>(std::move(rows));
            importInPieces(context, id, uid, taken, [kept, taken, imported, line](std::exception_ptr failure) {
                writeResponse(*kept, failure ? failureAnswer(failure, line) : imported(taken->size()));
            });
        });
    }));

    router.get(u"/workspaces/{workspace}/social-posts/export-csv"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        return answerPostsCsv(request, context, id, &post_csv::write);
    }));
}

} // namespace backend
