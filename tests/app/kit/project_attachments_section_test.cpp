/*
 * Checks that the attachments section reports changes to its owner instead of changing itself, and
 * that the attachment button reads picked files. The Owner struct supplies the callbacks and keeps
 * what they receive. A test builds a section from a list, adds or removes something, then compares
 * the reported list with the one passed in. The section goes on showing its original list until an
 * owner builds a new one, so repeated reports start from the same state.
 */
#include "Components/ai_attachment_button.h"
#include "Components/project_attachments_section.h"
#include "UI/Feedback/v_snack_bar.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Records what the section reports to its owner.
struct Owner {
    int picks = 0;
    QList<int> removed;
    // One entry for each report, and each entry is the whole new list, not just the added item.
    QList<QList<ProjectAttachment>> lists;
    QList<QList<WorkspaceSkill>> skillLists;

    // The callbacks capture this object by pointer, so an Owner must outlive its section. The
    // tests declare it first, which makes it the last to be destroyed.
    ProjectAttachmentsSection::Params params(QList<ProjectAttachment> attachments, QList<WorkspaceSkill> skills = {})
    {
        return {.attachments = std::move(attachments),
                .onPick = [this] { ++picks; },
                .onRemove = [this](int index) { removed << index; },
                .onAttachmentsChanged = [this](QList<ProjectAttachment> list) { lists << list; },
                .skills = std::move(skills),
                .onSkillsChanged = [this](QList<WorkspaceSkill> list) { skillLists << list; },
                .workspaceId = u"ws-1"_s};
    }
};

// The size is taken from the bytes, so the two agree here; a picked file may also carry a size and
// no bytes.
PlatformFile file(const QString &name, const QByteArray &bytes)
{
    return {.name = name, .size = bytes.size(), .bytes = bytes};
}

WorkspaceSkill skill(const QString &id, const QString &name, const QString &icon = u"✍️"_s)
{
    WorkspaceSkill s;
    s.id = id;
    s.name = name;
    s.icon = icon;
    return s;
}

QStringList namesOf(const QList<ProjectAttachment> &list)
{
    QStringList names;
    for (const ProjectAttachment &a : list)
        names << a.name();
    return names;
}

TEST(ProjectAttachmentsSection, PickedFilesAreAppendedInOrderAndBinaryOnesRefused)
{
    Owner owner;
    QWidget page;
    // The page owns the section, so it is allocated on the heap and never deleted here.
    auto *section = new ProjectAttachmentsSection(owner.params({ProjectAttachment(u"brief.pdf"_s, u"pdf"_s, 2048)}), &page);
    page.resize(500, 400);
    page.show();

    // One text file, one binary and one image. The upper-case PNG extension must still be
    // accepted, although the content has zero bytes like the refused program. Lengths are passed
    // because a literal would otherwise end at its first zero.
    runTask(section->addPickedFiles({file(u"notes.txt"_s, "hello"), file(u"tool.exe"_s, QByteArray("MZ\0\0\x90", 5)),
                                     file(u"photo.PNG"_s, QByteArray("\x89PNG\0\0", 6))}));
    // Three picked files make a single report: the existing attachment first, then the accepted
    // files in the order picked.
    ASSERT_EQ(owner.lists.size(), 1);
    EXPECT_EQ(namesOf(owner.lists[0]), (QStringList{u"brief.pdf"_s, u"notes.txt"_s, u"photo.PNG"_s}));
    EXPECT_EQ(owner.lists[0][1].text(), u"hello"_s);
    // An accepted image is attached without text, while the text file above carries its decoded
    // content.
    EXPECT_FALSE(owner.lists[0][2].text().has_value());
    VSnackBar *snack = currentVSnackBar(section);
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->isErrorLook());
    EXPECT_TRUE(snack->message().contains(u"tool.exe"_s));

    // Nothing attachable: the owner hears nothing.
    runTask(section->addPickedFiles({file(u"lib.so"_s, QByteArray("\x7f" "ELF\0\0", 6))}));
    // Still the one report from the first call. The literal above is split after \x7f because E is
    // a hex digit and would be read as part of the escape.
    EXPECT_EQ(owner.lists.size(), 1);
}

