/*
 * Offers recommended posting slots and a custom date and time in a sheet, and hands the choice
 * back to an awaiting caller. pickDateTime opens a SmartScheduleSheet inside a VSheet and waits
 * for its value. The sheet fills itself: _loadSuggestions fetches the slots and passes them to
 * showSuggestions, which builds a row for each. A pressed row and the custom picker both end in
 * finish, which closes the sheet with the time, while the close button closes it with no value.
 * The sheet's asynchronous methods check after waiting that the sheet still exists.
 */
#include "Publishing/smart_schedule_picker.h"

#include "Publishing/optimal_time_banner.h"
#include "Publishing/post_composer_logic.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "UI/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kScheduleGreen(0xFF10B981);
constexpr qint64 kDaySeconds = 86400;
// 365 times 86400 seconds, so a leap day inside the span is not added.
constexpr qint64 kYearSeconds = 31536000;

// A slot row: pressing it anywhere chooses it.
class SuggestionRow final : public TintCard {
public:
    using TintCard::TintCard;
    // Set by suggestionRow once the row exists; while it is empty, clicks and keys choose nothing.
    std::function<void()> onPressed;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left button released inside the row counts, so dragging off the row before
        // letting go backs out of the choice.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed)
            onPressed();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Gives keyboard users the same choice as a click. Handled keys return early; other keys,
        // and these too while no handler is set, go on to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            && onPressed) {
            onPressed();
            return;
        }
        TintCard::keyPressEvent(event);
    }
};

} // namespace

QCoro::Task<std::optional<QDateTime>> SmartSchedulePicker::pickDateTime(QWidget *context, QDateTime initial,
                                                                        QString platform, QString workspaceId)
{
    auto *sheet = new SmartScheduleSheet(initial, platform, workspaceId);
    const VSheetOptions options{.label = u"Schedule Post"_s, .maxWidth = SmartScheduleSheet::kMaxWidth,
                                .maxHeightFraction = 1.0};
    const std::optional<QVariant> value = co_await VSheet::open(context, sheet, options);
    // Closing without a choice gives no usable value. The conversion test looks at the type alone,
    // and a text would pass it too, which is why the validity of the resulting time is tested
    // separately below.
    if (!value || !value->canConvert<QDateTime>())
        co_return std::nullopt;
    const QDateTime time = value->toDateTime();
    if (!time.isValid())
        co_return std::nullopt;
    co_return time;
}

