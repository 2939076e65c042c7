/*
 * Runs the project members sheet and the join sheet through their buttons and fields, with two
 * projects that each have their own share link. The owner creates both, and a guest signs in later
 * to join or leave. A sheet is started without blocking, the test acts on it while it is open, and
 * the returned handle tells when it has closed and with what result. Replies with gaps or errors
 * come from scripted answers instead of the backend.
 */
#include "sharing_screen_fixture.h"

#include "Services/Api/project_sharing_service.h"
#include "UI/Buttons/gradient_button.h"
#include "Workspace/Sharing/project_sharing_sheets.h"

#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace sharing_testing;

// Each test starts signed in as the owner, with a second project at hand to show that an action
// touched the right one.
class ProjectSharingSheets : public SharingScreenTest {
protected:
    void SetUp() override
    {
        SharingScreenTest::SetUp();
        project = runTask(ApiService::createProject(QJsonObject{{u"name"_s, u"Launch"_s}}));
        other = runTask(ApiService::createProject(QJsonObject{{u"name"_s, u"Other"_s}}));
        share = runTask(ProjectSharingService::createPublicShare(project, u"24h"_s));
        otherShare = runTask(ProjectSharingService::createPublicShare(other, u"24h"_s));
        guest = backend.createUser(u"guest@example.com"_s);
        showWindow();
    }

    // Returns the names in the order the widgets are found, and an empty list while the members
    // are still loading, so tests wait on it.
    QStringList memberNames() const
    {
        QStringList names;
        for (QWidget *w : findAll<QWidget>(openSheet())) {
            if (w->objectName() == u"projectMemberName"_s)
                names << textOf(w);
        }
        return names;
    }

    // Asks as whoever is signed in. The member list is refused to outsiders, but any other failure
    // also counts as false.
    bool isMember(const QString &projectId)
    {
        try {
            runTask(ProjectSharingService::getMembers(projectId));
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    QString project, other;
    QJsonObject share, otherShare;
    User guest;
};

TEST_F(ProjectSharingSheets, MembersSeeRolesAndOnlyANonOwnerMayLeave)
{
    int reloads = 0;
    auto closed = startVoid(project_sharing_sheets::showProjectMembersSheet(homeField, [&] { ++reloads; }, project));
    ASSERT_TRUE(waitUntil([this] { return !memberNames().isEmpty(); }));
    EXPECT_NE(findLabel(openSheet(), u"Your access: Owner"_s), nullptr);
    EXPECT_EQ(sheetButton(u"Leave this project"_s), nullptr) << "the owner never leaves";
    // Closing without leaving must not run the reload callback, hence the count of zero below.
    openSheet()->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return *closed; }));
    EXPECT_EQ(reloads, 0);

    signInAs(guest);
    runTask(ProjectSharingService::joinSharedProject(share.value(u"token"_s).toString()));
    closed = startVoid(project_sharing_sheets::showProjectMembersSheet(homeField, [&] { ++reloads; }, project));
    ASSERT_TRUE(waitUntil([this] { return memberNames().size() == 2; }));
    EXPECT_EQ(memberNames().at(1), u"guest (you)"_s);
    EXPECT_NE(findLabel(openSheet(), u"Your access: Can view"_s), nullptr);
    EXPECT_NE(findLabel(openSheet(), u"Can view"_s), nullptr);
    click(sheetButton(u"Leave this project"_s));
    ASSERT_TRUE(waitUntil([&] { return *closed; }));
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(isMember(project));
}

TEST_F(ProjectSharingSheets, MembersAnswerWithoutNamesOrListAndAFailedLoad)
{
    // From here on the replies are scripted: p-1 has a member without a name, p-2 no list at all,
    // p-3 fails to load, and leaving p-2 is refused.
    useScripted();
    scripted.answer("GET", u"/projects/p-1/members"_s,
                    ScriptedAnswer::json(200, R"({"your_access": "write", "members": [{"is_you": true, "access": "write"}]})"));
    scripted.answer("GET", u"/projects/p-2/members"_s, ScriptedAnswer::json(200, R"({"your_access": "read"})"));
    scripted.answer("GET", u"/projects/p-3/members"_s, ScriptedAnswer::json(404, R"({"detail": "Project not found."})"));
    scripted.answer("DELETE", u"/projects/p-2/members/"_s + user.uid, ScriptedAnswer::json(500, R"({"detail": "Try later"})"));

    auto closed = startVoid(project_sharing_sheets::showProjectMembersSheet(homeField, {}, u"p-1"_s));
    ASSERT_TRUE(waitUntil([this] { return !memberNames().isEmpty(); }));
    EXPECT_EQ(memberNames(), QStringList{u"User (you)"_s});
    openSheet()->closeWith(std::nullopt);
    // Also waits until the old sheet is gone, so that openSheet() cannot find it in place of the
    // next one.
    ASSERT_TRUE(waitUntil([&] { return *closed && noSheetLeft(); }));

    // No list: the title block and the way out; a refused leave keeps the sheet open.
    closed = startVoid(project_sharing_sheets::showProjectMembersSheet(homeField, {}, u"p-2"_s));
    ASSERT_TRUE(waitUntil([this] { return sheetButton(u"Leave this project"_s) != nullptr; }));
    EXPECT_TRUE(memberNames().isEmpty());
    click(sheetButton(u"Leave this project"_s));
    // The server's text has no full stop; the message shown gains one, while "Project not found."
    // below keeps its single one.
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Try later."_s); }));
    EXPECT_FALSE(*closed);
    openSheet()->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return *closed && noSheetLeft(); }));

    startVoid(project_sharing_sheets::showProjectMembersSheet(homeField, {}, u"p-3"_s));
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Project not found."_s); }));
    EXPECT_TRUE(memberNames().isEmpty());
    EXPECT_EQ(sheetButton(u"Leave this project"_s), nullptr);
}

