/*
 * Lets the user edit a video plan's title, description, hashtags and scenes and then approve it
 * for generation. Finished edits become PlanUpdate values in _pending, which one coroutine,
 * drainSaves(), sends in turn. Updates that fail move to _failed; _approve() queues them again,
 * waits for savesIdle() and calls approvePlan() only when no save failed. buildBody() creates the
 * fields, relayout() moves them between one and two columns, and rebuildScenes() replaces the
 * scene cards. Coroutines test a QPointer to the page after each wait, because the page can be
 * closed during a request.
 */
#include "LongForm/plan_review_page.h"

#include "Components/long_form_common.h"
#include "LongForm/building_video_page.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::iconForVisual;
using long_form_ui::label;

namespace {

constexpr int kPlanWideFrom = 840;
constexpr int kLineHeight = 22;

// The text in at most two lines of the width, the second ending in an ellipsis when cut.
QString twoLines(const QString &text, const QFontMetrics &metrics, int width)
{
    // simplified() turns line breaks and runs of spaces into single spaces, so the only line break
    // in the result is the one added below. Empty text gives no words and comes back empty.
    const auto words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    QString first;
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const auto candidate = first.isEmpty() ? words[i] : first + u' ' + words[i];
        // The first word is taken even when it is wider than the line; without the isEmpty() test
        // it would end up on the second line under an empty first one. With room for two words,
        // "one two three four" stops at i = 2 and leaves "three four" for the second line.
        if (metrics.horizontalAdvance(candidate) > width && !first.isEmpty())
            break;
        first = candidate;
    }
    if (i >= words.size())
        return metrics.elidedText(first, Qt::ElideRight, width);
    return first + u'\n' + metrics.elidedText(words.mid(i).join(u' '), Qt::ElideRight, width);
}

// A scene card's header: clipped narration while closed, the whole narration while open.
class SceneHeader final : public QWidget {
public:
    SceneHeader(const PlanScene &scene, bool open, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , _text(u"Scene %1 · %2"_s.arg(scene.sceneNum).arg(scene.narration))
        , _open(open)
        , _onTap(std::move(onTap))
    {
        setObjectName(u"sceneHeader"_s);
        setAccessibleName(u"Scene %1"_s.arg(scene.sceneNum));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new IconView(iconForVisual(scene.visualType), ColorRole::accent, 20, this), 0, Qt::AlignTop);
        _label = label(_text, u"body-md"_s, this);
        _label->setObjectName(u"sceneHeaderText"_s);
        // While closed, the line break from twoLines() decides where the text wraps; word wrap on
        // top of it could add further lines.
        _label->setWordWrap(open);
        row->addWidget(_label, 1);
        row->addWidget(new IconView(open ? AppIcon::chevronUp : AppIcon::chevronDown, ColorRole::textSecondary, 18, this),
                       0, Qt::AlignTop);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the header is not a tap, so a press can be called off by dragging
        // away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The clip depends on the width, so it is worked out again at each resize. The label's
        // width is used because icons and margins take part of the header's.
        if (!_open)
            _label->setText(twoLines(_text, _label->fontMetrics(), qMax(40, _label->width())));
    }

private:
    QString _text;
    bool _open;
    std::function<void()> _onTap;
    QLabel *_label = nullptr;
};

} // namespace

PlanReviewPage::PlanReviewPage(VideoPlan plan, std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent)
    , _plan(std::move(plan))
    , _workspace(std::move(workspace))
    , _scenes(_plan.scenes)
{
    auto *frame = new PageFrame(this, u"PlanReviewPage"_s, {.title = u"Review your video"_s, .body = PageFrame::Body::fixed});
    frame->setBackHandler([this] { animations::safePop(this); });
    auto *layout = frame->body();
    buildBody();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    scroll->setWidget(new ResponsiveBody(_body, 1600, true, QMargins(0, 0, 0, 0)));
    layout->addWidget(scroll, 1);
    relayout();
}

