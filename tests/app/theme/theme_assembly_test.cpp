/*
 * Checks that a colour set turns into a style sheet, a palette, text styles and fonts, and that a
 * change of preset, mode or custom primary reaches the running application. In the fixture's tests
 * the controller singleton holds the choice, AppTheme builds a sheet and a palette from its
 * colours, and apply or install puts them on qApp, where AppThemeContext and the widgets pick them
 * up. That state outlives a single test, so the fixture resets the singletons and the tests that
 * apply a theme empty qApp's sheet themselves. Sheets are mostly checked as text, one rule at a
 * time through ruleOf; what a widget finally gets is read from its palette once it is polished.
 * The plain tests at the end take their colours as arguments or constants, so they need no
 * controller state.
 */
#include "Services/Storage/preferences.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_fonts.h"
#include "Theme/app_style_sheet.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/design_tokens.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using color_math::fromArgb;
using color_math::hexText;

namespace {

// Google Test makes a new fixture object for each test, so each one has its own empty directory
// and no stored choice passes from one test to the next.
class ThemeAssemblyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is pointed at the test's own file before it is cleared; the other way round,
        // clear() would empty whichever file was open until then.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        AppTheme::instance().clearForTesting();
    }
    // Runs before the fixture's members are destroyed, so the temporary directory still exists
    // while the theme is cleared.
    void TearDown() override { AppTheme::instance().clearForTesting(); }
    QTemporaryDir dir;
};

// The rule of a selector in a generated sheet (the text between its braces).
QString ruleOf(const QString &sheet, const QString &selector)
{
    // A plain text search: the selector must be spelled as the sheet spells it, lists included,
    // and the first place where it stands right before " {" is taken. The end of a longer selector
    // matches too, so asking for "B" would find "A > B {" if that came first.
    const qsizetype at = sheet.indexOf(selector + u" {"_s);
    // A missing rule and a rule with an empty body both give an empty string, so isEmpty() is the
    // test for "no such rule".
    if (at < 0)
        return {};
    const qsizetype open = sheet.indexOf(u'{', at);
    // In "a {x}" the braces stand at 2 and 4, so this takes 4 - 2 - 1 = 1 character from position
    // 3, the "x". The first closing brace ends the rule, which is enough because style sheet rules
    // do not nest.
    return sheet.mid(open + 1, sheet.indexOf(u'}', open) - open - 1).trimmed();
}

// The literal colours are those of the dark set the controller gives right after its reset; a
// change to those defaults has to be repeated here.
TEST_F(ThemeAssemblyTest, ClassesTakeTheirColoursFromTheColourSet)
{
    const AppColors dark = ThemeController::instance().activeDarkColors();
    const QString sheet = AppTheme::build(dark).styleSheet;
    EXPECT_TRUE(ruleOf(sheet, u"[class~=\"text-muted\"]"_s).contains(u"#94a3b8"_s));
    EXPECT_TRUE(ruleOf(sheet, u"QFrame[class~=\"card\"]"_s).contains(u"background: #171920"_s));
    EXPECT_TRUE(ruleOf(sheet, u"QFrame[class~=\"card\"]"_s).contains(u"1px solid #232631"_s));
    EXPECT_TRUE(ruleOf(sheet, u"[class~=\"body-md\"]"_s).contains(u"color: #949daf"_s));
    EXPECT_TRUE(ruleOf(sheet, u"[class~=\"heading-sm\"]"_s).contains(u"font-size: 17px"_s));
    EXPECT_TRUE(ruleOf(sheet, u"[class~=\"heading-sm\"]"_s).contains(AppFonts::family(FontRole::display)));
    // The tonal red button is the error colour on itself at 15 %.
    const QString tonal = ruleOf(sheet, u"QPushButton[class~=\"danger-tonal\"]"_s);
    EXPECT_TRUE(tonal.contains(u"background: "_s + color_math::css(color_math::withOpacity(dark.error, 0.15)))) << tonal.toStdString();
    // No token is left unfilled.
    EXPECT_FALSE(sheet.contains(u"{bg}"_s));
    // A placeholder is a single bare word between braces. A real declaration has a colon in it, so
    // the pattern passes over filled rules.
    EXPECT_FALSE(QRegularExpression(u"\\{[a-zA-Z0-9]+\\}"_s).match(sheet).hasMatch());

    // A new preset changes the sheet's primary colour.
    ThemeController::instance().setPreset(u"emerald"_s);
    // The theme is asked for after setPreset, as the sheet built above is a finished string and
    // keeps the old colours.
    const QString emerald = AppTheme::dark().styleSheet;
    EXPECT_TRUE(ruleOf(emerald, u"QPushButton[class~=\"primary\"]"_s).contains(u"#10b981"_s));
    // The light scaffold stays #F8F9FA whatever the preset.
    EXPECT_EQ(hexText(AppTheme::light().palette.color(QPalette::Window)), u"#F8F9FA"_s);
    // The dark scaffold does take a tint: with emerald its green channel, 0x0E, is the strongest,
    // against 0x07 and 0x0B.
    EXPECT_EQ(hexText(AppTheme::dark().palette.color(QPalette::Window)), u"#070E0B"_s);
}

