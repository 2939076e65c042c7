/*
 * Writes chat replies from fixed templates, the workspace's brand settings and passages found in
 * its documents. writingAskIn() reads a message into a WritingAsk, or gives nothing when it is no
 * writing request; composeWriting() answers such an ask, and composeAnswer() answers a plain
 * question. Both turn the brand into a Voice that fills the templates and the hits into a few
 * Facts, then build a list of Parts. rendered() turns the parts into the final text, in the shape
 * the instruction asks for, so the builders need not know how short the reply will be.
 */
#include "rag/chat_answer.h"

#include "generate/post_text.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

constexpr int defaultArticleWords = 600;
// Sets how many sections an article gets: 600 asked words give 600 / 140 = 4.
constexpr int wordsPerSection = 140;
// A shorter wish is raised to this, so "a 50-word article" is planned as one of 150 words.
constexpr int minArticleWords = 150;
constexpr int defaultListItems = 5;
// Matches the twenty entries of ideaTemplates(), so a list of ideas can be filled without
// repeating one. Raise both together.
constexpr int maxListItems = 20;
// A soft limit: it is tested before a paragraph is added, so the paragraph that crosses it stays
// whole.
constexpr int conciseWords = 120;
constexpr int factsPerReply = 4;

// The words of the brand that the templates set: {t} the subject after "about", {aud}, {niche},
// {brand} and {tone}.
struct Voice {
    // What the templates put after "about": the topic of the message, else the brand's niche, else
    // "this topic".
    QString subject;
    QString title;
    QString audience;
    QString niche;
    QString brand;
    QString tone;
};

// Goes by the first letter: "edgy" gives "an edgy", "clear" gives "a clear". The word must not be
// empty, which toneWord() ensures for the tone.
QString indefinite(const QString &word)
{
    return (QStringView(u"aeiouAEIOU").contains(word.front()) ? u"an "_s : u"a "_s) + word;
}

// Fills the placeholders of a template. "{atone}" is the tone with its article and is a token of
// its own: the brace is part of each match, so "{tone}" does not match inside it.
QString spoken(const QString &text, const Voice &voice)
{
    QString out = text;
    out.replace(u"{t}"_s, voice.subject)
        .replace(u"{aud}"_s, voice.audience)
        .replace(u"{niche}"_s, voice.niche)
        .replace(u"{brand}"_s, voice.brand)
        .replace(u"{atone}"_s, indefinite(voice.tone))
        .replace(u"{tone}"_s, voice.tone)
        .replace(u"{title}"_s, voice.title);
    // A template may open with a placeholder: "{t} is here" with the subject "sourdough" has to
    // read "Sourdough is here".
    if (!out.isEmpty())
        out[0] = out.at(0).toUpper();
    return out;
}

// A stored tone is often a picker's label ("Edgy"): inside a sentence it reads in lower case.
QString toneWord(const QString &tone)
{
    // The word used here keeps the tone from being empty, which indefinite() relies on when it
    // looks at the first letter.
    if (tone.isEmpty())
        return u"clear"_s;
    // A single word is taken for a label and lowered; a tone of several words is left as it was
    // typed.
    return tone.contains(u' ') ? tone : tone.toLower();
}

// Gives each brand field left empty a neutral phrase, so a template reads as a sentence in a
// workspace with no settings.
Voice voiceOf(const QString &subject, const BrandContext &brand)
{
    const auto topic = post_text::topicOf(subject);
    Voice voice;
    // A topic that does not read well after "about" is passed over as the subject, though its
    // words may still make the title below.
    const bool about = !topic.words.isEmpty() && topic_phrase::fits(topic, topic_phrase::Fit::About);
    voice.subject = about ? topic.words : (brand.niche.isEmpty() ? u"this topic"_s : brand.niche);
    voice.title = topic.words.isEmpty() ? topic_phrase::topicOf(voice.subject).title() : topic.title();
    voice.audience = brand.audience.isEmpty() ? u"your followers"_s : brand.audience;
    voice.niche = brand.niche.isEmpty() ? u"your field"_s : brand.niche;
    voice.brand = brand.name.isEmpty() ? u"your brand"_s : brand.name;
    voice.tone = toneWord(brand.tone);
    return voice;
}

