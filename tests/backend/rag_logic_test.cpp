/*
 * Exercises the chat backend's knowledge pipeline stage by stage: documents are cut into chunks
 * and ranked against a question, PDFs and web pages become plain text, and replies are composed
 * from the passages found. A fetch runs in order: checkFetchUrl judges the url, resolveFetchTarget
 * picks and checks the address, and fetchPage connects to that address. The last two answer
 * through callbacks, so tests using them run the event loop with waitUntil before reading a
 * result. setPrivateFetchAllowed changes a setting that outlasts the call, so tests that expect a
 * refusal by address range set it to false themselves.
 */
#include "generate/post_text.h"
#include "rag/chat_answer.h"
#include "rag/chat_reply.h"
#include "office_files.h"
#include "rag/knowledge_index.h"
#include "rag/pdf_text.h"
#include "rag/chunking.h"
#include "rag/url_fetch.h"

#include "http/http_error.h"
#include "http/worker_pool.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <optional>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend::rag;

// Ranking works on terms shared by question and passage, and each chunk carries the id of its
// document, which is how the winner is recognised here.
TEST(RagRanking, PicksThePassageThatIsAboutTheQuestion)
{
    QList<Chunk> chunks;
    chunks += chunkDocument(u"d1"_s, u"Shipping"_s, u"We ship bread across the country in two days. Parcels leave on Monday."_s);
    chunks += chunkDocument(u"d2"_s, u"Refunds"_s, u"Refunds are paid within 14 days of a return. Keep the receipt."_s);
    chunks += chunkDocument(u"d3"_s, u"Recipes"_s, u"Our sourdough rests for 36 hours before baking."_s);

    // The limit of 3 is a ceiling, not a quota. Of the question's words only "refunds" occurs in
    // the passages, and only in d2, so one hit comes back and the other two places stay empty.
    const auto hits = rank(chunks, u"How long do refunds take?"_s, 3);
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_EQ(hits.first().chunk.documentId, u"d2"_s);
    EXPECT_EQ(hits.size(), 1) << "only passages sharing a term are given";

    // Once the common words are dropped no term is left to search for. That must give an empty
    // result, not an error or every chunk.
    EXPECT_TRUE(rank(chunks, u"what is the"_s, 3).isEmpty()) << "common words alone match nothing";
    EXPECT_TRUE(rank({}, u"refunds"_s, 3).isEmpty());
}

// Two separate rules are held here: how terms are weighted across a set of chunks, and how a long
// text is cut.
TEST(RagRanking, RareTermsOutweighCommonOnesAndLongDocumentsAreChunked)
{
    QList<Chunk> chunks;
    // "bread" occurs in all six documents and "croissant" in one. A score that merely counted
    // matches would favour these five, which repeat "bread" four times each, over the single
    // document with the rare term.
    for (int i = 0; i < 5; ++i)
        chunks += chunkDocument(u"common%1"_s.arg(i), u"Bread"_s, u"Bread bread bread, all about bread."_s);
    chunks += chunkDocument(u"rare"_s, u"Croissant"_s, u"The croissant uses bread flour."_s);
    // All six documents match, so the limit of 2 does cut the list here, and the best hit must
    // survive the cut.
    const auto hits = rank(chunks, u"croissant bread"_s, 2);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits.first().chunk.documentId, u"rare"_s);

    QStringList sentences;
    // Each sentence has 9 words, so the text has 540. With a target of 50 words that is roughly
    // eleven chunks, well above the 5 asked for below, which leaves freedom in where the cuts
    // fall.
    for (int i = 0; i < 60; ++i)
        sentences << u"Sentence number %1 has a few words in it."_s.arg(i);
    const auto long_ = chunkDocument(u"long"_s, u"Long"_s, sentences.join(u' '), 50);
    EXPECT_GT(long_.size(), 5);
    // The bound is 60 and not 50 because a chunk may run somewhat past its target, for instance to
    // finish a sentence.
    for (const auto &chunk : long_)
        EXPECT_LE(chunk.text.split(u' ').size(), 60);
    EXPECT_TRUE(long_.last().text.contains(u"number 59"_s)) << "nothing at the end is lost";
}

