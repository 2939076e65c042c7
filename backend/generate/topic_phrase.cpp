#include "generate/topic_phrase.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace backend::topic_phrase {

namespace {

QSet<QString> setOf(QStringView words)
{
    QSet<QString> set;
    for (const auto word : words.split(u' ', Qt::SkipEmptyParts))
        set.insert(word.toString());
    return set;
}

// A small English lexicon: enough to tell the nouns of a topic from the words around them
// without a dictionary. A word it does not know counts as a noun.
const QSet<QString> &determiners()
{
    static const auto words = setOf(u"a an the this that these those my our your his her their its some any no "
                                    u"every each all both such another");
    return words;
}

const QSet<QString> &subjectPronouns()
{
    static const auto words = setOf(u"i we you they he she it");
    return words;
}

const QSet<QString> &questionWords()
{
    static const auto words = setOf(u"why how what when where who which whether");
    return words;
}

const QSet<QString> &auxiliaries()
{
    static const auto words = setOf(
        u"is are was were am be been being do does did doing done have has had having can could shall should "
        u"will would may might must isn't aren't wasn't weren't don't doesn't didn't can't couldn't shouldn't "
        u"won't wouldn't haven't hasn't i'm you're we're they're it's that's there's what's let's i've you've "
        u"we've i'll you'll we'll");
    return words;
}

const QSet<QString> &prepositions()
{
    static const auto words = setOf(
        u"about above across after against along among around at before behind below beneath beside between "
        u"beyond by down during except for from in inside into near of off on onto out outside over past since "
        u"through throughout till to toward towards under until up upon via with within without like unlike "
        u"vs versus");
    return words;
}

const QSet<QString> &otherFunctionWords()
{
    static const auto words = setOf(
        u"and or but nor yet so as if then than also just very too quite really even still only not never ever "
        u"always often sometimes here there now today tomorrow yesterday ago again once twice more most less "
        u"least much many few lot lots plenty etc please okay ok yes me us him them mine ours yours theirs "
        u"whatever however instead well top pro pros cons");
    return words;
}

const QSet<QString> &verbs()
{
    static const auto words = setOf(
        u"need needs needed go goes went gone going get gets got getting make makes made making take takes took "
        u"taken taking keep keeps kept become becomes became turn turns feel feels felt look looks seem seems "
        u"stay stays use uses using help helps know knows knew known think thinks thought say says said tell "
        u"tells told see sees saw seen give gives gave given find finds found try tries trying start starts stop "
        u"stops matter matters learn learns learnt grow grows grew grown build builds built create creates write "
        u"writes wrote written let lets put puts come comes came run runs ran happen happens mean means meant "
        u"save saves win wins won lose loses lost love loves hate hates want wants like likes avoid avoids fix "
        u"fixes boost boosts beat beats rise rises rose risen bring brings brought buy buys bought sell sells "
        u"sold pay pays paid meet meets met leave leaves read reads hear hears sit sits stand stands works "
        u"generate generates announce announces promote promotes introduce introduces remake reframe produce "
        u"explain explains describe describes discover discovers improve improves transform transforms unlock "
        u"unlocks nail nails skip skips ditch master masters share shares");
    return words;
}

const QSet<QString> &adjectives()
{
    static const auto words = setOf(
        u"long short cold hot warm cool soft hard good great best better bad worse worst new old big small "
        u"little large tiny easy easier easiest quick quicker fast faster slow simple perfect real true free high "
        u"higher low full open whole right wrong common basic ultimate essential different same other own last "
        u"first second third next early late young fresh crispy crunchy healthy happy beautiful amazing awesome "
        u"secret hidden viral punchy key main major minor important useful honest modern classic favorite "
        u"favourite proven actual total complete entire extra huge massive epic insane crazy weird strange bold "
        u"clear clean dark heavy deep rich poor cheap expensive smart quiet loud nice fine bright sweet sour "
        u"salty spicy raw ready sure able likely possible impossible difficult converting");
    return words;
}

const QSet<QString> &numberWords()
{
    static const auto words = setOf(
        u"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
        u"seventeen eighteen nineteen twenty thirty forty fifty sixty seventy eighty ninety hundred thousand "
        u"million billion dozen half");
    return words;
}

// What a request asks to make; in a topic they say little on their own.
const QSet<QString> &formatWords()
{
    static const auto words = setOf(
        u"post posts caption captions script scripts video videos reel reels short shorts hook hooks carousel "
        u"carousels thread threads article articles blog newsletter tweet tweets content titles title "
        u"description descriptions hashtags hashtag slides slide deck ad ads breakdown explainer tutorial guide "
        u"email emails teaser promo outline infographic clip clips ideas");
    return words;
}

// Nouns that head a list or count time, and say little without the words around them.
const QSet<QString> &generalNouns()
{
    static const auto words = setOf(
        u"tips tip ways way things thing mistakes mistake reasons reason steps step lessons lesson secrets "
        u"hacks hack tricks trick facts fact questions question examples signs rules rule habits habit myths "
        u"myth truths truth year years day days week weeks month months time times minute minutes hour hours "
        u"seconds beginners people");
    return words;
}

// Words after which "to" starts a verb ("how to score", "ways to grow").
const QSet<QString> &wordsBeforeAVerb()
{
    static const auto words = setOf(u"how want wants need needs have has had going try trying learn easy hard "
                                    u"time way ways able love like start used");
    return words;
}

// What asks for something to be made: the topic follows a connector ("a script about …").
const QSet<QString> &makingVerbs()
{
    static const auto words = setOf(u"write create make generate draft design produce build give plan turn remake "
                                    u"reframe craft compose prepare");
    return words;
}

// What asks for a topic to be told: the topic is what follows ("Announce our workshop").
const QSet<QString> &tellingVerbs()
{
    static const auto words = setOf(u"announce promote introduce share showcase highlight celebrate explain "
                                    u"describe teach");
    return words;
}

const QStringList &aboutConnectors()
{
    static const QStringList words = {u"about"_s, u"on"_s, u"regarding"_s, u"covering"_s};
    return words;
}

const QSet<QString> &otherConnectors()
{
    static const auto words = setOf(u"for from to around explaining showing showcasing announcing introducing "
                                    u"highlighting promoting featuring celebrating");
    return words;
}

const QSet<QString> &nounsEndingLikeAdverbs()
{
    static const auto words = setOf(u"family italy butterfly assembly supply belly jelly rally reply ally "
                                    u"anomaly melancholy monopoly");
    return words;
}

// Punctuation around a word; a "+" closing it stays ("C++").
bool isEdge(QChar c)
{
    return !c.isLetterOrNumber() && c != u'+';
}

// The token's letters without the punctuation around it and without a possessive "'s", in the
// case typed.
QString coreOf(const QString &token)
{
    QString core = token;
    core.replace(u'\u2019', u'\'');
    qsizetype from = 0;
    qsizetype to = core.size();
    while (from < to && (isEdge(core.at(from)) || core.at(from) == u'+'))
        ++from;
    while (to > from && isEdge(core.at(to - 1)))
        --to;
    core = core.mid(from, to - from);
    if (core.endsWith(u"'s"_s, Qt::CaseInsensitive))
        core.chop(2);
    return core;
}

// A token's word as the lexicon knows it: its core in lower case; empty without a letter or digit.
QString keyOf(const QString &token)
{
    const QString key = coreOf(token).toLower();
    if (!std::any_of(key.begin(), key.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return {};
    return key;
}

bool isCommonWord(const QString &key)
{
    for (const auto *set : {&determiners(), &subjectPronouns(), &questionWords(), &auxiliaries(), &prepositions(),
                            &otherFunctionWords(), &verbs(), &adjectives(), &numberWords(), &formatWords(),
                            &generalNouns()}) {
        if (set->contains(key))
            return true;
    }
    return false;
}

bool isFunctionWord(const QString &key)
{
    return determiners().contains(key) || subjectPronouns().contains(key) || questionWords().contains(key)
           || auxiliaries().contains(key) || prepositions().contains(key) || otherFunctionWords().contains(key);
}

// A past form or a participle ("launched", "baked"), not a noun; "seed" and "speed" are.
bool looksPast(const QString &key)
{
    return key.size() >= 5 && key.endsWith(u"ed"_s) && key.at(key.size() - 3) != u'e';
}

bool looksLikeAdjectiveOrAdverb(const QString &key)
{
    if (key.size() >= 5 && key.endsWith(u"ly"_s) && !nounsEndingLikeAdverbs().contains(key))
        return true;
    return key.size() >= 6 && (key.endsWith(u"ous"_s) || key.endsWith(u"ful"_s) || key.endsWith(u"less"_s));
}

bool isNumber(const QString &key)
{
    return !key.isEmpty() && (key.front().isDigit() || numberWords().contains(key));
}

bool isAcronym(const QString &core)
{
    return core.size() >= 2 && core.size() <= 5
           && std::all_of(core.begin(), core.end(), [](QChar c) { return c.isUpper() || c.isDigit(); })
           && core.front().isLetter();
}

struct Token {
    QString text;  // as typed
    QString key;
};

QList<Token> tokensOf(const QString &text)
{
    static const QRegularExpression spaces(u"\\s+"_s);
    QList<Token> tokens;
    for (const auto &part : text.split(spaces, Qt::SkipEmptyParts))
        tokens.append({part, keyOf(part)});
    return tokens;
}

// Whether a run of nouns stops after this token: a comma, a stop or a dash ends it, and so
// does a plural, which heads the nouns before it ("glazing mistakes | beginners").
bool endsRun(const Token &token)
{
    if (!token.text.back().isLetterOrNumber())
        return true;
    const QString &key = token.key;
    return key.size() > 3 && key.endsWith(u's') && !key.endsWith(u"ss"_s) && !key.endsWith(u"us"_s)
           && !key.endsWith(u"is"_s);
}

bool isNounAt(const QList<Token> &tokens, qsizetype i)
{
    const QString &key = tokens.at(i).key;
    if (key.isEmpty() || isFunctionWord(key))
        return false;
    if (isAcronym(coreOf(tokens.at(i).text)))
        return true;
    if (key.size() < 3 || isNumber(key) || verbs().contains(key) || adjectives().contains(key) || looksPast(key)
        || looksLikeAdjectiveOrAdverb(key))
        return false;
    // "we launched", "you need": after a subject comes its verb.
    if (i > 0 && subjectPronouns().contains(tokens.at(i - 1).key))
        return false;
    // "how to score": after "to" a verb.
    if (i > 1 && tokens.at(i - 1).key == u"to"_s && wordsBeforeAVerb().contains(tokens.at(i - 2).key))
        return false;
    return true;
}

// Whether the first word begins a name or a title typed in capitals ("Behind the Scenes",
// "The Bakery"): then its capital stays inside a sentence too.
bool startsCapitalisedRun(const QList<Token> &tokens)
{
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString core = coreOf(tokens.at(i).text);
        if (core.size() >= 4)
            return core.front().isUpper();
    }
    return false;
}

bool isCapitalised(const QString &word)
{
    if (word.isEmpty() || !word.front().isUpper())
        return false;
    return std::none_of(word.begin() + 1, word.end(), [](QChar c) { return c.isUpper(); });
}

QString capitalised(const QString &text)
{
    if (text.isEmpty() || !text.front().isLower())
        return text;
    return text.front().toUpper() + text.mid(1);
}

// Whether the words read as a noun phrase: no verb, no subject, nothing before the noun but
// the words that go with one.
bool readsAsThing(const QList<Token> &tokens)
{
    for (const auto &token : tokens) {
        const QString &key = token.key;
        if (auxiliaries().contains(key) || verbs().contains(key) || subjectPronouns().contains(key) || looksPast(key))
            return false;
    }
    const QString first = tokens.first().key;
    if (first.isEmpty() || determiners().contains(first))
        return true;
    if (isFunctionWord(first) || looksLikeAdjectiveOrAdverb(first))
        return false;
    // "Meet the team", "Score your loaf": a word before a determiner is a verb.
    return tokens.size() < 2 || !determiners().contains(tokens.at(1).key);
}

Shape shapeOf(const QList<Token> &tokens, const QString &mark)
{
    QList<Token> words;
    for (const auto &token : tokens) {
        if (!token.key.isEmpty())
            words.append(token);
    }
    if (words.isEmpty())
        return Shape::Thing;
    const QString first = words.first().key;
    const QString second = words.size() > 1 ? words.at(1).key : QString();
    if (questionWords().contains(first)) {
        if (first == u"how"_s && second == u"to"_s)
            return Shape::Clause;
        return auxiliaries().contains(second) ? Shape::Question : Shape::Clause;
    }
    if (auxiliaries().contains(first) && !first.endsWith(u"ing"_s) && first != u"be"_s && first != u"been"_s)
        return Shape::Question;
    if (mark.startsWith(u'?'))
        return Shape::Question;
    // Two sentences, or a title with a part after a colon or a dash, stand only on their own.
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        const QString &text = tokens.at(i).text;
        if (QStringView(u".!?;:").contains(text.back()) || (i > 0 && QStringView(u"-\u2013\u2014").contains(text)))
            return Shape::Statement;
    }
    if (isNumber(first) || (first == u"top"_s && isNumber(second)))
        return Shape::List;
    return readsAsThing(tokens) ? Shape::Thing : Shape::Statement;
}

QString joined(const QList<Token> &tokens)
{
    QStringList parts;
    for (const auto &token : tokens)
        parts.append(token.text);
    return parts.join(u' ');
}

// "&" or a dash standing alone joins words; at either end of a topic it joins nothing.
bool isJoiner(const Token &token)
{
    return std::all_of(token.text.begin(), token.text.end(),
                       [](QChar c) { return QStringView(u"&+-/|,;:.\u2013\u2014").contains(c); });
}

// The tokens of the topic itself, the ask in front of it left out.
QList<Token> withoutTheAsk(QList<Token> tokens)
{
    if (tokens.size() < 2)
        return tokens;
    qsizetype start = 0;
    const bool making = makingVerbs().contains(tokens.first().key);
    if (making) {
        start = 1;
        if (tokens.at(1).key == u"me"_s || tokens.at(1).key == u"us"_s)
            start = 2;
    }
    // "… script about X": the topic follows the thing asked for and its connector. After a
    // making verb "about" may come later ("a post for beginners about X") and any other
    // connector follows the thing ("a script for X"); without the verb only a short ask right
    // before "about" is one ("A reel about X", not "A guide to X").
    const auto connectorAfter = [&](const auto &isConnector, bool right) -> qsizetype {
        bool asked = false;
        for (qsizetype i = start; i + 1 < tokens.size() && (making || i <= 4); ++i) {
            const bool format = formatWords().contains(tokens.at(i).key);
            if (asked && isConnector(tokens.at(i).key))
                return i;
            asked = format || (asked && !right);
        }
        return -1;
    };
    // "Write about X".
    qsizetype at = making && start + 1 < tokens.size() && tokens.at(start).key == u"about"_s ? start : -1;
    if (at < 0)
        at = connectorAfter([](const QString &key) { return aboutConnectors().contains(key); }, !making);
    if (at < 0 && making)
        at = connectorAfter([](const QString &key) { return otherConnectors().contains(key); }, true);
    if (at >= 0)
        tokens = tokens.mid(at + 1);
    // "Announce our workshop", "Explain why it rises": what is told is the topic.
    if (tokens.size() >= 2 && tellingVerbs().contains(tokens.first().key)) {
        const QString next = tokens.at(1).key;
        if (determiners().contains(next) || questionWords().contains(next) || isNumber(next))
            tokens = tokens.mid(1);
    }
    return tokens;
}

QString withoutQuotes(const QString &text)
{
    static const QList<std::pair<QChar, QChar>> pairs = {
        {u'"', u'"'}, {u'\u201C', u'\u201D'}, {u'\'', u'\''}, {u'\u2018', u'\u2019'}};
    for (const auto &[open, close] : pairs) {
        if (text.size() > 2 && text.front() == open && text.back() == close
            && !text.mid(1, text.size() - 2).contains(close))
            return text.mid(1, text.size() - 2).trimmed();
    }
    return text;
}

} // namespace

