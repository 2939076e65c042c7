/*
 * Tests the shared controls by what they paint, what they signal and which state they report:
 * themed icons and labels, text fields, dropdowns, the pressable wrapper, the elided label, the
 * gradient button and the tip banner. Most tests put a control into a window, send it input and
 * then compare text, callbacks or pixels of a grabbed picture. Several controls are configured
 * through static hooks or a global theme, so a test that sets a hook clears it again before its
 * captured locals go out of scope. Animations and timers are awaited with waitUntil or given time
 * with pump.
 */
#include "ui_test_fixture.h"

#include "Components/tint_panel.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/theme_controller.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/pressable_scale.h"
#include "UI/accent_ink.h"
#include "UI/icons.h"
#include "support/hand_input.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Adds to the base fixture one window that owns the widgets under test, and puts back the one
// static setting that the banner test changes.
class ControlsTest : public ui_testing::UiTest {
protected:
    void TearDown() override
    {
        // The interval is static: without this the short one of the banner test would stay on for
        // later tests, also when that test stops at a failed assertion.
        TipBanner::rotationIntervalMs = 10000;
        UiTest::TearDown();
    }
    // Shows the widget in a window of its own for the test.
    template<typename W>
    W *shown(W *widget, QSize size = QSize(480, 200))
    {
        // Replacing the window destroys the one before with everything in it, so a pointer from an
        // earlier call to this helper is no longer valid after the next.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(widget);
        // The stretch takes the spare height, so the widget keeps its own height and is not pulled
        // to that of the window.
        layout->addStretch();
        showAndWait(window.get(), size);
        return widget;
    }
    // Lives as long as the fixture, so the widgets outlast the locals of the test body. A callback
    // that captured such a local must not run after the body has ended.
    std::unique_ptr<QWidget> window;
};

// ---- Themed icons ----

// How many of the picture's pixels are (nearly) the colour.
int controlsPixelsOf(const QImage &image, const QColor &colour)
{
    // A pixel counts if its three channel differences add up to less than 12: 3 + 4 + 2 = 9
    // counts, 5 + 5 + 5 = 15 does not. Softened edge pixels mostly drop out, so callers ask for a
    // modest number and not for the whole shape.
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                         + qAbs(pixel.blue() - colour.blue()) < 12;
        }
    }
    return count;
}

TEST_F(ControlsTest, AThemedIconRepaintsInTheNewThemesColourAndFaintWhileDisabled)
{
    // The theme belongs to the whole application, so the test sets its starting point and does not
    // rely on what an earlier one left.
    AppTheme::instance().apply(AppTheme::dark());
    auto *button = shown(new QToolButton);
    button->setIcon(icons::icon(AppIcon::close, ColorRole::error));
    button->setIconSize(QSize(40, 40));
    button->setFixedSize(48, 48);
    const AppColors dark = AppTheme::dark().colors;
    const AppColors light = AppTheme::light().colors;
    // If both themes had the same error colour, the counts below could not tell them apart.
    ASSERT_NE(dark.error.rgb(), light.error.rgb());
    EXPECT_GT(controlsPixelsOf(button->grab().toImage(), dark.error), 20);

    // The same icon, never set again, paints in the light theme's colour after the switch.
    AppTheme::instance().apply(AppTheme::light());
    const QImage switched = button->grab().toImage();
    EXPECT_GT(controlsPixelsOf(switched, light.error), 20);
    // Not one pixel of the old colour may be left, which rules out a picture cached from before
    // the switch.
    EXPECT_EQ(controlsPixelsOf(switched, dark.error), 0);

    button->setEnabled(false);
    // Asks the icon itself for its disabled picture, so what the button style may add does not
    // enter into it.
    const QImage disabled = button->icon().pixmap(QSize(40, 40), QIcon::Disabled).toImage();
    EXPECT_GT(controlsPixelsOf(disabled, light.textTertiary), 20);
    EXPECT_EQ(controlsPixelsOf(disabled, light.error), 0);
}

// A label in a role's colour, plain or on a tint of it, is painted in the active theme's colour:
// after a switch it never shows the old theme's, and only the tinted look has a box.
TEST_F(ControlsTest, AnAccentLabelPaintsInTheNewThemesColourPlainOrOnItsTint)
{
    // The look to build and whether it should have a ground of its own behind the text.
    struct Case {
        const char *name;
        AccentLabel::Look look;
        bool boxed;
    };
    const Case cases[] = {
        {"plain", AccentLabel::plain(), false},
        {"tinted", {.fill = 0.15}, true},
        {"outlined", {.fill = 0.1, .border = 0.5}, true},
    };
    const AppColors dark = AppTheme::dark().colors;
    const AppColors light = AppTheme::light().colors;
    for (const Case &c : cases) {
        // Each round ends in the light theme, so the next has to go back to dark before it makes
        // its label.
        AppTheme::instance().apply(AppTheme::dark());
        auto *label = shown(new AccentLabel(u"WWWW WWWW"_s, ColorRole::error, c.look));
        label->setFixedSize(160, 28);
        EXPECT_GT(controlsPixelsOf(label->grab().toImage(), dark.error), 20) << c.name;

        AppTheme::instance().apply(AppTheme::light());
        const QImage switched = label->grab().toImage();
        // Both the reported colour and the painted one are checked, since either could lag behind
        // the switch.
        EXPECT_EQ(label->color().rgb(), light.error.rgb()) << c.name;
        EXPECT_GT(controlsPixelsOf(switched, light.error), 20) << c.name;
        EXPECT_EQ(controlsPixelsOf(switched, dark.error), 0) << c.name;
        // Past the text's end, inside the label: the tint, or the window's ground beside the
        // label where there is none.
        const QImage whole = window->grab().toImage();
        // The label is fixed at 160 px, wider than its text: 4 px from its right end is clear of
        // the letters, and 20 px past that end is bare window.
        const QPoint inside = label->mapTo(window.get(), QPoint(label->width() - 4, label->height() / 2));
        const QPoint beside = label->mapTo(window.get(), QPoint(label->width() + 20, label->height() / 2));
        // The two points differ exactly when the look has a box, so one comparison serves all
        // three rows.
        EXPECT_EQ(whole.pixelColor(inside) != whole.pixelColor(beside), c.boxed) << c.name;
    }
}

