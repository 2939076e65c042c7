#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Decodes UTF-8 that arrives in pieces: a character split across two pieces comes out whole
// with the second. Malformed bytes, or a character still incomplete at the end, are an error.
class Utf8ChunkDecoder final {
public:
    // The text of the complete characters so far; sets hasError() on malformed bytes.
    QString decode(QByteArrayView bytes);
    // Ends the input; an incomplete character left over is an error.
    void finish();

    bool hasError() const { return _error; }

private:
    QByteArray _pending;
    bool _error = false;
};
