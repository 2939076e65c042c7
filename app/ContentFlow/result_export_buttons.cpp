/*
 * Shows an export button's progress and runs the work behind it, for Notion and for the calendar.
 * A click reaches the subclass through tapped(), which starts a detached coroutine unless one is
 * under way or has already succeeded. The coroutine sets the busy look, awaits the service, then
 * settles on succeeded, or returns to idle on an exception so the user can try again. The widget
 * may be destroyed during an await, so the coroutines hold a QPointer to it and touch no member
 * afterwards until that has been checked.
 */
#include "ContentFlow/result_export_buttons.h"

#include "Services/Integrations/gcalendar_service.h"
#include "Services/Integrations/notion_service.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMinHeight = 48;
// The picker's last day, counted from today.
constexpr int kDaysAhead = 365;
} // namespace

// The role arrives as a plain int and is cast back to ColorRole in setLook(). The _busy and _done
// set here are label texts; the subclasses have their own bool _busy, which hides this private
// one.
_ExportStateButton::_ExportStateButton(QString idleLabel, int idleIcon, QString busyLabel, QString doneLabel,
                                       int doneRole, QWidget *parent)
    : QWidget(parent), _idle(std::move(idleLabel)), _busy(std::move(busyLabel)), _done(std::move(doneLabel)),
      _doneRole(doneRole)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _button = new QPushButton(this);
    _button->setMinimumHeight(kMinHeight);
    _button->setCursor(Qt::PointingHandCursor);
    _button->setAccessibleName(_idle);
    outer->addWidget(_button);
    // The icon, spinner and label sit in a layout inside the button, centred by a stretch at each
    // end. The button's own text stays empty, which is why the accessible name is set by hand.
    auto *row = new QHBoxLayout(_button);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addStretch(1);
    _icon = new IconView(AppIcon(idleIcon), ColorRole::textPrimary, 18, _button);
    row->addWidget(_icon);
    _spinner = new ProgressSpinner(16, 2, ColorRole::primary, _button);
    _spinner->hide();
    row->addWidget(_spinner);
    _label = new QLabel(_idle, _button);
    _label->setObjectName(u"exportLabel"_s);
    style::setClass(_label, u"body-md-medium"_s);
    row->addWidget(_label);
    row->addStretch(1);
    // The virtual call happens at click time, after construction, so it reaches the subclass
    // although the connection is made in the base constructor.
    connect(_button, &QPushButton::clicked, this, [this] { tapped(); });
}

QString _ExportStateButton::labelText() const
{
    return _label->text();
}

bool _ExportStateButton::isEnabledForTap() const
{
    return _button->isEnabled();
}

void _ExportStateButton::setLook(Look look)
{
    // Both busy and succeeded disable the button; a failure enables it again by going back to
    // idle.
    _button->setEnabled(look == Look::idle);
    _spinner->setVisible(look == Look::busy);
    _icon->setVisible(look != Look::busy);
    // The icon and colours change on success alone. Busy merely hides the icon, so after a failure
    // the original one reappears as it was.
    if (look == Look::succeeded) {
        _icon->setIcon(AppIcon::checkCircle);
        _icon->setRole(ColorRole(_doneRole));
        style::setClass(_label, _doneRole == int(ColorRole::success) ? u"body-md-medium text-success"_s
                                                                     : u"body-md-medium text-info"_s);
    }
    _label->setText(look == Look::idle ? _idle : look == Look::busy ? _busy : _done);
    _button->setAccessibleName(_label->text());
}

_NotionExportButton::_NotionExportButton(QString workspaceId, QString recordId, QString table, QString content,
                                         QWidget *parent)
    : _ExportStateButton(u"Export to Notion"_s, int(AppIcon::folder), u"Exporting..."_s, u"Exported to Notion"_s,
                         int(ColorRole::success), parent),
      _workspaceId(std::move(workspaceId)), _recordId(std::move(recordId)), _table(std::move(table)),
      _content(std::move(content))
{
    setObjectName(u"notionExportButton"_s);
}

