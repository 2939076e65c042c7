/*
 * Keeps two consent flags in file-level variables that start as true, so the static getters can
 * answer before init() has run. init() overwrites them from the preference store and then reports
 * the choice as made through the one shared notifier object.
 */
#include "Services/State/cookie_consent_service.h"

#include "Services/Storage/preferences.h"
#include "engine/log.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
bool functionalFlag = true;
bool analyticsFlag = true;
} // namespace

CookieConsentService &CookieConsentService::hasChosenNotifier()
{
    static CookieConsentService notifier;
    return notifier;
}

bool CookieConsentService::functional()
{
    return functionalFlag;
}

bool CookieConsentService::analytics()
{
    return analyticsFlag;
}

void CookieConsentService::setValue(bool hasChosen)
{
    // An equal value returns early, so changed is emitted only on a real transition.
    if (hasChosen == _hasChosen)
        return;
    _hasChosen = hasChosen;
    emit changed(hasChosen);
}

QCoro::Task<> CookieConsentService::init()
{
    try {
        // The preference store opens synchronously here, so there is no wait to bound.
        const Preferences &preferences = Preferences::instance();
        // Each flag is assigned as it is read: if the second read throws, the first keeps its
        // loaded value.
        functionalFlag = preferences.boolValue(functionalKey, true);
        analyticsFlag = preferences.boolValue(analyticsKey, true);
        hasChosenNotifier().setValue(true);
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << u"Cookie consent not loaded (non-fatal): "_s + QString::fromUtf8(e.what());
    }
    co_return;
}
