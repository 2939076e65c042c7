#pragma once

#include "Services/Backend/api_config.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "support/fake_identity_client.h"
#include "support/scripted_server.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testing_support {

// Points the preference store at a file of its own for one test, and back afterwards.
class ScopedPreferencesFile final {
public:
    ScopedPreferencesFile() { Preferences::instance().reopen(_dir.filePath(QStringLiteral("preferences.ini"))); }
    ~ScopedPreferencesFile()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        Preferences::instance().reopen(QDir(folder).filePath(QStringLiteral("preferences.ini")));
    }
    QString path() const { return _dir.filePath(QStringLiteral("preferences.ini")); }

private:
    QTemporaryDir _dir;
};

// A signed-in user, a scripted backend that every client reaches, fresh preferences and the
// privacy switches at their defaults.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        identity->signInAs(QStringLiteral("user-1"), QStringLiteral("token-1"));
    }
    void TearDown() override
    {
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
    }

    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    ScriptedServer server;
};

} // namespace testing_support
