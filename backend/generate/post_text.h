#pragma once

#include "generate/topic_phrase.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace backend::post_text {

// What the generator knows of the brand, from the workspace's fields.
struct Brand {
    QString name{};
    QString niche{};
    QString tone{};
    QString audience{};

    static Brand fromWorkspace(const QJsonObject &workspace);
};

// A brand field that the generated texts set inside a sentence: trimmed, without the stop or
// comma the user may have typed at its end ("enthusiasts." would read "enthusiasts., the").
QString phraseOf(const QJsonObject &workspace, const QString &key);

// The user's own words of a request: what the studio appends to a description ("--- Attached
// Reference Materials ---", a connected tool's summary, the active skills) cut off, so none of
// it becomes a title, hook, caption or hashtag.
QString requestOf(const QString &description);

// What a request is about, whole, and how it reads: the studio's additions and the ask
// ("Write 5 hooks for …") left out, so a text names the topic instead of repeating the request.
topic_phrase::Topic topicOf(const QString &request);

// A platform's id as people write it: "linkedin" gives "LinkedIn"; an unknown id is kept.
QString platformName(const QString &platform);

// The longest post and the number of hashtags that suit a platform.
struct PlatformRules {
    int maxLength = 2200;
    int hashtags = 5;
};
PlatformRules rulesFor(const QString &platform);

// A post built only from its inputs: the same inputs give the same text. A hook line, two or
// three body lines, a call to action and hashtags, within the platform's length. The answers'
// "tone" sets the voice over the brand's, and "include_hashtags" false leaves the tags out.
// Facts (sentences of the user's notes) take the place of the general body lines, in their
// order; on a short platform the tags, then the call to action, then the last facts give way.
QString generate(const QString &topic, const QString &platform, const Brand &brand,
                 const QJsonObject &answers = {}, const QStringList &facts = {});

// The text cut to at most `maxLength` at the end of a word, with "…" where it was cut.
QString fitted(const QString &text, int maxLength);

// Short "#Tags" made of the nouns of the request and of the niche (two or three that stand
// together make one tag of their own: "#SourdoughCrust"), the brand's tag last when it is short
// too; at most `count`, and fewer when the words have fewer nouns.
QStringList hashtags(const QString &topic, const Brand &brand, int count);

} // namespace backend::post_text
