/*
 * Lets the user pick a template, fill in its texts, render it for a workspace and see the finished
 * video. Loading the workspaces comes first; the first one found supplies brand colour, logo and
 * handle, and a job still running is then picked up. Generating moves the state from idle through
 * submitted to processing, where a timer polls the job until it ends in done or error. Methods
 * change the members and then call refresh, which derives visibility, chips, slider and button
 * from them. Coroutines hold a QPointer to the page and test it after each wait, before touching a
 * member.
 */
#include "VideoStudio/motion_graphics_page.h"

#include "Components/long_form_common.h"
#include "Components/workspace_avatar.h"
#include "Components/workspace_switcher.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Theme/brand_colors.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "VideoStudio/motion_widgets.h"
#include "animations.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

constexpr int kMaxBodyWidth = 640;
constexpr qreal kDisabledOpacity = 0.45;
// The slider's bounds in seconds. The templates' default durations, 3 to 6, lie inside them; a
// default outside would be clamped by the slider while _duration kept the other number.
constexpr int kMinSeconds = 2;
constexpr int kMaxSeconds = 15;
const QString kDefaultBrandColor = brand_colors::motionDefault();
const QString kFeature = u"motion_graphics_gen"_s;
const QString kRenderDoneWithoutVideo = u"The render finished without a video. Please try again."_s;
const QString kMotionSubmissionFailed = u"Submission failed. Please try again."_s;

// One value shared by all pages of the process. It is read when polling starts, so changing it
// does not affect a timer that is already running.
std::optional<std::chrono::milliseconds> &pollOverride()
{
    static std::optional<std::chrono::milliseconds> value;
    return value;
}

// A card that runs an action when it is clicked, while it has one.
class TapCard final : public QFrame {
public:
    explicit TapCard(QWidget *parent = nullptr) : QFrame(parent) { style::setClass(this, u"card"_s); }
    void setOnTap(std::function<void()> onTap)
    {
        // An empty function takes the action away again and restores the arrow cursor, so the card
        // does not look clickable without one.
        _onTap = std::move(onTap);
        setCursor(_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the card, so a press can be called off by dragging out
        // before letting go. The base handler still runs on this card afterwards, so an action
        // must not delete the card at once; clearLayout defers deletion for that reason.
        if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onTap;
};

// The brand colour's swatch: a rounded square in the colour, or in the card border's colour
// when the text gives none.
class Swatch final : public QWidget {
public:
    Swatch(std::optional<QColor> colour, QWidget *parent) : QWidget(parent), _colour(colour)
    {
        setObjectName(u"brandSwatch"_s);
        setFixedSize(36, 36);
    }
    // The fallback is looked up at each call and not stored, so a repaint takes the border colour
    // that colorFor gives at that moment.
    QColor shown() const { return _colour.value_or(colorFor(ColorRole::cardBorder)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(shown());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    std::optional<QColor> _colour;
};

// Lower-cases the title and removes blanks anywhere in it, so "My Brand Lab" gives "@mybrandlab".
// Other characters, such as punctuation, stay.
QString handleOf(const Workspace &workspace)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    return u"@"_s + workspace_switcher::titleOf(workspace).toLower().remove(blanks);
}

// Empties a holder but keeps its layout, which columnOf then finds and reuses. Taking the parent
// away removes each child from the layout at once, so new content can be added right after this
// call although the old widgets still exist until the event loop deletes them.
void clearLayout(QWidget *holder)
{
    // Later, since a button of the old content may be the one whose click got us here.
    for (auto *child : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->setParent(nullptr);
        child->deleteLater();
    }
}

// Gives the holder's column, creating it on the first call only, so rebuilding does not stack
// layouts. The holder must not already carry a layout of another kind, since a widget accepts only
// one.
QVBoxLayout *columnOf(QWidget *holder)
{
    auto *column = qobject_cast<QVBoxLayout *>(holder->layout());
    if (!column) {
        column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    return column;
}

} // namespace

void MotionGraphicsPage::setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval)
{
    // Takes effect at the next _startPolling; nullopt brings back the page's own interval.
    pollOverride() = interval;
}

const QStringList &MotionGraphicsPage::tips()
{
    // Every tip names only templates the catalogue has.
    static const QStringList list{
        u"Customise your Brand Identity in Workspace Settings to change the colors of these graphics."_s,
        u"Motion graphics render in 4K resolution and are delivered as MP4 files."_s,
        u"Use the 'Intro Bumper' template to create an engaging intro for interviews or podcasts."_s,
    };
    return list;
}

MotionGraphicsPage::MotionGraphicsPage(QWidget *parent) : QWidget(parent)
{
    _frame = new PageFrame(this, u"MotionGraphicsPage"_s,
                           {.title = u"Motion Graphics"_s, .body = PageFrame::Body::fixed});
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_resolveStandaloneWorkspace(), u"MotionGraphicsPage::resolve"_s); });
    _pollTimer = new QTimer(this);
    QPointer self = this;
    // The id is read at each tick and passed by value, so the poll can later compare it with the
    // job the page follows by then. A tick without a job does nothing.
    connect(_pollTimer, &QTimer::timeout, this, [self] {
        if (self && self->_jobId)
            detached_task::runDetached(self->pollOnce(*self->_jobId), u"MotionGraphicsPage::poll"_s);
    });
    // The views must exist before refresh, which uses their widgets without null checks. The
    // workspace lookup comes last, since it calls refresh itself before its first wait.
    buildViews(_frame->body());
    _duration = motion_graphics::defaultDurationFor(_template);
    refresh();
    detached_task::runDetached(_resolveStandaloneWorkspace(), u"MotionGraphicsPage::resolve"_s);
}

