/*
 * Drives the product-to-video page and the storyboard canvas as real widgets. Most tests script
 * the backend's answer, build a page, run one of its tasks to the end, and then compare three
 * views of the outcome: the recorded request, the page's own state and the child widgets found by
 * object name. The delay of the copy mark, the prompt tool factory and the insights records are
 * shared between pages, so a test that changes one of them puts it back before it ends. The canvas
 * test at the end of the first group needs no backend and hands its storyboard to the page
 * directly.
 */
#include "ProductVideo/product_to_video_page.h"
#include "ProductVideo/storyboard_studio_page.h"
#include "Services/State/studio_insights_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/icon_view.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Signed in through the backend fixture, with its scripted server and identity at hand for each
// test.
class ProductToVideoScreen : public BackendFixture {
protected:
    // Reads the label itself rather than the page's state. A missing label gives an empty string,
    // so a comparison with a message fails instead of crashing.
    QString errorShown(ProductToVideoPage &page)
    {
        auto *text = findByObjectName<QLabel>(&page, u"errorText"_s);
        return text ? text->text() : QString();
    }
};

TEST_F(ProductToVideoScreen, SendsTheBriefAndShowsTheStoryboard)
{
    // The bare 7 between the two scenes is there to be skipped, and the last scene has no name, so
    // its pill has to fall back to a number.
    server.answer("POST", u"/product-video/generate"_s, ScriptedAnswer::json(200, R"({
        "ad_title": "Mug Magic", "full_script": "One. Two.",
        "scenes": [{"scene_name": "Hook"}, 7, {"voiceover": "Buy"}]})"));
    ProductToVideoPage page(u"w9"_s);
    // The spaces around the link must be gone from the request's url below.
    page.urlField()->setText(u"  https://ember.com/products/mug  "_s);
    runTask(page._generateAdStoryboard());
    // This has to stop the test on failure, because the next line takes the first request from the
    // list.
    ASSERT_EQ(server.requests().size(), 1);
    const auto &request = server.requests().first();
    const auto body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.value(u"url"_s).toString(), u"https://ember.com/products/mug"_s);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"w9"_s);
    // The length travels as a JSON number, not as text such as "30"; 30 is what the page sends
    // when no duration was picked.
    EXPECT_TRUE(body.value(u"duration_seconds"_s).isDouble());
    EXPECT_EQ(body.value(u"duration_seconds"_s).toInt(), 30);
    EXPECT_EQ(request.header("authorization"), "Bearer token-1");
    // The header has to be absent altogether when the mode is not on.
    EXPECT_FALSE(request.hasHeader("x-incognito-mode"));
    ASSERT_TRUE(page.result());
    EXPECT_FALSE(page.isGenerating());
    // Entries that are not objects are skipped and the rest numbered in order.
    EXPECT_EQ(findByObjectName<QLabel>(&page, u"scenesHeading"_s)->text(),
              u"Scene-by-Scene Production Breakdown (2)"_s);
    const auto pills = findAll<QLabel>(&page);
    QStringList scenes;
    for (auto *pill : pills)
        if (pill->objectName() == u"scenePill"_s)
            scenes.append(pill->text());
    // The comparison is ordered. The second card is the third entry of the answer, yet it is
    // numbered 2 because the 7 does not count; having no name, it repeats that number as its name,
    // in capitals.
    EXPECT_EQ(scenes, (QStringList{u"SCENE 1 · HOOK"_s, u"SCENE 2 · SCENE 2"_s}));
}

TEST_F(ProductToVideoScreen, FailuresShowTheDetailOrAFixedText)
{
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        QString shown;
    };
    // A detail is shown as it came, even when it is a number: 42 becomes the text "42". A body
    // that cannot be read as JSON is kept from the user, who sees a fixed sentence with the status
    // code.
    const Case cases[] = {
        {"detail text", ScriptedAnswer::json(422, R"({"detail":"That page has no product."})"),
         u"That page has no product."_s},
        {"detail number", ScriptedAnswer::json(400, R"({"detail":42})"), u"42"_s},
        {"a body that is not JSON", ScriptedAnswer::text(500, "<html>stack trace</html>"),
         u"Failed to generate product ad (Status 500)."_s},
    };
    for (const auto &c : cases) {
        // Each case scripts the route anew and builds its own page, so an error left by the case
        // before cannot satisfy the checks.
        server.answer("POST", u"/product-video/generate"_s, c.answer);
        ProductToVideoPage page(u"w1"_s);
        page.urlField()->setText(u"https://shop.example/p/kettle"_s);
        runTask(page._generateAdStoryboard());
        // State and label are compared separately, since the page could hold the right text
        // without showing it. No error at all reads as an empty string and fails.
        EXPECT_EQ(page.errorText().value_or(QString()), c.shown) << c.name;
        EXPECT_EQ(errorShown(page), c.shown) << c.name;
        EXPECT_FALSE(page.result()) << c.name;
    }
}

