/*
 * Drives the page that manages developer applications and explains how to connect an agent to
 * them. The live tests load applications from the backend or hand records to showLoaded, click
 * through the dialogs and then read the page's list and labels; the guide tests need only a page
 * of their own. Widgets are found by object name, so renaming one in the page breaks these tests.
 * Dialogs and reloads complete later on the event loop, which is why the tests wait for them
 * before reading.
 */
#include "app/api/api_fixtures.h"

#include "Developer/developer_mcp_page.h"
#include "Developer/developer_parts.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QJsonDocument>
#include <QMimeData>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

TEST(DeveloperMcpPageRules, ScopeColoursAndTheScopesSent)
{
    // The part before the colon is not simply matched on its own: write:drafts and generate share
    // one colour. The last row contains both read and publish and takes the read colour, so read
    // has to win.
    const struct {
        QString scope;
        QString colour;
    } colours[] = {{u"read:workspace"_s, u"#06B6D4"_s}, {u"finance:deals"_s, u"#F59E0B"_s},
                   {u"media:render"_s, u"#8B5CF6"_s},   {u"publish:social"_s, u"#10B981"_s},
                   {u"write:drafts"_s, u"#6366F1"_s},   {u"generate"_s, u"#6366F1"_s},
                   {u"read:publish"_s, u"#06B6D4"_s}};
    // Both sides go through QColor, so a different spelling of the same colour, such as lower-case
    // digits, still passes.
    for (const auto &c : colours)
        EXPECT_EQ(QColor(DeveloperMcpPage::scopeColour(c.scope)), QColor(c.colour)) << c.scope.toStdString();

    // The checked boxes go out, and "generate", which no box offers, always.
    EXPECT_EQ(DeveloperMcpPage::scopesToSend({false, false, false, false, false}), QStringList{u"generate"_s});
    // The flags follow the order of the offered scopes: the first is read:workspace and the fifth
    // finance:deals. Their names come out in that order, with generate added at the end.
    EXPECT_EQ(DeveloperMcpPage::scopesToSend({true, false, false, false, true}),
              (QStringList{u"read:workspace"_s, u"finance:deals"_s, u"generate"_s}));
    // A box for generate would promise a choice that has no effect, since it is sent even when
    // every flag is false.
    for (const auto &scope : DeveloperMcpPage::offeredScopes())
        EXPECT_NE(scope.id, u"generate"_s);
}

// Gives each live test a page of its own beside the backend, and helpers to find what the page
// shows.
class DeveloperMcpPageLive : public LiveBackend {
protected:
    QDialog *dialogNamed(const QString &name)
    {
        // A dialog may open a few turns of the event loop after the click, so the search is
        // repeated until it exists and is visible. The result is null if no dialog of that name
        // turned up, which callers assert before using it.
        QDialog *found = nullptr;
        waitUntil([&] {
            found = page.findChild<QDialog *>(name);
            return found && found->isVisible();
        });
        return found;
    }
    QString countText() { return page.findChild<QLabel *>(u"appCount"_s)->text(); }

    // As a member, the page is constructed before SetUp runs, so the tests load or fill it
    // themselves once the backend is ready.
    DeveloperMcpPage page{nullptr, false};
};

