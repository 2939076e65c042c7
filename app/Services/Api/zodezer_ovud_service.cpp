/*
 * Talks to the content-flow endpoints, and to posts, projects and jobs, and converts the JSON
 * answers into typed values. The calls follow one pattern: fill a Request, await send, check the
 * status, then decode with a fromJson function. The content-flow calls throw AppError when the
 * status is not ok, while the two record lookups return an empty optional instead. The id of a
 * content type links the steps, from the formats of a platform through questions to generation.
 * The last part turns such an id into a label and platform without asking the server.
 */
#include "Services/Api/zodezer_ovud_service.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"
#include "Utils/json_read.h"

#include <QJsonArray>

#include <array>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using backend_request::Answer;
using backend_request::Request;

namespace {

// Only the JSON type is tested, so an empty string passes as present.
QString requiredText(const json_read::Reader &reader, QLatin1StringView key)
{
    if (!reader.value(key).isString())
        reader.fail(key, "text");
    return reader.value(key).toString();
}

// Keeps an absent number apart from a given 0, which matters for limits such as min, where 0 is a
// real bound.
std::optional<double> optionalNumber(const json_read::Reader &reader, QLatin1StringView key)
{
    return reader.has(key) ? std::optional<double>(reader.number(key)) : std::nullopt;
}

} // namespace

ContentPlatform ContentPlatform::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "ContentPlatform");
    // Read for its type only: a value that is not a boolean makes the element malformed.
    if (r.has("publish_supported"_L1) && !r.value("publish_supported"_L1).isBool())
        r.fail("publish_supported"_L1, "boolean");
    // The values are positional and must follow the member order of the type. The first two are
    // both text, so swapping them would compile.
    return {requiredText(r, "id"_L1), requiredText(r, "display_name"_L1), r.integer("format_count"_L1)};
}

ZodezerOvudGenerateResult ZodezerOvudGenerateResult::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "ZodezerOvudGenerateResult");
    ZodezerOvudGenerateResult result;
    result.status = requiredText(r, "status"_L1);
    result.table = requiredText(r, "table"_L1);
    // value_or returns the array by value, so the loop owns it for its whole run. A missing
    // "records" gives an empty list, while one element that is not an object is reported against
    // the whole field.
    for (const auto &value : r.optionalArray("records"_L1).value_or(QJsonArray())) {
        if (!value.isObject())
            r.fail("records"_L1, "list of objects");
        result.records.append(value.toObject());
    }
    result.jobId = r.optionalText("job_id"_L1);
    // Only a literal false gives NotSaved. A missing "saved", or one that is not a boolean, falls
    // back to true and counts as Saved.
    result.kept = json.value(u"saved"_s).toBool(true) ? ZodezerOvudKept::Saved : ZodezerOvudKept::NotSaved;
    return result;
}

ContentFormat ContentFormat::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "ContentFormat");
    return {requiredText(r, "content_type"_L1), requiredText(r, "label"_L1), requiredText(r, "kind"_L1)};
}

// Adds the platform, which a ContentFormat does not hold, so the caller must pass the platform the
// format was listed for. The format's kind is not carried over.
ZodezerOvudType ZodezerOvudType::fromFormat(const ContentFormat &format, const QString &platformId)
{
    return {format.contentType, format.label, platformId};
}

FixedQuestion FixedQuestion::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "FixedQuestion");
    FixedQuestion q;
    q.id = requiredText(r, "id"_L1);
    q.label = requiredText(r, "label"_L1);
    q.type = requiredText(r, "type"_L1);
    q.options = r.textList("options"_L1);
    // Undefined marks a question without a default. A default-constructed QJsonValue would be
    // Null, which could be mistaken for a value the server gave.
    q.defaultValue = r.has("default"_L1) ? json.value(u"default"_s) : QJsonValue(QJsonValue::Undefined);
    q.dependsOn = r.optionalText("depends_on"_L1);
    q.dependsOnNot = r.optionalText("depends_on_not"_L1);
    q.min = optionalNumber(r, "min"_L1);
    q.max = optionalNumber(r, "max"_L1);
    q.step = optionalNumber(r, "step"_L1);
    q.subtitle = r.optionalText("subtitle"_L1);
    // The results of these two reads are dropped: the calls matter only for what the reader
    // checks, and the question keeps neither unit nor meta.
    r.optionalText("unit"_L1);
    r.optionalObject("meta"_L1);
    return q;
}