MotionGraphicsPage::~MotionGraphicsPage()
{
    _stopPolling();
}

// ---- building

void MotionGraphicsPage::buildViews(QVBoxLayout *layout)
{
    // May be null when the title bar has no such child; refresh tests for that.
    _appBarTitle = _frame->titleBar()->findChild<QWidget *>(u"appBarTitle"_s);
    _views = new QStackedWidget(this);
    // The order matters: refresh selects index 0 for the page without a workspace and index 1 for
    // the main view.
    _views->addWidget(buildNoWorkspaceView());
    _views->addWidget(buildMainView());
    layout->addWidget(_views, 1);
}

QWidget *MotionGraphicsPage::buildNoWorkspaceView()
{
    auto *view = new QWidget(_views);
    view->setObjectName(u"noWorkspaceView"_s);
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new IconView(AppIcon::video, ColorRole::primary, 56, view), 0, Qt::AlignHCenter);
    auto *title = label(u"Create a workspace to get started"_s, u"heading-sm"_s, view);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *body = label(u"Motion graphics render against a workspace so your renders and brand identity stay "
                       "organized. It only takes a moment to set one up."_s,
                       u"body-md"_s, view);
    body->setAlignment(Qt::AlignCenter);
    body->setMaximumWidth(460);
    // Added without an alignment, so the wrapped text gets the height its width needs.
    auto *bodyRow = new QHBoxLayout;
    bodyRow->addStretch(1);
    bodyRow->addWidget(body, 10);
    bodyRow->addStretch(1);
    column->addLayout(bodyRow);
    auto *create = new QPushButton(u"Create Workspace"_s, view);
    create->setObjectName(u"createWorkspaceButton"_s);
    style::setClass(create, u"primary"_s);
    create->setCursor(Qt::PointingHandCursor);
    QPointer self = this;
    // The button is only a way into _createWorkspace; the view goes away when that coroutine
    // reloads the list and finds a workspace.
    connect(create, &QPushButton::clicked, this, [self] {
        if (self)
            detached_task::runDetached(self->_createWorkspace(), u"MotionGraphicsPage::createWorkspace"_s);
    });
    column->addSpacing(8);
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return view;
}

