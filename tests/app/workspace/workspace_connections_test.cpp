/*
 * Checks the channel and editor cards of a workspace, first as plain functions over maps and JSON,
 * then as a live section driven through its buttons. The fixture puts the section on a pushed
 * page; tests click cards and sheets, then compare what the card says, what the snack bar says and
 * what the stored workspace record holds. Tests that use the scripted server create and fetch
 * their workspace first, because API calls go to that server after the switch. The poll interval
 * and the editor bridge are shared across tests, so teardown puts them back.
 */
#include "Workspace/Connections/workspace_connections_section.h"

#include "Integrations/integration_pages.h"
#include "Integrations/social_channel_setup_page.h"
#include "Routes/page_registry.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Workspace/Brand/brand_settings_integrations.h"
#include "Workspace/Connections/nle_editor_cards.h"
#include "UI/Feedback/v_snack_bar.h"
#include "brand_fixture.h"
#include "support/scripted_server.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

// The lookup takes two maps, the local overrides and the accounts of the record. A missing entry
// means not connected, an override beats the record, and twitter and x_twitter answer for each
// other in both maps.
TEST(WorkspaceConnectionsLogic, XAndTwitterAreOneChannelAndLocalAnswersWin)
{
    using connections::isPlatformConnected;
    struct Case {
        const char *name;
        QMap<QString, bool> overrides;
        QMap<QString, bool> accounts;
        QString id;
        bool connected;
    };
    // In "twin override wins" the override sits under twitter as false while the record has
    // x_twitter as true. Asking for x_twitter gives false, so the twin's override counts before
    // the record's own entry. The reddit row makes sure the twin rule does not spread to other
    // ids.
    const Case cases[] = {
        {"twitter in the record", {}, {{u"twitter"_s, true}}, u"x_twitter"_s, true},
        {"x in the record", {}, {{u"x_twitter"_s, true}}, u"twitter"_s, true},
        {"no entry", {}, {}, u"youtube"_s, false},
        {"false entry", {}, {{u"youtube"_s, false}}, u"youtube"_s, false},
        {"override wins", {{u"youtube"_s, false}}, {{u"youtube"_s, true}}, u"youtube"_s, false},
        {"twin override wins", {{u"twitter"_s, false}}, {{u"x_twitter"_s, true}}, u"x_twitter"_s, false},
        {"other channels have no twin", {}, {{u"twitter"_s, true}}, u"reddit"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPlatformConnected(c.overrides, c.accounts, c.id), c.connected) << c.name;

    // Writing one of the two ids sets both keys and leaves the rest alone: x_twitter set to false
    // also gives twitter false, and linkedin stays true. With one key written, a true left under
    // the other could still answer for the channel.
    const auto written = connections::withChannel({{u"linkedin"_s, true}}, u"x_twitter"_s, false);
    EXPECT_EQ(written, (QMap<QString, bool>{{u"linkedin"_s, true}, {u"twitter"_s, false}, {u"x_twitter"_s, false}}));
}

TEST(WorkspaceEditorCards, RunningStateAndInstallAnswers)
{
    DesktopNleStatus all;
    // The chain raises the supported flag and the four running flags. isRunning must still say
    // false for final_cut_pro even though its flag is set, and true for the other editors.
    all.supported = all.resolveRunning = all.premiereRunning = all.afterEffectsRunning = all.finalCutRunning = true;
    for (const auto &editor : nle_editors::editors())
        EXPECT_EQ(nle_editors::isRunning(editor.id, all), editor.id != u"final_cut_pro"_s) << editor.id.toStdString();
    // A default status must read as nothing running, so that a card cannot claim a running editor
    // without a flag having been set.
    for (const auto &editor : nle_editors::editors())
        EXPECT_FALSE(nle_editors::isRunning(editor.id, DesktopNleStatus{})) << editor.id.toStdString();

    struct Case {
        QJsonObject answer;
        QString text;
        bool success;
    };
    // A message in a failed answer is shown word for word; without one the fixed failure text
    // steps in. An empty object has no success key and counts as a failure, so a broken answer
    // cannot look like an installed extension.
    const Case cases[] = {
        {{{u"success"_s, true}}, u"Extension installed!"_s, true},
        {{{u"success"_s, false}}, u"Install failed"_s, false},
        {{}, u"Install failed"_s, false},
        {{{u"success"_s, false}, {u"message"_s, u"Could not locate Adobe CEP extensions directory."_s}},
         u"Could not locate Adobe CEP extensions directory."_s, false},
    };
    for (const Case &c : cases) {
        const auto message = nle_editors::installMessage(c.answer);
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(message.success, c.success) << c.text.toStdString();
    }
}

namespace {

// The section on a page of its own, as the detail page shows it, for the signed-in user.
class ConnectionsTest : public brand_testing::BrandScreenTest {
protected:
    // Both settings outlive a single test. A 20 ms poll interval or a made-up process list left
    // behind would carry over into the next test.
    void TearDown() override
    {
        DesktopNleBridge::instance().resetForTesting();
        WorkspaceConnectionsSection::setSignInPollIntervalForTesting(3000);
        BrandScreenTest::TearDown();
    }
    // Builds a new section in a holder, pushes the holder and remembers both. A second call pushes
    // another page and moves the two pointers to it, so the helpers then look at the newest
    // section. Status checks start after the push and on request, since they can turn cards back
    // and rewrite the record.
    WorkspaceConnectionsSection *open(const Workspace &workspace, bool statusChecks = false)
    {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        section = new WorkspaceConnectionsSection(workspace, holder);
        column->addWidget(section);
        // The stretch takes up the spare height, so the section stays at the top at its natural
        // size.
        column->addStretch(1);
        push(holder);
        holderPage = holder;
        if (statusChecks)
            section->startStatusChecks();
        return section;
    }
    // A card's object name is "channel_" plus the channel id, so youtube gives channel_youtube. It
    // is looked up afresh on each call, and no card pointer is kept between steps.
    QWidget *card(const QString &id) const { return shown(section, u"channel_"_s + id); }
    // Reads the wording the user sees, not the section's state. A card or label that cannot be
    // found also gives false, so a false answer does not prove that the card is there.
    bool cardSaysConnected(const QString &id) const
    {
        QWidget *c = card(id);
        auto *status = c ? findByObjectName<QLabel>(c, u"channelStatus"_s) : nullptr;
        return status && status->text().contains(u"Connected & ready"_s);
    }
    // Waits until the card and the named button both exist, then looks them up again for the
    // click. A timeout comes back as false, so callers must wrap the call in ASSERT_TRUE to stop
    // there.
    bool clickIn(const QString &channel, const QString &button)
    {
        if (!waitUntil([&] { return card(channel) && findByObjectName<QAbstractButton>(card(channel), button); }))
            return false;
        findByObjectName<QAbstractButton>(card(channel), button)->click();
        return true;
    }
    // A button of the open sheet.
    bool clickInSheet(const QString &name) { return clickShown(navigator, name); }
    // Reads the record anew, apart from what the section believes, so that a card which turned
    // without a saved write is noticed.
    QMap<QString, bool> storedAccounts(const QString &id) { return fetch(id).connectedAccounts; }
    void useScripted() { ApiConfig::setBaseUrlForTesting(scripted.baseUrl()); }
    // Completes a platform's consent of the signed-in user on the backend, as the browser would.
    void consentOnBackend(const QString &platform)
    {
        // The address comes from the same service calls the app has for connecting. Ids other than
        // youtube and reddit take the LinkedIn address, so a further platform needs its own branch
        // here, or it would post LinkedIn's state to its own path.
        QString url;
        if (platform == u"youtube"_s)
            url = runTask(ApiService::getYouTubeConnectUrl());
        else if (platform == u"reddit"_s)
            url = runTask(ApiService::getRedditConnectUrl());
        else
            url = runTask(ApiService::getLinkedInConnectUrl());
        const QString state = QUrlQuery(QUrl(url)).queryItemValue(u"state"_s);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(backend.baseUrl() + u"/"_s + platform + u"/connect"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        // The state from the address goes back in the form body. It is percent-encoded so that
        // characters such as + and & survive form decoding.
        QNetworkReply *reply = network.post(request, "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
        // The reply goes in as a parameter, which lives in the coroutine's own frame. runTask
        // waits for the coroutine to end, so the reply may be released on the next line.
        runTask([](QNetworkReply *reply) -> QCoro::Task<> { co_await reply; }(reply));
        reply->deleteLater();
    }

    ScriptedServer scripted;
    // Neither pointer owns anything: the section is a child of the holder, and the holder was
    // handed to push. They are not cleared when the page goes, so they must not be used after
    // that.
    WorkspaceConnectionsSection *section = nullptr;
    QWidget *holderPage = nullptr;
};

} // namespace

// Runs the same clicks twice, once as the owner, whose write succeeds, and once as a reader, whose
// write is refused. The second card must stay as it was while the snack bar gives the reason.
TEST_F(ConnectionsTest, AManualChannelShowsConnectedOnlyOnceTheWorkspaceHoldsIt)
{
    const QString id = createWorkspace(u"Bakery"_s);
    open(fetch(id));
    EXPECT_FALSE(cardSaysConnected(u"instagram"_s));
    ASSERT_TRUE(clickIn(u"instagram"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"connectAccountButton"_s));
    ASSERT_TRUE(waitUntil([&] { return cardSaysConnected(u"instagram"_s); }));
    EXPECT_EQ(snackText(holderPage), u"Instagram Reels & Feed connected successfully."_s);
    EXPECT_TRUE(storedAccounts(id).value(u"instagram"_s));

    // A member who may only read cannot write the record: the card must not claim the link.
    joinAsMember(id, u"read"_s);
    // The section is opened again so that it is built from the workspace as fetched for the
    // member, not from the owner's copy.
    open(fetch(id));
    ASSERT_TRUE(clickIn(u"tiktok"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"connectAccountButton"_s));
    // Compared by its beginning, because the rest of the text carries the reason of the failure.
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage).startsWith(u"Could not connect TikTok for Business: "_s); }));
    EXPECT_FALSE(cardSaysConnected(u"tiktok"_s));
    // The owner signs in again so that the final read is the owner's view of the record.
    signIn(owner);
    EXPECT_FALSE(storedAccounts(id).value(u"tiktok"_s));
}

