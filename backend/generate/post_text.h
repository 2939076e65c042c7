#pragma once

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

// The longest post and the number of hashtags that suit a platform.
struct PlatformRules {
    int maxLength = 2200;
    int hashtags = 5;
};
PlatformRules rulesFor(const QString &platform);

// A post built only from its inputs: the same inputs give the same text. A hook line, two or
// three body lines, a call to action and hashtags, within the platform's length.
QString generate(const QString &topic, const QString &platform, const Brand &brand,
                 const QJsonObject &answers = {});

// "#word" tags from the topic and the niche, the brand's tag last; at most `count`.
QStringList hashtags(const QString &topic, const Brand &brand, int count);

} // namespace backend::post_text
