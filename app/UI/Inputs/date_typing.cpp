/*
 * Turns typed characters into a date by filling a list of sections cut from a display format. No
 * cursor is stored: current() finds the section being typed from the digits and closed flags
 * alone, so type(), backspace() and clear() only have to keep those two right. The texts, the
 * completeness test and the date are all derived from the sections on request.
 */
#include "UI/Inputs/date_typing.h"

#include <algorithm>

using namespace Qt::StringLiterals;

DateTyping::DateTyping(const QString &format)
{
    // Each pass takes one run of equal characters, so "dd" makes one section. Text between
    // sections is kept with the section before it.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'y') {
            const Part part = c == u'd' ? Part::day : c == u'M' ? Part::month : Part::year;
            // The width does not follow the letter count: "d" and "dd" both take two digits, and a
            // year takes four.
            _sections.append({part, part == Part::year ? 4 : 2, {}, {}});
        } else if (_sections.isEmpty()) {
            _leading += format.mid(i, run);
        } else {
            _sections.last().separatorAfter += format.mid(i, run);
        }
        i += run;
    }
}

int DateTyping::current() const
{
    for (int i = 0; i < _sections.size(); ++i) {
        const Section &s = _sections[i];
        if (!s.closed && s.digits.size() < s.width)
            return i;
    }
    return int(_sections.size());
}

bool DateTyping::accepts(const Section &section, QChar digit) const
{
    const int d = digit.digitValue();
    // Any first digit is taken, because one too high to lead a pair ends its section in
    // endsEarly().
    if (section.part == Part::year || section.digits.isEmpty())
        return true;
    const int first = section.digits[0].digitValue();
    // After a zero only 1-9 can follow, so 00 is never a day or month.
    if (first == 0)
        return d >= 1;
    // 31 passes and 32 does not. Whether the month has that day is left to date().
    if (section.part == Part::day)
        return first < 3 || (first == 3 && d <= 1);
    return first == 1 && d <= 2;
}

bool DateTyping::endsEarly(const Section &section) const
{
    if (section.part == Part::year || section.digits.size() != 1)
        return false;
    const int first = section.digits[0].digitValue();
    return section.part == Part::day ? first > 3 : first > 1;
}

bool DateTyping::type(QChar character)
{
    const int index = current();
    if (character.isDigit()) {
        if (index >= _sections.size() || !accepts(_sections[index], character))
            return false;
        Section &s = _sections[index];
        s.digits += character;
        s.closed = endsEarly(s);
        return true;
    }
    if (character.isLetterOrNumber() || !character.isPrint())
        return false;
    if (index >= _sections.size())
        return false;
    Section &s = _sections[index];
    // A separator right after a section filled itself is the one the user would have typed.
    if (s.digits.isEmpty())
        return index > 0;
    // A year needs its four digits, and a lone zero is no day or month, so neither can be closed
    // by a separator.
    if (s.part == Part::year || s.digits[0] == u'0')
        return false;
    s.closed = true;
    return true;
}

void DateTyping::backspace()
{
    for (auto it = _sections.rbegin(); it != _sections.rend(); ++it) {
        if (it->digits.isEmpty())
            continue;
        // A section closed by a separator first takes the separator back.
        if (it->closed && !endsEarly(*it) && it->digits.size() < it->width) {
            it->closed = false;
        } else {
            // A section that closed itself, such as a day of 4, loses its digit at once, since no
            // separator was typed for it.
            it->digits.chop(1);
            it->closed = false;
        }
        return;
    }
}

void DateTyping::clear()
{
    for (Section &s : _sections) {
        s.digits.clear();
        s.closed = false;
    }
}

bool DateTyping::isEmpty() const
{
    return std::all_of(_sections.begin(), _sections.end(), [](const Section &s) { return s.digits.isEmpty(); });
}

bool DateTyping::isComplete() const
{
    return !_sections.isEmpty() && current() == _sections.size();
}

QDate DateTyping::date() const
{
    if (!isComplete())
        return {};
    int day = 0, month = 0, year = 0;
    // The sections may come in any order, so each value goes to the variable its part names.
    for (const Section &s : _sections) {
        const int value = s.digits.toInt();
        (s.part == Part::day ? day : s.part == Part::month ? month : year) = value;
    }
    // QDate is invalid for a day the month lacks, such as 31/02.
    return QDate(year, month, day);
}

QString DateTyping::typedText() const
{
    if (isEmpty())
        return {};
    QString text = _leading;
    const int index = current();
    for (int i = 0; i < _sections.size() && i <= index; ++i) {
        const Section &s = _sections[i];
        if (i == index) {
            text += s.digits;
            break;
        }
        // Finished sections are padded to full width, so a day typed as "4" reads "04/".
        text += s.digits.rightJustified(s.width, u'0');
        if (i + 1 < _sections.size())
            text += s.separatorAfter;
    }
    return text;
}

QString DateTyping::pattern() const
{
    QString text = _leading;
    for (const Section &s : _sections) {
        const QChar letter = s.part == Part::day ? u'D' : s.part == Part::month ? u'M' : u'Y';
        text += QString(s.width, letter) + s.separatorAfter;
    }
    return text;
}

QString DateTyping::remainingPattern() const
{
    // Cutting by length works because typedText() pads finished sections: after "04/" the rest is
    // "MM/YYYY".
    return pattern().mid(typedText().size());
}
