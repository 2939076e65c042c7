/*
 * Keeps recorded voice samples and helps users improve the bio of their social profiles. An upload
 * is checked, written to disk under a generated id and then recorded; later reads and deletions
 * find the file through that record and the caller's uid. The profile routes resolve workspace and
 * platform through target(), then score the stored bio with audit(), change the stored fields, or
 * start a job whose result finishBios builds from templates. Profile texts live only in this
 * service's store, so the user pastes a bio on the platform and confirms it here.
 */
#include "routes/creative_families.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "routes/multipart_form.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/voice_profile_store.h"
#include "store/workspace_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace backend {

namespace {

using creative_input::text;

// Equals 20,971,520 bytes. The check refuses only what is larger, so a sample of exactly this size
// passes.
constexpr qint64 maxSampleBytes = 20 * 1024 * 1024;
constexpr int maxVoiceNameLength = 100;
// Bounds the description of a voice and also the extra notes given for bio options.
constexpr int maxDescriptionLength = 1000;
// Well above the largest bio limit in the platform table, 2600. The manual route can therefore
// save a bio that is too long for its platform, and the audit then reports it under within_limit.
constexpr int maxProfileFieldLength = 5000;
// An upper bound beside the number of drafts: finishBios stops at whichever is smaller.
constexpr int bioOptionCount = 3;
// Sits under the uploads folder. Changing it leaves samples that are already stored out of reach,
// as samplePath builds the path anew each time.
const QString samplesFolder = u"voice_samples"_s;

// ---- voice clones ------------------------------------------------------------------------

// The audio type of a sample from its first bytes, or empty for anything else.
QByteArray audioTypeOf(const QByteArray &data)
{
    // An MP3 opens with an ID3 tag or directly with a frame, whose first eleven bits are set: FF
    // FB matches because FB & E0 is E0. The casts are needed where char is signed, since 0xFF
    // would otherwise compare as -1. The size test guards the read of the second byte.
    if (data.startsWith("ID3") || (data.size() > 1 && static_cast<unsigned char>(data[0]) == 0xFF
                                   && (static_cast<unsigned char>(data[1]) & 0xE0) == 0xE0))
        return "audio/mpeg";
    // RIFF is a container that other formats share, so bytes 8 to 11 must also say WAVE.
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WAVE")
        return "audio/wav";
    if (data.startsWith("OggS"))
        return "audio/ogg";
    if (data.startsWith("fLaC"))
        return "audio/flac";
    // In an MP4 file the first four bytes hold a box length that varies, so the test starts at the
    // fifth. mid() on shorter data returns what is there, so a tiny upload just fails to match.
    if (data.mid(4, 4) == "ftyp")
        return "audio/mp4";
    if (data.startsWith("\x1A\x45\xDF\xA3"))
        return "audio/webm";
    return {};
}

// Builds the client's view of a stored voice. The id appears under two names, and preview_url must
// follow the path of the sample route registered below. That route checks the owner, so the link
// works for the same user only.
QJsonObject voiceOf(const ServerContext &context, const VoiceProfileStore::Voice &voice)
{
    return QJsonObject{
        {u"id"_s, voice.id},
        {u"voice_id"_s, voice.id},
        {u"name"_s, voice.name},
        {u"description"_s, voice.description},
        {u"category"_s, u"cloned"_s},
        {u"preview_url"_s, QString(context.baseUrl + u"/voice/clones/"_s + voice.id + u"/sample"_s)},
        // Nothing is known of a sample's accent or gender: no labels rather than empty ones,
        // which a voice card would show as a bare separator.
        {u"labels"_s, QJsonObject()},
        {u"created_at"_s, voice.createdAt},
    };
}

// Joins the name to the folder without checking it. Callers must pass the id made at upload or the
// name the store returns for a voice, never text from a request.
QString samplePath(const ServerContext &context, const QString &name)
{
    return QDir(context.uploadsDir).filePath(samplesFolder + u'/' + name);
}

// ---- profiles ------------------------------------------------------------------------------

struct PlatformProfile {
    QString label;
    // Compared with QString::size(), which counts UTF-16 units, so a smiley emoji uses up two of
    // these.
    int bioLimit;
    QString bioLabel;   // what the platform calls the field
    QString editUrl;    // the page where the user edits that field
};

// Doubles as the check that a platform exists: an unknown id throws a 404. The keys are lower
// case, so callers lower the id first. twitter and x are separate keys with the same content, and
// data stored under one is not looked up under the other.
PlatformProfile platformProfile(const QString &platform)
{
    static const QHash<QString, PlatformProfile> profiles = {
        {u"linkedin"_s, {u"LinkedIn"_s, 2600, u"About"_s, u"https://www.linkedin.com/in/me/edit/forms/summary/new/"_s}},
        {u"instagram"_s, {u"Instagram"_s, 150, u"Bio"_s, u"https://www.instagram.com/accounts/edit/"_s}},
        {u"tiktok"_s, {u"TikTok"_s, 80, u"Bio"_s, u"https://www.tiktok.com/setting"_s}},
        {u"x"_s, {u"X"_s, 160, u"Bio"_s, u"https://x.com/settings/profile"_s}},
        {u"twitter"_s, {u"X"_s, 160, u"Bio"_s, u"https://x.com/settings/profile"_s}},
        {u"youtube"_s, {u"YouTube"_s, 1000, u"Description"_s, u"https://studio.youtube.com/"_s}},
        {u"facebook"_s, {u"Facebook"_s, 101, u"Bio"_s, u"https://www.facebook.com/me/"_s}},
        {u"reddit"_s, {u"Reddit"_s, 200, u"About"_s, u"https://www.reddit.com/settings/profile"_s}},
    };
    // A plain value() lookup would return an empty profile with a limit of 0 for an unknown id;
    // constFind lets that case be told apart.
    const auto found = profiles.constFind(platform);
    if (found == profiles.constEnd())
        throw HttpError::notFound(u"Unknown platform."_s);
    return *found;
}

// Whether the workspace marks an account on the platform as connected; X answers to either id.
bool isPlatformConnected(const QJsonObject &workspace, const QString &platform)
{
    // A missing object, a missing platform or a value that is not a boolean reads as not
    // connected.
    const auto accounts = workspace.value(u"connected_accounts"_s).toObject();
    if (platform == u"twitter"_s || platform == u"x"_s)
        return accounts.value(u"twitter"_s).toBool(false) || accounts.value(u"x"_s).toBool(false);
    return accounts.value(platform).toBool(false);
}

// An empty object stands for a profile with nothing saved yet, which audit() reports as
// has_profile false.
QJsonObject profileFields(ServerContext &context, const QString &workspaceId, const QString &platform)
{
    return VoiceProfileStore(context.database).profile(workspaceId, platform);
}

// Takes the complete set of fields. Both callers load the saved ones first and change them, so
// members absent from the request are kept.
void saveProfile(ServerContext &context, const QString &workspaceId, const QString &platform, const QJsonObject &fields)
{
    VoiceProfileStore(context.database).saveProfile(workspaceId, platform, fields, context.clock.now());
}

// Reads the bio from the store on each call, so a route that changes it must save before asking
// for the audit. The workspace record is passed in for the brand's niche and the connected
// accounts.
QJsonObject audit(ServerContext &context, const QString &workspaceId, const QString &platform,
                  const QJsonObject &workspace)
{
    const auto profile = platformProfile(platform);
    const auto fields = profileFields(context, workspaceId, platform);
    const auto bio = fields.value(u"bio"_s).toString();
    const auto brand = post_text::Brand::fromWorkspace(workspace);
    const auto lower = bio.toLower();
    // A bio of blanks counts as empty, while within_limit below measures the text untrimmed.
    const bool hasBio = !bio.trimmed().isEmpty();
    const QString field = profile.bioLabel + u" field"_s;
    // The verdict on one rule with its advice. The list below fills it by position, so the order
    // of the members counts.
    struct Check {
        QString id;
        QString status;   // "pass", "warn" or "fail"
        QString label;
        QString why;
        QString fix;
    };
    // Lets each rule name its own verdict for a miss: an empty or overlong bio is a fail, missing
    // advice such as a call to action is a warn.
    const auto judged = [](bool passed, const QString &otherwise) { return passed ? u"pass"_s : otherwise; };
    // The niche must be tested for emptiness first, because contains() with an empty string is
    // true for every bio.
    const bool namesNiche = !brand.niche.isEmpty() && lower.contains(brand.niche.toLower());
    // Plain substring tests on the lowered bio, so "Follow", "LINKS" and "joining" count as well.
    const bool callsToAction = lower.contains(u"follow"_s) || lower.contains(u"link"_s) || lower.contains(u"dm"_s)
                               || lower.contains(u"subscribe"_s) || lower.contains(u"join"_s);
    const QList<Check> checks = {
        {u"has_bio"_s, judged(hasBio, u"fail"_s), u"The %1 is filled in"_s.arg(field),
         u"An empty %1 gives a visitor no reason to stay."_s.arg(field),
         u"Write one or two lines on who you help and how."_s},
        {u"within_limit"_s, judged(bio.size() <= profile.bioLimit, u"fail"_s),
         u"The %1 fits in %2 characters"_s.arg(field).arg(profile.bioLimit),
         u"%1 cuts everything past its limit."_s.arg(profile.label),
         u"Shorten it to %1 characters or fewer."_s.arg(profile.bioLimit)},
        {u"names_niche"_s, judged(namesNiche, u"warn"_s), u"The %1 names what you do"_s.arg(field),
         u"Visitors decide in seconds whether you are for them."_s,
         brand.niche.isEmpty() ? u"Add your niche in the brand settings, then name it here."_s
                               : u"Mention %1 in the first line."_s.arg(brand.niche)},
        {u"call_to_action"_s, judged(callsToAction, u"warn"_s), u"The %1 tells visitors what to do next"_s.arg(field),
         u"A profile without a next step loses the visitors it won."_s,
         u"End with a step: follow, subscribe, join or a link."_s},
    };
    QJsonArray list;
    int points = 0;
    for (const auto &check : checks) {
        list.append(QJsonObject{{u"id"_s, check.id}, {u"status"_s, check.status}, {u"label"_s, check.label},
                                {u"why"_s, check.why}, {u"fix"_s, check.fix}});
        // A pass gives 2 points, a warn 1, a fail 0, and the score is the share of the possible 8.
        // A short bio that names the niche but has no call to action gets 2 + 2 + 2 + 1 = 7, so
        // 700 / 8 = 87. Without a bio the score is set to 0, since the length rule alone would
        // still earn points.
        points += check.status == u"pass"_s ? 2 : check.status == u"warn"_s ? 1 : 0;
    }
    return QJsonObject{
        {u"workspace_id"_s, workspaceId},
        {u"platform"_s, platform},
        {u"platform_label"_s, profile.label},
        {u"connected"_s, isPlatformConnected(workspace, platform)},
        {u"has_profile"_s, !fields.isEmpty()},
        {u"fields"_s, fields},
        // The local service writes no live profile: every bio goes through copy and confirm.
        {u"capability"_s, QJsonObject{{u"bio_char_limit"_s, profile.bioLimit},
                                       {u"bio_label"_s, profile.bioLabel},
                                       {u"can_write_bio"_s, false}}},
        {u"score"_s, hasBio ? points * 100 / (2 * static_cast<int>(checks.size())) : 0},
        {u"checks"_s, list},
    };
}

// Shortens to the last space if that lies beyond half the limit, and otherwise cuts inside the
// word so that little text is not all that remains. "one two three four" with limit 10 is cut to
// "one two th" and then to "one two"; a single word of 12 letters keeps its first 10. The result
// never exceeds the limit.
QString fitted(const QString &text, int limit)
{
    if (text.size() <= limit)
        return text;
    auto cut = text.left(limit);
    const auto space = cut.lastIndexOf(u' ');
    return (space > limit / 2 ? cut.left(space) : cut).trimmed();
}

// Bio options of the generation job, stored so the history lists them.
jobs::Outcome finishBios(ServerContext &context, const QJsonObject &job, const QJsonValue &)
{
    // The job carries everything as JSON, so the uid, workspace and platform come from the input
    // stored by the generate route and not from a request.
    const auto input = job.value(u"input"_s).toObject();
    const auto workspaceId = input.value(u"workspace_id"_s).toString();
    const auto platform = input.value(u"platform"_s).toString();
    const auto uid = input.value(u"uid"_s).toString();
    const auto profile = platformProfile(platform);
    // Loaded again because time has passed since the route checked access. An empty record ends
    // the job with an error and writes no options.
    const auto workspace = WorkspaceStore(context.database).getFor(workspaceId, uid);
    if (workspace.isEmpty())
        throw std::runtime_error("The workspace is no longer available.");
    const auto brand = post_text::Brand::fromWorkspace(workspace);
    // Each empty brand value gets a word that keeps the sentences below readable: with nothing
    // filled in, the concise draft is "better content for creators. Link below."
    const auto name = brand.name.isEmpty() ? u"We"_s : brand.name;
    const auto niche = brand.niche.isEmpty() ? u"better content"_s : brand.niche;
    const auto audience = brand.audience.isEmpty() ? u"creators"_s : brand.audience;
    const auto notes = input.value(u"extra_notes"_s).toString();
    // The texts go in through a single arg() call, so a percent sign with a digit in the user's
    // notes is left alone. Non-empty notes bring their own ". ", and without them the sentence
    // closes up.
    const QList<std::pair<QString, QString>> drafts = {
        {u"professional"_s, u"%1 helps %2 with %3. %4Follow for weekly insights."_s.arg(
                                name, audience, niche, notes.isEmpty() ? QString() : QString(notes + u". "_s))},
        {u"playful"_s, u"%1 | %2, minus the boring parts. New ideas every week, follow along!"_s.arg(name, niche)},
        {u"concise"_s, u"%1 for %2. Link below."_s.arg(niche, audience)},
    };
    QJsonArray options;
    VoiceProfileStore store(context.database);
    // Both bounds are tested so that changing the count or the drafts alone cannot index past the
    // end.
    for (int i = 0; i < bioOptionCount && i < drafts.size(); ++i) {
        // The client sends this id back as variant_id, and the apply route looks it up in the
        // store. It must therefore be the same in the stored option and in the job's result.
        const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject option{
            {u"id"_s, id},
            {u"text"_s, fitted(drafts[i].second, profile.bioLimit)},
            {u"style"_s, drafts[i].first},
            {u"rationale"_s, u"A %1 bio within the %2 characters %3 shows."_s.arg(drafts[i].first).arg(profile.bioLimit).arg(profile.label)},
        };
        store.addBioOption(workspaceId, platform, job.value(u"id"_s).toString(), option, context.clock.now());
        options.append(option);
    }
    return {options, {}};
}

// Returns a reference to a static list, which stays valid after the call. The entries hold just a
// name, a text and a time; the drafts themselves are made in finishBios.
const QList<jobs::Stage> &bioStages()
{
    static const QList<jobs::Stage> stages = {
        {u"queued"_s, u"Waiting for a free writer"_s, 500ms},
        {u"auditing"_s, u"Reading the profile"_s, 1500ms},
        {u"writing"_s, u"Writing bio options"_s, 2000ms},
    };
    return stages;
}

// The workspace and platform of a profile route, whose right is checked where it is registered.
struct ProfileTarget {
    QString workspaceId;
    // In lower case and known to platformProfile once target() has returned, so handlers can look
    // it up again without meeting the 404.
    QString platform;
    QJsonObject workspace;
};

ProfileTarget target(ServerContext &context, RequestContext &request)
{
    ProfileTarget found{request.param(u"workspace"_s), request.param(u"platform"_s).toLower(), {}};
    // Called for its throw alone. It runs before the workspace is read, so an unknown platform
    // ends in a 404 without a query.
    platformProfile(found.platform);
    found.workspace = WorkspaceStore(context.database).getFor(found.workspaceId, request.user().uid);
    return found;
}

} // namespace

