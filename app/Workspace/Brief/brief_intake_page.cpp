/*
 * Turns one written brief into post packages for several platforms, on a page with three steps:
 * form, waiting and results. The brief text and the ticked platforms go from the form to the
 * pipeline request; its answer fills _packages, from which the result tabs and their editable
 * cards are built. Edits go back into _packages by platform and index, and saving a draft or
 * opening the composer reads them from there. The form and the results are redrawn from state, so
 * code that changes state calls refreshForm or refreshResults afterwards. The counter _run ties a
 * waiting request to the packages it was started for: generating again or filling in offline
 * templates raises it, and late answers are dropped.
 */
#include "Workspace/Brief/brief_intake_page.h"

#include "Components/vantrel_app_bar.h"
#include "Components/workspace_avatar.h"
#include "Components/workspace_context_picker.h"
#include "Components/workspace_switcher.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "animations.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCrossFadeMs = 300;
constexpr int kWaitingWidth = 480;
// Shared by the form and the result tabs, so both bodies get the same width limit.
constexpr int kBodyWidth = 880;
// The platforms ticked when no workspace is selected. They are matched by key against
// platformCatalogue(), from which the chips are built, so a key missing there would be sent with
// the request without having a chip to untick it.
const QStringList kDefaultPlatforms = {u"instagram"_s, u"linkedin"_s, u"tiktok"_s, u"youtube"_s};


// Works on the finished error text, not on a status code, and minds upper and lower case: "Not
// Found" and "not found" match, "NOT FOUND" does not. _generate uses it both to word the error and
// to decide whether offline templates are offered.
bool saysNotFound(const QString &text)
{
    return text.contains(u"404"_s) || text.contains(u"Not Found"_s) || text.contains(u"not found"_s);
}

// Wraps by default; callers turn wrapping off for short captions that share a row with other
// widgets.
QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    // Workspace names, tones and error texts pass through here. As plain text, a name such as
    // "<b>Nord</b>" shows its brackets instead of being read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QPushButton *button(const QString &text, const QString &classes, const QString &name, QWidget *parent = nullptr)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    style::addClass(b, classes);
    return b;
}

// Empties a layout for refilling. takeAt(0) hands over the item and returns null once the layout
// is empty, which ends the loop; the item must then be deleted by hand. Nested layouts are not
// walked through, which is enough for the two slots that hold one widget each.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once but deleted later: the call can come from a click on a button inside
            // this very widget, such as "Done" in the workspace section, and that button must
            // outlive its own signal.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// One platform chip: a check mark or an empty circle before the label.
class PlatformChip final : public QPushButton {
public:
    // The icon and the bold font are set once from the selection. A click leads through
    // togglePlatform to refreshForm, which builds new chips, so there is no code here to restyle
    // an existing one.
    PlatformChip(const brief::CataloguePlatform &platform, bool selected, QWidget *parent)
        : QPushButton(parent), key(platform.key)
    {
        setObjectName(u"platformChip_"_s + platform.key);
        setText(platform.label);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        style::addClass(this, u"chip"_s);
        setIcon(icons::icon(selected ? AppIcon::checkCircle : platform.icon, selected ? ColorRole::accent : ColorRole::textSecondary));
        if (selected) {
            QFont f = font();
            f.setBold(true);
            setFont(f);
        }
    }
    QString key;
};

// A field of a package card: its caption and an editor whose edits go straight into the text.
QWidget *packageField(const QString &caption, const QString &initial, std::function<void(const QString &)> write,
                      int minLines, bool singleLine, bool italic, const QString &name, QWidget *parent)
{
    // Returns a box owned by its parent, with the caption above the editor. The write callback is
    // held by the editor's connection and so lives as long as the editor does.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label(caption, u"label-sm text-secondary"_s, box));
    if (singleLine) {
        auto *edit = new QLineEdit(initial, box);
        edit->setObjectName(name);
        edit->setCursorPosition(0);   // a long line shows its start
        // textEdited reports typing by the person, not text set by code.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [write](const QString &t) { write(t); });
        column->addWidget(edit);
    } else {
        auto *edit = new QPlainTextEdit(initial, box);
        edit->setObjectName(name);
        const int line = edit->fontMetrics().lineSpacing();
        // The height grows with the font: at a line spacing of 17 pixels and minLines 4 it is 17 *
        // 4 + 18 = 86 pixels. It is a minimum, so the layout may give more.
        edit->setMinimumHeight(line * minLines + 18);
        if (italic) {
            QFont f = edit->font();
            f.setItalic(true);
            edit->setFont(f);
        }
        // Connected after the initial text is in, because textChanged also reports changes made by
        // code; filling the field would otherwise count as an edit.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, write] { write(edit->toPlainText()); });
        column->addWidget(edit);
    }
    return box;
}

} // namespace

