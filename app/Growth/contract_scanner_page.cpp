/*
 * Lets the user pick a brand deal PDF, sends it to the backend for an audit and shows the risky
 * clauses and negotiation tips that come back. The page is a small state machine: picking,
 * clearing and analysing change the members for the file, the error, the status and the flags, and
 * render() then rebuilds the body from them. Picking and analysing are detached coroutines, so
 * each checks that the page still exists after its wait before touching it. The counter _scan goes
 * up whenever a file is taken or cleared, and an answer is stored only if its number is still the
 * current one. Keyboard focus is carried across the rebuilds, because the control that had it is
 * removed with the old body.
 */
#include "Growth/contract_scanner_page.h"

#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <algorithm>
#include <utility>

#include <QBoxLayout>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kScannerMaxWidth = 760;

// Used twice by analyze(): once by the request itself and once to word other exceptions. The
// refused entry puts the HTTP status into its text, so 422 reads "Audit failed (HTTP 422). Please
// ensure the PDF is valid."
tool_request::FailureTexts contractScanTexts()
{
    return {
        .signedOut = u"Please sign in to scan contracts."_s,
        .refused = [](int status) { return u"Audit failed (HTTP %1). Please ensure the PDF is valid."_s.arg(status); },
        .transportPrefix = u"Scan error: "_s,
    };
}


// Expects lower case, as severityOf() returns it. Anything but "high" and "low" falls through to
// the warning colour, so "medium" and an unknown word such as "critical" look the same.
ColorRole roleOf(const QString &severity)
{
    if (severity == u"high"_s)
        return ColorRole::error;
    if (severity == u"low"_s)
        return ColorRole::secondary;
    return ColorRole::warning;
}

// Must keep the same cases as roleOf(), since a flag card shows this icon in that colour; an
// unknown word gets the medium icon here too.
AppIcon iconOf(const QString &severity)
{
    if (severity == u"high"_s)
        return AppIcon::warning;
    if (severity == u"low"_s)
        return AppIcon::infoOutline;
    return AppIcon::errorOutline;
}

// A card's border in a colour of the theme, for the risk it stands for.
void borderIn(QFrame *card, ColorRole role)
{
    // Knows only the roles that roleOf() can return: any role other than error or secondary gets
    // the warning outline.
    style::addClass(card, role == ColorRole::error       ? u"outline-error"_s
                          : role == ColorRole::secondary ? u"outline-secondary"_s
                                                         : u"outline-warning"_s);
}

// The scroll area of the page body that holds the layout.
QWidget *scannerBodyScroll(QLayout *layout)
{
    // Climbs from the widget that owns the layout through its parents. A null layout, or one with
    // no scroll area above it, ends in nullptr, so callers test the result before using it.
    for (QWidget *up = layout ? layout->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll;
    }
    return nullptr;
}

// A zone that runs its action when clicked anywhere.
class DropZone final : public QFrame {
public:
    DropZone(std::function<void()> onClick, QWidget *parent = nullptr) : QFrame(parent), _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the zone, so dragging off before letting go cancels the
        // click. An empty function is skipped, as calling it would throw.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onClick;
};

} // namespace

