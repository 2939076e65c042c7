#pragma once

#include <QList>
#include <QString>

namespace backend::topic_phrase {

// How a topic reads, which decides the sentences it can stand in.
enum class Shape {
    Thing,      // a noun phrase: "sourdough", "our winter menu"
    Clause,     // a clause that reads after "about": "why sourdough needs a long cold proof"
    Question,   // a question of its own: "Why does sourdough need a long cold proof?"
    List,       // a counted title: "5 tips for scoring sourdough like a pro"
    Statement,  // anything else: a sentence, or a title of its own ("Behind the scenes of bake day")
};

struct Topic {
    // The words as typed, to be set inside a sentence: without the stop or mark they ended
    // with, and with a common first word in lower case ("Why …" reads "why …").
    QString words;
    QString mark;  // the "?", "!" or "…" the user ended with
    Shape shape = Shape::Thing;

    // A line or heading of its own: first letter up, with its mark (a question always has one).
    QString title() const;
    // The end of a sentence, after a colon: the words with their mark.
    QString tail() const;
    // A sentence of its own: the title, closed with a stop unless it has a mark.
    QString lead() const;
};

// What a request is about, whole: an ask in front of it ("Write a punchy script about …",
// "Announce our …") left out, quotes around it and the closing stop taken off.
Topic topicOf(const QString &request);

// The sentence closed with a stop unless it already ends with one of its own.
QString closed(const QString &sentence);

// The title with more after it: "Sourdough: the complete guide", "Why does it rise? The complete guide".
QString titled(const Topic &topic, const QString &rest);

// A sentence with places for the topic: "{t}" takes the words, "{tail}" the tail, "{lead}" the
// lead sentence and "{title}" the title. `fit` says which topics read in it.
enum class Fit {
    Thing,  // noun phrases only ("I tried {t} for 30 days")
    About,  // noun phrases and clauses ("the truth about {t}")
    Any,    // every topic ("Stop scrolling: {tail}")
};
struct Form {
    Fit fit;
    QString text;
};

bool fits(const Topic &topic, Fit fit);
QString filled(const Topic &topic, const QString &text);
// The first form the topic fits, filled; the forms should end with one that fits any topic.
QString firstFitting(const Topic &topic, const QList<Form> &forms);
// The forms of the narrowest fit the topic has, filled, so that a noun phrase reads "about
// sourdough" rather than "Sourdough: …"; the forms for any topic when none is narrower.
QList<QString> narrowest(const Topic &topic, const QList<Form> &forms);

// The nouns of a text, in runs of words that stand next to each other ("sourdough crust" in
// "why sourdough crust goes soft"). A general noun ("tips", "mistakes", "years") is marked so,
// for it says little on its own.
struct Noun {
    QString word;
    bool general = false;
};
QList<QList<Noun>> nounRuns(const QString &text);

} // namespace backend::topic_phrase