// ---- VField ----

TEST_F(ControlsTest, FieldPlaceholderJoinsLabelAndHint)
{
    struct Case { QString label; QString hint; QString expected; };
    // The separator appears only between two texts: a label or a hint alone is used as it is, with
    // no dot left over.
    for (const Case &c : {Case{u"Topic"_s, {}, u"Topic"_s}, Case{u"Topic"_s, u"e.g. AI tools"_s, u"Topic · e.g. AI tools"_s},
                          Case{{}, u"https://example.com/video.mp4"_s, u"https://example.com/video.mp4"_s}}) {
        VField field(VFieldOptions{}.withLabel(c.label).withHint(c.hint));
        EXPECT_EQ(field.placeholder(), c.expected);
        // The line edit shows the same text that the field reports.
        EXPECT_EQ(field.lineEdit()->placeholderText(), c.expected);
    }
}

TEST_F(ControlsTest, ClearButtonFollowsTheTextAndClears)
{
    QStringList changes;
    auto *field = shown(new VField(VFieldOptions{}.withLabel(u"Name"_s).withOnChanged([&](const QString &t) { changes << t; })));
    // An empty field has nothing to clear, so the button is hidden from the start.
    EXPECT_FALSE(field->clearButtonVisible());
    typeText(field->lineEdit(), u"a"_s);
    EXPECT_TRUE(field->clearButtonVisible());
    typeText(field->lineEdit(), u"bc"_s);
    EXPECT_TRUE(field->clearButtonVisible());
    // Three strokes for the three letters "abc"; the button goes away with the last of them, as it
    // does after a click on it.
    field->lineEdit()->backspace();
    field->lineEdit()->backspace();
    field->lineEdit()->backspace();
    EXPECT_FALSE(field->clearButtonVisible());
    typeText(field->lineEdit(), u"xyz"_s);
    // Forgets the calls made by typing, so that the list below holds what the clear button alone
    // caused.
    changes.clear();
    click(findWidget<ClearFieldButton>(field));
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(field->clearButtonVisible());
    EXPECT_EQ(changes, QStringList{QString()});   // one call, with ""
}

