/*
 * Drives the page that creates a workspace, through its widgets and its own methods, and checks
 * both what reaches the backend and what the page shows. Two fixtures push the page above a root
 * page and wait until its lookup of connections has ended. One works with a backend that keeps
 * workspaces and cadences; the other scripts the answers, for exact request bodies and forced
 * failures. The push result is the common signal: it is done once the page has closed with a
 * value, and not after a refused or failed save. Whatever the lookup should find must be in place
 * before open().
 */
#include "Models/workspace_template_preset.h"
#include "Services/Api/recurring_template_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/icon_view.h"
#include "Workspace/Brand/create_workspace_page.h"
#include "app/workspace/workspace_list_fixture.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace workspace_list_tests;

namespace {

namespace presets = workspace_template_presets;

// The tests dereference the result at once, so the name must match the object name of a field on
// the page.
VField *input(QWidget *page, const QString &name)
{
    return findByObjectName<VField>(page, name);
}

// Tiles are named by a prefix plus the platform id, such as "platformTile:reddit". A platform
// without a tile gives null, which the Pinterest check relies on.
PlatformTile *tileOf(QWidget *page, const QString &platform)
{
    return findByObjectName<PlatformTile>(page, u"platformTile:"_s + platform);
}

// Gives an empty string while no bar is shown, so a test can wait for a message by waiting for
// text that is not empty.
QString snackText(QWidget *page)
{
    VSnackBar *bar = currentVSnackBar(page);
    return bar ? bar->message() : QString();
}

// The create page pushed from a root page, so that it can close with its result.
class CreateLive : public WorkspaceLive {
protected:
    // Returns once the page is on top and its connections are loaded, so a test starts from a
    // settled form. Workspaces that the page should find have to be made before this call.
    CreateWorkspacePage *open()
    {
        root = new QWidget;
        host = std::make_unique<Host>(root, QSize(1280, 900));
        result = push(root, u"/CreateWorkspacePage"_s, [] { return new CreateWorkspacePage; });
        // Depth 2 is the root plus the pushed page. The checks here are EXPECT, because the ASSERT
        // macros return without a value and do not compile in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return host->navigator.depth() == 2; }));
        page = findWidget<CreateWorkspacePage>(host->navigator.topPage());
        // The test for null comes first, so that a page that was not found ends in a failed wait
        // and not in a null dereference.
        EXPECT_TRUE(waitUntil([&] { return page && !page->isLoadingConnections(); }));
        return page;
    }
    // Plain pointers that open() fills in; the fixture itself deletes neither.
    QWidget *root = nullptr;
    CreateWorkspacePage *page = nullptr;
    std::unique_ptr<Host> host;
    // Shows whether the page has closed: done turns true then, and value holds what the page
    // closed with.
    std::shared_ptr<PushResult> result;
};

} // namespace

