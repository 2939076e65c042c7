#pragma once

// The wizard's rules that need no widget: question controls, the video-model filter, the job
// socket's frames, the record fields the result reads and how the wizard closes.

#include "Services/Api/zodezer_ovud_service.h"
#include "UI/icons.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace content_flow {

// ---- questions

struct SliderRange {
    double min = 10;
    double max = 180;
    double step = 5;
    int divisions() const;
};
SliderRange sliderRange(const FixedQuestion &question);
// The whole seconds a slider shows: the answer when it is a number, else the minimum, clamped.
int sliderShownValue(const QJsonValue &answer, const SliderRange &range);
// "45 seconds", "2 min (120 s)", "1 min 30 sec (90 s)".
QString secondsText(int seconds);

// A JSON value as a choice compares it: texts as they stand, numbers and booleans written out.
QString answerText(const QJsonValue &value);
bool isTrue(const QJsonValue &value);
// Whether a question shows, from its depends_on / depends_on_not and the current answers.
bool isVisible(const FixedQuestion &question, const QJsonObject &answers);
// The options of a choice, those of "video_model" filtered by the quality and ratio answers.
QStringList choiceOptions(const FixedQuestion &question, const QJsonObject &answers);
// The answer "video_model" must take because its current one is not among the options, if any.
std::optional<QString> correctedVideoModel(const QStringList &options, const QJsonValue &answer);
// Five options or more go into a dropdown; fewer are chips.
inline bool usesDropdown(const QStringList &options) { return options.size() >= 5; }
AppIcon dropdownIcon(const QString &questionId);

// The first answers: each question's default (null without one) and each text question's
// default as text.
QJsonObject initialAnswers(const QList<FixedQuestion> &questions);
// Only the AI answers whose trimmed text is not empty, trimmed.
QJsonObject aiAnswersFrom(const QList<std::pair<QString, QString>> &typed);

// ---- the job

// How the follower's statuses end the page.
bool isDone(const QString &status);
bool isFailed(const QString &status);

// ---- records

QString textOf(const QJsonValue &value);
// "text", else "result_text", trimmed.
QString recordText(const QJsonObject &record);
// "id", else "project_id".
QString recordProjectId(const QJsonObject &record);
// "project_name", else "title"; empty when neither.
QString recordProjectName(const QJsonObject &record);
QStringList recordImageLinks(const QJsonObject &record);

// ---- closing the wizard

// Pops every page above the nearest route named "/PlatformPickerPage" or "/CreateProject" (or
// up to the first page), then that page too with the result true.
void finishWizard(QWidget *context);

} // namespace content_flow
