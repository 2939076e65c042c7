#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Where a file of app/ stands. Bottom to top: 1 Platform/, Utils/, Models/; 2 Services/; 3 Theme/;
// 4 UI/; 5 Routes/ and animations.*; 6 Components/, Common/, Widgets/; 7 the features; 8 Shell/;
// 9 the composition root. A file includes only from its own floor or lower, and Shell/ none of the
// features: it opens them by page name.
struct Floor {
    int level = 0;
    const char *name = "";
    // Within Services/: Backend, Storage 0 < Api, Integrations 1 < State 2 < Session 3.
    int subFloor = 0;
    // Within the features: which one, since a feature reaches another only by page name.
    QString feature = {};
};

bool isCompositionRoot(const QString &path)
{
    return path == u"main.cpp" || path == u"page_catalogue.cpp";
}

// Paths are relative to app/. No floor for a Services file outside the known sub-folders.
std::optional<Floor> floorOf(const QString &path)
{
    const QStringList parts = path.split(u'/');
    const QString &top = parts.first();
    if (isCompositionRoot(path))
        return Floor{.level = 9, .name = "the composition root"};
    if (top == u"Platform" || top == u"Utils" || top == u"Models")
        return Floor{.level = 1, .name = "Platform/Utils/Models"};
    if (top == u"Services") {
        static const QHash<QString, int> subFloors = {
            {u"Backend"_s, 0}, {u"Storage"_s, 0}, {u"Api"_s, 1},
            {u"Integrations"_s, 1}, {u"State"_s, 2}, {u"Session"_s, 3},
        };
        const auto sub = parts.size() > 2 ? subFloors.constFind(parts.at(1)) : subFloors.cend();
        if (sub == subFloors.cend())
            return std::nullopt;
        return Floor{.level = 2, .name = "Services", .subFloor = *sub};
    }
    if (top == u"Theme")
        return Floor{.level = 3, .name = "Theme"};
    if (top == u"UI")
        return Floor{.level = 4, .name = "UI"};
    if (top == u"Routes" || path.startsWith(u"animations."))
        return Floor{.level = 5, .name = "Routes/animations"};
    if (top == u"Components" || top == u"Common" || top == u"Widgets")
        return Floor{.level = 6, .name = "Components/Common/Widgets"};
    if (top == u"Shell")
        return Floor{.level = 8, .name = "Shell"};
    // Any other folder is a feature, so a new feature folder needs no edit here. Each sub-folder
    // of Workspace/ is a feature of its own; elsewhere a sub-folder belongs to its feature.
    return Floor{.level = 7, .name = "a feature",
                 .feature = top == u"Workspace" ? parts.mid(0, 2).join(u'/') : top};
}

enum class Rule {
    Allowed,
    NoServicesSubFloor,
    IntoShell,
    Up,
    ServicesUp,
    UiToServices,
    FeatureToFeature,
    ShellToFeature,
};

const char *describe(Rule rule)
{
    switch (rule) {
    case Rule::Allowed:
        return "allowed";
    case Rule::NoServicesSubFloor:
        return "a Services file lies outside Backend/, Storage/, Api/, Integrations/, State/ and Session/";
    case Rule::IntoShell:
        return "only Shell/ and the composition root include Shell/";
    case Rule::Up:
        return "includes a higher floor";
    case Rule::ServicesUp:
        return "a Services file includes a higher sub-floor "
               "(Backend, Storage < Api, Integrations < State < Session)";
    case Rule::UiToServices:
        return "UI/ includes no Services";
    case Rule::FeatureToFeature:
        return "a feature includes another feature instead of opening its page by name";
    case Rule::ShellToFeature:
        return "Shell/ opens a feature by its page name, never through its header";
    }
    return "";
}

