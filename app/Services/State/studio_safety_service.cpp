/*
 * Holds two on/off switches in memory and mirrors them in the preference store. Loading happens
 * once; each setter changes memory, notifies and then writes, so listeners already read the new
 * value.
 */
#include "Services/State/studio_safety_service.h"

#include "Services/Storage/preferences.h"
#include "engine/log.h"

#include <QDebug>

using namespace Qt::StringLiterals;

StudioSafetyService &StudioSafetyService::instance()
{
    static StudioSafetyService *service = new StudioSafetyService;   // lives for the process
    return *service;
}

QCoro::Task<> StudioSafetyService::ensureLoaded()
{
    if (_loaded)
        co_return;
    // Set before the store is checked: an unreadable store is not tried again in this run, and a
    // slot on changed() that calls back here returns at once.
    _loaded = true;
    const Preferences &store = Preferences::instance();
    if (!store.isReadable()) {
        qCWarning(lcStorage).noquote() << "Safety settings: the preference store cannot be read; defaults stay";
        co_return;
    }
    _autoSaveWorkspace = store.boolValue(autoSaveKey, true);
    _autoFailoverRecovery = store.boolValue(autoFailoverKey, true);
    Q_EMIT changed();
}

QCoro::Task<> StudioSafetyService::setAutoSave(bool on)
{
    _autoSaveWorkspace = on;
    Q_EMIT changed();
    Preferences::instance().setValue(autoSaveKey, on);
    co_return;
}

QCoro::Task<> StudioSafetyService::setAutoFailover(bool on)
{
    _autoFailoverRecovery = on;
    Q_EMIT changed();
    Preferences::instance().setValue(autoFailoverKey, on);
    co_return;
}

void StudioSafetyService::resetForTesting()
{
    _autoSaveWorkspace = true;
    _autoFailoverRecovery = true;
    _loaded = false;
}
