#include "Utils/utf8_chunk_decoder.h"

#include <QStringDecoder>

namespace {

// The length of the sequence that a lead byte opens (1 for a byte that opens none).
int sequenceLength(uchar lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

QString Utf8ChunkDecoder::decode(QByteArrayView bytes)
{
    _pending.append(bytes);
    // Hold back a sequence that the next piece has yet to complete.
    qsizetype complete = _pending.size();
    for (qsizetype i = _pending.size() - 1; i >= 0 && i >= _pending.size() - 4; --i) {
        const auto byte = static_cast<uchar>(_pending.at(i));
        if ((byte & 0xC0) == 0x80)
            continue;
        if (i + sequenceLength(byte) > _pending.size())
            complete = i;
        break;
    }
    if (complete == 0)
        return {};
    // Stateless so that each call judges only its own bytes; a byte order mark is text here.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(_pending).first(complete));
    if (decoder.hasError())
        _error = true;
    _pending.remove(0, complete);
    return text;
}

void Utf8ChunkDecoder::finish()
{
    if (!_pending.isEmpty())
        _error = true;
    _pending.clear();
}
