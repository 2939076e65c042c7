#pragma once

#include "Services/Backend/api_config.h"
#include "Services/Session/session_service.h"
#include "Services/Storage/secure_storage_service.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"

#include <gtest/gtest.h>

namespace testing_support {

// A user of the in-process backend signed in through the fake identity client, fake secure
// storage, fresh preferences, and the heartbeat state emptied before and after.
class SessionsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        facilities = installFakeFacilities();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        SessionService::resetForTesting();
    }
    void TearDown() override
    {
        SessionService::resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
    }

    std::optional<QString> storedId()
    {
        const auto &values = facilities.secureStorage->values;
        if (!values.contains(SecureStorageService::sessionIdKey))
            return std::nullopt;
        return values.value(SecureStorageService::sessionIdKey);
    }

    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

} // namespace testing_support