// Runs the whole path once: choose a preset, overwrite a field, save, then read the workspace and
// its cadences back from the backend.
TEST_F(CreateLive, APresetCreatesTheWorkspaceAndThenItsCadences)
{
    open();
    click(findWidget<PresetCard>(page, [](PresetCard *c) { return c->title() == u"SaaS Founder"_s; }));
    input(page, u"links"_s)->setText(u"https://saasflow.example\nhttps://blog.example"_s);
    // Must come after the click on the card, because choosing a preset writes this field too. The
    // outer spaces have to be gone from the stored name.
    input(page, u"workspaceName"_s)->setText(u"  SaaS Growth Studio  "_s);
    findByObjectName<GradientButton>(page, u"createWorkspaceButton"_s)->click();
    // The click returns before the save has ended. The cadences are read below without another
    // wait, so this also requires the page to close only after they have been stored.
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    // Asserted before the next line dereferences it: a page can also close without a value.
    ASSERT_TRUE(result->value);
    EXPECT_EQ(*result->value, QVariant(true));

    const auto list = runTask(ApiService::getWorkspaces());
    // Exactly one workspace also shows that the single click did not create it twice.
    ASSERT_EQ(list.size(), 1);
    const QJsonObject made = list.first();
    EXPECT_EQ(made.value(u"name"_s).toString(), u"SaaS Growth Studio"_s);
    EXPECT_EQ(made.value(u"brand_name"_s).toString(), u"SaaSFlow"_s);
    EXPECT_EQ(made.value(u"tone"_s).toString(), u"Educational"_s);
    EXPECT_EQ(made.value(u"links"_s).toString(), u"https://saasflow.example\nhttps://blog.example"_s);
    EXPECT_TRUE(made.value(u"brand_description"_s).toString().startsWith(u"Content Pillars:\n1. Building in Public"_s));
    // Platforms outside the preset are stored as false rather than left out, so all seven keys are
    // compared.
    EXPECT_EQ(made.value(u"connected_accounts"_s).toObject(),
              (QJsonObject{{u"linkedin"_s, true}, {u"youtube"_s, false}, {u"reddit"_s, true}, {u"instagram"_s, false},
                           {u"tiktok"_s, false}, {u"twitter"_s, true}, {u"facebook"_s, false}}));

    // The two cadences exist on the backend, in the preset's order, weekly at their slots.
    const QString id = made.value(u"id"_s).toString();
    const auto cadences = runTask(ApiService::getCadences(id));
    ASSERT_EQ(cadences.size(), 2);
    QStringList titles;
    for (const QJsonObject &cadence : cadences)
        titles << cadence.value(u"title"_s).toString();
    // Sorting takes the order of the backend's list out of the comparison. The order in which
    // cadences are sent is checked with the scripted server further down.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"Tuesday Tech Teardown"_s, u"Wednesday Growth Case Study"_s}));
    for (const QJsonObject &json : cadences) {
        // Parsing with the app's own type checks that what was stored can be read back into the
        // fields the app uses.
        const RecurringTemplate cadence = RecurringTemplate::fromJson(json);
        EXPECT_TRUE(RecurringTemplateService::isBackendId(cadence.id)) << cadence.id.toStdString();
        EXPECT_EQ(cadence.cadenceType, CadenceType::weekly);
        EXPECT_EQ(cadence.automationLevel, u"draft_for_review"_s);
        // The slot is checked for one of the two cadences: Wednesday is day 3, and 13:30 is held
        // as hour 13 and minute 30.
        if (cadence.title == u"Wednesday Growth Case Study"_s) {
            EXPECT_EQ(cadence.daysOfWeek, QList<int>{3});
            EXPECT_EQ(cadence.hour, 13);
            EXPECT_EQ(cadence.minute, 30);
            EXPECT_EQ(cadence.platform, u"linkedin"_s);
        }
    }
    // And the workspace's local copy holds them too.
    EXPECT_EQ(RecurringTemplateService::readLocalCopy(id).size(), 2);
}

