/*
 * Holds the remake studio's choice tables and converts in two directions: the form into request
 * JSON, and the answer's JSON into display, clipboard and project texts. The option tables define
 * the machine values that presets() repeats and requestBody() sends unchanged, so a value renamed
 * in one place must be renamed in the other. On the way back, textOf() reads the single text
 * members and makes an absent, null or non-text one usable instead of an error. Apart from the
 * constant tables no state is kept, so the functions can be called in any order.
 */
#include "Studios/viral_remake.h"

#include "Services/State/workspace_context_service.h"
#include "Utils/json_read.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace viral_remake {

const QList<Option> &videoTypes()
{
    // A function-local static is built on the first call and lives until the program ends, so
    // callers may keep the returned reference. The other tables here work the same way.
    static const QList<Option> options = {
        {u"talking_head"_s, u"Talking Head"_s, AppIcon::user, u"Face-to-camera with kinetic captions & punch-in zooms"_s},
        {u"faceless_broll"_s, u"Faceless B-Roll"_s, AppIcon::video, u"Cinematic stock/AI montage with voiceover narration"_s},
        {u"screen_recording"_s, u"Screen Teardown"_s, AppIcon::playScreen,
         u"Over-the-shoulder digital demonstration & UI clicks"_s},
        {u"skit_pov"_s, u"2-Character Skit"_s, AppIcon::forum, u"Quick 180° cuts contrasting beginner vs expert"_s},
        {u"listicle"_s, u"Countdown Listicle"_s, AppIcon::hashTag, u"Rapid 3-point countdown with on-screen badges"_s},
        {u"reaction"_s, u"Reaction / Green Screen"_s, AppIcon::camera, u"Reacting over reference clip with pointer gestures"_s},
    };
    return options;
}

// The values are texts, not numbers: "30s" goes out as target_duration and is also printed as it
// stands by resultSubtitle(). The entries leave out the fourth field, so their description is
// empty.
const QList<Option> &durations()
{
    static const QList<Option> options = {{u"15s"_s, u"15s Ultra-Punchy"_s, AppIcon::history},
                                          {u"30s"_s, u"30s Viral Standard"_s, AppIcon::history},
                                          {u"60s"_s, u"60s Deep-Dive"_s, AppIcon::history},
                                          {u"90s"_s, u"90s Masterclass"_s, AppIcon::history}};
    return options;
}

const QList<Option> &hookStrategies()
{
    static const QList<Option> options = {{u"curiosity_gap"_s, u"Curiosity Gap"_s, AppIcon::lightbulb},
                                          {u"contrarian"_s, u"Contrarian Challenge"_s, AppIcon::build},
                                          {u"shocking_stat"_s, u"Shocking Statistic"_s, AppIcon::diagnostics},
                                          {u"story_transformation"_s, u"Story Transformation"_s, AppIcon::explore},
                                          {u"negative_callout"_s, u"Negative Warning"_s, AppIcon::warning}};
    return options;
}

const QList<Option> &ctaGoals()
{
    static const QList<Option> options = {{u"comment_keyword"_s, u"Comment Keyword (DM)"_s, AppIcon::forum},
                                          {u"link_in_bio"_s, u"Link in Bio"_s, AppIcon::link},
                                          {u"save_bookmark"_s, u"Save / Bookmark"_s, AppIcon::bookmark},
                                          {u"follow_series"_s, u"Follow for Part 2"_s, AppIcon::user}};
    return options;
}

// Preset has no audio field, so the form's audioVibe has to be chosen apart from any preset.
const QList<Option> &audioVibes()
{
    static const QList<Option> options = {{u"trending_phonk"_s, u"Trending Phonk / Hype"_s, AppIcon::sparkles},
                                          {u"dark_lofi"_s, u"Dark Lo-Fi / Mystery"_s, AppIcon::musicNote},
                                          {u"upbeat_tech"_s, u"Upbeat Tech / Modern"_s, AppIcon::build},
                                          {u"cinematic_suspense"_s, u"Cinematic Suspense"_s, AppIcon::video},
                                          {u"ambient_minimal"_s, u"Ambient Minimalist"_s, AppIcon::heart}};
    return options;
}

