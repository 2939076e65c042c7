/*
 * Reads and writes skills through the backend's HTTP routes and converts skill lists to and from
 * JSON documents and ZIP archives. Skill requests go through sendSkills, and requireSuccess turns
 * a status outside 2xx into an AppError before the body is read. Import has two stages: the
 * parsers turn a file into presets without touching the network, then importSkillsUpsert fetches
 * the workspace's skills and creates or updates one preset at a time. Export works on skills
 * already in memory. Nothing is kept between calls.
 */
#include "Services/Api/skill_service.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"
#include "Utils/json_read.h"
#include "Utils/ordered_json.h"
#include "Utils/zip_archive.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;
using backend_request::TokenSource;

namespace {

const QString manifestName = u"skills_manifest.json"_s;
const QString formatVersion = u"1.0"_s;

QString skillsPath(const QString &workspaceId)
{
    return backend_request::path(u"/workspaces/%1/skills"_s, workspaceId);
}

QString skillPath(const QString &workspaceId, const QString &skillId)
{
    return backend_request::path(u"/workspaces/%1/skills/%2"_s, workspaceId, skillId);
}

bool succeeded(const Answer &answer)
{
    return answer.status >= 200 && answer.status < 300;
}

// The prefix ends in an open bracket that is closed here: "Failed to load skills (" with status
// 404 and body "gone" reads "Failed to load skills (404): gone".
void requireSuccess(const Answer &answer, const QString &prefix)
{
    if (!succeeded(answer))
        throw AppError(prefix + QString::number(answer.status) + u"): "_s + QString::fromUtf8(answer.body));
}

QCoro::Task<Answer> sendSkills(QByteArray method, QString path, std::optional<QJsonValue> body = {})
{
    const Request request{.method = method, .path = path, .body = body, .token = TokenSource::Lenient,
                          .headers = HeaderSet::Plain};
    co_return co_await backend_request::send(request);
}

QList<WorkspaceSkill> skillsOf(const Answer &answer)
{
    return json_read::readList(answer.listUnder(u"skills"_s), "WorkspaceSkill", &WorkspaceSkill::fromJson);
}

// Shared by create and update, so both send the same five keys. The three texts are trimmed; icon
// and category go out as given.
QJsonObject skillBody(const QString &name, const QString &description, const QString &instructions,
                      const QString &icon, const QString &category)
{
    return QJsonObject{{u"name"_s, name.trimmed()},
                       {u"description"_s, description.trimmed()},
                       {u"instructions"_s, instructions.trimmed()},
                       {u"icon"_s, icon},
                       {u"category"_s, category}};
}

QString exportedAt()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// An ordered node keeps the keys in this order, where QJsonObject would sort them. The skill's id
// is left out, so an import can match by name only.
ordered_json::Node exportObject(const WorkspaceSkill &skill)
{
    return ordered_json::Node::object({{u"name"_s, skill.name},
                                       {u"description"_s, skill.description},
                                       {u"instructions"_s, skill.instructions},
                                       {u"icon"_s, skill.icon},
                                       {u"category"_s, skill.category}});
}

// A front-matter value between double quotes. Backslash, double quote, line breaks and the
// second of two dashes are escaped, so a value can never end its line, its quotes or the
// front matter ("---") early.
QString quoted(const QString &value)
{
    QString out = u"\""_s;
    QChar previous;
    for (const QChar c : value) {
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'"')
            out += u"\\\""_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if (c == u'-' && previous == u'-')
            out += u"\\-"_s;
        else
            out += c;
        // Holds the source character, not what was written, so every dash after the first in a run
        // is escaped: three dashes become -\-\-. The reader splits on three dashes wherever they
        // stand, not just at the start of a line.
        previous = c;
    }
    return out + u'"';
}

