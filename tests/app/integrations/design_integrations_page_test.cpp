/*
 * Tests the design integrations page, its Figma and Canva browser dialog and the parsing of Figma
 * keys. The page is created through the page registry inside a navigator, and the status and asset
 * reads it makes on loading are answered by a scripted server. Tests then click widgets or start
 * the page's tasks directly, fill in the dialogs those tasks open, and compare messages, flags and
 * widgets with the recorded requests. Tasks that wait for a dialog run detached so that the test
 * can go on and answer it. The last test checks that the page's layout comes to rest at many
 * window sizes.
 */
#include "Integrations/design_browser.h"
#include "Integrations/design_integrations_page.h"
#include "Integrations/integration_pages.h"
#include "Routes/page_registry.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// One provider for each state: connected, configured but not connected, and not configured.
constexpr char kStatus[] = R"({"canva":{"is_connected":true,"configured":true},
                               "figma":{"is_connected":false,"configured":true},
                               "adobe_express":{"is_connected":false,"configured":false}})";
// Ids come both as a number and as strings, and x3 has no title. The provider "sketch" has no tab
// of its own, so its asset counts under "all" only: 4 there, and 1 under each of the three
// provider tabs.
constexpr char kAssets[] = R"({"assets":[
    {"id":1,"provider":"canva","title":"Launch","thumbnail_url":"","file_url":""},
    {"id":"f2","provider":"figma","title":"Hero frame"},
    {"id":"x3","provider":"adobe_express"},
    {"id":"o4","provider":"sketch","title":"Odd one"}]})";

class DesignPageTest : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // Resets animation state before each test, so that a setting from an earlier one does not
        // carry over.
        animations::resetForTesting();
        // The page is created by its registered name in open, so registration has to come first.
        pages::registerIntegrationPages();
    }
    void TearDown() override
    {
        // The window and its pending events go while the base fixture is still up.
        window.reset();
        pump();
        BackendFixture::TearDown();
    }
    // Scripts the two reads a load makes, both for workspace w1, the id that open passes. Calling
    // it again sets the answers for the next load; it does not touch what the page already holds.
    void answerLoad(const QByteArray &status = kStatus, const QByteArray &assets = kAssets)
    {
        server.answer("GET", u"/integrations/design/status/w1"_s, ScriptedAnswer::json(200, status));
        server.answer("GET", u"/integrations/design/w1/assets"_s, ScriptedAnswer::json(200, assets));
    }
    DesignIntegrationsPage *open(const QString &tab)
    {
        // Replacing the navigator destroys the previous window together with its page, so earlier
        // page pointers end here.
        window = std::make_unique<PageNavigator>();
        // The cast is unchecked: it holds only as long as this name is registered for
        // DesignIntegrationsPage.
        auto *page = static_cast<DesignIntegrationsPage *>(
            pages::create(u"DesignIntegrationsPage"_s,
                          {.workspaceId = u"w1"_s, .extra = {{u"workspaceName"_s, u"Acme"_s}, {u"provider"_s, tab}}}));
        window->setRootPage(page);
        showAndWait(window.get(), {1100, 900});
        EXPECT_TRUE(waitUntil([page] { return !page->loading(); }));
        pump();
        return page;
    }
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    bool hasLabel(const QString &text) const
    {
        // Looks for the exact text among labels not hidden within the window, so a label that a
        // redraw has hidden but not yet deleted does not count.
        for (auto *label : window->findChildren<QLabel *>())
            if (label->isVisibleTo(window.get()) && label->text() == text)
                return true;
        return false;
    }
    QPushButton *button(const QString &card, const QString &name) const
    {
        // Cards use the same button names, so the search starts at the card's frame. Null means
        // that either the card or the button is absent.
        auto *frame = find(u"providerCard:"_s + card);
        return frame ? frame->findChild<QPushButton *>(name) : nullptr;
    }
    QList<QJsonObject> bodiesTo(const QString &path) const
    {
        // A request without a JSON body still adds an empty object, so the size of the list is
        // also the number of requests to that path, which the tests use to count status reads.
        QList<QJsonObject> bodies;
        for (const auto &request : server.requests())
            if (request.path == path)
                bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }
    // The shown one: a closed dialog lingers until its deferred deletion.
    QDialog *visibleDialog(const QString &name) const
    {
        for (auto *dialog : window->findChildren<QDialog *>(name))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Waits for the named dialog of the page, fills its fields and presses a button.
    bool answerDialog(const QString &name, const QStringList &texts, const QString &pressed)
    {
        QDialog *dialog = nullptr;
        // The assignment inside the condition is intended: it keeps the dialog found by the last
        // poll for the lines below.
        if (!waitUntil([&] { return (dialog = visibleDialog(name)); }))
            return false;
        // Text number i goes into the field named dialogField followed by i, so two texts fill
        // dialogField0 and dialogField1. The dialog must have at least as many fields as texts are
        // passed.
        for (int i = 0; i < texts.size(); ++i)
            dialog->findChild<QLineEdit *>(u"dialogField%1"_s.arg(i))->setText(texts[i]);
        QTest::mouseClick(dialog->findChild<QPushButton *>(pressed), Qt::LeftButton);
        pump();
        return true;
    }

    std::unique_ptr<PageNavigator> window;
};

} // namespace

