/*
 * Checks that wheel, mouse and label text behave as users expect: the wheel scrolls a page instead
 * of changing a control it merely passes over, a click on a slider's groove sets the value there,
 * and an ampersand in a text stays visible. The wheel tests share a fixture that builds a
 * scrolling page anew for each test, send it made-up wheel events and compare control values and
 * scroll position before and after. The style tests create their own LiteralTextStyle and judge it
 * by pixels and widths, with plain Qt drawing or a wider button as the yardstick.
 */
#include "ui_test_fixture.h"

#include "Theme/literal_text_style.h"
#include "UI/icons.h"
#include "UI/Layout/wheel_policy.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A tall page in a scroll area with a combo box, a spin box and a slider in the middle.
class WheelPolicyTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        ActiveWindowTest::SetUp();
        wheel_policy::install();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        area = new QScrollArea;
        area->setWidgetResizable(true);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The space above and below the controls makes the page far taller than the 500 px window,
        // so the scroll bar has a range to move in.
        column->addSpacing(400);
        combo = new QComboBox;
        combo->addItems({u"One"_s, u"Two"_s, u"Three"_s});
        spin = new QSpinBox;
        spin->setRange(0, 10);
        spin->setValue(5);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        column->addWidget(combo);
        column->addWidget(spin);
        column->addWidget(slider);
        column->addSpacing(1600);
        area->setWidget(page);
        layout->addWidget(area);
        showActive(QSize(400, 500));
        // Set last, because the bar gets its range only when the shown window is laid out, and an
        // earlier value would be clamped. The controls begin 400 px down the page, so 300 brings
        // them into view and leaves room to scroll further down.
        area->verticalScrollBar()->setValue(300);
    }

    // A wheel turn down over the widget, as a mouse sends it.
    static void wheelDown(QWidget *widget)
    {
        const QPointF at = QPointF(widget->rect().center());
        // An angle delta of -120 is one notch of an ordinary wheel turned towards the user; the
        // pixel delta stays empty.
        QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Sent rather than posted, so the event is dealt with when this returns and a test can
        // check the outcome at once. QApplication offers a wheel event that a widget ignores to
        // its parent, which lets it reach the scroll area.
        QApplication::sendEvent(widget, &event);
    }

    // The window owns these through Qt's parent chain, so they die with it and must not be deleted
    // here.
    QScrollArea *area = nullptr;
    QComboBox *combo = nullptr;
    QSpinBox *spin = nullptr;
    QSlider *slider = nullptr;
};

TEST_F(WheelPolicyTest, TheWheelOverAnUnfocusedControlScrollsThePage)
{
    // Each control tells its value through a different getter, so a case carries a closure that
    // reads it and the loop can treat the three alike.
    struct Case {
        const char *name;
        QWidget *widget;
        std::function<int()> value;
    };
    const Case cases[] = {
        {"combo", combo, [this] { return combo->currentIndex(); }},
        {"spin box", spin, [this] { return spin->value(); }},
        {"slider", slider, [this] { return slider->value(); }},
    };
    for (const Case &c : cases) {
        // Takes the focus away from the controls, since a focused one is meant to keep the wheel.
        window->setFocus();
        const int before = c.value();
        const int scrolled = area->verticalScrollBar()->value();
        wheelDown(c.widget);
        EXPECT_EQ(c.value(), before) << c.name;
        EXPECT_GT(area->verticalScrollBar()->value(), scrolled) << c.name;
        EXPECT_FALSE(c.widget->hasFocus()) << c.name << ": the wheel gives no focus either";
        // Back to the start, so that the next control is tried from the same position with the
        // same room below.
        area->verticalScrollBar()->setValue(300);
    }
}

TEST_F(WheelPolicyTest, AFocusedControlTakesTheWheel)
{
    combo->setFocus();
    // Stops here if the focus did not arrive, as the checks below would then test the unfocused
    // case.
    ASSERT_TRUE(combo->hasFocus());
    const int scrolled = area->verticalScrollBar()->value();
    // One notch down takes the combo box from index 0, its first item, to index 1; the spin box
    // below goes from 5 to 4.
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);

    spin->setFocus();
    wheelDown(spin);
    EXPECT_EQ(spin->value(), 4);
}

TEST(WheelPolicy, OnlyControlsWhoseValueTheWheelChanges)
{
    QComboBox combo;
    QSpinBox spin;
    QSlider slider;
    // A scroll bar shares its base class QAbstractSlider with QSlider but must be told apart from
    // it: turning the wheel over a bar is scrolling.
    QScrollBar bar;
    QPushButton button;
    EXPECT_TRUE(wheel_policy::changesValueOnWheel(&combo));
    EXPECT_TRUE(wheel_policy::changesValueOnWheel(&spin));
    EXPECT_TRUE(wheel_policy::changesValueOnWheel(&slider));
    EXPECT_FALSE(wheel_policy::changesValueOnWheel(&bar));
    EXPECT_FALSE(wheel_policy::changesValueOnWheel(&button));
    EXPECT_FALSE(wheel_policy::changesValueOnWheel(nullptr));
}

