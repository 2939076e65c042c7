/*
 * Puts the multi-track editor together: a title bar, the media pool, a centre column of preview,
 * toolbar and timeline, and the AI panel, all working on one notifier that the page creates and
 * owns. Edits go to that notifier, and its changed signal brings the title up to date. A render is
 * a coroutine that uploads media, starts a job and then follows it; _jobId and _rendering decide
 * which later answers still count. The width picks between docked columns and panels in a sheet.
 * The last function registers the page by name and fills it from the caller's arguments.
 */
#include "Timeline/multi_track_editor_page.h"

#include "Components/link_opener.h"
#include "Components/nle_setup_guide.h"
#include "Routes/page_replace.h"
#include "Services/Api/basic_editor_service.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "Timeline/ai_director.h"
#include "Timeline/media_pool.h"
#include "Timeline/timeline_preview.h"
#include "Timeline/timeline_render.h"
#include "Timeline/timeline_request.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_toolbar.h"
#include "Timeline/timeline_view.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "Widgets/post_this_sheet.h"
#include "animations.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPoolWidth = 260;
constexpr int kDirectorWidth = 320;
constexpr int kSnackMs = 4000;
// Least height of a panel in a sheet, as a share of the page: 600 pixels on a page 800 high.
constexpr double kSheetHeight = 0.75;

// A title row that opens the rename dialog when clicked.
class TitleButton final : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void()> onClicked;

protected:
    // Acts on release with the pointer still inside, so dragging off the title cancels the click.
    // onClicked is tested because it starts out empty.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClicked)
            onClicked();
    }
};

QToolButton *barButton(const QString &glyph, const QString &tooltip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tooltip);
    // The text is a bare glyph, so the tooltip is also what a screen reader speaks.
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(34, 34);
    return button;
}

// A dialog of the page with its heading; it deletes itself when closed.
struct PageDialog {
    QDialog *dialog;
    QVBoxLayout *layout;
};

// Shows nothing yet: the caller adds its widgets under the heading, makes the dialog modal and
// calls show(). The dialog is gone once closed, so the connections that use its pointers take the
// dialog as their context.
PageDialog pageDialog(QWidget *parent, const QString &name, const QString &windowTitle, const QString &heading)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(windowTitle);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(heading, dialog);
    style::addClass(title, u"title-md"_s);
    layout->addWidget(title);
    return {dialog, layout};
}

} // namespace