TEST_F(DesignPageTest, EachTabShowsItsTitleCardsHeadingAndAssets)
{
    struct Case {
        QString tab;
        QString title;
        QStringList cards;
        QString heading;
        qsizetype assets;
    };
    // The heading turns the id into capitals with a space for the underscore, so adobe_express
    // becomes "ADOBE EXPRESS Assets". The "all" tab has its own heading and shows all three cards.
    const QList<Case> cases = {
        {u"all"_s, u"Design & Assets"_s, {u"canva"_s, u"figma"_s, u"adobe_express"_s}, u"Asset library"_s, 4},
        {u"figma"_s, u"Figma Integration"_s, {u"figma"_s}, u"FIGMA Assets"_s, 1},
        {u"adobe_express"_s, u"Adobe Express Integration"_s, {u"adobe_express"_s}, u"ADOBE EXPRESS Assets"_s, 1},
        {u"canva"_s, u"Canva Integration"_s, {u"canva"_s}, u"CANVA Assets"_s, 1},
    };
    for (const Case &c : cases) {
        answerLoad();
        auto *page = open(c.tab);
        EXPECT_TRUE(hasLabel(c.title)) << c.tab.toStdString();
        for (const QString &id : {u"canva"_s, u"figma"_s, u"adobe_express"_s})
            EXPECT_EQ(bool(find(u"providerCard:"_s + id)), c.cards.contains(id)) << c.tab.toStdString() << id.toStdString();
        EXPECT_EQ(find<QLabel>(u"libraryHeading"_s)->text(), c.heading);
        EXPECT_EQ(page->shownAssets().size(), c.assets);
        // Counts the drawn cards as well as the page's list, so a filter that changed only one of
        // them would be noticed.
        EXPECT_EQ(window->findChildren<QWidget *>(u"assetCard"_s).size(), c.assets);
        EXPECT_EQ(find<QLabel>(u"libraryCount"_s)->text(), QString::number(c.assets));
    }

    answerLoad(kStatus, R"({"assets":[]})");
    auto *page = open(u"adobe_express"_s);
    // The empty text uses the raw provider id, unlike the heading above the library.
    EXPECT_TRUE(hasLabel(u"No adobe_express assets imported yet. Connect and import designs above."_s));
    QTest::mouseClick(find<QWidget>(u"tab:all"_s), Qt::LeftButton);
    pump();
    EXPECT_EQ(page->selectedTab(), u"all"_s);
    EXPECT_TRUE(hasLabel(u"Nothing imported yet. Connect a design tool above and pull in your first asset."_s));
    EXPECT_TRUE(hasLabel(u"Bring finished designs from Canva, Figma and Adobe Express into \u201CAcme\u201D."_s));
    server.clearRequests();
    // Switching tabs redraws the page. Delivering the pending deletions first makes sure that the
    // click below goes to a current tab and not to one waiting to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(find<QWidget>(u"tab:canva"_s), Qt::LeftButton);
    pump();
    EXPECT_EQ(page->selectedTab(), u"canva"_s);
    EXPECT_EQ(server.requests().size(), 0) << "a tab change loads nothing";
}

