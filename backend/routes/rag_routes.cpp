#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "log.h"
#include "rag/chat_reply.h"
#include "rag/pdf_text.h"
#include "rag/ranking.h"
#include "rag/url_fetch.h"
#include "routes/multipart_form.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"
#include "store/workspace_store.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr qsizetype maxDocumentBytes = 10 * 1024 * 1024;
constexpr qsizetype maxTitleLength = 300;
constexpr int chatPassages = 3;
constexpr int inspirationExamples = 5;
const QString newConversationTitle = u"New conversation"_s;

QString workspaceOfQuery(const RequestContext &request)
{
    const auto workspace = request.queryValue(u"workspace_id"_s);
    if (workspace.isEmpty())
        throw HttpError::unprocessable(u"workspace_id is required."_s);
    return workspace;
}

QString workspaceOfBody(const QJsonObject &body)
{
    const auto workspace = body.value(u"workspace_id"_s).toString();
    if (workspace.isEmpty())
        throw HttpError::unprocessable(u"workspace_id is required."_s);
    return workspace;
}

QString checkedTitle(const QString &title, const QString &fallback)
{
    const auto trimmed = title.trimmed();
    if (trimmed.size() > maxTitleLength)
        throw HttpError::unprocessable(u"The title is too long."_s);
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString requireText(const QJsonObject &body, const QString &key, const QString &detail)
{
    const auto value = body.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        throw HttpError::unprocessable(detail);
    return value.toString();
}

QJsonObject documentOrNotFound(KnowledgeStore &store, const QString &workspace, const QString &id)
{
    auto document = store.get(workspace, id);
    if (document.isEmpty())
        throw HttpError::notFound(u"Document not found."_s);
    return document;
}

// Every passage of the workspace's documents (or of the chosen ones).
QList<rag::Chunk> chunksOf(Database &database, const QString &workspace, const QStringList &onlyIds = {})
{
    QList<rag::Chunk> chunks;
    for (const auto &value : KnowledgeStore(database).listWithText(workspace)) {
        const auto document = value.toObject();
        const auto id = document.value(u"id"_s).toString();
        if (!onlyIds.isEmpty() && !onlyIds.contains(id))
            continue;
        chunks.append(rag::chunkDocument(id, document.value(u"title"_s).toString(),
                                         document.value(u"text"_s).toString()));
    }
    return chunks;
}

// The text of an uploaded file: UTF-8 text or Markdown, or the text drawn by a simple PDF.
QString textOfUpload(const FormPart &file)
{
    if (file.data.size() > maxDocumentBytes)
        throw HttpError(413, u"The file is larger than 10 MB."_s);
    const auto name = file.fileName.value_or(QString()).toLower();
    if (file.data.startsWith("%PDF-") || name.endsWith(u".pdf"_s)) {
        const auto text = rag::extractPdfText(file.data);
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

QString summaryOf(const QJsonArray &messages)
{
    QStringList asked;
    for (const auto &value : messages) {
        const auto message = value.toObject();
        if (message.value(u"role"_s).toString() == u"user"_s)
            asked.append(rag::titleFrom(message.value(u"content"_s).toString()));
    }
    if (asked.isEmpty())
        return {};
    return u"%1 messages. Asked about: %2."_s.arg(messages.size()).arg(asked.join(u"; "_s));
}

struct ChatTurn {
    QList<QJsonObject> events{};
};

// Stores the user's message and the assistant's reply, and gives the events that tell it.
ChatTurn answerMessage(ServerContext &context, const QString &workspace, const QString &uid,
                       const QJsonObject &conversation, const QJsonObject &body)
{
    const auto message = requireText(body, u"message"_s, u"A message is required."_s);
    const auto conversationId = conversation.value(u"id"_s).toString();
    const auto now = context.clock.now();
    QStringList targets;
    for (const auto &value : body.value(u"target_document_ids"_s).toArray())
        targets.append(value.toString());

    ChatStore chat(context.database);
    ChatTurn turn;
    QJsonObject userExtra;
    if (body.value(u"attachments"_s).isArray())
        userExtra.insert(u"attachments"_s, body.value(u"attachments"_s));
    if (body.value(u"command"_s).isString())
        userExtra.insert(u"command"_s, body.value(u"command"_s));

    const bool fresh = conversation.value(u"message_count"_s).toInt() == 0
        && conversation.value(u"title"_s).toString() == newConversationTitle;
    if (fresh) {
        const auto title = rag::titleFrom(message);
        chat.renameConversation(conversationId, title, now);
        turn.events.append({{u"type"_s, u"title"_s}, {u"title"_s, title}});
    }

    const auto hits = rag::rank(chunksOf(context.database, workspace, targets), message, chatPassages);
    QJsonArray citations;
    QStringList cited;
    for (const auto &hit : hits) {
        if (cited.contains(hit.chunk.documentId))
            continue;
        cited.append(hit.chunk.documentId);
        citations.append(QJsonObject{{u"document_id"_s, hit.chunk.documentId},
                                     {u"title"_s, hit.chunk.title},
                                     {u"snippet"_s, hit.chunk.text.left(240)},
                                     {u"score"_s, hit.score}});
    }
    turn.events.append({{u"type"_s, u"citations"_s}, {u"used_kb"_s, !hits.isEmpty()}, {u"citations"_s, citations}});

    const auto workspaceRecord = WorkspaceStore(context.database).getFor(workspace, uid);
    const auto brand = rag::BrandContext::fromWorkspace(workspaceRecord);
    chat.addMessage(conversationId, u"user"_s, message, userExtra, now);

    if (const auto ask = rag::postRequestIn(message, now)) {
        const auto content = post_text::generate(ask->topic, ask->platform, post_text::Brand::fromWorkspace(workspaceRecord));
        QJsonObject params{{u"platform"_s, ask->platform}, {u"content"_s, content}};
        if (ask->scheduledAt)
            params.insert(u"scheduled_at"_s, ask->scheduledAt->toString(Qt::ISODateWithMs));
        const auto actionId = chat.createAction(workspace, conversationId, uid, ask->type, params, now);
        const auto action = chat.action(workspace, actionId);
        const auto reply = ask->scheduledAt
            ? u"I drafted a %1 post and can schedule it for %2 UTC. Confirm to add it to your calendar."_s.arg(
                  ask->platform, ask->scheduledAt->toString(u"yyyy-MM-dd HH:mm"_s))
            : u"I drafted a %1 post. Confirm to save it as a draft."_s.arg(ask->platform);
        chat.addMessage(conversationId, u"assistant"_s, reply,
                        {{u"citations"_s, citations}, {u"action"_s, action}}, now);
        turn.events.append({{u"type"_s, u"action_pending"_s}, {u"message"_s, reply}, {u"action"_s, action}});
    } else {
        const auto reply = rag::composeReply(message, hits, brand);
        chat.addMessage(conversationId, u"assistant"_s, reply, {{u"citations"_s, citations}}, now);
        for (const auto &piece : rag::tokenPieces(reply))
            turn.events.append({{u"type"_s, u"token"_s}, {u"text"_s, piece}});
    }
    turn.events.append({{u"type"_s, u"done"_s}});
    return turn;
}

QJsonObject conversationOrNotFound(ServerContext &context, const QString &workspace, const QString &uid,
                                   const QString &id)
{
    auto conversation = ChatStore(context.database).conversation(workspace, uid, id);
    if (conversation.isEmpty())
        throw HttpError::notFound(u"Conversation not found."_s);
    return conversation;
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
        const KnowledgeStore::NewDocument document{
            .title = checkedTitle(fields.value(u"title"_s), fileName.isEmpty() ? u"Uploaded file"_s : fileName),
            .sourceType = fields.value(u"source_type"_s, u"file"_s),
            .text = textOfUpload(file),
            .fileName = fileName,
        };
        KnowledgeStore store(context.database);
        const auto id = store.create(workspace, request.user().uid, document, context.clock.now());
        return Response::json(store.get(workspace, id));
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
        std::shared_ptr<QHttpServerResponder> responder = request.takeResponder();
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
        });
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
        const auto documents = KnowledgeStore(context.database).listWithText(workspace);
        const auto record = WorkspaceStore(context.database).getFor(workspace, request.user().uid);
        return Response::json(QJsonObject{{u"recommendations"_s, recommendationsFor(documents, record)},
                                          {u"document_count"_s, documents.size()}});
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
        QJsonArray examples;
        for (const auto &hit : rag::rank(chunksOf(context.database, workspace), search, inspirationExamples)) {
            examples.append(QJsonObject{{u"document_id"_s, hit.chunk.documentId},
                                        {u"title"_s, hit.chunk.title},
                                        {u"text"_s, hit.chunk.text},
                                        {u"platform"_s, platform},
                                        {u"score"_s, hit.score}});
        }
        return Response::json(QJsonObject{{u"examples"_s, examples}, {u"query"_s, query}, {u"platform"_s, platform}});
    });
}

