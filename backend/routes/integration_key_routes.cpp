/*
 * Answers the sample-data connectors: a post feed search, keyword ideas and a hosted page of
 * links. A handler checks its input, throws an HttpError at a bad value, and then reads or writes
 * one JSON record per scope and service through IntegrationStore. Feed and keyword figures are
 * drawn from a hash of the search text, so repeated searches agree without any result being
 * stored. The feed account belongs to a user, while the keyword key and the bio page belong to a
 * workspace. A bio page must be saved before its media kit can be generated or its public page
 * opened, since both read that saved record.
 */
#include "routes/integration_families.h"

#include "build_settings.h"
#include "clock.h"
#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/integration_store.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/stored_values.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int defaultFeedResults = 12;
constexpr int maxFeedResults = 50;
constexpr qsizetype maxQueryLength = 200;
constexpr qsizetype maxBioLinks = 50;

// This name, like the two below, is the key under which a connection is stored and, where there is
// a secret, part of the label it is sealed with. Changing the text would leave records saved
// earlier out of reach.
const QString apify = u"apify"_s;
// Apify and Semrush answer from samples made here, and their mode says so.
const QString sampleMode = u"local_sample_data"_s;
const QString semrush = u"semrush"_s;
const QString bioLink = u"bio-link"_s;

// Stable numbers drawn from a text, so the same search always gives the same results.
class Seed {
public:
    // SHA-256 depends on the text alone, so the numbers survive a restart; qHash may be seeded
    // differently in each process.
    explicit Seed(const QString &text)
        : _bytes(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256))
    {
    }
    // A number in [low, high].
    int next(int low, int high)
    {
        // The cast to quint8 comes first because char may be signed, and a negative byte would
        // widen to a huge number. The index wraps after the 32 hash bytes: the eleventh draw reads
        // bytes 30, 31 and 0.
        const auto byte = [this](int i) { return static_cast<quint32>(static_cast<quint8>(_bytes.at((_at + i) % _bytes.size()))); };
        const quint32 value = (byte(0) << 16) | (byte(1) << 8) | byte(2);
        _at += 3;
        // Three bytes give 0 to 16777215, folded into the range by the remainder: for next(1, 99)
        // a value of 1000 leaves 10 and yields 11. high must not be below low, as high = low - 1
        // would divide by zero.
        return low + static_cast<int>(value % static_cast<quint32>(high - low + 1));
    }

private:
    QByteArray _bytes;
    int _at = 0;
};

// Trims before both checks, so a text of blanks alone counts as missing and blanks at the ends do
// not count towards the limit.
QString queryOf(const QString &text)
{
    const auto query = text.trimmed();
    if (query.isEmpty())
        throw HttpError::unprocessable(u"query is required."_s);
    if (query.size() > maxQueryLength)
        throw HttpError::unprocessable(u"query is too long."_s);
    return query;
}

// Derives the user name from the part of the e-mail address before the first "@"; an address
// without one is used whole.
QJsonObject apifyAccount(Database &database, const QString &uid)
{
    const auto email = integration::emailOf(database, uid);
    return {{u"username"_s, email.section(u'@', 0, 0)},
            {u"email"_s, email},
            {u"plan"_s, u"Local stand-in (no Apify account was contacted)"_s}};
}

