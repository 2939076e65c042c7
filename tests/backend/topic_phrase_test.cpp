/*
 * Pins down the wording made from what a user asks for: the topic phrase taken out of a request,
 * the sentences it is put into, its hashtags, and whole posts and chat replies. The first tests
 * compare exact strings, because topicOf's words and shape decide which sentence forms a topic may
 * enter. The later ones run a shared list of topics through the post and reply writers and expect
 * the shared fault finder to report nothing. The functions are called directly, without a server.
 */
#include "written_text.h"

#include "generate/post_text.h"
#include "generate/topic_phrase.h"
#include "rag/chat_extras.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using backend::topic_phrase::Shape;

namespace {

// Lets a failed comparison print a name in place of a bare enum value. The switch has no default,
// so a compiler can warn when a new shape is not named here.
const char *shapeName(Shape shape)
{
    switch (shape) {
    case Shape::Thing: return "thing";
    case Shape::Clause: return "clause";
    case Shape::Question: return "question";
    case Shape::List: return "list";
    case Shape::Statement: return "statement";
    }
    return "?";
}

} // namespace

// A request yields three things: words to use inside a sentence, a shape and a title that can
// stand alone. "Why does sourdough need a long cold proof" gives words with a small first letter,
// the shape Question, and a title that gains the missing question mark.
TEST(TopicPhrase, KeepsTheWordsWholeAndTellsHowTheyRead)
{
    struct Case {
        QString request;
        QString words;
        Shape shape;
        QString title;
    };
    // Close pairs mark the boundaries. "why sourdough needs" is a Clause but "Why does sourdough
    // need" a Question. A leading "Our" or "Cold" is lowered, while "I", "Instagram" and the first
    // word of "Behind the Scenes" keep their capital. A final full stop goes from words and title
    // alike, but "Wow!!!" keeps its marks in the title. A stray "&" at either end is dropped, yet
    // the one in "R&D" stays.
    const Case cases[] = {
        {u"sourdough"_s, u"sourdough"_s, Shape::Thing, u"Sourdough"_s},
        {u"why sourdough needs a long cold proof"_s, u"why sourdough needs a long cold proof"_s, Shape::Clause,
         u"Why sourdough needs a long cold proof"_s},
        {u"Why does sourdough need a long cold proof"_s, u"why does sourdough need a long cold proof"_s,
         Shape::Question, u"Why does sourdough need a long cold proof?"_s},
        {u"Is sourdough healthier?"_s, u"is sourdough healthier"_s, Shape::Question, u"Is sourdough healthier?"_s},
        {u"How to score a loaf"_s, u"how to score a loaf"_s, Shape::Clause, u"How to score a loaf"_s},
        {u"5 tips for scoring sourdough like a pro"_s, u"5 tips for scoring sourdough like a pro"_s, Shape::List,
         u"5 tips for scoring sourdough like a pro"_s},
        {u"Five glazing mistakes beginners make"_s, u"five glazing mistakes beginners make"_s, Shape::List,
         u"Five glazing mistakes beginners make"_s},
        {u"We opened our second bakery."_s, u"we opened our second bakery"_s, Shape::Statement,
         u"We opened our second bakery"_s},
        {u"Score your loaf like a pro"_s, u"Score your loaf like a pro"_s, Shape::Statement, u"Score your loaf like a pro"_s},
        {u"Behind the Scenes"_s, u"Behind the Scenes"_s, Shape::Statement, u"Behind the Scenes"_s},
        {u"Cold proofing. Why it works."_s, u"cold proofing. Why it works"_s, Shape::Statement,
         u"Cold proofing. Why it works"_s},
        {u"Our winter menu 🍊 (limited!)"_s, u"our winter menu 🍊 (limited!)"_s, Shape::Statement,
         u"Our winter menu 🍊 (limited!)"_s},
        {u"Sourdough 101 — the basics"_s, u"Sourdough 101 — the basics"_s, Shape::Statement,
         u"Sourdough 101 — the basics"_s},
        {u"Wow!!!"_s, u"Wow"_s, Shape::Thing, u"Wow!!!"_s},
        {u"I tried every flour"_s, u"I tried every flour"_s, Shape::Statement, u"I tried every flour"_s},
        {u"Instagram growth"_s, u"Instagram growth"_s, Shape::Thing, u"Instagram growth"_s},
        // An ask in front is left out; the topic after it stays whole.
        {u"Write 5 hooks about Coffee & Code"_s, u"Coffee & Code"_s, Shape::Thing, u"Coffee & Code"_s},
        {u"Write a punchy YouTube script about cold fermentation & crust"_s, u"cold fermentation & crust"_s,
         Shape::Thing, u"Cold fermentation & crust"_s},
        {u"Write a post for beginners about rye"_s, u"rye"_s, Shape::Thing, u"Rye"_s},
        {u"Write about why rye is dense"_s, u"why rye is dense"_s, Shape::Clause, u"Why rye is dense"_s},
        {u"Make the most of a day on the coast"_s, u"make the most of a day on the coast"_s, Shape::Statement,
         u"Make the most of a day on the coast"_s},
        {u"Write 5 viral curiosity-gap hooks and a 60-second video script for an AI marketing agency announcement"_s,
         u"an AI marketing agency announcement"_s, Shape::Thing, u"An AI marketing agency announcement"_s},
        {u"Create a 30s viral TikTok breakdown from this product demo"_s, u"this product demo"_s, Shape::Thing,
         u"This product demo"_s},
        {u"A reel about our new rye loaf"_s, u"our new rye loaf"_s, Shape::Thing, u"Our new rye loaf"_s},
        {u"A guide to rye"_s, u"a guide to rye"_s, Shape::Thing, u"A guide to rye"_s},
        {u"Create a carousel about \"remote work\""_s, u"remote work"_s, Shape::Thing, u"Remote work"_s},
        {u"Announce our weekend sourdough workshop for beginners"_s, u"our weekend sourdough workshop for beginners"_s,
         Shape::Thing, u"Our weekend sourdough workshop for beginners"_s},
        {u"Share our rye & spelt bake schedule"_s, u"our rye & spelt bake schedule"_s, Shape::Thing,
         u"Our rye & spelt bake schedule"_s},
        {u"Explain why dough rises"_s, u"why dough rises"_s, Shape::Clause, u"Why dough rises"_s},
        {u"Video editing tips for beginners"_s, u"video editing tips for beginners"_s, Shape::Thing,
         u"Video editing tips for beginners"_s},
        {u"a video about"_s, u"a video about"_s, Shape::Thing, u"A video about"_s},
        {u"Highlight reel ideas"_s, u"Highlight reel ideas"_s, Shape::Thing, u"Highlight reel ideas"_s},
        {u"& more"_s, u"more"_s, Shape::Statement, u"More"_s},
        {u"tips &"_s, u"tips"_s, Shape::Thing, u"Tips"_s},
        {u"R&D budgets for startups"_s, u"R&D budgets for startups"_s, Shape::Thing, u"R&D budgets for startups"_s},
        {u"step-by-step guide to the creator's toolkit."_s, u"step-by-step guide to the creator's toolkit"_s,
         Shape::Thing, u"Step-by-step guide to the creator's toolkit"_s},
        {u"the 3 of us"_s, u"the 3 of us"_s, Shape::Thing, u"The 3 of us"_s},
    };
    for (const Case &c : cases) {
        const auto topic = backend::topic_phrase::topicOf(c.request);
        // Compared as std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(topic.words.toStdString(), c.words.toStdString()) << c.request.toStdString();
        EXPECT_STREQ(shapeName(topic.shape), shapeName(c.shape)) << c.request.toStdString();
        EXPECT_EQ(topic.title().toStdString(), c.title.toStdString()) << c.request.toStdString();
    }
}