TEST_F(ControlsTest, ClearButtonWithoutOnChangedOnlyClears)
{
    auto *field = shown(new VField(VFieldOptions{}.withLabel(u"Name"_s).withInitialText(u"draft"_s)));
    // A text given at construction counts like a typed one.
    EXPECT_TRUE(field->clearButtonVisible());
    // No callback was set, so clearing has to work without anything to call.
    click(findWidget<ClearFieldButton>(field));
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(ControlsTest, ObscuredAndReadOnlyFieldsShowNoClearButton)
{
    // Obscuring wins over the three lines asked for: the field stays on one line, where the
    // password echo mode is available.
    auto *secret = shown(new VField(VFieldOptions{}.withLabel(u"Password"_s).withMaxLines(3).withObscureText(true).withInitialText(u"hunter2"_s)));
    EXPECT_FALSE(secret->isMultiLine());
    EXPECT_EQ(secret->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(secret->clearButtonVisible());

    // The factory is static and serves every field made after this, so it is emptied at the end of
    // the test.
    VField::setPromptToolFactory([](VField *, PromptTool, const QString &, int) { return new QLabel(u"tool"_s); });
    // Dictation is switched on to prove that being read-only suppresses the tool as well.
    auto *readOnly = new VField(VFieldOptions{}.withLabel(u"Date"_s).withReadOnly(true).withEnableDictation(true).withInitialText(u"today"_s));
    // This replaces the window, and the password field above is destroyed with it.
    shown(readOnly);
    EXPECT_FALSE(readOnly->clearButtonVisible());
    EXPECT_EQ(findLabel(readOnly, u"tool"_s), nullptr);   // no trailing tools at all
    VField::setPromptToolFactory({});
}

TEST_F(ControlsTest, PromptToolsComeInOrderAfterTheClearButton)
{
    QStringList asked;
    // These checks run inside the call, once for each tool the field asks for. The field passes on
    // its task type and the icon size it wants.
    VField::setPromptToolFactory([&](VField *, PromptTool tool, const QString &task, int size) {
        EXPECT_EQ(task, u"video"_s);
        EXPECT_EQ(size, 18);
        asked << QString::number(int(tool));
        auto *label = new QLabel(u"tool"_s);
        return label;
    });
    // Here the obscured field does get a clear button, unlike the one without tools in the test
    // before: with a tools row the button depends on the text alone.
    auto *field = shown(new VField(VFieldOptions{}.withLabel(u"Prompt"_s).withEnableDictation(true).withEnablePromptImprover(true).withEnablePromptHistory(true).withTaskType(u"video"_s).withObscureText(true)));
    // The order of the calls is the order of the tools: history, improver, dictation. The options
    // were set in another order, so it does not come from there.
    EXPECT_EQ(asked, (QStringList{QString::number(int(PromptTool::history)), QString::number(int(PromptTool::improver)),
                                  QString::number(int(PromptTool::dictation))}));
    // The last label belongs to dictation. The factory gave it no tooltip, so the text was added
    // by the field.
    EXPECT_EQ(findAll<QLabel>(field).back()->toolTip(), u"Speak instead of typing"_s);
    typeText(field->lineEdit(), u"x"_s);
    EXPECT_TRUE(field->clearButtonVisible());   // in the tools row the clear button follows the text
    // The factory holds a reference to the local list and must not outlive it.
    VField::setPromptToolFactory({});
}

TEST_F(ControlsTest, SubmitShortcutInSingleAndMultiLineFields)
{
    int submits = 0;
    QStringList submitted;
    // The single-line field has both callbacks, which lets the test see which of them a key
    // reaches.
    auto *single = new VField(VFieldOptions{}.withLabel(u"One"_s).withOnSubmitted([&](const QString &t) { submitted << t; }).withOnSubmitShortcut([&] { ++submits; }));
    auto *multi = new VField(VFieldOptions{}.withLabel(u"Many"_s).withMaxLines(4).withOnSubmitShortcut([&] { ++submits; }));
    // Built by hand because the helper puts a single widget into its window.
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(single);
    layout->addWidget(multi);
    showAndWait(window.get(), QSize(480, 320));

    typeText(single->lineEdit(), u"hi"_s);
    // Ctrl with Return and Meta with the keypad's Enter are both taken as the shortcut.
    pressKey(single->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
    pressKey(single->lineEdit(), Qt::Key_Enter, Qt::MetaModifier);
    EXPECT_EQ(submits, 2);
    // The shortcut is used up by its own callback and does not submit a second time as a plain
    // Enter would.
    EXPECT_TRUE(submitted.isEmpty());
    pressKey(single->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{u"hi"_s});

    typeText(multi->textEdit(), u"line"_s);
    pressKey(multi->textEdit(), Qt::Key_Return);
    typeText(multi->textEdit(), u"two"_s);
    EXPECT_EQ(multi->text(), u"line\ntwo"_s);   // Enter alone breaks the line
    // With a modifier the same key sends and adds no line break: the count rises from 2 to 4 while
    // the text stays as it was.
    pressKey(multi->textEdit(), Qt::Key_Return, Qt::ControlModifier);
    pressKey(multi->textEdit(), Qt::Key_Return, Qt::MetaModifier);
    EXPECT_EQ(submits, 4);
    EXPECT_EQ(multi->text(), u"line\ntwo"_s);
}

TEST_F(ControlsTest, InputActionAndLengthLimit)
{
    // With nothing set the key means done, a submit callback turns it into send, and several lines
    // make it a line break.
    EXPECT_EQ(VField(VFieldOptions{}.withLabel(u"a"_s)).inputAction(), VField::InputAction::done);
    EXPECT_EQ(VField(VFieldOptions{}.withLabel(u"a"_s).withOnSubmitted([](const QString &) {})).inputAction(), VField::InputAction::send);
    EXPECT_EQ(VField(VFieldOptions{}.withLabel(u"a"_s).withMaxLines(3)).inputAction(), VField::InputAction::newline);

    auto *limited = shown(new VField(VFieldOptions{}.withLabel(u"Title"_s).withMaxLength(5)));
    // The limit cuts off what goes beyond it and keeps the start: five of the eight letters
    // remain.
    typeText(limited->lineEdit(), u"abcdefgh"_s);
    EXPECT_EQ(limited->text(), u"abcde"_s);
    auto *limitedMulti = new VField(VFieldOptions{}.withLabel(u"Body"_s).withMaxLines(3).withMaxLength(4));
    // The multi-line editor obeys the same kind of limit, 4 here.
    shown(limitedMulti);
    typeText(limitedMulti->textEdit(), u"123456"_s);
    EXPECT_EQ(limitedMulti->text(), u"1234"_s);
}

TEST_F(ControlsTest, CardFieldsInsetTheirTextAlikeOnOneLineAndOnSeveral)
{
    // The app's sheet is what used to undo the multi-line box's inset.
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    // Each row is a padding to apply to both editors. The lopsided one, 2 px on the left and 16 on
    // the right, would reveal sides that were mixed up or averaged.
    const struct {
        const char *name;
        v_field::CardDecoration decoration;
    } cases[] = {
        {"default", {}},
        {"dense", {.contentPadding = QMargins(8, 10, 8, 10), .isDense = true, .prefixIcon = {}, .suffixIcon = {}}},
        {"lopsided", {.contentPadding = QMargins(2, 14, 16, 14), .isDense = false, .prefixIcon = {}, .suffixIcon = {}}},
    };
    for (const auto &c : cases) {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        auto *line = new QLineEdit(u"Ag"_s);
        auto *plain = new QPlainTextEdit(u"Ag"_s);
        v_field::cardTextFieldDecoration(line, u"hint"_s, c.decoration);
        v_field::cardTextFieldDecoration(plain, u"hint"_s, c.decoration);
        plain->setFixedHeight(120);
        layout->addWidget(line);
        layout->addWidget(plain);
        shown(column, QSize(480, 260));
        // At position 0 the cursor stands at the left edge of the text, so its x is the inset to
        // compare.
        line->setCursorPosition(0);
        // In the editors' own coordinates; the box answers in its viewport's.
        const QRect lineCursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The box reports its cursor relative to the viewport; adding the viewport's position
        // turns that into coordinates of the whole editor, like those of the line edit.
        const auto cursorOf = [](QPlainTextEdit *box) {
            return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(box->viewport()->pos());
        };
        const QRect plainCursor = cursorOf(plain);
        // A dense field has 8 px above its text whatever its padding says; the dense row asks for
        // 10 and still expects 8.
        const int topPad = c.decoration.isDense ? 8 : c.decoration.contentPadding.top();
        // A pixel of play for rounding between the two editors, which place their text in
        // different ways.
        EXPECT_NEAR(plainCursor.center().x(), lineCursor.center().x(), 1) << c.name;
        EXPECT_NEAR(plainCursor.top(), topPad, 2) << c.name;
        // The box keeps the inset when it gains and loses the focus (the sheet re-polishes then).
        plain->setFocus();
        // Lets the change of style caused by the focus take effect before measuring again.
        QApplication::processEvents();
        EXPECT_NEAR(cursorOf(plain).center().x(), lineCursor.center().x(), 1) << c.name;
    }
}

// A card field has no border of its own: its card draws the theme's focus ring while the field
// has the keyboard, whichever field of the card it is and whether the screen put the field on
// the card before or after decorating it.
TEST_F(ControlsTest, TheCardOfAFocusedCardFieldDrawsTheRing)
{
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    const QColor primary = ThemeController::instance().activeDarkColors().primary;
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    // Makes an empty card in the column and returns it with its inner layout. Margins of 0 let the
    // field reach to the card's edge, as there is nothing else to keep them apart.
    const auto card = [layout] {
        auto *frame = new QFrame;
        style::addClass(frame, u"card radius-sm"_s);
        auto *inside = new QVBoxLayout(frame);
        inside->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        return std::make_pair(frame, inside);
    };
    const auto [lineCard, lineLayout] = card();
    auto *line = new QLineEdit;
    // With no parent yet there is no card to find, so the ring depends on the parent the field has
    // when it gets the focus.
    v_field::cardTextFieldDecoration(line, u"Title"_s);   // decorated before it is on its card
    lineLayout->addWidget(line);
    const auto [plainCard, plainLayout] = card();
    auto *row = new QWidget;   // a row between the field and its card
    auto *rowLayout = new QHBoxLayout(row);
    auto *plain = new QPlainTextEdit(row);
    rowLayout->addWidget(plain);
    plainLayout->addWidget(row);
    // The other order: this field already sits on its card, with a plain widget in between, so
    // looking at the direct parent would not be enough.
    v_field::cardTextFieldDecoration(plain, u"Bio"_s);
    auto *panel = new TintPanel(std::nullopt, 0.0, 1.0, 14);   // a card that paints itself
    style::addClass(panel, u"bio-link-card"_s);
    auto *panelLayout = new QVBoxLayout(panel);
    auto *url = new QLineEdit;
    v_field::cardTextFieldDecoration(url, u"https://..."_s);
    panelLayout->addWidget(url);
    layout->addWidget(panel);
    shown(column, QSize(480, 420));
    // The card's left edge, half-way down, as the screen paints it.
    const auto edge = [](QFrame *frame) {
        frame->repaint();
        return frame->grab().toImage().pixelColor(0, frame->height() / 2);
    };
    // Wider than the limit of the pixel count above, as the line at the edge may be blended with
    // what lies behind it: up to 59 over three channels still passes.
    const auto isPrimary = [&](const QColor &c) {
        return std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) + std::abs(c.blue() - primary.blue()) < 60;
    };
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();   // the window gave its first field the focus when shown
    QApplication::processEvents();
    // The starting point without focus; otherwise a card painted in the primary colour all the
    // time would pass the checks below.
    EXPECT_FALSE(isPrimary(edge(lineCard)));
    // From the second row on, the other card is the one ringed in the round before, so the table
    // also proves that the ring is taken away.
    const struct {
        const char *name;
        QWidget *field;
        QFrame *ringed;
        QFrame *other;
    } cases[] = {{"line field", line, lineCard, plainCard},
                 {"text area in a row", plain, plainCard, lineCard},
                 {"field on a painted panel", url, panel, plainCard}};
    for (const auto &c : cases) {
        // Given as by the Tab key, the keyboard's way into a field.
        c.field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // The class is checked apart from the pixel: the first proves that the card was told, the
        // second that its paint followed.
        EXPECT_TRUE(style::hasClass(c.ringed, u"focused"_s)) << c.name;
        EXPECT_TRUE(isPrimary(edge(c.ringed))) << c.name << " " << edge(c.ringed).name().toStdString();
        EXPECT_FALSE(style::hasClass(c.other, u"focused"_s)) << c.name << ": the other card";
        EXPECT_FALSE(isPrimary(edge(c.other))) << c.name << ": the other card";
    }
}

TEST_F(ControlsTest, DraftHookSeesFieldsWithAKey)
{
    QStringList keys;
    // Called while a field with a draft key is being built, which is why no window is needed here.
    VField::setDraftAutoSaveHook([&](VField *field, const QString &key) {
        keys << key;
        // The field puts the label inside itself, where the search below finds it.
        field->setBanner(new QLabel(u"Draft restored"_s));
    });
    VField with(VFieldOptions{}.withLabel(u"a"_s).withDraftKey(u"script"_s));
    VField without(VFieldOptions{}.withLabel(u"b"_s));
    // Exactly one call: the field without a key is passed over.
    EXPECT_EQ(keys, QStringList{u"script"_s});
    EXPECT_NE(findLabel(&with, u"Draft restored"_s), nullptr);
    // Cleared because the hook refers to the local list of keys.
    VField::setDraftAutoSaveHook({});
}

// ---- VDropdown ----

TEST_F(ControlsTest, DropdownShowsItsLabelUntilAChoice)
{
    QStringList chosen;
    auto *dropdown = shown(new VDropdown(VDropdownOptions{}.withLabel(u"Platform"_s).withItems({u"LinkedIn"_s, u"TikTok"_s}).withOnChanged([&](const QString &v) { chosen << v; })));
    // With no value chosen, the label stands in as a placeholder.
    EXPECT_TRUE(dropdown->showsPlaceholder());
    EXPECT_EQ(dropdown->displayText(), u"Platform"_s);
    click(dropdown);
    // menu() is null while closed, so the pointer tells whether the menu is open.
    ASSERT_NE(dropdown->menu(), nullptr);
    EXPECT_EQ(dropdown->menu()->entries(), (QStringList{u"LinkedIn"_s, u"TikTok"_s}));
    // The rectangle is in the menu's own coordinates, so the click goes to the menu and not to the
    // field.
    QTest::mouseClick(dropdown->menu(), Qt::LeftButton, Qt::NoModifier, dropdown->menu()->entryRect(1).center());
    EXPECT_EQ(chosen, QStringList{u"TikTok"_s});
    // The field takes the value itself; the test's callback only records it.
    EXPECT_EQ(dropdown->value(), u"TikTok"_s);
    EXPECT_EQ(dropdown->displayText(), u"TikTok"_s);
    EXPECT_EQ(dropdown->menu(), nullptr);   // closed once an item is chosen
}

TEST_F(ControlsTest, DropdownOpenedByAHandStaysOpenUntilAChoiceOrEscape)
{
    QStringList chosen;
    const QStringList items{u"Instagram"_s, u"TikTok"_s, u"YouTube"_s};
    auto *dropdown = shown(new VDropdown(VDropdownOptions{}.withLabel(u"Select an option"_s).withItems(items).withOnChanged([&](const QString &v) { chosen << v; })));

    // Press and release over the field, as a hand clicks: the release lands on the popup.
    handClick(dropdown);
    ASSERT_NE(dropdown->menu(), nullptr);
    EXPECT_TRUE(dropdown->menu()->isVisible()) << "open after the button is let go";
    // More time for a menu that would close with some delay after the release.
    pump(50);
    ASSERT_NE(dropdown->menu(), nullptr);
    EXPECT_TRUE(dropdown->menu()->isVisible());

    // Escape closes without a choice; the keys then open it again and pick.
    QTest::keyClick(dropdown->menu(), Qt::Key_Escape);
    pump();
    // After closing, the menu object may be gone or merely hidden; both count as closed.
    EXPECT_TRUE(dropdown->menu() == nullptr || !dropdown->menu()->isVisible());
    EXPECT_TRUE(chosen.isEmpty());
    dropdown->setFocus();
    QTest::keyClick(dropdown, Qt::Key_Down);
    ASSERT_NE(dropdown->menu(), nullptr);
    // Opened without a chosen value, the menu has no current entry: the first Down goes to
    // Instagram and the second to TikTok.
    QTest::keyClick(dropdown->menu(), Qt::Key_Down);
    QTest::keyClick(dropdown->menu(), Qt::Key_Down);
    QTest::keyClick(dropdown->menu(), Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList{u"TikTok"_s});

    // Opened again on the chosen entry; a hand click on another entry picks it and closes.
    handClick(dropdown);
    DropdownMenu *menu = dropdown->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // The menu now starts at the chosen TikTok, so a single Down reaches YouTube.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(chosen, (QStringList{u"TikTok"_s, u"YouTube"_s})) << "the keys move on from the chosen entry";
    handClick(dropdown);
    menu = dropdown->menu();
    ASSERT_NE(menu, nullptr);
    handClick(menu, menu->entryRect(0).center());
    EXPECT_EQ(chosen.last(), u"Instagram"_s);
    EXPECT_EQ(dropdown->menu(), nullptr);
    EXPECT_EQ(dropdown->displayText(), u"Instagram"_s);
}

// A desktop that does not composite paints a translucent window's clear pixels black: the menu
// window shows its rounded panel and nothing of the square around it.
TEST_F(ControlsTest, DropdownMenuShowsOnlyItsRoundedPanel)
{
    auto *dropdown = shown(new VDropdown(VDropdownOptions{}.withLabel(u"Pick"_s).withItems({u"One"_s, u"Two"_s})));
    handClick(dropdown);
    DropdownMenu *menu = dropdown->menu();
    ASSERT_NE(menu, nullptr);
    // From here on the name means this region and hides the fixture's helper. The mask is the part
    // of the window that exists on screen; outside it nothing is painted.
    const QRegion shown = menu->mask();
    const QRect first = menu->entryRect(0);
    ASSERT_FALSE(shown.isEmpty());
    // The shape must come from the mask and not from transparency, which needs a compositing
    // desktop.
    EXPECT_FALSE(menu->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(shown.contains(first.center()));
    EXPECT_FALSE(shown.contains(QPoint(2, 2))) << "the shadow's room";
    // The panel's corner, rounded off; a point as far in along the edge is on the panel.
    const QRect panel = shown.boundingRect();
    // The corners of the bounding box fall outside the rounded shape, while a point 1 px under the
    // top edge at half width is inside.
    EXPECT_FALSE(shown.contains(panel.topLeft()));
    EXPECT_FALSE(shown.contains(panel.bottomRight()));
    EXPECT_TRUE(shown.contains(QPoint(panel.center().x(), panel.top() + 1)));
}

TEST_F(ControlsTest, DropdownPressOutsideTheOpenMenuClosesIt)
{
    auto *dropdown = shown(new VDropdown(VDropdownOptions{}.withLabel(u"Pick"_s).withItems({u"One"_s, u"Two"_s})));
    handClick(dropdown);
    ASSERT_NE(dropdown->menu(), nullptr);
    // Tracks the menu through its closing, since it may be destroyed on the way.
    QPointer<DropdownMenu> menu = dropdown->menu();
    // Well away from the field and the menu under it.
    handClick(window.get(), QPoint(window->width() - 4, 4));
    pump();
    EXPECT_TRUE(!menu || !menu->isVisible());
    // The value is optional and still empty: closing this way is not a choice.
    EXPECT_FALSE(dropdown->value().has_value());
}

TEST_F(ControlsTest, DropdownFieldAndMenuFitTheirLongestItem)
{
    const QString longest = u"Medium (Balanced Speed & Precision)"_s;
    auto *dropdown = new VDropdown(VDropdownOptions{}.withLabel(u"Effort"_s).withItems({u"High"_s, longest, u"Low"_s}).withValue(longest));
    shown(dropdown, QSize(640, 200));
    // Measured in the heavier weight of 600, the wider of the two, so an entry drawn in it has to
    // fit as well.
    const int longestWidth = QFontMetrics(AppTypography::bodyMd().withWeight(600).font()).horizontalAdvance(longest);
    // The hint has to cover the text in the field's own weight plus 60 px, whether or not that
    // item is the chosen one.
    EXPECT_GE(dropdown->sizeHint().width(), QFontMetrics(AppTypography::bodyMd().font()).horizontalAdvance(longest) + 60)
        << "the field asks for the room of its longest item";

    // A field narrower than its items still opens a menu that shows each one whole.
    dropdown->setFixedWidth(180);
    pump();
    handClick(dropdown);
    DropdownMenu *menu = dropdown->menu();
    ASSERT_NE(menu, nullptr);
    // Every entry rectangle must hold the longest text with 48 px beside it, also the rows of the
    // short items, as all share the menu's width.
    for (int i = 0; i < menu->entries().size(); ++i)
        EXPECT_GE(menu->entryRect(i).width(), longestWidth + 36 + 12) << i;
    // Closes the popup, so that it is not left open when the test ends.
    QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(ControlsTest, ComboPopupShowsEveryItemOfAShortList)
{
    AppTheme::instance().apply(AppTheme::dark());
    // The stock Qt combo box, here with the app's style applied, and not the dropdown of the tests
    // above.
    auto *combo = new QComboBox;
    const QStringList items{u"Instagram"_s, u"TikTok"_s, u"YouTube"_s, u"LinkedIn"_s, u"X (Twitter)"_s, u"All Platforms"_s};
    combo->addItems(items);
    shown(combo, QSize(480, 600));
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // The popup may appear with a delay, and the rows have no final place until it is laid out;
    // the pump after this allows for that.
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    pump();
    // Six rows fit on any screen: none of them may hide behind a scroll arrow.
    for (int row = 0; row < items.size(); ++row)
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0))))
            << items.at(row).toStdString();
    combo->hidePopup();
}

