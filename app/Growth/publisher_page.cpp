/*
 * Builds a form that queues one post for several platforms and swaps it for a confirmation once
 * the backend accepts it. The handlers for platforms, time and sample text change plain members
 * and then call render(), which rebuilds the cards from them. The caption and media fields are
 * built once and hold their own text, so a rebuild loses nothing typed. _schedulePost() checks the
 * input, raises _isScheduling and starts send() as a detached task; send() stores a job id or an
 * error text, lowers the flag and renders again.
 */
#include "Growth/publisher_page.h"

#include "Components/studio_widgets.h"
#include "Growth/growth_ui.h"
#include "Routes/page_registry.h"
#include "Services/Backend/tool_request.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QBoxLayout>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kPublisherMaxWidth = 760;
// Seconds by which a custom time must lie ahead, the 2 minutes named in the message of
// _takeCustomTime(). The presets set the time directly and don't pass this check.
constexpr qint64 kLeastLeadSecs = 120;
// Serves both as the key in the page registry and, with a slash before it, as the route, so the
// button's availability check and the page it opens stay in step.
const QString kCalendarPage = u"ContentCalendarPage"_s;

// An id without a branch of its own gets the star; of the listed platforms that is pinterest.
AppIcon publisherIconOf(const QString &id)
{
    if (id == u"instagram"_s)
        return AppIcon::camera;
    if (id == u"tiktok"_s)
        return AppIcon::musicNote;
    if (id == u"linkedin"_s)
        return AppIcon::business;
    if (id == u"youtube"_s)
        return AppIcon::video;
    if (id == u"x"_s)
        return AppIcon::hashTag;
    return AppIcon::star;
}

// Answers a pointer into the static platform list, which stays valid after the call, or null for
// an unknown id. _togglePlatform() uses the null to turn such ids away.
const PublisherPage::Platform *platformOf(const QString &id)
{
    for (const auto &platform : PublisherPage::platforms()) {
        if (platform.id == id)
            return &platform;
    }
    return nullptr;
}

tool_request::FailureTexts scheduleTexts()
{
    // The wording send() hands to the request helper for its failures. The refusal text is a
    // function because it carries the status: 500 gives "Failed to schedule post (HTTP 500).
    // Please try again."
    return {
        .signedOut = u"Please sign in to schedule posts."_s,
        .refused = [](int status) { return u"Failed to schedule post (HTTP %1). Please try again."_s.arg(status); },
        .transportPrefix = u"Network error: "_s,
    };
}

// The calendar goes on top, so the confirmation is still there on the way back.
QCoro::Task<> openCalendar(QPointer<QWidget> context, QString workspace)
{
    const QString route = u"/"_s + kCalendarPage;
    // The lambda keeps its own copy of the workspace id, and as a named local it lives in the
    // coroutine frame until navigateTo() has finished.
    const std::function<QWidget *()> build = [workspace] {
        return pages::create(kCalendarPage, {.workspaceId = workspace});
    };
    QWidget *const from = context.data();
    co_await animations::navigateTo(from, route, build);
}

QString shown(const QDateTime &time, const QString &month)
{
    // The caller passes the month pattern, "MMM" for the short name or "MMMM" for the full one. In
    // an English locale the short form reads like "Tuesday, Mar 4, 2025 · 9:00 AM"; day and month
    // names follow the default locale.
    return QLocale().toString(time, u"dddd, %1 d, yyyy · h:mm AP"_s.arg(month));
}

} // namespace

const QList<PublisherPage::Platform> &PublisherPage::platforms()
{
    // The order here is the order of the chips on the form. The id goes to the backend and also
    // forms the "pub-" style class, so changing one means changing the style sheet as well. The
    // six-digit colours come out opaque, since this QColor constructor ignores the alpha byte.
    static const QList<Platform> list = {
        {u"instagram"_s, u"Instagram"_s, QColor(0xE1306C)}, {u"tiktok"_s, u"TikTok"_s, QColor(0x00F2FE)},
        {u"linkedin"_s, u"LinkedIn"_s, QColor(0x0077B5)},   {u"youtube"_s, u"YouTube"_s, QColor(0xFF0000)},
        {u"x"_s, u"X / Twitter"_s, QColor(0x1DA1F2)},       {u"pinterest"_s, u"Pinterest"_s, QColor(0xE60023)},
    };
    return list;
}

const QString &PublisherPage::samplePost()
{
    static const QString text =
        u"🚀 The secret to 10x creative output isn't working more hours — it's building systems that repurpose your "
        "best ideas across every platform.\n\nHere is the exact 3-step automation workflow we use to generate 30 pieces "
        "of content from a single recording.\n\n#CreatorEconomy #Productivity #ContentCreator #GrowthHacking"_s;
    return text;
}

