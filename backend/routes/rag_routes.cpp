#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "log.h"
#include "rag/chat_reply.h"
#include "rag/pdf_text.h"
#include "rag/ranking.h"
#include "rag/url_fetch.h"
#include "routes/multipart_form.h"
#include "routes/knowledge_fields.h"
#include "routes/knowledge_search.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using namespace knowledge_fields;

constexpr qsizetype maxDocumentBytes = 10 * 1024 * 1024;
constexpr int inspirationExamples = 5;

QJsonObject documentOrNotFound(KnowledgeStore &store, const QString &workspace, const QString &id)
{
    auto document = store.get(workspace, id);
    if (document.isEmpty())
        throw HttpError::notFound(u"Document not found."_s);
    return document;
}

// The text of an uploaded file: UTF-8 text or Markdown, or the text drawn by a simple PDF.
QString textOfUpload(const FormPart &file)
{
    if (file.data.size() > maxDocumentBytes)
        throw HttpError(413, u"The file is larger than 10 MB."_s);
    const auto name = file.fileName.value_or(QString()).toLower();
    if (file.data.startsWith("%PDF-") || name.endsWith(u".pdf"_s)) {
        std::optional<QString> text;
        try {
            text = rag::extractPdfText(file.data);
        } catch (const rag::PdfLimitError &tooMuch) {
            throw HttpError::unprocessable(QString::fromUtf8(tooMuch.what()));
        }
        if (!text)
            throw HttpError::unprocessable(u"No text could be read from this PDF. Scanned, encrypted or unusual "
                                           "PDFs are not supported; paste the text instead."_s);
        return *text;
    }
    const bool textual = name.endsWith(u".txt"_s) || name.endsWith(u".md"_s) || name.endsWith(u".markdown"_s)
        || file.contentType.startsWith("text/");
    if (!textual)
        throw HttpError(415, u"Only plain text, Markdown and PDF files can be added."_s);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.data);
    if (decoder.hasError())
        throw HttpError::unprocessable(u"The file is not UTF-8 text."_s);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().isEmpty())
        throw HttpError::unprocessable(u"The file is empty."_s);
    return text;
}

QJsonArray recommendationsFor(const QJsonArray &documents, const QJsonObject &workspace)
{
    struct Topic {
        QString key, title, description;
        QStringList words;
    };
    const QList<Topic> topics = {
        {u"brand_guidelines"_s, u"Add your brand guidelines"_s,
         u"Voice, tone and words to use or avoid help every reply sound like you."_s,
         {u"brand"_s, u"voice"_s, u"tone"_s, u"guideline"_s, u"guidelines"_s}},
        {u"audience"_s, u"Describe your audience"_s,
         u"Who you write for, what they care about and where they spend time."_s,
         {u"audience"_s, u"customer"_s, u"customers"_s, u"persona"_s}},
        {u"products"_s, u"Add your products or services"_s,
         u"Names, prices and what sets them apart, so posts get the facts right."_s,
         {u"product"_s, u"products"_s, u"service"_s, u"services"_s, u"pricing"_s, u"price"_s}},
        {u"faq"_s, u"Add frequent questions"_s,
         u"Answers you give often make good posts and accurate chat replies."_s,
         {u"faq"_s, u"question"_s, u"questions"_s, u"answer"_s}},
        {u"past_content"_s, u"Add posts that worked"_s,
         u"Your best posts show the assistant what resonates."_s,
         {u"post"_s, u"posts"_s, u"caption"_s, u"thread"_s}},
    };
    QSet<QString> present;
    for (const auto &value : documents) {
        const auto document = value.toObject();
        for (const auto &token : rag::tokenize(QString(document.value(u"title"_s).toString() + u' '
                                                       + document.value(u"source_type"_s).toString() + u' '
                                                       + document.value(u"text"_s).toString())))
            present.insert(token);
    }
    QJsonArray list;
    for (const auto &topic : topics) {
        const bool covered = std::any_of(topic.words.cbegin(), topic.words.cend(),
                                         [&](const QString &word) { return present.contains(word); });
        if (!covered)
            list.append(QJsonObject{{u"id"_s, topic.key}, {u"title"_s, topic.title},
                                    {u"description"_s, topic.description}, {u"source_type"_s, topic.key}});
    }
    if (workspace.value(u"brand_description"_s).toString().trimmed().isEmpty())
        list.append(QJsonObject{{u"id"_s, u"workspace_brand"_s}, {u"title"_s, u"Describe your brand in the workspace"_s},
                                {u"description"_s, u"A short brand description is added to every reply."_s},
                                {u"source_type"_s, u"workspace"_s}});
    return list;
}