// A passage's line without the hashtags and handles a post ends with.
QString withoutTags(const QString &text)
{
    // A tag counts at the start or after a blank, and that blank goes with it: "Fresh bread daily.
    // #bakery @shop" becomes "Fresh bread daily.", while the "#" in "C# tips" stays. The Unicode
    // option lets accented and non-Latin letters belong to a tag.
    static const QRegularExpression tags(u"(?:^|\\s)[#@][\\w&]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).replace(tags, QString()).simplified();
}

// One quotable statement from the workspace's documents, with the title of the document it came
// from.
struct Fact {
    QString source;
    QString text;
};

// The most relevant sentences of each passage that says something, one document once.
QList<Fact> factsFrom(const QList<Hit> &hits, const QString &question)
{
    // Facts keep the order of the hits, and the builders rely on that: a rewrite without a text of
    // its own takes the first one.
    QList<Fact> facts;
    QSet<QString> seen;
    for (const auto &hit : hits) {
        if (facts.size() >= factsPerReply || seen.contains(hit.chunk.documentId))
            continue;
        const auto text = withoutTags(passageFor(hit.chunk.text, question));
        if (text.size() < 3)
            continue;
        // Marked after the length test, so a document whose first passage held nothing but tags
        // can still give a fact from a later hit.
        seen.insert(hit.chunk.documentId);
        facts.append({hit.chunk.title, topic_phrase::closed(text)});
    }
    return facts;
}

// The text was closed as a sentence in factsFrom(), so the line needs no punctuation of its own.
QString quoted(const Fact &fact)
{
    return u"From \"%1\": %2"_s.arg(fact.source, fact.text);
}

// Empty when neither documents nor brand were used; the callers test for that before they add a
// note.
QString sourcesLine(const QList<Fact> &facts, bool usedBrand)
{
    QStringList names;
    for (const auto &fact : facts)
        names.append(u"\"%1\""_s.arg(fact.source));
    if (usedBrand)
        names.append(u"your workspace's brand settings"_s);
    if (names.isEmpty())
        return {};
    return u"*Sources: %1.*"_s.arg(names.join(u", "_s));
}

// A reply as parts, so that a shorter version can keep every point and drop only what
// elaborates it.
struct Part {
    // Headings are dropped from concise replies and checklists, notes pass through unchanged in
    // every shape, and items are numbered.
    enum class Kind { Heading, Paragraph, Item, Note };
    Kind kind = Kind::Paragraph;
    QString key{};          // the point; a heading's or a note's whole text
    QStringList more{};     // the sentences that elaborate it; alone, a framing line a short reply drops
    bool whole = false;     // an item whose text is a quoted fact, never cut
};

// Full and Formal keep each part with its elaboration; the other three keep the point alone and
// tighten it.
enum class Shape { Full, Punchy, Concise, Checklist, Formal };

// The first match wins, so "more concise and professional" gives Concise. An instruction with none
// of these words, or an empty one, gives Full.
Shape shapeOf(const QString &instruction)
{
    const auto wish = instruction.toLower();
    if (wish.contains(u"punchier"_s))
        return Shape::Punchy;
    if (wish.contains(u"concise"_s))
        return Shape::Concise;
    if (wish.contains(u"checklist"_s))
        return Shape::Checklist;
    if (wish.contains(u"professional"_s) || wish.contains(u"executive"_s))
        return Shape::Formal;
    return Shape::Full;
}

// Punchy lines say it without the hedges and the long way round.
QString tightened(QString sentence)
{
    // Applied from top to bottom; a removed phrase takes the blanks after it along. "It is worth
    // noting that we actually bake a lot of cakes." loses "actually", turns "a lot of" into
    // "many", then loses its opening and ends as "We bake many cakes."
    static const QList<std::pair<QRegularExpression, QString>> plainer = {
        {QRegularExpression(u"\\b(?:really|very|just|basically|actually|quite|simply|kind of|sort of)\\s+"_s,
                            QRegularExpression::CaseInsensitiveOption), QString()},
        {QRegularExpression(u"\\bin order to\\b"_s, QRegularExpression::CaseInsensitiveOption), u"to"_s},
        {QRegularExpression(u"\\bis able to\\b"_s, QRegularExpression::CaseInsensitiveOption), u"can"_s},
        {QRegularExpression(u"\\ba lot of\\b"_s, QRegularExpression::CaseInsensitiveOption), u"many"_s},
        {QRegularExpression(u"\\bdue to the fact that\\b"_s, QRegularExpression::CaseInsensitiveOption), u"because"_s},
        {QRegularExpression(u"\\bat this point in time\\b"_s, QRegularExpression::CaseInsensitiveOption), u"now"_s},
        {QRegularExpression(u"\\bit is worth (?:noting|saying) that\\s+"_s, QRegularExpression::CaseInsensitiveOption), QString()},
        {QRegularExpression(u"\\bI think (?:that )?"_s), QString()},
    };
    for (const auto &[pattern, plain] : plainer)
        sentence.replace(pattern, plain);
    sentence = sentence.simplified();
    // Removing an opening phrase can leave a lower-case word at the front.
    if (!sentence.isEmpty())
        sentence[0] = sentence.at(0).toUpper();
    return sentence;
}

// A sentence up to its first comma, closed: the point without its afterthought.
QString firstClause(const QString &sentence)
{
    // The blank after the comma is part of the search, so a number such as "1,000" is not cut in
    // two.
    const auto comma = sentence.indexOf(u", "_s);
    return comma < 0 ? sentence : topic_phrase::closed(sentence.left(comma));
}

// Counts runs of text between blanks, so a "#" or a dash standing alone counts as a word and an
// empty text gives 0.
int wordsIn(const QString &text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return int(text.split(blanks, Qt::SkipEmptyParts).size());
}

// Goes through the parts once, adding at most one line for each, then joins the lines. Numbers are
// given here and not by the builders, because the shape decides which lines exist at all.
QString rendered(const QList<Part> &parts, Shape shape)
{
    QStringList out;
    // Kept as long as `out`, since the joining loop reads both by the same index.
    QList<bool> itemLines;   // which lines of `out` are list items
    int number = 0;
    int step = 0;
    int words = 0;
    for (const auto &part : parts) {
        const auto before = out.size();
        // Any part that is not an item ends the running list, so the next list starts at 1 again.
        if (part.kind != Part::Kind::Item)
            number = 0;
        switch (part.kind) {
        case Part::Kind::Heading:
            if (shape == Shape::Full || shape == Shape::Punchy || shape == Shape::Formal)
                out.append(part.key);
            break;
        case Part::Kind::Note:
            out.append(part.key);
            break;
        case Part::Kind::Paragraph:
        case Part::Kind::Item: {
            const bool item = part.kind == Part::Kind::Item;
            if (item)
                ++number;
            // Once a concise reply has its words, further paragraphs are left out. Items are
            // exempt, so a reply that was asked for ten ideas still has ten.
            if (shape == Shape::Concise && words >= conciseWords && !item)
                break;
            const bool full = shape == Shape::Full || shape == Shape::Formal;
            QString text;
            // A short list item is its idea alone, without the label in front of it.
            if (item && !part.more.isEmpty())
                text = full ? part.key + u" \u2014 "_s + part.more.join(u' ')
                            : tightened(part.whole ? part.more.join(u' ') : firstClause(part.more.first()));
            else if (full)
                text = QStringList(QStringList{part.key} + part.more).join(u' ').trimmed();
            else
                text = tightened(part.key);
            // This is how framing lines leave a short reply: their key is empty, and the short
            // shapes read just the key of a paragraph. The full shapes join it with the
            // elaboration and trim the blank that an empty key leaves in front.
            if (text.isEmpty())
                break;
            // Counted before the number is put in front, so "3." does not use up the limit.
            words += wordsIn(text);
            // A checklist numbers every point through; a list keeps its own numbers.
            if (shape == Shape::Checklist)
                text = u"%1. %2"_s.arg(++step).arg(text);
            else if (item)
                text = u"%1. %2"_s.arg(number).arg(text);
            out.append(text);
            break;
        }
        }
        // In a checklist every line counts as a list line, paragraphs included, because each point
        // there is numbered.
        while (itemLines.size() < out.size())
            itemLines.append(out.size() > before && (part.kind == Part::Kind::Item || shape == Shape::Checklist));
    }
    // A list's items stand on consecutive lines: a blank line between them starts a new list,
    // which renders every item as "1.".
    QString text;
    // Two neighbouring list lines are joined by one line break, anything else by a blank line.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i > 0)
            text += itemLines[i] && itemLines[i - 1] ? u"\n"_s : u"\n\n"_s;
        text += out[i];
    }
    if (shape == Shape::Formal)
        text.prepend(u"**Summary.** "_s);
    return text;
}

