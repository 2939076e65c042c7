/*
 * Answers two POST routes: one turns a questionnaire about a reference video into a remake plan,
 * the other speaks a script and returns the WAV as base64. The plan comes from fixed templates:
 * briefOf checks the body and fills a Brief, blueprintOf derives timings, scores and a keyword,
 * and beatsOf, hookLine and ctaLine put the user's words into sentences. The same Brief gives the
 * same plan, because the scores vary only with a hash of the answers. The ids in the choice tables
 * are compared again as literals in the helpers, so a new id must be followed through both.
 */
#include "routes/routes.h"

#include "generate/post_text.h"
#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "jobs/editor_render.h"
#include "routes/creative_families.h"
#include "routes/workspace_access.h"
#include "server_context.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace backend {

namespace {

using creative_input::text;

// Used both in the route's field list and where briefOf reads the value, so one edit moves both
// limits together. The same goes for the two limits below.
constexpr int maxReferenceScript = 20000;
constexpr int maxAnswerLength = 500;
// What one voice-over may speak: a 90-second remake is about 1,500 characters.
constexpr int maxSpokenScript = 10000;
// Handed to runProcess as the time limit of one espeak-ng run, which would otherwise hold its
// worker for as long as the program takes.
constexpr auto speechTimeLimit = 90s;

// The value is the id a client sends and the code compares; the label is the text that goes into
// the answer. The durations table is the exception: its labels are digits that blueprintOf turns
// into a number.
struct Choice {
    QString value;
    QString label;
};

// The order matters: choice() takes the first entry when the body leaves the member out, so
// reordering this list changes what such a request gets.
const QStringList tones = {u"urgent_curiosity"_s, u"contrarian"_s, u"educational"_s, u"high_energy"_s,
                           u"humorous"_s};
const QStringList platforms = {u"tiktok"_s, u"reels"_s, u"shorts"_s};
// The first entry is again the default. An id added here also needs an entry in retentionHackOf,
// or the plan carries an empty retention hack.
const QList<Choice> videoTypes = {{u"talking_head"_s, u"Talking Head"_s},
                                  {u"faceless_broll"_s, u"Faceless B-Roll"_s},
                                  {u"screen_recording"_s, u"Screen Teardown"_s},
                                  {u"skit_pov"_s, u"2-Character Skit"_s},
                                  {u"listicle"_s, u"Countdown Listicle"_s},
                                  {u"reaction"_s, u"Reaction / Green Screen"_s}};
// The label must stay a plain number of seconds, because blueprintOf calls toInt on it. The order
// sets no default here: briefOf passes its own list for that.
const QList<Choice> durations = {{u"15s"_s, u"15"_s}, {u"30s"_s, u"30"_s}, {u"60s"_s, u"60"_s}, {u"90s"_s, u"90"_s}};
// The order decides the default and also the sequence in which the unchosen hooks follow the
// chosen one in the answer.
const QList<Choice> hookStrategies = {{u"curiosity_gap"_s, u"Curiosity Gap"_s},
                                      {u"contrarian"_s, u"Contrarian Challenge"_s},
                                      {u"shocking_stat"_s, u"Shocking Statistic"_s},
                                      {u"story_transformation"_s, u"Story Transformation"_s},
                                      {u"negative_callout"_s, u"Negative Warning"_s}};
// The labels show up in capitals as the caption of the last scene, for example "LINK IN BIO",
// except for comment_keyword, which shows the keyword instead.
const QList<Choice> ctaGoals = {{u"comment_keyword"_s, u"Comment Keyword (DM)"_s},
                                {u"link_in_bio"_s, u"Link in Bio"_s},
                                {u"save_bookmark"_s, u"Save / Bookmark"_s},
                                {u"follow_series"_s, u"Follow for Part 2"_s}};
const QList<Choice> audioVibes = {{u"trending_phonk"_s, u"Trending Phonk / Hype"_s},
                                  {u"dark_lofi"_s, u"Dark Lo-Fi / Mystery"_s},
                                  {u"upbeat_tech"_s, u"Upbeat Tech / Modern"_s},
                                  {u"cinematic_suspense"_s, u"Cinematic Suspense"_s},
                                  {u"ambient_minimal"_s, u"Ambient Minimalist"_s}};

// Keeps the table's order, which choice() relies on for its default.
QStringList valuesOf(const QList<Choice> &choices)
{
    QStringList values;
    for (const auto &choice : choices)
        values.append(choice.value);
    return values;
}

// Falls back to the value itself when it is not listed. Values from a Brief have passed choice()
// before they get here.
QString labelOf(const QList<Choice> &choices, const QString &value)
{
    for (const auto &choice : choices)
        if (choice.value == value)
            return choice.label;
    return value;
}

// A choice member: absent or null takes the first value; anything else must be listed.
QString choice(const QJsonObject &body, const QString &key, const QStringList &allowed)
{
    const auto value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return allowed.first();
    // An empty string is refused here and does not fall back to the default. The match is
    // case-sensitive, so "TikTok" fails where "tiktok" passes.
    if (!value.isString() || !allowed.contains(value.toString()))
        throw HttpError::unprocessable(u"%1 must be one of %2."_s.arg(key, allowed.join(u", "_s)));
    return value.toString();
}

// Packs the first four SHA-1 bytes into one number, high byte first: 01 02 03 04 gives 0x01020304.
// The separator keeps {"ab", "c"} and {"a", "bc"} from hashing alike. Each byte passes through
// quint8 because char can be signed, and a byte of 0x80 or more would then spill ones into the
// higher bytes.
quint32 seedOf(const QStringList &parts)
{
    const auto digest = QCryptographicHash::hash(parts.join(u'\x1f').toUtf8(), QCryptographicHash::Sha1);
    return quint32(quint8(digest[0])) << 24 | quint32(quint8(digest[1])) << 16 | quint32(quint8(digest[2])) << 8
           | quint32(quint8(digest[3]));
}

// Minutes stay unpadded and seconds take two digits: 7 gives "0:07" and 75 gives "1:15".
QString clockOf(int seconds)
{
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// The opening sentence of the reference, cut to a dozen words.
QString openingOf(const QString &script)
{
    // Any full stop ends the sentence, even one inside a number: "Version 2.5 is out" yields
    // "Version 2". A script that starts with one of these marks yields an empty opening.
    static const QRegularExpression end(u"[.!?\\n]"_s);
    QString first = script.section(end, 0, 0).simplified();
    // simplified() has left single spaces only, so the pieces are the words. Twelve words stay
    // whole; a thirteenth brings the cut and the ellipsis.
    const auto words = first.split(u' ', Qt::SkipEmptyParts);
    if (words.size() > 12)
        first = words.mid(0, 12).join(u' ') + u"…"_s;
    return first;
}

// Joins the words with their first letters raised and the rest untouched: "home gym-gear" becomes
// "#HomeGymGear". Anything but ASCII letters and digits separates words, so text in another script
// gives an empty string, which the caller skips. The cut to 30 leaves out the # sign.
QString hashtagOf(const QString &words)
{
    QString tag;
    for (const auto &word : words.split(QRegularExpression(u"[^A-Za-z0-9]+"_s), Qt::SkipEmptyParts))
        tag += word.left(1).toUpper() + word.mid(1);
    return tag.isEmpty() ? QString() : u"#"_s + tag.left(30);
}

// The checked answers of one request. At least one of url and script is filled, the choice members
// hold listed ids, and audience and painPoint may be empty, so each template that uses them brings
// its own fallback words.
struct Brief {
    QString url;
    QString script;
    QString niche;
    QString topic;
    QString tone;
    QString platform;
    QString videoType;
    QString duration;
    QString audience;
    QString painPoint;
    QString hookStrategy;
    QString ctaGoal;
    QString audioVibe;
    post_text::Brand brand;
};

// Throws an HttpError at the first bad answer. The workspace record is asked for last, after the
// other members have passed their checks.
Brief briefOf(ServerContext &context, RequestContext &request)
{
    const auto body = request.jsonObject();
    Brief brief;
    brief.url = text(body, u"reference_url"_s, int(limits::url)).trimmed();
    brief.script = text(body, u"reference_script"_s, maxReferenceScript).trimmed();
    // Both values are trimmed already, so text made of blanks counts as missing. Either one is
    // enough, and both may be given.
    if (brief.url.isEmpty() && brief.script.isEmpty())
        throw HttpError::unprocessable(u"Give a reference_url or a reference_script."_s);
    if (!brief.url.isEmpty()) {
        if (!isWebLink(brief.url))
            throw HttpError::unprocessable(u"reference_url must be a video link that starts with https://."_s);
    }
    // These answers are spliced into one-line sentences, so simplified() turns line breaks and
    // runs of blanks into single spaces. The keyword in blueprintOf also relies on this when it
    // takes the text before the first space.
    brief.niche = text(body, u"target_niche"_s, maxAnswerLength, true).simplified();
    brief.topic = text(body, u"target_product_or_topic"_s, maxAnswerLength, true).simplified();
    brief.tone = choice(body, u"target_tone"_s, tones);
    brief.platform = choice(body, u"target_platform"_s, platforms);
    brief.videoType = choice(body, u"video_type"_s, valuesOf(videoTypes));
    // Written out and not taken from the durations table, because the first entry is the default
    // and that table starts with 15s. A new duration has to be added in both places, and in the
    // thresholds of cutSecondsOf and blueprintOf.
    brief.duration = choice(body, u"target_duration"_s, {u"30s"_s, u"15s"_s, u"60s"_s, u"90s"_s});
    brief.audience = text(body, u"target_audience"_s, maxAnswerLength).simplified();
    brief.painPoint = text(body, u"key_pain_point"_s, maxAnswerLength).simplified();
    brief.hookStrategy = choice(body, u"hook_strategy"_s, valuesOf(hookStrategies));
    brief.ctaGoal = choice(body, u"cta_goal"_s, valuesOf(ctaGoals));
    brief.audioVibe = choice(body, u"audio_vibe"_s, valuesOf(audioVibes));
    brief.brand = post_text::Brand::fromWorkspace(
        creative_input::workspaceRecord(context, request, text(body, u"workspace_id"_s, 100)));
    // An audience typed for this request wins over the one in the brand settings. If both are
    // empty it stays empty and the templates fall back to the niche.
    if (brief.audience.isEmpty())
        brief.audience = brief.brand.audience;
    return brief;
}

struct Dna {
    QString archetype;
    QString trigger;
};

// curiosity_gap has no branch of its own: it takes the last return, as would any new strategy that
// is not given a branch here.
Dna dnaOf(const QString &hookStrategy)
{
    if (hookStrategy == u"contrarian")
        return {u"Contrarian Mythbuster"_s, u"Cognitive Dissonance"_s};
    if (hookStrategy == u"shocking_stat")
        return {u"Shocking Statistic Drop"_s, u"Pattern Interrupt & Disbelief"_s};
    if (hookStrategy == u"story_transformation")
        return {u"Before / After Transformation"_s, u"Aspirational Identity Shift"_s};
    if (hookStrategy == u"negative_callout")
        return {u"Negative Warning Callout"_s, u"Loss Aversion"_s};
    return {u"Open Curiosity Loop"_s, u"Curiosity Loop"_s};
}

QString retentionHackOf(const QString &videoType)
{
    // The keys must match the ids in videoTypes. A missing key raises no error; value() simply
    // returns an empty string.
    static const QHash<QString, QString> hacks = {
        {u"talking_head"_s, u"Punch-in zoom every 2–3 s with kinetic captions on each key word"_s},
        {u"faceless_broll"_s, u"Visual pattern interrupt on every sentence, no shot held past 2 s"_s},
        {u"screen_recording"_s, u"Cursor highlight and zoom on each click, progress bar across the top"_s},
        {u"skit_pov"_s, u"Hard 180° cut between the two characters on every line"_s},
        {u"listicle"_s, u"On-screen countdown badge that changes with each point"_s},
        {u"reaction"_s, u"Pointer gestures and freeze-frames over the reference clip"_s},
    };
    return hacks.value(videoType);
}

QString audioDirectiveOf(const QString &vibe)
{
    // Keyed by the ids in audioVibes, with the same silent empty string for a key that is not
    // found.
    static const QHash<QString, QString> directives = {
        {u"trending_phonk"_s, u"Trending phonk at 140+ BPM, bass drop on the reveal, ducked under the voice"_s},
        {u"dark_lofi"_s, u"Dark lo-fi bed with vinyl crackle, low and steady under the voice"_s},
        {u"upbeat_tech"_s, u"Upbeat tech pulse with clean synth stabs on each cut"_s},
        {u"cinematic_suspense"_s, u"Cinematic riser building to the reveal, hit on the payoff"_s},
        {u"ambient_minimal"_s, u"Minimal ambient pad, near silent, so every word lands"_s},
    };
    return directives.value(vibe);
}

// Seconds per cut by duration and video type.
double cutSecondsOf(const Brief &brief)
{
    // Longer videos are cut more slowly, and 90s takes the final value. The adjustments below
    // stack on this base: a 15s listicle gets 1.2 - 0.3 = 0.9, a 90s screen recording 2.5 + 0.5 =
    // 3.0.
    double seconds = brief.duration == u"15s"_s ? 1.2 : brief.duration == u"30s"_s ? 1.5 : brief.duration == u"60s"_s ? 2.0 : 2.5;
    if (brief.videoType == u"faceless_broll"_s || brief.videoType == u"listicle"_s)
        seconds -= 0.3;
    if (brief.videoType == u"screen_recording"_s)
        seconds += 0.5;
    return seconds;
}

// The bounds are inclusive and apply to the value before it is rounded for display. A 30s talking
// head at 1.5 reads "High Velocity (1.5s cuts)"; the faceless version at 1.2 reads "Hyper Velocity
// (1.2s cuts)".
QString cutVelocityOf(double seconds)
{
    const QString label = seconds <= 1.3 ? u"Hyper Velocity"_s : seconds <= 1.8 ? u"High Velocity"_s : u"Steady Velocity"_s;
    return u"%1 (%2s cuts)"_s.arg(label, QString::number(seconds, 'f', 1));
}

QString hookLine(const QString &strategy, const Brief &b)
{
    // The pain point lands in the middle of a sentence, so its first letter is lowered: "Losing
    // clients" becomes "losing clients".
    const QString pain = b.painPoint.isEmpty() ? u"getting results"_s : b.painPoint.left(1).toLower() + b.painPoint.mid(1);
    if (strategy == u"contrarian")
        return u"Everything you've been told about %1 is wrong — here's what actually works."_s.arg(b.niche);
    // Both texts go into one arg() call, which fills the markers in a single pass. With chained
    // calls, a "%2" typed by the user in the first text would be taken for a marker.
    if (strategy == u"shocking_stat")
        return u"9 out of 10 people in %1 never fix %2. Here's how the other one does it."_s.arg(b.niche, pain);
    if (strategy == u"story_transformation")
        return u"Six months ago I was stuck on %1. Then I found %2."_s.arg(pain, b.topic);
    if (strategy == u"negative_callout")
        return u"Stop scrolling if you're still struggling with %1 — you're making this mistake."_s.arg(pain);
    return u"Nobody talks about this %1 trick, and it changes everything about %2."_s.arg(b.niche, pain);
}

// comment_keyword is the fallthrough case and the only line that speaks the keyword. The last
// scene and the social caption both call this with the same keyword, so the spoken and the written
// request agree.
QString ctaLine(const Brief &b, const QString &keyword)
{
    if (b.ctaGoal == u"link_in_bio")
        return u"The full %1 setup is waiting at the link in my bio."_s.arg(b.topic);
    if (b.ctaGoal == u"save_bookmark")
        return u"Save this so you have it the next time you need it."_s;
    if (b.ctaGoal == u"follow_series")
        return u"Follow now — part two drops tomorrow."_s;
    return u"Comment \"%1\" and I'll send you the exact %2 playbook."_s.arg(keyword, b.topic);
}

// One scene before it gets a number and a time range. beatsOf fills it by position, so moving a
// field here shifts the texts without a compiler error, since the fields are all strings.
struct Beat {
    QString name;
    QString camera;
    QString visual;
    QString sfx;
    QString voiceover;
    QString caption;
    QString broll;
};

QList<Beat> beatsOf(const Brief &b, int count, const QString &keyword)
{
    // This fallback is worded to fit running sentences, as in "one of the people in fitness".
    // blueprintOf uses the bare niche in its titles instead.
    const QString who = b.audience.isEmpty() ? u"people in %1"_s.arg(b.niche) : b.audience;
    const QString pain = b.painPoint.isEmpty() ? u"the same old problem"_s : b.painPoint;
    // Carries its own leading space, so the first step reads "set it up once with" and the brand
    // name, or closes up without a gap when there is no brand.
    const QString brandLine = b.brand.name.isEmpty() ? QString() : u" with %1"_s.arg(b.brand.name);
    const bool faceless = b.videoType == u"faceless_broll"_s;
    const QString framing = faceless ? u"Cinematic B-roll"_s : b.videoType == u"screen_recording"_s ? u"Screen capture"_s
                                                                                                     : u"Medium close-up"_s;
    QList<Beat> beats;
    beats.append({u"The Hook"_s, framing + u", fast push-in on the first word"_s,
                  u"Bold text slams in over the opening frame"_s, u"Bass hit on the first word"_s,
                  hookLine(b.hookStrategy, b), u"WAIT FOR IT"_s,
                  u"Vertical 9:16 extreme close-up, %1, dramatic rim light, shallow depth of field"_s.arg(b.niche)});
    beats.append({u"The Pain"_s, u"Handheld, slight shake, cut on every sentence"_s,
                  u"Relatable frustration shots of %1"_s.arg(who), u"Record scratch"_s,
                  u"If you're one of the %1 dealing with %2, you already know how exhausting it is."_s.arg(who, pain),
                  u"SOUND FAMILIAR?"_s,
                  u"Frustrated person surrounded by clutter, moody desaturated grade, 35mm film look"_s});
    // Runs parallel to middleNames: the same index gives a line and its name, so both lists must
    // grow together. The lines are taken from the top, so a 15s plan uses just The Reveal and a
    // 30s plan adds Step One.
    QStringList middle = {
        u"Here's the shift: %1 does the heavy lifting for you."_s.arg(b.topic),
        u"Step one: set it up once%1, in under ten minutes."_s.arg(brandLine),
        u"Step two: let it run while you focus on what matters."_s,
        u"Step three: check the results — this is where it clicks."_s,
        u"The best part? It keeps working every single day."_s,
        u"Most people quit right before this point. Don't."_s,
    };
    const QStringList middleNames = {u"The Reveal"_s, u"Step One"_s, u"Step Two"_s, u"Step Three"_s,
                                     u"The Proof"_s, u"The Twist"_s};
    // At least one middle beat is kept, whatever count is passed in.
    const int inner = qMax(1, count - 3);
    for (int i = 0; i < inner; ++i) {
        // The largest count in use is 9, which gives six middle beats and uses each line once. The
        // modulo keeps the index in range if a longer plan is ever added, at the price of repeated
        // lines.
        const int pick = i % int(middle.size());
        beats.append({middleNames[pick], i % 2 == 0 ? u"Snap zoom, centred framing"_s : u"Over-the-shoulder, slow dolly"_s,
                      u"%1 shown in action, close on the detail"_s.arg(b.topic),
                      i % 2 == 0 ? u"Whoosh transition"_s : u"Soft click"_s, middle[pick],
                      middleNames[pick].toUpper(),
                      u"Clean product shot of %1, soft studio light, modern minimal set, 4k"_s.arg(b.topic)});
    }
    beats.append({u"The Payoff"_s, u"Wide shot, then a slow push-in"_s,
                  u"Before and after side by side"_s, u"Riser into a hit"_s,
                  u"That's how %1 stop fighting %2."_s.arg(who, pain), u"THE RESULT"_s,
                  u"Split-screen before and after, warm golden light on the after side, cinematic"_s});
    beats.append({u"Call to Action"_s, u"Direct to lens, hold on the last word"_s,
                  u"End card with the keyword on screen"_s, u"Notification ping"_s, ctaLine(b, keyword),
                  b.ctaGoal == u"comment_keyword"_s ? u"COMMENT \"%1\""_s.arg(keyword) : labelOf(ctaGoals, b.ctaGoal).toUpper(),
                  u"Phone screen glowing with comment notifications, dark room, neon accent"_s});
    return beats;
}

// Works in the order the parts depend on each other: timings and keyword first, then the scenes,
// whose voice-overs also make up full_script, then hooks, hashtags and notes. It stores nothing,
// so repeating a request has no side effects here.
QJsonObject blueprintOf(const Brief &b)
{
    // Every answer goes into the seed, so a change to any of them can shift the hook scores even
    // where no sentence changes.
    const quint32 seed = seedOf({b.url, b.script, b.niche, b.topic, b.tone, b.platform, b.videoType, b.duration,
                                 b.audience, b.painPoint, b.hookStrategy, b.ctaGoal, b.audioVibe, b.brand.name});
    const Dna dna = dnaOf(b.hookStrategy);
    const double cut = cutSecondsOf(b);
    // Reads the label, "30" for 30s, as the number of seconds. A label that is no number would
    // give 0, and the scenes would all run from 0:00 to 0:00.
    const int total = labelOf(durations, b.duration).toInt();
    const int count = total <= 15 ? 4 : total <= 30 ? 5 : total <= 60 ? 7 : 9;
    static const QRegularExpression nonWord(u"[^A-Za-z]"_s);
    // Takes the letters of the topic's first word: "AI-powered CRM" gives AIPOWERED. A first word
    // without ASCII letters, such as "24/7", leaves nothing, and GUIDE steps in so the call to
    // action never asks for an empty comment.
    QString keyword = b.topic.section(u' ', 0, 0).remove(nonWord).toUpper().left(12);
    if (keyword.isEmpty())
        keyword = u"GUIDE"_s;

    QJsonArray scenes;
    QStringList script;
    const auto beats = beatsOf(b, count, keyword);
    for (int i = 0; i < beats.size(); ++i) {
        // Multiplying before dividing spreads the rounding and leaves no gaps: each scene starts
        // where the one before ended, and the last ends exactly at total. 60 seconds over 8 beats
        // run 0-7, 7-15, 15-22 and so on.
        const int from = total * i / int(beats.size());
        const int to = total * (i + 1) / int(beats.size());
        const auto &beat = beats[i];
        scenes.append(QJsonObject{{u"scene_number"_s, i + 1},
                                  {u"scene_name"_s, beat.name},
                                  {u"time_range"_s, u"%1 - %2"_s.arg(clockOf(from), clockOf(to))},
                                  {u"camera_direction"_s, beat.camera},
                                  {u"visual_action"_s, beat.visual},
                                  {u"sfx_cue"_s, beat.sfx},
                                  {u"voiceover"_s, beat.voiceover},
                                  {u"caption_overlay"_s, beat.caption},
                                  {u"b_roll_prompt"_s, beat.broll}});
        script.append(beat.voiceover);
    }

    // The chosen strategy leads; the other four follow with lower scores.
    QJsonArray hooks;
    QList<Choice> order = hookStrategies;
    // Moving the match to the front shifts only the entries before it, so the rest keep their
    // order. The ids are unique, so the test cannot match a second time after the move.
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order[i].value == b.hookStrategy)
            order.move(i, 0);
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Each place costs 3 points and the seed takes off 0 to 2 more, so the ranges never
        // overlap: 95-97 for the first, 92-94 for the second, 83-85 for the fifth. With seed 10
        // the first gets 97 - 1 = 96 and the second 97 - 3 - 1 = 93.
        const int score = 97 - int(i) * 3 - int((seed >> (i * 3)) % 3);
        QString line = hookLine(order[i].value, b);
        // The second place is given up to a quote from the reference, but only if a script was
        // sent; a link alone leaves the template line.
        if (i == 1 && !b.script.isEmpty())
            line = u"\"%1\" — now remade for %2."_s.arg(openingOf(b.script), b.topic);
        hooks.append(QJsonObject{{u"hook_text"_s, line}, {u"category"_s, order[i].label}, {u"viral_score"_s, score}});
    }

