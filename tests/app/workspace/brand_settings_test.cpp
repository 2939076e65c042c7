/*
 * Drives BrandSettingsPage through its widgets and compares three things: what the page shows,
 * what it hands back on closing and what the backend has stored. A typical test creates a
 * workspace record on the backend, fetches it, pushes the page with that record, acts on widgets
 * found by object name and waits until the page has closed. It then reads the record again with
 * stored(), so a value that never left the page cannot pass. Pickers, the browser launcher and
 * dialogs are answered through the fixture. The order matters where answers are asynchronous: each
 * such step is waited for before the next check.
 */
#include "Workspace/Brand/brand_settings_page.h"

#include "Services/State/local_folder_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "Workspace/Brand/brand_kit_editor_page.h"
#include "Workspace/Brand/brand_settings_integrations.h"
#include "brand_fixture.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Adds the brand settings vocabulary to the shared screen fixture: opening the page, finding its
// fields and chips, and reading its typed result.
class BrandSettingsTest : public brand_testing::BrandScreenTest {
protected:
    // Returns a value, so the wait inside must use EXPECT: a gtest ASSERT works only in functions
    // that return void. Waiting for the LinkedIn check keeps its late answer from changing the
    // card in the middle of a test.
    BrandSettingsPage *open(const Workspace &workspace)
    {
        auto *page = push(new BrandSettingsPage(workspace));
        // The LinkedIn check of the opening has answered.
        EXPECT_TRUE(waitUntil([page] { return !page->isLinkedInBusy(); }));
        return page;
    }
    // Fetches the record instead of building one by hand, so the page starts from the fields as
    // the backend delivers them, including the access of the signed-in user.
    BrandSettingsPage *openFresh(const QString &id) { return open(fetch(id)); }

    static VField *field(QWidget *page, const QString &name) { return findByObjectName<VField>(page, name); }
    static void saveFrom(QWidget *page)
    {
        // Clicks the real button, so whatever the click handler does before the save is covered
        // too. The page has a second one, brandSaveBottom, which only the read member test looks
        // at.
        findByObjectName<GradientButton>(page, u"brandSaveTop"_s)->click();
    }
    static BrandToneChip *chip(QWidget *page, const QString &text)
    {
        return findWidget<BrandToneChip>(page, [&](BrandToneChip *c) { return c->text() == text; });
    }
    // Returns a list and not one text, so a comparison with a single tone also fails when two
    // chips are selected at once.
    static QStringList selectedChips(QWidget *page)
    {
        QStringList texts;
        for (BrandToneChip *c : findAll<BrandToneChip>(page))
            if (c->isSelected())
                texts << c->text();
        return texts;
    }
    // Gives nothing both when the page closed without a result and when the result is of another
    // type. A test that must prove there was no result therefore asks result() itself.
    std::optional<Workspace> closedWith() const
    {
        if (!result() || !result()->canConvert<Workspace>())
            return std::nullopt;
        return result()->value<Workspace>();
    }
    // Completes the LinkedIn consent of the signed-in user on the backend, as the browser would.
    void connectLinkedInOnBackend()
    {
        // The connect URL carries the state value that ties the consent to the signed-in user. The
        // backend expects the same value back in the form.
        const QUrl url(runTask(ApiService::getLinkedInConnectUrl()));
        const QString state = QUrlQuery(url).queryItemValue(u"state"_s);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(backend.baseUrl() + u"/linkedin/connect"_s));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        // The state was taken out of the query decoded, so it is encoded again: a plus sign or
        // ampersand in it would otherwise change the meaning of the form body.
        QNetworkReply *reply = network.post(request, "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
        // The reply is passed as a parameter because a coroutine copies its parameters into its
        // own frame, while captures stay in the lambda object.
        runTask([](QNetworkReply *reply) -> QCoro::Task<> { co_await reply; }(reply));
        reply->deleteLater();
        // Confirms the consent on the backend before the page is asked to notice it. A failure
        // here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(runTask(ApiService::getLinkedInStatus()).value(u"connected"_s).toBool());
    }
};

} // namespace