// Opens the join sheet as the guest, after the base set-up has created the links as the owner.
class JoinSharedProjectSheet : public ProjectSharingSheets {
protected:
    void SetUp() override
    {
        ProjectSharingSheets::SetUp();
        signInAs(guest);
        outcome = start(project_sharing_sheets::showJoinSharedProjectSheet(homeField));
        ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
        field = inSheet<QLineEdit>(u"projectLinkField"_s);
        button = inSheet<GradientButton>(u"projectJoinButton"_s);
    }

    // Expects the button to read "Check link". While a preview is shown the same button joins, and
    // since setText() leaves the preview standing, a call at that point would join the previewed
    // project.
    void check(const QString &text)
    {
        field->setText(text);
        button->click();
        ASSERT_TRUE(waitUntil([this] { return isShown(inSheet(u"projectPreviewPanel"_s)); }));
    }

    std::shared_ptr<Outcome<bool>> outcome;
    QLineEdit *field = nullptr;
    GradientButton *button = nullptr;
};

TEST_F(JoinSharedProjectSheet, EveryFormOfTheLinkPreviewsTheSameProject)
{
    const QString token = share.value(u"token"_s).toString();
    const QString url = share.value(u"url"_s).toString();
    const QString forms[] = {
        token, u"  "_s + token + u"  "_s, url, url + u"/"_s, url + u"?ref=chat"_s, url + u"#top"_s,
        u"https://studio.example/open?token="_s + token,
    };
    for (const QString &form : forms) {
        check(form);
        EXPECT_EQ(textOf(inSheet(u"projectPreviewName"_s)), u"Launch"_s) << form.toStdString();
        EXPECT_EQ(textOf(inSheet(u"projectPreviewOwner"_s)), u"Owned by "_s + owner.email.section(u'@', 0, 0) + u" · Can view"_s);
        EXPECT_EQ(button->label(), u"Add to my projects"_s);
        // Typing drops the preview.
        field->setFocus();
        // A real key press is needed, because text set from code does not drop the preview.
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_FALSE(isShown(inSheet(u"projectPreviewPanel"_s))) << form.toStdString();
        EXPECT_EQ(button->label(), u"Check link"_s);
    }

    field->setText(u"   "_s);
    button->click();
    // Leaves time for a check wrongly started on blank text to show itself.
    pump(50);
    EXPECT_FALSE(button->isLoading());
    EXPECT_FALSE(isShown(inSheet(u"projectPreviewPanel"_s)));
}

TEST_F(JoinSharedProjectSheet, JoinAddsTheProjectThatWasPreviewed)
{
    check(share.value(u"url"_s).toString());
    // A pasted link is another link: the preview goes and the button checks it first.
    QApplication::clipboard()->setText(otherShare.value(u"url"_s).toString());
    // The first action of the field pastes the clipboard, which counts as an edit by the user.
    field->actions().first()->trigger();
    EXPECT_FALSE(isShown(inSheet(u"projectPreviewPanel"_s)));
    check(share.value(u"url"_s).toString());
    field->setText(otherShare.value(u"url"_s).toString());   // set in code, not typed
    // The field now names the other project, but the preview still shows the first one. The join
    // must follow what the user was shown, so the guest ends up in "Launch" and not in "Other".
    button->click();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(*outcome->value);
    EXPECT_TRUE(isMember(project));
    EXPECT_FALSE(isMember(other));
}

TEST_F(JoinSharedProjectSheet, ARefusedJoinKeepsTheSheetAndThePreview)
{
    check(share.value(u"token"_s).toString());
    // The link is revoked after its preview, with the sheet still open. The guest signs in again
    // before the click, so that the join is sent in the guest's name.
    signInAs(owner);
    runTask(ProjectSharingService::revokePublicShare(project, share.value(u"id"_s).toString()));
    signInAs(guest);
    button->click();
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"This link has been revoked."_s); }));
    // Waited for separately, since the message may appear before the button leaves its busy state.
    ASSERT_TRUE(waitUntil([this] { return !button->isLoading(); }));
    EXPECT_FALSE(outcome->done);
    EXPECT_TRUE(isShown(inSheet(u"projectPreviewPanel"_s)));
}