TEST(ProjectAttachmentsSection, ReportedMaterialBecomesAttachments)
{
    Owner owner;
    ProjectAttachmentsSection section(owner.params({}));
    // No author is set, which is why the expected text says "Unknown".
    StockImageItem photo;
    photo.source = u"Stock"_s;
    photo.title = u"Red car"_s;
    photo.fullUrl = u"https://img.example/full.jpg"_s;
    section.addStockPhoto(photo);
    section.addLink(u"https://youtu.be/abc"_s);
    section.addLink(u"https://example.com/post"_s);
    section.addConnector(u"notion"_s, u"Notion"_s);
    // Four add calls, four reports, in the order of the calls; the table below relies on that
    // order.
    ASSERT_EQ(owner.lists.size(), 4);

    struct Expected {
        QString name;
        QString extension;
        QString size;
        QString text;
    };
    // The photo's name joins source and title with underscores, also in place of the space in "Red
    // car". A link's size is the length of its URL, 20 and 24 characters here, and the short
    // YouTube host is told apart from other sites by its name and extension.
    const Expected expected[] = {
        {u"Stock_Red_car.jpg"_s, u"jpg"_s, u"244.1 KB"_s, u"Stock Photo from Stock by Unknown: https://img.example/full.jpg"_s},
        {u"YouTube Video Reference"_s, u"youtube"_s, u"20 B"_s, u"Source Link: https://youtu.be/abc"_s},
        {u"Web Resource Link"_s, u"link"_s, u"24 B"_s, u"Source Link: https://example.com/post"_s},
        {u"Notion Context"_s, u"notion"_s, u"1.0 KB"_s, u"Active Connector: Notion (notion)"_s},
    };
    for (int i = 0; i < 4; ++i) {
        // The block itself does not change: each report is the owner's list plus one.
        ASSERT_EQ(owner.lists[i].size(), 1);
        const ProjectAttachment &a = owner.lists[i][0];
        EXPECT_EQ(a.name(), expected[i].name);
        EXPECT_EQ(a.extension(), expected[i].extension);
        EXPECT_EQ(a.sizeFormatted(), expected[i].size);
        // An attachment without text is compared as an empty string, so it fails the check instead
        // of reading an empty optional.
        EXPECT_EQ(a.text().value_or(QString()), expected[i].text);
    }
}

TEST(ProjectAttachmentsSection, RowsRemoveByIndexAndBothAttachControlsCallThePickHandler)
{
    Owner owner;
    ProjectAttachmentsSection empty(owner.params({}));
    EXPECT_TRUE(findAll<QToolButton>(&empty).size() == 1);   // only the "+" button
    empty.resize(400, 300);
    empty.show();
    click(findByObjectName<QWidget>(&empty, u"attachEmptyBox"_s));
    EXPECT_EQ(owner.picks, 1);
    EXPECT_NE(findLabel(&empty, u"Tap \"+\" above or here to attach reference files"_s), nullptr);

    // The sizes cover each unit: 1258291 / 1048576 is 1.2 MB, 512 stays in bytes because it is
    // below 1024, and exactly 1024 becomes 1.0 KB.
    const QList<ProjectAttachment> three = {ProjectAttachment(u"a.pdf"_s, u"pdf"_s, 1258291),
                                            ProjectAttachment(u"b.csv"_s, u"csv"_s, 512),
                                            ProjectAttachment(u"c.bmp"_s, u"bmp"_s, 1024)};
    ProjectAttachmentsSection section(owner.params(three));
    // The empty box is only there while the list is empty; rows take its place.
    EXPECT_EQ(findByObjectName<QWidget>(&section, u"attachEmptyBox"_s), nullptr);
    // The section has other labels too, so the rows' details are picked out by object name, and
    // compared in row order.
    QStringList metas;
    for (QLabel *label : findAll<QLabel>(&section))
        if (label->objectName() == u"attachmentMeta"_s)
            metas << label->text();
    EXPECT_EQ(metas, (QStringList{u"PDF · 1.2 MB"_s, u"CSV · 512 B"_s, u"BMP · 1.0 KB"_s}));

    QList<QToolButton *> removes;
    for (QToolButton *b : findAll<QToolButton>(&section))
        if (b->objectName() == u"removeAttachment"_s)
            removes << b;
    ASSERT_EQ(removes.size(), 3);
    // The middle row is used so that the index cannot be mistaken for the first or the last.
    removes[1]->click();
    EXPECT_EQ(owner.removed, QList<int>{1});
    // Three remove buttons and the "+" button.
    EXPECT_EQ(findAll<QToolButton>(&section).size(), 4);   // unchanged until the owner rebuilds
    // Removing an attachment reports an index through onRemove; the list callback stays silent.
    EXPECT_TRUE(owner.lists.isEmpty());

    findByObjectName<QPushButton>(&section, u"attachAnother"_s)->click();
    // The owner is shared by both sections: one pick came from the empty box, this one from the
    // button below the rows.
    EXPECT_EQ(owner.picks, 2);
}