// Which rule an include breaks, from the two paths alone (relative to app/).
Rule check(const QString &includer, const QString &included)
{
    const std::optional<Floor> from = floorOf(includer);
    const std::optional<Floor> to = floorOf(included);
    if (!from || !to)
        return Rule::NoServicesSubFloor;
    if (included.startsWith(u"Shell/") && !includer.startsWith(u"Shell/") && !isCompositionRoot(includer))
        return Rule::IntoShell;
    if (to->level > from->level)
        return Rule::Up;
    if (from->level == 2 && to->level == 2 && to->subFloor > from->subFloor)
        return Rule::ServicesUp;
    if (from->level == 4 && to->level == 2)
        return Rule::UiToServices;
    if (from->level == 7 && to->level == 7 && from->feature != to->feature)
        return Rule::FeatureToFeature;
    if (from->level == 8 && to->level == 7)
        return Rule::ShellToFeature;
    return Rule::Allowed;
}

// The quoted name of an #include line; angle-bracket includes are never app/ files.
std::optional<QString> includedName(const QString &line)
{
    static const QRegularExpression include(uR"re(^\s*#\s*include\s+"([^"]+)")re"_s);
    const QRegularExpressionMatch match = include.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// An include names a file beside the including one first, then one under app/; a name that is
// neither (engine/, generated headers) is not app/'s to check.
std::optional<QString> resolve(const QString &includer, const QString &name, const QSet<QString> &files)
{
    const QString beside = QDir::cleanPath(QFileInfo(includer).path() + u'/' + name);
    if (files.contains(beside))
        return beside;
    if (files.contains(name))
        return name;
    return std::nullopt;
}

// A floor as a failure names it; a feature by its folder.
QString label(const QString &path)
{
    const std::optional<Floor> floor = floorOf(path);
    if (!floor)
        return u"Services/ outside the sub-floors"_s;
    return floor->level == 7 ? floor->feature : QString::fromLatin1(floor->name);
}

struct Include {
    QString file;
    int line = 0;
    QString included;
};

QSet<QString> sourceFiles(const QDir &app)
{
    QSet<QString> files;
    QDirIterator it(app.path(), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(app.relativeFilePath(it.next()));
    return files;
}

QList<Include> includesOf(const QDir &app, const QSet<QString> &files)
{
    QStringList sorted = files.values();
    sorted.sort();
    QList<Include> includes;
    for (const QString &file : std::as_const(sorted)) {
        QFile source(app.filePath(file));
        if (!source.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << qPrintable(source.fileName());
            continue;
        }
        const QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const std::optional<QString> name = includedName(lines.at(i));
            if (!name)
                continue;
            if (const std::optional<QString> included = resolve(file, *name, files))
                includes.append({file, int(i + 1), *included});
        }
    }
    return includes;
}

// Feature-to-feature includes of today. Each goes once the part moves down to Components/ or
// the page is opened by name; the list only shrinks, so one that no longer occurs fails too.
struct Exception {
    const char *includer;
    const char *included;
};
const Exception kFeatureExceptions[] = {
    // The simple editor's timeline page, reused by the product video studios.
    {"ProductVideo/storyboard_studio_page.cpp", "SimpleEditor/simple_timeline_editor_page.h"},
    {"ProductVideo/video_studio_pages.cpp", "SimpleEditor/simple_timeline_editor_page.h"},

    // A content flow walks the long-form pages and format picker.
    {"ContentFlow/content_flow_pages.cpp", "LongForm/long_form_pages.h"},
    {"ContentFlow/platform_picker_page.cpp", "LongForm/format_picker_page.h"},

    // Workspace parts shown inside other features: project widgets, sharing and the brand
    // settings helpers.
    {"ContentFlow/result_page.cpp", "Workspace/Projects/project_widgets.h"},
    {"ContentFlow/result_page.cpp", "Workspace/Sharing/public_share_dialog.h"},
    {"Studios/digital_twin_page.cpp", "Workspace/Brand/brand_settings_integrations.h"},

    // The calendar and the detail page open a post in its platform's composer.
    {"Workspace/Calendar/content_calendar_page.cpp", "Publishing/Posts/platform_composer_router.h"},
    {"Workspace/Calendar/content_plan_page.cpp", "Publishing/Posts/platform_composer_router.h"},
    {"Workspace/Detail/workspace_detail_page.cpp", "Publishing/Posts/platform_composer_router.h"},

    // Between the Workspace sub-folders: the detail page opens their sheets and sections, and
    // they share the brand settings helpers, the backup dialog and the content tabs.
    {"Workspace/Brand/brand_settings_integrations.cpp", "Workspace/Connections/workspace_backup_dialog.h"},
    {"Workspace/Connections/nle_editor_cards.cpp", "Workspace/Brand/brand_settings_integrations.h"},
    {"Workspace/Connections/workspace_backup_dialog.cpp", "Workspace/Brand/brand_settings_integrations.h"},
    {"Workspace/Connections/workspace_connections_section.cpp", "Workspace/Brand/brand_settings_integrations.h"},
    {"Workspace/Detail/home_tab.cpp", "Workspace/Projects/project_widgets.h"},
    {"Workspace/Detail/home_tab.cpp", "Workspace/Projects/recents_section.h"},
    {"Workspace/Detail/workspace_detail_page.cpp", "Workspace/Brand/workspace_quick_create_sheet.h"},
    {"Workspace/Detail/workspace_detail_page.cpp", "Workspace/Connections/workspace_backup_dialog.h"},
    {"Workspace/Detail/workspace_detail_page.cpp", "Workspace/Connections/workspace_connections_section.h"},
    {"Workspace/Detail/workspace_detail_page.cpp", "Workspace/Sharing/workspace_sharing_sheets.h"},
    {"Workspace/Detail/workspace_list_page.cpp", "Workspace/Brand/create_workspace_page.h"},
    {"Workspace/Projects/project_card.cpp", "Workspace/Detail/workspace_content_tabs.h"},
    {"Workspace/Projects/project_hooks_wiring.cpp", "Workspace/Sharing/project_sharing_sheets.h"},
    {"Workspace/Projects/project_hooks_wiring.cpp", "Workspace/Sharing/public_share_dialog.h"},
    {"Workspace/Sharing/sharing_pages.cpp", "Workspace/Detail/workspace_list_page.h"},
    {"Workspace/Templates/cadence_history_sheet.cpp", "Workspace/Detail/workspace_content_tabs.h"},
    {"Workspace/Templates/recurring_templates_page.cpp", "Workspace/Detail/workspace_content_tabs.h"},
};

using Pair = std::pair<QString, QString>;

std::set<Pair> listedExceptions()
{
    std::set<Pair> listed;
    for (const Exception &e : kFeatureExceptions)
        listed.emplace(QString::fromLatin1(e.includer), QString::fromLatin1(e.included));
    return listed;
}

// The app tree, read once per case.
class Layering : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QDir app(QStringLiteral(VANTREL_APP_SOURCE_DIR));
        _files = sourceFiles(app);
        // A wrong folder would find nothing and pass: the app has hundreds of files, the root
        // among them, and more includes than files.
        ASSERT_GE(_files.size(), 400) << qPrintable(app.path());
        ASSERT_TRUE(_files.contains(u"main.cpp"_s) && _files.contains(u"page_catalogue.cpp"_s));
        _includes = includesOf(app, _files);
        ASSERT_GE(_includes.size(), _files.size());
    }

    QSet<QString> _files;
    QList<Include> _includes;
};

TEST_F(Layering, EveryIncludeRunsDownTheFloors)
{
    const std::set<Pair> listed = listedExceptions();
    for (const Include &include : std::as_const(_includes)) {
        const Rule rule = check(include.file, include.included);
        if (rule == Rule::Allowed)
            continue;
        if (rule == Rule::FeatureToFeature && listed.contains({include.file, include.included}))
            continue;
        ADD_FAILURE() << qPrintable(include.file) << ':' << include.line << " includes "
                      << qPrintable(include.included) << ": " << describe(rule) << " ("
                      << qPrintable(label(include.file)) << " -> "
                      << qPrintable(label(include.included)) << ')';
    }
}

TEST_F(Layering, EveryListedExceptionStillOccurs)
{
    std::set<Pair> occurring;
    for (const Include &include : std::as_const(_includes)) {
        if (check(include.file, include.included) == Rule::FeatureToFeature)
            occurring.emplace(include.file, include.included);
    }
    for (const Pair &exception : listedExceptions()) {
        EXPECT_TRUE(occurring.contains(exception))
            << qPrintable(exception.first) << " no longer includes " << qPrintable(exception.second)
            << " from another feature: drop it from the exceptions";
    }
}

TEST(LayeringRules, EachRuleAllowsAndRefuses)
{
    struct Case {
        const char *includer;
        const char *included;
        Rule rule;
    };
    const Case cases[] = {
        {"Models/project.cpp", "Utils/local_time.h", Rule::Allowed},
        {"Platform/app_module.cpp", "Models/project.h", Rule::Allowed},
        {"Models/project.cpp", "Theme/app_theme.h", Rule::Up},
        {"Models/project.h", "UI/icons.h", Rule::Up},
        {"Utils/text.cpp", "Services/Backend/backend_request.h", Rule::Up},

        {"Services/Api/api_service.cpp", "Services/Storage/store.h", Rule::Allowed},
        {"Services/Api/api_service.cpp", "Services/Integrations/stock_images_service.h", Rule::Allowed},
        {"Services/Storage/store.cpp", "Services/Backend/backend_request.h", Rule::Allowed},
        {"Services/Session/session.cpp", "Services/State/studio_privacy_service.h", Rule::Allowed},
        {"Services/Backend/backend_request.cpp", "Services/Api/api_service.h", Rule::ServicesUp},
        {"Services/Api/api_service.cpp", "Services/State/studio_insights_service.h", Rule::ServicesUp},
        {"Services/State/studio_privacy_service.cpp", "Services/Session/session.h", Rule::ServicesUp},
        {"Services/State/studio_privacy_service.cpp", "Theme/app_theme.h", Rule::Up},
        {"Services/Cache/cache.cpp", "Utils/text.h", Rule::NoServicesSubFloor},
        {"Chat/chat_page.cpp", "Services/loose.h", Rule::NoServicesSubFloor},

        {"Theme/app_theme.cpp", "Services/State/studio_ergonomics_service.h", Rule::Allowed},
        {"Theme/app_theme.cpp", "UI/icons.h", Rule::Up},

        {"UI/Buttons/gradient_button.cpp", "Theme/app_theme.h", Rule::Allowed},
        {"UI/Buttons/gradient_button.cpp", "UI/Layout/pressable_scale.h", Rule::Allowed},
        {"UI/Buttons/gradient_button.cpp", "Services/State/studio_ergonomics_service.h", Rule::UiToServices},
        {"UI/Feedback/v_toast.cpp", "Services/Backend/backend_request.h", Rule::UiToServices},
        {"UI/Feedback/v_toast.cpp", "animations.h", Rule::Up},

        {"animations.cpp", "UI/motion_effect.h", Rule::Allowed},
        {"Routes/app_router.cpp", "animations.h", Rule::Allowed},
        {"Routes/app_router.cpp", "Chat/chat_page.h", Rule::Up},
        {"Routes/app_router.cpp", "Shell/main_page.h", Rule::IntoShell},

        {"Components/vantrel_app_bar.cpp", "Services/Session/session.h", Rule::Allowed},
        {"Components/vantrel_app_bar.cpp", "Widgets/badge.h", Rule::Allowed},
        {"Components/vantrel_app_bar.cpp", "Onboarding/feature_onboarding_guide.h", Rule::Up},
        {"Widgets/badge.cpp", "Shell/main_page.h", Rule::IntoShell},

        {"Chat/chat_page.cpp", "Chat/chat_bubble.h", Rule::Allowed},
        {"Chat/chat_page.cpp", "Components/vantrel_app_bar.h", Rule::Allowed},
        {"Chat/chat_page.cpp", "Routes/page_registry.h", Rule::Allowed},
        {"Chat/chat_page.cpp", "Console/creation_console.h", Rule::FeatureToFeature},
        {"Chat/chat_page.cpp", "Shell/main_page.h", Rule::IntoShell},
        {"Workspace/Brand/brand_settings_page.cpp", "Workspace/Brand/brand_settings_integrations.h",
         Rule::Allowed},
        {"Workspace/Detail/workspace_pages.cpp", "Workspace/Brand/brand_settings_page.h",
         Rule::FeatureToFeature},
        // Outside Workspace/, a sub-folder belongs to its feature.
        {"Growth/BrandDeals/brand_deal_pages.cpp", "Growth/growth_ui.h", Rule::Allowed},
        {"Publishing/Posts/draft_composer_frame.cpp", "Publishing/post_composer_logic.h", Rule::Allowed},
        // A folder the floors do not name is a feature like the others.
        {"Newsroom/desk_page.cpp", "Newsroom/desk.h", Rule::Allowed},
        {"Newsroom/desk_page.cpp", "Chat/chat_page.h", Rule::FeatureToFeature},
        {"Chat/chat_page.cpp", "Newsroom/desk.h", Rule::FeatureToFeature},

        {"Shell/main_page.cpp", "Onboarding/feature_onboarding_guide.h", Rule::ShellToFeature},
        {"Shell/main_page.cpp", "Components/workspace_avatar.h", Rule::Allowed},
        {"Shell/main_page.cpp", "Shell/palette.h", Rule::Allowed},
        {"Shell/main_page.cpp", "page_catalogue.cpp", Rule::Up},

        {"main.cpp", "Shell/my_app.h", Rule::Allowed},
        {"page_catalogue.cpp", "Workspace/Detail/workspace_pages.h", Rule::Allowed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.includer) + " -> " + c.included);
        EXPECT_STREQ(describe(check(QString::fromLatin1(c.includer), QString::fromLatin1(c.included))),
                     describe(c.rule));
    }
}