// Covers how a new workspace takes over connections: which workspace is named as the source, what
// is ticked at the start and what the create call sends.
TEST_F(CreateLive, ReusesOnlyTheConnectionsOfTheUsersOwnWorkspaces)
{
    make({{u"name"_s, u"First"_s}, {u"connected_accounts"_s, QJsonObject{{u"instagram"_s, true}, {u"youtube"_s, false}}}});
    // Instagram is linked here as well as in "First", so the expected source "First" below settles
    // which of the two is named. TikTok is linked here alone and so names "Second".
    make({{u"name"_s, u"Second"_s},
          {u"connected_accounts"_s, QJsonObject{{u"instagram"_s, true}, {u"tiktok"_s, true}, {u"pinterest"_s, true}}}});
    // Someone else's channels, shared with the user: never taken over.
    sharedWithUser({{u"name"_s, u"Their Brand"_s},
                    {u"connected_accounts"_s, QJsonObject{{u"reddit"_s, true}, {u"facebook"_s, true}}}},
                   u"write"_s);
    // Comes after the workspaces are made, since the page reads them while it loads.
    open();

    // The sources map a platform to the name shown on its tile, so these entries and the subtitles
    // below have to agree.
    EXPECT_EQ(page->sources().value(u"instagram"_s), u"First"_s);
    EXPECT_EQ(page->sources().value(u"tiktok"_s), u"Second"_s);
    EXPECT_FALSE(page->sources().contains(u"reddit"_s));
    EXPECT_FALSE(page->sources().contains(u"facebook"_s));
    EXPECT_EQ(tileOf(page, u"instagram"_s)->subtitle(), u"✓ Connected in \"First\""_s);
    EXPECT_EQ(tileOf(page, u"tiktok"_s)->subtitle(), u"✓ Connected in \"Second\""_s);
    EXPECT_EQ(tileOf(page, u"reddit"_s)->subtitle(), u"Ready for workspace linkage"_s);
    // A connection that can be reused is ticked from the start, without any action by the user.
    EXPECT_TRUE(tileOf(page, u"instagram"_s)->checkBox()->isChecked());
    EXPECT_FALSE(tileOf(page, u"reddit"_s)->checkBox()->isChecked());
    EXPECT_FALSE(tileOf(page, u"facebook"_s)->checkBox()->isChecked());
    // LinkedIn is not linked: its tile offers "Connect" instead of a checkbox.
    EXPECT_EQ(tileOf(page, u"linkedin"_s)->subtitle(), u"Connect to publish posts"_s);
    // The button and the checkbox take turns on the tile; both are checked so that they cannot
    // appear together.
    EXPECT_TRUE(isShown(tileOf(page, u"linkedin"_s)->connectButton()));
    EXPECT_FALSE(isShown(tileOf(page, u"linkedin"_s)->checkBox()));

    // Pinterest has no tile but goes with the create call.
    const QJsonObject accounts = page->requestBody().value(u"connected_accounts"_s).toObject();
    EXPECT_TRUE(accounts.value(u"pinterest"_s).toBool());
    EXPECT_TRUE(accounts.value(u"tiktok"_s).toBool());
    // Reddit is linked in the shared workspace alone, so a true here would mean that someone
    // else's channel had been taken over.
    EXPECT_FALSE(accounts.value(u"reddit"_s).toBool());
    EXPECT_EQ(tileOf(page, u"pinterest"_s), nullptr);

    // Ticked without any connection behind it: chosen, but not connected until its own sign-in.
    page->setPlatformSelected(u"reddit"_s, true);
    // TikTok does have a source, "Second", so this is the opposite case to Reddit: connected but
    // not chosen.
    page->setPlatformSelected(u"tiktok"_s, false);
    EXPECT_TRUE(page->selection().value(u"reddit"_s));
    const QJsonObject chosen = page->requestBody().value(u"connected_accounts"_s).toObject();
    // A platform is sent as true when it is both ticked and backed by a connection. Reddit has the
    // tick alone and TikTok the connection alone, so both are false; Instagram has both. Comparing
    // with QJsonValue(false) also demands that the key is present, whereas toBool() gives false
    // for a missing one.
    EXPECT_EQ(chosen.value(u"reddit"_s), QJsonValue(false));
    EXPECT_EQ(chosen.value(u"instagram"_s), QJsonValue(true));
    EXPECT_EQ(chosen.value(u"tiktok"_s), QJsonValue(false));
}

