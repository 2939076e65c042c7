/*
 * Plays the browser's part in a desktop sign-in without a real browser. open() schedules play(),
 * which loads the page, signs in with email and password, trades the session for a provider token
 * and posts the result to the app's local callback port. With preset fields it skips the page and
 * posts those straight away. Each HTTP step goes through send(), and a step whose result can't be
 * used stores a reason in failure and stops. Waiting code can watch finished, which is set last on
 * each path through play().
 */
#include "app/sessions/browser_double.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

// Empty values are left out, name included. The separator depends on the body and not on the
// position, so a skipped first field leaves no leading "&". For example state "a b", an empty
// idToken and firebaseIdToken "x" give state=a%20b&firebaseIdToken=x.
QByteArray formBody(const BrowserDouble::Fields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (value.isEmpty())
            continue;
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

QString origin(const QUrl &url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

} // namespace

void BrowserDouble::open(const QUrl &url)
{
    if (ignore)
        return;
    // Starts from the event loop, after open() has returned, so the caller can begin to wait for
    // the callback first. The task is kept in a member, and a later open() replaces it.
    QTimer::singleShot(0, this, [this, url] { _task.emplace(play(url)); });
}

// The parameters are taken by value because the coroutine is suspended while the request runs, and
// references could dangle by then.
QCoro::Task<std::pair<int, QByteArray>> BrowserDouble::send(QByteArray verb, QUrl url, QByteArray body,
                                                           QList<std::pair<QByteArray, QByteArray>> headers)
{
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = _network.sendCustomRequest(request, verb, body);
    co_await qCoro(reply, &QNetworkReply::finished);
    // Deletion waits for the event loop, so the status and body can still be read below. Deleting
    // at once would destroy the reply inside its own finished signal.
    reply->deleteLater();
    // Without an HTTP answer the attribute is empty and the status becomes 0, which callers treat
    // like any other value that is not 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return std::pair<int, QByteArray>(status, reply->readAll());
}

QCoro::Task<> BrowserDouble::play(QUrl url)
{
    const QUrlQuery query(url);
    const QString port = query.queryItemValue(u"port"_s);
    // An override replaces the state from the URL, which lets a test send the callback one that
    // doesn't match.
    const QString state = stateOverride.value_or(query.queryItemValue(u"state"_s));
    const QUrl callback(u"http://127.0.0.1:%1/callback"_s.arg(port));
    const QString pageOrigin = origin(url);

    Fields fields;
    if (direct) {
        fields = *direct;
        bool hasState = false;
        for (const auto &field : fields)
            hasState = hasState || field.first == u"state"_s;
        // Preset fields that name a state keep it, even an empty one; otherwise the state chosen
        // above is added in front.
        if (!hasState)
            fields.prepend({u"state"_s, state});
    } else {
        const QByteArray noBody;
        const QList<std::pair<QByteArray, QByteArray>> noHeaders;
        const auto page = co_await send("GET", url, noBody, noHeaders);
        static const QRegularExpression keyPattern(uR"re(name="identity-api-key" content="([^"]*)")re"_s);
        const auto key = keyPattern.match(QString::fromUtf8(page.second));
        // The page must carry the key and mention the callback path; a 200 with other content
        // counts as not loaded.
        if (page.first != 200 || !key.hasMatch() || !page.second.contains("/callback")) {
            failure = u"the page did not load: %1"_s.arg(page.first);
            finished = true;
            co_return;
        }
        const QJsonObject credentials{{u"email"_s, email}, {u"password"_s, password}, {u"returnSecureToken"_s, true}};
        // The sign-in path is appended to the page's own origin, so the request goes to the server
        // that delivered the page.
        const QUrl signInUrl(QString(pageOrigin + u"/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key="_s
                                     + key.captured(1)));
        const QByteArray credentialsBody = QJsonDocument(credentials).toJson(QJsonDocument::Compact);
        const QList<std::pair<QByteArray, QByteArray>> jsonHeaders{{"Content-Type", "application/json"}};
        const auto session = co_await send("POST", signInUrl, credentialsBody, jsonHeaders);
        // A body that is not JSON gives an empty object and so an empty token, which the next
        // check reports as a failed sign-in.
        const QString firebaseIdToken = QJsonDocument::fromJson(session.second).object().value(u"idToken"_s).toString();
        if (session.first != 200 || firebaseIdToken.isEmpty()) {
            failure = u"the password sign-in failed: "_s + QString::fromUtf8(session.second);
            finished = true;
            co_return;
        }
        const QString provider = query.hasQueryItem(u"provider"_s) ? query.queryItemValue(u"provider"_s) : u"google.com"_s;
        const QJsonObject ask{{u"provider_id"_s, provider}};
        const QUrl mintUrl(QString(pageOrigin + u"/desktop-sign-in/provider-token"_s));
        const QByteArray askBody = QJsonDocument(ask).toJson(QJsonDocument::Compact);
        const QList<std::pair<QByteArray, QByteArray>> bearerHeaders{
            {"Content-Type", "application/json"}, {"Authorization", "Bearer " + firebaseIdToken.toUtf8()}};
        const auto minted = co_await send("POST", mintUrl, askBody, bearerHeaders);
        // A refused token does not stop the run. It stays empty, formBody() leaves it out, and the
        // callback is posted without an idToken.
        QString idToken = minted.first == 200
                              ? QJsonDocument::fromJson(minted.second).object().value(u"id_token"_s).toString()
                              : QString();
        if (forgeProviderToken)
            idToken = u"forged.provider.token"_s;
        fields = {{u"state"_s, state}, {u"idToken"_s, idToken}, {u"firebaseIdToken"_s, firebaseIdToken}};
    }

    const QByteArray callbackForm = formBody(fields);
    // Names the page as the sender, as a browser does when a page posts to another origin.
    const QList<std::pair<QByteArray, QByteArray>> formHeaders{
        {"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", pageOrigin.toUtf8()}};
    const auto answer = co_await send("POST", callback, callbackForm, formHeaders);
    // Status and body are stored before finished is set, so code that waits for finished finds
    // both filled in.
    callbackStatus = answer.first;
    callbackBody = answer.second;
    finished = true;
}

} // namespace testing_support
