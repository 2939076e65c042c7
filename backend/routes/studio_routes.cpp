/*
 * Starts a digital twin job from up to three social profiles and produces its result when the job
 * ends. The route checks each profile, asks for confirmation of those the workspace has not
 * connected, composes the persona text and puts it all in the job's input. finishTwin later works
 * from that input, not from the request, and files the text as a knowledge document if the user
 * may still write to the workspace.
 */
#include "routes/routes.h"

#include "clock.h"
#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/knowledge_store.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace backend {

namespace {

constexpr int maxHandleLength = 200;

// The stages of a persona training on the server's clock.
const QList<jobs::Stage> &twinStages()
{
    // The durations add up to 9000 ms. The persona text is already composed when the job starts,
    // so no stage here produces it. The list is static because callers get a reference to it.
    static const QList<jobs::Stage> stages = {
        {u"queued"_s, u"Waiting for a free worker"_s, 1000ms},
        {u"ingesting"_s, u"Reading past posts"_s, 3000ms},
        {u"extracting"_s, u"Extracting style and vocabulary"_s, 3000ms},
        {u"embedding"_s, u"Storing the persona"_s, 2000ms},
    };
    return stages;
}

// One profile the persona is trained on: which channel, and the handle or link as given.
struct Profile {
    QString channel;     // the key of the workspace's connected accounts
    QString label;       // as the refusal names it
    QString value;
    QStringList accountKeys;
    QStringList hosts;   // of the links this channel accepts
};

bool hostMatches(const QString &host, const QStringList &hosts)
{
    for (const auto &allowed : hosts) {
        if (host == allowed || host.endsWith(u'.' + allowed))
            return true;
    }
    return false;
}

// A handle ("@name" or "name") or an https link to the channel's own site; anything else is refused.
void checkProfile(const Profile &profile)
{
    // Each profile is optional by itself; the route checks that at least one is given.
    if (profile.value.isEmpty())
        return;
    static const QRegularExpression handle(u"^@?[A-Za-z0-9_.\\-]{1,100}$"_s);
    // A slash or colon marks a link. "example.com" has neither, so it is taken as a handle, where
    // dots are allowed.
    if (!profile.value.contains(u'/') && !profile.value.contains(u':')) {
        if (!handle.match(profile.value).hasMatch())
            throw HttpError::unprocessable(u"%1 is not a handle or a link."_s.arg(profile.label));
        return;
    }
    if (!isWebLink(profile.value, WebSchemes::HttpsOnly))
        throw HttpError::unprocessable(u"%1 must be an https link."_s.arg(profile.label));
    if (!hostMatches(QUrl(profile.value).host().toLower(), profile.hosts))
        throw HttpError::unprocessable(u"%1 must be a link to %2."_s.arg(profile.label, profile.hosts.first()));
}

bool isConnected(const QJsonObject &accounts, const Profile &profile)
{
    // One key is enough, so an account stored under either "twitter" or "x" counts for that
    // channel. The value must be a JSON true; the string "true" or the number 1 does not count.
    for (const auto &key : profile.accountKeys) {
        if (accounts.value(key) == QJsonValue(true))
            return true;
    }
    return false;
}

// A small deterministic persona from what was given; the same profiles give the same persona.
QString personaText(const QList<Profile> &profiles, const QString &workspaceName)
{
    QStringList lines{u"Digital twin persona"_s + (workspaceName.isEmpty() ? QString() : u" for "_s + workspaceName)};
    const QStringList cadences{u"short, punchy sentences"_s, u"measured, story-led paragraphs"_s,
                               u"list-driven, practical steps"_s};
    const QStringList openers{u"opens with a direct question"_s, u"opens with a bold claim"_s,
                              u"opens with a personal moment"_s};
    const QStringList signOffs{u"closes with one clear next step"_s, u"closes by inviting replies"_s,
                               u"closes with a short summary"_s};
    for (const auto &profile : profiles) {
        if (profile.value.isEmpty())
            continue;
        const auto seed = qHash(profile.value.toLower());
        // The seed's last three base-3 digits choose the phrases, which gives 27 combinations. A
        // seed of 14 takes cadence 14 % 3 = 2, opener 4 % 3 = 1 and sign-off 1 % 3 = 1. The single
        // arg call with all five values matters: a "%3" typed in a profile is not replaced in a
        // later pass.
        lines.append(u"%1 (%2): %3; %4; %5."_s.arg(profile.label, profile.value, cadences[seed % 3],
                                                    openers[(seed / 3) % 3], signOffs[(seed / 9) % 3]));
    }
    return lines.join(u'\n');
}

// Runs as the finish step of the "digital_twin" kind. The right to write is looked up again
// because it may have been withdrawn since the job started; then, or with an empty workspace id,
// document_id stays null and the persona is still returned.
jobs::Outcome finishTwin(ServerContext &context, const QJsonObject &job, const QJsonValue &)
{
    const auto input = job.value(u"input"_s).toObject();
    const auto workspaceId = input.value(u"workspace_id"_s).toString();
    const auto uid = input.value(u"uid"_s).toString();
    const auto text = input.value(u"persona"_s).toString();
    QJsonObject result{{u"persona"_s, text}, {u"document_id"_s, QJsonValue()}};
    // Kept in the workspace's memory only while the trainer may still write to it.
    if (!workspaceId.isEmpty()
        && accessSatisfies(WorkspaceStore(context.database).accessOf(workspaceId, uid), Need::Write)) {
        const KnowledgeStore::NewDocument document{.title = u"Digital twin persona"_s,
                                                   .sourceType = u"digital_twin"_s,
                                                   .text = text};
        result.insert(u"document_id"_s, KnowledgeStore(context.database).create(workspaceId, uid, document,
                                                                                 context.clock.now()));
    }
    return {result, {}};
}

} // namespace