QString PublisherPage::utcText(const QDateTime &local)
{
    // Converts before formatting, so 09:00 at UTC+2 is written as 07:00:00.000Z.
    return local.toUTC().toString(Qt::ISODateWithMs);
}

// The first suggested time is two hours ahead, the same offset _resetForm() uses.
PublisherPage::PublisherPage(QWidget *parent)
    : QWidget(parent), _scheduledTime(QDateTime::currentDateTime().addSecs(2 * 3600))
{
    auto *frame = new PageFrame(this, u"PublisherPage"_s, {.title = u"Auto-Publisher"_s, .maxWidth = kPublisherMaxWidth});
    _resetButton = frame->addIconAction(AppIcon::refresh, u"Schedule Another Post"_s, u"resetButton"_s);
    connect(_resetButton, &QToolButton::clicked, this, [this] { _resetForm(); });
    auto *body = frame->body();
    body->addWidget(studio_ui::banner(AppIcon::send, u"Multi-Platform Auto-Publisher"_s,
                                      u"Distribute and schedule posts across all connected accounts"_s));
    // Confirmation and form share the page body, and render() shows one or the other. The
    // confirmation slot stays empty until a post is scheduled.
    body->addWidget(growth_ui::slot(&_confirmationLayout));
    _form = growth_ui::slot(&_platformLayout);
    // slot() writes its new layout through the pointer, and _platformLayout is used twice: first
    // for the column of the whole form, then for the inner slot of the platform card. The column
    // has to be saved here, before the second call, because render() clears _platformLayout and
    // would otherwise wipe the caption card and the button too.
    auto *formColumn = _platformLayout;
    auto *platformSlot = growth_ui::slot(&_platformLayout);
    formColumn->addWidget(platformSlot);

    QVBoxLayout *content = nullptr;
    auto *contentCard = studio_ui::card(&content, u"contentCard"_s);
    auto *head = new QHBoxLayout;
    head->addWidget(studio_ui::heading(u"Post Caption / Content"_s), 1);
    auto *sample = studio_ui::textButton(AppIcon::sparkles, u"Sample Caption"_s, [this] { _loadSamplePost(); });
    sample->setObjectName(u"sampleCaptionButton"_s);
    head->addWidget(sample);
    content->addLayout(head);
    _captionField = new QPlainTextEdit(contentCard);
    _captionField->setObjectName(u"captionField"_s);
    // Tab moves on to the next field instead of putting a tab character into the caption.
    _captionField->setTabChangesFocus(true);
    _captionField->setPlaceholderText(u"Write your post caption, hook, and hashtags..."_s);
    // Room for five lines of the field's font plus 24 pixels for its frame and margins.
    _captionField->setFixedHeight(_captionField->fontMetrics().lineSpacing() * 5 + 24);
    content->addWidget(_captionField);
    content->addWidget(growth_ui::text(u"Media Attachment URL (Optional)"_s, u"label-md"_s, contentCard));
    _mediaField = new QLineEdit(contentCard);
    _mediaField->setObjectName(u"mediaField"_s);
    _mediaField->setPlaceholderText(u"https://cdn.example.com/videos/launch-teaser.mp4"_s);
    content->addWidget(_mediaField);
    formColumn->addWidget(contentCard);
    formColumn->addWidget(growth_ui::slot(&_scheduleLayout));
    formColumn->addWidget(growth_ui::slot(&_errorLayout));
    _scheduleButton = new GradientButton(u"Schedule Post"_s, [this] { _schedulePost(); });
    _scheduleButton->setObjectName(u"scheduleButton"_s);
    formColumn->addWidget(_scheduleButton);
    body->addWidget(_form);
    body->addStretch(1);
    // Has to come last, as render() uses the slots, the form, the reset button and the schedule
    // button without null checks.
    render();
}

void PublisherPage::_togglePlatform(const QString &id)
{
    // Turning unknown ids away here keeps _selected to listed platforms, which
    // buildConfirmationCard() relies on when it looks them up.
    if (!platformOf(id))
        return;
    if (!_selected.contains(id)) {
        _selected.append(id);
    } else if (_selected.size() >= 2) {
        // Removal needs at least two chosen platforms, so the selection is never empty and the
        // request has a target. With one left, the user gets a message and _selected stays as it
        // is.
        _selected.removeOne(id);
    } else {
        showVSnackBar(this, u"At least one platform must be selected."_s, SnackBarOptions{}.withDurationMs(2000));
        return;
    }
    render();
}

