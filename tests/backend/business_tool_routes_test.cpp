/*
 * Tests three tools for creators: the contract audit, the trend scan and the pitch deck. The first
 * tests call the audit and pitch deck functions directly on texts; the fixture's tests then go
 * through the HTTP routes. Trend scan and pitch deck answer at once with a job id, after which the
 * test moves the server's clock forward and polls until the job has ended, then opens the public
 * page the job links to. The contract scan has no job and gives its result in the answer itself.
 */
#include "http_client.h"
#include "office_files.h"

#include "clock.h"
#include "generate/contract_audit.h"
#include "generate/pitch_deck.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/system_settings_store.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// One contract text and what the audit must say about it. The two lists run in parallel, entry by
// entry, and both are empty for a text that must raise no flag.
struct FlagCase {
    const char *name;
    QString text;
    QStringList kinds;       // the flagged kinds, in order
    QStringList severities;  // theirs
};

// Each flagged text forms a single clause, which is why the loop can expect the whole text back as
// the quote.
TEST(ContractAudit, FlagsTheRiskyClauseKindsFromTheTextItself)
{
    // Near misses stand beside the hits. Lasting use of the videos alone is medium, but with
    // likeness, voice and AI training it is high; net 90 is high, net 60 medium and 30 days raises
    // nothing. Twelve months without any other brand in a category is flagged, two weeks without
    // one named rival is not.
    const FlagCase cases[] = {
        {"perpetual likeness for AI",
         u"1. Creator grants Brand an irrevocable, perpetual license to use Creator's name, likeness and voice, including to "
         "train artificial intelligence models and create synthetic derivative works."_s,
         {u"Perpetual Likeness & AI Rights"_s}, {u"high"_s}},
        {"perpetual content licence only",
         u"The Brand may use the delivered videos in perpetuity on its own channels."_s,
         {u"Perpetual Likeness & AI Rights"_s}, {u"medium"_s}},
        {"broad long exclusivity",
         u"Creator shall not promote any other brand in the beverage category for twelve (12) months after the campaign."_s,
         {u"Unreasonable Exclusivity Lockouts"_s}, {u"high"_s}},
        {"short narrow exclusivity is fine",
         u"Creator agrees to exclusivity with respect to Rival Cola only for 2 weeks around the launch."_s, {}, {}},
        {"net 90", u"Brand shall pay the fee Net-90 after receipt of a valid invoice."_s,
         {u"Payment Gates (Net-60/90)"_s}, {u"high"_s}},
        {"net 60", u"Payment is due net 60 from the invoice date."_s, {u"Payment Gates (Net-60/90)"_s}, {u"medium"_s}},
        {"approval gate", u"The fee is paid upon approval of the content at the Brand's sole discretion."_s,
         {u"Payment Gates (Net-60/90)"_s}, {u"medium"_s}},
        {"net 30 is fine", u"Brand will pay each invoice within 30 days."_s, {}, {}},
        {"one-sided indemnity",
         u"Creator shall indemnify and hold Brand harmless from any and all third-party claims arising from the campaign."_s,
         {u"Unilateral Indemnification"_s}, {u"high"_s}},
        {"mutual indemnity is fine", u"Each party shall indemnify the other against claims caused by its own breach."_s, {}, {}},
        // A clause that denies the risk names it without imposing it.
        {"exclusivity none",
         u"3. Exclusivity. None. Creator remains free to work with other brands."_s, {}, {}},
        {"exclusivity colon none", u"Exclusivity: none."_s, {}, {}},
        {"no exclusivity", u"There is no exclusivity of any kind in any category."_s, {}, {}},
        {"non-exclusive licence", u"Brand receives a non-exclusive licence to repost the videos worldwide."_s, {}, {}},
        {"exclusivity does not apply", u"Exclusivity shall not apply to this campaign in any category."_s, {}, {}},
        {"not bound by exclusivity",
         u"Creator shall not be bound by any exclusivity and may work with any other brand."_s, {}, {}},
        {"not in perpetuity", u"Brand may repost Creator's likeness for 12 months, never in perpetuity."_s, {}, {}},
        {"not subject to approval", u"The fee is paid within 15 days and is not subject to approval."_s, {}, {}},
        {"no indemnity by the creator", u"Creator shall not indemnify Brand for any third-party claims."_s, {}, {}},
        // A denial in another phrase of the clause leaves the risk standing.
        {"denial in another phrase",
         u"Without a written notice, Creator shall not promote any other brand in the category for 12 months."_s,
         {u"Unreasonable Exclusivity Lockouts"_s}, {u"high"_s}},
        {"denied once, imposed later",
         u"No exclusivity applies during the campaign; afterwards Creator grants exclusivity in the beverage category for 12 months."_s,
         {u"Unreasonable Exclusivity Lockouts"_s}, {u"high"_s}},
    };
    for (const auto &c : cases) {
        const QJsonObject answer = backend::contract_audit::audit(c.text);
        QStringList kinds, severities;
        // Kinds and severities are collected in the order of the answer, so the order of the flags
        // is tested along with their content.
        for (const QJsonValue &flag : answer.value(u"red_flags"_s).toArray()) {
            kinds << flag[u"clause"_s].toString();
            severities << flag[u"severity"_s].toString();
            // The description opens with a curly quotation mark and the start of the clause; 40
            // characters are enough to tell that it cites this text.
            EXPECT_TRUE(flag[u"description"_s].toString().startsWith(u"“"_s + c.text.left(40))) << c.name;
            // simplified() trims the text and turns each run of whitespace into one space, the
            // form in which the quote is expected.
            EXPECT_EQ(flag[u"quote"_s].toString(), c.text.simplified()) << c.name;
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
        EXPECT_EQ(severities, c.severities) << c.name;
        // The overall status follows from the severities: no flag gives clean, at least one high
        // gives high_risk, and anything else review_recommended. The net 60 text, with its single
        // medium flag, takes the last branch.
        EXPECT_EQ(answer.value(u"status"_s).toString(),
                  c.kinds.isEmpty() ? u"clean"_s : c.severities.contains(u"high"_s) ? u"high_risk"_s : u"review_recommended"_s)
            << c.name;
    }
}

TEST(ContractAudit, SplitsNumberedSectionsAndCountersEachKindOnce)
{
    // The Net-90 and Net-60 sections are two clauses of the same kind, which separates counting
    // flags from counting advice.
    const QString text = u"SPONSORSHIP AGREEMENT\n1. Term. This agreement runs for the campaign.\n"
                         "2. Payment. Brand pays Net-90.\n3. Bonus. A second payment follows Net-60.\n\n"
                         "4. Governing law is the law of Ontario."_s;
    const QStringList clauses = backend::contract_audit::clausesOf(text);
    // The heading counts as a clause of its own, so four numbered sections make five.
    EXPECT_EQ(clauses.size(), 5) << clauses.join(u" | "_s).toStdString();
    const QJsonObject answer = backend::contract_audit::audit(text);
    // Each risky clause gets its own flag, while the advice below names their common kind once.
    EXPECT_EQ(answer.value(u"red_flags"_s).toArray().size(), 2);
    const QString advice = answer.value(u"negotiation_suggestions"_s).toString();
    EXPECT_EQ(advice.count(u"Payment Gates"_s), 1) << advice.toStdString();
    // The advice has its own numbering: the first kind is number 1, although the clause that
    // raised it is section 2.
    EXPECT_TRUE(advice.contains(u"1. Payment Gates (Net-60/90): Ask for Net-30"_s)) << advice.toStdString();

    const QJsonObject clean = backend::contract_audit::audit(u"1. Brand pays within 15 days.\n2. Either party may end it."_s);
    EXPECT_EQ(clean.value(u"status"_s).toString(), u"clean"_s);
    EXPECT_TRUE(clean.value(u"red_flags"_s).toArray().isEmpty());
    // A contract without flags still gets a sentence here, so the field is not empty.
    EXPECT_TRUE(clean.value(u"negotiation_suggestions"_s).toString().startsWith(u"No risky clauses found."_s));
}

TEST(PitchDeckFigures, DeliverablesSlugsAndRates)
{
    using namespace backend::pitch_deck;
    // The choice is a first line with a fixed prefix, names split by commas and a closing full
    // stop. A name that is not on offer is dropped, and the lines after it form the brief.
    const QString notes = u"Selected Deliverables: Podcast Mid-Roll, Unknown Thing, TikTok Series.\nhello\nworld"_s;
    EXPECT_EQ(chosenDeliverables(notes), (QStringList{u"Podcast Mid-Roll"_s, u"TikTok Series"_s}));
    EXPECT_EQ(briefOf(notes), u"hello\nworld"_s);
    // Without the prefix the whole text is the brief, trimmed at both ends.
    EXPECT_EQ(briefOf(u"  only a brief "_s), u"only a brief"_s);
    EXPECT_TRUE(chosenDeliverables(u"no prefix"_s).isEmpty());
    EXPECT_EQ(rateCard({u"TikTok Series"_s}).size(), 1);
    EXPECT_EQ(rateCard({}).size(), deliverables().size()) << "no choice prices every deliverable";
    // Accents are folded to plain letters, and the space, ampersand and space in "Café & Co."
    // become one dash. Dots and slashes vanish from the path-like name, and a name with nothing
    // usable left falls back to "brand".
    const struct {
        QString brand, slug;
    } slugs[] = {{u"Acme Studio"_s, u"acme-studio"_s}, {u"  Café & Co. "_s, u"cafe-co"_s},
                 {u"../../etc"_s, u"etc"_s}, {u"???"_s, u"brand"_s}};
    for (const auto &s : slugs)
        EXPECT_EQ(slugOf(s.brand), s.slug) << s.brand.toStdString();
}

// Gives each test its own backend, a workspace with a name and a niche, and a stranger who is
// signed in but does not belong to it.
class BusinessToolRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A tick of 5 ms keeps the real waiting in finished() short, since the jobs' own time is
        // moved by hand.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        owner = backend.createUser();
        stranger = backend.createUser();
        // The name is looked for again on the pitch deck page, as the creator's workspace.
        const QJsonObject fields{{u"name"_s, u"Harbor Bakery"_s}, {u"niche"_s, u"home baking"_s}};
        workspace = call(u"/workspaces/create"_s, owner, fields).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
    }
    void TearDown() override
    {
        backend.server().clock().reset();
        // Environment variables belong to the whole process, so one left set would reach the tests
        // that run afterwards.
        qunsetenv("VANTREL_PITCH_DECK_PRIVATE_ALPHA");
    }

    // Always posts JSON, even for an empty body. Reads go through http.get instead, with or
    // without a token.
    Answer call(const QString &path, const User &who, const QJsonObject &body)
    {
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        return http.send("POST", backend.baseUrl() + path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }
    // Lets the job's stages pass and answers its finished record.
    QJsonObject finished(const QString &jobId)
    {
        // Jumps the server's clock by 30 seconds, so the stages pass without that much real
        // waiting. Each call adds another 30 seconds.
        backend.server().clock().advance(std::chrono::seconds(30));
        QJsonObject job;
        // Every round fetches the record again, so job holds the latest one when the wait ends,
        // and the failure message can show where it got stuck. The wait stops at whatever
        // isEnded() accepts, so a test that needs success has to check for completed itself.
        const bool ended = testing_support::waitUntil([&] {
            job = http.get(backend.baseUrl() + u"/jobs/"_s + jobId, owner.idToken).object();
            return backend::jobs::JobEngine::isEnded(job.value(u"status"_s).toString());
        });
        EXPECT_TRUE(ended) << QJsonDocument(job).toJson().toStdString();
        return job;
    }
    // Sends the workspace id and the file as two parts of one form. The file part is always
    // declared as a PDF, even when the bytes are something else, so the server has to find that
    // out from the content.
    Answer scanContract(const QByteArray &pdf, const User &who, const QString &name = u"deal.pdf"_s)
    {
        const QByteArray boundary = "----contract";
        const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"workspace_id\"\r\n\r\n"
                                + workspace.toUtf8() + "\r\n--" + boundary
                                + "\r\nContent-Disposition: form-data; name=\"pdf_file\"; filename=\"" + name.toUtf8()
                                + "\"\r\nContent-Type: application/pdf\r\n\r\n" + pdf + "\r\n--" + boundary + "--\r\n";
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=" + boundary))};
        return http.send("POST", backend.baseUrl() + u"/contract-scanner/analyze"_s, body, headers);
    }

    // Built before the client and destroyed after it, so the client never outlives the server it
    // talks to.
    testing_support::InProcessBackend backend;
    Http http;
    User owner, stranger;
    QString workspace;
};

