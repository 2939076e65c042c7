/*
 * Builds the command palette's items from a snapshot of workspaces and a set of callbacks, then
 * checks their order, texts, search ranking and effects. A Recorder supplies callbacks that note
 * what they were given, so running an item found by its id shows which callback it reaches and
 * with which arguments. Tests that only look at ids or search results pass callbacks that are
 * partly or wholly unset, and never execute an item. The small helpers for tool names, prompt
 * previews, theme modes and category labels are checked directly.
 */
#include "Shell/command_catalogue.h"
#include "Theme/theme_controller.h"

#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Niche and tone stay unset unless given, which is what brings out the "General" and "Casual"
// fallbacks in a row's subtitle.
Workspace workspace(const QString &id, const QString &name, std::optional<QString> niche = {},
                    std::optional<QString> tone = {})
{
    Workspace w;
    w.id = id;
    w.name = name;
    w.niche = niche;
    w.tone = tone;
    return w;
}

// Records which page each command opens and with what.
struct Recorder {
    // Page, args and switchedTo hold just the latest call, while inPlace collects its calls in
    // order. A check that page did not change therefore proves that no other page was opened in
    // between.
    QString page;
    pages::PageArgs args;
    std::optional<QString> switchedTo;
    QStringList inPlace;

    // The callbacks hold this recorder's address, so it must stay where it is and outlive the
    // items that are executed. The pageAvailable callback is left unset, and then no command is
    // left out.
    command_catalogue::Actions actions()
    {
        command_catalogue::Actions a;
        a.openPage = [this](const QString &name, const pages::PageArgs &given) {
            page = name;
            args = given;
        };
        a.switchWorkspace = [this](const Workspace &w) { switchedTo = w.id; };
        a.copyLastPrompt = [this] { inPlace << u"copy"_s; };
        a.openPromptHistory = [this] { inPlace << u"history"_s; };
        a.toggleTheme = [this] { inPlace << u"theme"_s; };
        a.openSettings = [this] { inPlace << u"settings"_s; };
        return a;
    }
};