void PublisherPage::_setPresetDelay()
{
    _scheduledTime = QDateTime::currentDateTime().addSecs(3600);
    render();
}

void PublisherPage::_setTomorrowTime(int hour)
{
    // The date is taken from the moment 24 hours on and the clock time is then replaced: pressed
    // at 22:00 on the 3rd with hour 9, it gives 09:00 on the 4th.
    const QDate day = QDateTime::currentDateTime().addSecs(24 * 3600).date();
    _scheduledTime = QDateTime(day, QTime(hour, 0, 0));
    render();
}

void PublisherPage::_takeCustomTime(const QDateTime &picked, const QDateTime &openedAt)
{
    // Seconds are cut before the comparison. With the picker opened at 10:00:30 the limit is
    // 10:02:30, so 10:02 is refused and 10:03 is taken. A refused pick leaves the earlier time in
    // place.
    const QDateTime when(picked.date(), QTime(picked.time().hour(), picked.time().minute(), 0));
    if (when < openedAt.addSecs(kLeastLeadSecs)) {
        showVSnackBar(this, u"Scheduled time must be at least 2 minutes in the future."_s,
                      SnackBarOptions{}.withDurationMs(4000));
        return;
    }
    _scheduledTime = when;
    render();
}

QCoro::Task<> PublisherPage::pickCustomDateTime()
{
    // The page can be destroyed while the picker is open, so this guarded pointer is tested before
    // a member is touched again.
    QPointer self = this;
    // Read once, so that the date range and the later lead check use the same moment however long
    // the picker stays open.
    const QDateTime openedAt = QDateTime::currentDateTime();
    VDateTimePicker::Options options;
    options.title = u"Pick Custom Date"_s;
    options.firstDate = openedAt.date();
    options.lastDate = openedAt.date().addDays(365);
    // A scheduled time that has already passed would fall before or at the edge of the range, so
    // the picker then starts on the date one hour from now.
    options.initialDate = _scheduledTime > openedAt ? _scheduledTime.date() : openedAt.addSecs(3600).date();
    options.initialTime = QTime(_scheduledTime.time().hour(), _scheduledTime.time().minute());
    QWidget *const context = this;
    const auto picked = co_await VDateTimePicker::pick(context, options);
    if (!self || !picked)
        co_return;
    _takeCustomTime(*picked, openedAt);
}

void PublisherPage::_loadSamplePost()
{
    // Replaces the typed caption and the chosen platforms; the media link and the time are kept.
    _captionField->setPlainText(samplePost());
    _selected = {u"instagram"_s, u"tiktok"_s, u"linkedin"_s};
    render();
}

void PublisherPage::_resetForm()
{
    // Clears the outcome and renews the time, but leaves caption, media link and platforms, so the
    // same post can be adjusted and sent again.
    _isScheduled = false;
    _jobId.reset();
    _errorDetail.reset();
    _scheduledTime = QDateTime::currentDateTime().addSecs(2 * 3600);
    render();
}

