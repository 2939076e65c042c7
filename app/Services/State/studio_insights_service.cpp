/*
 * Keeps the list of the user's creations and the figures computed from it. The list is first read
 * from preferences, then extended by recorded activities and by a sync that merges cached
 * projects, backend projects and generation histories by id. Each of these paths ends in
 * _computeMetricsFromRecords(), which replaces list and figures together; recording and syncing
 * then store the list. Local reading has to finish before an activity is added, because it
 * replaces the whole list.
 */
#include "Services/State/studio_insights_service.h"

#include "Services/Api/api_service.h"
#include "Services/Api/api_service_support.h"
#include "Services/Api/supabase_service.h"
#include "Services/State/offline_cache_service.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "Utils/iso_time.h"
#include "Utils/json_read.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

const QString StudioInsightsService::storageKey = u"vantrelai_real_insights_creations_v1"_s;
// Each entry becomes one history request in a sync, and its position pairs the answer with the
// type.
const QStringList StudioInsightsService::generationTypes = {
    u"script"_s, u"hashtags"_s, u"ideas"_s, u"description"_s,
    u"repurpose"_s, u"title"_s, u"hooks"_s, u"editing"_s,
};

namespace {

// Counted without the dots: a prompt of 45 characters gives a title of 43, the first 40 and "...".
constexpr int titleLimit = 40;

QString textOf(const QJsonValue &value)
{
    return json_read::isAbsent(value) ? QString() : json_read::textForm(value);
}

// A missing, non-text or unparsable time counts as now, so such a record sorts among the newest
// instead of being dropped.
QDateTime timeOf(const QJsonValue &value, const QDateTime &now)
{
    if (!value.isString())
        return now;
    return iso_time::parse(value.toString()).value_or(now);
}

// Matches parts of words and is case-sensitive, so callers pass lower-cased text; "youtube_shorts"
// matches "shorts".
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char16_t *word) { return text.contains(QString::fromUtf16(word)); });
}

// A project from the offline cache or the backend, or none without an id.
std::optional<RealCreationRecord> projectRecord(const QJsonObject &project, const QDateTime &now)
{
    // The id is the only required member, since records are merged by it; a missing name or
    // content type becomes "Project".
    RealCreationRecord record;
    record.id = textOf(project.value(u"id"_s));
    if (record.id.isEmpty())
        return std::nullopt;
    record.title = textOf(project.value(u"project_name"_s));
    if (record.title.isEmpty())
        record.title = u"Project"_s;
    const QString contentType = textOf(project.value(u"content_type"_s)).toLower();
    record.tool = contentType.isEmpty() ? u"Project"_s : contentType;
    const QJsonValue video = project.value(u"video_url"_s);
    const QJsonValue images = project.value(u"image_urls"_s);
    // Video is tested first, so a project with both a video address and images counts as video.
    // Empty addresses and empty lists do not count, but the content type alone can decide: "reels"
    // without any address is still video.
    if ((video.isString() && !video.toString().isEmpty())
        || containsAny(contentType, {u"video", u"reel", u"shorts"}))
        record.assetType = u"video"_s;
    else if ((images.isArray() && !images.toArray().isEmpty())
             || containsAny(contentType, {u"image", u"thumbnail"}))
        record.assetType = u"image"_s;
    else
        record.assetType = u"script"_s;
    record.createdAt = timeOf(project.value(u"created_at"_s), now);
    return record;
}

// A generation of the history, or none without an id or a result text.
std::optional<RealCreationRecord> generationRecord(const QJsonObject &generation, const QString &type,
                                                   const QDateTime &now)
{
    RealCreationRecord record;
    record.id = textOf(generation.value(u"id"_s));
    const QJsonValue result = generation.value(u"result"_s);
    // A result of another JSON type than text is treated like a missing one, because the word
    // count below needs text.
    if (record.id.isEmpty() || !result.isString() || result.toString().isEmpty())
        return std::nullopt;
    const QJsonValue promptValue = generation.value(u"prompt"_s);
    const QString prompt = promptValue.isString() ? promptValue.toString() : QString();
    if (prompt.isEmpty())
        record.title = type;
    else if (prompt.size() > titleLimit)
        record.title = QString(prompt.left(titleLimit) + u"..."_s);
    else
        record.title = prompt;
    record.assetType = u"script"_s;
    record.tool = type;
    record.createdAt = timeOf(generation.value(u"created_at"_s), now);
    // Static, so the pattern is compiled once. Skipping empty parts keeps leading, trailing and
    // repeated blanks out of the count: " one  two " gives 2.
    static const QRegularExpression blanks(u"\\s+"_s);
    record.words = int(result.toString().split(blanks, Qt::SkipEmptyParts).size());
    return record;
}