QPlainTextEdit *PlanReviewPage::_editableField(const QString &text, int maxLines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setPlainText(text);
    // Tab has to leave the field rather than insert a character, since losing the focus is what
    // commits an edit.
    field->setTabChangesFocus(true);
    // 22 pixels a line and 22 more for the whole field: two lines give 66, three give 88.
    field->setFixedHeight(maxLines * kLineHeight + 22);
    // QPlainTextEdit has no editingFinished signal, so eventFilter() watches for the loss of focus
    // instead.
    field->installEventFilter(this);
    return field;
}

void PlanReviewPage::buildBody()
{
    _body = new QWidget;
    _body->setObjectName(u"reviewBody"_s);

    _details = new QWidget;
    auto *details = new QVBoxLayout(_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    details->addWidget(label(u"Title"_s, u"body-md-medium"_s, _details));
    _titleCtrl = _editableField(_plan.title, 2, _details);
    _titleCtrl->setObjectName(u"titleField"_s);
    details->addWidget(_titleCtrl);
    details->addSpacing(6);
    details->addWidget(label(u"Description"_s, u"body-md-medium"_s, _details));
    _descCtrl = _editableField(_plan.platformDescription, 3, _details);
    _descCtrl->setObjectName(u"descriptionField"_s);
    details->addWidget(_descCtrl);
    details->addSpacing(6);
    details->addWidget(label(u"Hashtags"_s, u"body-md-medium"_s, _details));
    _hashtagsCtrl = new QLineEdit(_plan.hashtags, _details);
    _hashtagsCtrl->setObjectName(u"hashtagsField"_s);
    _hashtagsCtrl->setMinimumHeight(40);
    connect(_hashtagsCtrl, &QLineEdit::editingFinished, this, [this] { _saveMetaEdits(); });
    details->addWidget(_hashtagsCtrl);

    _sceneList = new QWidget;
    auto *list = new QVBoxLayout(_sceneList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    _sceneHeading = label({}, u"title-sm"_s, _sceneList);
    _sceneHeading->setObjectName(u"scenesHeading"_s);
    list->addWidget(_sceneHeading);
    _sceneCards = new QVBoxLayout;
    _sceneCards->setSpacing(10);
    list->addLayout(_sceneCards);
    list->addStretch(1);
    rebuildScenes();

    _approval = new QWidget;
    auto *approval = new QVBoxLayout(_approval);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->setSpacing(10);
    _errorLine = long_form_ui::errorLine(_approval);
    approval->addWidget(_errorLine);
    // The check belongs here because _approve() sets _approving without testing it; a second press
    // during a run is dropped.
    _approveButton = new GradientButton(u"Approve & Generate"_s, [this] {
        if (!_approving)
            detached_task::runDetached(_approve(), u"PlanReview.approve"_s);
    }, _approval);
    _approveButton->setObjectName(u"approveButton"_s);
    approval->addWidget(_approveButton);

    _detailsCard = new QFrame;
    _detailsCard->setObjectName(u"videoDetailsCard"_s);
    style::addClass(_detailsCard, u"card"_s);
}

void PlanReviewPage::relayout()
{
    const bool wide = width() >= kPlanWideFrom;
    // _wide starts as false, so on a narrow page only the missing layout lets the first call
    // through: at 800 pixels wide is false, equal to _wide, and the column is still built. Later
    // calls do nothing until the width crosses 840.
    if (_body->layout() && wide == _wide)
        return;
    _wide = wide;
    // A widget can hold only one layout, so the old ones are deleted first. That deletes the
    // layouts but not the widgets in them.
    delete _body->layout();
    delete _detailsCard->layout();
    if (wide) {
        auto *row = new QHBoxLayout(_body);
        row->setContentsMargins(32, 32, 32, 32);
        row->setSpacing(32);
        row->addWidget(_sceneList, 6, Qt::AlignTop);
        auto *card = new QVBoxLayout(_detailsCard);
        card->setContentsMargins(20, 20, 20, 20);
        card->setSpacing(14);
        card->addWidget(label(u"Video Details"_s, u"title-sm"_s, _detailsCard));
        card->addWidget(_details);
        card->addWidget(_approval);
        _detailsCard->show();
        row->addWidget(_detailsCard, 4, Qt::AlignTop);
    } else {
        _detailsCard->hide();
        // The card is not part of the column, so it gets _body as its parent and owner. The
        // addWidget() calls below take the details and the approval block out of the hidden card.
        _detailsCard->setParent(_body);
        auto *column = new QVBoxLayout(_body);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(24);
        column->addWidget(_details);
        column->addWidget(_sceneList);
        column->addWidget(_approval);
        column->addStretch(1);
    }
}

void PlanReviewPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void PlanReviewPage::rebuildScenes()
{
    _sceneHeading->setText(u"Scenes %1 total"_s.arg(_scenes.size()));
    while (auto *item = _sceneCards->takeAt(0)) {
        if (auto *widget = item->widget()) {
            // Not deleted at once: the tap that rebuilt the list may still be inside the card.
            widget->setObjectName({});
            // takeAt() removes the card from the layout only; it remains a child of the list and
            // would still be drawn among the new cards.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto &scene : _scenes)
        _sceneCards->addWidget(_buildSceneCard(scene));
}

QWidget *PlanReviewPage::_buildSceneCard(const PlanScene &scene)
{
    const bool open = _expandedSceneNum == scene.sceneNum;
    auto *card = new QFrame;
    card->setObjectName(u"sceneCard%1"_s.arg(scene.sceneNum));
    style::addClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int number = scene.sceneNum;
    column->addWidget(new SceneHeader(scene, open, [this, number] { toggleScene(number); }, card));
    if (open) {
        auto *fields = new QWidget(card);
        auto *inner = new QVBoxLayout(fields);
        inner->setContentsMargins(14, 0, 14, 14);
        inner->setSpacing(6);
        inner->addWidget(label(u"Narration"_s, u"body-sm-medium text-secondary"_s, fields));
        inner->addWidget(_sceneTextField(scene, true, fields));
        if (scene.visualType != u"avatar"_s) {
            inner->addWidget(label(u"Visual prompt"_s, u"body-sm-medium text-secondary"_s, fields));
            inner->addWidget(_sceneTextField(scene, false, fields));
        }
        column->addWidget(fields);
    }
    return card;
}

QPlainTextEdit *PlanReviewPage::_sceneTextField(const PlanScene &scene, bool isNarration, QWidget *parent)
{
    auto *field = _editableField(isNarration ? scene.narration : scene.visualPrompt, 2, parent);
    field->setObjectName(isNarration ? u"narrationField"_s : u"visualPromptField"_s);
    // eventFilter() reads both properties to find the scene and the member to change; a field
    // without sceneNum is not treated as a scene field.
    field->setProperty("sceneNum", scene.sceneNum);
    field->setProperty("isNarration", isNarration);
    return field;
}

bool PlanReviewPage::eventFilter(QObject *watched, QEvent *event)
{
    // A field commits when it loses the focus: its editing completed or a tap landed outside it.
    if (event->type() == QEvent::FocusOut) {
        if (watched == _titleCtrl || watched == _descCtrl) {
            _saveMetaEdits();
        } else if (auto *field = qobject_cast<QPlainTextEdit *>(watched); field && field->property("sceneNum").isValid()) {
            const int number = field->property("sceneNum").toInt();
            for (const auto &scene : std::as_const(_scenes)) {
                if (scene.sceneNum == number) {
                    _commitSceneEdit(scene, field->toPlainText(), field->property("isNarration").toBool());
                    // The commit writes to _scenes, which may detach the list this loop runs over,
                    // so the loop must end here.
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The header does not take the focus when tapped, so an edited field would keep it. Clearing it
// sends FocusOut at once, eventFilter() stores the text in _scenes, and the rebuild below then
// shows the new text. With scene 2 open, a tap on 2 closes it and a tap on 3 opens 3 in its place.
void PlanReviewPage::toggleScene(int sceneNum)
{
    // A field of the card that closes commits first.
    if (auto *focused = qobject_cast<QPlainTextEdit *>(focusWidget()); focused && focused->property("sceneNum").isValid())
        focused->clearFocus();
    _expandedSceneNum = _expandedSceneNum == sceneNum ? std::nullopt : std::optional<int>(sceneNum);
    rebuildScenes();
}

void PlanReviewPage::_commitSceneEdit(const PlanScene &scene, const QString &text, bool isNarration)
{
    // Built before the loop writes to _scenes, because scene may refer to the very element that is
    // replaced.
    const PlanScene edited = isNarration ? scene.copyWith(text) : scene.copyWith(std::nullopt, text);
    for (auto &current : _scenes) {
        if (current.sceneNum == edited.sceneNum) {
            current = edited;
            break;
        }
    }
    LongFormVideoService::PlanUpdate update;
    update.scenes = QList<PlanScene>{edited};
    enqueue(update);
}

// Sends the three details together whichever one was left, read from the fields and trimmed; _plan
// keeps the values it came with.
void PlanReviewPage::_saveMetaEdits()
{
    LongFormVideoService::PlanUpdate update;
    update.title = _titleCtrl->toPlainText().trimmed();
    update.platformDescription = _descCtrl->toPlainText().trimmed();
    update.hashtags = _hashtagsCtrl->text().trimmed();
    enqueue(update);
}

void PlanReviewPage::enqueue(LongFormVideoService::PlanUpdate update)
{
    // Appended before the start: drainSaves() runs at once up to its first wait and ends when it
    // finds the list empty. It also sets _saving in that first stretch, so the next call only
    // appends.
    _pending.append(std::move(update));
    if (!_saving)
        detached_task::runDetached(drainSaves(), u"PlanReview.save"_s);
}

QCoro::Task<> PlanReviewPage::drainSaves()
{
    QPointer self = this;
    _saving = true;
    const QString planId = _plan.planId;
    while (self && !_pending.isEmpty()) {
        // Taken out of the list before the wait; edits committed meanwhile are appended behind and
        // sent by a later round of this loop.
        const LongFormVideoService::PlanUpdate update = _pending.takeFirst();
        try {
            co_await LongFormVideoService::updatePlan(planId, update);
        } catch (...) {
            if (!self)
                co_return;
            // Kept so the approval can send it again; shown so the user knows.
            _failed.append(update);
            showError(long_form_ui::errorText(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    // Cleared before the signal, because the _approve() woken by it tests _saving again.
    _saving = false;
    emit savesIdle();
}

void PlanReviewPage::showError(const QString &text)
{
    _error = text;
    long_form_ui::setError(_errorLine, text);
}

QCoro::Task<> PlanReviewPage::_approve()
{
    QPointer self = this;
    _approving = true;
    showError({});
    _approveButton->setLoading(true, u"Starting generation..."_s);
    // Edits that could not be saved go again first, then the details, all before approval.
    const auto retry = _failed;
    _failed.clear();
    // With A failed and nothing waiting, _pending becomes A and then the details. _saveMetaEdits()
    // starts the drain that sends both, as appending alone starts nothing.
    for (const auto &update : retry)
        _pending.append(update);
    _saveMetaEdits();
    try {
        // _saving is tested before waiting, so a drain that has already finished is not waited
        // for, and again afterwards, in case a new one has begun.
        while (self && _saving)
            co_await qCoro(this, &PlanReviewPage::savesIdle);
        if (!self)
            co_return;
        if (!_failed.isEmpty()) {
            // Building now would lose the edit that did not reach the plan.
            _approving = false;
            _approveButton->setLoading(false);
            co_return;
        }
        const QString planId = _plan.planId;
        const PlanApproval approval = co_await LongFormVideoService::approvePlan(planId);
        if (!self)
            co_return;
        std::optional<QJsonObject> unsaved;
        if (!approval.saved)
            unsaved = approval.records.value(0);
        auto *building = new BuildingVideoPage(planId, _workspace, approval.table, approval.firstRecordId(),
                                               static_cast<int>(_scenes.size()), unsaved);
        _approving = false;
        long_form_ui::replacePage(this, building, animations::routeNameFor(BuildingVideoPage::staticMetaObject));
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        showError(long_form_ui::errorText(std::current_exception()));
    }
    _approving = false;
    _approveButton->setLoading(false);
}