// _openedWithWorkspace records whether the caller named a workspace. If so, later changes of the
// active workspace are ignored by _onContextChanged; if not, the page starts with the active one
// and follows it.
BriefIntakePage::BriefIntakePage(QString initialBrief, std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent), _openedWithWorkspace(workspace.has_value())
{
    _selectedWorkspace = workspace ? workspace : WorkspaceContextService::instance().activeWorkspace();
    // Needs _selectedWorkspace to be set, and must come before refreshForm, which reads the ticked
    // platforms.
    _initPlatforms();

    auto *frame = new PageFrame(this, u"BriefIntakePage"_s, {.title = {}, .body = PageFrame::Body::fixed});
    frame->setBackHandler([this] { animations::safePop(this); });
    VantrelAppBar::addShellActions(frame);

    _steps = new QStackedWidget(frame);
    frame->body()->addWidget(_steps, 1);

    VFieldOptions options;
    options.label = u"Describe what you want to create, your product value proposition, or raw topic idea..."_s;
    options.minLines = 3;
    options.maxLines = 5;
    options.initialText = initialBrief;
    // Made here without a parent, since buildForm gives it its place. It is created once and not
    // rebuilt by refreshForm, so what the person typed survives each refresh.
    _briefCtrl = new VField(options);
    _briefCtrl->setObjectName(u"briefField"_s);

    // The order of these three calls fixes the page indexes 0, 1 and 2 in _steps, and setStep uses
    // the number of a BriefStep as that index. A new step has to be added at the same position in
    // both. refreshForm comes after them because it fills widgets made by buildForm.
    buildForm();
    buildWaiting();
    buildResults();
    refreshForm();
    // Set directly instead of through setStep, so the page opens without a fade.
    _steps->setCurrentIndex(0);

    connect(&WorkspaceContextService::instance(), &WorkspaceContextService::changed, this,
            &BriefIntakePage::_onContextChanged);
}

BriefIntakePage::~BriefIntakePage() = default;

// The workspace to show and to save drafts into: the selected one or, with none selected, the
// active one. Generation and the platform choice read _selectedWorkspace itself, without this
// fallback, so the two can differ after the picker has cleared the selection.
std::optional<Workspace> BriefIntakePage::shownWorkspace() const
{
    return _selectedWorkspace ? _selectedWorkspace : WorkspaceContextService::instance().activeWorkspace();
}

// Gives -1 without a tab bar and also for a bar without tabs.
int BriefIntakePage::currentTab() const
{
    return _tabBar ? _tabBar->currentIndex() : -1;
}

// The page below follows through the currentChanged connection made in buildResults. QTabBar
// ignores an index outside its tabs, so the -1 of a failed indexOf leaves the current tab as it
// is.
void BriefIntakePage::selectTab(int index)
{
    if (_tabBar)
        _tabBar->setCurrentIndex(index);
}

// ---- state

bool BriefIntakePage::_isConnected(const QString &key) const
{
    // A key absent from connectedAccounts counts as not connected, as does every key while no
    // workspace is selected.
    return _selectedWorkspace && _selectedWorkspace->connectedAccounts.value(key, false);
}

// Without a selected workspace this is the size of the catalogue, as all its platforms are on
// offer then. Otherwise it counts the connected platforms of the catalogue: two connected
// accounts, one with a key the catalogue lacks, give 1.
int BriefIntakePage::connectedCount() const
{
    if (!_selectedWorkspace)
        return int(brief::platformCatalogue().size());
    int n = 0;
    for (const auto &platform : brief::platformCatalogue())
        n += _isConnected(platform.key) ? 1 : 0;
    return n;
}

// Starts the choice afresh and drops what the person had ticked. A workspace with no connected
// platform leaves the list empty, which takes the handler off the generate button. The caller must
// redraw the chips and the button itself.
void BriefIntakePage::_initPlatforms()
{
    _selectedPlatforms.clear();
    if (!_selectedWorkspace) {
        _selectedPlatforms = kDefaultPlatforms;
        return;
    }
    for (const auto &platform : brief::platformCatalogue())
        if (_isConnected(platform.key))
            _selectedPlatforms << platform.key;
}

// The order matters: the platforms are derived from the new workspace, and the form is drawn from
// both.
void BriefIntakePage::setSelectedWorkspace(std::optional<Workspace> workspace)
{
    _selectedWorkspace = std::move(workspace);
    _initPlatforms();
    refreshForm();
}

// For a page opened without a workspace, the active one replaces even a choice made in the picker
// as soon as a change is announced.
void BriefIntakePage::_onContextChanged()
{
    if (_openedWithWorkspace)
        return;
    // Compared by id, with "none" as a value of its own. When the active workspace is still the
    // selected one, or there is none on either side, nothing happens and the ticked platforms
    // stay.
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    const std::optional<QString> activeId = active ? std::optional(active->id) : std::nullopt;
    const std::optional<QString> selectedId = _selectedWorkspace ? std::optional(_selectedWorkspace->id) : std::nullopt;
    if (activeId != selectedId)
        setSelectedWorkspace(active);
}

void BriefIntakePage::togglePlatform(const QString &key)
{
    // removeOne says whether the key was there, so one call both tests and unticks. A ticked key
    // goes to the end: with instagram and tiktok ticked, clicking instagram twice gives tiktok,
    // instagram. That order becomes the order of the request and of the result tabs.
    if (!_selectedPlatforms.removeOne(key))
        _selectedPlatforms << key;
    refreshForm();
}

// Shows a page of _steps and fades it in. The content must be up to date before the call, which is
// why callers refresh the form or the results first.
void BriefIntakePage::setStep(BriefStep step)
{
    _step = step;
    QWidget *page = _steps->widget(int(step));
    _steps->setCurrentWidget(page);
    // With reduced motion the switch above is all that happens; no effect is put on the page.
    if (animations::reducedMotion())
        return;
    // The page owns its effect and the fade is a child of the effect. If the same page is shown
    // again during a fade, setting the new effect deletes the old one together with its animation.
    auto *effect = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kCrossFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start();
}

