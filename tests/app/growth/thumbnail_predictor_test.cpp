/*
 * Tests the thumbnail predictor from reading answers, choosing colours and preparing pictures up
 * to full predictions on scripted and live backends. The page takes either an uploaded picture or
 * a link, and the current input mode decides which one counts, while a mode switch keeps both. An
 * analysis moves the status from idle through analyzing to success or failure, and a failure
 * removes an earlier result. Pictures are made in memory, so no image files are needed.
 */
#include "../media/media_fixture.h"
#include "Growth/thumbnail_predictor_page.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "support/widget_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Encodes the picture in memory. The buffer writes straight into the byte array and must be open
// for writing before the image is saved to it.
QByteArray pngOf(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

class ThumbnailPredictorTest : public media_testing::MediaTest {
protected:
    QString snackText() const
    {
        auto *bar = currentVSnackBar(window);
        return bar ? bar->message() : QString();
    }
    int sentPredictions() const
    {
        int count = 0;
        for (const auto &request : scripted->requests())
            count += request.path == u"/thumbnail/predict-ctr"_s ? 1 : 0;
        return count;
    }
};

TEST(ThumbnailPrediction, AnswerValuesAreReadAsTrimmedTextWithDefaultsOnlyForAbsentOrNull)
{
    // Each field shows a different case: a number becomes text, surrounding spaces go, null takes
    // the default and an empty string is kept. The absent readability also takes its default, and
    // blank entries are dropped from the critique list.
    const auto read = ThumbnailPredictionResult::fromJson(QJsonDocument::fromJson(R"({
        "predicted_ctr": 4.2, "contrast_score": " Ultra ", "emotion_detected": null, "visual_hierarchy": "",
        "actionable_critique": ["  first  ", "", "   ", "second"], "feedback": "  keep it  "})").object());
    EXPECT_EQ(read.predictedCtr, u"4.2"_s) << "a number is shown as sent, with no percent sign";
    EXPECT_EQ(read.contrastScore, u"Ultra"_s);
    EXPECT_EQ(read.emotionDetected, u"Neutral"_s);
    EXPECT_EQ(read.visualHierarchy, QString()) << "an empty text stays empty";
    EXPECT_EQ(read.textReadability, u"Adequate legibility"_s);
    EXPECT_EQ(read.actionableCritique, (QStringList{u"first"_s, u"second"_s}));
    EXPECT_EQ(read.feedback, u"keep it"_s);
    // A plain string where a list is expected gives no entries, and is not turned into a list of
    // one.
    const auto notAList = ThumbnailPredictionResult::fromJson(QJsonObject{{u"actionable_critique"_s, u"do more"_s}});
    EXPECT_TRUE(notAList.actionableCritique.isEmpty());
    EXPECT_EQ(notAList.predictedCtr, u"0.0%"_s);
}

TEST(ThumbnailPrediction, ContrastRatingsTakeTheirColoursAfterLowerCasing)
{
    // Case is ignored but spaces are not trimmed, so " high" misses the match and gets the same
    // red as "Low" and the empty rating. The values are in ARGB order with full opacity.
    const struct {
        const char *rating;
        QRgb colour;
    } cases[] = {{"HIGH", 0xFF10B981}, {"High", 0xFF10B981}, {"ultra", 0xFF64FFDA}, {"Medium", 0xFFF59E0B},
                 {"Low", 0xFFEF4444},  {"", 0xFFEF4444},     {" high", 0xFFEF4444}};
    for (const auto &c : cases)
        EXPECT_EQ(ThumbnailPredictorPage::contrastColor(QString::fromUtf8(c.rating)).rgba(), c.colour) << c.rating;
}

TEST(ThumbnailPrediction, PickedFilesTakeTheirTypeFromTheNameAndAreScaledToTheLargestSide)
{
    // Only the name decides the type, whatever its case. Anything other than png or webp,
    // including gif and a name with no extension, falls back to JPEG.
    const struct {
        const char *name;
        const char *type;
    } cases[] = {{"cover.PNG", "image/png"}, {"a.png", "image/png"},  {"b.WebP", "image/webp"}, {"c.jpeg", "image/jpeg"},
                 {"d.jpg", "image/jpeg"},    {"e.gif", "image/jpeg"}, {"noextension", "image/jpeg"}};
    for (const auto &c : cases)
        EXPECT_EQ(ThumbnailPredictorPage::mimeTypeFor(QString::fromUtf8(c.name)), QString::fromUtf8(c.type)) << c.name;

    QImage wide(3000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const auto prepared = ThumbnailPredictorPage::prepareImage(pngOf(wide), u"wide.jpg"_s);
    ASSERT_TRUE(prepared);
    const QImage sent = QImage::fromData(prepared->bytes);
    EXPECT_EQ(sent.width(), 2048);
    // Scaling 3000 down to 2048 turns a height of 1000 into 682.67, so one pixel either way is
    // allowed for rounding.
    EXPECT_NEAR(sent.height(), 683, 1) << "the shape is kept";
    EXPECT_EQ(prepared->mimeType, u"image/jpeg"_s);
    // The input was PNG data under a .jpg name. FF D8 is how a JPEG starts, so the bytes were
    // really encoded again and agree with the declared type.
    EXPECT_TRUE(prepared->bytes.startsWith("\xFF\xD8")) << "written again as the type its name says";
    EXPECT_FALSE(ThumbnailPredictorPage::prepareImage("not a picture", u"x.png"_s));
}

TEST_F(ThumbnailPredictorTest, MissingInputIsASnackbarAndSendsNothingInEitherMode)
{
    useScriptedBackend();
    auto *page = show(new ThumbnailPredictorPage());
    findByObjectName<QLineEdit>(page, u"urlField"_s)->setText(u"https://example.test/a.jpg"_s);
    page->_analyzeThumbnail();
    EXPECT_EQ(snackText(), u"Please upload a thumbnail image to analyze."_s) << "the link does not count in upload mode";
    page->_setInputMode(ThumbnailPredictorPage::InputMode::url);
    findByObjectName<QLineEdit>(page, u"urlField"_s)->setText(u"   "_s);
    page->_analyzeThumbnail();
    EXPECT_EQ(snackText(), u"Please enter an image URL to analyze."_s);
    // A request sent by mistake needs time to reach the log before a count of zero means anything.
    pump();
    EXPECT_EQ(page->status(), ThumbnailPredictorPage::Status::idle);
    EXPECT_EQ(sentPredictions(), 0);
}

TEST_F(ThumbnailPredictorTest, UploadSendsTheFormAndFailuresAreWordedThenAPickReturnsToIdle)
{
    useScriptedBackend();
    // The first body has a detail that should be shown as it is. The second is not a JSON object,
    // so the page must fall back to its general wording with the status code.
    scripted->answerInTurn("POST", u"/thumbnail/predict-ctr"_s,
                           {ScriptedAnswer::json(503, R"({"detail":"Vision worker busy"})"),
                            ScriptedAnswer::json(500, "oops")});
    auto *page = show(new ThumbnailPredictorPage());
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is well below the 2048 limit, and its name supplies both the file name and the
    // image/png type found in the form below.
    page->_takePickedImage(pngOf(picture), u"Cover.PNG"_s);
    ASSERT_TRUE(page->image());
    findByObjectName<QLineEdit>(page, u"titleField"_s)->setText(u"  My title "_s);
    page->_analyzeThumbnail();
    EXPECT_EQ(page->status(), ThumbnailPredictorPage::Status::analyzing);
    EXPECT_TRUE(findByObjectName<GradientButton>(page, u"analyzeButton"_s)->isLoading());
    ASSERT_TRUE(waitUntil([&] { return page->status() != ThumbnailPredictorPage::Status::analyzing; }));
    EXPECT_EQ(page->errorText(), u"Vision worker busy"_s);
    const ReceivedRequest sent = scripted->requests().last();
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data"));
    // In a multipart form a blank line separates a part's headers from its value. Matching the
    // line break straight after the title proves that the spaces on both sides were trimmed.
    EXPECT_TRUE(sent.body.contains("name=\"title\"\r\n\r\nMy title\r\n"));
    EXPECT_TRUE(sent.body.contains("filename=\"Cover.PNG\""));
    EXPECT_TRUE(sent.body.contains("Content-Type: image/png"));

    findByObjectName<QPushButton>(page, u"tryAgainButton"_s)->click();
    // The page was already in failure from the first attempt, so status alone could match the old
    // outcome. The count of two ties the check to the retry.
    ASSERT_TRUE(waitUntil([&] { return page->status() == ThumbnailPredictorPage::Status::failure && sentPredictions() == 2; }));
    EXPECT_EQ(page->errorText(), u"Prediction failed (HTTP 500). Please try again."_s);
    // Dropping the picture also drops the error left by the failed prediction, since it no longer
    // describes the current input.
    page->_clearImage();
    EXPECT_EQ(page->status(), ThumbnailPredictorPage::Status::idle);
    EXPECT_FALSE(page->errorText());
}

TEST_F(ThumbnailPredictorTest, ASampleIsMeasuredByTheLocalBackendAndAFailureAfterwardsHidesTheResult)
{
    useLiveBackend();
    auto *page = show(new ThumbnailPredictorPage());
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A picture is picked first so that the sample has something to replace. Loading the sample
    // also switches the page to link mode.
    page->_takePickedImage(pngOf(picture), u"blue.png"_s);
    page->_loadSample(ThumbnailPredictorPage::samples().at(1));
    EXPECT_EQ(page->inputMode(), ThumbnailPredictorPage::InputMode::url);
    EXPECT_FALSE(page->image()) << "a sample drops the picked image";
    EXPECT_EQ(findByObjectName<QLineEdit>(page, u"titleField"_s)->text(), ThumbnailPredictorPage::samples().at(1).title);
    page->_analyzeThumbnail();
    ASSERT_TRUE(waitUntil([&] { return page->status() != ThumbnailPredictorPage::Status::analyzing; }));
    // Stops here unless a result exists, because the lines below read through it. The page's error
    // text is printed to show why the analysis failed.
    ASSERT_EQ(page->status(), ThumbnailPredictorPage::Status::success) << page->errorText().value_or(QString()).toStdString();
    EXPECT_TRUE(page->result()->predictedCtr.endsWith(u'%'));
    EXPECT_FALSE(page->result()->actionableCritique.isEmpty());
    EXPECT_EQ(findByObjectName<QLabel>(page, u"predictedCtr"_s)->text(), page->result()->predictedCtr);

    // This link makes the second prediction fail while the first result is still held, which shows
    // that old figures do not stay beside a new error.
    findByObjectName<QLineEdit>(page, u"urlField"_s)->setText(u"https://elsewhere.test/picture.jpg"_s);
    page->_analyzeThumbnail();
    ASSERT_TRUE(waitUntil([&] { return page->status() != ThumbnailPredictorPage::Status::analyzing; }));
    EXPECT_EQ(page->status(), ThumbnailPredictorPage::Status::failure);
    EXPECT_FALSE(page->result());
    // findChild also finds hidden widgets, so a null here means that the results view is gone and
    // not merely out of sight.
    EXPECT_EQ(page->findChild<QWidget *>(u"resultsView"_s), nullptr);
    EXPECT_NE(page->findChild<QWidget *>(u"analysisErrorCard"_s), nullptr);
}

TEST_F(ThumbnailPredictorTest, SwitchingModesKeepsBothInputs)
{
    useScriptedBackend();
    auto *page = show(new ThumbnailPredictorPage());
    // The link is typed in link mode and the picture is picked in upload mode. Checking both after
    // the last switch shows that neither mode clears the other's input.
    page->_setInputMode(ThumbnailPredictorPage::InputMode::url);
    findByObjectName<QLineEdit>(page, u"urlField"_s)->setText(u"https://example.test/x.jpg"_s);
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    page->_setInputMode(ThumbnailPredictorPage::InputMode::upload);
    page->_takePickedImage(pngOf(picture), u"g.png"_s);
    page->_setInputMode(ThumbnailPredictorPage::InputMode::url);
    EXPECT_TRUE(page->image());
    EXPECT_EQ(findByObjectName<QLineEdit>(page, u"urlField"_s)->text(), u"https://example.test/x.jpg"_s);
}

} // namespace
