/*
 * Chooses sample posts for a platform from a table compiled into the program.
 * inspirationExamples() first keeps the rows of the wanted platform, then hands them to rank() as
 * chunks whose documentId is the row's place in that shortened list, so that a hit leads back to
 * its row. A blank search skips the ranking's answer and takes the rows in table order instead.
 * The table is constant and nothing found is kept between calls, so the same arguments give the
 * same examples.
 */
#include "rag/inspiration_catalogue.h"

#include "rag/knowledge_index.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

// One row of the table. The fields point at string literals, which lets the array be constexpr and
// keeps the pointers valid for as long as the program runs. Only contentType, pattern and topics
// are searched: a word that stands in the account alone, such as "Ledgerleaf", finds nothing.
struct Example {
    // Compared exactly, so it has to be spelled as callers pass it, in lower case; posts for X are
    // stored under "x".
    const char16_t *platform;
    const char16_t *account;
    const char16_t *contentType;
    const char16_t *pattern;
    // Never sent out: toJson() leaves it aside, so words can be added here to widen a search
    // without changing what is shown.
    const char16_t *topics;  // what the search matches beyond the pattern
};

// Invented accounts: the handles and their figures belong to nobody.
constexpr Example kCatalogue[] = {
    {u"linkedin", u"Mara Ellison · founder, Ledgerleaf (B2B SaaS)", u"Text post with a numbered list",
     u"Opens with a blunt one-line lesson from a failed launch, then five numbered fixes, each one sentence. Ends with "
     u"a question that invites founders to share their own.",
     u"b2b saas startup founder software product launch growth revenue"},
    {u"linkedin", u"Tobias Renner · head of people, Kestrel Labs", u"Story post",
     u"A hiring mistake told in short lines of white space, the turning point in the middle, and one practical "
     u"takeaway in bold at the end.",
     u"hr hiring career leadership management team culture recruiting"},
    {u"linkedin", u"Priya Anand · career coach", u"Carousel (PDF document)",
     u"Eight slides, one idea each, a big headline and a single supporting line; the last slide repeats the hook and "
     u"asks readers to save it.",
     u"career coaching jobs resume interview personal brand solopreneur"},
    {u"linkedin", u"Harbour & Hive Coffee Roasters", u"Behind-the-scenes photo post",
     u"A photo from the roastery floor with the week's numbers (bags shipped, cafés supplied) and a thank-you to one "
     u"named supplier.",
     u"coffee cafe food hospitality small business local roastery"},
    {u"instagram", u"@quietcrumb.bakery", u"Reel, 15 seconds",
     u"Silent close-ups of dough being shaped, cut to a beat, with the recipe's one surprising step as on-screen text.",
     u"food bakery baking recipe coffee cafe restaurant"},
    {u"instagram", u"@liftwithlena", u"Carousel, before and after",
     u"Slide one shows the result, the next slides the four weekly habits behind it, the last a checklist to screenshot.",
     u"fitness gym health wellness workout coaching nutrition"},
    {u"instagram", u"@studio.fernway", u"Reel with a voice-over",
     u"A ten-second walkthrough of a finished room, the designer naming the one rule that pulled it together.",
     u"interior design home decor architecture lifestyle"},
    {u"instagram", u"@paperplane.finance", u"Carousel of myths",
     u"Each slide states a money myth in large type and busts it in one sentence with a figure.",
     u"finance money investing budgeting personal finance fintech"},
    {u"x", u"@shipnotes_dev", u"Thread",
     u"A first post promising a specific number of lessons from a year of building, each lesson its own post with a "
     u"screenshot, ending with a recap.",
     u"saas developer software startup indie hacker build in public tech ai"},
    {u"x", u"@northlight_ai", u"Single post with a chart",
     u"One striking chart and a two-line reading of it, posted the morning the figures came out.",
     u"ai machine learning data tech research analytics"},
    {u"x", u"@the_margin_memo", u"Quote-post commentary",
     u"Quotes an industry headline and adds a contrarian one-liner plus the reason in a second line.",
     u"marketing business strategy news commentary b2b"},
    {u"x", u"@kettle.and.crumb", u"Poll",
     u"A four-option poll on a small everyday choice, followed the next day by a post about the result.",
     u"food coffee community engagement small business"},
    {u"tiktok", u"@deskside.daniel", u"Talking head with captions",
     u"A hook in the first second (\"Stop doing this in interviews\"), three quick points with jump cuts, and an "
     u"on-screen caption for each.",
     u"career jobs interview advice education coaching"},
    {u"tiktok", u"@grindhousecoffee.co", u"Trend remix",
     u"A trending sound over a latte-art fail and redo, the text overlay telling the story.",
     u"coffee cafe barista food humour small business"},
    {u"tiktok", u"@formfixfitness", u"Tutorial in three steps",
     u"The wrong way, the right way and a drill, each four seconds, with arrows drawn on the frame.",
     u"fitness gym workout health coaching education"},
    {u"tiktok", u"@tinyledger.app", u"Day in the life",
     u"A founder's day in twelve clips with timestamps, ending on the one metric that moved.",
     u"saas startup founder app product b2b productivity"},
    {u"youtube", u"Workbench Wren", u"Long-form tutorial, 12 minutes",
     u"A finished piece shown in the first ten seconds, chapters for each step, and the tool list pinned in the "
     u"description.",
     u"diy craft woodworking tutorial education maker"},
    {u"youtube", u"The Quiet Quarter (finance)", u"Explainer with on-screen figures",
     u"One question in the title, answered in the first minute, then the working shown with simple animated charts.",
     u"finance investing money economics education explainer"},
    {u"youtube", u"Stackside SaaS", u"Case study",
     u"A customer's before and after told with their own dashboard numbers, in under eight minutes.",
     u"saas b2b software case study marketing growth"},
    {u"youtube", u"Roast Notes", u"Short, under 60 seconds",
     u"A side-by-side taste test with a verdict card at the end, vertical and captioned.",
     u"coffee food review tasting cafe"},
    {u"facebook", u"Maple Street Family Dental", u"Community post",
     u"A photo of the team at a local event with a short thank-you and an invitation to the next one.",
     u"local business healthcare community family events"},
    {u"facebook", u"Greenroot Garden Supply", u"Seasonal tips list",
     u"Five tips for the coming month as a numbered list with one photo, ending with a question about readers' plots.",
     u"garden home retail seasonal tips small business"},
    {u"facebook", u"Brightside Learning Co-op", u"Event announcement",
     u"Date, place and the one thing attendees will leave with, in three short lines and a cover image.",
     u"education events community workshop learning"},
    {u"facebook", u"Copper Kettle Café", u"Offer post",
     u"A weekday offer with a clear end date and a photo of the actual dish, not a stock image.",
     u"cafe coffee food restaurant offer local"},
    {u"threads", u"@morningdraft.writer", u"Conversation starter",
     u"A one-line opinion about the craft that asks readers to disagree, replied to within the hour.",
     u"writing creator community opinion books"},
    {u"threads", u"@loomandlinen", u"Photo with a short story",
     u"Two photos of a product being made and three sentences about the maker.",
     u"fashion craft handmade small business ecommerce"},
    {u"threads", u"@builder.bea", u"Build-in-public update",
     u"Weekly numbers in a short list, one win and one mistake, no links in the post.",
     u"startup saas founder indie build in public tech"},
    {u"threads", u"@cafecartographer", u"Recommendation list",
     u"Three places in one neighbourhood, one sentence each, and a prompt for readers to add their own.",
     u"travel coffee cafe food city guide local"},
    {u"pinterest", u"Fernway Interiors", u"Idea pin, five pages",
     u"A room styled in five steps, each page a photo with one instruction, the last a shopping list.",
     u"interior design home decor diy lifestyle"},
    {u"pinterest", u"Sprig & Spoon Kitchen", u"Recipe pin, tall image",
     u"A tall image with the dish on top, the title in large type and the total time in a badge.",
     u"food recipe cooking baking healthy"},
    {u"pinterest", u"Trailnote Travel", u"Infographic",
     u"A packing checklist as a tall infographic, grouped by bag, with a small brand mark at the foot.",
     u"travel packing guide checklist lifestyle"},
    {u"pinterest", u"Gridline Planners", u"Printable",
     u"A free printable planner page shown on a desk, with the download linked from the pin.",
     u"productivity planner education printable small business"},
};

