/*
 * Registers the routes behind three tools: a trend report, a sponsor pitch deck and a contract
 * check. The first two register a job kind, start a job on POST and answer with its id and status.
 * Their finish step packs what the public page needs into the outcome's meta, and a later GET
 * renders the page from the saved values, so the keys written and the keys read must stay the
 * same. The contract check starts no job: it reads the uploaded PDF on a worker and answers the
 * same request with the audit.
 */
#include "routes/growth_families.h"

#include "clock.h"
#include "generate/contract_audit.h"
#include "generate/pitch_deck.h"
#include "generate/post_text.h"
#include "generate/trend_research.h"
#include "http/http_error.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "jobs/job_engine.h"
#include "rag/pdf_reader.h"
#include "routes/creative_families.h"
#include "routes/integration_families.h"
#include "routes/multipart_form.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/published_results.h"
#include "store/system_settings_store.h"

#include <QJsonDocument>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using creative_input::readableWorkspace;
using creative_input::workspaceRecord;
using creative_input::text;

const QString trendFeature = u"trend_hacker"_s;
const QString deckFeature = u"pitch_deck"_s;
constexpr int maxNicheLength = 200;
constexpr int maxBrandLength = 120;
constexpr int maxNotesLength = 5000;
constexpr int postsPerPlatform = 6;
// Applies to the PDF part alone and comes to 20,971,520 bytes; the route's limit for the whole
// body is one megabyte higher.
constexpr qint64 maxContractBytes = 20 * 1024 * 1024;
constexpr int maxContractPages = 25;

// The stages are listed in the order of the work, each with a key, a label to show and a duration;
// the four durations add up to 1.7 seconds.
QList<jobs::Stage> trendStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued in the trend pipeline"_s, milliseconds{300}},
            {u"scraping"_s, u"Scraping TikTok & YouTube Shorts for viral outliers"_s, milliseconds{500}},
            {u"analyzing"_s, u"Analyzing hook retention markers"_s, milliseconds{500}},
            {u"synthesizing"_s, u"Synthesizing scripts"_s, milliseconds{400}}};
}

// Same shape as trendStages(), with three stages whose durations add up to 1.3 seconds.
QList<jobs::Stage> deckStages()
{
    using std::chrono::milliseconds;
    return {{u"queued"_s, u"Queued"_s, milliseconds{300}},
            {u"compiling"_s, u"Compiling creator analytics and the rate card"_s, milliseconds{600}},
            {u"layout"_s, u"Laying out the deck page"_s, milliseconds{400}}};
}

Response missingPage(const QString &title, const QString &line)
{
    // The line is escaped here and set in a paragraph, while the title goes to the page builder as
    // it is. The status is 404, so a dead link is not mistaken for a report.
    return Response::html(integration::page(title, u"<p>"_s + line.toHtmlEscaped() + u"</p>"_s), 404);
}

// Operators switch the deck engine into private alpha in the settings table, else the environment.
bool deckInPrivateAlpha(Database &database)
{
    // A value in the settings table wins over the environment even when it says "false"; the
    // variable counts only when the table has no value at all. Trimming and lower-casing come
    // last, so they apply to both sources.
    const QString value = SystemSettingsStore(database)
                              .value(u"pitch_deck_private_alpha"_s)
                              .value_or(qEnvironmentVariable("VANTREL_PITCH_DECK_PRIVATE_ALPHA"))
                              .trimmed()
                              .toLower();
    // Anything but these three words leaves the alpha off: " Yes " switches it on, while "on" or
    // an empty value does not.
    return value == u"true"_s || value == u"1"_s || value == u"yes"_s;
}

// Six hexadecimal digits from the system's random source, which make a deck's slug hard to guess
// and keep two decks for one brand apart.
QString freshSuffix()
{
    // The mask keeps the low 24 bits, and the padding restores leading zeros: 0x1200002a becomes
    // 0x2a, then "2a", then "00002a".
    return QString::number(QRandomGenerator::system()->generate() & 0xffffff, 16).rightJustified(6, u'0');
}