// Builds each post from its own Seed, so post 3 is the same whether 5 or 50 are asked for. The day
// is not part of the seed: tomorrow the same search gives the same texts and counts, with
// publication dates one day later.
QJsonArray feedItems(const QString &platform, const QString &query, int count, const QDateTime &now)
{
    static const QStringList angles = {u"The one mistake everyone makes with %1"_s, u"I tried %1 for 30 days"_s,
                                       u"%1 in 60 seconds"_s, u"Nobody talks about this side of %1"_s,
                                       u"3 %1 ideas you can steal today"_s, u"Why your %1 isn't working"_s};
    // Noon of the day, so that one search gives the same answer all day.
    const QDateTime day(now.toUTC().date(), QTime(12, 0), QTimeZone::utc());
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        // The line breaks keep the parts apart; without them "ab" with "c" and "a" with "bc" would
        // share a seed.
        Seed seed(platform + u'\n' + query + u'\n' + QString::number(i));
        // Kept in a variable because views and comments are scaled from it: 1000 likes give 8000
        // to 40000 views and 16 to 50 comments. The largest product, 90000 * 40, still fits an
        // int.
        const int likes = seed.next(200, 90000);
        const QString id = u"local-%1-%2"_s.arg(platform).arg(i + 1);
        // A braced list is evaluated from left to right, so the draws have a fixed order. A new
        // draw put between the others changes the values of those after it.
        items.append(QJsonObject{
            {u"id"_s, id},
            {u"platform"_s, platform},
            {u"text"_s, QString(u"[Local sample] "_s + angles.at(seed.next(0, int(angles.size()) - 1)).arg(query))},
            {u"author"_s, u"Sample creator %1"_s.arg(seed.next(1, 99))},
            {u"likes_count"_s, likes},
            {u"views_count"_s, likes * seed.next(8, 40)},
            {u"comments_count"_s, likes / seed.next(20, 60)},
            {u"url"_s, u"#"_s},
            {u"media_url"_s, QJsonValue()},
            {u"published_at"_s, stored::isoText(day.addDays(-seed.next(1, 60)))},
        });
    }
    return items;
}

// Makes one entry per phrase pattern, the first being the query itself. The query is lower-cased
// first, so "Coffee" and "coffee" give the same answer.
QJsonArray keywordIdeas(const QString &query, const QString &country)
{
    static const QStringList shapes = {u"%1"_s, u"%1 ideas"_s, u"best %1"_s, u"how to %1"_s,
                                       u"%1 for beginners"_s, u"%1 tips"_s, u"%1 tools"_s, u"%1 examples"_s};
    static const QStringList intents = {u"Informational"_s, u"Commercial"_s, u"Navigational"_s, u"Transactional"_s};
    QJsonArray keywords;
    for (const auto &shape : shapes) {
        const auto keyword = shape.arg(query.toLower());
        // Seeded with the finished phrase rather than the query: "best coffee" has the same
        // figures whether it was searched for directly or came up as an idea for "coffee".
        Seed seed(country + u'\n' + keyword);
        // Volumes come out in tens, from 100 to 50000, and the cost per click from 0.05 to 9.00.
        // As in the feed, the order of the entries decides which draw each one gets.
        keywords.append(QJsonObject{
            {u"keyword"_s, keyword},
            {u"search_volume"_s, seed.next(10, 5000) * 10},
            {u"keyword_difficulty"_s, seed.next(5, 95)},
            {u"cpc"_s, seed.next(5, 900) / 100.0},
            {u"intent"_s, intents.at(seed.next(0, int(intents.size()) - 1))},
            {u"related_questions"_s, QJsonArray{u"What is %1?"_s.arg(keyword), u"Is %1 worth it?"_s.arg(keyword)}},
            {u"sample"_s, true},  // invented here, not measured
        });
    }
    return keywords;
}

// On the public bio domain when the build names one, else on this backend.
QString publicUrl(const ServerContext &context, const QString &handle)
{
    const auto domain = QString::fromUtf8(build_settings::bioPublicDomain);
    const auto origin = domain.isEmpty() ? context.baseUrl : u"https://"_s + domain;
    // The path has to match the public /bio/{handle} route below. Handles accepted by the save
    // route hold only letters, digits and "-", which the encoding leaves as they are.
    return origin + u"/bio/"_s + QString::fromUtf8(QUrl::toPercentEncoding(handle));
}

