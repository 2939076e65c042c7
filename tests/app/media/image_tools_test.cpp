/*
 * Checks the image tools from the shared frame and its small widgets up to whole pages. Page tests
 * choose a backend before building the page: a scripted one for request contents and awkward
 * answers, a live one for jobs that must yield a real picture. A run then goes from setting the
 * input through generating to waiting until the page is idle, after which the result or the error
 * text is read. Files, gallery and links go through the fixture's facilities, so their effects can
 * be inspected.
 */
#include "media_fixture.h"

#include "Components/image_tool_controls.h"
#include "Components/shared_image_generator.h"
#include "Media/image_tool_pages.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_dropdown.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace testing_support;
using media_testing::MediaTest;

namespace {

// Also true before a run has started, so a wait on it proves something only after generation has
// begun.
bool settled(ImageToolPage *page)
{
    return !page->isGenerating();
}

// Writes the bytes under a fixed name and returns the path. QFile closes, and so flushes, when it
// leaves scope, so the file is complete for the caller. The directory must outlive the use of the
// path, because QTemporaryDir deletes its contents when destroyed.
QString storedImage(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const auto path = dir.filePath(u"shot.png"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST_F(MediaTest, FrameShowsStepsStateAndHidesTheResultWhileGenerating)
{
    auto *frame = show(new SharedImageGeneratorPage({u"Tool"_s, u"Sub"_s, {}, {}, {}}));
    auto *how = findByObjectName<media_widgets::HowItWorksCard>(frame, u"howItWorksCard"_s);
    ASSERT_TRUE(how);
    // Connectors sit between steps, so two steps give one, one step gives none, and an empty list
    // must give 0 and not -1.
    EXPECT_EQ(how->connectorCount(), 0);
    EXPECT_EQ(media_widgets::HowItWorksCard({{AppIcon::upload, u"one"_s}}).connectorCount(), 0);
    EXPECT_EQ(media_widgets::HowItWorksCard({{AppIcon::upload, u"a"_s}, {AppIcon::edit, u"b"_s}}).connectorCount(), 1);

    frame->setState(false, productPng(), std::nullopt);
    EXPECT_TRUE(frame->showsResult());
    EXPECT_TRUE(findButton(frame, u"Post this"_s));
    // Generating hides a result still held and turns the button into its loading state.
    frame->setState(true, productPng(), std::nullopt);
    EXPECT_FALSE(frame->showsResult());
    EXPECT_TRUE(frame->generateButton()->isLoading());
    EXPECT_EQ(frame->generateButton()->displayedLabel(), u"Generating…"_s);
    ASSERT_TRUE(frame->indicator());
    // Leaving the generating state with an error has to remove the indicator as well as set the
    // text.
    frame->setState(false, std::nullopt, u"Broken"_s);
    EXPECT_EQ(frame->errorText(), u"Broken"_s);
    EXPECT_FALSE(frame->indicator());
}

TEST_F(MediaTest, ANewResultIsScrolledIntoView)
{
    // The window is only 600 high, so an 800 by 800 result cannot be fully in view without
    // scrolling.
    auto *frame = show(new SharedImageGeneratorPage({u"Tool"_s, u"Sub"_s, {}, {}, {}}), QSize(1100, 600));
    // The frame can hold more than one scroll area; the one wanted is the one whose vertical bar
    // is not switched off.
    auto *scroll = findWidget<QScrollArea>(frame, [](QScrollArea *s) { return s->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; });
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    frame->setState(false, productPng(800, 800), std::nullopt);
    auto *image = findByObjectName<QWidget>(frame, u"resultImage"_s);
    ASSERT_TRUE(image);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() > 0; })) << "the result stayed below the fold";
    // The visible part of the content, in the content widget's own coordinates: the scroll value
    // gives its top and the viewport its size. The image corner is mapped into the same
    // coordinates below. Only that corner is checked, since a tall picture need not fit whole.
    const QRect seen(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
    EXPECT_TRUE(seen.contains(image->mapTo(scroll->widget(), QPoint(0, 0)))) << "the top of the result is in view";
}

TEST_F(MediaTest, StatusLineWrapsAroundAfterTheLastText)
{
    // The interval is static and so shared between indicators. It is shortened before the
    // indicator is built, and put back further down so that later tests run at the normal pace.
    _GeneratingIndicator::rotationIntervalMs = 10;
    _GeneratingIndicator indicator;
    // Index 3 has to be seen first; otherwise the wait for index 0 could pass without any
    // wrap-around.
    ASSERT_TRUE(waitUntil([&] { return indicator.statusIndex() == 3; }));
    // The shown text follows the index a moment later: wait for both to be back at the first.
    EXPECT_TRUE(waitUntil([&] {
        return indicator.statusIndex() == 0 && indicator.statusText() == u"Preparing your image…"_s;
    }));
    _GeneratingIndicator::rotationIntervalMs = 1800;
    // The seed comes from the low digits of the millisecond time, written as a number: a time
    // ending in 012'345 gives "12345", and one ending in 000'007 gives "7" without leading zeros.
    EXPECT_EQ(AdvancedImageSettingsTile::diceSeed(1'700'000'012'345), u"12345"_s);
    EXPECT_EQ(AdvancedImageSettingsTile::diceSeed(1'700'000'000'007), u"7"_s);
}

TEST_F(MediaTest, StylePresetsStartUnselectedAndStayChosen)
{
    QString chosen;
    // The starting id "none" matches none of the eight chips, so all of them begin unchecked.
    StylePresetSelector selector(u"none"_s, [&](const QString &id) { chosen = id; });
    const auto chips = selector.chips();
    ASSERT_EQ(chips.size(), 8);
    for (auto *chip : chips)
        EXPECT_FALSE(chip->isChecked());
    chips[1]->click();
    EXPECT_EQ(chosen, u"cinematic"_s);
    // A second click on the chosen chip must not clear it: the presets act as a choice, not as
    // switches.
    chips[1]->click();
    EXPECT_TRUE(chips[1]->isChecked());
    EXPECT_EQ(chosen, u"cinematic"_s);
}

TEST_F(MediaTest, TextToImageBodyFollowsTheFields)
{
    useScriptedBackend();
    auto *page = show(new TextToImagePage);
    struct Case {
        const char *seed;
        std::optional<qint64> sent;
    };
    // A seed is sent only when the trimmed text is a whole number of zero or more. " 42 " goes out
    // as 42, and "0" is a real seed, not a missing one; "-1", letters and an empty field leave the
    // key out of the body altogether.
    const Case cases[] = {{"-1", {}}, {"abc", {}}, {"", {}}, {" 42 ", 42}, {"0", 0}};
    auto *seed = findByObjectName<QLineEdit>(page, u"seedField"_s);
    auto *negative = findByObjectName<QPlainTextEdit>(page, u"negativePromptField"_s);
    page->promptField()->setText(u"  a lighthouse "_s);
    for (const auto &c : cases) {
        seed->setText(QString::fromLatin1(c.seed));
        const auto body = page->requestBody();
        EXPECT_EQ(body.contains(u"seed"_s), c.sent.has_value()) << c.seed;
        if (c.sent) {
            EXPECT_EQ(body.value(u"seed"_s).toInteger(), *c.sent) << c.seed;
        }
    }
    negative->setPlainText(u"   "_s);
    const auto body = page->requestBody();
    // A negative prompt of nothing but spaces counts as empty and is left out, whereas the main
    // prompt is sent exactly as typed, spaces included.
    EXPECT_FALSE(body.contains(u"negative_prompt"_s));
    EXPECT_FALSE(body.contains(u"workspace_id"_s));
    EXPECT_EQ(body.value(u"prompt"_s).toString(), u"  a lighthouse "_s);
    EXPECT_EQ(body.value(u"aspect_ratio"_s).toString(), u"1:1"_s);
    EXPECT_EQ(body.value(u"style_preset"_s).toString(), u"none"_s);
}

TEST_F(MediaTest, TextToImageFollowsTheJobToItsPicture)
{
    useLiveBackend();
    auto *page = show(new TextToImagePage);
    page->promptField()->setText(u"neon city at night"_s);
    page->frame()->generateButton()->click();
    // Checked straight after the click, without waiting: the page has to be busy at once, and the
    // wait below relies on it.
    EXPECT_TRUE(page->isGenerating());
    ASSERT_TRUE(waitUntil([&] { return settled(page); }, std::chrono::seconds(30)));
    // On failure the page's own error is printed, which tells a refused job from a picture that
    // did not load.
    ASSERT_TRUE(page->resultImage().has_value()) << page->errorText().value_or(QString()).toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(*page->resultImage()));
    EXPECT_EQ(image.size(), QSize(1024, 1024));
    EXPECT_TRUE(page->frame()->showsResult());
}

