/*
 * Walks a new user through three stacked steps: create a workspace, have a post generated, save it
 * as a draft. The page keeps plain state (step, busy flag, error, workspace id, post text, saved
 * flag), and sync() copies that state into the widgets, so a handler changes fields first and then
 * goes through setStep(), setError(), setBusy() or sync() itself. The three service calls are
 * coroutines started detached from button clicks; the busy flag blocks further actions while one
 * is pending, and each checks that the page still exists after its await. The workspace id from
 * the first step is used by the other two.
 */
#include "Onboarding/quickstart_page.h"

#include "Onboarding/onboarding_pages.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kChipMs = 200;

struct PlatformChoice {
    const char *id;
    const char *label;
};
// The id is what the chip stores in _platform and what goes to the service; the label is only
// shown. sync() pairs the platform chips with this table by index, so the chips must be built in
// this order.
constexpr PlatformChoice kPlatforms[] = {{"linkedin", "LinkedIn"}, {"instagram", "Instagram"}, {"twitter", "X (Twitter)"}};
// One label for each page of the stacked widget, in the same order: the constructor makes a bar
// segment per label, and sync() compares the segment's index with _step.
const QStringList kStepLabels = {u"Your brand"_s, u"Your topic"_s, u"Your first post"_s};

// Linear blend of two colours, alpha included: t = 0 gives a, t = 1 gives b. A channel going from
// 0.2 to 0.8 is 0.5 at t = 0.5. Keep t within 0 to 1, or a channel can leave the range that
// fromRgbF accepts.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

QuickstartChip::QuickstartChip(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , _animation(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    _animation->setDuration(kChipMs);
    // The animation only moves _mix; paintEvent() derives the colours from it, so each new value
    // needs a repaint.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _mix = v.toReal();
        update();
    });
}

void QuickstartChip::setSelected(bool selected)
{
    // sync() calls this for each chip on every state change, so an unchanged value must return
    // here; otherwise a running fade would restart each time.
    if (_selected == selected)
        return;
    _selected = selected;
    _animation->stop();
    // A chip that is not on screen takes its final look at once. This covers the first selection
    // made while the page is being built as well as chips on a hidden step.
    if (animations::reducedMotion() || !isVisible()) {
        _mix = selected ? 1.0 : 0.0;
        update();
        return;
    }
    // Starts from the present blend, not from 0 or 1, so a chip deselected halfway through its
    // fade turns back without a jump: at _mix 0.4 it runs from 0.4 down to 0.
    _animation->setStartValue(_mix);
    _animation->setEndValue(selected ? 1.0 : 0.0);
    _animation->start();
}

QSize QuickstartChip::sizeHint() const
{
    // Leaves 16 pixels on either side of the text. The width doesn't depend on the selection,
    // although the selected label is drawn heavier, so choosing a chip doesn't make the row wrap
    // anew.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 32, 36);
}

void QuickstartChip::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the border sharp and
    // inside the widget. A chip 36 pixels high gets a shape 35 high with a corner radius of 17.5,
    // a full pill.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(mix(c.cardBorder, c.primary, _mix), 1));
    p.setBrush(mix(c.surface, c.primary, _mix));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont f = font();
    // The weight follows _selected and switches at once, while the colours follow _mix and fade.
    f.setWeight(_selected ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    p.setPen(mix(c.textSecondary, QColor(Qt::white), _mix));
    p.drawText(rect(), Qt::AlignCenter, text());
}