TEST_F(DeveloperMcpPageLive, TheCreateDialogOpensInsideAnEightHundredPixelPageWithItsButtonsInSight)
{
    page.resize(1280, 800);
    page.show();
    runTask(page._loadApps());
    QTest::mouseClick(page.findChild<QPushButton *>(u"createApp"_s), Qt::LeftButton);
    auto *dialog = dialogNamed(u"createAppDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The dialog is a widget inside the page, not a window of its own, so the page's height limits
    // it and its buttons could end up out of reach.
    EXPECT_FALSE(dialog->isWindow());
    for (const QString &name : {u"submit"_s, u"cancel"_s}) {
        auto *button = dialog->findChild<QPushButton *>(name);
        // The button's own origin is mapped into page coordinates and joined with its size. The
        // page must contain the whole rectangle, so a button cut off at the edge fails as well.
        EXPECT_TRUE(page.rect().contains(QRect(button->mapTo(&page, QPoint()), button->size()))) << name.toStdString();
    }
}

TEST_F(DeveloperMcpPageLive, CreateShowsTheKeyOnceAndTheCardCarriesTheCap)
{
    page.resize(900, 760);
    page.show();
    // Loading is awaited to its end, so the count and the empty state are final when they are
    // read.
    runTask(page._loadApps());
    EXPECT_EQ(countText(), u"Active Applications (0)"_s);
    EXPECT_NE(page.findChild<QWidget *>(u"emptyState"_s), nullptr);
    // The header card leads with its terminal mark, the empty state with the hub.
    const std::pair<const char16_t *, AppIcon> marks[] = {{u"headerIcon", AppIcon::terminal}, {u"emptyIcon", AppIcon::hub}};
    for (const auto &[name, icon] : marks) {
        auto *mark = page.findChild<IconView *>(QString::fromUtf16(name));
        ASSERT_NE(mark, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(mark->iconKind(), icon);
        // Widgets added to a shown page are shown on a queued call of the layout's.
        EXPECT_TRUE(waitUntil([mark] { return mark->isVisible(); }));
    }

    QTest::mouseClick(page.findChild<QPushButton *>(u"createApp"_s), Qt::LeftButton);
    auto *dialog = dialogNamed(u"createAppDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // One box is cleared and the rest are left alone. The stored scopes checked further down then
    // show which boxes start out checked: only read:workspace remains, with generate added.
    dialog->findChild<QCheckBox *>(u"scope:write:drafts"_s)->setChecked(false);
    auto *limit = dialog->findChild<QComboBox *>(u"creditLimit"_s);
    // The choice is found by its value, so the test does not depend on the label or the position
    // of the entry.
    limit->setCurrentIndex(limit->findData(25));
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"submit"_s), Qt::LeftButton);

    // This dialog appears only after the backend has created the application, hence the second
    // wait.
    auto *secret = dialogNamed(u"oneTimeKeyDialog"_s);
    ASSERT_NE(secret, nullptr);
    auto *key = secret->findChild<QLineEdit *>(u"secretKey"_s);
    EXPECT_TRUE(key->text().startsWith(u"vak_"_s));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    // The echo mode changes only what is drawn: text() returns the real key even while it is
    // masked, so the reveal has to be checked through the mode.
    QTest::mouseClick(secret->findChild<QWidget *>(u"secretKeyReveal"_s), Qt::LeftButton);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(secret->findChild<QLineEdit *>(u"mcpAddress"_s)->text().endsWith(u"/mcp?key="_s + key->text()));

    // Not loading is also true before the reload has begun, so the size is needed as well.
    // Together they mean that the new list has arrived.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.apps().size() == 1; }));
    const auto app = page.apps().first();
    EXPECT_EQ(app.value(u"daily_credit_limit"_s).toInt(), 25);
    EXPECT_EQ(app.value(u"scopes"_s).toArray(), (QJsonArray{u"read:workspace"_s, u"generate"_s}));
    // The record comes from the reloaded list, which has no key, so the dialog above was the place
    // to copy it.
    EXPECT_FALSE(app.contains(u"api_key"_s));
    EXPECT_EQ(page.findChild<QLabel *>(u"usageBadge"_s)->text(), u"0 / 25 credits/day"_s);
}

TEST_F(DeveloperMcpPageLive, ARefusedSwitchStaysPutAndSaysSo)
{
    // The record is made up and the backend has no application with this id, so any attempt to
    // switch it is refused. Its is_active is the text true and it has no limit.
    page.showLoaded({QJsonObject{{u"id"_s, u"missing"_s}, {u"name"_s, u"Ghost"_s}, {u"is_active"_s, u"true"_s}}});
    page.show();
    auto *toggle = page.findChild<QCheckBox *>(u"appSwitch"_s);
    ASSERT_NE(toggle, nullptr);
    // Only the boolean true counts as active.
    EXPECT_FALSE(toggle->isChecked());
    // With no limit in the record the badge assumes 100, and with no usage it assumes 0.
    EXPECT_EQ(page.findChild<QLabel *>(u"usageBadge"_s)->text(), u"0 / 100 credits/day"_s);
    // The click alone must not move the switch: it may change only once the backend has agreed.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked());
    // Awaiting the toggle makes sure the refusal has been dealt with. The switch is then looked up
    // again instead of using the old pointer, because the cards may have been rebuilt.
    runTask(page._toggleApp(u"missing"_s, false));
    EXPECT_FALSE(page.findChild<QCheckBox *>(u"appSwitch"_s)->isChecked());
    EXPECT_EQ(page.apps().size(), 1);
}

namespace {

// A rebuilt view hides what it replaced before deleting it later: only the shown one counts.
template<typename T>
T *shownChild(QWidget *within, const QString &name)
{
    for (auto *child : within->findChildren<T *>(name)) {
        // Asks whether the child would be visible if the outer widget were. The guide tests never
        // show their page, so plain isVisible would be false for everything.
        if (child->isVisibleTo(within))
            return child;
    }
    return nullptr;
}

QString fieldValue(QWidget *within, const QString &field)
{
    auto *box = shownChild<QWidget>(within, field);
    // The value is taken from the box on show, not from a hidden one of the same name. With no
    // such box the result is an empty text, which fails the comparison instead of crashing.
    return box ? box->findChild<QLineEdit *>(u"value"_s)->text() : QString();
}

} // namespace

// Types keys of different kinds and checks that addresses, configuration blocks and copies all use
// them in the form each place needs.
TEST(DeveloperMcpPageGuides, EveryGuideFollowsTheTypedKey)
{
    DeveloperMcpPage page{nullptr, false};
    page.showLoaded({});
    page.selectTab(1);
    const QString base = developer_parts::backendBase();
    // These two pointers stay in use for the whole test: choosing a platform replaces what is
    // inside the details, not the key field or the details widget.
    auto *key = page.findChild<QLineEdit *>(u"savedKey"_s);
    auto *details = page.findChild<QWidget *>(u"platformDetails"_s);
    // The typed key is masked until shown.
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    // An empty or blank key gives the placeholder, and outer spaces are trimmed. In the last row
    // the ampersand and the equals sign are percent-encoded; otherwise the key would end after
    // vak_a and a parameter b would begin.
    const struct {
        QString typed;
        QString inAddress;
    } keys[] = {{QString(), u"<YOUR_API_KEY>"_s}, {u"   "_s, u"<YOUR_API_KEY>"_s},
                {u"  vak_abc-1  "_s, u"vak_abc-1"_s}, {u"vak_a&b=c"_s, u"vak_a%26b%3Dc"_s}};
    for (const auto &k : keys) {
        // The key is set before the platform is chosen, so the guide read next was built with it.
        key->setText(k.typed);
        page.selectPlatform(0);
        EXPECT_EQ(fieldValue(details, u"field:1"_s), QString(base + u"/mcp?key="_s + k.inAddress)) << k.typed.toStdString();
        // This platform takes the address and the key apart: field 1 holds only the key parameter,
        // and field 0 the description's address without any key.
        page.selectPlatform(5);
        EXPECT_EQ(fieldValue(details, u"field:1"_s), QString(u"key="_s + k.inAddress));
        EXPECT_EQ(fieldValue(details, u"field:0"_s), QString(base + u"/mcp/openapi.json"_s));
    }

    // The three configuration cards show one block, built as JSON; a key that would break the
    // JSON text stays inside its string.
    key->setText(u"vak_\"quoted\""_s);
    QStringList blocks;
    for (const int platform : {2, 3, 4}) {
        page.selectPlatform(platform);
        // Clearing first means that a copy that did nothing leaves an empty text and not the block
        // of the platform before.
        QApplication::clipboard()->clear();
        QTest::mouseClick(shownChild<QPushButton>(details, u"platformCopy"_s), Qt::LeftButton);
        blocks << QApplication::clipboard()->text();
    }
    EXPECT_EQ(blocks.at(0), blocks.at(1));
    EXPECT_EQ(blocks.at(1), blocks.at(2));
    // Parsing proves the block is valid JSON. The quotes in the key reach the address as %22, so
    // they end neither the string nor the address.
    const auto parsed = QJsonDocument::fromJson(blocks.at(0).toUtf8()).object();
    EXPECT_EQ(parsed.value(u"mcpServers"_s).toObject().value(u"vantrelai"_s).toObject().value(u"url"_s).toString(),
              QString(base + u"/mcp?key=vak_%22quoted%22"_s));
    // Copies carrying a key are marked for clipboard managers.
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(u"x-kde-passwordManagerHint"_s));

    // Switching platforms keeps the key; each guide copies the address its button names.
    key->setText(u"vak_live"_s);
    // Moving to another platform and back rebuilds the guide twice, which must not touch the typed
    // key.
    page.selectPlatform(6);
    page.selectPlatform(0);
    EXPECT_EQ(key->text(), u"vak_live"_s);
    QTest::mouseClick(shownChild<QPushButton>(details, u"platformCopy"_s), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QString(base + u"/mcp?key=vak_live"_s));
    page.selectPlatform(5);
    QTest::mouseClick(shownChild<QPushButton>(details, u"platformCopy"_s), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QString(base + u"/mcp/openapi.json"_s));
    // Earlier copies left messages of their own, so the last one is the one that belongs to this
    // click.
    EXPECT_EQ(page.findChildren<VSnackBar *>().last()->message(),
              u"OpenAI / Custom GPT Actions & REST Agents configuration copied!"_s);
}

