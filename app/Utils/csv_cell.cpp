/*
 * Turns a text into one CSV cell and back. write() first marks formula-like texts, then quotes;
 * restored() expects the quoting already undone and takes off one mark at most.
 */
#include "Utils/csv_cell.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace csv_cell {

namespace {

bool startsFormula(QStringView text)
{
    return !text.isEmpty() && QStringView(u"=+-@\t\r").contains(text.front());
}

// Whether the text starts with one or more ' marks and then a formula start.
bool startsMarkedFormula(QStringView text)
{
    // With '=1 one mark precedes the =, so write() adds another and restored() removes just that
    // one. A text of marks alone leaves nothing to test and stays unmarked.
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == u'\'')
        ++marks;
    return marks > 0 && startsFormula(text.sliced(marks));
}

} // namespace

QString write(const QString &text, Quoting quoting)
{
    QString cell = text;
    if (startsFormula(cell) || startsMarkedFormula(cell))
        cell.prepend(u'\'');
    const bool quote = quoting == Quoting::Always || cell.contains(u',') || cell.contains(u'"')
                       || cell.contains(u'\n') || cell.contains(u'\r')
                       || (!cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace()));
    if (!quote)
        return cell;
    return u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
}

QString restored(const QString &field)
{
    return startsMarkedFormula(field) ? field.mid(1) : field;
}

} // namespace csv_cell