QString Topic::title() const
{
    return capitalised(words) + tail().mid(words.size());
}

QString Topic::tail() const
{
    if (shape == Shape::Question && mark.isEmpty())
        return words + u'?';
    return words + mark;
}

QString Topic::lead() const
{
    return closed(title());
}

Topic topicOf(const QString &request)
{
    QList<Token> tokens = withoutTheAsk(tokensOf(request.simplified()));
    while (!tokens.isEmpty() && isJoiner(tokens.first()))
        tokens.removeFirst();
    while (!tokens.isEmpty() && isJoiner(tokens.last()))
        tokens.removeLast();
    QString text = withoutQuotes(joined(tokens));

    Topic topic;
    while (!text.isEmpty() && QStringView(u"?!\u2026").contains(text.back())) {
        topic.mark.prepend(text.back());
        text.chop(1);
    }
    while (!text.isEmpty() && (QStringView(u".,;:").contains(text.back()) || text.back().isSpace()))
        text.chop(1);
    if (topic.mark.size() > 1 && topic.mark.contains(u'?'))
        topic.mark = u"?"_s;
    tokens = tokensOf(text);
    if (tokens.isEmpty())
        return topic;
    topic.shape = shapeOf(tokens, topic.mark);
    const QString first = coreOf(tokens.first().text);
    if (tokens.first().text.startsWith(first) && isCapitalised(first) && first != u"I"_s
        && !first.startsWith(u"I'"_s) && isCommonWord(tokens.first().key) && !startsCapitalisedRun(tokens))
        text[0] = text.at(0).toLower();
    topic.words = text;
    return topic;
}

