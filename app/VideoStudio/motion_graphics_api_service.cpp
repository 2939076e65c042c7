/*
 * Starts motion-graphics renders on the backend, asks how they are getting on, and holds the form
 * rules that need no widgets. The template id ties it together: the catalogue, the default
 * durations, the check for a complete form and the props are each chosen by comparing the same id
 * strings, so a new template has to be entered in each of them. A caller passes the result of
 * buildProps to startRender, then hands the returned job id to pollStatus until the job is done or
 * failed. Both requests send their answer through _check before reading it as a job.
 */
#include "VideoStudio/motion_graphics_api_service.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds kStartTimeout{20};
constexpr std::chrono::seconds kStatusTimeout{15};

// A missing key and a JSON null both give nullopt, so callers can apply one default to both. A
// number, bool, array or object raises instead of being turned into an empty text.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const auto value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw AppError(u"The render answer's \"%1\" is not text."_s.arg(key));
    return value.toString();
}

} // namespace

const QList<MotionGraphicsTemplate> &MotionGraphicsTemplate::all()
{
    static const QList<MotionGraphicsTemplate> list{
        {u"title-card"_s, u"Title Card"_s, 4},     {u"lower-third"_s, u"Lower Third"_s, 5},
        {u"stat-callout"_s, u"Stat Callout"_s, 4}, {u"intro-bumper"_s, u"Intro Bumper"_s, 3},
        {u"outro-cta"_s, u"Outro / CTA"_s, 4},     {u"brand-showcase-loop"_s, u"Brand Showcase Loop"_s, 6},
    };
    return list;
}

QString MotionGraphicsTemplate::label(const QString &id)
{
    for (const auto &entry : all()) {
        if (entry.id == id)
            return entry.title;
    }
    return id;
}

MotionGraphicsJob MotionGraphicsJob::fromJson(const QJsonObject &json)
{
    MotionGraphicsJob job;
    // A missing id becomes an empty text and does not raise, so whoever starts a render has to
    // test for it before polling.
    job.jobId = optionalText(json, u"job_id"_s).value_or(QString());
    job.status = optionalText(json, u"status"_s).value_or(u"queued"_s);
    job.resultUrl = optionalText(json, u"result_url"_s);
    job.error = optionalText(json, u"error"_s);
    return job;
}