// Records collected by id in first-seen order; a later record replaces an earlier one in place.
class RecordCollection {
public:
    void put(const RealCreationRecord &record)
    {
        // Replacing in place keeps the positions held in _index valid; appending a second record
        // with the same id would count one creation twice.
        if (const auto at = _index.constFind(record.id); at != _index.constEnd()) {
            _records[*at] = record;
            return;
        }
        _index.insert(record.id, _records.size());
        _records.append(record);
    }
    bool contains(const QString &id) const { return _index.contains(id); }
    // Handed out for changing, after which _index no longer matches; call it once the last put()
    // and contains() are done.
    QList<RealCreationRecord> &records() { return _records; }

private:
    QList<RealCreationRecord> _records;
    QHash<QString, qsizetype> _index;
};

// A local activity that the history also returned under the backend's id: same tool and title,
// made within the window.
bool duplicatesGeneration(const RealCreationRecord &local, const QList<RealCreationRecord> &generations)
{
    if (!local.isLocalActivity())
        return false;
    // The difference is taken without its sign, because the backend's time may lie before or after
    // the local one; a difference equal to the window still matches.
    const qint64 window = std::chrono::milliseconds(StudioInsightsService::localDuplicateWindow).count();
    return std::any_of(generations.begin(), generations.end(), [&](const RealCreationRecord &g) {
        return g.tool == local.tool && g.title == local.title
               && std::abs(g.createdAt.msecsTo(local.createdAt)) <= window;
    });
}

// One kind's history, or why it could not be read; the kinds are read all at once, so none
// may raise while the others are still on their way.
struct GenerationsRead {
    QList<QJsonObject> generations;
    std::optional<QString> failure;
};

// The type is taken by value so that the coroutine owns its copy while it is suspended.
QCoro::Task<GenerationsRead> readGenerations(QString type)
{
    GenerationsRead read;
    try {
        read.generations = co_await ApiService::getGenerations(type);
    } catch (const std::exception &error) {
        read.failure = QString::fromUtf8(error.what());
    }
    co_return read;
}

} // namespace

StudioInsightsService &StudioInsightsService::instance()
{
    static StudioInsightsService service;
    return service;
}

QString StudioInsightsService::assetTypeOf(const QString &kind)
{
    // The order decides for mixed names: "video_thumbnail" is video, not image. Whatever matches
    // no group counts as script.
    const QString lower = kind.toLower();
    if (containsAny(lower, {u"video", u"reel", u"avatar", u"shorts"}))
        return u"video"_s;
    if (containsAny(lower, {u"image", u"thumbnail", u"carousel"}))
        return u"image"_s;
    if (containsAny(lower, {u"audio", u"voice", u"tts", u"speech"}))
        return u"audio"_s;
    return u"script"_s;
}

QList<QJsonObject> StudioInsightsService::records() const
{
    QList<QJsonObject> objects;
    objects.reserve(_records.size());
    for (const auto &record : _records)
        objects.append(record.toJson());
    return objects;
}

// An unreadable prompt history counts as 0, so the other figures can still be computed.
QCoro::Task<int> StudioInsightsService::promptCount()
{
    try {
        auto &history = PromptHistoryService::instance();
        co_await history.ensureLoaded();
        co_return int(history.items().size());
    } catch (const std::exception &) {
        co_return 0;
    }
}

void StudioInsightsService::_computeMetricsFromRecords(QList<RealCreationRecord> records, int prompts)
{
    // The figures are computed before the list is moved away, and both members are set together so
    // that they stay in step.
    _figures = creation_insights::computeMetricsFromRecords(records, prompts, QDate::currentDate());
    _records = std::move(records);
}

QCoro::Task<> StudioInsightsService::_loadFromLocal()
{
    try {
        QList<RealCreationRecord> loaded;
        // Empty text, or text that is not a JSON array, gives an empty list without an error. A
        // single element that is not an object discards the whole list through the handler below,
        // while a record without an id is merely skipped. Nothing is written back here.
        const QString text = Preferences::instance().stringValue(storageKey);
        if (!text.isEmpty()) {
            const auto document = QJsonDocument::fromJson(text.toUtf8());
            if (document.isArray()) {
                const QDateTime now = QDateTime::currentDateTime();
                for (const auto &element : document.array()) {
                    if (!element.isObject())
                        throw AppError(u"a stored record is not an object"_s);
                    auto record = RealCreationRecord::fromJson(element.toObject(), now);
                    if (!record.id.isEmpty())
                        loaded.append(std::move(record));
                }
            }
        }
        const int prompts = co_await promptCount();
        _computeMetricsFromRecords(std::move(loaded), prompts);
    } catch (const std::exception &error) {
        qCWarning(lcStorage).noquote() << u"Error loading local insights: "_s
                                              + QString::fromUtf8(error.what());
        _computeMetricsFromRecords({}, 0);
    }
}