// The links of a save, checked one by one; only web links, so the public page links nowhere else.
QJsonArray checkedLinks(const QJsonValue &value)
{
    // No list is the same as an empty one. Since a save builds its config anew, leaving links out
    // of the body clears those stored before.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw HttpError::unprocessable(u"links must be a list."_s);
    const auto given = value.toArray();
    if (given.size() > maxBioLinks)
        throw HttpError::unprocessable(u"A bio page holds at most %1 links."_s.arg(maxBioLinks));
    // Each link is rebuilt from the known keys, so other entries sent by the client are not
    // stored. One bad link throws and so stops the whole save.
    QJsonArray links;
    for (const auto &element : given) {
        if (!element.isObject())
            throw HttpError::unprocessable(u"Each link must be an object."_s);
        const auto link = element.toObject();
        const auto title = integration::textOf(link, u"title"_s, true, 100);
        const auto url = integration::textOf(link, u"url"_s, true, 2000);
        if (!isWebLink(url))
            throw HttpError::unprocessable(u"Each link needs an http or https address."_s);
        // An id sent along is kept, which lets a link keep its identity from one save to the next;
        // a link without one gets a fresh UUID.
        auto id = integration::textOf(link, u"id"_s, false, 100);
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto icon = integration::textOf(link, u"icon"_s, false, 50);
        // toInt takes whole numbers only, so a missing, textual or fractional count such as 2.5
        // becomes 0, and qMax lifts -5 to 0. is_featured is true only for a JSON true.
        links.append(QJsonObject{{u"id"_s, id}, {u"title"_s, title}, {u"url"_s, url},
                                 {u"icon"_s, icon.isEmpty() ? u"link"_s : icon},
                                 {u"is_featured"_s, link.value(u"is_featured"_s).toBool()},
                                 {u"clicks_count"_s, qMax(0, link.value(u"clicks_count"_s).toInt())}});
    }
    return links;
}

// Adds public_url, configured and note to a copy of the stored config; they belong to the answer
// and are not saved. Without a handle there is no address to show, so public_url is null.
QJsonObject configAnswer(const ServerContext &context, const std::optional<QJsonObject> &stored)
{
    // A page never saved has no colour or media kit of its own: the editor offers its defaults.
    QJsonObject config = stored.value_or(QJsonObject{{u"handle"_s, QString()}, {u"bio_title"_s, QString()},
                                                     {u"bio_description"_s, QString()}, {u"links"_s, QJsonArray()}});
    const auto handle = config.value(u"handle"_s).toString();
    config.insert(u"public_url"_s, handle.isEmpty() ? QJsonValue() : QJsonValue(publicUrl(context, handle)));
    config.insert(u"configured"_s, stored.has_value());
    config.insert(u"note"_s, integration::localNote());
    return config;
}

// Renders a stored config as HTML, with the handle as heading when there is no title. The heading
// goes to page() unescaped, since page() escapes it and a second pass would show "&amp;amp;" for
// "&amp;".
QString bioPage(const QJsonObject &config)
{
    QString links;
    for (const auto &value : config.value(u"links"_s).toArray()) {
        const auto link = value.toObject();
        // toHtmlEscaped also turns double quotes into entities, which keeps an address inside the
        // quoted href attribute.
        links += u"<li><a rel=\"nofollow noopener\" href=\""_s + link.value(u"url"_s).toString().toHtmlEscaped()
                 + u"\">"_s + link.value(u"title"_s).toString().toHtmlEscaped() + u"</a></li>"_s;
    }
    const auto title = config.value(u"bio_title"_s).toString();
    return integration::page(title.isEmpty() ? config.value(u"handle"_s).toString() : title,
                             u"<p>"_s + config.value(u"bio_description"_s).toString().toHtmlEscaped() + u"</p><ul>"_s
                                 + links + u"</ul>"_s);
}