// The value of a front-matter line as we write it: one quoted, escaped text. None when the
// text is not in that form (files written elsewhere), which are read the lenient way.
std::optional<QString> unquoted(const QString &raw)
{
    // A lone quote both starts and ends the text, so the length check keeps it from passing as a
    // quoted value.
    if (raw.size() < 2 || !raw.startsWith(u'"') || !raw.endsWith(u'"'))
        return std::nullopt;
    QString out;
    const qsizetype end = raw.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = raw.at(i);
        if (c == u'"')
            return std::nullopt;  // a bare quote inside: not our form
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= end)
            return std::nullopt;  // the closing quote is escaped
        // Stepping over the escaped character keeps it from being read again: an escaped backslash
        // followed by n gives a backslash and an n, not a line break.
        const QChar next = raw.at(++i);
        if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\' || next == u'"' || next == u'-')
            out += next;
        else
            out += u'\\' + QString(next);  // unknown escapes stay as written
    }
    return out;
}

// Tries the strict form first. Failing that, every double quote is dropped and the rest trimmed:
// My "best" skill becomes My best skill.
QString frontMatterValue(const QString &rest)
{
    const QString trimmed = rest.trimmed();
    if (auto value = unquoted(trimmed))
        return *value;
    return QString(rest).remove(u'"').trimmed();
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Converting to QString is what runs the decoder, so hasError has meaning only after this
    // line.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString textOrDefault(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (json_read::isAbsent(value))
        return fallback;
    const QString text = json_read::textForm(value);
    return text.isEmpty() ? fallback : text;
}

QString textOrEmpty(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return json_read::isAbsent(value) ? QString() : json_read::textForm(value);
}

} // namespace

QCoro::Task<QList<WorkspaceSkill>> SkillService::getSkills(QString workspaceId)
{
    const auto answer = co_await sendSkills("GET", skillsPath(workspaceId));
    requireSuccess(answer, u"Failed to load skills ("_s);
    co_return skillsOf(answer);
}

// Tries one request for everything, then falls back to one request per workspace. Any
// std::exception from the first attempt leads to the fallback, not only a missing route.
QCoro::Task<QList<WorkspaceSkill>> SkillService::getAllSkills()
{
    try {
        const auto answer = co_await sendSkills("GET", u"/skills"_s);
        requireSuccess(answer, u"Failed to load skills ("_s);
        co_return skillsOf(answer);
    } catch (const std::exception &) {
        // Older backends have no cross-workspace list: ask each workspace instead.
    }
    // The fallback stands outside the handler because co_await is not allowed inside a catch
    // block.
    QList<WorkspaceSkill> all;
    const auto workspaces = co_await ApiService::getWorkspaces();
    for (const auto &workspace : workspaces) {
        const QJsonValue id = workspace.value(u"id"_s);
        if (json_read::isAbsent(id))
            continue;
        // Asked one after the other, so the result follows the workspace order; an exception from
        // one workspace ends the whole call and drops what was gathered.
        all += co_await getSkills(json_read::textForm(id));
    }
    co_return all;
}

QCoro::Task<WorkspaceSkill> SkillService::createSkill(QString workspaceId, QString name, QString description,
                                                      QString instructions, QString icon, QString category)
{
    const QJsonObject body = skillBody(name, description, instructions, icon, category);
    const auto answer = co_await sendSkills("POST", skillsPath(workspaceId), body);
    requireSuccess(answer, u"Failed to create skill ("_s);
    co_return WorkspaceSkill::fromJson(answer.object());
}

QCoro::Task<WorkspaceSkill> SkillService::updateSkill(QString workspaceId, QString skillId, QString name,
                                                      QString description, QString instructions, QString icon,
                                                      QString category)
{
    const QJsonObject body = skillBody(name, description, instructions, icon, category);
    const auto answer = co_await sendSkills("PATCH", skillPath(workspaceId, skillId), body);
    requireSuccess(answer, u"Failed to update skill ("_s);
    co_return WorkspaceSkill::fromJson(answer.object());
}

// The skill id comes first here and the workspace id second, the reverse of updateSkill; both are
// QString, so a swap compiles.
QCoro::Task<> SkillService::deleteSkill(QString skillId, QString workspaceId)
{
    const auto answer = co_await sendSkills("DELETE", skillPath(workspaceId, skillId));
    requireSuccess(answer, u"Failed to delete skill ("_s);
}

QString SkillService::exportToJson(const QList<WorkspaceSkill> &skills)
{
    auto list = ordered_json::Node::array();
    for (const auto &skill : skills)
        list.append(exportObject(skill));
    const auto document = ordered_json::Node::object(
        {{u"version"_s, formatVersion}, {u"exported_at"_s, exportedAt()}, {u"skills"_s, list}});
    return QString::fromUtf8(document.pretty());
}

