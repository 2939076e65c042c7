/*
 * Lets the user tick output formats for a project and sends them all in one request that creates
 * the branch projects. showOneClickRepurposeSheet() builds the widget, gives it a page for later
 * messages and hands it to VSheet. Ticks go through toggle() into _chosen, and refresh() brings
 * the rows and buttons in line with _chosen, _busy and _status. The generate button turns the
 * chosen keys back into table entries and awaits the client. Success closes the sheet and is told
 * on the page, while failure leaves the sheet open for another try.
 */
#include "Workspace/Projects/repurpose_sheet.h"

#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_navigator.h"
#include "Utils/detached_task.h"
#include "Workspace/Projects/project_widgets.h"
#include "Workspace/Projects/projects_client.h"
#include "Workspace/Projects/projects_logic.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace projects {

namespace {

// The suffix test catches both carousels, linkedin_carousel and instagram_carousel, so neither
// needs a case of its own. A key that matches nothing, such as newsletter_email, falls through to
// the send icon.
AppIcon formatIcon(const QString &format)
{
    if (format == u"linkedin_post"_s)
        return AppIcon::briefcase;
    if (format.endsWith(u"carousel"_s))
        return AppIcon::image;
    if (format == u"instagram_reel"_s)
        return AppIcon::camera;
    if (format == u"twitter_thread"_s)
        return AppIcon::hashTag;
    if (format == u"twitter_post"_s)
        return AppIcon::forum;
    if (format == u"tiktok_video"_s)
        return AppIcon::musicNote;
    if (format == u"youtube_short"_s)
        return AppIcon::playScreen;
    return AppIcon::send;
}

} // namespace

// Built on the first call and shared by reference afterwards. The format keys are also written out
// in formatIcon() and preselectedFormats(), so a renamed key must change there too. A chosen key
// without an entry here would count on the button but add no target to the request.
const QList<RepurposeFormatOption> &repurposeFormats()
{
    static const QList<RepurposeFormatOption> list = {
        {u"LinkedIn"_s, u"linkedin_post"_s, u"LinkedIn Post"_s, u"Hook + storytelling body + key insights & hashtags"_s},
        {u"LinkedIn"_s, u"linkedin_carousel"_s, u"LinkedIn PDF Carousel"_s, u"Slide-by-slide actionable breakdown"_s},
        {u"Instagram"_s, u"instagram_reel"_s, u"Instagram Reel Script"_s, u"30-60s fast-paced video script with visual cues"_s},
        {u"Instagram"_s, u"instagram_carousel"_s, u"Instagram Carousel"_s, u"Visual slide copy with swipe-stopping hooks"_s},
        {u"Twitter / X"_s, u"twitter_thread"_s, u"Twitter Thread"_s, u"Viral 5-8 tweet thread with high engagement hooks"_s},
        {u"Twitter / X"_s, u"twitter_post"_s, u"Twitter Post"_s, u"Punchy standalone single tweet"_s},
        {u"TikTok"_s, u"tiktok_video"_s, u"TikTok Script"_s, u"Viral audio-first hook + dynamic retention structure"_s},
        {u"YouTube"_s, u"youtube_short"_s, u"YouTube Short"_s, u"Snappy vertical script with instant visual hook"_s},
        {u"Newsletter"_s, u"newsletter_email"_s, u"Email / Newsletter"_s, u"Engaging subject line + deep-dive value body + CTA"_s},
    };
    return list;
}

// Matches by substring in lower case, and the first match wins: "LinkedIn Post" gives the reel and
// the thread, and a type naming both linkedin and instagram is treated as linkedin. The keys
// returned must exist in repurposeFormats().
QStringList preselectedFormats(const QJsonObject &project)
{
    const QString type = asText(project.value(u"content_type"_s)).toLower();
    if (type.contains(u"linkedin"_s))
        return {u"instagram_reel"_s, u"twitter_thread"_s};
    if (type.contains(u"instagram"_s) || type.contains(u"tiktok"_s))
        return {u"linkedin_post"_s, u"twitter_thread"_s};
    return {u"linkedin_post"_s, u"instagram_reel"_s};
}