// The two checks complete each other. A placeholder left over has balanced braces and would pass
// the count, while a brace lost during replacement would pass the pattern.
TEST_F(ThemeAssemblyTest, EveryTokenIsReplacedAndTheRulesKeepTheirBraces)
{
    for (const bool dark : {true, false}) {
        const AppColors colors = dark ? ThemeController::instance().activeDarkColors()
                                      : ThemeController::instance().activeLightColors();
        const QString sheet = AppTheme::build(colors).styleSheet;
        const QRegularExpression token(u"\\{[A-Za-z0-9_]+\\}"_s);
        EXPECT_FALSE(sheet.contains(token)) << "left unreplaced: " << qPrintable(token.match(sheet).captured());
        // One brace too few makes the parser read the following rules as part of the broken one,
        // so the numbers must agree over the whole sheet.
        EXPECT_EQ(sheet.count(u'{'), sheet.count(u'}'));
        EXPECT_TRUE(sheet.contains(u"QToolTip {"_s));
        // The class lists, and the tokens inside them, are filled in as well.
        EXPECT_TRUE(sheet.contains(u"[class~=\""_s));
        EXPECT_TRUE(sheet.contains(color_math::css(colors.textSecondary)));
    }
}

// Only light mode inverts: there the tooltip is dark with light text. In dark mode it stays dark,
// a shade lighter than the card's #171920.
TEST_F(ThemeAssemblyTest, TooltipsAreInvertedInLightMode)
{
    const QString light = AppTheme::build(ThemeController::instance().activeLightColors()).styleSheet;
    const QString tip = ruleOf(light, u"QToolTip"_s);
    EXPECT_TRUE(tip.contains(u"background: #0f172a"_s)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(u"color: #f8f9fa"_s)) << tip.toStdString();
    const QString darkTip = ruleOf(AppTheme::build(ThemeController::instance().activeDarkColors()).styleSheet, u"QToolTip"_s);
    EXPECT_TRUE(darkTip.contains(u"background: #1b1e26"_s)) << darkTip.toStdString();
}

TEST_F(ThemeAssemblyTest, FocusedAndDisabledInputsAndTheOffSwitch)
{
    const AppColors c = ThemeController::instance().activeDarkColors();
    const QString sheet = AppTheme::build(c).styleSheet;
    // Both selectors share one rule, and ruleOf compares text, so the list has to be given whole,
    // in the sheet's order and spacing.
    EXPECT_TRUE(ruleOf(sheet, u"QLineEdit:focus, QAbstractSpinBox:focus"_s).contains(u"solid #f43f5e"_s));
    // 35, 38, 49 is #232631 in decimal, and half of 255, 127.5, is rounded up to 128.
    EXPECT_TRUE(sheet.contains(u"border-color: rgba(35, 38, 49, 128)"_s));   // cardBorder at 50 %
    // The switch images are drawn in the set's colours.
    const QImage off(app_style_sheet::writeAssets(c) + u"/switch-off.png"_s);
    // A file that was not written or cannot be read gives a null image with no pixels to compare,
    // so the test stops here.
    ASSERT_FALSE(off.isNull());
    // QColor::rgb() reports full opacity whatever the alpha is, so these two checks compare red,
    // green and blue only.
    EXPECT_EQ(off.pixelColor(20, 5).rgb(), c.cardBorder.rgb());      // the track
    EXPECT_EQ(off.pixelColor(11, 12).rgb(), c.textTertiary.rgb());   // the thumb at the left
}