void PublisherPage::_schedulePost()
{
    // Ignores further presses while a request is running; send() lowers the flag whether it
    // succeeds or fails.
    if (_isScheduling)
        return;
    const QString caption = _captionField->toPlainText().trimmed();
    const QString media = _mediaField->text().trimmed();
    if (caption.isEmpty()) {
        showVSnackBar(this, u"Please enter the post caption or content."_s);
        return;
    }
    // The time was chosen earlier and may have passed while the caption was being written, so it
    // is compared with the clock again, this time without the two-minute lead.
    if (_scheduledTime < QDateTime::currentDateTime()) {
        showVSnackBar(this, u"Scheduled date & time cannot be in the past."_s);
        return;
    }
    if (QWidget *focused = focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The flag goes up and the old error goes away before the request starts, so render() shows
    // the loading button and hides both the banner and the reset button.
    _isScheduling = true;
    _errorDetail.reset();
    render();
    const QJsonObject body{
        {u"workspace_id"_s, WorkspaceContextService::instance().resolveWorkspaceId({})},
        {u"platforms"_s, QJsonArray::fromStringList(_selected)},
        {u"content"_s, caption},
        {u"media_urls"_s, media.isEmpty() ? QJsonArray() : QJsonArray{media}},
        {u"scheduled_time"_s, utcText(_scheduledTime)},
    };
    detached_task::runDetached(send(body), u"PublisherPage::send"_s);
}

QCoro::Task<> PublisherPage::send(QJsonObject body)
{
    // The request outlives the click that started it, and the page may be gone when the answer
    // arrives.
    QPointer self = this;
    const auto texts = scheduleTexts();
    const tool_request::ToolRequest request{.path = u"/publisher/schedule"_s, .json = body, .timeout = kTimeout};
    std::optional<QJsonObject> answer;
    std::optional<QString> failure;
    // Both kinds of failure end up as a text in `failure`, so nothing is thrown out of the
    // detached task from here and one path below finishes the request. Exactly one of `answer` and
    // `failure` is set afterwards.
    try {
        answer = co_await tool_request::send(request, texts);
    } catch (const tool_request::ToolFailure &error) {
        failure = error.message();
    } catch (...) {
        failure = tool_request::transportText(std::current_exception(), texts);
    }
    if (!self)
        co_return;
    _isScheduling = false;
    if (answer) {
        _isScheduled = true;
        const QJsonValue id = answer->value(u"job_id"_s);
        // A post can be accepted without a job id; the confirmation then leaves out the id line.
        if (id.isUndefined() || id.isNull())
            _jobId.reset();
        else
            _jobId = id.isString() ? id.toString() : QString::number(id.toDouble());
    } else {
        _errorDetail = failure;
    }
    render();
}

void PublisherPage::render()
{
    // Reset is offered after a success or a failure, the two outcomes _resetForm() clears.
    _resetButton->setVisible(_isScheduled || _errorDetail);
    _form->setVisible(!_isScheduled);
    layout_utils::clearLayout(_confirmationLayout);
    if (_isScheduled) {
        _confirmationLayout->addWidget(buildConfirmationCard());
        // The slots inside the hidden form are left untouched, and so is the loading state of the
        // button; the full pass that follows _resetForm() brings them up to date.
        return;
    }
    layout_utils::clearLayout(_platformLayout);
    _platformLayout->addWidget(buildPlatformCard());
    layout_utils::clearLayout(_scheduleLayout);
    _scheduleLayout->addWidget(buildScheduleCard());
    layout_utils::clearLayout(_errorLayout);
    if (_errorDetail) {
        auto *banner = new QFrame;
        banner->setObjectName(u"errorBanner"_s);
        style::setClass(banner, u"tinted error"_s);
        auto *row = new QHBoxLayout(banner);
        row->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 18, banner));
        auto *text = growth_ui::text(*_errorDetail, u"body-sm text-error"_s, banner);
        text->setObjectName(u"errorText"_s);
        row->addWidget(text, 1);
        _errorLayout->addWidget(banner);
    }
    _scheduleButton->setLoading(_isScheduling, u"Queueing multi-platform post..."_s);
}

QWidget *PublisherPage::buildPlatformCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"platformCard"_s);
    auto *head = new QHBoxLayout;
    head->addWidget(studio_ui::heading(u"Target Platforms"_s), 1);
    auto *count = new TintBadge(u"%1 selected"_s.arg(_selected.size()), ColorRole::primary, 11);
    count->setObjectName(u"selectedCount"_s);
    head->addWidget(count);
    column->addLayout(head);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 8, 8);
    const AppColors colors = AppThemeContext::colors(this);
    for (const Platform &platform : platforms()) {
        const bool on = _selected.contains(platform.id);
        auto *chip = growth_ui::choiceChip(platform.label, [this, id = platform.id] { _togglePlatform(id); }, chips);
        chip->setObjectName(u"platform:"_s + platform.id);
        chip->setChecked(on);
        // The icon takes the platform's own colour while chosen and a muted theme colour
        // otherwise, which is why the card is rebuilt after a change of selection.
        chip->setIcon(icons::icon(publisherIconOf(platform.id), on ? platform.colour : colors.textTertiary, 16));
        style::addClass(chip, u"pub-"_s + platform.id);   // its platform's colour while chosen
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return card;
}

QWidget *PublisherPage::buildScheduleCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"scheduleCard"_s);
    auto *head = new QHBoxLayout;
    head->addWidget(studio_ui::heading(u"Publish Schedule"_s), 1);
    auto *pick = new QPushButton(u"Pick Custom Date"_s, card);
    pick->setObjectName(u"pickDateButton"_s);
    style::setClass(pick, u"outlined small"_s);
    connect(pick, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(pickCustomDateTime(), u"PublisherPage::pickCustomDateTime"_s); });
    head->addWidget(pick);
    column->addLayout(head);
    auto *box = new QFrame(card);
    style::setClass(box, u"tinted"_s);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(growth_ui::text(u"Scheduled Publication Time"_s, u"caption"_s, box));
    auto *when = growth_ui::text(shown(_scheduledTime, u"MMM"_s), u"title-md text-primary"_s, box);
    when->setObjectName(u"scheduledTimeText"_s);
    boxColumn->addWidget(when);
    column->addWidget(box);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 8, 8);
    const auto preset = [chips, flow](const QString &label, const QString &name, std::function<void()> onPressed) {
        auto *chip = growth_ui::choiceChip(label, std::move(onPressed), chips);
        // Presets are one-off actions, so they must not stay pressed like the platform chips.
        chip->setCheckable(false);
        chip->setObjectName(name);
        flow->addWidget(chip);
    };
    preset(u"In 1 Hour"_s, u"presetHour"_s, [this] { _setPresetDelay(); });
    preset(u"Tomorrow 9:00 AM"_s, u"presetMorning"_s, [this] { _setTomorrowTime(9); });
    preset(u"Tomorrow 6:00 PM"_s, u"presetEvening"_s, [this] { _setTomorrowTime(18); });
    column->addWidget(chips);
    return card;
}