// Covers the full round trip: stored record to widgets, edits to the save, and the saved values
// both in the closing result and in the backend record.
TEST_F(BrandSettingsTest, OpensWithTheRecordAndSavesEveryFieldThenClosesWithIt)
{
    // The seed leaves out brand_palette and the linkedin key on purpose. The checks after the save
    // show what the page fills in for each of them.
    const QString id = createWorkspace(u"Acme"_s, {{u"brand_name"_s, u"@acme"_s}, {u"niche"_s, u"SaaS"_s},
                                                   {u"tone"_s, u"Casual"_s}, {u"target_audience"_s, u"Founders"_s},
                                                   {u"brand_description"_s, u"Tools"_s}, {u"links"_s, u"https://acme.test"_s},
                                                   {u"brand_color"_s, u"#f43f5e"_s},
                                                   {u"connected_accounts"_s, QJsonObject{{u"youtube"_s, true}}}});
    auto *page = openFresh(id);
    EXPECT_EQ(field(page, u"brandWorkspaceName"_s)->text(), u"Acme"_s);
    EXPECT_EQ(field(page, u"brandName"_s)->text(), u"@acme"_s);
    EXPECT_EQ(field(page, u"brandDescription"_s)->text(), u"Tools"_s);
    EXPECT_EQ(selectedChips(page), QStringList{u"Casual"_s});
    // A preset in lower case selects that preset and is kept as stored.
    EXPECT_FALSE(page->isCustomColorMode());
    EXPECT_EQ(page->brandColor(), u"#f43f5e"_s);
    // The custom swatch is of the same class as the presets, so a count of exactly one also rules
    // out that it is selected beside the matching preset.
    const auto presets = findAll<BrandColorSwatch>(page);
    const auto selected = std::count_if(presets.begin(), presets.end(), [](BrandColorSwatch *s) { return s->isSelected(); });
    EXPECT_EQ(selected, 1);

    // The surrounding blanks are part of the test: the name must arrive as "Acme Labs" in the
    // result and in the record.
    field(page, u"brandWorkspaceName"_s)->setText(u"  Acme Labs "_s);
    field(page, u"brandNiche"_s)->setText(u"Developer tools"_s);
    // The line break between the links has to survive, while the one at the end is cut off before
    // saving.
    field(page, u"brandLinks"_s)->setText(u"https://acme.test\nhttps://blog.acme.test\n"_s);
    // The tone is a single choice. Selecting this chip has to replace "Casual", and the save must
    // carry the new tone alone.
    chip(page, u"Educational"_s)->click();
    saveFrom(page);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));

    // The result is what the opener works on without fetching again, so it is checked separately
    // from the stored record.
    const auto updated = closedWith();
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->id, id);
    EXPECT_EQ(updated->name, u"Acme Labs"_s);
    EXPECT_EQ(updated->tone.value_or(QString()), u"Educational"_s);
    EXPECT_EQ(updated->brandPalette, QStringList{u"#f43f5e"_s}) << "without a palette, the brand colour alone";
    EXPECT_TRUE(updated->connectedAccounts.value(u"youtube"_s));
    // The default of true makes a missing key fail: linkedin has to be present and false, since
    // the signed-in user has no connected account.
    EXPECT_FALSE(updated->connectedAccounts.value(u"linkedin"_s, true));

    const QJsonObject saved = stored(id);
    EXPECT_EQ(saved.value(u"name"_s).toString(), u"Acme Labs"_s);
    EXPECT_EQ(saved.value(u"niche"_s).toString(), u"Developer tools"_s);
    EXPECT_EQ(saved.value(u"tone"_s).toString(), u"Educational"_s);
    EXPECT_EQ(saved.value(u"links"_s).toString(), u"https://acme.test\nhttps://blog.acme.test"_s);
    EXPECT_EQ(saved.value(u"brand_color"_s).toString(), u"#f43f5e"_s);
    EXPECT_EQ(saved.value(u"brand_palette"_s).toArray(), QJsonArray{u"#f43f5e"_s});
    // Compares the whole object, so a lost youtube entry, a missing linkedin entry or an
    // additional key would each fail.
    EXPECT_EQ(saved.value(u"connected_accounts"_s).toObject(),
              (QJsonObject{{u"youtube"_s, true}, {u"linkedin"_s, false}}));
}

