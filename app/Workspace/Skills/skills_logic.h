#pragma once

#include "Models/workspace_skill.h"
#include "Services/Api/skill_service.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the skills screens compute without a widget: the accent, search, file names, the
// prompt-tag insertion and the curated presets.
namespace skills_logic {

inline constexpr qreal kWideFrom = 850;

// The workspace's brand colour, else the studio violet.
QColor accentFor(const std::optional<QString> &brandColor);

// Name, description, instructions or category contains the query, ignoring letter case; the
// query is taken as typed (blanks included). An empty query matches everything.
bool matches(const WorkspaceSkill &skill, const QString &query);
QList<WorkspaceSkill> visible(const QList<WorkspaceSkill> &skills, const QString &query);

// Every UTF-16 unit that is not an ASCII letter, digit, "_" or "-" becomes "_", then lower case.
QString filePart(const QString &name);
QString allSkillsFileName(const QString &workspaceName, qint64 epochMs, const QString &extension);
QString oneSkillFileName(const QString &skillName);

// The extension of a picked file: after its last ".", lower-cased (a name without one: all of it).
QString importExtension(const QString &fileName);
// Bytes as text: UTF-8 when valid, else one character per byte.
QString decodeImportText(const QByteArray &bytes);

// The instructions after a tag went in over the selection (a negative end counts as the text's
// end), and the caret right behind the tag.
struct Inserted {
    QString text;
    int caret = 0;
};
Inserted insertPromptTag(const QString &text, int start, int end, const QString &tag);

struct PromptTag {
    QString label;
    QString text;
};
const QList<PromptTag> &promptTags();
const QStringList &editorIcons();
const QStringList &categories();

// The six curated presets, in their order.
const QList<SkillPreset> &curatedPresets();
// A skill's name as the presets library compares it: trimmed, lower case.
QString installedKey(const QString &name);
QSet<QString> installedNames(const QList<WorkspaceSkill> &skills);

// The badge shows for any category but an empty one and "Custom".
bool showsCategoryBadge(const QString &category);
// The card's icon: "⚡" for an empty one.
QString cardIcon(const QString &icon);
// The instructions as the card renders them: a line such as "- [Rule]: MUST …" would otherwise be read as
// a link definition and vanish, so its opening bracket is escaped. Fenced code is left as written.
QString markdownForDisplay(const QString &instructions);

} // namespace skills_logic
