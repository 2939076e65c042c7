/*
 * Pure rules over JSON answers and records, plus one function that closes pages. Question
 * definitions and the current answers go in; slider numbers, visibility, the allowed options and a
 * replacement model come out, and nothing is stored between calls. The answers object links the
 * questions: a boolean answer shows or hides others, and the quality and ratio answers narrow the
 * video models. Missing and null values are reduced to empty text early, so later checks need only
 * test for emptiness.
 */
#include "ContentFlow/content_flow_logic.h"

#include "UI/Layout/page_navigator.h"
#include "Utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace content_flow {

int SliderRange::divisions() const
{
    // The defaults give (180 - 10) / 5 = 34. A step of zero or less yields 0 instead of dividing
    // by it.
    return step > 0 ? int(std::lround((max - min) / step)) : 0;
}

SliderRange sliderRange(const FixedQuestion &question)
{
    return {question.min.value_or(10), question.max.value_or(180), question.step.value_or(5)};
}

int sliderShownValue(const QJsonValue &answer, const SliderRange &range)
{
    const double value = answer.isDouble() ? answer.toDouble() : range.min;
    // std::clamp needs ordered bounds, so a maximum below the minimum is raised to it: 10 to 5
    // shows 10.
    return int(std::lround(std::clamp(value, range.min, std::max(range.min, range.max))));
}

QString secondsText(int seconds)
{
    if (seconds < 60)
        return u"%1 seconds"_s.arg(seconds);
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    if (rest == 0)
        return u"%1 min (%2 s)"_s.arg(minutes).arg(seconds);
    return u"%1 min %2 sec (%3 s)"_s.arg(minutes).arg(rest).arg(seconds);
}

QString answerText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    return json_read::textForm(value);
}

bool isTrue(const QJsonValue &value)
{
    // Only a JSON boolean counts; the text "true" or the number 1 does not.
    return value.isBool() && value.toBool();
}

// An unanswered question counts as not true, so it hides what depends on it and shows what depends
// on its opposite. When both conditions are set, both must hold.
bool isVisible(const FixedQuestion &question, const QJsonObject &answers)
{
    if (question.dependsOn && !isTrue(answers.value(*question.dependsOn)))
        return false;
    if (question.dependsOnNot && isTrue(answers.value(*question.dependsOnNot)))
        return false;
    return true;
}

QStringList choiceOptions(const FixedQuestion &question, const QJsonObject &answers)
{
    if (question.id != u"video_model"_s)
        return question.options;
    const QString quality = answerText(answers.value(u"video_quality"_s)).toLower();
    const QString aspect = answerText(answers.value(u"aspect_ratio"_s)).toLower();
    QStringList kept = question.options;
    // Only the option is lowercased here, so the word must be passed in lower case.
    const auto keepOnly = [&kept](const QString &word) {
        kept.removeIf([&word](const QString &option) { return !option.toLower().contains(word); });
    };
    // The first match wins: "4K high" keeps the veo options and never reaches the ltx rule.
    if (quality.contains(u"4k"_s) || quality.contains(u"ultra"_s))
        keepOnly(u"veo"_s);
    else if (quality.contains(u"1080p"_s) || quality.contains(u"high"_s))
        kept.removeIf([](const QString &option) { return option.toLower().contains(u"ltx"_s); });
    if (aspect.contains(u"4:5"_s))
        keepOnly(u"kling"_s);
    // The ratio filter works on what the quality filter left. With "Veo" and "Kling", 4K plus 4:5
    // removes both, and the full list returns so that the choice is never emptied by filtering.
    return kept.isEmpty() ? question.options : kept;
}

// No value means the current answer can stay, or that there is nothing to pick from.
std::optional<QString> correctedVideoModel(const QStringList &options, const QJsonValue &answer)
{
    if (options.isEmpty())
        return std::nullopt;
    const bool missing = answer.isUndefined() || answer.isNull();
    if (missing || !options.contains(answerText(answer)))
        return options.first();
    return std::nullopt;
}

AppIcon dropdownIcon(const QString &questionId)
{
    const QString id = questionId.toLower();
    // Order decides when an id holds several words: "voice_model" gets the sparkles, not the
    // microphone.
    if (id.contains(u"model"_s) || id.contains(u"engine"_s))
        return AppIcon::sparkles;
    if (id.contains(u"quality"_s) || id.contains(u"resolution"_s))
        return AppIcon::star;
    if (id.contains(u"aspect"_s))
        return AppIcon::image;
    if (id.contains(u"voice"_s) || id.contains(u"language"_s))
        return AppIcon::mic;
    if (id.contains(u"music"_s))
        return AppIcon::musicNote;
    return AppIcon::settings;
}

QJsonObject initialAnswers(const QList<FixedQuestion> &questions)
{
    QJsonObject answers;
    // Inserting an undefined value into a QJsonObject removes the key, so it becomes null to keep
    // every question present.
    for (const auto &question : questions)
        answers.insert(question.id, question.defaultValue.isUndefined() ? QJsonValue() : question.defaultValue);
    return answers;
}

QJsonObject aiAnswersFrom(const QList<std::pair<QString, QString>> &typed)
{
    QJsonObject answers;
    for (const auto &[question, text] : typed) {
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            answers.insert(question, trimmed);
    }
    return answers;
}

bool isDone(const QString &status)
{
    // The backend ends its jobs as "completed"; "done" is the other finished name in use.
    return status == u"done"_s || status == u"completed"_s;
}

bool isFailed(const QString &status)
{
    // A cancelled job will not finish either; waiting on it would never end.
    return status == u"failed"_s || status == u"cancelled"_s;
}

QString textOf(const QJsonValue &value)
{
    return answerText(value);
}

QString recordText(const QJsonObject &record)
{
    QString text = textOf(record.value(u"text"_s)).trimmed();
    // Trimming comes before this test, so a text of spaces alone also falls back.
    if (text.isEmpty())
        text = textOf(record.value(u"result_text"_s)).trimmed();
    return text;
}

QString recordProjectId(const QJsonObject &record)
{
    const QString id = textOf(record.value(u"id"_s));
    return id.isEmpty() ? textOf(record.value(u"project_id"_s)) : id;
}

QString recordProjectName(const QJsonObject &record)
{
    const QString name = textOf(record.value(u"project_name"_s));
    return name.isEmpty() ? textOf(record.value(u"title"_s)) : name;
}

QStringList recordImageLinks(const QJsonObject &record)
{
    QStringList links;
    for (const auto &value : record.value(u"image_urls"_s).toArray()) {
        const QString link = textOf(value);
        if (!link.isEmpty())
            links << link;
    }
    return links;
}

void finishWizard(QWidget *context)
{
    auto *navigator = PageNavigator::of(context);
    if (!navigator)
        return;
    // Reads the depth anew on each call, so it judges the page on top after each pop.
    const auto isAnchor = [navigator] {
        const QString name = navigator->routeNameAt(navigator->depth() - 1);
        return name == u"/PlatformPickerPage"_s || name == u"/CreateProject"_s;
    };
    while (navigator->canPop() && !isAnchor())
        navigator->pop();
    // Without an anchor the loop runs until nothing can be popped, and this check then skips the
    // final pop and its result.
    if (navigator->canPop())
        navigator->pop(QVariant(true));
}

} // namespace content_flow
