/*
 * Shows a workspace's social profile audits, one panel per platform, and lets the user save,
 * rewrite and apply a bio. The page creates a panel when its tab is first selected and starts its
 * load. Each panel keeps the last audit as raw JSON and rebuilds its whole body from that and a
 * few state flags in render(). Its backend calls are coroutines that set a flag, render, await the
 * answer, check that the panel still exists, store the result and render again. The two text
 * fields and the counter outlive these rebuilds, so they are moved out of the old body before it
 * is deleted.
 */
#include "Workspace/ProfileOptimizer/profile_optimizer_page.h"

#include "Components/link_opener.h"
#include "Components/tint_panel.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/web_link.h"
#include "Widgets/pull_to_refresh.h"
#include "Workspace/ProfileOptimizer/bio_variant_card.h"
#include "Workspace/ProfileOptimizer/profile_score_ring.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRingSize = 116;
// Compared with the panel's own width, not the window's: 899 gives one column, 900 gives two.
constexpr qreal kWideFrom = 900;
constexpr double kHistoryHeight = 0.7;

// The values are indexes into the panel's stack, so their order must match the order in which the
// constructor adds the pages: spinner, error, scroll area.
enum Page { loadingPage, errorPage, contentPage };

// Many of these texts come from the backend. Plain text format shows something like "<b>" as typed
// instead of letting QLabel detect and render it as rich text.
QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QPushButton *button(const QString &text, const QString &classes, const QString &name, AppIcon icon, const QColor &iconColor,
                    QWidget *parent)
{
    auto *b = new QPushButton(icons::icon(icon, iconColor, 16), text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    style::addClass(b, classes);
    return b;
}

// The panel is returned without a parent. The caller fills it through the layout handed back in
// the first argument, and the column it is later added to takes ownership.
TintPanel *card(QVBoxLayout **layout, const QString &name)
{
    auto *panel = new TintPanel(std::nullopt, 0, 0, 16);
    panel->setObjectName(name);
    *layout = new QVBoxLayout(panel);
    (*layout)->setContentsMargins(16, 16, 16, 16);
    (*layout)->setSpacing(10);
    return panel;
}

// Moves a kept widget out of the body that is about to go.
void rescue(QWidget *widget, QWidget *keeper)
{
    // Qt deletes children with their parent, so a widget left in the old body would be destroyed
    // with it. One that already belongs to the keeper is left alone, as on the first content
    // render. The widget stays hidden until the section that uses it shows it again.
    if (widget && widget->parentWidget() != keeper) {
        widget->hide();
        widget->setParent(keeper);
    }
}

} // namespace

// ---- panel