void _NotionExportButton::tapped()
{
    // The check lives here and not in _export(), so code that calls the coroutine directly
    // bypasses it.
    if (!_busy && !_exported)
        detached_task::runDetached(_export(), u"NotionExport.export"_s);
}

QCoro::Task<> _NotionExportButton::_export()
{
    QPointer self = this;
    // Set before the first await, so a tap that arrives while the export runs finds it true.
    _busy = true;
    setLook(Look::busy);
    try {
        co_await NotionService::exportRecord(_content, _recordId, _table, _workspaceId);
        if (!self)
            co_return;
        _exported = true;
        _busy = false;
        setLook(Look::succeeded);
        showVSnackBar(this, u"Exported to Notion!"_s);
    } catch (const std::exception &error) {
        // The exception can also arrive after the widget is gone, so this path needs the same
        // check before it touches a member.
        if (!self)
            co_return;
        _busy = false;
        setLook(Look::idle);
        showVSnackBar(this, u"Export failed: "_s + error_text::sentence(error), SnackBarOptions{}.withIsError(true));
    }
}

_GCalendarScheduleButton::_GCalendarScheduleButton(QString workspaceId, QString title, QString content, QWidget *parent)
    : _ExportStateButton(u"Schedule to Calendar"_s, int(AppIcon::calendar), u"Scheduling..."_s,
                         u"Scheduled on Calendar"_s, int(ColorRole::info), parent),
      _workspaceId(std::move(workspaceId)), _title(std::move(title)), _content(std::move(content))
{
    setObjectName(u"calendarScheduleButton"_s);
}

void _GCalendarScheduleButton::tapped()
{
    if (!_busy && !_scheduled)
        detached_task::runDetached(_schedule(), u"CalendarSchedule.schedule"_s);
}

QCoro::Task<> _GCalendarScheduleButton::_schedule()
{
    QPointer self = this;
    const QDateTime now = QDateTime::currentDateTime();
    // One picker for the day and the time; it refuses a moment that has already passed.
    VDateTimePicker::Options options;
    options.title = u"Schedule to Calendar"_s;
    // The picker opens on tomorrow at 09:00: opened on 10 March at 15:00, it proposes 11 March at
    // 09:00.
    options.initialDate = now.addSecs(24 * 3600).date();
    options.initialTime = QTime(9, 0);
    options.firstDate = now.date();
    options.lastDate = now.addDays(kDaysAhead).date();
    options.refusePast = true;
    options.confirmLabel = u"Schedule"_s;
    const std::optional<QDateTime> picked = co_await VDateTimePicker::pick(this, options);
    // An empty pick ends here with the button still idle, because the busy look starts in
    // scheduleAt().
    if (!self || !picked)
        co_return;
    // Rebuilding the time from hour and minute drops the seconds: 14:30:45 becomes 14:30:00.
    // Picking the current minute can therefore give a moment already past, which scheduleAt()
    // refuses.
    co_await scheduleAt(QDateTime(picked->date(), QTime(picked->time().hour(), picked->time().minute())));
}

QCoro::Task<> _GCalendarScheduleButton::scheduleAt(QDateTime when)
{
    QPointer self = this;
    // Checked here as well as in the picker, since a caller can come straight to this method and
    // time moves on after a pick. It runs before the busy look, so a refusal leaves the button
    // ready.
    if (when < QDateTime::currentDateTime()) {
        showVSnackBar(this, u"Pick a time that is still ahead."_s, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    _busy = true;
    setLook(Look::busy);
    try {
        co_await GCalendarService::scheduleEvent(_content, when, _title, _workspaceId);
        if (!self)
            co_return;
        _scheduled = true;
        _busy = false;
        setLook(Look::succeeded);
        showVSnackBar(this, u"Scheduled in Google Calendar!"_s);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _busy = false;
        setLook(Look::idle);
        // Why, so the user knows whether to connect the calendar or try again.
        showVSnackBar(this, u"Scheduling failed: "_s + error_text::sentence(error), SnackBarOptions{}.withIsError(true));
    }
}
