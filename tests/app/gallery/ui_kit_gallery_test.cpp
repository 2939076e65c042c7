/*
 * Draws the theme, the stock Qt widgets and the app's own controls as labelled gallery pictures.
 * Small helpers build captions, cards and columns, and a test arranges its samples with them
 * inside a builder lambda, so colours and styles are read when the widgets are made. Whatever
 * needs a window, such as keyboard focus, a popup or a snackbar, is put off with a zero timer
 * until the event loop runs again. The fixture moves the preferences to a temporary file and
 * resets the shared services, because their state would otherwise pass from one test to the next.
 */
#include "Authentication/v_dialog.h"
#include "Common/incognito_indicators.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Feedback/global_error_widget.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Feedback/v_toast.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/pressable_scale.h"
#include "UI/Layout/responsive.h"
#include "Utils/app_error.h"
#include "Widgets/platform_style.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using gallery::caption;
using gallery::row;
// This page packs its columns a little tighter.
QWidget *tightColumn(std::initializer_list<QWidget *> widgets)
{
    return gallery::column(widgets, 14);
}

// Wrapping lets long samples fit the narrow picture. The classes string may name several style
// classes separated by spaces.
QLabel *label(const QString &text, const QString &classes)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QFrame *card(QWidget *content)
{
    auto *frame = new QFrame;
    style::addClass(frame, u"card"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->addWidget(content);
    return frame;
}

// Holds no widgets, only the temporary directory. Its work is to bring the process-wide singletons
// to a known state before a test and to undo what the test changed in them.
class UiKitGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store has to be moved to the temporary file before it is cleared. In the other
        // order, clear would wipe whichever preferences were open before.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        // The resets follow the change of store, so anything they save lands in the temporary
        // file.
        ThemeController::instance().resetForTesting();
        StudioPrivacyService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
    }
    void TearDown() override
    {
        // A toast still showing would otherwise stay up into the next test.
        VToast::_dismiss();
        StudioPrivacyService::instance().resetForTesting();
        StudioErgonomicsService::instance().setPlatform(nullptr);
    }
    // Each test gets a directory of its own, and QTemporaryDir deletes it together with the
    // fixture.
    QTemporaryDir dir;
};

TEST_F(UiKitGallery, TypographyAndColours)
{
    gallery::expectWritten(gallery::render(u"theme-typography"_s, [] {
        auto *swatches = new QWidget;
        auto *grid = new QGridLayout(swatches);
        grid->setSpacing(8);
        // Read inside the builder, so the swatches take the colours of the theme in force when the
        // page is made.
        const AppColors c = AppThemeContext::colors();
        const std::pair<const char *, QColor> roles[] = {
            {"background", c.background}, {"surface", c.surface}, {"card", c.card}, {"cardBorder", c.cardBorder},
            {"primary", c.primary}, {"secondary", c.secondary}, {"success", c.success}, {"warning", c.warning},
            {"error", c.error}, {"textPrimary", c.textPrimary}, {"textSecondary", c.textSecondary}, {"textTertiary", c.textTertiary},
        };
        int i = 0;
        // Twelve roles fill three rows of four. The ninth, error, has i = 8 and goes to row 2,
        // column 0.
        for (const auto &[name, color] : roles) {
            auto *swatch = new QLabel(QString::fromLatin1(name));
            swatch->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
            swatch->setMinimumHeight(48);
            // The label turns black on a light swatch and white on a dark one. Lightness runs from
            // 0 to 255 and the limit is 140, so a white surface at 255 gets black text, while a
            // value of exactly 140 still gets white. name() gives the colour without its alpha, so
            // a translucent role is drawn opaque.
            swatch->setStyleSheet(u"background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px; font-size: 11px; color: %3;"_s
                                      .arg(color.name(), c.cardBorder.name(), (color.lightness() > 140 ? QColor(Qt::black) : QColor(Qt::white)).name()));
            grid->addWidget(swatch, i / 4, i % 4);
            ++i;
        }
        return tightColumn({
            caption(u"Type scale"_s),
            label(u"Create content that converts"_s, u"display-lg"_s),
            label(u"Workspace overview"_s, u"heading-lg"_s),
            label(u"Generation settings"_s, u"heading-sm"_s),
            label(u"Recent projects"_s, u"title-md"_s),
            label(u"Generate scripts, captions and hooks in your brand voice. Every result is saved to your history."_s, u"body-md"_s),
            label(u"Last edited 3 minutes ago · 1,204 words"_s, u"caption"_s),
            label(u"veo-3.1 · 1080p · 9:16"_s, u"code"_s),
            label(u"Vantrel"_s, u"wordmark"_s),
            caption(u"Colours"_s),
            swatches,
        });
    }));
}

