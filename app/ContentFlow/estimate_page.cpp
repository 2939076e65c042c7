/*
 * Shows the description and content type collected so far and starts the generation when the
 * button is pressed. The constructor builds a summary card and an actions column once; relayout()
 * places the two side by side or stacked, and refresh() copies _busy and _error into the widgets.
 * _generate() awaits the service, then replaces this page with the result page if the status is
 * "done", or with the generating page if there is a job to follow. A failure keeps the page, shows
 * its text and frees the button for another try.
 */
#include "ContentFlow/estimate_page.h"

#include "Components/long_form_common.h"
#include "ContentFlow/generating_page.h"
#include "ContentFlow/result_page.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Layout/page_frame.h"
#include "Utils/app_error.h"
#include "Utils/prompt_scaffolding.h"
#include "animations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace {
// Compared with the page's own width: at 767 the two parts are stacked, at 768 they stand side by
// side.
constexpr int kEstimateSideBySideFrom = 768;
constexpr int kEstimateBodyWidth = 1000;
constexpr int kDescriptionLines = 4;
} // namespace

ZodezerOvudEstimatePage::ZodezerOvudEstimatePage(QString description, ZodezerOvudType contentType,
                                                 std::optional<Workspace> workspace, QJsonObject answers,
                                                 QJsonObject aiAnswers, QWidget *parent)
    : QWidget(parent)
    , _description(std::move(description))
    , _contentType(std::move(contentType))
    , _workspace(std::move(workspace))
    , _answers(std::move(answers))
    , _aiAnswers(std::move(aiAnswers))
{
    auto *frame = new PageFrame(this, u"ZodezerOvudEstimatePage"_s,
                                {.title = u"Review & confirm"_s, .maxWidth = kEstimateBodyWidth});
    frame->setBackHandler([this] { animations::safePop(this); });

    _body = new QWidget;
    auto *summary = new QFrame(_body);
    summary->setObjectName(u"summaryCard"_s);
    style::addClass(summary, u"card"_s);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(20, 18, 20, 18);
    summaryColumn->setSpacing(8);
    auto *heading = label(_contentType.label, u"title-lg"_s, summary);
    heading->setObjectName(u"contentTypeLabel"_s);
    summaryColumn->addWidget(heading);
    // The extraction and the folding of line breaks into spaces serve the display alone;
    // _generate() passes _description as it was handed in.
    auto *text = new ClippedLabel(prompt_scaffolding::userRequest(_description).simplified(), kDescriptionLines, summary);
    text->setObjectName(u"descriptionText"_s);
    style::setClass(text, u"body-md"_s);
    summaryColumn->addWidget(text);
    _summary = summary;

    _actions = new QWidget(_body);
    auto *actions = new QVBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(12);
    _errorLabel = long_form_ui::errorLine(_actions);
    actions->addWidget(_errorLabel);
    _generateButton = new GradientButton(u"Generate"_s, [this] {
        // _generate() sets _busy before it first suspends, so a second click during the request
        // finds it set and starts nothing.
        if (!_busy)
            detached_task::runDetached(_generate(), u"Estimate.generate"_s);
    }, _actions);
    _generateButton->setObjectName(u"generateButton"_s);
    actions->addWidget(_generateButton);
    actions->addStretch(1);

    frame->body()->addWidget(_body);
    relayout();
    refresh();
}

void ZodezerOvudEstimatePage::refresh()
{
    long_form_ui::setError(_errorLabel, _error.value_or(QString()));
    _generateButton->setLoading(_busy, u"Starting generation..."_s);
}

void ZodezerOvudEstimatePage::relayout()
{
    const bool wide = width() >= kEstimateSideBySideFrom;
    // The layout test lets the first call through: _sideBySide starts as false, so on a narrow
    // page the comparison alone would return before any layout was made.
    if (_body->layout() && wide == _sideBySide)
        return;
    _sideBySide = wide;
    // A widget accepts a new layout only after the old one is gone. The summary and the actions
    // are children of _body, not of the layout, so they survive this.
    delete _body->layout();
    QBoxLayout *box = wide ? static_cast<QBoxLayout *>(new QHBoxLayout(_body)) : new QVBoxLayout(_body);
    box->setContentsMargins(0, 8, 0, 8);
    box->setSpacing(wide ? 24 : 16);
    box->addWidget(_summary, 1, Qt::AlignTop);
    box->addWidget(_actions, 1, Qt::AlignTop);
}

void ZodezerOvudEstimatePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

QCoro::Task<> ZodezerOvudEstimatePage::_generate()
{
    // The page can be closed while the request runs, so members may be touched after the await
    // only once self has been tested.
    QPointer self = this;
    _busy = true;
    _error.reset();
    refresh();
    const auto workspaceId = _workspace ? std::optional<QString>(_workspace->id) : std::nullopt;
    try {
        const ZodezerOvudGenerateResult result =
            co_await ZodezerOvudService::generate(_aiAnswers, _answers, _contentType, _description, workspaceId);
        if (!self)
            co_return;
        QWidget *next = nullptr;
        if (result.status == u"done"_s) {
            next = new ZodezerOvudResultPage(_contentType, result.records, _workspace, result.table, result.kept);
        } else {
            // An empty list gives an empty id, which leads to the throw below; the catch block
            // then shows that text just like a service error.
            const QString recordId = result.records.isEmpty()
                                         ? QString()
                                         : result.records.first().value(u"id"_s).toString();
            // The generating page follows a job into a record; without both it could only wait.
            if (!result.jobId || result.jobId->isEmpty() || recordId.isEmpty())
                throw AppError(u"Generation started but gave nothing to follow — please try again."_s);
            next = new ZodezerOvudGeneratingPage(_contentType, _workspace, result.table, recordId, *result.jobId,
                                                 result.kept);
        }
        // No refresh() follows, so the button keeps its loading look while the page is being
        // replaced.
        _busy = false;
        long_form_ui::replacePage(this, next, animations::routeNameFor(*next->metaObject()));
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        // std::current_exception() yields the exception only while it is being handled, so the
        // text has to be made inside this block.
        _error = long_form_ui::errorText(std::current_exception());
    }
    _busy = false;
    refresh();
}