// Builds the fixed parts first and starts the loading last. A QCoro task runs at once up to its
// first suspension, so _spinner and _rows must already exist in case the suggestions arrive
// without any wait.
SmartScheduleSheet::SmartScheduleSheet(QDateTime initial, QString platform, QString workspaceId, QWidget *parent)
    : QWidget(parent), _initial(std::move(initial)), _platform(std::move(platform)), _workspaceId(std::move(workspaceId))
{
    setObjectName(u"smartScheduleSheet"_s);
    const AppColors c = AppThemeContext::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *clock = new TintCard(this);
    clock->setTint(ColorRole::primary);
    clock->setFixedSize(44, 44);
    auto *clockRow = new QHBoxLayout(clock);
    clockRow->setContentsMargins(0, 0, 0, 0);
    clockRow->addWidget(new IconView(AppIcon::history, ColorRole::primary, 22, clock), 0, Qt::AlignCenter);
    header->addWidget(clock);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(publishing_ui::textLabel(u"Schedule Post"_s, u"heading-sm"_s, this));
    titles->addWidget(publishing_ui::textLabel(u"Choose an optimal time for maximum reach"_s, u"body-sm text-secondary"_s, this));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"closeButton"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, c.textSecondary, 20));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // Closes without a value, which pickDateTime reports as no choice.
    connect(close, &QToolButton::clicked, this, [this] { VSheet::close(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new IconView(AppIcon::sparkles, ColorRole::accent, 16, this));
    heading->addWidget(publishing_ui::textLabel(u"High-Engagement Slots (Recommended)"_s, u"title-sm"_s, this), 1);
    column->addLayout(heading);

    _spinner = new ProgressSpinner(22, 2.5, ColorRole::primary, this);
    column->addWidget(_spinner, 0, Qt::AlignHCenter);
    _rows = new QVBoxLayout;
    _rows->setSpacing(8);
    column->addLayout(_rows);

    _custom = new QPushButton(u"Pick Custom Date & Time"_s, this);
    _custom->setObjectName(u"customTimeButton"_s);
    _custom->setIcon(icons::icon(AppIcon::calendar, c.textPrimary, 18));
    _custom->setCursor(Qt::PointingHandCursor);
    connect(_custom, &QPushButton::clicked, this, [this] { _pickCustomDateTime(); });
    column->addWidget(_custom);

    _loadSuggestions();
}

QCoro::Task<> SmartScheduleSheet::_loadSuggestions()
{
    // The sheet can be closed and destroyed while the request is under way; the pointer turns null
    // then, and the members must not be touched.
    QPointer self = this;
    const auto suggestions =
        co_await OptimalPostingTimeService::getOptimalSuggestions(kSuggestionCount, _platform, _workspaceId);
    if (!self)
        co_return;
    showSuggestions(suggestions);
}

// Replaces whatever is shown, so it can be called again with another list. An empty list simply
// leaves the heading and the custom button.
void SmartScheduleSheet::showSuggestions(const QList<OptimalTimeSuggestion> &suggestions)
{
    _suggestions = suggestions;
    _loading = false;
    _spinner->hide();
    // Without this a second call would add its rows below the old ones.
    layout_utils::clearLayout(_rows);
    for (const OptimalTimeSuggestion &suggestion : _suggestions)
        _rows->addWidget(suggestionRow(suggestion));
    // The rows change the height of the content, so the surrounding sheet has to be laid out
    // again. The widget may also stand outside a sheet, and then there is nothing to do.
    if (VSheet *sheet = VSheet::of(this))
        sheet->relayout();
}

QWidget *SmartScheduleSheet::suggestionRow(const OptimalTimeSuggestion &suggestion)
{
    // The slot counts as the current choice when it falls in the same minute as the time the sheet
    // was opened with; this decides the tint, the border weight and the trailing icon.
    const bool selected = post_composer::sameMinute(suggestion.dateTime, _initial);
    auto *row = new SuggestionRow(this);
    row->setObjectName(u"suggestionRow"_s);
    row->setAccessibleName(suggestion.fullLabel());
    row->setProperty("selected", selected);
    row->setFocusPolicy(Qt::StrongFocus);
    row->setCursor(Qt::PointingHandCursor);
    row->setTint(selected ? ColorRole::accent : ColorRole::textTertiary, selected ? 1.5 : 1.0);
    // Copied for the handler, because the suggestion is a reference into a list that the next
    // showSuggestions replaces.
    const QDateTime time = suggestion.dateTime;
    row->onPressed = [this, time] { finish(time); };

    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    auto *lead = new TintCard(row);
    if (suggestion.isDataDriven)
        lead->setTint(kScheduleGreen);
    else
        lead->setTint(ColorRole::accent);
    lead->setFixedSize(36, 36);
    auto *leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    auto *leadIcon = new IconView(suggestion.isDataDriven ? AppIcon::diagnostics : AppIcon::history, ColorRole::accent, 18, lead);
    leadIcon->setObjectName(suggestion.isDataDriven ? u"trendIcon"_s : u"clockIcon"_s);
    // Overrides the accent role given to the icon above, so that it matches the green of its card.
    if (suggestion.isDataDriven)
        leadIcon->setFixedColor(kScheduleGreen);
    leadRow->addWidget(leadIcon, 0, Qt::AlignCenter);
    line->addWidget(lead);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *title = publishing_ui::textLabel(suggestion.fullLabel(), u"title-sm"_s, row);
    title->setWordWrap(false);
    title->setObjectName(u"suggestionTitle"_s);
    titleRow->addWidget(title);
    if (suggestion.isDataDriven) {
        auto *badge = new TintBadge(u"Workspace Data"_s, ColorRole::success, 10, TintBadge::Look::tinted, row);
        badge->setObjectName(u"workspaceDataBadge"_s);
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(publishing_ui::textLabel(suggestion.reason, u"body-sm text-secondary"_s, row));
    line->addLayout(texts, 1);
    line->addWidget(new IconView(selected ? AppIcon::checkCircle : AppIcon::chevronRight,
                                 selected ? ColorRole::accent : ColorRole::textTertiary, 20, row),
                    0, Qt::AlignVCenter);
    return row;
}

// A start time still ahead keeps its own local day; one that is past, or exactly now, moves to the
// day 24 hours from now. With now at 10 March 15:00, an initial time of 10 March 18:00 gives 10
// March, and one of 9 March 09:00 gives 11 March.
QDate SmartScheduleSheet::customInitialDate(const QDateTime &initial, const QDateTime &now)
{
    return initial > now ? initial.toLocalTime().date() : now.addSecs(kDaySeconds).date();
}

QCoro::Task<> SmartScheduleSheet::_pickCustomDateTime()
{
    QPointer self = this;
    const QDateTime now = QDateTime::currentDateTime();
    VDateTimePickerOptions options;
    options.title = u"Pick Custom Date & Time"_s;
    options.firstDate = now.date();
    options.lastDate = now.addSecs(kYearSeconds).date();
    options.initialDate = customInitialDate(_initial, now);
    // The clock time is kept even when the date was moved, so a start time of yesterday at
    // 09:30:20 opens the picker on tomorrow at 09:30.
    options.initialTime = QTime(_initial.toLocalTime().time().hour(), _initial.toLocalTime().time().minute());
    // A post cannot go out in the past.
    options.refusePast = true;
    options.confirmLabel = u"Use this time"_s;
    const std::optional<QDateTime> picked = co_await VDateTimePicker::pick(this, options);
    if (!self || !picked)
        co_return;
    const QDateTime local = picked->toLocalTime();
    // Rebuilt in local time from hours and minutes only: 14:05:37 becomes 14:05:00.
    finish(QDateTime(local.date(), QTime(local.time().hour(), local.time().minute())));
}

void SmartScheduleSheet::finish(const QDateTime &time)
{
    // Tells listeners of the signal first, then closes with the same time wrapped in a QVariant,
    // which is the value pickDateTime is waiting for.
    emit chosen(time);
    VSheet::close(this, QVariant(time));
}
