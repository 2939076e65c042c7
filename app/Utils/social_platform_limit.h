#pragma once

#include <QList>
#include <QString>

#include <optional>

// A platform a text is measured against, with its label and its limit in characters.
class SocialPlatformLimit final {
public:
    enum Value { twitter, linkedIn, instagram, youtubeTitle, youtubeDescription, tiktok };

    constexpr SocialPlatformLimit(Value value = twitter) : _value(value) {}
    constexpr Value value() const { return _value; }
    QString label() const;
    int limit() const;

    // The platform a tool's name stands for; unknown names and none give twitter.
    static SocialPlatformLimit fromString(const std::optional<QString> &name);
    // Every platform, in the order the chooser lists them.
    static QList<SocialPlatformLimit> all();

    friend constexpr bool operator==(SocialPlatformLimit a, SocialPlatformLimit b) { return a._value == b._value; }

private:
    Value _value;
};

// The word count of a counter: pieces between runs of white space of the trimmed text.
int platformWordCount(const QString &text);
