/*
 * Turns a typed topic into a video plan through a stack of three stages: intro, loading and
 * wizard. _startWizard fetches the questions, seeds _answers with their defaults and has the pages
 * built. Every control then writes through _onAnswerChanged, which stores the value, refreshes
 * that control and re-evaluates which rows show. _goNext validates and advances until the last
 * page, where _submitPlan sends the answers and opens the review. Wizard pages are numbered from
 * 2, so a page's stack index is its number minus 2. Network waits are coroutines that check a
 * QPointer before touching the widget again.
 */
#include "LongForm/long_form_wizard_page.h"

#include "Components/long_form_common.h"
#include "LongForm/long_form_video_service.h"
#include "LongForm/plan_review_page.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace long_form_wizard {

// The start value is the answer if it is a number, then the question's default, then its minimum.
// A null answer, as seeded for a question without a default, therefore falls through. The start is
// not clamped here; questionControl bounds the slider position instead.
SliderSpec sliderFor(const WizardQuestion &question, const QJsonValue &answer)
{
    SliderSpec spec;
    spec.lower = question.min.value_or(1);
    spec.upper = question.max.value_or(20);
    // A scale that runs nowhere cannot be moved: it gets one step above its lower bound.
    if (!(spec.upper > spec.lower))
        spec.upper = spec.lower + 1;
    // Whole-number bounds give one division per unit: 5 to 60 yields 55. The floor of 1 covers a
    // range narrower than one unit, such as 0 to 0.5, which would truncate to 0 and make the
    // caller divide by zero.
    spec.divisions = qMax(1, static_cast<int>(spec.upper - spec.lower));
    if (answer.isDouble())
        spec.start = answer.toDouble();
    else if (question.defaultValue.isDouble())
        spec.start = question.defaultValue.toDouble();
    else
        spec.start = question.min.value_or(1);
    return spec;
}

int sliderAnswer(double position)
{
    return static_cast<int>(std::lround(position));
}

// Looks only at the named answer, not at whether that question is itself showing. A number, a null
// or an absent answer hides the dependent question.
bool isVisible(const WizardQuestion &question, const QJsonObject &answers)
{
    if (!question.dependsOn)
        return true;
    const auto answer = answers.value(*question.dependsOn);
    if (answer.isBool())
        return answer.toBool();
    if (answer.isString())
        return !answer.toString().isEmpty();
    return false;
}

// Starting from 2 means an empty question list still produces one page. Page numbers between 2 and
// the result that no question uses also become pages, holding just a heading.
int lastPageOf(const QList<WizardQuestion> &questions)
{
    int last = 2;
    for (const auto &q : questions)
        last = qMax(last, q.page);
    return last;
}

// Numbers outside 2 to 5 share the fallback title, so a question set with further pages still gets
// headings.
QString pageTitle(int page)
{
    switch (page) {
    case 2: return u"Format"_s;
    case 3: return u"Narration"_s;
    case 4: return u"Visuals"_s;
    case 5: return u"Extras"_s;
    default: return u"Details"_s;
    }
}

} // namespace long_form_wizard

namespace {

constexpr int kWizardBodyWidth = 760;
// The badge's side in pixels; the tile height in AvatarPickerField::rebuild is derived from it
// too.
constexpr int kAvatarSize = 56;

// The answer's text form, as a chip compares it: 10 selects "10".
QString textFormOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because QString::number on a double keeps six
        // significant digits: 1234567 would become 1.23457e+06 and match no chip. A value such as
        // 2.5 stays "2.5".
        return number == std::floor(number) ? QString::number(qint64(number)) : QString::number(number);
    }
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