// The record starts with the twitter key alone, yet the card is the one for x_twitter. After the
// disconnect both keys must be there and false.
TEST_F(ConnectionsTest, TwitterInTheRecordIsTheXCardAndDisconnectWritesBothKeys)
{
    const QString id = createWorkspace(u"Bakery"_s, {{u"connected_accounts"_s, QJsonObject{{u"twitter"_s, true}}}});
    open(fetch(id));
    ASSERT_TRUE(cardSaysConnected(u"x_twitter"_s));
    ASSERT_TRUE(clickIn(u"x_twitter"_s, u"disconnectButton"_s));
    ASSERT_TRUE(answerDialog(u"disconnectDialog"_s, u"questionAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage) == u"X (Twitter) disconnected."_s; }));
    EXPECT_FALSE(cardSaysConnected(u"x_twitter"_s));
    const auto accounts = storedAccounts(id);
    // With true as the default, a missing key fails the check too. The result is false just when
    // the key was stored as false.
    EXPECT_EQ(accounts.value(u"twitter"_s, true), false);
    EXPECT_EQ(accounts.value(u"x_twitter"_s, true), false);
}

// Goes through three stages: signing in launches the connect page, the lack of consent leaves card
// and record unlinked, and a check after the consent turns both.
TEST_F(ConnectionsTest, YouTubeIsConnectedOnlyWhenTheBackendSaysSo)
{
    const QString id = createWorkspace(u"Bakery"_s);
    open(fetch(id));
    ASSERT_TRUE(clickIn(u"youtube"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"signInButton"_s));
    ASSERT_TRUE(waitUntil([&] { return !facilities.urlLauncher->launched.isEmpty(); }));
    EXPECT_TRUE(facilities.urlLauncher->launched.first().toString().startsWith(backend.baseUrl()));
    // The browser opened, but nobody consented yet.
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage).startsWith(u"YouTube is not connected yet."_s); }));
    EXPECT_FALSE(cardSaysConnected(u"youtube"_s));
    EXPECT_FALSE(storedAccounts(id).value(u"youtube"_s));

    // The helper asks for a connect address of its own, so this consent does not depend on the
    // link the launcher was given earlier.
    consentOnBackend(u"youtube"_s);
    ASSERT_TRUE(clickIn(u"youtube"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"checkConnectionButton"_s));
    ASSERT_TRUE(waitUntil([&] { return cardSaysConnected(u"youtube"_s); }));
    // The card may turn before the write to the record has landed, so the record is waited for
    // instead of being read once.
    EXPECT_TRUE(waitUntil([&] { return storedAccounts(id).value(u"youtube"_s); }));
}