TEST_F(UiKitGallery, StockWidgetsInTheTheme)
{
    gallery::expectWritten(gallery::render(u"theme-stock-widgets"_s, [] {
        auto *primary = new QPushButton(u"Publish now"_s);
        style::addClass(primary, u"primary"_s);
        // No style class is added here, so this button shows what the theme gives a plain
        // QPushButton.
        auto *outlined = new QPushButton(u"Save draft"_s);
        auto *text = new QPushButton(u"Learn more"_s);
        style::addClass(text, u"text"_s);
        auto *chipOn = new QPushButton(u"LinkedIn"_s);
        style::addClass(chipOn, u"chip"_s);
        // A button has to be checkable before setChecked has any effect. The second chip is
        // checkable too but left off, so both states stand side by side.
        chipOn->setCheckable(true);
        chipOn->setChecked(true);
        auto *chipOff = new QPushButton(u"TikTok"_s);
        style::addClass(chipOff, u"chip"_s);
        chipOff->setCheckable(true);
        auto *line = new QLineEdit;
        line->setPlaceholderText(u"Search projects"_s);
        auto *combo = new QComboBox;
        combo->addItems({u"Last 7 days"_s, u"Last 30 days"_s});
        auto *check = new QCheckBox(u"Add captions"_s);
        check->setChecked(true);
        // The switches are ordinary check boxes. Only the style class makes them look different
        // from the one above.
        auto *switchOn = new QCheckBox(u"Sound effects"_s);
        style::addClass(switchOn, u"switch"_s);
        switchOn->setChecked(true);
        auto *switchOff = new QCheckBox(u"Reduced motion"_s);
        style::addClass(switchOff, u"switch"_s);
        auto *radio = new QRadioButton(u"Vertical 9:16"_s);
        radio->setChecked(true);
        auto *slider = new QSlider(Qt::Horizontal);
        // A QSlider runs from 0 to 99 unless told otherwise, so 60 puts the handle a little past
        // the middle. The progress bar below runs from 0 to 100.
        slider->setValue(60);
        auto *progress = new QProgressBar;
        progress->setValue(42);
        auto *tabs = new QTabBar;
        tabs->addTab(u"Overview"_s);
        tabs->addTab(u"Posts"_s);
        tabs->addTab(u"Analytics"_s);
        auto *divider = new QFrame;
        style::addClass(divider, u"divider"_s);
        return tightColumn({
            tabs, row({primary, outlined}), row({text, chipOn, chipOff}), line, combo,
            card(tightColumn({label(u"Card title"_s, u"title-md"_s), label(u"A card groups related settings."_s, u"body-sm"_s), divider,
                         row({check, radio}), row({switchOn, switchOff})})),
            slider, progress,
        });
    }));
}

