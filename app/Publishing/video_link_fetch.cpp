/*
 * Fetches a video over the web into memory, by way of a temporary file, with a size cap and
 * cancellation. VideoLinkFetch holds only a shared State; the work is done by the free coroutine
 * download, which keeps its own reference and so can outlive the fetcher. Starting a fetch,
 * calling cancel or destroying the fetcher marks the current State as cancelled and aborts its
 * transfer, which makes the waiting coroutine throw VideoFetchCancelled.
 */
#include "Publishing/video_link_fetch.h"

#include "Publishing/post_composer_logic.h"
#include "Services/Backend/backend_request.h"
#include "Utils/web_link.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>

using namespace Qt::StringLiterals;

// One per fetch, shared by the fetcher and its coroutine. A new fetch gets a fresh one, so the
// cancelled flag of the old never reaches it.
struct VideoLinkFetch::State {
    bool cancelled = false;
    bool running = false;
    QPointer<engine::HttpExchange> reply;
};

namespace {

// Returns an empty text for an acceptable answer, else the reason for refusal. A missing status
// counts as 0, and the type is compared in lower case, so "Video/MP4" passes.
QString statusProblem(const engine::HttpExchange *reply)
{
    const int status = reply->status().value_or(0);
    if (status != 200)
        return u"status %1"_s.arg(status);
    const QString type = QString::fromUtf8(reply->contentType()).trimmed().toLower();
    if (!type.startsWith(u"video/"_s))
        return u"the link answered %1, not a video"_s.arg(type.isEmpty() ? u"no type"_s : type);
    return {};
}

// Runs on locals and the shared state only: the fetcher may be gone when the transfer ends.
QCoro::Task<VideoLinkFetch::Video> download(std::shared_ptr<VideoLinkFetch::State> state, QString link,
                                            qint64 maxBytes)
{
    if (!web_link::isWebLink(QUrl(link, QUrl::StrictMode)))
        throw std::runtime_error("only http and https links can be fetched");
    QTemporaryFile file;
    if (!file.open())
        throw std::runtime_error("no temporary file could be made for the download");

    const engine::HttpExchange::Request request{.url = QUrl(link), .redirects = engine::HttpExchange::Redirects::NoLessSafe};
    engine::HttpExchange *reply = backend_request::start(request);
    state->reply = reply;
    state->running = true;
    QString problem;
    bool checked = false;
    qint64 written = 0;
    QObject guard;
    // The abort is queued so that it does not run inside the readyRead handler that asks for it.
    auto stop = [reply](const QString &) { QMetaObject::invokeMethod(reply, &engine::HttpExchange::abort, Qt::QueuedConnection); };
    QObject::connect(reply, &engine::HttpExchange::readyRead, &guard, [&] {
        if (!problem.isEmpty())
            return;
        // Judges the answer once, at the first data, so that an unsuitable or too large one is
        // dropped before anything is written. With a cap of 536870912 bytes the message says 512
        // MB.
        if (!checked) {
            checked = true;
            problem = statusProblem(reply);
            const std::optional<qint64> length = reply->contentLength();
            if (problem.isEmpty() && length && *length > maxBytes)
                problem = u"the video is larger than %1 MB"_s.arg(maxBytes / (1024 * 1024));
            if (!problem.isEmpty()) {
                stop(problem);
                return;
            }
        }
        const QByteArray chunk = reply->readAll();
        written += chunk.size();
        // The announced length may be missing or wrong, so the bytes that really arrive are
        // counted as well.
        if (written > maxBytes) {
            problem = u"the video is larger than %1 MB"_s.arg(maxBytes / (1024 * 1024));
            stop(problem);
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            problem = u"the download could not be written to disk"_s;
            stop(problem);
        }
    });
    // Waiting for a signal that was already emitted would never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &engine::HttpExchange::finished);
    QObject::disconnect(reply, nullptr, &guard, nullptr);
    reply->deleteLater();
    state->running = false;
    // Tested before any problem, since a cancelled transfer would otherwise be reported as a
    // failed one.
    if (state->cancelled)
        throw VideoFetchCancelled();
    // A problem found during the transfer is kept, so the error of the abort it caused does not
    // hide it. Otherwise the answer is judged here, which also covers one that brought no data and
    // never reached the handler.
    if (problem.isEmpty()) {
        // A link that never answered has no status to speak of: say why the transfer failed.
        if (reply->failed() && !reply->status())
            problem = reply->errorString();
        else
            problem = statusProblem(reply);
        if (problem.isEmpty() && reply->failed())
            problem = reply->errorString();
    }
    if (problem.isEmpty()) {
        const QByteArray rest = reply->readAll();
        written += rest.size();
        if (written > maxBytes)
            problem = u"the video is larger than %1 MB"_s.arg(maxBytes / (1024 * 1024));
        else if (file.write(rest) != rest.size())
            problem = u"the download could not be written to disk"_s;
    }
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    file.flush();
    // Writing left the position at the end; reading has to begin at the start.
    file.seek(0);
    co_return VideoLinkFetch::Video{file.readAll(), post_composer::fileNameFromLink(link)};
}

} // namespace

VideoLinkFetch::~VideoLinkFetch()
{
    cancel();
}

void VideoLinkFetch::cancel()
{
    if (!_state)
        return;
    _state->cancelled = true;
    // Queued: the fetch resumes from the event loop, never inside the caller.
    if (engine::HttpExchange *reply = _state->reply)
        QMetaObject::invokeMethod(reply, &engine::HttpExchange::abort, Qt::QueuedConnection);
    // Drops only the fetcher's reference, so isRunning is false at once although the coroutine
    // still has to wind up.
    _state.reset();
}

bool VideoLinkFetch::isRunning() const
{
    return _state && _state->running;
}

QCoro::Task<VideoLinkFetch::Video> VideoLinkFetch::fetch(QString link, qint64 maxBytes)
{
    cancel();
    auto state = std::make_shared<State>();
    // The member lets cancel reach this fetch, while the copy moved into download keeps the State
    // alive without the fetcher.
    _state = state;
    co_return co_await download(std::move(state), std::move(link), maxBytes);
}