void BriefIntakePage::message(const QString &text)
{
    showVSnackBar(this, text);
}

// ---- form

void BriefIntakePage::buildForm()
{
    // Builds the parts of the form that stay for the life of the page. What depends on the
    // workspace or the ticked platforms goes into two slots that refreshForm empties and fills
    // again, so the brief field between them is left alone.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"briefForm"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *badge = new QLabel(inner);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setObjectName(u"briefBadge"_s);
    style::addClass(badge, u"brief-badge"_s);
    badge->setPixmap(icons::pixmap(AppIcon::sparkles, Qt::white, 24));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Creative Brief Engine"_s, u"heading-md"_s, inner));
    titles->addWidget(label(u"Transform 1 brief into platform-tailored scripts, carousels, and copy."_s,
                            u"body-md text-secondary"_s, inner));
    header->addLayout(titles, 1);
    column->addLayout(header);

    _workspaceSlot = new QWidget(inner);
    _workspaceSlotLayout = new QVBoxLayout(_workspaceSlot);
    _workspaceSlotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_workspaceSlot);

    column->addWidget(label(u"Your Creative Brief / Idea"_s, u"title-sm"_s, inner));
    // The field was made in the constructor without a parent; from here on it belongs to the form.
    _briefCtrl->setParent(inner);
    column->addWidget(_briefCtrl);

    auto *platformsHeader = new QHBoxLayout;
    platformsHeader->addWidget(label(u"Target Platforms"_s, u"title-sm"_s, inner), 1);
    _connectedCaption = label(QString(), u"caption text-tertiary"_s, inner);
    _connectedCaption->setObjectName(u"connectedCaption"_s);
    _connectedCaption->setWordWrap(false);
    platformsHeader->addWidget(_connectedCaption);
    column->addLayout(platformsHeader);

    _platformSlot = new QWidget(inner);
    _platformSlotLayout = new QVBoxLayout(_platformSlot);
    _platformSlotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_platformSlot);

    // The box stays in the layout and refreshForm shows it when _error has a value. The offline
    // button sits inside it, so that button can be seen only together with an error.
    _errorBox = new QFrame(inner);
    _errorBox->setObjectName(u"briefErrorBox"_s);
    style::addClass(_errorBox, u"brief-error-box"_s);
    auto *errorRow = new QHBoxLayout(_errorBox);
    errorRow->setContentsMargins(14, 10, 14, 10);
    auto *errorIcon = new IconView(AppIcon::errorOutline, ColorRole::error, 18, _errorBox);
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    _errorLabel = label(QString(), u"body-sm text-error"_s, _errorBox);
    _errorLabel->setObjectName(u"briefError"_s);
    errorRow->addWidget(_errorLabel, 1);
    _offlineButton = button(u"Use Offline Templates"_s, u"ghost small"_s, u"offlineTemplatesButton"_s, _errorBox);
    _offlineButton->setToolTip(u"Fill the packages from built-in templates made from your brief, not by the engine."_s);
    connect(_offlineButton, &QPushButton::clicked, this, [this] { _useOfflineTemplates(); });
    errorRow->addWidget(_offlineButton, 0, Qt::AlignVCenter);
    column->addWidget(_errorBox);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto *cancel = button(u"Cancel"_s, u"ghost"_s, u"briefCancel"_s, inner);
    cancel->setIcon(icons::icon(AppIcon::chevronLeft, ColorRole::textPrimary));
    connect(cancel, &QPushButton::clicked, this, [this] { animations::safePop(this); });
    actions->addWidget(cancel);
    // Gets no handler here: refreshForm sets one, depending on whether a platform is ticked.
    _generateButton = new GradientButton(u"Synthesize Across Platforms"_s, {}, inner);
    _generateButton->setObjectName(u"synthesizeButton"_s);
    actions->addWidget(_generateButton, 1);
    column->addLayout(actions);
    column->addStretch(1);

    scroll->setWidget(new ResponsiveBody(inner, kBodyWidth));
    _steps->addWidget(scroll);
}

// Brings the form in line with the state: selected workspace, open picker, ticked platforms and
// error. The workspace section and the chips are built anew on each call, so pointers to widgets
// inside them must not be kept.
void BriefIntakePage::refreshForm()
{
    clearLayout(_workspaceSlotLayout);
    _workspaceSlotLayout->addWidget(_buildWorkspaceSection());
    clearLayout(_platformSlotLayout);
    _platformSlotLayout->addWidget(_buildPlatformPicker());

    const bool shown = shownWorkspace().has_value();
    _connectedCaption->setVisible(shown);
    _connectedCaption->setText(u"%1 connected accounts"_s.arg(connectedCount()));

    _errorBox->setVisible(_error.has_value());
    _errorLabel->setText(_error.value_or(QString()));
    _offlineButton->setVisible(_offerOffline);

    // With nothing ticked the button has nothing to run. _generate checks the same condition
    // again, since the choice can be emptied by other paths than this form.
    if (_selectedPlatforms.isEmpty())
        _generateButton->setOnPressed({});
    else
        _generateButton->setOnPressed([this] { detached_task::runDetached(_generate(), u"BriefIntakePage.generate"_s); });
}

