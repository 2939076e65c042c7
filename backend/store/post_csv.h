#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace backend::post_csv {

// The columns of an export, in order; an import needs "platform" and "text" and may leave
// out or reorder the others.
const QStringList &columns();

// RFC 4180 text: a header row, CRLF line ends, cells as csv_cell writes them (quoted when they
// hold a comma, a quote, a line break or leading/trailing blanks; formula starts disarmed).
QByteArray write(const QJsonArray &posts);

// Records of a CSV text (quoted fields may hold commas, doubled quotes and line breaks), at
// most `maxRecords` and one more to show there are more (0: all). Raises std::runtime_error
// for a quote left open or text after a closing quote.
QList<QStringList> parse(const QByteArray &text, qsizetype maxRecords = 0);

struct Import {
    QJsonArray posts{};       // post fields, one object per accepted row
    QStringList errors{};     // "Row N: ..." (the header is row 1)
    bool tooManyRows = false;  // more than the rows asked for; nothing else was read
};
// Reads the rows as posts, taking back what write() wrote, at most `maxRows` of them (0: any
// number); any error rejects the whole file.
Import read(const QByteArray &text, qsizetype maxRows = 0);

} // namespace backend::post_csv
