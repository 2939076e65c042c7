/*
 * Exercises two widgets: a picker that shows one of several text variants at a time, and a banner
 * that rotates its tips on a timer. Variants are built as JSON objects whose keys may be absent,
 * so missing and non-string values are tried beside ordinary text. Clicks go to the real child
 * buttons, found by object name, while the banner runs on a shortened interval under a live event
 * loop.
 */
#include "Components/variant_picker.h"
#include "UI/Feedback/tip_banner.h"
#include "Widgets/copy_as_button.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// An undefined argument leaves its key out altogether, which is not the same as a key holding null
// or an empty string.
QJsonObject variant(const QJsonValue &text, const QJsonValue &style = QJsonValue::Undefined)
{
    QJsonObject v;
    if (!text.isUndefined())
        v[u"text"_s] = text;
    if (!style.isUndefined())
        v[u"style"_s] = style;
    return v;
}

// The copy control inside the picker brings buttons of its own, so the object name is what tells a
// pill from them.
QList<QAbstractButton *> pills(QWidget *picker)
{
    QList<QAbstractButton *> out;
    for (auto *b : findAll<QAbstractButton>(picker))
        if (b->objectName() == u"variantPill"_s)
            out << b;
    return out;
}

TEST(VariantPicker, PillsOnlyForSeveralVariantsLabelledByStyleOrPosition)
{
    VariantPicker one({variant(u"only"_s, u"Bold"_s)}, u"Hooks"_s);
    EXPECT_TRUE(pills(&one).isEmpty());
    EXPECT_EQ(one.chosenText(), u"only"_s);

    VariantPicker three({variant(u"a"_s), variant(u"b"_s), variant(u"c"_s)}, u"Hooks"_s);
    EXPECT_EQ(three.pillLabels(), (QStringList{u"Option 1"_s, u"Option 2"_s, u"Option 3"_s}));
    EXPECT_EQ(pills(&three).size(), 3);

    // Labels fall back one variant at a time: Witty is used as given, the second has no style and
    // takes its position as Option 2, and the numeric style 7 becomes text.
    VariantPicker mixed({variant(u"a"_s, u"Witty"_s), variant(QJsonValue::Undefined), variant(42, 7)}, u"T"_s);
    EXPECT_EQ(mixed.pillLabels(), (QStringList{u"Witty"_s, u"Option 2"_s, u"7"_s}));
    mixed.choose(1);
    EXPECT_EQ(mixed.chosenText(), QString());   // a missing text shows empty
    mixed.choose(2);
    EXPECT_EQ(mixed.chosenText(), u"42"_s);

    VariantPicker none({}, u"T"_s);
    EXPECT_EQ(none.sizeHint().height() <= 0 || none.maximumHeight() == 0, true);
}

TEST(VariantPicker, TappingAPillShowsCopiesAndLabelsThatVariant)
{
    VariantPicker picker({variant(u"first text"_s, u"Punchy"_s), variant(u"second text"_s)}, u"Titles"_s);
    picker.resize(500, 400);
    picker.show();
    pills(&picker)[1]->click();
    EXPECT_EQ(picker.chosenIndex(), 1);
    EXPECT_EQ(findByObjectName<QLabel>(&picker, u"variantText"_s)->text(), u"second text"_s);
    // The style label has its own fallback: without a style it reads Standard, while the pill of
    // the same variant reads by position.
    EXPECT_EQ(picker.chosenStyleLabel(), u"Standard"_s);
    auto *copy = findByObjectName<CopyAsButton>(&picker, u"variantCopy"_s);
    copy->setCopiedDurationMs(10);
    findByObjectName<QToolButton>(copy, u"copyMain"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"second text"_s);
    picker.choose(0);
    EXPECT_EQ(picker.chosenStyleLabel(), u"Punchy"_s);

    // A shorter list keeps a valid choice.
    picker.choose(1);
    // Index 1 does not exist in a list of one, so the choice has to drop to 0 and the text with
    // it.
    picker.setVariants({variant(u"lone"_s)});
    EXPECT_EQ(picker.chosenIndex(), 0);
    EXPECT_EQ(picker.chosenText(), u"lone"_s);
}

TEST(TipBanner, StopsChangingOnceOffScreen)
{
    // The interval is static and the banner has to pick it up while being constructed, because it
    // is set back to the long value before the window is even shown.
    TipBanner::rotationIntervalMs = 20;
    auto window = std::make_unique<QWidget>();
    auto *banner = new TipBanner({u"one"_s, u"two"_s}, window.get());
    TipBanner::rotationIntervalMs = 10000;
    window->resize(400, 80);
    // The pointer of an earlier test may rest where the window opens; hovering holds the tip.
    QCursor::setPos(-10000, -10000);
    window->show();
    // Moving the pointer away need not deliver a leave event to the banner, so one is sent
    // directly to end any hover.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(banner, &leave);
    ASSERT_TRUE(waitUntil([&] { return banner->currentIndex() == 1; }));
    window->hide();
    // Read after hiding, so a change just before it does not count. The wait then leaves room for
    // about five intervals of 20 ms.
    const int held = banner->currentIndex();
    QTest::qWait(100);
    EXPECT_EQ(banner->currentIndex(), held);
}

} // namespace