TEST_F(UiKitGallery, FieldsAndDropdowns)
{
    // Gives the fields simple icon buttons for their prompt tools. The factory is static and has
    // to be in place before the fields are built. Dictation and history get their own icons, and
    // any other tool gets the wand.
    VField::setPromptToolFactory([](VField *, PromptTool tool, const QString &, int size) -> QWidget * {
        auto *button = new QToolButton;
        const AppIcon icon = tool == PromptTool::dictation ? AppIcon::mic : tool == PromptTool::history ? AppIcon::history : AppIcon::magicWand;
        button->setIcon(icons::icon(icon, AppThemeContext::colors().textTertiary, size));
        button->setIconSize(QSize(size, size));
        return button;
    });
    gallery::expectWritten(gallery::render(u"ui-fields"_s, [] {
        auto *focused = new VField(VFieldOptions{}.withLabel(u"Campaign name"_s).withIcon(AppIcon::edit).withInitialText(u"Spring launch"_s));
        // While the builder runs, the field is not yet part of a shown window, so the focus
        // request waits for the event loop. Passing the field as context drops the timer if the
        // field is destroyed first.
        QTimer::singleShot(0, focused, [focused] { focused->lineEdit()->setFocus(); });
        return tightColumn({
            caption(u"Text fields"_s),
            new VField(VFieldOptions{}.withLabel(u"Topic"_s).withHint(u"e.g. AI tools for creators"_s).withIcon(AppIcon::search)),
            focused,
            new VField(VFieldOptions{}.withLabel(u"Describe your video"_s).withMaxLines(4).withEnableDictation(true).withEnablePromptImprover(true).withEnablePromptHistory(true).withInitialText(u"A 30-second product teaser with upbeat music and bold captions."_s)),
            new VField(VFieldOptions{}.withLabel(u"Password"_s).withIcon(AppIcon::settings).withObscureText(true).withInitialText(u"secret"_s)),
            new VField(VFieldOptions{}.withLabel(u"Publish date"_s).withIcon(AppIcon::calendar).withReadOnly(true).withInitialText(u"Friday, 14 March"_s)),
            caption(u"Dropdowns"_s),
            new VDropdown(VDropdownOptions{}.withLabel(u"Choose a platform"_s).withItems({u"LinkedIn"_s, u"TikTok"_s}).withIcon(AppIcon::globe)),
            new VDropdown(VDropdownOptions{}.withLabel(u"Tone"_s).withValue(u"Authoritative"_s).withItems({u"Friendly"_s, u"Authoritative"_s}).withIcon(AppIcon::sparkles)),
        });
    }));
    // The factory is static, and the fixture does not reset it, so later tests would go on getting
    // these buttons.
    VField::setPromptToolFactory({});
}

// Fields that sit on cards: the card draws the ring of the one that has the keyboard.
TEST_F(UiKitGallery, CardFields)
{
    gallery::expectWritten(gallery::render(u"ui-card-fields"_s, [] {
        // The card has no inner margins, so the field fills it and a ring drawn by the card runs
        // right around the field.
        const auto onCard = [](QWidget *field) {
            auto *card = new QFrame;
            style::addClass(card, u"card radius-sm"_s);
            auto *layout = new QVBoxLayout(card);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(field);
            return card;
        };
        auto *title = new QLineEdit(u"Maya Lee | AI Creator"_s);
        v_field::cardTextFieldDecoration(title, u"Bio Title"_s);
        auto *bio = new QPlainTextEdit(u"Short bio description."_s);
        v_field::cardTextFieldDecoration(bio, u"Short bio description..."_s);
        // Leaves room for two lines of text plus 34 pixels: with a line spacing of 18 that is 2 *
        // 18 + 34 = 70. It is worked out after the decoration, so that it uses the font the field
        // has by then.
        bio->setFixedHeight(2 * bio->fontMetrics().lineSpacing() + 34);
        // Only the title asks for the keyboard, which leaves the bio as the sample at rest. The
        // request is delayed because the field has no window yet.
        QTimer::singleShot(0, title, [title] { title->setFocus(); });
        return tightColumn({caption(u"Focused"_s), onCard(title), caption(u"At rest"_s), onCard(bio)});
    }));
}

