#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace backend::long_form {

// The wizard's questions for a topic: {"fixed_questions": [...], "ai_questions": [...]}.
QJsonObject questionsFor(const QString &description);

// A plan written from the topic and the answers, deterministic for the same input:
// {"title", "platform_description", "hashtags", "thumbnail_prompt", "scenes": [...]}.
QJsonObject writePlan(const QString &description, const QJsonObject &answers, const QJsonObject &aiAnswers);

// The scene numbers an instruction names ("scene 3", "scenes 2 and 5", "the last scene"),
// in the order named, each once, only those the plan has.
QList<int> scenesNamedIn(const QString &instruction, const QList<int> &planScenes);

// A scene's narration reworked as an instruction asks ("more dramatic", "shorter", "calmer",
// "funnier"); an instruction about the picture alone ("darker", "a wider shot") leaves it as it is.
QString reworkedNarration(const QString &narration, const QString &instruction);

// A scene's captions, shown one after the other: the whole narration in runs of words of about
// 84 characters at most, each unbroken (the render wraps it to the frame). A run ends after a
// sentence where one ends late enough, so a caption seldom stops mid-sentence.
QStringList captionsOf(const QString &narration);

} // namespace backend::long_form