// These routes belong to a user and not to a workspace: each handler passes the caller's uid to
// the store, which is what keeps voices apart between users.
void registerVoiceCloneRoutes(Router &router, ServerContext &context)
{
    router.get(u"/voice/clones"_s, [&context](RequestContext &request) {
        QJsonArray voices;
        for (const auto &voice : VoiceProfileStore(context.database).voices(request.user().uid))
            voices.append(voiceOf(context, voice));
        return Response::json(QJsonObject{{u"voices"_s, voices}});
    });

    router.post(u"/voice/clone"_s, BodyFields::multipart(), [&context](RequestContext &request) {
        QString name;
        QString description;
        std::optional<FormPart> sample;
        for (const auto &part : multipartParts(request)) {
            // Parts with a file name are never read as text, and files under other names are
            // ignored. The first sample_file wins, whereas a repeated name or description
            // overwrites the earlier one.
            if (part.fileName) {
                if (part.name == u"sample_file"_s && !sample)
                    sample = part;
            } else if (part.name == u"name"_s) {
                name = QString::fromUtf8(part.data).trimmed();
            } else if (part.name == u"description"_s) {
                description = QString::fromUtf8(part.data).trimmed();
            }
        }
        // The checks run before anything touches the disk, so a refused upload leaves no file
        // behind.
        if (name.isEmpty())
            throw HttpError::unprocessable(u"name is required."_s);
        if (name.size() > maxVoiceNameLength || description.size() > maxDescriptionLength)
            throw HttpError::unprocessable(u"The name or description is too long."_s);
        if (!sample || sample->data.isEmpty())
            throw HttpError::unprocessable(u"sample_file is required."_s);
        if (sample->data.size() > maxSampleBytes)
            throw HttpError(413, u"The voice sample is larger than 20 MB."_s);
        // Decided from the content, whatever type or extension the client claims. The result is
        // stored with the voice and becomes the content type when the sample is played.
        const auto type = audioTypeOf(sample->data);
        if (type.isEmpty())
            throw HttpError(415, u"The voice sample must be an MP3, WAV, OGG, FLAC, M4A or WebM recording."_s);
        // The stored name is the server's own; the client's file name never reaches a path.
        const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Does nothing if the folder is there. If it cannot be created, opening the file below
        // fails and gives the 500.
        QDir().mkpath(QDir(context.uploadsDir).filePath(samplesFolder));
        // QSaveFile writes to a temporary file and renames it on commit, so a write that breaks
        // off never shows up under the final name.
        QSaveFile file(samplePath(context, id));
        if (!file.open(QIODevice::WriteOnly) || file.write(sample->data) != sample->data.size() || !file.commit())
            throw HttpError(500, u"The voice sample could not be stored."_s);
        // The record is added after the file is in place, so a listed voice has had its sample
        // stored. The id is passed twice, as the key of the voice and as the name of its file.
        const auto voice = VoiceProfileStore(context.database)
                               .addVoice(id, request.user().uid, name, description, id, QString::fromLatin1(type),
                                         context.clock.now());
        return Response::json(QJsonObject{{u"status"_s, u"success"_s}, {u"voice"_s, voiceOf(context, voice)}});
    });

    // Only the owner hears a sample of their own voice.
    router.get(u"/voice/clones/{id}/sample"_s, [&context](RequestContext &request) {
        // The uid is part of the lookup, so another user's voice gets the same 404 as an id that
        // does not exist.
        const auto sample = VoiceProfileStore(context.database).sampleOf(request.param(u"id"_s), request.user().uid);
        if (!sample)
            throw HttpError::notFound(u"Voice not found."_s);
        // A record whose file cannot be opened is also answered as not found.
        QFile file(samplePath(context, sample->name));
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound(u"Voice not found."_s);
        return Response::bytes(file.readAll(), sample->type.toLatin1());
    });

    router.del(u"/voice/clones/{id}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"id"_s);
        // Removing the record hands back the file name, so the file is touched only after the
        // store has matched both the id and the owner.
        const auto sample = VoiceProfileStore(context.database).removeVoice(id, request.user().uid);
        if (!sample)
            throw HttpError::notFound(u"Voice not found."_s);
        QFile::remove(samplePath(context, *sample));
        return Response::json(QJsonObject{{u"status"_s, u"deleted"_s}, {u"id"_s, id}});
    });
}