QString branchButtonLabel(int chosen)
{
    if (chosen <= 0)
        return u"Select Formats"_s;
    // The first arg fills %1 with the count, the second fills %2 with the plural ending or with
    // nothing for one.
    return u"Generate %1 Branch Project%2"_s.arg(chosen).arg(chosen >= 2 ? u"s"_s : QString());
}

void showOneClickRepurposeSheet(QWidget *context, std::function<void()> onChanged, const QJsonObject &project,
                                const QString &sourceText)
{
    if (!context)
        return;
    auto *sheet = new MultiBranchRepurposeSheet(project, sourceText, std::move(onChanged));
    // The page of the opener, which outlives the sheet and the card.
    QWidget *page = context->window();
    // Climbs from the opener to the widget whose direct parent is a PageNavigator. With card,
    // page, navigator it stops at the page. If no navigator is above, the window set before the
    // loop stays.
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (qobject_cast<PageNavigator *>(w->parentWidget())) {
            page = w;
            break;
        }
    }
    sheet->setMessageHost(page);
    VSheetOptions options;
    options.label = u"Repurpose into Multi-Platform Branches"_s;
    options.maxHeightFraction = 0.85;
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its frame. Captures would live in the temporary lambda, which is gone once
    // this statement ends while the sheet is still open.
    detached_task::runDetached(
        [](QWidget *at, QWidget *content, VSheetOptions with) -> QCoro::Task<> {
            co_await VSheet::open(at, content, with);
        }(context, sheet, options),
        u"showOneClickRepurposeSheet"_s);
}

} // namespace projects

