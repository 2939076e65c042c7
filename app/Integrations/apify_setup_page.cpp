/*
 * Fills the shared credential page for an Apify account: its wording, its backend calls and its
 * status card. The base class decides when each override runs and redraws afterwards. Both the
 * status reply and the answer to a send end up in _accountInfo and _servedMode, from which
 * statusLook() picks one of three looks.
 */
#include "Integrations/apify_setup_page.h"

#include "Integrations/connector_modes.h"
#include "Services/Integrations/apify_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "connector_links.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A free function, because the base constructor needs the texts before this object's own members
// exist.
ApiKeyPageTexts apifyTexts()
{
    return {
        .pageTitle = u"Apify Integration"_s,
        .brand = AccentToken::apify,
        .headerTitle = u"Apify Scraper & Top Feeds"_s,
        .headerText = u"Extract viral posts, top feeds, and competitor content across Instagram, TikTok, YouTube, X & Reddit."_s,
        .statusHeading = u"Connection Status"_s,
        .credentialHeading = u"Apify API Token"_s,
        .hintLine = u"Get your API Token from your Apify Console under Integrations."_s,
        .fieldHint = u"apify_api_..."_s,
        .linkLabel = u"Get API Token from Apify Console"_s,
        .linkUrl = QString::fromUtf8(build_settings::apifyConsoleUrl) + u"/account/integrations"_s,
        .mainButton = u"Connect Token"_s,
        .emptyInput = u"Please enter an Apify API token."_s,
    };
}

// A text value of the account, else the fallback.
QString accountText(const std::optional<QJsonObject> &account, const QString &key, const QString &fallback)
{
    // A missing account and a value that is not text both give the fallback, so a plan sent as the
    // number 3 shows as "Free". An empty text is still text and is returned as it is.
    if (!account)
        return fallback;
    const QJsonValue value = account->value(key);
    return value.isString() ? value.toString() : fallback;
}

} // namespace

ApifySetupPage::ApifySetupPage(QString workspaceId, QWidget *parent)
    : ApiKeySetupPage(std::move(workspaceId), apifyTexts(), parent)
{
    setObjectName(u"ApifySetupPage"_s);
    // Called here and not in the base, since by now the members read by statusLook() are
    // initialised and the overrides are in place.
    begin();
}

QCoro::Task<QJsonObject> ApifySetupPage::fetchStatus()
{
    // A copy in the coroutine's frame, which stays valid through the wait even if the page goes.
    const QString workspace = workspaceId();
    co_return co_await ApifyService::getStatus(workspace);
}

void ApifySetupPage::applyStatus(const QJsonObject &status)
{
    const QJsonValue info = status.value(u"user_info"_s);
    // A reply without an account object clears the account kept from an earlier one.
    _accountInfo = info.isObject() ? std::optional(info.toObject()) : std::nullopt;
    _servedMode = status.value(u"mode"_s).toString();
}

QCoro::Task<QJsonObject> ApifySetupPage::submit(QString credential)
{
    co_return co_await ApifyService::verifyToken(credential);
}

QString ApifySetupPage::applyAnswer(const QJsonObject &answer)
{
    // Anything but a JSON true is a refusal. It returns before any state changes, so an account
    // that was already connected stays on the card.
    if (answer.value(u"valid"_s) != QJsonValue(true))
        return u"Invalid Apify token. Please check and try again."_s;
    setConnected(true);
    // Only keys that are present are copied. With username "maya" and no plan, the card reads
    // "User: maya (Free plan)" through the fallback in accountText().
    QJsonObject account;
    for (const QString &key : {u"username"_s, u"plan"_s})
        if (answer.contains(key))
            account.insert(key, answer.value(key));
    _accountInfo = account;
    _servedMode = answer.value(u"mode"_s).toString();
    return u"Apify API token verified and connected successfully!"_s;
}

// The order of the tests matters: the sample case is also connected, so it has to come before the
// plain connected one.
ApiKeyStatusLook ApifySetupPage::statusLook() const
{
    const AppColors colors = AppThemeContext::colors(this);
    // A backend that serves samples keeps the token but runs no scraper with it.
    if (connected() && connector_modes::servesSamples(_servedMode))
        return {AppIcon::checkCircle, colors.success, u"Apify Token Saved (Sample Data)"_s,
                u"User: "_s + accountText(_accountInfo, u"username"_s, u"Connected"_s) + u" · "_s
                    + connector_modes::describe(_servedMode)};
    if (connected())
        return {AppIcon::checkCircle, colors.success, u"Apify Account Connected"_s,
                u"User: "_s + accountText(_accountInfo, u"username"_s, u"Connected"_s) + u" ("_s
                    + accountText(_accountInfo, u"plan"_s, u"Free"_s) + u" plan)"_s};
    // Also the look before the first status has arrived, because the page starts as not connected.
    return {AppIcon::infoCircle, colors.warning, u"Preview Mode Active"_s,
            u"Add your Apify API Token to run live scrapers on demand."_s};
}

void ApifySetupPage::addFooter(QVBoxLayout *column)
{
    column->addSpacing(8);
    auto *explorer = brandButton(u"Open Top Feeds & Content Explorer"_s, u"accent"_s,
                                 AppIcon::explore, u"openExplorerButton"_s);
    // Raises the minimum of 42 that brandButton() sets.
    explorer->setMinimumHeight(48);
    connect(explorer, &QPushButton::clicked, this, [this] { openTool(u"ApifyContentExplorerPage"_s); });
    column->addWidget(explorer);
}