void registerTrendRoutes(Router &router, ServerContext &context)
{
    // The kind is registered under the same feature name that jobs.start() is given below; the two
    // have to match for a scan to find its stages and finish step.
    jobs::JobEngine::registerKind(trendFeature, jobs::Kind{
        .stages = trendStages(),
        .finish = [](ServerContext &server, const QJsonObject &job, const QJsonValue &) {
            // The niche comes from the input object that the analyze route handed to the job,
            // already simplified there.
            const QString niche = job.value(u"input"_s).toObject().value(u"niche"_s).toString();
            // TikTok posts come first and YouTube posts are appended to the same array. Six are
            // asked of each, so a full scan works on twelve.
            QJsonArray posts = integration::sampleFeed(u"tiktok"_s, niche, postsPerPlatform, server.clock.now());
            for (const QJsonValue &post : integration::sampleFeed(u"youtube"_s, niche, postsPerPlatform, server.clock.now()))
                posts.append(post);
            const QJsonObject synthesis = trend_research::synthesis(niche, posts);
            // The result is only the summary; the whole synthesis and its posts travel in meta
            // under the keys that the report route reads back.
            return jobs::Outcome{
                .result = synthesis.value(u"viral_pattern_summary"_s),
                .resultUrl = server.baseUrl + u"/trend-hacker/reports/"_s + job.value(u"id"_s).toString(),
                .meta = QJsonObject{{u"niche"_s, niche}, {u"synthesis"_s, synthesis}, {u"sources"_s, posts}}};
        },
        // The report is a page its link opens later.
        .keepsContent = true});

    const BodyFields analyzeBody{field::name(u"workspace_id"_s), field::text(u"niche"_s, maxNicheLength).required()};
    router.post(u"/trend-hacker/analyze"_s, analyzeBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // Runs of white space collapse to single spaces, so the feeds, the job's title and the
        // report all get the same tidy niche.
        const QString niche = text(body, u"niche"_s, maxNicheLength, true).simplified();
        const QString workspaceId = body.value(u"workspace_id"_s).toString();
        // An absent id and the word "default" both mean that no shared workspace is named; the job
        // is then started with an empty workspace id.
        const bool shared = !workspaceId.isEmpty() && workspaceId != u"default"_s;
        // A niche may have 200 characters, but the job's title shows only the first 80; the input
        // keeps it whole.
        const auto job = context.jobs.start(request.user().uid, shared ? workspaceId : QString(), trendFeature,
                                            u"Trend scan: "_s + niche.left(80), QJsonObject{{u"niche"_s, niche}});
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // Public by its unguessable job id, so the browser opens it without the studio's token.
    router.get(u"/trend-hacker/reports/{job_id}"_s, [&context](RequestContext &request) {
        // Unknown and unfinished jobs both come out as the same 404 page, so the link tells
        // nothing about which it was.
        const auto saved = published_results::trendReport(context.database, request.param(u"job_id"_s));
        if (!saved)
            return missingPage(u"Trend report"_s, u"No finished trend report has this link."_s);
        return Response::html(trend_research::reportPage(saved->value(u"niche"_s).toString(),
                                                         saved->value(u"synthesis"_s).toObject(),
                                                         saved->value(u"sources"_s).toArray()));
    }, Router::Access::Public);
}

void registerPitchDeckRoutes(Router &router, ServerContext &context)
{
    // This finish step computes nothing: the generate route has already worked out the whole deck,
    // and the job only publishes it under its slug.
    jobs::JobEngine::registerKind(deckFeature, jobs::Kind{
        .stages = deckStages(),
        .finish = [](ServerContext &server, const QJsonObject &job, const QJsonValue &) {
            // The job's input becomes the meta unchanged, so a key added to the input below is
            // also there for the page route.
            QJsonObject deck = job.value(u"input"_s).toObject();
            const QString slug = deck.value(u"slug"_s).toString();
            return jobs::Outcome{.result = slug, .resultUrl = server.baseUrl + u"/pitch/"_s + slug, .meta = deck};
        },
        // The deck is a page the sponsor opens later.
        .keepsContent = true});

    const BodyFields generateBody{field::name(u"workspace_id"_s), field::text(u"brand_name"_s, maxBrandLength).required(),
                                  field::text(u"proposal_notes"_s, maxNotesLength)};
    router.post(u"/pitch-deck/generate"_s, generateBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const QString brand = text(body, u"brand_name"_s, maxBrandLength, true).simplified();
        const QString notes = text(body, u"proposal_notes"_s, maxNotesLength);
        const QString workspaceId = body.value(u"workspace_id"_s).toString();
        const QJsonObject workspace = workspaceRecord(context, request, workspaceId);
        // Checked before a slug is made or a job is started. The answer is an ordinary success
        // with "available" false and no job id, so a client has to look at the status before it
        // follows a job.
        if (deckInPrivateAlpha(context.database))
            return Response::json(QJsonObject{
                {u"status"_s, u"private_alpha"_s},
                {u"available"_s, false},
                {u"message"_s, u"The interactive pitch deck engine is in private alpha and not open to this account yet. "
                                "Copy the proposal draft below and send it to the sponsor directly."_s}});
        // An empty record stands for no shared workspace; the deck then goes without post counts
        // and the job without a workspace id.
        const bool shared = !workspace.isEmpty();
        const auto creator = post_text::Brand::fromWorkspace(workspace);
        // The readable part comes from the brand and the random part follows a hyphen: a brand
        // part "acme" could give "acme-00002a".
        const QString slug = pitch_deck::slugOf(brand) + u'-' + freshSuffix();
        // A snapshot taken at the time of the request. Rates, creator details and post counts are
        // fixed here, so later changes in the workspace do not alter a deck already sent to a
        // sponsor.
        const QJsonObject input{
            {u"slug"_s, slug},
            {u"brand"_s, brand},
            {u"brief"_s, pitch_deck::briefOf(notes)},
            {u"rates"_s, pitch_deck::rateCard(pitch_deck::chosenDeliverables(notes))},
            {u"creator"_s, QJsonObject{{u"name"_s, creator.name}, {u"niche"_s, creator.niche},
                                       {u"target_audience"_s, creator.audience}}},
            {u"post_counts"_s, shared ? PostStore(context.database).countsByStatus(workspaceId) : QJsonObject()},
        };
        const auto job = context.jobs.start(request.user().uid, shared ? workspaceId : QString(), deckFeature,
                                            u"Pitch deck: "_s + brand.left(80), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // A deck is a page for the sponsor: public under its slug, which ends in a random part.
    router.get(u"/pitch/{slug}"_s, [&context](RequestContext &request) {
        // Looked up by slug, not by job id as the trend report is, since the slug is what the
        // deck's link carries.
        const auto saved = published_results::pitchDeck(context.database, request.param(u"slug"_s));
        if (!saved)
            return missingPage(u"Pitch deck"_s, u"No published pitch deck has this link."_s);
        // Rebuilds the deck from the keys of the generate route's input; the saved "creator"
        // object fills the field called workspace.
        const pitch_deck::Deck deck{.brand = saved->value(u"brand"_s).toString(),
                                    .brief = saved->value(u"brief"_s).toString(),
                                    .rates = saved->value(u"rates"_s).toArray(),
                                    .workspace = saved->value(u"creator"_s).toObject(),
                                    .postCounts = saved->value(u"post_counts"_s).toObject()};
        return Response::html(pitch_deck::page(deck));
    }, Router::Access::Public);
}

void registerContractRoutes(Router &router, ServerContext &context)
{
    // The form may carry a little more than the file itself.
    const auto contractBody = BodyFields::raw(maxContractBytes + 1024 * 1024);
    // The workspace id sits in a multipart form, so this route is registered without
    // withWorkspaceRight() and calls readableWorkspace() itself once the form is parsed.
    router.post(u"/contract-scanner/analyze"_s, contractBody, [&context](RequestContext &request) {
        QString workspaceId;
        std::optional<FormPart> pdf;
        // The loop takes parts by non-const reference so that the PDF's bytes can be moved out
        // instead of copied.
        for (FormPart &part : multipartParts(request)) {
            // A part with a file name is not taken as the workspace id, and one without is not
            // taken as the PDF. With repeated parts the last workspace id counts, but the first
            // PDF.
            if (part.name == u"workspace_id"_s && !part.fileName)
                workspaceId = QString::fromUtf8(part.data).trimmed();
            else if (part.name == u"pdf_file"_s && part.fileName && !pdf)
                pdf = std::move(part);
        }
        if (!pdf)
            throw HttpError::unprocessable(u"Attach the contract as a PDF file."_s);
        // The body limit alone would let a file of nearly 21 MB through, so the part is measured
        // again by itself.
        if (pdf->data.size() > maxContractBytes)
            throw HttpError(413, u"The contract is larger than 20 MB."_s);
        // The returned value is not used. The call stands before the hand-over, so a request it
        // refuses costs no PDF reading.
        readableWorkspace(context, request, workspaceId);
        // A crafted page keeps poppler busy for seconds: read apart, and nobody else waits.
        return answerOffThread(request, context.workers, [data = std::move(pdf->data)] {
            // Runs on a worker. The bytes were moved into the lambda, so it owns them and needs
            // nothing from the form any more.
            rag::PdfLimits limits;
            limits.maxPages = maxContractPages;
            rag::PdfRead read;
            // Hitting a limit, such as the 25 pages, arrives as an exception, while other trouble
            // comes back in read.problem; both end as a 422 with a text the user can act on.
            try {
                read = rag::readPdfApart(data, limits);
            } catch (const rag::PdfLimitError &error) {
                throw HttpError::unprocessable(QString::fromUtf8(error.what()));
            }
            // Only "none" leads on to the audit; the other cases throw, so the audit is not run on
            // a file without usable text.
            switch (read.problem) {
            case rag::PdfProblem::none:
                break;
            case rag::PdfProblem::notPdf:
                throw HttpError::unprocessable(u"The file could not be read as a PDF."_s);
            case rag::PdfProblem::encrypted:
                throw HttpError::unprocessable(u"The PDF is password-protected; remove the protection and scan it again."_s);
            case rag::PdfProblem::noText:
                throw HttpError::unprocessable(u"The PDF has no text to read: it may be a scanned image."_s);
            }
            return contract_audit::audit(read.text);
        }, [](const QJsonObject &audit) { return Response::json(audit); });
    });
}

} // namespace

void registerBusinessToolRoutes(Router &router, ServerContext &context)
{
    registerTrendRoutes(router, context);
    registerPitchDeckRoutes(router, context);
    registerContractRoutes(router, context);
}

} // namespace backend
