/*
 * Runs one delete-and-undo scenario over three screens that share OptimisticActionCoordinator, on
 * an in-process backend whose router gate records the path of each DELETE. A table of Screen
 * entries supplies the steps that differ as callbacks, so the test body is the same for cadences,
 * generation history and chat conversations. The recorded paths show what was sent, and the stores
 * are read directly to show what the backend still holds. The coordinator is one shared instance,
 * so its state is reset before and after each test.
 */
#include "Chat/chat_list_page.h"
#include "Components/optimistic_action_coordinator.h"
#include "Services/Api/rag_service.h"
#include "Services/Api/recurring_template_service.h"
#include "Settings/history_page.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Workspace/Templates/recurring_templates_page.h"
#include "app/publishing/publishing_fixture.h"
#include "clock.h"
#include "http/request_context.h"
#include "http/router.h"
#include "server.h"
#include "store/cadence_store.h"
#include "store/knowledge_store.h"
#include "store/project_store.h"
#include "support/hand_input.h"

#include <QPushButton>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Every screen that deletes through the coordinator, on a backend that counts the DELETE
// requests reaching it.
class OptimisticDeleteScreens : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        PublishingScreen::SetUp();
        OptimisticActionCoordinator::instance().resetForTesting();
        // The gate only watches: it notes the path and gives no verdict. A delete that the client
        // drops never gets here, so an empty list means that nothing was sent.
        backend.server().router().setGate([this](const backend::RequestContext &request, const QString &) {
            if (request.method() == backend::Method::Delete)
                deletes.append(request.path());
        });
    }
    void TearDown() override
    {
        // The coordinator outlives the fixture, so its state is dropped first, in the reverse
        // order of SetUp.
        OptimisticActionCoordinator::instance().resetForTesting();
        PublishingScreen::TearDown();
    }

    // One user of the coordinator: makes an item on the backend and gives its id; opens its
    // screen; deletes the item there; counts the items shown; tells whether the backend holds it.
    struct Screen {
        const char *name;
        std::function<QString()> make;
        std::function<QWidget *()> open;
        // Acts on the first item of the list, so it is right only while the page shows exactly the
        // one item that make created.
        std::function<void(QWidget *)> remove;
        std::function<qsizetype(QWidget *)> shown;
        std::function<bool(const QString &)> stored;
        // The path up to the id: the expected request is this text followed by what make returned.
        QString deletePrefix;
        // The text before " deleted" in the bar's message. An empty label skips that check, as the
        // chat entry does.
        QString label;
    };

    // The callbacks capture the fixture, and the cadence prefix copies workspaceId while the list
    // is built, so call this after SetUp and use the list within the test.
    QList<Screen> screens()
    {
        return {
            {"recurring cadences",
             [this] {
                 RecurringTemplate cadence;
                 cadence.workspaceId = workspaceId;
                 cadence.title = u"Tuesday tips"_s;
                 cadence.daysOfWeek = {2};
                 return runTask(RecurringTemplateService::saveTemplate(cadence)).id;
             },
             [this]() -> QWidget * {
                 auto *page = new RecurringTemplatesPage(workspace());
                 push(page);
                 // An ASSERT would not compile in a lambda that returns a value, so a load that
                 // times out is recorded here and the test goes on to its own item count.
                 EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
                 return page;
             },
             [](QWidget *page) {
                 auto *cadences = static_cast<RecurringTemplatesPage *>(page);
                 cadences->deleteTemplate(cadences->templates().first());
             },
             [](QWidget *page) { return static_cast<RecurringTemplatesPage *>(page)->templates().size(); },
             [this](const QString &id) { return !backend::CadenceStore(db()).get(workspaceId, id).isEmpty(); },
             u"/workspaces/"_s + workspaceId + u"/cadences/"_s, u"Cadence \"Tuesday tips\""_s},
            {"generation history",
             [this] {
                 // Written straight to the store under the type "script", which is why the stored
                 // callback lists that type and the label is "Script".
                 return backend::GenerationStore(db()).save(user.uid, u"script"_s, QJsonObject{{u"result"_s, u"Hook: stop"_s}},
                                                          backend.server().clock().now());
             },
             [this]() -> QWidget * {
                 auto *page = new HistoryPage;
                 push(page);
                 EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
                 return page;
             },
             [](QWidget *page) {
                 auto *history = static_cast<HistoryPage *>(page);
                 history->_confirmDelete(history->items().first());
             },
             [](QWidget *page) { return static_cast<HistoryPage *>(page)->items().size(); },
             [this](const QString &id) {
                 // Looks for the id among the user's script records; no match means the record is
                 // gone.
                 for (const auto &value : backend::GenerationStore(db()).list(user.uid, u"script"_s))
                     if (value.toObject().value(u"id"_s).toString() == id)
                         return true;
                 return false;
             },
             u"/generations/"_s, u"Script"_s},
            {"chat conversations",
             [this] { return runTask(RagService::createConversation(workspaceId)).value(u"id"_s).toString(); },
             [this]() -> QWidget * {
                 auto *page = new ChatListPage(workspace());
                 push(page);
                 EXPECT_TRUE(waitUntil([page] { return !page->isLoading(); }));
                 return page;
             },
             [](QWidget *page) {
                 auto *chats = static_cast<ChatListPage *>(page);
                 chats->_delete(chats->conversations().first());
             },
             [](QWidget *page) { return static_cast<ChatListPage *>(page)->conversations().size(); },
             [this](const QString &id) {
                 return !backend::ChatStore(db()).conversation(workspaceId, user.uid, id).isEmpty();
             },
             u"/chat/conversations/"_s, QString()},
        };
    }

    backend::Database &db() { return backend.server().database(); }

    // Paths in order of arrival. The test clears them once per screen, and the check after the
    // undo proves the list empty again before the second delete.
    QStringList deletes;
};

} // namespace