QWidget *MotionGraphicsPage::buildMainView()
{
    auto *scroll = new QScrollArea(_views);
    scroll->setObjectName(u"mainView"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(16, 16, 16, 32);
    auto *body = new QWidget(content);
    // The body takes nearly all the width through its stretch of 100 against 1 on each side. Once
    // it reaches its maximum, the side stretches share the rest and keep it centred.
    body->setMaximumWidth(kMaxBodyWidth);
    row->addStretch(1);
    row->addWidget(body, 100);
    row->addStretch(1);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    _switcherHolder = new QWidget(body);
    _switcherHolder->setObjectName(u"workspaceSwitcher"_s);
    column->addWidget(_switcherHolder);
    column->addWidget(new TipBanner(tips(), body));

    // The form, the working view and the result holder lie in the same column, and refresh shows
    // at most one of them by state. _form is assigned before the builders below are called,
    // because they use it as their parent.
    _form = new QWidget(body);
    _form->setObjectName(u"motionForm"_s);
    auto *form = new QVBoxLayout(_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    form->addWidget(_buildTemplatePicker());
    // Stays empty until a workspace is known; _buildBrandIdentitySummary fills it, as
    // _buildWorkspaceSwitcher does for the switcher's holder.
    _brandHolder = new QWidget(_form);
    _brandHolder->setObjectName(u"brandIdentity"_s);
    form->addWidget(_brandHolder);
    form->addWidget(_buildTemplateFields());
    form->addWidget(_buildDurationField());
    _generateButton = new GradientButton(u"Generate"_s, {}, _form);
    _generateButton->setObjectName(u"generateButton"_s);
    form->addWidget(_generateButton);
    _errorLabel = label(QString(), u"body-sm text-error"_s, _form);
    _errorLabel->setObjectName(u"errorMessage"_s);
    form->addWidget(_errorLabel);
    column->addWidget(_form);

    _working = new QWidget(body);
    _working->setObjectName(u"workingView"_s);
    auto *working = new QVBoxLayout(_working);
    working->setContentsMargins(0, 32, 0, 32);
    working->setSpacing(10);
    working->addWidget(new ProgressSpinner(36, 3, ColorRole::primary, _working), 0, Qt::AlignHCenter);
    _workingTitle = label(QString(), u"title-md"_s, _working);
    _workingTitle->setAlignment(Qt::AlignCenter);
    working->addWidget(_workingTitle);
    auto *hint = label(u"Usually just a few seconds."_s, u"body-sm"_s, _working);
    hint->setAlignment(Qt::AlignCenter);
    working->addWidget(hint);
    column->addWidget(_working);

    _resultHolder = new QWidget(body);
    _resultHolder->setObjectName(u"resultHolder"_s);
    // Creates the empty column now; pollOnce puts the result card into it later.
    columnOf(_resultHolder);
    column->addWidget(_resultHolder);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *MotionGraphicsPage::_buildTemplatePicker()
{
    auto *picker = new QWidget(_form);
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(label(u"Template"_s, u"title-sm"_s, picker));
    auto *chips = new QWidget(picker);
    chips->setObjectName(u"templateChips"_s);
    new FlowLayout(chips, 8, 8);
    QPointer self = this;
    for (const auto &entry : MotionGraphicsTemplate::all()) {
        auto *chip = long_form_ui::chip(MotionGraphicsTemplate::label(entry.id), chips);
        chip->setObjectName(u"templateChip_"_s + entry.id);
        // Copied, so the click handler owns its id and does not depend on the loop variable.
        const QString id = entry.id;
        connect(chip, &QToolButton::clicked, this, [self, id] {
            if (self)
                self->_selectTemplate(id);
        });
        chips->layout()->addWidget(chip);
        // Keyed by template id, so refresh can check exactly the chip whose key equals _template.
        // It does so after every click, which corrects the toggle the chip may have made itself.
        _chips.insert(entry.id, chip);
    }
    column->addWidget(chips);
    return picker;
}

// Wraps an editor with its caption and placeholder. The box has no parent on return and has to be
// put into a layout, which adopts it; the editor is adopted here in the same way.
QWidget *MotionGraphicsPage::_field(const QString &labelText, const QString &hint, QWidget *editor)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label(labelText, u"label-md"_s, box));
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setPlaceholderText(hint);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
        text->setPlaceholderText(hint);
    editor->setAccessibleName(labelText);
    column->addWidget(editor);
    return box;
}

// Creates the editors of all templates at once and groups them by template id. Switching templates
// only hides and shows groups, so texts typed for one template are still there on coming back to
// it.
QWidget *MotionGraphicsPage::_buildTemplateFields()
{
    auto *fields = new QWidget(_form);
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer self = this;
    // The initial text is given to the constructor before the signal is connected. Otherwise it
    // would call refresh while the duration slider and the Generate button do not exist yet.
    const auto line = [&](const QString &name, const QString &initial) {
        auto *edit = new QLineEdit(initial);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textChanged, this, [self] {
            if (self)
                self->refresh();
        });
        return edit;
    };
    _headline = line(u"headlineField"_s, u"Big Announcement"_s);
    _subtext = line(u"subtextField"_s, QString());
    _name = line(u"nameField"_s, QString());
    _title = line(u"titleField"_s, QString());
    _value = line(u"valueField"_s, u"10000"_s);
    // Only a hint for on-screen keyboards; other characters can still be typed. The check is made
    // by readWholeNumber through formValid.
    _value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _label = line(u"labelField"_s, QString());
    _tagline = line(u"taglineField"_s, QString());
    _ctaText = line(u"ctaTextField"_s, u"Follow for more"_s);
    _handle = line(u"handleField"_s, QString());
    _taglines = new QPlainTextEdit(u"Plan it.\nCreate it.\nPost it."_s);
    _taglines->setObjectName(u"taglinesField"_s);
    const int lineHeight = _taglines->fontMetrics().lineSpacing();
    // Room for about four lines in the current font, with 24 pixels on top for frame and margins;
    // longer texts scroll.
    _taglines->setFixedHeight(lineHeight * 4 + 24);
    connect(_taglines, &QPlainTextEdit::textChanged, this, [self] {
        if (self)
            self->refresh();
    });

    // The ids given below must equal the catalogue's, as refresh shows the group whose key is
    // _template. A template without a group would show no fields.
    const auto group = [&](const QString &templateId, QList<QWidget *> boxes) {
        auto *holder = new QWidget(fields);
        holder->setObjectName(u"fields_"_s + templateId);
        auto *groupColumn = new QVBoxLayout(holder);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(12);
        for (auto *box : boxes)
            groupColumn->addWidget(box);
        column->addWidget(holder);
        _fieldGroups.insert(templateId, holder);
    };
    group(u"title-card"_s, {_field(u"Headline"_s, u"Big Announcement"_s, _headline),
                            _field(u"Subtext (optional)"_s, u"You don't want to miss this"_s, _subtext)});
    group(u"lower-third"_s, {_field(u"Name"_s, u"Jordan Rivera"_s, _name),
                             _field(u"Title"_s, u"Founder, VantrelAI"_s, _title)});
    group(u"stat-callout"_s, {_field(u"Value"_s, u"10000"_s, _value), _field(u"Label"_s, u"New Followers"_s, _label)});
    group(u"intro-bumper"_s, {_field(u"Tagline"_s, u"Create smarter, not harder"_s, _tagline)});
    group(u"outro-cta"_s, {_field(u"CTA Text"_s, u"Follow for more"_s, _ctaText),
                           _field(u"Handle"_s, u"@vantrelai"_s, _handle)});
    group(u"brand-showcase-loop"_s,
          {_field(u"Taglines (one per line)"_s, u"Plan it.\nCreate it.\nPost it."_s, _taglines)});
    return fields;
}