// ---- PressableScale ----

TEST_F(ControlsTest, PressableWithoutActionNeverReacts)
{
    auto *pressable = shown(new PressableScale(new QLabel(u"card"_s)));
    QTest::mousePress(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    // Without a callback the press is not even registered, so there is no shrinking, no haptic
    // signal and no hand cursor that would promise an action.
    EXPECT_FALSE(pressable->isPressed());
    QTest::mouseRelease(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    EXPECT_EQ(pressable->currentScale(), 1.0);
    EXPECT_TRUE(feedback.empty());
    EXPECT_NE(pressable->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ControlsTest, PressableShrinksWhilePressedAndTapsAfterTheHapticSignal)
{
    // Takes a copy of the signals at the moment of the tap. That proves the order: the light
    // impact was already recorded when the callback ran.
    std::vector<FeedbackSignal> atTap;
    auto *pressable = shown(new PressableScale(new QLabel(u"card"_s), [&] { atTap = feedback; }, 0.97));
    EXPECT_EQ(pressable->cursor().shape(), Qt::PointingHandCursor);
    QTest::mousePress(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    EXPECT_TRUE(pressable->isPressed());
    // A margin of 0.001 over the target of 0.97, for the last step of the animation.
    EXPECT_TRUE(waitUntil([&] { return pressable->currentScale() <= 0.971; }));
    QTest::mouseRelease(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    EXPECT_FALSE(pressable->isPressed());
    EXPECT_EQ(atTap, std::vector<FeedbackSignal>{FeedbackSignal::lightImpact});
    // On release it has to come back to exactly 1, since a rest would leave the content slightly
    // scaled.
    EXPECT_TRUE(waitUntil([&] { return pressable->currentScale() == 1.0; }));
}

TEST_F(ControlsTest, PressableUnderReducedMotionTapsWithoutScaling)
{
    // Set before the widget is made and pressed, so the setting holds for the whole gesture.
    StudioErgonomicsService::instance().setReducedMotion(true);
    int taps = 0;
    auto *pressable = shown(new PressableScale(new QLabel(u"card"_s), [&] { ++taps; }));
    QTest::mousePress(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    // Enough time for a shrinking animation to become visible if one had been started.
    pump(120);
    EXPECT_EQ(pressable->currentScale(), 1.0);
    QTest::mouseRelease(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(feedback, std::vector<FeedbackSignal>{FeedbackSignal::lightImpact});
}

// ---- ElidedLabel ----

// Given the width it asks for, the label shows its whole text, an emoji drawn from another font
// and the studio's medium weight included; narrower, it cuts the end with an ellipsis.
TEST_F(ControlsTest, ElidedLabelIsWholeAtTheWidthItAsksFor)
{
    // The label gets its font from the theme's sheet through its class, so the sheet has to be in
    // force before the width is asked for.
    AppTheme::instance().apply(AppTheme::dark());
    const QString full = u"🧠 Deep Retention (Gemini 3.7 Flash Thinking)"_s;
    auto *host = shown(new QWidget);
    host->resize(900, 80);
    auto *row = new QHBoxLayout(host);
    auto *name = new ElidedLabel(full, host);
    // With this policy and the stretch behind it, the row gives the label the width it asks for
    // and the rest goes to the stretch.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    style::addClass(name, u"body-md-medium"_s);
    row->addWidget(name, 0);
    row->addStretch(1);
    name->show();
    ASSERT_TRUE(waitUntil([&] { return name->width() > 0; }));
    // Compared as UTF-8 so that a failure prints readable text. Measuring the emoji in the wrong
    // font would make the hint too small and cut the label here.
    EXPECT_EQ(name->text().toStdString(), full.toStdString());
    // Half of the wished width cannot hold the text, so the end has to be cut.
    name->setFixedWidth(name->sizeHint().width() / 2);
    ASSERT_TRUE(waitUntil([&] { return name->text() != full; }));
    EXPECT_TRUE(name->text().endsWith(u"…"_s)) << qPrintable(name->text());
}

// ---- GradientButton ----

TEST_F(ControlsTest, GradientButtonLoadingIgnoresTapsAndShowsItsLoadingLabel)
{
    int presses = 0;
    auto *button = shown(new GradientButton(u"Generate"_s, [&] { ++presses; }));
    click(button);
    EXPECT_EQ(presses, 1);
    // The loading text replaces the label on display only; the label itself is kept for later.
    button->setLoading(true, u"Generating…"_s);
    EXPECT_EQ(button->displayedLabel(), u"Generating…"_s);
    click(button);
    // Both ways in are tried, a mouse click and a call in code, and the count stays at 1.
    button->click();
    EXPECT_EQ(presses, 1);
    button->setLoading(true);
    EXPECT_EQ(button->displayedLabel(), u"Generate"_s);   // no loading label: the label
    // Leaving the loading state makes the button work again with the callback it had before.
    button->setLoading(false);
    click(button);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(button->height(), GradientButton::kHeight);
}

// Reached with Tab, the button shows a ring round its fill; leaving it takes the ring away.
TEST_F(ControlsTest, GradientButtonShowsTheKeyboardFocus)
{
    auto *host = shown(new QWidget);
    auto *layout = new QVBoxLayout(host);
    auto *before = new QLineEdit(host);
    auto *button = new GradientButton(u"Start"_s, [] {}, host);
    layout->addWidget(before);
    layout->addWidget(button);
    button->show();
    // The keyboard focus goes to this inner widget and not to the button around it, so the waits
    // below look at the child.
    auto *pressable = button->findChild<PressableScale *>();
    ASSERT_NE(pressable, nullptr);
    before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));
    // Taken while the line edit has the focus, so it is the button without its ring.
    const QImage idle = button->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return pressable->hasFocus(); }));
    const QImage focused = button->grab().toImage();
    // The ring is in the text colour along the edge, where the idle fill has the gradient.
    const QColor ring = AppThemeContext::colors().textPrimary;
    const auto ringPixels = [&](const QImage &image) {
        // A strip one pixel high, one row below the top, with 12 px left out at each end to stay
        // clear of the rounded corners.
        return controlsPixelsOf(image.copy(QRect(12, 1, image.width() - 24, 1)), ring);
    };
    // More than half of the strip must be in the ring's colour: at a width of 200 px that is over
    // 88 of 176 pixels. Without focus one stray pixel is allowed.
    EXPECT_GT(ringPixels(focused), (focused.width() - 24) / 2);
    EXPECT_LT(ringPixels(idle), 2);
    before->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));
    EXPECT_LT(ringPixels(button->grab().toImage()), 2);
}

