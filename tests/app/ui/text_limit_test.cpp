/*
 * Checks that text past a limit is trimmed from what was just inserted, not from the end of the
 * whole text. The first test runs the cut as a plain function; the others attach limits to real
 * editors and type into them, since the caret after a cut matters as much as the text. The last
 * one goes through a field whose limit changes while it holds text.
 */
#include "ui_test_fixture.h"

#include "UI/Inputs/text_limit.h"
#include "UI/Inputs/v_field.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class TextLimitTest : public ui_testing::UiTest {};

TEST(TextLimitCut, KeepsWhatFitsWhereItWasInserted)
{
    struct Case {
        const char *name;
        QString before, after;
        // The caret is where it stands after the edit, so the inserted characters end there.
        int caret, limit;
        std::optional<QString> text;  // none: no cut
        int heldCaret = 0;
    };
    // In the partly fitting paste, aXYZbc is one over 5, so the Z just before the caret goes,
    // leaving aXYbc and caret 3. With repeated letters only the caret tells which one was new.
    const Case cases[] = {
        {"within the limit", u"abc"_s, u"abcd"_s, 4, 5, {}},
        {"at the limit", u"abcd"_s, u"abcde"_s, 5, 5, {}},
        {"one key past the end", u"abcde"_s, u"abcdeX"_s, 6, 5, u"abcde"_s, 5},
        {"one key past, in the middle", u"abcde"_s, u"abXcde"_s, 3, 5, u"abcde"_s, 2},
        {"a paste that partly fits", u"abc"_s, u"aXYZbc"_s, 4, 5, u"aXYbc"_s, 3},
        {"a paste over a selection", u"abcd"_s, u"aXYZd"_s, 4, 4, u"aXYd"_s, 3},
        {"repeated letters", u"aaaa"_s, u"aaaaa"_s, 1, 4, u"aaaa"_s, 0},
        {"a deletion is never held", u"abcdefgh"_s, u"abcdefg"_s, 7, 5, {}},
        {"longer before: typing adds nothing", u"abcdefg"_s, u"abcXdefg"_s, 4, 5, u"abcdefg"_s, 3},
        {"set as a whole", u""_s, u"abcdefg"_s, 0, 5, u"abcde"_s, 5},
    };
    for (const auto &c : cases) {
        const auto held = TextLimit::cut(c.before, c.after, c.caret, c.limit);
        ASSERT_EQ(held.has_value(), c.text.has_value()) << c.name;
        if (!held)
            continue;
        EXPECT_EQ(held->text, *c.text) << c.name;
        EXPECT_EQ(held->caret, c.heldCaret) << c.name;
    }
}

// Typing past the limit, at the end and in the middle, in both kinds of editor: the keys that
// fit land where the caret is and the caret stays there.
TEST_F(TextLimitTest, TypingPastTheLimitLeavesTheCaretWhereTheUserTypes)
{
    QPlainTextEdit plain;
    QLineEdit line;
    new TextLimit(&plain, 10);
    new TextLimit(&line, 10);
    QSignalSpy lineTexts(&line, &QLineEdit::textChanged);

    typeText(&plain, u"aaaaaaaa"_s);
    typeText(&line, u"aaaaaaaa"_s);
    // textCursor() returns a copy, so the move takes effect only when the cursor is set back.
    QTextCursor caret = plain.textCursor();
    caret.setPosition(2);
    plain.setTextCursor(caret);
    line.setCursorPosition(2);
    // Eight letters leave room for two: X and Y move the caret from 2 to 4, then Z and W are
    // refused.
    typeText(&plain, u"XYZW"_s);
    typeText(&line, u"XYZW"_s);
    EXPECT_EQ(plain.toPlainText(), u"aaXYaaaaaa"_s);
    EXPECT_EQ(line.text(), u"aaXYaaaaaa"_s);
    EXPECT_EQ(plain.textCursor().position(), 4);
    EXPECT_EQ(line.cursorPosition(), 4);
    ASSERT_FALSE(lineTexts.isEmpty());
    EXPECT_EQ(lineTexts.last().at(0).toString(), u"aaXYaaaaaa"_s);

    // Removes the Y and frees one place, so B fits and C does not.
    pressKey(&plain, Qt::Key_Backspace);
    pressKey(&line, Qt::Key_Backspace);
    typeText(&plain, u"BC"_s);
    typeText(&line, u"BC"_s);
    EXPECT_EQ(plain.toPlainText(), u"aaXBaaaaaa"_s);
    EXPECT_EQ(line.text(), u"aaXBaaaaaa"_s);
}

TEST_F(TextLimitTest, ALineEditKeepsALongerTextThatTheProgramSets)
{
    QLineEdit line;
    new TextLimit(&line, 5);
    // Seven letters stay despite the limit of 5; typing adds nothing, yet a deletion works
    // although six are still too many.
    line.setText(u"abcdefg"_s);
    line.setCursorPosition(7);
    typeText(&line, u"X"_s);
    EXPECT_EQ(line.text(), u"abcdefg"_s);
    pressKey(&line, Qt::Key_Backspace);
    EXPECT_EQ(line.text(), u"abcdef"_s);
}

TEST_F(TextLimitTest, AFieldWhoseLimitChangesCutsAtTheNewLimit)
{
    VField bio(VFieldOptions{}.withLabel(u"Bio"_s).withMaxLines(4));
    VField *field = &bio;
    field->setText(u"a"_s.repeated(20));
    // Lowering the limit cuts the text already there, from 20 to 12.
    field->setMaxLength(12);
    EXPECT_EQ(field->text(), u"a"_s.repeated(12));
    QTextCursor end = field->textEdit()->textCursor();
    end.movePosition(QTextCursor::End);
    field->textEdit()->setTextCursor(end);
    typeText(field->textEdit(), u"BCDEF"_s);
    EXPECT_EQ(field->text(), u"a"_s.repeated(12));
    field->setMaxLength(14);
    typeText(field->textEdit(), u"BCDEF"_s);
    EXPECT_EQ(field->text(), u"a"_s.repeated(12) + u"BC"_s);
}

} // namespace