TEST_F(ThemeAssemblyTest, ApplyingSetsPaletteSheetAndTheActiveColours)
{
    // Holds because SetUp has cleared AppTheme: without an applied theme the context falls back to
    // the dark base set.
    EXPECT_EQ(AppThemeContext::colors(), AppColors::darkBase());   // nothing applied yet
    // The spy counts only what is emitted after it is made, so it has to exist before apply().
    QSignalSpy spy(&AppTheme::instance(), &AppTheme::applied);
    const AppThemeData light = AppTheme::build(ThemeController::instance().activeLightColors());
    AppTheme::instance().apply(light);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(AppThemeContext::colors(), light.colors);
    EXPECT_EQ(qApp->styleSheet(), light.styleSheet);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), light.colors.background);

    QLabel label(u"muted"_s);
    style::addClass(&label, u"caption text-muted"_s);
    // The label is never shown, and a style sheet's colours enter a widget's palette when it is
    // polished, so polishing is asked for here.
    label.ensurePolished();
    EXPECT_TRUE(style::hasClass(&label, u"text-muted"_s));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), light.colors.textTertiary);
    // The sheet belongs to the application, not to the fixture; left in place it would style the
    // widgets of later tests.
    qApp->setStyleSheet({});
}

// A switch restyles each widget a bounded number of times, however deep it stands: replacing
// the sheet outright restyles a widget once for every styled widget above it, which on a page as
// deep as Home took most of a second.
TEST_F(ThemeAssemblyTest, SwitchingRestylesADeepWidgetAsOftenAsAShallowOne)
{
    // Both themes are built beforehand, so that only applying the second one falls into the
    // counted part.
    const AppThemeData dark = AppTheme::build(ThemeController::instance().activeDarkColors());
    const AppThemeData light = AppTheme::build(ThemeController::instance().activeLightColors());
    AppTheme::instance().apply(dark);

    struct StyleChanges final : QObject {
        // Keyed by widget. Reading through operator[] gives 0 for a widget that has received no
        // StyleChange at all.
        std::map<const QObject *, int> count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The filter only counts. Returning false lets the event go on to the widget, which is
            // restyled as it would be without the filter.
            if (event->type() == QEvent::StyleChange)
                ++count[watched];
            return false;
        }
    } changes;
    QWidget window;
    QWidget *parent = &window;
    // Each of the 40 nested frames has a styled class of its own, so a restyle for every styled
    // ancestor would show in the innermost label's count.
    for (int depth = 0; depth < 40; ++depth) {
        auto *frame = new QFrame(parent);
        style::addClass(frame, u"card"_s);
        new QVBoxLayout(frame);
        // The window has no layout, so the outermost frame is merely its child; the other 39 are
        // laid out inside the frame above them.
        if (parent->layout())
            parent->layout()->addWidget(frame);
        parent = frame;
    }
    auto *deep = new QLabel(u"deep"_s, parent);
    style::addClass(deep, u"caption text-muted"_s);
    parent->layout()->addWidget(deep);
    auto *shallow = new QLabel(u"shallow"_s, &window);
    style::addClass(shallow, u"caption text-muted"_s);
    window.show();
    window.ensurePolished();
    deep->ensurePolished();
    // Installed only after the window is shown and polished, so the first styling is not counted,
    // just the switch that follows.
    deep->installEventFilter(&changes);
    shallow->installEventFilter(&changes);

    AppTheme::instance().apply(light);
    // Shows that the label really was restyled; a low count alone could also mean that the new
    // sheet never reached it.
    EXPECT_EQ(deep->palette().color(QPalette::WindowText), light.colors.textTertiary);
    EXPECT_EQ(qApp->styleSheet(), light.styleSheet);
    // The first limit compares the depths: one restyle per ancestor would put the deep label about
    // 40 ahead. The second catches a count that has grown for both labels alike.
    EXPECT_LE(changes.count[deep], changes.count[shallow] + 1) << "restyled once per widget above it";
    EXPECT_LE(changes.count[deep], 4);
    qApp->setStyleSheet({});
}