QWidget *MotionGraphicsPage::_buildDurationField()
{
    auto *box = new QWidget(_form);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(label(u"Duration"_s, u"title-sm"_s, box));
    top->addStretch(1);
    _durationLabel = label(QString(), u"label-md text-accent"_s, box);
    _durationLabel->setObjectName(u"durationValue"_s);
    top->addWidget(_durationLabel);
    column->addLayout(top);
    _durationSlider = new QSlider(Qt::Horizontal, box);
    _durationSlider->setObjectName(u"durationSlider"_s);
    // Set before the signal is connected: raising the minimum to 2 moves the slider from 0 to 2
    // and emits valueChanged, which would run refresh before the Generate button is built.
    _durationSlider->setRange(kMinSeconds, kMaxSeconds);
    _durationSlider->setSingleStep(1);
    _durationSlider->setPageStep(1);
    QPointer self = this;
    connect(_durationSlider, &QSlider::valueChanged, this, [self](int value) {
        if (self)
            self->_setDuration(value);
    });
    column->addWidget(_durationSlider);
    return box;
}

// Rebuilds the card from _workspace and leaves the holder empty when there is none. It has to be
// called again whenever _workspace changes, since refresh does not touch it.
void MotionGraphicsPage::_buildWorkspaceSwitcher()
{
    clearLayout(_switcherHolder);
    if (!_workspace)
        return;
    auto *card = new TapCard(_switcherHolder);
    card->setObjectName(u"workspaceCard"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new WorkspaceAvatar(*_workspace, 40, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(u"Rendering for"_s, u"caption"_s, card));
    auto *name = new ElidedLabel(workspace_switcher::titleOf(*_workspace), card);
    name->setObjectName(u"workspaceName"_s);
    style::setClass(name, u"title-sm"_s);
    texts->addWidget(name);
    row->addLayout(texts, 1);
    // With a single workspace there is nothing to choose, so the card gets neither the "Change"
    // text nor an action.
    if (_workspaces.size() > 1) {
        auto *change = label(u"Change"_s, u"label-md text-accent"_s, card);
        change->setObjectName(u"changeWorkspace"_s);
        row->addWidget(change);
        QPointer self = this;
        card->setOnTap([self] {
            if (self)
                detached_task::runDetached(self->_switchWorkspace(), u"MotionGraphicsPage::switch"_s);
        });
    }
    columnOf(_switcherHolder)->addWidget(card);
}

// Shows either the brand in use or an invitation to set one up; both lead to the same settings
// page. It reads _brandColorCtrl as well as _workspace, so both have to be up to date before the
// call.
void MotionGraphicsPage::_buildBrandIdentitySummary()
{
    clearLayout(_brandHolder);
    if (!_workspace)
        return;
    auto *card = new QFrame(_brandHolder);
    card->setObjectName(u"brandSummary"_s);
    style::setClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QPushButton *action = nullptr;
    if (_workspace->hasVisualIdentity()) {
        // A colour text that does not parse gives nullopt, and the swatch then shows the card
        // border's colour.
        row->addWidget(new Swatch(_tryParseHex(_brandColorCtrl), card));
        auto *name = new ElidedLabel(workspace_switcher::titleOf(*_workspace), card);
        style::setClass(name, u"title-sm"_s);
        texts->addWidget(name);
        texts->addWidget(label(u"Brand color + logo applied automatically"_s, u"caption"_s, card));
        action = new QPushButton(u"Change"_s, card);
    } else {
        row->addWidget(new IconView(AppIcon::sparkles, ColorRole::primary, 28, card));
        texts->addWidget(label(u"Set your Brand Kit once"_s, u"title-sm"_s, card));
        texts->addWidget(label(u"Add your color + logo and every render reuses it automatically."_s, u"caption"_s, card));
        action = new QPushButton(u"Set up"_s, card);
    }
    row->addLayout(texts, 1);
    action->setObjectName(u"brandSettingsButton"_s);
    style::setClass(action, u"small"_s);
    action->setCursor(Qt::PointingHandCursor);
    QPointer self = this;
    connect(action, &QPushButton::clicked, this, [self] {
        if (self)
            detached_task::runDetached(self->_openBrandSettings(), u"MotionGraphicsPage::brand"_s);
    });
    row->addWidget(action);
    columnOf(_brandHolder)->addWidget(card);
}

// ---- state

bool MotionGraphicsPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// Brings every widget in line with the members. It may be called at any time after buildViews and
// as often as needed, because it sets each value outright and does not depend on what was shown
// before.
void MotionGraphicsPage::refresh()
{
    _views->setCurrentIndex(_noWorkspace ? 0 : 1);
    if (_appBarTitle)
        _appBarTitle->setVisible(!isLoading());
    // The form also returns after an error, with the texts still in it, so the user can correct
    // them and generate again.
    const bool formShown = _status == _PageState::idle || _status == _PageState::error;
    _form->setVisible(formShown);
    _working->setVisible(_status == _PageState::submitted || _status == _PageState::processing);
    _workingTitle->setText(_status == _PageState::submitted ? u"Submitting..."_s : u"Rendering your asset"_s);
    // Needs both the state and a URL; _generate and _reset clear the URL, which keeps an older
    // result from showing again.
    _resultHolder->setVisible(_status == _PageState::done && _resultUrl.has_value());
    for (auto it = _chips.cbegin(); it != _chips.cend(); ++it)
        it.value()->setChecked(it.key() == _template);
    for (auto it = _fieldGroups.cbegin(); it != _fieldGroups.cend(); ++it)
        it.value()->setVisible(it.key() == _template);
    _durationLabel->setText(QString::number(std::lround(_duration)) + u"s"_s);
    {
        // Without the blocker, setValue would emit valueChanged, which goes to _setDuration and
        // back into refresh. It would also overwrite _duration with its rounded value.
        const QSignalBlocker blocker(_durationSlider);
        _durationSlider->setValue(int(std::lround(_duration)));
    }
    QPointer self = this;
    // Covers the form's texts and the brand colour but not the workspace; _generate tests for that
    // itself.
    const bool valid = _formValid();
    if (valid)
        _generateButton->setOnPressed([self] {
            if (self)
                detached_task::runDetached(self->_generate(), u"MotionGraphicsPage::generate"_s);
        });
    else
        _generateButton->setOnPressed({});
    // The button keeps its gradient without an action, so an incomplete form dims it.
    if (!valid && !_generateButton->graphicsEffect()) {
        auto *dim = new QGraphicsOpacityEffect(_generateButton);
        dim->setOpacity(kDisabledOpacity);
        _generateButton->setGraphicsEffect(dim);
    } else if (valid && _generateButton->graphicsEffect()) {
        // Passing null also deletes the installed effect, so the test above creates a new one the
        // next time the form becomes incomplete.
        _generateButton->setGraphicsEffect(nullptr);
    }
    _errorLabel->setText(_errorMessage.value_or(QString()));
    _errorLabel->setVisible(_errorMessage.has_value());
}

MotionGraphicsFields MotionGraphicsPage::fields() const
{
    // The texts are matched to the struct by position, and all members are QString, so a swapped
    // pair would still compile. Keep this order equal to the declaration of MotionGraphicsFields.
    return {_headline->text(), _subtext->text(), _name->text(),   _title->text(),   _value->text(),
            _label->text(),    _tagline->text(), _ctaText->text(), _handle->text(), _taglines->toPlainText()};
}

// Reads a colour of three or six hexadecimal digits, with or without "#" and with blanks around
// it. Names and eight-digit forms with alpha give nullopt, as does an empty text.
std::optional<QColor> MotionGraphicsPage::_tryParseHex(const QString &text)
{
    auto value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (!value.startsWith(u'#'))
        value.prepend(u'#');
    static const QRegularExpression pattern(u"^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})$"_s);
    const auto match = pattern.match(value);
    if (!match.hasMatch())
        return std::nullopt;
    auto digits = match.captured(1);
    // Each short digit is doubled: "1af" becomes "#1af" and then "#11aaff".
    if (digits.size() == 3)
        digits = QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2];
    return QColor(u"#"_s + digits);
}

