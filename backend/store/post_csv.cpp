/*
 * Turns posts held as JSON into CSV text and turns CSV text back into posts. Both directions share
 * one column list: the writer takes its order from it, while the reader finds columns by header
 * name, so an imported file may order them differently. Reading has two stages: parse splits the
 * bytes into records and throws on broken quoting, then read checks the header and each row,
 * collecting messages instead of throwing.
 */
#include "store/post_csv.h"

#include "Utils/csv_cell.h"
#include "store/post_store.h"

#include <QDateTime>
#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::post_csv {

namespace {

// Null, missing, array and object values all become an empty string, so a post lacking a column
// still gets a cell and the row keeps its width.
QString fieldText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

bool isTime(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs).isValid()
           || QDateTime::fromString(text, Qt::ISODate).isValid();
}

} // namespace

const QStringList &columns()
{
    static const QStringList list = {u"platform"_s,     u"status"_s,       u"text"_s,
                                     u"title"_s,        u"scheduled_at"_s, u"published_at"_s,
                                     u"image_url"_s,    u"video_url"_s};
    return list;
}

QByteArray write(const QJsonArray &posts)
{
    // The header goes out even when there are no posts, so the result can still pass the reader's
    // header check.
    QString out = columns().join(u',') + u"\r\n"_s;
    for (const auto &item : posts) {
        const auto post = item.toObject();
        QStringList fields;
        for (const auto &column : columns())
            fields.append(csv_cell::write(fieldText(post.value(column))));
        out += fields.join(u',') + u"\r\n"_s;
    }
    return out.toUtf8();
}

// A character-by-character state machine, since commas and line breaks inside quotes belong to the
// field. A maxRecords of 0 means no limit.
QList<QStringList> parse(const QByteArray &bytes, qsizetype maxRecords)
{
    QString text = QString::fromUtf8(bytes);
    // A leading byte order mark would otherwise stick to the first header name and stop it
    // matching.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    bool afterQuote = false;  // a quoted field has closed; only a separator may follow
    bool any = false;         // the current record has begun
    const auto endField = [&] {
        record.append(field);
        field.clear();
        afterQuote = false;
    };
    const auto endRecord = [&] {
        endField();
        records.append(record);
        record.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stops one record past the limit, so the caller can tell "too many" from "exactly full"
        // without scanning the rest.
        if (maxRecords > 0 && records.size() > maxRecords)
            return records;
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote stands for one: "a ""b""" yields a "b", and the last quote,
                // having no partner, closes the field.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == u',') {
            any = true;
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            // Blank lines are skipped, but a line holding only "" sets any and so counts as a
            // record with one empty field.
            if (any || !field.isEmpty() || !record.isEmpty())
                endRecord();
        } else if (c == u'"' && field.isEmpty() && !afterQuote) {
            inQuotes = true;
            any = true;
        } else {
            if (afterQuote)
                throw std::runtime_error("text after a closing quote");
            field.append(c);
            any = true;
        }
    }
    if (inQuotes)
        throw std::runtime_error("a quoted field is not closed");
    // Keeps a last record that has no line break after it.
    if (any || !field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

Import read(const QByteArray &text, qsizetype maxRows)
{
    Import result;
    QList<QStringList> records;
    try {
        // The extra one is the header. With maxRows 2 the limit is 3, and a fourth record sets
        // tooManyRows below.
        records = parse(text, maxRows > 0 ? maxRows + 1 : 0);
    } catch (const std::exception &e) {
        result.errors.append(u"Row 1: the file is not valid CSV (%1)."_s.arg(QString::fromUtf8(e.what())));
        return result;
    }
    if (maxRows > 0 && records.size() > maxRows + 1) {
        result.tooManyRows = true;
        return result;
    }
    if (records.isEmpty()) {
        result.errors.append(u"Row 1: the file is empty; a header row is required."_s);
        return result;
    }
    QStringList header;
    for (const auto &name : records.first())
        header.append(name.trimmed().toLower());
    for (const auto &needed : {u"platform"_s, u"text"_s}) {
        if (!header.contains(needed))
            result.errors.append(u"Row 1: the header has no \"%1\" column."_s.arg(needed));
    }
    if (!result.errors.isEmpty())
        return result;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const auto &record = records.at(r);
        const auto row = u"Row %1: "_s.arg(r + 1);
        // Cells are matched to names by position, so a row of another width can't be mapped.
        if (record.size() != header.size()) {
            result.errors.append(row + u"expected %1 fields, found %2."_s.arg(header.size()).arg(record.size()));
            continue;
        }
        QJsonObject post;
        for (qsizetype c = 0; c < header.size(); ++c) {
            // A cell the export kept from running as a formula comes back as the text it was.
            if (columns().contains(header.at(c)) && !record.at(c).isEmpty())
                post.insert(header.at(c), csv_cell::restored(record.at(c)));
        }
        QStringList problems;
        if (post.value(u"platform"_s).toString().trimmed().isEmpty())
            problems.append(u"platform is empty"_s);
        if (post.value(u"text"_s).toString().trimmed().isEmpty())
            problems.append(u"text is empty"_s);
        // Empty cells were not inserted above, so a blank or absent status becomes draft.
        const auto status = post.value(u"status"_s).toString(u"draft"_s);
        if (!PostStore::statuses().contains(status))
            problems.append(u"unknown status \"%1\""_s.arg(status));
        post.insert(u"status"_s, status);
        for (const auto &key : {u"scheduled_at"_s, u"published_at"_s}) {
            if (post.contains(key) && !isTime(post.value(key).toString()))
                problems.append(u"%1 is not an ISO-8601 time"_s.arg(key));
        }
        if (!problems.isEmpty()) {
            // A bad row is reported and dropped while the good ones are kept, so a result can hold
            // both errors and posts.
            result.errors.append(row + problems.join(u"; "_s) + u'.');
            continue;
        }
        result.posts.append(post);
    }
    return result;
}

} // namespace backend::post_csv