QWidget *PublisherPage::buildConfirmationCard()
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"confirmationCard"_s);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 28, card));
    head->addWidget(growth_ui::text(u"Post Scheduled Successfully!"_s, u"title-lg"_s, card), 1);
    column->addLayout(head);
    if (_jobId) {
        auto *job = growth_ui::text(u"Job ID: "_s + *_jobId, u"caption code"_s, card);
        job->setObjectName(u"jobIdText"_s);
        column->addWidget(job);
    }
    auto *box = new QFrame(card);
    style::setClass(box, u"tinted"_s);
    auto *boxColumn = new QVBoxLayout(box);
    auto *whenRow = new QHBoxLayout;
    whenRow->addWidget(new IconView(AppIcon::calendar, ColorRole::primary, 18, box));
    auto *when = growth_ui::text(shown(_scheduledTime, u"MMMM"_s), u"title-sm"_s, box);
    when->setObjectName(u"confirmedTimeText"_s);
    whenRow->addWidget(when, 1);
    boxColumn->addLayout(whenRow);
    auto *chips = new QWidget(box);
    auto *flow = new FlowLayout(chips, 6, 6);
    for (const QString &id : std::as_const(_selected)) {
        // Used without a null check because _selected holds listed ids: the defaults, the sample
        // set and what _togglePlatform() lets through.
        const Platform *platform = platformOf(id);
        auto *label = new QLabel(chips);
        label->setText(platform->label);
        style::setClass(label, u"pub-label pub-"_s + platform->id);
        flow->addWidget(label);
    }
    boxColumn->addWidget(chips);
    auto *rule = new QFrame(box);
    style::setClass(rule, u"divider"_s);
    boxColumn->addWidget(rule);
    boxColumn->addWidget(growth_ui::text(u"Caption Preview:"_s, u"label-md"_s, box));
    // The text comes from the caption field, which still holds it although the form is hidden.
    const QString caption = _captionField->toPlainText().trimmed();
    QStringList lines = caption.split(u'\n');
    // Blank lines count too. The sample caption has five lines, so the preview keeps the first
    // four, the last of them blank, and the mark stands there in place of the hashtags.
    const bool cut = lines.size() > 4;
    lines = lines.mid(0, 4);
    auto *preview = growth_ui::text(lines.join(u'\n') + (cut ? u"…"_s : QString()), u"body-sm"_s, box);
    preview->setObjectName(u"captionPreview"_s);
    boxColumn->addWidget(preview);
    column->addWidget(box);
    auto *actions = new QHBoxLayout;
    auto *calendar = new QPushButton(u"View in Calendar"_s, card);
    calendar->setObjectName(u"viewCalendarButton"_s);
    style::setClass(calendar, u"outlined"_s);
    // The button is disabled with an explaining tooltip when the registry has no calendar page, so
    // openCalendar() is not started for it.
    const bool calendarBuilt = pages::has(kCalendarPage);
    calendar->setEnabled(calendarBuilt);
    if (!calendarBuilt)
        calendar->setToolTip(u"The content calendar is not available in this build yet."_s);
    connect(calendar, &QPushButton::clicked, this, [this] {
        // Resolved on the click, so the calendar opens for the workspace current at that moment.
        const QString workspace = WorkspaceContextService::instance().resolveWorkspaceId({}, QString());
        detached_task::runDetached(openCalendar(this, workspace), u"PublisherPage::calendar"_s);
    });
    actions->addWidget(calendar, 1);
    auto *again = new QPushButton(u"Schedule Another"_s, card);
    again->setObjectName(u"scheduleAnotherButton"_s);
    style::setClass(again, u"primary"_s);
    connect(again, &QPushButton::clicked, this, [this] { _resetForm(); });
    actions->addWidget(again, 1);
    column->addLayout(actions);
    return card;
}
