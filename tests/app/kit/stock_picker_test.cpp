/*
 * These tests run the stock photo search, its picker dialog and the network image loader against a
 * backend inside the test process. The fixture points the API address at that backend, signs in a
 * fresh user and gives the loader an empty cache folder. The tests then go from the plain service
 * call to the record's JSON reading, the dialog's search field and chips, the answer a tile click
 * gives back, and the loader's caches. Loader and pixmap cache are shared by the whole process, so
 * their state has to be reset before each test.
 */
#include "Services/Backend/api_config.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/Integrations/stock_images_service.h"
#include "Utils/app_error.h"
#include "Widgets/stock_image_picker_dialog.h"
#include "app/services/services_fixture.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QLineEdit>
#include <QPixmapCache>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class StockPicker : public ::testing::Test {
protected:
    // The order counts: the base URL is set before anything calls the API, and the user exists
    // before the identity signs in as that user. Counters and pixmap cache are cleared because the
    // loader test expects exact totals such as one download.
    void SetUp() override
    {
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        NetworkImageLoader::instance().setCacheDirectory(cacheDir.path());
        NetworkImageLoader::instance().resetCountsForTesting();
        QPixmapCache::clear();
    }
    // The base URL is a process-wide setting, and this fixture's backend goes away with the
    // fixture, so the address must not stay set.
    void TearDown() override { ApiConfig::setBaseUrlForTesting({}); }

    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    // Filled in SetUp, once the backend declared above it exists. Members are destroyed in reverse
    // order, so the cache folder goes first and the backend after it.
    InProcessBackend::TestUser user;
    QTemporaryDir cacheDir;
};

TEST_F(StockPicker, ServiceSearchesOnePageAndDegradesOnRefusal)
{
    const auto tech = runTask(StockImagesService::searchImages(u"tech"_s));
    // An assertion that stops the test, since the loop below would pass on an empty list without
    // checking anything.
    ASSERT_GE(tech.size(), 2);
    for (const StockImageItem &item : tech) {
        EXPECT_EQ(item.source, u"Studio"_s);
        EXPECT_FALSE(item.previewUrl.isEmpty());
    }
    EXPECT_TRUE(runTask(StockImagesService::searchImages(u"no such thing"_s)).isEmpty());
    runTask(identity->signOut());
    EXPECT_TRUE(runTask(StockImagesService::searchImages(u"tech"_s)).isEmpty()) << "401 gives an empty list";
}

TEST_F(StockPicker, RecordReadsDefaultsAndRefusesWrongKinds)
{
    const StockImageItem bare = StockImageItem::fromJson({});
    EXPECT_EQ(bare.source, u"Stock"_s);
    EXPECT_EQ(bare.title, u"Photo"_s);
    EXPECT_FALSE(bare.photographer);
    // A missing key takes its default, but a key present with a number where text belongs is
    // refused with an error.
    EXPECT_THROW(StockImageItem::fromJson({{u"title"_s, 3}}), AppError);
    EXPECT_THROW(StockImageItem::fromJson({{u"id"_s, 3}}), AppError);
}

