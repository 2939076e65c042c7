/*
 * Tests the page for custom MCP servers in three ways: static rules alone, views filled by hand
 * through showLoaded(), and whole dialogs working through a live backend against a local MCP test
 * server. Each page is built with false as its second argument and gets its data from the test,
 * either from showLoaded() or by running _load(). The live tests click real buttons, then wait for
 * a dialog, a result label or a snack bar message before going on, because saving, testing and
 * syncing finish later. They need private addresses allowed for fetching, which their fixture
 * switches on and off around each test.
 */
#include "app/api/api_fixtures.h"

#include "Developer/custom_mcp_page.h"
#include "UI/Feedback/v_snack_bar.h"
#include "rag/url_fetch.h"
#include "support/mcp_test_server.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

TEST(CustomMcpPageRules, PresetColoursToolEntriesAndArguments)
{
    EXPECT_EQ(CustomMcpPage::templateColour({}), u"#6366F1"_s);
    EXPECT_EQ(CustomMcpPage::templateColour(QJsonObject{{u"color"_s, u"#0ea5e9"_s}}), u"#0ea5e9"_s);
    // A colour name is valid to Qt but is not the hex form wanted here, so it falls back to the
    // default just as a missing colour does.
    EXPECT_EQ(CustomMcpPage::templateColour(QJsonObject{{u"color"_s, u"red"_s}}), u"#6366F1"_s);

    // Of the four cache entries the number and the string are dropped. The empty object stays,
    // since a tool may lack a name, which gives 2.
    const QJsonObject server{{u"tools_cache"_s, QJsonArray{QJsonObject{{u"name"_s, u"a"_s}}, 5, u"x"_s, QJsonObject{}}}};
    EXPECT_EQ(CustomMcpPage::toolsOf(server).size(), 2);
    EXPECT_TRUE(CustomMcpPage::toolsOf({}).isEmpty());

    // Blank input means a call without arguments, not an error.
    EXPECT_EQ(CustomMcpPage::argumentsOf(u"  \n "_s), QJsonObject{});
    EXPECT_EQ(CustomMcpPage::argumentsOf(u"{\"a\": 1}"_s), (QJsonObject{{u"a"_s, 1}}));
    // The first is cut short; the other two are valid JSON but not objects, and tool arguments
    // must be an object.
    for (const auto &bad : {u"{"_s, u"[1, 2]"_s, u"\"text\""_s})
        EXPECT_THROW(CustomMcpPage::argumentsOf(bad), std::runtime_error) << bad.toStdString();
}

TEST(CustomMcpPageViews, TheToolListAndSandboxWithoutTools)
{
    CustomMcpPage page{nullptr, false};
    // No status, transport or tools are given, so the badges below show the defaults: Untested,
    // Streamable HTTP and a count of 0.
    const QJsonObject bare{{u"id"_s, u"s1"_s}, {u"name"_s, u"Bare"_s}, {u"is_active"_s, u"true"_s}};
    page.showLoaded({bare}, {});
    page.show();
    EXPECT_EQ(page.findChild<QLabel *>(u"statusBadge"_s)->text(), u"Untested"_s);
    EXPECT_EQ(page.findChild<QLabel *>(u"transportBadge"_s)->text(), u"Streamable HTTP"_s);
    EXPECT_EQ(page.findChild<QPushButton *>(u"discoveredTools"_s)->text(), u"Discovered Tools (0)"_s);
    // The second argument of showLoaded() was empty, so the presets section is not built at all.
    EXPECT_EQ(page.findChild<QWidget *>(u"presets"_s), nullptr);

    page._showDiscoveredToolsDialog(bare);
    auto *list = page.findChild<QDialog *>(u"toolsDialog"_s);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->findChild<QLabel *>(u"noTools"_s), nullptr);
    // Closes the list before the sandbox is opened from the page directly.
    list->reject();

    page._showToolSandboxDialog(bare);
    auto *sandbox = page.findChild<QDialog *>(u"sandboxDialog"_s);
    ASSERT_NE(sandbox, nullptr);
    // With no cached tools there is nothing to pick from, so the sandbox offers a free text field,
    // and running stays disabled until a name is typed.
    auto *execute = sandbox->findChild<QPushButton *>(u"executeTool"_s);
    EXPECT_FALSE(execute->isEnabled());
    QTest::keyClicks(sandbox->findChild<QLineEdit *>(u"toolName"_s), u"echo"_s);
    EXPECT_TRUE(execute->isEnabled());
}