// --- Articles ---------------------------------------------------------------------------------

struct Section {
    QString heading;
    // Taken from the front and cut off wherever the length is reached, so the first must carry the
    // section alone and a later one may refer back but not ahead.
    QStringList sentences;
};

// Nine sections of seven sentences each. Their order counts: a shorter article takes the first
// few, so the most general ones belong at the top.
QList<Section> articleSections()
{
    return {
        {u"Why it matters to {aud}"_s,
         {u"Ask {aud} what trips them up, and the talk soon turns to questions about {t}."_s,
          u"It is one of those subjects that looks small from the outside and decides a lot once you are in it."_s,
          u"Getting it right saves time, money and a good deal of frustration, and getting it wrong tends to repeat itself."_s,
          u"That is why {brand} keeps coming back to it in {niche}: the people we write for meet it every week."_s,
          u"The good news is that most of what matters fits in a handful of habits anyone can learn."_s,
          u"None of them needs special equipment or a big budget, only attention and a little patience."_s,
          u"Once those habits are in place, the results stop feeling like luck and start feeling like a method."_s}},
        {u"What is really going on"_s,
         {u"Before changing anything, it helps to see the mechanics behind the talk about {t}."_s,
          u"Most problems come from two or three causes that show up together, which is why one fix alone often disappoints."_s,
          u"Timing is usually the first of them, because a step that is rushed or left too long changes everything after it."_s,
          u"The second is the setting you work in, which quietly shifts from one day or season to the next."_s,
          u"The third is habit: the way you learned to do it first is the way you keep doing it, even when it no longer fits."_s,
          u"Seen together, these causes explain most of the surprises people describe."_s,
          u"Naming them also makes the next steps obvious, since each one has a matching fix."_s}},
        {u"The mistakes we see most"_s,
         {u"The first mistake is changing several things at once, so nobody can tell which change helped."_s,
          u"The second is following a recipe or a rule of thumb without checking whether it suits your own situation."_s,
          u"The third is judging too early, before the result has had time to show what it really is."_s,
          u"Another common one is copying what works for others in {niche} without asking why it works for them."_s,
          u"Many people also skip writing down what they did, which turns every attempt into a fresh guess."_s,
          u"Finally, there is the temptation to give up after one bad result, when one result proves very little."_s,
          u"Each of these is easy to avoid once you know to look for it."_s}},
        {u"A step-by-step approach"_s,
         {u"Start by picking one thing to change and keeping everything else the same."_s,
          u"Write down where you are today, so that you have something to compare against."_s,
          u"Make the change, then give it a fair run before you decide whether it worked."_s,
          u"Look at the result with fresh eyes and note what changed, what stayed and what surprised you."_s,
          u"Keep the change if it helped, undo it if it did not, and move on to the next one."_s,
          u"Repeat the loop a few times and the pattern becomes clear far sooner than you might expect."_s,
          u"This slow, steady method beats a grand overhaul almost every time."_s}},
        {u"What we have learned at {brand}"_s,
         {u"At {brand} we have worked through this with {aud} many times, and a few lessons keep repeating."_s,
          u"The simplest version of the method is usually the one people keep using after the first week."_s,
          u"Small, visible wins matter more than perfect results, because they keep people going."_s,
          u"People learn faster from one honest example than from ten pages of theory."_s,
          u"And the best questions come from the people doing the work, not from the people writing about it."_s,
          u"That is why we keep to {atone} voice: it is how these conversations actually sound."_s,
          u"If any of this sounds familiar, you are in good company."_s}},
        {u"Tools and habits that help"_s,
         {u"A notebook, paper or digital, is the most useful tool here, because memory is a poor record keeper."_s,
          u"A fixed routine helps too: the same time, the same place, the same order of steps."_s,
          u"A timer takes the guesswork out of the steps that depend on time."_s,
          u"A friend or a community in {niche} to compare notes with speeds everything up."_s,
          u"Photos of each attempt make changes visible that words tend to miss."_s,
          u"None of these costs much, and together they turn a vague effort into a clear process."_s,
          u"Pick the two that suit you best and start with those."_s}},
        {u"How to tell it is working"_s,
         {u"Progress is easier to see when you decide in advance what better would look like."_s,
          u"Choose one or two signs you can check every time, rather than a long list you will never finish."_s,
          u"Compare each result with your notes, not with your memory of the best attempt you ever had."_s,
          u"Expect the line to wobble: a bad day in the middle of a good trend is normal."_s,
          u"After a few weeks, look back over the whole record and the direction will be plain."_s,
          u"If nothing has moved, that is useful too, because it tells you to try the next change on your list."_s,
          u"Either way, you will know more than you did when you started."_s}},
        {u"Questions people ask"_s,
         {u"People often ask how long it takes to see a difference, and the honest answer is a few weeks of steady practice."_s,
          u"They also ask whether the rules change with the seasons, and they do, a little, which is why notes matter."_s,
          u"Another frequent question is whether expensive kit makes a difference; usually it does not at the start."_s,
          u"Some wonder whether they are doing it wrong because their results differ from others'; different is often fine."_s,
          u"And many ask where to begin, to which the answer is the first mistake on the list above."_s,
          u"If you have a question that is not here, it is probably one that {aud} share, so ask it."_s,
          u"We answer these in our posts every week."_s}},
        {u"Putting it into practice this week"_s,
         {u"Pick one step from this article and try it before the week is out."_s,
          u"Write down what you did and what you saw, even if it is only a line."_s,
          u"Share the result with someone who cares about it as much as you do."_s,
          u"Next week, pick the next step and do the same."_s,
          u"In a month you will have a record, a routine and results you can explain."_s,
          u"That is how {aud} get good at this: not all at once, but one honest attempt at a time."_s,
          u"We would love to hear how it goes."_s}},
    };
}