TEST_F(UiKitGallery, DropdownMenuOpen)
{
    // An open menu is taken as a picture of its own, so this test works through the two themes
    // itself and does not use gallery::render. The theme is applied before the window is built,
    // and each pass has a new window.
    for (const bool dark : {true, false}) {
        AppTheme::instance().apply(dark ? AppTheme::dark() : AppTheme::light());
        QWidget window;
        style::addClass(&window, u"page"_s);
        // Has Qt paint the style sheet's background on this plain widget, so the page class shows
        // behind the fields.
        window.setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QVBoxLayout(&window);
        auto *dropdown = new VDropdown(VDropdownOptions{}.withLabel(u"Tone"_s).withValue(u"Authoritative"_s).withItems({u"Friendly"_s, u"Authoritative"_s, u"Playful"_s, u"Bold"_s}).withIcon(AppIcon::sparkles));
        // A field narrower than its items: the menu is as wide as the longest one.
        auto *narrow = new VDropdown(VDropdownOptions{}.withLabel(u"Effort"_s).withValue(u"High (Optimal Creative Quality)"_s).withItems({u"High (Optimal Creative Quality)"_s, u"Medium (Balanced Speed & Precision)"_s, u"Low (Rapid First Pass)"_s}));
        narrow->setFixedWidth(200);
        // Adding the fields to the layout makes them children of the window. The window is on the
        // stack and deletes them at the end of the pass.
        layout->addWidget(dropdown);
        layout->addWidget(narrow);
        layout->addStretch();
        showAndWait(&window, QSize(420, 360));
        pump(500);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        // The prefix and the theme together name the file, for example ui-dropdown-menu-wide-dark,
        // so the two fields give four pictures over both passes.
        for (const auto &[field, name] : {std::pair{dropdown, u"ui-dropdown-menu-"_s}, std::pair{narrow, u"ui-dropdown-menu-wide-"_s}}) {
            field->openMenu();
            // The lines below use the menu directly, so a menu that did not open has to end the
            // test here.
            ASSERT_NE(field->menu(), nullptr);
            pump();
            // A file that was not written has size 0 and fails the check. A failure here does not
            // end the test, so the menu is still closed before the next one opens.
            EXPECT_TRUE(QFileInfo(gallery::snapshot(name + theme, field->menu())).size() > 500);
            field->menu()->close();
            pump();
        }
    }
    // This test applied the themes itself and the fixture's TearDown does not clear them, so it is
    // done here.
    AppTheme::instance().clearForTesting();
}

// A calendar of the birth-date range, showing the day, with the keys already typed.
VCalendar *birthCalendar(const QDate &day, const QString &keys = {})
{
    auto *calendar = new VCalendar;
    // The range runs from the first day of 1940 to 15 December 2013 and is set before the day, so
    // the selection and the typed keys meet a calendar that already has its limits. A null day
    // leaves nothing chosen.
    calendar->setDateRange(QDate(1940, 1, 1), QDate(2013, 12, 15));
    calendar->setSelectedDate(day);
    for (const QChar c : keys) {
        // The keys go in one by one as a user would type them. The key code is left unknown, so
        // the calendar has only the event's text to go by. sendEvent delivers at once, which is
        // why an event on the stack will do and why all keys are in before the calendar is
        // returned.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(calendar, &press);
    }
    return calendar;
}

TEST_F(UiKitGallery, Calendar)
{
    gallery::expectWritten(gallery::render(u"ui-calendar"_s, [] {
        auto *years = birthCalendar(QDate(1992, 3, 14));
        years->setShowsYears(true);
        auto *edge = birthCalendar({});
        // Shows December 2013 without choosing a day. The range ends on the 15th, so the same
        // month holds days inside and outside it.
        edge->showDate(QDate(2013, 12, 10));
        // Keys are typed day first. "140319" is 14 March with only two digits of the year, so the
        // entry is caught half finished. "01012020" is a complete date, 1 January 2020, but lies
        // more than six years past the end of the range.
        const std::pair<QString, VCalendar *> samples[] = {
            {u"Chosen day"_s, birthCalendar(QDate(1992, 3, 14))},
            {u"Year grid"_s, years},
            {u"Typing"_s, birthCalendar({}, u"140319"_s)},
            {u"Typed past the range"_s, birthCalendar(QDate(1992, 3, 14), u"01012020"_s)},
            {u"Last month of the range"_s, edge},
        };
        auto *grid = new QWidget;
        auto *flow = new FlowLayout(grid, 16, 16);
        for (const auto &[title, calendar] : samples) {
            auto *frame = new QFrame;
            style::addClass(frame, u"card"_s);
            auto *inner = new QVBoxLayout(frame);
            inner->setContentsMargins(4, 10, 4, 4);
            inner->addWidget(label(title, u"caption"_s));
            inner->addWidget(calendar);
            flow->addWidget(frame);
        }
        // The popup as it floats over its window, below the field that opened it.
        auto *field = new QLineEdit(u"14/03/1992"_s);
        field->setMaximumWidth(320);
        auto *popupArea = new QWidget;
        // The popup floats and takes no space in the layout, so this height keeps room free for it
        // below the field.
        popupArea->setMinimumHeight(430);
        auto *popupColumn = new QVBoxLayout(popupArea);
        popupColumn->setContentsMargins(0, 0, 0, 0);
        popupColumn->addWidget(field);
        popupColumn->addStretch();
        // The popup has to find the window of its field, and there is none until the page is
        // shown, so it is made once the event loop runs. It gets its range and day before it
        // opens, and the day matches the text in the field.
        QTimer::singleShot(0, field, [field] {
            auto *popup = new VCalendarPopup(field);
            popup->calendar()->setDateRange(QDate(1940, 1, 1), QDate(2013, 12, 15));
            popup->calendar()->setSelectedDate(QDate(1992, 3, 14));
            popup->open();
        });
        return tightColumn({caption(u"Calendar"_s), grid, caption(u"Calendar popup"_s), popupArea});
    }));
}