TEST_F(ConnectionsTest, ACardTurnsConnectedOnceTheBrowserConsentsWithoutAskingToCheck)
{
    // Set before the section opens, so the sign-in below already polls at 20 ms and the consent is
    // noticed without a long wait.
    WorkspaceConnectionsSection::setSignInPollIntervalForTesting(20);
    const QString id = createWorkspace(u"Bakery"_s);
    open(fetch(id));
    ASSERT_TRUE(clickIn(u"reddit"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"signInButton"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage).startsWith(u"Reddit is not connected yet."_s); }));
    // The section stays in this waiting state after the browser was launched. It must leave it
    // once the consent is found, which the last line of the test checks.
    EXPECT_TRUE(section->isAwaitingSignIn(u"reddit"_s));
    // The user may not see a browser at all: the link can be copied to open by hand.
    VSnackBar *bar = currentVSnackBar(holderPage);
    ASSERT_TRUE(bar);
    bar->triggerAction();
    // The bar's action must copy the same address the launcher got. value(0) yields an empty URL
    // for an empty list, where first() would not be allowed.
    EXPECT_EQ(QApplication::clipboard()->text(), facilities.urlLauncher->launched.value(0).toString());

    consentOnBackend(u"reddit"_s);
    // Nothing was clicked after the consent, so polling alone has to turn the card, change the
    // message and update the record.
    ASSERT_TRUE(waitUntil([&] { return cardSaysConnected(u"reddit"_s); }));
    EXPECT_TRUE(waitUntil([&] { return snackText(holderPage) == u"Reddit connected successfully."_s; }));
    EXPECT_TRUE(waitUntil([&] { return storedAccounts(id).value(u"reddit"_s); }));
    EXPECT_FALSE(section->isAwaitingSignIn(u"reddit"_s));
}

