/*
 * These tests pin down the built-in workspace presets and the weekly cadences made from them. They
 * check the preset table itself, the platforms each preset switches on, the slug used in cadence
 * ids, and the step from a blueprint to a full cadence record. One test also sends every blueprint
 * through JSON and back, so a field lost in either direction shows up. Lookups by id return a
 * pointer into the shared table, or null for an unknown id.
 */
#include "Models/recurring_template.h"
#include "Models/workspace_template_preset.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace presets = workspace_template_presets;

TEST(WorkspaceTemplatePresets, FiveProfilesInCardOrderEachWithTwoWeeklyCadences)
{
    const QStringList ids{u"personal_brand"_s, u"saas_founder"_s, u"ecommerce"_s, u"consultant"_s,
                          u"creator_newsletter"_s};
    // Stops the test on a different count, because the loop indexes both lists by the same
    // position. The order of the ids is part of what is checked.
    ASSERT_EQ(presets::all().size(), ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        const WorkspaceTemplatePreset &preset = presets::all().at(i);
        EXPECT_EQ(preset.id, ids.at(i));
        // Compares addresses, not contents: the lookup must hand out the entry of the table itself
        // and no copy.
        EXPECT_EQ(presets::byId(preset.id), &preset);
        const QStringList lines = preset.brandDescription.split(u'\n');
        // The heading and three numbered pillars make four lines; a trailing newline would make a
        // fifth and fail here.
        ASSERT_EQ(lines.size(), 4) << qPrintable(preset.id);
        EXPECT_EQ(lines.at(0), u"Content Pillars:"_s);
        for (int n = 1; n <= 3; ++n)
            EXPECT_TRUE(lines.at(n).startsWith(QString::number(n) + u". "_s)) << qPrintable(lines.at(n));
        ASSERT_EQ(preset.cadences.size(), 2) << qPrintable(preset.id);
        for (const RecurringTemplateBlueprint &blueprint : preset.cadences) {
            EXPECT_EQ(blueprint.cadenceType, CadenceType::weekly);
            EXPECT_EQ(blueprint.targetMode, u"auto_draft"_s);
            ASSERT_EQ(blueprint.daysOfWeek.size(), 1);
            // Each cadence has one day, from 1 to 5. Reading the front is fine only because the
            // size was asserted just above.
            EXPECT_GE(blueprint.daysOfWeek.front(), 1);
            EXPECT_LE(blueprint.daysOfWeek.front(), 5);
            EXPECT_FALSE(blueprint.topicPrompt.isEmpty());
        }
        // Each of these seven must be present as a key, whether switched on or off. The value is
        // looked at in the next test.
        for (const QString &platform : {u"linkedin"_s, u"twitter"_s, u"youtube"_s, u"instagram"_s, u"tiktok"_s,
                                        u"reddit"_s, u"facebook"_s})
            EXPECT_TRUE(preset.connectedAccounts.contains(platform)) << qPrintable(preset.id + u' ' + platform);
    }
    EXPECT_EQ(presets::byId(u"blank"_s), nullptr);
}

TEST(WorkspaceTemplatePresets, ConnectedAccountChoices)
{
    // Collects the platforms whose value is true and sorts them, so the expected lists are written
    // in alphabetical order. The id must be a known one, since the looked-up pointer is used
    // without a null check.
    auto on = [](const QString &id) {
        QStringList names;
        const auto &accounts = presets::byId(id)->connectedAccounts;
        for (auto it = accounts.cbegin(); it != accounts.cend(); ++it)
            if (it.value())
                names << it.key();
        names.sort();
        return names;
    };
    EXPECT_EQ(on(u"personal_brand"_s), (QStringList{u"linkedin"_s, u"twitter"_s}));
    EXPECT_EQ(on(u"saas_founder"_s), (QStringList{u"linkedin"_s, u"reddit"_s, u"twitter"_s}));
    EXPECT_EQ(on(u"ecommerce"_s), (QStringList{u"facebook"_s, u"instagram"_s, u"pinterest"_s, u"tiktok"_s}));
    EXPECT_EQ(on(u"creator_newsletter"_s), (QStringList{u"linkedin"_s, u"twitter"_s, u"youtube"_s}));
    EXPECT_EQ(presets::byId(u"consultant"_s)->connectedAccounts, presets::byId(u"personal_brand"_s)->connectedAccounts);
    // Pinterest is listed by the shop preset only.
    EXPECT_FALSE(presets::byId(u"saas_founder"_s)->connectedAccounts.contains(u"pinterest"_s));
}