// matchExpression lowercases the words, drops common ones and repeats, puts each remaining word in
// double quotes and joins them with OR. Inside quotes a word such as NOT or NEAR is matched as
// text instead of acting as an operator.
TEST(RagRanking, QuestionsBecomeQuotedWordsThatNoQuerySyntaxEscapes)
{
    struct Case {
        const char *name;
        QString question;
        QString expression;
    };
    // In the operator case "AND" vanishes as a common word while "NOT" stays as the term "not".
    // Punctuation only separates words, so col:y gives "col" and "y", and the lone star gives
    // nothing. In the last case the second "cheese" is dropped as a repeat.
    const Case cases[] = {
        {"plain words", u"How long do refunds take?"_s, u"\"long\" OR \"refunds\" OR \"take\""_s},
        {"only common words", u"what is the"_s, u""_s},
        {"query operators stay words", u"rye AND spelt NOT wheat NEAR(x) col:y *"_s,
         u"\"rye\" OR \"spelt\" OR \"not\" OR \"wheat\" OR \"near\" OR \"x\" OR \"col\" OR \"y\""_s},
        {"quotes", u"say \"cheese\" twice cheese"_s, u"\"say\" OR \"cheese\" OR \"twice\""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backend::rag::matchExpression(c.question).toStdString(), c.expression.toStdString()) << c.name;
    const auto chunks = chunkDocument(u"d"_s, u"Bread"_s, u"Rye bread AND spelt."_s);
    // The same questions go through rank as well, so an expression that the search itself rejects
    // would show up here. This includes the empty expression of the second case.
    for (const auto &c : cases)
        EXPECT_NO_THROW(rank(chunks, c.question, 3)) << c.name;
}

// readPdf returns the text together with a reason for failure, while extractPdfText returns a
// value only on success. Callers may use either, so both are held to the same outcome.
TEST(RagPdfText, ReadsEveryPageAndSaysWhyItCannot)
{
    // Parentheses delimit strings in PDF syntax, so the first page checks that escaped ones come
    // back as text. Pages are joined by one blank line, in page order.
    const auto read = readPdf(backend_tests::pdfOf({u"Hello (PDF) world"_s, u"Split words"_s}));
    EXPECT_EQ(read.problem, PdfProblem::none);
    EXPECT_EQ(read.text, u"Hello (PDF) world\n\nSplit words"_s);

    // An encrypted file is made by adding an /Encrypt entry to a plain one. The reader has to
    // notice it from the trailer alone, since the page content itself is left unencrypted.
    auto encrypted = backend_tests::pdfOf({u"Secret"_s});
    const auto trailer = encrypted.lastIndexOf("trailer");
    ASSERT_GE(trailer, 0);
    // Standard security with a user password the empty one does not open.
    const QByteArray key(64, 'A');
    // The entry goes just behind the "<<" that opens the trailer dictionary, hence the 2. Only
    // bytes after that point move, so the recorded offsets of the objects before the trailer still
    // hold. The values are hex strings: 64 digits make 32 bytes for /O and /U, and 32 digits make
    // 16 bytes for each /ID part.
    encrypted.insert(encrypted.indexOf("<<", trailer) + 2,
                     " /Encrypt << /Filter /Standard /V 1 /R 2 /P -4 /O <" + key + "> /U <" + key + "> >> /ID [<"
                         + QByteArray(32, 'B') + "> <" + QByteArray(32, 'B') + ">] ");
    struct Case {
        const char *name;
        QByteArray pdf;
        PdfProblem problem;
    };
    const Case cases[] = {
        {"not a PDF", "not a pdf", PdfProblem::notPdf},
        {"a page without text", backend_tests::pdfWithoutText(), PdfProblem::noText},
        {"encrypted", encrypted, PdfProblem::encrypted},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(readPdf(c.pdf).problem, c.problem) << c.name;
        EXPECT_FALSE(extractPdfText(c.pdf).has_value()) << c.name;
    }
    // Half a file has lost its trailer and possibly part of a page. What is read from it is left
    // open; the only promise is that damage is reported through the result and not by an
    // exception.
    auto corrupt = backend_tests::pdfOf({u"Hello"_s});
    corrupt.truncate(corrupt.size() / 2);
    EXPECT_NO_THROW(readPdf(corrupt));
}

// checkFetchUrl decides from the url's text alone and refuses by throwing an HttpError with status
// 422. No connection is made, so the public addresses in the table need not be reachable.
TEST(RagUrlFetch, RefusesOtherSchemesAndNonPublicAddresses)
{
    setPrivateFetchAllowed(false);
    struct Case {
        const char *url;
        bool refused;
    };
    const Case cases[] = {
        {"ftp://example.com/file", true},     {"file:///etc/passwd", true},
        {"javascript:alert(1)", true},        {"http://127.0.0.1:8080/", true},
        {"http://localhost/", true},          {"http://10.1.2.3/", true},
        {"http://172.20.0.1/", true},         {"http://192.168.1.1/", true},
        {"http://169.254.169.254/latest", true}, {"http://[::1]/", true},
        {"http://[fe80::1]/", true},          {"http://[::ffff:127.0.0.1]/", true},
        {"http://0.0.0.0/", true},            {"https://93.184.216.34/page", false},
        // Private IPv4 addresses written inside IPv6 ones.
        {"http://[::127.0.0.1]/", true},      {"http://[::ffff:10.0.0.1]/", true},
        {"http://[64:ff9b::7f00:1]/", true},  {"http://[64:ff9b::a9fe:a9fe]/", true},
        {"http://[2002:7f00:1::1]/", true},   {"http://[2002:c0a8:101::]/", true},
        {"http://[::ffff:93.184.216.34]/", false}, {"http://[64:ff9b::5db8:d822]/", false},
        {"http://[2002:5db8:d822::1]/", false},    {"http://[2606:4700::1111]/", false},
    };
    for (const auto &c : cases) {
        bool refused = false;
        try {
            // Only HttpError counts as a refusal. Another exception type escapes the loop and
            // fails the test.
            checkFetchUrl(QString::fromLatin1(c.url));
        } catch (const backend::HttpError &error) {
            refused = true;
            EXPECT_EQ(error.status(), 422) << c.url;
        }
        EXPECT_EQ(refused, c.refused) << c.url;
    }
    // The setting lifts the address check but not the scheme check, so ftp stays refused even for
    // a local address.
    setPrivateFetchAllowed(true);
    EXPECT_NO_THROW(checkFetchUrl(u"http://127.0.0.1:8080/"_s));
    EXPECT_THROW(checkFetchUrl(u"ftp://127.0.0.1/"_s), backend::HttpError);
    // Later tests in the same process would otherwise run with private addresses allowed.
    setPrivateFetchAllowed(false);
}

// One row of the range table. The addresses are kept as text so that a failing row prints what was
// written, and are parsed inside the loop.
struct RangeCase {
    const char *name;
    const char *inside;
    const char *outside;
};

// name, an address inside, one just outside (nullptr where every neighbour is itself special)
// Every range of the IANA special-purpose registries (IPv4 and IPv6), and multicast.
const RangeCase kRanges[] = {
    {"0.0.0.0/8 this network", "0.1.2.3", "1.0.0.1"},
    {"10.0.0.0/8 private", "10.20.30.40", "11.0.0.1"},
    {"100.64.0.0/10 shared", "100.127.255.254", "100.128.0.1"},
    {"127.0.0.0/8 loopback", "127.1.2.3", "128.0.0.1"},
    {"169.254.0.0/16 link local", "169.254.169.254", "169.255.0.1"},
    {"172.16.0.0/12 private", "172.31.255.254", "172.32.0.1"},
    {"192.0.0.0/24 protocol assignments", "192.0.0.9", "192.0.1.1"},
    {"192.0.0.170/32 NAT64 discovery", "192.0.0.170", "192.0.1.170"},
    {"192.0.2.0/24 TEST-NET-1", "192.0.2.2", "192.0.3.1"},
    {"192.31.196.0/24 AS112", "192.31.196.1", "192.31.197.1"},
    {"192.52.193.0/24 AMT", "192.52.193.1", "192.52.194.1"},
    {"192.88.99.0/24 6to4 relay anycast", "192.88.99.1", "192.88.100.1"},
    {"192.168.0.0/16 private", "192.168.1.1", "192.169.0.1"},
    {"192.175.48.0/24 AS112 direct delegation", "192.175.48.1", "192.175.49.1"},
    {"198.18.0.0/15 benchmarking", "198.19.255.254", "198.20.0.1"},
    {"198.51.100.0/24 TEST-NET-2", "198.51.100.7", "198.51.101.1"},
    {"203.0.113.0/24 TEST-NET-3", "203.0.113.9", "203.0.114.1"},
    {"224.0.0.0/4 multicast", "239.255.255.250", "223.255.255.254"},
    {"240.0.0.0/4 reserved", "250.1.2.3", nullptr},  // below it lies multicast
    {"255.255.255.255/32 limited broadcast", "255.255.255.255", nullptr},
    {"::/128 unspecified", "::", nullptr},
    {"::1/128 loopback", "::1", nullptr},
    {"::/96 IPv4-compatible", "::93.184.216.34", nullptr},
    // Embeddings are judged by their IPv4 address: outside stands for a public one inside.
    {"::ffff:0:0/96 IPv4-mapped", "::ffff:10.0.0.1", "::ffff:93.184.216.34"},
    {"::ffff:0:0/96 mapped TEST-NET-1", "::ffff:192.0.2.1", "::ffff:93.184.216.34"},
    {"64:ff9b::/96 NAT64", "64:ff9b::c000:201", "64:ff9b::5db8:d822"},
    {"64:ff9b:1::/48 local NAT64", "64:ff9b:1::5db8:d822", nullptr},
    {"100::/64 discard", "100::1", nullptr},
    {"2001::/23 protocol assignments", "2001:1ff:ffff::1", "2001:200::1"},
    {"2001::/32 TEREDO", "2001:0:4136:e378:8000:63bf:3fff:fdd2", nullptr},
    {"2001:1::1/128 PCP anycast", "2001:1::1", nullptr},
    {"2001:1::2/128 TURN anycast", "2001:1::2", nullptr},
    {"2001:2::/48 benchmarking", "2001:2::1", nullptr},
    {"2001:3::/32 AMT", "2001:3::1", nullptr},
    {"2001:4:112::/48 AS112", "2001:4:112::1", nullptr},
    {"2001:10::/28 ORCHID", "2001:10::1", nullptr},
    {"2001:20::/28 ORCHIDv2", "2001:20::1", nullptr},
    {"2001:30::/28 drone remote ID", "2001:30::1", nullptr},
    {"2001:db8::/32 documentation", "2001:db8::1", "2001:db9::1"},
    {"2002::/16 6to4 of TEST-NET-1", "2002:c000:201::1", "2002:5db8:d822::1"},
    {"2002::/16 6to4 of loopback", "2002:7f00:1::1", "2002:5db8:d822::1"},
    {"2620:4f:8000::/48 AS112 direct delegation", "2620:4f:8000::1", "2620:4f:8001::1"},
    {"3fff::/20 documentation", "3fff:fff::1", "3fff:1000::1"},
    {"5f00::/16 SRv6 SIDs", "5f00::1", nullptr},
    {"fc00::/7 unique local", "fd00::2", nullptr},
    {"fe80::/10 link local", "fe80::1", nullptr},
    {"fec0::/10 site local", "fec0::1", nullptr},
    {"ff00::/8 multicast", "ff02::1", nullptr},
    {"below 2000::/3", "1fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "2000::1"},
    {"above 2000::/3", "4000::1", "3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
};

TEST(RagUrlFetch, RefusesEverySpecialPurposeRangeAndNothingJustOutside)
{
    // An empty list keeps the addresses of the machine running the test out of the decision, so
    // the outcome depends on the ranges alone.
    const QList<QHostAddress> noOwnAddresses;
    for (const auto &c : kRanges) {
        const QHostAddress inside(QString::fromLatin1(c.inside));
        // A mistyped literal parses to a null address. Stopping here keeps such a row from being
        // taken for a result about its range.
        ASSERT_FALSE(inside.isNull()) << c.inside;
        EXPECT_TRUE(isNonPublicAddress(inside, noOwnAddresses)) << c.name << ": " << c.inside;
        if (c.outside) {
            const QHostAddress outside(QString::fromLatin1(c.outside));
            ASSERT_FALSE(outside.isNull()) << c.outside;
            EXPECT_FALSE(isNonPublicAddress(outside, noOwnAddresses)) << c.name << ": " << c.outside;
        }
    }
    // A literal in an address is refused before any look-up.
    setPrivateFetchAllowed(false);
    EXPECT_THROW(checkFetchUrl(u"http://192.0.2.2/"_s), backend::HttpError);
    EXPECT_THROW(checkFetchUrl(u"http://[2001:db8::1]/"_s), backend::HttpError);
}

// An address that is public by its range still leads back to this machine when one of its
// interfaces holds it, so the own addresses are a second ground for refusal.
TEST(RagUrlFetch, RefusesTheAddressesOfThisMachinesInterfaces)
{
    const QList<QHostAddress> own{QHostAddress(u"93.184.216.34"_s), QHostAddress(u"2606:4700::1111"_s)};
    EXPECT_TRUE(isNonPublicAddress(QHostAddress(u"93.184.216.34"_s), own));
    EXPECT_TRUE(isNonPublicAddress(QHostAddress(u"2606:4700::1111"_s), own));
    EXPECT_TRUE(isNonPublicAddress(QHostAddress(u"::ffff:93.184.216.34"_s), own)) << "the same address mapped";
    // Own addresses are matched exactly: the direct neighbour of an own address stays public.
    EXPECT_FALSE(isNonPublicAddress(QHostAddress(u"93.184.216.35"_s), own));
    // Without the second argument the function has to find the interfaces itself, and each address
    // they report must be refused, including any in a public range.
    for (const auto &address : QNetworkInterface::allAddresses())
        EXPECT_TRUE(isNonPublicAddress(address)) << address.toString().toStdString();
}

// What resolveFetchTarget decided for a url, waited for on the event loop.
struct Resolved {
    // Set when the url was accepted. It is also empty, together with an empty error, when no
    // answer came in time.
    std::optional<FetchTarget> target;
    QString error;
};

// Folds two ways of refusing into one result: checkFetchUrl throws at once, while
// resolveFetchTarget reports later through its callback. Tests can then compare the message
// without knowing which stage refused.
Resolved resolved(const QString &text)
{
    std::optional<Resolved> outcome;
    QUrl url;
    try {
        url = checkFetchUrl(text);
    } catch (const backend::HttpError &error) {
        // The message for the user sits under "detail" in the error's body.
        return Resolved{std::nullopt, error.body().value(u"detail"_s).toString()};
    }
    resolveFetchTarget(url, [&outcome](std::optional<FetchTarget> target, QString error) {
        outcome = Resolved{std::move(target), std::move(error)};
    });
    // The callback may come only once the event loop runs. If it never does, the failure is
    // recorded here, and the empty Resolved returned below lets the caller carry on without
    // reading an unset optional.
    EXPECT_TRUE(testing_support::waitUntil([&] { return outcome.has_value(); })) << text.toStdString();
    return outcome.value_or(Resolved{});
}

// A name can pass the check of the url's text and still lead to a private address, so the address
// found for it is checked as well.
TEST(RagUrlFetch, NamesAreLookedUpLaterAndTheirAddressesCheckedToo)
{
    setPrivateFetchAllowed(false);
    // Numeric forms the resolver reads as this machine's address.
    for (const auto *text : {"http://2130706433/page", "http://0x7f.1/page", "http://127.1/page"}) {
        const auto local = resolved(QString::fromLatin1(text));
        EXPECT_FALSE(local.target.has_value()) << text;
        EXPECT_EQ(local.error, u"Addresses on this machine or a private network cannot be fetched."_s) << text;
    }
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network. The message has to name the host that was not found.
    const auto missing = resolved(u"http://no-such-host.invalid/"_s);
    EXPECT_FALSE(missing.target.has_value());
    EXPECT_TRUE(missing.error.contains(u"no-such-host.invalid"_s)) << missing.error.toStdString();
    const auto literal = resolved(u"https://93.184.216.34/page"_s);
    ASSERT_TRUE(literal.target.has_value());
    EXPECT_EQ(literal.target->address, QHostAddress(u"93.184.216.34"_s));
}

// Connecting to the address that was checked, and not looking the name up again, keeps a second
// look-up from giving a different address. The name still has to travel with the request, since
// servers choose the site by it.
TEST(RagUrlFetch, TheRequestGoesToTheCheckedAddressUnderTheHostsName)
{
    testing_support::ScriptedServer server;
    server.answer("GET", u"/page"_s, testing_support::ScriptedAnswer::text(200, "pinned body"));
    // The server picks its own port, so host and port are taken from its base url.
    const QUrl base(server.baseUrl());
    // The name does not resolve: only the checked address can be reached.
    const FetchTarget target{.url = QUrl(u"http://pinned.invalid:%1/page"_s.arg(base.port())),
                             .address = QHostAddress(base.host())};
    std::optional<FetchedPage> page;
    fetchPage(target, [&page](FetchedPage fetched) { page = std::move(fetched); });
    ASSERT_TRUE(testing_support::waitUntil([&] { return page.has_value(); }));
    EXPECT_TRUE(page->ok) << page->error.toStdString();
    EXPECT_EQ(page->text, u"pinned body"_s);
    ASSERT_EQ(server.requestCount(), 1);
    // The Host header keeps the port because it is not the default one for http.
    EXPECT_EQ(server.requests().first().header("Host"), "pinned.invalid:" + QByteArray::number(base.port()));

    // The url now holds the address, so for https the name is needed in two more places: the Host
    // header, here without a port since the default is used, and peerVerifyName. Without the
    // latter the certificate would be compared with the bare address and not match.
    const auto tls = pinnedRequest(FetchTarget{.url = QUrl(u"https://shop.example/a"_s), .address = QHostAddress(u"93.184.216.34"_s)});
    EXPECT_EQ(tls.url(), QUrl(u"https://93.184.216.34/a"_s));
    EXPECT_EQ(tls.rawHeader("Host"), "shop.example");
    EXPECT_EQ(tls.peerVerifyName(), u"shop.example"_s);
}

// Given readers, the page's text is read on them, so a large page holds no other request up.
TEST(RagUrlFetch, APageIsReadOnTheReadersItIsGiven)
{
    testing_support::ScriptedServer server;
    server.answer("GET", u"/page"_s,
                  testing_support::ScriptedAnswer::text(
                      200, "<html><head><title>Harbour</title></head><body><p>Ferry times</p></body></html>",
                      "text/html; charset=utf-8"));
    const QUrl base(server.baseUrl());
    backend::WorkerPool readers(2);
    // Atomic because the hook writes it on a worker thread while the test reads it on its own.
    std::atomic<QThread *> readOn = nullptr;
    // The hook has to be in place before the fetch starts, or the work could run unrecorded.
    readers.setWorkHook([&readOn] { readOn = QThread::currentThread(); });
    std::optional<FetchedPage> page;
    fetchPage(FetchTarget{.url = QUrl(server.baseUrl() + u"/page"_s), .address = QHostAddress(base.host())},
              [&page](FetchedPage fetched) { page = std::move(fetched); }, &readers);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page.has_value(); }));
    EXPECT_TRUE(page->ok) << page->error.toStdString();
    EXPECT_EQ(page->title, u"Harbour"_s);
    EXPECT_EQ(page->text, u"Ferry times"_s);
    // If the hook had never run, the null pointer would also differ from the current thread, and
    // the next check would pass for the wrong reason.
    ASSERT_NE(readOn.load(), nullptr);
    EXPECT_NE(readOn.load(), QThread::currentThread());
}

