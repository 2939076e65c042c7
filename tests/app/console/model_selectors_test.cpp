/*
 * Checks the catalogues of AI models and the selectors that offer them. A lookup gives an entry
 * even for an unknown id, by falling back to a default of that catalogue. A selector that had to
 * fall back reports the id it shows instead, but not until the event loop runs, so the tests pump
 * events before they read the reported ids. A pick by the user is reported at once and shown at
 * once.
 */
#include "Components/model_selectors.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace cat = model_catalogues;

TEST(ModelSelectors, CataloguesHaveUniqueIdsAcrossEachOther)
{
    // The set drops duplicates while the counter does not, so equal totals (12 + 14 + 4 + 5 = 35)
    // prove that no id occurs twice, within one catalogue or across two.
    QSet<QString> ids;
    int count = 0;
    for (const auto *list : {&cat::text(), &cat::image(), &cat::outpainting(), &cat::backgroundRemoval()}) {
        for (const AIModelOption &option : *list) {
            ids.insert(option.id);
            ++count;
        }
    }
    EXPECT_EQ(count, 12 + 14 + 4 + 5);
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(cat::shortsFactory().size(), 6);
    EXPECT_EQ(cat::faceless().size(), 10);
}

TEST(ModelSelectors, ShownEntriesResolveExactlyOrFallBack)
{
    EXPECT_EQ(cat::resolve(cat::text(), u"gpt-4o"_s).badge, u"OPENAI"_s);
    // Ids are matched with their case, so "GPT-4o" is unknown and falls back. Each catalogue has
    // its own fallback: the id that is the default for text is unknown to the image catalogue and
    // gives flux-schnell there.
    EXPECT_EQ(cat::resolve(cat::text(), u"GPT-4o"_s).id, u"gemini-3.8-flash"_s);
    EXPECT_EQ(cat::resolve(cat::image(), u"gemini-3.8-flash"_s).id, u"flux-schnell"_s);
    EXPECT_EQ(cat::resolve(cat::image(), u"flux-dev"_s).name, u"FLUX.1 Dev (Fal)"_s);

    struct Case {
        const QList<VideoModelTierOption> *tiers;
        std::optional<QString> id;
        const char *shown;
    };
    // The same id can mean different things per list. "draft" leads to wan-2.1 in the faceless
    // list but stands for itself in the shorts list, where the unknown "cinematic" falls back to
    // it. Missing and empty ids give the default.
    const Case cases[] = {
        {&cat::faceless(), u"auto"_s, "ltx"},         {&cat::faceless(), u"kling"_s, "kling-1.6"},
        {&cat::faceless(), u"kling-2.1"_s, "kling-pro"}, {&cat::faceless(), u"cinematic"_s, "veo-3.1"},
        {&cat::faceless(), u"draft"_s, "wan-2.1"},    {&cat::faceless(), std::nullopt, "ltx"},
        {&cat::faceless(), u""_s, "ltx"},             {&cat::shortsFactory(), u"draft"_s, "draft"},
        {&cat::shortsFactory(), u"cinematic"_s, "draft"}, {&cat::shortsFactory(), u"sonnet"_s, "sonnet"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cat::resolveTier(*c.tiers, c.id).id, QString::fromLatin1(c.shown)) << c.id.value_or(u"none"_s).toStdString();

    EXPECT_EQ(cat::resolveTier(cat::shortsFactory(), u"draft"_s).detailLine(),
              u"Instant (2s) · 3 Hooks + Script — Instant multi-hook generation and rapid script blueprint in ~2 seconds."_s);
    EXPECT_TRUE(cat::resolveTier(cat::faceless(), u"ltx"_s).detailLine().startsWith(u"720p HD — "_s));
}

TEST(ModelSelectors, AnUnknownIdIsReportedAsTheShownEntryOnce)
{
    QStringList reported;
    std::unique_ptr<AIModelSelector> selector(
        AIModelSelector::image(u"gemini-3.8-flash"_s, [&](QString id) { reported << id; }));
    EXPECT_TRUE(reported.isEmpty());   // not while the screen is still building it
    pump(5);
    EXPECT_EQ(reported, QStringList{u"flux-schnell"_s});

    // A known id is left alone; a pick reports the picked id and nothing more.
    reported.clear();
    std::unique_ptr<AIModelSelector> known(AIModelSelector::text(u"gpt-4o"_s, [&](QString id) { reported << id; }));
    pump(5);
    EXPECT_TRUE(reported.isEmpty());
    QMenu *menu = known->buildMenu();
    QAction *llama = nullptr;
    for (QAction *action : menu->actions())
        if (action->data().toString() == u"llama-3.3-70b"_s)
            llama = action;
    ASSERT_NE(llama, nullptr);
    // The report comes while trigger() runs, so no pumping is needed here, unlike for the deferred
    // report of an unknown id.
    llama->trigger();
    EXPECT_EQ(reported, QStringList{u"llama-3.3-70b"_s});
    // The pick shows at once, also on a screen that only keeps the id.
    EXPECT_EQ(known->shownOption().name, u"Meta Llama 3.3 70B"_s);
    delete menu;
    // The test deletes each menu it has built. One built after the pick must tick the picked entry
    // and no other.
    menu = known->buildMenu();
    for (QAction *action : menu->actions())
        EXPECT_EQ(action->isChecked(), action->data().toString() == u"llama-3.3-70b"_s);
    delete menu;
}

TEST(ModelSelectors, APickedTierShowsAtOnce)
{
    QStringList reported;
    std::unique_ptr<VideoModelTierSelector> tiers(
        VideoModelTierSelector::faceless(u"auto"_s, [&](QString id) { reported << id; }));
    const QString other = model_catalogues::faceless().last().id;
    // If "auto" already showed the last tier, the pick below would change nothing and the test
    // would prove nothing.
    ASSERT_NE(tiers->shownTier().id, other);
    tiers->pick(other);
    EXPECT_EQ(reported, QStringList{other});
    EXPECT_EQ(tiers->shownTier().id, other);
}

TEST(ModelSelectors, TierSelectorReportsOnlyIdsItDoesNotUnderstand)
{
    QStringList reported;
    // "kling" is no current tier id but resolves to kling-1.6, and "auto" to ltx. Both are
    // understood, so the stored id is left alone.
    std::unique_ptr<VideoModelTierSelector> older(
        VideoModelTierSelector::faceless(u"kling"_s, [&](QString id) { reported << id; }));
    std::unique_ptr<VideoModelTierSelector> automatic(
        VideoModelTierSelector::faceless(u"auto"_s, [&](QString id) { reported << id; }));
    pump(5);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(older->title(), u"AI Video Engine & Quality"_s);
    // The three selectors write to one list. A single "draft" at the end therefore also shows that
    // the first two stayed silent.
    std::unique_ptr<VideoModelTierSelector> stale(
        VideoModelTierSelector::shortsFactory(u"retired-tier"_s, [&](QString id) { reported << id; }));
    pump(5);
    EXPECT_EQ(reported, QStringList{u"draft"_s});
}
