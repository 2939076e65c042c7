/*
 * Renders the avatar studio pages to gallery pictures: home, picker, generation form, progress,
 * result, error, history and avatar creation. The fixture scripts an avatar list, a video history
 * and painted portraits, which the loading pages fetch as they would from a real service. Tests
 * that submit a form script the answers for that job first, submit, then wait for the page to
 * reach the phase to be shown. A short pump after most waits lets pictures and animations catch
 * up.
 */
#include "Theme/theme_controller.h"
#include "UI/Buttons/gradient_button.h"
#include "VideoStudio/avatar_picker_page.h"
#include "VideoStudio/avatar_widgets.h"
#include "VideoStudio/video_studio_home.h"
#include "app/videostudio/avatar_fixture.h"
#include "support/gallery.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace avatar_tests;
using namespace testing_support;

namespace {

// The heights are nominal for full-page pictures, and the widths of 700 and 1440 are shared by the
// page tests. The controls test goes without these options.
const auto kAvatarStudioScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);

// Paints a simple person in the given colour and returns it as PNG bytes, so no image files are
// needed. Each colour gives a distinct picture: the background is a lighter shade and the
// shoulders a darker one.
QByteArray portrait(QColor colour)
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(colour.lighter(150));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(130));
    // The shoulders span y 150 to 290 in an image 240 high, so the lower part is cut off by the
    // edge. Their centre is x = 40 + 80 = 120, the same as the head's 80 + 40, which keeps the
    // figure upright in the middle.
    p.drawEllipse(QRectF(40, 150, 160, 140));
    p.setBrush(QColor(240, 200, 170));
    p.drawEllipse(QRectF(80, 50, 80, 96));
    // Painting must be finished before the image is saved, as the painter is still active on it
    // until end().
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Extends the scripted fixture with data for all avatar pages. The answers cover rows with and
// without a picture and videos in different states, so one load shows several variants.
class AvatarGallery : public Scripted {
protected:
    void SetUp() override
    {
        Scripted::SetUp();
        ThemeController::instance().resetForTesting();
        // Each portrait is served under its name, so "nova" becomes /img/nova.png. The names must
        // match those passed to link() below.
        for (const auto &[name, colour] : {std::pair{"nova", QColor(124, 92, 252)}, std::pair{"atlas", QColor(6, 214, 160)},
                                           std::pair{"me", QColor(245, 158, 11)}})
            server.answer("GET", u"/img/%1.png"_s.arg(QLatin1String(name)), ScriptedAnswer::text(200, portrait(colour), "image/png"));
        // Builds an absolute address from the server's own base URL, so it can only be made once
        // the base fixture has set the server up. It returns UTF-8 bytes because the result is
        // joined into the raw JSON literals.
        const auto link = [this](const char *name) { return (server.baseUrl() + u"/img/"_s + QLatin1String(name) + u".png"_s).toUtf8(); };
        // Two custom and three stock avatars. c2 and s3 have no thumbnail, so the pages must also
        // draw an avatar without a picture.
        server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, R"({"avatars": [
            {"id": "c1", "avatar_name": "My Studio Self", "avatar_type": "custom", "avatar_thumbnail": ")" + link("me") + R"("},
            {"id": "c2", "avatar_name": "Conference Keynote Presenter", "avatar_type": "custom"},
            {"id": "s1", "avatar_name": "Nova", "avatar_type": "stock", "avatar_thumbnail": ")" + link("nova") + R"("},
            {"id": "s2", "avatar_name": "Atlas", "avatar_type": "stock", "avatar_thumbnail": ")" + link("atlas") + R"("},
            {"id": "s3", "avatar_name": "Maya", "avatar_type": "stock"}]})"));
        // The three videos are completed, processing and failed. v2 has a script but no prompt,
        // and only v1 has a video and a thumbnail, so the rows exercise different fallbacks.
        server.answer("GET", u"/avatar/history"_s, ScriptedAnswer::json(200, R"({"total": 3, "data": [
            {"id": "v1", "prompt": "Three ways creators can use AI to plan a month of content without burning out", "status": "completed",
             "video_url": "https://cdn.example/v1.mp4", "thumbnail_url": ")" + link("me") + R"(", "created_at": "2025-03-07T10:00:00Z",
             "script": "Let's talk about planning. Start small, stay consistent, and share what you learn along the way."},
            {"id": "v2", "script": "Welcome to the channel! Today we look at the studio's new avatar tools.", "status": "processing",
             "created_at": "2025-03-06T10:00:00Z"},
            {"id": "v3", "prompt": "Product launch teaser", "status": "failed", "created_at": "2025-03-01T10:00:00Z"}]})"));
        // The status request for v2 is left unanswered, so no reply can move that video out of its
        // processing state while pictures are taken.
        server.answer("GET", u"/avatar/status/v2"_s, ScriptedAnswer::never());
    }
    void TearDown() override
    {
        ThemeController::instance().resetForTesting();
        Scripted::TearDown();
    }

    // The same custom avatar as c1 in the list, built directly so that the generation page can be
    // opened without loading the list first. It needs the server to be up for the thumbnail
    // address.
    AvatarModel avatar() const
    {
        const QJsonObject json{{u"id"_s, u"c1"_s}, {u"avatar_name"_s, u"My Studio Self"_s}, {u"avatar_type"_s, u"custom"_s},
                               {u"avatar_thumbnail"_s, QString(server.baseUrl() + u"/img/me.png"_s)}};
        return AvatarModel::fromJson(json);
    }
};