QuickstartPage::QuickstartPage(QWidget *parent)
    : QWidget(parent)
{
    // A first-run step: nothing to go back to, only the way out.
    auto *frame = new PageFrame(this, u"QuickstartPage"_s,
                                {.title = u"Let's make your first post"_s, .back = false, .maxWidth = kBaseWidth});
    QVBoxLayout *layout = frame->body();
    layout->setContentsMargins(0, 8, 0, 24);
    layout->setSpacing(14);

    _skip = new QPushButton(u"Skip"_s);
    style::addClass(_skip, u"text"_s);
    _skip->setCursor(Qt::PointingHandCursor);
    connect(_skip, &QPushButton::clicked, this, [this] {
        if (!_busy)
            _finish();
    });
    frame->addTitleAction(_skip);

    auto *intro = new QLabel(u"Three quick steps — you'll leave with a real draft saved in your workspace."_s);
    intro->setWordWrap(true);
    style::addClass(intro, u"body-md"_s);
    layout->addWidget(intro);

    _stepBar = new QWidget;
    _stepBar->setObjectName(u"quickstartStepBar"_s);
    auto *bar = new QHBoxLayout(_stepBar);
    bar->setContentsMargins(0, 4, 0, 4);
    bar->setSpacing(8);
    // The object names given here are how sync() finds the lines and labels again; renaming one
    // silently stops its styling from being updated.
    for (int i = 0; i < kStepLabels.size(); ++i) {
        auto *segment = new QWidget;
        auto *segmentLayout = new QVBoxLayout(segment);
        segmentLayout->setContentsMargins(0, 0, 0, 0);
        segmentLayout->setSpacing(6);
        auto *line = new QFrame;
        line->setObjectName(u"segmentLine"_s);
        line->setFixedHeight(4);
        segmentLayout->addWidget(line);
        auto *label = new QLabel(kStepLabels[i]);
        label->setObjectName(u"segmentLabel"_s);
        segmentLayout->addWidget(label);
        bar->addWidget(segment, 1);
    }
    layout->addWidget(_stepBar);

    _errorStrip = new QLabel;
    _errorStrip->setObjectName(u"quickstartError"_s);
    _errorStrip->setWordWrap(true);
    style::addClass(_errorStrip, u"error-note"_s);
    _errorStrip->hide();
    layout->addWidget(_errorStrip);

    // The order of these calls fixes the page indexes: _step is used directly as the stack's
    // index. The builders also fill the widget pointers and chip lists that sync() reads.
    _steps = new QStackedWidget;
    _steps->addWidget(_brandStep());
    _steps->addWidget(_topicStep());
    _steps->addWidget(_resultStep());
    layout->addWidget(_steps);
    layout->addStretch();
    // sync() dereferences the widgets of all three steps without null checks, so it can run only
    // after the last of them is built. This first call also sets the initial visibility and the
    // text of the leave button.
    sync();
}

QLabel *QuickstartPage::_label(const QString &text)
{
    auto *label = new QLabel(text);
    style::addClass(label, u"label-md"_s);
    return label;
}

VField *QuickstartPage::_field(const QString &hint, int lines)
{
    VFieldOptions options;
    options.label = hint;
    options.maxLines = lines;
    // A multi-line field gets equal minimum and maximum, so 3 lines stay 3 lines; a single-line
    // field keeps the default minimum of the options.
    if (lines > 1)
        options.minLines = lines;
    options.enableDictation = true;
    return new VField(options);
}

// Wraps the action in a busy check made at the moment of the click. The coroutines don't check
// _busy themselves, so this is what keeps a second request from starting while one is pending.
GradientButton *QuickstartPage::_primaryButton(const QString &label, std::function<void()> action)
{
    return new GradientButton(label, [this, action = std::move(action)] {
        if (!_busy)
            action();
    });
}

