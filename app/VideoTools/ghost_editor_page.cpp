/*
 * Builds the ghost editing form on the shared video job page: a footage link, three editing
 * modules that can be switched on or off, and a button that submits them as one job. Three
 * booleans hold the module choices, and the table kModules holds their texts, icons and badges in
 * the same order. A toggled box writes its boolean and calls refreshForm(), which redraws the
 * counter and rows from those booleans; setModules() takes the same route from code. The booleans
 * then feed the request, the progress text and the badges on the completed card. The process
 * button and the failed card's retry both enter at runProcess().
 */
#include "VideoTools/ghost_editor_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "VideoTools/video_job_tool_widgets.h"
#include "Widgets/export_action_bar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

// Static text and looks of one module. Its on or off state is not stored here but in the page's
// booleans, which are matched to the table by index: silence first, zoom second, sound effects
// third. Reordering the table means reordering each local array that lists those booleans.
struct Module {
    const char16_t *title;
    const char16_t *line;
    AppIcon icon;
    const char16_t *objectName;
    const char16_t *badge;
    const char16_t *badgeClass;   // its colour, from the video rules
};

// In display order, which is also the order of the applied-edit badges.
const Module kModules[] = {
    {u"Remove Silence", u"Voice Activity Detection (VAD) automatically cuts out pauses and dead air", AppIcon::mic,
     u"removeSilenceBox", u"✂️ Silence Removed", u"ghost-teal"},
    {u"Auto-Zoom on Punchlines", u"Keyframes 1.15x camera crop punch-ins at key inflection points", AppIcon::search,
     u"autoZoomBox", u"🔍 1.15x Punchline Zooms", u"ghost-cyan"},
    {u"Add Whoosh/Pop SFX", u"Overlays subtle sound effects on transitions to boost audience retention",
     AppIcon::musicNote, u"addSfxBox", u"🔊 Whoosh & Pop SFX", u"ghost-amber"},
};

// A check row: the whole row toggles its box.
class ModuleRow final : public QWidget {
public:
    // The row keeps a plain pointer to the box. The box is later added to the row's own layout,
    // which makes it the row's child, so both go away together.
    explicit ModuleRow(QCheckBox *box) : _box(box) { setCursor(Qt::PointingHandCursor); }

protected:
    // Reacts to the release, as a button does: pressing on the row and dragging out of it before
    // letting go toggles nothing. A click that the box itself accepts does not travel up to the
    // row, so it is not counted twice. Going through toggle() emits the box's signal, so the page
    // handles both kinds of click in the same way.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _box->toggle();
    }

private:
    QCheckBox *_box;
};

// A badge in its colour: tinted background, thin border.
QLabel *appliedBadge(const QString &text, const QString &colourClass)
{
    auto *badge = new QLabel(text);
    badge->setObjectName(u"appliedBadge"_s);
    style::setClass(badge, u"ghost-badge "_s + colourClass);
    return badge;
}

} // namespace

// The options card reads the module booleans while it is built; their values come from the class's
// member initialisers, as the constructor sets none itself.
GhostEditorPage::GhostEditorPage(QString workspaceId, QWidget *parent)
    : VideoJobToolPage(video_job_tool::ghostEditing(), std::move(workspaceId), parent)
{
    auto *body = buildFrame(u"AI Ghost Editor"_s);
    body->addWidget(studio_ui::banner(AppIcon::magicWand, u"AI Ghost Editor"_s, u"Automated multi-layer video assembly"_s));
    addFormWidget(buildLinkCard({.title = u"Raw Footage URL"_s,
                                 .hint = u"https://example.com/raw_footage.mp4"_s,
                                 .line = u"Direct URL to your raw camera recording or video clip."_s,
                                 .icon = AppIcon::video,
                                 .sampleIcon = AppIcon::videoLibrary,
                                 .loadSample = [this] { _loadSampleVideo(); }}));
    addFormWidget(_buildOptionsCard());
    auto *process = new GradientButton(u"Process Video"_s, [this] { runProcess(); });
    process->setObjectName(u"processVideoButton"_s);
    addFormWidget(process);
    addFormWidget(_buildWorkflowExplanation());
    finishLayout();
}

