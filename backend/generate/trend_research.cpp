/*
 * Turns a niche and a JSON array of posts into a synthesis object with a summary, triggers and
 * three scripts, and renders that object as an HTML page. Posts are ranked by views, and each text
 * is matched against a fixed table of opening angles. The best-ranked post of each angle found
 * decides the order of the angles, and table entries fill the gaps up to three. The page builder
 * reads back the keys the synthesis wrote and ranks the posts again for its table, so key names
 * and ranking must stay in step between the two.
 */
#include "generate/trend_research.h"

#include <QList>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::trend_research {

namespace {

// The angles the strongest short videos open with, recognised in a post's text.
struct Angle {
    QRegularExpression pattern;
    // Serves as the end of a script title and, in lower case, follows "open with a" in the
    // summary, so the wording has to read after that article.
    QString trigger;
    QString hook;      // %1: the niche
    QString body;
    QString cta;
    QString duration;
};

// The table is built on the first call and shared by reference afterwards. Callers identify an
// angle by its index here, and synthesis() needs at least three entries to fill its scripts.
const QList<Angle> &angles()
{
    static const QList<Angle> list = {
        {QRegularExpression(u"\\bmistake\\b"_s, QRegularExpression::CaseInsensitiveOption),
         u"Mistake reveal in the first second"_s,
         u"Stop. This one mistake is quietly killing your %1 results."_s,
         u"Name the mistake on screen, show the before, then the two-step fix with the after shot. One idea per cut."_s,
         u"Comment \"FIX\" and I'll send you the checklist."_s, u"35s"_s},
        {QRegularExpression(u"\\bfor \\d+ days\\b"_s, QRegularExpression::CaseInsensitiveOption),
         u"Personal experiment with a deadline"_s,
         u"I tried %1 every day for 30 days. Day 17 changed everything."_s,
         u"Day 1 baseline, the rule you followed, the dip around day 10, the day-17 turn and the final numbers."_s,
         u"Follow for the day-by-day breakdown."_s, u"55s"_s},
        {QRegularExpression(u"\\bin \\d+ seconds\\b"_s, QRegularExpression::CaseInsensitiveOption),
         u"Speed promise with a visible countdown"_s,
         u"%1 explained in 60 seconds. Timer starts now."_s,
         u"Keep a countdown on screen; three beats of twenty seconds each, each ending on a concrete example."_s,
         u"Save this so you have it next time."_s, u"60s"_s},
        {QRegularExpression(u"\\bnobody talks about\\b"_s, QRegularExpression::CaseInsensitiveOption),
         u"Hidden-knowledge open loop"_s,
         u"Nobody talks about this side of %1, and it's the part that pays."_s,
         u"Tease the answer, give the context most people skip, then pay off the loop with the one insight."_s,
         u"Share this with the friend who needs it."_s, u"45s"_s},
        {QRegularExpression(u"\\bideas? you can steal\\b"_s, QRegularExpression::CaseInsensitiveOption),
         u"Numbered list the viewer can take away"_s,
         u"3 %1 ideas you can steal today. Number 3 is my favourite."_s,
         u"One idea per on-screen number, each with a ten-second example; keep the best for last."_s,
         u"Which one are you trying first? Tell me below."_s, u"40s"_s},
        {QRegularExpression(u"\\bisn't working\\b"_s, QRegularExpression::CaseInsensitiveOption),
         u"Problem diagnosis the viewer recognises"_s,
         u"Why your %1 isn't working (and it's not what you think)."_s,
         u"List the three usual suspects, rule out two with a quick demo, land on the real cause and its fix."_s,
         u"Follow for part two: the fix in practice."_s, u"45s"_s},
    };
    return list;
}

// Drops one bracketed marker at the very start, with the space after it: "[x] Bake day" gives
// "Bake day". Brackets further in stay, and a post without a text string gives an empty string.
QString plainText(const QJsonObject &post)
{
    static const QRegularExpression marker(u"^\\[[^\\]]*\\]\\s*"_s);
    return post.value(u"text"_s).toString().remove(marker).trimmed();
}

// A missing or non-numeric count reads as 0, which puts the post at the end of the ranking.
double viewsOf(const QJsonObject &post)
{
    return post.value(u"views_count"_s).toDouble();
}

// Likes plus comments as a share of views: 400 likes and 100 comments on 20,000 views give 0.025.
// Without views the result is 0, which avoids the division by zero.
double engagementOf(const QJsonObject &post)
{
    const double views = viewsOf(post);
    if (views <= 0)
        return 0;
    return (post.value(u"likes_count"_s).toDouble() + post.value(u"comments_count"_s).toDouble()) / views;
}

// Entries that are not objects are dropped, so the result can be shorter than the array. The sort
// works on a copy and leaves the caller's array as it was.
QList<QJsonObject> strongestFirst(const QJsonArray &posts)
{
    QList<QJsonObject> list;
    for (const QJsonValue &value : posts) {
        if (value.isObject())
            list.append(value.toObject());
    }
    // Stable, so posts with equal views keep their feed order and the same feed gives the same
    // leaders each time.
    std::stable_sort(list.begin(), list.end(), [](const QJsonObject &a, const QJsonObject &b) { return viewsOf(a) > viewsOf(b); });
    return list;
}

qsizetype angleOf(const QString &text)
{
    for (qsizetype i = 0; i < angles().size(); ++i) {
        if (angles().at(i).pattern.match(text).hasMatch())
            return i;
    }
    return -1;
}

// 1,500 becomes "1.5K" and 2,000,000 becomes "2.0M"; below 1,000 the number stands whole. The C
// locale keeps the decimal point the same whatever the user's locale is.
QString compactCount(double views)
{
    if (views >= 1'000'000)
        return QLocale::c().toString(views / 1'000'000, 'f', 1) + u"M"_s;
    if (views >= 1000)
        return QLocale::c().toString(views / 1000, 'f', 1) + u"K"_s;
    return QString::number(qint64(views));
}

// An id without a display name here is shown as it came, so a new platform still appears in the
// report.
QString platformName(const QString &id)
{
    if (id == u"tiktok"_s)
        return u"TikTok"_s;
    if (id == u"youtube"_s)
        return u"YouTube Shorts"_s;
    return id;
}

} // namespace