// The order counts: PageFrame needs the finished bar, and refresh() and applyLayout() come last
// because they use the title, the side buttons and both panels without a null test.
MultiTrackTimelineEditorPage::MultiTrackTimelineEditorPage(std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _state(new MultiTrackTimelineNotifier(this))
{
    // A click anywhere in the page that lands on nothing focusable (the preview, the empty
    // lanes' surround) gives the page the keyboard, so Delete, Space and Ctrl+Z reach it.
    setFocusPolicy(Qt::ClickFocus);
    // The editor's own bar: the project's title is a button and the side columns' switches follow it.
    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    buildTopBar(topLayout);
    auto *frame = new PageFrame(this, u"MultiTrackTimelineEditorPage"_s,
                                {.title = u"PRO NLE"_s, .body = PageFrame::Body::fixed, .bar = top});
    QVBoxLayout *layout = frame->body();

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Both side panels are built at once and later only hidden, so their lists and messages
    // survive a switched-off column.
    _pool = new NleMediaPoolBox(_state, this);
    _pool->setFixedWidth(kPoolWidth);
    body->addWidget(_pool);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    _banner = new QFrame(this);
    _banner->setObjectName(u"renderProgressBanner"_s);
    style::addClass(_banner, u"tinted"_s);
    auto *bannerRow = new QHBoxLayout(_banner);
    bannerRow->setContentsMargins(14, 8, 14, 8);
    bannerRow->addWidget(new ProgressSpinner(18, 2, ColorRole::primary, _banner));
    auto *bannerText = new QVBoxLayout;
    bannerText->setSpacing(0);
    _bannerTitle = new QLabel(_banner);
    _bannerTitle->setObjectName(u"renderProgressTitle"_s);
    style::addClass(_bannerTitle, u"body-sm-medium"_s);
    _bannerStage = new QLabel(_banner);
    _bannerStage->setObjectName(u"renderProgressStage"_s);
    style::addClass(_bannerStage, u"label-sm"_s);
    bannerText->addWidget(_bannerTitle);
    bannerText->addWidget(_bannerStage);
    bannerRow->addLayout(bannerText, 1);
    _bannerBar = new QProgressBar(_banner);
    _bannerBar->setRange(0, 100);
    _bannerBar->setTextVisible(false);
    _bannerBar->setFixedSize(80, 6);
    bannerRow->addWidget(_bannerBar);
    _banner->hide();
    column->addWidget(_banner);

    _preview = new NlePreviewCanvas(_state, this);
    // Preview and timeline share the height left by banner and toolbar 5 to 4: of 900 spare pixels
    // about 500 go to the preview.
    column->addWidget(_preview, 5);
    // The toolbar passes these three requests to the page. Render and desktop launch are
    // coroutines and run detached; the XML export is a plain call.
    _toolbar = new NleActionToolbar(
        _state,
        {.onStartRender = [this] { detached_task::runDetached(_handleStartRender(), u"MultiTrack.render"_s); },
         .onLaunchDesktopNle =
             [this] { detached_task::runDetached(_handleLaunchDesktopNle(), u"MultiTrack.desktop"_s); },
         .onExportFcpXml = [this] { _handleExportFcpXml(); }},
        this);
    column->addWidget(_toolbar);
    _timeline = new MultiTrackTimelineView(_state, this);
    column->addWidget(_timeline, 4);
    body->addLayout(column, 1);

    _director = new NleAiDirectorPanel(_state, this);
    _director->setFixedWidth(kDirectorWidth);
    body->addWidget(_director);
    layout->addLayout(body, 1);

    connect(_state, &MultiTrackTimelineNotifier::changed, this, &MultiTrackTimelineEditorPage::refresh);
    bindKeys();
    refresh();
    applyLayout();
}

void MultiTrackTimelineEditorPage::bindKeys()
{
    // Anywhere in the page; a focused text field keeps these keys for its own typing.
    const auto bind = [this](const QKeySequence &keys, auto action) {
        // This context lets the keys work when the page or any child has the focus. The two nulls
        // are the string-based slots, not needed as activated is connected below.
        auto *shortcut = new QShortcut(keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::Key_Delete), [this] { _toolbar->deleteSelected(); });
    bind(QKeySequence(Qt::Key_Backspace), [this] { _toolbar->deleteSelected(); });
    bind(QKeySequence(Qt::Key_Space), [this] { _state->togglePlay(); });
    bind(QKeySequence::Undo, [this] { _toolbar->undo(); });
}

MultiTrackTimelineEditorPage::~MultiTrackTimelineEditorPage()
{
    // A followed render is abandoned with the page; the backend goes on without it.
    if (_handle)
        _handle->cancel();
}

// Also sets the title label and the buttons that refresh() and applyLayout() use, so it must run
// before them.
void MultiTrackTimelineEditorPage::buildTopBar(QVBoxLayout *layout)
{
    auto *bar = new QFrame(this);
    bar->setObjectName(u"multiTrackTopBar"_s);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    auto *back = barButton(u"←"_s, u"Back"_s, u"backButton"_s, bar);
    connect(back, &QToolButton::clicked, this, [this] { animations::safePop(this); });
    row->addWidget(back);
    row->addStretch(1);

    auto *title = new TitleButton(bar);
    title->setObjectName(u"projectTitleButton"_s);
    title->setCursor(Qt::PointingHandCursor);
    title->onClicked = [this] { _showEditTitleDialog(); };
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(6, 4, 6, 4);
    auto *badge = new QLabel(u"PRO NLE"_s, title);
    badge->setFixedHeight(20);
    style::setClass(badge, u"nle-badge"_s);
    _title = new QLabel(title);
    _title->setObjectName(u"projectTitle"_s);
    style::addClass(_title, u"title-sm"_s);
    auto *pencil = new QLabel(u"✎"_s, title);
    style::addClass(pencil, u"text-muted"_s);
    titleRow->addWidget(badge);
    titleRow->addWidget(_title, 1);
    titleRow->addWidget(pencil);
    row->addWidget(title, 0);
    row->addStretch(1);

    // Wide: shows or hides the side column; narrow: opens the panel in a sheet.
    const auto sideButton = [this, bar](const QString &glyph, const QString &tooltip, const QString &name, bool *shown,
                                        std::function<QWidget *()> panel, QString where) {
        auto *button = barButton(glyph, tooltip, name, bar);
        // shown points to a member of the page, which is also the connection's context, so it is
        // valid whenever the click comes. The width is tested at the click, so one button serves
        // both layouts.
        connect(button, &QToolButton::clicked, this, [this, shown, panel = std::move(panel), tooltip, where] {
            if (isWide()) {
                *shown = !*shown;
                applyLayout();
            } else {
                // panel() builds a new panel for each opening. It shares the notifier with the
                // docked one but not the lists or messages, so files imported in the sheet do not
                // appear in the column.
                detached_task::runDetached(openPanelSheet(panel(), tooltip), where);
            }
        });
        return button;
    };
    _poolButton = sideButton(u"📁"_s, u"Media Pool"_s, u"mediaPoolButton"_s, &_mediaPoolShown,
                             [this] { return new NleMediaPoolBox(_state); }, u"MultiTrack.poolSheet"_s);
    _directorButton = sideButton(u"✨"_s, u"AI Director Copilot"_s, u"aiDirectorButton"_s, &_directorShown,
                                 [this] { return new NleAiDirectorPanel(_state); }, u"MultiTrack.directorSheet"_s);
    _simpleWide = new QPushButton(u"⇄ Simple Mode"_s, bar);
    _simpleWide->setObjectName(u"simpleModeButton"_s);
    style::addClass(_simpleWide, u"text"_s);
    connect(_simpleWide, &QPushButton::clicked, this, &MultiTrackTimelineEditorPage::openSimpleMode);
    _simpleNarrow = barButton(u"⇄"_s, u"Simple Mode"_s, u"simpleModeIcon"_s, bar);
    connect(_simpleNarrow, &QToolButton::clicked, this, &MultiTrackTimelineEditorPage::openSimpleMode);
    row->addWidget(_poolButton);
    row->addWidget(_directorButton);
    row->addWidget(_simpleWide);
    row->addWidget(_simpleNarrow);
    layout->addWidget(bar);
    auto *line = new QFrame(this);
    style::addClass(line, u"divider"_s);
    line->setFixedHeight(1);
    layout->addWidget(line);
}

void MultiTrackTimelineEditorPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

// Reads the column switches without setting them: a column that a narrow width hides comes back
// when the page widens, and one the user switched off stays off.
void MultiTrackTimelineEditorPage::applyLayout()
{
    const bool wide = isWide();
    _pool->setVisible(wide && _mediaPoolShown);
    _director->setVisible(wide && _directorShown);
    _simpleWide->setVisible(wide);
    _simpleNarrow->setVisible(!wide);
    const auto tint = [](QToolButton *button, bool on) {
        // Style rules that test a property are not applied again when it changes, so repolish()
        // has to follow.
        button->setProperty("shownColumn", on);
        style::setClass(button, u"nle-side-button"_s);
        style::repolish(button);
    };
    // When narrow the buttons open sheets and have no off state, so they count as on. Wide with
    // the pool hidden gives false, the off look.
    tint(_poolButton, !wide || _mediaPoolShown);
    tint(_directorButton, !wide || _directorShown);
}

void MultiTrackTimelineEditorPage::refresh()
{
    const QString title = _state->project().title;
    _title->setToolTip(title);
    // A third of the page but at least 120 pixels: width 1200 allows 400, width 300 allows 120.
    // The tooltip has the full title.
    _title->setText(_title->fontMetrics().elidedText(title, Qt::ElideRight, std::max(120, width() / 3)));
}

// With on false the other arguments are ignored and the last progress and stage stay behind the
// hidden banner. _rendering also guards the job callbacks, so clearing it makes later updates drop
// out.
void MultiTrackTimelineEditorPage::setRendering(bool on, int progress, const QString &stage)
{
    _rendering = on;
    if (on) {
        _renderProgress = progress;
        _renderStage = stage;
    }
    _banner->setVisible(on);
    _bannerTitle->setText(u"Rendering Timeline: %1%"_s.arg(_renderProgress));
    _bannerStage->setText(_renderStage);
    _bannerBar->setValue(_renderProgress);
}

// Uploads the media, starts the job, then follows it. The banner shows fixed 5 and 15 percent for
// the first two stages, before the job can report. The page may close during either wait, so self
// is tested after each one before a member is used.
QCoro::Task<> MultiTrackTimelineEditorPage::_handleStartRender()
{
    QPointer self = this;
    // One copy for the whole run: edits made during the upload do not reach this render.
    const TimelineProject project = _state->project();
    // Tested before the followed job is dropped, so asking to render an empty timeline leaves a
    // running render alone.
    if (project.toBasicEditorClips().isEmpty()) {
        showVSnackBar(this, u"Cannot render empty timeline. Add clips to V1 first."_s,
                      SnackBarOptions{}.withDurationMs(kSnackMs));
        co_return;
    }
    // A new render replaces the followed one.
    if (_handle)
        _handle->cancel();
    _handle.reset();
    // With no current id, a late answer for the old job matches nothing and is ignored.
    _jobId.clear();
    setRendering(true, 5, u"Packaging Timeline"_s);
    // Told with the result: the render is of the project as it was sent.
    _renderOmissions = project.renderOmissions();
    const std::optional<QString> workspaceId =
        _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    QString jobId;
    try {
        const TimelineProject stored = co_await timeline_render::withStoredMedia(
            project, [](QString path) { return BasicEditorService::uploadMedia(std::move(path)); });
        if (!self)
            co_return;
        setRendering(true, 15, u"Queuing FFmpeg Render"_s);
        jobId = co_await timeline_render::start(stored, workspaceId);
        if (!self)
            co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setRendering(false);
        showVSnackBar(this, u"Failed to start render: "_s + QString::fromStdString(error.what()),
                      SnackBarOptions{}.withDurationMs(kSnackMs).withIsError(true));
        co_return;
    }
    // Followed by its job, so a second render of the same project cannot answer for this one.
    _jobId = jobId;
    // _jobId is already set here because both callbacks compare against it; set afterwards, an
    // answer that came at once would be dropped.
    _handle = JobFollower::follow(
        jobId,
        [self, jobId](const QString &status, const std::optional<QString> &resultUrl, const std::optional<QString> &error) {
            if (self)
                self->onJobUpdate(jobId, status, resultUrl, error);
        },
        [self, jobId](int progress, const QString &message) {
            // Progress may arrive after the job has ended or been replaced; let through, it would
            // bring the banner back.
            if (!self || self->_jobId != jobId || !self->_rendering)
                return;
            // Progress of zero or less shows as 45, and an empty message keeps the current stage:
            // 0 without text right after queuing reads 45% and "Queuing FFmpeg Render", while 60
            // with text shows both as sent.
            self->setRendering(true, progress > 0 ? progress : 45,
                               message.isEmpty() ? self->_renderStage : message);
        });
}

// Only "completed", "done" and "failed" end the render; with any other status the banner stays and
// the job is still followed. Ending clears _rendering, so a second final answer for the same job
// stops at the first test and opens no second dialog.
void MultiTrackTimelineEditorPage::onJobUpdate(const QString &jobId, const QString &status,
                                               const std::optional<QString> &resultUrl,
                                               const std::optional<QString> &error)
{
    if (jobId != _jobId || !_rendering)
        return;   // an answer for a render this page no longer follows
    if (status == u"completed"_s || status == u"done"_s) {
        _handle->cancel();
        setRendering(false);
        // The dialog exists to open or post the link, so without one only the banner goes.
        if (resultUrl && !resultUrl->isEmpty())
            _showRenderSuccessDialog(*resultUrl);
    } else if (status == u"failed"_s) {
        _handle->cancel();
        setRendering(false);
        showVSnackBar(this, u"Render failed: "_s + (error && !error->isEmpty() ? *error : u"Unknown error"_s),
                      SnackBarOptions{}.withDurationMs(kSnackMs).withIsError(true));
    }
}

void MultiTrackTimelineEditorPage::_showRenderSuccessDialog(const QString &resultUrl)
{
    const PageDialog made = pageDialog(this, u"renderSuccessDialog"_s, u"Multi-Track Render Complete!"_s, u"✔  Multi-Track Render Complete!"_s);
    QDialog *dialog = made.dialog;
    QVBoxLayout *layout = made.layout;
    // Every shown lane is composited; what the render left out is said, never claimed as done.
    QString said = u"All video layers, B-roll cutaways, and kinetic captions have been composited into your "
                   u"final video."_s;
    // The text before join() bullets the first entry and the separator bullets the rest, so A and
    // B make two lines with a bullet each.
    if (!_renderOmissions.isEmpty())
        said = u"Every shown lane was composited into your video. Left out of this render:"_s
               + u"\n• "_s + _renderOmissions.join(u"\n• "_s);
    auto *text = new QLabel(said, dialog);
    text->setObjectName(u"renderSummary"_s);
    // Keeps angle brackets in the list from being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto *open = new QPushButton(u"⬇ Open / Download Video"_s, dialog);
    open->setObjectName(u"openRenderButton"_s);
    style::addClass(open, u"primary"_s);
    // The link comes from the backend: only a web link is handed to the system.
    connect(open, &QPushButton::clicked, dialog,
            [dialog, resultUrl] { link_opener::openLink(dialog, resultUrl, link_opener::Kind::file); });
    auto *post = new QPushButton(u"➤ Post to Social / Workspace"_s, dialog);
    post->setObjectName(u"postRenderButton"_s);
    QPointer self = this;
    // resultUrl is copied into the click because this method has returned by then. The title is
    // read at the click, so it can differ from the one the render was started with.
    connect(post, &QPushButton::clicked, dialog, [dialog, self, resultUrl] {
        dialog->close();
        if (!self)
            return;
        post_this_sheet::PostThisInput input;
        input.resultUrl = resultUrl;
        input.suggestedTitle = self->_state->project().title;
        detached_task::runDetached(post_this_sheet::showPostThisSheet(self, PostMediaType::video, input),
                                        u"MultiTrack.post"_s);
    });
    auto *close = new QPushButton(u"Close & Keep Editing"_s, dialog);
    close->setObjectName(u"closeRenderDialog"_s);
    style::addClass(close, u"text"_s);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    for (QWidget *w : {static_cast<QWidget *>(text), static_cast<QWidget *>(open),
                       static_cast<QWidget *>(post), static_cast<QWidget *>(close)})
        layout->addWidget(w);
    // show() returns at once and runs no inner event loop, unlike exec(); being modal, the dialog
    // still keeps input from the page until it closes.
    dialog->setModal(true);
    dialog->show();
}

void MultiTrackTimelineEditorPage::_handleExportFcpXml()
{
    const QString xml = _state->project().toFcpXml();
    const PageDialog made = pageDialog(this, u"fcpxmlDialog"_s, u"Apple FCPXML 1.8 Export"_s, u"</>  Apple FCPXML 1.8 Export"_s);
    QDialog *dialog = made.dialog;
    QVBoxLayout *layout = made.layout;
    auto *line = new QLabel(u"Compatible with Final Cut Pro, Adobe Premiere Pro, and DaVinci Resolve."_s, dialog);
    line->setWordWrap(true);
    auto *text = new QPlainTextEdit(xml, dialog);
    text->setObjectName(u"fcpxmlText"_s);
    text->setReadOnly(true);
    text->setFixedHeight(180);
    text->setMinimumWidth(550);
    text->setFont(QFont(AppFonts::family(FontRole::mono), 9));
    style::setClass(text, u"nle-code"_s);
    auto *buttons = new QHBoxLayout;
    auto *copy = new QPushButton(u"Copy to Clipboard"_s, dialog);
    copy->setObjectName(u"copyFcpxml"_s);
    style::addClass(copy, u"primary"_s);
    QPointer self = this;
    // The message goes to the page, because the dialog it was asked from is closing.
    connect(copy, &QPushButton::clicked, dialog, [dialog, self, xml] {
        QApplication::clipboard()->setText(xml);
        dialog->close();
        if (self)
            showVSnackBar(self, u"FCPXML copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(kSnackMs));
    });
    auto *close = new QPushButton(u"Close"_s, dialog);
    close->setObjectName(u"closeFcpxml"_s);
    style::addClass(close, u"text"_s);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(copy);
    layout->addWidget(line);
    layout->addWidget(text);
    layout->addLayout(buttons);
    dialog->setModal(true);
    dialog->show();
}

QCoro::Task<> MultiTrackTimelineEditorPage::_handleLaunchDesktopNle()
{
    QPointer self = this;
    // A copy held by the coroutine, so the title passed to the bridge stays valid through the wait
    // whatever happens to the page.
    const TimelineProject project = _state->project();
    // The bridge writes into a private folder of its own with an atomic save and opens the file
    // with the desktop's default application, without a shell.
    const bool opened =
        co_await DesktopNleBridge::instance().launchInEditor(project.title, project.toFcpXml(), u"fcpxml"_s);
    if (!self)
        co_return;
    // opened picks only the first sentence; the folder is added in both cases, so the user can
    // find the file by hand.
    const QString said = opened ? u"Exported and opened timeline in Premiere Pro!"_s : u"Timeline exported to temp directory."_s;
    showVSnackBar(this, said + nle_editors::savedIn(DesktopNleBridge::instance().editFolder()),
                  SnackBarOptions{}.withDurationMs(kSnackMs));
}

void MultiTrackTimelineEditorPage::_showEditTitleDialog()
{
    const PageDialog made = pageDialog(this, u"renameDialog"_s, u"Rename Timeline Project"_s, u"Rename Timeline Project"_s);
    QDialog *dialog = made.dialog;
    QVBoxLayout *layout = made.layout;
    auto *field = new QLineEdit(_state->project().title, dialog);
    field->setObjectName(u"renameField"_s);
    field->setPlaceholderText(u"Enter project title..."_s);
    field->setMinimumWidth(320);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"renameCancel"_s);
    style::addClass(cancel, u"text"_s);
    auto *save = new QPushButton(u"Save"_s, dialog);
    save->setObjectName(u"renameSave"_s);
    style::addClass(save, u"primary"_s);
    QPointer<MultiTrackTimelineNotifier> state = _state;
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    const auto commit = [dialog, field, state] {
        // Outer spaces are cut. A name of nothing but spaces is empty then: the dialog closes and
        // the old title stays.
        const QString text = field->text().trimmed();
        if (!text.isEmpty() && state)
            state->setProjectTitle(text);
        dialog->close();
    };
    connect(save, &QPushButton::clicked, dialog, commit);
    connect(field, &QLineEdit::returnPressed, dialog, commit);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addWidget(field);
    layout->addLayout(buttons);
    dialog->setModal(true);
    dialog->show();
    field->setFocus();
}

// label comes by value, since the coroutine may go on after the caller's string is gone.
QCoro::Task<> MultiTrackTimelineEditorPage::openPanelSheet(QWidget *content, QString label)
{
    // The panel lives as long as the sheet: its imports or conversation end when it closes.
    content->setMinimumHeight(int(height() * kSheetHeight));
    const VSheetOptions options{.label = label, .maxHeightFraction = 0.9};
    co_await VSheet::open(this, content, options);
}

void MultiTrackTimelineEditorPage::openSimpleMode()
{
    // Replaces this page: nothing of the timeline carries over.
    pages::replaceCurrent(this, u"SimpleTimelineEditorPage"_s);
}

namespace pages {

void registerTimelinePages()
{
    registerPage(u"MultiTrackTimelineEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        const QVariant value = args.extra.value(u"workspace"_s);
        std::optional<Workspace> workspace;
        // A missing key gives an invalid QVariant that cannot convert, so workspace stays empty
        // and renders are sent without an id.
        if (value.canConvert<Workspace>())
            workspace = value.value<Workspace>();
        auto *page = new MultiTrackTimelineEditorPage(workspace);
        // Opened from the creation console: its request, ratio and files, not the sample.
        if (args.extra.contains(u"initialPrompt"_s) || args.extra.contains(u"attachedFiles"_s)) {
            // One of the two keys is enough; the other then reads as an empty string or list. With
            // neither, the notifier keeps the project it began with.
            MultiTrackTimelineNotifier *state = page->timelineState();
            // A ratio the console did not name follows the platform chosen there.
            QString ratio = args.extra.value(u"aspect"_s).toString();
            // A missing aspect reads as an empty string. A ratio that aspectNamed() accepts wins
            // over the platform; otherwise the platform decides.
            if (!timeline_request::aspectNamed(ratio))
                ratio = timeline_request::ratioForPlatform(args.extra.value(u"platform"_s).toString());
            // Comes after construction because the page itself creates the notifier.
            state->startFrom(timeline_request::projectFor(args.extra.value(u"initialPrompt"_s).toString(), ratio,
                                                          args.extra.value(u"attachedFiles"_s).toStringList(),
                                                          state->nowMs()));
        }
        return page;
    });
}

} // namespace pages