TEST_F(ControlsTest, GradientButtonPressScalesWithoutAnEffectInsideItsGlow)
{
    auto *button = shown(new GradientButton(u"Next"_s, [] {}));
    // The glow is a graphics effect on the button itself, so everything inside it is drawn through
    // that effect.
    ASSERT_NE(button->graphicsEffect(), nullptr) << "the glow";
    auto *pressable = button->findChild<PressableScale *>();
    ASSERT_NE(pressable, nullptr);
    QTest::mousePress(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    // Any clear shrinking will do; the checks have to run while the button is held down and
    // scaled.
    EXPECT_TRUE(waitUntil([&] { return pressable->currentScale() < 0.99; }));
    // An effect nested in the glow's source makes Qt paint the button shifted from then on.
    for (const QWidget *inside : button->findChildren<QWidget *>())
        EXPECT_EQ(inside->graphicsEffect(), nullptr) << inside->metaObject()->className();
    QTest::mouseRelease(pressable, Qt::LeftButton, Qt::NoModifier, pressable->rect().center());
    EXPECT_TRUE(waitUntil([&] { return pressable->currentScale() == 1.0; }));
}

TEST_F(ControlsTest, GradientButtonLabelIsWholeWhereverItFits)
{
    const QFont font = AppTypography::button().font();
    // Rounded up to whole pixels, as a width cut down could be a fraction too narrow for the text.
    const auto extent = [&](const QString &text) { return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))); };
    constexpr int kInsets = 2 * 16;
    // What the busy state takes from the label's room. A label of 100 px then needs 100 + 32 = 132
    // px when idle and 160 px when busy, and at 159 px it has to be cut.
    constexpr int kSpinnerRoom = 18 + 10;
    auto *button = shown(new GradientButton(u"I Have Verified"_s, [] {}));
    for (const QString &label : {u"I Have Verified"_s, u"Create your first post"_s, u"Generate"_s}) {
        button->setLabel(label);
        // Whole says whether the full label must be painted at that width; it is false only a
        // pixel below the limit.
        struct Case { const char *name; bool loading; int width; bool whole; };
        const Case cases[] = {
            {"idle, roomy", false, 360, true},
            {"busy, roomy", true, 360, true},
            {"idle, just fits", false, extent(label) + kInsets, true},
            {"busy, just fits", true, extent(label) + kInsets + kSpinnerRoom, true},
            {"busy, a pixel short", true, extent(label) + kInsets + kSpinnerRoom - 1, false},
        };
        for (const Case &c : cases) {
            // No loading text is given, so the busy button shows the same label and the widths
            // computed for it hold.
            button->setLoading(c.loading);
            button->setFixedWidth(c.width);
            pump();
            // The text as it was really drawn, after any shortening, and not the label that was
            // set.
            const QString painted = button->paintedLabel();
            if (c.whole)
                EXPECT_EQ(painted, label) << c.name << " " << label.toStdString();
            else
                EXPECT_TRUE(painted.endsWith(u"…"_s) && painted.size() < label.size() + 1) << c.name << " " << painted.toStdString();
        }
    }
}