void MotionGraphicsPage::_selectTemplate(const QString &templateId)
{
    _template = templateId;
    // Also when the chip was chosen already: it puts the template's own duration back.
    _duration = motion_graphics::defaultDurationFor(templateId);
    refresh();
}

// The slider hands over whole seconds, though the member's callers may pass fractions; the label
// and the slider show them rounded, as buildProps sends them.
void MotionGraphicsPage::_setDuration(double seconds)
{
    _duration = seconds;
    refresh();
}

bool MotionGraphicsPage::_formValid() const
{
    return motion_graphics::formValid(_template, fields(), _brandColorCtrl);
}

QJsonObject MotionGraphicsPage::_buildProps() const
{
    return motion_graphics::buildProps(_template, fields(), _brandColorCtrl, _logoUrlCtrl, _duration);
}

// Takes over everything the page derives from a workspace, replacing a handle the user has typed.
// Colour and logo are set before the two cards are rebuilt, because the brand card reads them.
// Setting the handle may already trigger a refresh with the previous colour, so callers refresh
// once more afterwards.
void MotionGraphicsPage::_applyWorkspace(const Workspace &workspace)
{
    _workspace = workspace;
    _handle->setText(handleOf(workspace));
    _brandColorCtrl = workspace.brandColor.value_or(kDefaultBrandColor);
    _logoUrlCtrl = workspace.logoUrl.value_or(QString());
    _buildWorkspaceSwitcher();
    _buildBrandIdentitySummary();
}

