#include "Services/studio_privacy_service.h"

#include "Services/preferences.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

const QString kIncognitoModeKey = u"vantrelai_privacy_incognito_mode"_s;
const QString kAiTrainingOptOutKey = u"vantrelai_privacy_ai_training_opt_out"_s;

// A stored flag, or the default when the key is absent or holds something that is no flag.
bool readFlag(const Preferences &store, const QString &key, bool defaultValue)
{
    const QVariant stored = store.value(key);
    if (!stored.isValid())
        return defaultValue;
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed().toLower();
    if (text == u"true"_s || text == u"1"_s)
        return true;
    if (text == u"false"_s || text == u"0"_s)
        return false;
    return defaultValue;
}

} // namespace

StudioPrivacyService &StudioPrivacyService::instance()
{
    static StudioPrivacyService service;
    return service;
}

QCoro::Task<> StudioPrivacyService::ensureLoaded()
{
    // The store reads synchronously, so a load is never in flight when a second caller comes.
    if (!_loaded)
        load();
    co_return;
}

void StudioPrivacyService::load()
{
    _loaded = true;
    const Preferences &store = Preferences::instance();
    if (!store.isReadable()) {
        qWarning().noquote() << "[StudioPrivacyService] the preference store cannot be read; defaults stay";
        return;
    }
    _settings.incognitoMode = readFlag(store, kIncognitoModeKey, defaultIncognitoMode);
    _settings.aiTrainingOptOut = readFlag(store, kAiTrainingOptOutKey, defaultAiTrainingOptOut);
    emit changed();
}

QCoro::Task<> StudioPrivacyService::setIncognitoMode(bool on)
{
    _settings.incognitoMode = on;
    emit changed();
    Preferences::instance().setValue(kIncognitoModeKey, on);
    co_return;
}

QCoro::Task<> StudioPrivacyService::setAiTrainingOptOut(bool on)
{
    _settings.aiTrainingOptOut = on;
    emit changed();
    Preferences::instance().setValue(kAiTrainingOptOutKey, on);
    co_return;
}

void StudioPrivacyService::resetForTesting()
{
    _settings = Settings{};
    _loaded = false;
}
