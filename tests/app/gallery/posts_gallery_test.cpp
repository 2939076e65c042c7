/*
 * Renders the Instagram, TikTok and Twitter composers and the publisher entry page to gallery
 * pictures, in filled and in empty states. Builders create a page from a workspace, fill it
 * through its own methods and named text fields, and hand it to the renderer. Pictures for the
 * posts are drawn in memory, so no image files are needed. The workspace and its surroundings come
 * from the publishing fixture.
 */
#include "Publishing/Posts/instagram_composer_page.h"
#include "Publishing/Posts/platform_publisher_entry_page.h"
#include "Publishing/Posts/tiktok_composer_page.h"
#include "Publishing/Posts/twitter_composer_page.h"
#include "Theme/theme_controller.h"
#include "app/publishing/publishing_fixture.h"
#include "support/gallery.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class PostsGallery : public publishing_tests::PublishingScreen {
protected:
    void SetUp() override
    {
        // The base set-up runs before the theme is reset, so the pages start from the default
        // theme whatever ran earlier.
        PublishingScreen::SetUp();
        ThemeController::instance().resetForTesting();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // Encodes a two-colour gradient as PNG bytes. Distinct colour pairs make the pictures of a
    // carousel easy to tell apart.
    static QByteArray picture(QColor from, QColor to, QSize size = QSize(640, 640))
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        // Runs from the top left to the bottom right corner, so both colours show in square and in
        // portrait pictures.
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        p.fillRect(image.rect(), gradient);
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Returns a copy of the fixture's workspace with a name and colour of its own. The empty
    // composers use the plain workspace instead, so both kinds of header are pictured.
    Workspace brand()
    {
        Workspace w = workspace();
        w.brandName = u"Blue Fern Studio"_s;
        w.brandColor = u"#0EA5E9"_s;
        return w;
    }
};

} // namespace

TEST_F(PostsGallery, InstagramComposer)
{
    gallery::expectWritten(gallery::render(u"instagram-composer-carousel"_s, [this] {
        auto *page = new InstagramComposerPage(brand());
        page->addImage(picture(QColor(0xF58529), QColor(0x8134AF)));
        page->addImage(picture(QColor(0x1840A8), QColor(0xF09808)));
        // With the third picture the post is a carousel; the order of the calls gives the order of
        // the slides.
        page->addImage(picture(QColor(0x10B981), QColor(0x0EA5E9)));
        findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->setPlainText(
            u"Three fern prints, one quiet Sunday. Which one goes on your wall?"_s);
        findByObjectName<QPlainTextEdit>(page, u"hashtagsField"_s)->setPlainText(u"#botanical #printmaking #homedecor"_s);
        return page;
    }, screen(1100)), 0);
    gallery::expectWritten(gallery::render(u"instagram-composer-empty-video"_s, [this] {
        Workspace w = workspace();
        w.brandName = QString();
        auto *page = new InstagramComposerPage(w);
        // Video mode with no video added, which shows the form as it looks before a file is
        // chosen.
        page->setMode(InstagramComposerPage::Mode::video);
        return page;
    }, screen(1000)), 0);
}

TEST_F(PostsGallery, TikTokComposer)
{
    gallery::expectWritten(gallery::render(u"tiktok-composer"_s, [this] {
        auto *page = new TikTokComposerPage(brand());
        // The bytes are only a placeholder and cannot be decoded as a movie, so the preview
        // picture is supplied separately below.
        page->setVideo("movie", u"fern-timelapse.mp4"_s);
        // 540 by 960 is the upright 9:16 shape of a phone video.
        page->setCoverFrame(picture(QColor(0x064E3B), QColor(0x84CC16), QSize(540, 960)));
        findByObjectName<QPlainTextEdit>(page, u"captionField"_s)->setPlainText(
            u"Watch a fern unroll in 30 seconds — a week of growth, sped up. #plants #timelapse"_s);
        return page;
    }, screen(1000)), 0);
    gallery::expectWritten(gallery::render(u"tiktok-composer-empty"_s, [this] { return new TikTokComposerPage(workspace()); },
                                  screen(900)), 0);
}

TEST_F(PostsGallery, TwitterComposer)
{
    gallery::expectWritten(gallery::render(u"twitter-composer-thread"_s, [this] {
        auto *page = new TwitterComposerPage(brand());
        (void)page->_setThreadMode(true);
        // Thread mode is switched on first, then two posts are added to it. Only fields 0 and 1
        // are filled below, so the thread also shows a post left empty.
        page->_addThreadPost();
        page->_addThreadPost();
        page->partField(0)->setPlainText(u"We printed 200 fern cards by hand this month. Here is what we learned 🧵"_s);
        // 290 characters are 10 over the usual limit of 280, so the second post shows how the
        // composer marks text that is too long.
        page->partField(1)->setPlainText(QString(290, u'a'));
        return page;
    }, screen(1200)), 0);
    gallery::expectWritten(gallery::render(u"twitter-composer-single"_s, [this] { return new TwitterComposerPage(workspace()); },
                                  screen(800)), 0);
}

TEST_F(PostsGallery, PublisherEntry)
{
    gallery::expectWritten(gallery::render(u"publisher-entry"_s, [this] {
        auto *page = new PlatformPublisherEntryPage(workspace());
        (void)waitUntil([page] { return !page->isLoading(); });
        // Chosen only after loading has ended, so that the selection is made on a page that
        // already has its data.
        page->selectPlatform(u"instagram"_s);
        return page;
    }, screen(700)), 0);
}