TEST_F(ConnectionsTest, WithoutABrowserTheSheetStaysAndOffersTheLinkToCopy)
{
    // The fake launcher turns down each address it is given, which stands for a machine without a
    // browser.
    facilities.urlLauncher->accepts = [](const QUrl &) { return false; };
    const QString id = createWorkspace(u"Bakery"_s);
    open(fetch(id));
    ASSERT_TRUE(clickIn(u"youtube"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"signInButton"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage).startsWith(u"Could not open YouTube auth: no browser could be started."_s); }));
    VSnackBar *bar = currentVSnackBar(holderPage);
    ASSERT_TRUE(bar);
    // A failed launch has the error look, and its action still copies the link, so the user has a
    // way to go on.
    EXPECT_TRUE(bar->isErrorLook());
    bar->triggerAction();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(backend.baseUrl() + u"/youtube/connect"_s)) << copied.toStdString();
    // Still open: the user signs in by hand, then checks.
    consentOnBackend(u"youtube"_s);
    // No card was clicked again before this, so the step fails if the sheet closed after the
    // failed launch.
    ASSERT_TRUE(clickInSheet(u"checkConnectionButton"_s));
    EXPECT_TRUE(waitUntil([&] { return cardSaysConnected(u"youtube"_s); }));
}

TEST_F(ConnectionsTest, TheOpeningStatusReadsCorrectTheRecord)
{
    const QString id = createWorkspace(u"Bakery"_s, {{u"connected_accounts"_s,
                                                      QJsonObject{{u"youtube"_s, true}, {u"linkedin"_s, true}}}});
    // The second argument starts the status checks. The record claims two links the backend does
    // not have, which gives the checks something to correct.
    open(fetch(id), true);
    // Neither is linked on the backend: both cards turn back and the record follows.
    EXPECT_TRUE(waitUntil([&] { return !cardSaysConnected(u"youtube"_s) && !cardSaysConnected(u"linkedin"_s); }));
    // Reading with true as the default makes a missing key count as connected, so the wait ends
    // when both keys are stored as false.
    EXPECT_TRUE(waitUntil([&] {
        const auto accounts = storedAccounts(id);
        return !accounts.value(u"youtube"_s, true) && !accounts.value(u"linkedin"_s, true);
    }));
}