QString ContractScannerPage::_formatFileSize(qint64 bytes)
{
    if (bytes < 1024)
        return u"%1 B"_s.arg(bytes);
    if (bytes < 1024 * 1024)
        return u"%1 KB"_s.arg(double(bytes) / 1024.0, 0, 'f', 1);
    return u"%1 MB"_s.arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// Gives the form that roleOf() and iconOf() compare against: "HIGH" becomes "high", and an empty
// text becomes "medium". Other words pass through in lower case, so they still appear on the
// flag's badge.
QString ContractScannerPage::severityOf(const QJsonObject &flag)
{
    const QString severity = growth_ui::textOf(flag.value(u"severity"_s)).toLower();
    return severity.isEmpty() ? u"medium"_s : severity;
}

// Ignores case and tallies just the three words it names, so "High" and "high" both add to the
// high count, while a flag with another word adds to none.
ContractScannerPage::Counts ContractScannerPage::countsOf(const QList<QJsonObject> &flags)
{
    Counts counts;
    for (const QJsonObject &flag : flags) {
        const QString severity = growth_ui::textOf(flag.value(u"severity"_s)).toLower();
        counts.high += severity == u"high"_s ? 1 : 0;
        counts.medium += severity == u"medium"_s ? 1 : 0;
        counts.low += severity == u"low"_s ? 1 : 0;
    }
    return counts;
}

ContractScannerPage::ContractScannerPage(QString workspaceId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId))
{
    auto *frame = new PageFrame(this, u"ContractScannerPage"_s, {.title = u"Contract Risk Scanner"_s, .maxWidth = kScannerMaxWidth});
    _clearButton = frame->addIconAction(AppIcon::close, u"Clear File"_s, u"clearFileButton"_s);
    connect(_clearButton, &QToolButton::clicked, this, [this] { _clearSelectedFile(); });
    QVBoxLayout *body = growth_ui::readableColumn(frame->body(), int(kScannerMaxWidth));
    body->addWidget(studio_ui::banner(AppIcon::verified, u"Brand Deal Contract Guard"_s,
                                      u"Upload PDF agreements to audit for uncompensated perpetuity, broad exclusivity "
                                      "lockouts, unilateral indemnification, and payment traps."_s));
    body->addWidget(growth_ui::slot(&_bodyLayout));
    frame->body()->addStretch(1);
    // Has to come last: render() uses both _clearButton and _bodyLayout, which are set above.
    render();
}

void ContractScannerPage::_pickPdfFile()
{
    // A click handler cannot await, so the coroutine is started here and left to finish on its
    // own. It catches the dialog's exceptions itself and shows them.
    detached_task::runDetached(pick(), u"ContractScannerPage::pick"_s);
}

QCoro::Task<> ContractScannerPage::pick()
{
    // The page can be destroyed while the dialog is open. The pointer turns null then, and it is
    // tested after the wait before any member is used.
    QPointer self = this;
    // The button that opened the dialog goes with the drop zone once a file is taken.
    const bool hadKeyboard = isAncestorOf(QApplication::focusWidget());
    const QList<engine::FileFilter> filters{{u"PDF documents"_s, {u"pdf"_s}}};
    std::optional<QString> path;
    try {
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Select Brand Deal Agreement"_s, filters);
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(self, u"Failed to pick file: "_s + QString::fromUtf8(error.what()));
        co_return;
    }
    // No path or an empty one means nothing was chosen, so the page stays as it was.
    if (!self || !path || path->isEmpty())
        co_return;
    _takeFile(*path);
    // Once the new body is shown and the old one gone, or the window would hand the keyboard
    // back to the button being deleted.
    if (QWidget *scan = findChild<QWidget *>(u"scanButton"_s); scan && hadKeyboard)
        QTimer::singleShot(0, scan, [scan] { scan->setFocus(Qt::TabFocusReason); });
}

// Does all its checks before it changes a member, so a refused file leaves the current file and
// its results in place. Once the bytes are held, everything known about the previous file is
// dropped in one go and the body is rebuilt.
void ContractScannerPage::_takeFile(const QString &path)
{
    const QFileInfo info(path);
    // Looks at the name only, ignoring case: "Deal.PDF" passes, "deal.pdf.txt" does not.
    if (!info.fileName().toLower().endsWith(u".pdf"_s)) {
        showVSnackBar(this, u"Please select a valid PDF document."_s, SnackBarOptions{}.withDurationMs(4000));
        return;
    }
    // Too large to be read: refused before a byte of it is loaded.
    if (info.size() > kMaxBytes) {
        showVSnackBar(this, u"This PDF is %1; the scanner reads agreements of up to 20 MB."_s.arg(_formatFileSize(info.size())),
                      SnackBarOptions{}.withDurationMs(4000));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showVSnackBar(this, u"Failed to pick file: "_s + file.errorString());
        return;
    }
    // Asks for one byte more than the limit. A file that grew after its size was taken then yields
    // more than kMaxBytes and is refused below, whereas one of exactly kMaxBytes is accepted;
    // without the extra byte it would be cut short unnoticed.
    PickedFile picked{.name = info.fileName(), .size = info.size(), .bytes = file.read(kMaxBytes + 1), .path = path};
    if (picked.bytes.size() > kMaxBytes) {
        showVSnackBar(this, u"This PDF is larger than 20 MB; the scanner reads agreements of up to 20 MB."_s,
                      SnackBarOptions{}.withDurationMs(4000));
        return;
    }
    // The size shown on the card is that of the bytes held, which can differ from the earlier file
    // info if the file changed in between.
    picked.size = picked.bytes.size();
    // Outdates a scan that is still running: analyze() compares its own number with this one and
    // drops an answer about the earlier file.
    ++_scan;
    _file = std::move(picked);
    _errorMessage.reset();
    _redFlags.clear();
    _suggestions.clear();
    _status.reset();
    render();
}

