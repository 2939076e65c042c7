/*
 * Draws logos, character counters and the stock image picker into gallery pictures and checks that
 * render returned at least one path for each. The first two tests lay plain widgets out on a page
 * and need no services. The picker test first builds an isolated world of preferences, identity,
 * in-process backend and image cache, then waits for results and previews before handing the
 * dialog over.
 */
#include "Services/Backend/api_config.h"
#include "Services/Backend/network_image_loader.h"
#include "UI/Logos/brand_logo.h"
#include "Widgets/platform_character_counter.h"
#include "Widgets/stock_image_picker_dialog.h"
#include "app/services/services_fixture.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

TEST(KitAGallery, BrandLogos)
{
    // The list ends with a lower-case name and an empty one, so BrandLogo is also drawn for names
    // outside the usual spelling.
    const QStringList names = {u"LinkedIn"_s, u"Instagram"_s, u"YouTube"_s, u"X"_s, u"TikTok"_s, u"Facebook"_s,
                               u"Threads"_s, u"Reddit"_s, u"Pinterest"_s, u"WhatsApp"_s, u"Telegram"_s, u"Notion"_s,
                               u"Calendly"_s, u"Google Drive"_s, u"Google Sheets"_s, u"Google Calendar"_s,
                               u"DaVinci Resolve"_s, u"Premiere Pro"_s, u"After Effects"_s, u"Final Cut Pro"_s,
                               u"Apple"_s, u"Google"_s, u"zapier"_s, u""_s};
    const auto paths = gallery::render(u"kit_a_brand_logos"_s, [names] {
        auto *page = new QWidget;
        auto *grid = new QGridLayout(page);
        grid->setSpacing(10);
        for (int i = 0; i < names.size(); ++i) {
            for (int s = 0; s < 3; ++s) {
                const int size = s == 0 ? 28 : s == 1 ? 36 : 40;
                // Six names fit on a row and each takes three neighbouring cells, one per size.
                // For i = 7 and s = 2 the cell is row 1, column 1 * 3 + 2 = 5; the 24 names fill
                // four rows of 18 columns.
                grid->addWidget(new BrandLogo(names.at(i), size, page), i / 6, (i % 6) * 3 + s);
            }
        }
        return page;
    });
    EXPECT_FALSE(paths.isEmpty());
}

TEST(KitAGallery, CharacterCounters)
{
    const auto paths = gallery::render(u"kit_a_character_counters"_s, [] {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        for (int length : {0, 3, 120, 250, 300}) {
            // QString(length, u'a') repeats the letter, so length 0 gives an empty field and 300
            // the longest one. Each counter is bound to the field just above it.
            auto *field = new QLineEdit(QString(length, u'a'), page);
            column->addWidget(field);
            column->addWidget(PlatformCharacterCounter::twitter(field, page));
        }
        auto *hashtags = new QLineEdit(u"#launch #studio"_s, page);
        column->addWidget(hashtags);
        column->addWidget(new PlatformCharacterCounter(hashtags, 2200, std::nullopt, u"Hashtags"_s, page));
        auto *bare = new QLineEdit(QString(1234, u'b'), page);
        column->addWidget(bare);
        // With all three optional arguments absent, the counter has only the 1234-character field
        // to work from.
        column->addWidget(new PlatformCharacterCounter(bare, std::nullopt, std::nullopt, std::nullopt, page));
        return page;
    });
    EXPECT_FALSE(paths.isEmpty());
}

TEST(KitAGallery, StockImagePicker)
{
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    QTemporaryDir cache;
    // The address must be set before anything talks to the backend. The user is created next,
    // because signing in needs the uid and token that createUser returns.
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    const auto user = backend.createUser();
    identity->signInAs(user.uid, user.idToken);
    NetworkImageLoader::instance().setCacheDirectory(cache.path());
    const auto paths = gallery::render(u"kit_a_stock_image_picker"_s, [] {
        auto *dialog = new StockImagePickerDialog;
        // The dialog is drawn as an ordinary opaque widget: both the frameless flag and the
        // translucent background are switched off before it is handed to render.
        dialog->setWindowFlag(Qt::FramelessWindowHint, false);
        dialog->setAttribute(Qt::WA_TranslucentBackground, false);
        waitUntil([dialog] { return !dialog->isLoading(); });
        // Let the previews arrive before the picture is taken.
        waitUntil([dialog] {
            // One preview missing from the cache keeps the wait going. An empty result list passes
            // at once, as the loop has nothing to check.
            for (const StockImageItem &item : dialog->results()) {
                if (!NetworkImageLoader::instance().cached(item.previewUrl))
                    return false;
            }
            return true;
        });
        return static_cast<QWidget *>(dialog);
    }, gallery::Options{}.withHeight(760).withPadding(0));
    EXPECT_FALSE(paths.isEmpty());
    // The base address is global, so it is put back for later tests. EXPECT_FALSE does not leave
    // the function on failure, so this line is reached either way.
    ApiConfig::setBaseUrlForTesting({});
}

} // namespace
