#pragma once

#include "../services/services_fixture.h"
#include "Services/draft_auto_save_service.h"
#include "Services/feedback_prompt_service.h"
#include "Services/local_user_scope.h"
#include "Services/prompt_history_service.h"
#include "Services/recent_tools_service.h"
#include "Services/studio_safety_service.h"
#include "Services/voice_settings_service.h"

namespace testing_support {

// A signed-in user against the scripted backend, fresh preferences, every local service as at
// the start of a run.
class LocalFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        resetAll();
    }
    void TearDown() override
    {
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