TEST_F(BusinessToolRoutes, TrendScanEndsWithASynthesisOfTheNicheAndAPublicReport)
{
    // The tags in the niche show where text is escaped: the job's JSON must keep them as typed,
    // the HTML report must not.
    const QString niche = u"Sourdough <b>baking</b>"_s;
    const Answer started = call(u"/trend-hacker/analyze"_s, owner, {{u"workspace_id"_s, workspace}, {u"niche"_s, niche}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const QString jobId = started.object().value(u"job_id"_s).toString();
    ASSERT_FALSE(jobId.isEmpty());

    const QJsonObject job = finished(jobId);
    EXPECT_EQ(job.value(u"status"_s).toString(), u"completed"_s);
    const QJsonObject synthesis = job[u"meta"_s][u"synthesis"_s].toObject();
    EXPECT_TRUE(synthesis.value(u"viral_pattern_summary"_s).toString().contains(u"\"%1\""_s.arg(niche)));
    EXPECT_EQ(synthesis.value(u"key_retention_triggers"_s).toArray().size() >= 3, true);
    EXPECT_TRUE(synthesis.value(u"sample"_s).toBool()) << "figures of the sample feed are marked as samples";
    const QJsonArray scripts = synthesis.value(u"scripts"_s).toArray();
    // An ASSERT, because with no scripts the loop below would check nothing and still pass.
    ASSERT_EQ(scripts.size(), 3);
    for (const QJsonValue &script : scripts) {
        EXPECT_TRUE(script[u"hook"_s].toString().contains(niche)) << script[u"hook"_s].toString().toStdString();
        EXPECT_TRUE(script[u"estimated_retention_score"_s].isDouble());
    }
    // The second call moves the clock on by another 30 seconds, so an equal synthesis shows that
    // the result does not change with time.
    EXPECT_EQ(finished(jobId)[u"meta"_s][u"synthesis"_s].toObject(), synthesis) << "the same record on every read";

    const QString link = job.value(u"result_url"_s).toString();
    ASSERT_EQ(link, backend.baseUrl() + u"/trend-hacker/reports/"_s + jobId);
    const Answer report = http.get(link);
    ASSERT_EQ(report.status, 200) << "opened by the browser, without a token";
    EXPECT_TRUE(report.header("Content-Type").startsWith("text/html"));
    EXPECT_TRUE(report.body.contains("Sourdough &lt;b&gt;baking&lt;/b&gt;"));
    // The check above finds an escaped copy; this one makes sure that no raw copy stands elsewhere
    // on the page.
    EXPECT_FALSE(report.body.contains("<b>baking"));
    EXPECT_EQ(http.get(backend.baseUrl() + u"/trend-hacker/reports/not-a-job"_s).status, 404);

    // A niche of spaces alone counts as missing.
    EXPECT_EQ(call(u"/trend-hacker/analyze"_s, owner, {{u"workspace_id"_s, workspace}, {u"niche"_s, u"  "_s}}).status, 422);
    const Answer foreign = call(u"/trend-hacker/analyze"_s, stranger, {{u"workspace_id"_s, workspace}, {u"niche"_s, niche}});
    // Either answer will do: the test asks only that a stranger is kept out, not whether they
    // learn that the workspace exists.
    EXPECT_TRUE(foreign.status == 403 || foreign.status == 404) << foreign.status;
}

TEST_F(BusinessToolRoutes, PitchDeckJobPublishesAnEscapedPageUnderTheBrandsSlug)
{
    // The first line of the notes chooses two deliverables and the second is the brief. Both the
    // brand name and the brief carry markup, so each must arrive escaped on the page.
    const QJsonObject body{{u"workspace_id"_s, workspace},
                           {u"brand_name"_s, u"Acme <Studio>"_s},
                           {u"proposal_notes"_s, u"Selected Deliverables: TikTok Series, Podcast Mid-Roll.\n"
                                                  "60-second walkthrough <script>alert(1)</script>"_s}};
    const Answer started = call(u"/pitch-deck/generate"_s, owner, body);
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const QJsonObject job = finished(started.object().value(u"job_id"_s).toString());
    const QString link = job.value(u"result_url"_s).toString();
    // The angle brackets are gone from the slug, and the trailing dash leads to a part that
    // differs from deck to deck. The test therefore follows the link from the job and does not
    // build it.
    ASSERT_TRUE(link.startsWith(backend.baseUrl() + u"/pitch/acme-studio-"_s)) << link.toStdString();

    const Answer page = http.get(link);
    ASSERT_EQ(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    EXPECT_TRUE(html.contains(u"Acme &lt;Studio&gt;"_s));
    EXPECT_TRUE(html.contains(u"&lt;script&gt;alert(1)&lt;/script&gt;"_s));
    EXPECT_FALSE(html.contains(u"<script>alert"_s));
    EXPECT_TRUE(html.contains(u"TikTok Series"_s) && html.contains(u"Podcast Mid-Roll"_s));
    EXPECT_FALSE(html.contains(u"YouTube Dedicated"_s)) << "only the chosen deliverables are priced";
    EXPECT_TRUE(html.contains(u"$2,300"_s)) << "the bundle total";
    EXPECT_TRUE(html.contains(u"Harbor Bakery"_s)) << "the creator's workspace";
    EXPECT_EQ(http.get(backend.baseUrl() + u"/pitch/acme-studio"_s).status, 404) << "the slug's random part is needed";

    // The setting is written to the store while the server runs, and the very next request must
    // obey it. This comes last because the same body then no longer starts a job.
    backend::SystemSettingsStore(backend.server().context().database).set(u"pitch_deck_private_alpha"_s, u"true"_s);
    const QJsonObject alpha = call(u"/pitch-deck/generate"_s, owner, body).object();
    EXPECT_EQ(alpha.value(u"status"_s).toString(), u"private_alpha"_s);
    // Compared as a JSON value, not with toBool(), because a missing field would also read as
    // false there.
    EXPECT_EQ(alpha.value(u"available"_s), QJsonValue(false));
    EXPECT_FALSE(alpha.contains(u"job_id"_s));
    EXPECT_FALSE(alpha.value(u"message"_s).toString().isEmpty());
}

TEST_F(BusinessToolRoutes, ContractScanQuotesEachRiskyClauseOfThePdf)
{
    // Both risky clauses are on the first page and none on the second, so the second page can
    // serve alone as the clean contract further down.
    const QStringList pages{
        u"SPONSORSHIP AGREEMENT\n\n1. Creator grants Brand a perpetual license to Creator's likeness and voice for AI training.\n\n"
        "2. Brand pays the fee Net-90 after invoice."_s,
        u"3. Either party may end this agreement with 14 days notice.\n\n4. This agreement follows the law of Ontario."_s};
    const Answer answer = scanContract(backend_tests::pdfOf(pages), owner);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonArray flags = answer.object().value(u"red_flags"_s).toArray();
    // An ASSERT, since the lines below read the flags by index.
    ASSERT_EQ(flags.size(), 2) << answer.body.toStdString();
    EXPECT_EQ(flags[0][u"clause"_s].toString(), u"Perpetual Likeness & AI Rights"_s);
    EXPECT_TRUE(flags[0][u"quote"_s].toString().contains(u"perpetual license"_s));
    EXPECT_TRUE(flags[1][u"quote"_s].toString().contains(u"Net-90"_s));
    EXPECT_EQ(answer.object().value(u"status"_s).toString(), u"high_risk"_s);

    const Answer clean = scanContract(backend_tests::pdfOf({pages.at(1)}), owner);
    ASSERT_EQ(clean.status, 200);
    EXPECT_EQ(clean.object().value(u"status"_s).toString(), u"clean"_s);

    // One page per number from 1 to 26, each with some text, so the refusal is about the length
    // and not about a PDF without text.
    QStringList many;
    for (int i = 0; i < 26; ++i)
        many << u"Page %1"_s.arg(i + 1);
    const Answer tooLong = scanContract(backend_tests::pdfOf(many), owner);
    EXPECT_EQ(tooLong.status, 422);
    EXPECT_TRUE(tooLong.detail().contains(u"26 pages"_s)) << tooLong.detail().toStdString();
    // Bytes that are no PDF and a PDF that holds no text get the same 422, since neither gives the
    // audit anything to read.
    EXPECT_EQ(scanContract("not a pdf at all", owner).status, 422);
    EXPECT_EQ(scanContract(backend_tests::pdfWithoutText(), owner).status, 422);
    // Sending the next body of about 20 MB may take a while, so the client is allowed to wait up
    // to 30 seconds for the answer.
    http.setAnswerLimit(std::chrono::seconds(30));
    // The body is ten bytes over 20 * 1024 * 1024. It is no PDF either, so 413 in place of 422
    // shows that the size is judged first.
    EXPECT_EQ(scanContract(QByteArray(20 * 1024 * 1024 + 10, 'x'), owner).status, 413) << "refused before it is read";
    // The same PDF was accepted from the owner, so only the sender can be the reason for this
    // refusal.
    const Answer foreign = scanContract(backend_tests::pdfOf(pages), stranger);
    EXPECT_TRUE(foreign.status == 403 || foreign.status == 404) << foreign.status;
}

} // namespace
