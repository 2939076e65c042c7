#include "generate/post_text.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::post_text {

namespace {

QString textOf(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString().trimmed();
}

// A stable choice among variants, seeded by the inputs.
int pick(const QString &seed, int count)
{
    const auto hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    return static_cast<unsigned char>(hash.at(0)) % count;
}

constexpr int maxTagLength = 20;
constexpr int maxSubjectWords = 5;

// Where the studio's additions to a request begin.
const QStringList &scaffoldingMarks()
{
    static const QStringList marks = {u"--- Attached Reference Materials ---"_s, u"[Connected Tool:"_s,
                                      u"# Active Skills & Authoritative Instructions"_s};
    return marks;
}

QStringList wordsOf(const QString &text)
{
    static const QRegularExpression separators(u"[^\\p{L}\\p{N}]+"_s);
    return text.split(separators, Qt::SkipEmptyParts);
}

// Words that say what to do or join others, never what the request is about.
bool isFillerWord(const QString &word)
{
    static const QStringList words = {
        u"a"_s,      u"an"_s,       u"the"_s,     u"my"_s,     u"our"_s,    u"your"_s,    u"this"_s,   u"that"_s,
        u"these"_s,  u"some"_s,     u"create"_s,  u"write"_s,  u"generate"_s, u"make"_s,  u"turn"_s,   u"build"_s,
        u"produce"_s, u"draft"_s,   u"design"_s,  u"give"_s,   u"please"_s, u"remake"_s,  u"reframe"_s, u"plan"_s,
        u"about"_s,  u"with"_s,     u"from"_s,    u"into"_s,   u"for"_s,    u"and"_s,     u"of"_s,     u"to"_s,
        u"in"_s,     u"on"_s,       u"me"_s,      u"us"_s,     u"post"_s,    u"video"_s,  u"videos"_s,
        u"high"_s,   u"converting"_s, u"viral"_s, u"announce"_s, u"promote"_s, u"introduce"_s, u"share"_s};
    return words.contains(word.toLower());
}

// The words that end a subject: what follows says how, not what.
bool endsSubject(const QString &word)
{
    static const QStringList words = {u"from"_s, u"with"_s, u"into"_s, u"for"_s, u"that"_s, u"using"_s,
                                      u"highlighting"_s, u"and"_s, u"in"_s, u"by"_s, u"to"_s};
    return words.contains(word.toLower());
}

QString hookFor(const QString &topic, const QString &tone, const QString &seed)
{
    const QString lower = tone.toLower();
    if (lower.contains(u"playful") || lower.contains(u"fun") || lower.contains(u"casual")
        || lower.contains(u"friendly")) {
        const QStringList hooks = {u"Okay, real talk about %1 \u2728"_s,
                                   u"Nobody warned us %1 could be this fun."_s,
                                   u"Plot twist: %1 is easier than you think."_s};
        return hooks.at(pick(seed, int(hooks.size()))).arg(topic);
    }
    if (lower.contains(u"bold") || lower.contains(u"inspir") || lower.contains(u"energetic")) {
        const QStringList hooks = {u"Stop scrolling: %1 changes everything."_s,
                                   u"%1 is the move you can't afford to skip."_s,
                                   u"Here's the truth about %1 most people miss."_s};
        return hooks.at(pick(seed, int(hooks.size()))).arg(topic);
    }
    const QStringList hooks = {u"What we've learned about %1."_s,
                               u"A closer look at %1."_s,
                               u"Three things worth knowing about %1."_s};
    return hooks.at(pick(seed, int(hooks.size()))).arg(topic);
}

QString tagOf(const QString &words)
{
    QString tag;
    for (const auto &word : wordsOf(words))
        tag += word.left(1).toUpper() + word.mid(1);
    return tag.isEmpty() ? QString() : QString(u'#' + tag);
}

} // namespace

QString phraseOf(const QJsonObject &workspace, const QString &key)
{
    auto text = textOf(workspace, key);
    while (!text.isEmpty() && (QStringView(u".,;:!?").contains(text.back()) || text.back().isSpace()))
        text.chop(1);
    return text;
}

QString requestOf(const QString &description)
{
    qsizetype end = description.size();
    for (const auto &mark : scaffoldingMarks()) {
        const auto at = description.indexOf(mark);
        if (at >= 0)
            end = qMin(end, at);
    }
    QString request = description.left(end).trimmed();
    while (request.endsWith(u'-') || request.endsWith(u'#'))
        request = request.chopped(1).trimmed();
    return request;
}

QString subjectOf(const QString &request)
{
    // Words as typed, so what joins them ("Tips & Tricks") and what is inside one ("step-by-step")
    // stay; only the punctuation around a word is left out.
    static const QRegularExpression spaces(u"\\s+"_s);
    static const QRegularExpression edges(u"^[^\\p{L}\\p{N}&+]+|[^\\p{L}\\p{N}&+]+$"_s);
    QStringList words;
    for (QString token : requestOf(request).split(spaces, Qt::SkipEmptyParts)) {
        token.remove(edges);
        if (!token.isEmpty())
            words.append(token);
    }
    const auto isJoiner = [](const QString &token) { return wordsOf(token).isEmpty(); };
    // "Write a punchy script about X" is about X: what comes before "about" says what to make.
    const auto about = std::find_if(words.begin(), words.end(),
                                    [](const QString &word) { return word.compare(u"about"_s, Qt::CaseInsensitive) == 0; });
    if (about != words.end()
        && std::any_of(std::next(about), words.end(),
                       [&](const QString &word) { return !isJoiner(word) && !isFillerWord(word); }))
        words.erase(words.begin(), std::next(about));
    QStringList subject;
    int kept = 0;
    for (const auto &word : words) {
        if (isJoiner(word)) {
            if (!subject.isEmpty())
                subject.append(word);
            continue;
        }
        if (!subject.isEmpty() && endsSubject(word))
            break;
        if (isFillerWord(word) || word.front().isDigit())
            continue;
        subject.append(word);
        if (++kept == maxSubjectWords)
            break;
    }
    while (!subject.isEmpty() && isJoiner(subject.last()))
        subject.removeLast();
    if (subject.isEmpty())
        return words.mid(0, maxSubjectWords).join(u' ');
    return subject.join(u' ');
}