// Builds an article from an opening, the documents' facts, as many template sections as the length
// allows, and a closing takeaway. The word count is kept along the way, since it decides where the
// sections stop.
QList<Part> articleParts(const WritingAsk &ask, const Voice &voice, const QList<Fact> &facts, bool usedBrand)
{
    auto sections = articleSections();
    QList<Part> parts;
    parts.append({Part::Kind::Heading, u"# "_s + voice.title, {}});
    parts.append({Part::Kind::Paragraph,
                  spoken(u"This is a practical guide about {t}, written for {aud}."_s, voice),
                  {spoken(u"It keeps to the {tone} voice of {brand} and stays close to what we see every day in {niche}."_s, voice)}});
    // The opening and the quoted facts count towards the asked length, so long facts leave less
    // room for the template sections.
    int words = 0;
    for (const auto &part : parts)
        words += wordsIn(part.key) + wordsIn(part.more.join(u' '));
    // What the documents say comes first, as its own section, so no fact is lost to the length.
    if (!facts.isEmpty()) {
        parts.append({Part::Kind::Heading, u"## What your notes already say"_s, {}});
        for (const auto &fact : facts) {
            parts.append({Part::Kind::Paragraph, quoted(fact), {}});
            words += wordsIn(quoted(fact));
        }
    }
    // Each section adds its lead sentence, then the rest sentence by sentence, until the asked
    // length is reached.
    const int closing = 40;
    // A short article takes fewer sections rather than one line of each.
    sections = sections.mid(0, std::clamp(ask.words / wordsPerSection, 2, int(sections.size())));
    // One list for each section kept above: 150 asked words give 150 / 140 = 1, raised to 2
    // sections, and 3000 give 21, held at the nine there are. Sentences are chosen across the
    // sections but printed section by section, so they are gathered here first.
    QList<QStringList> chosen(sections.size());
    // Round 0 takes the first sentence of each section, round 1 the second, and so on, which keeps
    // the sections about equally long. `closing` holds back 40 words for the takeaway, which is
    // added whatever the length.
    for (qsizetype round = 0; words + closing < ask.words; ++round) {
        bool added = false;
        for (qsizetype i = 0; i < sections.size() && words + closing < ask.words; ++i) {
            if (round >= sections[i].sentences.size())
                continue;
            const auto sentence = spoken(sections[i].sentences[round], voice);
            chosen[i].append(sentence);
            // With its first sentence a section also brings its heading; the 1 is for the "##" in
            // front, which wordsIn() counts as a word.
            words += wordsIn(sentence) + (round == 0 ? wordsIn(sections[i].heading) + 1 : 0);
            added = true;
        }
        // A round that adds nothing means the templates are used up. Without this break, an asked
        // length beyond what they hold would keep the loop running for ever.
        if (!added)
            break;
    }
    // Seven chosen sentences become a paragraph of four and one of three. The first of each is the
    // key, so a punchy reply keeps sentences one and five and drops the rest.
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // Happens when the facts, or the sections before it, have already filled the length; a
        // heading with nothing under it would be left otherwise.
        if (chosen[i].isEmpty())
            continue;
        parts.append({Part::Kind::Heading, u"## "_s + spoken(sections[i].heading, voice), {}});
        // Paragraphs of up to four sentences, the first of each the point it makes.
        for (qsizetype at = 0; at < chosen[i].size(); at += 4)
            parts.append({Part::Kind::Paragraph, chosen[i][at], chosen[i].mid(at + 1, 3)});
    }
    // Its words were reserved by `closing`, so they are not added to the count.
    parts.append({Part::Kind::Heading, u"## The takeaway"_s, {}});
    parts.append({Part::Kind::Paragraph,
                  spoken(u"Whatever you take away about {t}, remember this: good results come from a few steady habits, tried one at a time and written down."_s, voice),
                  {spoken(u"Start small, keep notes and share what you learn with {aud}."_s, voice)}});
    if (const auto sources = sourcesLine(facts, usedBrand); !sources.isEmpty())
        parts.append({Part::Kind::Note, sources, {}});
    return parts;
}

