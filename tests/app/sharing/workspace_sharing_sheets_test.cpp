/*
 * Opens the workspace sheets in a real window and works them as a user would, by clicks, keys and
 * the clipboard, then compares what is shown with what the backend holds. A sheet is started
 * without being awaited; the test polls until widgets or snackbars appear, and the outcome is
 * filled in once the sheet closes. The signed-in identity decides what a call may do, so it has to
 * be right before each step. Cases the real backend can't produce are played by the scripted
 * server, which must be switched on before the sheet opens.
 */
#include "sharing_screen_fixture.h"

#include "UI/Layout/elided_label.h"
#include "Workspace/Sharing/qr_code_view.h"
#include "Workspace/Sharing/workspace_sharing_sheets.h"
#include "support/hand_input.h"

#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace sharing_testing;

namespace {

// Collects the names in the order the widgets are found, and one test compares that order too.
QStringList personNames(QWidget *root)
{
    QStringList names;
    for (QWidget *label : findAll<QWidget>(root)) {
        if (label->objectName() != u"personName"_s)
            continue;
        // The whole name, however narrow the row that shows it.
        const auto *elided = dynamic_cast<const ElidedLabel *>(label);
        names << (elided ? elided->fullText() : textOf(label));
    }
    return names;
}

} // namespace

// Starts each test with the owner signed in, one workspace called "Studio" and a visible window.
class WorkspaceSharingSheet : public SharingScreenTest {
protected:
    void SetUp() override
    {
        // The base comes first: it sets up the backend, the owner and the window that the next
        // lines use.
        SharingScreenTest::SetUp();
        workspace = createWorkspace({{u"name"_s, u"Studio"_s}});
        showWindow();
    }

    // Starts the sheet and returns once its contents have loaded, with the outcome still open. The
    // inner optional is what the sheet reports: true for a change, false for none, and no value
    // when it was dismissed.
    std::shared_ptr<Outcome<std::optional<bool>>> open(bool isOwner)
    {
        auto outcome = start(workspace_sharing_sheets::showWorkspaceSharingSheet(homeField, isOwner, workspace, u"Studio"_s));
        // inSheet() also gives null when no sheet is open, so a missing spinner proves nothing
        // without the second condition.
        EXPECT_TRUE(waitUntil([this] { return inSheet(u"sharingSpinner"_s) == nullptr && openSheet(); }));
        EXPECT_TRUE(waitUntil([this] { return findByText(openSheet(), u"PEOPLE WITH ACCESS"_s) != nullptr; }));
        return outcome;
    }

    // A second user who joined the workspace by a link of the given right.
    User joinedGuest(const QString &permission)
    {
        // The link has to be made while the owner is still signed in. The function returns with
        // the owner signed in again, so a test that wants the guest's view must switch by itself.
        const QString url = inviteUrl(workspace, permission);
        const User guest = backend.createUser(u"guest-%1@example.com"_s.arg(permission));
        signInAs(guest);
        runTask(WorkspaceSharingService::join(url));
        signInAs(owner);
        return guest;
    }

    QString workspace;
};

TEST_F(WorkspaceSharingSheet, OwnerCreatesCopiesAndRevokesLinksAndDoneReportsTheChange)
{
    // Done right after opening: nothing changed.
    auto untouched = open(true);
    // The owner can create links but not leave; a collaborator gets the opposite.
    EXPECT_NE(sheetButton(u"Create link"_s), nullptr);
    EXPECT_EQ(sheetButton(u"Leave workspace"_s), nullptr);
    EXPECT_NE(findByText(openSheet(), u"No collaborators yet."_s), nullptr);
    EXPECT_EQ(personNames(openSheet()).size(), 1) << "only the owner row";
    click(sheetButton(u"Done"_s));
    ASSERT_TRUE(waitUntil([&] { return untouched->done; }));
    EXPECT_EQ(*untouched->value, std::optional<bool>(false));
    // The first sheet has to be gone before the second opens, because the helpers look for widgets
    // in whichever sheet is open.
    ASSERT_TRUE(waitUntil([this] { return noSheetLeft(); }));

    auto outcome = open(true);
    click(inSheet(u"permissionCard:write"_s));
    click(sheetButton(u"Create link"_s));
    // The snackbar marks the end of the creation, so the backend is asked only after it.
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Link created and copied to clipboard."_s); }));
    const auto links = runTask(WorkspaceSharingService::listShareLinks(workspace));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().value(u"permission"_s).toString(), u"write"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), links.first().value(u"url"_s).toString());
    ASSERT_TRUE(waitUntil([this] { return findByText(openSheet(), u"ACTIVE LINKS"_s) != nullptr; }))
        << visibleTexts(openSheet()).join(u" | "_s).toStdString();
    EXPECT_NE(findLabel(openSheet(), u"Can edit"_s), nullptr);
    // The link is shown whole and as a code a phone can scan.
    const QString url = links.first().value(u"url"_s).toString();
    auto *address = inSheet<ElidedLabel>(u"linkUrl"_s);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->fullText(), url);
    auto *code = inSheet<QrCodeView>(u"linkQr"_s);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), url);
    // More than zero modules means the address was really encoded and the view is not blank.
    EXPECT_GT(code->moduleCount(), 0);
    EXPECT_TRUE(code->isVisible());

    // Creating the link already put this address on the clipboard. Without clearing it, the check
    // would pass even if the copy button did nothing.
    QApplication::clipboard()->clear();
    click(inSheet<QToolButton>(u"copyLink"_s));
    EXPECT_EQ(QApplication::clipboard()->text(), links.first().value(u"url"_s).toString());

    click(inSheet<QToolButton>(u"revokeLink"_s));
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Link revoked."_s); }));
    EXPECT_TRUE(runTask(WorkspaceSharingService::listShareLinks(workspace)).isEmpty());
    EXPECT_TRUE(waitUntil([this] { return findByText(openSheet(), u"ACTIVE LINKS"_s) == nullptr; }));

    click(sheetButton(u"Done"_s));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // No link is left, just as before the sheet was opened, yet it reports true: what counts is
    // that something was changed, not the end result.
    EXPECT_EQ(*outcome->value, std::optional<bool>(true));
}

