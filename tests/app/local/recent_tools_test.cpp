/*
 * Checks that RecentToolsService keeps distinct tool names, newest first, at most five, and
 * mirrors them in the preferences.
 */
#include "local_fixture.h"
#include "support/task_runner.h"

using namespace Qt::StringLiterals;
using namespace testing_support;

class RecentTools : public LocalFixture {};

TEST_F(RecentTools, MostRecentFirstWithoutDuplicatesAtMostFive)
{
    auto &tools = RecentToolsService::instance();
    // The empty name and "none" are ignored, and the repeated "script" moves back to the front.
    for (const QString &name : {u"script"_s, u"textToImage"_s, u""_s, u"none"_s, u"script"_s})
        runTask(tools.recordTool(name));
    EXPECT_EQ(tools.tools(), (QStringList{u"script"_s, u"textToImage"_s}));

    // Four more names make six, so the oldest, "textToImage", drops out.
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        runTask(tools.recordTool(name));
    const QStringList expected{u"d"_s, u"c"_s, u"b"_s, u"a"_s, u"script"_s};
    EXPECT_EQ(tools.tools(), expected);
    EXPECT_EQ(store().value(RecentToolsService::storageKey).toStringList(), expected);
}