void registerApifyRoutes(Router &router, ServerContext &context)
{
    router.post(u"/apify/verify-token"_s, {field::name(u"token"_s).required()}, [&context](RequestContext &request) {
        // The fixed ten characters are followed by 20 to 64 letters or digits, so a token is 30 to
        // 74 characters long. Only this form is tested; no request goes out.
        static const QRegularExpression form(u"^apify_api_[A-Za-z0-9]{20,64}$"_s);
        const auto token = integration::textOf(request.jsonObject(), u"token"_s, true, 200);
        if (!form.match(token).hasMatch())
            throw HttpError::unprocessable(u"That is not an Apify API token (it begins with \"apify_api_\")."_s);
        const auto uid = request.user().uid;
        const auto account = apifyAccount(context.database, uid);
        const auto scope = IntegrationStore::userScope(uid);
        // The token is handed over sealed, apart from the JSON object. The status route returns
        // that object as it is, so a secret must not be put into it. The label ties the sealed
        // text to this user and service.
        IntegrationStore(context.database)
            .save(scope, apify, QJsonObject{{u"user_info"_s, account}}, context.clock.now(),
                  context.secrets.seal(token, secret_label::integration(scope, apify)));
        QJsonObject answer = account;
        answer.insert(u"valid"_s, true);
        answer.insert(u"mode"_s, sampleMode);
        answer.insert(u"note"_s, integration::localNote());
        return Response::json(answer);
    });
    // The right is checked on the workspace, but the connection looked up is the user's own, so
    // two members of one workspace can get different answers. Here the account sits under
    // user_info, not at the top level as after verifying.
    router.get(u"/apify/status"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto found = IntegrationStore(context.database).connection(IntegrationStore::userScope(request.user().uid), apify);
        QJsonObject answer = found.value_or(QJsonObject{});
        answer.insert(u"configured"_s, found.has_value());
        answer.insert(u"mode"_s, sampleMode);
        answer.insert(u"note"_s, integration::localNote());
        return Response::json(answer);
    }, WorkspaceIn::Query));
    const BodyFields searchTopFeedsBody{field::name(u"workspace_id"_s).required(), field::name(u"platform"_s),
                                        field::text(u"query"_s, 2000).required(),
                                        field::number(u"max_results"_s)};
    router.post(u"/apify/search-top-feeds"_s, searchTopFeedsBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // The secret only shows that an account is connected; its value plays no part in the
        // samples.
        if (IntegrationStore(context.database).secretOf(IntegrationStore::userScope(request.user().uid), apify).isEmpty())
            throw HttpError::badRequest(u"Connect your Apify account first."_s);
        // Lower case, because the platform is part of the seed: "Social" and "social" must give
        // the same posts.
        auto platform = integration::textOf(body, u"platform"_s, false, 40).toLower();
        if (platform.isEmpty())
            platform = u"social"_s;
        const auto query = queryOf(integration::textOf(body, u"query"_s, true, maxQueryLength));
        const auto max = body.value(u"max_results"_s);
        if (!max.isUndefined() && !max.isDouble())
            throw HttpError::unprocessable(u"max_results must be a number."_s);
        // A missing or fractional number falls back to 12, then the bounds apply: 500 becomes 50,
        // and 0 or -3 becomes 1.
        const int count = qBound(1, max.toInt(defaultFeedResults), maxFeedResults);
        return Response::json(QJsonObject{{u"items"_s, feedItems(platform, query, count, context.clock.now())},
                                          {u"note"_s, integration::localNote()}});
    }, WorkspaceIn::Body));
}