// Follows one form through a preset, a second choice of the same preset and a reset. What is set
// up early is there to be overwritten or kept later, so the steps depend on their order.
TEST_F(CreateLive, PresetsFillTheFormAndResetKeepsLinksAndAccounts)
{
    open();
    QStringList cards;
    for (PresetCard *card : findAll<PresetCard>(page))
        cards << card->title();
    // The order matters beyond this line: the blank card has to be first for the checks that use
    // first().
    EXPECT_EQ(cards, (QStringList{u"Custom / Blank"_s, u"Personal Brand"_s, u"SaaS Founder"_s, u"E-Commerce & DTC"_s,
                                  u"Consultant"_s, u"Creator & Newsletter"_s}));
    EXPECT_TRUE(findAll<PresetCard>(page).first()->isSelected());
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"presetBanner"_s)));

    // The e-commerce preset has neither of these two platforms, so the ticks show whether it
    // replaces the selection or adds to it.
    page->setPlatformSelected(u"linkedin"_s, true);
    page->setPlatformSelected(u"youtube"_s, true);
    input(page, u"links"_s)->setText(u"https://shop.example"_s);
    // Typed text does not survive a preset that has its own value for the field.
    input(page, u"workspaceName"_s)->setText(u"Typed"_s);

    page->_applyPreset(presets::byId(u"ecommerce"_s));
    EXPECT_EQ(input(page, u"workspaceName"_s)->text(), u"DTC Brand Studio"_s);
    EXPECT_EQ(input(page, u"brandName"_s)->text(), u"LuxeLiving Goods"_s);
    EXPECT_EQ(page->tone(), u"Casual"_s);
    const auto selection = page->selection();
    // Three platforms are on and four are off. LinkedIn and YouTube were ticked by hand above, so
    // their false values prove that the preset cleared them.
    for (const auto &[platform, on] : std::initializer_list<std::pair<QString, bool>>{
             {u"instagram"_s, true}, {u"tiktok"_s, true}, {u"facebook"_s, true}, {u"linkedin"_s, false},
             {u"twitter"_s, false}, {u"youtube"_s, false}, {u"reddit"_s, false}})
        EXPECT_EQ(selection.value(platform), on) << platform.toStdString();
    // Looks for the key itself, since value() would give false for an absent platform too.
    // Pinterest enters the body when a workspace of the user has it connected, as in the test
    // above, and here none does.
    EXPECT_FALSE(selection.on.contains(u"pinterest"_s));
    EXPECT_FALSE(page->requestBody().value(u"connected_accounts"_s).toObject().contains(u"pinterest"_s));
    ASSERT_TRUE(isShown(findByObjectName<QWidget>(page, u"presetBanner"_s)));
    EXPECT_EQ(textOf(findByObjectName<QLabel>(page, u"presetBannerTitle"_s)), u"E-Commerce & DTC Blueprint Active"_s);
    EXPECT_EQ(textOf(findByObjectName<QLabel>(page, u"presetBannerText"_s)),
              u"• Pre-filled 3 core content pillars in Brand Description\n• Pre-configured 2 automated recurring "
              "posting cadences on creation\n• All fields below remain 100% customizable"_s);

    // Choosing the chosen preset again brings its text back.
    input(page, u"niche"_s)->setText(u"changed"_s);
    // The card is already the selected one, so the click has to fill the form again and not be
    // skipped as no change.
    click(findWidget<PresetCard>(page, [](PresetCard *c) { return c->title() == u"E-Commerce & DTC"_s; }));
    EXPECT_EQ(input(page, u"niche"_s)->text(), u"Sustainable Home, Lifestyle & Wellness"_s);

    findButton(page, u"Reset to Blank"_s)->click();
    EXPECT_EQ(page->preset(), nullptr);
    // The links field is missing from this list on purpose: the reset leaves it alone, as checked
    // below.
    for (const QString &name : {u"workspaceName"_s, u"brandName"_s, u"niche"_s, u"brandDescription"_s, u"targetAudience"_s})
        EXPECT_TRUE(input(page, name)->text().isEmpty()) << name.toStdString();
    EXPECT_FALSE(page->tone());
    EXPECT_EQ(input(page, u"links"_s)->text(), u"https://shop.example"_s);
    // The reset keeps the accounts as the preset left them. Instagram stays on, and LinkedIn,
    // ticked before the preset cleared it, does not come back.
    EXPECT_TRUE(page->selection().value(u"instagram"_s));
    EXPECT_FALSE(page->selection().value(u"linkedin"_s));
    EXPECT_TRUE(findAll<PresetCard>(page).first()->isSelected());
}

// Pairs the cards with their icons by position, so the table has to follow the order in which the
// page lists its cards.
TEST_F(CreateLive, EachPresetCardShowsItsOwnSymbol)
{
    open();
    const std::pair<QString, AppIcon> expected[] = {
        {u"Custom / Blank"_s, AppIcon::edit},    {u"Personal Brand"_s, AppIcon::user},
        {u"SaaS Founder"_s, AppIcon::build},     {u"E-Commerce & DTC"_s, AppIcon::camera},
        {u"Consultant"_s, AppIcon::briefcase},   {u"Creator & Newsletter"_s, AppIcon::send},
    };
    const QList<PresetCard *> cards = findAll<PresetCard>(page);
    // Has to stop the test on a mismatch, because the loop uses the index of a card to read the
    // table.
    ASSERT_EQ(cards.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const auto &[title, icon] = expected[i];
        EXPECT_EQ(cards[i]->title(), title);
        // A card can hold a second IconView, the check mark named "presetCheck". Without this
        // filter the search could return that one.
        auto *symbol = findWidget<IconView>(cards[i], [](IconView *v) { return v->objectName() != u"presetCheck"_s; });
        ASSERT_NE(symbol, nullptr) << title.toStdString();
        EXPECT_EQ(symbol->iconKind(), icon) << title.toStdString();
    }
}

