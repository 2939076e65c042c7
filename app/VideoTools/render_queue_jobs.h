#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The render queue's view of the user's jobs, apart from any widget: status groups, counts,
// filters, what a card shows, and how a progress frame of the job socket changes the list.
namespace render_queue {

// Counts and filters compare the status exactly.
enum class Group { active, finished, cancelled, none };
Group groupOf(const QString &status);

struct Counts {
    int active = 0;
    int finished = 0;
    int cancelled = 0;
    int all = 0;
};
Counts countOf(const QList<QJsonObject> &jobs);
// The jobs a filter value ("all", "active", "done", "failed") shows, in list order.
QList<QJsonObject> filtered(const QList<QJsonObject> &jobs, const QString &filter);

// What a job card shows. Its look goes by the status lower-cased (absent: "processing").
enum class Look { active, finished, cancelled, other };
struct Card {
    QString id{};
    QString title{};
    QString stage{};
    QString message{};
    QString shortId{};
    QString resultUrl{};
    int progress = 0;
    Look look = Look::other;
};
Card cardOf(const QJsonObject &job);
// "ID: " is followed by this: the first 12 characters of a longer id, then "..." always.
QString shortId(const QString &id);

// A "job_progress" frame of the socket.
struct Frame {
    QString jobId{};
    QString stage{};
    int progress = 10;
    QString message{};
    QString status{};   // the job's own status when the frame carries one
    QJsonObject metadata{};
};
// None for text that is not a JSON object of that event, or has no job id.
std::optional<Frame> readFrame(const QString &text);

// Whether a status means the job is over for good (done, completed, failed, cancelled).
bool isEnded(const QString &status);

// Applies a frame: the job's stage, progress and message, "done" once it finishes, else
// "processing". A job that has ended keeps its status (a late frame never revives it), and a
// frame that says the job failed or was cancelled ends it so. An unknown job is added at the
// top. Answers whether the frame added a job.
bool apply(QList<QJsonObject> &jobs, const Frame &frame, const QDateTime &now);

// "Mobile AI Short Render #" and the milliseconds of the time.
QString testRenderTitle(const QTime &time);

} // namespace render_queue
