/*
 * Lets the user send a generated result on to LinkedIn, Reddit or YouTube. showPostThisSheet
 * offers the tiles that tilesFor allows, waits for the sheet to close and branches on the name of
 * the tile pressed. The LinkedIn path loads the workspaces and settles on one before it opens a
 * draft, the Reddit path may first upload the image to get a link, and the YouTube path opens its
 * page directly. The flows are coroutines, so the page they started from can vanish at a co_await;
 * they hold it in a QPointer and check it again before they navigate.
 */
#include "Widgets/post_this_sheet.h"

#include "UI/Feedback/dialog_result.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "Utils/error_text.h"
#include "animations.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace post_this_sheet {

namespace {

constexpr int kUploadSnackMs = 2000;
constexpr int kSheetWidth = 560;

// False once the widget is destroyed, and also while it or a parent is hidden, so a flow that
// finishes late does not navigate from a page the user has left.
bool stillShown(const QPointer<QWidget> &context)
{
    return context && context->isVisible();
}

QWidget *windowOf(QWidget *context)
{
    return context ? context->window() : nullptr;
}

// Opens a publisher page on the context's navigator; the page's own result is not awaited.
void openPage(QWidget *context, const QString &name, const pages::PageArgs &args)
{
    // Names missing from the registry end in a message here, before a route is pushed for them.
    if (!pages::has(name)) {
        showVSnackBar(context, u"This screen is not available yet."_s, SnackBarOptions{}.withIsError(true));
        return;
    }
    // The lambda holds its own copies of name and args, so building the page does not depend on
    // the references passed to this function.
    animations::navigateTo(context, u"/"_s + name, [name, args]() -> QWidget * { return pages::create(name, args); });
}

QPushButton *tileButton(const QString &name, const QString &subtitle, AppIcon icon, QWidget *parent)
{
    auto *tile = new QPushButton(parent);
    tile->setObjectName(u"tile_"_s + name);
    tile->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, as its words sit in child labels, so a screen reader
    // needs the name set here.
    tile->setAccessibleName(name);
    style::addClass(tile, u"ghost"_s);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto *iconView = new IconView(icon, ColorRole::primary, 22, tile);
    // The icon and the labels let the mouse through, so that hover and clicks anywhere on the tile
    // belong to the button.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconView);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(name, tile);
    style::addClass(title, u"title-sm"_s);
    auto *sub = new QLabel(subtitle, tile);
    style::addClass(sub, u"body-sm"_s);
    for (QLabel *l : {title, sub}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
    // A push button sizes itself by its own text, and the theme's minimum would override a
    // plain setMinimumHeight; this one is as tall as its row (less the theme's 8 px padding).
    const int height = std::max(56, row->sizeHint().height());
    // A row hint of 50 is raised to 56 and gives a min-height of 40; a hint of 70 gives 54.
    tile->setStyleSheet(u"QPushButton { min-height: %1px; }"_s.arg(height - 16));
    return tile;
}

QDialog *sheetDialog(QWidget *context, const QString &objectName)
{
    // The context's window is the parent and may delete the dialog with itself, which is why the
    // callers keep it in a QPointer while they wait.
    auto *dialog = new QDialog(windowOf(context));
    dialog->setObjectName(objectName);
    dialog->setModal(true);
    return dialog;
}

// A dialog with a title, a text and two buttons; true when the second was pressed.
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString cancel, QString accept)
{
    // The strings are taken by value and so live in the coroutine's frame across the wait. The raw
    // context pointer is used here, before the first suspension, and not after it.
    QPointer<QDialog> dialog = sheetDialog(context, u"postThisConfirm"_s);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto *heading = new QLabel(title, dialog);
    style::addClass(heading, u"heading-sm"_s);
    auto *body = new QLabel(text, dialog);
    body->setWordWrap(true);
    style::addClass(body, u"body-md"_s);
    layout->addWidget(heading);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *no = new QPushButton(cancel, dialog);
    style::addClass(no, u"text"_s);
    auto *yes = new QPushButton(accept, dialog);
    style::addClass(yes, u"primary small"_s);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    layout->addLayout(buttons);
    dialog->open();
    const int result = co_await dialog_result::of(dialog);
    // Any result other than Accepted counts as a no, which covers Cancel as well as closing with
    // Escape.
    co_return result == QDialog::Accepted;
}

// The "Choose a Workspace" dialog; none when it is dismissed.
QCoro::Task<std::optional<Workspace>> chooseWorkspace(QWidget *context, QList<Workspace> workspaces)
{
    QPointer<QDialog> dialog = sheetDialog(context, u"chooseWorkspace"_s);
    dialog->setWindowTitle(u"Choose a Workspace"_s);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(6);
    auto *heading = new QLabel(u"Choose a Workspace"_s, dialog);
    style::addClass(heading, u"heading-sm"_s);
    layout->addWidget(heading);
    // The index is shared with the click handlers, which belong to the dialog and not to this
    // coroutine's frame. -1 stands for no row pressed.
    auto chosen = std::make_shared<int>(-1);
    for (int i = 0; i < workspaces.size(); ++i) {
        auto *row = new QPushButton(workspaces.at(i).name, dialog);
        row->setFixedWidth(320);
        style::addClass(row, u"ghost"_s);
        // The index is stored before accept(), because accept() finishes the dialog and the
        // waiting code then reads it.
        QObject::connect(row, &QPushButton::clicked, dialog, [dialog, chosen, i] {
            *chosen = i;
            dialog->accept();
        });
        layout->addWidget(row);
    }
    dialog->open();
    co_await dialog_result::of(dialog);
    // Dismissing the dialog leaves -1, which must not reach at().
    if (*chosen < 0)
        co_return std::nullopt;
    co_return workspaces.at(*chosen);
}

} // namespace