// Covers two toggles: a tone chip that clears on a second click, and one button that selects or
// clears every listed platform depending on the present selection.
TEST_F(CreateLive, ToneChipsAndSelectAllToggle)
{
    open();
    auto *witty = qobject_cast<QPushButton *>(findButton(page, u"Witty"_s));
    ASSERT_NE(witty, nullptr);
    witty->click();
    EXPECT_EQ(page->tone(), u"Witty"_s);
    EXPECT_TRUE(witty->isChecked());
    // Choosing another chip must also release the first one, as the tones exclude each other.
    findButton(page, u"Casual"_s)->click();
    EXPECT_EQ(page->tone(), u"Casual"_s);
    EXPECT_FALSE(witty->isChecked());
    findButton(page, u"Casual"_s)->click();
    EXPECT_FALSE(page->tone());
    // An absent key would read as Undefined, which is not equal to Null, so this proves that the
    // tone is sent as an explicit null.
    EXPECT_EQ(page->requestBody().value(u"tone"_s), QJsonValue(QJsonValue::Null));

    auto *toggle = findByObjectName<QPushButton>(page, u"selectAllPlatforms"_s);
    EXPECT_EQ(toggle->text(), u"Select All"_s);
    toggle->click();
    EXPECT_TRUE(page->allListedSelected());
    EXPECT_EQ(toggle->text(), u"Clear All"_s);
    // One platform less is enough to turn the label from "Clear All" back to "Select All".
    tileOf(page, u"reddit"_s)->checkBox()->click();
    EXPECT_FALSE(page->selection().value(u"reddit"_s));
    EXPECT_EQ(toggle->text(), u"Select All"_s);
    EXPECT_FALSE(tileOf(page, u"reddit"_s)->isSelectedLook());
    // Reddit is off at this point, so the first click selects everything again and the second one
    // clears it.
    toggle->click();
    toggle->click();
    for (const auto &platform : CreateWorkspacePage::_platformsList())
        EXPECT_FALSE(page->selection().value(platform.id)) << platform.id.toStdString();
}

// Three spaces count as no name. The message appears, the page stays open and ready, and the
// backend still has no workspace.
TEST_F(CreateLive, ABlankNameIsRefusedBeforeAnythingIsSent)
{
    open();
    input(page, u"workspaceName"_s)->setText(u"   "_s);
    runTask(page->_save());
    EXPECT_EQ(snackText(page), u"Please enter a workspace name."_s);
    EXPECT_FALSE(result->done);
    EXPECT_FALSE(page->isSaving());
    EXPECT_TRUE(runTask(ApiService::getWorkspaces()).isEmpty());
}

// --- exact bodies and forced answers ---------------------------------------------------------

class CreateScripted : public BackendFixture {
protected:
    // The base set-up runs first, because it prepares the server used here. These answers are the
    // defaults for the page's lookup: no workspaces and LinkedIn not linked. A test replaces one
    // by answering the same path again.
    void SetUp() override
    {
        BackendFixture::SetUp();
        facilities = installFakeFacilities();
        RecurringTemplateService::setRequestTimeoutForTesting(std::chrono::milliseconds(3000));
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
        server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(200, R"({"connected":false})"));
    }
    void TearDown() override
    {
        // The page goes before the timeout is restored and the base is torn down, so that it is
        // not left running without its server.
        host.reset();
        RecurringTemplateService::setRequestTimeoutForTesting({});
        BackendFixture::TearDown();
    }
    // Returns nothing, so ASSERT can be used, but a failed ASSERT leaves this function and not the
    // calling test. A test that opens the page twice resets the host in between.
    void open()
    {
        root = new QWidget;
        host = std::make_unique<Host>(root, QSize(900, 900));
        result = push(root, u"/CreateWorkspacePage"_s, [] { return new CreateWorkspacePage; });
        ASSERT_TRUE(waitUntil([&] { return host->navigator.depth() == 2; }));
        page = findWidget<CreateWorkspacePage>(host->navigator.topPage());
        ASSERT_TRUE(waitUntil([&] { return !page->isLoadingConnections(); }));
    }
    // Matches the exact path and keeps the order of the server's list, which the checks on the
    // first and second cadence need.
    QList<ReceivedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<ReceivedRequest> found;
        for (const auto &request : server.requests())
            if (request.method == method && request.path == path)
                found << request;
        return found;
    }
    // Holds the fakes put in place by SetUp(); the URL launcher among them records addresses, so a
    // test can read what was opened.
    FakeFacilities facilities;
    QWidget *root = nullptr;
    CreateWorkspacePage *page = nullptr;
    std::unique_ptr<Host> host;
    std::shared_ptr<PushResult> result;
};