// An edit is made first, since leaving an untouched page would not show whether Back discards
// changes or saves them.
TEST_F(BrandSettingsTest, BackClosesWithoutAResultAndSavesNothing)
{
    const QString id = createWorkspace(u"Acme"_s);
    auto *page = openFresh(id);
    field(page, u"brandWorkspaceName"_s)->setText(u"Changed"_s);
    findByObjectName<QToolButton>(page, u"brandSettingsBack"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    // Having no result is how the opener can tell a cancelled visit from a save, which returns the
    // updated workspace.
    EXPECT_FALSE(result());
    EXPECT_EQ(stored(id).value(u"name"_s).toString(), u"Acme"_s);
}

// Runs the colour rules as a table, then the rule for the name. A refusal must leave the page open
// and the record as it was.
TEST_F(BrandSettingsTest, BrandColourAndNameRulesOfTheSave)
{
    struct Case {
        const char *name;
        QString custom;
        std::optional<QString> saved;   // none: refused with the message
        QString message;
    };
    const QString hexMessage = u"Brand color should be a hex code, e.g. #5B4CFF."_s;
    // Three or six hex digits pass. A missing # is added, so "5b4cff" becomes "#5b4cff"; blanks
    // are trimmed, the letters keep their case and "#abc" is not expanded to six digits. An empty
    // field is a valid choice and is stored as an empty colour.
    const Case cases[] = {
        {"six digits without #", u"5b4cff"_s, u"#5b4cff"_s, {}},
        {"three digits", u"#abc"_s, u"#abc"_s, {}},
        {"surrounding blanks", u"  #123456 "_s, u"#123456"_s, {}},
        {"empty custom colour", u""_s, u""_s, {}},
        {"eight digits", u"#11223344"_s, std::nullopt, hexMessage},
        {"five digits", u"#12345"_s, std::nullopt, hexMessage},
        {"a word", u"teal"_s, std::nullopt, hexMessage},
    };
    for (const Case &c : cases) {
        // Each case gets a workspace of its own, so a colour saved by an earlier case cannot
        // satisfy a later check.
        const QString id = createWorkspace(u"Colours"_s);
        auto *page = openFresh(id);
        // Entering custom mode copies the current colour into the field. That is why the old text
        // has to be removed before the text of the case is typed.
        findByObjectName<BrandColorSwatch>(page, u"brandCustomColorSwatch"_s)->click();
        auto *custom = findByObjectName<QLineEdit>(page, u"brandCustomColor"_s);
        EXPECT_EQ(custom->text(), u"#7C5CFC"_s) << "the custom field starts from the brand colour";
        custom->setFocus();
        custom->selectAll();
        // Key events are used because QLineEdit emits textEdited for typing but not for setText().
        // For the empty case this Backspace is the whole input.
        QTest::keyClick(custom, Qt::Key_Backspace);
        if (!c.custom.isEmpty())
            QTest::keyClicks(custom, c.custom);
        // An emptied or invalid field must not throw the page back to the presets, or the save
        // would test a preset colour instead of the typed text.
        ASSERT_TRUE(page->isCustomColorMode()) << c.name;
        saveFrom(page);
        if (c.saved) {
            ASSERT_TRUE(waitUntil([&] { return closed(); })) << c.name << " " << snackText(page).toStdString();
            EXPECT_EQ(stored(id).value(u"brand_color"_s).toString(), *c.saved) << c.name;
            // No colour means no palette: the expected array is empty and does not hold one empty
            // string.
            const QJsonArray palette = c.saved->isEmpty() ? QJsonArray() : QJsonArray{*c.saved};
            EXPECT_EQ(stored(id).value(u"brand_palette"_s).toArray(), palette) << c.name;
        } else {
            // Read without waiting, since the refusal is expected during the click itself, before
            // a request could be answered.
            EXPECT_EQ(snackText(page), c.message) << c.name;
            EXPECT_FALSE(closed()) << c.name;
            EXPECT_FALSE(page->isSaving()) << c.name;
            // A refused save leaves the page open, so it is popped by hand and its closing awaited
            // before the next case pushes another page.
            animations::safePop(page);
            ASSERT_TRUE(waitUntil([&] { return closed(); }));
        }
    }

    // A blank workspace name is refused before anything is sent.
    const QString id = createWorkspace(u"Named"_s);
    auto *page = openFresh(id);
    // Three blanks count as empty, because the name is trimmed before it is judged.
    field(page, u"brandWorkspaceName"_s)->setText(u"   "_s);
    saveFrom(page);
    EXPECT_EQ(snackText(page), u"Please enter a workspace name."_s);
    EXPECT_FALSE(closed());
    EXPECT_EQ(stored(id).value(u"name"_s).toString(), u"Named"_s);
}

// Checks how the stored colour picks the mode at opening. Only a real colour that is not among the
// presets leads to custom mode.
TEST_F(BrandSettingsTest, StoredColourOutsideThePresetsOpensInCustomMode)
{
    struct Case {
        const char *name;
        QJsonObject fields;
        bool custom;
        QString color;
    };
    // An empty and a missing brand_color behave alike: both show the default #7C5CFC as a preset.
    // So a colour cleared in custom mode and saved as empty opens again with the default.
    const Case cases[] = {
        {"outside the presets", {{u"brand_color"_s, u"#123456"_s}}, true, u"#123456"_s},
        {"a preset", {{u"brand_color"_s, u"#3B82F6"_s}}, false, u"#3B82F6"_s},
        {"empty", {{u"brand_color"_s, u""_s}}, false, u"#7C5CFC"_s},
        {"missing", {}, false, u"#7C5CFC"_s},
    };
    for (const Case &c : cases) {
        auto *page = openFresh(createWorkspace(u"C"_s, c.fields));
        EXPECT_EQ(page->isCustomColorMode(), c.custom) << c.name;
        EXPECT_EQ(page->brandColor(), c.color) << c.name;
        // The custom text is filled only in custom mode. For a preset it stays empty, even though
        // brandColor() has a value.
        EXPECT_EQ(page->customColorText(), c.custom ? c.color : QString()) << c.name;
        animations::safePop(page);
        pump(10);
    }
}

// A tone the page does not know must not be lost when some other field is edited, and having no
// tone must not turn into a chosen one.
TEST_F(BrandSettingsTest, StoredToneOutsideTheFiveIsKeptAndNoToneSavesNull)
{
    // "witty" differs from the preset "Witty" only in its first letter and still counts as
    // unknown. Tones are compared with case, unlike the preset colours.
    for (const QString &tone : {u"witty"_s, u"Bold"_s}) {
        const QString id = createWorkspace(u"T"_s, {{u"tone"_s, tone}});
        auto *page = openFresh(id);
        EXPECT_EQ(selectedChips(page), QStringList{tone}) << tone.toStdString();
        // The unknown tone gets a chip of its own after the page's list, so it is visible and can
        // be chosen again after trying another one.
        EXPECT_EQ(findAll<BrandToneChip>(page).size(), BrandSettingsPage::tones.size() + 1);
        // Changes an unrelated field, so the save has something to write and the tone has to
        // travel with it unchanged.
        field(page, u"brandAudience"_s)->setText(u"Readers"_s);
        saveFrom(page);
        ASSERT_TRUE(waitUntil([&] { return closed(); }));
        EXPECT_EQ(stored(id).value(u"tone"_s).toString(), tone);
        EXPECT_EQ(stored(id).value(u"target_audience"_s).toString(), u"Readers"_s);
    }

    const QString id = createWorkspace(u"None"_s);
    auto *page = openFresh(id);
    EXPECT_TRUE(selectedChips(page).isEmpty());
    saveFrom(page);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    // The record read back has no tone key at all. An empty string would be there as a key and
    // fail this check.
    EXPECT_FALSE(stored(id).contains(u"tone"_s));
    EXPECT_FALSE(closedWith()->tone.has_value());
}

// Follows a logo from the picker to the upload, the colour extraction, the choice of a palette
// tile and the final save.
TEST_F(BrandSettingsTest, LogoUploadThenPaletteSwatchesFromThePaintedImage)
{
    const QString id = createWorkspace(u"Logo"_s);
    auto *page = openFresh(id);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"brandLogoTitle"_s)->text(), u"Upload logo"_s);
    EXPECT_FALSE(findByObjectName<QWidget>(page, u"brandPaletteTile"_s));

    const QByteArray png = paintedLogo();
    // The extension is in upper case, so this pass also depends on the type being found regardless
    // of case.
    facilities.fileSelector->openAnswer = writeFile(u"Logo.PNG"_s, png);
    static_cast<brand_settings::TapCard *>(findByObjectName<QWidget>(page, u"brandLogoTile"_s))->tap();
    // Upload and extraction both run asynchronously. Waiting for the three colours alone could
    // catch the page while it is still extracting, so the flag is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return page->palette().size() == 3 && !page->isExtracting(); }));

    EXPECT_EQ(page->logoBytes(), png);
    ASSERT_TRUE(page->logoUrl());
    EXPECT_TRUE(page->logoUrl()->startsWith(backend.baseUrl() + u"/uploads/"_s));
    // The logo is stored before the save button is touched. Leaving with Back after an upload
    // would therefore not take the new logo away.
    EXPECT_EQ(stored(id).value(u"logo_url"_s).toString(), *page->logoUrl()) << "the upload lands at once";
    EXPECT_EQ(findByObjectName<QLabel>(page, u"brandLogoTitle"_s)->text(), u"Logo uploaded"_s);
    // Dominant first: the deep blue that covers most of the logo, then amber and red.
    EXPECT_EQ(page->palette(), (QStringList{u"#1E40AF"_s, u"#F59E0B"_s, u"#DC2626"_s}));
    // The first palette colour replaces the default brand colour without a click, and the page
    // goes into custom mode to show it.
    EXPECT_EQ(page->brandColor(), u"#1E40AF"_s);
    EXPECT_TRUE(page->isCustomColorMode());
    EXPECT_EQ(page->customColorText(), u"#1E40AF"_s);
    EXPECT_EQ(snackText(page), u"Extracted 3 brand colors from logo: #1E40AF, #F59E0B, #DC2626"_s);

    QList<QAbstractButton *> tiles;
    // Only shown tiles count, since the search by class also returns buttons that are not visible.
    for (QAbstractButton *b : findAll<QAbstractButton>(page))
        if (b->objectName() == u"brandPaletteTile"_s && isShown(b))
            tiles << b;
    ASSERT_EQ(tiles.size(), 3);
    // The list is emptied and filled again with the single tile that carries the amber colour, so
    // the click does not depend on the order of the tiles.
    tiles = {};
    for (QAbstractButton *b : findAll<QAbstractButton>(page))
        if (b->objectName() == u"brandPaletteTile"_s && isShown(b) && b->text() == u"#F59E0B"_s)
            tiles << b;
    ASSERT_EQ(tiles.size(), 1);
    tiles.first()->click();
    EXPECT_EQ(page->brandColor(), u"#F59E0B"_s);
    EXPECT_EQ(page->customColorText(), u"#F59E0B"_s);

    saveFrom(page);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    const QJsonObject saved = stored(id);
    EXPECT_EQ(saved.value(u"brand_color"_s).toString(), u"#F59E0B"_s);
    // Choosing one tile changes the brand colour only. The extracted palette is saved whole, not
    // reduced to the chosen colour.
    EXPECT_EQ(saved.value(u"brand_palette"_s).toArray().size(), 3);
    EXPECT_EQ(closedWith()->logoUrl.value_or(QString()), saved.value(u"logo_url"_s).toString());
}

