#pragma once

#include <QDate>
#include <QList>
#include <QString>

// A date typed as digits in the order of a display format ("dd/MM/yyyy"): the digits fill the
// format's sections one after another, so 14031992 is 14/03/1992 and in "MM/dd/yyyy" 03141992
// is the same day. A separator ends a one-digit day or month early ("1/3/1992"); a first digit
// that cannot start a two-digit day (4-9) or month (2-9) ends its section at once. Digits that
// cannot make a day or month are refused.
class DateTyping {
public:
    // Days (d, dd), months (M, MM) and four-digit years (yyyy) in any order, with separators.
    explicit DateTyping(const QString &format = QStringLiteral("dd/MM/yyyy"));

    // Takes one typed character; false when it is refused (nothing changes then).
    bool type(QChar character);
    void backspace();
    void clear();

    bool isEmpty() const;
    bool isComplete() const;
    // The typed day when every section is complete and names a real date; otherwise invalid.
    QDate date() const;
    // What has been typed, with the separators ("14/03/19"), and the placeholder of the rest
    // ("YY"); together they are always as long as the whole pattern ("DD/MM/YYYY").
    QString typedText() const;
    QString remainingPattern() const;
    QString pattern() const;

private:
    enum class Part { day, month, year };
    struct Section {
        Part part;
        int width = 2;
        QString separatorAfter;   // the format's text up to the next section
        QString digits;
        bool closed = false;   // ended before its width by a separator or a high first digit
    };
    int current() const;   // the section taking digits, or the count when all are complete
    bool accepts(const Section &section, QChar digit) const;
    bool endsEarly(const Section &section) const;
    QList<Section> _sections;
    QString _leading;   // the format's text before the first section
};
