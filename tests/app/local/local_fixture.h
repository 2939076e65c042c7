/*
 * Gives the tests of local services a common starting point: the backend fixture plus a reset of
 * each service they share. The services are process-wide singletons, so state would otherwise pass
 * from one test to the next.
 */
#pragma once

#include "../services/services_fixture.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/State/feedback_prompt_service.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/recent_tools_service.h"
#include "Services/State/studio_safety_service.h"
#include "Services/State/voice_settings_service.h"
#include "Services/Storage/local_user_scope.h"

namespace testing_support {

// A signed-in user against the scripted backend, fresh preferences, every local service as at
// the start of a run.
class LocalFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // Runs after the base set-up, so the services are reset with the test's backend and
        // preferences already in place.
        resetAll();
    }
    void TearDown() override
    {
        // The reverse order of set-up: services are reset while the base fixture is still
        // standing.
        resetAll();
        BackendFixture::TearDown();
    }
    static void resetAll()
    {
        LocalUserScope::instance().resetForTesting();
        PromptHistoryService::instance().resetForTesting();
        RecentToolsService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
        StudioSafetyService::instance().resetForTesting();
        VoiceSettingsService::instance().resetForTesting();
        FeedbackPromptService::resetForTesting();
    }
    Preferences &store() { return Preferences::instance(); }
};

} // namespace testing_support
