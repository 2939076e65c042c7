// Unpacks a WOFF 1.0 font into the plain TrueType/OpenType file it wraps. The build bundles the
// unpacked file, so starting the studio does not inflate the font's tables every time.
//
//   woff_to_sfnt IN.woff OUT.ttf

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

namespace {

// One entry of the WOFF table directory. The fields stand in file order, and main fills them by
// position, so reordering them would mix up the values.
struct Table {
    quint32 tag = 0;
    quint32 offset = 0;
    quint32 compressedLength = 0;
    quint32 length = 0;
    quint32 checksum = 0;
};

constexpr qsizetype headerSize = 44;
constexpr qsizetype entrySize = 20;

// WOFF and sfnt numbers are big-endian. The caller must have checked that four bytes exist at this
// position.
quint32 u32(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

quint16 u16(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<quint16>(data.constData() + at);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

// Returns the exit code so that main can report and leave in one statement; a wrong argument count
// gives 2 instead.
int fail(const char *what, const char *path)
{
    std::fprintf(stderr, "woff_to_sfnt: %s: %s\n", path, what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.woff OUT.ttf\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot read", argv[1]);
    const QByteArray woff = in.readAll();
    // The size test comes first, so the header reads here and below stay inside the data.
    if (woff.size() < headerSize || u32(woff, 0) != 0x774F4646u)   // "wOFF"
        return fail("not a WOFF 1.0 font", argv[1]);

    const quint32 flavor = u32(woff, 4);
    const quint16 count = u16(woff, 12);
    // Ten tables need 44 + 10 * 20 = 244 bytes before the loop may read any entry.
    if (count == 0 || woff.size() < headerSize + qsizetype(count) * entrySize)
        return fail("truncated table directory", argv[1]);

    QList<Table> tables;
    for (quint16 i = 0; i < count; ++i) {
        const qsizetype at = headerSize + qsizetype(i) * entrySize;
        Table table{u32(woff, at), u32(woff, at + 4), u32(woff, at + 8), u32(woff, at + 12), u32(woff, at + 16)};
        // Both values are widened before the addition, because their sum could wrap around in 32
        // bits.
        if (qsizetype(table.offset) + qsizetype(table.compressedLength) > woff.size()
            || table.compressedLength > table.length)
            return fail("table outside the file", argv[1]);
        tables << table;
    }
    // The sfnt directory is searched by tag.
    std::sort(tables.begin(), tables.end(), [](const Table &a, const Table &b) { return a.tag < b.tag; });

    // Finds the largest power of two not above the count, for the directory's binary search
    // fields. Ten tables give power 8 and selector 3, so the fields written are 128, 3 and 160 -
    // 128 = 32.
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    put32(out, flavor);
    put16(out, count);
    put16(out, quint16(power * 16));
    put16(out, selector);
    put16(out, quint16(count * 16 - power * 16));

    // Table data starts after the 12-byte header and 16 bytes per table: 172 for ten tables.
    qsizetype dataOffset = 12 + qsizetype(count) * 16;
    QByteArray body;
    for (const Table &table : tables) {
        QByteArray bytes = woff.mid(table.offset, table.compressedLength);
        // Equal lengths mean the table is stored uncompressed and is copied as it is.
        if (table.compressedLength < table.length) {
            // qUncompress wants the expected size in front of the zlib stream.
            QByteArray framed;
            put32(framed, table.length);
            framed += bytes;
            bytes = qUncompress(framed);
            // qUncompress returns an empty array on bad data, so this also catches a broken
            // stream.
            if (bytes.size() != qsizetype(table.length))
                return fail("a table does not inflate to its stated size", argv[1]);
        }
        put32(out, table.tag);
        put32(out, table.checksum);
        // Must be taken before the table is appended, while the body's size is still where this
        // table starts.
        put32(out, quint32(dataOffset + body.size()));
        put32(out, table.length);
        body += bytes;
        // Pads to a multiple of four so the next table starts aligned: 10 bytes get 2 more, 12 get
        // none. The directory keeps the unpadded length.
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    out += body;

    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier output in
    // place.
    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail("cannot write", argv[2]);
    return 0;
}