// Each accent of the token table has its own name, in the table's order. The application's sheet
// holds no tone rule and none of the settings wing's rules: a page carries those itself, only the
// tones its widgets are given, in the accent's colour or the active theme's.
TEST_F(ThemeAssemblyTest, TonesAreRulesOfThePageTheyStandOnOnly)
{
    QSet<QString> names;
    for (qsizetype i = 0; i < allAccents().size(); ++i) {
        const AccentToken token = allAccents().at(i);
        EXPECT_EQ(int(token), int(i)) << "the table's order is the enum's";
        EXPECT_FALSE(accentName(token).isEmpty());
        names.insert(accentName(token));
    }
    // A set drops repeats, so a shared name makes it smaller than the table.
    EXPECT_EQ(names.size(), allAccents().size()) << "two accents share a name";

    const AppThemeData dark = AppTheme::build(ThemeController::instance().activeDarkColors());
    EXPECT_FALSE(dark.styleSheet.contains(u"[tone="_s));
    EXPECT_FALSE(dark.styleSheet.contains(u"hub-tap"_s)) << "the wing's rules are its pages' own";

    for (const AccentToken token : allAccents()) {
        // The last argument lists the tones to write rules for; here it is one accent at a time,
        // so each rule found must come from that name.
        const QString sheet = app_style_sheet::pageSheet(dark.colors, nullptr, {accentName(token)});
        const QString rule = ruleOf(sheet, u"QLabel[class~=\"tone-dot\"][tone=\"%1\"]"_s.arg(accentName(token)));
        EXPECT_TRUE(rule.contains(color_math::css(accentColor(token)))) << qPrintable(accentName(token) + u": "_s + rule);
    }
    // An unknown name yields no rule at all, rather than a rule without a colour.
    EXPECT_TRUE(app_style_sheet::pageSheet(dark.colors, nullptr, {u"no such tone"_s}).isEmpty());

    AppTheme::instance().apply(dark);
    QWidget page;
    // Attached while the page has no children yet, so each toned label below has to be noticed
    // when it arrives.
    page_sheet::attach(&page, nullptr);
    auto *column = new QVBoxLayout(&page);
    auto *accent = new QLabel(u"linked"_s);
    style::addClass(accent, u"body-md tone-text"_s);
    style::setTone(accent, AccentToken::linkedIn);
    column->addWidget(accent);
    // Toned inside a card that is placed on the page only afterwards.
    auto *card = new QFrame;
    auto *themed = new QLabel(u"themed"_s, card);
    style::addClass(themed, u"body-md tone-text"_s);
    // This tone resolves to the active theme's textPrimary, so it must change with the theme,
    // while the accent's colour must stay the same.
    style::setTone(themed, u"text"_s);
    column->addWidget(card);
    // Polishing goes down to the children, so both labels have their final colours without the
    // page being shown.
    page.ensurePolished();
    EXPECT_EQ(accent->palette().color(QPalette::WindowText), accentColor(AccentToken::linkedIn))
        << "the tone outranks the text class's colour";
    EXPECT_EQ(themed->palette().color(QPalette::WindowText), dark.colors.textPrimary);
    // Splitting at a text that occurs n times gives n + 1 pieces. Each tone brings one such
    // selector, so the two tones in use make three pieces.
    const QStringList written = page.styleSheet().split(u"QLabel[class~=\"tone-dot\"]"_s);
    EXPECT_EQ(written.size(), 3) << "the page carries the two tones it shows, not every tone";

    const AppThemeData light = AppTheme::build(ThemeController::instance().activeLightColors());
    // The page is neither attached nor toned again: the new theme alone has to renew the rules the
    // page carries.
    AppTheme::instance().apply(light);
    EXPECT_EQ(accent->palette().color(QPalette::WindowText), accentColor(AccentToken::linkedIn));
    EXPECT_EQ(themed->palette().color(QPalette::WindowText), light.colors.textPrimary);

    // A window of its own, on no page, carries its tones itself.
    QWidget dialog;
    auto *alone = new QLabel(u"alone"_s, &dialog);
    style::addClass(alone, u"body-md tone-text"_s);
    style::setTone(alone, AccentToken::emerald);
    // No page sheet was attached to this window; showing it polishes the label before its palette
    // is read.
    dialog.show();
    EXPECT_EQ(alone->palette().color(QPalette::WindowText), accentColor(AccentToken::emerald));
    qApp->setStyleSheet({});
}