TEST(ProjectAttachmentsSection, SkillChipsRemoveOneSkill)
{
    Owner owner;
    ProjectAttachmentsSection none(owner.params({}));
    // Without skills the bar is not created at all, rather than created and hidden.
    EXPECT_EQ(findByObjectName<AIAttachedSkillsBar>(&none, u"aiAttachedSkillsBar"_s), nullptr);

    // The second skill's icon is a single space, which counts as no icon and gets the lightning
    // bolt.
    ProjectAttachmentsSection section(owner.params({}, {skill(u"1"_s, u"Tone"_s), skill(u"2"_s, u"Hooks"_s, u" "_s),
                                                        skill(u"3"_s, u"CTA"_s)}));
    auto *bar = findByObjectName<AIAttachedSkillsBar>(&section, u"aiAttachedSkillsBar"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(findLabel(bar, u"⚡"_s), nullptr);   // the skill without an icon
    QList<QToolButton *> removes;
    for (QToolButton *b : findAll<QToolButton>(bar))
        if (b->objectName() == u"removeSkill"_s)
            removes << b;
    ASSERT_EQ(removes.size(), 3);
    removes[1]->click();
    // Unlike an attachment, a removed skill is reported as the list that remains, here the first
    // and third.
    ASSERT_EQ(owner.skillLists.size(), 1);
    ASSERT_EQ(owner.skillLists[0].size(), 2);
    EXPECT_EQ(owner.skillLists[0][0].name, u"Tone"_s);
    EXPECT_EQ(owner.skillLists[0][1].name, u"CTA"_s);
}

TEST(AIAttachmentButton, PicksFilesWithTheirBytesAndLoadsNoOversizedFile)
{
    // The struct is const, but the fakes are reached through pointers, so their answers can still
    // be changed below.
    const FakeFacilities fakes = installFakeFacilities();
    QTemporaryDir dir;
    const QString small = QDir(dir.path()).filePath(u"draft.md"_s);
    const QString big = QDir(dir.path()).filePath(u"huge.txt"_s);
    {
        // The enclosing block closes both files before the button reads them, so the buffered text
        // is on disk by then.
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Title");
        QFile g(big);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        ASSERT_TRUE(g.resize(ProjectAttachment::kMaxFileBytes + 1));   // sparse, never read
    }
    QList<PlatformFile> picked;
    int calls = 0;
    // The callback writes to the two locals above by reference; they are declared before the
    // button so that they outlive it.
    AIAttachmentButton button(u"ws"_s, {}, {.onFilesPicked = [&](QList<PlatformFile> files) {
                                             ++calls;
                                             picked = files;
                                         }});
    EXPECT_EQ(button.toolTip(), u"Add Skills, Connectors, Files & Stock Photos"_s);
    EXPECT_EQ(button.size(), QSize(34, 34));

    fakes.fileSelector->openFilesAnswer = {small, big};
    runTask(button.pickFiles());
    ASSERT_EQ(calls, 1);
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].name, u"draft.md"_s);
    EXPECT_EQ(picked[0].size, 7);
    EXPECT_EQ(picked[0].bytes, QByteArray("# Title"));
    // One byte over the limit is enough to leave the content out. The file is still reported with
    // its real size, so the receiver can tell that it was too large.
    EXPECT_EQ(picked[1].size, ProjectAttachment::kMaxFileBytes + 1);
    EXPECT_FALSE(picked[1].bytes.has_value());

    // A cancelled dialog reports nothing.
    fakes.fileSelector->openFilesAnswer = {};
    runTask(button.pickFiles());
    EXPECT_EQ(calls, 1);
}

} // namespace