// --- Lists ------------------------------------------------------------------------------------

struct Idea {
    // Also used for captions, where the title is the caption itself and the detail its call to
    // action.
    QString title;
    QString detail;
};

QList<Idea> ideaTemplates()
{
    return {
        {u"The beginner's mistake"_s, u"Show the most common mistake {aud} make about {t}, and the fix in one line."_s},
        {u"Behind the scenes at {brand}"_s, u"Film an ordinary day at {brand}, start to finish, and talk about {t} on the way."_s},
        {u"A myth, busted"_s, u"Take one thing everybody in {niche} repeats about {t} and test it honestly."_s},
        {u"Before and after"_s, u"Put two results side by side and explain the one change between them."_s},
        {u"Three numbers"_s, u"Share three figures about {t} that surprised you, with what they mean for {aud}."_s},
        {u"Ask the audience"_s, u"Pose a question about {t} and answer the best replies in a follow-up."_s},
        {u"The one-minute lesson"_s, u"Teach the single most useful thing about {t} in under sixty seconds."_s},
        {u"A customer's story"_s, u"Let a customer tell, in their own words, what they learned about {t}."_s},
        {u"The checklist"_s, u"A short, saveable checklist about {t} that people can keep beside them."_s},
        {u"What we would do differently"_s, u"An honest look back at what {brand} learned the hard way about {t}."_s},
        {u"Tools of the trade"_s, u"The few tools you actually use for {t}, and the ones you stopped using."_s},
        {u"Seasonal twist"_s, u"How {t} changes with the season, and what to adjust this month."_s},
        {u"The quick win"_s, u"One change about {t} that shows a result the same day."_s},
        {u"Reply to a comment"_s, u"Turn a real question from your comments about {t} into a full answer."_s},
        {u"A day in numbers"_s, u"Walk through a day at {brand} told only in times and quantities."_s},
        {u"Compare the options"_s, u"Set two common approaches to {t} against each other and say which you pick and why."_s},
        {u"The slow version"_s, u"A calm, close-up piece about {t} for the people who like the detail."_s},
        {u"Expert corner"_s, u"Invite someone you respect in {niche} to share one tip about {t}."_s},
        {u"Try this at home"_s, u"A small experiment about {t} that {aud} can repeat and report back on."_s},
        {u"The recap"_s, u"Round up the best of what you have shared about {t} so far, in one place."_s},
    };
}

// Captions to post as they stand: the first sentence is the caption's point, the rest its call.
QList<Idea> captionTemplates()
{
    // Eight entries, fewer than a list may ask for; listParts() starts over when they run out.
    return {
        {u"{t} is here, and it was worth the wait."_s, u"Which one are you trying first?"_s},
        {u"Made for {aud}: {t}."_s, u"Tag someone who needs to see this."_s},
        {u"Small batch, big flavour: {t}."_s, u"Save this for your next visit to {brand}."_s},
        {u"The secret behind {t}? Time, patience and no shortcuts."_s, u"Ask us anything in the comments."_s},
        {u"{t}, the {brand} way."_s, u"Tell us what you would pair it with."_s},
        {u"If you only try one thing this week, make it {t}."_s, u"Drop a heart if you are in."_s},
        {u"We could talk about {t} all day."_s, u"Follow along for more from {brand}."_s},
        {u"New here? Start with {t}."_s, u"Everything else can wait."_s},
    };
}