TEST_F(ProductToVideoScreen, BlankLinksAndSignedOutUsersSendNothing)
{
    // The page is a child of the host, which deletes it when the test ends.
    QWidget host;
    auto *page = new ProductToVideoPage(u"w1"_s, &host);
    showAndWait(&host);
    page->urlField()->setText(u"   "_s);
    runTask(page->_generateAdStoryboard());
    // A blank link is answered in a snack bar, while a missing sign-in further down goes into the
    // page's error text.
    ASSERT_TRUE(currentVSnackBar(page));
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Please enter a valid product URL or pick a sample."_s);

    // Signing out after the page was built shows that the sign-in is looked up when the user
    // generates, not when the page opens.
    runTask(identity->signOut());
    page->urlField()->setText(u"https://shop.example/p/kettle"_s);
    runTask(page->_generateAdStoryboard());
    EXPECT_EQ(page->errorText().value_or(QString()), u"Please sign in to generate product ads."_s);
    // Checked once at the end, this covers both attempts.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ProductToVideoScreen, SavingToTheWorkspaceFilesTheProjectOnceTheBackendMadeIt)
{
    auto &insights = StudioInsightsService::instance();
    // The service is one instance for the whole process, so records filed by other tests would
    // upset the counts below.
    insights.resetForTesting();
    QWidget host;
    auto *page = new ProductToVideoPage(u"w1"_s, &host);
    showAndWait(&host);
    // The result is put in directly, so that the requests recorded here come from saving and not
    // from generating.
    page->showResult(QJsonObject{{u"ad_title"_s, u"Mug Magic"_s}, {u"full_script"_s, u"One. Two."_s}});

    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::text(500, "boom"));
    runTask(page->_saveToWorkspace());
    ASSERT_TRUE(currentVSnackBar(page));
    // Unlike a failed generation, a failed save does quote the plain body of the answer.
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Failed to save: Server error (500): boom."_s);
    // Nothing may be filed locally for a project the backend did not make.
    EXPECT_TRUE(insights.records().isEmpty());

    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::json(200, R"({"id":"p-7"})"));
    runTask(page->_saveToWorkspace());
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Saved to workspace projects!"_s);
    // The failed attempt was recorded too, so the successful one is the last request, not the
    // first.
    const auto sent = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(sent.value(u"project_name"_s).toString(), u"Ad: Mug Magic"_s);
    const auto records = insights.records();
    ASSERT_EQ(records.size(), 1);
    // The record takes its id from the backend's answer and its title from the project name that
    // was sent.
    EXPECT_EQ(records.at(0).value(u"id"_s).toString(), u"p-7"_s);
    EXPECT_EQ(records.at(0).value(u"title"_s).toString(), u"Ad: Mug Magic"_s);
    EXPECT_EQ(records.at(0).value(u"tool"_s).toString(), u"product_ad"_s);
    EXPECT_EQ(records.at(0).value(u"assetType"_s).toString(), u"video"_s);
    insights.resetForTesting();
}

