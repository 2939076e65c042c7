/*
 * Serves a workspace's knowledge documents over HTTP: listing, reading, creating from text, an
 * upload or a web page, editing and deleting, plus recommendations and inspiration examples drawn
 * from the workspace's data. Handlers check input on the request thread, push slow reading and
 * measuring to the worker pool, and write through either KnowledgeStore or the shared
 * KnowledgeIndexer. Answers that carry a document are read back from the database afterwards
 * rather than built from the request. Once a handler has given up its responder, the later
 * callback has to write the response itself, which is why callbacks carry a shared Responder and
 * the request's log line.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/responder.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "log.h"
#include "rag/chat_reply.h"
#include "rag/chunking.h"
#include "rag/document_text.h"
#include "rag/inspiration_catalogue.h"
#include "rag/knowledge_index.h"
#include "rag/pdf_text.h"
#include "rag/url_fetch.h"
#include "routes/multipart_form.h"
#include "routes/knowledge_fields.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using knowledge_fields::checkedTitle;
using knowledge_fields::requireText;
using knowledge_fields::workspaceOfBody;
using knowledge_fields::workspaceOfQuery;

// 10 * 1024 * 1024 is 10,485,760 bytes. Both checks use a strict comparison, so a document of
// exactly this size is accepted. It is measured on UTF-8 for sent text and on the raw bytes for
// uploads.
constexpr qsizetype maxDocumentBytes = 10 * 1024 * 1024;
constexpr int inspirationExamples = 6;
// Upper bound on how long an edit's response is held open for the indexer, see answerOnceIndexed.
constexpr std::chrono::seconds indexWaitLimit{20};

// The store reports a missing document as an empty object, which is turned into a 404 here.
// Throwing is fine inside the reader jobs that call this, since they produce the answer.
QJsonObject documentOrNotFound(KnowledgeStore &store, const QString &workspace, const QString &id)
{
    auto document = store.getFull(workspace, id);
    if (document.isEmpty())
        throw HttpError::notFound(u"Document not found."_s);
    return document;
}

// The document just made as its answer shows it, laid out on the pool since its text can be
// many MB: with the status it had when it was made ("pending", or "failed"), whatever the
// indexer did with it since.
std::function<QJsonObject(Database &)> madeDocument(Database &database, const QString &workspace, const QString &id)
{
    // Read now, in the caller, and not in the returned function: by the time that runs on the pool
    // the indexer may have moved the document on. Callers that change the status first, as the
    // upload route does for an unreadable file, must do so before calling this.
    const auto status = KnowledgeStore(database).indexStatus(id);
    return [workspace, id, status](Database &reader) {
        auto document = KnowledgeStore(reader).getFull(workspace, id);
        // A document made as "pending" that the indexer has since finished is shown as "pending"
        // again, with no chunks, so the three fields agree. The empty check keeps a document
        // deleted in the meantime an empty object, instead of one holding just these fields.
        if (!document.isEmpty() && document.value(u"status"_s).toString() != status) {
            document.insert(u"status"_s, status);
            document.insert(u"chunk_count"_s, 0);
            document.insert(u"chunks"_s, QJsonArray());
        }
        return document;
    };
}

// The body's "text", within the size a document takes. A text of some MB takes a while to read
// out of the body and measure: on the pool.
QString checkedText(const QJsonObject &body)
{
    auto text = requireText(body, u"text"_s, u"The document needs some text."_s);
    // Counts UTF-8 bytes, not characters: six million "é" take 12,000,000 bytes and are refused,
    // though the string is only six million units long.
    if (text.toUtf8().size() > maxDocumentBytes)
        throw HttpError(413, u"The text is larger than 10 MB."_s);
    return text;
}

// What an uploaded file gave: its text, or why it has none.
struct UploadText {
    // Stays empty when the file could not be read; the document is then created with no text.
    QString text{};
    // Empty when reading worked. The upload route marks the document as failed exactly when this
    // is not empty.
    QString error{};
};

// Runs on the pool. A file past the limits is refused; one whose text cannot be read is still
// kept, as a failed document that says why.
UploadText textOfUpload(const FormPart &file)
{
    // Checked before any parsing, so an oversized file costs no extraction work.
    if (file.data.size() > maxDocumentBytes)
        throw HttpError(413, u"The file is larger than 10 MB."_s);
    try {
        return {rag::documentText(file.data, file.fileName.value_or(QString()), file.contentType), {}};
    } catch (const rag::PdfLimitError &tooMuch) {
        // Thrown on, so the request ends with an error and no document is created. The unreadable
        // case below returns normally instead, and the upload goes on to be stored.
        throw HttpError::unprocessable(QString::fromUtf8(tooMuch.what()));
    } catch (const rag::DocumentTextError &unreadable) {
        return {{}, QString::fromUtf8(unreadable.what())};
    }
}

// Answers with the document once the indexer is done with it, so that what the editor shows
// after a save is what the chat now cites rather than the chunks of the text before it.
void answerOnceIndexed(ServerContext &context, KnowledgeIndexer &indexer, std::shared_ptr<Responder> responder,
                       const QString &workspace, const QString &id, const QString &line)
{
    // Receiver for both the signal and the timer, so deleting it cuts off whichever has not fired
    // yet. As a child of the indexer it is also freed if the indexer goes first.
    auto *waiter = new QObject(&indexer);
    // Shared because the lambda is copied into both the signal handler and the timer; a plain
    // captured bool would give each copy its own flag and allow two answers on one connection.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [&context, responder, waiter, answered, workspace, id, line] {
        // The first of signal and timer to arrive sets the flag and answers; a later one leaves
        // here without touching the responder.
        if (std::exchange(*answered, true))
            return;
        // Deferred, since this can run inside a slot that belongs to the waiter. Until the event
        // loop deletes it the other trigger may still arrive, which the flag above catches.
        waiter->deleteLater();
        // Reads the document at answer time, so it carries the status and chunks of that moment,
        // and a document deleted during the wait gives a 404.
        writeFromReader(*responder, context, [workspace, id](Database &reader) {
            KnowledgeStore store(reader);
            return documentOrNotFound(store, workspace, id);
        }, line);
    };
    // The signal is raised for whichever document the indexer finished, so other ids are ignored
    // and the wait goes on.
    QObject::connect(&indexer, &KnowledgeIndexer::finished, waiter, [answer, id](const QString &done) {
        if (done == id)
            answer();
    });
    // Indexing that never reports back still gets an answer, with the status it has then.
    QTimer::singleShot(indexWaitLimit, waiter, answer);
}

// Holds bare pointers to string literals so the table can be built at compile time;
// recommendationsFor turns them into QString when it needs them.
struct Recommendable {
    const char16_t *sourceType;
    const char16_t *label;
    const char16_t *reason;
};

// The kinds of source that make the assistant better, in the order they are offered.
constexpr Recommendable kRecommendable[] = {
    {u"brand_guidelines", u"Brand Guidelines", u"Voice, tone and words to use or avoid make every reply sound like you."},
    {u"product_info", u"Product Info", u"Names, prices and what sets them apart, so posts get the facts right."},
    {u"faq", u"FAQ", u"Answers you give often make accurate chat replies and good posts."},
    {u"previous_post", u"Previous Posts", u"Posts that worked show the assistant what your audience responds to."},
    {u"content_calendar", u"Content Calendar", u"Launches and themes ahead keep suggestions on schedule."},
    {u"website", u"Website", u"Your site's own words about what you do and who you serve."},
    {u"note", u"Notes", u"Facts, stories and opinions that are yours alone."},
    {u"pdf", u"PDF Documents", u"Decks, reports and one-pagers you already have."},
};

// Lists the kinds the workspace has no document of, in table order. With one "faq" and one "url"
// document, six of the eight kinds remain: FAQ and Website drop out. Types that are not in the
// table, such as "text" or "file", remove nothing.
QJsonArray recommendationsFor(const QJsonArray &documents)
{
    QSet<QString> present;
    for (const auto &value : documents) {
        const auto type = value.toObject().value(u"source_type"_s).toString();
        // Pages fetched before web pages had their own type were stored as "url".
        present.insert(type == u"url" ? u"website"_s : type);
    }
    QJsonArray list;
    for (const auto &kind : kRecommendable) {
        const auto type = QString::fromUtf16(kind.sourceType);
        if (!present.contains(type))
            list.append(QJsonObject{{u"source_type"_s, type}, {u"label"_s, QString::fromUtf16(kind.label)},
                                    {u"reason"_s, QString::fromUtf16(kind.reason)}});
    }
    return list;
}

// The handlers keep a reference to the context, so it has to outlive the router. The WorkspaceIn
// argument must match how the handler reads the workspace, query or body, so that the workspace
// whose rights are checked is the one then used.
void registerDocumentRoutes(Router &router, ServerContext &context)
{
    // Lives as long as the pool whose threads do its work.
    auto *indexer = new KnowledgeIndexer(context.database, context.workers, context.writer, &context.workers);
    indexer->resumeUnfinished();

    router.get(u"/kb/documents"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        // Each document's text is read for its preview and size: many MB in a large workspace.
        return answerFromReader(request, context, [workspace](Database &reader) {
            return QJsonObject{{u"documents"_s, KnowledgeStore(reader).list(workspace)}};
        });
    }, WorkspaceIn::Query));

    router.get(u"/kb/documents/{id}"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        // The id is copied into the job, because the job may run after the request object is gone.
        return answerFromReader(request, context, [workspace, id = request.param(u"id"_s)](Database &reader) {
            KnowledgeStore store(reader);
            return documentOrNotFound(store, workspace, id);
        });
    }, WorkspaceIn::Query));

    const BodyFields textBody{{field::name(u"workspace_id"_s).required(), field::name(u"title"_s),
                               field::name(u"source_type"_s), field::text(u"text"_s, limits::document).required()},
                              limits::documentBody};
    router.post(u"/kb/documents/text"_s, textBody, withWorkspaceRight(context.database, Need::Write, [&context, indexer](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        // Holds its own copy of the body so it can run here or on the pool. Errors it throws, such
        // as a text that is too large, surface before anything is written.
        const auto readDocument = [body] {
            auto text = checkedText(body);
            // The fallback title is taken from the text, so this has to come before the text is
            // moved into the document below.
            auto title = checkedTitle(body.value(u"title"_s).toString(), rag::titleFrom(text));
            return KnowledgeStore::NewDocument{
                .title = std::move(title),
                .sourceType = body.value(u"source_type"_s).toString(u"text"_s),
                .text = std::move(text),
            };
        };
        const auto uid = request.user().uid;
        // Without the option to answer later, reading, writing and laying out the answer all
        // happen on this thread, and the function madeDocument returns is called on the spot with
        // the same database.
        if (!canAnswerLater(request)) {
            const auto id = KnowledgeStore(context.database).create(workspace, uid, readDocument(), context.clock.now());
            return Response::json(madeDocument(context.database, workspace, id)(context.database));
        }
        // A text of some MB takes a while to read, measure and write; the answer carries it back,
        // laid out on the pool.
        return continueOffThread(request, context.workers, readDocument,
                                 [&context, indexer, workspace, uid, line = request.logLine()](KnowledgeStore::NewDocument document,
                                                                                               Responder &connection) {
            // Checked again because the user's right to the workspace may have been withdrawn
            // while the text was being read on the pool.
            requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
            // The connection is only lent for the length of this call, while the create callback
            // comes later; moving it into shared ownership keeps it alive until then.
            auto kept = std::make_shared<Responder>(std::move(connection));
            indexer->create(workspace, uid, std::move(document), context.clock.now(),
                            [&context, kept, workspace, line](const QString &id, std::exception_ptr failure) {
                                // The failure is looked at first: the id is used only when the
                                // creation succeeded.
                                if (failure)
                                    writeResponse(*kept, failureAnswer(failure, line));
                                else
                                    writeFromReader(*kept, context, madeDocument(context.database, workspace, id), line);
                            });
        });
    }, WorkspaceIn::Body));

    // Not wrapped in withWorkspaceRight like its neighbours, because the workspace id arrives as a
    // form part; the handler reads it and checks access itself.
    router.post(u"/kb/documents/upload"_s, BodyFields::multipart(), [&context, indexer](RequestContext &request) {
        const auto parts = multipartParts(request);
        QHash<QString, QString> fields;
        for (const auto &part : parts) {
            // Parts with a file name are not plain fields. When a name repeats, the first value
            // wins: titles "A" then "B" give "A".
            if (!part.fileName && !fields.contains(part.name))
                fields.insert(part.name, QString::fromUtf8(part.data));
        }
        const auto workspace = fields.value(u"workspace_id"_s);
        if (workspace.isEmpty())
            throw HttpError::unprocessable(u"workspace_id is required."_s);
        // Refuses a user without write access before the file is queued for reading.
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        const auto file = filePart(request, u"file"_s);
        const auto fileName = file.fileName.value_or(QString());
        // Everything but the text, which the pool job supplies. The title falls back to the file
        // name, then to "Uploaded file". The type falls back to "file" only when the field is
        // missing; one sent empty stays empty.
        KnowledgeStore::NewDocument document{
            .title = checkedTitle(fields.value(u"title"_s), fileName.isEmpty() ? u"Uploaded file"_s : fileName),
            .sourceType = fields.value(u"source_type"_s, u"file"_s),
            .fileName = fileName,
        };
        // Reading a file can take a while; nobody else waits for it.
        return continueOffThread(request, context.workers, [file] { return textOfUpload(file); },
                                 [&context, indexer, workspace, uid = request.user().uid, document,
                                  line = request.logLine()](UploadText read, Responder &connection) mutable {
                                     requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
                                     // Empty for an unreadable file, which is created all the same
                                     // so that the failure can be recorded on it.
                                     document.text = std::move(read.text);
                                     auto kept = std::make_shared<Responder>(std::move(connection));
                                     indexer->create(workspace, uid, std::move(document), context.clock.now(),
                                                     [&context, indexer, kept, workspace, error = read.error,
                                                      line](const QString &id, std::exception_ptr failure) {
                                                         // Runs in a callback with the handler long returned,
                                                         // so marking the failure or reading the status must
                                                         // not throw past this point; whatever goes wrong
                                                         // becomes the answer.
                                                         try {
                                                             if (failure)
                                                                 std::rethrow_exception(failure);
                                                             // Must come before madeDocument, which takes the
                                                             // status at once: the other way round the answer
                                                             // would show the status from before the failure was
                                                             // recorded.
                                                             if (!error.isEmpty())
                                                                 indexer->fail(id, error);
                                                             writeFromReader(*kept, context,
                                                                             madeDocument(context.database, workspace, id), line);
                                                         } catch (...) {
                                                             writeResponse(*kept, failureAnswer(std::current_exception(), line));
                                                         }
                                                     });
                                 });
    });

    const BodyFields urlBody{field::name(u"workspace_id"_s).required(), field::url(u"url"_s).required(),
                             field::name(u"title"_s)};
    router.post(u"/kb/documents/url"_s, urlBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        // Checked while the request still owns its responder, so a bad address is reported the
        // ordinary way, by throwing.
        const auto url = rag::checkFetchUrl(requireText(body, u"url"_s, u"A URL is required."_s));
        // An empty result means no title was given; the choice of a replacement waits until the
        // page is fetched.
        const auto title = checkedTitle(body.value(u"title"_s).toString(), {});
        auto responder = std::make_shared<Responder>(request.takeResponder());
        rag::fetchPage(url, [&context, responder, workspace, uid, url, title, line = request.logLine()](rag::FetchedPage page) {
            try {
                // A page that could not be fetched leaves no document behind, unlike an unreadable
                // upload; the client gets a 422 with the reason.
                if (!page.ok) {
                    writeResponse(*responder, Response::error(422, page.error));
                    return;
                }
                // The title sent with the request wins over the page's own, and the host name
                // stands in when both are empty.
                const KnowledgeStore::NewDocument document{
                    .title = !title.isEmpty() ? title : !page.title.isEmpty() ? page.title : url.host(),
                    .sourceType = u"website"_s,
                    .text = page.text,
                    .url = url.toString(),
                };
                const auto id = KnowledgeStore(context.database).create(workspace, uid, document, context.clock.now());
                writeFromReader(*responder, context, madeDocument(context.database, workspace, id), line);
            } catch (const std::exception &error) {
                // The detail goes to the log only; the client sees a plain 500.
                qCWarning(lcBackend) << "kb: storing a fetched page failed:" << error.what();
                writeResponse(*responder, Response::error(500, u"Internal Server Error"_s));
            }
        }, &context.workers);
        return Response::takenOver();
    }, WorkspaceIn::Body));

    // Text is optional here, unlike on creation: leaving it out changes the title alone.
    const BodyFields changeBody{{field::name(u"workspace_id"_s).required(), field::name(u"title"_s),
                                 field::text(u"text"_s, limits::document)},
                                limits::documentBody};
    router.put(u"/kb/documents/{id}"_s, changeBody, withWorkspaceRight(context.database, Need::Write, [&context, indexer](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto id = request.param(u"id"_s);
        KnowledgeStore store(context.database);
        // Its title alone: the text of the document can be many MB.
        const auto existingTitle = store.titleOf(workspace, id);
        // Doubles as the check that the document belongs to this workspace, since the update and
        // indexing calls below take the id alone.
        if (!existingTitle)
            throw HttpError::notFound(u"Document not found."_s);
        const auto title = checkedTitle(body.value(u"title"_s).toString(), *existingTitle);
        // An explicit null counts as no text. An empty string counts as new text and goes through
        // checkedText.
        const bool newText = body.contains(u"text"_s) && !body.value(u"text"_s).isNull();
        const auto readDocument = [workspace, id](Database &reader) {
            KnowledgeStore store(reader);
            return documentOrNotFound(store, workspace, id);
        };
        // The chunks carry the title too. A document whose file gave no text stays failed until
        // it is given some.
        const bool staysFailed = !newText && store.indexStatus(id) == u"failed"_s;
        if (!canAnswerLater(request)) {
            // The optional keeps the text alive for the update call, which receives a pointer to
            // it, or null when the text is to stay.
            const auto text = newText ? std::optional(checkedText(body)) : std::nullopt;
            store.update(id, title, text ? &*text : nullptr, context.clock.now());
            if (!staysFailed)
                indexer->index(id);
            return Response::json(readDocument(context.database));
        }
        if (!newText) {
            store.update(id, title, nullptr, context.clock.now());
            // No indexing is started for such a document, so there is no finished signal to wait
            // for and it is read back straight away.
            if (staysFailed)
                return answerFromReader(request, context, readDocument);
            indexer->index(id);
            // Holds the response until the new title has reached the chunks or the wait limit
            // passes.
            answerOnceIndexed(context, *indexer, std::make_shared<Responder>(request.takeResponder()), workspace, id,
                              request.logLine());
            return Response::takenOver();
        }
        // A text of some MB takes a while to read and measure, then to write: in pieces on the
        // writer, then indexed.
        return continueOffThread(request, context.workers, [body] { return checkedText(body); },
                                 [&context, indexer, workspace, id, title, line = request.logLine()](QString text,
                                                                                                     Responder &connection) {
            auto responder = std::make_shared<Responder>(std::move(connection));
            // The document was found earlier, but it can be deleted while the new text is read and
            // written; "gone" reports that and becomes a 404.
            indexer->replaceText(id, title, std::move(text), context.clock.now(),
                                 [&context, indexer, responder, workspace, id, line](bool gone, std::exception_ptr failure) {
                                     // Failures and a vanished document are both thrown, so a
                                     // single catch turns each into its answer.
                                     try {
                                         if (failure)
                                             std::rethrow_exception(failure);
                                         if (gone)
                                             throw HttpError::notFound(u"Document not found."_s);
                                         // Started only once the replacement has been written;
                                         // indexing sooner could build chunks from the old text.
                                         indexer->index(id);
                                         answerOnceIndexed(context, *indexer, responder, workspace, id, line);
                                     } catch (...) {
                                         writeResponse(*responder, failureAnswer(std::current_exception(), line));
                                     }
                                 });
        });
    }, WorkspaceIn::Body));

    router.del(u"/kb/documents/{id}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        KnowledgeStore store(context.database);
        // remove takes just the id, so this lookup by workspace is what keeps a document of
        // another workspace from being deleted.
        if (!store.titleOf(workspace, request.param(u"id"_s)))
            throw HttpError::notFound(u"Document not found."_s);
        store.remove(request.param(u"id"_s));
        return Response::json(QJsonObject{{u"deleted"_s, true}});
    }, WorkspaceIn::Query));

    router.get(u"/kb/recommendations"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        // A long list is built off the request thread.
        return answerOffThread(request, context.workers,
                               [access = context.database.readAccess(), workspace] {
                                   // The job opens its own reader on the pool thread; only the
                                   // access handle and the workspace id are carried over from the
                                   // request.
                                   const auto reader = access.open();
                                   const auto documents = KnowledgeStore(*reader).list(workspace);
                                   // The count covers all listed documents, whatever their type:
                                   // two FAQ documents add two here but take one entry off the
                                   // recommendations.
                                   return QJsonObject{{u"recommendations"_s, recommendationsFor(documents)},
                                                      {u"document_count"_s, documents.size()}};
                               },
                               [](const QJsonObject &answer) { return Response::json(answer); });
    }, WorkspaceIn::Query));

    const BodyFields inspirationBody{field::name(u"workspace_id"_s).required(), field::name(u"platform"_s),
                                     field::text(u"query"_s, 2000)};
    router.post(u"/kb/inspiration"_s, inspirationBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto platform = body.value(u"platform"_s).toString();
        const auto query = body.value(u"query"_s).toString().trimmed();
        const auto record = WorkspaceStore(context.database).getFor(workspace, request.user().uid);
        // Without a query the brand's own words lead the search.
        const auto brand = rag::BrandContext::fromWorkspace(record);
        // Joins four parts with single spaces, empty ones included: a brand with only the niche
        // "coffee" gives that word followed by three spaces.
        const auto search = query.isEmpty()
            ? QStringList{brand.niche, brand.audience, brand.description, brand.name}.join(u' ')
            : query;
        return answerOffThread(
            request, context.workers, [platform, search] { return rag::inspirationExamples(platform, search, inspirationExamples); },
            [query, platform](const QJsonArray &examples) {
                // Returns the trimmed query as the user sent it, not the search that ran, so it is
                // empty when the brand's words were used.
                return Response::json(QJsonObject{{u"examples"_s, examples}, {u"query"_s, query}, {u"platform"_s, platform}});
            });
    }, WorkspaceIn::Body));
}

} // namespace

// Meant to run once per context, as each call creates another indexer and has it resume unfinished
// work.
void registerRagRoutes(Router &router, ServerContext &context)
{
    registerDocumentRoutes(router, context);
    registerChatRoutes(router, context);
}

} // namespace backend