// The first caller loads while later ones wait for loadFinished. There is no suspension between
// testing _loading and starting to wait, so the signal cannot be missed. _loaded is set before the
// signal, so whoever resumes finds the service ready.
QCoro::Task<> StudioInsightsService::ensureLoaded()
{
    if (_loaded)
        co_return;
    if (_loading) {
        co_await qCoro(this, &StudioInsightsService::loadFinished);
        co_return;
    }
    _loading = true;
    co_await _loadFromLocal();
    _loading = false;
    _loaded = true;
    Q_EMIT loadFinished();
    Q_EMIT changed();
    // The lambda captures nothing and takes the service as a parameter: parameters are copied into
    // the coroutine's frame, whereas captures would die with the temporary lambda while the sync
    // is suspended. The local list is announced before this, so nobody waits for the network.
    if (_backgroundSync) {
        // Failures of the detached sync only log: nobody waits for it.
        [](StudioInsightsService *self) -> QCoro::Task<> {
            try {
                co_await self->syncWithRealData();
            } catch (const std::exception &error) {
                qCWarning(lcNetwork).noquote() << "Insights sync failed:" << error.what();
            }
        }(this);
    }
}

QCoro::Task<> StudioInsightsService::recordActivity(QString title, QString tool, QString kind,
                                                    int wordsAdded, double duration,
                                                    QString backendId)
{
    // Loading replaces _records, so a record added before it finished would be lost.
    co_await ensureLoaded();
    RealCreationRecord record;
    // A backend id lets a later sync replace this record in place. Otherwise the id is made of the
    // milliseconds since the epoch and a random number from 0 to 9998, which tells apart
    // activities of the same millisecond.
    record.id = backendId.isEmpty()
                    ? u"gen_%1_%2"_s.arg(QDateTime::currentMSecsSinceEpoch())
                          .arg(QRandomGenerator::global()->bounded(9999))
                    : backendId;
    record.title = title;
    record.tool = tool;
    record.assetType = assetTypeOf(kind);
    record.createdAt = QDateTime::currentDateTime();
    record.words = wordsAdded;
    record.durationSeconds = duration;

    QList<RealCreationRecord> next = _records;
    // Put in front because the list is kept newest first, and store() keeps only its beginning.
    next.prepend(record);
    const int prompts = co_await promptCount();
    _computeMetricsFromRecords(std::move(next), prompts);
    Q_EMIT changed();
    store();
}

QCoro::Task<QString> StudioInsightsService::createAndRecordProject(QJsonObject project)
{
    // A failure here goes to the caller and nothing is recorded. Once the project exists, a
    // failure to record it is only logged, since the caller still needs the id.
    const QString id = co_await ApiService::createProject(project);
    try {
        const QString title = api_support::textForm(project.value(u"project_name"_s)).value_or(u"Project"_s);
        const QString tool = api_support::textForm(project.value(u"content_type"_s)).value_or(u"video"_s);
        co_await recordActivity(title, tool, u"video"_s, 0, 0, id);
    } catch (const std::exception &error) {
        qCDebug(lcStorage).noquote() << "Insights: could not record the project locally:" << error.what();
    }
    co_return id;
}

QCoro::Task<> StudioInsightsService::saveAndRecordGeneration(ApiService::GenerationToSave generation)
{
    // Incognito keeps a generation out of the backend history as well as out of this record.
    if (StudioPrivacyService::instance().incognitoMode())
        co_return;
    // Without an id there is no backend entry to tie a record to, so nothing is recorded locally.
    const std::optional<QString> id = co_await ApiService::saveGeneration(generation);
    if (!id)
        co_return;
    try {
        const QString contentType = generation.contentType.value_or(QString());
        // The content type, if there is one, becomes the tool shown, while generation.type still
        // decides the asset type.
        const QString kind = contentType.isEmpty() ? generation.type : contentType;
        co_await recordActivity(ApiService::generationTitle(generation.prompt, generation.type), kind, generation.type,
                                ApiService::wordCount(generation.result), generation.duration.value_or(0.0), *id);
    } catch (const std::exception &error) {
        qCDebug(lcStorage).noquote() << "Insights: could not record the generation locally:" << error.what();
    }
}

