#pragma once

#include "UI/icons.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The remake studio's tables and the texts it builds from a remake answer, apart from widgets.
namespace viral_remake {

struct Option {
    QString value;
    QString label;
    AppIcon icon = AppIcon::sparkles;
    QString description{};
};

const QList<Option> &videoTypes();
const QList<Option> &durations();
const QList<Option> &hookStrategies();
const QList<Option> &ctaGoals();
const QList<Option> &audioVibes();
const QList<Option> &platforms();
const QStringList &nicheSuggestions();
const QStringList &audienceSuggestions();
const QStringList &loadingMessages();

struct Preset {
    QString name;
    QString link;
    QString script;
    QString niche;
    QString topic;
    QString tone;
    QString videoType;
    QString duration;
    QString audience;
    QString hookStrategy;
    QString ctaGoal;
};
const QList<Preset> &presets();

// What the form holds when the remake is sent.
struct Form {
    QString workspaceId;
    QString link;
    QString script;
    QString niche;
    QString topic;
    QString tone;
    QString platform;
    QString videoType;
    QString duration;
    QString audience;
    QString painPoint;
    QString hookStrategy;
    QString ctaGoal;
    QString audioVibe;
};
// The fourteen keys in order; empty optional texts go out as null.
QJsonObject requestBody(const Form &form);

// A text member of the answer: absent or null gives the fallback, a text itself, anything else
// its JSON text form.
QString textOf(const QJsonObject &object, const QString &key, const QString &fallback = {});

struct Hook {
    QString text;
    QString category;
    int score = 95;
};
QList<Hook> hooksOf(const QJsonArray &entries);

// "TALKING HEAD · 30s": the first underscore made a blank, upper-cased.
QString resultSubtitle(const QString &videoType, const QString &duration);
QString sceneNumber(const QJsonObject &scene, int index);
QString sceneCopyText(const QJsonObject &scene, int index);
// The camera line: direction, " — " only when both are there, and the action.
QString cameraLine(const QJsonObject &scene);
QString captionCopyText(const QJsonObject &caption);
QStringList hashtagsOf(const QJsonObject &caption);

// The workspace project a remake is saved as.
QJsonObject projectFor(const QJsonObject &result, const QString &workspaceId, const QString &platform,
                       const QString &duration);

} // namespace viral_remake