// Works for an empty feed too: the scripts then come from the first three angles of the table, and
// the summary says that no posts were found.
QJsonObject synthesis(const QString &niche, const QJsonArray &posts)
{
    const QList<QJsonObject> ranked = strongestFirst(posts);
    // The angles in the order their best post ranks, each once.
    QList<qsizetype> found;
    // Runs parallel to `found`: the post at an index is the one that brought in the angle at that
    // index, and an empty object marks an angle added without a post. Both lists must be appended
    // to together.
    QList<QJsonObject> leaders;
    // Because the posts come strongest first, the first one seen for an angle is its best, and
    // later posts with the same angle are skipped.
    for (const QJsonObject &post : ranked) {
        const qsizetype angle = angleOf(plainText(post));
        if (angle >= 0 && !found.contains(angle)) {
            found.append(angle);
            leaders.append(post);
        }
    }
    // Fewer than three angles in the feed: the scripts still come in three, in the list's order.
    for (qsizetype i = 0; found.size() < 3 && i < angles().size(); ++i) {
        // If the feed only showed angle 2, this adds 0 and then 1, giving 2, 0, 1; angles backed
        // by a post stay in front.
        if (!found.contains(i)) {
            found.append(i);
            leaders.append(QJsonObject());
        }
    }

    QString summary;
    if (ranked.isEmpty()) {
        summary = u"No posts were found for \"%1\", so the scripts follow the angles that hold attention across short video."_s.arg(niche);
    } else {
        const QJsonObject &top = ranked.first();
        double totalViews = 0;
        for (const QJsonObject &post : ranked)
            totalViews += viewsOf(post);
        // All values go in through a single arg() call, so a "%1" inside the niche or a post's
        // text is kept as text rather than taken for a place to fill. `found` has been filled up
        // by now, so first() is valid.
        summary = u"Across %1 short videos about \"%2\" (%3 views in all), the strongest open with a %4: \"%5\" reached %6 views on %7. "
                  "Posts that name one concrete promise in the first line hold viewers past the three-second mark."_s
                      .arg(QString::number(ranked.size()), niche, compactCount(totalViews), angles().at(found.first()).trigger.toLower(), plainText(top),
                           compactCount(viewsOf(top)), platformName(top.value(u"platform"_s).toString()));
    }

    // Lists every angle in `found`, which can be more than three when the feed shows more, while
    // the scripts stop at three.
    QJsonArray triggers;
    for (qsizetype angle : std::as_const(found))
        triggers.append(angles().at(angle).trigger);

    QJsonArray scripts;
    for (int i = 0; i < 3; ++i) {
        const Angle &angle = angles().at(found.at(i));
        // An empty leader gives the fixed score 82. Otherwise an engagement of 0.025 gives 80 + 10
        // = 90, and from 0.0425 upwards the score stays at the cap of 97.
        const QJsonObject &leader = leaders.at(i);
        // Retention follows how strongly viewers engaged with the post the angle came from.
        const int retention = leader.isEmpty() ? 82 : std::clamp(80 + int(engagementOf(leader) * 400), 80, 97);
        // reportPage() looks these keys up by name, and a renamed key would leave its place in the
        // page blank. `source_post` is null when no post stands behind the angle.
        scripts.append(QJsonObject{
            {u"title"_s, u"%1: %2"_s.arg(niche, angle.trigger)},
            {u"hook"_s, angle.hook.arg(niche)},
            {u"body"_s, angle.body},
            {u"cta"_s, angle.cta},
            {u"target_duration"_s, angle.duration},
            {u"estimated_retention_score"_s, retention},
            {u"source_post"_s, leader.isEmpty() ? QJsonValue() : QJsonValue(plainText(leader))},
        });
    }
    // The feed it reads is the local sample feed, so its figures are samples too.
    return QJsonObject{{u"viral_pattern_summary"_s, summary}, {u"key_retention_triggers"_s, triggers}, {u"scripts"_s, scripts},
                       {u"sample"_s, true}};
}