TEST_F(MediaTest, TextToImageResumesARunningJobOnOpening)
{
    useLiveBackend();
    {
        TextToImagePage first;
        first.promptField()->setText(u"a harbour at dawn"_s);
        first._generate();
        // The page may be destroyed only once the server is running its job; leaving the scope
        // earlier could mean there is nothing to resume.
        ASSERT_TRUE(waitUntil([&] { return live->server().context().jobs.runningCount() == 1; }));
    }
    auto *page = show(new TextToImagePage);
    // Resuming is asynchronous, so a fresh page is idle at first and settled() would pass too
    // early. A result is accepted as well, because the job may finish before the page is seen
    // generating.
    ASSERT_TRUE(waitUntil([&] { return page->isGenerating() || page->resultImage().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return settled(page); }, std::chrono::seconds(30)));
    EXPECT_TRUE(page->resultImage().has_value());
}

TEST_F(MediaTest, StartAnswersThatAreNotAJobOrAnImageEndInAnError)
{
    useScriptedBackend();
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        // An empty value means that no error may be shown, which is the case for the answer that
        // is itself a picture.
        std::optional<QString> error;
        bool image;
    };
    // A missing job id and a refused request share one message, while a job id of the wrong type
    // gets the connection message. Image bytes in the start answer become the result directly,
    // with no job to follow.
    const QList<Case> cases = {
        // JSON without a job id is never taken for a picture.
        {"json without job", ScriptedAnswer::json(200, R"({"status":"queued"})"),
         u"Failed to generate image. Please try again."_s, false},
        {"job id a number", ScriptedAnswer::json(200, R"({"job_id":7})"),
         u"Something went wrong. Check your connection and retry."_s, false},
        {"refused", ScriptedAnswer::json(500, R"({"detail":"down"})"), u"Failed to generate image. Please try again."_s,
         false},
        {"an image itself", ScriptedAnswer::text(200, productPng(), "image/png"), std::nullopt, true},
    };
    for (const auto &c : cases) {
        scripted->answer("POST", u"/generate/text-to-image"_s, c.answer);
        // A new page for each case keeps an error or a picture from carrying over into the next
        // one.
        auto *page = new TextToImagePage;
        page->promptField()->setText(u"x"_s);
        page->_generate();
        ASSERT_TRUE(waitUntil([&] { return settled(page); })) << c.name;
        EXPECT_EQ(page->errorText(), c.error) << c.name;
        EXPECT_EQ(page->resultImage().has_value(), c.image) << c.name;
        delete page;
    }
}

