#include "generate/post_text.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QRegularExpression>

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

QString hookFor(const QString &topic, const QString &tone, const QString &seed)
{
    const QString lower = tone.toLower();
    if (lower.contains(u"playful") || lower.contains(u"fun") || lower.contains(u"casual")) {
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
    for (const auto &word : words.split(QRegularExpression(u"[^\\p{L}\\p{N}]+"_s), Qt::SkipEmptyParts))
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

QStringList hashtags(const QString &topic, const Brand &brand, int count)
{
    QStringList tags;
    const auto add = [&tags](const QString &tag) {
        if (!tag.isEmpty() && !tags.contains(tag, Qt::CaseInsensitive))
            tags.append(tag);
    };
    add(tagOf(topic));
    add(tagOf(brand.niche));
    for (const auto &word : topic.split(QRegularExpression(u"[^\\p{L}\\p{N}]+"_s), Qt::SkipEmptyParts)) {
        if (word.size() > 3)
            add(tagOf(word));
    }
    for (const auto &word : brand.niche.split(QRegularExpression(u"[^\\p{L}\\p{N}]+"_s), Qt::SkipEmptyParts)) {
        if (word.size() > 3)
            add(tagOf(word));
    }
    QStringList chosen = tags.mid(0, qMax(0, count - 1));
    const auto brandTag = tagOf(brand.name);
    if (!brandTag.isEmpty() && !chosen.contains(brandTag, Qt::CaseInsensitive))
        chosen.append(brandTag);
    for (const auto &tag : tags) {
        if (chosen.size() >= count)
            break;
        if (!chosen.contains(tag, Qt::CaseInsensitive))
            chosen.append(tag);
    }
    return chosen.mid(0, count);
}

QString generate(const QString &rawTopic, const QString &platform, const Brand &brand,
                 const QJsonObject &answers)
{
    const QString topic = rawTopic.trimmed().isEmpty() ? u"what we do"_s : rawTopic.trimmed();
    const auto rules = rulesFor(platform);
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
    const QString hook = hookFor(topic, brand.tone, seed);
    const QString tags = hashtags(topic, brand, rules.hashtags).join(u' ');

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
