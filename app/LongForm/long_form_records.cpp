/*
 * Turns JSON objects from the backend into typed records. Each fromJson wraps its object in a
 * Reader labelled with the record's name, then fills the fields one by one, using the local
 * helpers for required keys and the Reader's own calls with fallbacks for optional ones. Nested
 * records are built by the fromJson of their own type, so a failure in one scene or question fails
 * the record around it. PlanScene also goes the other way, into the JSON for an update.
 */
#include "LongForm/long_form_records.h"

#include "Utils/app_error.h"
#include "Utils/json_read.h"

using namespace Qt::StringLiterals;

namespace {

// Checks the kind, not the content: "" passes, while a number is refused rather than converted.
QString requiredText(const json_read::Reader &reader, QLatin1StringView key)
{
    const auto value = reader.value(key);
    if (!value.isString())
        reader.fail(key, "text");
    return value.toString();
}

// JSON has one number kind, so 6 and 6.5 both pass isDouble; the text "6" does not.
double requiredNumber(const json_read::Reader &reader, QLatin1StringView key)
{
    const auto value = reader.value(key);
    if (!value.isDouble())
        reader.fail(key, "number");
    return value.toDouble();
}

// The cast cuts off the fraction: 3.9 becomes 3.
int requiredInteger(const json_read::Reader &reader, QLatin1StringView key)
{
    return static_cast<int>(requiredNumber(reader, key));
}

// Keeps "no limit given" apart from a limit of 0, which a plain double could not do.
std::optional<double> optionalNumber(const json_read::Reader &reader, QLatin1StringView key)
{
    if (!reader.has(key))
        return std::nullopt;
    return reader.number(key);
}

// An absent key gives an empty list, but a single entry that is not an object fails the whole list
// instead of being skipped, so positions and counts stay as they were sent.
QList<QJsonObject> objectList(const json_read::Reader &reader, QLatin1StringView key)
{
    QList<QJsonObject> list;
    for (const auto &value : reader.optionalArray(key).value_or(QJsonArray())) {
        if (!value.isObject())
            reader.fail(key, "list of objects");
        list.append(value.toObject());
    }
    return list;
}

} // namespace

WizardQuestion WizardQuestion::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "WizardQuestion");
    WizardQuestion q;
    q.id = requiredText(r, "id"_L1);
    q.label = requiredText(r, "label"_L1);
    q.type = requiredText(r, "type"_L1);
    q.options = r.textList("options"_L1);
    // A JSON null is mapped to Undefined, the same as a missing key, so readers have one case to
    // test with isUndefined(). Defaults such as false, 0 or "" are kept as real values.
    q.defaultValue = json.contains(u"default"_s) && !json.value(u"default"_s).isNull() ? json.value(u"default"_s)
                                                                                      : QJsonValue(QJsonValue::Undefined);
    q.page = r.integer("page"_L1, 1);
    q.dependsOn = r.optionalText("depends_on"_L1);
    q.min = optionalNumber(r, "min"_L1);
    q.max = optionalNumber(r, "max"_L1);
    return q;
}

WizardQuestions WizardQuestions::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "WizardQuestions");
    WizardQuestions questions;
    for (const auto &value : r.optionalArray("fixed_questions"_L1).value_or(QJsonArray())) {
        if (!value.isObject())
            r.fail("fixed_questions"_L1, "list of objects");
        questions.fixedQuestions.append(WizardQuestion::fromJson(value.toObject()));
    }
    // Unlike the fixed questions, these entries are not checked for their kind: each is turned
    // into text.
    for (const auto &value : r.optionalArray("ai_questions"_L1).value_or(QJsonArray()))
        questions.aiQuestions.append(json_read::textForm(value));
    return questions;
}

PlanScene PlanScene::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "PlanScene");
    PlanScene scene;
    // The number is required because scenes are addressed by it in updates and in the service's
    // scene paths.
    scene.sceneNum = requiredInteger(r, "scene_num"_L1);
    scene.narration = r.text("narration"_L1);
    scene.visualPrompt = r.text("visual_prompt"_L1);
    // The fallbacks "still", 6.0 and "pending" repeat the member initialisers in the header, so
    // change both together.
    scene.visualType = r.text("visual_type"_L1, u"still"_s);
    scene.durationSec = r.number("duration_sec"_L1, 6.0);
    scene.status = r.text("status"_L1, u"pending"_s);
    scene.provider = r.optionalText("provider"_L1);
    scene.assetUrl = r.optionalText("asset_url"_L1);
    return scene;
}