TEST_F(UiKitGallery, ButtonsAndPlaceholders)
{
    gallery::expectWritten(gallery::render(u"ui-buttons-placeholders"_s, [] {
        auto *loading = new GradientButton(u"Generate"_s, [] {});
        // This button has a text of its own for the loading state. The one below is set to loading
        // without any, so both forms appear.
        loading->setLoading(true, u"Generating…"_s);
        auto *checking = new GradientButton(u"I Have Verified"_s, [] {});
        checking->setLoading(true);
        auto *pressable = new PressableScale(card(tightColumn({label(u"Tappable card"_s, u"title-md"_s),
                                                          label(u"Shrinks slightly while pressed."_s, u"body-sm"_s)})),
                                             [] {});
        return tightColumn({
            caption(u"Action button"_s),
            new GradientButton(u"Generate script"_s, [] {}),
            loading,
            checking,
            caption(u"Pressable"_s),
            pressable,
            caption(u"Loading placeholders"_s),
            ShimmerLoader::card(),
            ShimmerLoader::listTile(),
            row({new AppSkeleton(96, 14, 7), new AppSkeleton(48, 48, 14), new AppSkeleton(140, 40, 12)}),
        });
    }));
}

TEST_F(UiKitGallery, NoticesAndBanners)
{
    // The fake identity is local and lasts to the end of the test body, so it covers both
    // incognito changes below.
    ScopedFakeIdentity identity;
    Q_UNUSED(identity);
    // SetUp has already reset the service, but before the fake identity existed. This second reset
    // lets it start afresh with the identity in place.
    StudioPrivacyService::instance().resetForTesting();
    // runTask returns when the change is complete, so the banner and the chip are built with
    // incognito already on.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    gallery::expectWritten(gallery::render(u"ui-notices"_s, [] {
        // Each snackbar belongs to a page of a navigator.
        const auto pageHost = [] {
            // Returns the navigator and its root page together, because the navigator goes into
            // the column while the snackbar needs the page as its host. The minimum height leaves
            // room for the bar to show.
            auto *navigator = new PageNavigator;
            navigator->setMinimumHeight(96);
            auto *page = new QWidget;
            navigator->setRootPage(page);
            return std::pair{navigator, page};
        };
        auto [snackNavigator, snackHost] = pageHost();
        auto [errorNavigator, errorSnackHost] = pageHost();
        // Held back until the event loop runs, when the host page has been placed in the picture's
        // window. The host as context cancels the call if the page is gone by then.
        QTimer::singleShot(0, snackHost, [snackHost] {
            showVSnackBar(snackHost, u"Post scheduled for Friday 9:00"_s, SnackBarOptions{}.withAction(SnackBarAction{u"Undo"_s, {}, {}}).withIsSuccess(true));
        });
        QTimer::singleShot(0, errorSnackHost, [errorSnackHost] {
            // Sixty seconds keeps this bar up well past the moment the picture is taken.
            showVSnackBar(errorSnackHost, u"Could not reach the server."_s, SnackBarOptions{}.withDurationMs(60000).withIsError(true));
        });
        return tightColumn({
            caption(u"Toasts"_s),
            new VToastView(u"Workspace saved"_s, VToastSeverity::success, {}),
            new VToastView(u"The render failed. Try a shorter clip or another engine."_s, VToastSeverity::error, {}),
            new VToastView(u"Your trial ends in 3 days"_s, VToastSeverity::warning, {}),
            new VToastView(u"Tip: press Ctrl+K to jump anywhere"_s, VToastSeverity::info, {}),
            caption(u"Snackbars"_s),
            snackNavigator,
            errorNavigator,
            caption(u"Tip banner"_s),
            new TipBanner({u"Hooks under 8 words get 2× more retention on short-form platforms."_s, u"second"_s}),
            caption(u"Incognito"_s),
            new IncognitoActiveBanner,
            row({new IncognitoToggleChip}),
        });
    }));
    // The same two widgets are drawn again with incognito off, so the change has to finish before
    // the second picture is built.
    runTask(StudioPrivacyService::instance().setIncognitoMode(false));
    gallery::expectWritten(gallery::render(u"ui-incognito-off"_s, [] { return row({new IncognitoToggleChip, new IncognitoActiveBanner}); }));
}

