#pragma once

#include <QList>
#include <QString>

class QWidget;

// The body of the result card of the writing tools: the generated text read as headings,
// numbered items, bullets and paragraphs, with its actions (teleprompter, linked folder, copy
// as, word count with speaking time, export bar).
namespace functions {

enum class LineKind { blank, numbered, bullet, heading, body };

struct TextLine {
    LineKind kind = LineKind::blank;
    QString number;  // the digits of a numbered item
    QString text;    // what is shown
};

// One line as the card shows it; the card splits the text at line feeds.
TextLine classifyLine(const QString &line);
QList<TextLine> classifyText(const QString &text);

bool _isHeading(const QString &line);
QString _cleanHeading(const QString &line);
QString _cleanBody(const QString &line);

// Speaking time at 140 words a minute, rounded to whole seconds: "30s", "1m", "1m 4s".
int speakingSeconds(int words);
QString speakingTimeText(int seconds);
// "150 words  ·  ~1m 4s speak time".
QString wordBadgeText(const QString &text);
// The title made safe for a file name, lower-cased, with the time: "generated_script_1718….txt".
QString resultFileName(const QString &title, qint64 epochMs);

// A new column for the text; the caller puts it into its own card.
QWidget *generatedDescriptionCard(QWidget *context, const QString &text, const QString &title);

} // namespace functions