TEST_F(DesignPageTest, CardButtonsFollowConnectionAndConfiguration)
{
    // Three odd entries: canva has the string "true" instead of a boolean, figma is absent, and
    // adobe_express is an array instead of an object. The first is not connected, and the other
    // two count as not configured.
    answerLoad(R"({"canva":{"is_connected":"true","configured":true},"adobe_express":[]})", R"({})");
    open(u"all"_s);
    EXPECT_TRUE(button(u"canva"_s, u"connectButton"_s)->isEnabled()) << "only a boolean true connects";
    EXPECT_FALSE(find(u"providerCard:canva"_s)->findChild<QWidget *>(u"notConfiguredNote"_s));
    EXPECT_FALSE(button(u"figma"_s, u"connectButton"_s)->isEnabled()) << "no entry: not configured";
    EXPECT_TRUE(find(u"providerCard:figma"_s)->findChild<QWidget *>(u"notConfiguredNote"_s));
    // Adobe Express can import an export link without being connected or configured, so its card
    // offers that button and carries no note, while Figma's connect button is disabled.
    EXPECT_TRUE(button(u"adobe_express"_s, u"browseButton"_s)->isEnabled());
    EXPECT_EQ(button(u"adobe_express"_s, u"browseButton"_s)->text(), u"Import export link"_s);
    EXPECT_TRUE(button(u"adobe_express"_s, u"openExpressButton"_s));
    EXPECT_FALSE(button(u"adobe_express"_s, u"connectButton"_s)) << "Sign in only when configured";
    EXPECT_FALSE(find(u"providerCard:adobe_express"_s)->findChild<QWidget *>(u"notConfiguredNote"_s));

    answerLoad(R"({"canva":{"is_connected":true},"adobe_express":{"is_connected":true}})", R"({})");
    open(u"all"_s);
    EXPECT_EQ(button(u"canva"_s, u"browseButton"_s)->text(), u"Browse & import"_s);
    EXPECT_EQ(button(u"adobe_express"_s, u"browseButton"_s)->text(), u"Import link"_s);
    ASSERT_TRUE(button(u"canva"_s, u"disconnectButton"_s));

    // A disconnection reloads on success; a refusal keeps the cards and clears the busy flag.
    auto *page = static_cast<DesignIntegrationsPage *>(find(u"DesignIntegrationsPage"_s));
    server.answer("DELETE", u"/integrations/design/canva/w1"_s, ScriptedAnswer::json(200, R"({"success":true})"));
    // Scripted before the click because the disconnection triggers a reload, and it is this new
    // status that takes the disconnect button away.
    answerLoad(R"({"canva":{"is_connected":false,"configured":true}})", R"({})");
    // Drops the opening's requests, so the one status read counted below can only be the reload.
    server.clearRequests();
    QTest::mouseClick(button(u"canva"_s, u"disconnectButton"_s), Qt::LeftButton);
    // Both flags may be false before the click has taken effect; the message, empty until then,
    // shows that the work is done.
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !page->loading() && !page->lastMessage().isEmpty(); }));
    EXPECT_EQ(page->lastMessage(), u"Canva disconnected."_s);
    EXPECT_FALSE(page->lastMessageWasError());
    EXPECT_EQ(bodiesTo(u"/integrations/design/status/w1"_s).size(), 1) << "a disconnection reloads";
    EXPECT_FALSE(button(u"canva"_s, u"disconnectButton"_s));

    // The body is plain text with no detail to show, so the page falls back to its fixed message.
    server.answer("DELETE", u"/integrations/design/figma/w1"_s, ScriptedAnswer::text(500, "down"));
    server.clearRequests();
    // Called directly, since the status has no figma entry and the page therefore does not treat
    // it as connected.
    runTask(page->_disconnect(u"figma"_s));
    EXPECT_EQ(page->lastMessage(), u"Could not disconnect."_s);
    EXPECT_TRUE(page->lastMessageWasError());
    EXPECT_FALSE(page->busy());
    // The single request is the DELETE itself.
    EXPECT_EQ(server.requests().size(), 1) << "a refused disconnection reloads nothing";
}