TEST(TopicPhrase, SentencesTakeTheFormTheTopicReadsIn)
{
    using backend::topic_phrase::Fit;
    // The order counts, as the first form that fits is taken: Any accepts every topic below, so
    // placed first it would hide the two narrower forms. {t} receives the bare words, {tail} the
    // words with their closing mark.
    const QList<backend::topic_phrase::Form> forms = {{Fit::Thing, u"I tried {t} for a month."_s},
                                                      {Fit::About, u"The truth about {t}."_s},
                                                      {Fit::Any, u"Real talk: {tail}"_s}};
    struct Case {
        QString topic;
        QString first;
    };
    const Case cases[] = {
        {u"rye bread"_s, u"I tried rye bread for a month."_s},
        {u"why rye bread is dense"_s, u"The truth about why rye bread is dense."_s},
        {u"Does rye bread need a starter"_s, u"Real talk: does rye bread need a starter?"_s},
        {u"3 rye breads to bake this week!"_s, u"Real talk: 3 rye breads to bake this week!"_s},
    };
    // "rye bread" fits the first form. The clause passes over Thing and takes About. The question
    // and the list fall through to Any, where {tail} adds the question mark to one and keeps the
    // typed exclamation mark of the other.
    for (const Case &c : cases) {
        const auto topic = backend::topic_phrase::topicOf(c.topic);
        EXPECT_EQ(backend::topic_phrase::firstFitting(topic, forms), c.first) << c.topic.toStdString();
    }
    // A noun phrase reads inside the narrower sentences, never in the ones kept for other topics.
    EXPECT_EQ(backend::topic_phrase::narrowest(backend::topic_phrase::topicOf(u"rye"_s), forms),
              (QList<QString>{u"I tried rye for a month."_s, u"The truth about rye."_s}));
    // A clause does not fit the Thing form and the Any form is left out, so one sentence remains.
    EXPECT_EQ(backend::topic_phrase::narrowest(backend::topic_phrase::topicOf(u"why rye is dense"_s), forms),
              (QList<QString>{u"The truth about why rye is dense."_s}));
    // The user's own braces are kept as typed.
    EXPECT_EQ(backend::topic_phrase::filled(backend::topic_phrase::topicOf(u"{tail} jokes"_s), u"About {t}."_s),
              u"About {tail} jokes."_s);
}