// Builds one of three contents: the picker while _pickerOpen is set, a line with "Attach
// Workspace" when there is no workspace to show, or the brand row. The box is made without a
// parent and is owned by the form once the caller adds it to the slot layout.
QWidget *BriefIntakePage::_buildWorkspaceSection()
{
    auto *box = new QFrame;
    box->setObjectName(u"briefWorkspaceSection"_s);
    style::addClass(box, u"card radius-sm"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    if (_pickerOpen) {
        auto *row = new QHBoxLayout;
        row->addWidget(label(u"Select Workspace Brand Context"_s, u"title-sm"_s, box), 1);
        auto *done = button(u"Done"_s, u"text"_s, u"pickerDone"_s, box);
        // refreshForm replaces the section this button sits in. That works because clearLayout
        // puts off the deletion until the click has been dealt with.
        connect(done, &QPushButton::clicked, this, [this] {
            _pickerOpen = false;
            refreshForm();
        });
        row->addWidget(done);
        column->addLayout(row);
        column->addWidget(new WorkspaceContextPicker(
            [self = QPointer(this)](std::optional<QString> id) {
                if (!self)
                    return;
                // No id means working without a workspace. An id that is not in the service's list
                // leaves the previous selection in place.
                if (!id) {
                    self->_selectedWorkspace.reset();
                } else {
                    for (const Workspace &w : WorkspaceContextService::instance().workspaces())
                        if (w.id == *id)
                            self->_selectedWorkspace = w;
                }
                self->_initPlatforms();
                // The picker stays while the person is choosing: only the platforms change.
                clearLayout(self->_platformSlotLayout);
                // From here on this repeats the parts of refreshForm that depend on the platforms.
                // Calling refreshForm itself would rebuild the workspace section and with it the
                // picker that is running this callback.
                self->_platformSlotLayout->addWidget(self->_buildPlatformPicker());
                self->_connectedCaption->setVisible(self->shownWorkspace().has_value());
                self->_connectedCaption->setText(u"%1 connected accounts"_s.arg(self->connectedCount()));
                if (self->_selectedPlatforms.isEmpty())
                    self->_generateButton->setOnPressed({});
                else
                    self->_generateButton->setOnPressed([s = self.data()] {
                        detached_task::runDetached(s->_generate(), u"BriefIntakePage.generate"_s);
                    });
            },
            box));
        return box;
    }

    // Takes the fallback to the active workspace, so the "standalone" line appears only when
    // nothing is selected and nothing is active.
    const auto shown = shownWorkspace();
    if (!shown) {
        auto *row = new QHBoxLayout;
        row->addWidget(label(u"No workspace selected — running standalone."_s, u"body-md text-secondary"_s, box), 1);
        auto *attach = button(u"Attach Workspace"_s, u"ghost small"_s, u"attachWorkspace"_s, box);
        connect(attach, &QPushButton::clicked, this, [this] {
            _pickerOpen = true;
            refreshForm();
        });
        row->addWidget(attach);
        column->addLayout(row);
        return box;
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new WorkspaceAvatar(*shown, 28, box), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    auto *name = label(shown->name, u"title-sm"_s, box);
    name->setObjectName(u"briefWorkspaceName"_s);
    name->setWordWrap(false);
    nameRow->addWidget(name);
    // A missing tone and an empty one are treated alike: no tone label.
    if (!shown->tone.value_or(QString()).isEmpty()) {
        auto *tone = label(*shown->tone, u"caption text-accent"_s, box);
        tone->setWordWrap(false);
        nameRow->addWidget(tone);
    }
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    const QString niche = shown->niche.value_or(QString());
    // A missing or empty niche reads "Brand Kit Active · General Brand".
    texts->addWidget(label(u"Brand Kit Active · "_s + (niche.isEmpty() ? u"General Brand"_s : niche),
                           u"body-sm text-secondary"_s, box));
    row->addLayout(texts, 1);
    auto *switchButton = button(u"Switch"_s, u"text"_s, u"switchWorkspace"_s, box);
    connect(switchButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_switchWorkspace(), u"BriefIntakePage.switch"_s); });
    row->addWidget(switchButton, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return box;
}

// With a selected workspace the chips cover its connected platforms, and a card with a hint
// replaces them when there are none. Without one, the whole catalogue is offered.
QWidget *BriefIntakePage::_buildPlatformPicker()
{
    if (_selectedWorkspace && connectedCount() == 0) {
        auto *card = new QFrame;
        card->setObjectName(u"noPlatformsCard"_s);
        style::addClass(card, u"card radius-sm"_s);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(6);
        column->addWidget(new IconView(AppIcon::link, ColorRole::textTertiary, 22, card));
        column->addWidget(label(u"No platforms connected to "_s + _selectedWorkspace->name, u"title-sm"_s, card));
        column->addWidget(label(u"Connect accounts in Brand Settings or select another workspace to synthesize "
                                "platform-tuned assets."_s,
                                u"body-sm text-secondary"_s, card));
        auto *open = button(u"Switch Workspace"_s, u"ghost small"_s, u"switchWorkspaceFromEmpty"_s, card);
        // Opens the picker inside the workspace section above, not the switcher sheet that the
        // "Switch" button shows.
        connect(open, &QPushButton::clicked, this, [this] {
            _pickerOpen = true;
            refreshForm();
        });
        column->addWidget(open, 0, Qt::AlignLeft);
        return card;
    }
    auto *chips = new QWidget;
    chips->setObjectName(u"platformChips"_s);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const auto &platform : brief::platformCatalogue()) {
        if (_selectedWorkspace && !_isConnected(platform.key))
            continue;
        auto *chip = new PlatformChip(platform, _selectedPlatforms.contains(platform.key), chips);
        const QString key = platform.key;
        // Captures a copy of the key, not the chip. togglePlatform rebuilds the chips while this
        // click is still being handled, and deferred deletion keeps the chip and this copy alive
        // until it returns.
        connect(chip, &QPushButton::clicked, this, [this, key] { togglePlatform(key); });
        flow->addWidget(chip);
    }
    return chips;
}