// The documents' facts come first and the templates fill up to the asked count. Captions and ideas
// take separate paths: captions repeat their templates when needed, ideas do not.
QList<Part> listParts(const WritingAsk &ask, const Voice &voice, const QList<Fact> &facts, bool usedBrand)
{
    QList<Part> parts;
    const auto what = ask.captions ? u"captions"_s : u"ideas"_s;
    // The empty key makes this a framing line that the short shapes drop. Count and kind are put
    // in before spoken() adds the brand's words, so a "%1" inside those is not taken for a place
    // marker.
    parts.append({Part::Kind::Paragraph, {},
                  {spoken(u"Here are %1 %2 about {t} for {aud}, in the {tone} voice of {brand}:"_s.arg(ask.count).arg(what), voice)}});
    if (ask.captions) {
        // A caption of the documents' own words leads, ready to post with its call to action.
        qsizetype used = 0;
        for (const auto &fact : facts) {
            // A request for two captions with four facts at hand gets two, both from the
            // documents.
            if (used >= ask.count)
                break;
            // The last argument marks the item as whole: a short reply tightens the fact and its
            // call to action but does not cut them at a comma.
            parts.append({Part::Kind::Item, u"**From \"%1\"**"_s.arg(fact.source),
                          {fact.text, u"Come and taste it this week."_s}, true});
            ++used;
        }
        const auto captions = captionTemplates();
        // `used` goes on from the facts while `i` runs through the templates. Twelve captions with
        // two facts need ten more: templates 1 to 8, then 1 and 2 again.
        for (qsizetype i = 0; used < ask.count; ++i, ++used) {
            const auto &caption = captions[i % captions.size()];
            // The label counts the facts too, so "Caption 3" is also the third item of the list.
            parts.append({Part::Kind::Item, u"**Caption %1**"_s.arg(used + 1),
                          {spoken(caption.title, voice), spoken(caption.detail, voice)}, true});
        }
        if (const auto sources = sourcesLine(facts, usedBrand); !sources.isEmpty())
            parts.append({Part::Kind::Note, sources, {}});
        return parts;
    }
    const auto ideas = ideaTemplates();
    // The documents' own facts lead, each as an idea of its own.
    qsizetype used = 0;
    for (const auto &fact : facts) {
        if (used >= ask.count)
            break;
        // Whole as well, so the quoted statement is not cut to its first clause.
        parts.append({Part::Kind::Item, u"**Share what \"%1\" says**"_s.arg(fact.source), {fact.text}, true});
        ++used;
    }
    // Not marked whole, so a short reply keeps the detail up to its first comma: "Show the most
    // common mistake your followers make about bread, and the fix in one line." ends after
    // "bread". The bound on `i` matters for an ask whose count did not pass through the clamp in
    // writingAskIn().
    for (qsizetype i = 0; used < ask.count && i < ideas.size(); ++i, ++used)
        parts.append({Part::Kind::Item, u"**%1**"_s.arg(spoken(ideas[i].title, voice)), {spoken(ideas[i].detail, voice)}});
    if (const auto sources = sourcesLine(facts, usedBrand); !sources.isEmpty())
        parts.append({Part::Kind::Note, sources, {}});
    return parts;
}

// --- Rewrites ---------------------------------------------------------------------------------

QString rewritten(const QString &source)
{
    // Splits at the blanks after a sentence's end and leaves the mark with its sentence. A full
    // stop inside "3.5" has no blank after it and does not split.
    static const QRegularExpression boundary(u"(?<=[.!?])\\s+"_s);
    QStringList out;
    // The text is simplified first, so line breaks and paragraphs of the source become one running
    // paragraph.
    for (const auto &sentence : source.simplified().split(boundary, Qt::SkipEmptyParts)) {
        auto line = tightened(sentence);
        if (!line.isEmpty())
            out.append(topic_phrase::closed(line));
    }
    return out.join(u' ');
}

// The text to rewrite is the one in the message, else the first fact from the documents, else
// there is none and the reply asks for it.
QList<Part> rewriteParts(const WritingAsk &ask, const Voice &voice, const QList<Fact> &facts, bool usedBrand)
{
    QList<Part> parts;
    QString source = ask.source;
    // Holds just the fact that was rewritten. Passing `facts` to sourcesLine() instead would name
    // documents that the reply did not use.
    QList<Fact> used;
    if (source.isEmpty() && !facts.isEmpty()) {
        source = facts.first().text;
        used.append(facts.first());
    }
    if (source.isEmpty()) {
        parts.append({Part::Kind::Paragraph,
                      u"Paste the text after a colon, or attach it, and I will rewrite it in the voice of %1."_s.arg(voice.brand), {}});
        return parts;
    }
    const auto text = rewritten(source);
    parts.append({Part::Kind::Paragraph, text, {}});
    // A remark about the rewrite, with an empty key so that punchy and concise replies consist of
    // the text alone.
    parts.append({Part::Kind::Paragraph, {},
                  {spoken(u"*I kept every point, cut the filler and set it in the {tone} voice of {brand} for {aud}.*"_s, voice)}});
    if (const auto sources = sourcesLine(used, usedBrand); !sources.isEmpty())
        parts.append({Part::Kind::Note, sources, {}});
    return parts;
}

// --- Brand facts ------------------------------------------------------------------------------

QList<Part> brandFactParts(const WritingAsk &ask, const BrandContext &brand, const Voice &voice)
{
    // For this kind of ask the subject is the whole question, so its words tell which settings are
    // wanted; one question may ask for several.
    const auto lower = ask.subject.toLower();
    // The three tests below cover each word that the brand question pattern in writingAskIn()
    // accepts, so an ask from there gets at least one sentence. A new word in that pattern needs a
    // test here.
    QStringList said;
    if (lower.contains(u"audience"_s) || lower.contains(u"target"_s) || lower.contains(u"who"_s))
        said.append(brand.audience.isEmpty() ? u"No target audience is set for %1 yet: add one in Brand Settings."_s.arg(voice.brand)
                                             : u"%1 speaks to %2."_s.arg(voice.brand, brand.audience));
    // The brand is named in the first sentence and becomes "It" in the next: asked for audience
    // and tone, the reply says who the brand speaks to, then "It writes in a warm tone."
    if (lower.contains(u"tone"_s) || lower.contains(u"voice"_s))
        said.append(brand.tone.isEmpty() ? u"No tone is set for %1 yet."_s.arg(voice.brand)
                                         : u"%1 writes in %2 tone."_s.arg(said.isEmpty() ? voice.brand : u"It"_s,
                                                                           indefinite(voice.tone)));
    if (lower.contains(u"niche"_s) || lower.contains(u"industry"_s) || lower.contains(u"market"_s))
        said.append(brand.niche.isEmpty() ? u"No niche is set for %1 yet."_s.arg(voice.brand)
                                          : u"%1 works in %2."_s.arg(said.isEmpty() ? voice.brand : u"It"_s, brand.niche));
    // Context nobody asked for. It goes into the part's elaboration, so a short reply gives the
    // bare answer.
    QStringList more;
    if (!brand.description.isEmpty())
        more.append(topic_phrase::closed(brand.description));
    // Left out when the question was about the tone, which the answer above has then already
    // given.
    if (!lower.contains(u"tone"_s) && !brand.tone.isEmpty())
        more.append(u"Everything I write for it keeps %1 tone."_s.arg(indefinite(voice.tone)));
    QList<Part> parts{{Part::Kind::Paragraph, said.join(u' '), more}};
    parts.append({Part::Kind::Note, sourcesLine({}, true), {}});
    return parts;
}