void registerSemrushRoutes(Router &router, ServerContext &context)
{
    const BodyFields verifyKeyBody{field::name(u"workspace_id"_s).required(),
                                   field::name(u"api_key"_s).required()};
    router.post(u"/semrush/verify-key"_s, verifyKeyBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        static const QRegularExpression form(u"^[A-Fa-f0-9]{32}$"_s);
        const auto body = request.jsonObject();
        // Must read the id from the place named by WorkspaceIn at the end of the registration. If
        // one used the query and the other the body, the right would be checked on one workspace
        // and the key saved for another.
        const auto workspace = integration::workspaceIdOf(body);
        const auto key = integration::textOf(body, u"api_key"_s, true, 200);
        if (!form.match(key).hasMatch())
            throw HttpError::unprocessable(u"A Semrush API key is 32 letters a-f and digits."_s);
        IntegrationStore(context.database)
            .save(workspace, semrush, QJsonObject{{u"mode"_s, sampleMode}}, context.clock.now(),
                  context.secrets.seal(key, secret_label::integration(workspace, semrush)));
        return Response::json(QJsonObject{
            {u"message"_s, u"Semrush API key saved. The local backend checked its form only and serves sample keyword data."_s},
            {u"configured"_s, true},
            {u"mode"_s, sampleMode}});
    }, WorkspaceIn::Body));
    router.get(u"/semrush/status"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = integration::workspaceIdOf(request);
        const auto found = IntegrationStore(context.database).connection(workspace, semrush);
        return Response::json(QJsonObject{{u"configured"_s, found.has_value()},
                                          {u"mode"_s, sampleMode},
                                          {u"note"_s, integration::localNote()}});
    }, WorkspaceIn::Query));
    router.get(u"/semrush/keywords"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto query = queryOf(request.queryValue(u"query"_s));
        auto country = request.queryValue(u"country"_s).trimmed().toLower();
        if (country.isEmpty())
            country = u"us"_s;
        // Tests the form alone, so "zz" passes too. The country only feeds the seed, giving each
        // country its own figures.
        static const QRegularExpression countryForm(u"^[a-z]{2}$"_s);
        if (!countryForm.match(country).hasMatch())
            throw HttpError::unprocessable(u"country must be a two-letter code."_s);
        return Response::json(QJsonObject{{u"keywords"_s, keywordIdeas(query, country)},
                                          {u"mode"_s, sampleMode},
                                          {u"note"_s, integration::localNote()}});
    }, WorkspaceIn::Query));
}

