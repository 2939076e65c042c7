/*
 * Pins the rules behind the skills screens that need no widgets or backend: accent colour, search,
 * file names, import decoding, tag insertion, presets and Markdown display. Most tests walk a
 * table of named cases and print the case name on failure. The functions are called directly with
 * literal input and share no state, so the tests can run in any order. The display test also
 * renders its result through QTextDocument, because what counts there is the text a reader ends up
 * seeing.
 */
#include "Workspace/Skills/skills_logic.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sets the four fields that the search test looks through; the rest keep their defaults.
WorkspaceSkill skill(const QString &name, const QString &description, const QString &instructions,
                     const QString &category)
{
    WorkspaceSkill s;
    s.name = name;
    s.description = description;
    s.instructions = instructions;
    s.category = category;
    return s;
}

} // namespace

TEST(SkillsLogic, AccentFallsBackToTheStudioViolet)
{
    const QColor violet(0x7C, 0x5C, 0xFC);
    struct Case {
        const char *name;
        std::optional<QString> brand;
        QColor expected;
    };
    // "#12345" has five digits where a six-digit colour is needed, so it falls back just like a
    // missing value. "#F97316" splits into F9, 73 and 16 for red, green and blue.
    const Case cases[] = {
        {"none", std::nullopt, violet},
        {"empty", u""_s, violet},
        {"malformed", u"#12345"_s, violet},
        {"brand", u"#F97316"_s, QColor(0xF9, 0x73, 0x16)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(skills_logic::accentFor(c.brand), c.expected) << c.name;
}

TEST(SkillsLogic, SearchLooksInFourFieldsAsTyped)
{
    // Each field holds a word the others lack, so a hit on "scroll", "tension" or "openers" proves
    // that its own field was searched.
    const auto hook = skill(u"Viral Hook Architect"_s, u"Stops the scroll"_s, u"Use `tension`"_s, u"Hooks & Openers"_s);
    struct Case {
        const char *name;
        QString query;
        bool matches;
    };
    // No field has two blanks in a row, so that query finds nothing, while a single blank occurs
    // in the name. Trimming would turn both into the empty query, which matches everything.
    const Case cases[] = {
        {"empty matches all", u""_s, true},
        {"name in another case", u"VIRAL hook"_s, true},
        {"description", u"scroll"_s, true},
        {"instructions", u"`tension`"_s, true},
        {"category only", u"openers"_s, true},
        {"blanks are not trimmed", u"  "_s, false},
        {"a run of one blank", u" "_s, true},
        {"absent", u"carousel"_s, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(skills_logic::matches(hook, c.query), c.matches) << c.name;
}

TEST(SkillsLogic, ExportFileNames)
{
    // The blank and the dot each become an underscore, giving "acme_co_". The separator before
    // "skills" adds another, hence the double underscore.
    EXPECT_EQ(skills_logic::allSkillsFileName(u"Acme Co."_s, 1700000000123, u"json"_s), u"acme_co__skills_1700000000123.json"_s);
    EXPECT_EQ(skills_logic::allSkillsFileName(u"Acme Co."_s, 5, u"zip"_s), u"acme_co__skills_5.zip"_s);
    EXPECT_EQ(skills_logic::oneSkillFileName(u"Viral Hook Architect"_s), u"viral_hook_architect.json"_s);
    // An emoji outside the Basic Multilingual Plane is two UTF-16 units.
    EXPECT_EQ(skills_logic::oneSkillFileName(u"🔥 Hooks"_s), u"___hooks.json"_s);
    // Letters outside ASCII are replaced one for one, while digits, the hyphen and the underscore
    // are kept.
    EXPECT_EQ(skills_logic::oneSkillFileName(u"Ünïcode-ok_1"_s), u"_n_code-ok_1.json"_s);
}

TEST(SkillsLogic, ImportReadsExtensionAndText)
{
    // The extension is what follows the last dot, in lower case. A name without a dot comes back
    // whole, so "README" gives "readme", which is neither of the two import types.
    EXPECT_EQ(skills_logic::importExtension(u"skills.ZIP"_s), u"zip"_s);
    EXPECT_EQ(skills_logic::importExtension(u"my.skills.json"_s), u"json"_s);
    EXPECT_EQ(skills_logic::importExtension(u"README"_s), u"readme"_s);
    // Valid UTF-8 must be recognised as such: read byte by byte, the three-byte lightning sign
    // would become three stray characters.
    EXPECT_EQ(skills_logic::decodeImportText(u"⚡ Hooks"_s.toUtf8()), u"⚡ Hooks"_s);
    // Bytes that are no UTF-8 are read one character per byte.
    EXPECT_EQ(skills_logic::decodeImportText(QByteArray("caf\xE9")), u"café"_s);
}

TEST(SkillsLogic, PromptTagsGoOverTheSelection)
{
    // A start and end of -1 mean that there is no selection or caret, and the tag is then
    // appended. Equal values are a bare caret.
    struct Case {
        const char *name;
        QString text;
        int start, end;
        QString expected;
        int caret;
    };
    // The tag is 15 characters long and the caret lands right behind it. For the selected word
    // that is 4 + 15 = 19, and the backwards selection from 7 to 4 gives the same because the
    // lower end counts.
    const QString tag = u"- [Rule]: MUST "_s;
    const Case cases[] = {
        {"no selection in an empty field", u""_s, -1, -1, tag, 15},
        {"no selection goes at the end", u"Intro"_s, -1, -1, u"Intro"_s + tag, 20},
        {"a bare caret", u"AB"_s, 1, 1, u"A"_s + tag + u"B"_s, 16},
        {"a selected word", u"one two three"_s, 4, 7, u"one "_s + tag + u" three"_s, 19},
        {"a selection made backwards", u"one two"_s, 7, 4, u"one "_s + tag, 19},
    };
    for (const auto &c : cases) {
        const auto inserted = skills_logic::insertPromptTag(c.text, c.start, c.end, tag);
        EXPECT_EQ(inserted.text, c.expected) << c.name;
        EXPECT_EQ(inserted.caret, c.caret) << c.name;
    }
}

TEST(SkillsLogic, CuratedPresetsAreTheSix)
{
    struct Expected {
        const char *name, *icon, *category, *rulesHeading;
        int length;
    };
    const Expected expected[] = {
        {"Viral Hook Architect", "🔥", "Hooks & Openers", "# Constraints & Directives", 782},
        {"Storytelling & Narrative Arc", "📖", "Storytelling", "# Framework (The 4-Act Beat)", 669},
        {"Data-Driven Breakdown", "📊", "Analysis & Frameworks", "# Structure & Guidelines", 559},
        {"Contrarian Take & Perspective", "💡", "Thought Leadership", "# Guardrails & Rules", 600},
        {"High-Converting CTA Master", "🎯", "Conversion & Sales", "# Directives", 575},
        {"Thread & Carousel Pacing", "🧵", "Format & Structure", "# Pacing Rules", 495},
    };
    const auto &presets = skills_logic::curatedPresets();
    // Fatal on purpose, since the loop below indexes six entries.
    ASSERT_EQ(presets.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const auto &p = presets[i];
        EXPECT_EQ(p.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(p.icon, QString::fromUtf8(expected[i].icon)) << expected[i].name;
        EXPECT_EQ(p.category, QString::fromUtf8(expected[i].category)) << expected[i].name;
        // The length is counted in UTF-16 units, as QString stores text, so any edit to a preset's
        // wording that changes its length has to be matched in the table.
        EXPECT_EQ(p.instructions.size(), expected[i].length) << expected[i].name;
        EXPECT_TRUE(p.instructions.startsWith(u"# Objective\n"_s)) << expected[i].name;
        // The line breaks on both sides make the heading count only as a whole line, not as part
        // of a longer one.
        EXPECT_TRUE(p.instructions.contains(u"\n"_s + QString::fromUtf8(expected[i].rulesHeading) + u"\n"_s))
            << expected[i].name;
        EXPECT_FALSE(p.description.isEmpty());
    }
    EXPECT_TRUE(presets[1].instructions.contains(u"# Tone & Style"_s));
    // None is offered in the editor's icon row, and no preset is in Repurposing.
    EXPECT_FALSE(skills_logic::editorIcons().contains(u"📖"_s));
    EXPECT_FALSE(skills_logic::editorIcons().contains(u"🧵"_s));
    for (const auto &p : presets)
        EXPECT_NE(p.category, u"Repurposing"_s);
}

TEST(SkillsLogic, InstalledNamesIgnoreCaseAndBlanks)
{
    // The stored name differs from the preset in case and has a trailing blank. Lookups have to go
    // through installedKey, or the raw name would miss the normalised set.
    const auto installed = skills_logic::installedNames({skill(u"viral hook architect "_s, {}, {}, {})});
    EXPECT_TRUE(installed.contains(skills_logic::installedKey(u"Viral Hook Architect"_s)));
    EXPECT_FALSE(installed.contains(skills_logic::installedKey(u"Data-Driven Breakdown"_s)));
    EXPECT_EQ(skills_logic::cardIcon(u""_s), u"⚡"_s);
    EXPECT_FALSE(skills_logic::showsCategoryBadge(u"Custom"_s));
    EXPECT_FALSE(skills_logic::showsCategoryBadge(u""_s));
    EXPECT_TRUE(skills_logic::showsCategoryBadge(u"Storytelling"_s));
}

TEST(SkillsLogic, RuleLinesStayVisibleWhenRendered)
{
    struct Case {
        const char *name;
        QString instructions;
        QString shown;     // what the rendered text must contain
        bool unchanged;    // the text needs no escaping
    };
    // Markdown takes a line such as "[Rule]: MUST" for a link reference definition and leaves it
    // out of the rendered text. It does so with up to three spaces of indent and inside list
    // items, so those cases need escaping. Four spaces or a fence make it code, which must stay
    // untouched because a backslash would show there.
    const Case cases[] = {
        {"inserted constraint", u"Tell one story per post.\n- [Rule]: MUST stay short"_s,
         u"[Rule]: MUST stay short"_s, false},
        {"bare definition", u"[Tone]: warm and plain"_s, u"[Tone]: warm and plain"_s, false},
        {"numbered item", u"1. [Step]: open with a number"_s, u"[Step]: open with a number"_s, false},
        {"indented", u"   [Rule]: three spaces in"_s, u"[Rule]: three spaces in"_s, false},
        {"a real link", u"Read [the guide](https://example.test) first"_s, u"the guide"_s, true},
        {"fenced code", u"```\n[a]: b\n```"_s, u"[a]: b"_s, true},
        {"four spaces is code", u"    [a]: b"_s, u"[a]: b"_s, true},
    };
    for (const auto &c : cases) {
        const QString shown = skills_logic::markdownForDisplay(c.instructions);
        // Checked in both directions: text at risk has to change, and text that renders correctly
        // has to come back identical.
        EXPECT_EQ(shown == c.instructions, c.unchanged) << c.name;
        QTextDocument document;
        document.setMarkdown(shown);
        EXPECT_TRUE(document.toPlainText().contains(c.shown)) << c.name << ": " << document.toPlainText().toStdString();
    }
}