// A round avatar: its picture, or a person icon while it has none.
class AvatarBadge final : public QWidget {
public:
    AvatarBadge(const AvatarOption &avatar, bool selected, QWidget *parent)
        : QWidget(parent)
        , _selected(selected)
    {
        setFixedSize(kAvatarSize, kAvatarSize);
        if (avatar.avatarThumbnail && !avatar.avatarThumbnail->isEmpty()) {
            // The picker replaces its tiles on each rebuild, so this badge can be destroyed while
            // its picture is still loading.
            QPointer self = this;
            // The lambda captures nothing and takes its data as parameters, because parameters are
            // kept in the coroutine's frame while captures would die with the temporary lambda at
            // the first suspension.
            detached_task::runDetached(
                [](QPointer<AvatarBadge> badge, QString link) -> QCoro::Task<> {
                    const QPixmap picture = co_await NetworkImageLoader::instance().load(link);
                    if (badge) {
                        badge->_picture = picture;
                        badge->update();
                    }
                }(self, *avatar.avatarThumbnail),
                u"AvatarBadge.load"_s);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto colors = AppThemeContext::colors(this);
        // The inset leaves a circle 50 pixels wide in the 56 pixel widget. The selected ring's 3
        // pixel pen is centred on the edge and reaches 1.5 pixels outwards, so it fits without
        // being cut.
        const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
        QPainterPath path;
        path.addEllipse(circle);
        painter.fillPath(path, colors.surface);
        if (!_picture.isNull()) {
            // The clip makes a rectangular picture round. It has to be lifted before the ring is
            // drawn, or the outer half of the ring would be lost.
            painter.setClipPath(path);
            painter.drawPixmap(circle.toRect(), _picture);
            painter.setClipping(false);
        } else {
            // Insetting the 50 pixel circle by 14 on each side leaves a 22 pixel icon.
            icons::paint(painter, circle.adjusted(14, 14, -14, -14), AppIcon::user, colors.textSecondary);
        }
        painter.setPen(QPen(_selected ? colors.accent : colors.cardBorder, _selected ? 3 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }

private:
    bool _selected;
    QPixmap _picture;
};

} // namespace

// --- avatar picker ------------------------------------------------------------------------------

AvatarPickerField::AvatarPickerField(QString selectedId, std::function<void(const QString &)> onSelected, QWidget *parent)
    : QWidget(parent)
    , _selected(std::move(selectedId))
    , _onSelected(std::move(onSelected))
{
    setObjectName(u"avatarPicker"_s);
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(8);
    _body->addWidget(label(u"Avatar"_s, u"body-md-medium"_s, this));
    // _loading starts out true, so this first build shows the spinner; _load builds the row again
    // once the request ends.
    rebuild();
    detached_task::runDetached(_load(), u"AvatarPickerField.load"_s);
}

// Success and failure both end in one rebuild. After the wait, each path checks that the picker
// still exists before writing to its members.
QCoro::Task<> AvatarPickerField::_load()
{
    QPointer self = this;
    try {
        const QList<AvatarOption> avatars = co_await LongFormVideoService::getAvatars();
        if (!self)
            co_return;
        _avatars = avatars;
    } catch (...) {
        if (!self)
            co_return;
        _error = u"Couldn't load avatars."_s;
    }
    _loading = false;
    rebuild();
}

// A tap reaches this by a round trip: the tile calls _onSelected, the wizard stores the answer,
// and its refresher passes the id back here. The early return spares an unchanged selection from
// recreating the tiles and requesting their pictures again.
void AvatarPickerField::setSelected(const QString &id)
{
    if (_selected == id)
        return;
    _selected = id;
    rebuild();
}

// Replaces the whole content row with one of four states, tested in order: loading, error, no
// avatars, tiles. The error comes before the empty check because a failed load also leaves
// _avatars empty.
void AvatarPickerField::rebuild()
{
    if (_content) {
        // Later: the avatar whose tap rebuilt the row is still inside its own signal.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    auto *layout = new QHBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    if (_loading) {
        layout->addWidget(new ProgressSpinner(20, 2, ColorRole::primary, _content));
    } else if (!_error.isEmpty()) {
        layout->addWidget(label(_error, u"body-sm text-error"_s, _content));
    } else if (_avatars.isEmpty()) {
        layout->addWidget(label(u"No avatars yet — create one in Zirazu Voruzu first."_s, u"body-sm text-secondary"_s, _content));
    } else {
        for (const auto &avatar : _avatars) {
            const bool selected = avatar.id == _selected;
            auto *tile = new QToolButton(_content);
            tile->setObjectName(u"avatarTile"_s);
            tile->setAccessibleName(avatar.avatarName);
            tile->setCheckable(true);
            tile->setChecked(selected);
            tile->setAutoRaise(true);
            tile->setCursor(Qt::PointingHandCursor);
            tile->setFixedWidth(84);
            auto *column = new QVBoxLayout(tile);
            column->setContentsMargins(2, 2, 2, 2);
            column->setSpacing(4);
            column->addWidget(new AvatarBadge(avatar, selected, tile), 0, Qt::AlignHCenter);
            auto *name = label({}, selected ? u"caption-medium text-accent"_s : u"caption text-secondary"_s, tile);
            name->setWordWrap(false);
            name->setAlignment(Qt::AlignCenter);
            // The 80 pixels are the tile's fixed width of 84 less its 2 pixel margins on both
            // sides. A longer name is shortened with an ellipsis, while the full one stays
            // available as the accessible name.
            name->setText(name->fontMetrics().elidedText(avatar.avatarName, Qt::ElideRight, 80));
            column->addWidget(name);
            tile->setMinimumHeight(kAvatarSize + 28);
            // Captured by value, so the click handler does not depend on the loop's reference into
            // _avatars.
            const QString id = avatar.id;
            connect(tile, &QToolButton::clicked, this, [this, id] {
                if (_onSelected)
                    _onSelected(id);
            });
            layout->addWidget(tile);
        }
    }
    layout->addStretch(1);
    _body->addWidget(_content);
}

// --- wizard -------------------------------------------------------------------------------------

LongFormWizardPage::LongFormWizardPage(std::optional<Workspace> workspace, QString initialDescription, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _initialDescription(std::move(initialDescription))
{
    auto *frame = new PageFrame(this, u"LongFormWizardPage"_s, {.title = u"Faceless Video"_s, .body = PageFrame::Body::fixed});
    // Inside the wizard, back moves one page at a time and then to the intro. In the other two
    // stages it leaves the screen, even while questions are loading.
    frame->setBackHandler([this] {
        if (_stage == Stage::wizard)
            _goBack();
        else
            animations::safePop(this);
    });
    auto *layout = frame->body();
    _stages = new QStackedWidget(this);
    layout->addWidget(_stages, 1);
    // The three stages must be added in the order of the Stage enumerators, since setStage uses
    // the enumerator's value as the stack index: intro 0, loading 1, wizard 2.
    buildIntro();
    auto *loading = new QWidget(_stages);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(36, 3, ColorRole::primary, loading), 0, Qt::AlignCenter);
    _stages->addWidget(loading);
    buildWizard();

    const auto trimmed = _initialDescription.trimmed();
    if (!trimmed.isEmpty()) {
        // Needs buildIntro to have run, as that is where _descriptionCtrl is set.
        _descriptionCtrl->setPlainText(trimmed);
        // After the first frame, and only while the screen is still open.
        QTimer::singleShot(0, this, [this] { detached_task::runDetached(_startWizard(), u"LongFormWizard.start"_s); });
    }
}

void LongFormWizardPage::buildIntro()
{
    auto *intro = new QWidget;
    auto *column = new QVBoxLayout(intro);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(14);
    column->addWidget(label(u"What's the video about?"_s, u"heading-md"_s, intro));
    column->addWidget(label(u"Give me the topic — I'll walk you through length, voice, visuals and style next."_s,
                            u"body-md text-secondary"_s, intro));
    auto *field = new VField(VFieldOptions{}
                                 .withLabel(u"e.g. \"The history of the Roman aqueducts and how they still influence engineering today\""_s)
                                 .withMaxLines(5)
                                 .withMinLines(3),
                             intro);
    field->setObjectName(u"descriptionField"_s);
    // Kept for the life of the screen: _startWizard reads the topic from it, and _submitPlan reads
    // it again while the intro is hidden.
    _descriptionCtrl = field->textEdit();
    column->addWidget(field);
    _introError = long_form_ui::errorLine(intro);
    column->addWidget(_introError);
    auto *button = new GradientButton(u"Continue"_s, [this] {
        detached_task::runDetached(_startWizard(), u"LongFormWizard.start"_s);
    }, intro);
    button->setObjectName(u"continueButton"_s);
    column->addWidget(button);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(new ResponsiveBody(intro, kWizardBodyWidth));
    _stages->addWidget(scroll);
}

// Builds the fixed frame around the pages: step display, error line and one shared Next button.
// The page stack stays empty until rebuildPages fills it.
void LongFormWizardPage::buildWizard()
{
    auto *wizard = new QWidget;
    auto *column = new QVBoxLayout(wizard);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(16);
    _steps = new StepProgress(wizard);
    column->addWidget(_steps);
    _pageController = new QStackedWidget(wizard);
    _pageController->setObjectName(u"wizardPages"_s);
    column->addWidget(_pageController, 1);
    _wizardError = long_form_ui::errorLine(wizard);
    column->addWidget(_wizardError);
    _nextButton = new GradientButton(u"Next"_s, [this] { _goNext(); }, wizard);
    _nextButton->setObjectName(u"nextButton"_s);
    column->addWidget(_nextButton);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(new ResponsiveBody(wizard, kWizardBodyWidth));
    _stages->addWidget(scroll);
}

void LongFormWizardPage::setStage(Stage stage)
{
    _stage = stage;
    _stages->setCurrentIndex(static_cast<int>(stage));
}

// Shows the text on the current stage's error line and clears the other, so a caller that changes
// stage must call setStage first. The text is also kept in _error, which lets _goBack carry it
// over to the intro.
void LongFormWizardPage::showError(const QString &text)
{
    _error = text;
    long_form_ui::setError(_introError, _stage == Stage::intro ? text : QString());
    long_form_ui::setError(_wizardError, _stage == Stage::wizard ? text : QString());
}

QCoro::Task<> LongFormWizardPage::_startWizard()
{
    QPointer self = this;
    const QString description = _descriptionCtrl->toPlainText().trimmed();
    if (description.isEmpty()) {
        showError(u"Describe what the video is about first."_s);
        co_return;
    }
    // Switching to the loading stage takes the Continue button off screen, so it cannot be pressed
    // again during the request.
    setStage(Stage::loadingQuestions);
    showError({});
    const std::optional<QString> workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    try {
        const WizardQuestions questions = co_await LongFormVideoService::getQuestions(description, workspaceId);
        if (!self)
            co_return;
        // Every question gets a key, with an explicit null where it has no default, because
        // inserting an undefined value into a QJsonObject removes the key. Starting the wizard
        // again puts these questions back to their defaults.
        for (const auto &q : questions.fixedQuestions)
            _answers.insert(q.id, q.defaultValue.isUndefined() ? QJsonValue(QJsonValue::Null) : q.defaultValue);
        _fixedQuestions = questions.fixedQuestions;
        _aiQuestions = questions.aiQuestions;
        // Must be set before rebuildPages, which creates pages up to this number.
        _lastPage = long_form_wizard::lastPageOf(_fixedQuestions);
        rebuildPages();
        setStage(Stage::wizard);
        _page = 2;
        _pageController->setCurrentIndex(0);
        refreshFooter();
    } catch (...) {
        if (!self)
            co_return;
        // The stage goes back first so that showError writes to the intro's line, where the user
        // can try again.
        setStage(Stage::intro);
        showError(u"Couldn't start the wizard — please try again."_s);
    }
}

void LongFormWizardPage::rebuildPages()
{
    while (_pageController->count() > 0) {
        // removeWidget only takes the page out of the stack; it still has to be deleted
        // separately.
        QWidget *old = _pageController->widget(0);
        _pageController->removeWidget(old);
        old->deleteLater();
    }
    // Both maps refer to widgets on the pages just discarded, so they are emptied before new pages
    // fill them again.
    _questionRows.clear();
    _refreshers.clear();
    // Fields of AI questions are made anew, one per question text.
    _aiControllers.clear();
    for (int page = 2; page <= _lastPage; ++page)
        _pageController->addWidget(buildQuestionPage(page));
    // The AI page comes last and is numbered _lastPage + 1. With _lastPage 5, pages 2 to 5 take
    // indexes 0 to 3 and the AI page is page 6 at index 4.
    if (!_aiQuestions.isEmpty())
        _pageController->addWidget(buildAiPage());
    refreshVisibility();
}

QWidget *LongFormWizardPage::buildQuestionPage(int page)
{
    auto *widget = new QWidget;
    widget->setObjectName(u"wizardPage%1"_s.arg(page));
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(label(long_form_wizard::pageTitle(page), u"heading-sm"_s, widget));
    for (const auto &q : _fixedQuestions) {
        if (q.page != page)
            continue;
        auto *row = questionControl(q);
        row->setParent(widget);
        // refreshVisibility finds the row by this id to show or hide it.
        _questionRows.insert(q.id, row);
        column->addWidget(row);
    }
    column->addStretch(1);
    return widget;
}

QWidget *LongFormWizardPage::buildAiPage()
{
    auto *widget = new QWidget;
    widget->setObjectName(u"wizardAiPage"_s);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(label(u"A bit more detail"_s, u"heading-sm"_s, widget));
    column->addWidget(label(u"Optional — skip anything you're not sure about."_s, u"body-sm text-secondary"_s, widget));
    for (const auto &question : _aiQuestions) {
        column->addWidget(label(question, u"body-md-medium"_s, widget));
        auto *field = new VField(VFieldOptions{}.withLabel(u"Your answer (optional)"_s).withMaxLines(2).withMinLines(1), widget);
        field->setAccessibleName(question);
        _aiControllers.insert(question, field->textEdit());
        column->addWidget(field);
    }
    column->addStretch(1);
    return widget;
}

// Builds the row for one question according to its type; a type other than toggle, slider or
// avatar_picker becomes a row of option chips. Initial values come from _answers, so the answers
// must be seeded before the pages are built.
QWidget *LongFormWizardPage::questionControl(const WizardQuestion &q)
{
    auto *row = new QWidget;
    row->setObjectName(u"question_"_s + q.id);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString id = q.id;
    if (q.type == u"toggle"_s) {
        auto *line = new QHBoxLayout;
        line->addWidget(label(q.label, u"body-md-medium"_s, row), 1);
        auto *toggle = new QCheckBox(row);
        toggle->setAccessibleName(q.label);
        style::addClass(toggle, u"switch"_s);
        // Set before the signal is connected, so building the row does not count as an answer. A
        // null answer shows as off.
        toggle->setChecked(_answers.value(id).toBool(false));
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { _onAnswerChanged(id, on); });
        line->addWidget(toggle);
        column->addLayout(line);
    } else if (q.type == u"slider"_s) {
        const auto spec = long_form_wizard::sliderFor(q, _answers.value(id));
        auto *line = new QHBoxLayout;
        line->addWidget(label(q.label, u"body-md-medium"_s, row), 1);
        auto *value = label(QString::number(qint64(spec.start)), u"body-md-medium text-accent"_s, row);
        value->setObjectName(u"sliderValue"_s);
        line->addWidget(value);
        column->addLayout(line);
        auto *slider = new QSlider(Qt::Horizontal, row);
        slider->setAccessibleName(q.label);
        // QSlider holds only integers, so it runs over step positions and the handler converts
        // them back to the question's scale.
        slider->setRange(0, spec.divisions);
        const double step = (spec.upper - spec.lower) / spec.divisions;
        // With bounds 5 to 60 and a start of 10, the step is 1 and the position is (10 - 5) / 1 =
        // 5. The bound keeps a start outside the scale at the nearest end.
        slider->setValue(qBound(0, int(std::lround((spec.start - spec.lower) / step)), spec.divisions));
        // Connected after setValue, so a slider nobody moves leaves the seeded answer as it was,
        // null included.
        connect(slider, &QSlider::valueChanged, this, [this, id, value, spec, step](int position) {
            // The reverse of the position formula: position 5 on a scale from 5 with step 1 gives
            // 10. The label and the stored answer use the same rounded integer.
            const int answer = long_form_wizard::sliderAnswer(spec.lower + position * step);
            value->setText(QString::number(answer));
            _onAnswerChanged(id, answer);
        });
        column->addWidget(slider);
    } else if (q.type == u"avatar_picker"_s) {
        auto *picker = new AvatarPickerField(_answers.value(id).toString(),
                                             [this, id](const QString &avatarId) { _onAnswerChanged(id, avatarId); }, row);
        // The picker does not change its own selection on a tap; this refresher applies the stored
        // answer to it.
        _refreshers.insert(id, [this, picker, id] { picker->setSelected(_answers.value(id).toString()); });
        column->addWidget(picker);
    } else {
        column->addWidget(label(q.label, u"body-md-medium"_s, row));
        auto *chips = new QWidget(row);
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        QList<QPointer<QToolButton>> buttons;
        for (const auto &option : q.options) {
            auto *chip = long_form_ui::chip(option, chips);
            flow->addWidget(chip);
            buttons.append(chip);
            connect(chip, &QToolButton::clicked, this, [this, id, option] { _onAnswerChanged(id, option); });
        }
        column->addWidget(chips);
        // Marks the chip whose text equals the stored answer's text form, so a numeric default of
        // 10 checks the chip "10". It runs once now for the initial state and again after each
        // change, which also unchecks the previous choice.
        const auto refresh = [this, id, buttons] {
            const auto chosen = textFormOf(_answers.value(id));
            for (const auto &button : buttons) {
                if (button)
                    button->setChecked(button->text() == chosen);
            }
        };
        refresh();
        _refreshers.insert(id, refresh);
    }
    return row;
}

// The value is stored first because the refresher and the visibility check both read _answers. Any
// change also clears the shown error.
void LongFormWizardPage::_onAnswerChanged(const QString &id, const QJsonValue &value)
{
    _answers.insert(id, value);
    showError({});
    // Toggles and sliders register no refresher, so the lookup gives an empty function for them
    // and the call is skipped.
    if (const auto refresh = _refreshers.value(id))
        refresh();
    refreshVisibility();
}

// Hiding a row leaves its answer in _answers, so the choice is back when the row reappears, and
// _submitPlan sends it either way.
void LongFormWizardPage::refreshVisibility()
{
    for (const auto &q : _fixedQuestions) {
        if (auto *row = _questionRows.value(q.id))
            row->setVisible(long_form_wizard::isVisible(q, _answers));
    }
}

// Numbering starts at 2, so _lastPage 5 means four question pages, or five with the AI page.
int LongFormWizardPage::wizardPageCount() const
{
    return (_lastPage - 1) + (_aiQuestions.isEmpty() ? 0 : 1);
}

bool LongFormWizardPage::isLastWizardPage() const
{
    return _page == (_aiQuestions.isEmpty() ? _lastPage : _lastPage + 1);
}

// Has to be called after a change to _page, _submitting or the question set. Page 2 is reported as
// step 1, hence the subtraction.
void LongFormWizardPage::refreshFooter()
{
    _steps->setSteps(_page - 1, wizardPageCount());
    _nextButton->setLabel(isLastWizardPage() ? u"Write my script"_s : u"Next"_s);
    _nextButton->setLoading(_submitting, u"Writing your script..."_s);
}

// Only page 4 has a rule: with use_avatar on, avatar_id must be a non-empty text. The seeded null
// is not a string and so counts as no choice.
QString LongFormWizardPage::_validationErrorForPage(int page) const
{
    if (page == 4 && _answers.value(u"use_avatar"_s).toBool(false)) {
        const auto avatar = _answers.value(u"avatar_id"_s);
        if (!avatar.isString() || avatar.toString().isEmpty())
            return u"Pick an avatar, or turn the avatar toggle off."_s;
    }
    return {};
}

void LongFormWizardPage::_goNext()
{
    // The button's action still leads here while a plan is being written; this stops a second
    // submission.
    if (_submitting)
        return;
    // The AI page lies beyond _lastPage and its questions are optional, so it skips validation.
    // The last question page is checked even when it leads straight to submission.
    if (_page <= _lastPage) {
        const auto problem = _validationErrorForPage(_page);
        if (!problem.isEmpty()) {
            showError(problem);
            return;
        }
    }
    if (!isLastWizardPage()) {
        showError({});
        ++_page;
        _pageController->setCurrentIndex(_page - 2);
        refreshFooter();
        return;
    }
    detached_task::runDetached(_submitPlan(), u"LongFormWizard.submit"_s);
}

void LongFormWizardPage::_goBack()
{
    // From the first page, back returns to the topic with its text intact. The next press then
    // leaves the screen, because the stage is no longer wizard.
    if (_page <= 2) {
        setStage(Stage::intro);
        long_form_ui::setError(_introError, _error);
        return;
    }
    --_page;
    _pageController->setCurrentIndex(_page - 2);
    refreshFooter();
}

QCoro::Task<> LongFormWizardPage::_submitPlan()
{
    QPointer self = this;
    // Set before the first suspension, so _goNext already refuses further presses while the
    // request runs.
    _submitting = true;
    showError({});
    refreshFooter();
    QJsonObject aiAnswers;
    for (const auto &question : _aiQuestions) {
        const auto *field = _aiControllers.value(question);
        const auto text = field ? field->toPlainText().trimmed() : QString();
        // Skipped questions and answers of only spaces are left out of the object instead of being
        // sent as empty texts.
        if (!text.isEmpty())
            aiAnswers.insert(question, text);
    }
    const QString description = _descriptionCtrl->toPlainText().trimmed();
    // A snapshot taken before the wait, so later changes to the controls do not alter what is
    // passed on.
    const QJsonObject answers = _answers;
    const std::optional<QString> workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    try {
        const VideoPlan plan = co_await LongFormVideoService::createPlan(description, answers, aiAnswers, workspaceId);
        if (!self)
            co_return;
        auto *review = new PlanReviewPage(plan, _workspace);
        // Navigation runs as its own task, so the submitting state below is reset without waiting
        // for it. The review page has no parent yet, so it is deleted by hand if this screen is
        // already gone.
        detached_task::runDetached(
            [](QPointer<LongFormWizardPage> context, QWidget *page) -> QCoro::Task<> {
                if (!context) {
                    delete page;
                    co_return;
                }
                co_await animations::navigateTo(context, page);
            }(self, review),
            u"LongFormWizard.review"_s);
    } catch (...) {
        if (!self)
            co_return;
        showError(long_form_ui::errorText(std::current_exception()));
    }
    // Reached after success as well as failure, so the button works again when the user comes back
    // from the review or wants to retry.
    _submitting = false;
    refreshFooter();
}