// Returns the first match as a pointer into the given list, so the list must outlive it and stay
// unchanged. An unknown id gives nullptr, and callers that dereference directly rely on the id
// being present.
const CommandPaletteItem *byId(const QList<CommandPaletteItem> &items, const QString &id)
{
    for (const auto &item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

// Keeps the list's order, so comparing the result checks the ranking as well as the members.
QStringList idsOf(const QList<CommandPaletteItem> &items)
{
    QStringList ids;
    for (const auto &item : items)
        ids << item.id;
    return ids;
}

} // namespace

TEST(CommandCatalogue, HoldsTheFixedCommandsAndOneRowPerWorkspaceInGroupOrder)
{
    Recorder recorder;
    command_catalogue::Snapshot snapshot;
    snapshot.workspaces = {workspace(u"a"_s, u"Acme"_s), workspace(u"b"_s, u"Nike"_s)};
    const auto items = command_catalogue::build(snapshot, recorder.actions());
    ASSERT_EQ(items.size(), command_catalogue::kFixedCommandCount + 2);

    // Groups never interleave and follow the display order.
    int lastCategory = -1;
    // Relies on the enum's values rising in display order. Starting at -1 lets the first item
    // pass, and equal neighbours are fine; a row returning to an earlier group fails.
    for (const auto &item : items) {
        EXPECT_GE(int(item.category), lastCategory) << item.id.toStdString();
        lastCategory = int(item.category);
        // This covers keywords made from workspace names too: "Acme" has to arrive as "acme".
        for (const QString &keyword : item.keywords)
            EXPECT_EQ(keyword, keyword.toLower()) << item.id.toStdString();
    }
    const QStringList ids = idsOf(items);
    // A repeated id would shrink the set below the item count. It would also hide the second item
    // from byId, which stops at the first match.
    EXPECT_EQ(QSet<QString>(ids.cbegin(), ids.cend()).size(), items.size()) << "ids are unique";

    // The positions follow from the group sizes: six quick actions take 0 to 5, the two workspace
    // rows 6 and 7, and the 38 tools 8 to 45. A command added to or removed from a group shifts
    // the positions behind it, so these numbers and the counts below change together.
    EXPECT_EQ(ids.first(), u"copy_last_prompt"_s);
    EXPECT_EQ(ids.at(5), u"toggle_theme"_s);
    EXPECT_EQ(ids.at(6), u"ws_a"_s);
    EXPECT_EQ(ids.at(7), u"ws_b"_s);
    EXPECT_EQ(ids.at(8), u"tool_script"_s);
    EXPECT_EQ(ids.at(41), u"tool_brief_engine"_s);
    EXPECT_EQ(ids.at(42), u"tool_draft_composer"_s);
    EXPECT_EQ(ids.at(43), u"tool_linkedin_scheduler"_s);
    EXPECT_EQ(ids.at(44), u"tool_reddit_scheduler"_s);
    EXPECT_EQ(ids.at(45), u"tool_youtube_upload"_s);
    EXPECT_EQ(ids.last(), u"nav_history"_s);

    const auto counts = [&](CommandCategory category) {
        return std::count_if(items.cbegin(), items.cend(), [&](const auto &i) { return i.category == category; });
    };
    // 6 + 38 + 9 makes 53 fixed commands, the two workspace rows coming on top.
    EXPECT_EQ(counts(CommandCategory::quickActions), 6);
    EXPECT_EQ(counts(CommandCategory::tools), 38);
    EXPECT_EQ(counts(CommandCategory::settings), 9);

    EXPECT_EQ(byId(items, u"copy_last_prompt"_s)->keyHint, u"↵ Enter"_s);
    EXPECT_FALSE(byId(items, u"prompt_history"_s)->keyHint.has_value());
    EXPECT_FALSE(byId(items, u"tool_script"_s)->keyHint.has_value());
}

TEST(CommandCatalogue, WorkspaceRowsDescribeTheWorkspaceAndMarkOnlyTheActiveOne)
{
    Recorder recorder;
    command_catalogue::Snapshot snapshot;
    snapshot.workspaces = {workspace(u"a"_s, u"Acme"_s), workspace(u"n"_s, u"Nike"_s, u"Sportswear"_s, u"Bold"_s)};
    // Active holds a copy of the second workspace, so the row order stays that of the list: being
    // active changes a row's texts and tag, not its place.
    snapshot.active = snapshot.workspaces.at(1);
    const auto items = command_catalogue::build(snapshot, recorder.actions());

    const CommandPaletteItem *acme = byId(items, u"ws_a"_s);
    ASSERT_NE(acme, nullptr);
    EXPECT_EQ(acme->title, u"Switch to Acme"_s);
    EXPECT_EQ(acme->subtitle, u"Workspace · General · Casual"_s);
    // The niche keeps its place among the keywords even when unset, as an empty string. The
    // subtitle's fallback "General" is display text only and does not become a keyword.
    EXPECT_EQ(acme->keywords, (QStringList{u"switch"_s, u"workspace"_s, u"acme"_s, QString(), u"brand"_s, u"client"_s}));
    EXPECT_EQ(acme->keyHint, u"↵ Switch"_s);
    EXPECT_FALSE(acme->activeTagColor.has_value());
    EXPECT_EQ(acme->category, CommandCategory::workspaces);

    const CommandPaletteItem *nike = byId(items, u"ws_n"_s);
    ASSERT_NE(nike, nullptr);
    EXPECT_EQ(nike->subtitle, u"Currently Active Workspace · Sportswear · Bold"_s);
    EXPECT_EQ(nike->keyHint, u"Active"_s);
    EXPECT_TRUE(nike->activeTagColor.has_value());
    EXPECT_TRUE(nike->keywords.contains(u"sportswear"_s));

    // Executing a row passes on the workspace it was built for, here the one that is not active.
    acme->onExecute();
    EXPECT_EQ(recorder.switchedTo, u"a"_s);
}

TEST(CommandCatalogue, ToolsReceiveTheActiveWorkspaceOrDefault)
{
    // The two tools treat a missing workspace differently: kinetic captions gets the id "default",
    // the brief an empty one. With an active workspace both get its id.
    struct Case {
        const char *name;
        std::optional<Workspace> active;
        QString kineticWorkspace;
        QString briefWorkspace;
    };
    const Case cases[] = {
        {"no active workspace", std::nullopt, u"default"_s, QString()},
        {"an active workspace", workspace(u"n"_s, u"Nike"_s), u"n"_s, u"n"_s},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps a page or workspace of the previous case from
        // satisfying a check.
        Recorder recorder;
        command_catalogue::Snapshot snapshot;
        if (c.active)
            snapshot.workspaces = {*c.active};
        snapshot.active = c.active;
        const auto items = command_catalogue::build(snapshot, recorder.actions());

        byId(items, u"tool_kinetic_captions"_s)->onExecute();
        EXPECT_EQ(recorder.page, u"KineticCaptionsPage"_s) << c.name;
        EXPECT_EQ(recorder.args.workspaceId, c.kineticWorkspace) << c.name;

        byId(items, u"tool_brief_engine"_s)->onExecute();
        EXPECT_EQ(recorder.page, u"BriefIntakePage"_s) << c.name;
        EXPECT_EQ(recorder.args.workspaceId, c.briefWorkspace) << c.name;

        byId(items, u"tool_script"_s)->onExecute();
        EXPECT_EQ(recorder.page, u"ScriptGeneratorPage"_s) << c.name;
        // The recorder replaces its args as a whole, so the "n" of the brief call is gone: the
        // script page gets no workspace id even when one is active.
        EXPECT_TRUE(recorder.args.workspaceId.isEmpty()) << c.name;

        // Settings is the shell's dialog, opened in place.
        byId(items, u"nav_settings"_s)->onExecute();
        // The page is still the one from the script command, which shows that settings did not go
        // through openPage.
        EXPECT_EQ(recorder.page, u"ScriptGeneratorPage"_s) << c.name;
        EXPECT_EQ(recorder.inPlace.last(), u"settings"_s) << c.name;

        if (c.active) {
            EXPECT_TRUE(byId(items, QString(u"ws_"_s + c.active->id))->activeTagColor.has_value());
        } else {
            // Without an active workspace not a single item in the catalogue may carry the active
            // tag.
            for (const auto &item : items)
                EXPECT_FALSE(item.activeTagColor.has_value()) << item.id.toStdString();
        }
    }
}

TEST(CommandCatalogue, InPlaceCommandsCallTheirActions)
{
    Recorder recorder;
    // An empty snapshot gives no workspace rows, but the fixed commands are still built and work.
    const auto items = command_catalogue::build({}, recorder.actions());
    byId(items, u"copy_last_prompt"_s)->onExecute();
    byId(items, u"prompt_history"_s)->onExecute();
    byId(items, u"toggle_theme"_s)->onExecute();
    byId(items, u"nav_settings"_s)->onExecute();
    EXPECT_EQ(recorder.inPlace, (QStringList{u"copy"_s, u"history"_s, u"theme"_s, u"settings"_s}));
    EXPECT_TRUE(recorder.page.isEmpty());
}

TEST(CommandCatalogue, CommandsWhosePageIsMissingAreLeftOut)
{
    Recorder recorder;
    auto actions = recorder.actions();
    // The callback below refers to this set, so the set has to live as long as the callback may be
    // called. Listing SettingsPage is not what keeps nav_settings: a later test reports that page
    // as unavailable and still finds the command.
    const QSet<QString> built = {u"ScriptGeneratorPage"_s, u"SettingsPage"_s};
    actions.pageAvailable = [&](const QString &page) { return built.contains(page); };
    command_catalogue::Snapshot snapshot;
    snapshot.workspaces = {workspace(u"a"_s, u"Acme"_s)};
    const auto items = command_catalogue::build(snapshot, actions);
    // Copy and theme act in place; the prompt history sheet is not built; rows always show.
    EXPECT_EQ(idsOf(items), (QStringList{u"copy_last_prompt"_s, u"toggle_theme"_s, u"ws_a"_s, u"tool_script"_s,
                                         u"nav_settings"_s}));
}

TEST(CommandCatalogue, PaletteIdToToolName)
{
    // The prefix is matched with its case and only at the start, and anything else gives no value.
    // What remains is returned as it is, apart from a few ids with a name of their own, such as
    // "viral_hooks", which becomes "hookGenerator". A bare "tool_" gives an empty name, which is
    // not the same as no value.
    const std::map<QString, std::optional<QString>> cases = {
        {u"tool_script"_s, u"script"_s},
        {u"tool_remove_bg"_s, u"removeBg"_s},
        {u"tool_viral_hooks"_s, u"hookGenerator"_s},
        {u"tool_bg_music"_s, u"backgroundMusic"_s},
        {u"tool_teleprompter"_s, u"teleprompter"_s},
        {u"tool_kinetic_captions"_s, u"kinetic_captions"_s},
        {u"tool_b_roll_assembler"_s, u"b_roll_assembler"_s},
        {u"tool_tool_x"_s, u"tool_x"_s},   // only the first prefix goes
        {u"tool_"_s, QString()},
        {u"nav_settings"_s, std::nullopt},
        {u"ws_tool_script"_s, std::nullopt},
        {u"Tool_script"_s, std::nullopt},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(command_catalogue::paletteIdToToolName(id), expected) << id.toStdString();

    // Every creation tool yields a name.
    for (const auto &item : command_catalogue::build({}, {})) {
        if (item.category == CommandCategory::tools) {
            EXPECT_TRUE(command_catalogue::paletteIdToToolName(item.id).has_value()) << item.id.toStdString();
        }
    }
}

TEST(CommandCatalogue, FilterMatchesWholeSubstringsOfTitleSubtitleAndKeywords)
{
    command_catalogue::Snapshot snapshot;
    snapshot.workspaces = {workspace(u"a"_s, u"Acme"_s), workspace(u"n"_s, u"Nike"_s, u"Sportswear"_s)};
    const auto all = command_catalogue::build(snapshot, {});
    // An empty expected list alone means that nothing matches, so the flag is needed to tell the
    // whole catalogue apart from it.
    struct Case {
        const char *name;
        QString query;
        QStringList expected;   // empty with `everything` set means the whole catalogue
        bool everything = false;
    };
    // The trimmed query is looked for as one piece, without regard to case: "new script" is found
    // in "New Script", "script new" is not. For "switch" both workspace rows come before
    // toggle_theme, although that stands earlier in the catalogue, because a match in the title
    // outranks one in the subtitle.
    const Case cases[] = {
        {"empty", QString(), {}, true},
        {"blanks only", u"   "_s, {}, true},
        {"title", u"new script"_s, {u"tool_script"_s}},
        {"blanks and capitals", u"  NEW Script "_s, {u"tool_script"_s}},
        {"words in another order", u"script new"_s, {}},
        {"switch finds every workspace row, then the theme subtitle",
         u"switch"_s, {u"ws_a"_s, u"ws_n"_s, u"toggle_theme"_s}},
        {"keyword only", u"wispr"_s, {u"audio_voice_settings"_s}},
        {"workspace niche", u"sportswear"_s, {u"ws_n"_s}},
        {"id is not searched", u"nav_settings"_s, {}},
        {"no match", u"zzzz"_s, {}},
    };
    for (const Case &c : cases) {
        const auto matches = command_catalogue::filterItems(all, c.query);
        if (c.everything)
            EXPECT_EQ(idsOf(matches), idsOf(all)) << c.name;
        else
            EXPECT_EQ(idsOf(matches), c.expected) << c.name;
    }
    // Within a rank the order is the catalogue's, across groups.
    const auto history = idsOf(command_catalogue::filterItems(all, u"history"_s));
    // The copy command opens the catalogue but comes third here, since it ranks below the two rows
    // named for history.
    EXPECT_EQ(history, (QStringList{u"prompt_history"_s, u"nav_history"_s, u"copy_last_prompt"_s,
                                    u"studio_insights"_s}));
}

// What the search hint and a new user's words lead to: the row that is named so comes first,
// before the rows that only mention it.
TEST(CommandCatalogue, AnExactOrLeadingTitleRanksFirst)
{
    command_catalogue::Actions actions;
    // As in this build, whose video repurposing screen is not there yet.
    actions.pageAvailable = [](const QString &page) { return page != u"RepurposeVideoPage"_s; };
    // Only pageAvailable is set, so these items can be searched but must not be executed.
    const auto all = command_catalogue::build({}, actions);
    struct Case {
        const char *query;
        QString first;
    };
    // With the video repurposing page unavailable, "repurpose" has to lead to the content tool.
    // "projects" and its shorter form "project" both reach the Projects row, so an incomplete word
    // at the start of a title is enough.
    const Case cases[] = {
        {"shorts", u"tool_shorts_factory"_s},       // not Faceless Video, which lists it as a keyword
        {"settings", u"nav_settings"_s},            // not "Audio & Voice Settings"
        {"home", u"nav_home"_s},
        {"chat", u"nav_chat"_s},
        {"repurpose", u"tool_content_repurposing"_s},
        {"long-form", u"tool_long_form"_s},
        {"digital twin", u"tool_avatar_studio"_s},
        {"projects", u"nav_projects"_s},
        {"new project", u"nav_projects"_s},        // New Project opens from Projects
        {"project", u"nav_projects"_s},
        {"script", u"tool_script"_s},              // a word of "New Script"
        {"remove bg", u"tool_remove_bg"_s},
    };
    for (const Case &c : cases) {
        const auto matches = command_catalogue::filterItems(all, QString::fromLatin1(c.query));
        // Guards the call to first() below, which needs a non-empty list.
        ASSERT_FALSE(matches.isEmpty()) << c.query;
        EXPECT_EQ(matches.first().id, c.first) << c.query;
    }
    // Everything that matched before still matches, only later.
    const auto shorts = idsOf(command_catalogue::filterItems(all, u"shorts"_s));
    EXPECT_TRUE(shorts.contains(u"tool_faceless_video"_s));
    EXPECT_TRUE(shorts.contains(u"tool_shorts_factory"_s));
}

TEST(CommandCatalogue, SettingsOpensTheShellDialogAndChatAndLongFormGetTheWorkspace)
{
    Recorder recorder;
    auto actions = recorder.actions();
    int settingsOpened = 0;
    // Replaces the recorder's own callback, so an opened dialog shows up in this counter and not
    // in inPlace.
    actions.openSettings = [&] { ++settingsOpened; };
    // Settings is no page of the table and shows all the same.
    actions.pageAvailable = [](const QString &page) { return page != u"SettingsPage"_s; };
    command_catalogue::Snapshot snapshot;
    snapshot.workspaces = {workspace(u"n"_s, u"Nike"_s)};
    snapshot.active = snapshot.workspaces.first();
    const auto items = command_catalogue::build(snapshot, actions);
    ASSERT_NE(byId(items, u"nav_settings"_s), nullptr);
    byId(items, u"nav_settings"_s)->onExecute();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(recorder.page.isEmpty());
    // Chat runs first and long form second, so the page checked after the loop is the one long
    // form opened.
    for (const QString &id : {u"nav_chat"_s, u"tool_long_form"_s}) {
        byId(items, id)->onExecute();
        EXPECT_EQ(recorder.args.workspaceId, u"n"_s) << id.toStdString();
        // The whole workspace travels beside its id, inside a variant. A missing or wrongly typed
        // entry would give a default Workspace without a name, and this comparison would fail.
        EXPECT_EQ(recorder.args.extra.value(u"workspace"_s).value<Workspace>().name, u"Nike"_s) << id.toStdString();
    }
    EXPECT_EQ(recorder.page, u"LongFormWizardPage"_s);
}

TEST(CommandCatalogue, PromptPreviewAndThemeToggle)
{
    // 55 characters is the longest prompt shown whole. With 56 the first 55 are kept and three
    // dots added, so the preview is then 58 characters long.
    const QString exact(55, u'a');
    EXPECT_EQ(command_catalogue::promptPreview(exact), exact);
    const QString longer = QString(exact + u"b"_s);
    EXPECT_EQ(command_catalogue::promptPreview(longer), QString(exact + u"..."_s));
    EXPECT_EQ(command_catalogue::promptPreview(QString()), QString());

    EXPECT_EQ(command_catalogue::toggledMode(ThemeMode::light), ThemeMode::dark);
    EXPECT_EQ(command_catalogue::toggledMode(ThemeMode::dark), ThemeMode::light);
    // Only dark leads to light; the system mode goes to dark, whatever the system itself is
    // showing.
    EXPECT_EQ(command_catalogue::toggledMode(ThemeMode::system), ThemeMode::dark);
}

TEST(CommandCatalogue, CategoriesCarryLabelsAndNames)
{
    EXPECT_EQ(command_category::label(CommandCategory::quickActions), u"Quick Actions"_s);
    EXPECT_EQ(command_category::label(CommandCategory::workspaces), u"Workspaces"_s);
    EXPECT_EQ(command_category::label(CommandCategory::tools), u"Creation Tools"_s);
    EXPECT_EQ(command_category::label(CommandCategory::settings), u"Settings & Navigation"_s);
    // The name is the identifier with its type in front, unlike the label, which is the text for
    // display: the same category reads "Creation Tools" there.
    EXPECT_EQ(command_category::name(CommandCategory::tools), u"CommandCategory.tools"_s);
}