// Waits until the page reports ready, then lets the event loop run a little longer. Callers wrap
// their lambda in std::function themselves, because Page cannot be deduced from a bare lambda
// through the second parameter.
template<typename Page>
Page *settled(Page *page, const std::function<bool(Page *)> &ready)
{
    waitUntil([&] { return ready(page); });
    pump(400);   // pictures and entrances
    return page;
}

} // namespace

TEST_F(AvatarGallery, StudioHome)
{
    gallery::expectWritten(gallery::render(u"avatar-studio-home"_s, [] {
        // The home page has two separate loads, and both must be over; waiting for the avatars
        // alone could catch the recent videos still loading.
        return settled(new AvatarStudioPage, std::function<bool(AvatarStudioPage *)>([](AvatarStudioPage *p) {
            return !p->isAvatarsLoading() && !p->isRecentLoading();
        }));
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, Picker)
{
    gallery::expectWritten(gallery::render(u"avatar-picker"_s, [] {
        return settled(new AvatarPickerPage, std::function<bool(AvatarPickerPage *)>([](AvatarPickerPage *p) { return !p->isLoading(); }));
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, GenerateForm)
{
    gallery::expectWritten(gallery::render(u"avatar-generate-form"_s, [this] {
        auto *page = new GenerateVideoPage(avatar());
        // The form is not waited for by a state, so a fixed pump gives the avatar's picture time
        // to arrive.
        pump(400);
        return page;
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, GenerateProgressAndResult)
{
    // Submitting returns job-42, and every poll for it answers "queued", so the page stays in its
    // polling phase for as long as the picture takes.
    server.answer("POST", u"/avatar/generate"_s, ScriptedAnswer::json(200, R"({"generation": {"id": "job-42", "status": "queued"}})"));
    // Answered, not left hanging: each of the four renders polls, and requests that never end
    // would hold every connection to the server.
    server.answer("GET", u"/avatar/status/job-42"_s, ScriptedAnswer::json(200, R"({"id": "job-42", "status": "queued"})"));
    gallery::expectWritten(gallery::render(u"avatar-generate-progress"_s, [this] {
        auto *page = new GenerateVideoPage(avatar());
        // The field is looked up by object name and type, so both must match what the page sets;
        // otherwise findChild returns null.
        page->findChild<AvatarTextField *>(u"promptField"_s)->setText(u"A 60-second video about morning routines"_s);
        page->_submit();
        waitUntil([page] { return page->phase() == GenerateVideoPage::GenState::polling; });
        pump(300);
        return page;
    }, kAvatarStudioScreen));

    // The status of job-43 is scripted before the submit answer that hands out that id, so the
    // first poll already has an answer. The path is: submit, receive job-43, poll, read
    // "completed" with a video address, reach the done phase.
    server.answer("GET", u"/avatar/status/job-43"_s,
                  ScriptedAnswer::json(200, R"({"id": "job-43", "status": "completed", "video_url": "https://cdn.example/v.mp4"})"));
    // Scripts the same path as job-42 did, so it must stay below the progress picture, which
    // relies on the earlier answer.
    server.answer("POST", u"/avatar/generate"_s, ScriptedAnswer::json(200, R"({"generation": {"id": "job-43", "status": "queued"}})"));
    gallery::expectWritten(gallery::render(u"avatar-generate-done"_s, [this] {
        auto *page = new GenerateVideoPage(avatar());
        page->findChild<AvatarTextField *>(u"promptField"_s)->setText(u"A video"_s);
        page->_submit();
        waitUntil([page] { return page->phase() == GenerateVideoPage::GenState::done; });
        pump(500);
        return page;
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, GenerateError)
{
    // A 403 refuses the job at submission, so no job id is handed out and no status answer has to
    // be scripted. The detail text is the message that comes with the refusal.
    server.answer("POST", u"/avatar/generate"_s, ScriptedAnswer::json(403, R"({"detail": "Your plan allows 3 avatar videos a month."})"));
    gallery::expectWritten(gallery::render(u"avatar-generate-error"_s, [this] {
        auto *page = new GenerateVideoPage(avatar());
        page->findChild<AvatarTextField *>(u"promptField"_s)->setText(u"A video"_s);
        page->_submit();
        waitUntil([page] { return page->phase() == GenerateVideoPage::GenState::error; });
        pump(300);
        return page;
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, History)
{
    gallery::expectWritten(gallery::render(u"avatar-history"_s, [] {
        return settled(new AvatarHistoryPage, std::function<bool(AvatarHistoryPage *)>([](AvatarHistoryPage *p) { return !p->isLoading(); }));
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, CreateAvatar)
{
    gallery::expectWritten(gallery::render(u"avatar-create-form"_s, [] {
        auto *page = new CreateAvatarPage;
        page->nameField()->setText(u"My Professional Avatar"_s);
        // Only the front and left photos are set, so the picture shows filled slots and the empty
        // right one together.
        page->setPhoto(u"front"_s, {portrait(QColor(245, 158, 11)), u"front.png"_s});
        page->setPhoto(u"left"_s, {portrait(QColor(124, 92, 252)), u"left.png"_s});
        page->setSample({"video", u"sample.mp4"_s});
        pump(300);
        return page;
    }, kAvatarStudioScreen));

    server.answer("POST", u"/avatar/create"_s, ScriptedAnswer::json(200, R"({"avatar": {"id": "n1", "avatar_name": "My Professional Avatar", "avatar_type": "custom"}})"));
    gallery::expectWritten(gallery::render(u"avatar-create-done"_s, [] {
        auto *page = new CreateAvatarPage;
        page->nameField()->setText(u"My Professional Avatar"_s);
        // All three sides are filled before submitting, unlike the form above. They share one
        // portrait, since only the finished state matters here.
        for (const QString &side : {u"front"_s, u"left"_s, u"right"_s})
            page->setPhoto(side, {portrait(QColor(245, 158, 11)), side + u".png"_s});
        page->_submit();
        // Submission is asynchronous, so the page is handed over only after the scripted answer
        // has taken it to the done phase.
        waitUntil([page] { return page->phase() == CreateAvatarPage::CreateState::done; });
        pump(500);
        return page;
    }, kAvatarStudioScreen));
}

TEST_F(AvatarGallery, Controls)
{
    gallery::expectWritten(gallery::render(u"avatar-controls"_s, [] {
        // Small widgets are shown side by side without a page or server data. The pills cover four
        // video states, and the two buttons share a label so that only their last argument sets
        // them apart.
        return gallery::column({
            gallery::caption(u"Voice"_s), new AvatarVoicePicker(u"en_uk_female_1"_s, {}),
            gallery::caption(u"Status"_s),
            gallery::row({new StatusPill(VideoStatus::queued), new StatusPill(VideoStatus::processing),
                          new StatusPill(VideoStatus::completed), new StatusPill(VideoStatus::failed)}),
            gallery::caption(u"Error"_s),
            new AvatarErrorBanner(u"The avatar service is busy right now. Please try again in a minute."_s, {}),
            AvatarGradBtn(u"Create Avatar →"_s, [] {}, false), AvatarGradBtn(u"Create Avatar →"_s, [] {}, true),
        });
    }));
}