TEST_F(ProductToVideoScreen, PasteTrimsAndSampleChipsMatchExactly)
{
    ProductToVideoPage page;
    QApplication::clipboard()->setText(u"  https://shop.example/p/kettle \n"_s);
    page._pasteFromClipboard();
    EXPECT_EQ(page.urlField()->text(), u"https://shop.example/p/kettle"_s);
    // A clipboard with nothing but blanks leaves the link that is already in the field.
    QApplication::clipboard()->setText(u"   "_s);
    page._pasteFromClipboard();
    EXPECT_EQ(page.urlField()->text(), u"https://shop.example/p/kettle"_s);

    const auto link = ProductToVideoPage::sampleProducts().at(1).link;
    // Finds a chip by the link it carries, not by its label. The cast gives both returns the same
    // type, without which the lambda's return type could not be deduced.
    const auto chipFor = [&page](const QString &l) {
        for (auto *chip : page.findChildren<QPushButton *>(u"sampleChip"_s))
            if (chip->property("link").toString() == l)
                return chip;
        return static_cast<QPushButton *>(nullptr);
    };
    page.urlField()->setText(link);
    EXPECT_TRUE(chipFor(link)->isChecked());
    // One trailing space is enough to uncheck the chip: the field's raw text is compared here,
    // although the link is trimmed when it is sent.
    page.urlField()->setText(link + u" "_s);
    EXPECT_FALSE(chipFor(link)->isChecked());
}

TEST_F(ProductToVideoScreen, TheCopyMarkFollowsTheLatestScene)
{
    // Shortens the delay for every page, as it is a static value; the last line restores it.
    // Twenty milliseconds keep the wait below short.
    ProductToVideoPage::copiedMarkMs = 20;
    ProductToVideoPage page;
    page.showResult(QJsonObject{{u"scenes"_s, QJsonArray{QJsonObject{}, QJsonObject{}}}});
    // The mark follows the position passed in, here 0, while the copied text takes the scene's own
    // number, 3.
    page._copySceneText(QJsonObject{{u"scene_number"_s, 3}}, 0);
    EXPECT_EQ(page.copiedSceneIndex(), 0);
    // Missing fields stay empty but keep their labels and separators, which is why the first line
    // opens with a lone dash.
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"[ - Scene 3]\nVoiceover: \nOn-Screen Text: \nVisual Direction: "_s);
    // A second copy moves the mark to the new scene, and it goes out by itself after the delay.
    page._copySceneText(QJsonObject{}, 1);
    EXPECT_EQ(page.copiedSceneIndex(), 1);
    EXPECT_TRUE(waitUntil([&page] { return !page.copiedSceneIndex(); }));
    ProductToVideoPage::copiedMarkMs = ProductToVideoPage::kCopiedMarkMs;
}

TEST(StoryboardCanvas, WideFromNineHundredAndThePreviewBarComesAndGoes)
{
    StoryboardStudioPage page;
    QJsonArray scenes{QJsonObject{{u"role"_s, u"Hook"_s}}, QJsonObject{{u"role"_s, u"Call to Action"_s}}};
    page.showStoryboard(QJsonObject{{u"storyboard_id"_s, u"sb_1"_s}, {u"scenes"_s, scenes}});
    // The bound belongs to the wide layout: 900 is wide, 899 is not.
    page.resize(900, 700);
    EXPECT_TRUE(page.isWide());
    page.resize(899, 700);
    EXPECT_FALSE(page.isWide());

    // The page itself is not shown, so isVisible() would be false throughout. isVisibleTo() asks
    // whether the bar would show if the page did.
    const auto barShown = [&page] {
        auto *bar = page.findChild<QWidget *>(u"sequencePreviewBar"_s);
        return bar && bar->isVisibleTo(&page);
    };
    EXPECT_FALSE(barShown());
    page.toggleSequence();
    EXPECT_TRUE(barShown());
    page.toggleSequence();
    EXPECT_FALSE(barShown());

    // The view mode outlives a new concept.
    page.toggleViewMode();
    page.newConcept();
    EXPECT_EQ(page.studioState(), StoryboardStudioPage::_StudioState::brief);
    page.showStoryboard(QJsonObject{{u"scenes"_s, scenes}});
    // Widgets given to deleteLater() stay in the tree until this event is delivered. Sending it
    // now makes sure that the grid found below belongs to the new storyboard and not to the old
    // canvas.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.findChild<QWidget *>(u"gridView"_s));
}

} // namespace

namespace {

// The answer of one storyboard with a caption, for the screens' looks below.
const char *const kProductToVideoCaptioned = R"({
    "ad_title": "Mug Magic", "music_recommendation": "Lo-fi",
    "scenes": [{"scene_name": "Hook", "time_range": "0-3s", "visual_direction": "Steam rises",
                "caption_overlay": "STAYS HOT"}]})";

} // namespace

