#pragma once

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "UI/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class ThemeMode;

// The groups of the palette, in display order.
enum class CommandCategory { quickActions, workspaces, tools, settings };

namespace command_category {
QString label(CommandCategory category);      // "Quick Actions", ...
AppIcon icon(CommandCategory category);
QColor color(CommandCategory category);
QString name(CommandCategory category);       // "CommandCategory.quickActions", ...
} // namespace command_category

// One command of the palette.
struct CommandPaletteItem {
    QString id{};
    QString title{};
    QString subtitle{};
    AppIcon icon = AppIcon::star;
    QColor accentColor{};
    std::optional<QColor> activeTagColor{};
    CommandCategory category = CommandCategory::quickActions;
    QStringList keywords{};                   // lower case
    std::function<void()> onExecute{};
    std::optional<QString> keyHint{};
};

namespace command_catalogue {

// What the commands do; the palette supplies them (each closes the palette first).
struct Actions {
    std::function<void(const QString &pageName, const pages::PageArgs &args)> openPage{};
    std::function<void(const Workspace &workspace)> switchWorkspace{};
    std::function<void()> copyLastPrompt{};
    std::function<void()> openPromptHistory{};
    std::function<void()> toggleTheme{};
    std::function<void()> openSettings{};
    // Whether a page can be opened; commands whose page is not built yet are left out.
    // Unset: every page counts as available.
    std::function<bool(const QString &pageName)> pageAvailable{};
};

// The data of the moment a catalogue is built from.
struct Snapshot {
    QList<Workspace> workspaces{};
    std::optional<Workspace> active{};
};

inline constexpr int kFixedCommandCount = 53;
inline constexpr int kPromptPreviewLength = 55;
inline const QString kDefaultWorkspaceId = QStringLiteral("default");
// The sheet that "Open Prompt History" opens, through the page table.
inline const QString kPromptHistorySheet = QStringLiteral("PromptHistorySheet");

// Quick actions, one row per workspace, creation tools, then settings and navigation.
QList<CommandPaletteItem> build(const Snapshot &snapshot, const Actions &actions);

// The page a fixed command opens, or empty for the commands that act in place.
QString pageOf(const QString &commandId);

// The name the recent-tools list records for a creation tool's id, or none.
std::optional<QString> paletteIdToToolName(const QString &id);

// Substring match of the trimmed, lower-cased query against title, subtitle and keywords; an
// exact title comes first, then a title that starts with the query, a word of a title, a whole
// keyword, and the rest, each rank in catalogue order. A blank query keeps everything.
QList<CommandPaletteItem> filterItems(const QList<CommandPaletteItem> &items, const QString &query);

// The prompt as the copy confirmation shows it: at most 55 characters, then "...".
QString promptPreview(const QString &prompt);
// Light from dark, dark from anything else.
ThemeMode toggledMode(ThemeMode mode);

} // namespace command_catalogue