PlatformPanel::PlatformPanel(QString workspaceId, profile_logic::PlatformTab platform, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _platform(std::move(platform))
{
    setObjectName(u"platformPanel_"_s + _platform.id);
    // The fields and the counter are created once and start hidden as direct children of the
    // panel. The section builders later reparent and show them, which is how typed text survives a
    // rebuild.
    _bio = new VField(VFieldOptions{}
                          .withLabel(u"e.g. I help B2B founders turn one idea into a week of content."_s)
                          .withMaxLines(4)
                          .withMinLines(3)
                          .withEnableDictation(true),
                      this);
    _bio->setObjectName(u"bioField"_s);
    _bio->hide();
    connect(_bio, &VField::textChanged, this, [this] { keepBioWithinLimit(); });
    _emphasis = new VField(VFieldOptions{}.withLabel(u"Anything to emphasise? (optional)"_s).withEnableDictation(true), this);
    _emphasis->setObjectName(u"emphasisField"_s);
    _emphasis->hide();
    _bioCounter = new QLabel(this);
    _bioCounter->setObjectName(u"bioFieldCounter"_s);
    style::addClass(_bioCounter, u"label-sm text-tertiary"_s);
    _bioCounter->hide();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);
    auto *spinnerPage = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, spinnerPage), 0, Qt::AlignCenter);
    _stack->addWidget(spinnerPage);
    _errorView = new QWidget;
    auto *errorColumn = new QVBoxLayout(_errorView);
    errorColumn->addStretch();
    _errorLabel = label(QString(), u"body-md"_s, _errorView);
    _errorLabel->setObjectName(u"profileError"_s);
    _errorLabel->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(_errorLabel);
    auto *retry = new QPushButton(u"Try again"_s, _errorView);
    retry->setObjectName(u"profileRetry"_s);
    retry->setCursor(Qt::PointingHandCursor);
    style::addClass(retry, u"primary"_s);
    // load() clears the stored error itself, so retrying needs no other reset.
    connect(retry, &QPushButton::clicked, this, [this] { run(load(), u"PlatformPanel.retry"_s); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    _stack->addWidget(_errorView);
    _scroll = new QScrollArea;
    _scroll->setObjectName(u"profileBody"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    style::addClass(_scroll, u"transparent"_s);
    // Pulling down runs the same load as the re-audit button, so it also replaces the typed bio
    // with the audited one.
    PullToRefresh::attach(_scroll, [this] { return load(); });
    _stack->addWidget(_scroll);
    // _loading starts out true, so this first render only selects the spinner page and builds no
    // body. The constructor does not start the load; whoever creates the panel must do that.
    render();
}

void PlatformPanel::run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

void PlatformPanel::snack(const QString &message)
{
    showVSnackBar(this, message);
}

bool PlatformPanel::isWide() const
{
    return width() >= kWideFrom;
}

void PlatformPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A rebuild is needed only when the width crosses the two-column threshold: 880 to 910
    // rebuilds, 910 to 1200 does not. The spinner and error pages have no columns, and the next
    // content render reads the current width anyway.
    if (!_loading && !_error && isWide() != _renderedWide)
        render();
}

// Runs on text changes and at the end of each content render, because a new audit can bring
// another limit while the text stays the same.
void PlatformPanel::keepBioWithinLimit()
{
    const int limit = readAudit().charLimit;
    if (_bio->options().maxLength != limit)
        _bio->setMaxLength(limit);
    // The count is in UTF-16 units, so an emoji outside the basic plane counts as 2. It is the
    // untrimmed text that is counted, while saving and generating send it trimmed.
    _bioCounter->setText(u"%1/%2"_s.arg(_bio->text().size()).arg(limit));
}

QCoro::Task<> PlatformPanel::load()
{
    // The flag is set and the old error dropped before rendering, so the spinner page replaces
    // whatever was shown.
    _loading = true;
    _error.reset();
    render();
    // The panel can be destroyed while the request is pending. The guarded pointer then turns
    // null, and it has to be checked after each await, in the catch block too, before a member is
    // touched.
    QPointer self = this;
    try {
        // Locals of a coroutine live in its own frame, so these copies stay valid for the request
        // even if the panel and its members are gone before the answer arrives.
        const QString workspaceId = _workspaceId;
        const QString platform = _platform.id;
        QJsonObject audit = co_await ApiService::auditProfile(workspaceId, platform);
        if (!self)
            co_return;
        // The audit must be stored before the field is filled, because readAudit() parses _audit
        // and would otherwise return the previous bio and limit.
        _audit = std::move(audit);
        // The audit's bio replaces whatever was typed.
        _bio->setText(readAudit().bio);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // A failed load is kept as state and takes over the whole panel with the error page,
        // unlike the other actions, which report a failure in a snack bar. The previous audit
        // stays in _audit.
        _error = error_text::sentence(error);
    }
    // Success and failure both arrive here. render() tests _loading before anything else, so the
    // flag has to be cleared first or the spinner would stay.
    _loading = false;
    render();
}

// Sends the typed bio for a new score. Unlike load(), it does not write the audit's bio back into
// the field, so the user's text stays as typed. On failure the old audit is shown again with a
// snack bar.
QCoro::Task<> PlatformPanel::saveManual()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // Rendering with this flag set only switches to the spinner page. The existing body and its
    // fields stay in place behind it, so the bio can still be read below.
    _loading = true;
    render();
    QPointer self = this;
    try {
        const QString workspaceId = _workspaceId;
        const QString platform = _platform.id;
        const QJsonObject fields{{u"bio"_s, _bio->text().trimmed()}};
        QJsonObject audit = co_await ApiService::submitManualProfile(workspaceId, platform, fields);
        if (!self)
            co_return;
        _audit = std::move(audit);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        snack(error_text::sentence(error));
    }
    _loading = false;
    render();
}