// Pins down the complete body of the create call for a form that is mostly empty.
TEST_F(CreateScripted, SendsTheTrimmedFormWithANullToneWhenNoneIsChosen)
{
    server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(200, R"({"id":"ws-1"})"));
    open();
    input(page, u"workspaceName"_s)->setText(u"  Northwind  "_s);
    input(page, u"niche"_s)->setText(u" Design \n"_s);
    // The outer spaces go, while the line break between the two links has to stay.
    input(page, u"links"_s)->setText(u"  a.example\nb.example  "_s);
    runTask(page->_save());
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    EXPECT_EQ(*result->value, QVariant(true));
    const auto creates = requestsTo("POST", u"/workspaces/create"_s);
    ASSERT_EQ(creates.size(), 1);
    // Comparing whole objects also catches a key too many or too few, and parsing first makes the
    // order of keys irrelevant. Untouched text fields are sent as "", but the tone as null.
    EXPECT_EQ(QJsonDocument::fromJson(creates.first().body).object(),
              (QJsonObject{{u"name"_s, u"Northwind"_s}, {u"brand_name"_s, u""_s}, {u"niche"_s, u"Design"_s},
                           {u"tone"_s, QJsonValue::Null}, {u"target_audience"_s, u""_s},
                           {u"links"_s, u"a.example\nb.example"_s}, {u"brand_description"_s, u""_s},
                           {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, false}, {u"youtube"_s, false},
                                                                 {u"reddit"_s, false}, {u"instagram"_s, false},
                                                                 {u"tiktok"_s, false}, {u"twitter"_s, false},
                                                                 {u"facebook"_s, false}}}}));
    // Without a preset no cadence is created.
    EXPECT_TRUE(requestsTo("POST", u"/workspaces/ws-1/cadences"_s).isEmpty());
}

TEST_F(CreateScripted, AFailedCreateKeepsTheFormAndCreatesNoCadence)
{
    server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(500, R"({"detail":"boom"})"));
    open();
    // The preset also supplies the name "Growth Advisory Hub", without which the save would stop
    // at the blank name and send nothing.
    page->_applyPreset(presets::byId(u"consultant"_s));
    runTask(page->_save());
    EXPECT_EQ(snackText(page), u"Failed to create workspace. Please try again."_s);
    EXPECT_FALSE(result->done);
    EXPECT_FALSE(page->isSaving());
    EXPECT_FALSE(findByObjectName<GradientButton>(page, u"createWorkspaceButton"_s)->isLoading());
    EXPECT_EQ(input(page, u"workspaceName"_s)->text(), u"Growth Advisory Hub"_s);
    // Searches for a part of the path, because the failed create gave no workspace id from which
    // to build an exact one.
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.path.contains(u"/cadences"_s)) << request.path.toStdString();
}

// The workspace exists by the time the cadences are refused, so the page still closes with true.
TEST_F(CreateScripted, CadencesThatCannotBeSavedDoNotStopTheSave)
{
    server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(200, R"({"id":"ws-9"})"));
    server.answer("POST", u"/workspaces/ws-9/cadences"_s, ScriptedAnswer::json(403, R"({"detail":"no"})"));
    open();
    page->_applyPreset(presets::byId(u"personal_brand"_s));
    findByObjectName<GradientButton>(page, u"createWorkspaceButton"_s)->click();
    // Read straight after the click, before the test waits on anything: saving has to begin within
    // the click itself, along with the new label.
    EXPECT_TRUE(page->isSaving());
    EXPECT_EQ(findByObjectName<GradientButton>(page, u"createWorkspaceButton"_s)->displayedLabel(),
              u"Setting up your workspace..."_s);
    ASSERT_TRUE(waitUntil([&] { return result->done; }));
    EXPECT_EQ(*result->value, QVariant(true));
    const auto cadences = requestsTo("POST", u"/workspaces/ws-9/cadences"_s);
    // Two requests mean that the refusal of the first cadence did not keep the second from being
    // sent.
    ASSERT_EQ(cadences.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(cadences[0].body).object().value(u"title"_s).toString(),
              u"Monday Motivation & Focus"_s);
    EXPECT_EQ(QJsonDocument::fromJson(cadences[1].body).object().value(u"title"_s).toString(),
              u"Thursday Actionable Tip"_s);
    // The id comes from the answer to the create call, so the cadences cannot be sent before it.
    EXPECT_EQ(QJsonDocument::fromJson(cadences[0].body).object().value(u"workspace_id"_s).toString(), u"ws-9"_s);
}