QCoro::Task<> StudioInsightsService::syncWithRealData(bool forceRefresh)
{
    // A call during a running sync returns at once without waiting for it, unless a refresh is
    // forced.
    if (_isSyncing && !forceRefresh)
        co_return;
    _isSyncing = true;
    Q_EMIT changed();

    // Later sources win for the same id: known records first, then cached projects, backend
    // projects and generations. A project that is stored, cached and returned by the backend
    // therefore ends up once, with the backend's values.
    RecordCollection collected;
    for (const auto &record : _records)
        collected.put(record);
    QList<RealCreationRecord> generations;
    std::optional<QString> cloudFailure;

    try {
        const QDateTime now = QDateTime::currentDateTime();
        try {
            const auto cached = co_await OfflineCacheService::instance().getCachedProjects();
            for (const auto &project : cached) {
                if (auto record = projectRecord(QJsonObject::fromVariantMap(project), now))
                    collected.put(*record);
            }
        } catch (const std::exception &) {
            // What the cache gave before failing stays.
        }

        try {
            // Without a signed-in user the backend is left out and no failure is noted; the cached
            // projects are still merged.
            if (engine::facility<engine::IdentityClient>().currentUser()) {
                const auto projects = co_await SupabaseService::getProjects();
                for (const auto &project : projects) {
                    if (auto record = projectRecord(project, now))
                        collected.put(*record);
                }
                // QCoro tasks start when they are called, so filling the vector already sends the
                // requests. They are awaited in the order of generationTypes, which makes the
                // merge independent of which answer arrives first.
                std::vector<QCoro::Task<GenerationsRead>> requests;
                requests.reserve(generationTypes.size());
                for (const auto &type : generationTypes)
                    requests.push_back(readGenerations(type));  // all on their way at once
                for (qsizetype i = 0; i < generationTypes.size(); ++i) {
                    const GenerationsRead read = co_await std::move(requests[size_t(i)]);
                    // Only the first failure is kept for the report; the other kinds are merged
                    // all the same.
                    if (read.failure && !cloudFailure)
                        cloudFailure = read.failure;
                    for (const auto &generation : read.generations) {
                        if (auto record = generationRecord(generation, generationTypes.at(i), now)) {
                            collected.put(*record);
                            generations.append(*record);
                        }
                    }
                }
            }
        } catch (const std::exception &error) {
            // Reached when the projects cannot be read, for instance; the histories are then not
            // requested, and the merge goes on with what was collected.
            cloudFailure = QString::fromUtf8(error.what());
        }
        if (cloudFailure)
            qCWarning(lcNetwork).noquote() << u"Insights: Supabase cloud sync skipped: "_s + *cloudFailure;

        // This is the last wait before the list is replaced, so _records cannot change between the
        // loop below and the replacement.
        const int prompts = co_await promptCount();

        // Activities recorded while the backend answered.
        for (const auto &record : _records) {
            // Only unknown ids are added; putting every record again would overwrite fresh backend
            // values with the older local ones.
            if (!collected.contains(record.id))
                collected.put(record);
        }
        QList<RealCreationRecord> merged = std::move(collected.records());
        // Done before the figures are computed, so that a generation known under both a local and
        // a backend id is counted once.
        merged.removeIf([&generations](const RealCreationRecord &r) {
            return duplicatesGeneration(r, generations);
        });
        // Newest first, so that store() cuts off the oldest. The stable sort keeps records with
        // equal times in the order they were collected.
        std::stable_sort(merged.begin(), merged.end(),
                         [](const RealCreationRecord &a, const RealCreationRecord &b) {
                             return a.createdAt > b.createdAt;
                         });
        _computeMetricsFromRecords(std::move(merged), prompts);
        store();
        // Assigned after success too, which clears the failure of an earlier sync.
        _syncFailure = cloudFailure;
    } catch (...) {
        // Without this reset, every later sync that is not forced would return at once.
        _isSyncing = false;
        Q_EMIT changed();
        throw;
    }
    _isSyncing = false;
    Q_EMIT changed();
}

void StudioInsightsService::store()
{
    try {
        QJsonArray list;
        // Only the stored copy is shortened; _records keeps everything until the next start. A
        // shorter list is written whole.
        for (const auto &record : _records.mid(0, maxStoredRecords))
            list.append(record.toJson());
        Preferences::instance().setValue(
            storageKey, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &) {
        // The list stays in memory for this run.
    }
}

// Background syncing is switched off as well, so ensureLoaded() in a test reads only local data.
// The stored list in preferences is not removed.
void StudioInsightsService::resetForTesting()
{
    _records.clear();
    _figures = {};
    _loaded = false;
    _loading = false;
    _isSyncing = false;
    _syncFailure.reset();
    _backgroundSync = false;
}