void ContractScannerPage::_clearSelectedFile()
{
    // While a scan runs the file stays. render() hides the clear button and the card leaves out
    // its remove button at that time, so this guards against other calls.
    if (_isAnalyzing)
        return;
    ++_scan;
    _file.reset();
    _errorMessage.reset();
    _status.reset();
    _redFlags.clear();
    _suggestions.clear();
    render();
}

// Serves both the scan button and "Try Again". The guard keeps it to one request at a time and
// makes sure there is a file to copy below.
void ContractScannerPage::_analyzeContract()
{
    if (!_file || _isAnalyzing)
        return;
    // Must be read before render(), which removes the button that may hold the focus. analyze()
    // uses it at the end to decide whether to move the focus to the answer.
    _keyboardScan = isAncestorOf(QApplication::focusWidget());
    _isAnalyzing = true;
    _errorMessage.reset();
    render();
    // The scan button is gone with the form: the body holds the keyboard while the scan runs,
    // rather than the window handing it to the first control of the bar.
    if (_keyboardScan) {
        if (QWidget *scroll = scannerBodyScroll(_bodyLayout))
            scroll->setFocus(Qt::OtherFocusReason);
    }
    // Hands over a copy of the file and the current number, so taking another file meanwhile
    // cannot change what this scan sends.
    detached_task::runDetached(analyze(*_file, _scan), u"ContractScannerPage::analyze"_s);
}

