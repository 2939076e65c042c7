/*
 * Fills the shared API key page with Semrush texts, requests and status looks. The base class owns
 * the page, and this code answers its hooks: fetchStatus and submit talk to the service, and
 * applyStatus and applyAnswer store what came back. Both paths write _servedMode, which statusLook
 * and modeText combine with the connected flag to choose the wording and colour shown.
 */
#include "Integrations/semrush_setup_page.h"

#include "Integrations/connector_modes.h"
#include "Services/Integrations/semrush_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "connector_links.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Fixed once at static initialisation, unlike the colours statusLook asks for on each call.
const QColor kBrand = accentColor(AccentToken::semrush);

ApiKeyPageTexts semrushTexts()
{
    const QString portal = QString::fromUtf8(build_settings::semrushPortalUrl);
    return {
        .pageTitle = u"Semrush SEO Integration"_s,
        .brand = AccentToken::semrush,
        .headerTitle = u"SEO Search Demand Intelligence"_s,
        .headerText = u"Ground AI post generation on real monthly search volume, keyword difficulty, and search intent instead of guessing."_s,
        .statusHeading = u"SEO Engine Status"_s,
        .credentialHeading = u"Semrush API Key (Optional for Custom Accounts)"_s,
        .hintLine = u"Get an API key from "_s + QUrl(portal).host() + u" to query live keyword volumes directly."_s,
        .fieldHint = u"Enter Semrush API Key..."_s,
        .linkLabel = u"Open Semrush Developer Portal"_s,
        .linkUrl = portal,
        .mainButton = u"Save Semrush Key"_s,
        .emptyInput = u"Please enter a Semrush API key."_s,
    };
}

} // namespace

SemrushSetupPage::SemrushSetupPage(QString workspaceId, QWidget *parent)
    : ApiKeySetupPage(std::move(workspaceId), semrushTexts(), parent)
{
    setObjectName(u"SemrushSetupPage"_s);
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; in the base constructor they would not.
    begin();
}

QCoro::Task<QJsonObject> SemrushSetupPage::fetchStatus()
{
    // Held in the coroutine's frame, so the argument lives until the awaited request is done.
    const QString workspace = workspaceId();
    co_return co_await SemrushService::getStatus(workspace);
}

void SemrushSetupPage::applyStatus(const QJsonObject &status)
{
    // Only a string replaces the stored mode; a missing or differently typed value leaves it
    // alone.
    const QJsonValue mode = status.value(u"mode"_s);
    if (mode.isString())
        _servedMode = mode.toString();
}

QCoro::Task<QJsonObject> SemrushSetupPage::submit(QString credential)
{
    const QString workspace = workspaceId();
    co_return co_await SemrushService::verifyKey(credential, workspace);
}

QString SemrushSetupPage::applyAnswer(const QJsonObject &answer)
{
    // The client raises for every refusal: any answer it gives is an accepted key.
    setConnected(true);
    if (const QJsonValue mode = answer.value(u"mode"_s); mode.isString())
        _servedMode = mode.toString();
    // The backend's own wording wins; the fixed text stands in when the answer has no string
    // message.
    const QJsonValue message = answer.value(u"message"_s);
    return message.isString() ? message.toString() : u"Semrush API key saved successfully!"_s;
}

ApiKeyStatusLook SemrushSetupPage::statusLook() const
{
    const AppColors colors = AppThemeContext::colors(this);
    // A backend that serves samples keeps the key but never queries Semrush with it.
    if (connected() && connector_modes::servesSamples(_servedMode))
        return {AppIcon::checkCircle, colors.success, u"Semrush Key Saved (Sample Data)"_s, u"Mode: "_s + modeText()};
    // Must come after the sample check: tested first, it would call a backend that serves samples
    // live.
    if (connected())
        return {AppIcon::checkCircle, colors.success, u"Live Semrush API Active"_s, u"Mode: "_s + modeText()};
    return {AppIcon::sparkles, kBrand, u"SEO Grounding Active (Curated Search Demand)"_s, u"Mode: "_s + modeText()};
}

QString SemrushSetupPage::modeText() const
{
    // A mode named by the backend outranks the connected flag. With no mode, a connected page
    // reads "Live Semrush API" and an unconnected one "Curated SEO Demand Database".
    if (!_servedMode.isEmpty())
        return connector_modes::describe(_servedMode);
    return connected() ? u"Live Semrush API"_s : u"Curated SEO Demand Database"_s;
}

void SemrushSetupPage::addStatusTrailing(QHBoxLayout *row)
{
    auto *open = brandButton(u"Open SEO Tool"_s, accentName(AccentToken::semrush), AppIcon::search, u"openSeoToolButton"_s);
    connect(open, &QPushButton::clicked, this, [this] { openTool(u"SemrushKeywordToolPage"_s); });
    row->addWidget(open, 0, Qt::AlignVCenter);
}