TEST_F(WorkspaceSharingSheet, OwnerChangesAndRemovesCollaborators)
{
    const User guest = joinedGuest(u"read"_s);
    auto outcome = open(true);
    QWidget *row = inSheet(u"memberRow:"_s + guest.uid);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(findLabel(row, u"View only"_s), nullptr);

    auto *toggle = findByObjectName<QToolButton>(row, u"memberAccessToggle"_s);
    // The tip names what a click will do, not the present right, which the row's label shows.
    EXPECT_EQ(toggle->toolTip(), u"Allow editing"_s);
    click(toggle);
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Access updated."_s); }));
    // Asks as the guest, whose own view of the workspace shows the new right. The owner must be
    // signed in again afterwards, as the sheet's next request uses the current identity.
    signInAs(guest);
    EXPECT_EQ(runTask(ApiService::getWorkspace(workspace)).value(u"access"_s).toString(), u"write"_s);
    signInAs(owner);
    // The row is looked up afresh on each poll, since the sheet may replace its rows after a
    // change and an old pointer would dangle.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *now = inSheet(u"memberRow:"_s + guest.uid);
        return now && findLabel(now, u"Can edit"_s) != nullptr;
    }));

    click(findByObjectName<QToolButton>(inSheet(u"memberRow:"_s + guest.uid), u"memberRemove"_s));
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Member removed."_s); }));
    ASSERT_TRUE(waitUntil([&] { return inSheet(u"memberRow:"_s + guest.uid) == nullptr; }));
    // The "members" list includes the owner, so one entry means the guest is gone.
    EXPECT_EQ(runTask(WorkspaceSharingService::members(workspace)).value(u"members"_s).toArray().size(), 1);
    // Closing without a value gives an empty optional even though two changes were made; only Done
    // and leaving report a result.
    openSheet()->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->value->has_value()) << "dismissed";
}

TEST_F(WorkspaceSharingSheet, CollaboratorSeesWhoHasAccessAndLeaves)
{
    const User guest = joinedGuest(u"read"_s);
    // Has to happen before opening, because the sheet loads its data as the user signed in at that
    // moment.
    signInAs(guest);
    auto outcome = open(false);
    VSheet *sheet = openSheet();
    EXPECT_NE(findLabel(sheet, u"Workspace access"_s), nullptr);
    EXPECT_EQ(inSheet(u"permissionPicker"_s), nullptr);
    EXPECT_EQ(sheetButton(u"Create link"_s), nullptr);
    EXPECT_EQ(inSheet<QToolButton>(u"memberAccessToggle"_s), nullptr);
    EXPECT_EQ(inSheet<QToolButton>(u"memberRemove"_s), nullptr);
    EXPECT_NE(findLabel(inSheet(u"ownerRow"_s), u"Owner"_s), nullptr);
    // The row carries the mark for oneself, and without ownership it has neither a toggle nor a
    // remove button.
    EXPECT_NE(findLabel(inSheet(u"memberRow:"_s + guest.uid), u"View only · You"_s), nullptr);

    click(sheetButton(u"Leave workspace"_s));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(*outcome->value, std::optional<bool>(true));
    EXPECT_TRUE(runTask(ApiService::getWorkspace(workspace)).isEmpty()) << "no longer reachable";
}