    QStringList hashtags;
    // Gives three tags at most, niche first. Differences in the first letter are gone by now, so
    // the niche "Fitness" and the topic "fitness" yield a single #Fitness.
    for (const auto &tag : {hashtagOf(b.niche), hashtagOf(b.topic), hashtagOf(b.brand.name)})
        if (!tag.isEmpty() && !hashtags.contains(tag))
            hashtags.append(tag);

    QStringList notes;
    notes.append(u"Cut every %1 s across %2 scenes to hold a %3 pace; %4."_s.arg(QString::number(cut, 'f', 1))
                     .arg(beats.size())
                     .arg(b.duration, labelOf(videoTypes, b.videoType).toLower()));
    if (!b.script.isEmpty()) {
        const int words = int(b.script.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).size());
        // The count goes in first and the quoted text last, so a percent sign with a digit inside
        // the script is not filled in by a later arg().
        notes.append(u"The reference script (%1 words) sets the opening beat: \"%2\"."_s.arg(words).arg(openingOf(b.script)));
    }
    // The link's text feeds just the seed, and its presence brings this note, which tells the user
    // that the video itself was not looked at.
    if (!b.url.isEmpty())
        notes.append(u"The reference link is not fetched; its rhythm is modelled from your answers%1."_s.arg(
            b.script.isEmpty() ? QString() : u" and the reference script"_s));
    notes.append(u"Land the hook inside the first 1.5 s and keep the payoff for the last quarter."_s);

    const QString who = b.audience.isEmpty() ? b.niche : b.audience;
    const QString brandTail = b.brand.name.isEmpty() ? QString() : u" · %1"_s.arg(b.brand.name);
    return QJsonObject{
        {u"status"_s, u"success"_s},
        {u"cloned_concept"_s, u"%1: %2 for %3%4"_s.arg(dna.archetype, b.topic, who, brandTail)},
        {u"video_type"_s, b.videoType},
        {u"target_duration"_s, b.duration},
        {u"target_platform"_s, b.platform},
        {u"viral_blueprint"_s, QJsonObject{{u"hook_archetype"_s, dna.archetype},
                                           {u"cut_velocity"_s, cutVelocityOf(cut)},
                                           {u"psychological_trigger"_s, dna.trigger},
                                           {u"retention_hack"_s, retentionHackOf(b.videoType)},
                                           {u"audio_recommendation"_s, audioDirectiveOf(b.audioVibe)}}},
        {u"hook_variations"_s, hooks},
        {u"scenes"_s, scenes},
        {u"social_caption"_s, QJsonObject{
             {u"hook_headline"_s, hookLine(b.hookStrategy, b)},
             {u"body_text"_s, u"%1 changed how %2 handle %3. Here's the whole breakdown in %4."_s.arg(
                  b.topic, who, b.painPoint.isEmpty() ? b.niche : b.painPoint, b.duration)},
             {u"call_to_action"_s, ctaLine(b, keyword)},
             {u"pinned_comment"_s, b.ctaGoal == u"comment_keyword"_s
                                       ? u"Comment %1 and the playbook is yours."_s.arg(keyword)
                                       : u"Which step are you trying first?"_s},
             {u"hashtags"_s, QJsonArray::fromStringList(hashtags)}}},
        {u"pacing_notes"_s, notes.join(u' ')},
        {u"full_script"_s, script.join(u"\n\n"_s)},
    };
}

