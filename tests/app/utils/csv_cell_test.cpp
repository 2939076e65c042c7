/*
 * Checks that a cell written as CSV is not taken for a formula, is quoted where it has to be and
 * comes back unchanged. Each text is written in both quoting modes, then passed through unquoted,
 * which plays the reader, and through restored, which removes the added mark.
 */
#include "Utils/csv_cell.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The field a CSV reader gives for a cell: the text between the quotes, doubled quotes single.
QString unquoted(const QString &cell)
{
    if (!cell.startsWith(u'"'))
        return cell;
    // The outer quotes are cut off before the doubled ones are joined, so only the text's own
    // quotes are touched.
    return cell.mid(1, cell.size() - 2).replace(u"\"\""_s, u"\""_s);
}

TEST(CsvCell, DisarmsFormulasQuotesWhatNeedsItAndRestoresEveryText)
{
    // A formula sign behind existing marks gets one more, so restoring can take off exactly one:
    // '=x becomes ''=x. 'quoted word' has no such sign after its mark and gets none.
    const struct {
        QString text;
        QString asNeeded;
        QString always;
    } cases[] = {
        {u"plain"_s, u"plain"_s, u"\"plain\""_s},
        {{}, {}, u"\"\""_s},
        {u"=SUM(A1:A9)"_s, u"'=SUM(A1:A9)"_s, u"\"'=SUM(A1:A9)\""_s},
        {u"+1 more"_s, u"'+1 more"_s, u"\"'+1 more\""_s},
        {u"-5 degrees"_s, u"'-5 degrees"_s, u"\"'-5 degrees\""_s},
        {u"@here"_s, u"'@here"_s, u"\"'@here\""_s},
        {u"\tindented"_s, u"'\tindented"_s, u"\"'\tindented\""_s},
        {u"\rreturn"_s, u"\"'\rreturn\""_s, u"\"'\rreturn\""_s},
        // Marks that were the text's own are kept apart from the one the writer adds.
        {u"'=already marked"_s, u"''=already marked"_s, u"\"''=already marked\""_s},
        {u"''+twice"_s, u"'''+twice"_s, u"\"'''+twice\""_s},
        {u"'quoted word'"_s, u"'quoted word'"_s, u"\"'quoted word'\""_s},
        {u"a, b"_s, u"\"a, b\""_s, u"\"a, b\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"two\nlines"_s, u"\"two\nlines\""_s, u"\"two\nlines\""_s},
        {u" padded "_s, u"\" padded \""_s, u"\" padded \""_s},
        {u"a=b"_s, u"a=b"_s, u"\"a=b\""_s},
    };
    for (const auto &c : cases) {
        const auto what = c.text.toStdString();
        EXPECT_EQ(csv_cell::write(c.text), c.asNeeded) << what;
        EXPECT_EQ(csv_cell::write(c.text, csv_cell::Quoting::Always), c.always) << what;
        EXPECT_EQ(csv_cell::restored(unquoted(c.asNeeded)), c.text) << what;
        EXPECT_EQ(csv_cell::restored(unquoted(c.always)), c.text) << what;
    }
}

} // namespace
