/*
 * Runs renders from the simple timeline editor page against an in-process backend, from the start
 * request to the result the user sees. The fixture points the app's API base URL at that backend,
 * signs in a fresh user and shortens the job intervals before a test builds its page. A test then
 * runs the page's start task to its end, moves the server's clock until the page stops rendering,
 * and reads the outcome from the dialog, the snack bar or the project store. Base URL, poll
 * interval and player factory are shared by the whole process, so they are reset after each test.
 */
#include "Components/clip_player.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "UI/Feedback/v_snack_bar.h"
#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/editor_project_store.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/media_files.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Dialogs are windows of their own, so the search goes through the application's top-level
// widgets, not the page's children. A hidden dialog does not count, and null means none is showing
// yet, which lets a caller poll with it.
QDialog *openDialog(const QString &name)
{
    for (auto *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (dialog && dialog->objectName() == name && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

class SimpleEditorRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        backend.server().context().jobs.setTickInterval(5ms);
        JobFollower::setPollIntervalForTesting(50ms);
        // No real decoding in these cases: players stay unready.
        saved = ClipPlayer::factory();
        // Has to come after the save above, or TearDown would put this stub back instead of the
        // real factory.
        ClipPlayer::factory() = [](const QString &, QObject *) -> ClipPlayer * { return nullptr; };
    }
    void TearDown() override
    {
        ClipPlayer::factory() = saved;
        JobFollower::setPollIntervalForTesting(std::nullopt);
        ApiConfig::setBaseUrlForTesting({});
    }

    // Runs the render's stages by moving the server's clock until the page stops rendering.
    bool waitForRenderEnd(SimpleTimelineEditorPage &page)
    {
        // Each check of the condition moves the server one second on, so its time runs ahead of
        // the 120 s limit, which is real time. A page that never started rendering also ends the
        // wait with true.
        return waitUntil(
            [&] {
                backend.server().clock().advance(1s);
                return !page.isRendering();
            },
            120s);
    }

    ClipPlayer::Factory saved;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

TEST_F(SimpleEditorRender, ALocalPictureIsUploadedThenRenderedAndFollowedByItsJob)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir folder;
    const auto path = folder.filePath(u"poster.png"_s);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));

    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, std::nullopt, &host);
    showAndWait(&host, QSize(1000, 800));
    // A page given no clips opens on its samples. They go first, so that the picture is the first
    // clip both on the page and in the stored project.
    while (!page->clips().isEmpty())
        page->_deleteActiveClip();
    page->_addNewClip(path);
    runTask(page->_startRender(), 60s);
    ASSERT_TRUE(page->projectId()) << (currentVSnackBar(page) ? currentVSnackBar(page)->message().toStdString() : "");
    ASSERT_TRUE(waitForRenderEnd(*page));
    // The dialog may come up a little after the rendering flag clears, so it is waited for.
    EXPECT_TRUE(waitUntil([] { return openDialog(u"renderSuccessDialog"_s) != nullptr; }, 10s));

    // The project holds the stored link, never the user's path; the page keeps its path.
    const auto stored = backend::EditorProjectStore(backend.server().database()).find(*page->projectId(), user.uid);
    ASSERT_TRUE(stored);
    const auto sent = stored->value(u"clips"_s).toArray().first().toObject().value(u"asset_url"_s).toString();
    EXPECT_TRUE(sent.startsWith(backend.baseUrl() + u"/uploads/"_s)) << sent.toStdString();
    EXPECT_EQ(page->clips().first().assetUrl, path);
    // Closes the dialog so that it does not stay open into later tests. The result is 0 + 10 = 10,
    // neither Rejected (0) nor Accepted (1).
    if (auto *dialog = openDialog(u"renderSuccessDialog"_s))
        dialog->done(QDialog::Rejected + 10);
}

TEST_F(SimpleEditorRender, AFailedRenderSaysWhyAndTheNextOneUpdatesTheSameProject)
{
    // An outside link is not a file this server stores: the render fails.
    EditorClip outside;
    outside.id = u"outside"_s;
    outside.assetUrl = u"https://cdn.example/a.mp4"_s;
    outside.trimEndSeconds = 2;
    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {outside}, std::nullopt, &host);
    showAndWait(&host, QSize(1000, 800));
    // The start itself goes through and yields a project id; the link is turned down only once the
    // render runs.
    runTask(page->_startRender(), 60s);
    ASSERT_TRUE(page->projectId());
    const auto first = *page->projectId();
    ASSERT_TRUE(waitForRenderEnd(*page));
    ASSERT_TRUE(currentVSnackBar(page));
    EXPECT_TRUE(currentVSnackBar(page)->message().startsWith(u"Render failed: Clip 1 cannot be rendered"_s))
        << currentVSnackBar(page)->message().toStdString();

    runTask(page->_startRender(), 60s);
    // An unchanged id shows that the second start reused the project and did not create another.
    EXPECT_EQ(page->projectId(), first);
    ASSERT_TRUE(waitForRenderEnd(*page));
}

TEST_F(SimpleEditorRender, ARefusedStartShowsTheReasonNotTheBody)
{
    // A workspace the user cannot reach: the create is refused with a detail.
    Workspace elsewhere;
    elsewhere.id = u"not-mine"_s;
    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, elsewhere, &host);
    showAndWait(&host, QSize(1000, 800));
    runTask(page->_startRender(), 60s);
    EXPECT_FALSE(page->isRendering());
    EXPECT_FALSE(page->projectId());
    ASSERT_TRUE(currentVSnackBar(page));
    const auto message = currentVSnackBar(page)->message();
    EXPECT_TRUE(message.startsWith(u"Failed to start render: Failed to create project (404): "_s))
        << message.toStdString();
    // The server's error bodies are JSON objects, so a brace in the message would mean the raw
    // body had reached the user.
    EXPECT_FALSE(message.contains(u"{"_s)) << message.toStdString();
}

} // namespace
