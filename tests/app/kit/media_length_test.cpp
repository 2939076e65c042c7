/*
 * Builds small wave files in memory and checks the length wavMs reads from them: the sound bytes
 * present, divided by the bytes per second. Input without usable wave data gives no value.
 */
#include "Components/media_length.h"

#include <QByteArray>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// RIFF numbers are little-endian whatever the host's byte order.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A RIFF/WAVE file of `rate` samples a second, 16-bit mono, holding `dataBytes` of sound (of which
// only `written` are present), with an optional chunk before "fmt ".
QByteArray wave(quint32 rate, quint32 dataBytes, qsizetype written, bool listFirst = false)
{
    QByteArray fmt = QByteArray("fmt ") + le32(16);
    // A 16-bit mono sample takes two bytes, hence rate * 2 bytes a second. The literals contain
    // zeros, so their lengths are given.
    fmt += QByteArray("\x01\x00\x01\x00", 4) + le32(rate) + le32(rate * 2) + QByteArray("\x02\x00\x10\x00", 4);
    QByteArray body = QByteArray("WAVE");
    if (listFirst)
        body += QByteArray("LIST") + le32(3) + QByteArray("abc\0", 4);   // an odd size is padded
    body += fmt + QByteArray("data") + le32(dataBytes) + QByteArray(written, '\0');
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

TEST(MediaLength, AWaveHeaderGivesTheLength)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<qint64> ms;
    };
    // 80000 bytes at 8000 * 2 a second make 5000 ms; with only 8000 present, 500 ms.
    const Case cases[] = {
        {"five seconds", wave(8000, 80000, 80000), 5000},
        {"twenty-five seconds at 16 kHz", wave(16000, 800000, 800000), 25000},
        {"a chunk before the format", wave(8000, 16000, 16000, true), 1000},
        {"cut off: what is there counts", wave(8000, 80000, 8000), 500},
        {"no sound at all", wave(8000, 0, 0), 0},
        {"not a wave", QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10), std::nullopt},
        {"a header alone", QByteArray("RIFF\x04\x00\x00\x00WAVE", 12), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(media_length::wavMs(c.bytes), c.ms) << c.name;
}

} // namespace