// The caller gets the account, the type, the pattern and a note that is the same for every row.
// The note travels inside each object, so one example taken from the list still says that it is
// invented.
QJsonObject toJson(const Example &example)
{
    // fromUtf16() is given no length, so it reads up to the literal's closing zero and makes a
    // QString of its own.
    return QJsonObject{
        {u"account"_s, QString::fromUtf16(example.account)},
        {u"content_type"_s, QString::fromUtf16(example.contentType)},
        {u"pattern"_s, QString::fromUtf16(example.pattern)},
        {u"source_note"_s, u"Sample data: an invented account from the studio's built-in catalogue, not a live search."_s},
    };
}

} // namespace

// The limit holds on both ways through: rank() returns at most that many hits, and the loop for a
// blank search stops at the same size. Zero or a negative limit gives an empty array, and so does
// a platform that no row carries. The platform is matched with its case, so "LinkedIn" finds
// nothing where "linkedin" does.
QJsonArray inspirationExamples(const QString &platform, const QString &search, int limit)
{
    // The table knows only "x"; without this step the older name would match no row.
    const QString id = platform == u"twitter" ? u"x"_s : platform;
    // Plain pointers into kCatalogue, which outlives every call, so nothing is copied and nothing
    // needs freeing.
    QList<const Example *> entries;
    QList<Chunk> chunks;
    for (const auto &example : kCatalogue) {
        if (id != QStringView(example.platform))
            continue;
        // The size is read before the row is appended below, so it equals the index the row is
        // about to get. For "x" the second row, @northlight_ai, becomes "1", although it is the
        // tenth in the table. The content type goes in as the title, which rank() searches as well
        // as the text. Each row is a single passage, hence chunk index 0.
        chunks.append(Chunk{QString::number(entries.size()), QString::fromUtf16(example.contentType),
                            QString::fromUtf16(example.pattern) + u' ' + QString::fromUtf16(example.topics), 0});
        // Must stay paired with the append above: an entry added to one list alone would shift all
        // later hits to the wrong row.
        entries.append(&example);
    }
    QJsonArray examples;
    // One shared word is enough for a hit, and more or rarer ones raise it. Searching "coffee" on
    // "x" finds only @kettle.and.crumb, whose documentId is "3", even if the limit would allow
    // more.
    const auto hits = rank(chunks, search, limit);
    // Hits come best first and that order is kept. Each row went in as one chunk, so no example
    // can appear twice, and toInt() undoes the QString::number() above.
    for (const auto &hit : hits)
        examples.append(toJson(*entries.at(hit.chunk.documentId.toInt())));
    // No words to search by: the platform's general patterns. Words that match nothing find nothing.
    for (qsizetype i = 0; search.trimmed().isEmpty() && i < entries.size() && examples.size() < limit; ++i)
        examples.append(toJson(*entries.at(i)));
    // For "x", a blank search and a limit of 3, this holds the first three "x" rows as they stand
    // in the table. The fallback looks at the search being blank, not at the lack of hits, so
    // unmatched words leave the array empty.
    return examples;
}

} // namespace backend::rag
