#pragma once

#include "Common/app_error_boundary.h"
#include "Services/preferences.h"
#include "Services/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/v_toast.h"
#include "animations.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace ui_testing {

// Records the feedback signals instead of playing them.
class RecordingPlatform final : public FeedbackPlatform {
public:
    explicit RecordingPlatform(std::vector<FeedbackSignal> *log) : _log(log) {}
    void play(FeedbackSignal signal) override { _log->push_back(signal); }

private:
    std::vector<FeedbackSignal> *_log;
};

// Every case starts with fresh preferences, the default theme and ergonomics, no toast, no
// remembered push and the first error-view builder; feedback signals are recorded.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        Preferences::instance().reopen(_dir.filePath(QStringLiteral("preferences.ini")));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        auto &ergonomics = StudioErgonomicsService::instance();
        ergonomics.resetForTesting();
        ergonomics.setPlatform(std::make_unique<RecordingPlatform>(&feedback));
        animations::resetForTesting();
        animations::setClockForTesting([this] { return now; });
        app_error_boundary::resetForTesting();
        VToast::_dismiss();
        AppTheme::instance().clearForTesting();
    }

    void TearDown() override
    {
        VToast::_dismiss();
        VToast::hideAfterMs = 4000;
        animations::setClockForTesting({});
        StudioErgonomicsService::instance().setPlatform(nullptr);
        StudioErgonomicsService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
    }

    std::vector<FeedbackSignal> feedback;
    qint64 now = 1'000'000;
    QTemporaryDir _dir;
};

} // namespace ui_testing
