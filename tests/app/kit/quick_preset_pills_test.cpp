/*
 * Checks how preset tags are derived from a workspace's brand, which workspace supplies them, and
 * how a tapped tag gets into the prompt. The tables call the static functions tagsFor and
 * appendTag without a widget. The last test builds the pills on real editors and follows a click
 * through to text and caret. Its labels depend on the active workspace, held by a singleton, so
 * that is reset first.
 */
#include "Models/workspace.h"
#include "Services/State/workspace_context_service.h"
#include "Widgets/quick_preset_pills.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// An unset field and an empty one are different inputs, and the table below uses both.
Workspace workspace(const QString &id, std::optional<QString> niche, std::optional<QString> tone,
                    std::optional<QString> audience)
{
    Workspace ws;
    ws.id = id;
    ws.niche = std::move(niche);
    ws.tone = std::move(tone);
    ws.targetAudience = std::move(audience);
    return ws;
}

TEST(QuickPresetPills, TagsFromTheWorkspaceBrand)
{
    struct Case {
        const char *name;
        Workspace ws;
        QStringList tags;
    };
    // Tags come in the order niche, tone, audience. The audience is split at commas, white space
    // is dropped, and empty parts are skipped: "Founders, Gen Z ," gives two tags. A repeated tag
    // appears once. In the eight-group case 1 + 1 + 8 would make ten, and the first six end at A4.
    // A niche of spaces is not empty, so it still yields a bare "#".
    const Case cases[] = {
        {"niche, tone and audience with a trailing comma",
         workspace(u"a"_s, u"Personal Finance"_s, u"Witty"_s, u"Founders, Gen Z ,"_s),
         {u"#PersonalFinance"_s, u"[Tone: Witty]"_s, u"#Founders"_s, u"#GenZ"_s}},
        {"audience repeating the niche", workspace(u"a"_s, u"Growth Hacking"_s, {}, u"Growth  Hacking"_s),
         {u"#GrowthHacking"_s}},
        {"eight audience groups are cut to six tags",
         workspace(u"a"_s, u"AI"_s, u"Bold"_s, u"A1,A2,A3,A4,A5,A6,A7,A8"_s),
         {u"#AI"_s, u"[Tone: Bold]"_s, u"#A1"_s, u"#A2"_s, u"#A3"_s, u"#A4"_s}},
        {"audience without a comma is one tag", workspace(u"a"_s, {}, {}, u"Indie  hackers\tworldwide"_s),
         {u"#Indiehackersworldwide"_s}},
        {"a blank niche still gives its hashtag", workspace(u"a"_s, u"   "_s, {}, {}), {u"#"_s}},
        {"tone is kept as written", workspace(u"a"_s, {}, u" calm  and dry "_s, {}), {u"[Tone:  calm  and dry ]"_s}},
        {"nothing set gives the defaults", workspace(u"a"_s, u""_s, {}, u""_s), QuickPresetPills::defaultTags()},
    };
    // Each case uses the id "a" and no active workspace, so the tags can come only from its own
    // workspace.
    for (const Case &c : cases)
        EXPECT_EQ(QuickPresetPills::tagsFor({c.ws}, std::nullopt, u"a"_s), c.tags) << c.name;
}

TEST(QuickPresetPills, WorkspaceIsTheOneOfTheIdElseTheActiveOne)
{
    const Workspace listed = workspace(u"listed"_s, u"Cooking"_s, {}, {});
    const Workspace active = workspace(u"active"_s, u"Travel"_s, {}, {});
    // Both workspaces are in the list with different niches, so the tag shows which was chosen. A
    // matching id wins over the active one; an unknown or absent id falls back to it.
    EXPECT_EQ(QuickPresetPills::tagsFor({listed, active}, active, u"listed"_s), QStringList{u"#Cooking"_s});
    EXPECT_EQ(QuickPresetPills::tagsFor({listed, active}, active, u"unknown"_s), QStringList{u"#Travel"_s});
    EXPECT_EQ(QuickPresetPills::tagsFor({listed, active}, active, std::nullopt), QStringList{u"#Travel"_s});
    // The defaults are spelled out here, since the other tests compare with defaultTags() and
    // would follow a change in it.
    EXPECT_EQ(QuickPresetPills::tagsFor({}, std::nullopt, std::nullopt),
              (QStringList{u"#TechEntrepreneurs"_s, u"#GenZHumor"_s, u"[Tone: Engaging]"_s, u"#Creators"_s,
                           u"[Tone: Professional]"_s}));
}

TEST(QuickPresetPills, AppendingATag)
{
    struct Case {
        QString prompt;
        QString tag;
        QString result;
    };
    // A space is put between prompt and tag only when the prompt is not empty and does not already
    // end in white space, a line break included. The tag is trimmed first, and a blank one leaves
    // the prompt as it was.
    const Case cases[] = {
        {u"Write about saving"_s, u"#Creators"_s, u"Write about saving #Creators"_s},
        {u"Write about saving "_s, u"#Creators"_s, u"Write about saving #Creators"_s},
        {u"Line one\n"_s, u"#Creators"_s, u"Line one\n#Creators"_s},
        {{}, u"#Creators"_s, u"#Creators"_s},
        {u"Keep"_s, u"   "_s, u"Keep"_s},
        {u"Keep"_s, u"  #Padded  "_s, u"Keep #Padded"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuickPresetPills::appendTag(c.prompt, c.tag), c.result) << qPrintable(c.prompt + u'|' + c.tag);
}

TEST(QuickPresetPills, TappingAPillAppendsItAndPutsTheCaretAtTheEnd)
{
    // With no active workspace, the unknown id "nobody" has nothing to fall back on and the
    // default tags appear.
    WorkspaceContextService::instance().resetForTesting();
    QLineEdit prompt(u"Ideas for my week"_s);
    // With "Ideas" selected, inserting at the caret would overwrite it; the tag must go to the end
    // and the selection must be gone.
    prompt.setSelection(0, 5);
    QuickPresetPills pills(&prompt, u"nobody"_s);
    QLayout *row = findByObjectName<QWidget>(&pills, u"presetPillRow"_s)->layout();
    QStringList labels;
    // Layout items that hold no button, such as spacers, are passed over by the cast.
    for (int i = 0; i < row->count(); ++i)
        if (auto *pill = qobject_cast<QAbstractButton *>(row->itemAt(i)->widget()))
            labels << pill->text();
    EXPECT_EQ(labels, QuickPresetPills::defaultTags());
    EXPECT_TRUE(findLabel(&pills, u"Quick Preset Tags (1-tap insert)"_s));

    QAbstractButton *creators = findButton(&pills, u"#Creators"_s);
    ASSERT_TRUE(creators);
    creators->click();
    EXPECT_EQ(prompt.text(), u"Ideas for my week #Creators"_s);
    EXPECT_EQ(prompt.cursorPosition(), prompt.text().size());
    EXPECT_FALSE(prompt.hasSelectedText());

    QPlainTextEdit body;
    // The pills also work on a multi-line editor. It is empty, so the tag gets no space in front.
    QuickPresetPills bodyPills(&body);
    findButton(&bodyPills, u"[Tone: Engaging]"_s)->click();
    EXPECT_EQ(body.toPlainText(), u"[Tone: Engaging]"_s);
    EXPECT_EQ(body.textCursor().position(), body.toPlainText().size());
}

} // namespace