TEST_F(ControlsTest, GradientButtonWithoutActionDoesNothing)
{
    auto *button = shown(new GradientButton(u"Save"_s));
    click(button);
    // A button without a callback reports that it cannot be used, and the click gives no haptic
    // signal either.
    EXPECT_FALSE(button->isActionable());
    EXPECT_TRUE(feedback.empty());
}

TEST_F(ControlsTest, GradientButtonLooksIdleWhileItHasNoAction)
{
    auto *button = shown(new GradientButton(u"Continue"_s));
    // A point of the fill away from the label, and the corner outside the rounded fill: what
    // lies behind the button.
    const auto fillAt = [&] { return button->grab().toImage().pixelColor(GradientButton::kHeight / 2, 6); };
    // The corner pixel lies outside the rounding and so has the background's colour, the reference
    // for how faded the fill is.
    const QColor behind = button->grab().toImage().pixelColor(0, 0);
    // The sum of the channel differences from the background; a smaller value means a fainter
    // fill.
    const auto distance = [&](const QColor &c) {
        return std::abs(c.red() - behind.red()) + std::abs(c.green() - behind.green()) + std::abs(c.blue() - behind.blue());
    };
    const QColor idle = fillAt();
    button->setOnPressed([] {});
    // Runs the pending repaint and style work before the next grab.
    QApplication::processEvents();
    const QColor ready = fillAt();
    // Faded towards what lies behind it.
    EXPECT_LT(distance(idle), distance(ready));
    button->setOnPressed({});
    QApplication::processEvents();
    // Taking the callback away must bring back the very same colour, so the look follows the
    // action both ways.
    EXPECT_EQ(fillAt(), idle);
}

