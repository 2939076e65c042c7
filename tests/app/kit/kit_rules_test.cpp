/*
 * Pins down small rules behind the interface: which brand a free-form name stands for, how a
 * character counter judges length, and how files, photos, connectors and links become project
 * attachments. Most checks are tables of inputs and expected results placed on both sides of a
 * limit. Widgets are created only where a counter needs an editor to watch; the attachment tests
 * work on plain values.
 */
#include "Components/project_attachments_section.h"
#include "Models/project_attachment.h"
#include "Models/stock_image_item.h"
#include "Theme/app_theme.h"
#include "UI/Logos/brand_logo.h"
#include "Utils/app_error.h"
#include "Widgets/platform_character_counter.h"
#include "support/task_runner.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

TEST(BrandLogoNames, NormalisationAndRuleOrder)
{
    // Case, spaces, tabs, hyphens and underscores are all dropped, including at the ends and in
    // runs, so the three spellings meet in one key.
    EXPECT_EQ(brand_logo::normalizeName(u"Final Cut Pro"_s), u"finalcutpro"_s);
    EXPECT_EQ(brand_logo::normalizeName(u"final_cut-pro"_s), u"finalcutpro"_s);
    EXPECT_EQ(brand_logo::normalizeName(u" FINAL\tCUT--PRO "_s), u"finalcutpro"_s);
    // The outcome depends on which rule wins. "Instagram Threads" is Instagram although Threads is
    // a brand too, and Google Drive, Sheets and Calendar come before plain Google, which takes
    // Google Docs. X must be the whole name, so "Xero" gets the fallback.
    const std::pair<QString, BrandKind> cases[] = {
        {u"LinkedIn"_s, BrandKind::linkedin},
        {u"YouTube Shorts"_s, BrandKind::youtube},
        {u"shorts"_s, BrandKind::youtube},
        {u"YT Shorts"_s, BrandKind::youtube},
        {u"Instagram Reels"_s, BrandKind::instagram},
        {u"reels"_s, BrandKind::instagram},
        {u"X"_s, BrandKind::x},
        {u" x "_s, BrandKind::x},
        {u"tweets"_s, BrandKind::x},
        {u"Xero"_s, BrandKind::fallback},
        {u"Meta Ads"_s, BrandKind::facebook},
        {u"Instagram Threads"_s, BrandKind::instagram},
        {u"Threads"_s, BrandKind::threads},
        {u"Google Calendar"_s, BrandKind::googleCalendar},
        {u"gcal"_s, BrandKind::googleCalendar},
        {u"Google Drive"_s, BrandKind::googleDrive},
        {u"Google Sheets"_s, BrandKind::googleSheets},
        {u"Google"_s, BrandKind::google},
        {u"Google Docs"_s, BrandKind::google},
        {u"Adobe After Effects"_s, BrandKind::afterEffects},
        {u"AE"_s, BrandKind::afterEffects},
        {u"aeft"_s, BrandKind::afterEffects},
        {u"Adobe Premiere Pro"_s, BrandKind::premierePro},
        {u"PPRO"_s, BrandKind::premierePro},
        {u"DaVinci Resolve"_s, BrandKind::davinci},
        {u"resolve"_s, BrandKind::davinci},
        {u"final_cut-pro"_s, BrandKind::finalCutPro},
        {u"FCPX"_s, BrandKind::finalCutPro},
        {u"WhatsApp Business"_s, BrandKind::whatsapp},
        {u"telegram"_s, BrandKind::telegram},
        {u"Notion"_s, BrandKind::notion},
        {u"calendly"_s, BrandKind::calendly},
        {u"Pinterest"_s, BrandKind::pinterest},
        {u"reddit"_s, BrandKind::reddit},
        {u"TikTok"_s, BrandKind::tiktok},
        {u"Apple Music"_s, BrandKind::apple},
        {u""_s, BrandKind::fallback},
        {u"zapier"_s, BrandKind::fallback},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(brand_logo::kindFor(name), kind) << name.toStdString();
}

TEST(BrandLogoNames, FallbackLetterAndBadgeLook)
{
    // An empty name gives a question mark. An emoji takes two UTF-16 units and must come back
    // whole, not as half a pair.
    EXPECT_EQ(brand_logo::fallbackLetter(QString()), u"?"_s);
    EXPECT_EQ(brand_logo::fallbackLetter(u"zapier"_s), u"Z"_s);
    EXPECT_EQ(brand_logo::fallbackLetter(u"Xero"_s), u"X"_s);
    EXPECT_EQ(brand_logo::fallbackLetter(u"\U0001F600 bot"_s), u"\U0001F600"_s);
    EXPECT_EQ(BrandLogo::badgeFor(u"Xero"_s).text, u"X"_s);
    const BrandBadge premiere = BrandLogo::badgeFor(u"Premiere"_s);
    EXPECT_EQ(premiere.text, u"Pr"_s);
    ASSERT_TRUE(premiere.border.has_value());
    // The tolerance leaves room for rounding of the stored alpha; 77 of 255, for example, is about
    // 0.302.
    EXPECT_NEAR(premiere.border->alphaF(), 0.3, 0.01);
    EXPECT_DOUBLE_EQ(BrandLogo::badgeFor(u"instagram"_s).cornerShare, 0.25);
    EXPECT_DOUBLE_EQ(BrandLogo::badgeFor(u"linkedin"_s).cornerShare, 0.22);
}

TEST(PlatformCharacterCounter, ThresholdsOfTheTwitterPreset)
{
    QPlainTextEdit editor;
    auto *counter = PlatformCharacterCounter::twitter(&editor);
    // Taken while the editor is empty, this serves as the normal colour that the 237-character
    // case is compared with.
    const QColor tertiary = counter->countColor();
    // The warning begins at 238, which is exactly 85% of 280. The limit itself still counts as
    // near, and 281 is the first length that is over, by one.
    const struct {
        int length;
        CharacterCount::State state;
        QString excess;
    } cases[] = {
        {237, CharacterCount::State::normal, {}},
        {238, CharacterCount::State::near, {}},
        {280, CharacterCount::State::near, {}},
        {281, CharacterCount::State::over, u"+1"_s},
    };
    for (const auto &c : cases) {
        editor.setPlainText(QString(c.length, u'a'));
        EXPECT_EQ(counter->count().state, c.state) << c.length;
        EXPECT_EQ(counter->excessText(), c.excess) << c.length;
        EXPECT_EQ(counter->countText(), QString::number(c.length) + u" / 280"_s);
    }
    editor.setPlainText(QString(237, u'a'));
    EXPECT_EQ(counter->countColor(), tertiary);
    editor.setPlainText(QString(238, u'a'));
    EXPECT_EQ(counter->countColor(), QColor::fromRgba(0xFFF59E0B));
    editor.setPlainText(QString(281, u'a'));
    EXPECT_EQ(counter->countColor(), QColor::fromRgba(0xFFEF4444));
    // 281 of 280 would be slightly more than 1, so this shows that the share is capped.
    EXPECT_DOUBLE_EQ(counter->count().share, 1.0);
    // The factory returns a raw pointer; it is released here, while the editor it watches still
    // exists.
    delete counter;
}

TEST(PlatformCharacterCounter, TokensLimitsAndLabels)
{
    QLineEdit editor;
    PlatformCharacterCounter plain(&editor);
    EXPECT_EQ(plain.limit(), 280);
    EXPECT_FALSE(plain.showsChip());
    EXPECT_EQ(plain.tokensText(), QString());
    // With an empty editor the share is zero and the token text is empty, not a count of zero.
    EXPECT_DOUBLE_EQ(plain.count().share, 0.0);
    // The estimate is four characters to a token, rounded up: four give 1 and five give 2.
    for (const auto &[text, tokens] : {std::pair{u"a"_s, 1}, {u"abcd"_s, 1}, {u"abcde"_s, 2}}) {
        editor.setText(text);
        EXPECT_EQ(plain.tokensText(), u"~"_s + QString::number(tokens) + u" tokens"_s) << text.toStdString();
    }
    // This counter watches the same editor, which still holds "abcde" from the loop, hence the 5.
    // Its label is what makes the chip appear.
    PlatformCharacterCounter hashtags(&editor, 2200, std::nullopt, u"Hashtags"_s);
    EXPECT_TRUE(hashtags.showsChip());
    EXPECT_EQ(hashtags.countText(), u"5 / 2,200"_s);
    // A limit of zero gives a share of zero, with no division by it.
    EXPECT_EQ(CharacterCount::of(5, 0).share, 0.0);
    std::unique_ptr<PlatformCharacterCounter> desc(PlatformCharacterCounter::youtubeDesc(&editor));
    EXPECT_EQ(desc->limit(), 5000);
    EXPECT_EQ(desc->label(), u"YouTube Desc"_s);
    EXPECT_EQ(PlatformPreset(PlatformPreset::youtubeDescription).toString(), u"PlatformPreset.youtubeDescription"_s);
    for (const auto &[n, text] : {std::pair{999, u"999"_s}, {1000, u"1,000"_s}, {1234567, u"1,234,567"_s}, {0, u"0"_s}})
        EXPECT_EQ(_formatNumber(n), text);
}

TEST(ProjectAttachment, TextIsCutAtTheLimitWithoutSplittingAPair)
{
    // Exactly 5000 units pass unchanged; the marker is added only when something was cut, and it
    // comes on top of the 5000.
    const QString exact(5000, u'a');
    EXPECT_EQ(ProjectAttachment::textFrom(exact.toUtf8()), exact);
    const QString longer(5001, u'b');
    EXPECT_EQ(ProjectAttachment::textFrom(longer.toUtf8()), QString(5000, u'b') + u"... [truncated]"_s);
    // An emoji whose two UTF-16 units straddle the cut is left out whole.
    const QString straddling = QString(4999, u'c') + u"\U0001F600"_s + u"tail"_s;
    const QString cut = ProjectAttachment::textFrom(straddling.toUtf8());
    EXPECT_EQ(cut, QString(4999, u'c') + u"... [truncated]"_s);
    // The marker is 15 units long, so 16 from the end is the last unit kept from the text: index
    // 4998 of 5014, which must not be half an emoji.
    EXPECT_FALSE(cut.at(cut.size() - 16).isHighSurrogate());
    // One that ends right at the cut stays.
    const QString fitting = QString(4998, u'c') + u"\U0001F600"_s + u"x"_s;
    // 4998 letters and the two units of the emoji make exactly 5000, so only the x is lost.
    EXPECT_EQ(ProjectAttachment::textFrom(fitting.toUtf8()), QString(4998, u'c') + u"\U0001F600"_s + u"... [truncated]"_s);
}

TEST(ProjectAttachment, FilesBecomeAttachments)
{
    // The declared size is separate from the bytes, and it stays at 10 here whatever the content.
    const auto make = [](QString name, std::optional<QByteArray> bytes, qint64 size = 10) {
        return runTask(ProjectAttachment::fromPlatformFile(PlatformFile{.name = name, .size = size, .bytes = bytes}));
    };
    // The length is passed because the data contains zero bytes, where a plain C string would end.
    // The extension is stored in lower case, and an image is accepted without text.
    const ProjectAttachment photo = make(u"photo.PNG"_s, QByteArray("\x89PNG\0\0", 6));
    EXPECT_EQ(photo.extension(), u"png"_s);
    EXPECT_FALSE(photo.text());
    EXPECT_EQ(photo.icon(), AttachmentIcon::image);
    EXPECT_EQ(attachmentColor(photo, nullptr), QColor::fromRgba(0xFFFFD740));
    // Binary content is accepted for this extension as well, but it gets the general file icon,
    // not the image one.
    const ProjectAttachment scan = make(u"scan.bmp"_s, QByteArray("BM\0\0", 4));
    EXPECT_FALSE(scan.text());
    EXPECT_EQ(scan.icon(), AttachmentIcon::file);
    EXPECT_EQ(attachmentColor(scan, nullptr), AppThemeContext::colors().primary) << "a kind without its own colour";
    const ProjectAttachment readme = make(u"README"_s, QByteArray("hello"));
    // A name without a dot serves as its own extension, in lower case.
    EXPECT_EQ(readme.extension(), u"readme"_s);
    EXPECT_EQ(readme.text(), u"hello"_s);
    // The byte E9 is an accented e in Latin-1 but is not valid UTF-8 here. The file is still
    // accepted, with the replacement character in that place.
    const ProjectAttachment latin = make(u"notes.txt"_s, QByteArray("caf\xE9 au lait"));
    ASSERT_TRUE(latin.text());
    EXPECT_TRUE(latin.text()->contains(QChar(0xFFFD)));
    EXPECT_FALSE(make(u"later.txt"_s, std::nullopt).text());
    // A PDF's binary body attaches by name and size; unknown binary files are refused.
    EXPECT_FALSE(make(u"deck.pdf"_s, QByteArray("%PDF-1.7\0\x01\x02", 11)).text());
    // The refusal arrives as an error from the task; only a key word of its message is checked, so
    // the rest can be reworded.
    EXPECT_NE(errorOf(ProjectAttachment::fromPlatformFile(PlatformFile{.name = u"tool.exe"_s, .size = 4,
                                                                        .bytes = QByteArray("MZ\0\0", 4)}))
                  .find("binary"),
              std::string::npos);
    // One byte over the limit and no content at all: the declared size alone is enough to refuse
    // the file.
    EXPECT_NE(errorOf(ProjectAttachment::fromPlatformFile(PlatformFile{.name = u"huge.txt"_s,
                                                                        .size = ProjectAttachment::kMaxFileBytes + 1}))
                  .find("too large"),
              std::string::npos);
}

TEST(ProjectAttachment, SizesKindsAndOtherMaterial)
{
    // Units step by 1024, with one decimal from KB upwards: 250000 / 1024 is 244.14, shown as
    // 244.1 KB, while 1023 is still whole bytes.
    for (const auto &[size, text] : {std::pair<qint64, QString>{512, u"512 B"_s}, {1023, u"1023 B"_s}, {1024, u"1.0 KB"_s},
                                     {250000, u"244.1 KB"_s}, {1048576, u"1.0 MB"_s}})
        EXPECT_EQ(ProjectAttachment::formatSize(size), text) << size;
    StockImageItem photo;
    photo.source = u"Stock"_s;
    photo.title = u"Red car"_s;
    photo.fullUrl = u"http://x/full.jpg"_s;
    // The photo has no author set, so the text says Unknown, and the space in the title becomes an
    // underscore in the file name. The size text equals that of 250000 bytes above, though the
    // photo was given no size.
    const auto stock = ProjectAttachment::fromStockPhoto(photo);
    EXPECT_EQ(stock.name(), u"Stock_Red_car.jpg"_s);
    EXPECT_EQ(stock.sizeFormatted(), u"244.1 KB"_s);
    EXPECT_EQ(stock.text(), u"Stock Photo from Stock by Unknown: http://x/full.jpg"_s);
    const auto connector = ProjectAttachment::fromConnector(u"notion"_s, u"Notion"_s);
    EXPECT_EQ(connector.name(), u"Notion Context"_s);
    EXPECT_EQ(connector.sizeFormatted(), u"1.0 KB"_s);
    EXPECT_EQ(connector.text(), u"Active Connector: Notion (notion)"_s);
    EXPECT_EQ(connector.icon(), AttachmentIcon::book);
    // The short youtu.be form is recognised as a video. The size of a link is its length: this
    // address has 20 characters.
    const auto video = ProjectAttachment::fromLink(u"https://youtu.be/abc"_s);
    EXPECT_EQ(video.name(), u"YouTube Video Reference"_s);
    EXPECT_EQ(video.extension(), u"youtube"_s);
    EXPECT_EQ(video.size(), 20);
    const auto web = ProjectAttachment::fromLink(u"https://example.com"_s);
    EXPECT_EQ(web.name(), u"Web Resource Link"_s);
    EXPECT_EQ(web.text(), u"Source Link: https://example.com"_s);
    // Without a file behind them, these show that the extension alone selects the icon.
    EXPECT_EQ(ProjectAttachment(u"a"_s, u"rtf"_s, 1).icon(), AttachmentIcon::textDocument);
    EXPECT_EQ(ProjectAttachment(u"a"_s, u"xml"_s, 1).icon(), AttachmentIcon::table);
}

} // namespace