Brand Brand::fromWorkspace(const QJsonObject &workspace)
{
    Brand brand;
    brand.name = textOf(workspace, u"brand_name"_s);
    if (brand.name.isEmpty())
        brand.name = textOf(workspace, u"name"_s);
    brand.niche = phraseOf(workspace, u"niche"_s);
    brand.tone = phraseOf(workspace, u"tone"_s);
    brand.audience = phraseOf(workspace, u"target_audience"_s);
    return brand;
}

PlatformRules rulesFor(const QString &platform)
{
    const QString p = platform.toLower();
    if (p == u"x" || p == u"twitter")
        return {280, 2};
    if (p == u"bluesky")
        return {300, 2};
    if (p == u"threads")
        return {500, 3};
    if (p == u"pinterest")
        return {500, 4};
    if (p == u"linkedin")
        return {3000, 3};
    if (p == u"facebook")
        return {5000, 3};
    if (p == u"youtube")
        return {5000, 5};
    if (p == u"tiktok")
        return {2200, 4};
    return {2200, 6};  // instagram and the rest
}

QStringList hashtags(const QString &rawTopic, const Brand &brand, int count)
{
    QStringList tags;
    const auto add = [&tags](const QString &word) {
        const QString tag = tagOf(word);
        if (tag.size() > 1 && tag.size() <= maxTagLength && !tags.contains(tag, Qt::CaseInsensitive))
            tags.append(tag);
    };
    const auto addWordsOf = [&add](const QString &text) {
        for (const auto &word : wordsOf(text)) {
            if (word.size() > 3 && !isFillerWord(word) && !word.front().isDigit())
                add(word);
        }
    };
    // A short request or niche makes one tag of its own ("#TrailSnacks"); a longer one gives
    // only its words.
    const QString request = requestOf(rawTopic);
    add(request);
    add(brand.niche);
    addWordsOf(request);
    addWordsOf(brand.niche);
    QStringList chosen = tags.mid(0, qMax(0, count - 1));
    const auto brandTag = tagOf(brand.name);
    if (brandTag.size() > 1 && brandTag.size() <= maxTagLength && !chosen.contains(brandTag, Qt::CaseInsensitive))
        chosen.append(brandTag);
    for (const auto &tag : tags) {
        if (chosen.size() >= count)
            break;
        if (!chosen.contains(tag, Qt::CaseInsensitive))
            chosen.append(tag);
    }
    return chosen.mid(0, qMax(0, count));
}

QString generate(const QString &rawTopic, const QString &platform, const Brand &brand,
                 const QJsonObject &answers)
{
    const QString request = requestOf(rawTopic);
    const QString topic = request.isEmpty() ? u"what we do"_s : subjectOf(request);
    const auto rules = rulesFor(platform);
    const QString answeredTone = textOf(answers, u"tone"_s);
    const QString tone = answeredTone.isEmpty() ? brand.tone : answeredTone;
    const bool withTags = !answers.contains(u"include_hashtags"_s) || answers.value(u"include_hashtags"_s).toBool();
    const QString seed = topic + u'|' + platform.toLower() + u'|' + brand.name;
    const QString audience = brand.audience.isEmpty() ? u"people like you"_s : brand.audience;
    const QString niche = brand.niche.isEmpty() ? u"our work"_s : brand.niche;
    const QString who = brand.name.isEmpty() ? u"We"_s : brand.name;

    QStringList body = {
        u"At %1, we see %2 as the heart of %3."_s.arg(who, topic, niche),
        u"For %1, it means less guesswork and more results you can see."_s.arg(audience),
    };
    const auto goal = textOf(answers, u"goal"_s);
    if (!goal.isEmpty())
        body.append(u"Our goal: %1."_s.arg(goal));
    else
        body.append(u"Start small, stay consistent, and let the results compound."_s);

    const QStringList ctas = {u"What's your take? Tell us in the comments."_s,
                              u"Save this for later and share it with someone who needs it."_s,
                              u"Follow %1 for more on %2."_s.arg(who, niche)};
    const QString cta = ctas.at(pick(seed + u"|cta"_s, int(ctas.size())));
    const QString hook = hookFor(topic, tone, seed);
    const QString tags = withTags ? hashtags(request, brand, rules.hashtags).join(u' ') : QString();

    // Drop body lines, then tags, until the post fits the platform.
    while (true) {
        QStringList lines = {hook, QString()};
        lines += body;
        lines += {QString(), cta};
        if (!tags.isEmpty())
            lines += {QString(), tags};
        QString text = lines.join(u'\n');
        if (text.size() <= rules.maxLength)
            return text;
        if (body.size() > 1) {
            body.removeLast();
            continue;
        }
        text = QString(hook + u"\n\n"_s + cta);
        if (!tags.isEmpty() && text.size() + 2 + tags.split(u' ').first().size() <= rules.maxLength)
            text += u"\n\n"_s + tags.split(u' ').first();
        return text.left(rules.maxLength);
    }
}

} // namespace backend::post_text