// The command is meant to be pasted into a shell, so a key is placed in it only if it is plain,
// like the letters, digits, hyphen and underscore of the first example.
TEST(DeveloperMcpPageGuides, TheShellCommandCarriesOnlyAPlainKey)
{
    const QString base = developer_parts::backendBase();
    EXPECT_TRUE(DeveloperMcpPage::stdioCommand(u"vak_A-9_z"_s)
                    .contains(u"python vantrelai_mcp_server.py --api-key \"vak_A-9_z\" --api-url \"%1\""_s.arg(base)));
    // Inside double quotes a shell still acts on a closing quote, a dollar sign and backticks. The
    // key with a space is turned away as well.
    for (const auto &hostile : {u"vak\"; rm -rf ~; \""_s, u"$(id)"_s, u"a b"_s, u"`x`"_s}) {
        const auto command = DeveloperMcpPage::stdioCommand(hostile);
        // Such a key is not escaped but left out entirely, and the placeholder stands in its
        // place.
        EXPECT_FALSE(command.contains(hostile)) << hostile.toStdString();
        EXPECT_TRUE(command.contains(u"--api-key \"<YOUR_API_KEY>\""_s));
    }
    EXPECT_TRUE(DeveloperMcpPage::stdioCommand(u"k"_s).contains(u"$VANTREL_API_KEY"_s));
}