// Neither install() nor apply() is called here: current() has to follow the mode by itself.
TEST_F(ThemeAssemblyTest, TheControllerModeSelectsTheAppliedTheme)
{
    ThemeController::instance().setMode(ThemeMode::light);
    EXPECT_EQ(AppTheme::current().colors.brightness, Brightness::light);
    ThemeController::instance().setMode(ThemeMode::dark);
    EXPECT_EQ(AppTheme::current().colors.brightness, Brightness::dark);
}

TEST_F(ThemeAssemblyTest, InstalledThemeFollowsEveryChangeOfTheController)
{
    // From here on nothing is applied by hand, so each change seen below must have come through
    // the controller after this one call.
    AppTheme::instance().install();
    EXPECT_EQ(AppThemeContext::colors().brightness, Brightness::dark);
    EXPECT_EQ(QApplication::font().family(), AppFonts::family(FontRole::body));
    ThemeController::instance().setPreset(u"emerald"_s);
    // hexText writes capital letters and the sheet small ones, hence the two spellings of the same
    // colour.
    EXPECT_EQ(hexText(AppThemeContext::colors().primary), u"#10B981"_s);
    EXPECT_TRUE(qApp->styleSheet().contains(u"#10b981"_s));
    ThemeController::instance().setMode(ThemeMode::light);
    EXPECT_EQ(AppThemeContext::colors().brightness, Brightness::light);
    EXPECT_EQ(hexText(QApplication::palette().color(QPalette::Window)), u"#F8F9FA"_s);
    // The emerald preset is still chosen at this point, so this also shows that a custom primary
    // outranks the preset's.
    ThemeController::instance().setCustomPrimary(fromArgb(0xFF7C3AED));
    EXPECT_EQ(hexText(AppThemeContext::colors().primary), u"#7C3AED"_s);
    AppTheme::instance().clearForTesting(true);
    qApp->setStyleSheet({});
}

// The first frame's sheet is the whole sheet less the rules no widget of the introduction can
// match: what it holds comes in the same order (the focus ring last), so no rule of it wins or
// loses differently.
TEST_F(ThemeAssemblyTest, FirstScreenSheetIsTheWholeSheetLessWhatTheIntroductionCannotMatch)
{
    const AppColors dark = ThemeController::instance().activeDarkColors();
    const QString folder = app_style_sheet::assetFolder(dark);
    // Both sheets get the same folder, so lines that name an image are spelled alike and can be
    // compared as text.
    const QString whole = app_style_sheet::build(dark, folder);
    const QString first = app_style_sheet::build(dark, folder, app_style_sheet::Rules::firstScreen);
    // For a whole sheet of 1000 characters the first one may have 749 at most.
    EXPECT_LT(first.size(), whole.size() * 3 / 4);
    const QStringList firstLines = first.split(u'\n', Qt::SkipEmptyParts);
    const QStringList wholeLines = whole.split(u'\n', Qt::SkipEmptyParts);
    qsizetype at = 0;
    for (const QString &line : firstLines) {
        // Searching on from the last hit makes this a check of order. With whole lines a, b, c, d,
        // the lines a, c are found at 0 and 2; c, a would fail, since after c the search for a
        // starts at 3.
        at = wholeLines.indexOf(line, at);
        // Must stop the test: after a miss, -1, the increment below would give 0 and start the
        // search from the top again.
        ASSERT_GE(at, 0) << "not in the whole sheet in this order: " << line.toStdString();
        ++at;
    }
    // The loop above would still pass if the end of the sheet had been dropped, so the last line
    // is compared separately.
    EXPECT_EQ(firstLines.last(), wholeLines.last());
    EXPECT_FALSE(ruleOf(first, u"QPushButton[class~=\"intro-skip\"]"_s).isEmpty());
    EXPECT_TRUE(ruleOf(first, u"QFrame[class~=\"video-preview-frame\"]"_s).isEmpty());
    EXPECT_FALSE(ruleOf(whole, u"QFrame[class~=\"video-preview-frame\"]"_s).isEmpty());

    // One row for each way a selector can be kept or dropped. The selectors are passed to ruleOf,
    // so they have to match the sheet's spelling exactly.
    const struct {
        QString selector;
        bool kept;
    } rules[] = {
        {u"*"_s, true},
        {u"QScrollArea > QWidget#qt_scrollarea_viewport > QWidget"_s, true},   // the kinds of the path
        {u"QMainWindow, QStackedWidget[class~=\"page-stack\"]"_s, true},        // one selector of a list
        {u"QPushButton:hover"_s, true},
        {u"QPushButton[class~=\"intro-skip\"]:focus"_s, true},
        {u"QScrollBar::handle:vertical"_s, true},
        {u"QPushButton[class~=\"primary\"]"_s, false},                          // a class it does not use
        {u"[class~=\"display-lg\"]"_s, false},                                  // a class alone
        {u"QComboBox QAbstractItemView"_s, false},                              // a kind it does not show
        {u"QToolTip"_s, false},
        {u"QLabel[class~=\"connector-badge\"]"_s, false},                       // a shared rule after a comment
    };
    for (const auto &rule : rules) {
        SCOPED_TRACE(rule.selector.toStdString());
        // The rule must exist in the whole sheet first; otherwise a misspelt selector would count
        // as correctly dropped.
        ASSERT_FALSE(ruleOf(whole, rule.selector).isEmpty());
        // A kept rule must be taken over in full, not just be present. A dropped one gives the
        // empty string ruleOf returns when nothing is found.
        EXPECT_EQ(ruleOf(first, rule.selector), rule.kept ? ruleOf(whole, rule.selector) : QString());
    }
}

