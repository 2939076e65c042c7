/*
 * Checks how skills become JSON and zip files and how such files are read back as presets, with no
 * server involved. The JSON export is a single document, while the zip holds a manifest plus one
 * Markdown file with front matter for each skill. The parsers must take these exports back
 * unchanged, and also accept looser input by filling in defaults or leaving out entries they
 * cannot use; a document of the wrong shape throws AppError. The round-trip tests compare by
 * index, so the order of the skills has to survive as well as their text.
 */
#include "Services/Api/skill_service.h"
#include "Utils/app_error.h"
#include "Utils/zip_archive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The id and workspace fields are filled in so that the JSON test can show they stay out of the
// export.
WorkspaceSkill workspaceSkill(const QString &name, const QString &description = u"desc"_s,
                              const QString &instructions = u"Do the thing."_s, const QString &icon = u"🎯"_s,
                              const QString &category = u"Writing"_s)
{
    WorkspaceSkill s;
    s.id = u"id-"_s + name;
    s.workspaceId = u"ws"_s;
    s.workspaceName = u"Workspace"_s;
    s.name = name;
    s.description = description;
    s.instructions = instructions;
    s.icon = icon;
    s.category = category;
    return s;
}

// Returns an empty string when the parser accepts the text, so a test for a refusal can simply ask
// for a non-empty result. An exception of another type is not caught here and fails the test.
QString importErrorOf(const QString &json)
{
    try {
        SkillService::parseImportJson(json);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

// Covers the five fields that an exported file carries. These are EXPECT checks, so one damaged
// field does not hide another, and the label tells which skill it was.
void expectSame(const SkillPreset &preset, const WorkspaceSkill &skill, const char *label)
{
    EXPECT_EQ(preset.name, skill.name) << label;
    EXPECT_EQ(preset.description, skill.description) << label;
    EXPECT_EQ(preset.instructions, skill.instructions) << label;
    EXPECT_EQ(preset.icon, skill.icon) << label;
    EXPECT_EQ(preset.category, skill.category) << label;
}

// Names and values that a naive front matter would lose or mangle.
const QList<WorkspaceSkill> awkward{
    workspaceSkill(u"Hook Writer"_s),
    workspaceSkill(u"hook writer"_s, u"second, same file name"_s),
    workspaceSkill(u"Say \"hi\""_s, u"a \"quoted\" word and a back\\slash"_s),
    workspaceSkill(u"Two\nlines"_s, u"first\nsecond\r\nthird"_s, u"Line one\n\n--- keep this rule ---\nLine three"_s),
    workspaceSkill(u"Emoji 🚀 name"_s, u"---"_s, u"Rocket."_s, u"🚀"_s, u"a---b"_s),
    workspaceSkill(u"  padded  "_s, u"  spaced  "_s),
};

} // namespace

TEST(SkillFiles, JsonExportIsOrderedAndRoundTrips)
{
    const QString json = SkillService::exportToJson(awkward);
    EXPECT_TRUE(json.startsWith(u"{\n  \"version\": \"1.0\",\n  \"exported_at\": \""_s)) << json.toStdString();
    // The order is checked on the raw text because a parsed QJsonObject sorts its keys and would
    // hide it. indexOf finds the first occurrence, so the positions compared are those of the
    // first skill.
    const qsizetype name = json.indexOf(u"\"name\""_s), description = json.indexOf(u"\"description\""_s),
                    instructions = json.indexOf(u"\"instructions\""_s), icon = json.indexOf(u"\"icon\""_s),
                    category = json.indexOf(u"\"category\""_s);
    EXPECT_TRUE(name < description && description < instructions && instructions < icon && icon < category);
    EXPECT_FALSE(json.contains(u"\"id\""_s));
    EXPECT_FALSE(json.contains(u"workspace"_s));

    const auto presets = SkillService::parseImportJson(json);
    ASSERT_EQ(presets.size(), awkward.size());
    // The temporary made by toUtf8() lives until the call has returned, so the label pointer stays
    // valid throughout the comparison.
    for (qsizetype i = 0; i < awkward.size(); ++i)
        expectSame(presets[i], awkward[i], awkward[i].name.toUtf8().constData());
}

TEST(SkillFiles, ZipRoundTripKeepsEverySkillAndEveryCharacter)
{
    QList<WorkspaceSkill> skills = awkward;
    // Added here and not to the shared list because the JSON parser drops an entry with an empty
    // name. In the zip it survives, as the file skills/.md.
    skills.append(workspaceSkill(QString(), u"no name"_s));
    const QByteArray zip = SkillService::exportToZip(skills);

    const auto contents = zip_archive::read(zip);
    QStringList names;
    for (const auto &entry : contents.entries)
        names << entry.name;
    // The manifest comes first, then the files in the order of the skills. "Hook Writer" and "hook
    // writer" both give hook_writer, so the second one gets the suffix _2 and does not replace the
    // first. In the emoji name the two spaces and the two UTF-16 units of the rocket give four
    // underscores.
    EXPECT_EQ(names, (QStringList{u"skills_manifest.json"_s, u"skills/hook_writer.md"_s, u"skills/hook_writer_2.md"_s,
                                  u"skills/say__hi_.md"_s, u"skills/two_lines.md"_s, u"skills/emoji____name.md"_s,
                                  u"skills/__padded__.md"_s, u"skills/.md"_s}));

    const auto manifest = QJsonDocument::fromJson(contents.entries[0].bytes).object();
    const auto listed = manifest.value(u"skills"_s).toArray();
    ASSERT_EQ(listed.size(), skills.size());
    // The manifest gives file names without the skills/ folder and carries no instructions, so the
    // instructions read back below can only come from the Markdown files.
    EXPECT_EQ(listed[0].toObject().value(u"filename"_s).toString(), u"hook_writer.md"_s);
    EXPECT_EQ(listed[1].toObject().value(u"filename"_s).toString(), u"hook_writer_2.md"_s);
    EXPECT_FALSE(listed[0].toObject().contains(u"instructions"_s));

    const auto presets = SkillService::parseImportZip(zip);
    ASSERT_EQ(presets.size(), skills.size());
    // Names have to come from the front matter: a file name such as say__hi_.md has already lost
    // the capital and the quotes.
    for (qsizetype i = 0; i < skills.size(); ++i)
        expectSame(presets[i], skills[i], skills[i].name.toUtf8().constData());
}

TEST(SkillFiles, MarkdownFileShape)
{
    // Fixes the exact text of a file: the order of the keys, the quotes around each value, and the
    // empty line before the unquoted body. A quote inside a value gets a backslash, so He said
    // "go" is stored as He said \"go\".
    const auto text =
        SkillService::_markdownOf(workspaceSkill(u"Plain"_s, u"He said \"go\""_s, u"Body"_s, u"⚡"_s, u"Custom"_s));
    EXPECT_EQ(text, u"---\nname: \"Plain\"\nicon: \"⚡\"\ncategory: \"Custom\"\ndescription: \"He said \\\"go\\\"\"\n---\n\nBody"_s);
}

TEST(SkillFiles, ParseJsonDocuments)
{
    struct Case {
        const char *name;
        QString json;
        // The names expected, in document order; an empty list means that the entry was dropped
        // without an error.
        QStringList names;
    };
    // A missing or null name falls back to "Imported Skill", but a name that is present and empty
    // drops the entry. Two spaces still count as a name, since the parser does not trim it.
    const Case cases[] = {
        {"name without instructions is dropped", uR"({"skills":[{"name":"A"}]})"_s, {}},
        {"instructions without a name", uR"({"skills":[{"instructions":"x"}]})"_s, {u"Imported Skill"_s}},
        {"null name", uR"([{"name":null,"instructions":"x"}])"_s, {u"Imported Skill"_s}},
        {"empty name is dropped", uR"([{"name":"","instructions":"x"}])"_s, {}},
        {"blank name counts", uR"([{"name":"  ","instructions":"x"}])"_s, {u"  "_s}},
        {"numeric name", uR"([{"name":42,"instructions":"x"}])"_s, {u"42"_s}},
        {"bare array in order", uR"([{"name":"B","instructions":"x"},{"name":"A","instructions":"y"}])"_s,
         {u"B"_s, u"A"_s}},
    };
    for (const auto &c : cases) {
        QStringList names;
        for (const auto &preset : SkillService::parseImportJson(c.json))
            names << preset.name;
        EXPECT_EQ(names, c.names) << c.name;
    }

    // An empty icon and a null category are treated like missing ones and get the defaults, and a
    // missing description becomes empty.
    const auto defaults = SkillService::parseImportJson(uR"([{"name":"A","instructions":"x","icon":"","category":null}])"_s);
    ASSERT_EQ(defaults.size(), 1);
    EXPECT_EQ(defaults[0].icon, u"⚡"_s);
    EXPECT_EQ(defaults[0].category, u"Custom"_s);
    EXPECT_EQ(defaults[0].description, QString());

    // Both are valid JSON with the list missing: one has no "skills" key, the other has an object
    // where the array belongs.
    EXPECT_EQ(importErrorOf(uR"({"items":[]})"_s), u"Invalid skills JSON format."_s);
    EXPECT_EQ(importErrorOf(uR"({"skills":{}})"_s), u"Invalid skills JSON format."_s);
    // For a bare string, an entry that is not an object and text that is not JSON, only the
    // refusal matters, not its wording.
    EXPECT_FALSE(importErrorOf(uR"("text")"_s).isEmpty());
    EXPECT_FALSE(importErrorOf(uR"({"skills":[1]})"_s).isEmpty());
    EXPECT_FALSE(importErrorOf(u"{not json"_s).isEmpty());
}

TEST(SkillFiles, ParseMarkdownLeniently)
{
    struct Case {
        const char *name;
        QString text;
        QString path;
        // Fields that a case leaves out keep SkillPreset's initial values and are compared too, so
        // a case also pins what the parser must leave alone.
        SkillPreset expected;
    };
    // Front matter needs a closing row of dashes as well as the opening one. Without it the whole
    // text is the instructions, untrimmed, and the name comes from the path: skills/y.md gives y.
    // With front matter the body is trimmed, so "  Body  " becomes "Body".
    const Case cases[] = {
        {"no front matter", u"Just do it.\n"_s, u"skills/my_rule.md"_s,
         {.name = u"my_rule"_s, .instructions = u"Just do it.\n"_s}},
        {"folders before skills/ stay", u"x"_s, u"export/skills/a.md"_s, {.name = u"export/a"_s, .instructions = u"x"_s}},
        {"unquoted values and a missing name", u"---\ndescription: Short one\nicon: 🔥\n---\n\n  Body  \n"_s,
         u"skills/fallback.md"_s,
         {.name = u"fallback"_s, .description = u"Short one"_s, .instructions = u"Body"_s, .icon = u"🔥"_s}},
        {"bare quotes inside are removed", u"---\nname: \"a \"b\" c\"\n---\nBody"_s, u"x.md"_s,
         {.name = u"a b c"_s, .instructions = u"Body"_s}},
        {"later key wins, empty key gives empty", u"---\nname: One\nname: Two\ncategory:\n---\nB"_s, u"x.md"_s,
         {.name = u"Two"_s, .instructions = u"B"_s, .category = QString()}},
        {"dashes in the body survive", u"---\nname: \"R\"\n---\nfirst --- second"_s, u"x.md"_s,
         {.name = u"R"_s, .instructions = u"first --- second"_s}},
        {"unknown escapes stay as written", u"---\nname: \"C:\\temp\"\n---\nB"_s, u"x.md"_s,
         {.name = u"C:\\temp"_s, .instructions = u"B"_s}},
        {"only two pieces is no front matter", u"---\nname: x"_s, u"skills/y.md"_s,
         {.name = u"y"_s, .instructions = u"---\nname: x"_s}},
    };
    for (const auto &c : cases) {
        const auto got = SkillService::_parseMarkdownSkill(c.text, c.path);
        EXPECT_EQ(got.name, c.expected.name) << c.name;
        EXPECT_EQ(got.description, c.expected.description) << c.name;
        EXPECT_EQ(got.instructions, c.expected.instructions) << c.name;
        EXPECT_EQ(got.icon, c.expected.icon) << c.name;
        EXPECT_EQ(got.category, c.expected.category) << c.name;
    }
}

TEST(SkillFiles, ParseZipChoosesManifestOrMarkdown)
{
    // A manifest that carries instructions is the whole answer.
    const QByteArray withManifest = zip_archive::write(
        {{.name = u"skills_manifest.json"_s, .bytes = R"({"skills":[{"name":"From manifest","instructions":"m"}]})"},
         {.name = u"skills/other.md"_s, .bytes = "ignored"}});
    const auto fromManifest = SkillService::parseImportZip(withManifest);
    ASSERT_EQ(fromManifest.size(), 1);
    EXPECT_EQ(fromManifest[0].name, u"From manifest"_s);

    // A broken manifest, resource forks, upper-case extensions and bad UTF-8 are passed over.
    const QByteArray mixed = zip_archive::write({{.name = u"skills_manifest.json"_s, .bytes = "{broken"},
                                                 {.name = u"__MACOSX/skills/._a.md"_s, .bytes = "fork"},
                                                 {.name = u"skills/LOUD.MD"_s, .bytes = "x"},
                                                 {.name = u"skills/bad.md"_s, .bytes = "\xff\xfe"},
                                                 {.name = u"notes/b.md"_s, .bytes = ""},
                                                 {.name = u"skills/a.md"_s, .bytes = "rule"}});
    QStringList names;
    for (const auto &preset : SkillService::parseImportZip(mixed))
        names << preset.name;
    EXPECT_EQ(names, (QStringList{u"notes/b"_s, u"a"_s}));

    // Bytes that are no archive at all are an error, unlike the unusable entries above, which are
    // just left out.
    EXPECT_THROW(SkillService::parseImportZip("not an archive"), AppError);
}

TEST(SkillFiles, SanitizedNames)
{
    // Digits, hyphens and underscores stay; the space and the exclamation mark each become an
    // underscore.
    EXPECT_EQ(SkillService::_sanitizeFilename(u"Hook Writer-2_x!"_s), u"hook_writer-2_x_"_s);
    // Replacement works on UTF-16 units: é is one and the emoji is a surrogate pair, so 1 + 2
    // gives three underscores.
    EXPECT_EQ(SkillService::_sanitizeFilename(u"é😀"_s), u"___"_s);
    EXPECT_EQ(SkillService::_sanitizeFilename(QString()), QString());
}