// A click on a slider's groove takes the value under the pointer, not one page step towards it.
TEST(LiteralTextStyle, ASliderTakesTheValueWhereItsGrooveIsClicked)
{
    // Declared before the slider so that it outlives it: setStyle does not take ownership.
    LiteralTextStyle style;
    QSlider slider(Qt::Horizontal);
    slider.setStyle(&style);
    slider.setRange(3, 12);
    // A page step of 10 is wider than the range of 9, so a groove click that moved by page steps
    // would stop at 3 or 12 and could not give the 4 and 11 expected below.
    slider.setPageStep(10);
    slider.setValue(6);
    slider.resize(910, 24);
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.value();
    option.orientation = Qt::Horizontal;
    const int handle = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).width();
    // The handle's left edge travels the width less the handle, and half a handle more gives its
    // centre. With a handle 10 px wide, say, the span is 900: value 4 lies at 100 + 5 = 105 and
    // value 11 at 800 + 5 = 805.
    const int span = slider.width() - handle;
    const int four = QStyle::sliderPositionFromValue(3, 12, 4, span) + handle / 2;
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(four, 12));
    EXPECT_EQ(slider.value(), 4);
    const int eleven = QStyle::sliderPositionFromValue(3, 12, 11, span) + handle / 2;
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(eleven, 12));
    EXPECT_EQ(slider.value(), 11);
}

// Text drawn by the style is the text as typed: "&" is a character, not a mnemonic.
TEST(LiteralTextStyle, DrawsAmpersandsAsTypedAndMeasuresThem)
{
    LiteralTextStyle style;
    const QString text = u"R & D"_s;
    const QRect box(0, 0, 160, 30);
    // Every picture starts from the same white image and black pen, so two of them differ only by
    // how the text was drawn.
    auto draw = [&](const std::function<void(QPainter &)> &paint) {
        QImage image(box.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        paint(painter);
        return image;
    };
    const QImage byStyle = draw([&](QPainter &p) {
        // The mnemonic flag is passed on purpose: the style has to draw the text literally in
        // spite of it. The plain drawing with the same flag, further down, shows that the flag
        // does change the picture otherwise.
        style.drawItemText(&p, box, Qt::AlignLeft | Qt::TextShowMnemonic, QPalette(Qt::black, Qt::white), true,
                           text, QPalette::NoRole);
    });
    const QImage literal = draw([&](QPainter &p) { p.drawText(box, Qt::AlignLeft, text); });
    const QImage mnemonic = draw([&](QPainter &p) { p.drawText(box, Qt::AlignLeft | Qt::TextShowMnemonic, text); });
    EXPECT_EQ(byStyle, literal);
    EXPECT_NE(byStyle, mnemonic);

    // Measured whole: as wide as the same text escaped for the plain style, which draws it whole.
    std::unique_ptr<QStyle> plainStyle(QStyleFactory::create(u"Fusion"_s));
    QPushButton literalButton(u"Research & Development"_s);
    QPushButton escapedButton(u"Research && Development"_s);
    literalButton.setStyle(&style);
    escapedButton.setStyle(plainStyle.get());
    EXPECT_NEAR(literalButton.sizeHint().width(), escapedButton.sizeHint().width(), 1) << "room for the whole text";
    EXPECT_EQ(style.styleHint(QStyle::SH_UnderlineShortcut), 0);

    // A button with a box of its own in a style sheet is sized by the sheet, which leaves the
    // "&" out; keepWhole gives it back.
    const QString confirm = u"Confirm & Execute"_s;
    const QString sheet = u"QPushButton { padding: 8px 14px; font-weight: 600; border: none; }"_s;
    QPushButton sheeted(confirm);
    sheeted.setStyle(&style);
    sheeted.setStyleSheet(sheet);
    // Applies the sheet's font now; without it the metrics on the next line could be those of the
    // default font, not the 600 weight.
    sheeted.ensurePolished();
    // The text's full advance plus the sheet's 14 px of padding on the left and on the right;
    // there is no border to add.
    const int whole = sheeted.fontMetrics().horizontalAdvance(confirm) + 2 * 14;
    EXPECT_LT(sheeted.sizeHint().width(), whole) << "the sheet measures the text without its \"&\"";
    literal_text::keepWhole(&sheeted);
    EXPECT_GE(sheeted.minimumWidth(), whole);

    // Beside an icon the sheet centres icon and text as it measured them, and the text is cut
    // where its box ends: kept whole, the button shows as much of icon and text as a wide one.
    const auto inkWidth = [](QPushButton &button) {
        // Measures from the leftmost to the rightmost dark column, so where the content sits in
        // the button does not matter. A button without dark pixels gives a negative width.
        const QImage shot = button.grab().toImage();
        int left = shot.width();
        int right = -1;
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y) {
                if (qGray(shot.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
            }
        }
        return right - left;
    };
    for (const QString &label : {u"Save & Re-index"_s, u"Save & re-score"_s}) {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *kept = new QPushButton(label);
        auto *wide = new QPushButton(label);
        for (QPushButton *button : {kept, wide}) {
            button->setStyle(&style);
            button->setStyleSheet(u"QPushButton { padding: 8px 24px; font-size: 15px; font-weight: 600; color: black; "
                                  "background: white; border: none; }"_s);
            button->setIcon(icons::icon(AppIcon::check, Qt::black, 16));
            layout->addWidget(button);
        }
        literal_text::keepWholeAsPolished(kept);
        // Takes up the spare width of the 700 px window, which would otherwise widen the buttons
        // and hide a cut text.
        layout->addStretch(1);
        showAndWait(&window, QSize(700, 80));
        // Done after showing, when the kept button has its final width. The extra 80 px give the
        // other button room for its whole content, and the pending events let the layout settle
        // before both are grabbed.
        wide->setFixedWidth(kept->width() + 80);
        QCoreApplication::processEvents();
        EXPECT_GE(inkWidth(*kept), inkWidth(*wide) - 1) << label.toStdString() << ": its last letters are cut";
    }
}

} // namespace