// Separates the two things a pick sets: the bytes, which stay on the page for extraction, and the
// URL, which exists only after an accepted upload.
TEST_F(BrandSettingsTest, LogoOfAnotherTypeIsRefusedButItsBytesStay)
{
    const QString id = createWorkspace(u"Logo"_s);
    auto *page = openFresh(id);
    // The content is a painted image that would be accepted under another name. One name has the
    // wrong extension and the other has none, so the refusal comes from the name and not from the
    // bytes.
    for (const QString &name : {u"logo.gif"_s, u"logo"_s}) {
        facilities.fileSelector->openAnswer = writeFile(name, paintedLogo("PNG"));
        // Runs the task behind the tile to its end, so the message can be read at once.
        runTask(page->_pickAndUploadLogo());
        EXPECT_EQ(snackText(page), u"Please choose a JPEG, PNG, or WebP image."_s) << name.toStdString();
        EXPECT_TRUE(page->logoBytes()) << name.toStdString();
        EXPECT_FALSE(page->logoUrl()) << name.toStdString();
    }
    EXPECT_FALSE(stored(id).contains(u"logo_url"_s));

    // Cancelling the picker changes nothing.
    hideVSnackBar(page);
    // An unset answer stands for a cancelled picker. The earlier message was hidden first, as
    // otherwise its text would still be found here.
    facilities.fileSelector->openAnswer.reset();
    runTask(page->_pickAndUploadLogo());
    EXPECT_TRUE(snackText(page).isEmpty());

    // Extraction prefers the picked bytes even though nothing was uploaded.
    runTask(page->_extractColorsFromLogo());
    // There is no logo URL at this point, so the three colours can only come from the bytes kept
    // after the refusal.
    EXPECT_EQ(page->palette().size(), 3);
    EXPECT_EQ(page->palette().first(), u"#1E40AF"_s);
}