// Opens the policy of an application with old scope names, an unlisted limit and a lock, lifts
// only the lock, and checks that the rest comes through the save intact.
TEST_F(DeveloperMcpPageLive, PolicyReadsShortScopesKeepsAnOddLimitAndLiftsTheLock)
{
    const QJsonObject workspace{{u"name"_s, u"Studio"_s}};
    const QString workspaceId = runTask(ApiService::createWorkspace(workspace));
    ASSERT_FALSE(workspaceId.isEmpty());
    const QStringList scopes{u"read:workspace"_s, u"publish:social"_s};
    const auto created = runTask(ApiService::createDeveloperApp(false, 200, {}, workspaceId, u"Old"_s, scopes));
    // Going through a variant gives the same text whether the id arrives as a string or as a
    // number.
    const auto id = created.value(u"id"_s).toVariant().toString();
    page.resize(900, 760);
    page.show();
    runTask(page._loadApps());
    ASSERT_EQ(page.apps().size(), 1);
    // Records written before scopes had their long names carry the short ones.
    auto old = page.apps().first();
    // Only the page's copy is changed, while the backend keeps the long names. The dialog must
    // read read as read:workspace and publish as publish:social.
    old.insert(u"scopes"_s, QJsonArray{u"read"_s, u"publish"_s});
    page.showLoaded({old});
    QTest::mouseClick(page.findChild<QPushButton *>(u"appPolicy"_s), Qt::LeftButton);
    auto *dialog = dialogNamed(u"policyDialog"_s);
    ASSERT_NE(dialog, nullptr);
    const auto checked = [dialog](const QString &scope) {
        return dialog->findChild<QCheckBox *>(u"scope:"_s + scope)->isChecked();
    };
    EXPECT_TRUE(checked(u"read:workspace"_s));
    EXPECT_TRUE(checked(u"publish:social"_s));
    EXPECT_FALSE(checked(u"write:drafts"_s));
    // The scope without a box is mentioned in a note instead, so the user can still see that it is
    // granted.
    EXPECT_EQ(dialog->findChild<QCheckBox *>(u"scope:generate"_s), nullptr);
    EXPECT_NE(dialog->findChild<QLabel *>(u"grantedScopeNote"_s), nullptr);
    // 200 is none of the choices: nothing is shown and it is sent back as it was.
    EXPECT_EQ(dialog->findChild<QComboBox *>(u"creditLimit"_s)->currentIndex(), -1);
    auto *lock = dialog->findChild<QComboBox *>(u"lockedWorkspace"_s);
    EXPECT_EQ(lock->currentData().toString(), workspaceId);
    // The first entry stands for no workspace, and choosing it is the only change made before
    // submitting.
    lock->setCurrentIndex(0);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"submit"_s), Qt::LeftButton);
    // The message and the end of loading are both awaited, since the list read below has to be the
    // one fetched after the save.
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading() && page.findChild<VSnackBar *>(); }));
    EXPECT_EQ(page.findChild<VSnackBar *>()->message(), u"App policy updated successfully."_s);
    const auto app = page.apps().first();
    // The long names are sent back in place of the short ones, and generate joins them although
    // the application was created without it.
    EXPECT_EQ(app.value(u"scopes"_s).toArray(),
              (QJsonArray{u"read:workspace"_s, u"publish:social"_s, u"generate"_s}));
    EXPECT_EQ(app.value(u"daily_credit_limit"_s).toInt(), 200);
    EXPECT_TRUE(app.value(u"locked_workspace_id"_s).isNull());
    // The same id shows that the existing application was changed and no second one created.
    EXPECT_EQ(app.value(u"id"_s).toVariant().toString(), id);
}

