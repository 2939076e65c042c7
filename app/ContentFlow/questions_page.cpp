/*
 * Asks the fixed questions and the optional AI questions, and carries the answers to the review
 * page. The constructor makes one Control per fixed question, in the order of _fixedQuestions,
 * with a lasting host, a replaceable content widget and an update function. A change in a control
 * goes through setAnswer() into _answers, and refresh() then writes the answers back to the
 * controls, sets their visibility and rebuilds the video model choice if its options changed. AI
 * answers stay in their fields until _continue() reads them together with the text answers.
 */
#include "ContentFlow/questions_page.h"

#include "Components/long_form_common.h"
#include "ContentFlow/content_flow_logic.h"
#include "ContentFlow/estimate_page.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/motion_effect.h"
#include "animations.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {

constexpr int kTwoColumnsFrom = 900;
constexpr qreal kQuestionsBodyWidth = 1600;
constexpr int kQuestionGap = 20;
constexpr int kEntranceMs = 220;
constexpr int kEntranceStepMs = 30;
constexpr qreal kEntranceSlide = 0.06;
constexpr int kContinueDelayMs = 150;
constexpr int kContinueFadeMs = 300;

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    style::addClass(frame, u"card"_s);
    return frame;
}

void addHeading(QVBoxLayout *column, const FixedQuestion &question, QWidget *parent)
{
    column->addWidget(label(question.label, u"body-md-medium"_s, parent));
    if (question.subtitle)
        column->addWidget(label(*question.subtitle, u"caption"_s, parent));
}

} // namespace