// Builds one chip per label and ties the row to a string member of the page through a member
// pointer, so the same code serves _tone and _platform. Labels and values are matched by index and
// must have equal length. A click stores the value and lets sync() move the selection, which makes
// the chips exclusive without a button group.
QWidget *QuickstartPage::chipRow(const QStringList &labels, const QStringList &values, QList<QuickstartChip *> &chips,
                                 QString QuickstartPage::*target)
{
    auto *row = new QWidget;
    // The chips wrap, so that the row fits a narrow window.
    auto *layout = new FlowLayout(row, 8, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new QuickstartChip(labels[i]);
        chip->setSelected(this->*target == values[i]);
        // The handler needs its own copy: the values list is passed by reference and, for the
        // platforms, is a local of _topicStep() that is gone long before a click.
        const QString value = values[i];
        connect(chip, &QAbstractButton::clicked, this, [this, value, target] {
            this->*target = value;
            sync();
        });
        // sync() relies on the chips being listed in the order of their values.
        chips << chip;
        layout->addWidget(chip);
    }
    return row;
}

QWidget *QuickstartPage::_brandStep()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(_label(u"Brand or creator name"_s));
    layout->addWidget(_brandName = _field(u"e.g. Northwind Studio"_s));
    _brandName->setObjectName(u"quickstartBrand"_s);
    layout->addWidget(_label(u"What you post about"_s));
    layout->addWidget(_niche = _field(u"e.g. B2B design, fitness, indie SaaS"_s));
    _niche->setObjectName(u"quickstartNiche"_s);
    layout->addWidget(_label(u"Who you're talking to"_s));
    layout->addWidget(_audience = _field(u"e.g. founders scaling their first team"_s));
    _audience->setObjectName(u"quickstartAudience"_s);
    layout->addWidget(_label(u"Tone of voice"_s));
    // The tones serve as both label and value, so the word on the chip is the word sent with the
    // workspace.
    layout->addWidget(chipRow(kTones, kTones, _toneChips, &QuickstartPage::_tone));
    layout->addSpacing(6);
    _continue = _primaryButton(u"Continue"_s, [this] {
        detached_task::runDetached(_createWorkspaceAndContinue(), u"QuickstartPage.continue"_s);
    });
    layout->addWidget(_continue);
    layout->addStretch();
    return box;
}

QWidget *QuickstartPage::_topicStep()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(_label(u"Where should it go?"_s));
    QStringList ids, labels;
    for (const PlatformChoice &choice : kPlatforms) {
        ids << QString::fromLatin1(choice.id);
        labels << QString::fromLatin1(choice.label);
    }
    layout->addWidget(chipRow(labels, ids, _platformChips, &QuickstartPage::_platform));
    layout->addWidget(_label(u"What's the post about?"_s));
    layout->addWidget(_topic = _field(u"e.g. the one mistake new founders make when hiring"_s, 3));
    _topic->setObjectName(u"quickstartTopic"_s);
    layout->addSpacing(6);
    _write = _primaryButton(u"Write it for me"_s, [this] {
        detached_task::runDetached(_generateFirstPost(), u"QuickstartPage.generate"_s);
    });
    layout->addWidget(_write);
    layout->addStretch();
    return box;
}

QWidget *QuickstartPage::_resultStep()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *card = new QFrame;
    style::addClass(card, u"card"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 16);
    _post = new QLabel;
    _post->setObjectName(u"quickstartPost"_s);
    _post->setWordWrap(true);
    // The post comes from the service; as plain text, any markup in it is shown literally instead
    // of being interpreted as rich text.
    _post->setTextFormat(Qt::PlainText);
    _post->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    style::addClass(_post, u"body-lg"_s);
    cardLayout->addWidget(_post);
    layout->addWidget(card);

    _save = _primaryButton(u"Save as draft"_s, [this] {
        detached_task::runDetached(_saveDraft(), u"QuickstartPage.save"_s);
    });
    layout->addWidget(_save);
    // Built once and then shown in place of the save button: sync() makes exactly one of the two
    // visible, depending on _saved.
    _savedLine = new QLabel(u"Saved as a draft in your workspace. You can edit, schedule, or publish it any time."_s);
    _savedLine->setWordWrap(true);
    style::addClass(_savedLine, u"body-md text-success"_s);
    layout->addWidget(_savedLine);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _another = new QPushButton(u"Try another topic"_s);
    _another->setCursor(Qt::PointingHandCursor);
    _another->setMinimumHeight(44);
    connect(_another, &QPushButton::clicked, this, [this] {
        if (!_busy)
            _tryAnotherTopic();
    });
    row->addWidget(_another, 1);
    // Has no text yet because sync() sets it according to whether the draft has been saved.
    _leave = new QPushButton;
    style::addClass(_leave, u"text"_s);
    _leave->setCursor(Qt::PointingHandCursor);
    _leave->setMinimumHeight(44);
    connect(_leave, &QPushButton::clicked, this, [this] {
        if (!_busy)
            _finish();
    });
    row->addWidget(_leave, 1);
    layout->addLayout(row);
    layout->addStretch();
    return box;
}