// Reads digits, with or without thousands commas, or a word: "1,200" gives 1200, and "twelve" at
// index 11 gives 12. Anything else, a number too large for an int included, gives 0, which the
// callers' clamps raise to their minimum.
int numberIn(const QString &word)
{
    static const QStringList words = {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s, u"six"_s, u"seven"_s,
                                      u"eight"_s, u"nine"_s, u"ten"_s, u"eleven"_s, u"twelve"_s, u"thirteen"_s,
                                      u"fourteen"_s, u"fifteen"_s, u"sixteen"_s, u"seventeen"_s, u"eighteen"_s,
                                      u"nineteen"_s, u"twenty"_s};
    bool ok = false;
    const int digits = QString(word).remove(u',').toInt(&ok);
    if (ok)
        return digits;
    const auto at = words.indexOf(word.toLower());
    return at < 0 ? 0 : int(at) + 1;
}

// The subject of an ask: after its "about", "on" or "for", without the wishes that follow.
QString subjectOf(const QString &message, qsizetype from)
{
    static const QRegularExpression lead(u"\\b(?:about|on|around|regarding|for)\\s+"_s, QRegularExpression::CaseInsensitiveOption);
    // The search starts behind the matched request, so an "on" or "for" earlier in the message is
    // not taken for the lead. Without a lead word, all that follows the request is the subject.
    const auto match = lead.match(message, from);
    QString subject = match.hasMatch() ? message.mid(match.capturedEnd()) : message.mid(from);
    // Each alternative runs to the end of the text, so everything from the first such wish on is
    // dropped. "Write an article about sourdough bread in a friendly tone" leaves "sourdough
    // bread".
    static const QRegularExpression wishes(
        u"(?:,?\\s*(?:with|using|in)\\s+(?:sub)?headings\\b.*|,?\\s*numbered\\b.*|,?\\s*in an? [\\w-]+ (?:tone|voice)\\b.*"
        "|,?\\s*(?:please|thanks)\\b.*)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    subject.replace(wishes, QString());
    return subject.trimmed();
}

} // namespace