// Installed for the first screen, the sheet writes no image and holds the feature rules only
// once it is completed; a theme applied meanwhile is whole at once.
TEST_F(ThemeAssemblyTest, FirstScreenInstallCompletesOnceAndWritesImagesThen)
{
    // A primary of this test's own names an image folder that no other test writes.
    ThemeController::instance().setMode(ThemeMode::dark);
    ThemeController::instance().setCustomPrimary(fromArgb(0xFF123457));
    const QString images = app_style_sheet::assetFolder(ThemeController::instance().activeDarkColors());
    // A run that was cut short may have left the folder behind, and the check below that it does
    // not exist yet would then fail.
    QDir(images).removeRecursively();
    // Runs however the test is left. The sheet that names the images is taken away before the
    // images are deleted.
    const auto restore = qScopeGuard([images] {
        AppTheme::instance().clearForTesting(true);
        qApp->setStyleSheet({});
        QDir(images).removeRecursively();
    });
    // Only the folder's name goes into this text. Building it must not create the images, or the
    // later check that the folder is absent would fail.
    const QString whole = app_style_sheet::build(ThemeController::instance().activeDarkColors(), images);

    AppTheme::instance().install(app_style_sheet::Rules::firstScreen);
    EXPECT_FALSE(AppTheme::instance().hasWholeSheet());
    EXPECT_LT(qApp->styleSheet().size(), whole.size());
    EXPECT_FALSE(QDir(images).exists());
    AppTheme::instance().completeSheet();
    EXPECT_TRUE(AppTheme::instance().hasWholeSheet());
    // Completing in two steps has to end in exactly the text that building in one go gives.
    EXPECT_EQ(qApp->styleSheet(), whole);
    EXPECT_TRUE(QFileInfo::exists(QDir(images).filePath(u"check.png"_s)));
    // Makes the next install start afresh, again with the reduced sheet.
    AppTheme::instance().clearForTesting(true);

    AppTheme::instance().install(app_style_sheet::Rules::firstScreen);
    // completeSheet() is not called this time: the change of mode must itself replace the reduced
    // sheet by a whole one.
    ThemeController::instance().setMode(ThemeMode::light);
    EXPECT_TRUE(AppTheme::instance().hasWholeSheet());
    EXPECT_EQ(qApp->styleSheet(), AppTheme::light().styleSheet);
}

TEST(AppTextStylesTest, ColoursFollowTheSet)
{
    // The sets are derived directly from the preset's name with the optional arguments left out,
    // so neither the preferences nor the controller can influence the result.
    const AppTextStyles light(theme_derivation::lightColors(u"studio"_s, std::nullopt));
    EXPECT_EQ(hexText(*light.bodyMd().color), u"#475569"_s);
    EXPECT_EQ(hexText(*light.titleMd().color), u"#0F172A"_s);
    const AppTextStyles dark(theme_derivation::darkColors(u"studio"_s, std::nullopt, std::nullopt));
    EXPECT_EQ(hexText(*dark.bodyMd().color), u"#949DAF"_s);
    EXPECT_EQ(hexText(*dark.titleMd().color), u"#F1F3F7"_s);
    EXPECT_EQ(hexText(*dark.button().color), u"#FFFFFF"_s);
    EXPECT_EQ(hexText(*light.button().color), u"#FFFFFF"_s);
    // The fields are role, weight, size, line height, letter spacing and colour. Comparing with
    // darkBase() also fixes that the studio preset leaves the tertiary text colour of the base set
    // as it is.
    EXPECT_EQ(dark.labelSmall(), (TextStyle{FontRole::body, 500, 11, 1.3, -0.1, AppColors::darkBase().textTertiary}));
    EXPECT_EQ(dark.code().size, 12);
    EXPECT_EQ(dark.code().role, FontRole::mono);
}

