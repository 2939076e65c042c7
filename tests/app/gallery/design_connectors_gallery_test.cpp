/*
 * Draws the design tools pages, the design browser and the two API key setup pages against a
 * scripted server. The fixture generates two PNG pictures and serves them, so thumbnails take the
 * real path of request, decoding and cache. Each test scripts its JSON answers before it builds
 * the page that asks for them, then waits until loading() is false. The image cache lives in a
 * temporary folder of the fixture, which keeps one test's pictures away from another's.
 */
#include "Integrations/apify_setup_page.h"
#include "Integrations/design_browser.h"
#include "Integrations/design_integrations_page.h"
#include "Integrations/semrush_setup_page.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_theme.h"
#include "app/services/services_fixture.h"
#include "support/gallery.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Paints a 360 by 360 square with a diagonal gradient from the top left to the bottom right and
// returns it encoded as PNG.
QByteArray picturePng(QColor from, QColor to)
{
    QImage image(360, 360, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 360, 360);
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    // A new QImage has undefined pixels, so the fill must cover the whole rectangle.
    p.fillRect(image.rect(), fill);
    // Painting has to end before the image is saved below.
    p.end();
    QByteArray bytes;
    // The buffer writes into bytes, so the encoded picture is there once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class DesignConnectorsGallery : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        AppTheme::applyBaseFont();
        // Must come before a page is built, so that the loader neither reads nor fills a cache
        // outside this test.
        NetworkImageLoader::instance().setCacheDirectory(cache.path());
        server.answer("GET", u"/pictures/a.png"_s,
                      ScriptedAnswer::text(200, picturePng(QColor(0x00C4CC), QColor(0x7B2FF7)), "image/png"));
        server.answer("GET", u"/pictures/b.png"_s,
                      ScriptedAnswer::text(200, picturePng(QColor(0xFA0F00), QColor(0xFFB800)), "image/png"));
    }
    void TearDown() override
    {
        AppTheme::instance().clearForTesting();
        BackendFixture::TearDown();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1280).withHeight(height);
    }
    // GoogleTest makes a new fixture object for each test, so each gets its own folder, deleted
    // with the fixture.
    QTemporaryDir cache;
};

} // namespace

TEST_F(DesignConnectorsGallery, DesignToolsPageAndBrowser)
{
    // Three different states: canva is connected, figma is not even configured, and adobe_express
    // is configured but not connected.
    server.answer("GET", u"/integrations/design/status/w1"_s,
                  ScriptedAnswer::json(200, R"({"canva":{"is_connected":true,"configured":true},
                                              "figma":{"is_connected":false,"configured":false},
                                              "adobe_express":{"is_connected":false,"configured":true}})"));
    // The base URL is known only at run time, so it is spliced between raw string pieces. The four
    // assets differ on purpose: a thumbnail, a file_url alone, a picture that answers 404, and an
    // entry without title or picture.
    const QByteArray assets = R"({"assets":[
        {"id":"1","provider":"canva","title":"Spring launch banner","thumbnail_url":")" + server.baseUrl().toUtf8() + R"(/pictures/a.png"},
        {"id":"2","provider":"adobe_express","title":"Story with a rather long title that is cut","file_url":")" + server.baseUrl().toUtf8() + R"(/pictures/b.png"},
        {"id":"3","provider":"figma","title":"Broken picture","thumbnail_url":")" + server.baseUrl().toUtf8() + R"(/pictures/missing.png"},
        {"id":"4","provider":"figma"}]})";
    server.answer("GET", u"/integrations/design/w1/assets"_s, ScriptedAnswer::json(200, assets));
    server.answer("GET", u"/pictures/missing.png"_s, ScriptedAnswer::text(404, "no"));
    gallery::expectWritten(gallery::render(u"design-tools-all"_s, [] {
        auto *page = new DesignIntegrationsPage(u"w1"_s, u"Acme Studio"_s, u"all"_s);
        (void)waitUntil([page] { return !page->loading(); });
        // The pictures have URLs of their own and can arrive after the asset list, so events are
        // processed a little longer before drawing.
        pump(300);
        return page;
    }, screen(1300)));
    // Uses the answers scripted above; only the third argument and the height change. Figma is the
    // provider reported as not configured.
    gallery::expectWritten(gallery::render(u"design-tools-figma"_s, [] {
        auto *page = new DesignIntegrationsPage(u"w1"_s, u"Acme Studio"_s, u"figma"_s);
        (void)waitUntil([page] { return !page->loading(); });
        pump(300);
        return page;
    }, screen(800)));
    // The second item has no thumbnail_url, so the browser shows an entry with a picture beside
    // one without.
    server.answer("GET", u"/integrations/design/canva/w1/items"_s,
                  ScriptedAnswer::json(200, R"({"items":[{"id":"c1","title":"Launch banner","thumbnail_url":")"
                                                + server.baseUrl().toUtf8() + R"(/pictures/a.png"},{"id":"c2","title":"Story template"}]})"));
    gallery::expectWritten(gallery::render(u"design-browser-canva"_s, [] {
        auto *page = new DesignBrowserModal(u"w1"_s, u"canva"_s);
        (void)waitUntil([page] { return !page->loading(); });
        pump(300);
        return page;
    }, screen(600)));
}

TEST_F(DesignConnectorsGallery, ApiKeyPages)
{
    server.answer("GET", u"/apify/status"_s,
                  ScriptedAnswer::json(200, R"({"configured":true,"user_info":{"username":"ana","plan":"Creator"}})"));
    gallery::expectWritten(gallery::render(u"apify-setup-connected"_s, [] {
        auto *page = new ApifySetupPage(u"w1"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(800)));
    // The opposite of the case above: not configured, and no user_info in the answer.
    server.answer("GET", u"/semrush/status"_s, ScriptedAnswer::json(200, R"({"configured":false})"));
    gallery::expectWritten(gallery::render(u"semrush-setup-curated"_s, [] {
        auto *page = new SemrushSetupPage(u"w1"_s);
        (void)waitUntil([page] { return !page->loading(); });
        return page;
    }, screen(800)));
}