void registerStudioRoutes(Router &router, ServerContext &context)
{
    // The name must equal the one given to jobs.start below, as it ties the job to these stages
    // and to finishTwin.
    jobs::JobEngine::registerKind(u"digital_twin"_s, jobs::Kind{.stages = twinStages(), .finish = finishTwin});

    const BodyFields trainBody{field::name(u"workspace_id"_s).required(),
                               field::text(u"twitter_handle"_s, maxHandleLength),
                               field::text(u"youtube_handle"_s, maxHandleLength),
                               field::text(u"linkedin_profile_url"_s, maxHandleLength),
                               field::flag(u"confirm_unconnected"_s)};
    router.post(u"/digital-twin/train"_s, trainBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // A key that is absent or not a string reads as empty, and so does one of blanks only.
        const auto member = [&body](const QString &key) { return body.value(key).toString().trimmed(); };
        // The order counts: the LinkedIn check below reads the third entry by its index. The first
        // host of each list is the one named in a refusal.
        const QList<Profile> profiles{
            {u"twitter"_s, u"Twitter / X handle"_s, member(u"twitter_handle"_s), {u"twitter"_s, u"x"_s},
             {u"x.com"_s, u"twitter.com"_s}},
            {u"youtube"_s, u"YouTube channel"_s, member(u"youtube_handle"_s), {u"youtube"_s},
             {u"youtube.com"_s, u"youtu.be"_s}},
            {u"linkedin"_s, u"LinkedIn profile"_s, member(u"linkedin_profile_url"_s), {u"linkedin"_s},
             {u"linkedin.com"_s}},
        };
        if (std::all_of(profiles.begin(), profiles.end(), [](const Profile &p) { return p.value.isEmpty(); }))
            throw HttpError::unprocessable(u"Provide at least one social handle or profile URL."_s);
        for (const auto &profile : profiles)
            checkProfile(profile);
        const auto linkedin = profiles[2].value;
        // checkProfile lets a bare handle through, but this field asks for a link, so "my-name" is
        // refused here.
        if (!linkedin.isEmpty() && !linkedin.startsWith(u"https://"_s))
            throw HttpError::unprocessable(u"LinkedIn profile must be an https link."_s);

        // "default" stands for no workspace: nothing is connected there and nothing is stored.
        auto workspaceId = member(u"workspace_id"_s);
        QJsonObject workspace;
        // The emptied id makes finishTwin skip the storing. The workspace object stays empty too,
        // so every profile given counts as unconnected and needs confirming.
        if (workspaceId == u"default"_s)
            workspaceId.clear();
        else
            workspace = WorkspaceStore(context.database).getFor(workspaceId, request.user().uid);
        // Someone else's profiles are not scraped on a whim: only those the workspace has
        // connected, or those the caller has confirmed after being asked.
        const auto accounts = workspace.value(u"connected_accounts"_s).toObject();
        QJsonArray unconnected;
        QStringList names;
        for (const auto &profile : profiles) {
            if (!profile.value.isEmpty() && !isConnected(accounts, profile)) {
                unconnected.append(profile.channel);
                names.append(profile.label);
            }
        }
        // Nothing has been started yet, so the caller can send the same body again with
        // confirm_unconnected set to true. The answer carries channel keys for the program and
        // labels for the reader.
        if (!unconnected.isEmpty() && body.value(u"confirm_unconnected"_s) != QJsonValue(true)) {
            return Response::json(
                QJsonObject{{u"detail"_s, u"Not connected to this workspace: %1. Confirm that you may train on "
                                          "these profiles."_s.arg(names.join(u", "_s))},
                            {u"unconnected_profiles"_s, unconnected}},
                409);
        }
        // From here on the unconnected list is either empty or confirmed, which is why it can be
        // recorded under this name.
        QJsonObject input{{u"uid"_s, request.user().uid},
                          {u"workspace_id"_s, workspaceId},
                          {u"persona"_s, personaText(profiles, workspace.value(u"name"_s).toString())},
                          {u"confirmed_unconnected"_s, unconnected}};
        for (const auto &profile : profiles)
            input.insert(profile.channel, profile.value);
        const auto job = context.jobs.start(request.user().uid, workspaceId, u"digital_twin"_s,
                                            u"Digital twin training"_s, input);
        return Response::json(QJsonObject{{u"status"_s, job.value(u"status"_s)}, {u"job_id"_s, job.value(u"id"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));
}

} // namespace backend