TEST(AppTypographyTest, ScaleAndVariants)
{
    struct Case { const char *name; const TextStyle &style; FontRole role; int weight; qreal size; qreal height; qreal spacing; };
    const Case cases[] = {
        {"displayLarge", AppTypography::displayLarge(), FontRole::display, 700, 40, 1.1, -0.5},
        {"headingSm", AppTypography::headingSm(), FontRole::display, 600, 17, 1.35, 0},
        {"titleMd", AppTypography::titleMd(), FontRole::body, 600, 15, 1.35, -0.1},
        {"bodyMd", AppTypography::bodyMd(), FontRole::body, 400, 14, 1.55, -0.1},
        {"labelMd", AppTypography::labelMd(), FontRole::body, 600, 13, 1.3, 0.1},
        {"labelSm", AppTypography::labelSm(), FontRole::body, 600, 11, 1.3, 0.2},
        {"overline", AppTypography::overline(), FontRole::body, 600, 11, 1.3, 0.8},
        {"button", AppTypography::button(), FontRole::body, 600, 15, 1.0, -0.1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.style.role, c.role) << c.name;
        EXPECT_EQ(c.style.weight, c.weight) << c.name;
        EXPECT_EQ(c.style.size, c.size) << c.name;
        // A missing value is turned into -1, which no row expects, so it fails as a mismatch. This
        // also tells headingSm's spacing of 0 from one that was never set.
        EXPECT_EQ(c.style.lineHeight.value_or(-1), c.height) << c.name;
        EXPECT_EQ(c.style.letterSpacing.value_or(-1), c.spacing) << c.name;
        // The scale itself carries no colour; AppTextStyles is what adds one from a colour set.
        EXPECT_FALSE(c.style.color) << c.name;
    }
    EXPECT_EQ(AppTypography::label(), AppTypography::labelSm());
    EXPECT_EQ(AppTypography::monoVariant({}), AppTypography::mono());
    // Size and weight can each be given by two names. The short one wins, 18 over 10 and 400 over
    // 700, although it is set first here, so it is not simply the last call that counts. The font
    // size alone is used when no size is given.
    const TextStyle first = AppTypography::monoVariant(MonoOptions{}.withSize(18).withFontSize(10).withWeight(400).withFontWeight(700));
    EXPECT_EQ(first.size, 18);
    EXPECT_EQ(first.weight, 400);
    EXPECT_EQ(AppTypography::monoVariant(MonoOptions{}.withFontSize(10)).size, 10);
    EXPECT_EQ(AppTypography::wordmarkScript(Qt::red).role, FontRole::script);
    EXPECT_EQ(AppTypography::wordmarkScript(Qt::red).weight, 600);
}

TEST(AppFontsTest, BundledFamiliesAreLoaded)
{
    AppFonts::load();
    for (auto [role, family] : {std::pair{FontRole::body, u"Inter"_s}, std::pair{FontRole::display, u"Space Grotesk"_s},
                                std::pair{FontRole::mono, u"DM Mono"_s}, std::pair{FontRole::script, u"Dancing Script"_s}}) {
        EXPECT_TRUE(AppFonts::isBundled(role)) << family.toStdString();
        // The role must give the bundled name itself and the font database must know it; for an
        // unknown family Qt would quietly draw with a substitute.
        EXPECT_EQ(AppFonts::family(role), family);
        EXPECT_TRUE(QFontDatabase::hasFamily(family)) << family.toStdString();
    }
}