QCoro::Task<> BriefIntakePage::_switchWorkspace()
{
    // The page can be closed while the sheet is open. After the co_await, members may be touched
    // only if this pointer still holds.
    QPointer self = this;
    co_await workspace_switcher::showWorkspaceSwitcher(this);
    if (!self)
        co_return;
    // Reads the active workspace after the sheet has closed, whatever the sheet returned. This
    // also changes the selection of a page opened with a fixed workspace, which _onContextChanged
    // would leave alone. With none active, the selection stays.
    if (const auto active = WorkspaceContextService::instance().activeWorkspace())
        setSelectedWorkspace(active);
}

// ---- waiting

void BriefIntakePage::buildWaiting()
{
    // Built once and the same for each run, apart from _waitingLine, which _generate fills with
    // the number of platforms before showing the page.
    auto *page = new QWidget;
    page->setObjectName(u"briefWaiting"_s);
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *inner = new QWidget(page);
    inner->setMaximumWidth(kWaitingWidth);
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(14);
    column->addWidget(new ProgressSpinner(36, 3, ColorRole::primary, inner), 0, Qt::AlignHCenter);
    auto *heading = label(u"Synthesizing Content Engine…"_s, u"heading-sm"_s, inner);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    _waitingLine = label(QString(), u"body-md text-secondary"_s, inner);
    _waitingLine->setObjectName(u"waitingLine"_s);
    _waitingLine->setAlignment(Qt::AlignCenter);
    column->addWidget(_waitingLine);
    column->addWidget(new TipBanner({u"Outputs are grounded in your active workspace brand tone & voice."_s,
                                     u"Review and edit scripts and slide blocks in real time on the results screen."_s,
                                     u"Directly save any format to your Drafts tab or open in the Composer to schedule."_s},
                                    inner));
    outer->addWidget(inner, 0, Qt::AlignHCenter);
    // Together with the stretch of 1 at the top, this places the block above the middle: of 300
    // spare pixels, 100 go above it and 200 below.
    outer->addStretch(2);
    _steps->addWidget(page);
}

// ---- generation

QCoro::Task<> BriefIntakePage::_generate()
{
    // Everything the run needs is read before the first co_await. A blank brief or an empty
    // platform list ends the call while the form is still showing, without raising _run.
    const QString topic = _briefCtrl->text().trimmed();
    if (topic.isEmpty()) {
        message(u"Please enter a creative brief or topic."_s);
        co_return;
    }
    if (_selectedPlatforms.isEmpty()) {
        message(u"Select at least one target platform to generate content."_s);
        co_return;
    }
    QPointer self = this;
    // Gives this request its number. If it waits as run 4 and another run makes _run 5, its answer
    // finds 4 != 5 and is dropped instead of overwriting the newer packages.
    const int run = ++_run;
    // A copy, because a change of the active workspace can reset _selectedPlatforms during the
    // wait. The answer is read, and the tabs are made, for the platforms that were asked for.
    const QStringList platforms = _selectedPlatforms;
    _error.reset();
    _offerOffline = false;
    _waitingLine->setText(u"Generating platform-tuned scripts, carousels, and copy across %1 platforms."_s.arg(platforms.size()));
    setStep(BriefStep::generating);
    const std::optional<QString> workspaceId =
        _selectedWorkspace ? std::optional(_selectedWorkspace->id) : std::nullopt;
    try {
        const QJsonObject answer = co_await ApiService::runBriefPipeline(platforms, topic, workspaceId);
        // The page is tested first, since reading _run needs a live page. The same pair of tests
        // opens the catch block, because a failed request has waited just as long.
        if (!self || run != _run)
            co_return;
        brief::Packages packages = brief::packagesFromAnswer(answer, platforms);
        // An answer without a single package is no result: saying so beats inventing one.
        if (!brief::hasAnyPackage(packages))
            throw AppError(u"The brief engine returned no content packages for this brief."_s);
        // Taken over only after the check, so an answer without packages leaves those of an
        // earlier run untouched.
        _packages = std::move(packages);
    } catch (const std::exception &error) {
        if (!self || run != _run)
            co_return;
        const QString text = error_text::sentence(error);
        // chopped(1) cuts off the last character so that the text fits inside the brackets: "Not
        // found." becomes "(Not found)".
        _error = saysNotFound(text) ? u"The brief engine is not available right now ("_s + text.chopped(1) + u")"_s
                                    : text;
        // The second test looks for words from the AppError thrown above. Rewording that message
        // without changing this test would take the offline offer away.
        _offerOffline = saysNotFound(text) || text.contains(u"no content packages"_s);
        refreshForm();
        setStep(BriefStep::form);
        co_return;
    }
    // Kept apart from _selectedPlatforms, which may change later on the form while the tabs still
    // show this run.
    _tabPlatforms = platforms;
    refreshResults();
    setStep(BriefStep::results);
}

