/*
 * Builds small PNG, WAV and MP4 samples in memory and checks that a file's kind is judged by its
 * bytes, whatever its name says. The table writes each sample into a temporary folder and asks the
 * path check, the in-memory check and the refusal text about it, and the three must agree. Two
 * last checks use what the loop left in that folder.
 */
#include "Utils/file_content.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using file_content::Kind;

namespace {

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A RIFF/WAVE header with a little silence, as any recorder writes one.
QByteArray wavBytes()
{
    // The length is given because the header holds zero bytes, where a plain C string would end.
    // The literal is split before "data" since d and a are hex digits and would be swallowed by
    // the escape in front of them.
    QByteArray bytes("RIFF\x24\x08\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00"
                     "\x02\x00\x10\x00" "data\x00\x08\x00\x00",
                     44);
    bytes.append(2048, '\0');
    return bytes;
}

// The start of an ISO media file: its "ftyp" box names an MP4 brand.
QByteArray mp4Bytes()
{
    // Split before "ftyp" for the same reason: f is a hex digit.
    QByteArray bytes("\x00\x00\x00\x20" "ftypisom\x00\x00\x02\x00" "isomiso2avc1mp41", 32);
    bytes.append(QByteArray("\x00\x00\x00\x08" "free", 8));
    bytes.append(1024, '\0');
    return bytes;
}

TEST(FileContent, TheBytesDecideNotTheName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char *name;
        QString fileName;
        QByteArray bytes;
        Kind kind;
        bool accepted;
    };
    const Case cases[] = {
        {"a picture", u"logo.png"_s, pngBytes(), Kind::image, true},
        {"a picture named as a photo", u"logo.jpg"_s, pngBytes(), Kind::image, true},
        {"text named as a picture", u"logo.png"_s, "just some notes\n", Kind::image, false},
        {"a recording", u"voice.wav"_s, wavBytes(), Kind::audio, true},
        {"a recording where sound or video will do", u"voice.wav"_s, wavBytes(), Kind::audioOrVideo, true},
        {"a recording is no video", u"clip.mp4"_s, wavBytes(), Kind::video, false},
        {"a video", u"clip.mp4"_s, mp4Bytes(), Kind::video, true},
        {"a video as a speaking sample", u"voice.mp4"_s, mp4Bytes(), Kind::audioOrVideo, true},
        {"a picture named as a video", u"clip.mp4"_s, pngBytes(), Kind::video, false},
        {"an empty file", u"clip.mp4"_s, QByteArray(), Kind::video, false},
    };
    for (const Case &c : cases) {
        const QString path = folder.filePath(c.fileName);
        QFile file(path);
        // Rows reuse names such as clip.mp4, so truncating keeps a longer earlier sample from
        // showing behind a shorter one.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.name;
        file.write(c.bytes);
        // Closing flushes the buffered bytes. The path checks below get only the name and could
        // otherwise find a short file.
        file.close();
        EXPECT_EQ(file_content::fileHolds(path, c.kind), c.accepted) << c.name;
        EXPECT_EQ(file_content::holds(c.bytes, c.kind), c.accepted) << c.name;
        EXPECT_EQ(file_content::refusal(path, c.kind).has_value(), !c.accepted) << c.name;
    }
    // The last row left clip.mp4 empty, so a refusal is due. The message quotes the bare file
    // name, not the temporary path.
    EXPECT_EQ(file_content::refusal(folder.filePath(u"clip.mp4"_s), Kind::video),
              u"“clip.mp4” is not a video. Please choose another file."_s);
    // No row writes missing.png: a file that cannot be read is refused too.
    EXPECT_TRUE(file_content::refusal(folder.filePath(u"missing.png"_s), Kind::image));
}

} // namespace