QString closed(const QString &sentence)
{
    if (sentence.isEmpty() || QStringView(u".!?\u2026").contains(sentence.back()))
        return sentence;
    return sentence + u'.';
}

QString titled(const Topic &topic, const QString &rest)
{
    if (topic.shape == Shape::Question || !topic.mark.isEmpty())
        return topic.title() + u' ' + capitalised(rest);
    return topic.title() + u": "_s + rest;
}

bool fits(const Topic &topic, Fit fit)
{
    switch (fit) {
    case Fit::Thing: return topic.shape == Shape::Thing;
    case Fit::About: return topic.shape == Shape::Thing || topic.shape == Shape::Clause;
    case Fit::Any: return true;
    }
    return false;
}

QString filled(const Topic &topic, const QString &text)
{
    static const QRegularExpression places(u"\\{(t|tail|lead|title)\\}"_s);
    QString out;
    qsizetype from = 0;
    for (auto it = places.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        const auto name = match.capturedView(1);
        out += name == u"t" ? topic.words : name == u"tail" ? topic.tail() : name == u"lead" ? topic.lead() : topic.title();
        from = match.capturedEnd();
    }
    return out + QStringView(text).mid(from);
}

QString firstFitting(const Topic &topic, const QList<Form> &forms)
{
    for (const auto &form : forms) {
        if (fits(topic, form.fit))
            return filled(topic, form.text);
    }
    return forms.isEmpty() ? QString() : filled(topic, forms.last().text);
}

QList<QString> narrowest(const Topic &topic, const QList<Form> &forms)
{
    QList<QString> narrow;
    QList<QString> any;
    for (const auto &form : forms) {
        if (form.fit == Fit::Any)
            any.append(filled(topic, form.text));
        else if (fits(topic, form.fit))
            narrow.append(filled(topic, form.text));
    }
    return narrow.isEmpty() ? any : narrow;
}

QList<QList<Noun>> nounRuns(const QString &text)
{
    const auto tokens = tokensOf(text);
    QList<QList<Noun>> runs;
    QList<Noun> run;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (isNounAt(tokens, i)) {
            const QString core = coreOf(tokens.at(i).text);
            run.append({core, generalNouns().contains(tokens.at(i).key) || formatWords().contains(tokens.at(i).key)});
            if (!endsRun(tokens.at(i)))
                continue;
        }
        if (!run.isEmpty())
            runs.append(run);
        run.clear();
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

} // namespace backend::topic_phrase
