/*
 * Pictures the studio safety page with one guard switched off, and the voice settings page first
 * untouched and then configured with a polished test text. Settings are changed through service
 * singletons before the page is built, and the fixture resets those singletons around each test.
 */
#include "Services/State/studio_safety_service.h"
#include "Settings/studio_safety_page.h"
#include "Settings/voice_dictation_page.h"
#include "UI/Inputs/v_field.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/gallery.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class VoiceSafetyGallery : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        fakes = installFakeFacilities();
        StudioSafetyService::instance().resetForTesting();
        VoiceSettingsService::instance().resetForTesting();
    }
    // The services are reset while the base fixture is still up, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        StudioSafetyService::instance().resetForTesting();
        VoiceSettingsService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withNarrowWidth(700).withWideWidth(1440).withHeight(height).withFullPage(true);
    }
    FakeFacilities fakes;
};

} // namespace

TEST_F(VoiceSafetyGallery, StudioSafetyWithOneGuardOff)
{
    runTask(StudioSafetyService::instance().setAutoFailover(false));
    gallery::expectWritten(gallery::render(u"studio-safety"_s, [] { return new StudioSafetySettingsPage; }, screen(640)), 0);
}

TEST_F(VoiceSafetyGallery, AudioAndVoiceFreshAndWithAPolishedTest)
{
    // The untouched picture has to come first: the calls below change the shared service, and
    // nothing resets it before the test ends.
    gallery::expectWritten(gallery::render(u"audio-voice"_s, [] { return new VoiceDictationSettingsPage; }, screen(2300)), 0);

    auto &voice = VoiceSettingsService::instance();
    runTask(voice.setEngine(VoiceEngine::cloudWhisper));
    runTask(voice.setLanguage(u"hi"_s));
    runTask(voice.setSelectedModel(u"deepgram-nova-3"_s));
    runTask(voice.setWisprApiKey(u"ro_live_gallery"_s));
    gallery::expectWritten(gallery::render(u"audio-voice-polished"_s, [] {
        auto *page = new VoiceDictationSettingsPage;
        // The text goes in before _runTestPolish is run on it. findChild gives null when no field
        // has this object name, so a renamed field would crash the test here.
        page->findChild<VField *>(u"voiceTestField"_s)->setText(u"um like I basically want a viral video script"_s);
        runTask(page->_runTestPolish());
        return page;
    }, screen(2500)), 0);
}