// Opens the page three times with different answers to the lookup. The host is reset in between,
// so each page starts fresh.
TEST_F(CreateScripted, AFailedLookupSelectsNothingAndALinkedLinkedInIsReused)
{
    // The status is 200 but the body cannot be parsed; the page has to finish loading all the
    // same, with nothing selected.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "not json"));
    open();
    EXPECT_TRUE(page->sources().isEmpty());
    for (const auto &platform : CreateWorkspacePage::_platformsList())
        EXPECT_FALSE(page->selection().value(platform.id));
    host.reset();

    // LinkedIn linked to the account, and a failing status does not stop the rest.
    server.answer("GET", u"/workspaces"_s,
                  ScriptedAnswer::json(200, R"([{"id":"a","name":"Mine","connected_accounts":{"youtube":true}}])"));
    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(200, R"({"connected":true})"));
    open();
    // This connection belongs to the account and not to a workspace, so a fixed label stands where
    // a workspace name would be.
    EXPECT_EQ(page->sources().value(u"linkedin"_s), u"Linked Social Account"_s);
    EXPECT_TRUE(page->selection().value(u"linkedin"_s));
    EXPECT_TRUE(tileOf(page, u"linkedin"_s)->checkBox()->isChecked());
    EXPECT_EQ(tileOf(page, u"linkedin"_s)->subtitle(), u"✓ Connected in \"Linked Social Account\""_s);
    host.reset();

    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(500, "{}"));
    open();
    // The failed status costs LinkedIn its source, while YouTube still comes from the workspace
    // list.
    EXPECT_FALSE(page->sources().contains(u"linkedin"_s));
    EXPECT_EQ(page->sources().value(u"youtube"_s), u"Mine"_s);
}

// Goes through a connect without a usable address, a connect that opens the browser, and the
// refresh that notices the new link.
TEST_F(CreateScripted, ConnectingLinkedInOpensTheBrowserAndRefreshPicksItUp)
{
    // The request succeeds but the address is empty, so the page has to check the address itself
    // and open nothing.
    server.answer("GET", u"/linkedin/connect-url"_s, ScriptedAnswer::json(200, R"({"url":""})"));
    open();
    tileOf(page, u"linkedin"_s)->connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !snackText(page).isEmpty(); }));
    EXPECT_EQ(snackText(page), u"Couldn't start LinkedIn connect: Invalid URL"_s);
    EXPECT_TRUE(facilities.urlLauncher->launched.isEmpty());

    server.answer("GET", u"/linkedin/connect-url"_s,
                  ScriptedAnswer::json(200, R"({"url":"https://auth.example/li?state=1"})"));
    // Run directly so that its end can be awaited. After a click, a wait for any message could be
    // met by the earlier one still on show.
    runTask(page->_connectLinkedIn());
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched.first(), QUrl(u"https://auth.example/li?state=1"_s));
    EXPECT_EQ(snackText(page), u"Complete LinkedIn login in browser, then tap Refresh."_s);

    // Has to be in place before the action below, which asks for the status again.
    server.answer("GET", u"/linkedin/status"_s, ScriptedAnswer::json(200, R"({"connected":true})"));
    // The bar's action is the "Refresh" that its message speaks of.
    currentVSnackBar(page)->triggerAction();
    ASSERT_TRUE(waitUntil([&] { return page->selection().value(u"linkedin"_s); }));
    EXPECT_EQ(page->sources().value(u"linkedin"_s), u"Linked Social Account"_s);
    // The tile now offers its checkbox instead of the connect button, without the page being
    // opened again.
    EXPECT_TRUE(isShown(tileOf(page, u"linkedin"_s)->checkBox()));
    EXPECT_FALSE(isShown(tileOf(page, u"linkedin"_s)->connectButton()));
}
