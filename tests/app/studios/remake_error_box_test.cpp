/*
 * Shows an error box at a fixed width and checks how its icon and text label share the space. One
 * test uses a message too long for a line, the other starts with no message and sets one later.
 */
#include "../ui/ui_test_fixture.h"
#include "Studios/remake_error_box.h"
#include "UI/icon_view.h"

#include <QLabel>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class RemakeErrorBoxTest : public ui_testing::UiTest {};

TEST_F(RemakeErrorBoxTest, ALongMessageWrapsBesideTheIcon)
{
    const QString message = u"Network error: "_s + QStringList(30, u"connection reset by peer"_s).join(u' ');
    RemakeErrorBox box(message);
    showAndWait(&box, QSize(360, 80));
    // heightForWidth gives -1 for a widget whose height does not depend on its width, so the size
    // hint stands in then. Without this step the box would keep the 80 px it was shown with, and
    // the checks on the label's height would measure a squeezed layout.
    box.resize(360, box.heightForWidth(360) > 0 ? box.heightForWidth(360) : box.sizeHint().height());
    pump();
    auto *text = findByObjectName<QLabel>(&box, u"remakeErrorText"_s);
    auto *icon = findWidget<IconView>(&box);
    EXPECT_EQ(text->text(), message);
    EXPECT_TRUE(text->wordWrap());
    // Beside the icon, inside the box, and tall enough for every line.
    EXPECT_GE(text->x(), icon->geometry().right());
    EXPECT_LE(text->geometry().right(), box.width());
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(text->height(), 3 * text->fontMetrics().height());
    EXPECT_EQ(icon->y(), text->y());   // both at the top
}

TEST_F(RemakeErrorBoxTest, AnEmptyMessageLeavesOnlyTheIcon)
{
    RemakeErrorBox box;
    showAndWait(&box, QSize(360, 60));
    EXPECT_TRUE(isShown(findWidget<IconView>(&box)));
    EXPECT_EQ(findByObjectName<QLabel>(&box, u"remakeErrorText"_s)->text(), u""_s);
    box.setErrorText(u"Please specify your target niche (e.g. Fitness, AI, Real Estate)."_s);
    EXPECT_EQ(box.errorText(), u"Please specify your target niche (e.g. Fitness, AI, Real Estate)."_s);
}

} // namespace