ZodezerOvudQuestions ZodezerOvudQuestions::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "ZodezerOvudQuestions");
    ZodezerOvudQuestions questions;
    for (const auto &value : r.optionalArray("fixed_questions"_L1).value_or(QJsonArray())) {
        if (!value.isObject())
            r.fail("fixed_questions"_L1, "list of objects");
        questions.fixedQuestions.append(FixedQuestion::fromJson(value.toObject()));
    }
    // Unlike the fixed questions, these elements need not be objects: textForm turns each one into
    // the value that is stored, in the order received.
    for (const auto &value : r.optionalArray("ai_questions"_L1).value_or(QJsonArray()))
        questions.aiQuestions.append(json_read::textForm(value));
    return questions;
}

QCoro::Task<QList<ContentPlatform>> ZodezerOvudService::getPlatforms()
{
    Request request;
    request.path = u"/content-flow/platforms"_s;
    request.headers = backend_request::HeaderSet::Plain;
    request.timeout = 20s;
    const Answer answer = co_await backend_request::send(request);
    // The status goes into the message, so an answer of 503 reads "Couldn't load platforms
    // (503).".
    if (!answer.ok())
        throw AppError(u"Couldn't load platforms (%1)."_s.arg(answer.status));
    QList<ContentPlatform> platforms;
    for (const auto &platform : answer.listUnder(u"platforms"_s))
        platforms.append(ContentPlatform::fromJson(platform));
    co_return platforms;
}

// Only the type's contentTypeId is passed on; its label and platform play no part in the request.
QCoro::Task<ZodezerOvudGenerateResult> ZodezerOvudService::generate(QJsonObject aiAnswers, QJsonObject answers,
                                                                   ZodezerOvudType type, QString description,
                                                                   std::optional<QString> workspaceId)
{
    co_return co_await generateById(std::move(aiAnswers), std::move(answers), type.contentTypeId,
                                    std::move(description), std::move(workspaceId));
}

QCoro::Task<ZodezerOvudGenerateResult> ZodezerOvudService::generateById(QJsonObject aiAnswers, QJsonObject answers,
                                                                       QString contentTypeId, QString description,
                                                                       std::optional<QString> workspaceId)
{
    QJsonObject body{{u"description"_s, description},
                     {u"content_type"_s, contentTypeId},
                     {u"answers"_s, answers},
                     {u"ai_answers"_s, aiAnswers}};
    // The key is left out when no workspace is given. An optional holding an empty string still
    // counts as given and is sent.
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    Request request;
    request.method = "POST";
    request.path = u"/content-flow/generate"_s;
    request.body = body;
    request.headers = backend_request::HeaderSet::Plain;
    // The longest wait of the calls here; listing platforms gets 20 seconds.
    request.timeout = 180s;
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(u"Generation failed (%1)."_s.arg(answer.status));
    co_return ZodezerOvudGenerateResult::fromJson(answer.object());
}

// Returns the body as raw bytes without looking inside, so an empty body with an ok status comes
// back as an empty array. On failure the server's own detail is preferred, and the text with the
// status is used only when there is none.
QCoro::Task<QByteArray> ZodezerOvudService::downloadSlidesZip(QString table, QString recordId)
{
    Request request;
    request.path = backend_request::path(u"/content-flow/records/%1/%2/download-zip"_s, table, recordId);
    request.headers = backend_request::HeaderSet::Plain;
    request.timeout = 120s;
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(backend_request::detailOf(answer).value_or(u"Couldn't download the slides (%1)."_s.arg(answer.status)));
    co_return answer.body;
}

QCoro::Task<QList<ContentFormat>> ZodezerOvudService::getFormatsForPlatform(QString platformId)
{
    Request request;
    request.path = backend_request::path(u"/content-flow/platforms/%1/formats"_s, platformId);
    request.headers = backend_request::HeaderSet::Plain;
    request.timeout = 30s;
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(u"Couldn't load formats (%1)."_s.arg(answer.status));
    QList<ContentFormat> formats;
    for (const auto &format : answer.listUnder(u"formats"_s))
        formats.append(ContentFormat::fromJson(format));
    co_return formats;
}

QCoro::Task<QString> ZodezerOvudService::polishPrompt(std::optional<QString> contentType, QString description,
                                                      std::optional<QString> workspaceId)
{
    QJsonObject body{{u"description"_s, description}};
    if (contentType)
        body.insert(u"content_type"_s, *contentType);
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    Request request;
    request.method = "POST";
    request.path = u"/content-flow/polish-prompt"_s;
    request.body = body;
    request.headers = backend_request::HeaderSet::Plain;
    request.timeout = 90s;
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(u"Polish failed (%1)."_s.arg(answer.status));
    const auto polished = answer.object().value(u"polished_description"_s);
    // An ok answer without a polished text gives the caller's description back, so the prompt is
    // not lost. An empty polished string is still a string and is returned as it is.
    co_return polished.isString() ? polished.toString() : description;
}