// The type depends on the last extension, without regard to case. A name with no dot has no type,
// even when the whole name is "png".
TEST_F(BrandSettingsTest, ContentTypesOfLogoFiles)
{
    struct Case {
        QString name;
        std::optional<QString> type;
    };
    const Case cases[] = {
        {u"a.jpg"_s, u"image/jpeg"_s}, {u"a.JPEG"_s, u"image/jpeg"_s}, {u"A.PNG"_s, u"image/png"_s},
        {u"x.y.webp"_s, u"image/webp"_s}, {u"a.gif"_s, std::nullopt}, {u"logo"_s, std::nullopt}, {u"png"_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrandSettingsPage::logoContentType(c.name), c.type) << c.name.toStdString();
}

// A stored palette may be longer than the row of tiles: of four colours three are shown, while a
// single colour gives a single tile.
TEST_F(BrandSettingsTest, StoredPaletteShowsAtMostThreeTiles)
{
    for (const int count : {1, 4}) {
        QJsonArray palette;
        // Builds a different colour for each index, as arg() replaces each %1 with the same digit:
        // 0 gives #100000 and 3 gives #133333. Both are seven characters long, the length that
        // left() keeps.
        for (int i = 0; i < count; ++i)
            palette.append(u"#1%1%1%1%1%1"_s.arg(i).left(7));
        auto *page = openFresh(createWorkspace(u"P"_s, {{u"brand_palette"_s, palette}}));
        pump(10);
        int tiles = 0;
        for (QAbstractButton *b : findAll<QAbstractButton>(page))
            tiles += b->objectName() == u"brandPaletteTile"_s && isShown(b) ? 1 : 0;
        EXPECT_EQ(tiles, std::min(count, 3)) << count;
        animations::safePop(page);
        pump(10);
    }
}

// Takes one page through three attempts: cancelled in the dialog, refused by the backend and
// carried out. The first two must leave it usable for the next.
TEST_F(BrandSettingsTest, DeleteAskedCancelledRefusedAndDone)
{
    // Under the brand settings lies the page that opened it, which hears true after a deletion.
    const QString id = createWorkspace(u"Doomed"_s);
    // A plain widget is enough as the opener, because the test looks only at whether its
    // navigation ends and with which result.
    auto *opener = new QWidget;
    bool openerClosed = false;
    std::optional<QVariant> openerResult;
    // Starts the opener's navigation and writes its outcome through the pointers once it ends. The
    // values are parameters because the lambda object is gone after this statement, while the
    // coroutine is still suspended. The pointers lead to locals of the test, so the navigation has
    // to end before the test does.
    [](QWidget *context, QWidget *page, bool *closed, std::optional<QVariant> *result) -> QCoro::Task<> {
        std::function<QWidget *()> build = [page] { return page; };
        *result = co_await animations::navigateTo(context, u"/opener"_s, std::move(build));
        *closed = true;
    }(root, opener, &openerClosed, &openerResult);
    animations::resetForTesting();
    // The record is fetched while the owner is signed in, so the page goes on offering deletion
    // after the user changes below.
    auto *page = push(new BrandSettingsPage(fetch(id)));

    findByObjectName<QPushButton>(page, u"brandDeleteWorkspace"_s)->click();
    ASSERT_TRUE(answerDialog(u"brandDeleteDialog"_s, u"questionCancel"_s));
    pump(10);
    EXPECT_FALSE(page->isDeleting());
    // Asks the backend as well, since a page that merely looks idle would not prove that the
    // workspace still exists.
    EXPECT_EQ(runTask(ApiService::getWorkspace(id)).value(u"id"_s).toString(), id);

    // The record says owner, but the signed-in user may only write: the backend refuses.
    const auto writer = joinAsMember(id, u"write"_s);
    findByObjectName<QPushButton>(page, u"brandDeleteWorkspace"_s)->click();
    ASSERT_TRUE(answerDialog(u"brandDeleteDialog"_s, u"questionAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(page) == u"Failed to delete workspace."_s; })) << snackText(page).toStdString();
    // The flag has to fall back after a failure, because the third attempt uses the same button on
    // the same page.
    EXPECT_FALSE(page->isDeleting());
    EXPECT_TRUE(onTop(page));
    EXPECT_FALSE(closed());

    // Nothing on the page is renewed here. The same click succeeds only because the backend now
    // sees the owner.
    signIn(owner);
    findByObjectName<QPushButton>(page, u"brandDeleteWorkspace"_s)->click();
    ASSERT_TRUE(answerDialog(u"brandDeleteDialog"_s, u"questionAccept"_s));
    // One deletion ends two navigations: the settings close without a result, and the page beneath
    // them closes with true, as it belongs to a workspace that is gone.
    ASSERT_TRUE(waitUntil([&] { return closed() && openerClosed; }));
    EXPECT_FALSE(result());
    ASSERT_TRUE(openerResult);
    EXPECT_EQ(openerResult->toBool(), true);
    EXPECT_TRUE(runTask(ApiService::getWorkspace(id)).isEmpty());
    EXPECT_TRUE(onTop(root));
}

// Guards the layout of a long wrapped question, where a dialog sized for fewer lines would hide
// the end of the text.
TEST_F(BrandSettingsTest, AQuestionShowsItsWholeTextAtTheWidthItGets)
{
    brand_settings::Question question;
    question.objectName = u"longQuestion"_s;
    question.title = u"Train on profiles not connected here?"_s;
    question.text = u"These profiles are not connected to this workspace: Twitter / X handle, YouTube channel, "
                    "LinkedIn profile. Confirm that you may train on these profiles.\n\nOnly continue with your "
                    "own profiles or ones you have permission to use."_s;
    question.accept = u"Yes"_s;
    // The task is kept and not awaited, since it can finish only after the dialog has been
    // answered in the last step.
    [[maybe_unused]] auto asked = brand_settings::ask(root, question);
    ASSERT_TRUE(waitUntil([] { return openDialog(u"longQuestion"_s) != nullptr; }));
    QDialog *dialog = openDialog(u"longQuestion"_s);
    QLabel *text = nullptr;
    // Looks the label up by its full text, so an elided or shortened text would not be found.
    for (auto *label : dialog->findChildren<QLabel *>())
        if (label->text() == question.text)
            text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_LE(dialog->width(), 480);
    // heightForWidth() tells how much height the wrapped text needs at the width it really got.
    // Anything lower would cut off lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the text is cut";
    ASSERT_TRUE(answerDialog(u"longQuestion"_s, u"questionCancel"_s));
}

// Checks read access twice: in the widgets, which are hidden or locked, and in the save itself,
// which must refuse even when called directly.
TEST_F(BrandSettingsTest, AReadMemberSeesNoEditing)
{
    // The linkedin entry says connected although no account is. For an editor the opening would
    // correct it, so finding it unchanged at the end shows that a reader's visit writes nothing.
    const QString id = createWorkspace(u"Shared"_s, {{u"tone"_s, u"Casual"_s},
                                                     {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}}});
    // Joining also makes the member the signed-in user, so the record has to be fetched afterwards
    // to carry the read access.
    joinAsMember(id, u"read"_s);
    const Workspace record = fetch(id);
    ASSERT_EQ(record.access.value_or(QString()), u"read"_s);
    auto *page = open(record);

    EXPECT_FALSE(page->canEdit());
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"brandSettingsViewOnly"_s)));
    for (const QString &name : {u"brandSaveTop"_s, u"brandSaveBottom"_s})
        EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, name))) << name.toStdString();
    // This button is expected to be missing altogether, while the save buttons above exist and are
    // merely not shown.
    EXPECT_FALSE(findByObjectName<QWidget>(page, u"brandDeleteWorkspace"_s));
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"brandExtractColors"_s)));
    EXPECT_FALSE(static_cast<brand_settings::TapCard *>(findByObjectName<QWidget>(page, u"brandLogoTile"_s))->isInteractive());
    EXPECT_TRUE(field(page, u"brandWorkspaceName"_s)->lineEdit()->isReadOnly());
    EXPECT_TRUE(field(page, u"brandDescription"_s)->textEdit()->isReadOnly());
    EXPECT_TRUE(findByObjectName<QLineEdit>(page, u"brandCustomColor"_s)->isReadOnly());
    // The chip is still there and takes the click, but the selected tone must not move.
    chip(page, u"Witty"_s)->click();
    EXPECT_EQ(page->tone().value_or(QString()), u"Casual"_s);

    // Nothing reaches the backend: not the save, not the LinkedIn mirror of the opening.
    runTask(page->_save());
    // A successful save closes the page, so a page that is still open is the first sign that the
    // direct call did nothing.
    EXPECT_FALSE(closed());
    signIn(owner);
    const QJsonObject saved = stored(id);
    EXPECT_EQ(saved.value(u"tone"_s).toString(), u"Casual"_s);
    EXPECT_EQ(saved.value(u"connected_accounts"_s).toObject().value(u"linkedin"_s), QJsonValue(true));
}