// Only value and label are given; the icon falls back to Option's default, sparkles, and the
// description stays empty.
const QList<Option> &platforms()
{
    static const QList<Option> options = {{u"tiktok"_s, u"TikTok"_s}, {u"reels"_s, u"Reels"_s}, {u"shorts"_s, u"Shorts"_s}};
    return options;
}

// Plain strings rather than Option entries, because the niche has no separate machine value:
// requestBody() takes it as free text and only trims it.
const QStringList &nicheSuggestions()
{
    static const QStringList list = {u"AI SaaS & Tech"_s,     u"Fitness & Health"_s, u"Personal Finance"_s,
                                     u"E-Commerce & DTC"_s,   u"Real Estate"_s,      u"Content Creation"_s,
                                     u"Productivity"_s};
    return list;
}

const QStringList &audienceSuggestions()
{
    static const QStringList list = {u"Busy Founders & CEOs"_s,        u"Content Creators & Influencers"_s,
                                     u"Gym Beginners & Busy Moms"_s,   u"E-Commerce & Shopify Sellers"_s,
                                     u"Freelancers & Agencies"_s,      u"Gen Z Professionals"_s};
    return list;
}

const QStringList &loadingMessages()
{
    static const QStringList list = {
        u"Connecting to reference video & profiling pacing rhythm…"_s,
        u"Extracting hook archetype, cut velocity & retention triggers…"_s,
        u"Adapting camera angles & B-roll prompts with Gemini 2.5 Flash…"_s,
        u"Generating 5 high-converting hook alternatives with viral scores…"_s,
        u"Assembling scene-by-scene storyboard, captions & voiceover…"_s,
    };
    return list;
}

const QList<Preset> &presets()
{
    // Filled by position in the order of Preset's fields, all of them QString, so two swapped
    // texts still compile. The video type, duration, hook strategy and CTA goal must be values
    // from the tables above, not labels; niche and audience are free texts and need not appear
    // among the suggestions.
    static const QList<Preset> list = {
        {u"Contrarian Mythbuster"_s, u"https://www.tiktok.com/@example/video/73123456789"_s,
         u"Why 99% of people fail at their goal because they follow conventional advice. Stop doing this right now."_s,
         u"Fitness & Fat Loss"_s, u"Late-night protein snack strategy"_s, u"contrarian"_s, u"talking_head"_s, u"30s"_s,
         u"Gym Beginners"_s, u"contrarian"_s, u"comment_keyword"_s},
        {u"3-Step AI Workflow"_s, u"https://www.youtube.com/shorts/sample123"_s,
         u"The exact 3 free AI tools that automated my entire business workflow in under 10 minutes."_s,
         u"AI & Productivity"_s, u"AI Email Assistant workflow"_s, u"educational"_s, u"screen_recording"_s, u"60s"_s,
         u"Busy Founders"_s, u"curiosity_gap"_s, u"link_in_bio"_s},
        {u"Before/After Transformation"_s, u"https://www.instagram.com/reel/sample456"_s,
         u"I was completely broke 6 months ago until I stopped trading time for money and launched this."_s,
         u"Personal Finance"_s, u"Automated high-yield index fund setup"_s, u"high_energy"_s, u"faceless_broll"_s,
         u"30s"_s, u"Young Professionals"_s, u"story_transformation"_s, u"save_bookmark"_s},
        {u"Shocking Industry Secret"_s, u"https://www.tiktok.com/@example/video/73987654321"_s,
         u"Nobody in the e-commerce industry wants you to know where big brands actually get their inventory."_s,
         u"E-Commerce & Brands"_s, u"Private-label direct factory sourcing"_s, u"urgent_curiosity"_s, u"talking_head"_s,
         u"30s"_s, u"E-Commerce Sellers"_s, u"shocking_stat"_s, u"comment_keyword"_s},
        {u"Relatable POV Skit"_s, u"https://www.tiktok.com/@example/video/73987654322"_s,
         u"POV: Trying to organize client requests manually in 2026 vs using automated forms."_s,
         u"Freelancing & Agencies"_s, u"Client onboarding automation"_s, u"humorous"_s, u"skit_pov"_s, u"30s"_s,
         u"Freelancers & Designers"_s, u"negative_callout"_s, u"follow_series"_s},
        {u"Rapid Countdown Listicle"_s, u"https://www.youtube.com/shorts/sample789"_s,
         u"Top 3 design websites that feel illegal to know. Number 3 will save you 10 hours this week."_s,
         u"UI/UX Design"_s, u"Free vector & 3D mockup tools"_s, u"high_energy"_s, u"listicle"_s, u"15s"_s,
         u"Digital Designers"_s, u"curiosity_gap"_s, u"save_bookmark"_s},
    };
    return list;
}

