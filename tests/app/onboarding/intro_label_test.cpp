/*
 * Compares the heights IntroLabel gives for a width with those of a plain QLabel holding the same
 * text, font and wrapping. One test asks for a series of widths, some of them repeated; the other
 * changes one property between two rounds of the same widths. The plain label is the reference, so
 * no pixel height is written down and the installed fonts do not matter.
 */
#include "Onboarding/intro_label.h"

#include <QFont>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString kText = u"Set your niche, tone of voice, and audience one time in a Workspace. Every post the AI "
                      "writes stays on-brand automatically."_s;

// The same text in a plain label and in the remembering one, so each answer can be checked
// against what a plain label says.
struct Pair {
    Pair()
        : plain(kText)
        , remembering(kText)
    {
        // The cast gives both list elements the type QLabel pointer; from two different pointer
        // types the list's type could not be deduced.
        for (QLabel *label : {&plain, static_cast<QLabel *>(&remembering)}) {
            label->setWordWrap(true);
            QFont font = label->font();
            font.setPixelSize(17);
            label->setFont(font);
        }
    }
    void expectSameAt(int width, const char *when)
    {
        EXPECT_EQ(remembering.heightForWidth(width), plain.heightForWidth(width)) << when << " at " << width;
    }
    QLabel plain;
    IntroLabel remembering;
};

} // namespace

TEST(IntroLabel, AnswersAsAPlainLabelForNewRepeatedAndForgottenWidths)
{
    Pair pair;
    // More widths than it keeps, then the first ones again once they have been dropped.
    const QList<int> widths{420, 180, 420, 600, 90, 1200, 180, 420, 420, 30};
    for (const int width : widths)
        pair.expectSameAt(width, "asked in turn");
    // At 90 the text wraps into more lines than at 1200, so one height for every width would not
    // pass.
    EXPECT_GT(pair.remembering.heightForWidth(90), pair.remembering.heightForWidth(1200));
}

TEST(IntroLabel, KeptHeightsFollowEveryChangeTheLayoutDependsOn)
{
    const struct {
        const char *name;
        std::function<void(QLabel &)> change;
    } changes[] = {
        {"a larger font", [](QLabel &l) { QFont f = l.font(); f.setPixelSize(38); f.setWeight(QFont::ExtraBold); l.setFont(f); }},
        {"a longer text", [](QLabel &l) { l.setText(kText + u" And a little more besides, to wrap again."_s); }},
        {"a shorter text", [](QLabel &l) { l.setText(u"Plan, track, grow"_s); }},
        {"contents margins", [](QLabel &l) { l.setContentsMargins(30, 10, 30, 10); }},
        {"no word wrap", [](QLabel &l) { l.setWordWrap(false); }},
        {"an indent", [](QLabel &l) { l.setIndent(60); }},
        {"a margin", [](QLabel &l) { l.setMargin(25); }},
        {"a style sheet", [](QLabel &l) { l.setStyleSheet(u"QLabel { font-size: 30px; padding: 12px; }"_s); }},
    };
    for (const auto &[name, change] : changes) {
        Pair pair;
        // Asking first gives the label heights to keep for 240 and 500, so one that outlived the
        // change would differ from the plain label's below.
        for (const int width : {240, 500})
            pair.expectSameAt(width, "before");
        change(pair.plain);
        change(pair.remembering);
        for (const int width : {240, 500})
            pair.expectSameAt(width, name);
    }
}
