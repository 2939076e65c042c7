#include "Services/preferences.h"
#include "Services/studio_privacy_service.h"
#include "engine/engine.h"
#include "services_fixture.h"
#include "support/task_runner.h"

#include <QWidget>

using namespace Qt::StringLiterals;
using namespace testing_support;

extern "C" void vantrel_app_entry(engine::AppHost *host, const QStringList *arguments);

namespace {

// Records what the app had done when it showed its root view.
class RecordingHost final : public engine::AppHost {
public:
    QWidget *window() const override { return nullptr; }
    void setRootView(QWidget *view) override
    {
        root.reset(view);
        privacyLoadedFirst = StudioPrivacyService::instance().isLoaded();
        incognitoAtRoot = StudioPrivacyService::instance().incognitoMode();
    }
    std::unique_ptr<QWidget> root;
    bool privacyLoadedFirst = false;
    bool incognitoAtRoot = false;
};

} // namespace

TEST(AppEntry, LoadsThePrivacySwitchesBeforeTheRootViewAndSurvivesMissingFacilities)
{
    ScopedPreferencesFile preferences;
    StudioPrivacyService::instance().resetForTesting();
    Preferences::instance().setValue(u"vantrelai_privacy_incognito_mode"_s, true);
    ScopedFakeIdentity identity; // no Firebase core registered: that step logs and goes on

    RecordingHost host;
    const QStringList arguments;
    vantrel_app_entry(&host, &arguments);

    ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
    EXPECT_EQ(identity->initializeCalls(), 1);
    EXPECT_TRUE(host.privacyLoadedFirst);
    EXPECT_TRUE(host.incognitoAtRoot);
    StudioPrivacyService::instance().resetForTesting();
}