// The preselection reads the member _project, since the parameter of that kind has been moved from
// by then. This relies on _project being declared before _chosen. The body must create both
// buttons, the busy box and the status label before its closing refresh(), which uses them without
// a null check.
MultiBranchRepurposeSheet::MultiBranchRepurposeSheet(QJsonObject project, QString sourceText,
                                                     std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent)
    , _project(std::move(project))
    , _sourceText(std::move(sourceText))
    , _onChanged(std::move(onChanged))
    , _chosen(projects::preselectedFormats(_project))
{
    setObjectName(u"repurposeSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconTile(AppIcon::link, [] { return AppThemeContext::colors().primary; }, 40, 20, 12));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(u"Repurpose into Multi-Platform Branches"_s);
    style::setClass(title, u"title-md text-primary"_s);
    title->setWordWrap(true);
    titles->addWidget(title);
    QString name = projects::asText(_project.value(u"project_name"_s));
    auto *subtitle = new ElidedLabel(u"Select multiple destinations to branch from: "_s + (name.isEmpty() ? u"Content"_s : name));
    style::setClass(subtitle, u"body-sm text-secondary"_s);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *pick = new QLabel(u"Select Destination Platforms & Formats (Multi-Select)"_s);
    style::setClass(pick, u"label-md text-secondary"_s);
    column->addWidget(pick);

    for (const projects::RepurposeFormatOption &option : projects::repurposeFormats()) {
        auto *row = new RoundedPanel(14);
        row->setObjectName(u"repurposeFormat"_s);
        row->setAccessibleName(option.label);
        // refresh() reads this property to learn which format a row stands for.
        row->setProperty("format", option.format);
        const QString format = option.format;
        // The tint and icon callbacks are held by child widgets, so they test this pointer before
        // reading _chosen. Without a sheet they give the unticked look.
        QPointer<MultiBranchRepurposeSheet> self = this;
        row->setTint([self, format]() -> std::optional<RoundedPanel::Tint> {
            if (self && self->_chosen.contains(format))
                return RoundedPanel::Tint{AppThemeContext::colors().primary, 0.10, 1.0, 1.5};
            return std::nullopt;
        });
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setSpacing(12);
        layout->addWidget(new IconTile(projects::formatIcon(format), [self, format] {
                              const AppColors &c = AppThemeContext::colors();
                              return self && self->_chosen.contains(format) ? c.primary : c.textSecondary;
                          }, 34, 17, 10));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *label = new QLabel(option.label);
        label->setObjectName(u"repurposeLabel"_s);
        style::setClass(label, u"body-md-medium text-primary"_s);
        line->addWidget(label);
        auto *tag = new QLabel(option.platform);
        style::setClass(tag, u"caption text-tertiary"_s);
        line->addWidget(tag);
        line->addStretch();
        texts->addLayout(line);
        auto *description = new ElidedLabel(option.description);
        style::setClass(description, u"body-sm text-secondary"_s);
        texts->addWidget(description);
        layout->addLayout(texts, 1);
        auto *box = new QCheckBox;
        box->setObjectName(u"repurposeTick"_s);
        box->setAccessibleName(option.label);
        // clicked comes from user action and not from setChecked(), so the boxes refresh() sets do
        // not lead back here. With toggled, each refresh could start another toggle.
        connect(box, &QCheckBox::clicked, this, [this, format](bool ticked) {
            // The box has already flipped itself when this runs. If the sheet is busy or _chosen
            // already agrees with the box, refresh() sets the box from _chosen again: unticking a
            // chosen format during a request ticks it straight back.
            if (_busy || _chosen.contains(format) == ticked) {
                refresh();
                return;
            }
            toggle(format);
        });
        layout->addWidget(box);
        row->setOnTap([this, format] {
            if (!_busy)
                toggle(format);
        });
        _rows << row;
        column->addWidget(row);
    }

    _generate = new QPushButton;
    _generate->setObjectName(u"repurposeGenerate"_s);
    style::setClass(_generate, u"primary"_s);
    _generate->setIcon(icons::icon(AppIcon::link, Qt::white, 18));
    _generate->setCursor(Qt::PointingHandCursor);
    connect(_generate, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_triggerRepurposeBranches(), u"MultiBranchRepurposeSheet._triggerRepurposeBranches"_s);
    });
    column->addWidget(_generate);
    _advanced = new QPushButton(u"Open Advanced Script Editor"_s);
    _advanced->setObjectName(u"repurposeAdvanced"_s);
    style::setClass(_advanced, u"text"_s);
    _advanced->setIcon(icons::icon(AppIcon::edit, AppThemeContext::colors().primary, 16));
    connect(_advanced, &QPushButton::clicked, this, [this] { openAdvancedEditor(); });
    column->addWidget(_advanced, 0, Qt::AlignHCenter);

    _busyBox = new QFrame;
    _busyBox->setObjectName(u"repurposeBusy"_s);
    style::addClass(_busyBox, u"tinted"_s);
    auto *busyRow = new QHBoxLayout(_busyBox);
    busyRow->setContentsMargins(14, 12, 14, 12);
    busyRow->addWidget(new ProgressSpinner(18, 2, ColorRole::primary));
    _statusLabel = new QLabel;
    style::setClass(_statusLabel, u"body-sm text-primary"_s);
    busyRow->addWidget(_statusLabel, 1);
    column->addWidget(_busyBox);
    refresh();
}

// Refuses changes while busy, so the selection stays the one being sent. A newly ticked format
// goes to the end, so toggling the first of two formats off and on again swaps their order.
void MultiBranchRepurposeSheet::toggle(const QString &format)
{
    if (_busy)
        return;
    if (_chosen.contains(format))
        _chosen.removeAll(format);
    else
        _chosen.append(format);
    refresh();
}

// Copies the state into the widgets and must run after a change to _chosen, _busy or _status. It
// changes no state itself, so extra calls do no harm.
void MultiBranchRepurposeSheet::refresh()
{
    for (QWidget *row : std::as_const(_rows)) {
        const bool chosen = _chosen.contains(row->property("format").toString());
        if (auto *box = row->findChild<QCheckBox *>())
            box->setChecked(chosen);
        // The row's tint and icon colour come from callbacks, so a change in _chosen alone
        // repaints nothing. The row and all its descendants are therefore asked to update.
        row->update();
        for (QWidget *child : row->findChildren<QWidget *>())
            child->update();
    }
    _generate->setText(projects::branchButtonLabel(int(_chosen.size())));
    _generate->setEnabled(!_chosen.isEmpty());
    // The two buttons and the busy box take turns: a running request hides the buttons and shows
    // the spinner with its status.
    _generate->setVisible(!_busy);
    _advanced->setVisible(!_busy);
    _busyBox->setVisible(_busy);
    _statusLabel->setText(_status);
}