void registerChatRoutes(Router &router, ServerContext &context)
{
    router.get(u"/chat/conversations"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        return Response::json(QJsonObject{
            {u"conversations"_s, ChatStore(context.database).conversations(workspace, request.user().uid)}});
    });

    const BodyFields newConversationBody{field::name(u"workspace_id"_s).required(), field::name(u"title"_s)};
    router.post(u"/chat/conversations"_s, newConversationBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
        const auto title = checkedTitle(body.value(u"title"_s).toString(), newConversationTitle);
        ChatStore chat(context.database);
        const auto id = chat.createConversation(workspace, uid, title, context.clock.now());
        return Response::json(chat.conversation(workspace, uid, id));
    });

    const BodyFields renameConversationBody{field::name(u"workspace_id"_s).required(),
                                        field::name(u"title"_s).required()};
    router.patch(u"/chat/conversations/{id}"_s, renameConversationBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        const auto title = checkedTitle(requireText(body, u"title"_s, u"A title is required."_s), {});
        ChatStore chat(context.database);
        chat.renameConversation(request.param(u"id"_s), title, context.clock.now());
        return Response::json(chat.conversation(workspace, uid, request.param(u"id"_s)));
    });

    router.del(u"/chat/conversations/{id}"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        ChatStore(context.database).removeConversation(request.param(u"id"_s));
        return Response::json(QJsonObject{{u"deleted"_s, true}});
    });

    router.get(u"/chat/conversations/{id}/messages"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        return Response::json(QJsonObject{{u"messages"_s, ChatStore(context.database).messages(request.param(u"id"_s))}});
    });

    router.get(u"/chat/conversations/{id}/summary"_s, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        const auto summary = summaryOf(ChatStore(context.database).messages(request.param(u"id"_s)));
        return Response::json(QJsonObject{
            {u"summary"_s, summary.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(summary)}});
    });

    const BodyFields messagesBody{field::name(u"workspace_id"_s).required(),
                                  field::text(u"message"_s).required(),
                                  field::list(u"target_document_ids"_s, 10'000),
                                  field::list(u"attachments"_s, 200'000), field::name(u"command"_s)};
    router.post(u"/chat/conversations/{id}/messages"_s, messagesBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
        const auto conversation = conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        ChatTurn turn;
        {
            Database::Transaction transaction(context.database);
            turn = answerMessage(context, workspace, uid, conversation, body);
            transaction.commit();
        }
        auto *stream = EventStream::open(request);
        QTimer::singleShot(0, stream, [stream, events = turn.events] {
            for (const auto &event : events) {
                if (!stream->isOpen())
                    return;
                stream->sendJson({}, event);
            }
            stream->close();
        });
        return Response::takenOver();
    });

    const BodyFields confirmBody{field::name(u"workspace_id"_s).required()};
    router.post(u"/chat/actions/{id}/confirm"_s, confirmBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
        ChatStore chat(context.database);
        const auto action = chat.action(workspace, request.param(u"id"_s));
        if (action.isEmpty())
            throw HttpError::notFound(u"Action not found."_s);
        if (action.value(u"status"_s).toString() != u"pending"_s)
            throw HttpError::conflict(u"This action was already %1."_s.arg(action.value(u"status"_s).toString()));
        const auto params = action.value(u"params"_s).toObject();
        QJsonObject fields{{u"platform"_s, params.value(u"platform"_s)}, {u"content"_s, params.value(u"content"_s)},
                           {u"status"_s, params.contains(u"scheduled_at"_s) ? u"scheduled"_s : u"draft"_s}};
        if (params.contains(u"scheduled_at"_s))
            fields.insert(u"scheduled_at"_s, params.value(u"scheduled_at"_s));
        Database::Transaction transaction(context.database);
        PostStore posts(context.database);
        const auto postId = posts.create(workspace, uid, fields, context.clock.now());
        const auto post = posts.get(postId);
        if (!chat.resolveAction(action.value(u"id"_s).toString(), u"completed"_s, {{u"post_id"_s, postId}},
                                context.clock.now()))
            throw HttpError::conflict(u"This action was already resolved."_s);
        transaction.commit();
        return Response::json(QJsonObject{{u"status"_s, u"completed"_s},
                                          {u"action"_s, chat.action(workspace, action.value(u"id"_s).toString())},
                                          {u"post"_s, post}});
    });

    const BodyFields cancelBody{field::name(u"workspace_id"_s).required()};
    router.post(u"/chat/actions/{id}/cancel"_s, cancelBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        requireWorkspaceAccess(context.database, workspace, request.user().uid, Need::Read);
        ChatStore chat(context.database);
        const auto action = chat.action(workspace, request.param(u"id"_s));
        if (action.isEmpty())
            throw HttpError::notFound(u"Action not found."_s);
        if (!chat.resolveAction(action.value(u"id"_s).toString(), u"cancelled"_s, {}, context.clock.now()))
            throw HttpError::conflict(u"This action was already %1."_s.arg(action.value(u"status"_s).toString()));
        return Response::json(QJsonObject{{u"status"_s, u"cancelled"_s}});
    });
}