// Fills the packages on this computer, with no request and no waiting page. It makes the same two
// checks as _generate, as it is started from its own button and the brief may have been emptied
// since the error.
void BriefIntakePage::_useOfflineTemplates()
{
    const QString topic = _briefCtrl->text().trimmed();
    if (topic.isEmpty()) {
        message(u"Please enter a creative brief or topic."_s);
        return;
    }
    if (_selectedPlatforms.isEmpty()) {
        message(u"Select at least one target platform to generate content."_s);
        return;
    }
    // Raised before the packages are replaced, so that answers still on their way, those of draft
    // saves included, are not applied to the new ones.
    ++_run;
    _packages.clear();
    const std::optional<QString> tone = _selectedWorkspace ? _selectedWorkspace->tone : std::nullopt;
    for (const QString &platform : std::as_const(_selectedPlatforms))
        _packages.insert(platform, brief::fallbackForPlatform(platform, topic, tone));
    _error.reset();
    _offerOffline = false;
    // Takes the error box off the form now, so it is gone when the person comes back with "Edit
    // Brief".
    refreshForm();
    _tabPlatforms = _selectedPlatforms;
    refreshResults();
    setStep(BriefStep::results);
}

// ---- results

void BriefIntakePage::buildResults()
{
    // Builds the frame of the results step: heading, notice, an empty tab bar and an empty stack.
    // refreshResults fills the last two and has to run before this step is shown.
    auto *page = new QWidget;
    page->setObjectName(u"briefResults"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 12, 24, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(u"Generated Format Packages"_s, u"heading-sm"_s, page));
    texts->addWidget(label(u"Editable across platforms. Tap \"Save to Drafts\" to add to your calendar."_s,
                           u"body-sm text-secondary"_s, page));
    header->addLayout(texts, 1);
    auto *edit = button(u"Edit Brief"_s, u"ghost small"_s, u"editBrief"_s, page);
    connect(edit, &QPushButton::clicked, this, [this] {
        // Needed although the form looks finished: _generate clears _error without redrawing, so a
        // message from an earlier failed try would still be standing there.
        refreshForm();
        setStep(BriefStep::form);
    });
    header->addWidget(edit, 0, Qt::AlignVCenter);
    column->addLayout(header);
    _offlineNotice = label(u"Offline templates: these packages were made on this computer from your brief, not by the "
                           "brief engine. Edit them before you post."_s,
                           u"body-sm text-warning"_s, page);
    _offlineNotice->setObjectName(u"offlineNotice"_s);
    column->addWidget(_offlineNotice);
    _tabBar = new QTabBar(page);
    _tabBar->setObjectName(u"briefTabs"_s);
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setDrawBase(false);
    column->addWidget(_tabBar);
    _tabPages = new QStackedWidget(page);
    column->addWidget(_tabPages, 1);
    // Ties the tabs to the pages by index, so both must be filled in the same order. While
    // refreshResults blocks the bar's signals this link is silent.
    connect(_tabBar, &QTabBar::currentChanged, _tabPages, &QStackedWidget::setCurrentIndex);
    _steps->addWidget(page);
}

// Throws away all tabs and builds them again from _packages, one for each entry of _tabPlatforms,
// and ends on the first tab. A caller that wants to stay on another one selects it afterwards.
void BriefIntakePage::refreshResults()
{
    // Adding and removing tabs changes the current index and would switch pages while the stack is
    // half built. The block lasts until the function returns, so selectTab works normally after
    // that.
    QSignalBlocker block(_tabBar);
    while (_tabBar->count() > 0)
        _tabBar->removeTab(0);
    while (QWidget *w = _tabPages->widget(0)) {
        // Its editors write into packages that may be gone already: they go quiet first.
        for (QObject *child : w->findChildren<QObject *>())
            child->blockSignals(true);
        // removeWidget takes the page out of the stack without deleting it. The deletion is put
        // off because the call may come from a button on one of its cards.
        _tabPages->removeWidget(w);
        w->deleteLater();
    }
    bool offline = false;
    for (const QString &platform : std::as_const(_tabPlatforms)) {
        // A platform the catalogue does not know still gets a tab, with its key as the text and a
        // globe as the icon.
        const auto entry = brief::cataloguePlatform(platform);
        // Read in place: a copy would share the list, and the cards' editors point into it.
        const auto found = std::as_const(_packages).find(platform);
        // A platform missing from the answer counts as 0 and gets a tab with a line saying so,
        // rather than no tab.
        const int count = found == _packages.cend() ? 0 : int(found->size());
        _tabBar->addTab(icons::icon(entry ? entry->icon : AppIcon::globe, ColorRole::textSecondary),
                        u"%1  %2"_s.arg(entry ? entry->label : platform).arg(count));
        auto *scroll = new QScrollArea;
        scroll->setObjectName(u"briefTab_"_s + platform);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 8, 0, 24);
        column->setSpacing(14);
        if (count == 0)
            column->addWidget(label(u"The brief engine returned no packages for %1."_s.arg(entry ? entry->label : platform),
                                    u"body-md text-secondary"_s, inner));
        for (int i = 0; i < count; ++i) {
            // One offline package in any tab is enough to show the notice. package() cannot return
            // null here, as i stays below the size of the list.
            offline = offline || package(platform, i)->offlineTemplate;
            column->addWidget(_buildPackageCard(platform, i));
        }
        column->addStretch(1);
        scroll->setWidget(new ResponsiveBody(inner, kBodyWidth));
        _tabPages->addWidget(scroll);
    }
    _offlineNotice->setVisible(offline);
    // Built while its page was hidden, the bar would keep the height of no tabs at all.
    _tabBar->setFixedHeight(_tabBar->sizeHint().height());
    // Both are set by hand, because the blocked bar does not pass its index on to the pages.
    _tabBar->setCurrentIndex(0);
    _tabPages->setCurrentIndex(0);
}