TEST_F(MediaTest, JobEndingsWithoutAPictureSaySo)
{
    useScriptedBackend();
    scripted->answer("POST", u"/generate/text-to-image"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    struct Case {
        const char *name;
        // "%1" marks where the scripted server's base URL goes; it is filled in inside the loop,
        // as the address is known only at run time.
        QByteArray job;
        QString error;
    };
    // "done" and "completed" both count as finished, and then a missing link and an unusable one
    // read the same to the user. "failed" shows the job's own reason, or "Unknown error" when it
    // gives none.
    const Case cases[] = {
        {"done without a link", R"({"status":"done"})", u"Image ready but could not load it."_s},
        {"link that is not an image", R"({"status":"completed","result_url":"%1/file"})",
         u"Image ready but could not load it."_s},
        {"failed without a reason", R"({"status":"failed"})", u"⚠️ Generation failed: Unknown error"_s},
        {"failed with a reason", R"({"status":"failed","error":"GPU melted"})", u"⚠️ Generation failed: GPU melted"_s},
    };
    // The link answers with status 200 but holds JSON, so a successful download alone must not
    // count as a picture.
    scripted->answer("GET", u"/file"_s, ScriptedAnswer::json(200, R"({"not":"an image"})"));
    for (const auto &c : cases) {
        // The job's ending is delivered once; a further request for the same job gets a 404, which
        // must not replace the message already shown.
        scripted->answerInTurn("GET", u"/jobs/j1"_s,
                               {ScriptedAnswer::json(200, QString::fromUtf8(c.job).replace(u"%1"_s, scripted->baseUrl()).toUtf8()),
                                ScriptedAnswer::json(404, R"({"detail":"Job not found."})")});
        auto *page = new TextToImagePage;
        page->promptField()->setText(u"x"_s);
        page->_generate();
        // The wait covers the message too, so the comparison below never reads a page that is idle
        // but has no error yet.
        ASSERT_TRUE(waitUntil([&] { return settled(page) && page->errorText(); })) << c.name;
        EXPECT_EQ(page->errorText(), c.error) << c.name;
        EXPECT_FALSE(page->resultImage()) << c.name;
        delete page;
    }
}

TEST_F(MediaTest, ImageToImageNeedsASourceAndSendsItsFields)
{
    useScriptedBackend();
    auto *page = show(new ImageToImagePage);
    page->_generate();
    EXPECT_EQ(page->errorText(), u"Please select an image first"_s);
    // Gives a request sent by mistake time to reach the server, since the check below could
    // otherwise pass too early.
    pump(50);
    for (const auto &request : scripted->requests())
        EXPECT_NE(request.path, u"/generate/image-to-image"_s);

    page->setSourceImage(productPng(), u"shot.png"_s);
    page->promptField()->setText(u" watercolour "_s);
    // Here "-1" is trimmed and sent as it is, unlike in the text to image body, where it drops the
    // seed.
    findByObjectName<QLineEdit>(page, u"seedField"_s)->setText(u" -1 "_s);
    const auto fields = page->formFields();
    // A list of pairs and not a map, so the order of the form fields is compared along with their
    // values.
    const QList<std::pair<QString, QString>> expected{{u"prompt"_s, u" watercolour "_s}, {u"strength"_s, u"0.35"_s},
                                                      {u"model"_s, u"flux-dev"_s}, {u"quality"_s, u"Standard (1K)"_s},
                                                      {u"style_preset"_s, u"none"_s}, {u"seed"_s, u"-1"_s}};
    EXPECT_EQ(fields, expected);
}

TEST_F(MediaTest, ImageToImageReimaginesThePickedPhoto)
{
    useLiveBackend();
    QTemporaryDir dir;
    facilities.fileSelector->openAnswer = storedImage(dir, productPng());
    auto *page = show(new ImageToImagePage);
    // runTask() waits for the picking to finish, so the source image is in place before
    // _generate() looks for it.
    runTask(page->_pickImage());
    page->promptField()->setText(u"watercolour"_s);
    page->_generate();
    ASSERT_TRUE(waitUntil([&] { return settled(page); }, std::chrono::seconds(30)));
    ASSERT_TRUE(page->resultImage()) << page->errorText().value_or(QString()).toStdString();
    QImage image;
    ASSERT_TRUE(image.loadFromData(*page->resultImage()));
    EXPECT_EQ(image.size(), QSize(120, 90));
}

TEST_F(MediaTest, OneShotToolsShowTheirRealPictures)
{
    useLiveBackend();
    auto *ratio = show(new AspectRatioPage);
    ratio->_generate();   // nothing picked: nothing is sent, and the page says why
    EXPECT_FALSE(ratio->isGenerating());
    EXPECT_EQ(ratio->errorText(), u"Please select an image first"_s);
    ratio->setSourceImage(productPng(90, 90), u"square.png"_s);
    ratio->_generate();
    ASSERT_TRUE(waitUntil([&] { return settled(ratio); }, std::chrono::seconds(20)));
    QImage wide;
    ASSERT_TRUE(ratio->resultImage() && wide.loadFromData(*ratio->resultImage()));
    // The 90 by 90 square is widened to 16:9 with its height kept: 90 × 16 / 9 = 160.
    EXPECT_EQ(wide.size(), QSize(160, 90));

    auto *cut = new RemoveBgPage;
    cut->setSourceImage(productPng(), u"shot.png"_s);
    cut->_generate();
    ASSERT_TRUE(waitUntil([&] { return settled(cut); }, std::chrono::seconds(20)));
    QImage cutOut;
    ASSERT_TRUE(cut->resultImage() && cutOut.loadFromData(*cut->resultImage()));
    // The corner belongs to the background and must be fully transparent, while the middle of the
    // subject must stay fully opaque. Checking both rules out a result that is blank or untouched.
    EXPECT_EQ(cutOut.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(cutOut.pixelColor(60, 45).alpha(), 255);
    delete cut;
}

TEST_F(MediaTest, OneShotToolsTakeOnlyImageAnswersAsResults)
{
    useScriptedBackend();
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        QString error;
    };
    // A 200 that carries JSON is treated like a refusal, and the server's detail text is not shown
    // to the user.
    const QList<Case> cases = {
        {"json on 200", ScriptedAnswer::json(200, R"({"url":"x"})"), u"Failed to remove background. Please try again."_s},
        {"refused", ScriptedAnswer::json(422, R"({"detail":"no"})"), u"Failed to remove background. Please try again."_s},
    };
    for (const auto &c : cases) {
        scripted->answer("POST", u"/edit/remove-background"_s, c.answer);
        RemoveBgPage page;
        page.setSourceImage(productPng(), u"a.png"_s);
        page._generate();
        ASSERT_TRUE(waitUntil([&] { return settled(&page); })) << c.name;
        EXPECT_EQ(page.errorText(), c.error) << c.name;
        EXPECT_FALSE(page.resultImage()) << c.name;
    }
    const auto &sent = scripted->requests().last();
    // In multipart form data a blank line separates a part's headers from its value, so this
    // matches the field "model" together with the start of its value.
    EXPECT_TRUE(sent.body.contains("name=\"model\"\r\n\r\nbirefnet"));
    EXPECT_TRUE(sent.header("Authorization").startsWith("Bearer "));
}

TEST_F(MediaTest, DownloadSavesToThePicturesFolderAndSaysSo)
{
    auto *frame = show(new SharedImageGeneratorPage({u"Tool"_s, u"Sub"_s, {}, {}, {}}));
    frame->setState(false, productPng(), std::nullopt);
    auto *download = findByObjectName<QToolButton>(frame, u"resultDownloadButton"_s);
    ASSERT_TRUE(download);
    download->click();
    ASSERT_TRUE(waitUntil([&] { return !facilities.gallerySaver->savedImages.isEmpty(); }));
    EXPECT_TRUE(facilities.gallerySaver->savedImages.first().first.startsWith(u"VantrelAI_"_s));
    // The saved bytes must equal the shown ones, so the picture is not encoded again on the way.
    // This relies on productPng() returning the same bytes for each call.
    EXPECT_EQ(facilities.gallerySaver->savedImages.first().second, productPng());
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(frame) != nullptr; }));
    // It says where the picture went, and its action opens that file.
    const QString path = u"/fake/Pictures/"_s + facilities.gallerySaver->savedImages.first().first;
    // The message shows the path with the platform's separators, while the link opened below is
    // built from the unconverted path.
    EXPECT_EQ(currentVSnackBar(frame)->message(), u"Saved to Photos: "_s + QDir::toNativeSeparators(path));
    // Cleared first, so that the single launch counted below can only come from the snack bar's
    // action.
    facilities.urlLauncher->launched.clear();
    currentVSnackBar(frame)->triggerAction();
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched.first(), QUrl::fromLocalFile(path));

    facilities.gallerySaver->failWith = std::make_exception_ptr(std::runtime_error("disk full"));
    download->click();
    // The earlier success message may still be up, so the wait looks for the new text and not just
    // for any snack bar.
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(frame) && currentVSnackBar(frame)->message().startsWith(u"Error"_s); }));
    // The exception text "disk full" is turned into a sentence, with a capital letter and a full
    // stop.
    EXPECT_EQ(currentVSnackBar(frame)->message(), u"Error saving image: Disk full."_s);
}