TEST(WorkspaceTemplatePresets, IdSlugKeepsOnlyLowerCaseLettersAndDigits)
{
    struct Case {
        QString title;
        QString slug;
    };
    // Each character outside a-z and 0-9 becomes one underscore after lower-casing, and runs are
    // not merged. In "Monday Motivation & Focus" the space, the ampersand and the next space give
    // three underscores, and the accented letter of "Café" gives one.
    const Case cases[] = {
        {u"Monday Motivation & Focus"_s, u"monday_motivation___focus"_s},
        {u"Friday Customer Reviews & Wins"_s, u"friday_customer_reviews___wins"_s},
        {u"Top 5 Tools!"_s, u"top_5_tools_"_s},
        {u"Café"_s, u"caf_"_s},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(presets::idSlug(c.title), c.slug) << qPrintable(c.title);
}

TEST(WorkspaceTemplatePresets, BlueprintBecomesAValidCadenceOfTheWorkspace)
{
    const RecurringTemplateBlueprint &monday = presets::byId(u"personal_brand"_s)->cadences.front();
    const QDateTime now = QDateTime::fromString(u"2026-03-02T08:00:00Z"_s, Qt::ISODate);
    // Number and clock are passed in, so the result can be compared exactly. The id joins the
    // number and the title's slug: 1767225600123, an underscore, then monday_motivation___focus.
    const RecurringTemplate cadence = monday.toRecurringTemplate(u"ws-9"_s, 1767225600123, now);

    EXPECT_EQ(cadence.id, u"1767225600123_monday_motivation___focus"_s);
    EXPECT_EQ(cadence.workspaceId, u"ws-9"_s);
    EXPECT_EQ(cadence.title, u"Monday Motivation & Focus"_s);
    EXPECT_EQ(cadence.platform, u"linkedin"_s);
    EXPECT_EQ(cadence.contentType, u"thought_leadership"_s);
    EXPECT_EQ(cadence.format, u"post"_s);
    EXPECT_EQ(cadence.daysOfWeek, QList<int>{1});
    EXPECT_EQ(cadence.hour, 9);
    EXPECT_EQ(cadence.minute, 0);
    // A weekly cadence still carries a day of the month, with 1 as its value.
    EXPECT_EQ(cadence.dayOfMonth, 1);
    EXPECT_EQ(cadence.automationLevel, u"draft_for_review"_s);
    EXPECT_EQ(cadence.timezone, u"UTC"_s);
    EXPECT_TRUE(cadence.isActive);
    EXPECT_EQ(cadence.createdAt, now);
    // A cadence that has just been made has no run times, pause, recipe or last status, so all of
    // these must be empty together.
    EXPECT_FALSE(cadence.nextRunAt || cadence.lastRunAt || cadence.pausedUntil || cadence.recipeId ||
                 cadence.lastRunStatus);
    EXPECT_EQ(cadence.contentSource.mode, u"autonomous_ideation"_s);
    EXPECT_EQ(cadence.contentSource.pillars.size(), 4);
    EXPECT_EQ(cadence.guardrails.bannedWords,
              (QStringList{u"game-changer"_s, u"delve"_s, u"in today's fast-paced world"_s, u"testament"_s}));

    // Every blueprint survives the trip through the cadence record's JSON unchanged.
    for (const WorkspaceTemplatePreset &preset : presets::all()) {
        for (const RecurringTemplateBlueprint &blueprint : preset.cadences) {
            // The preset's id merely serves as a workspace id here, and 42 as the number that
            // starts the cadence id.
            const RecurringTemplate made = blueprint.toRecurringTemplate(preset.id, 42, now);
            const QJsonObject json = made.toJson();
            const RecurringTemplate back = RecurringTemplate::fromJson(json);
            EXPECT_EQ(back.id, made.id);
            EXPECT_EQ(back.title, blueprint.title);
            EXPECT_EQ(back.platform, blueprint.platform);
            EXPECT_EQ(back.topicPrompt, blueprint.topicPrompt);
            EXPECT_EQ(back.daysOfWeek, blueprint.daysOfWeek);
            EXPECT_EQ(back.hour, blueprint.hour);
            EXPECT_EQ(back.minute, blueprint.minute);
            EXPECT_EQ(back.cadenceType, CadenceType::weekly);
            EXPECT_EQ(back.targetMode, u"auto_draft"_s);
            EXPECT_EQ(back.wantsImage, blueprint.wantsImage);
            // Looks at the written JSON itself, since a wrong name for the cadence type could
            // still be read back consistently by the matching reader.
            EXPECT_EQ(json.value(u"cadence_type"_s).toString(), u"weekly"_s);
        }
    }
}

TEST(WorkspaceTemplatePresets, ShopCadencesWantImagesButKeepNoVisualType)
{
    const auto &shop = presets::byId(u"ecommerce"_s)->cadences;
    // Number and time are left to their defaults here, so the exact id is not known beforehand.
    // Only the part before the first underscore is checked to be a number.
    const RecurringTemplate cadence = shop.at(1).toRecurringTemplate(u"ws"_s);
    EXPECT_TRUE(cadence.wantsImage);
    EXPECT_EQ(cadence.visualType, u"none"_s);
    EXPECT_EQ(cadence.daysOfWeek, QList<int>{5});
    EXPECT_EQ(cadence.hour, 16);
    EXPECT_TRUE(cadence.toJson().value(u"wants_image"_s).toBool());
    const QStringList parts = cadence.id.split(u'_');
    bool numeric = false;
    parts.front().toLongLong(&numeric);
    EXPECT_TRUE(numeric) << qPrintable(cadence.id);

    // Half-hour slots come through.
    const RecurringTemplate wednesday = presets::byId(u"saas_founder"_s)->cadences.at(1).toRecurringTemplate(u"w"_s);
    EXPECT_EQ(wednesday.hour, 13);
    EXPECT_EQ(wednesday.minute, 30);
    EXPECT_EQ(wednesday.daysOfWeek, QList<int>{3});
}

} // namespace