// Tries the kinds in a fixed order, and the first match wins: article, list with a count, list
// without one, rewrite, brand question. So "write a guide with 5 tips" is an article, not a list.
std::optional<WritingAsk> writingAskIn(const QString &message)
{
    // Turns line breaks into blanks, so the patterns can match across the lines of a message.
    const auto text = message.simplified();
    const auto lower = text.toLower();
    // Needs both a verb and a kind of text after it. "blog post" stands before "blog" so that the
    // match takes both words and "post" does not slip into the subject.
    static const QRegularExpression article(
        u"\\b(?:write|draft|create|compose|give me|produce)\\b.*?\\b(article|blog post|blog|essay|guide|newsletter)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression length(u"\\b(\\d[\\d,]*)\\s*-?\\s*words?\\b"_s, QRegularExpression::CaseInsensitiveOption);
    if (const auto m = article.match(text); m.hasMatch()) {
        WritingAsk ask{.kind = WritingAsk::Kind::Article};
        const auto asked = length.match(text);
        // The length may stand anywhere in the message, before or after the kind: "a 300-word
        // article" and "an article of 300 words" both give 300.
        ask.words = asked.hasMatch() ? numberIn(asked.captured(1)) : defaultArticleWords;
        // The upper bound reckons with eight characters a word, so that the article fits the
        // longest reply allowed.
        ask.words = std::clamp(ask.words, minArticleWords, int(maxReplyChars / 8));
        ask.subject = subjectOf(text, m.capturedEnd());
        return ask;
    }
    // Up to two words may stand between number and noun, as in "5 quick Instagram tips". Numbers
    // of three digits do not match: "give me 300 tips" falls to the next pattern and gets the
    // default count.
    static const QRegularExpression list(
        u"\\b(\\d{1,2}|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|fifteen|twenty)\\s+(?:[\\w-]+\\s+){0,2}?"
        "(ideas|tips|ways|hooks|titles|headlines|questions|reasons|steps|examples|topics|names|captions|things|points|mistakes|angles)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression listWithoutCount(
        u"\\b(?:list|give me|suggest|brainstorm)\\b.*\\b(ideas|tips|ways|hooks|titles|headlines|topics|angles)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = list.match(text); m.hasMatch()) {
        WritingAsk ask{.kind = WritingAsk::Kind::List};
        // "50 tips" gives 20 and "0 ideas" gives 1, so a list has at least one item.
        ask.count = std::clamp(numberIn(m.captured(1)), 1, maxListItems);
        // "3 caption ideas" and "3 captions" both ask for captions to post.
        ask.captions = m.captured(0).contains(u"caption"_s, Qt::CaseInsensitive);
        ask.subject = subjectOf(text, m.capturedEnd());
        return ask;
    }
    // Comes after the counted pattern; tried first, it would take "give me 10 tips" and lose the
    // ten.
    if (const auto m = listWithoutCount.match(text); m.hasMatch()) {
        WritingAsk ask{.kind = WritingAsk::Kind::List, .count = defaultListItems};
        ask.subject = subjectOf(text, m.capturedEnd());
        return ask;
    }
    static const QRegularExpression rewrite(u"^(?:please\\s+)?(?:rewrite|rephrase|reword|polish|tighten|edit)\\b"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    if (rewrite.match(text).hasMatch()) {
        WritingAsk ask{.kind = WritingAsk::Kind::Rewrite};
        // The text follows a colon or stands in quotes; without either, the attached file is it.
        const auto raw = message.trimmed();
        // Runs from the first quotation mark to the last one, and across line breaks, because
        // `raw` still has them.
        static const QRegularExpression quotedText(u"[\"\u201c](.+)[\"\u201d]"_s, QRegularExpression::DotMatchesEverythingOption);
        // The first colon wins, even over quotation marks; later colons belong to the text.
        // "Rewrite: Open: 9 to 5" gives "Open: 9 to 5".
        const auto colon = raw.indexOf(u':');
        if (colon >= 0)
            ask.source = raw.mid(colon + 1).trimmed();
        else if (const auto q = quotedText.match(raw); q.hasMatch())
            ask.source = q.captured(1).trimmed();
        // Never empty once the pattern has matched. It is what voiceOf() and factsFrom() work
        // from, so without a text of its own the message itself steers them.
        ask.subject = ask.source.isEmpty() ? raw : ask.source;
        return ask;
    }
    static const QRegularExpression brandQuestion(
        u"^(?:which|what|who|whom|describe|tell me)\\b.*\\b(?:audience|target|tone|niche|industry|market)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ours(u"\\b(?:we|our|us|this workspace|this brand|my brand|the brand|workspace)\\b"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    // Both patterns must match. "What is the target market for bikes?" names a brand word but not
    // the workspace, so it is no brand question.
    if (brandQuestion.match(text).hasMatch() && ours.match(lower).hasMatch())
        return WritingAsk{.kind = WritingAsk::Kind::BrandFact, .subject = text};
    // Not a writing request; the message can still go to composeAnswer() as a question.
    return std::nullopt;
}

// Collects voice and facts once, lets the builder for the ask's kind make the parts, and renders
// them. The instruction changes the shape alone: the same ask, hits and brand give the same parts.
QString composeWriting(const WritingAsk &ask, const QList<Hit> &hits, const BrandContext &brand,
                       const QString &instruction)
{
    const auto voice = voiceOf(ask.subject, brand);
    // Decides whether the sources line names the brand settings. A brand with just a name does not
    // count.
    const bool usedBrand = !brand.audience.isEmpty() || !brand.tone.isEmpty() || !brand.niche.isEmpty();
    const auto facts = factsFrom(hits, ask.subject);
    QList<Part> parts;
    switch (ask.kind) {
    case WritingAsk::Kind::Article: parts = articleParts(ask, voice, facts, usedBrand); break;
    case WritingAsk::Kind::List: parts = listParts(ask, voice, facts, usedBrand); break;
    case WritingAsk::Kind::Rewrite: parts = rewriteParts(ask, voice, facts, usedBrand); break;
    case WritingAsk::Kind::BrandFact: parts = brandFactParts(ask, brand, voice); break;
    }
    return rendered(parts, shapeOf(instruction));
}

// Quotes what the documents say without drawing a conclusion from it, then adds a line on how to
// write for the brand.
QString composeAnswer(const QString &message, const QList<Hit> &hits, const BrandContext &brand,
                      const QString &instruction)
{
    const auto facts = factsFrom(hits, message);
    const auto voice = voiceOf(message, brand);
    QList<Part> parts;
    if (facts.isEmpty()) {
        // The finding is the key and the advice its elaboration, so a short reply still says that
        // nothing was found.
        parts.append({Part::Kind::Paragraph,
                      u"I could not find anything about that in your knowledge base yet."_s,
                      {u"Add documents on the subject and I will draw on them."_s}});
    } else {
        // A framing line with an empty key; a short reply begins with the first quotation.
        parts.append({Part::Kind::Paragraph, {}, {u"Here is what your workspace says about it:"_s}});
        // Quotations do not go through spoken(), so a brace in a document's text stays as it is.
        for (const auto &fact : facts)
            parts.append({Part::Kind::Paragraph, quoted(fact), {}});
    }
    // Narrower than in composeWriting(): the niche does not count, because the line below speaks
    // of audience and tone alone.
    const bool usedBrand = !brand.audience.isEmpty() || !brand.tone.isEmpty();
    if (usedBrand) {
        // Holds one or two phrases, joined by "and" below: "for {aud}", "in {brand}'s {tone}
        // voice", or both. They are joined while still templates, and spoken() fills them in one
        // go.
        QStringList context;
        if (!brand.audience.isEmpty())
            context.append(u"for {aud}"_s);
        if (!brand.tone.isEmpty())
            context.append(u"in {brand}'s {tone} voice"_s);
        parts.append({Part::Kind::Paragraph, {},
                      {spoken(u"When you write about it, write %1."_s.arg(context.join(u" and "_s)), voice)}});
    }
    // With no facts but a brand set, the note names the brand settings alone.
    if (const auto sources = sourcesLine(facts, usedBrand); !sources.isEmpty())
        parts.append({Part::Kind::Note, sources, {}});
    return rendered(parts, shapeOf(instruction));
}

} // namespace backend::rag