// Gives a pointer into _packages itself, so writes through it last, or null for an unknown
// platform or an index out of range. The pointer holds only until the packages are replaced or
// their list moves; after a co_await it has to be fetched again.
brief::FormatPackage *BriefIntakePage::package(const QString &platform, int index)
{
    auto it = _packages.find(platform);
    if (it == _packages.end() || index < 0 || index >= it->size())
        return nullptr;
    return &(*it)[index];
}

// Expects the package to exist, since p is used without a test; refreshResults calls it with
// indexes below the count. Title, caption and hashtags get a field in each card, while script,
// slides and image prompt get one only if the package has them.
QWidget *BriefIntakePage::_buildPackageCard(const QString &platform, int index)
{
    brief::FormatPackage *p = package(platform, index);
    auto *card = new QFrame;
    card->setObjectName(u"packageCard_%1_%2"_s.arg(platform).arg(index));
    style::addClass(card, u"card radius-sm"_s);
    if (p->saved)
        style::addClass(card, u"brief-saved"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    const QString tag = (p->offlineTemplate ? u"Offline template · "_s : QString()) + p->formatLabel;
    auto *tagLabel = label(tag.toUpper(), u"label-sm text-accent"_s, card);
    tagLabel->setObjectName(u"packageTag"_s);
    tagLabel->setWordWrap(false);
    head->addWidget(tagLabel);
    head->addStretch(1);
    if (p->saved) {
        auto *saved = label(u"✓ Saved to Drafts"_s, u"label-sm text-success"_s, card);
        saved->setObjectName(u"savedMark"_s);
        saved->setWordWrap(false);
        head->addWidget(saved);
    }
    // The spinner replaces the button during a save, so the card offers no second save. The flags
    // are read when the card is built, hence the refreshResults after each change to them.
    if (p->saving) {
        head->addWidget(new ProgressSpinner(16, 2, ColorRole::primary, card));
    } else {
        auto *save = button(p->saved ? u"Resave Draft"_s : u"Save to Drafts"_s, u"ghost small"_s, u"saveChip"_s, card);
        save->setIcon(icons::icon(AppIcon::star, ColorRole::primary));
        // Holds platform and index instead of p, which may no longer be valid when the button is
        // clicked.
        connect(save, &QPushButton::clicked, this, [this, platform, index] {
            detached_task::runDetached(_savePackageToDraft(platform, index), u"BriefIntakePage.save"_s);
        });
        head->addWidget(save);
    }
    auto *open = new QToolButton(card);
    open->setObjectName(u"openComposer"_s);
    open->setToolTip(u"Open in Draft Composer"_s);
    open->setAccessibleName(u"Open in Draft Composer"_s);
    open->setIcon(icons::icon(AppIcon::edit, ColorRole::textPrimary));
    open->setCursor(Qt::PointingHandCursor);
    connect(open, &QToolButton::clicked, this, [this, platform, index] { _openDraftInEditor(platform, index); });
    head->addWidget(open);
    column->addLayout(head);

    // Edits are written through the page by platform and index: the package list may move in
    // memory, the place of a package in it does not.
    const auto writer = [this, platform, index](std::function<void(brief::FormatPackage &, const QString &)> apply) {
        // Wraps a setter for one member into the callback packageField expects. The package is
        // looked up on each edit, and an edit for one that no longer exists is dropped.
        return [this, platform, index, apply](const QString &value) {
            if (brief::FormatPackage *target = package(platform, index))
                apply(*target, value);
        };
    };
    column->addWidget(packageField(u"Title / Hook"_s, p->title,
                                   writer([](brief::FormatPackage &t, const QString &v) { t.title = v; }), 1, true, false,
                                   u"titleField"_s, card));
    if (p->script)
        column->addWidget(packageField(u"Scene-by-Scene Script"_s, *p->script,
                                       writer([](brief::FormatPackage &t, const QString &v) { t.script = v; }), 4, false,
                                       false, u"scriptField"_s, card));
    // One numbered row for each slide: k = 0 is shown as "#1".
    if (!p->slides.isEmpty()) {
        column->addWidget(label(u"Carousel Slide Deck (%1 Slides)"_s.arg(p->slides.size()), u"label-sm text-secondary"_s, card));
        for (int k = 0; k < p->slides.size(); ++k) {
            auto *row = new QHBoxLayout;
            auto *badge = label(u"#%1"_s.arg(k + 1), u"label-sm text-accent"_s, card);
            badge->setWordWrap(false);
            row->addWidget(badge, 0, Qt::AlignTop);
            // The slide is found by its position, and the test on the size keeps a late edit from
            // writing past the end of a list that has become shorter.
            row->addWidget(packageField(QString(), p->slides[k], writer([k](brief::FormatPackage &t, const QString &v) {
                                            if (k < t.slides.size())
                                                t.slides[k] = v;
                                        }),
                                        2, false, false, u"slideField"_s, card),
                           1);
            column->addLayout(row);
        }
    }
    if (p->imagePrompt)
        column->addWidget(packageField(u"Suggested Image Generation Prompt"_s, *p->imagePrompt,
                                       writer([](brief::FormatPackage &t, const QString &v) { t.imagePrompt = v; }), 2,
                                       false, true, u"imagePromptField"_s, card));
    column->addWidget(packageField(u"Caption / Post Body"_s, p->caption,
                                   writer([](brief::FormatPackage &t, const QString &v) { t.caption = v; }), 3, false,
                                   false, u"captionField"_s, card));
    column->addWidget(packageField(u"Hashtags"_s, p->hashtags,
                                   writer([](brief::FormatPackage &t, const QString &v) { t.hashtags = v; }), 1, true,
                                   false, u"hashtagsField"_s, card));
    return card;
}

// Creates a draft on the first save and updates that draft on later ones. The platform is taken by
// value: refreshResults below discards the button whose handler holds the original string, while
// this coroutine goes on waiting.
QCoro::Task<> BriefIntakePage::_savePackageToDraft(QString platform, int index)
{
    brief::FormatPackage *p = package(platform, index);
    if (!p || p->saving)
        co_return;
    const auto workspace = shownWorkspace();
    if (!workspace) {
        message(u"Please select a workspace before saving drafts."_s);
        co_return;
    }
    QPointer self = this;
    // Noted but not raised, so several packages can be saved side by side. A new generation or
    // offline fill changes _run, and the outcome of this save is then not written to whatever
    // package has taken its place.
    const int run = _run;
    // The text as it stands at the click. What is typed while the request runs goes into the
    // package but not into this save.
    const QJsonObject post = brief::draftPost(workspace->id, platform, *p);
    const QString existing = p->savedPostId;
    p->saving = true;
    refreshResults();
    // refreshResults has just gone back to the first tab. For tabs instagram, tiktok and a save in
    // tiktok, this selects index 1 again.
    selectTab(int(_tabPlatforms.indexOf(platform)));
    try {
        QString id = existing;
        if (existing.isEmpty()) {
            id = co_await ApiService::createSocialPost(post);
        } else {
            // A resave changes the draft it made before rather than adding another.
            QJsonObject changes{{u"text"_s, post.value(u"text"_s)}, {u"platform_data"_s, post.value(u"platform_data"_s)}};
            co_await ApiService::updateSocialPost(existing, changes);
        }
        if (!self || run != _run)
            co_return;
        // Fetched again because the list may have moved during the wait. It is there for certain:
        // _packages is replaced only after _run has been raised, and the test above found _run
        // unchanged.
        p = package(platform, index);
        p->saving = false;
        p->saved = true;
        // Keeping the id is what turns the next save into an update of the same draft.
        p->savedPostId = id;
        refreshResults();
        selectTab(int(_tabPlatforms.indexOf(platform)));
        showVSnackBar(this, u"Draft saved to your workspace!"_s,
                      SnackBarOptions{}.withIsSuccess(true).withAction(SnackBarAction{
                          .label = u"Open Editor"_s,
                          .textColor = QColor(),
                          .onPressed = [self, platform, index] {
                              // The snack bar can still be on screen when the page is gone, so the
                              // press checks for the page first.
                              if (self)
                                  self->_openDraftInEditor(platform, index);
                          }}));
    } catch (const std::exception &error) {
        if (!self || run != _run)
            co_return;
        // Clearing the flag brings the save button back, so the person can try again. The saved
        // flag and the id keep their values from before.
        if ((p = package(platform, index)))
            p->saving = false;
        refreshResults();
        selectTab(int(_tabPlatforms.indexOf(platform)));
        message(u"Failed to save draft: "_s + error_text::sentence(error));
    }
}

// Hands the package to the composer page with all edits made so far. The missing package is left
// without a message, while a missing workspace is explained to the person.
void BriefIntakePage::_openDraftInEditor(const QString &platform, int index)
{
    const brief::FormatPackage *p = package(platform, index);
    if (!p)
        return;
    const auto workspace = shownWorkspace();
    if (!workspace) {
        message(u"Please select a workspace first."_s);
        return;
    }
    // The composer is looked up by name in the page registry; if no page is registered under it,
    // the click has no effect.
    if (!pages::has(u"DraftEditorPage"_s))
        return;
    pages::PageArgs args{.workspaceId = workspace->id};
    args.extra.insert(u"workspace"_s, QVariant::fromValue(*workspace));
    args.extra.insert(u"text"_s, p->buildFullText());
    args.extra.insert(u"platform"_s, platform);
    // Captures a copy of the arguments, so the composer can be created later, when p and the local
    // variables here are gone.
    std::function<QWidget *()> build = [args] { return pages::create(u"DraftEditorPage"_s, args); };
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // kept in the coroutine's own frame, whereas captures would vanish with the temporary lambda
    // at the end of this statement, while navigateTo is still being awaited.
    detached_task::runDetached(
        [](QPointer<BriefIntakePage> self, std::function<QWidget *()> build) -> QCoro::Task<> {
            if (self)
                co_await animations::navigateTo(self, u"/DraftEditorPage"_s, std::move(build));
        }(this, std::move(build)),
        u"BriefIntakePage.openComposer"_s);
}