void registerDocumentRoutes(Router &router, ServerContext &context)
{
    router.get(u"/kb/documents"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        return Response::json(QJsonObject{{u"documents"_s, KnowledgeStore(context.database).list(workspace)}});
    });

    router.get(u"/kb/documents/{id}"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        KnowledgeStore store(context.database);
        return Response::json(documentOrNotFound(store, workspace, request.param(u"id"_s)));
    });

    const BodyFields textBody{{field::name(u"workspace_id"_s).required(), field::name(u"title"_s),
                               field::name(u"source_type"_s), field::text(u"text"_s, limits::document).required()},
                              limits::documentBody};
    router.post(u"/kb/documents/text"_s, textBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        const auto text = requireText(body, u"text"_s, u"The document needs some text."_s);
        if (text.toUtf8().size() > maxDocumentBytes)
            throw HttpError(413, u"The text is larger than 10 MB."_s);
        const KnowledgeStore::NewDocument document{
            .title = checkedTitle(body.value(u"title"_s).toString(), rag::titleFrom(text)),
            .sourceType = body.value(u"source_type"_s).toString(u"text"_s),
            .text = text,
        };
        KnowledgeStore store(context.database);
        const auto id = store.create(workspace, request.user().uid, document, context.clock.now());
        return Response::json(store.get(workspace, id));
    });

    router.post(u"/kb/documents/upload"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        const auto parts = multipartParts(request);
        QHash<QString, QString> fields;
        for (const auto &part : parts) {
            if (!part.fileName && !fields.contains(part.name))
                fields.insert(part.name, QString::fromUtf8(part.data));
        }
        const auto workspace = fields.value(u"workspace_id"_s);
        if (workspace.isEmpty())
            throw HttpError::unprocessable(u"workspace_id is required."_s);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        const auto file = filePart(request, u"file"_s);
        const auto fileName = file.fileName.value_or(QString());
        KnowledgeStore::NewDocument document{
            .title = checkedTitle(fields.value(u"title"_s), fileName.isEmpty() ? u"Uploaded file"_s : fileName),
            .sourceType = fields.value(u"source_type"_s, u"file"_s),
            .fileName = fileName,
        };
        // Reading a PDF can take a while; nobody else waits for it.
        return answerOffThread(request, context.workers, [file] { return textOfUpload(file); },
                               [&context, workspace, uid = request.user().uid, document](QString text) mutable {
                                   requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
                                   document.text = std::move(text);
                                   KnowledgeStore store(context.database);
                                   const auto id = store.create(workspace, uid, document, context.clock.now());
                                   return Response::json(store.get(workspace, id));
                               });
    });

    const BodyFields urlBody{field::name(u"workspace_id"_s).required(), field::url(u"url"_s).required(),
                             field::name(u"title"_s)};
    router.post(u"/kb/documents/url"_s, urlBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
        const auto url = rag::checkFetchUrl(requireText(body, u"url"_s, u"A URL is required."_s));
        const auto title = checkedTitle(body.value(u"title"_s).toString(), {});
        auto responder = std::make_shared<Responder>(request.takeResponder());
        Database *database = &context.database;
        Clock *clock = &context.clock;
        rag::fetchPage(url, [responder, database, clock, workspace, uid, url, title](rag::FetchedPage page) {
            try {
                if (!page.ok) {
                    writeResponse(*responder, Response::error(422, page.error));
                    return;
                }
                const KnowledgeStore::NewDocument document{
                    .title = !title.isEmpty() ? title : !page.title.isEmpty() ? page.title : url.host(),
                    .sourceType = u"url"_s,
                    .text = page.text,
                    .url = url.toString(),
                };
                KnowledgeStore store(*database);
                const auto id = store.create(workspace, uid, document, clock->now());
                writeResponse(*responder, Response::json(store.get(workspace, id)));
            } catch (const std::exception &error) {
                qCWarning(lcBackend) << "kb: storing a fetched page failed:" << error.what();
                writeResponse(*responder, Response::error(500, u"Internal Server Error"_s));
            }
        }, &context.workers);
        return Response::takenOver();
    });

    const BodyFields changeBody{{field::name(u"workspace_id"_s).required(), field::name(u"title"_s),
                                 field::text(u"text"_s, limits::document)},
                                limits::documentBody};
    router.put(u"/kb/documents/{id}"_s, changeBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        KnowledgeStore store(context.database);
        const auto existing = documentOrNotFound(store, workspace, request.param(u"id"_s));
        const auto title = checkedTitle(body.value(u"title"_s).toString(), existing.value(u"title"_s).toString());
        std::optional<QString> text;
        if (body.contains(u"text"_s) && !body.value(u"text"_s).isNull()) {
            text = requireText(body, u"text"_s, u"The document needs some text."_s);
            if (text->toUtf8().size() > maxDocumentBytes)
                throw HttpError(413, u"The text is larger than 10 MB."_s);
        }
        store.update(request.param(u"id"_s), title, text ? &*text : nullptr, context.clock.now());
        return Response::json(store.get(workspace, request.param(u"id"_s)));
    });

    router.del(u"/kb/documents/{id}"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Write);
        KnowledgeStore store(context.database);
        documentOrNotFound(store, workspace, request.param(u"id"_s));
        store.remove(request.param(u"id"_s));
        return Response::json(QJsonObject{{u"deleted"_s, true}});
    });

    router.get(u"/kb/recommendations"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        const auto record = WorkspaceStore(context.database).getFor(workspace, request.user().uid);
        // Reading every document's words takes a while over a large knowledge base.
        return answerOffThread(request, context.workers,
                               [access = context.database.readAccess(), workspace, record] {
                                   const auto reader = access.open();
                                   KnowledgeStore store(*reader);
                                   const SearchLimits limits;
                                   const auto documents = store.listWithText(workspace, limits.maxTextChars, {});
                                   return QJsonObject{{u"recommendations"_s, recommendationsFor(documents, record)},
                                                      {u"document_count"_s, store.count(workspace)}};
                               },
                               [](const QJsonObject &answer) { return Response::json(answer); });
    });

    const BodyFields inspirationBody{field::name(u"workspace_id"_s).required(), field::name(u"platform"_s),
                                     field::text(u"query"_s, 2000)};
    router.post(u"/kb/inspiration"_s, inspirationBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        const auto platform = body.value(u"platform"_s).toString();
        const auto query = body.value(u"query"_s).toString().trimmed();
        const auto record = WorkspaceStore(context.database).getFor(workspace, request.user().uid);
        // Without a query the brand's own words lead the search.
        const auto brand = rag::BrandContext::fromWorkspace(record);
        const auto search = query.isEmpty()
            ? QStringList{brand.niche, brand.audience, brand.description, brand.name}.join(u' ')
            : query;
        return answerOffThread(
            request, context.workers,
            [access = context.database.readAccess(), workspace, search] {
                const auto reader = access.open();
                return searchKnowledge(*reader, workspace, {}, search, inspirationExamples).hits;
            },
            [query, platform](const QList<rag::Hit> &hits) {
                QJsonArray examples;
                for (const auto &hit : hits) {
                    examples.append(QJsonObject{{u"document_id"_s, hit.chunk.documentId},
                                                {u"title"_s, hit.chunk.title},
                                                {u"text"_s, hit.chunk.text},
                                                {u"platform"_s, platform},
                                                {u"score"_s, hit.score}});
                }
                return Response::json(QJsonObject{{u"examples"_s, examples}, {u"query"_s, query}, {u"platform"_s, platform}});
            });
    });
}

} // namespace

void registerRagRoutes(Router &router, ServerContext &context)
{
    registerDocumentRoutes(router, context);
    registerChatRoutes(router, context);
}

} // namespace backend