QCoro::Task<> PlatformPanel::generate()
{
    // Only one generation runs per panel. The button is also disabled while one is running, but
    // this check covers direct calls as well.
    if (_generating)
        co_return;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    // The page stays visible during this request. The render rebuilds the body with a disabled
    // button and a spinner inside it.
    _generating = true;
    render();
    QPointer self = this;
    try {
        const QString workspaceId = _workspaceId;
        const QString platform = _platform.id;
        // The two optional arguments differ when blank: the bio is passed even as an empty string,
        // while the notes become nullopt. Notes of three spaces trim to nothing and are therefore
        // left out.
        const std::optional<QString> bio = _bio->text().trimmed();
        const QString notesText = _emphasis->text().trimmed();
        const std::optional<QString> notes = notesText.isEmpty() ? std::nullopt : std::optional(notesText);
        QList<QJsonObject> options = co_await ApiService::generateProfileBios(workspaceId, platform, bio, notes);
        if (!self)
            co_return;
        // A successful answer replaces the earlier options as a whole, while a failed one leaves
        // them on screen.
        _options = std::move(options);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        snack(error_text::sentence(error));
    }
    _generating = false;
    render();
}

// Asks the backend to write the bio, and falls back to copy and paste when the answer does not
// confirm it. The option is taken by value because the render below replaces the card it came from
// while this coroutine is still using it.
QCoro::Task<> PlatformPanel::apply(QJsonObject option)
{
    const QString text = option.value(u"text"_s).toString();
    // Going through QVariant accepts an id sent as a number or as a string: 7 and "7" both become
    // "7". A missing id becomes an empty string and is sent as nullopt.
    const QString id = option.value(u"id"_s).toVariant().toString();
    // Setting this before the render draws the matching card as busy until the answer arrives.
    _applyingId = id;
    render();
    QPointer self = this;
    QJsonObject answer;
    try {
        const QString workspaceId = _workspaceId;
        const QString platform = _platform.id;
        const std::optional<QString> optionId = id.isEmpty() ? std::nullopt : std::optional(id);
        answer = co_await ApiService::applyProfileBio(workspaceId, platform, false, text, optionId);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Cleared before rendering, so that the rebuilt card can be used again after the failure.
        _applyingId.reset();
        render();
        snack(error_text::sentence(error));
        co_return;
    }
    if (!self)
        co_return;
    _applyingId.reset();
    // Direct success needs a real JSON true and an audit object. A value of 1, the string "true"
    // or an answer without an audit leads to the manual flow instead.
    if (answer.value(u"applied"_s) == QJsonValue(true) && answer.value(u"audit"_s).isObject()) {
        _audit = answer.value(u"audit"_s).toObject();
        _bio->setText(text);
        render();
        const QJsonValue message = answer.value(u"message"_s);
        snack(message.isString() && !message.toString().isEmpty() ? message.toString() : u"Applied."_s);
        co_return;
    }
    // Removes the busy state from the card before the sheet opens, since the sheet may stay open
    // for a long time.
    render();
    const QString editUrl = answer.value(u"edit_url"_s).toString();
    const QString message = answer.value(u"message"_s).toString();
    const std::optional<QString> optionId = id.isEmpty() ? std::nullopt : std::optional(id);
    // No member is used after this await, so the panel needs no further check here. The called
    // flow guards its own accesses.
    co_await manualApplyFlow(editUrl, message, text, optionId);
}