// The account status belongs to the signed-in user and the connected_accounts map to the
// workspace. The page has to bring the map in line with the status when opening, after Refresh and
// after a disconnect.
TEST_F(BrandSettingsTest, LinkedInStatusIsMirroredIntoTheWorkspace)
{
    // The record says connected, the account is not: the card corrects itself and the map is written.
    const QString stale = createWorkspace(u"Stale"_s, {{u"connected_accounts"_s,
                                                        QJsonObject{{u"linkedin"_s, true}, {u"reddit"_s, true}}}});
    // Opening returns after the status check, so the card can be read at once. The map is written
    // in a request of its own and needs the wait further down.
    auto *page = openFresh(stale);
    EXPECT_FALSE(page->isLinkedInConnected());
    EXPECT_TRUE(showsText(page, u"brandLinkedInStatus"_s, u"Connect to publish posts"_s));
    ASSERT_TRUE(waitUntil([&] {
        // Compares with a JSON false because toBool() would also give false for a missing key.
        return stored(stale).value(u"connected_accounts"_s).toObject().value(u"linkedin"_s) == QJsonValue(false);
    }));
    // Only the linkedin entry is corrected; the other entries of the map have to survive the
    // write.
    EXPECT_EQ(stored(stale).value(u"connected_accounts"_s).toObject().value(u"reddit"_s), QJsonValue(true));
    animations::safePop(page);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    animations::resetForTesting();

    // Connect opens the consent page in the browser and offers Refresh, which picks up the new state.
    const QString id = createWorkspace(u"Mirror"_s);
    page = openFresh(id);
    ASSERT_TRUE(clickShown(page, u"brandLinkedInConnect"_s));
    ASSERT_TRUE(waitUntil([&] { return !facilities.urlLauncher->launched.isEmpty(); }));
    EXPECT_TRUE(facilities.urlLauncher->launched.first().toString().startsWith(backend.baseUrl() + u"/linkedin/connect"_s));
    // The page cannot see what happens in the browser, so it relies on the user to come back and
    // ask for the new state.
    ASSERT_TRUE(waitUntil([&] { return snackText(page) == u"Complete LinkedIn login in browser, then tap Refresh."_s; }));
    connectLinkedInOnBackend();
    // Triggers the action of the message, the Refresh it speaks of. Until then the page still
    // shows the old state, though the backend already knows the consent.
    currentVSnackBar(page)->triggerAction();
    ASSERT_TRUE(waitUntil([&] { return page->isLinkedInConnected() && !page->isLinkedInBusy(); }));
    EXPECT_TRUE(showsText(page, u"brandLinkedInStatus"_s, u"Connected & ready to post"_s));
    ASSERT_TRUE(waitUntil([&] {
        return stored(id).value(u"connected_accounts"_s).toObject().value(u"linkedin"_s) == QJsonValue(true);
    }));

    // Disconnect asks first; cancelling does nothing, confirming revokes and writes the map.
    ASSERT_TRUE(clickShown(page, u"brandLinkedInDisconnect"_s));
    ASSERT_TRUE(answerDialog(u"brandDisconnectDialog"_s, u"questionCancel"_s));
    pump(10);
    EXPECT_TRUE(page->isLinkedInConnected());
    // Cancelling has to leave the account itself alone, not just the card, so the backend status
    // is read too.
    EXPECT_TRUE(runTask(ApiService::getLinkedInStatus()).value(u"connected"_s).toBool());
    ASSERT_TRUE(clickShown(page, u"brandLinkedInDisconnect"_s));
    ASSERT_TRUE(answerDialog(u"brandDisconnectDialog"_s, u"questionAccept"_s));
    ASSERT_TRUE(waitUntil([&] { return snackText(page) == u"LinkedIn disconnected."_s; })) << snackText(page).toStdString();
    EXPECT_FALSE(page->isLinkedInConnected());
    EXPECT_FALSE(runTask(ApiService::getLinkedInStatus()).value(u"connected"_s).toBool());
    // Read without another wait, so the message about the disconnect must not come before the map
    // has been written.
    EXPECT_EQ(stored(id).value(u"connected_accounts"_s).toObject().value(u"linkedin"_s), QJsonValue(false));
}