// Builds the manifest and the Markdown files in one pass so that each filename in the manifest
// matches its entry. The manifest leaves out the instructions, which stand only in the Markdown
// files.
QByteArray SkillService::exportToZip(const QList<WorkspaceSkill> &skills)
{
    // Names that differ only in letter case sanitize alike; each still gets its own file.
    QSet<QString> taken;
    auto manifestSkills = ordered_json::Node::array();
    QList<zip_archive::Entry> files;
    for (const auto &skill : skills) {
        const QString entryName = zip_archive::uniqueName(u"skills/"_s + _sanitizeFilename(skill.name) + u".md"_s, taken);
        // mid(7) cuts off "skills/": skills/daily_tips.md is listed as daily_tips.md.
        manifestSkills.append(ordered_json::Node::object({{u"name"_s, skill.name},
                                                          {u"description"_s, skill.description},
                                                          {u"icon"_s, skill.icon},
                                                          {u"category"_s, skill.category},
                                                          {u"filename"_s, entryName.mid(7)}}));
        files.append({.name = entryName, .bytes = _markdownOf(skill).toUtf8()});
    }
    const auto manifest = ordered_json::Node::object(
        {{u"version"_s, formatVersion}, {u"exported_at"_s, exportedAt()}, {u"skills"_s, manifestSkills}});
    QList<zip_archive::Entry> entries{{.name = manifestName, .bytes = manifest.pretty()}};
    entries += files;
    return zip_archive::write(entries);
}

// The instructions follow the front matter unescaped and may contain three dashes themselves,
// since _parseMarkdownSkill joins the pieces after the closing fence again.
QString SkillService::_markdownOf(const WorkspaceSkill &skill)
{
    return u"---\n"_s + u"name: "_s + quoted(skill.name) + u"\nicon: "_s + quoted(skill.icon) + u"\ncategory: "_s
           + quoted(skill.category) + u"\ndescription: "_s + quoted(skill.description) + u"\n---\n\n"_s
           + skill.instructions;
}

QList<SkillPreset> SkillService::parseImportJson(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(u"Could not read the skills file: "_s + error.errorString() + u'.');
    // Two shapes are accepted: a bare array, or an object with the array under "skills" as
    // exportToJson writes it.
    QJsonArray items;
    if (document.isArray())
        items = document.array();
    else if (document.isObject() && document.object().value(u"skills"_s).isArray())
        items = document.object().value(u"skills"_s).toArray();
    else
        throw AppError(u"Invalid skills JSON format."_s);

    QList<SkillPreset> presets;
    for (const QJsonValue &item : std::as_const(items)) {
        if (!item.isObject())
            throw AppError(u"Every skill in the file must be a JSON object."_s);
        const QJsonObject object = item.toObject();
        SkillPreset preset;
        const QJsonValue name = object.value(u"name"_s);
        // Only an absent name becomes "Imported Skill"; a present but empty one stays empty and
        // the entry is dropped below.
        preset.name = json_read::isAbsent(name) ? u"Imported Skill"_s : json_read::textForm(name);
        preset.description = textOrEmpty(object, u"description"_s);
        preset.instructions = textOrEmpty(object, u"instructions"_s);
        // Passing the field's own value as fallback keeps the default declared in SkillPreset.
        preset.icon = textOrDefault(object, u"icon"_s, preset.icon);
        preset.category = textOrDefault(object, u"category"_s, preset.category);
        // Incomplete entries are skipped without an error, so a manifest from exportToZip, which
        // has no instructions, yields an empty list.
        if (!preset.name.isEmpty() && !preset.instructions.isEmpty())
            presets.append(preset);
    }
    return presets;
}

