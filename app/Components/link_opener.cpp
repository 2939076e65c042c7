/*
 * Hands web, mail and local file links to the engine's launcher, and shows an error snack bar with
 * another way forward when the launch fails. The three public openers check their input, try
 * launch() and answer true only if it succeeded. After a failed launch they use the screen, if
 * there is one, to offer a text for the clipboard or, for a web link of kind file, a download
 * through saveFile(). Such an offer does not change the answer, which stays false.
 */
#include "Components/link_opener.h"

#include "Services/Backend/backend_request.h"
#include "Services/Storage/save_file_io.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/web_link.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace link_opener {

namespace {

constexpr int kOfferMs = 8000;

// A missing launcher and a thrown std::exception both count as not opened, so the callers have a
// single failure path.
bool launch(const QUrl &url)
{
    auto *launcher = engine::Engine::instance().find<engine::UrlLauncher>();
    if (!launcher)
        return false;
    try {
        return launcher->launch(url);
    } catch (const std::exception &) {
        return false;
    }
}

void offerCopy(QWidget *screen, const QString &message, const QString &text, const QString &label)
{
    // The action may be clicked after the screen is gone; the text is still copied then and just
    // the confirmation is dropped.
    QPointer<QWidget> guard = screen;
    const SnackBarAction copy{label, {}, [guard, text] {
        QApplication::clipboard()->setText(text);
        if (guard)
            showVSnackBar(guard, u"Copied to clipboard!"_s);
    }};
    showVSnackBar(screen, message, SnackBarOptions{}.withAction(copy).withDurationMs(kOfferMs).withIsError(true));
}

QString suggestedName(const QUrl &url)
{
    // Taking the path alone keeps a query out of the name: /out/clip.mp4?t=1 gives clip.mp4. A
    // path ending in a slash has no file name and gives download.
    const QString name = QFileInfo(url.path()).fileName();
    return name.isEmpty() ? u"download"_s : name;
}

// Both arguments are taken by value because the coroutine outlives the click that starts it;
// references could dangle after a co_await.
QCoro::Task<> saveFile(QPointer<QWidget> screen, QUrl url)
{
    std::optional<QString> saved;
    std::optional<QString> failure;
    try {
        const backend_request::Request request{.link = url};
        const backend_request::Answer answer = co_await backend_request::send(request);
        if (!answer.ok())
            throw AppError(u"The file could not be downloaded (%1)."_s.arg(answer.status));
        saved = co_await save_file_io::saveFileBytesTo(answer.body, suggestedName(url));
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!screen)
        co_return;
    // With neither a failure nor a saved path, nothing is shown.
    if (failure)
        showVSnackBar(screen, *failure, SnackBarOptions{}.withIsError(true));
    else if (saved)
        showVSnackBar(screen, u"Saved to %1"_s.arg(*saved), SnackBarOptions{}.withIsSuccess(true));
}

} // namespace

bool openLink(QWidget *screen, const QString &link, Kind kind)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    const bool web = web_link::isWebLink(url);
    if (web && launch(url))
        return true;
    if (!screen)
        return false;
    // Saving needs a web link to download from, so any other link of kind file gets the copy offer
    // instead.
    if (web && kind == Kind::file) {
        QPointer<QWidget> guard = screen;
        const SnackBarAction save{u"Save…"_s, {}, [guard, url] {
            detached_task::runDetached(saveFile(guard, url), u"link_opener.save"_s);
        }};
        showVSnackBar(screen, QString::fromUtf16(fileNotOpened),
                      SnackBarOptions{}.withAction(save).withDurationMs(kOfferMs).withIsError(true));
    } else {
        offerCopy(screen, QString::fromUtf16(pageNotOpened), link.trimmed(), u"Copy link"_s);
    }
    return false;
}

bool openMailTo(QWidget *screen, const QString &link, const QString &address)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!web_link::isMailTo(url, address))
        return false;
    if (launch(url))
        return true;
    if (screen)
        offerCopy(screen, QString::fromUtf16(mailNotOpened), address, u"Copy address"_s);
    return false;
}

bool openLocalFile(QWidget *screen, const QString &path)
{
    if (!path.isEmpty() && launch(QUrl::fromLocalFile(path)))
        return true;
    if (screen)
        offerCopy(screen, QString::fromUtf16(localNotOpened), path, u"Copy path"_s);
    return false;
}

} // namespace link_opener