QCoro::Task<> MultiBranchRepurposeSheet::_triggerRepurposeBranches()
{
    // The button is disabled with nothing chosen, but this method is public and can be called
    // directly. Neither early return emits finished(), as no request was started.
    if (_chosen.isEmpty()) {
        showVSnackBar(this, u"Please select at least one format to repurpose."_s, SnackBarOptions{}.withDurationMs(4000));
        co_return;
    }
    if (_busy)
        co_return;
    // Set before the first co_await, so a second call made while the request runs returns at the
    // check above.
    _busy = true;
    _status = u"Repurposing into %1 project branches\u2026"_s.arg(_chosen.size());
    refresh();
    QList<projects_client::BranchTarget> targets;
    // The outer loop runs over the choices, so the targets go out in the order they were ticked
    // and not in table order.
    for (const QString &format : std::as_const(_chosen)) {
        for (const auto &option : projects::repurposeFormats()) {
            if (option.format == format)
                targets.append({option.platform, option.format, option.label});
        }
    }
    // The sheet can be destroyed during the await, so a guarded pointer to it is kept. The page
    // and the callback are copied too, so that using them later does not depend on the members.
    QPointer self = this;
    QPointer<QWidget> page = _messageHost;
    const auto onChanged = _onChanged;
    // Empty means failure. A returned count of 0 still takes the success path.
    std::optional<int> created;
    QString failure;
    try {
        created = co_await projects_client::repurposeBranches(_project, _sourceText, targets);
    } catch (const std::exception &error) {
        // The text is only stored here, since the sheet may be gone and has to be checked before a
        // message is shown on it.
        failure = projects_client::cleanError(error);
        if (failure.isEmpty())
            failure = u"Something went wrong."_s;
    }
    if (!self)
        co_return;   // dismissed while sending: nothing further
    // The opener is told first, then the sheet closes, and the message goes to the page because
    // the sheet is on its way out. _busy stays true here, so a closing sheet cannot send again.
    if (created) {
        if (onChanged)
            onChanged();
        const QString message = u"Successfully created %1 project branches in your workspace!"_s.arg(*created);
        VSheet::close(this);
        if (page)
            showVSnackBar(page, message, SnackBarOptions{}.withIsSuccess(true).withIcon(AppIcon::link).withDurationMs(4000));
        Q_EMIT finished();
        co_return;
    }
    // The selection is kept, so after an error the user can press the button again with the same
    // formats.
    _busy = false;
    _status.clear();
    refresh();
    showVSnackBar(this, failure.isEmpty() ? u"\u26a0\ufe0f Repurposing failed. Please try again."_s
                                         : u"\u26a0\ufe0f Error: "_s + failure,
                  SnackBarOptions{}.withDurationMs(4000).withIsError(true));
    Q_EMIT finished();
}

void MultiBranchRepurposeSheet::openAdvancedEditor()
{
    // The page pointer and all arguments are collected before the sheet closes, and the page is
    // tested again before it is used to open the editor.
    QPointer<QWidget> page = _messageHost;
    pages::PageArgs args;
    const QJsonValue workspace = _project.value(u"workspace_id"_s);
    // A missing or null workspace leaves args.workspaceId at its default instead of passing on a
    // converted empty value.
    if (!workspace.isUndefined() && !workspace.isNull())
        args.workspaceId = projects::asText(workspace);
    QString name = projects::asText(_project.value(u"project_name"_s));
    args.extra.insert(u"initialScript"_s, _sourceText);
    args.extra.insert(u"projectName"_s, name.isEmpty() ? u"This project"_s : name);
    VSheet::close(this);
    if (page)
        project_widgets::openPageDetached(page, u"ContentRepurposingPage"_s, args);
}
