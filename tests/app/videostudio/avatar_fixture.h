#pragma once

#include "VideoStudio/avatar_create_page.h"
#include "VideoStudio/avatar_generate_page.h"
#include "VideoStudio/avatar_history_page.h"
#include "app/longform/long_form_fixture.h"

namespace avatar_tests {

// The shown widget with that object name (a rebuilt view leaves its old widgets hidden until
// they are deleted).
// A widget added to a shown layout appears at the next turn of the event loop, so this waits a
// moment for one; none when it does not appear.
template<typename T = QWidget>
T *shownNamed(QWidget *root, const QString &name)
{
    T *found = nullptr;
    testing_support::waitUntil([&] {
        found = testing_support::findWidget<T>(root, [&](T *widget) {
            return widget->objectName() == name && testing_support::isShown(widget);
        });
        return found != nullptr;
    }, std::chrono::milliseconds(1000));
    return found;
}

// The page on top of the navigator, inside the boundary a push wraps it in.
template<typename T>
T *topPageAs(const PageNavigator &navigator)
{
    QWidget *top = navigator.topPage();
    if (auto *page = qobject_cast<T *>(top))
        return page;
    return top ? top->findChild<T *>() : nullptr;
}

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