// Answers the real backend never gives: members without names, refusals with a detail.
TEST_F(WorkspaceSharingSheet, NamesFallBackAndARefusalShowsItsDetail)
{
    useScripted();
    // The name falls back step by step: m-8 shows its email, m-7 has neither name nor email and
    // shows its uid, and the owner's row reads "Owner". For m-9 "is_you" is the text "true", which
    // must not count as the boolean.
    const QByteArray members = R"({"members": [
        {"uid": "o-1", "is_owner": true, "is_you": true},
        {"uid": "m-7", "access": "write"},
        {"uid": "m-8", "email": "eve@example.com"},
        {"uid": "m-9", "is_you": "true"}]})";
    scripted.answer("GET", u"/workspaces/w-1/members"_s, ScriptedAnswer::json(200, members));
    // The id is a number here, and the row is still found as "linkRow:5".
    scripted.answer("GET", u"/workspaces/w-1/shares"_s, ScriptedAnswer::json(200, R"([{"id": 5, "url": "https://x.example/invite/t"}])"));
    scripted.answer("DELETE", u"/workspaces/w-1/members/m-7"_s, ScriptedAnswer::json(403, R"({"detail": "Exception: Not yours."})"));
    // open() passes this member on, so replacing it points the sheet at the scripted answers.
    workspace = u"w-1"_s;
    auto outcome = open(true);

    EXPECT_EQ(personNames(openSheet()), (QStringList{u"Owner"_s, u"m-7"_s, u"eve@example.com"_s, u"m-9"_s}));
    EXPECT_NE(findLabel(inSheet(u"ownerRow"_s), u"Owner · You"_s), nullptr);
    EXPECT_NE(findLabel(inSheet(u"memberRow:m-9"_s), u"View only"_s), nullptr) << "only JSON true is you";
    EXPECT_NE(findLabel(inSheet(u"linkRow:5"_s), u"View only"_s), nullptr) << "a link without permission";

    click(findByObjectName<QToolButton>(inSheet(u"memberRow:m-7"_s), u"memberRemove"_s));
    // The "Exception: " prefix from the server's detail is not shown to the user.
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"Not yours."_s); }));
    // Waits for the remove button to be enabled again, so the refused request is over before Done
    // is clicked.
    ASSERT_TRUE(waitUntil([this] { return inSheet<QToolButton>(u"memberRemove"_s)->isEnabled(); }));
    click(sheetButton(u"Done"_s));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(*outcome->value, std::optional<bool>(false)) << "a refused change is no change";
}

TEST_F(WorkspaceSharingSheet, LeavingThatFailsStillClosesWithTrue)
{
    useScripted();
    scripted.answer("GET", u"/workspaces/w-2/members"_s,
                    ScriptedAnswer::json(200, R"({"members": [{"uid": "o"}, {"uid": "me", "is_you": true}]})"));
    scripted.answer("DELETE", u"/workspaces/w-2/members/me"_s, ScriptedAnswer::text(500, "boom"));
    workspace = u"w-2"_s;
    auto outcome = open(false);
    click(sheetButton(u"Leave workspace"_s));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The failed request doesn't keep the sheet open or alter its result; the snackbar alone tells
    // of the failure. The body "boom" is not JSON, so the generic text appears.
    EXPECT_EQ(*outcome->value, std::optional<bool>(true));
    EXPECT_TRUE(snackShows(u"Something went wrong. Please try again."_s)) << snacks().toStdString();
}

// Prepares an owner with two workspaces, linked with write and read access, and opens the join
// sheet as a third person who belongs to neither. The different rights make it possible to tell
// which link was used.
class JoinWorkspaceSheet : public SharingScreenTest {
protected:
    void SetUp() override
    {
        SharingScreenTest::SetUp();
        first = createWorkspace({{u"name"_s, u"First"_s}});
        second = createWorkspace({{u"name"_s, u"Second"_s}});
        // Both links are made before the guest signs in, as only an owner may create them.
        firstUrl = inviteUrl(first, u"write"_s);
        secondUrl = inviteUrl(second, u"read"_s);
        guest = backend.createUser();
        signInAs(guest);
        showWindow();
        outcome = start(workspace_sharing_sheets::showJoinWorkspaceSheet(homeField));
        ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
        field = inSheet<QLineEdit>(u"joinLinkField"_s);
        button = inSheet<QPushButton>(u"joinMainButton"_s);
    }

    // The right of the signed-in user in a workspace. It is empty when the workspace can't be
    // reached, whether the call throws or returns an object without "access", so callers needn't
    // tell the two apart.
    QString accessTo(const QString &workspace)
    {
        try {
            return runTask(ApiService::getWorkspace(workspace)).value(u"access"_s).toString();
        } catch (const std::exception &) {
            return {};
        }
    }

    QString first, second, firstUrl, secondUrl;
    User guest;
    std::shared_ptr<Outcome<std::optional<bool>>> outcome;
    // Both widgets belong to the open sheet, so these pointers are good only until it closes.
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
};