// Uses the manifest if it yields at least one preset, else the Markdown files; the two are never
// mixed. An archive from exportToZip goes the second way.
QList<SkillPreset> SkillService::parseImportZip(const QByteArray &bytes)
{
    const zip_archive::Contents contents = zip_archive::read(bytes);
    if (const auto *manifest = contents.find(manifestName)) {
        if (const auto text = strictUtf8(manifest->bytes)) {
            try {
                const auto presets = parseImportJson(*text);
                if (!presets.isEmpty())
                    return presets;
            } catch (const std::exception &) {
                // a manifest we cannot use: the Markdown files still hold the skills
            }
        }
    }
    QList<SkillPreset> presets;
    for (const auto &entry : contents.entries) {
        if (!entry.name.endsWith(u".md"_s) || entry.name.startsWith(u"__MACOSX"_s))
            continue;
        const auto text = strictUtf8(entry.bytes);
        if (!text)
            continue;
        presets.append(_parseMarkdownSkill(*text, entry.name));
    }
    return presets;
}

// After lower-casing, each UTF-16 unit outside the kept set becomes one underscore: "Q&A: Tips!"
// gives q_a__tips_. Different names can end up alike, which exportToZip resolves through
// uniqueName.
QString SkillService::_sanitizeFilename(const QString &name)
{
    QString out = name.toLower();
    for (QChar &c : out) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!kept)
            c = u'_';
    }
    return out;
}

SkillPreset SkillService::_parseMarkdownSkill(const QString &text, const QString &path)
{
    // The path supplies the name when the file has no name line: skills/daily_tips.md becomes
    // daily_tips.
    const QString defaultName = QString(path).remove(u".md"_s).remove(u"skills/"_s);
    SkillPreset preset;
    preset.name = defaultName;
    // For text opening with a fence, piece 0 is empty, piece 1 the front matter and the rest the
    // instructions, so fewer than three pieces means the fence was never closed.
    const QStringList pieces = text.split(u"---"_s);
    if (!text.startsWith(u"---"_s) || pieces.size() < 3) {
        preset.instructions = text;
        return preset;
    }
    // Joining with the separator restores any three dashes that belonged to the instructions.
    preset.instructions = pieces.mid(2).join(u"---"_s).trimmed();
    const QStringList lines = pieces.at(1).split(u'\n');
    const std::pair<QString, QString SkillPreset::*> keys[] = {
        {u"name:"_s, &SkillPreset::name},
        {u"description:"_s, &SkillPreset::description},
        {u"icon:"_s, &SkillPreset::icon},
        {u"category:"_s, &SkillPreset::category},
    };
    for (const QString &rawLine : lines) {
        // Trimming also removes the carriage return that a CRLF file leaves after the split.
        const QString line = rawLine.trimmed();
        for (const auto &[key, field] : keys) {
            if (!line.startsWith(key))
                continue;
            // indexOf is 0 here, so the value starts right after the key. A key with nothing
            // behind it overwrites the default with empty text, and a repeated key keeps its last
            // value.
            preset.*field = frontMatterValue(line.mid(line.indexOf(key) + key.size()));
            break;
        }
    }
    return preset;
}

// Works through the presets in order, one request each. A failure ends the run with the earlier
// presets already written; the count is returned only if all went through.
QCoro::Task<int> SkillService::importSkillsUpsert(QList<SkillPreset> presets, QString workspaceId)
{
    const auto existing = co_await getSkills(workspaceId);
    QHash<QString, QString> idByKey;
    // When several existing skills share a key, the last one listed takes the update, as insert
    // replaces the entry.
    for (const auto &skill : existing)
        idByKey.insert(skill.name.trimmed().toLower(), skill.id);
    for (const auto &preset : presets) {
        const auto found = idByKey.constFind(preset.name.trimmed().toLower());
        if (found == idByKey.constEnd())
            co_await createSkill(workspaceId, preset.name, preset.description, preset.instructions, preset.icon,
                                 preset.category);
        else
            co_await updateSkill(workspaceId, *found, preset.name, preset.description, preset.instructions,
                                 preset.icon, preset.category);
    }
    co_return int(presets.size());
}

// Parsing comes before any request, so an unreadable file raises with nothing written.
QCoro::Task<int> SkillService::importFromJson(QString text, QString workspaceId)
{
    const auto presets = parseImportJson(text);
    co_return co_await importSkillsUpsert(presets, workspaceId);
}

QCoro::Task<int> SkillService::importFromZip(QString workspaceId, QByteArray bytes)
{
    const auto presets = parseImportZip(bytes);
    co_return co_await importSkillsUpsert(presets, workspaceId);
}