// Builds one row per module by walking kModules and the matching field pointers together. The
// boxes and rows are also kept in two parallel lists, so that refreshForm() can restyle them by
// index.
QWidget *GhostEditorPage::_buildOptionsCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"optionsCard"_s, 10);
    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(u"Assembly Modules"_s), 1);
    // Starts without text; refreshForm() writes the count.
    _counter = label({}, u"body-sm-medium text-accent"_s);
    _counter->setObjectName(u"modulesCounter"_s);
    header->addWidget(_counter);
    column->addLayout(header);
    // Must follow the order of kModules, since index i picks both the texts of a row and the
    // boolean it changes.
    bool *fields[] = {&_removeSilence, &_autoZoom, &_addSfx};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            column->addWidget(video_job_ui::divider());
        const auto &module = kModules[i];
        auto *box = new QCheckBox;
        box->setObjectName(QString::fromUtf16(module.objectName));
        // The box has no text of its own, as the title is a separate label, so the title is given
        // to assistive tools as its name.
        box->setAccessibleName(QString::fromUtf16(module.title));
        auto *row = new ModuleRow(box);
        row->setObjectName(QString::fromUtf16(module.objectName) + u"Row"_s);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(12);
        auto *iconBox = new QFrame;
        iconBox->setObjectName(u"moduleIcon"_s);
        style::setClass(iconBox, u"ghost-module-icon"_s);
        iconBox->setFixedSize(36, 36);
        auto *iconLayout = new QVBoxLayout(iconBox);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        iconLayout->addWidget(new IconView(module.icon, ColorRole::primary, 18), 0, Qt::AlignCenter);
        layout->addWidget(iconBox, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = label(QString::fromUtf16(module.title), u"body-md-medium"_s);
        title->setObjectName(u"moduleTitle"_s);
        texts->addWidget(title);
        auto *under = label(QString::fromUtf16(module.line), u"body-sm"_s);
        under->setWordWrap(true);
        texts->addWidget(under);
        layout->addLayout(texts, 1);
        layout->addWidget(box, 0, Qt::AlignVCenter);
        // Done before connecting, so setting the initial state does not call refreshForm() while
        // the remaining rows are still to be built.
        box->setChecked(*fields[i]);
        // The field pointer is copied into the handler because the local array of pointers ends
        // with this method, while the boolean it points to belongs to the page.
        connect(box, &QCheckBox::toggled, this, [this, field = fields[i]](bool on) {
            *field = on;
            refreshForm();
        });
        // Both lists grow together in the same pass; refreshForm() takes the size of one and
        // indexes the other with it.
        _moduleBoxes.append(box);
        _moduleRows.append(row);
        column->addWidget(row);
    }
    return card;
}

QWidget *GhostEditorPage::_buildWorkflowExplanation()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"workflowExplanation"_s, 12);
    auto *title = new QHBoxLayout;
    title->addWidget(new IconView(AppIcon::psychology, ColorRole::primary, 18));
    title->addWidget(studio_ui::heading(u"How AI Ghost Editor Automates Assembly"_s), 1);
    column->addLayout(title);
    column->addWidget(video_job_ui::step(1, u"Audio Ingestion"_s,
                                         u"Separates dialogue track and detects millisecond-level pauses."_s));
    column->addWidget(video_job_ui::step(2, u"Transcript Alignment"_s,
                                         u"Locates sentence climax points for dramatic 1.15x camera zooms."_s));
    column->addWidget(video_job_ui::step(3, u"SFX & Container Mux"_s,
                                         u"Bakes whoosh/pop audio stems and outputs ready-to-publish MP4."_s));
    return card;
}

// Redraws the form from the three booleans, which are the source of truth; the boxes follow them.
// It serves both a user's click, where the box already has the new state, and setModules(), where
// it has not.
void GhostEditorPage::refreshForm()
{
    const bool on[] = {_removeSilence, _autoZoom, _addSfx};
    // Counts the enabled modules: silence and effects on with zoom off gives 1 + 0 + 1, shown as
    // "2 of 3 active".
    if (_counter)
        _counter->setText(u"%1 of 3 active"_s.arg(int(on[0]) + int(on[1]) + int(on[2])));
    for (qsizetype i = 0; i < _moduleRows.size(); ++i) {
        auto *row = _moduleRows[i];
        // Silences the box while it is set from code. Otherwise each box that changes would emit
        // toggled, and its handler would call refreshForm() again from inside this loop.
        const QSignalBlocker quiet(_moduleBoxes[i]);
        _moduleBoxes[i]->setChecked(on[i]);
        if (auto *title = row->findChild<QLabel *>(u"moduleTitle"_s))
            style::setClass(title, on[i] ? u"body-md-medium text-accent"_s : u"body-md-medium text-muted"_s);
        if (auto *iconBox = row->findChild<QFrame *>(u"moduleIcon"_s)) {
            // A changed dynamic property does not by itself make Qt apply style sheet rules that
            // select on it, so the icon box is repolished straight after.
            iconBox->setProperty("on", on[i]);
            style::repolish(iconBox);
        }
        // Finds the row's icon by type, so a second IconView added to a row would make this lookup
        // ambiguous.
        if (auto *icon = row->findChild<IconView *>())
            icon->setRole(on[i] ? ColorRole::primary : ColorRole::textTertiary);
    }
}

