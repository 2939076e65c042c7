/*
 * Checks how the gallery saver names and stores files in the user's Pictures folder. Images are
 * handed over as bytes and videos as the path of a file; runTask runs each save to its end and
 * gives the path of the saved file or throws what the save threw.
 */
#include "host/plugins/gallery_saver_plugin.h"

#include "support/task_runner.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::runTask;

namespace {

class GallerySaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QDir(folder).removeRecursively();
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // Encodes a real image, so that its type can be told from the bytes when the name has no
    // extension.
    static QByteArray png()
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }

    GallerySaverPlugin saver{nullptr};
    QString folder;
};

} // namespace

TEST_F(GallerySaving, ImagesLandInThePicturesFolderWithTheirTypeAndNeverOverwrite)
{
    const auto first = runTask(saver.saveImage(png(), u"VantrelAI_1"_s));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(folder).absolutePath());
    EXPECT_EQ(QFileInfo(first).fileName(), u"VantrelAI_1.png"_s);
    QFile saved(first);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared with a fresh encoding of the same picture, so the saver must write the bytes as
    // they came.
    EXPECT_EQ(saved.readAll(), png());
    const auto second = runTask(saver.saveImage(png(), u"VantrelAI_1"_s));
    // The number goes before the extension, and the first file keeps its name.
    EXPECT_EQ(QFileInfo(second).fileName(), u"VantrelAI_1 (2).png"_s);
    // A name cannot climb out of the folder.
    const auto escaped = runTask(saver.saveImage(png(), u"../../evil.png"_s));
    EXPECT_EQ(QFileInfo(escaped).absolutePath(), QDir(folder).absolutePath());
}

TEST_F(GallerySaving, RefusesWhatIsNotAnImageOrNotThere)
{
    EXPECT_THROW(runTask(saver.saveImage("plain text", u"note"_s)), std::exception);
    // An image's extension does not help when there are no bytes.
    EXPECT_THROW(runTask(saver.saveImage({}, u"empty.png"_s)), std::exception);
    EXPECT_THROW(runTask(saver.saveVideo(u"/nonexistent/clip.mp4"_s, u"clip.mp4"_s)), std::exception);
}

TEST_F(GallerySaving, VideosAreCopiedIn)
{
    QTemporaryDir dir;
    const auto source = QDir(dir.path()).filePath(u"render.mp4"_s);
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("video bytes");
    // Closed first, so that the bytes are on disk before the saver reads the file by its path.
    file.close();
    const auto saved = runTask(saver.saveVideo(source, u"captioned"_s));
    // The name was given without an extension; the saved file ends in .mp4 like its source.
    EXPECT_EQ(QFileInfo(saved).fileName(), u"captioned.mp4"_s);
    // The source must stay: the video is copied, not moved.
    EXPECT_TRUE(QFile::exists(source));
}