// Neighbouring nouns are joined into one tag that comes first, then the single nouns follow in the
// order of the topic: "sourdough crust" gives #SourdoughCrust, #Sourdough, #Crust. Words such as
// "tips", "pro" and "beginners" get no tag, and a topic with nothing but filler, "how to", gives
// an empty list.
TEST(PostHashtags, AreTheNounsOfTheTopicAndNoFiller)
{
    struct Case {
        QString topic;
        QStringList tags;
    };
    const Case cases[] = {
        {u"sourdough"_s, {u"#Sourdough"_s}},
        {u"why sourdough needs a long cold proof"_s, {u"#Sourdough"_s, u"#Proof"_s}},
        {u"Why sourdough crust goes soft"_s, {u"#SourdoughCrust"_s, u"#Sourdough"_s, u"#Crust"_s}},
        {u"5 tips for scoring sourdough like a pro"_s, {u"#ScoringSourdough"_s, u"#Scoring"_s, u"#Sourdough"_s}},
        {u"Five glazing mistakes beginners make"_s, {u"#GlazingMistakes"_s, u"#Glazing"_s}},
        {u"Your pour-over coffee routine is wrong"_s, {u"#CoffeeRoutine"_s, u"#PourOver"_s, u"#Coffee"_s,
                                                      u"#Routine"_s}},
        {u"Crème brûlée 🍮 — tips & tricks for beginners!"_s, {u"#CrèmeBrûlée"_s, u"#Crème"_s, u"#Brûlée"_s}},
        {u"Write 5 hooks and a script for an AI marketing agency announcement"_s,
         {u"#AgencyAnnouncement"_s, u"#AI"_s, u"#Marketing"_s, u"#Agency"_s, u"#Announcement"_s}},
        {u"We launched our menu and it goes really well"_s, {u"#Menu"_s}},
        {u"how to"_s, {}},
    };
    // A limit of 100 is far above what these topics yield, so nothing is cut, and the empty brand
    // adds no tags.
    for (const Case &c : cases)
        EXPECT_EQ(backend::post_text::hashtags(c.topic, {}, 100), c.tags) << c.topic.toStdString();

    // The niche's nouns follow the topic's and the brand's tag closes the count.
    const backend::post_text::Brand brand{.name = u"Zest & Crumb"_s, .niche = u"artisan baking"_s};
    // With room for four, the topic's three tags and the brand's own fill the list, so the niche's
    // tags are the ones left out.
    EXPECT_EQ(backend::post_text::hashtags(u"Why sourdough crust goes soft"_s, brand, 4),
              (QStringList{u"#SourdoughCrust"_s, u"#Sourdough"_s, u"#Crust"_s, u"#ZestCrumb"_s}));
    // With room to spare the list is one tag from the topic, three from the niche and one from the
    // brand.
    EXPECT_EQ(backend::post_text::hashtags(u"sourdough"_s, brand, 100),
              (QStringList{u"#Sourdough"_s, u"#ArtisanBaking"_s, u"#Artisan"_s, u"#Baking"_s, u"#ZestCrumb"_s}));
}