// Puts the text on the clipboard, waits for the user to confirm having pasted it, and only then
// calls the backend a second time. The parameters are values, so they live in this coroutine's
// frame while the sheet is open.
QCoro::Task<> PlatformPanel::manualApplyFlow(QString editUrl, QString message, QString text,
                                             std::optional<QString> optionId)
{
    // Copied before the sheet is built, because its heading already tells the user that the text
    // is copied.
    QApplication::clipboard()->setText(text);
    QPointer self = this;
    const QString platformLabel = _platform.label;
    auto *content = new QWidget;
    content->setObjectName(u"manualApplySheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(12);
    column->addWidget(label(u"Copied — paste it on "_s + platformLabel, u"heading-sm"_s, content));
    auto *explanation = label(profile_logic::manualExplanation(message, platformLabel), u"body-md"_s, content);
    explanation->setObjectName(u"manualApplyMessage"_s);
    column->addWidget(explanation);
    const AppColors c = AppThemeContext::colors(this);
    if (!editUrl.isEmpty()) {
        auto *open = button(u"Open %1 profile editor"_s.arg(platformLabel), u"ghost"_s, u"openProfileEditor"_s,
                            AppIcon::link, c.primary, content);
        // The content widget is the connection's context, so the handler goes away with the sheet
        // and does not depend on the panel.
        connect(open, &QPushButton::clicked, content, [content, editUrl] {
            // Only a web page with a host leaves the app; the sheet stays open either way.
            if (!web_link::isWebLink(editUrl)) {
                showVSnackBar(content, u"Could not open link"_s, SnackBarOptions{}.withIsError(true));
                return;
            }
            link_opener::openLink(content, editUrl);
        });
        column->addWidget(open);
    }
    auto *confirm = button(u"I pasted it — re-score my profile"_s, u"primary"_s, u"confirmPasted"_s, AppIcon::check,
                           c.textOnPrimary, content);
    // Closing with true is what marks a confirmation. The value comes back as the result of the
    // open call below.
    connect(confirm, &QPushButton::clicked, content, [content] { VSheet::close(content, QVariant(true)); });
    column->addWidget(confirm);
    const VSheetOptions options{.label = u"Paste your new bio"_s, .maxWidth = 560};
    const std::optional<QVariant> result = co_await VSheet::open(this, content, options);
    // The order matters: the panel is checked first, then that there is a result, then its value.
    // Without a confirmation nothing more is sent, and the text stays on the clipboard.
    if (!self || !result || !result->toBool())
        co_return;
    try {
        const QString workspaceId = _workspaceId;
        const QString platform = _platform.id;
        // The third argument is true here and false in apply(): this call follows the user's
        // confirmation that the text was pasted.
        const QJsonObject answer = co_await ApiService::applyProfileBio(workspaceId, platform, true, text, optionId);
        if (!self)
            co_return;
        // An answer without an audit object leaves the score and the field as they were, but the
        // message below is still shown.
        if (answer.value(u"audit"_s).isObject()) {
            _audit = answer.value(u"audit"_s).toObject();
            _bio->setText(text);
            render();
        }
        const QJsonValue saved = answer.value(u"message"_s);
        snack(saved.isString() && !saved.toString().isEmpty() ? saved.toString() : u"Saved."_s);
    } catch (const std::exception &error) {
        if (self)
            snack(error_text::sentence(error));
    }
}

// Fetches the earlier bios before opening the sheet, so a failed request shows only a snack bar.
// Choosing an entry sends it through apply() like a fresh option.
QCoro::Task<> PlatformPanel::openHistory()
{
    QPointer self = this;
    QList<QJsonObject> entries;
    try {
        const QString workspaceId = _workspaceId;
        const QString platform = _platform.id;
        entries = co_await ApiService::getProfileBioHistory(workspaceId, platform);
    } catch (const std::exception &error) {
        if (self)
            snack(error_text::sentence(error));
        co_return;
    }
    if (!self)
        co_return;
    const AppColors c = AppThemeContext::colors(this);
    const profile_logic::Audit audit = readAudit();
    auto *content = new QWidget;
    content->setObjectName(u"bioHistorySheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 20);
    column->setSpacing(10);
    column->addWidget(label(audit.bioLabel + u" history"_s, u"heading-sm"_s, content));
    // An empty history still opens the sheet, with this note in place of entries.
    if (entries.isEmpty()) {
        auto *none = label(u"Nothing generated for %1 yet."_s.arg(_platform.label), u"body-md"_s, content);
        none->setObjectName(u"bioHistoryEmpty"_s);
        column->addWidget(none);
    }
    for (const QJsonObject &entry : std::as_const(entries)) {
        const bool applied = entry.value(u"is_applied"_s) == QJsonValue(true);
        auto *panel = new TintPanel(applied ? std::optional(c.success) : std::nullopt, 0.06, 0.5, 14, content);
        panel->setObjectName(u"bioHistoryEntry"_s);
        auto *entryColumn = new QVBoxLayout(panel);
        entryColumn->setContentsMargins(14, 12, 14, 8);
        entryColumn->setSpacing(6);
        if (applied) {
            auto *mark = label(u"Applied"_s, u"label-sm text-success"_s, panel);
            mark->setObjectName(u"bioHistoryApplied"_s);
            entryColumn->addWidget(mark);
        }
        entryColumn->addWidget(label(entry.value(u"text"_s).toString(), u"body-md text-primary"_s, panel));
        auto *again = button(u"Use this again"_s, u"text small"_s, u"useBioAgain"_s, AppIcon::history, c.primary, panel);
        // The handler holds its own copy of the entry and closes the sheet with the whole object,
        // so that the text and id needed by apply() both come back.
        connect(again, &QPushButton::clicked, content, [content, entry] { VSheet::close(content, QVariant(entry)); });
        entryColumn->addWidget(again, 0, Qt::AlignRight);
        column->addWidget(panel);
    }
    const VSheetOptions options{.label = audit.bioLabel + u" history"_s, .maxWidth = 640,
                                .maxHeightFraction = kHistoryHeight};
    const std::optional<QVariant> chosen = co_await VSheet::open(this, content, options);
    // The sheet is closed before the apply starts.
    if (!self || !chosen || !chosen->canConvert<QJsonObject>())
        co_return;
    const QJsonObject again = chosen->toJsonObject();
    // If the entry's id matches one of the options on screen, that card is drawn busy meanwhile;
    // otherwise no card changes.
    co_await apply(again);
}

// Picks the page by precedence: loading, then error, then content. Only the content case rebuilds
// the body; the other two return early and leave the old one untouched.
void PlatformPanel::render()
{
    if (_loading) {
        _stack->setCurrentIndex(loadingPage);
        return;
    }
    if (_error) {
        _errorLabel->setText(*_error);
        _stack->setCurrentIndex(errorPage);
        return;
    }
    const profile_logic::Audit audit = readAudit();
    // Read before the body is replaced, and restored once the new one is in place, so that a
    // rebuild does not throw the user back to the top.
    const int scrolled = _scroll->verticalScrollBar()->value();
    // All three must leave the old body before it is scheduled for deletion further down. The
    // section builders then take them into the new one.
    rescue(_bio, this);
    rescue(_emphasis, this);
    rescue(_bioCounter, this);
    // Remembers which layout was built, so that resizeEvent() can tell when the width calls for
    // the other one.
    _renderedWide = isWide();
    auto *content = new QWidget;
    QList<QWidget *> left = {scoreHeader(audit)};
    if (QWidget *checks = checksSection(audit))
        left << checks;
    left << currentBioSection(audit);
    QList<QWidget *> right = {generateSection()};
    if (!_options.isEmpty())
        right << suggestions(audit);
    // Puts the given widgets into one column and takes ownership through its layout. The closing
    // stretch keeps them at the top when there is height to spare.
    const auto stack = [](const QList<QWidget *> &widgets) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        for (QWidget *w : widgets)
            column->addWidget(w);
        column->addStretch();
        return box;
    };
    if (_renderedWide) {
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        // The stretch factors share the width 5 to 6: of 1100 pixels after spacing, about 500 go
        // to the audit side and 600 to the writing side.
        row->addWidget(stack(left), 5, Qt::AlignTop);
        row->addWidget(stack(right), 6, Qt::AlignTop);
    } else {
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(stack(left + right));
    }
    // takeWidget() hands ownership back to the caller. Deletion is deferred because this render
    // can run inside the click handler of a button in that body, as when generate() is started,
    // and deleting the sender during its own signal would crash.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(new ResponsiveBody(content, 1200, true));
    _stack->setCurrentIndex(contentPage);
    _scroll->verticalScrollBar()->setValue(scrolled);
    // Applies the limit of the current audit and refreshes the counter even when the text itself
    // has not changed.
    keepBioWithinLimit();
}

QWidget *PlatformPanel::scoreHeader(const profile_logic::Audit &audit)
{
    const AppColors c = AppThemeContext::colors(this);
    QVBoxLayout *column = nullptr;
    auto *panel = card(&column, u"scoreHeader"_s);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new ProfileScoreRing(audit.score, kRingSize, u"First look"_s, panel), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *verdict = label(profile_logic::verdictFor(audit.score), u"title-md"_s, panel);
    verdict->setObjectName(u"profileVerdict"_s);
    texts->addWidget(verdict);
    auto *line = label(profile_logic::connectionLine(audit.connected, _platform.label), u"body-sm"_s, panel);
    line->setObjectName(u"profileConnection"_s);
    texts->addWidget(line);
    auto *buttons = new QHBoxLayout;
    auto *reaudit = button(u"Re-audit"_s, u"text small"_s, u"reauditButton"_s, AppIcon::refresh, c.primary, panel);
    // Loading again overwrites unsaved text in the bio field with the bio from the new audit.
    connect(reaudit, &QPushButton::clicked, this, [this] { run(load(), u"PlatformPanel.reaudit"_s); });
    buttons->addWidget(reaudit);
    auto *history = button(u"History"_s, u"text small"_s, u"historyButton"_s, AppIcon::history, c.primary, panel);
    connect(history, &QPushButton::clicked, this, [this] { run(openHistory(), u"PlatformPanel.history"_s); });
    buttons->addWidget(history);
    buttons->addStretch();
    texts->addLayout(buttons);
    texts->addStretch();
    row->addLayout(texts, 1);
    column->addLayout(row);
    return panel;
}

QWidget *PlatformPanel::checksSection(const profile_logic::Audit &audit)
{
    // Returning null lets render() leave the section out altogether, heading included.
    if (audit.checks.isEmpty())
        return nullptr;
    auto *box = new QWidget;
    box->setObjectName(u"checksSection"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(label(u"What a visitor sees first"_s, u"title-sm"_s, box));
    for (const QJsonObject &check : audit.checks)
        column->addWidget(checkTile(check));
    return box;
}

QWidget *PlatformPanel::checkTile(const QJsonObject &check)
{
    // The status alone decides the icon, the colour and whether a fix line appears, so the tile
    // itself holds no status rules.
    const profile_logic::StatusLook look = profile_logic::statusLook(check);
    const QColor color = colorFor(look.role);
    auto *tile = new TintPanel(std::nullopt, 0, 0, 12);
    tile->setObjectName(u"checkTile"_s);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(tile);
    icon->setObjectName(u"checkIcon"_s);
    icon->setProperty("role", int(look.role));
    icon->setPixmap(icons::pixmap(look.icon, color, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(check.value(u"label"_s).toString(), u"body-md-medium"_s, tile));
    texts->addWidget(label(check.value(u"why"_s).toString(), u"body-sm"_s, tile));
    if (look.showsFix) {
        // Only a warning or a failure has a fix.
        const QString tone = look.role == ColorRole::warning ? u"text-warning"_s : u"text-error"_s;
        auto *fix = label(u"Fix: "_s + check.value(u"fix"_s).toString(), u"body-sm "_s + tone, tile);
        fix->setObjectName(u"checkFix"_s);
        texts->addWidget(fix);
    }
    row->addLayout(texts, 1);
    return tile;
}

QWidget *PlatformPanel::currentBioSection(const profile_logic::Audit &audit)
{
    QVBoxLayout *column = nullptr;
    auto *panel = card(&column, u"currentBioSection"_s);
    column->addWidget(label(u"Your current "_s + audit.bioLabel, u"title-sm"_s, panel));
    column->addWidget(label(profile_logic::bioHint(audit.connected, _platform.label), u"body-sm"_s, panel));
    // Takes the kept field out of the panel's care and into this card. setParent() leaves a widget
    // hidden, so it has to be shown explicitly; the same goes for the counter below.
    _bio->setParent(panel);
    _bio->show();
    column->addWidget(_bio);
    auto *row = new QHBoxLayout;
    _bioCounter->setParent(panel);
    _bioCounter->show();
    row->addWidget(_bioCounter);
    row->addStretch();
    const AppColors c = AppThemeContext::colors(this);
    auto *save = button(u"Save & re-score"_s, u"ghost small"_s, u"saveRescore"_s, AppIcon::diagnostics, c.primary, panel);
    // Qt reads a single ampersand in a button's text as the mark of a shortcut key, and this label
    // contains one.
    literal_text::keepWholeAsPolished(save);
    connect(save, &QPushButton::clicked, this, [this] { run(saveManual(), u"PlatformPanel.save"_s); });
    row->addWidget(save);
    column->addLayout(row);
    return panel;
}

QWidget *PlatformPanel::generateSection()
{
    const AppColors c = AppThemeContext::colors(this);
    QVBoxLayout *column = nullptr;
    auto *panel = card(&column, u"generateSection"_s);
    column->addWidget(label(u"Rewrite it with AI"_s, u"title-sm"_s, panel));
    column->addWidget(label(u"Three options written from your brand details and your recent posts."_s, u"body-sm"_s, panel));
    _emphasis->setParent(panel);
    _emphasis->show();
    column->addWidget(_emphasis);
    auto *write = new QPushButton(panel);
    write->setObjectName(u"generateBios"_s);
    write->setCursor(Qt::PointingHandCursor);
    style::addClass(write, u"primary"_s);
    // The button is built anew on each render, so its state follows _generating. While busy it is
    // disabled and has no click handler, and the spinner sits in a layout inside the button, left
    // of the text.
    if (_generating) {
        write->setText(u"Writing options…"_s);
        write->setEnabled(false);
        auto *inside = new QHBoxLayout(write);
        inside->setContentsMargins(12, 0, 0, 0);
        inside->addWidget(new ProgressSpinner(14, 2, ColorRole::textOnPrimary, write), 0, Qt::AlignVCenter);
        inside->addStretch();
    } else {
        write->setText(u"Write 3 options"_s);
        write->setIcon(icons::icon(AppIcon::sparkles, c.textOnPrimary, 16));
        connect(write, &QPushButton::clicked, this, [this] { run(generate(), u"PlatformPanel.generate"_s); });
    }
    column->addWidget(write);
    return panel;
}

QWidget *PlatformPanel::suggestions(const profile_logic::Audit &audit)
{
    auto *box = new QWidget;
    box->setObjectName(u"bioSuggestions"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(label(profile_logic::suggestionsHeading(audit.bioLabel), u"title-sm"_s, box));
    const QString applyText = profile_logic::applyLabel(audit, _platform.label);
    // The callback is stored in the card and is not tied to a Qt connection, so it needs its own
    // guard against a panel that is gone. It captures the option by value because _options can be
    // replaced later.
    QPointer<PlatformPanel> self = this;
    for (const QJsonObject &option : std::as_const(_options)) {
        const QString id = option.value(u"id"_s).toVariant().toString();
        // The optional tells "nothing is being applied" apart from applying an option whose id is
        // an empty string.
        const bool busy = _applyingId && *_applyingId == id;
        column->addWidget(new BioVariantCard(option, audit.charLimit, applyText,
                                             [self, option] {
                                                 if (self)
                                                     self->run(self->apply(option), u"PlatformPanel.apply"_s);
                                             },
                                             busy, box));
    }
    return box;
}

// ---- page

ProfileOptimizerPage::ProfileOptimizerPage(Workspace workspace, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
{
    auto *frame = new PageFrame(this, u"ProfileOptimizerPage"_s,
                                {.title = u"Profile Glow-Up"_s, .subtitle = _workspace.name, .body = PageFrame::Body::fixed});
    auto *column = frame->body();
    // The tabs' icons are drawn when set: a theme switch draws them again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] { selectTab(_current); });

    auto *tabs = new QWidget(this);
    tabs->setObjectName(u"profileTabs"_s);
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(12, 0, 12, 4);
    tabRow->setSpacing(4);
    // _tabs and _panels are filled in the order of this list, so one index addresses the platform,
    // its button and its panel.
    const auto &platforms = profile_logic::platformTabs();
    for (int i = 0; i < platforms.size(); ++i) {
        auto *tab = new QToolButton(tabs);
        tab->setObjectName(u"profileTab_"_s + platforms[i].id);
        tab->setText(platforms[i].label);
        tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tab->setCheckable(true);
        tab->setAutoExclusive(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumWidth(84);
        style::addClass(tab, u"ghost profile-tab"_s);
        connect(tab, &QToolButton::clicked, this, [this, i] { selectTab(i); });
        tabRow->addWidget(tab);
        _tabs << tab;
        // A null placeholder keeps the indexes aligned until the tab is first selected and its
        // panel is created.
        _panels << nullptr;
    }
    tabRow->addStretch();
    column->addWidget(tabs);
    _stack = new QStackedWidget(this);
    column->addWidget(_stack, 1);
    // Comes last because selecting a tab needs the stack and the filled lists. It also creates the
    // first panel and starts its load.
    selectTab(0);
}

PlatformPanel *ProfileOptimizerPage::panel(int index) const
{
    // Returns nullptr for an index out of range as well as for a tab that has not been opened yet.
    return index >= 0 && index < _panels.size() ? _panels[index] : nullptr;
}

// Selecting the current tab again is allowed and only refreshes the buttons, which is what the
// theme handler relies on. An index out of range changes nothing.
void ProfileOptimizerPage::selectTab(int index)
{
    const auto &platforms = profile_logic::platformTabs();
    if (index < 0 || index >= platforms.size())
        return;
    _current = index;
    if (!_panels[index]) {
        // A panel is made, and loads, the first time its tab is shown.
        auto *made = new PlatformPanel(_workspace.id, platforms[index], _stack);
        // Stored before the load starts, so that later selections find this panel and show it
        // without another request.
        _panels[index] = made;
        _stack->addWidget(made);
        detached_task::runDetached(made->load(), u"PlatformPanel.load"_s);
    }
    _stack->setCurrentWidget(_panels[index]);
    const AppColors c = AppThemeContext::colors(this);
    for (int i = 0; i < _tabs.size(); ++i) {
        const bool on = i == index;
        // Set from code too, because a selection does not always come from a click on the button,
        // as with the first tab in the constructor.
        _tabs[i]->setChecked(on);
        _tabs[i]->setIcon(icons::icon(platforms[i].icon, on ? c.primary : c.textSecondary, 20));
    }
}