// A workspace has one bio record, found either by workspace id or, for visitors, through the owner
// of its handle. Saving creates it, generating a kit adds to it, and the public route only reads
// it.
void registerBioLinkRoutes(Router &router, ServerContext &context)
{
    router.get(u"/bio-link/config"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = integration::workspaceIdOf(request);
        return Response::json(configAnswer(context, IntegrationStore(context.database).connection(workspace, bioLink)));
    }, WorkspaceIn::Query));
    const BodyFields saveBody{field::name(u"workspace_id"_s).required(), field::name(u"handle"_s).required(),
                              field::name(u"theme_color"_s), field::name(u"bio_title"_s),
                              field::text(u"bio_description"_s, 2000), field::list(u"links"_s, 100'000)};
    router.post(u"/bio-link/save"_s, saveBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        static const QRegularExpression handleForm(u"^[a-z0-9-]{3,30}$"_s);
        static const QRegularExpression colourForm(u"^#[0-9A-Fa-f]{6}$"_s);
        const auto body = request.jsonObject();
        const auto workspace = integration::workspaceIdOf(body);
        // Lower-cased before the check, so "My-Page" is stored as "my-page"; the public route
        // lowers its handle in the same way.
        const auto handle = integration::textOf(body, u"handle"_s, true, 100).toLower();
        if (!handleForm.match(handle).hasMatch())
            throw HttpError::unprocessable(u"A handle is 3 to 30 lower-case letters, digits or \"-\"."_s);
        auto colour = integration::textOf(body, u"theme_color"_s, false, 7);
        // A save without a colour returns to this default, not to the colour saved before.
        if (colour.isEmpty())
            colour = u"#6C5CE7"_s;
        if (!colourForm.match(colour).hasMatch())
            throw HttpError::unprocessable(u"theme_color must be a colour such as #6C5CE7."_s);
        IntegrationStore store(context.database);
        // An empty owner means the handle is free. A workspace may save again under its own
        // handle, so only a different owner is a conflict.
        const auto owner = store.bioPageOwner(handle);
        if (!owner.isEmpty() && owner != workspace)
            throw HttpError::conflict(u"That handle is already taken."_s);
        // Read before the save because the config below starts from nothing: without this the
        // media kit would be missing from it. The kit is carried over unchanged, so it shows the
        // old values until it is generated again.
        const auto previous = store.connection(workspace, bioLink).value_or(QJsonObject{});
        const QJsonObject config{{u"handle"_s, handle},
                                 {u"bio_title"_s, integration::textOf(body, u"bio_title"_s, false, 100)},
                                 {u"bio_description"_s, integration::textOf(body, u"bio_description"_s, false, 500)},
                                 {u"theme_color"_s, colour},
                                 {u"links"_s, checkedLinks(body.value(u"links"_s))},
                                 {u"media_kit"_s, previous.value(u"media_kit"_s).toObject()}};
        store.save(workspace, bioLink, config, context.clock.now());
        return Response::json(QJsonObject{{u"message"_s, u"Bio page saved."_s},
                                          {u"config"_s, configAnswer(context, config)}});
    }, WorkspaceIn::Body));
    router.post(u"/bio-link/media-kit/generate"_s, {}, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspace = integration::workspaceIdOf(request);
        IntegrationStore store(context.database);
        auto config = store.connection(workspace, bioLink);
        if (!config)
            throw HttpError::badRequest(u"Save your bio page first."_s);
        const auto links = config->value(u"links"_s).toArray();
        // Sums the clicks of all links, while only featured ones are named: counts of 5, 0 and 7
        // give a total of 12 even if just one link is featured.
        int clicks = 0;
        QJsonArray featured;
        for (const auto &value : links) {
            const auto link = value.toObject();
            clicks += link.value(u"clicks_count"_s).toInt();
            if (link.value(u"is_featured"_s).toBool())
                featured.append(link.value(u"title"_s));
        }
        // A snapshot of the page at this moment, with its time; later saves do not update it.
        const QJsonObject kit{{u"handle"_s, config->value(u"handle"_s)},
                              {u"title"_s, config->value(u"bio_title"_s)},
                              {u"description"_s, config->value(u"bio_description"_s)},
                              {u"link_count"_s, links.size()},
                              {u"total_clicks"_s, clicks},
                              {u"featured_links"_s, featured},
                              {u"generated_at"_s, stored::isoText(context.clock.now())},
                              {u"generated_by"_s, u"local backend"_s}};
        // Inserted into the config just loaded, so that the save below writes back the links and
        // texts along with the kit.
        config->insert(u"media_kit"_s, kit);
        store.save(workspace, bioLink, *config, context.clock.now());
        return Response::json(QJsonObject{{u"media_kit"_s, kit}, {u"message"_s, u"Media kit generated."_s}});
    }, WorkspaceIn::Query));
    // The hosted page itself; everything it shows is escaped.
    router.get(u"/bio/{handle}"_s, [&context](RequestContext &request) {
        IntegrationStore store(context.database);
        const auto handle = request.param(u"handle"_s).toLower();
        const auto owner = store.bioPageOwner(handle);
        // Goes from handle to workspace to config. An unknown handle and an owner without a config
        // both end in the same 404.
        const auto config = owner.isEmpty() ? std::nullopt : store.connection(owner, bioLink);
        if (!config)
            throw HttpError::notFound(u"No bio page has that handle."_s);
        return Response::html(bioPage(*config));
    }, Router::Access::Public);
}

} // namespace

// Opens feedItems to other routes. The count is not limited here, so the caller must bound it;
// zero or less gives an empty list.
QJsonArray integration::sampleFeed(const QString &platform, const QString &query, int count, const QDateTime &now)
{
    return feedItems(platform, query, count, now);
}

// The handlers keep a reference to context, so it must live as long as the router can call them.
void registerKeyIntegrationRoutes(Router &router, ServerContext &context)
{
    registerApifyRoutes(router, context);
    registerSemrushRoutes(router, context);
    registerBioLinkRoutes(router, context);
}

} // namespace backend