TEST(PostText, EveryTopicReadsWholeInEveryVoice)
{
    const backend::post_text::Brand brand{.name = u"Zest & Crumb"_s, .niche = u"artisan baking"_s,
                                          .audience = u"home bakers"_s};
    // The words that the brand's name and niche can bring into a post's tags, passed along for the
    // branded post alone.
    const QStringList brandNouns = {u"artisan"_s, u"baking"_s, u"zest"_s, u"crumb"_s};
    for (const TopicCase &c : topicCases()) {
        for (const auto &tone : {u"Professional"_s, u"Bold"_s, u"Playful"_s}) {
            for (const auto &platform : {u"instagram"_s, u"linkedin"_s, u"x"_s}) {
                const QString where = u"%1, %2, %3"_s.arg(QString::fromUtf8(c.name), tone, platform);
                const QJsonObject answers{{u"tone"_s, tone}};
                const auto post = backend::post_text::generate(c.topic, platform, brand, answers);
                // The faults are compared as text with an empty string, so a failure prints the
                // faults themselves.
                EXPECT_EQ(listed(faultsOf(post, c, 1, brandNouns)), "") << where.toStdString() << "\n"
                                                                          << post.toStdString();
                EXPECT_LE(post.size(), backend::post_text::rulesFor(platform).maxLength) << where.toStdString();

                // The second post has no brand and no hashtags, so the sentences must read well
                // without either; the count passed to the check falls from 1 to 0 with it.
                const QJsonObject untagged{{u"tone"_s, tone}, {u"include_hashtags"_s, false}};
                const auto plain = backend::post_text::generate(c.topic, platform, {}, untagged);
                EXPECT_EQ(listed(faultsOf(plain, c, 0)), "") << where.toStdString() << "\n" << plain.toStdString();
            }
        }
    }
}

TEST(PostText, WithoutABrandSpeaksAsUs)
{
    // Twelve different topics, so that the result does not hang on the wording of a single one.
    for (int i = 0; i < 12; ++i) {
        const auto post = backend::post_text::generate(u"rye loaf %1"_s.arg(i), u"linkedin"_s, {});
        EXPECT_TRUE(post.contains(u"For us, this sits at the heart of our work."_s)) << post.toStdString();
        // Would appear if the "We" that stands in for a missing name were put where a follow line
        // needs a brand.
        EXPECT_FALSE(post.contains(u"Follow We"_s)) << post.toStdString();
    }
}

TEST(PostText, AHookTooLongForThePlatformIsCutAtAWord)
{
    // Sixty words of nine letters and 59 spaces make 599 characters, more than twice the 280
    // allowed.
    const QString topic = QStringList(60, u"sourdough"_s).join(u' ');
    const auto post = backend::post_text::generate(topic, u"x"_s, {});
    EXPECT_LE(post.size(), 280);
    EXPECT_TRUE(post.endsWith(u"…"_s)) << post.toStdString();
    // With the ellipsis taken off, the text has to end in the whole word; a cut inside it would
    // leave something like "sourd".
    EXPECT_TRUE(post.chopped(1).endsWith(u"sourdough"_s)) << post.toStdString();
}

TEST(ChatDeliverables, EveryTopicReadsWholeInHooksScriptsAndRepurposedPosts)
{
    const backend::rag::BrandContext brand{.name = u"Zest & Crumb"_s, .tone = u"warm"_s};
    for (const TopicCase &c : topicCases()) {
        for (const auto &command : {u"hook"_s, u"script"_s, u"repurpose"_s}) {
            // The command is given twice, typed in front of the topic and as an argument of its
            // own, while the sentence further down comes with an empty command.
            const auto reply = backend::rag::composeRichReply(u"/%1 %2"_s.arg(command, c.topic), command, {}, brand, {});
            EXPECT_EQ(listed(faultsOf(reply, c, 0)), "") << c.name << " /" << command.toStdString() << ":\n"
                                                         << reply.toStdString();
        }
    }
    // Asked for in a sentence, a script is about the topic and not the sentence.
    const auto script = backend::rag::composeRichReply(u"Write me a reel script about cold proofing"_s, {}, {}, brand, {});
    EXPECT_TRUE(script.startsWith(u"A 60-second script about cold proofing."_s)) << script.toStdString();
}