// Generate pressed before its input sends nothing and says what is missing.
TEST_F(MediaTest, ImageToolsSayWhatIsMissingBeforeGenerating)
{
    useScriptedBackend();
    struct Case {
        const char *name;
        // A factory and not a ready page, so each page is built inside the loop just before it is
        // shown.
        std::function<ImageToolPage *()> make;
        QString error;
    };
    const Case cases[] = {
        {"text to image without a prompt", [] { return new TextToImagePage; },
         u"Please describe the image you want to create."_s},
        {"image to image without a prompt",
         [] {
             auto *page = new ImageToImagePage;
             // The image check comes before the prompt check, so a source has to be set here for
             // the missing prompt to be what is reported.
             page->setSourceImage(productPng(), u"shot.png"_s);
             return page;
         },
         u"Please describe how the image should change."_s},
        {"remove background without an image", [] { return new RemoveBgPage; }, u"Please select an image first"_s},
        {"aspect ratio without an image", [] { return new AspectRatioPage; }, u"Please select an image first"_s},
    };
    for (const Case &c : cases) {
        auto *page = show(c.make());
        page->frame()->generateButton()->click();
        EXPECT_FALSE(page->isGenerating()) << c.name;
        EXPECT_EQ(page->errorText(), c.error) << c.name;
        delete page;
        // The page was deleted by hand, so the fixture's pointer is cleared before the next
        // show().
        window = nullptr;
    }
    // One wait after the loop serves all the cases, as the scripted server keeps the requests of
    // the whole test.
    pump(50);
    for (const auto &request : scripted->requests())
        EXPECT_FALSE(request.path.startsWith(u"/generate/"_s)) << "sent " << request.path.toStdString();
}