// The espeak-ng voice for a voice name: a few names have their own, the rest speak American.
QString espeakVoiceFor(const QString &voiceName)
{
    // The result becomes the argument of espeak-ng's -v option. It comes from this table or the
    // fixed default, so the name in a request is never passed on as it is. The lookup ignores
    // case.
    static const QHash<QString, QString> voices = {
        {u"charon"_s, u"en-us+m3"_s}, {u"kore"_s, u"en-us+f3"_s}, {u"puck"_s, u"en-gb+m2"_s}, {u"aoede"_s, u"en-gb+f2"_s}};
    return voices.value(voiceName.toLower(), u"en-us"_s);
}

// Speaks the script into WAV bytes. The text goes in a file, so nothing of it reaches a command line.
QByteArray speak(const QString &script, const QString &voice)
{
    // Looked up on each call, so installing the program needs no restart as long as it lands on
    // the server's search path. A missing program is answered with 503, since the request itself
    // is fine.
    const auto espeak = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (espeak.isEmpty())
        throw HttpError::withBody(503, {{u"detail"_s, u"Voice-overs need espeak-ng on the server, and it is not installed."_s}});
    // Each call gets a folder of its own, so voice-overs made at the same time cannot overwrite
    // each other. It is deleted with its files when work goes out of scope, also after a throw,
    // which is why the WAV is read into memory before returning.
    QTemporaryDir work(QDir::temp().filePath(u"vantrel-remake-voice-XXXXXX"_s));
    if (!work.isValid())
        throw std::runtime_error("no working folder for the voice-over");
    const QDir dir(work.path());
    QFile text(dir.filePath(u"script.txt"_s));
    const auto words = script.toUtf8();
    // The written size is compared with the UTF-8 byte count, since script.size() is smaller as
    // soon as the text holds an accent.
    if (!text.open(QIODevice::WriteOnly) || text.write(words) != words.size())
        throw std::runtime_error("the voice-over script could not be written");
    // Closing flushes the buffered text to disk; without it the other process could read an empty
    // or shortened script.
    text.close();
    const auto wav = dir.filePath(u"voice.wav"_s);
    // The options set the voice, 165 words per minute, the WAV to write and the text file to read.
    const auto run = editor_render::runProcess(espeak, {u"-v"_s, voice, u"-s"_s, u"165"_s, u"-w"_s, wav, u"-f"_s, text.fileName()},
                                               speechTimeLimit);
    QFile spoken(wav);
    // A zero exit code is not enough: the WAV must also be there to open. Either failure gives 500
    // with the last line the program wrote to its error output.
    if (run.exitCode != 0 || !spoken.open(QIODevice::ReadOnly))
        throw HttpError::withBody(500, {{u"detail"_s, u"The voice could not be spoken: %1"_s.arg(
                                                          editor_render::lastErrorLine(run.err))}});
    return spoken.readAll();
}

} // namespace