// Collects the answer in local variables and copies them to the page only after the wait, once the
// page is known to exist and the number still matches. Failures of any kind end up as one text in
// failure. The parameters are taken by value because they must outlive the caller, which returns
// at the first suspension.
QCoro::Task<> ContractScannerPage::analyze(PickedFile file, quint64 scan)
{
    QPointer self = this;
    const auto texts = contractScanTexts();
    std::optional<QString> failure;
    std::optional<QString> status;
    QList<QJsonObject> flags;
    QString suggestions;
    try {
        // Bytes can be empty with a path given, for instance when the read in _takeFile() returned
        // nothing; the file is then read again from disk. A failure to open it is reported like
        // other errors of the scan.
        if (file.bytes.isEmpty() && !file.path.isEmpty()) {
            QFile source(file.path);
            if (!source.open(QIODevice::ReadOnly))
                throw AppError(source.errorString());
            file.bytes = source.read(kMaxBytes + 1);
        }
        backend_request::MultipartBody form;
        form.fields = {{u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId(_workspaceId)}};
        form.files = {backend_request::FilePart{.field = u"pdf_file"_s, .bytes = file.bytes, .fileName = file.name,
                                                .contentType = u"application/pdf"_s}};
        const tool_request::ToolRequest request{
            .path = u"/contract-scanner/analyze"_s, .multipart = form, .timeout = kTimeout, .cancelWith = this};
        const QJsonObject answer = co_await tool_request::send(request, texts);
        const QJsonValue givenStatus = answer.value(u"status"_s);
        const QJsonValue givenFlags = answer.value(u"red_flags"_s);
        const QJsonValue givenSuggestions = answer.value(u"negotiation_suggestions"_s);
        // For these three fields, absent and null are both accepted and get a default below; a
        // value of another type, such as a number as status, fails the whole scan rather than
        // being read as empty.
        if (!givenStatus.isUndefined() && !givenStatus.isNull() && !givenStatus.isString())
            throw AppError(u"The answer's status is not a text."_s);
        if (!givenFlags.isUndefined() && !givenFlags.isNull() && !givenFlags.isArray())
            throw AppError(u"The answer's red flags are not a list."_s);
        if (!givenSuggestions.isUndefined() && !givenSuggestions.isNull() && !givenSuggestions.isString())
            throw AppError(u"The answer's negotiation suggestions are not a text."_s);
        // A missing status becomes "success". _status must hold some value after a good answer,
        // since render() takes its presence as the sign that there are results, even with no
        // flags.
        status = givenStatus.isString() ? givenStatus.toString() : u"success"_s;
        for (const QJsonValue &flag : givenFlags.toArray()) {
            // Entries that are not objects are skipped, so a list of one text and two objects
            // gives two flags.
            if (flag.isObject())
                flags.append(flag.toObject());
        }
        suggestions = givenSuggestions.toString();
    } catch (const tool_request::ToolFailure &error) {
        // A ToolFailure already carries a text for the user. Everything else, the AppErrors thrown
        // above included, is put into words by transportText() in the handler below.
        failure = error.message();
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    if (!self)
        co_return;
    // Reset even when the answer is outdated; otherwise the page would refuse to clear or scan
    // from then on.
    _isAnalyzing = false;
    // If this scan started with number 3 and another file was taken meanwhile, _scan is 4 and both
    // the answer and the failure are dropped.
    if (scan == _scan) {
        if (failure) {
            _errorMessage = failure;
        } else {
            _status = status;
            _redFlags = flags;
            _suggestions = suggestions;
            _errorMessage.reset();
        }
    }
    render();
    // The exchange comes first so that the flag is cleared in every case. Focus then moves only if
    // nothing has it or it is still within this page; a user who has gone on to another control
    // outside keeps it there.
    if (std::exchange(_keyboardScan, false) && (!QApplication::focusWidget() || isAncestorOf(QApplication::focusWidget())))
        focusAnswer();
}

// Puts the keyboard on the first usable control of the results or error card, or on the scroll
// area if there is none, so that keys can still scroll the text. The page is the timer's context,
// so the call is dropped if the page is destroyed first.
void ContractScannerPage::focusAnswer()
{
    // Once the new body is laid out and the old one gone, as after a pick.
    QTimer::singleShot(0, this, [this] {
        auto *scroll = qobject_cast<QScrollArea *>(scannerBodyScroll(_bodyLayout));
        // The shown answer, not one that a rebuild retired and has not yet deleted.
        QWidget *answer = nullptr;
        for (QWidget *w : findChildren<QWidget *>()) {
            if ((w->objectName() == u"results"_s || w->objectName() == u"errorCard"_s) && w->isVisibleTo(this)) {
                answer = w;
                break;
            }
        }
        QWidget *action = nullptr;
        if (answer) {
            const auto controls = answer->findChildren<QWidget *>();
            // Takes the first control, in the order of the widget tree, that can be reached with
            // Tab and is enabled and visible. Focusing a hidden or disabled one would have no
            // useful effect.
            const auto first = std::find_if(controls.cbegin(), controls.cend(), [answer](const QWidget *w) {
                return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(answer);
            });
            action = first != controls.cend() ? *first : nullptr;
        }
        if (action) {
            action->setFocus(Qt::TabFocusReason);
            // The control can lie below the visible part, as the copy button does after a long
            // list of flags.
            if (scroll)
                scroll->ensureWidgetVisible(action);
        } else if (scroll) {
            scroll->setFocus(Qt::OtherFocusReason);
        }
    });
}

void ContractScannerPage::_copyNegotiationTips()
{
    if (_suggestions.isEmpty())
        return;
    growth_ui::copyText(this, _suggestions, u"Counter-negotiation strategy copied to clipboard!"_s);
}

// Rebuilds the whole body from the members, so each change of state ends with a call to it.
// Without a file it shows the drop zone and the feature list; with one, the file card followed by
// the scan button, the spinner or the results. After a failure the error card appears below the
// scan button, as there is still no status.
void ContractScannerPage::render()
{
    _clearButton->setVisible(_file && !_isAnalyzing);
    layout_utils::clearLayout(_bodyLayout);
    const bool hasResults = _status.has_value();
    if (!_file) {
        if (!hasResults)
            _bodyLayout->addWidget(buildDropzone());
    } else {
        _bodyLayout->addWidget(buildSelectedFileCard());
    }
    // The status is tested as well as the flags: a finished audit without findings has an empty
    // list too, and would otherwise offer the scan button again.
    if (_file && _redFlags.isEmpty() && !hasResults && !_isAnalyzing) {
        auto *scan = new GradientButton(u"Scan & Audit Contract"_s, [this] { _analyzeContract(); });
        scan->setObjectName(u"scanButton"_s);
        _bodyLayout->addWidget(scan);
    }
    if (_isAnalyzing)
        _bodyLayout->addWidget(buildProcessingState());
    if (_errorMessage)
        _bodyLayout->addWidget(buildErrorState());
    if (hasResults)
        _bodyLayout->addWidget(buildAnalysisResults());
    if (!_file && !_isAnalyzing && _redFlags.isEmpty())
        _bodyLayout->addWidget(buildFeatureOverview());
}

QWidget *ContractScannerPage::buildDropzone()
{
    auto *zone = new DropZone([this] { _pickPdfFile(); });
    zone->setObjectName(u"dropzone"_s);
    style::setClass(zone, u"card dropzone"_s);
    auto *column = new QVBoxLayout(zone);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(10);
    column->addWidget(new IconView(AppIcon::upload, ColorRole::primary, 40, zone), 0, Qt::AlignHCenter);
    auto *title = growth_ui::text(u"Select Brand Deal Agreement (PDF)"_s, u"title-md"_s, zone);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *line = growth_ui::text(u"Tap to browse files • Scans up to 25 pages • Max 20MB"_s, u"body-sm text-muted"_s, zone);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto *choose = new QPushButton(u"Choose PDF"_s, zone);
    choose->setObjectName(u"choosePdfButton"_s);
    style::setClass(choose, u"primary"_s);
    // The button takes its own mouse events, so a click on it does not reach the zone around it.
    // It therefore needs this connection, and the picker opens once per click.
    connect(choose, &QPushButton::clicked, this, [this] { _pickPdfFile(); });
    column->addWidget(choose, 0, Qt::AlignHCenter);
    return zone;
}

// Needs _file to be set, which render() checks before calling it.
QWidget *ContractScannerPage::buildSelectedFileCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"fileCard"_s, 4);
    auto *row = new QHBoxLayout;
    row->addWidget(new IconView(AppIcon::pdfFile, ColorRole::error, 32, card));
    auto *names = new QVBoxLayout;
    auto *name = new QLabel(card);
    name->setObjectName(u"fileName"_s);
    style::setClass(name, u"title-sm"_s);
    // Cuts a name wider than 460 pixels in the middle, so its beginning and its ".pdf" ending both
    // stay readable; the tooltip holds the full name.
    name->setText(name->fontMetrics().elidedText(_file->name, Qt::ElideMiddle, 460));
    name->setToolTip(_file->name);
    names->addWidget(name);
    auto *size = growth_ui::text(_formatFileSize(_file->size), u"caption text-muted"_s, card);
    size->setObjectName(u"fileSize"_s);
    names->addWidget(size);
    row->addLayout(names, 1);
    // Matches _clearSelectedFile(), which does nothing during a scan.
    if (!_isAnalyzing) {
        auto *remove = studio_ui::iconButton(AppIcon::close, u"Remove"_s, [this] { _clearSelectedFile(); });
        remove->setObjectName(u"removeFileButton"_s);
        row->addWidget(remove);
    }
    column->addLayout(row);
    return card;
}