// Sets the three choices together and refreshes once, so the counter and rows go directly to the
// final state. All three may be off here; _processVideo() is where that combination is refused.
void GhostEditorPage::setModules(bool removeSilence, bool autoZoom, bool addSfx)
{
    _removeSilence = removeSilence;
    _autoZoom = autoZoom;
    _addSfx = addSfx;
    refreshForm();
}

// Lists the badge texts of the enabled modules in table order. With only zoom off it returns the
// silence badge followed by the sound effects badge; with everything off the list is empty.
QStringList GhostEditorPage::appliedBadges() const
{
    const bool on[] = {_removeSilence, _autoZoom, _addSfx};
    QStringList badges;
    for (int i = 0; i < 3; ++i)
        if (on[i])
            badges << QString::fromUtf16(kModules[i].badge);
    return badges;
}

// Derives the text from the current module booleans on every call, so nothing has to be stored or
// kept up to date for it.
QString GhostEditorPage::progressDetail() const
{
    return video_job_tool::ghostEditDetail(_removeSilence, _autoZoom, _addSfx);
}

// Puts the sample link in the field and leaves the module choices as they are; processing still
// has to be started.
void GhostEditorPage::_loadSampleVideo()
{
    _urlController->setText(video_job_tool::sampleLink(QString::fromUtf16(video_job_tool::sampleClipPath)));
}

// Shared entry for the process button and retry. Their callbacks cannot await a coroutine, so it
// is run detached under a name.
void GhostEditorPage::runProcess()
{
    detached_task::runDetached(_processVideo(), u"GhostEditorPage::processVideo"_s);
}

// Submits the job once two checks pass. The link comes first, so without one the method ends
// before the module check and its message. The request carries all three booleans, including those
// that are false.
QCoro::Task<> GhostEditorPage::_processVideo()
{
    const auto link = checkedLink();
    if (!link)
        co_return;
    // A job with every module off would ask for no edit at all, so the user gets a message and
    // nothing is submitted. One enabled module is enough to go on.
    if (!_removeSilence && !_autoZoom && !_addSfx) {
        showMessage(u"Please enable at least one editing feature (Silence removal, Auto-zoom, or SFX)."_s);
        co_return;
    }
    const QJsonObject body{{u"video_url"_s, *link},
                           {u"auto_zoom"_s, _autoZoom},
                           {u"remove_silence"_s, _removeSilence},
                           {u"add_sfx"_s, _addSfx}};
    co_await submitJson(body);
}

// Adds a shimmer placeholder to the shared progress frame through its extra slot.
QWidget *GhostEditorPage::buildProgressCard()
{
    return buildProgressCardFrame({.queuedTitle = u"Ghost Edit Queued"_s,
                                   .busyTitle = u"Assembling Video"_s,
                                   .note = u"Multi-layer FFmpeg rendering in worker queue. You may leave this page safely."_s,
                                   .extra = ShimmerLoader::card()});
}

// Adds two parts to the shared completed frame: a flow of coloured badges after the title and an
// export bar after the link. The badges use the same booleans and order as appliedBadges(), but
// are built from the table directly because each also needs its colour class.
QWidget *GhostEditorPage::buildCompletedCard()
{
    auto *badges = new QWidget;
    badges->setObjectName(u"appliedBadges"_s);
    auto *flow = new FlowLayout(badges, 8, 8);
    const bool on[] = {_removeSilence, _autoZoom, _addSfx};
    for (int i = 0; i < 3; ++i)
        if (on[i])
            flow->addWidget(appliedBadge(QString::fromUtf16(kModules[i].badge), QString::fromUtf16(kModules[i].badgeClass)));
    // Takes the video link from the finished job's result, so this card is only meaningful once a
    // result is there.
    auto *exportBar = new ExportActionBar(result().video, u"ghost_edit_video_url.txt"_s,
                                          u"Ghost-Edited Video — VantrelAI"_s);
    exportBar->setObjectName(u"exportActionBar"_s);
    return buildCompletedCardFrame({.title = u"Video Assembly Finished!"_s,
                                    .line = u"All selected Ghost Editor modules applied"_s,
                                    .notice = u"Preview ready — open in external player"_s,
                                    .anotherLabel = u"Process Another"_s,
                                    .anotherObjectName = u"processAnotherButton"_s,
                                    .afterTitle = badges,
                                    .afterLink = exportBar});
}

// Retry repeats the whole path through _processVideo(), so both checks run again and the link and
// modules are read afresh from the form.
QWidget *GhostEditorPage::buildFailedCard()
{
    return buildFailedCardFrame({.title = u"Processing Failed"_s,
                                 .fallback = u"An unexpected error occurred while running Ghost Editor."_s,
                                 .retry = [this] { runProcess(); }});
}
