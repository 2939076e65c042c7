#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <string>

namespace backend_tests {

// Topics of the shapes users type, and what a generated text must keep of each.
struct TopicCase {
    enum Reads {
        Inside,      // a noun phrase: reads anywhere in a sentence
        AfterAbout,  // a clause: reads after "about", never as a sentence's subject
        Alone,       // a question, a list title, a sentence: only at a line's start or after a colon
    };
    const char *name;
    QString topic;         // as typed
    QString said;          // the words a text must hold whole (its first letter in either case)
    Reads reads;
    QStringList nouns;     // the nouns a tag may be made of, in lower case
};
const QList<TopicCase> &topicCases();

// What is wrong with a generated text: the topic missing or cut, the topic where it cannot
// read, doubled stops, a line of hashtags more or less than `tagLines`, a tag that is not made
// of the nouns (`extraNouns` adds the brand's: its niche and name). Empty when nothing is.
QStringList faultsOf(const QString &text, const TopicCase &topic, int tagLines,
                     const QStringList &extraNouns = {});

// What is wrong with the tags: each must be "#" and nouns of the topic (or `extraNouns`) run
// together, none twice, no numbered filler.
QStringList tagFaults(const QStringList &tags, const TopicCase &topic, const QStringList &extraNouns = {});

// Faults one to a line, for a test's message; empty when there are none.
std::string listed(const QStringList &faults);

// The lines of a text made only of hashtags.
QStringList hashtagLines(const QString &text);

} // namespace backend_tests