TEST_F(StockPicker, OpensOnWorkspaceAndFollowsChipsAndTyping)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    StockImagePickerDialog dialog(&window);
    EXPECT_EQ(dialog.searchField()->text(), u"workspace"_s);
    EXPECT_EQ(dialog.selectedCategory(), u"Workspace"_s);
    ASSERT_TRUE(waitUntil([&] { return !dialog.isLoading(); }));
    EXPECT_EQ(dialog.lastQuery(), u"workspace"_s);
    EXPECT_GE(dialog.results().size(), 2);

    // Setting the text alone moves the chip, and letter case is ignored: "tEcH" selects the chip
    // "Tech".
    dialog.searchField()->setText(u"tEcH"_s);
    EXPECT_EQ(dialog.selectedCategory(), u"Tech"_s) << "before any search runs";

    // An empty field clears the chosen chip, yet the search still runs, falling back to the query
    // "workspace".
    dialog.searchField()->clear();
    QTest::keyClick(dialog.searchField(), Qt::Key_Return);
    EXPECT_EQ(dialog.selectedCategory(), QString());
    ASSERT_TRUE(waitUntil([&] { return !dialog.isLoading(); }));
    EXPECT_EQ(dialog.lastQuery(), u"workspace"_s);

    auto *nature = dialog.findChild<QPushButton *>(u"chip_Nature"_s);
    ASSERT_NE(nature, nullptr);
    nature->click();
    EXPECT_EQ(dialog.searchField()->text(), u"Nature"_s);
    ASSERT_TRUE(waitUntil([&] { return !dialog.isLoading(); }));
    EXPECT_EQ(dialog.lastQuery(), u"Nature"_s);
    ASSERT_FALSE(dialog.results().isEmpty());
    EXPECT_TRUE(std::any_of(dialog.results().begin(), dialog.results().end(),
                            [](const StockImageItem &item) { return item.fullUrl.contains(u"nature_"_s); }));

    dialog.searchField()->setText(u"zebra"_s);
    QTest::keyClick(dialog.searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog.isLoading(); }));
    EXPECT_TRUE(dialog.results().isEmpty());
    EXPECT_TRUE(dialog.findChild<QWidget *>(u"stockEmpty"_s)->isVisibleTo(&dialog));
}

TEST_F(StockPicker, TappingATileReturnsThatPhoto)
{
    QWidget window;
    window.resize(900, 700);
    window.show();
    // The outer optional tells whether the dialog has answered, the inner one whether a photo was
    // chosen. A dismissed dialog therefore leaves an engaged outer value holding an empty inner
    // one.
    std::optional<std::optional<StockImageItem>> answer;
    // The coroutine reaches its captures through this lambda object, so the lambda has to outlive
    // both runs started from it.
    auto task = [&]() -> QCoro::Task<> { answer = co_await StockImagePickerDialog::show(&window); };
    task();
    StockImagePickerDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = window.findChild<StockImagePickerDialog *>();
        return dialog && !dialog->isLoading() && !dialog->results().isEmpty();
    }));
    // Copied before the click, because the dialog may be gone by the time its answer is compared.
    const StockImageItem expected = dialog->results().first();
    QWidget *tile = dialog->findChild<QWidget *>(u"stockTile"_s);
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->fullUrl, expected.fullUrl);

    answer.reset();
    task();
    // The dialog of the first round may still be among the children, so only a visible one is
    // taken as the second.
    ASSERT_TRUE(waitUntil([&] {
        dialog = nullptr;
        for (auto *open : window.findChildren<StockImagePickerDialog *>())
            dialog = open->isVisible() ? open : dialog;
        return dialog != nullptr;
    }));
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->has_value()) << "closing without a choice gives nothing";
}

TEST_F(StockPicker, LoaderAnswersRepeatsFromItsCaches)
{
    const auto items = runTask(StockImagesService::searchImages(u"urban"_s));
    ASSERT_FALSE(items.isEmpty());
    const QString address = items.first().previewUrl;
    auto &loader = NetworkImageLoader::instance();
    const QPixmap first = runTask(loader.load(address));
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(loader.counts().downloads, 1);
    const QPixmap again = runTask(loader.load(address));
    EXPECT_EQ(again.cacheKey(), first.cacheKey()) << "the same decoded pixmap";
    EXPECT_EQ(loader.counts().memoryHits, 1);
    EXPECT_EQ(loader.counts().downloads, 1);
    // Emptying the memory cache leaves the file on disk as the only copy, so the next load counts
    // as a disk hit and downloads stay at 1.
    QPixmapCache::clear();
    const QPixmap fromDisk = runTask(loader.load(address));
    EXPECT_EQ(fromDisk.size(), first.size());
    EXPECT_EQ(loader.counts().diskHits, 1);
    EXPECT_EQ(loader.counts().downloads, 1);
    EXPECT_NE(errorOf(loader.load(backend.baseUrl() + u"/stock-images/files/missing.jpg"_s)), std::string());
}

} // namespace
