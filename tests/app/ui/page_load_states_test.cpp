#include "Chat/chat_list_page.h"
#include "Growth/BrandDeals/brand_deals_dashboard_page.h"
#include "LongForm/timeline_editor_page.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Layout/page_frame.h"
#include "VideoStudio/avatar_history_page.h"
#include "VideoStudio/avatar_picker_page.h"
#include "VideoStudio/motion_graphics_page.h"
#include "Workspace/Analytics/analytics_page.h"
#include "Workspace/KnowledgeBase/knowledge_base_page.h"
#include "Workspace/Skills/skills_hub_page.h"
#include "app/longform/long_form_fixture.h"

#include <QAbstractButton>
#include <QPushButton>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

Workspace pageLoadStatesWorkspace()
{
    return Workspace::fromJson(QJsonObject{{u"id"_s, u"ws-1"_s}, {u"name"_s, u"Acme"_s}});
}

struct PageLoadCase {
    const char *name;
    std::function<QWidget *()> make;
    // What the page reads first, and an answer to it that is not a failure.
    QString path;
    QByteArray body;
    // The button the page floats over its body, if it has one.
    QString floating = {};
};

// The screens that wait for their data behind the page frame.
const std::vector<PageLoadCase> &pageLoadCases()
{
    static const std::vector<PageLoadCase> cases = {
        {"knowledge base", [] { return new KnowledgeBasePage(pageLoadStatesWorkspace()); }, u"/kb/documents"_s, R"({"documents": []})", u"addDocumentButton"_s},
        {"analytics", [] { return new AnalyticsPage(pageLoadStatesWorkspace()); }, u"/analytics/workspace/ws-1"_s, "{}"},
        {"brand deals", [] { return new BrandDealsDashboardPage(u"ws-1"_s); }, u"/brand-deals/dashboard"_s, "{}", u"newDealButton"_s},
        {"avatar history", [] { return new AvatarHistoryPage; }, u"/avatar/history"_s, R"({"data": [], "total": 0})"},
        {"avatar picker", [] { return new AvatarPickerPage; }, u"/avatar/my"_s, R"({"avatars": []})"},
        {"timeline editor",
         [] { return new TimelineEditorPage(u"p1"_s, pageLoadStatesWorkspace(), std::nullopt, {}, {}, {}); },
         u"/content-flow/plan/p1/timeline"_s, R"({"plan_status": "done", "total_duration_sec": 0})"},
        {"skills hub", [] { return new SkillsHubPage; }, u"/workspaces"_s, "[]"},
        {"motion graphics", [] { return new MotionGraphicsPage; }, u"/workspaces"_s, "[]"},
    };
    return cases;
}

class PageLoadStates : public long_form_tests::Scripted {};

QString errorShown(QWidget *page)
{
    auto *view = page->findChild<AppErrorView *>();
    return view ? view->message() : QString();
}

// A first load that fails is said with a retry, never as an empty page; the retry loads again,
// and while it does the bar's actions wait with the body. A floating button waits too and is
// not offered over the failure.
TEST_F(PageLoadStates, AFailedFirstLoadOffersARetryThatLoadsWithTheActionsWaiting)
{
    for (const PageLoadCase &c : pageLoadCases()) {
        SCOPED_TRACE(c.name);
        runTask(identity->signOut());
        QWidget *page = host(c.make());
        PageFrame *frame = PageFrame::of(page);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(waitUntil([&] { return frame->loadState() == PageFrame::LoadState::error; }))
            << "load state " << int(frame->loadState());
        auto *retry = findWidget<QPushButton>(page, [](QPushButton *b) { return b->objectName().contains(u"etry"_s) && isShown(b); });
        ASSERT_NE(retry, nullptr);
        QWidget *floating = c.floating.isEmpty() ? nullptr : findByObjectName<QWidget>(page, c.floating);
        if (floating)
            EXPECT_FALSE(isShown(floating));

        identity->signInAs(u"user-1"_s, u"token-1"_s);
        server.answer("GET", c.path, ScriptedAnswer::heldBack(ScriptedAnswer::json(200, c.body)));
        click(retry);
        ASSERT_TRUE(waitUntil([&] { return server.heldCount() > 0; }));
        EXPECT_EQ(frame->loadState(), PageFrame::LoadState::loading);
        for (auto *action : frame->titleBar()->findChildren<QAbstractButton *>()) {
            if (action != frame->backButton())
                EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        }
        if (floating)
            EXPECT_FALSE(isShown(floating));
        server.releaseHeld();
        EXPECT_TRUE(waitUntil([&] {
            return frame->loadState() == PageFrame::LoadState::idle || frame->loadState() == PageFrame::LoadState::empty;
        })) << "load state " << int(frame->loadState()) << " " << errorShown(page).toStdString();
        if (floating)
            EXPECT_TRUE(isShown(floating));
        navigator.reset();
        pump();
    }
}

// The chat list says a failed list inside its body; its new-chat button waits for the list.
TEST_F(PageLoadStates, TheChatListsNewChatButtonWaitsForTheList)
{
    server.answer("GET", u"/chat/conversations"_s,
                  ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"conversations": []})")));
    QWidget *page = host(new ChatListPage(pageLoadStatesWorkspace()));
    auto *button = findByObjectName<QWidget>(page, u"newChatButton"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() > 0; }));
    EXPECT_FALSE(isShown(button));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return PageFrame::of(page)->loadState() == PageFrame::LoadState::idle; }));
    EXPECT_TRUE(isShown(button));
}

} // namespace