TEST(LayeringRules, IncludeLinesResolveBesideTheFileFirst)
{
    const QSet<QString> files = {u"Chat/chat_page.h"_s, u"Chat/Utils/text.h"_s, u"Utils/text.h"_s,
                                 u"animations.h"_s};
    struct Case {
        const char *includer;
        const char *line;
        const char *resolved; // nullptr: not an include of an app/ file
    };
    const Case cases[] = {
        {"Chat/chat_page.cpp", "#include \"Chat/chat_page.h\"", "Chat/chat_page.h"},
        {"Chat/chat_page.cpp", "#include \"chat_page.h\"", "Chat/chat_page.h"},
        {"Chat/chat_page.cpp", "  #  include   \"Utils/text.h\" // why", "Chat/Utils/text.h"},
        {"Chat/Sub/list.cpp", "#include \"../../animations.h\"", "animations.h"},
        {"Theme/app_theme.cpp", "#include \"Utils/text.h\"", "Utils/text.h"},
        {"main.cpp", "#include \"animations.h\"", "animations.h"},
        {"Chat/chat_page.cpp", "#include \"engine/facility.h\"", nullptr},
        {"Chat/chat_page.cpp", "#include \"build_settings.h\"", nullptr},
        {"Chat/chat_page.cpp", "#include <QString>", nullptr},
        {"Chat/chat_page.cpp", "// #include \"Utils/text.h\"", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.includer) + ": " + c.line);
        std::optional<QString> resolved;
        if (const std::optional<QString> name = includedName(QString::fromLatin1(c.line)))
            resolved = resolve(QString::fromLatin1(c.includer), *name, files);
        EXPECT_EQ(resolved, c.resolved ? std::optional(QString::fromLatin1(c.resolved)) : std::nullopt);
    }
}

} // namespace