namespace motion_graphics {

// These numbers repeat defaultSeconds in the catalogue above and have to change together with it.
// An unknown id gets 4.
int defaultDurationFor(const QString &templateId)
{
    if (templateId == u"intro-bumper"_s)
        return 3;
    if (templateId == u"brand-showcase-loop"_s)
        return 6;
    if (templateId == u"lower-third"_s)
        return 5;
    return 4;
}

std::optional<qint64> readWholeNumber(const QString &text)
{
    static const QRegularExpression decimal(u"^[+-]?[0-9]+$"_s);
    static const QRegularExpression hex(u"^([+-]?)0[xX]([0-9A-Fa-f]+)$"_s);
    bool ok = false;
    // The pattern only proves the shape; toLongLong still reports overflow through ok. So "+10000"
    // gives 10000, while "9223372036854775808" matches the pattern and still gives nullopt. Blanks
    // around the digits do not match, so callers trim first.
    if (decimal.match(text).hasMatch()) {
        const qint64 value = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    }
    if (const auto match = hex.match(text); match.hasMatch()) {
        // The sign is captured apart from the digits and the magnitude is read unsigned, which
        // leaves room for the one negative value whose magnitude does not fit a qint64.
        const quint64 magnitude = match.captured(2).toULongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        const bool negative = match.captured(1) == u"-"_s;
        constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
        if (!negative && magnitude > maxPositive)
            return std::nullopt;
        // The negative range reaches one further than the positive: "-0x8000000000000000" is
        // accepted, the same text without the minus is not.
        if (negative && magnitude > maxPositive + 1)
            return std::nullopt;
        // The subtraction is done unsigned, where wrapping is defined, and then converted: "-0x10"
        // has magnitude 16 and gives -16.
        return negative ? qint64(0 - magnitude) : qint64(magnitude);
    }
    return std::nullopt;
}

QStringList taglinesOf(const QString &text)
{
    QStringList lines;
    // "\r\n" stands first so that it is taken as one break. Blank lines are dropped, so "Plan
    // it.\n\n Post it. " gives "Plan it." and "Post it.".
    for (const auto &line : text.split(QRegularExpression(u"\r\n|\n|\r"_s))) {
        const auto trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

bool formValid(const QString &templateId, const MotionGraphicsFields &f, const QString &brandColor)
{
    if (brandColor.trimmed().isEmpty())
        return false;
    // Texts of blanks only count as missing, which matches the trimming in buildProps.
    const auto filled = [](const QString &text) { return !text.trimmed().isEmpty(); };
    if (templateId == u"title-card"_s)
        return filled(f.headline);
    if (templateId == u"lower-third"_s)
        return filled(f.name) && filled(f.title);
    if (templateId == u"stat-callout"_s)
        return filled(f.label) && readWholeNumber(f.value.trimmed()).has_value();
    if (templateId == u"intro-bumper"_s)
        return filled(f.tagline);
    if (templateId == u"outro-cta"_s)
        return filled(f.ctaText) && filled(f.handle);
    if (templateId == u"brand-showcase-loop"_s)
        return filled(f.taglines);
    // An id outside the catalogue is never valid, so it cannot be submitted through the form.
    return false;
}

QJsonObject buildProps(const QString &templateId, const MotionGraphicsFields &f, const QString &brandColor,
                       const QString &logoUrl, double durationSeconds)
{
    // The duration is sent as a whole number, rounded with halves away from zero: 4.5 becomes 5.
    QJsonObject props{{u"brandColor"_s, brandColor.trimmed()},
                      {u"logoUrl"_s, logoUrl.trimmed()},
                      {u"durationInSeconds"_s, qint64(std::llround(durationSeconds))}};
    if (templateId == u"title-card"_s) {
        props.insert(u"headline"_s, f.headline.trimmed());
        // The only optional text: when blank its key is left out, not sent as an empty string.
        if (!f.subtext.trimmed().isEmpty())
            props.insert(u"subtext"_s, f.subtext.trimmed());
    } else if (templateId == u"lower-third"_s) {
        props.insert(u"name"_s, f.name.trimmed());
        props.insert(u"title"_s, f.title.trimmed());
    } else if (templateId == u"stat-callout"_s) {
        // An unreadable number would be sent as 0; formValid turns such a form down, so call it
        // first.
        props.insert(u"value"_s, readWholeNumber(f.value.trimmed()).value_or(0));
        props.insert(u"label"_s, f.label.trimmed());
    } else if (templateId == u"intro-bumper"_s) {
        props.insert(u"tagline"_s, f.tagline.trimmed());
    } else if (templateId == u"outro-cta"_s) {
        props.insert(u"ctaText"_s, f.ctaText.trimmed());
        props.insert(u"handle"_s, f.handle.trimmed());
    } else if (templateId == u"brand-showcase-loop"_s) {
        props.insert(u"taglines"_s, QJsonArray::fromStringList(taglinesOf(f.taglines)));
    }
    return props;
}

} // namespace motion_graphics

void MotionGraphicsApiService::_check(const backend_request::Answer &answer, const QString &operation)
{
    if (answer.status >= 200 && answer.status <= 299)
        return;
    // The status code is the fallback message. It is replaced only when the body is a JSON object
    // with a text "detail"; a body that is no JSON leaves the code, such as "502".
    QString message = QString::number(answer.status);
    const auto document = QJsonDocument::fromJson(answer.body);
    if (document.isObject() && document.object().value(u"detail"_s).isString())
        message = document.object().value(u"detail"_s).toString();
    qCDebug(lcJobs).noquote() << u"%1: HTTP %2: %3"_s.arg(operation).arg(answer.status).arg(message);
    throw AppError(message);
}

QCoro::Task<MotionGraphicsJob> MotionGraphicsApiService::startRender(QString templateId, QString workspaceId,
                                                                     QJsonObject props)
{
    const QJsonObject body{{u"template_id"_s, templateId}, {u"workspace_id"_s, workspaceId}, {u"props"_s, props}};
    const backend_request::Request request{.method = "POST",
                                           .path = u"/motion-graphics/render"_s,
                                           .body = body,
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = kStartTimeout};
    const auto answer = co_await backend_request::send(request);
    _check(answer, u"startRender"_s);
    co_return MotionGraphicsJob::fromJson(answer.object());
}

QCoro::Task<MotionGraphicsJob> MotionGraphicsApiService::pollStatus(QString jobId)
{
    // The id is encoded as one path segment, so no id can reach another route.
    const backend_request::Request request{.path = backend_request::path(u"/motion-graphics/status/%1"_s, jobId),
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = kStatusTimeout};
    const auto answer = co_await backend_request::send(request);
    _check(answer, u"pollStatus"_s);
    co_return MotionGraphicsJob::fromJson(answer.object());
}