TEST_F(UiKitGallery, StateAndErrorViews)
{
    gallery::expectWritten(gallery::render(u"ui-state-views"_s, [] {
        return tightColumn({
            card(new AppLoadingView(u"Signing you in…"_s)),
            card(new AppErrorView(u"This part of the page couldn't be shown"_s)),
        });
    }, gallery::Options{}.withHeight(560)));
    gallery::expectWritten(gallery::render(u"ui-global-error"_s, [] {
        // The error view takes its details from an exception pointer, and make_exception_ptr
        // supplies one without a throw. The click then opens the diagnostics, so the picture
        // includes the expanded part.
        auto *view = new GlobalErrorWidget(ErrorDetails::from(std::make_exception_ptr(AppError(u"Null check operator used on a null value"_s))));
        click(findButton(view, u"View Diagnostics"_s));
        return view;
    }, gallery::Options{}.withHeight(720).withFullPage(true)));
}

TEST_F(UiKitGallery, VerificationDialog)
{
    gallery::expectWritten(gallery::render(u"ui-verification-dialog"_s, [] {
        auto *dialog = new VerificationDialog;
        dialog->setWindowFlags(Qt::Widget);   // drawn inside the page for the picture
        auto *holder = new QWidget;
        auto *layout = new QHBoxLayout(holder);
        // The equal stretches on both sides keep the dialog at its own width in the middle of the
        // page.
        layout->addStretch();
        layout->addWidget(dialog);
        layout->addStretch();
        return holder;
    }));
}

TEST_F(UiKitGallery, PlatformsAndPresets)
{
    gallery::expectWritten(gallery::render(u"ui-platforms-presets"_s, [] {
        auto *platforms = new QWidget;
        auto *platformRow = new QHBoxLayout(platforms);
        platformRow->setSpacing(10);
        // The icons are all drawn in white, so the platform colour behind them is what gives the
        // contrast. The id is set as a tooltip, and the badge itself carries no text.
        for (const QString &id : {u"linkedin"_s, u"instagram"_s, u"youtube"_s, u"twitter"_s, u"reddit"_s, u"tiktok"_s, u"facebook"_s, u"other"_s}) {
            auto *badge = new QLabel;
            const QColor color = Widgets::platformColor(id);
            badge->setFixedSize(44, 44);
            badge->setAlignment(Qt::AlignCenter);
            badge->setPixmap(icons::pixmap(Widgets::platformIcon(id), Qt::white, 22));
            badge->setStyleSheet(u"background: %1; border-radius: 12px;"_s.arg(color.name()));
            badge->setToolTip(id);
            platformRow->addWidget(badge);
        }
        platformRow->addStretch();
        auto *presets = new QWidget;
        auto *grid = new QGridLayout(presets);
        grid->setSpacing(10);
        int i = 0;
        // The tiles come from the controller's own list, so a new preset shows up here without a
        // change. They fill rows of four: the sixth has i = 5 and goes to row 1, column 1.
        for (const auto &preset : ThemeController::presets()) {
            auto *tile = new QLabel(preset.name);
            tile->setMinimumHeight(64);
            tile->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            // Each tile is painted in its preset's own colours and not in those of the current
            // theme: surface fades into background from corner to corner, and primary serves for
            // both the border and the name.
            tile->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); border: 2px solid %3;"
                                " border-radius: 14px; padding: 8px; color: %4; font-weight: 600;"_s
                                    .arg(preset.surface.name(), preset.background.name(), preset.primary.name(), preset.primary.name()));
            grid->addWidget(tile, i / 4, i % 4);
            ++i;
        }
        return tightColumn({caption(u"Platforms"_s), platforms, caption(u"Presets"_s), presets});
    }));
}

} // namespace