// Reached with Tab, the button shows a ring where the keyboard is; Space presses it.
TEST_F(ControlsTest, GradientButtonShowsWhereTheKeyboardIs)
{
    int presses = 0;
    auto *button = shown(new GradientButton(u"Continue"_s, [&] { ++presses; }));
    // On the top edge, halfway along: the ring's line, away from the label.
    const auto edgeAt = [&] { return button->grab().toImage().pixelColor(button->width() / 2, 1); };
    // Inside the fill at half height and near the left end, away from both the ring and the label.
    const auto middleAt = [&] { return button->grab().toImage().pixelColor(GradientButton::kHeight / 2, GradientButton::kHeight / 2); };
    auto *focusable = button->findChild<PressableScale *>();
    ASSERT_NE(focusable, nullptr);
    // Tab reaches a widget only if its policy allows it; the checks after this would mean little
    // otherwise.
    ASSERT_TRUE(focusable->focusPolicy() & Qt::TabFocus);
    // The window may have given it the focus when it opened.
    focusable->clearFocus();
    QApplication::processEvents();
    // Both points are read without focus first, as there is no fixed colour to compare with on a
    // gradient.
    const QColor edge = edgeAt();
    const QColor middle = middleAt();
    focusable->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(focusable->hasFocus());
    EXPECT_NE(edgeAt(), edge);
    EXPECT_EQ(middleAt(), middle) << "the fill stays as it was";
    QTest::keyClick(focusable, Qt::Key_Space);
    // Waits, because the press may be carried out only after the key event has been handled.
    EXPECT_TRUE(waitUntil([&] { return presses == 1; }));
    focusable->clearFocus();
    QApplication::processEvents();
    // Exactly the colour from before, so nothing of the ring remains.
    EXPECT_EQ(edgeAt(), edge);
}