ZodezerOvudQuestionsPage::ZodezerOvudQuestionsPage(QString description, ZodezerOvudType flowType,
                                                   std::optional<Workspace> workspace,
                                                   QList<FixedQuestion> fixedQuestions, QStringList aiQuestions,
                                                   QWidget *parent)
    : QWidget(parent)
    , _description(std::move(description))
    , _flowType(std::move(flowType))
    , _workspace(std::move(workspace))
    , _fixedQuestions(std::move(fixedQuestions))
    , _aiQuestions(std::move(aiQuestions))
    , _answers(content_flow::initialAnswers(_fixedQuestions))
{
    auto *frame = new PageFrame(this, u"ZodezerOvudQuestionsPage"_s,
                                {.title = u"Customize & Plan"_s, .maxWidth = kQuestionsBodyWidth});
    frame->setBackHandler([this] { animations::safePop(this); });

    _body = new QWidget;
    _left = new QWidget(_body);
    auto *left = new QVBoxLayout(_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    for (qsizetype i = 0; i < _fixedQuestions.size(); ++i) {
        const FixedQuestion &question = _fixedQuestions.at(i);
        // The host keeps the question's place in the column for the life of the page, so refresh()
        // can swap the content inside it without disturbing the other questions.
        auto *host = new QWidget(_left);
        host->setObjectName(u"question:"_s + question.id);
        auto *hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        // Added before the content is built, because the builder needs the host and fills in the
        // other members. The reference taken next is used only within this pass, before another
        // push_back() could move the elements.
        _controls.push_back(Control{.host = host, .content = nullptr, .builtOptions = {}, .update = {}});
        Control &control = _controls.back();
        control.content = _buildFixedQuestion(question, control);
        hostLayout->addWidget(control.content);
        left->addWidget(host);
        left->addSpacing(kQuestionGap);
        // Starts are staggered by 30 ms: the first question enters at once, the third, i = 2,
        // after 60 ms.
        motion::entrance(host, int(kEntranceStepMs * i), kEntranceMs, kEntranceSlide);
    }
    left->addStretch(1);

    _right = new QWidget(_body);
    auto *right = new QVBoxLayout(_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    // Without AI questions the block and its heading are not made, and the right part holds just
    // the Continue button.
    if (!_aiQuestions.isEmpty()) {
        _aiBlock = new QWidget(_right);
        auto *ai = new QVBoxLayout(_aiBlock);
        ai->setContentsMargins(0, 0, 0, 0);
        ai->setSpacing(8);
        ai->addWidget(label(u"A bit more detail (optional)"_s, u"title-md"_s, _aiBlock));
        ai->addWidget(label(u"Skip anything you're not sure about."_s, u"body-sm"_s, _aiBlock));
        for (const QString &question : std::as_const(_aiQuestions)) {
            ai->addSpacing(6);
            ai->addWidget(label(question, u"body-md-medium"_s, _aiBlock));
            auto *field = new VField(VFieldOptions{}
                                         .withLabel(u"Your answer (optional)"_s)
                                         .withMinLines(1)
                                         .withMaxLines(2)
                                         .withEnableDictation(true),
                                     _aiBlock);
            field->setObjectName(u"aiAnswer"_s);
            field->setAccessibleName(question);
            // Keyed by the question's text, by which _continue() finds the field again, so the
            // questions have to differ from one another. No change signal is connected: what is
            // typed here does not pass through setAnswer().
            _aiAnswerFields.insert(question, field);
            ai->addWidget(field);
        }
        right->addWidget(_aiBlock);
    }
    right->addSpacing(12);
    _continueButton = new GradientButton(u"Continue"_s, [this] { _continue(); }, _right);
    _continueButton->setObjectName(u"continueButton"_s);
    right->addWidget(_continueButton);
    motion::entrance(_continueButton, kContinueDelayMs, kContinueFadeMs, 0);
    right->addStretch(1);

    frame->body()->addWidget(_body);
    relayout();
    // The builders mostly leave the controls unset; this first pass gives them the stored answers
    // and hides the questions that do not apply.
    refresh();
}

QWidget *ZodezerOvudQuestionsPage::_buildFixedQuestion(const FixedQuestion &question, Control &control)
{
    // On a rebuild the old function still refers to widgets that have been deleted, so it is
    // dropped before a builder may install a new one.
    control.update = {};
    if (question.type == u"slider"_s)
        return buildSlider(question, control);
    if (question.type == u"toggle"_s)
        return buildToggle(question, control);
    if (question.type == u"text"_s)
        return buildText(question, control);
    // A type other than the three above, an unknown one included, is treated as a choice among
    // options.
    return buildChoice(question, control);
}

QWidget *ZodezerOvudQuestionsPage::buildSlider(const FixedQuestion &question, Control &control)
{
    QWidget *host = control.host;
    const auto range = content_flow::sliderRange(question);
    auto *box = card(host);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    addHeading(texts, question, box);
    top->addLayout(texts, 1);
    auto *pill = new TintBadge({}, ColorRole::primary, 12, TintBadge::Look::tinted, box);
    pill->setObjectName(u"sliderValue"_s);
    top->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(u"slider"_s);
    slider->setAccessibleName(question.label);
    const int divisions = range.divisions();
    // The slider counts steps, not seconds. The floor of 1 keeps its range from collapsing to a
    // single point when there are no divisions; both positions then stand for range.min.
    slider->setRange(0, std::max(divisions, 1));
    column->addWidget(slider);
    auto *ends = new QHBoxLayout;
    ends->addWidget(label(u"%1s (Min)"_s.arg(std::lround(range.min)), u"caption"_s, box));
    ends->addStretch(1);
    ends->addWidget(label(u"%1s (3 min Max)"_s.arg(std::lround(range.max)), u"caption"_s, box));
    column->addLayout(ends);

    const QString id = question.id;
    // The inverse of the valueChanged handler: with min 5 and step 5, 20 seconds is position (20 -
    // 5) / 5 = 3. Without divisions the step is not divided by at all.
    const auto positionOf = [range, divisions](int seconds) {
        if (divisions <= 0)
            return 0;
        return int(std::lround((seconds - range.min) / range.step));
    };
    QPointer<QSlider> sliderPtr = slider;
    control.update = [this, id, range, pill, sliderPtr, positionOf] {
        const int shown = content_flow::sliderShownValue(_answers.value(id), range);
        pill->setText(content_flow::secondsText(shown));
        // While the handle is held down only the pill follows the answer; moving the slider from
        // here would work against the user's drag.
        if (sliderPtr && !sliderPtr->isSliderDown()) {
            // Unblocked, setValue() would reach setAnswer() and so refresh() again, and would
            // store the displayed value as if the user had picked it.
            const QSignalBlocker block(sliderPtr);
            sliderPtr->setValue(positionOf(shown));
        }
    };
    connect(slider, &QSlider::valueChanged, this, [this, id, range, divisions](int position) {
        // Position 3 with min 5 and step 5 gives 20 seconds. The clamp below holds a last step
        // that overshoots: position 6 with min 5, step 10 and max 60 comes to 65 and is stored as
        // 60.
        const double value = divisions <= 0 ? range.min : range.min + position * range.step;
        setAnswer(id, int(std::lround(std::clamp(value, range.min, range.max))));
    });
    return box;
}

QWidget *ZodezerOvudQuestionsPage::buildToggle(const FixedQuestion &question, Control &control)
{
    QWidget *host = control.host;
    auto *box = card(host);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    auto *texts = new QVBoxLayout;
    addHeading(texts, question, box);
    row->addLayout(texts, 1);
    auto *toggle = new QCheckBox(box);
    toggle->setObjectName(u"toggle"_s);
    toggle->setAccessibleName(question.label);
    style::addClass(toggle, u"switch"_s);
    row->addWidget(toggle);
    const QString id = question.id;
    control.update = [this, id, toggle] {
        // A change by setChecked() emits toggled(), which would store an answer the user did not
        // give and start another refresh().
        const QSignalBlocker block(toggle);
        toggle->setChecked(content_flow::isTrue(_answers.value(id)));
    };
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { setAnswer(id, on); });
    return box;
}

QWidget *ZodezerOvudQuestionsPage::buildText(const FixedQuestion &question, Control &control)
{
    QWidget *host = control.host;
    auto *box = new QWidget(host);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    addHeading(column, question, box);
    // The field starts from the question's default value instead of being filled by refresh(). Its
    // control has no update function, so typing flows from the field to _answers and is not
    // written back under the cursor.
    auto *field = new VField(VFieldOptions{}
                                 .withLabel(question.subtitle.value_or(u"Enter details (optional)"_s))
                                 .withInitialText(content_flow::answerText(question.defaultValue)),
                             box);
    field->setObjectName(u"textAnswer"_s);
    field->setAccessibleName(question.label);
    column->addWidget(field);
    // Remembered so that _continue() can read the final text and trim it.
    _textAnswerFields.insert(question.id, field);
    const QString id = question.id;
    connect(field, &VField::textChanged, this, [this, id](const QString &text) { setAnswer(id, text); });
    return box;
}

QWidget *ZodezerOvudQuestionsPage::buildChoice(const FixedQuestion &question, Control &control)
{
    QWidget *host = control.host;
    const QStringList options = content_flow::choiceOptions(question, _answers);
    // Records the options this widget is made from; refresh() compares against them to see whether
    // a rebuild is due.
    control.builtOptions = options;
    auto *box = new QWidget(host);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString id = question.id;
    if (!content_flow::usesDropdown(options)) {
        addHeading(column, question, box);
        auto *chips = new QWidget(box);
        chips->setObjectName(u"choiceChips"_s);
        auto *flow = new FlowLayout(chips, 8, 8);
        QList<QToolButton *> buttons;
        for (const QString &option : options) {
            auto *chip = long_form_ui::chip(option, chips);
            chip->setObjectName(u"choice:"_s + option);
            flow->addWidget(chip);
            buttons.append(chip);
            // The refresh() inside setAnswer() then sets every chip's check mark from the answer,
            // so one choice replaces the other, and a click on the chosen chip does not clear it.
            connect(chip, &QToolButton::clicked, this, [this, id, option] { setAnswer(id, option); });
        }
        column->addWidget(chips);
        control.update = [this, id, buttons] {
            // Chips are matched by their text. An answer that is not among the options leaves them
            // all unchecked.
            const QString chosen = content_flow::answerText(_answers.value(id));
            for (auto *button : buttons)
                button->setChecked(button->text() == chosen);
        };
        return box;
    }
    auto *top = new QHBoxLayout;
    top->addWidget(label(question.label, u"body-md-medium"_s, box), 1);
    if (id == u"video_model"_s) {
        // The number is fixed when the badge is made; it stays right because a changed list
        // rebuilds the whole widget.
        auto *badge = new TintBadge(u"%1 compatible models"_s.arg(options.size()), ColorRole::primary, 10,
                                    TintBadge::Look::tinted, box);
        badge->setObjectName(u"compatibleModels"_s);
        top->addWidget(badge);
    }
    column->addLayout(top);
    if (question.subtitle)
        column->addWidget(label(*question.subtitle, u"caption"_s, box));
    auto *dropdown = new VDropdown(VDropdownOptions{}
                                       .withLabel(question.label)
                                       .withItems(options)
                                       .withIcon(content_flow::dropdownIcon(id))
                                       .withOnChanged([this, id](const QString &value) { setAnswer(id, value); }),
                                   box);
    dropdown->setObjectName(u"choiceDropdown"_s);
    column->addWidget(dropdown);
    QPointer<VDropdown> dropdownPtr = dropdown;
    control.update = [this, id, options, dropdownPtr] {
        if (!dropdownPtr)
            return;
        // With the options A and C and a stored answer B, the dropdown shows A while _answers
        // still holds B. For an empty list value(0) gives an empty string instead of reading past
        // the end.
        const QString answer = content_flow::answerText(_answers.value(id));
        // What it shows only; the stored answer stays as it is.
        dropdownPtr->setValue(options.contains(answer) ? answer : options.value(0));
    };
    return box;
}

void ZodezerOvudQuestionsPage::setAnswer(const QString &questionId, const QJsonValue &value)
{
    _answers.insert(questionId, value);
    // All controls are gone through, not just the one that changed, because an answer can affect
    // whether other questions are visible and which models are offered.
    refresh();
}

void ZodezerOvudQuestionsPage::refresh()
{
    // _controls[i] belongs to _fixedQuestions[i]; the two lists have to keep the same length and
    // order.
    for (std::size_t i = 0; i < _controls.size(); ++i) {
        Control &control = _controls[i];
        const FixedQuestion &question = _fixedQuestions.at(qsizetype(i));
        // The video models follow the quality and ratio answers: a new list builds anew.
        if (question.id == u"video_model"_s && question.type != u"slider"_s && question.type != u"toggle"_s
            && question.type != u"text"_s) {
            const QStringList options = content_flow::choiceOptions(question, _answers);
            if (options != control.builtOptions) {
                // Deleting the old content also takes it out of the host's layout. It happens at
                // once, so the widget whose signal led here must not be the one deleted: the list
                // has to change through another question's answer.
                delete control.content;
                control.content = _buildFixedQuestion(question, control);
                control.host->layout()->addWidget(control.content);
            }
            // The correction is put off because setAnswer() would call refresh() again in the
            // middle of this loop. The flag keeps several refreshes before the timer fires from
            // queueing more than one.
            if (!_correctionPending && content_flow::correctedVideoModel(options, _answers.value(question.id))) {
                _correctionPending = true;
                QTimer::singleShot(0, this, [this] { correctVideoModel(); });
            }
        }
        // Follows the rebuild, since new content has neither its visibility nor its value yet.
        if (control.content)
            control.content->setVisible(content_flow::isVisible(question, _answers));
        // Text questions have no update function.
        if (control.update)
            control.update();
    }
}

void ZodezerOvudQuestionsPage::correctVideoModel()
{
    // Cleared first, so that the refresh() started by setAnswer() below can queue another
    // correction if one is still needed.
    _correctionPending = false;
    for (const auto &question : std::as_const(_fixedQuestions)) {
        if (question.id != u"video_model"_s)
            continue;
        // Worked out afresh instead of handed over from refresh(), because the answers may have
        // changed before the timer fired.
        const auto corrected =
            content_flow::correctedVideoModel(content_flow::choiceOptions(question, _answers), _answers.value(question.id));
        if (corrected)
            setAnswer(question.id, *corrected);
    }
}

void ZodezerOvudQuestionsPage::relayout()
{
    // A page 900 wide is split only if there are AI questions; without them it stays a single
    // column at any width.
    const bool two = width() >= kTwoColumnsFrom && !_aiQuestions.isEmpty();
    // Returns when the arrangement already fits, but not before a first layout has been made, as
    // _body starts with none.
    if (_body->layout() && two == _twoColumns)
        return;
    _twoColumns = two;
    // Makes room for the new layout; _left and _right are children of _body and are kept with
    // everything typed in them.
    delete _body->layout();
    if (two) {
        auto *row = new QHBoxLayout(_body);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(32);
        row->addWidget(_left, 1, Qt::AlignTop);
        row->addWidget(_right, 1, Qt::AlignTop);
    } else {
        auto *column = new QVBoxLayout(_body);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(0);
        column->addWidget(_left);
        column->addWidget(_right);
    }
}

void ZodezerOvudQuestionsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ZodezerOvudQuestionsPage::_continue()
{
    // While typing, the text is stored with its outer spaces; here the trimmed form replaces it.
    // Fields that were not touched are stored too, with their initial text.
    for (auto it = _textAnswerFields.constBegin(); it != _textAnswerFields.constEnd(); ++it)
        _answers.insert(it.key(), it.value()->text().trimmed());
    // A list of pairs keeps the AI questions in the order they were asked.
    QList<std::pair<QString, QString>> typed;
    for (const QString &question : std::as_const(_aiQuestions))
        typed.append({question, _aiAnswerFields.value(question)->text()});
    // The review page takes its arguments by value, so edits made here after coming back do not
    // reach it; another Continue builds a new one.
    auto *review = new ZodezerOvudEstimatePage(_description, _flowType, _workspace, _answers,
                                               content_flow::aiAnswersFrom(typed));
    // Passing the pointers as parameters keeps them in the coroutine's frame, which outlives this
    // temporary lambda. If this page has gone, the review page, which was given no parent, is
    // deleted inside.
    detached_task::runDetached(
        [](QPointer<ZodezerOvudQuestionsPage> self, QWidget *next) -> QCoro::Task<> {
            if (!self) {
                delete next;
                co_return;
            }
            co_await animations::navigateTo(self, next);
        }(this, review),
        u"Questions.continue"_s);
    // The trimmed texts went into _answers without setAnswer(), so the controls are brought up to
    // date here.
    refresh();
}