// The link between workspace and folder is kept by LocalFolderService under the workspace id and
// does not appear in the workspace record.
TEST_F(BrandSettingsTest, LocalFolderLinksAndUnlinksOnThisDevice)
{
    const QString id = createWorkspace(u"Folder"_s);
    auto *page = openFresh(id);
    // Whether a folder is linked is looked up after the page has opened, so the link button may
    // show up a little later than the page.
    ASSERT_TRUE(waitUntil([&] { return shown<QPushButton>(page, u"brandLinkFolder"_s) != nullptr; }));

    // A cancelled picker changes nothing.
    facilities.fileSelector->folderAnswer.reset();
    ASSERT_TRUE(clickShown(page, u"brandLinkFolder"_s));
    pump(10);
    EXPECT_FALSE(page->linkedFolder());

    // QTemporaryDir removes its folder when it is destroyed. Declared at this level, it lasts
    // through the second opening below.
    QTemporaryDir media;
    facilities.fileSelector->folderAnswer = media.path();
    ASSERT_TRUE(clickShown(page, u"brandLinkFolder"_s));
    ASSERT_TRUE(waitUntil([&] { return page->linkedFolder().has_value(); }));
    EXPECT_EQ(*page->linkedFolder(), media.path());
    EXPECT_TRUE(waitUntil([&] { return shown<QLabel>(page, u"brandFolderPath"_s) != nullptr; }));
    EXPECT_EQ(runTask(LocalFolderService::getLinkedFolder(id)), media.path());

    // Opening again finds it; unlinking shows the link button again.
    animations::safePop(page);
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    animations::resetForTesting();
    // A new page object knows nothing of the earlier choice, so a folder found here must come from
    // the service.
    page = openFresh(id);
    ASSERT_TRUE(waitUntil([&] { return page->linkedFolder().has_value(); }));
    ASSERT_TRUE(clickShown(page, u"brandUnlinkFolder"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->linkedFolder(); }));
    EXPECT_TRUE(waitUntil([&] { return shown<QPushButton>(page, u"brandLinkFolder"_s) != nullptr; }));
    EXPECT_FALSE(runTask(LocalFolderService::getLinkedFolder(id)));
}

