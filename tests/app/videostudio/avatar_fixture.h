#pragma once

#include "VideoStudio/avatar_create_page.h"
#include "VideoStudio/avatar_generate_page.h"
#include "VideoStudio/avatar_history_page.h"
#include "app/longform/long_form_fixture.h"

namespace avatar_tests {

// Short periods for the avatar screens' timers, so no test waits for real seconds.
inline void useShortTimings()
{
    GenerateVideoPage::pollIntervalMs = 20;
    GenerateVideoPage::progressIntervalMs = 20;
    AvatarHistoryPage::statusIntervalMs = 20;
    CreateAvatarPage::progressIntervalMs = 20;
}

inline void restoreTimings()
{
    GenerateVideoPage::pollIntervalMs = 8000;
    GenerateVideoPage::progressIntervalMs = 4000;
    AvatarHistoryPage::statusIntervalMs = 10000;
    CreateAvatarPage::progressIntervalMs = 5000;
}

class Scripted : public long_form_tests::Scripted {
protected:
    void SetUp() override
    {
        long_form_tests::Scripted::SetUp();
        useShortTimings();
    }
    void TearDown() override
    {
        long_form_tests::Scripted::TearDown();
        restoreTimings();
    }
};

class Live : public long_form_tests::Live {
protected:
    void SetUp() override
    {
        long_form_tests::Live::SetUp();
        useShortTimings();
    }
    void TearDown() override
    {
        long_form_tests::Live::TearDown();
        restoreTimings();
    }
};

} // namespace avatar_tests