TEST_F(OptimisticDeleteScreens, UndoBringsTheItemBackAndSendsNothingElseOneDeleteWhenTheBarTimesOut)
{
    auto &coordinator = OptimisticActionCoordinator::instance();
    // Long enough for the pointer to reach the bar on a loaded machine, short enough to outwait.
    constexpr auto window = 400ms;
    coordinator.setUndoWindowForTesting(window);
    for (const Screen &screen : screens()) {
        const QString id = screen.make();
        ASSERT_FALSE(id.isEmpty()) << screen.name;
        QWidget *page = screen.open();
        // The counts of 0 and 1 below, and each remove callback, depend on this single item.
        ASSERT_EQ(screen.shown(page), 1) << screen.name;

        // Delete; the pointer reaches "Undo" and rests there past the window, then presses it.
        deletes.clear();
        screen.remove(page);
        // Nothing is pumped between the delete and this check, so the item has to leave the list
        // without waiting for the backend.
        EXPECT_EQ(screen.shown(page), 0) << screen.name << ": hidden at once";
        VSnackBar *bar = currentVSnackBar(page);
        ASSERT_NE(bar, nullptr) << screen.name;
        if (!screen.label.isEmpty())
            EXPECT_EQ(bar->message(), screen.label + u" deleted"_s) << screen.name;
        auto *undo = bar->findChild<QPushButton *>();
        ASSERT_NE(undo, nullptr) << screen.name;
        ASSERT_EQ(undo->text(), u"Undo"_s) << screen.name;
        // Noted before the click, because the bar is looked up afresh afterwards and its position
        // is compared with this one.
        const int undoTop = bar->y();
        handMove(undo);
        // If the pointer were not on the bar, the window would simply run out during the wait and
        // the later checks would fail for another reason.
        ASSERT_TRUE(bar->isPointerOver()) << screen.name;
        // Twice the window, 800 ms, so the bar must have been held open by the pointer.
        pump(int(2 * window.count()));
        EXPECT_TRUE(deletes.isEmpty()) << screen.name << ": sent while the pointer was on Undo";
        handClick(undo);
        ASSERT_TRUE(waitUntil([&] { return screen.shown(page) == 1; })) << screen.name << ": the item is back";
        const VSnackBar *restored = currentVSnackBar(page);
        ASSERT_NE(restored, nullptr) << screen.name;
        EXPECT_TRUE(restored->message().endsWith(u" restored"_s)) << screen.name;
        EXPECT_EQ(restored->y(), undoTop) << screen.name << ": the message stands where the Undo stood";
        EXPECT_EQ(coordinator.inFlight(), 0) << screen.name;
        // That no request comes cannot be waited for as a condition, so a late one gets a fixed
        // time to turn up.
        pump(150);
        EXPECT_TRUE(deletes.isEmpty()) << screen.name << ": " << deletes.join(u", "_s).toStdString();
        EXPECT_TRUE(screen.stored(id)) << screen.name;

        // Left alone (the pointer passes over the bar and goes on), the bar times out and the
        // item is deleted on the backend once.
        screen.remove(page);
        EXPECT_EQ(screen.shown(page), 0) << screen.name;
        ASSERT_NE(currentVSnackBar(page), nullptr) << screen.name;
        handMove(currentVSnackBar(page));
        // Leaving the bar matters: a pointer still resting on it would hold the window open as in
        // the first half.
        handMove(page, QPoint(4, 4));
        // The request reaches the gate before its answer reaches the client, so the coordinator
        // must also have finished the action.
        ASSERT_TRUE(waitUntil([&] { return !deletes.isEmpty() && coordinator.inFlight() == 0; })) << screen.name;
        pump(50);
        // Comparing the whole list checks the path and the count together; a second DELETE during
        // the pump would show as an extra entry.
        EXPECT_EQ(deletes, QStringList{screen.deletePrefix + id}) << screen.name;
        EXPECT_FALSE(screen.stored(id)) << screen.name;
        EXPECT_EQ(screen.shown(page), 0) << screen.name;
        EXPECT_EQ(currentVSnackBar(page), nullptr) << screen.name << ": the Undo goes with its window";

        // Each screen is popped before the next is pushed, so the next round does not start on top
        // of this one.
        navigator->pop();
        pump(20);
    }
}