TEST(CustomMcpPageViews, UnnamedToolsAndTheirProperties)
{
    CustomMcpPage page{nullptr, false};
    const QJsonObject server{
        {u"id"_s, u"s1"_s},
        {u"transport"_s, u"sse"_s},
        {u"status"_s, u"connected"_s},
        {u"tools_count"_s, 7.9},
        {u"tools_cache"_s,
         QJsonArray{QJsonObject{{u"description"_s, u"No name"_s}},
                    QJsonObject{{u"name"_s, u"search"_s},
                                {u"inputSchema"_s, QJsonObject{{u"properties"_s, QJsonObject{{u"query"_s, 1}, {u"limit"_s, 2}}}}}}}},
    };
    page.showLoaded({server}, {});
    EXPECT_EQ(page.findChild<QLabel *>(u"statusBadge"_s)->text(), u"Connected (7 tools ready)"_s);
    EXPECT_EQ(page.findChild<QLabel *>(u"transportBadge"_s)->text(), u"SSE"_s);
    page._showDiscoveredToolsDialog(server);
    auto *list = page.findChild<QDialog *>(u"toolsDialog"_s);
    EXPECT_EQ(list->findChild<QLabel *>(u"toolCount"_s)->text(),
              u"2 capabilities discovered and ready for AI agents to call"_s);
    const auto names = list->findChildren<QLabel *>(u"toolName"_s);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.at(0)->text(), u"⚡ unnamed"_s);
    EXPECT_EQ(list->findChildren<QLabel *>(u"propertyChip"_s).size(), 2);
    // Trying a tool from the list opens the sandbox with that tool already picked, even when it
    // has no name.
    QTest::mouseClick(list->findChildren<QPushButton *>(u"tryTool"_s).first(), Qt::LeftButton);
    auto *sandbox = page.findChild<QDialog *>(u"sandboxDialog"_s);
    ASSERT_NE(sandbox, nullptr);
    EXPECT_EQ(sandbox->findChild<QComboBox *>(u"toolPicker"_s)->currentText(), u"unnamed"_s);
}

TEST(CustomMcpPageViews, ARedrawKeepsTheScrollPlace)
{
    CustomMcpPage page{nullptr, false};
    QList<QJsonObject> many;
    // Eight cards are meant to be taller than the 500-pixel page, so there is something to scroll.
    for (int i = 0; i < 8; ++i)
        many << QJsonObject{{u"id"_s, QString::number(i)}, {u"name"_s, u"Server %1"_s.arg(i)},
                            {u"server_url"_s, u"https://mcp%1.example/mcp"_s.arg(i)}};
    page.resize(700, 500);
    page.showLoaded(many, {});
    page.show();
    // The scroll range is known only after layout, so pending events run before it is read.
    QCoreApplication::processEvents();
    auto *bar = page.findChild<QScrollArea *>()->verticalScrollBar();
    // Without a range the place would be 0 before and after, and the test would pass without
    // proving anything.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int scrolledTo = bar->value();

    // What a sync or a switch ends with: the servers drawn again.
    page.showLoaded(many, {});
    // The redrawn content gets its height later, so the old place may be out of reach at first;
    // hence a wait instead of an immediate check.
    EXPECT_TRUE(waitUntil([&] { return bar->value() == scrolledTo; })) << bar->value() << " of " << bar->maximum();
}

// Runs the page against a live backend and an MCP server owned by the test.
class CustomMcpPageLive : public LiveBackend {
protected:
    void SetUp() override
    {
        LiveBackend::SetUp();
        // Lets the backend reach the test's own MCP server. TearDown sets it back to false, so
        // that later tests in the same process do not inherit it.
        backend::rag::setPrivateFetchAllowed(true);
    }
    void TearDown() override
    {
        backend::rag::setPrivateFetchAllowed(false);
        LiveBackend::TearDown();
    }
    // Waits until the named dialog is visible. After a timeout it returns what the last lookup
    // found, null if there was no such dialog, so callers check the result before using it.
    QDialog *dialogNamed(const QString &name)
    {
        QDialog *found = nullptr;
        waitUntil([&] {
            found = page.findChild<QDialog *>(name);
            return found && found->isVisible();
        });
        return found;
    }
    // Reads the message from the page's window, or an empty string while no bar exists, so it can
    // be polled from a wait.
    QString snack()
    {
        auto *bar = page.window()->findChild<VSnackBar *>();
        return bar ? bar->message() : QString();
    }