// pageFromBody is called directly with a body and its content type, so these checks need neither
// server nor event loop.
TEST(RagUrlFetch, HtmlBecomesReadableText)
{
    const auto page = pageFromBody("<html><head><title>Our &amp; Story</title><style>p{}</style></head>"
                                   "<body><script>var x = 1;</script><h1>Welcome</h1><p>Fresh&nbsp;bread &#8212; daily.</p>"
                                   "<!-- hidden --></body></html>",
                                   "text/html; charset=utf-8");
    EXPECT_EQ(page.title, u"Our & Story"_s);
    // Script, style and comment contents are dropped, the heading and the paragraph become
    // separate lines, and entities are decoded: &nbsp; turns into a plain space and &#8212; into
    // U+2014.
    EXPECT_EQ(page.text, u"Welcome\nFresh bread \u2014 daily."_s);
    EXPECT_EQ(pageFromBody("plain words", "text/plain").text, u"plain words"_s);
}

// The same words are given in different encodings and must come out identical, so a wrong choice
// of charset shows as garbled accents.
TEST(RagUrlFetch, PagesAreReadInTheirOwnCharset)
{
    // The literal is split before the last "e" because a hex escape takes in every hex digit that
    // follows: \xe9e would be read as one escape. The UTF-8 body writes that letter as \x65 for
    // the same reason.
    const QByteArray latin = "<html><head><title>Caf\xe9</title></head><body><p>cr\xe8me br\xfbl\xe9" "e</p></body></html>";
    const QByteArray utf8 = "<html><head><title>Caf\xc3\xa9</title></head><body><p>cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65</p></body></html>";
    // The cases fix an order of precedence: a byte order mark beats the charset of the answer,
    // which beats a meta tag, and UTF-8 is used when none applies or the name is unknown. A wrong
    // pick is visible: the bytes c3 a9 read as windows-1252 give two characters instead of one
    // "é".
    const struct {
        const char *what;
        QByteArray body;
        QByteArray contentType;
    } cases[] = {
        {"charset of the answer", latin, "text/html; charset=windows-1252"},
        {"quoted charset of the answer", latin, "text/html; charset=\"ISO-8859-1\""},
        {"meta charset", "<meta charset=\"windows-1252\">" + latin, "text/html"},
        {"meta http-equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">" + latin, "text/html"},
        {"the answer's charset over the page's", "<meta charset=\"utf-8\">" + latin, "text/html; charset=windows-1252"},
        {"a byte order mark over both", "\xef\xbb\xbf" + utf8, "text/html; charset=windows-1252"},
        {"UTF-8 by default", utf8, "text/html"},
        {"an unknown charset read as UTF-8", utf8, "text/html; charset=no-such-charset"},
        {"an HTML page the answer did not name", "<!DOCTYPE html>" + utf8, ""},
    };
    for (const auto &c : cases) {
        const auto page = pageFromBody(c.body, c.contentType);
        EXPECT_EQ(page.title, u"Café"_s) << c.what;
        EXPECT_EQ(page.text, u"crème brûlée"_s) << c.what;
    }
    // Plain text has no tags to declare a charset, so the content type's charset must be applied
    // to it too.
    EXPECT_EQ(pageFromBody("caf\xe9 au lait", "text/plain; charset=iso-8859-1").text, u"café au lait"_s);
}

TEST(RagUrlFetch, HtmlStructureBecomesLinesOfText)
{
    // Line breaks come from <br> and from block elements, list items and table cells. Spaces are
    // collapsed even inside <pre>, so "int  x" becomes "int x". Entities are decoded without being
    // read as markup, so &lt;tag&gt; stays visible as "<tag>", while the image leaves nothing
    // behind, not even its alt text.
    const auto page = pageFromBody(
        "<html><head><title> Menu </title><style>p { color: red }</style></head><body>"
        "<h1>Today</h1><p>Bread &amp; butter<br>Soup &mdash; hot</p>"
        "<ul><li>Rye</li><li>Spelt</li></ul><table><tr><td>Small</td><td>3 &euro;</td></tr></table>"
        "<pre>int  x = 1;</pre><p>A <code>&lt;tag&gt;</code> and <img src=\"logo.png\" alt=\"logo\"> &#x263A;</p>"
        "<script>document.write('<p>never</p>')</script><!-- <p>nor this</p> --></body></html>",
        "text/html");
    EXPECT_EQ(page.title, u"Menu"_s);
    EXPECT_EQ(page.text, u"Today\nBread & butter\nSoup \u2014 hot\nRye\nSpelt\nSmall\n3 \u20ac\nint x = 1;\nA <tag> and \u263a"_s);
}

// The page points at real local files through a stylesheet link, an import, a CSS image and
// background attributes. Reading it for text must open none of them, which is observed from
// outside with inotify.
TEST(RagUrlFetch, APageCannotMakeTheServerOpenItsFiles)
{
    QTemporaryDir folder;
    // The files have to exist, since an attempt to open a missing one would raise no open event.
    for (const auto *name : {"style.css", "imported.css", "picture.png"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("p { color: red }");
    }
    // Non-blocking, because the expected case is that there is nothing to read: read then returns
    // -1 at once instead of waiting.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The watch starts after the files were written, so the test's own opening of them is not
    // counted. Watching the folder covers the files directly inside it.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(folder.path()).constData(), IN_OPEN), 0);
    const auto at = [&folder](const char *name) { return QUrl::fromLocalFile(folder.filePath(QString::fromLatin1(name))).toEncoded(); };
    const auto page = pageFromBody(
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + at("style.css") + "\">"
        "<style>@import url(" + at("imported.css") + "); p { background-image: url(" + at("picture.png") + ") }</style></head>"
        "<body background=\"" + at("picture.png") + "\"><table background=\"" + folder.filePath(u"picture.png"_s).toUtf8()
            + "\"><tr><td>kept</td></tr></table><p>text</p></body></html>",
        "text/html");
    EXPECT_EQ(page.text, u"kept\ntext"_s);
    char events[4096];
    // One recorded open would make read return a positive number of bytes.
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "a file of the folder was opened";
    ::close(watch);
}

// Follows a chat message through its two outcomes: a request for a post is taken apart into type,
// platform, topic and time, and a question is answered from passages.
TEST(RagChatReply, RecognisesPostRequestsAndComposesFromPassages)
{
    // The current time is passed in, which keeps the result fixed. At 15:00 the requested 14:30
    // has already passed, so the post is set for the next day, March 11.
    const auto now = QDateTime(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC);
    const auto scheduled = postRequestIn(u"Please schedule a LinkedIn post about our new rye loaf at 14:30"_s, now);
    ASSERT_TRUE(scheduled.has_value());
    EXPECT_EQ(scheduled->type, u"schedule_post"_s);
    EXPECT_EQ(scheduled->platform, u"linkedin"_s);
    ASSERT_TRUE(scheduled->scheduledAt.has_value());
    EXPECT_EQ(*scheduled->scheduledAt, QDateTime(QDate(2026, 3, 11), QTime(14, 30), Qt::UTC));

    const auto created = postRequestIn(u"Create an instagram post on sourdough"_s, now);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->type, u"create_post"_s);
    EXPECT_EQ(created->platform, u"instagram"_s);
    EXPECT_EQ(created->topic, u"sourdough"_s);
    EXPECT_FALSE(created->scheduledAt.has_value());

    // Without a request for a post nothing is returned, which is what separates questions from
    // post requests.
    EXPECT_FALSE(postRequestIn(u"What is our refund policy?"_s, now).has_value());

    // A tweet or a caption is a post of its platform, which a named one overrides.
    struct Case {
        const char *message;
        const char *platform;
    };
    // The platform is chosen in steps: a named one wins, else "tweet" means twitter and "caption"
    // means instagram, and a plain "post" falls back to linkedin.
    const Case kinds[] = {
        {"Write a tweet announcing our Saturday sourdough class", "twitter"},
        {"Draft an Instagram caption about the citrus tart", "instagram"},
        {"Write a caption about the citrus tart", "instagram"},
        {"Write a caption for LinkedIn about the citrus tart", "linkedin"},
        {"Write a post about the citrus tart", "linkedin"},
    };
    for (const auto &c : kinds) {
        const auto asked = postRequestIn(QString::fromUtf8(c.message), now);
        ASSERT_TRUE(asked.has_value()) << c.message;
        EXPECT_EQ(asked->platform, QString::fromLatin1(c.platform)) << c.message;
        EXPECT_EQ(asked->type, u"create_post"_s) << c.message;
    }
    // The topic is what remains after the request's own words are removed. Here "Write a tweet
    // announcing" goes, so the draft below does not repeat the instruction.
    EXPECT_EQ(postRequestIn(QString::fromUtf8(kinds[0].message), now)->topic, u"our Saturday sourdough class"_s);
    // The drafted tweet is about what it announces, and fits a tweet.
    const auto tweet = backend::post_text::generate(postRequestIn(QString::fromUtf8(kinds[0].message), now)->topic,
                                                    u"twitter"_s, {.name = u"Zest & Crumb"_s});
    EXPECT_TRUE(tweet.contains(u"Saturday sourdough class"_s)) << tweet.toStdString();
    EXPECT_FALSE(tweet.contains(u"Write a tweet"_s, Qt::CaseInsensitive)) << tweet.toStdString();
    EXPECT_LE(tweet.size(), 280);

    const Hit hit{.chunk = {.documentId = u"d"_s, .title = u"Refunds"_s,
                            .text = u"We love bread. Refunds are paid within 14 days."_s},
                  .score = 1};
    const BrandContext brand{.name = u"Sunrise"_s, .tone = u"warm"_s};
    // The passage has two sentences and only the second shares a word with the question, so only
    // that one is quoted. The brand supplies the voice and is listed among the sources beside the
    // passage's title.
    const auto reply = composeAnswer(u"refunds"_s, {hit}, brand, {});
    EXPECT_TRUE(reply.contains(u"From \"Refunds\": Refunds are paid within 14 days."_s)) << reply.toStdString();
    EXPECT_FALSE(reply.contains(u"We love bread"_s)) << "only what answers the question";
    EXPECT_TRUE(reply.contains(u"write in Sunrise's warm voice."_s)) << reply.toStdString();
    EXPECT_TRUE(reply.contains(u"*Sources: \"Refunds\", your workspace's brand settings.*"_s)) << reply.toStdString();
    // A reply is sent in pieces, and joining them must give back exactly the same text, with
    // spaces and line breaks kept.
    EXPECT_EQ(tokenPieces(reply).join(QString()), reply);
    // The title starts with a capital and is cut between words: six of the nine words are kept,
    // and the ellipsis marks the cut.
    EXPECT_EQ(titleFrom(u"what is our refund policy for broken loaves please?"_s), u"What is our refund policy for…"_s);
}

TEST(RagChatReply, BrandFieldsTypedWithAStopReadCleanlyInsideASentence)
{
    // Users type these fields as they like, with closing punctuation and stray spaces. Since they
    // are set into the middle of a sentence, fromWorkspace has to strip both: " bread enthusiasts.
    // " becomes "bread enthusiasts".
    const QJsonObject workspace{{u"name"_s, u"Sunrise"_s},
                                {u"tone"_s, u"warm."_s},
                                {u"target_audience"_s, u" bread enthusiasts. "_s},
                                {u"niche"_s, u"baking!"_s}};
    const auto brand = BrandContext::fromWorkspace(workspace);
    // With no passages the reply rests on the brand fields alone.
    const auto reply = composeAnswer(u"refunds"_s, {}, brand, {});
    EXPECT_TRUE(reply.contains(u"write for bread enthusiasts and in Sunrise's warm voice."_s)) << reply.toStdString();
    // These pairs appear when a field's own stop meets the punctuation of the sentence around it.
    for (const auto *doubled : {".,", "..", "!,", "!."})
        EXPECT_FALSE(reply.contains(QLatin1String(doubled))) << doubled << ": " << reply.toStdString();
}

TEST(RagChatReply, ARegenerationInstructionReshapesTheLeadAndLeavesBlocksWhole)
{
    // The instruction travels at the end of the message in a bracketed line. It has to be split
    // off before the search, or its words would count as part of the question.
    const auto [question, instruction] = splitInstruction(u"Our hours?\n\n[Instruction: Make it much more concise.]"_s);
    EXPECT_EQ(question, u"Our hours?"_s);
    EXPECT_EQ(instruction, u"Make it much more concise."_s);
    // Without such a line the whole text is the question and the instruction is empty.
    EXPECT_EQ(splitInstruction(u"Plain question"_s), std::pair(u"Plain question"_s, QString()));

    // The lead is the prose before the first fenced block. The block holds data to be parsed, so a
    // change inside it could break whatever reads it.
    const QString reply = u"We open at seven. We close at six. Sundays are off.\n\n```brand_proposal\n{}\n```"_s;
    struct Case {
        const char *instruction;
        QString lead;
    };
    // The instruction's wording selects the reshaping. For the three-sentence lead, concise keeps
    // the first two, the checklist numbers each one, punchier puts each on its own line behind a
    // label, and executive adds a heading word. An empty instruction changes nothing.
    const Case cases[] = {
        {"", u"We open at seven. We close at six. Sundays are off."_s},
        {"Make it much more concise, direct, and under 120 words.", u"We open at seven. We close at six."_s},
        {"Format the response into an actionable step-by-step numbered checklist.",
         u"1. We open at seven.\n2. We close at six.\n3. Sundays are off."_s},
        {"Make it punchier, bolder, and more engaging.", u"**Short version:** We open at seven.\nWe close at six.\nSundays are off."_s},
        {"Rewrite in an authoritative, polished executive tone.", u"**Summary.** We open at seven. We close at six. Sundays are off."_s},
    };
    for (const auto &c : cases) {
        const auto shaped = applyInstruction(reply, QString::fromLatin1(c.instruction));
        // Whatever happens to the lead, the blank line and the block must follow it unchanged.
        EXPECT_EQ(shaped, c.lead + u"\n\n```brand_proposal\n{}\n```"_s) << c.instruction;
    }
    // Punchier drops the hedges and keeps three short lines.
    EXPECT_EQ(applyInstruction(u"We basically bake really good bread. I think you will love it. Come by. Bring friends."_s,
                               u"punchier"_s),
              u"**Short version:** We bake good bread.\nYou will love it.\nCome by."_s);
    // A reply that opens with a block is left as it is.
    EXPECT_EQ(applyInstruction(u"```artifact\n{}\n```"_s, u"concise"_s), u"```artifact\n{}\n```"_s);
}