// nullopt keeps the old text, while an empty string replaces it: copyWith(u"Hi"_s) changes the
// narration and leaves the visual prompt alone.
PlanScene PlanScene::copyWith(std::optional<QString> newNarration, std::optional<QString> newVisualPrompt) const
{
    PlanScene copy = *this;
    if (newNarration)
        copy.narration = *newNarration;
    if (newVisualPrompt)
        copy.visualPrompt = *newVisualPrompt;
    return copy;
}

// Duration, status, provider and asset are left out, so a change to those fields in a local copy
// is not sent with a plan update.
QJsonObject PlanScene::toUpdateJson() const
{
    return {{u"scene_num"_s, sceneNum}, {u"narration"_s, narration}, {u"visual_prompt"_s, visualPrompt},
            {u"visual_type"_s, visualType}};
}

VideoPlan VideoPlan::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "VideoPlan");
    VideoPlan plan;
    plan.planId = requiredText(r, "plan_id"_L1);
    plan.title = r.text("title"_L1);
    plan.platformDescription = r.text("platform_description"_L1);
    plan.hashtags = r.text("hashtags"_L1);
    for (const auto &scene : objectList(r, "scenes"_L1))
        plan.scenes.append(PlanScene::fromJson(scene));
    return plan;
}

PlanApproval PlanApproval::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "PlanApproval");
    PlanApproval approval;
    approval.jobId = requiredText(r, "job_id"_L1);
    approval.table = requiredText(r, "table"_L1);
    // toObject() gives an empty object for an entry of another kind, so such an entry keeps its
    // place in the list and does not fail the answer, unlike in objectList().
    for (const auto &value : r.optionalArray("records"_L1).value_or(QJsonArray()))
        approval.records.append(value.toObject());
    // An answer without the key counts as saved; just an explicit false marks the unsaved case.
    approval.saved = r.flag("saved"_L1, true);
    return approval;
}

QString PlanApproval::firstRecordId() const
{
    if (records.isEmpty())
        return {};
    const auto id = records.first().value(u"id"_s);
    // A first record whose id is missing or not a string also gives "", so the caller has to treat
    // "" as "no id" and not as proof of an empty list.
    return id.isString() ? id.toString() : QString();
}

TimelineData TimelineData::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "TimelineData");
    TimelineData timeline;
    timeline.planStatus = requiredText(r, "plan_status"_L1);
    timeline.totalDurationSec = requiredNumber(r, "total_duration_sec"_L1);
    // The scenes stay raw JSON and their entries are not checked here, so whoever reads them must
    // handle entries of an unexpected shape.
    timeline.scenes = r.optionalArray("scenes"_L1).value_or(QJsonArray());
    timeline.videoUrl = r.optionalText("video_url"_L1);
    return timeline;
}

AskAiResult AskAiResult::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "AskAiResult");
    AskAiResult result;
    result.explanation = r.text("explanation"_L1);
    result.affectedScenes = r.integerList("affected_scenes"_L1);
    return result;
}

PlanProgress PlanProgress::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "PlanProgress");
    PlanProgress progress;
    progress.planStatus = requiredText(r, "plan_status"_L1);
    progress.scenesDone = r.integer("scenes_done"_L1);
    progress.scenesTotal = r.integer("scenes_total"_L1);
    // These scenes remain plain objects, but each is at least known to be an object, unlike those
    // of TimelineData.
    progress.scenes = objectList(r, "scenes"_L1);
    return progress;
}

AvatarOption AvatarOption::fromJson(const QJsonObject &json)
{
    const json_read::Reader r(json, "AvatarOption");
    AvatarOption avatar;
    avatar.id = requiredText(r, "id"_L1);
    avatar.avatarName = r.text("avatar_name"_L1, u"Avatar"_s);
    avatar.avatarThumbnail = r.optionalText("avatar_thumbnail"_L1);
    return avatar;
}