QCoro::Task<ZodezerOvudQuestions> ZodezerOvudService::getQuestionsById(QString contentTypeId, QString description,
                                                                      std::optional<QString> workspaceId)
{
    QJsonObject body{{u"description"_s, description}, {u"content_type"_s, contentTypeId}};
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    Request request;
    request.method = "POST";
    request.path = u"/content-flow/questions"_s;
    request.body = body;
    request.headers = backend_request::HeaderSet::Plain;
    request.timeout = 120s;
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        throw AppError(u"Couldn't plan out that content (%1)."_s.arg(answer.status));
    co_return ZodezerOvudQuestions::fromJson(answer.object());
}

// Finds a record by listing and comparing ids, not by asking for one record. A failed request and
// an id that is not in the list both give an empty optional, so the caller cannot tell them apart.
QCoro::Task<std::optional<QJsonObject>> ZodezerOvudService::fetchRecord(QString recordId, QString table,
                                                                       std::optional<QString> workspaceId)
{
    Request request;
    request.headers = backend_request::HeaderSet::Plain;
    if (table == u"social_posts"_s) {
        request.path = u"/social-posts"_s;
        // Without a workspace the user's own posts are listed.
        if (workspaceId)
            request.query = {{u"workspace_id"_s, *workspaceId}};
    } else {
        // Every table name other than "social_posts" ends here, and workspaceId is not used on
        // this path.
        request.path = u"/projects"_s;
    }
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        co_return std::nullopt;
    for (const auto &record : answer.list()) {
        const auto id = record.value(u"id"_s);
        // The id has to be JSON text: a numeric 42 does not match the recordId "42". The first
        // match ends the search.
        if (id.isString() && id.toString() == recordId)
            co_return record;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> ZodezerOvudService::fetchJobRecord(QString jobId)
{
    Request request;
    request.headers = backend_request::HeaderSet::Plain;
    request.path = backend_request::path(u"/jobs/%1"_s, jobId);
    const Answer answer = co_await backend_request::send(request);
    if (!answer.ok())
        co_return std::nullopt;
    // Each missing level becomes an empty object or Undefined, so a job without "meta" or without
    // "record" reaches the check below instead of needing its own test. The result is then an
    // empty optional, as for a failed request.
    const auto record = answer.objectOrEmpty().value(u"meta"_s).toObject().value(u"record"_s);
    if (!record.isObject())
        co_return std::nullopt;
    co_return record.toObject();
}

// ---- kinds by id

namespace {

// Plain pointers to literals, which live for the whole program, let the table be constexpr;
// QString values are made only for the row that matches.
struct Predefined {
    const char16_t *id;
    const char16_t *label;
    const char16_t *platform;
};

// Rows are needed where the id alone would give other values. From "faceless_video_long" the
// derivation in fromId would make platform "faceless" and label "Video Long". The array size must
// match the rows: a larger size would leave rows of null pointers.
constexpr std::array<Predefined, 6> kPredefined{{
    {u"linkedin_post", u"LinkedIn Post", u"linkedin"},
    {u"instagram_reel", u"Instagram Reel", u"instagram"},
    {u"instagram_carousel", u"Instagram Carousel", u"instagram"},
    {u"youtube_short", u"YouTube Short", u"youtube"},
    {u"youtube_video", u"YouTube Video", u"youtube"},
    {u"faceless_video_long", u"Faceless Video", u"youtube"},
}};

} // namespace

// Looks in the table first and otherwise derives the parts from the id, so an unknown id still
// gives a usable type. For example "tiktok_story_ad" gives platform "tiktok" and label "Story Ad".
// The id itself is kept unchanged in both cases.
ZodezerOvudType ZodezerOvudType::fromId(const QString &id)
{
    for (const Predefined &kind : kPredefined) {
        if (id == QStringView(kind.id))
            return {id, QString::fromUtf16(kind.label), QString::fromUtf16(kind.platform)};
    }
    // Empty parts are kept on purpose here: even an empty id then yields one part, which
    // parts.first() below relies on.
    const QStringList parts = id.split(u'_');
    QStringList words;
    // Starts at 1 because part 0 is the platform. Empty parts are skipped, so a double underscore
    // adds no extra space, and only the first letter of each word is changed.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (!part.isEmpty())
            words << part.left(1).toUpper() + part.mid(1);
    }
    // An id without an underscore has no words left, so "podcast" serves as id, label and platform
    // alike.
    return {id, words.isEmpty() ? id : words.join(u' '), parts.first()};
}
