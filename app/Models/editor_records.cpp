/*
 * Converts the video editor's records from and to JSON and interprets the status of a render job.
 * Reading goes through a json_read reader that carries the record's name, with defaults filling in
 * for missing keys. A clip reads and writes its nested overlay through TextOverlay's own
 * functions, and a project runs its clips through EditorClip::fromJson purely as a check. Optional
 * values stay distinct from zero or empty in both directions: they are none when not given and are
 * left out when written.
 */
#include "Models/editor_records.h"

#include "Utils/app_error.h"
#include "Utils/json_read.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Asks for the key first, so that "not given" stays none instead of turning into a number such as
// 0.
std::optional<double> optionalNumber(const json_read::Reader &reader, QLatin1StringView key)
{
    if (!reader.has(key))
        return std::nullopt;
    return reader.number(key);
}

} // namespace

TextOverlay TextOverlay::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "TextOverlay");
    TextOverlay overlay;
    overlay.text = reader.text("text"_L1);
    overlay.startTime = reader.number("start_time"_L1, 0.0);
    overlay.endTime = optionalNumber(reader, "end_time"_L1);
    overlay.position = reader.text("position"_L1, u"bottom"_s);
    return overlay;
}

QJsonObject TextOverlay::toJson() const
{
    QJsonObject json{{u"text"_s, text}, {u"start_time"_s, startTime}};
    // Tests presence, not value: an end time of 0 is written, and an unset one leaves the key out.
    if (endTime)
        json.insert(u"end_time"_s, *endTime);
    json.insert(u"position"_s, position);
    return json;
}

EditorClip EditorClip::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "EditorClip");
    EditorClip clip;
    clip.assetUrl = reader.text("asset_url"_L1);
    // Falls back to the asset URL, which must therefore be read first. Two clips of one asset
    // without ids end up with the same id.
    clip.id = reader.text("id"_L1, clip.assetUrl);
    clip.order = reader.integer("order"_L1, 0);
    clip.trimStartSeconds = optionalNumber(reader, "trim_start_seconds"_L1);
    clip.trimEndSeconds = optionalNumber(reader, "trim_end_seconds"_L1);
    clip.fadeIn = reader.flag("fade_in"_L1, false);
    clip.fadeOut = reader.flag("fade_out"_L1, false);
    if (const auto overlay = reader.optionalObject("text_overlay"_L1))
        clip.textOverlay = TextOverlay::fromJson(*overlay);
    return clip;
}

// Since the id is left out, a clip read back from this object takes its asset URL as id.
QJsonObject EditorClip::toJson() const
{
    QJsonObject json{{u"asset_url"_s, assetUrl}, {u"order"_s, order}};
    if (trimStartSeconds)
        json.insert(u"trim_start_seconds"_s, *trimStartSeconds);
    if (trimEndSeconds)
        json.insert(u"trim_end_seconds"_s, *trimEndSeconds);
    json.insert(u"fade_in"_s, fadeIn);
    json.insert(u"fade_out"_s, fadeOut);
    if (textOverlay)
        json.insert(u"text_overlay"_s, textOverlay->toJson());
    return json;
}

// Starts from a full copy, so id and asset URL carry over unchanged. An empty member means "keep",
// so an optional value can be replaced here but not reset to none.
EditorClip EditorClip::copyWith(const Changes &changes) const
{
    EditorClip copy = *this;
    if (changes.order)
        copy.order = *changes.order;
    if (changes.trimStartSeconds)
        copy.trimStartSeconds = changes.trimStartSeconds;
    if (changes.trimEndSeconds)
        copy.trimEndSeconds = changes.trimEndSeconds;
    // The test asks whether a value was given, so an explicit false does switch the fade off.
    if (changes.fadeIn)
        copy.fadeIn = *changes.fadeIn;
    if (changes.fadeOut)
        copy.fadeOut = *changes.fadeOut;
    if (changes.textOverlay)
        copy.textOverlay = changes.textOverlay;
    if (changes.duration)
        copy.duration = changes.duration;
    return copy;
}

EditorProject EditorProject::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "EditorProject");
    EditorProject project;
    // "project_id" is consulted only when "id" is not there.
    project.id = reader.has("id"_L1) ? reader.text("id"_L1) : reader.text("project_id"_L1);
    // The other keys are read for their kinds only: a malformed answer fails as a whole.
    reader.optionalText("title"_L1);
    reader.optionalText("workspace_id"_L1);
    reader.optionalText("status"_L1);
    reader.optionalText("result_url"_L1);
    reader.optionalText("last_job_id"_L1);
    reader.optionalText("created_at"_L1);
    reader.optionalText("updated_at"_L1);
    if (const auto clips = reader.optionalArray("clips"_L1)) {
        for (const auto &clip : *clips) {
            if (!clip.isObject())
                reader.fail("clips"_L1, "a list of objects");
            // The parsed clip is dropped; the call is made for the error it raises on a malformed
            // one. A missing or empty list passes.
            EditorClip::fromJson(clip.toObject());
        }
    }
    return project;
}

// An empty object reads as a job at progress 0 that is still processing, with neither result nor
// error.
EditorJobStatus EditorJobStatus::fromJson(const QJsonObject &json)
{
    const json_read::Reader reader(json, "EditorJobStatus");
    EditorJobStatus status;
    status.status = reader.text("status"_L1, u"processing"_s);
    status.progress = reader.integer("progress"_L1, 0);
    status.stage = reader.text("stage"_L1, u"Processing"_s);
    status.resultUrl = reader.optionalText("result_url"_L1);
    status.error = reader.optionalText("error"_L1);
    return status;
}

// Two spellings count as finished. A job can be neither done nor failed, so the negation of one
// does not imply the other.
bool EditorJobStatus::isDone() const
{
    return status == u"completed"_s || status == u"done"_s;
}

bool EditorJobStatus::isFailed() const
{
    return status == u"failed"_s;
}