// The list knows only the beginning of a key, so the sheet cannot fill in the address completely.
// It shows a placeholder where the secret belongs, worded differently from the one in the guides.
TEST_F(DeveloperMcpPageLive, TheConnectionSheetNamesTheEndpointWithAPlaceholder)
{
    page.showLoaded({QJsonObject{{u"id"_s, u"a"_s}, {u"name"_s, u"Bot"_s}, {u"api_key_prefix"_s, u"vak_12ab"_s}}});
    page.show();
    QTest::mouseClick(page.findChild<QPushButton *>(u"appConnect"_s), Qt::LeftButton);
    auto *sheet = dialogNamed(u"connectDialog"_s);
    ASSERT_NE(sheet, nullptr);
    const QString base = developer_parts::backendBase();
    EXPECT_EQ(fieldValue(sheet, u"mcpUrl"_s), QString(base + u"/mcp?key=<YOUR_SECRET_KEY>"_s));
    EXPECT_EQ(fieldValue(sheet, u"openApiUrl"_s), QString(base + u"/mcp/openapi.json"_s));
    EXPECT_EQ(fieldValue(sheet, u"connectorName"_s), u"VantrelAI"_s);
    // The prefix lets the owner tell which of their saved keys belongs to this application.
    EXPECT_TRUE(sheet->findChild<QLabel *>(u"prefixNote"_s)->text().startsWith(u"Key Prefix: vak_12ab"_s));
}