// ---- workspace

QCoro::Task<> MotionGraphicsPage::_resolveStandaloneWorkspace()
{
    // Runs when the page opens, on a retry and after a workspace was created. The page may be
    // destroyed while the list is loading, hence the QPointer taken before the wait.
    QPointer self = this;
    // Comes before refresh, which hides the title while the frame reports that it is loading.
    _frame->showLoading();
    refresh();
    QList<Workspace> found;
    std::optional<QString> failure;
    try {
        const auto maps = co_await ApiService::getWorkspaces();
        for (const auto &map : maps)
            found.append(Workspace::fromJson(map));
    } catch (const std::exception &error) {
        // Only the text is kept here. The page may be gone by this point, so showing it waits
        // until self has been tested.
        failure = error_text::sentence(error);
    }
    if (!self)
        co_return;
    // Not knowing the workspaces is not having none: the offer to create one waits for a list.
    if (failure) {
        _frame->showError(*failure);
        refresh();
        co_return;
    }
    _frame->showContent();
    if (found.isEmpty()) {
        _noWorkspace = true;
        refresh();
        co_return;
    }
    _workspaces = found;
    // The first entry of the answer becomes the selected workspace on each run, also after another
    // one has been created.
    _applyWorkspace(found.first());
    _noWorkspace = false;
    refresh();
    // Comes last, when the form is ready: a job that is found replaces the form with the working
    // view straight away.
    co_await _checkActiveJob();
}