QString QuickstartPage::postTextOf(const QJsonObject &answer)
{
    // Some answers carry the post under "content" instead of "text".
    QString text = answer.value(u"text"_s).toString().trimmed();
    // A missing or non-string value reads as an empty string, and trimming comes before the test,
    // so a blank "text" also falls through: "  " with a "content" of " Hi " gives "Hi". With
    // neither, the result is empty.
    if (text.isEmpty())
        text = answer.value(u"content"_s).toString().trimmed();
    return text;
}

QCoro::Task<> QuickstartPage::_createWorkspaceAndContinue()
{
    const QString brand = _brandName->text().trimmed();
    // Only the name is required. This returns before the busy flag is set, so the button stays
    // usable for another try.
    if (brand.isEmpty()) {
        setError(u"Tell us what your brand is called."_s);
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    const QJsonObject body{
        {u"name"_s, brand},
        {u"brand_name"_s, brand},
        {u"niche"_s, _niche->text().trimmed()},
        {u"tone"_s, _tone},
        {u"target_audience"_s, _audience->text().trimmed()},
        {u"links"_s, QString()},
        {u"brand_description"_s, QString()},
        {u"connected_accounts"_s, QJsonObject()},
    };
    // The page can be closed while the request is pending, and the coroutine then resumes with a
    // dangling this. The guarded pointer lives in the coroutine's frame and turns null in that
    // case, so no member may be touched between the await and the check on it.
    QPointer<QuickstartPage> self = this;
    std::optional<QString> id;
    try {
        id = co_await ApiService::createWorkspace(body);
    } catch (...) {
        // The handler only records the failure. Reporting it touches the page, so that waits until
        // self has been checked.
        id.reset();
    }
    if (!self)
        co_return;
    if (!id) {
        setBusy(false);
        setError(u"Couldn't create your workspace. Please try again."_s);
        co_return;
    }
    // Stored before moving on because generating and saving both read it.
    _workspaceId = *id;
    setStep(1);
    setBusy(false);
    // Started on its own and not awaited, so the topic step appears without waiting for the
    // refresh.
    detached_task::runDetached(WorkspaceContextService::instance().refresh(), u"WorkspaceContextService.refresh"_s);
}

QCoro::Task<> QuickstartPage::_generateFirstPost()
{
    const QString topic = _topic->text().trimmed();
    if (topic.isEmpty()) {
        setError(u"What should your first post be about?"_s);
        co_return;
    }
    setBusy(true);
    setError(std::nullopt);
    QPointer<QuickstartPage> self = this;
    // Local copies live in the coroutine's frame, so they remain valid for the call even if the
    // page is destroyed during the await.
    const QString platform = _platform;
    const QString workspace = _workspaceId.value_or(QString());
    std::optional<QJsonObject> answer;
    try {
        answer = co_await ApiService::generatePostContent(platform, topic, workspace);
    } catch (...) {
        answer.reset();
    }
    if (!self)
        co_return;
    if (!answer) {
        setBusy(false);
        setError(u"The AI couldn't write that one. Try a different topic."_s);
        co_return;
    }
    // Set before setStep(), whose sync() writes it into the post label.
    _postText = postTextOf(*answer);
    _saved = false;
    setStep(2);
    setBusy(false);
}

QCoro::Task<> QuickstartPage::_saveDraft()
{
    // Keeps an empty draft from being sent and makes the dereference of _workspaceId below valid.
    if (_postText.isEmpty() || !_workspaceId)
        co_return;
    setBusy(true);
    setError(std::nullopt);
    const QJsonObject body{
        {u"workspace_id"_s, *_workspaceId},
        {u"platform"_s, _platform},
        {u"text"_s, _postText},
        {u"status"_s, u"draft"_s},
    };
    QPointer<QuickstartPage> self = this;
    bool saved = false;
    try {
        co_await ApiService::createSocialPost(body);
        saved = true;
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return;
    // Must precede setBusy(): the sync() inside it swaps the save button for the confirmation
    // line, and on success no later call would do so. After a failure the flag stays false and the
    // button remains for another try.
    _saved = saved;
    setBusy(false);
    if (!saved)
        setError(u"Couldn't save that draft. Please try again."_s);
}

// Goes back to the topic step within the same workspace. The topic field keeps its text, and the
// flag is cleared first so that the next post is offered for saving again.
void QuickstartPage::_tryAnotherTopic()
{
    _saved = false;
    setStep(1);
}

void QuickstartPage::_finish()
{
    onboarding::openShellHome(this);
}

void QuickstartPage::setStep(int step)
{
    // Compared before _step is overwritten, so that setting the same step again doesn't replay the
    // fade. The fade itself comes after sync(), because only then is currentWidget() the new page.
    const bool changed = step != _step;
    _step = step;
    sync();
    if (changed)
        motion::entrance(_steps->currentWidget(), 0, kStepFadeMs, 0.0);
}

void QuickstartPage::setError(std::optional<QString> error)
{
    _error = std::move(error);
    sync();
}

void QuickstartPage::setBusy(bool busy)
{
    _busy = busy;
    sync();
}

// Brings the widgets in line with the state fields. It can be called at any time after
// construction and as often as needed, since it only reads state and never changes it.
void QuickstartPage::sync()
{
    _steps->setCurrentIndex(_step);
    _errorStrip->setVisible(_error.has_value());
    _errorStrip->setText(_error.value_or(QString()));
    _skip->setEnabled(!_busy);
    for (int i = 0; i < _toneChips.size(); ++i)
        _toneChips[i]->setSelected(kTones[i] == _tone);
    for (int i = 0; i < _platformChips.size(); ++i)
        _platformChips[i]->setSelected(QString::fromLatin1(kPlatforms[i].id) == _platform);
    // The buttons of hidden steps are updated as well, so whichever step is shown next has the
    // right loading state.
    for (GradientButton *button : {_continue, _write, _save})
        button->setLoading(_busy, QString());
    _post->setText(_postText);
    _save->setVisible(!_saved);
    _savedLine->setVisible(_saved);
    _another->setEnabled(!_busy);
    _leave->setEnabled(!_busy);
    _leave->setText(_saved ? u"Go to my studio"_s : u"Skip for now"_s);

    // A QLabel is a QFrame too; only the object name keeps the labels out of the first list. Both
    // lists follow the order in which the segments were added, so equal indexes belong to the same
    // segment.
    const auto segments = _stepBar->findChildren<QFrame *>(u"segmentLine"_s);
    const auto labels = _stepBar->findChildren<QLabel *>(u"segmentLabel"_s);
    for (int i = 0; i < segments.size(); ++i) {
        // Steps already passed stay marked: at _step 1 the first two segments are reached and the
        // third is not.
        const bool reached = i <= _step;
        style::setClass(segments[i], reached ? u"step-segment reached"_s : u"step-segment"_s);
        if (i < labels.size())
            style::setClass(labels[i], reached ? u"step-label reached"_s : u"step-label"_s);
    }
}
