#pragma once

#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_insights_service.h"
#include "Services/State/studio_privacy_service.h"
#include "app/services/services_fixture.h"
#include "support/in_process_backend.h"

#include <gtest/gtest.h>

namespace api_tests {

// A signed-in user of the in-process backend that every client reaches, fresh preferences
// and an empty local insights list.
class LiveBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        StudioInsightsService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
    }
    void TearDown() override
    {
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
        StudioInsightsService::instance().resetForTesting();
    }
    // Makes another account the signed-in one.
    testing_support::InProcessBackend::TestUser switchToNewUser()
    {
        auto other = backend.createUser();
        identity->signInAs(other.uid, other.idToken);
        return other;
    }

    testing_support::ScopedPreferencesFile preferences;
    testing_support::ScopedFakeIdentity identity;
    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
};

} // namespace api_tests
