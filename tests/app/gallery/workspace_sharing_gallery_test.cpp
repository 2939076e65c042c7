/*
 * Takes pictures of sharing screens that talk to a test backend, and checks that each picture file
 * holds more than 500 bytes. Setup builds one workspace with two joined members and one shared
 * project with a guest, then leaves the owner signed in. Tests hand shoot three callbacks: one
 * opens a screen, one tells when its content has arrived, one closes it. The signed-in account is
 * shared state: sheets are opened for whoever signed in last, so links are made before a test
 * changes the account. The public preview goes through gallery::render instead, with a function
 * that builds the page.
 */
#include "../sharing/sharing_screen_fixture.h"

#include "Services/Api/project_sharing_service.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "Workspace/Sharing/project_sharing_sheets.h"
#include "Workspace/Sharing/public_project_preview_page.h"
#include "Workspace/Sharing/public_share_dialog.h"
#include "Workspace/Sharing/workspace_sharing_sheets.h"
#include "support/gallery.h"

#include <QTest>
#include <QTimer>

#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace sharing_testing;

// The sharing sheets, the public share dialog and the public preview, in both themes, at 1440
// and 700 pixels wide, over a page.
class WorkspaceSharingGallery : public SharingScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first: the backend, the owner account, the window and homeLayout used
        // below are inherited.
        SharingScreenTest::SetUp();
        workspace = createWorkspace({{u"name"_s, u"Bakery"_s}, {u"brand_name"_s, u"Sweet Crumbs Bakery & Café"_s}});
        // Both links are made before the loop starts changing the signed-in account.
        const QString readUrl = inviteUrl(workspace, u"read"_s);
        const QString writeUrl = inviteUrl(workspace, u"write"_s);
        // One member joins by the read link and one by the write link, so the owner's sheet has a
        // member of each kind to show.
        for (const auto &[email, url] : {std::pair{u"maria.lopez@example.com"_s, readUrl}, std::pair{u"jon@example.com"_s, writeUrl}}) {
            const User member = backend.createUser(email);
            signInAs(member);
            runTask(WorkspaceSharingService::join(url));
        }
        // The loop leaves its last member signed in, so the owner must return before the project
        // is created.
        signInAs(owner);
        project = runTask(ApiService::createProject(QJsonObject{
            {u"name"_s, u"Spring croissant launch"_s},
            {u"content_type"_s, u"reel"_s},
            {u"description"_s, u"Three short cuts for the new almond croissant, ready for Instagram and TikTok."_s},
            {u"data"_s, QJsonObject{{u"variants"_s, QJsonArray{
                QJsonObject{{u"hook"_s, u"You have never had a croissant like this."_s},
                            {u"script"_s, u"Open on the golden layers cracking. Cut to the almond cream. End on the first bite."_s},
                            {u"caption"_s, u"Flaky, buttery, almond-filled. Only this weekend."_s},
                            {u"hashtags"_s, u"#bakery #croissant #weekend"_s}},
                QJsonObject{{u"script"_s, u"A slower cut: the baker folds the dough by hand, then the oven glow."_s}}}}}}}));
        // The whole answer is kept, because later steps need two of its fields: token for the
        // guest and the public preview, url for the join sheet.
        share = runTask(ProjectSharingService::createPublicShare(project, u"7d"_s));
        const User guest = backend.createUser(u"sam@example.com"_s);
        signInAs(guest);
        runTask(ProjectSharingService::joinSharedProject(share.value(u"token"_s).toString()));
        // Tests rely on starting as the owner; without this the guest would still be signed in.
        signInAs(owner);

        // Page content under the sheets. The stretch at the end takes the spare height, so the
        // heading and the card stay at the top instead of spreading out.
        auto *heading = new QLabel(u"Sweet Crumbs Bakery & Café"_s);
        style::addClass(heading, u"heading-lg"_s);
        homeLayout->insertWidget(0, heading);
        auto *card = new QFrame;
        style::addClass(card, u"card"_s);
        card->setMinimumHeight(120);
        homeLayout->addWidget(card);
        homeLayout->addStretch();
    }
    void TearDown() override
    {
        // AppTheme is one instance for the whole process and shoot leaves its last colours
        // applied, so they are cleared before the next test.
        AppTheme::instance().clearForTesting();
        SharingScreenTest::TearDown();
    }

    // Takes four pictures per name: dark at 1440 and 700, then light at 1440 and 700. The
    // callbacks run once per picture, so they must be repeatable and look their widgets up anew. A
    // failed ASSERT here leaves this function, not the test that called it.
    void shoot(const QString &name, const std::function<void()> &open, const std::function<bool()> &ready,
               const std::function<void()> &close)
    {
        showWindow(QSize(1440, 900));
        for (bool dark : {true, false}) {
            const AppColors colors = dark ? ThemeController::instance().activeDarkColors()
                                          : ThemeController::instance().activeLightColors();
            // The theme is applied before open runs, so the screen is built with the colours it is
            // pictured in.
            AppTheme::instance().apply(AppTheme::build(colors));
            for (int width : {1440, 700}) {
                // Resizing also comes before opening, which lets the screen choose its layout for
                // this width from the start.
                window->resize(width, 900);
                pump(20);
                open();
                ASSERT_TRUE(waitUntil(ready)) << name.toStdString();
                // Content can be ready at the moment it first appears; the extra time lets the
                // window settle before the picture.
                pump(120);
                const QString file = u"%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width);
                // The name, theme and width make the file name, as in "sharing-owner-dark-1440".
                // QFileInfo gives size 0 for a file that does not exist, so this also catches a
                // picture that was never written.
                EXPECT_GT(QFileInfo(gallery::snapshot(file, window.get())).size(), 500) << file.toStdString();
                close();
                // The next pass must start from a bare page. With an old sheet or barrier still
                // there, ready could be met by the previous screen.
                ASSERT_TRUE(waitUntil([this] {
                    return noSheetLeft() && window->findChildren<ShellModalBarrier *>().isEmpty();
                }));
            }
        }
    }
    void shootSheet(const QString &name, const std::function<void()> &open, const std::function<bool()> &ready)
    {
        // Closes without a result. The sheet is looked up when closing, since each pass opens
        // another one.
        shoot(name, open, ready, [this] { openSheet()->closeWith(std::nullopt); });
    }

    QString workspace, project;
    QJsonObject share;
};

