#pragma once

#include <QString>
#include <QStringList>

// How the creation console decides which tool a request belongs to. Pure text rules, so they
// are tested without a screen.
namespace console_routing {

enum class Target { hookTool, scriptTool, timelineEditor, platformPicker };

// The page-table name of the screen of a target.
QString pageName(Target target);

// Whether a word of the text (lower-cased) is the keyword itself or one of its simple
// inflections ("reels", "editing", "cuts"), so "credit" never counts as "edit".
bool hasWord(const QString &text, const QString &keyword);

// Video words in the text, else a video file among the names (extension in any letter case),
// else one of the video skills.
bool isVideoRequest(const QString &text, const QStringList &fileNames, const QStringList &skills);
Target routeFor(const QString &text, const QStringList &fileNames, const QStringList &skills);

// The local rewrite of the "Improve" button.
QString improvedPrompt(const QString &trimmedText, const QString &platform, const QString &aspect);

// A file name as its chip shows it: whole up to 20 characters, else 17 and "…".
QString chipFileName(const QString &name);

} // namespace console_routing
