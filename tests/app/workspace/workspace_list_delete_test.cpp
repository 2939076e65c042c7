/*
 * Checks workspace deletion first at the API call and then through the list page. The scripted
 * test feeds fixed HTTP answers to ApiService::deleteWorkspace and compares the error text that
 * comes out. The live test opens a card, presses delete on a small detail page registered for the
 * purpose, returns to the list and reads the remaining titles. Because requests and page changes
 * are asynchronous, each step waits on navigator depth or load count before the next one.
 */
#include "UI/Feedback/v_snack_bar.h"
#include "Workspace/Detail/workspace_list_page.h"
#include "app/workspace/workspace_list_fixture.h"
#include "support/widget_helpers.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace workspace_list_tests;

namespace {

class DeleteScripted : public BackendFixture {};

TEST_F(DeleteScripted, ARefusalRaisesAndAnyTwoHundredIsADeletion)
{
    struct Case {
        int status;
        QByteArray body;
        std::string error;
    };
    // An empty error means the call must not raise. A refusal's "detail" becomes the message, an
    // empty body falls back to the general text, and 302 counts as a failure because it lies
    // outside the 200 range.
    const Case cases[] = {
        {200, R"({"success":true})", ""},
        {204, "", ""},
        {403, R"({"detail":"Only the workspace owner can do this."})", "Only the workspace owner can do this."},
        {404, R"({"detail":"Workspace not found."})", "Workspace not found."},
        {500, "", "Failed to delete workspace."},
        {302, "", "Failed to delete workspace."},
    };
    for (const Case &c : cases) {
        // The id "w 1" holds a space, so the request must arrive percent-encoded as w%201.
        server.answer("DELETE", u"/workspaces/w%201"_s, ScriptedAnswer::json(c.status, c.body));
        EXPECT_EQ(errorOf(ApiService::deleteWorkspace(u"w 1"_s)), c.error) << c.status;
    }
}

// Stands in for the screen that deletes a workspace: it closes after a deletion and says
// "Failed to delete workspace." when the backend keeps it.
QWidget *deletingDetailPage(const pages::PageArgs &args)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *remove = new QPushButton(u"Delete Workspace"_s, page);
    layout->addWidget(remove);
    const QString id = args.extra.value(u"workspace"_s).value<Workspace>().id;
    QObject::connect(remove, &QPushButton::clicked, page, [page, id] {
        // The coroutine takes page and id as parameters, which are copied into its frame; captures
        // would die with the temporary lambda at the first suspension.
        [](QPointer<QWidget> page, QString id) -> QCoro::Task<> {
            bool deleted = false;
            try {
                co_await ApiService::deleteWorkspace(id);
                deleted = true;
            } catch (...) {
            }
            // The page may have been destroyed during the request; the QPointer is then null and
            // nothing more may touch it.
            if (!page)
                co_return;
            if (deleted)
                animations::popWithResult(page, true);
            else
                showVSnackBar(page, u"Failed to delete workspace."_s);
        }(page, id);
    });
    return page;
}

class DeleteLive : public WorkspaceLive {
protected:
    DeleteLive() { pages::registerPage(u"WorkspaceDetailPage"_s, deletingDetailPage); }

    void openList()
    {
        page = new WorkspaceListPage;
        host = std::make_unique<Host>(page, QSize(1280, 860));
        ASSERT_TRUE(waitUntil([&] { return page->loadCount() == 1 && !page->isLoading(); }));
    }
    WorkspaceCard *cardTitled(const QString &title)
    {
        return findWidget<WorkspaceCard>(page, [&](WorkspaceCard *card) { return card->accessibleName() == title; });
    }
    QStringList titles()
    {
        QStringList list;
        for (WorkspaceCard *card : findAll<WorkspaceCard>(page))
            list << card->accessibleName();
        return list;
    }
    // Opens the card's detail page, presses delete there and leaves it again.
    void deleteFromDetail(const QString &title, bool expectRefusal)
    {
        // Taken before the card is opened, so only a load started afterwards satisfies the final
        // wait: with 1 here, the count must reach at least 2.
        const int loads = page->loadCount();
        animations::resetForTesting();
        click(cardTitled(title));
        ASSERT_TRUE(waitUntil([&] { return host->navigator.depth() == 2; }));
        QWidget *detail = host->navigator.topPage();
        findButton(detail, u"Delete Workspace"_s)->click();
        if (expectRefusal) {
            ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(detail) != nullptr; }));
            EXPECT_EQ(currentVSnackBar(detail)->message(), u"Failed to delete workspace."_s);
            EXPECT_EQ(host->navigator.depth(), 2) << "a refused deletion leaves the screen open";
            // A successful deletion pops its own page, but a refused one stays open, so the helper
            // has to leave it.
            host->navigator.pop();
        }
        ASSERT_TRUE(waitUntil([&] { return host->navigator.depth() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return page->loadCount() > loads && !page->isLoading(); }));
    }

    WorkspaceListPage *page = nullptr;
    std::unique_ptr<Host> host;
};

TEST_F(DeleteLive, ARefusedDeletionKeepsTheWorkspaceInTheList)
{
    make({{u"name"_s, u"Mine"_s}});
    sharedWithUser({{u"name"_s, u"Theirs"_s}}, u"write"_s);
    openList();
    ASSERT_EQ(titles(), (QStringList{u"Mine"_s, u"Theirs"_s}));

    // A member who may edit may still not delete the owner's workspace.
    deleteFromDetail(u"Theirs"_s, true);
    EXPECT_EQ(titles(), (QStringList{u"Mine"_s, u"Theirs"_s}));

    // The same button works on the user's own workspace, so the earlier refusal came from
    // ownership.
    deleteFromDetail(u"Mine"_s, false);
    EXPECT_EQ(titles(), QStringList{u"Theirs"_s});
}

} // namespace