TEST_F(WorkspaceSharingGallery, WorkspaceSheets)
{
    shootSheet(u"sharing-owner"_s,
               [this] { start(workspace_sharing_sheets::showWorkspaceSharingSheet(homeField, true, workspace, u"Sweet Crumbs Bakery & Café"_s)); },
               [this] { return openSheet() && findByText(openSheet(), u"ACTIVE LINKS"_s); });
    // The link is made while the owner is signed in; the reader then joins with it and sees the
    // sheet from the collaborator's side.
    const QString readUrl = inviteUrl(workspace, u"read"_s);
    const auto member = backend.createUser(u"reader@example.com"_s);
    signInAs(member);
    runTask(WorkspaceSharingService::join(readUrl));
    shootSheet(u"sharing-collaborator"_s,
               [this] { start(workspace_sharing_sheets::showWorkspaceSharingSheet(homeField, false, workspace, u"Sweet Crumbs Bakery & Café"_s)); },
               [this] { return openSheet() && findButton(openSheet(), u"Leave workspace"_s) && isShown(findButton(openSheet(), u"Leave workspace"_s)); });
    signInAs(owner);
    shootSheet(u"sharing-activity"_s,
               [this] { startVoid(workspace_sharing_sheets::showWorkspaceActivitySheet(homeField, workspace)); },
               [this] { return inSheet(u"activityEntry"_s) != nullptr; });
    // Made by the owner for a user who is not yet a member, hence before the account changes.
    const QString url = inviteUrl(workspace, u"write"_s);
    signInAs(backend.createUser());
    shootSheet(u"sharing-join"_s,
               [this, url] {
                   start(workspace_sharing_sheets::showJoinWorkspaceSheet(homeField));
                   // The field exists only once the sheet has opened, so typing waits 30 ms while
                   // shoot is already polling ready. If the field is not found nothing is typed,
                   // and the wait for the preview card fails the test. The window is the timer's
                   // context, so the timer dies with it.
                   QTimer::singleShot(30, window.get(), [this, url] {
                       if (auto *field = inSheet<QLineEdit>(u"joinLinkField"_s)) {
                           field->setText(url);
                           QTest::keyClick(field, Qt::Key_Return);
                       }
                   });
               },
               [this] { return inSheet(u"joinPreviewCard"_s) && isShown(inSheet(u"joinPreviewCard"_s)); });
}