namespace {

// Makes a blank optional field an explicit JSON null, so the key is still sent. A null QString
// counts as empty too.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

// Typed texts are trimmed before the empty test, so a link of three blanks goes out as null. Niche
// and topic are trimmed as well but stay "" when blank, since they do not pass through
// textOrNull(). The chosen values are sent untouched.
QJsonObject requestBody(const Form &form)
{
    // QJsonObject keeps its keys sorted; the wire order does not matter to a JSON reader.
    return QJsonObject{{u"workspace_id"_s, form.workspaceId},
                       {u"reference_url"_s, textOrNull(form.link.trimmed())},
                       {u"reference_script"_s, textOrNull(form.script.trimmed())},
                       {u"target_niche"_s, form.niche.trimmed()},
                       {u"target_product_or_topic"_s, form.topic.trimmed()},
                       {u"target_tone"_s, form.tone},
                       {u"target_platform"_s, form.platform},
                       {u"video_type"_s, form.videoType},
                       {u"target_duration"_s, form.duration},
                       {u"target_audience"_s, textOrNull(form.audience.trimmed())},
                       {u"key_pain_point"_s, textOrNull(form.painPoint.trimmed())},
                       {u"hook_strategy"_s, form.hookStrategy},
                       {u"cta_goal"_s, form.ctaGoal},
                       {u"audio_vibe"_s, form.audioVibe}};
}

// Only a missing or null member takes the fallback. An empty string in the answer is returned as
// empty, so callers that hide blank parts still have to test for that.
QString textOf(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    return value.isString() ? value.toString() : json_read::textForm(value);
}

// Keeps one hook for each entry, in the same order, whatever the entry's type. The results view
// relies on this: a row's index leads back to the same hook when it is copied.
QList<Hook> hooksOf(const QJsonArray &entries)
{
    QList<Hook> hooks;
    for (const auto &entry : entries) {
        if (!entry.isObject()) {
            hooks.append({json_read::textForm(entry), u"Viral Hook"_s, 95});
            continue;
        }
        const auto object = entry.toObject();
        Hook hook{textOf(object, u"hook_text"_s), textOf(object, u"category"_s, u"Hook"_s), 95};
        // Only a JSON number replaces the default of 95; a score sent as the text "88" is ignored.
        // Fractions are cut off, not rounded, so 92.7 becomes 92.
        if (const auto score = object.value(u"viral_score"_s); score.isDouble())
            hook.score = int(std::trunc(score.toDouble()));
        hooks.append(hook);
    }
    return hooks;
}

QString resultSubtitle(const QString &videoType, const QString &duration)
{
    QString type = videoType;
    // Only the first underscore is replaced: "faceless_broll" with "30s" gives "FACELESS BROLL ·
    // 30s". A type without one, such as "listicle", is just upper-cased.
    if (const auto at = type.indexOf(u'_'); at >= 0)
        type.replace(at, 1, u' ');
    return type.toUpper() + u" · "_s + duration;
}

// The index counts from zero, so a scene without its own number at index 0 is shown as "1". A
// number in the answer wins, even when it differs from the scene's position.
QString sceneNumber(const QJsonObject &scene, int index)
{
    return textOf(scene, u"scene_number"_s, QString::number(index + 1));
}

QString sceneCopyText(const QJsonObject &scene, int index)
{
    // The seven lines are fixed: a missing part leaves its label with nothing after it, so the
    // copied layout stays the same for all scenes. Passing both texts to one arg() call fills them
    // in a single pass, so a "%2" inside the scene number is not taken for a placeholder.
    return QStringList{
        u"Scene %1 (%2)"_s.arg(sceneNumber(scene, index), textOf(scene, u"time_range"_s, u"0:00 - 0:03"_s)),
        u"Camera: "_s + textOf(scene, u"camera_direction"_s),
        u"Visual: "_s + textOf(scene, u"visual_action"_s),
        u"SFX: "_s + textOf(scene, u"sfx_cue"_s),
        u"Voiceover: \""_s + textOf(scene, u"voiceover"_s) + u"\""_s,
        u"On-Screen: "_s + textOf(scene, u"caption_overlay"_s),
        u"B-Roll: "_s + textOf(scene, u"b_roll_prompt"_s),
    }.join(u'\n');
}

QString cameraLine(const QJsonObject &scene)
{
    const auto camera = textOf(scene, u"camera_direction"_s);
    const auto action = textOf(scene, u"visual_action"_s);
    if (!camera.isEmpty() && !action.isEmpty())
        return camera + u" — "_s + action;
    // At least one of the two is empty here, so joining them gives the one that is present, or an
    // empty text that tells the scene card to leave the line out.
    return camera + action;
}

QStringList hashtagsOf(const QJsonObject &caption)
{
    QStringList tags;
    // A missing or non-array member reads as an empty array, which gives an empty list. Tags are
    // taken as sent; no "#" is added.
    for (const auto &tag : caption.value(u"hashtags"_s).toArray())
        tags.append(tag.isString() ? tag.toString() : json_read::textForm(tag));
    return tags;
}

QString captionCopyText(const QJsonObject &caption)
{
    // The empty strings between the parts become blank lines: "A", "B", "C" and two tags give A,
    // blank, B, blank, C, blank, tags. trimmed() removes the breaks left by missing parts at
    // either end, but not those in the middle. The pinned comment is not part of this text.
    return QStringList{textOf(caption, u"hook_headline"_s), QString(), textOf(caption, u"body_text"_s), QString(),
                       textOf(caption, u"call_to_action"_s), QString(), hashtagsOf(caption).join(u' ')}
        .join(u'\n')
        .trimmed();
}

// Platform and duration come from the caller, not from the answer; only the name and the
// description are read from the result. A result without a concept is named "Remake: Viral Video
// Remake".
QJsonObject projectFor(const QJsonObject &result, const QString &workspaceId, const QString &platform,
                       const QString &duration)
{
    QJsonObject project{
        {u"project_name"_s, QString(u"Remake: "_s + textOf(result, u"cloned_concept"_s, u"Viral Video Remake"_s))},
        {u"description"_s, textOf(result, u"full_script"_s)},
        {u"platform"_s, platform},
        {u"content_type"_s, u"viral_video_remake"_s},
        {u"time_duration"_s, duration}};
    // "default" names no workspace the backend knows: such a project is the user's own.
    if (workspaceId != WorkspaceContextService::defaultWorkspaceId)
        project.insert(u"workspace_id"_s, workspaceId);
    return project;
}

} // namespace viral_remake
