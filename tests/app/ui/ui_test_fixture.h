#pragma once

#include "Services/State/studio_ergonomics_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/v_toast.h"
#include "animations.h"
#include "support/widget_helpers.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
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

// A window of the case's own, made active so that the keyboard focus and the window's
// shortcuts behave as they do for a person; the case fills its column, then shows it.
class ActiveWindowTest : public UiTest {
protected:
    void TearDown() override
    {
        window.reset();
        UiTest::TearDown();
    }
    void showActive(QSize size)
    {
        testing_support::showAndWait(window.get(), size);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout *column = new QVBoxLayout(window.get());
};

} // namespace ui_testing