TEST_F(ConnectionsTest, ARefusedRevokeIsReportedAndTheChannelStaysConnected)
{
    const QString id = createWorkspace(u"Bakery"_s, {{u"connected_accounts"_s, QJsonObject{{u"reddit"_s, true}}}});
    // Read while the API still points to the in-process backend, since the scripted server is
    // taught just the disconnect route.
    const Workspace workspace = fetch(id);
    useScripted();
    scripted.answer("POST", u"/reddit/disconnect"_s, ScriptedAnswer::json(500, R"({"detail": "down"})"));
    open(workspace);
    ASSERT_TRUE(clickIn(u"reddit"_s, u"disconnectButton"_s));
    ASSERT_TRUE(answerDialog(u"disconnectDialog"_s, u"questionAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage).startsWith(u"Failed to disconnect Reddit Communities: "_s); }));
    EXPECT_TRUE(waitUntil([&] { return cardSaysConnected(u"reddit"_s); }));
    // The busy state must end with the failure as well, otherwise the card would go on as if the
    // disconnect were still running.
    EXPECT_FALSE(section->isDisconnecting(u"reddit"_s));
    // The scripted server keeps the requests it received. A PATCH among them would mean that the
    // section went on to change the record although the revoke had failed.
    for (const auto &request : scripted.requests())
        EXPECT_NE(request.method, QByteArray("PATCH")) << "the workspace must keep the channel";
}

// The address to open comes from the server's answer, so its scheme is checked before the launcher
// sees it. YouTube starts from its sheet and LinkedIn directly from its card, and each path has
// its own wording for the refusal.
TEST_F(ConnectionsTest, LinksThatAreNotWebPagesAreNeverOpened)
{
    const QString id = createWorkspace(u"Bakery"_s);
    const Workspace workspace = fetch(id);
    useScripted();
    scripted.answer("GET", u"/youtube/connect-url"_s, ScriptedAnswer::json(200, R"({"url": "file:///etc/passwd"})"));
    // The delimiter j is needed because the text contains a closing bracket followed by a quote,
    // which would end a plain raw string early.
    scripted.answer("GET", u"/linkedin/connect-url"_s, ScriptedAnswer::json(200, R"j({"url": "javascript:alert(1)"})j"));
    open(workspace);
    ASSERT_TRUE(clickIn(u"youtube"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"signInButton"_s));
    EXPECT_TRUE(waitUntil(
        [&] { return snackText(holderPage) == u"Could not open YouTube auth: The sign-in address is not a web link."_s; }));
    ASSERT_TRUE(clickInSheet(u"sheetClose"_s));
    // Gives the sheet time to finish closing before a card beneath it is clicked.
    pump(300);
    ASSERT_TRUE(clickIn(u"linkedin"_s, u"connectButton"_s));
    EXPECT_TRUE(waitUntil([&] { return snackText(holderPage) == u"Couldn't start LinkedIn connect: Invalid URL."_s; }));
    EXPECT_TRUE(facilities.urlLauncher->launched.isEmpty());
}

TEST_F(ConnectionsTest, EditorCardsShowTheScanAndOpenTheGuide)
{
    // The process list is replaced by a fixed one, so the result does not depend on the machine.
    // The name resolve must match one editor and bash none. The scan runs to its end before the
    // section opens, so the cards can start from its result.
    DesktopNleBridge::instance().setProcessSourceForTesting([] { return QStringList{u"resolve"_s, u"bash"_s}; });
    runTask(DesktopNleBridge::instance().scanRunningEditors());
    const QString id = createWorkspace(u"Bakery"_s);
    open(fetch(id));
    for (const auto &editor : nle_editors::editors()) {
        auto *editorCard = shown(section, u"editorCard_"_s + editor.id);
        ASSERT_TRUE(editorCard) << editor.id.toStdString();
        // Comparing the two booleans covers both directions: the pill must be on the DaVinci
        // Resolve card and missing from the others.
        EXPECT_EQ(findByObjectName<QLabel>(editorCard, u"runningPill"_s) != nullptr, editor.id == u"davinci_resolve"_s)
            << editor.id.toStdString();
    }
    // The link and every card open the same sheet with the four guides.
    ASSERT_TRUE(clickShown(section, u"setupGuideLink"_s));
    ASSERT_TRUE(waitShown(navigator, u"nleSetupGuide"_s));
    for (const QString &guide : {u"davinci_resolve"_s, u"premiere_pro"_s, u"after_effects"_s, u"final_cut_pro"_s})
        EXPECT_TRUE(shown(navigator, u"guide_"_s + guide)) << guide.toStdString();
    int installButtons = 0;
    // Hidden buttons can be among the results, so just the shown ones count. Four guides are open,
    // but two of them offer the install.
    for (QPushButton *b : findAll<QPushButton>(navigator))
        if (b->objectName() == u"installExtensionButton"_s && isShown(b)) {
            ++installButtons;
            EXPECT_EQ(b->text(), u"Install CEP Extension (1-Click Setup)"_s);
        }
    EXPECT_EQ(installButtons, 2);
    // The install's answer shows over the open sheet, where the user is looking.
    QPushButton *install = nullptr;
    // Ends with the last shown button. Which of the two it is does not matter, as the check is
    // about where the answer appears.
    for (QPushButton *b : findAll<QPushButton>(navigator))
        if (b->objectName() == u"installExtensionButton"_s && isShown(b))
            install = b;
    ASSERT_TRUE(install);
    install->click();
    VSnackBar *answer = nullptr;
    // The assignment inside the condition keeps the very bar that ended the wait, so it need not
    // be looked up again.
    ASSERT_TRUE(waitUntil([&] { return (answer = currentVSnackBar(install)) != nullptr; }));
    EXPECT_TRUE(answer->parentWidget()->isAncestorOf(install)) << "the bar is on the sheet's layer";
    ASSERT_TRUE(clickShown(navigator, u"guideClose"_s));
    ASSERT_TRUE(waitUntil([&] { return !shown(navigator, u"nleSetupGuide"_s); }));
    // The lookup returns a plain widget, and tap belongs to TapCard, so the cast has to succeed
    // first.
    auto *finalCut = qobject_cast<brand_settings::TapCard *>(shown(section, u"editorCard_final_cut_pro"_s));
    ASSERT_TRUE(finalCut);
    finalCut->tap();
    EXPECT_TRUE(waitShown(navigator, u"guide_final_cut_pro"_s));
}

TEST_F(ConnectionsTest, SetupAndPermissionsConnectsOnlyOnceTheConnectPageWasAllowed)
{
    // The setup button leads to an integration page, so those pages must be registered before it
    // is clicked.
    pages::registerIntegrationPages();
    const QString id = createWorkspace(u"Bakery"_s);
    open(fetch(id));
    ASSERT_TRUE(clickIn(u"tiktok"_s, u"connectButton"_s));
    ASSERT_TRUE(clickInSheet(u"setupPermissionsButton"_s));
    SocialChannelSetupPage *page = nullptr;
    // Finding the page is not enough: it must also be on top, so that the clicks below act on the
    // page the user would see.
    ASSERT_TRUE(waitUntil([&] { return (page = findWidget<SocialChannelSetupPage>(navigator)) && onTop(page); }))
        << snackText(holderPage).toStdString() << " top: " << navigator->topPage()->metaObject()->className();
    EXPECT_EQ(page->cfg().id, u"tiktok"_s);
    EXPECT_FALSE(page->connected());

    ASSERT_TRUE(clickShown(page, u"channelActionButton"_s));
    // The launch can happen while the page is still working, so the wait also needs busy to end
    // before the state is read.
    ASSERT_TRUE(waitUntil([&] { return !facilities.urlLauncher->launched.isEmpty() && !page->busy(); }));
    const QUrl opened = facilities.urlLauncher->launched.first();
    EXPECT_TRUE(opened.path().endsWith(u"/connect/tiktok"_s)) << opened.toString().toStdString();
    EXPECT_FALSE(page->connected()) << "opening the connect page connects nothing";
    EXPECT_FALSE(storedAccounts(id).value(u"tiktok"_s));

    // The user allows it on the connect page, as the browser would post it.
    const QString state = QUrlQuery(opened).queryItemValue(u"state"_s, QUrl::FullyDecoded);
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + u"/connect/tiktok"_s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply *reply = network.post(request, "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
    runTask([](QNetworkReply *reply) -> QCoro::Task<> { co_await reply; }(reply));
    // A 200 shows that the consent was taken, so a failure further down lies with the page and not
    // with this post.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
    EXPECT_TRUE(storedAccounts(id).value(u"tiktok"_s));

    // The record already holds the link, but the page has not read it yet; the refresh makes it
    // ask again.
    ASSERT_TRUE(clickShown(page, u"refreshButton"_s));
    ASSERT_TRUE(waitUntil([&] { return page->connected() && !page->busy(); }));

    // Going back returns control to the section, which then has to show the message and turn its
    // card.
    ASSERT_TRUE(clickShown(page, u"backButton"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(holderPage) == u"TikTok for Business connected successfully."_s; }));
    EXPECT_TRUE(waitUntil([&] { return cardSaysConnected(u"tiktok"_s); }));
}