// Inside the body `synthesis` is the parameter, which hides the function of that name. Its texts
// are plain, so escaping happens here, as each one is placed in the markup.
QString reportPage(const QString &niche, const QJsonObject &synthesis, const QJsonArray &posts)
{
    const auto e = [](const QString &text) { return text.toHtmlEscaped(); };
    QString triggers;
    for (const QJsonValue &trigger : synthesis.value(u"key_retention_triggers"_s).toArray())
        triggers += u"<li>"_s + e(trigger.toString()) + u"</li>"_s;
    QString scripts;
    int position = 0;
    for (const QJsonValue &value : synthesis.value(u"scripts"_s).toArray()) {
        const QJsonObject script = value.toObject();
        // The "%" after "%3" is a literal percent sign. Filling all seven places in one call keeps
        // percent signs in the titles and hooks from being read as places.
        scripts += u"<article><h3>%1. %2</h3><p class=\"chip\">Retention %3% • %4</p>"
                   "<h4>Hook (0-3s)</h4><p>%5</p><h4>Body</h4><p>%6</p><h4>Call to action</h4><p>%7</p></article>"_s
                       .arg(QString::number(++position), e(script.value(u"title"_s).toString()),
                            QString::number(script.value(u"estimated_retention_score"_s).toInt()),
                            e(script.value(u"target_duration"_s).toString()), e(script.value(u"hook"_s).toString()),
                            e(script.value(u"body"_s).toString()), e(script.value(u"cta"_s).toString()));
    }
    QString rows;
    for (const QJsonObject &post : strongestFirst(posts)) {
        // The four cells follow the order of the header row in the page below. The view count
        // needs no escaping, being built from a number and a suffix letter.
        rows += u"<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>"_s.arg(
            e(platformName(post.value(u"platform"_s).toString())), e(plainText(post)), e(post.value(u"author"_s).toString()),
            compactCount(viewsOf(post)));
    }
    // "%1" stands twice, in the page title and the heading, and one argument fills both. Triggers,
    // scripts and rows are finished markup with their texts already escaped, so escaping them
    // again would show the tags. Styles added here must not put a digit right after a percent
    // sign, or arg() would treat it as a place.
    return uR"(<!doctype html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Trend report: %1</title>
<style>
body{font-family:Inter,system-ui,sans-serif;margin:0;background:#0f1020;color:#eceaf6}
main{max-width:860px;margin:0 auto;padding:32px 20px 64px}
h1{font-size:28px;margin:0 0 4px}h2{margin-top:36px;font-size:20px}h3{margin:0 0 6px}h4{margin:14px 0 2px;font-size:12px;letter-spacing:.08em;text-transform:uppercase;color:#a8a3c7}
.note{color:#a8a3c7;font-size:13px}.summary,article{background:#1a1b33;border-radius:14px;padding:18px 20px;margin:12px 0}
.chip{display:inline-block;background:#163d2e;color:#5ee0a0;border-radius:999px;padding:2px 10px;font-size:12px;margin:0}
table{width:100%;border-collapse:collapse;font-size:14px}td,th{text-align:left;padding:8px;border-bottom:1px solid #2a2b48}
</style></head><body><main>
<h1>Trend report: %1</h1>
<p class="note">Drawn from the local sample feed of this studio's backend; no outside platform was contacted.</p>
<h2>Algorithm viral mechanics</h2><div class="summary"><p>%2</p><ul>%3</ul></div>
<h2>Ready-to-record scripts</h2>%4
<h2>Posts scanned</h2><table><tr><th>Platform</th><th>Post</th><th>Creator</th><th>Views</th></tr>%5</table>
</main></body></html>)"_s
        .arg(e(niche), e(synthesis.value(u"viral_pattern_summary"_s).toString()), triggers, scripts, rows);
}

} // namespace backend::trend_research