// The handlers keep a reference to context, so it must outlive the router.
void registerViralClonerRoutes(Router &router, ServerContext &context)
{
    // Names the members that briefOf reads, with the same text limits; keep the two in step when a
    // question is added.
    const BodyFields brief{field::name(u"workspace_id"_s),
                           field::url(u"reference_url"_s),
                           field::text(u"reference_script"_s, maxReferenceScript),
                           field::text(u"target_niche"_s, maxAnswerLength),
                           field::text(u"target_product_or_topic"_s, maxAnswerLength),
                           field::name(u"target_tone"_s),
                           field::name(u"target_platform"_s),
                           field::name(u"video_type"_s),
                           field::name(u"target_duration"_s),
                           field::text(u"target_audience"_s, maxAnswerLength),
                           field::text(u"key_pain_point"_s, maxAnswerLength),
                           field::name(u"hook_strategy"_s),
                           field::name(u"cta_goal"_s),
                           field::name(u"audio_vibe"_s)};
    // Read access is enough because the plan is computed and returned, not saved. The workspace
    // comes from the body, as the path names none, and may be left out.
    router.post(u"/viral-cloner/generate"_s, brief, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        return Response::json(blueprintOf(briefOf(context, request)));
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    const BodyFields voiceover{field::name(u"workspace_id"_s), field::text(u"script"_s, maxSpokenScript),
                               field::name(u"voice_name"_s)};
    router.post(u"/viral-cloner/generate-voiceover"_s, voiceover, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto script = text(body, u"script"_s, maxSpokenScript, true).trimmed();
        const auto voiceName = text(body, u"voice_name"_s, int(limits::name)).trimmed();
        const auto voice = espeakVoiceFor(voiceName);
        // Speaking can take many seconds, so it runs on the workers. The lambdas hold copies of
        // script, voice and voiceName, because the handler's locals are gone by the time they run.
        return answerOffThread(request, context.workers, [script, voice] { return speak(script, voice); },
                               [voiceName](const QByteArray &wav) {
                                   return Response::json(QJsonObject{
                                       {u"status"_s, u"success"_s},
                                       {u"voice_name"_s, voiceName.isEmpty() ? u"Charon"_s : voiceName},
                                       {u"mime_type"_s, u"audio/wav"_s},
                                       {u"audio_base64"_s, QString::fromLatin1(wav.toBase64())}});
                               });
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));
}

} // namespace backend