// The empty link field offers dictation, which gives way to the clear button once it holds text;
// the chips carry their icons; a scene's time and the music stand in pills; the burned-in caption
// keeps its bright yellow mark whatever the theme.
TEST_F(ProductToVideoScreen, FieldChipsAndSceneCardsShowTheirParts)
{
    // The factory is static and must be set before the page builds its fields. Returning null for
    // the other tools leaves them out, so the label stands for dictation alone.
    VField::setPromptToolFactory([](VField *, PromptTool tool, const QString &, int) -> QWidget * {
        if (tool != PromptTool::dictation)
            return nullptr;
        auto *mic = new QLabel(u"mic"_s);
        mic->setObjectName(u"dictationTool"_s);
        return mic;
    });
    server.answer("POST", u"/product-video/generate"_s, ScriptedAnswer::json(200, kProductToVideoCaptioned));
    ProductToVideoPage page(u"w1"_s);
    page.resize(900, 1200);
    page.show();
    auto *field = findByObjectName<VField>(&page, u"productUrlBox"_s);
    ASSERT_NE(field, nullptr);
    auto *mic = findByObjectName<QLabel>(field, u"dictationTool"_s);
    ASSERT_NE(mic, nullptr);
    EXPECT_FALSE(field->clearButtonVisible());
    page.urlField()->setText(u"https://ember.com/products/mug"_s);
    EXPECT_TRUE(field->clearButtonVisible());
    VField::setPromptToolFactory({});

    // Platforms and styles carry their own icons, the chosen one in the accent; durations none.
    int chips = 0;
    const QColor accent = AppThemeContext::colors().primary;
    for (auto *chip : findAll<QPushButton>(&page)) {
        if (chip->objectName() != u"optionChip"_s)
            continue;
        // Durations carry a number as their value. The platform and style values are texts that
        // convert to 0, which tells the two kinds apart.
        const bool duration = chip->property("value").toInt() != 0;
        EXPECT_EQ(chip->icon().isNull(), duration) << qPrintable(chip->text());
        if (duration)
            continue;
        ++chips;
        const QImage image = chip->icon().pixmap(QSize(16, 16)).toImage();
        int accented = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts nearly opaque pixels close to the accent. The three channel differences
                // are added up: 10 each gives 30 and counts, 15 each gives 45 and does not. The
                // slack lets smoothed edges pass.
                accented += c.alpha() > 200 && std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                                                       + std::abs(c.blue() - accent.blue()) < 40 ? 1 : 0;
            }
        }
        // Holds both ways: a checked chip needs at least one accented pixel, an unchecked one may
        // have none.
        EXPECT_EQ(accented > 0, chip->isChecked()) << qPrintable(chip->text());
    }
    // Also proves that the loop found its chips; with none, the checks inside it would pass
    // unnoticed.
    EXPECT_EQ(chips, 8);

    runTask(page._generateAdStoryboard());
    ASSERT_TRUE(page.result());
    for (const QString &name : {u"timeRangePill"_s, u"musicPill"_s}) {
        auto *text = findByObjectName<QLabel>(&page, name);
        ASSERT_NE(text, nullptr) << qPrintable(name);
        // The pill's look may sit on the label or on the box around it, so either one will do.
        const bool pill = style::hasClass(text, u"product-pill"_s) || style::hasClass(text->parentWidget(), u"product-pill"_s);
        EXPECT_TRUE(pill) << qPrintable(name);
    }
    EXPECT_EQ(findByObjectName<QLabel>(&page, u"visualDirection"_s)->parentWidget()->objectName(), u"visualDirectionBox"_s);
    for (const bool dark : {true, false}) {
        AppTheme::instance().apply(dark ? AppTheme::dark() : AppTheme::light());
        // Looked up again after each theme change, so a mark that was rebuilt is found as well.
        auto *mark = findByObjectName<IconView>(&page, u"captionMark"_s);
        ASSERT_NE(mark, nullptr);
        const QImage image = mark->grab().toImage();
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Full yellow (255, 255, 0) counts, while white fails on its blue channel. Asking
                // for more than ten such pixels rules out a stray edge.
                yellow += c.red() > 220 && c.green() > 220 && c.blue() < 60 ? 1 : 0;
            }
        }
        EXPECT_GT(yellow, 10);
    }
    // The loop ends on the light theme, so the dark one is put back.
    AppTheme::instance().apply(AppTheme::dark());
}