// ---- TipBanner ----

TEST_F(ControlsTest, TipBannerRotatesAndPausesWhileHovered)
{
    // Set before the banners are made, so that they start with the short interval.
    TipBanner::rotationIntervalMs = 40;
    // A single tip has nothing to change to, so this one must not rotate.
    auto *single = new TipBanner({u"only"_s});
    auto *banner = new TipBanner({u"one"_s, u"two"_s, u"three"_s});
    // A banner without tips must be accepted, and takes no height in the layout.
    auto *empty = new TipBanner({});
    EXPECT_EQ(banner->currentTip(), u"one"_s);   // the first tip from the start
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(single);
    layout->addWidget(banner);
    layout->addWidget(empty);
    showAndWait(window.get(), QSize(480, 300));
    EXPECT_EQ(empty->height(), 0);
    EXPECT_FALSE(single->isRotating());
    // Waiting for 1, 2 and 0 in turn proves both the order and the step from the last tip back to
    // the first.
    ASSERT_TRUE(waitUntil([&] { return banner->currentIndex() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return banner->currentIndex() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return banner->currentIndex() == 0; }));   // wraps
    hover(banner, true);
    EXPECT_TRUE(banner->isHovered());
    // Read after the hover began, since the index may have moved on just before it.
    const int held = banner->currentIndex();
    // 150 ms at 40 ms a tick is three ticks, any of which would have changed the index.
    pump(150);   // several ticks pass without effect
    EXPECT_EQ(banner->currentIndex(), held);
    hover(banner, false);
    // Leaving the banner resumes the rotation with no other call needed.
    EXPECT_TRUE(waitUntil([&] { return banner->currentIndex() != held; }));
    EXPECT_EQ(single->currentTip(), u"only"_s);
}

} // namespace