// The launcher buttons look their target up by name in the page table. A name without an entry
// must do nothing, and one with an entry must receive the workspace.
TEST_F(BrandSettingsTest, LaunchersOpenWhatThePageTableHasAndNothingElse)
{
    QStringList opened;
    pages::PageArgs lastArgs;
    pages::registerPage(u"SkillsPage"_s, [&](const pages::PageArgs &args) -> QWidget * {
        opened << u"SkillsPage"_s;
        lastArgs = args;
        return new QWidget;
    });
    // Removes two targets that may be registered, so that the clicks below meet names the table
    // does not have.
    pages::unregisterForTesting(u"RecurringTemplatesPage"_s);
    pages::unregisterForTesting(u"WorkspaceBackupDialog"_s);
    const QString id = createWorkspace(u"Launch"_s);
    auto *page = openFresh(id);
    // The buttons share one object name and can be told apart only by their position in the list.
    QList<QPushButton *> launchers;
    for (QPushButton *b : findAll<QPushButton>(page))
        if (b->objectName() == u"brandLauncherButton"_s)
            launchers << b;
    ASSERT_EQ(launchers.size(), 3);
    launchers.at(1)->click();   // cadences: not in the table
    launchers.at(2)->click();   // backup: not in the table
    pump(10);
    // With both targets missing, neither an empty page nor a dialog may cover the settings.
    EXPECT_TRUE(onTop(page));
    launchers.at(0)->click();
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    // The target gets the id on its own and the whole record under "workspace", so it can read the
    // record without a request.
    EXPECT_EQ(lastArgs.workspaceId, id);
    EXPECT_EQ(lastArgs.extra.value(u"workspace"_s).value<Workspace>().id, id);
    pages::unregisterForTesting(u"SkillsPage"_s);
}

// Builds the pages by name from loosely typed arguments, as the launchers do. A wrong key or type
// would show only at run time.
TEST_F(BrandSettingsTest, ThePageTableBuildsBothBrandScreens)
{
    const QString id = createWorkspace(u"Table"_s, {{u"tone"_s, u"Witty"_s}});
    // The pages are created but never pushed, so no navigation owns them and the unique_ptr has to
    // delete them.
    std::unique_ptr<QWidget> settings(pages::create(u"BrandSettingsPage"_s,
                                                    {.extra = {{u"workspace"_s, QVariant::fromValue(fetch(id))}}}));
    ASSERT_TRUE(qobject_cast<BrandSettingsPage *>(settings.get()));
    EXPECT_EQ(static_cast<BrandSettingsPage *>(settings.get())->workspace().id, id);
    // The editor gets only an id and a name. The tone checked at the end can reach it only through
    // its own request, which is why the test waits for isLoaded().
    std::unique_ptr<QWidget> kit(pages::create(u"BrandKitEditorPage"_s,
                                               {.extra = {{u"workspaceId"_s, id}, {u"workspaceName"_s, u"Table"_s}}}));
    auto *editor = qobject_cast<BrandKitEditorPage *>(kit.get());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->workspaceId(), id);
    ASSERT_TRUE(waitUntil([&] { return editor->isLoaded(); }));
    EXPECT_EQ(editor->selectedTone(), u"Witty"_s);
}
