/*
 * Shows the past runs of one cadence inside a sheet. The static open builds the widget and hands
 * it to VSheet, while the constructor lays out the title row and a spinner and starts the load.
 * The reply reaches showRuns, which swaps the spinner for one card per run or an empty notice.
 * Reading the JSON is left to cadence_logic, so the cards deal with layout and the button alone.
 * Load and opening both run as detached coroutines, so each guards against a widget that is gone
 * by the time it resumes.
 */
#include "Workspace/Templates/cadence_history_sheet.h"

#include "Models/social_post.h"
#include "Services/Api/recurring_template_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/clear_layout.h"
#include "Utils/detached_task.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Templates/cadence_logic.h"
#include "Workspace/Templates/cadence_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int historySheetWidth = 700;

} // namespace

CadenceHistorySheet::CadenceHistorySheet(Workspace workspace, RecurringTemplate cadence,
                                         std::function<void(SocialPost)> openPost, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _cadence(std::move(cadence)), _openPost(std::move(openPost))
{
    setObjectName(u"cadenceHistorySheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(cadence_ui::label(u"Execution History"_s, u"heading-sm"_s, this));
    auto *name = cadence_ui::label(_cadence.title, u"body-sm"_s, this);
    name->setObjectName(u"historyCadenceTitle"_s);
    titles->addWidget(name);
    head->addLayout(titles, 1);
    auto *close = new QPushButton(this);
    close->setObjectName(u"closeHistory"_s);
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary, 18));
    close->setToolTip(u"Close"_s);
    close->setAccessibleName(u"Close"_s);
    style::addClass(close, u"ghost"_s);
    connect(close, &QPushButton::clicked, this, [this] { VSheet::close(this); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    // A layout of its own, so that showRuns can empty it without touching the title row.
    _body = new QVBoxLayout;
    _body->setSpacing(10);
    column->addLayout(_body);
    column->addStretch(1);
    auto *spinner = new ProgressSpinner(32, 3, ColorRole::primary, this);
    spinner->setObjectName(u"historyLoading"_s);
    _body->addWidget(spinner, 0, Qt::AlignHCenter);
    // Started last because the coroutine may reach showRuns as soon as its reply is there, and
    // showRuns needs _body to exist.
    detached_task::runDetached(fetchHistory(), u"CadenceHistorySheet.fetchHistory"_s);
}

void CadenceHistorySheet::open(QWidget *context, Workspace workspace, RecurringTemplate cadence,
                               std::function<void(SocialPost)> openPost)
{
    // Created without a parent, so until VSheet takes the widget this raw pointer is the one
    // handle to it.
    auto *sheet = new CadenceHistorySheet(std::move(workspace), std::move(cadence), std::move(openPost));
    const VSheetOptions options{
        .label = u"Execution History"_s, .maxWidth = historySheetWidth, .maxHeightFraction = 1.0};
    // The lambda captures nothing and takes its state as parameters: those are copied into the
    // coroutine frame, while captures would die with the temporary lambda before a suspended
    // coroutine resumes.
    detached_task::runDetached(
        [](QPointer<QWidget> context, QWidget *sheet, VSheetOptions options) -> QCoro::Task<> {
            // With no context widget there is nothing to open the sheet on, so the parentless
            // widget has to be deleted here or it would leak.
            if (!context) {
                delete sheet;
                co_return;
            }
            co_await VSheet::open(context, sheet, options);
        }(context, sheet, options),
        u"CadenceHistorySheet.open"_s);
}

QCoro::Task<> CadenceHistorySheet::fetchHistory()
{
    // The user can close the sheet while the request is pending; the guarded pointer then reads
    // null and the reply is dropped.
    QPointer self = this;
    // Local copies live in the coroutine frame and outlast the widget, which the members would
    // not.
    const QString workspaceId = _workspace.id;
    const QString cadenceId = _cadence.id;
    const QList<QJsonObject> runs = co_await RecurringTemplateService::getCadenceHistory(workspaceId, cadenceId);
    if (self)
        showRuns(runs);
}

// Replaces whatever was shown before, so it can be called again with a new list.
void CadenceHistorySheet::showRuns(const QList<QJsonObject> &runs)
{
    _loading = false;
    _runs = runs;
    layout_utils::clearLayout(_body);
    if (_runs.isEmpty()) {
        auto *empty = new QWidget(this);
        empty->setObjectName(u"historyEmpty"_s);
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 32, 0, 32);
        auto *glyph = new QLabel(empty);
        glyph->setPixmap(icons::pixmap(AppIcon::history, AppThemeContext::colors(this).textTertiary, 40));
        column->addWidget(glyph, 0, Qt::AlignHCenter);
        auto *text = cadence_ui::label(u"No execution logs yet"_s, u"body-md"_s, empty);
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        _body->addWidget(empty);
    } else {
        // The list still shares its data with the caller's; as_const keeps the loop from detaching
        // it, which would copy every entry.
        for (const QJsonObject &run : std::as_const(_runs))
            _body->addWidget(runCard(run));
    }
    // Cards and notice differ in height from the spinner, so the sheet has to be measured again.
    // There is no sheet to find when the widget is used outside one.
    if (VSheet *sheet = VSheet::of(this))
        sheet->relayout();
}

QWidget *CadenceHistorySheet::runCard(const QJsonObject &json)
{
    // The current time stands in for a run time that cannot be read.
    const cadence_logic::RunView run = cadence_logic::readRun(json, QDateTime::currentDateTime());
    auto *frame = new QFrame(this);
    frame->setObjectName(u"runCard"_s);
    style::addClass(frame, u"card"_s);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *status = cadence_ui::badge(run.success ? u"SUCCESS"_s : u"FAILED"_s,
                                     run.success ? cadence_logic::kGreen : cadence_logic::kRedAccent, frame);
    status->setObjectName(u"runStatus"_s);
    head->addWidget(status);
    // The English locale is fixed so month names and AM/PM match the English texts around them:
    // 21:05 reads "9:05 PM".
    auto *when = cadence_ui::label(QLocale(QLocale::English).toString(run.time, u"MMM d, yyyy · h:mm AP"_s),
                                   u"label"_s, frame);
    when->setObjectName(u"runTime"_s);
    head->addWidget(when, 1);
    if (run.post) {
        auto *open = new QPushButton(u"Open Post 👉"_s, frame);
        open->setObjectName(u"openPost"_s);
        style::addClass(open, u"text"_s);
        // The run is captured by value because the local one ends with this method, long before a
        // click.
        connect(open, &QPushButton::clicked, this, [this, run] {
            // The post and the callback are copied to locals before the close, since closing may
            // destroy this widget and the lambda with it. After the close no member may be
            // touched.
            const SocialPost post = cadence_logic::postOfRun(run, _workspace.id, _cadence.platform);
            const auto openPost = _openPost;
            VSheet::close(this);
            // Calling an empty std::function throws, so a sheet built without a callback just
            // closes.
            if (openPost)
                openPost(post);
        });
        head->addWidget(open);
    }
    column->addLayout(head);
    if (!run.topic.isEmpty()) {
        auto *topic = cadence_ui::label(u"Topic: "_s + run.topic, u"body-sm-medium"_s, frame);
        topic->setObjectName(u"runTopic"_s);
        column->addWidget(topic);
    }
    if (!run.text.isEmpty()) {
        auto *text = new ClampedLabel(run.text, 2, u"body-sm"_s, frame);
        text->setObjectName(u"runText"_s);
        column->addWidget(text);
    }
    if (run.error) {
        auto *error = cadence_ui::label(*run.error, u"body-sm cadence-red"_s, frame);
        error->setObjectName(u"runError"_s);
        column->addWidget(error);
    }
    return frame;
}