TEST_F(WorkspaceSharingGallery, ProjectSheets)
{
    shootSheet(u"project-members"_s,
               [this] { startVoid(project_sharing_sheets::showProjectMembersSheet(homeField, {}, project)); },
               [this] { return inSheet(u"projectMemberRow"_s) != nullptr; });
    // A new account has not joined the project, so the sheet can preview it as something to join.
    signInAs(backend.createUser(u"newcomer@example.com"_s));
    const QString url = share.value(u"url"_s).toString();
    shootSheet(u"project-join"_s,
               [this, url] {
                   start(project_sharing_sheets::showJoinSharedProjectSheet(homeField));
                   // Same delayed typing as in the workspace join sheet, but here the link is sent
                   // with the button instead of Return.
                   QTimer::singleShot(30, window.get(), [this, url] {
                       if (auto *field = inSheet<QLineEdit>(u"projectLinkField"_s)) {
                           field->setText(url);
                           if (auto *button = inSheet<GradientButton>(u"projectJoinButton"_s))
                               button->click();
                       }
                   });
               },
               [this] { return inSheet(u"projectPreviewPanel"_s) && isShown(inSheet(u"projectPreviewPanel"_s)); });
}

TEST_F(WorkspaceSharingGallery, PublicShareDialog)
{
    // Searches on every call, because each pass of shoot builds new dialog content and a stored
    // pointer would go stale.
    const auto content = [this] { return window->findChild<QWidget *>(u"publicShareContent"_s); };
    // Closed through its own button, so it uses shoot directly rather than shootSheet.
    shoot(u"public-share"_s,
          [this] { startVoid(public_share_dialog::showPublicShareModal(homeField, project, u"Spring croissant launch"_s)); },
          [content] { return content() && isShown(content()->findChild<QWidget *>(u"publicShareReady"_s)); },
          [content] { click(content()->findChild<QWidget *>(u"publicShareClose"_s)); });
    // One more picture at phone width. No theme is applied here, so it uses the light one on which
    // shoot ended.
    showWindow(QSize(420, 860));
    startVoid(public_share_dialog::showPublicShareModal(homeField, project, u"Spring croissant launch"_s));
    ASSERT_TRUE(waitUntil([content] { return content() && isShown(content()->findChild<QWidget *>(u"publicShareReady"_s)); }));
    pump(120);
    EXPECT_GT(QFileInfo(gallery::snapshot(u"public-share-narrow-sheet"_s, window.get())).size(), 500);
}

TEST_F(WorkspaceSharingGallery, PublicPreviewPage)
{
    const QString token = share.value(u"token"_s).toString();
    // The preview is pictured as a visitor without an account gets it.
    identity->setSignedOut();
    const auto options = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440).withHeight(900).withFullPage(true);
    // Builds the page and waits until loading is over, so the picture shows the project and not
    // the loading state.
    const auto loaded = [token] {
        auto *page = new PublicProjectPreviewPage(token);
        waitUntil([page] { return page->state() != PublicProjectPreviewPage::State::loading; });
        return page;
    };
    for (const QString &path : gallery::render(u"public-preview"_s, loaded, options))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();
    // An unknown token also leaves the loading state, so the same wait works for the page of a
    // link that does not exist.
    const auto missing = [] {
        auto *page = new PublicProjectPreviewPage(u"no-such-link"_s);
        waitUntil([page] { return page->state() != PublicProjectPreviewPage::State::loading; });
        return page;
    };
    for (const QString &path : gallery::render(u"public-preview-missing"_s, missing, options))
        EXPECT_GT(QFileInfo(path).size(), 500) << path.toStdString();
}