    // Declared before the page so that it outlives it: members are destroyed in reverse order.
    McpTestServer mcp;
    CustomMcpPage page{nullptr, false};
};

TEST_F(CustomMcpPageLive, AddTestSyncAndTryAServerOverEachTransport)
{
    page.resize(900, 760);
    page.show();
    runTask(page._load());
    EXPECT_EQ(page.findChild<QLabel *>(u"serverCount"_s)->text(), u"Connected MCP Servers (0)"_s);
    ASSERT_NE(page.findChild<QWidget *>(u"presets"_s), nullptr);

    // The number is the index in the dialog's transport box: 0 goes with the plain address and 1
    // with the SSE one.
    const struct {
        QString name;
        QString url;
        int transport;
    } servers[] = {{u"Modern"_s, mcp.url(), 0}, {u"Legacy"_s, mcp.sseUrl(), 1}};
    for (const auto &s : servers) {
        QTest::mouseClick(page.findChild<QPushButton *>(u"addServer"_s), Qt::LeftButton);
        auto *dialog = dialogNamed(u"addServerDialog"_s);
        ASSERT_NE(dialog, nullptr);
        auto *test = dialog->findChild<QPushButton *>(u"testConnection"_s);
        EXPECT_FALSE(test->isEnabled());
        // A name and a blank address are refused before anything is sent.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"serverName"_s), s.name);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);
        // Refusals show in the dialog's own snack bar, while a successful save is reported in the
        // page's window.
        EXPECT_EQ(currentVSnackBar(dialog)->message(), u"Please provide Server Name and URL"_s);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"serverUrl"_s), s.url);
        dialog->findChild<QComboBox *>(u"transport"_s)->setCurrentIndex(s.transport);
        QTest::mouseClick(test, Qt::LeftButton);
        auto *result = dialog->findChild<QLabel *>(u"testResult"_s);
        ASSERT_TRUE(waitUntil([&] { return result->isVisible(); }));
        EXPECT_TRUE(result->text().startsWith(u"✓ Connected! Discovered 3 tools"_s)) << result->text().toStdString();
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);
        // The name is part of the condition because the message from the server saved before may
        // still be showing.
        ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && snack().contains(s.name); }));
        EXPECT_EQ(snack(), u"Custom MCP \"%1\" saved successfully!"_s.arg(s.name));
    }
    ASSERT_EQ(page.servers().size(), 2);

    // At a laptop's width and at 700 the header keeps its title on one line and every card's
    // actions get the room their labels need.
    for (const int width : {1280, 700}) {
        page.resize(width, 800);
        QApplication::processEvents();
        QLabel *title = nullptr;
        for (auto *label : page.findChild<QWidget *>(u"headerCard"_s)->findChildren<QLabel *>())
            title = label->text() == u"Connect External MCP Servers"_s ? label : title;
        ASSERT_NE(title, nullptr);
        // At least the hinted width and at most the hinted height together mean that the title was
        // neither squeezed nor wrapped.
        EXPECT_GE(title->width(), title->sizeHint().width()) << width;
        EXPECT_LE(title->height(), title->sizeHint().height()) << width << ": one line";
        for (auto *button : page.findChildren<QPushButton *>(u"syncServer"_s))
            EXPECT_GE(button->width(), button->sizeHint().width()) << width;
    }

    const auto cards = page.findChildren<QPushButton *>(u"syncServer"_s);
    QTest::mouseClick(cards.last(), Qt::LeftButton);
    // The last save message may still be there, so the wait looks for the word that a sync message
    // starts with.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && snack().startsWith(u"Synced"_s); }));
    EXPECT_TRUE(snack().endsWith(u": 3 tools available!"_s));

    // Finds the server by name instead of assuming an order, and so runs the tool over the SSE
    // transport.
    for (const auto &server : page.servers()) {
        if (server.value(u"name"_s).toString() != u"Legacy"_s)
            continue;
        // The second argument picks the tool to start with, so the test need not touch the picker.
        page._showToolSandboxDialog(server, u"add"_s);
        auto *sandbox = dialogNamed(u"sandboxDialog"_s);
        ASSERT_NE(sandbox, nullptr);
        auto *arguments = sandbox->findChild<QPlainTextEdit *>(u"arguments"_s);
        auto *result = sandbox->findChild<QLabel *>(u"result"_s);
        // Broken arguments are reported in the same label as a tool's answer, with the success
        // property left false.
        arguments->setPlainText(u"{not json"_s);
        QTest::mouseClick(sandbox->findChild<QPushButton *>(u"executeTool"_s), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return result->isVisible(); }));
        EXPECT_FALSE(result->property("success").toBool());
        EXPECT_TRUE(result->text().contains(u"not valid JSON"_s));
        arguments->setPlainText(u"{\"a\": 2, \"b\": 5}"_s);
        QTest::mouseClick(sandbox->findChild<QPushButton *>(u"executeTool"_s), Qt::LeftButton);
        // The label is already visible from the failed attempt, so this waits for success instead
        // of visibility.
        ASSERT_TRUE(waitUntil([&] { return result->property("success").toBool(); }));
        // The label holds the tool's whole answer as JSON. The sum 2 + 5 arrives as the text "7"
        // in the first content entry.
        const auto answer = QJsonDocument::fromJson(result->text().toUtf8()).object();
        EXPECT_EQ(answer.value(u"content"_s).toArray().first().toObject().value(u"text"_s).toString(), u"7"_s);
        sandbox->reject();
    }
}