// Fixed content that reflects no progress from the backend; it stays until the render() at the end
// of analyze() replaces it.
QWidget *ContractScannerPage::buildProcessingState()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"processingCard"_s, 10);
    column->addWidget(new ProgressSpinner(36, 3.0, ColorRole::primary, card), 0, Qt::AlignHCenter);
    auto *title = growth_ui::text(u"Auditing Contract with Legal AI..."_s, u"title-sm"_s, card);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *line = growth_ui::text(u"Parsing text clauses, detecting perpetual likeness clauses, exclusivity traps, and "
                                 "calculating risk score..."_s,
                                 u"body-sm text-muted"_s, card);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    return card;
}

// Needs _errorMessage to be set. Trying again sends the same file, and _analyzeContract() clears
// the message first, so this card gives way to the spinner.
QWidget *ContractScannerPage::buildErrorState()
{
    QVBoxLayout *column = nullptr;
    auto *card = growth_ui::errorCard(u"errorCard"_s, u"Analysis Failed"_s, *_errorMessage, &column);
    auto *again = new QPushButton(u"Try Again"_s, card);
    again->setObjectName(u"tryAgainButton"_s);
    style::setClass(again, u"outlined"_s);
    connect(again, &QPushButton::clicked, this, [this] { _analyzeContract(); });
    column->addWidget(again, 0, Qt::AlignLeft);
    return card;
}