QCoro::Task<> MotionGraphicsPage::_createWorkspace()
{
    // The page is looked up by name, so this does nothing when it is not registered.
    if (!pages::has(u"CreateWorkspacePage"_s))
        co_return;
    QPointer self = this;
    std::function<QWidget *()> build = [] { return pages::create(u"CreateWorkspacePage"_s); };
    const auto result = co_await animations::navigateTo(this, u"/CreateWorkspacePage"_s, std::move(build));
    // Only a result that reads as true reloads the list. Going back without creating anything
    // leaves the page as it was.
    if (!self || !result || !result->toBool())
        co_return;
    co_await _resolveStandaloneWorkspace();
}

QCoro::Task<> MotionGraphicsPage::_switchWorkspace()
{
    // Lists the known workspaces in a sheet and waits for a choice. The card offers this only for
    // two or more, and the check here keeps that rule for other callers.
    if (_workspaces.size() < 2 || !_workspace)
        co_return;
    QPointer self = this;
    auto *content = new QWidget;
    content->setObjectName(u"workspaceChooser"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(4);
    column->addWidget(label(u"Choose a workspace"_s, u"title-md"_s, content));
    for (const auto &workspace : _workspaces) {
        auto *row = new TapCard(content);
        row->setObjectName(u"workspaceRow_"_s + workspace.id);
        style::setClass(row, u"surface"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(12);
        line->addWidget(new WorkspaceAvatar(workspace, 32, row));
        auto *name = new ElidedLabel(workspace_switcher::titleOf(workspace), row);
        style::setClass(name, u"body-md-medium"_s);
        line->addWidget(name, 1);
        if (workspace.id == _workspace->id) {
            auto *check = new QLabel(row);
            check->setObjectName(u"currentCheck"_s);
            check->setPixmap(icons::pixmap(AppIcon::check, workspace.displayColor(), 20));
            line->addWidget(check);
        }
        // The row lives in the sheet and may be deleted with it, so the handler holds it weakly.
        // The workspace itself is captured by value and does not depend on _workspaces staying
        // unchanged.
        QPointer<QWidget> target = row;
        row->setOnTap([target, workspace] {
            if (target)
                VSheet::close(target, QVariant::fromValue(workspace));
        });
        column->addWidget(row);
    }
    VSheet::Options options;
    options.label = u"Choose a workspace"_s;
    const auto chosen = co_await VSheet::open(this, content, options);
    // A sheet closed without a usable choice leaves the current workspace in place.
    if (!self || !chosen || !chosen->canConvert<Workspace>())
        co_return;
    const auto workspace = chosen->value<Workspace>();
    // Choosing the current workspace again changes nothing; applying it would replace a handle the
    // user has edited. _workspace is tested once more because the wait may have changed it.
    if (_workspace && workspace.id != _workspace->id) {
        _applyWorkspace(workspace);
        refresh();
    }
}

QCoro::Task<> MotionGraphicsPage::_openBrandSettings()
{
    if (!_workspace || !pages::has(u"BrandSettingsPage"_s))
        co_return;
    QPointer self = this;
    // Filled before the wait and copied into the builder, so the settings page gets the workspace
    // as it was when the button was clicked.
    pages::PageArgs args{.workspaceId = _workspace->id};
    args.extra.insert(u"workspace"_s, QVariant::fromValue(*_workspace));
    std::function<QWidget *()> build = [args] { return pages::create(u"BrandSettingsPage"_s, args); };
    const auto result = co_await animations::navigateTo(this, u"/BrandSettingsPage"_s, std::move(build));
    if (!self || !result || !result->canConvert<Workspace>())
        co_return;
    const auto saved = result->value<Workspace>();
    // Does not go through _applyWorkspace, since that would reset the handle field. Here only
    // brand colour, logo and the two cards follow the saved workspace.
    _workspace = saved;
    _brandColorCtrl = saved.brandColor.value_or(kDefaultBrandColor);
    _logoUrlCtrl = saved.logoUrl.value_or(QString());
    _buildWorkspaceSwitcher();
    _buildBrandIdentitySummary();
    refresh();
}

// ---- render

QCoro::Task<> MotionGraphicsPage::_generate()
{
    // Sends the form as a render request and begins to follow the job. The button has no action
    // while the form is invalid, but a workspace may still be missing, so both are tested.
    if (!_formValid() || !_workspace)
        co_return;
    QPointer self = this;
    // Set before the request so that refresh hides the form and a second click cannot start
    // another render. It also makes _checkActiveJob drop an answer that arrives now, since the
    // state is no longer idle.
    _status = _PageState::submitted;
    _errorMessage.reset();
    _resultUrl.reset();
    refresh();
    // Template, workspace and props are read together before the wait, so a change made meanwhile
    // cannot mix two forms in one request.
    const QString templateId = _template;
    const QString workspaceId = _workspace->id;
    const QJsonObject props = _buildProps();
    std::optional<MotionGraphicsJob> job;
    try {
        job = co_await MotionGraphicsApiService::startRender(templateId, workspaceId, props);
    } catch (const std::exception &) {
        // The reason is dropped: a failed request ends in the same fixed message as an answer
        // without a job id.
        job.reset();
    }
    if (!self)
        co_return;
    // A start the backend accepted without naming its job cannot be followed.
    if (!job || job->jobId.isEmpty()) {
        _status = _PageState::error;
        _errorMessage = kMotionSubmissionFailed;
        refresh();
        co_return;
    }
    // Both the id and the processing state have to be set before polling starts, because pollOnce
    // ignores answers when either does not match.
    _jobId = job->jobId;
    _status = _PageState::processing;
    refresh();
    _startPolling();
}

QCoro::Task<> MotionGraphicsPage::_checkActiveJob()
{
    // Picks up a render that is still running, for example after the page was closed and opened
    // again.
    QPointer self = this;
    const auto job = co_await ZodezerOvudService::fetchActiveJob(kFeature);
    // The state is tested after the wait, as the user may have started a render in the meantime;
    // that one takes precedence.
    if (!self || !job || _status != _PageState::idle)
        co_return;
    const auto id = job->value(u"id"_s).toString();
    if (id.isEmpty())
        co_return;
    _jobId = id;
    _status = _PageState::processing;
    refresh();
    _startPolling();
}

void MotionGraphicsPage::_startPolling()
{
    // Starting a running timer restarts it, so there is one timer per page at most. The first poll
    // comes after a full interval, not at once.
    _pollTimer->start(pollOverride().value_or(std::chrono::duration_cast<std::chrono::milliseconds>(kPollInterval)));
}

void MotionGraphicsPage::_stopPolling()
{
    // Stops further ticks only. A request already sent still returns, and pollOnce then decides
    // whether its answer counts.
    if (_pollTimer)
        _pollTimer->stop();
}

QCoro::Task<> MotionGraphicsPage::pollOnce(QString jobId)
{
    // Asks once for the job's status and acts on done or failed; any other status, such as
    // "queued", leaves the timer running. If two polls overlap, the first final answer leaves the
    // processing state, and the later one is ignored.
    QPointer self = this;
    MotionGraphicsJob job;
    try {
        job = co_await MotionGraphicsApiService::pollStatus(jobId);
    } catch (const std::exception &) {
        co_return;  // the next tick asks again
    }
    // An answer for a job the page no longer follows changes nothing.
    if (!self || _status != _PageState::processing || _jobId != jobId)
        co_return;
    if (job.isDone()) {
        _stopPolling();
        // A missing URL and one of blanks only are treated alike: the job is done but there is
        // nothing to play, so the page reports an error.
        if (job.resultUrl && !job.resultUrl->trimmed().isEmpty()) {
            _status = _PageState::done;
            _resultUrl = job.resultUrl;
            clearLayout(_resultHolder);
            auto *card = new VideoResultCard(u"Asset Ready!"_s,
                                             u"Your "_s + MotionGraphicsTemplate::label(_template) + u" has been rendered."_s,
                                             *_resultUrl, [self] {
                                                 if (self)
                                                     self->_reset();
                                             },
                                             _resultHolder);
            columnOf(_resultHolder)->addWidget(card);
            // The result holder is made visible before the card's entrance animation is started.
            refresh();
            motion_widgets::popIn(card);
        } else {
            _status = _PageState::error;
            _errorMessage = kRenderDoneWithoutVideo;
            refresh();
        }
    } else if (job.isFailed()) {
        _stopPolling();
        _status = _PageState::error;
        // The backend's own reason is preferred; a missing or empty one falls back to the fixed
        // sentence.
        _errorMessage = job.error && !job.error->isEmpty() ? *job.error : u"Render failed."_s;
        refresh();
    }
}

// Returns to the form for another render, keeping template, texts, duration and workspace.
// Clearing the id and leaving the processing state makes a late poll answer harmless to the new
// start. The call may come from the result card itself, which clearLayout therefore hides now and
// deletes later.
void MotionGraphicsPage::_reset()
{
    _stopPolling();
    _status = _PageState::idle;
    _jobId.reset();
    _resultUrl.reset();
    _errorMessage.reset();
    clearLayout(_resultHolder);
    refresh();
}