TEST_F(CustomMcpPageLive, NoAuthenticationSendsNoTokenAndARefusedAddressStaysInTheForm)
{
    page.show();
    runTask(page._load());
    // The preset fills in the name and the authentication fields, so only the address is left to
    // type.
    page._showAddCustomMcpDialog(QJsonObject{{u"name"_s, u"Keyed"_s}, {u"auth_type"_s, u"api_key"_s},
                                             {u"auth_header_name"_s, u"X-Key"_s}, {u"token_hint"_s, u"The key"_s}});
    auto *dialog = dialogNamed(u"addServerDialog"_s);
    ASSERT_NE(dialog, nullptr);
    auto *token = dialog->findChild<QLineEdit *>(u"authToken"_s);
    EXPECT_TRUE(token->isVisible());
    EXPECT_EQ(token->placeholderText(), u"The key"_s);
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    token->setText(u"tool-secret"_s);
    // The first entry means no authentication. It hides the token field without clearing it, so
    // what is sent must follow this choice and not the text.
    dialog->findChild<QComboBox *>(u"authType"_s)->setCurrentIndex(0);
    EXPECT_FALSE(token->isVisible());
    // Typed text stays should the user switch back.
    EXPECT_EQ(token->text(), u"tool-secret"_s);

    // The server now demands exactly the token that was typed, so a connection would succeed if
    // the hidden text were sent. The failed test and the empty authorization header show that it
    // was not.
    mcp.requireBearer(u"tool-secret"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit *>(u"serverUrl"_s), mcp.url());
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"testConnection"_s), Qt::LeftButton);
    auto *result = dialog->findChild<QLabel *>(u"testResult"_s);
    ASSERT_TRUE(waitUntil([&] { return result->isVisible(); }));
    EXPECT_TRUE(result->text().startsWith(u"✕ Test failed: "_s));
    EXPECT_TRUE(mcp.lastAuthorization().isEmpty());

    auto *url = dialog->findChild<QLineEdit *>(u"serverUrl"_s);
    // Plain http to another host breaks the backend's address rule, so the save is refused after
    // the form itself has accepted the name and address.
    url->setText(u"http://mcp.example.com/mcp"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"save"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // The dialog may have no snack bar yet on early polls, so the pointer is checked before
        // its message is read.
        auto *bar = currentVSnackBar(dialog);
        return bar && bar->message().startsWith(u"Save error: "_s);
    }));
    // The backend's own words, with no prefix of the client's making.
    EXPECT_EQ(currentVSnackBar(dialog)->message(),
              u"Save error: An MCP server address must use https (plain http only on this machine)."_s);
    // After a refusal the dialog stays open with the address as typed, so the user can correct it,
    // and no server is added to the page.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(url->text(), u"http://mcp.example.com/mcp"_s);
    EXPECT_TRUE(page.servers().isEmpty());
}
