#pragma once

#include "Chat/artifact_model.h"
#include "Models/workspace_skill.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct Workspace;

// The pure rules of the workspace chat: texts, tables, parsing and the bodies it sends.
namespace chat_logic {

inline const QString kNewConversation = QStringLiteral("New conversation");
// The most file bytes one message carries (the backend takes the Base64 of this much).
inline constexpr qint64 kMaxAttachmentBytes = 5 * 1024 * 1024;

// The workspace's brand colour, else #7C5CFC.
QColor accentOf(const Workspace &workspace);
// The brand name, else the name.
QString displayNameOf(const Workspace &workspace);

// "a moment ago", "5 minutes ago", "about an hour ago", ... "3 years ago".
QString relativeTime(const QDateTime &then, const QDateTime &now);

struct PromptCard {
    QString icon, label, prompt;
};
const QList<PromptCard> &quickStartPrompts();
const QList<PromptCard> &emptyStateSuggestions();

struct RegenerateChoice {
    QString value, title, subtitle;
};
const QList<RegenerateChoice> &regenerateChoices();

struct SlashCommand {
    QString command, title, desc;
};
const QList<SlashCommand> &slashCommands();
// The commands whose command or title holds the query, or whose lower-cased description does.
QList<SlashCommand> filterSlashCommands(const QString &query);

// By the lower-cased extension: images, PDF, text; "application/octet-stream" otherwise.
QString contentTypeForFileName(const QString &name);

// What the text before the cursor is typing: an "@" mention, a "/" command or nothing.
struct InputTrigger {
    enum Kind { none, mention, slash } kind = none;
    QString query;       // lower case
    qsizetype start = -1;   // where the "@" or "/" stands
};
InputTrigger inputTriggerAt(const QString &text, qsizetype cursor);

// Removes the "@" and the query between it and the cursor, leaving the rest of the text; the
// cursor goes where the "@" stood.
std::pair<QString, qsizetype> removeMentionSpan(const QString &text, qsizetype cursor);

// The prompt followed by the attached skills as strict rules; unchanged without skills.
QString injectSkillsIntoPrompt(const QString &prompt, const QList<WorkspaceSkill> &skills);

// The first word after "/" in lower case, when the text starts with "/" and it is not empty.
std::optional<QString> commandOf(const QString &text);

// The first brand_proposal block of an assistant text: its object and the text without every
// copy of that block, trimmed.
std::optional<std::pair<QJsonObject, QString>> extractBrandProposal(const QString &content);

struct Chip {
    QString text;
    int maxWidth = 0;   // 0: as wide as the text
};
QList<Chip> brandProposalChips(const QJsonObject &proposal);
// The proposal's fields that the card shows and a workspace stores; nothing else is applied.
QJsonObject brandFieldsToApply(const QJsonObject &proposal);

struct ActionKind {
    QString type;
    QColor color;   // invalid: the chat's accent
    QString title;
    QString executedText;
};
ActionKind actionKindOf(const QJsonObject &action);
QList<Chip> actionChips(const QJsonObject &action);
// The message added after a confirmed action.
QString actionResultText(const QString &type, const QJsonObject &answer);

// "Title", else "document_title", else the fallback.
QString citationTitle(const QJsonObject &citation, const QString &fallback);
// The similarity times 100 cut to a whole number; none without one.
std::optional<int> similarityPercent(const QJsonObject &citation);

// The deliverable of a reply: a detected one, else the whole reply as a "document".
ArtifactData artifactForCanvas(const QString &messageId, const QString &content);

// The canvas's CSV: every text cell quoted, quotes doubled, line breaks of the text blanked,
// and a cell that would start a spreadsheet formula kept as text.
QString itemsCsv(const QList<ArtifactItem> &items);
QList<QJsonObject> draftPosts(const QList<ArtifactItem> &items, const QString &previewPlatform);
// Item k at 10:00 local time k + 1 days after `now`, sent in UTC.
QList<QJsonObject> scheduledPosts(const QList<ArtifactItem> &items, const QString &previewPlatform, const QDateTime &now);
// "w words • c chars • n item(s)".
QString canvasStats(const QString &content, qsizetype items);

} // namespace chat_logic
