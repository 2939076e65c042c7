/*
 * Checks which workspace the skills hub selects, how its chips are labelled and coloured, and how
 * the page behaves against a backend. Plain calls into skills_hub cover the choice and the chip
 * rules without a window. The fixture tests then create workspaces, push a hub page, wait for its
 * load to end and read the selection, the chips and the embedded skills tab. The last test leads
 * one hub from a failed load to a successful retry, so its steps depend on their order.
 */
#include "../workspace/brand_fixture.h"

#include "Workspace/Skills/skills_hub_page.h"
#include "Workspace/Skills/skills_tab.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Brand and colour stay unset unless given, which is a different input from an empty string; the
// label test below uses both.
Workspace workspace(const QString &id, const QString &name = u"Name"_s, std::optional<QString> brand = std::nullopt,
                    std::optional<QString> color = std::nullopt)
{
    Workspace w;
    w.id = id;
    w.name = name;
    w.brandName = std::move(brand);
    w.brandColor = std::move(color);
    return w;
}

TEST(SkillsHubLogic, ChoosesTheActiveWorkspaceAsListedElseTheFirst)
{
    const QList<Workspace> two{workspace(u"a"_s), workspace(u"b"_s)};
    struct Case {
        const char *name;
        QList<Workspace> listed;
        std::optional<Workspace> active;
        std::optional<QString> expected;
    };
    // An active workspace outside a filled list loses to the first entry, so "z" gives "a". With
    // an empty list there is nothing to fall back on, and the same "z" is taken as it is.
    const Case cases[] = {
        {"active among them", two, workspace(u"b"_s), u"b"_s},
        {"active not listed", two, workspace(u"z"_s), u"a"_s},
        {"no active", two, std::nullopt, u"a"_s},
        {"empty list, an active one", {}, workspace(u"z"_s), u"z"_s},
        {"empty list, none active", {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<Workspace> chosen = skills_hub::chooseWorkspace(c.listed, c.active);
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(SkillsHubLogic, ChipsNameTheBrandAndFallBackToTheStudioViolet)
{
    EXPECT_EQ(skills_hub::chipLabel(workspace(u"a"_s, u"Acme"_s, u"Acme Brand"_s)), u"Acme Brand"_s);
    EXPECT_EQ(skills_hub::chipLabel(workspace(u"a"_s, u"Acme"_s)), u"Acme"_s);
    // A brand name that is set but empty counts as no brand, so the workspace name shows instead
    // of a blank chip.
    EXPECT_EQ(skills_hub::chipLabel(workspace(u"a"_s, u"Acme"_s, u""_s)), u"Acme"_s);
    EXPECT_EQ(skills_hub::chipColor(workspace(u"a"_s, u"A"_s, {}, u"#F97316"_s)), QColor(u"#F97316"_s));
    // QColor itself understands the name "orange", so this expects colour names to be turned down
    // in favour of the fallback.
    EXPECT_EQ(skills_hub::chipColor(workspace(u"a"_s, u"A"_s, {}, u"orange"_s)), QColor(u"#7C5CFC"_s));
    EXPECT_EQ(skills_hub::chipColor(workspace(u"a"_s)), QColor(u"#7C5CFC"_s));
}

class SkillsHubTest : public brand_testing::BrandScreenTest {
protected:
    // Waits for the load to end, because the selection and the tab are read straight afterwards.
    // The check is an EXPECT since a fatal assertion cannot be used in a function that returns a
    // value.
    SkillsHubPage *open()
    {
        auto *hub = new SkillsHubPage;
        push(hub);
        EXPECT_TRUE(waitUntil([hub] { return !hub->isLoading(); }));
        return hub;
    }
    QList<QPushButton *> chips(SkillsHubPage *hub)
    {
        QList<QPushButton *> shown;
        for (auto *chip : hub->findChildren<QPushButton *>(u"skillsHubChip"_s))
            if (isShown(chip))
                shown << chip;
        return shown;
    }
};

TEST_F(SkillsHubTest, OneWorkspaceHasNoSwitcherAndTwoSwitchWithAFreshList)
{
    const QString acme = createWorkspace(u"Acme"_s, {{u"brand_color"_s, u"#F97316"_s}});
    SkillsHubPage *hub = open();
    ASSERT_TRUE(hub->selected());
    EXPECT_EQ(hub->selected()->id, acme);
    EXPECT_TRUE(chips(hub).isEmpty()) << "one workspace: no switcher";
    ASSERT_TRUE(hub->skillsTab());
    EXPECT_EQ(hub->skillsTab()->workspace().id, acme);
    navigator->pop();
    pump();

    const QString beta = createWorkspace(u"Beta"_s, {{u"brand_name"_s, u"Beta Brand"_s}});
    runTask(WorkspaceContextService::instance().setActive(fetch(beta)));
    hub = open();
    EXPECT_EQ(hub->selected()->id, beta) << "the active workspace is chosen";
    QList<QPushButton *> shown = chips(hub);
    ASSERT_EQ(shown.size(), 2);
    QStringList labels;
    for (auto *chip : shown)
        labels << chip->text();
    EXPECT_TRUE(labels.contains(u"Acme"_s) && labels.contains(u"Beta Brand"_s)) << labels.join(u", "_s).toStdString();

    // Kept for comparing addresses after the switch. Neither it nor the search field found in it
    // may be used once a chip has been clicked, as the hub puts another tab in its place.
    SkillsTab *before = hub->skillsTab();
    auto *search = before->findChild<QLineEdit *>();
    ASSERT_TRUE(search);
    search->setText(u"hook"_s);
    // Chips are matched by their workspace id, since the label may be a brand name that differs
    // from the workspace name.
    for (auto *chip : shown)
        if (chip->property("workspaceId").toString() == acme)
            chip->click();
    pump();
    EXPECT_EQ(hub->selected()->id, acme);
    ASSERT_TRUE(hub->skillsTab());
    EXPECT_NE(hub->skillsTab(), before);
    EXPECT_EQ(hub->skillsTab()->workspace().id, acme);
    EXPECT_TRUE(hub->skillsTab()->query().isEmpty()) << "the old list's search went with it";
    EXPECT_EQ(WorkspaceContextService::instance().activeWorkspace()->id, beta) << "the hub's choice is its own";
    // The chips are looked up again after the switch, and the checked state must agree with the id
    // on both sides: set for Acme, clear for Beta.
    for (auto *chip : chips(hub))
        EXPECT_EQ(chip->isChecked(), chip->property("workspaceId").toString() == acme);
}

TEST_F(SkillsHubTest, NoWorkspaceSaysSoAndAFailureOffersTryAgain)
{
    SkillsHubPage *hub = open();
    EXPECT_FALSE(hub->selected());
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(hub, u"skillsHubEmpty"_s)));
    navigator->pop();
    pump();

    runTask(identity->signOut());
    hub = open();
    ASSERT_TRUE(hub->errorText());
    EXPECT_TRUE(hub->errorText()->startsWith(u"Failed to load workspaces: "_s)) << hub->errorText()->toStdString();
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(hub, u"skillsHubError"_s)));

    // The same hub stays open while the session and the workspace are restored, so what follows
    // shows that the retry recovers the page without building a new one.
    signIn(owner);
    const QString acme = createWorkspace(u"Acme"_s);
    findByObjectName<QPushButton>(hub, u"skillsHubRetry"_s)->click();
    // Read before the event loop runs again, so the click itself has to put the page into its
    // loading state.
    EXPECT_TRUE(hub->isLoading());
    EXPECT_TRUE(waitUntil([hub] { return !hub->isLoading(); }));
    EXPECT_FALSE(hub->errorText());
    ASSERT_TRUE(hub->selected());
    EXPECT_EQ(hub->selected()->id, acme);
}

} // namespace