// Builds the summary, one card per flag in the order of the answer, and the strategy if there is
// one. It reads only the stored members, so a rebuild gives the same content.
QWidget *ContractScannerPage::buildAnalysisResults()
{
    auto *results = new QWidget;
    results->setObjectName(u"results"_s);
    auto *column = new QVBoxLayout(results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const Counts counts = countsOf(_redFlags);
    const bool high = counts.high > 0;
    // Judged by the list and not by the counts, so a flag with an unfamiliar severity still keeps
    // the page from saying that nothing was found.
    const bool clean = _redFlags.isEmpty();

    QVBoxLayout *summary = nullptr;
    auto *summaryCard = studio_ui::card(&summary, u"summaryCard"_s, 10);
    if (high)
        borderIn(summaryCard, ColorRole::error);
    auto *head = new QHBoxLayout;
    head->addWidget(growth_ui::text(u"Audit Summary"_s, u"title-md"_s, summaryCard), 1);
    // The cases are tested in this order, and the pill's colour below must follow the same one.
    // Two medium flags and no high one give "Review Recommended"; a single high flag is enough for
    // "High Risk Detected".
    const QString pillText = clean ? u"✅ No risky clauses found"_s
                             : high ? u"⚠️ High Risk Detected"_s
                                    : u"⚡ Review Recommended"_s;
    auto *pill = new TintBadge(pillText, clean ? ColorRole::success : high ? ColorRole::error : ColorRole::warning, 11);
    pill->setObjectName(u"summaryPill"_s);
    head->addWidget(pill);
    summary->addLayout(head);
    auto *badges = new QHBoxLayout;
    // Shows a count of zero as well, so the row has three badges every time. The label is also
    // part of the object name, as in "badge:High".
    const auto badge = [&](int count, const QString &label, ColorRole role) {
        auto *b = new TintBadge(u"%1 %2"_s.arg(count).arg(label), role, 12);
        b->setObjectName(u"badge:"_s + label);
        badges->addWidget(b);
    };
    badge(counts.high, u"High"_s, ColorRole::error);
    badge(counts.medium, u"Medium"_s, ColorRole::warning);
    badge(counts.low, u"Low"_s, ColorRole::secondary);
    badges->addStretch(1);
    summary->addLayout(badges);
    if (clean) {
        auto *none = growth_ui::text(u"No risky clauses found. None of the clause kinds the scanner audits appear in this "
                                     "agreement."_s,
                                     u"body-sm"_s, summaryCard);
        none->setObjectName(u"cleanLine"_s);
        summary->addWidget(none);
    }
    column->addWidget(summaryCard);

    if (!clean) {
        auto *heading = growth_ui::text(u"Identified Clauses & Risks (%1)"_s.arg(_redFlags.size()), u"title-md"_s, results);
        heading->setObjectName(u"flagsHeading"_s);
        column->addWidget(heading);
    }
    for (qsizetype i = 0; i < _redFlags.size(); ++i) {
        const QJsonObject &flag = _redFlags.at(i);
        // The fallback in severityOf() means the badge below is not blank: a flag without a
        // severity reads "MEDIUM" in the warning colour.
        const QString severity = severityOf(flag);
        const ColorRole role = roleOf(severity);
        QVBoxLayout *card = nullptr;
        // The index makes each card's object name distinct, starting with "flagCard:0". The names
        // of the labels inside repeat from card to card, so look them up from their card and not
        // from the page.
        auto *flagCard = studio_ui::card(&card, u"flagCard:%1"_s.arg(i), 6);
        borderIn(flagCard, role);
        auto *row = new QHBoxLayout;
        row->addWidget(new IconView(iconOf(severity), role, 20, flagCard));
        QString clause = growth_ui::textOf(flag.value(u"clause"_s));
        // An answer may leave the clause name out; the card then still has a heading above its
        // description.
        if (clause.isEmpty())
            clause = u"Clause Warning"_s;
        auto *title = growth_ui::text(clause, u"title-sm"_s, flagCard);
        title->setObjectName(u"flagClause"_s);
        row->addWidget(title, 1);
        auto *pillBadge = new TintBadge(severity.toUpper(), role, 10);
        pillBadge->setObjectName(u"flagSeverity"_s);
        row->addWidget(pillBadge);
        card->addLayout(row);
        auto *description = growth_ui::text(growth_ui::textOf(flag.value(u"description"_s)), u"body-sm"_s, flagCard);
        description->setObjectName(u"flagDescription"_s);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->addWidget(description);
        column->addWidget(flagCard);
    }

    // Without suggestions the card and its copy button are left out, which agrees with
    // _copyNegotiationTips() doing nothing for an empty text.
    if (!_suggestions.isEmpty()) {
        QVBoxLayout *strategy = nullptr;
        auto *card = studio_ui::card(&strategy, u"strategyCard"_s, 10);
        auto *row = new QHBoxLayout;
        row->addWidget(new IconView(AppIcon::lock, ColorRole::success, 20, card));
        row->addWidget(growth_ui::text(u"Negotiation Counter-Strategy"_s, u"title-sm"_s, card), 1);
        strategy->addLayout(row);
        auto *text = growth_ui::text(_suggestions, u"body-sm"_s, card);
        text->setObjectName(u"strategyText"_s);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        strategy->addWidget(text);
        auto *copy = new QPushButton(u"Copy Counter Strategy"_s, card);
        copy->setObjectName(u"copyStrategyButton"_s);
        style::setClass(copy, u"outlined"_s);
        connect(copy, &QPushButton::clicked, this, [this] { _copyNegotiationTips(); });
        strategy->addWidget(copy, 0, Qt::AlignLeft);
        column->addWidget(card);
    }
    return results;
}

QWidget *ContractScannerPage::buildFeatureOverview()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"featureOverview"_s, 12);
    column->addWidget(studio_ui::heading(u"What We Audit Automatically"_s));
    // The texts are plain UTF-16 pointers to string literals, so they need the conversion to
    // QString in the loop. A further topic takes just one more entry here, as the loop runs over
    // the whole array.
    const struct {
        AppIcon icon;
        const char16_t *title;
        const char16_t *text;
    } items[] = {
        {AppIcon::user, u"Perpetual Likeness & AI Rights",
         u"Flags terms granting irrevocable forever rights to your voice or face for AI derivative training."},
        {AppIcon::lock, u"Unreasonable Exclusivity Lockouts",
         u"Catches broad category bans that prevent you from working with other brands for extended durations."},
        {AppIcon::calendar, u"Payment Gates (Net-60/90)",
         u"Identifies delayed disbursements and arbitrary brand approval conditions."},
        {AppIcon::warning, u"Unilateral Indemnification",
         u"Alerts you if the agreement makes you solely liable for all third-party legal disputes."},
    };
    for (const auto &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Aligned to the top so that the icon stays beside the title when the text under it wraps
        // over several lines.
        row->addWidget(new IconView(item.icon, ColorRole::primary, 20, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(growth_ui::text(QString::fromUtf16(item.title), u"title-sm"_s, card));
        texts->addWidget(growth_ui::text(QString::fromUtf16(item.text), u"body-sm text-muted"_s, card));
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    return card;
}