void registerConnectorAndBatchRoutes(Router &router, ServerContext &context)
{
    const BodyFields executeBody{field::object(u"params"_s)};
    router.post(u"/workspaces/{workspace}/connectors/{connector}/execute"_s, executeBody, [&context](RequestContext &request) -> Response {
        requireWorkspaceAccess(context.database, request.param(u"workspace"_s), request.user().uid, Need::Write);
        request.jsonObject();
        // No connector runs on the local backend yet.
        throw HttpError::notFound(u"Connector \"%1\" is not available."_s.arg(request.param(u"connector"_s)));
    });

    const BodyFields batchBody{{field::name(u"workspace_id"_s).required(),
                                field::list(u"posts"_s, limits::jsonBody).of(postFields(false)).required()},
                               limits::jsonBody + 4096};
    router.post(u"/social-posts/batch-create"_s, batchBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
        const auto posts = body.value(u"posts"_s);
        if (!posts.isArray() || posts.toArray().isEmpty())
            throw HttpError::unprocessable(u"posts must be a non-empty list."_s);
        // All posts are checked before any is written: a batch lands whole or not at all.
        for (const auto &value : posts.toArray()) {
            const auto post = value.toObject();
            if (!value.isObject() || post.value(u"platform"_s).toString().trimmed().isEmpty())
                throw HttpError::unprocessable(u"Every post needs a platform."_s);
            if (post.contains(u"status"_s) && !PostStore::statuses().contains(post.value(u"status"_s).toString()))
                throw HttpError::unprocessable(u"Unknown post status."_s);
        }
        Database::Transaction transaction(context.database);
        PostStore store(context.database);
        QJsonArray created;
        for (const auto &value : posts.toArray())
            created.append(store.get(store.create(workspace, uid, value.toObject(), context.clock.now())));
        transaction.commit();
        return Response::json(QJsonObject{{u"created"_s, created.size()}, {u"posts"_s, created}});
    });
}

} // namespace

void registerRagRoutes(Router &router, ServerContext &context)
{
    registerDocumentRoutes(router, context);
    registerChatRoutes(router, context);
    registerConnectorAndBatchRoutes(router, context);
}

} // namespace backend