TEST_F(DesignPageTest, AFigmaTokenIsMaskedSentTrimmedOnceAndLeavesNoTrace)
{
    answerLoad();
    auto *page = open(u"figma"_s);
    server.answer("POST", u"/integrations/design/figma/connect-token"_s,
                  ScriptedAnswer::json(200, R"({"success":true,"account":"Ana"})"));

    // Dismissing the method sheet sends nothing.
    detached_task::runDetached(page->_connect(u"figma"_s), u"test"_s);
    // The task is now waiting for a choice in the sheet, which is why it was started detached.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QPushButton *>(u"tokenOption"_s); }));
    QTest::keyClick(window->findChild<QPushButton *>(u"tokenOption"_s), Qt::Key_Escape);
    // The closed sheet may be hidden or already deleted, and either will do.
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<QPushButton *>(u"tokenOption"_s) ||
                                       !window->findChild<QPushButton *>(u"tokenOption"_s)->isVisible(); }));
    pump(50);
    EXPECT_FALSE(page->busy());

    detached_task::runDetached(page->_connect(u"figma"_s), u"test"_s);
    // Visibility is part of the condition because the option of the dismissed sheet may still
    // exist.
    ASSERT_TRUE(waitUntil([&] { auto *b = window->findChild<QPushButton *>(u"tokenOption"_s); return b && b->isVisible(); }));
    QTest::mouseClick(window->findChild<QPushButton *>(u"tokenOption"_s), Qt::LeftButton);
    QDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog(u"figmaTokenDialog"_s)); }));
    // Accepting can delete the dialog along with its field. The guarded pointer turns null then,
    // where a plain one would dangle, so the later check can accept either a deleted or an emptied
    // field.
    QPointer<QLineEdit> field = dialog->findChild<QLineEdit *>(u"dialogField0"_s);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(answerDialog(u"figmaTokenDialog"_s, {u"  figd_secret_token_value_1234  "_s}, u"dialogAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && !page->loading() && !page->lastMessage().isEmpty(); }));
    EXPECT_TRUE(!field || field->text().isEmpty()) << "the dialog's field is emptied";
    const auto sent = bodiesTo(u"/integrations/design/figma/connect-token"_s);
    ASSERT_EQ(sent.size(), 1);
    // The blanks around the typed token are removed before it is sent.
    EXPECT_EQ(sent[0].value(u"personal_access_token"_s).toString(), u"figd_secret_token_value_1234"_s);
    EXPECT_EQ(sent[0].value(u"workspace_id"_s).toString(), u"w1"_s);
    EXPECT_EQ(page->lastMessage(), u"Figma connected as Ana."_s);
    // One read from opening the page and one from the reload after connecting.
    EXPECT_EQ(bodiesTo(u"/integrations/design/status/w1"_s).size(), 2) << "a token connection reloads";

    server.answer("POST", u"/integrations/design/figma/connect-token"_s,
                  ScriptedAnswer::json(422, R"({"detail":"That does not look like a Figma personal access token."})"));
    // Goes straight to the token dialog, without the sheet that offers the method.
    detached_task::runDetached(page->_connectFigmaToken(), u"test"_s);
    EXPECT_TRUE(answerDialog(u"figmaTokenDialog"_s, {u"x"_s}, u"dialogAccept"_s));
    // The last message was a success, so the error flag becomes true only when this attempt has
    // been refused.
    ASSERT_TRUE(waitUntil([&] { return page->lastMessageWasError(); }));
    EXPECT_EQ(page->lastMessage(), u"That does not look like a Figma personal access token."_s);
    EXPECT_FALSE(page->busy());

    detached_task::runDetached(page->_connectFigmaToken(), u"test"_s);
    EXPECT_TRUE(answerDialog(u"figmaTokenDialog"_s, {u"never-sent"_s}, u"dialogCancel"_s));
    pump(50);
    // The two are the accepted token and the refused one; the cancelled dialog would have made a
    // third.
    EXPECT_EQ(bodiesTo(u"/integrations/design/figma/connect-token"_s).size(), 2) << "cancel sends nothing";
}

TEST_F(DesignPageTest, LinkImportsSendATitleOnlyWhenGivenAndFailuresKeepThePage)
{
    answerLoad();
    auto *page = open(u"adobe_express"_s);
    server.answer("POST", u"/integrations/design/w1/import-url"_s, ScriptedAnswer::json(200, R"({"asset":{}})"));
    QTest::mouseClick(button(u"adobe_express"_s, u"browseButton"_s), Qt::LeftButton);
    // The second field is the title. Given only as blanks, it counts as not given.
    EXPECT_TRUE(answerDialog(u"importLinkDialog"_s, {u" https://express.adobe.com/x "_s, u"   "_s}, u"dialogAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->busy() && page->lastMessage() == u"Imported into your asset library."_s; }));
    auto sent = bodiesTo(u"/integrations/design/w1/import-url"_s);
    ASSERT_EQ(sent.size(), 1);
    // Comparing the whole object shows that the title key is left out, not sent empty, and that
    // the link was trimmed.
    EXPECT_EQ(sent[0], (QJsonObject{{u"url"_s, u"https://express.adobe.com/x"_s}, {u"provider"_s, u"adobe_express"_s}}));

    // A plain text error has no reason to show, so the fixed message appears. The request must
    // still have carried the title "Promo".
    server.answer("POST", u"/integrations/design/w1/import-url"_s, ScriptedAnswer::text(502, "gateway"));
    detached_task::runDetached(page->_importUrl(u"adobe_express"_s), u"test"_s);
    EXPECT_TRUE(answerDialog(u"importLinkDialog"_s, {u"https://e/x"_s, u"Promo"_s}, u"dialogAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return page->lastMessageWasError(); }));
    EXPECT_EQ(page->lastMessage(), u"Could not import that link."_s);
    EXPECT_EQ(bodiesTo(u"/integrations/design/w1/import-url"_s).last().value(u"title"_s).toString(), u"Promo"_s);
    EXPECT_FALSE(page->busy());
    ASSERT_TRUE(currentVSnackBar(page));
    EXPECT_TRUE(currentVSnackBar(page)->isErrorLook());
}

TEST_F(DesignPageTest, AFailedReloadKeepsTheLastGoodLoadAndDeletionReloads)
{
    answerLoad();
    auto *page = open(u"all"_s);
    // Only the asset read fails; the status keeps its good answer. The four assets already held
    // must survive the failure.
    server.answer("GET", u"/integrations/design/w1/assets"_s, ScriptedAnswer::json(500, R"({"error":"x"})"));
    runTask(page->_load());
    EXPECT_EQ(page->errorText(), std::optional(u"Could not load the asset library."_s));
    EXPECT_EQ(page->assets().size(), 4);
    // The frame says why in the body's place; its Retry reads again.
    EXPECT_TRUE(isShown(find(u"pageError"_s)));
    EXPECT_TRUE(findLabel(find(u"pageError"_s), u"Could not load the asset library."_s));
    answerLoad();
    click(find<QPushButton>(u"retryButton"_s));
    ASSERT_TRUE(waitUntil([page] { return !page->loading() && !page->errorText(); }));
    EXPECT_EQ(window->findChildren<QWidget *>(u"assetCard"_s).size(), 4);

    server.answer("DELETE", u"/integrations/design/assets/f2"_s, ScriptedAnswer::json(200, R"({"success":true})"));
    // The answer still lists f2, so the result tells a reload from a local removal: taking f2 out
    // of the four held assets would leave 3, while reading the list again gives 1.
    answerLoad(kStatus, R"({"assets":[{"id":"f2","provider":"figma"}]})");
    runTask(page->deleteAsset(u"f2"_s));
    EXPECT_FALSE(page->errorText());
    EXPECT_EQ(page->assets().size(), 1);
    // Lets the replaced error view and headings really go, so the counts below see only the
    // current widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find(u"pageError"_s));
    EXPECT_EQ(window->findChildren<QLabel *>(u"libraryCount"_s).size(), 1) << "a redraw leaves no old heading behind";
    EXPECT_EQ(find<QLabel>(u"libraryCount"_s)->text(), u"1"_s);

    // Here the error has a detail, and it is shown as the message.
    server.answer("DELETE", u"/integrations/design/assets/f2"_s, ScriptedAnswer::json(404, R"({"detail":"Asset not found."})"));
    runTask(page->deleteAsset(u"f2"_s));
    EXPECT_EQ(page->lastMessage(), u"Asset not found."_s);
}

TEST(DesignFigmaKey, LinksAndBareKeys)
{
    struct Case { QString text; QString key; };
    // The key is the path segment after "design" or "file", whatever the host, with the query left
    // out and %20 decoded to a space. Text that does not fit, such as a proto link or a path
    // ending at "design", comes back unchanged, and so does an empty one.
    const Case cases[] = {
        {u"AbC123"_s, u"AbC123"_s},
        {u"https://www.figma.com/design/AbC123/My-Brand"_s, u"AbC123"_s},
        {u"https://figma.com/file/AbC123/My-Brand?node-id=1-2"_s, u"AbC123"_s},
        {u"https://other.host/design/Ab%20C"_s, u"Ab C"_s},
        {u"https://www.figma.com/proto/AbC123/x"_s, u"https://www.figma.com/proto/AbC123/x"_s},
        {u"https://www.figma.com/design"_s, u"https://www.figma.com/design"_s},
        {u""_s, u""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(design_tools::extractFigmaKey(c.text), c.key) << c.text.toStdString();
}

// Here the browser dialog is itself the window, so no page or navigator is involved.
class DesignBrowserTest : public BackendFixture {
protected:
    DesignBrowserModal *open(const QString &provider)
    {
        window = std::make_unique<DesignBrowserModal>(u"w1"_s, provider);
        showAndWait(window.get(), {800, 700});
        // Does not wait for a load: the Figma browser makes no request on opening, and the Canva
        // test waits for its own.
        pump();
        return window.get();
    }
    void TearDown() override
    {
        window.reset();
        pump();
        BackendFixture::TearDown();
    }
    std::unique_ptr<DesignBrowserModal> window;
};

TEST_F(DesignBrowserTest, FramesAreImportedFromTheFileTheyWereListedFor)
{
    auto *browser = open(u"figma"_s);
    EXPECT_EQ(server.requests().size(), 0) << "a Figma browser starts empty";
    auto *field = browser->findChild<QLineEdit *>(u"figmaFileField"_s);
    // With the field empty the browser reports an error and sends nothing.
    runTask(browser->_load());
    EXPECT_EQ(browser->errorText(), std::optional(u"Paste a full Figma file URL or enter its key"_s));
    EXPECT_EQ(server.requests().size(), 0);

    // The second item has no id or page and must still be listed.
    server.answer("GET", u"/integrations/design/figma/w1/items"_s,
                  ScriptedAnswer::json(200, R"({"items":[{"id":"1:2","title":"Hero","page":"Page 1"},{"title":"Nameless"}]})"));
    field->setText(u" https://www.figma.com/design/KEY1/Brand "_s);
    QTest::mouseClick(browser->findChild<QPushButton *>(u"figmaSearchButton"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([browser] { return !browser->loading() && browser->items().size() == 2; }));
    // The key KEY1 is taken out of the pasted link, blanks included, before it goes into the
    // query.
    EXPECT_EQ(QUrlQuery(server.requests().last().rawQuery).queryItemValue(u"figma_file_key"_s), u"KEY1"_s);
    EXPECT_EQ(browser->findChildren<QWidget *>(u"designItem"_s).size(), 2);

    // The field changes after the frames were listed. The import must still name KEY1, because the
    // node id 1:2 belongs to the file the list came from and not to OTHERKEY.
    field->setText(u"OTHERKEY"_s);
    server.answer("POST", u"/integrations/design/figma/w1/import"_s, ScriptedAnswer::json(400, R"({"detail":"No such frame."})"));
    runTask(browser->_import(browser->items().first()));
    const auto body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body, (QJsonObject{{u"file_key"_s, u"KEY1"_s}, {u"node_id"_s, u"1:2"_s}, {u"title"_s, u"Hero"_s}}));
    EXPECT_EQ(browser->lastMessage(), u"No such frame."_s);
    // A failed import must release the item, or it would go on being shown as importing.
    EXPECT_FALSE(browser->importingId());

    server.answer("GET", u"/integrations/design/figma/w1/items"_s, ScriptedAnswer::json(500, "{}"));
    runTask(browser->_load());
    EXPECT_EQ(browser->errorText(), std::optional(u"Could not load designs."_s));
    EXPECT_EQ(browser->items().size(), 2) << "a failed search keeps the earlier frames";
}

TEST_F(DesignBrowserTest, CanvaListsOnOpeningAndSaysWhenThereIsNothing)
{
    server.answer("GET", u"/integrations/design/canva/w1/items"_s, ScriptedAnswer::json(200, R"({"items":[]})"));
    auto *browser = open(u"canva"_s);
    // The request count is part of the condition because loading could be false before the read
    // has begun.
    ASSERT_TRUE(waitUntil([this, browser] { return !browser->loading() && server.requests().size() == 1; }));
    pump();
    auto *empty = browser->findChild<QLabel *>(u"browserEmpty"_s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), u"No designs found in this Canva account yet."_s);
}

// The page comes to rest at every size: the asset grid's height follows its width, so near the
// height where the list's scroll bar comes and goes the two must not keep resizing each other.
TEST_F(DesignPageTest, ThePageSettlesAtEverySize)
{
    answerLoad(kStatus, R"({"assets":[
        {"id":1,"provider":"canva","title":"One"},{"id":2,"provider":"canva","title":"Two"},
        {"id":3,"provider":"figma","title":"Three"},{"id":4,"provider":"figma","title":"Four"},
        {"id":5,"provider":"canva","title":"Five"},{"id":6,"provider":"figma","title":"Six"},
        {"id":7,"provider":"canva","title":"Seven"}]})");
    open(u"all"_s);
    auto *scroll = find<QScrollArea>(u"designScroll"_s);
    ASSERT_TRUE(scroll);
    QWidget *content = scroll->widget();

    // Counts the content widget's resize events while the layout should be at rest. Returning
    // false passes each event on, so counting does not change the behaviour being measured.
    struct ResizeCounter : QObject {
        int resizes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            resizes += event->type() == QEvent::Resize;
            return false;
        }
    } counter;
    content->installEventFilter(&counter);
    // At widths on both sides of the grid's column steps, window heights around the one at which
    // the whole list just fits.
    for (const int width : {700, 905, 1100, 1290}) {
        // A very tall window first, so that the list has room and the viewport's width is measured
        // without a vertical scroll bar taking part of it.
        window->resize(width, 2400);
        pump();
        // The height taken by everything outside the viewport. Added to the content's height for
        // this width, it gives the window height at which the list just fits: with 150 and 900
        // that is 1050, and the sweep runs from 990 to 1110.
        const int chrome = window->height() - scroll->viewport()->height();
        const int needed = content->heightForWidth(scroll->viewport()->width());
        ASSERT_GT(needed, 0);
        // Up through the edge and back down: the grid's last height must not decide the next.
        QList<int> heights;
        // Steps of 3 from 60 below the edge to 60 above it, 41 heights in all.
        for (int height = needed + chrome - 60; height <= needed + chrome + 60; height += 3)
            heights.append(height);
        // The way down starts 1 higher and takes steps of 5, so it mostly stops at other heights
        // than the way up.
        for (int height = needed + chrome + 61; height >= needed + chrome - 61; height -= 5)
            heights.append(height);
        for (const int height : std::as_const(heights)) {
            window->resize(width, height);
            pump();
            // Set to zero only after the window's own change has been handled, so just the resizes
            // that go on by themselves are counted.
            counter.resizes = 0;
            // A scroll bar and a grid that kept changing each other would cause new resizes in
            // these passes; a settled layout causes none.
            for (int pass = 0; pass < 20; ++pass)
                QCoreApplication::processEvents();
            ASSERT_EQ(counter.resizes, 0) << "still resizing at " << width << "x" << height;
        }
    }
}