QStringList tilesFor(PostMediaType media, const PostThisInput &input)
{
    // An optional that holds an empty value counts as missing.
    const bool hasLink = input.resultUrl && !input.resultUrl->isEmpty();
    const bool hasBytes = input.imageBytes && !input.imageBytes->isEmpty();
    // LinkedIn is offered for any input. An image with bytes and no link adds Reddit, a video with
    // a link adds Reddit and YouTube, and audio without a link adds nothing. The strings must
    // match the names in showPostThisSheet, which filters its tiles by them.
    QStringList tiles{u"LinkedIn"_s};
    if (hasLink || (media == PostMediaType::image && hasBytes))
        tiles << u"Reddit"_s;
    if (hasLink && media == PostMediaType::video)
        tiles << u"YouTube"_s;
    return tiles;
}

QCoro::Task<> showPostThisSheet(QWidget *context, PostMediaType media, PostThisInput input)
{
    // Callers pass a raw pointer; this guard turns null if the page is destroyed while the sheet
    // or an upload is pending.
    QPointer<QWidget> screen(context);
    // A sheet inside the window, over the page it was opened from.
    auto *content = new QWidget;
    content->setObjectName(u"postThisSheet"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(8);
    auto *title = new QLabel(u"Post this"_s, content);
    style::addClass(title, u"heading-sm"_s);
    title->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    auto *line = new QLabel(u"Send your generated result straight to a platform."_s, content);
    line->setWordWrap(true);
    style::addClass(line, u"body-md"_s);
    layout->addWidget(title);
    layout->addWidget(line);
    layout->addSpacing(8);

    // This list sets the order on the sheet; tilesFor only decides which entries stay. The names
    // double as the result strings compared below, so a rename has to be made in all three places.
    const QList<std::tuple<QString, QString, AppIcon>> all = {
        {u"LinkedIn"_s, u"Post via a Workspace draft"_s, AppIcon::link},
        {u"Reddit"_s, u"Schedule as a link post"_s, AppIcon::forum},
        {u"YouTube"_s, u"Upload this video"_s, AppIcon::playScreen},
    };
    const QStringList shown = tilesFor(media, input);
    for (const auto &[name, subtitle, icon] : all) {
        if (!shown.contains(name))
            continue;
        QPushButton *tile = tileButton(name, subtitle, icon, content);
        const QString tileName = name;
        // Closing the sheet with the tile's name makes that name the result of the co_await below.
        QObject::connect(tile, &QPushButton::clicked, content, [content, tileName] { VSheet::close(content, tileName); });
        layout->addWidget(tile);
    }
    const VSheetOptions options{.label = u"Post this"_s, .maxWidth = kSheetWidth};
    const std::optional<QVariant> chosen = co_await VSheet::open(context, content, options);
    // A sheet closed without a result gives an empty choice, which matches no branch, and the flow
    // ends.
    const QString choice = chosen ? chosen->toString() : QString();

    if (choice == u"LinkedIn"_s) {
        co_await _postToLinkedIn(screen, input.imageBytes, input.imageFileName, input.imageMimeType, media,
                                 input.resultUrl, input.suggestedText);
    } else if (choice == u"Reddit"_s) {
        // An existing link is used as it is; the image is uploaded just when there is none.
        std::optional<QString> link = input.resultUrl && !input.resultUrl->isEmpty() ? input.resultUrl : std::nullopt;
        if (!link && input.imageBytes && !input.imageBytes->isEmpty()) {
            link = co_await _uploadForReddit(screen, *input.imageBytes, input.imageFileName);
            // The upload has already reported its failure, so the flow ends without a second
            // message.
            if (!link)
                co_return;
        }
        if (!stillShown(screen))
            co_return;
        // tilesFor offers Reddit just for a link or for image bytes, and those bytes have been
        // turned into a link above, so link holds a value here.
        const pages::PageArgs args{.extra = {{u"url"_s, link.value_or(QString())},
                                             {u"title"_s, input.suggestedTitle.value_or(QString())}}};
        openPage(screen, u"RedditSchedulerPage"_s, args);
    } else if (choice == u"YouTube"_s) {
        if (!stillShown(screen))
            co_return;
        // The YouTube tile needs a video with a non-empty link, so resultUrl is set on this path.
        const pages::PageArgs args{.extra = {{u"videoUrl"_s, input.resultUrl.value_or(QString())},
                                             {u"title"_s, input.suggestedTitle.value_or(QString())}}};
        openPage(screen, u"YoutubeUploadPage"_s, args);
    }
}

QCoro::Task<> _postToLinkedIn(QWidget *context, std::optional<QByteArray> imageBytes,
                              std::optional<QString> imageFileName, std::optional<QString> imageMimeType,
                              PostMediaType media, std::optional<QString> resultUrl,
                              std::optional<QString> suggestedText)
{
    // The argument may already be null if the page went away while the sheet was open, so it is
    // guarded again for this coroutine's own waits.
    QPointer<QWidget> screen(context);
    QList<Workspace> workspaces;
    QString failure;
    try {
        const QList<QJsonObject> maps = co_await ApiService::getWorkspaces();
        for (const QJsonObject &map : maps)
            workspaces << Workspace::fromJson(map);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!failure.isEmpty()) {
        // The message needs the widget to exist, not to be visible.
        if (screen)
            showVSnackBar(screen, u"Could not load workspaces: "_s + failure, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    if (!screen)
        co_return;

    std::optional<Workspace> chosen;
    // Without a workspace there is nothing to attach a draft to, so the user is offered the page
    // that creates one. The flow ends there either way and does not resume the post afterwards.
    if (workspaces.isEmpty()) {
        const bool create = co_await confirm(
            screen, u"Create a Workspace first"_s,
            u"Posting to LinkedIn happens through a Workspace draft. Create one to continue."_s, u"Cancel"_s,
            u"Create Workspace"_s);
        if (create && stillShown(screen))
            openPage(screen, u"CreateWorkspacePage"_s, {});
        co_return;
    }
    // A single workspace is taken without asking.
    if (workspaces.size() == 1)
        chosen = workspaces.first();
    else
        chosen = co_await chooseWorkspace(screen, workspaces);
    // Covers a dismissed chooser as well as a page that was left while the chooser was open.
    if (!chosen || !stillShown(screen))
        co_return;

    // Video and audio are not handed to the draft even when a link exists; the draft then opens
    // with the text alone.
    const bool canAttach = media != PostMediaType::video && media != PostMediaType::audio
                           && ((resultUrl && !resultUrl->isEmpty()) || (imageBytes && !imageBytes->isEmpty()));
    // These keys are present in every case, with empty strings for missing values, while the two
    // media keys below are added just when media can be attached and their optional holds a value.
    QVariantMap extra{{u"text"_s, suggestedText.value_or(QString())},
                      {u"imageFileName"_s, imageFileName.value_or(QString())},
                      {u"imageMimeType"_s, imageMimeType.value_or(QString())},
                      {u"platform"_s, u"linkedin"_s}};
    if (canAttach) {
        if (resultUrl)
            extra.insert(u"mediaUrl"_s, *resultUrl);
        if (imageBytes)
            extra.insert(u"imageBytes"_s, *imageBytes);
    }
    const pages::PageArgs args{.workspaceId = chosen->id, .extra = extra};
    openPage(screen, u"DraftEditorPage"_s, args);
}

QCoro::Task<std::optional<QString>> _uploadForReddit(QWidget *context, QByteArray imageBytes,
                                                     std::optional<QString> imageFileName)
{
    QPointer<QWidget> screen(context);
    showVSnackBar(screen, u"Uploading image…"_s, SnackBarOptions{}.withDurationMs(kUploadSnackMs));
    // An image without a name gets one from the current time in milliseconds, so uploads made at
    // different moments have different names.
    const QString name = imageFileName && !imageFileName->isEmpty()
                             ? *imageFileName
                             : u"vantrelai_%1.png"_s.arg(QDateTime::currentMSecsSinceEpoch());
    QString failure;
    try {
        const QString link = co_await ApiService::uploadAdhocImage(name, imageBytes);
        co_return link;
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    // If the page is gone the failure passes silently; the caller learns of it from the empty
    // result in both cases.
    if (screen)
        showVSnackBar(screen, u"Could not upload image: "_s + failure, SnackBarOptions{}.withIsError(true));
    co_return std::nullopt;
}

} // namespace post_this_sheet