void registerProfileBioRoutes(Router &router, ServerContext &context)
{
    // The kind must be known before a job of that kind can start, so it is registered ahead of the
    // routes. The string has to equal the one given to context.jobs.start below.
    jobs::JobEngine::registerKind(u"profile_bio"_s, jobs::Kind{.stages = bioStages(), .finish = finishBios});

    router.get(u"/profile/{workspace}/{platform}/audit"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto found = target(context, request);
        return Response::json(audit(context, found.workspaceId, found.platform, found.workspace));
    }));

    const BodyFields generateBody{field::name(u"workspace_id"_s),
                                  field::text(u"current_bio"_s, maxProfileFieldLength),
                                  field::text(u"extra_notes"_s, maxDescriptionLength)};
    // Needs write access, unlike the audit, because the finished job stores its options in the
    // workspace's history.
    router.post(u"/profile/{workspace}/{platform}/generate"_s, generateBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto found = target(context, request);
        const auto body = request.jsonObject();
        // Whatever finishBios needs must be put in here, since the request no longer exists when
        // it runs. The uid is included for its second look at the workspace.
        const QJsonObject input{
            {u"uid"_s, request.user().uid},
            {u"workspace_id"_s, found.workspaceId},
            {u"platform"_s, found.platform},
            {u"current_bio"_s, text(body, u"current_bio"_s, maxProfileFieldLength)},
            {u"extra_notes"_s, text(body, u"extra_notes"_s, maxDescriptionLength)},
        };
        const auto job = context.jobs.start(request.user().uid, found.workspaceId, u"profile_bio"_s,
                                            platformProfile(found.platform).label + u" bio"_s, input);
        // Answers at once with the job's id; the bios come with the finished job and are then
        // listed by the history route as well.
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }));

    router.get(u"/profile/{workspace}/{platform}/history"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto found = target(context, request);
        return Response::json(QJsonObject{
            {u"variants"_s, VoiceProfileStore(context.database).bioOptions(found.workspaceId, found.platform)}});
    }));

    const BodyFields manualBody{field::name(u"workspace_id"_s), field::text(u"bio"_s, maxProfileFieldLength),
                                field::name(u"display_name"_s), field::name(u"headline"_s),
                                field::url(u"website"_s)};
    router.post(u"/profile/{workspace}/{platform}/manual"_s, manualBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto found = target(context, request);
        const auto body = request.jsonObject();
        // Starts from the saved fields, so a request that sends only a headline leaves the bio as
        // it was.
        auto fields = profileFields(context, found.workspaceId, found.platform);
        for (auto it = body.begin(); it != body.end(); ++it) {
            // Names the workspace and is no part of the profile, so it must not be stored among
            // the fields.
            if (it.key() == u"workspace_id"_s)
                continue;
            fields.insert(it.key(), text(body, it.key(), maxProfileFieldLength));
        }
        saveProfile(context, found.workspaceId, found.platform, fields);
        // Comes after the save because audit() reads the store again; the answer already scores
        // the new text.
        return Response::json(audit(context, found.workspaceId, found.platform, found.workspace));
    }));

    const BodyFields applyBody{field::name(u"workspace_id"_s),
                               field::text(u"text"_s, maxProfileFieldLength).required(),
                               field::name(u"variant_id"_s), field::flag(u"confirmed_manually"_s)};
    router.post(u"/profile/{workspace}/{platform}/apply"_s, applyBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto found = target(context, request);
        const auto profile = platformProfile(found.platform);
        const auto body = request.jsonObject();
        const auto bio = text(body, u"text"_s, maxProfileFieldLength, true);
        // An overlong bio is refused and not shortened, so the stored text cannot differ from the
        // one the user pasted. On TikTok 80 characters pass and 81 do not.
        if (bio.size() > profile.bioLimit)
            throw HttpError::unprocessable(
                u"This bio is longer than the %1 characters %2 allows."_s.arg(profile.bioLimit).arg(profile.label));
        const auto variantId = text(body, u"variant_id"_s, 100);
        // Must be a real true: a missing member or the string "true" counts as not confirmed, and
        // nothing is recorded.
        const bool confirmed = body.value(u"confirmed_manually"_s).toBool(false);
        // Spans the option check and both writes, so the mark on the option and the saved bio are
        // committed together. Each throw in between leaves before commit() is reached.
        Database::Transaction transaction(context.database);
        VoiceProfileStore store(context.database);
        // An empty id means the user's own text and skips this check. Otherwise the option must
        // belong to this workspace and platform, so one written for another platform is refused.
        if (!variantId.isEmpty() && !store.hasBioOption(found.workspaceId, found.platform, variantId))
            throw HttpError::notFound(u"Bio option not found."_s);
        // The server cannot change the live profile, so it never claims to: the bio is recorded
        // only once the user confirms having pasted it there.
        if (confirmed) {
            if (!variantId.isEmpty())
                store.markBioApplied(found.workspaceId, found.platform, variantId);
            // Loads the saved fields again so that only the bio changes and the display name,
            // headline and website stay.
            auto fields = profileFields(context, found.workspaceId, found.platform);
            fields.insert(u"bio"_s, bio);
            saveProfile(context, found.workspaceId, found.platform, fields);
        }
        transaction.commit();
        // Without confirmation the message is empty and the audit below still describes the old
        // bio; edit_url tells the client where the user can paste the new one.
        const auto message = confirmed ? u"Saved. Your %1 score reflects the new %2."_s.arg(profile.label, profile.bioLabel.toLower())
                                       : QString();
        return Response::json(QJsonObject{
            {u"applied"_s, false},
            {u"audit"_s, audit(context, found.workspaceId, found.platform, found.workspace)},
            {u"message"_s, message},
            {u"edit_url"_s, profile.editUrl},
        });
    }));
}

} // namespace backend