TEST_F(JoinWorkspaceSheet, BlankFieldSendsNothing)
{
    field->setText(u"   "_s);
    click(button);
    // Enter is a second way to start the check, so both have to ignore a blank field.
    pressKey(field, Qt::Key_Return);
    // There is no event to wait for when nothing should happen; the short pause gives an unwanted
    // preview time to show up.
    pump(50);
    EXPECT_EQ(button->accessibleName(), u"Check link"_s);
    EXPECT_FALSE(isShown(inSheet(u"joinPreviewCard"_s)));
}

TEST_F(JoinWorkspaceSheet, PastedLinkPreviewsAndJoinTakesTheWorkspaceThatWasPreviewed)
{
    QApplication::clipboard()->setText(u"  "_s + firstUrl + u"?utm=mail#top  "_s);
    // The field's first action pastes the clipboard and checks the link at once, with no further
    // click. The blanks are trimmed, while query and fragment stay in the field.
    inSheet<QLineEdit>(u"joinLinkField"_s)->actions().first()->trigger();
    ASSERT_TRUE(waitUntil([this] { return isShown(inSheet(u"joinPreviewCard"_s)); }));
    EXPECT_EQ(field->text(), firstUrl + u"?utm=mail#top"_s);
    EXPECT_EQ(textOf(inSheet(u"joinPreviewName"_s)), u"First"_s);
    EXPECT_TRUE(textOf(inSheet(u"joinPreviewDetail"_s)).endsWith(u" · Can edit"_s));
    EXPECT_EQ(button->accessibleName(), u"Join workspace"_s);

    // The field now holds another link; the card still shows the first, and the first is joined.
    field->setText(secondUrl);
    EXPECT_EQ(button->accessibleName(), u"Join workspace"_s);
    click(button);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(*outcome->value, std::optional<bool>(true));
    EXPECT_EQ(accessTo(first), u"write"_s);
    // Empty for the second workspace: the guest never became a member, though its link was in the
    // field when the button was clicked.
    EXPECT_EQ(accessTo(second), QString());
}

TEST_F(JoinWorkspaceSheet, ARefusedPreviewDropsTheCardAndSaysWhy)
{
    // A valid link comes first, so there is a card for the refused one to remove.
    field->setText(firstUrl);
    pressKey(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return isShown(inSheet(u"joinPreviewCard"_s)); }));
    field->setText(u"https://app.example/invite/unknown-token"_s);
    // With a card shown the button joins; checking a new link goes through Enter.
    pressKey(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return snackShows(u"This invite link is not valid or has been revoked."_s); }));
    EXPECT_FALSE(isShown(inSheet(u"joinPreviewCard"_s)));
    EXPECT_EQ(button->accessibleName(), u"Check link"_s);
    // The sheet stays open after a refusal, so another link can be tried.
    EXPECT_FALSE(outcome->done);
}

TEST_F(WorkspaceSharingSheet, ActivityListsWhatHappenedNewestFirst)
{
    // Leaves two entries in the log: the owner's new link, then the guest joining through it.
    joinedGuest(u"write"_s);
    auto closed = startVoid(workspace_sharing_sheets::showWorkspaceActivitySheet(homeField, workspace));
    ASSERT_TRUE(waitUntil([this] { return inSheet(u"activityEntry"_s) != nullptr; }));
    QStringList lines;
    for (QWidget *w : findAll<QWidget>(openSheet())) {
        if (w->objectName() == u"activityLine"_s)
            lines << textOf(w);
    }
    // Neither user has a display name here, so the log shows the part of the email before the @;
    // "guest-write" comes from the address made in joinedGuest().
    const QString ownerName = owner.email.section(u'@', 0, 0);
    EXPECT_EQ(lines, (QStringList{u"guest-write joined the workspace"_s, ownerName + u" created a share link"_s}))
        << lines.join(u" | "_s).toStdString();
    EXPECT_NE(findLabel(openSheet(), u"just now"_s), nullptr);
    // The entries also show the right involved, which is write for this link.
    EXPECT_NE(findLabel(openSheet(), u"Can edit"_s), nullptr);
    openSheet()->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return *closed; }));

    useScripted();
    scripted.answer("GET", u"/workspaces/w-3/activity"_s, ScriptedAnswer::json(500, R"({"detail": "Log is down"})"));
    // The returned flag is dropped, as this sheet isn't followed to its end.
    startVoid(workspace_sharing_sheets::showWorkspaceActivitySheet(homeField, u"w-3"_s));
    ASSERT_TRUE(waitUntil([this] { return inSheet(u"activityEmpty"_s) != nullptr; }));
    // A failed load leaves the empty state in the sheet and shows the detail with a full stop
    // added: "Log is down" becomes "Log is down."
    EXPECT_TRUE(snackShows(u"Log is down."_s));
}