// Medium and semibold text is drawn with the bundled face of that weight, not with the regular
// or bold face next to it: each file must register under its family's name, not one of its own.
TEST(AppFontsTest, EveryBundledWeightIsDrawnWithItsOwnFace)
{
    AppFonts::load();
    struct Case { FontRole role; QString family; int weight; QString style; };
    const Case cases[] = {
        {FontRole::display, u"Space Grotesk"_s, 400, u"Regular"_s}, {FontRole::display, u"Space Grotesk"_s, 500, u"Medium"_s},
        {FontRole::display, u"Space Grotesk"_s, 600, u"SemiBold"_s}, {FontRole::display, u"Space Grotesk"_s, 700, u"Bold"_s},
        {FontRole::mono, u"DM Mono"_s, 400, u"Regular"_s}, {FontRole::mono, u"DM Mono"_s, 500, u"Medium"_s},
    };
    for (const Case &c : cases) {
        QFont font(AppFonts::family(c.role));
        font.setWeight(QFont::Weight(c.weight));
        // A QFont holds only the request. QRawFont gives the physical face that was matched to it,
        // so the names below are those of the face used for drawing.
        const QRawFont face = QRawFont::fromFont(font);
        EXPECT_EQ(face.familyName(), c.family) << c.weight;
        EXPECT_EQ(face.styleName(), c.style) << c.family.toStdString() << ' ' << c.weight;
    }
}

// The families of every application font registered so far.
QStringList applicationFamilies()
{
    QStringList families;
    // Qt offers no list of the registered ids, so the first 64 are tried; an unused id adds
    // nothing. A family spread over several files appears once for each, which does not matter to
    // contains().
    for (int id = 0; id < 64; ++id)
        families << QFontDatabase::applicationFontFamilies(id);
    return families;
}

TEST(AppFontsTest, TheFirstScreensFacesComeFirstTheScriptOnFirstUseAndSystemFamiliesNotAtAll)
{
    AppFonts::load();
    const QString sheet = AppTheme::build(AppColors::darkBase()).styleSheet;
    EXPECT_TRUE(ruleOf(sheet, u"[class~=\"wordmark\"]"_s).contains(u"Dancing Script"_s));
    // The introduction's display and mono text: registered before it is drawn, since a face
    // registered later drops every font already loaded.
    EXPECT_TRUE(applicationFamilies().contains(u"Space Grotesk"_s));
    EXPECT_TRUE(applicationFamilies().contains(u"DM Mono"_s));
    // Installed on the system: used from there, the bundled copy is not registered again.
    for (const QString &installed : {u"Inter"_s, u"Dancing Script"_s}) {
        if (QFontDatabase::hasFamily(installed))
            EXPECT_FALSE(applicationFamilies().contains(installed)) << installed.toStdString();
    }
    // The script face waits for the screen that shows it.
    if (!QFontDatabase::hasFamily(u"Dancing Script"_s))
        EXPECT_FALSE(applicationFamilies().contains(u"Dancing Script"_s));
    EXPECT_EQ(AppFonts::family(FontRole::script), u"Dancing Script"_s);
}

TEST(DesignTokensTest, RadiiAndShadows)
{
    EXPECT_EQ(AppRadius::xsR(), 8);
    EXPECT_EQ(AppRadius::mdR(), 16);
    EXPECT_EQ(AppRadius::pillR(), 999);
    const auto glow = AppElevation::brandGlow(fromArgb(0xFFF43F5E), Brightness::dark);
    // front() of an empty list is undefined, so the size has to be settled before the shadow is
    // read.
    ASSERT_EQ(glow.size(), 1);
    EXPECT_EQ(glow.front().color.alpha(), 46);   // 18 %
    EXPECT_EQ(glow.front().offset, QPointF(0, 4));
    EXPECT_EQ(glow.front().blur, 16);
    // The glow is weaker in light mode: 26 of 255 is about 10 %.
    EXPECT_EQ(AppElevation::brandGlow(fromArgb(0xFFF43F5E), Brightness::light).front().color.alpha(), 26);
    const auto l3 = AppElevation::level3(Brightness::light).front();
    // For a colour that is not opaque hexText puts the alpha first: 0x1F is 31 of 255, about 12 %,
    // and 1A1A3D is the colour itself.
    EXPECT_EQ(hexText(l3.color), u"#1F1A1A3D"_s);
    EXPECT_EQ(l3.offset, QPointF(0, 16));
    EXPECT_EQ(l3.blur, 40);
    EXPECT_EQ(AppElevation::level1(Brightness::dark).front().color.alpha(), 71);   // 28 % black
}

} // namespace
