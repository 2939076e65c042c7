/*
 * Lets a user choose a day and a time of day and hands them back as one local date-time. The
 * calendar and the time field hold the choice: chosen() reads it from them, earliest() and
 * problem() judge it against the options and the clock, and refresh() shows the verdict. Whatever
 * changes the choice must end in refresh(). accept() judges once more before it emits accepted(),
 * which pick() turns into its coroutine's result.
 */
#include "UI/Inputs/v_date_time_picker.h"

#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_calendar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheetWidth = 440;
constexpr auto kSummaryPattern = "dddd d MMMM yyyy, HH:mm";
constexpr auto kEarliestPattern = "d MMM yyyy, HH:mm";

std::function<QDateTime()> &pickerClock()
{
    static std::function<QDateTime()> now;
    return now;
}

// Converted to local time because callers take its date() for the calendar: a fixed clock at 23:30
// UTC is already the next day two hours east.
QDateTime nowLocal()
{
    return pickerClock() ? pickerClock()().toLocalTime() : QDateTime::currentDateTime();
}

// A click into the hour or the minutes selects that part, so the digits typed next replace it
// rather than run on past what the field allows.
class PickerTimeEdit final : public QTimeEdit {
public:
    // Mouse events over the text go to the inner line edit, so a handler on this widget would miss
    // them.
    explicit PickerTimeEdit(QWidget *parent) : QTimeEdit(parent) { lineEdit()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease) {
            // After the line edit has placed its cursor: the part under it is the one to select.
            QPointer<PickerTimeEdit> self = this;
            // Text already selected, by a drag for instance, is left as it is.
            QMetaObject::invokeMethod(this, [self] {
                if (self && self->lineEdit()->selectedText().isEmpty())
                    self->setSelectedSection(self->currentSection());
            }, Qt::QueuedConnection);
        }
        return QTimeEdit::eventFilter(watched, event);
    }
};

} // namespace

VDateTimePicker::VDateTimePicker(Options options, QWidget *parent) : QWidget(parent), _options(std::move(options))
{
    setObjectName(u"vDateTimePicker"_s);
    if (_options.title.isEmpty())
        _options.title = _options.timeOnly ? u"Pick a time"_s : u"Pick a date and time"_s;
    setAccessibleName(_options.title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 4, 24, 24);
    layout->setSpacing(12);

    auto *title = new QLabel(_options.title, this);
    style::addClass(title, u"heading-sm"_s);
    layout->addWidget(title);

    // Built even with timeOnly, then hidden, because chosen() takes its day from the calendar.
    _calendar = new VCalendar(this);
    _calendar->setAccessibleName(u"Day"_s);
    layout->addWidget(_calendar, 0, Qt::AlignHCenter);
    _calendar->setVisible(!_options.timeOnly);

    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(12);
    auto *timeLabel = new QLabel(u"Time"_s, this);
    style::addClass(timeLabel, u"label-md"_s);
    _time = new PickerTimeEdit(this);
    _time->setObjectName(u"timeOfDay"_s);
    _time->setAccessibleName(u"Time of day"_s);
    _time->setDisplayFormat(u"HH:mm"_s);
    _time->setWrapping(true);
    _time->setMinimumWidth(120);
    timeLabel->setBuddy(_time);
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(_time);
    timeRow->addStretch();
    layout->addLayout(timeRow);

    _summary = new QLabel(this);
    _summary->setObjectName(u"dateTimeSummary"_s);
    style::addClass(_summary, u"body-md-medium"_s);
    layout->addWidget(_summary);
    // The field says the time already; a day nobody picked is not worth a line.
    _summary->setVisible(!_options.timeOnly);

    _problem = new QLabel(this);
    _problem->setObjectName(u"dateTimeProblem"_s);
    _problem->setWordWrap(true);
    style::addClass(_problem, u"body-sm text-error"_s);
    layout->addWidget(_problem);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    _cancel = new QPushButton(u"Cancel"_s, this);
    style::addClass(_cancel, u"ghost"_s);
    _confirm = new QPushButton(_options.confirmLabel, this);
    style::addClass(_confirm, u"primary small"_s);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);

    const QDateTime now = nowLocal();
    // Without a valid initial date, on 31 March the full picker starts on 1 April and the
    // time-only one on 31 March.
    const QDate initialDate = _options.initialDate.isValid() ? _options.initialDate
                              : _options.timeOnly           ? now.date()
                                                            : now.date().addDays(1);
    // The starting values go in before the signals are connected, so refresh() runs once, at the
    // end, when the labels and buttons it writes to exist.
    _calendar->setSelectedDate(initialDate);
    _calendar->showDate(initialDate);
    _time->setTime(_options.initialTime.isValid() ? _options.initialTime : QTime(9, 0));

    connect(_calendar, &VCalendar::datePicked, this, [this](const QDate &) {
        refresh();
        // A day chosen from the keyboard moves on to its time.
        if (_calendar->hasFocus())
            _time->setFocus(Qt::TabFocusReason);
    });
    connect(_calendar, &VCalendar::cancelled, this, &VDateTimePicker::cancel);
    connect(_time, &QTimeEdit::timeChanged, this, [this] { refresh(); });
    connect(_cancel, &QPushButton::clicked, this, &VDateTimePicker::cancel);
    connect(_confirm, &QPushButton::clicked, this, &VDateTimePicker::accept);
    _time->installEventFilter(this);

    setTabOrder(_calendar, _time);
    setTabOrder(_time, _cancel);
    setTabOrder(_cancel, _confirm);
    refresh();
}

QCoro::Task<std::optional<QDateTime>> VDateTimePicker::pick(QWidget *context, Options options)
{
    auto *picker = new VDateTimePicker(std::move(options));
    const QString label = picker->title();
    connect(picker, &VDateTimePicker::accepted, picker, [picker](const QDateTime &when) {
        VSheet::close(picker, QVariant(when));
    });
    connect(picker, &VDateTimePicker::cancelled, picker, [picker] { VSheet::close(picker); });
    QPointer<VDateTimePicker> guard = picker;
    // Opened here but awaited further down, so that the focus can be set before this coroutine
    // waits for the result.
    auto opening = VSheet::open(context, picker, VSheet::Options{.label = label, .maxWidth = kSheetWidth});
    // The calendar (or the time alone), not the first button, takes the keyboard.
    if (guard && guard->_options.timeOnly) {
        guard->_time->setFocus(Qt::PopupFocusReason);
        guard->_time->setSelectedSection(QDateTimeEdit::HourSection);
    } else if (guard) {
        guard->_calendar->setFocus(Qt::PopupFocusReason);
    }
    const std::optional<QVariant> value = co_await std::move(opening);
    if (!value || !value->canConvert<QDateTime>())
        co_return std::nullopt;
    co_return value->toDateTime();
}

void VDateTimePicker::setDate(const QDate &date)
{
    _calendar->setSelectedDate(date);
    _calendar->showDate(date);
    refresh();
}

// A changed time already refreshes through timeChanged; the call here covers a time equal to the
// current one, which emits nothing.
void VDateTimePicker::setTime(const QTime &time)
{
    _time->setTime(time);
    refresh();
}

// Rebuilt from hour and minute so that seconds the field does not show cannot count: 14:30:45
// becomes 14:30:00. Without a valid day the result is invalid, which problem() reports.
QDateTime VDateTimePicker::chosen() const
{
    const QDate day = _calendar->selectedDate();
    if (!day.isValid())
        return {};
    return QDateTime(day, QTime(_time->time().hour(), _time->time().minute()));
}

// The later of the two limits: with a minimum of 10:00 and the time now 10:20, refusePast gives
// 10:20; without it the answer is 10:00. With neither limit the result stays invalid.
QDateTime VDateTimePicker::earliest() const
{
    QDateTime earliest;
    if (_options.minimum && _options.minimum->isValid())
        earliest = _options.minimum->toLocalTime();
    if (_options.refusePast) {
        const QDateTime now = nowLocal();
        if (!earliest.isValid() || now > earliest)
            earliest = now;
    }
    return earliest;
}

// The first check that fails gives the text, so a day out of range is reported before its time.
// isAcceptable() and refresh() take an empty string as a yes.
QString VDateTimePicker::problem() const
{
    const QDateTime when = chosen();
    if (!when.isValid())
        return u"Pick a day."_s;
    if (_options.firstDate.isValid() && when.date() < _options.firstDate)
        return u"Pick a day from %1."_s.arg(QLocale().toString(_options.firstDate, u"d MMM yyyy"_s));
    if (_options.lastDate.isValid() && when.date() > _options.lastDate)
        return u"Pick a day up to %1."_s.arg(QLocale().toString(_options.lastDate, u"d MMM yyyy"_s));
    const QDateTime first = earliest();
    // A choice equal to the limit passes. As chosen() has no seconds and now does, under
    // refusePast 14:30 is refused at 14:30:20 while 14:31 is taken.
    if (first.isValid() && when < first) {
        // Picks the wording by the limit that applies. With refusePast at 10:20, a minimum of
        // 10:00 is already behind, so the time has passed; a minimum of 11:00 is still ahead and
        // is named instead.
        const bool nowIsTheLimit = _options.refusePast
                                   && (!_options.minimum || !_options.minimum->isValid() || *_options.minimum <= nowLocal());
        return nowIsTheLimit ? u"That time has passed. Pick a later one."_s
                             : u"Pick a time after %1."_s.arg(QLocale().toString(first, QString::fromLatin1(kEarliestPattern)));
    }
    return {};
}

bool VDateTimePicker::isAcceptable() const
{
    return problem().isEmpty();
}

// The clock may have moved since the last refresh: at 14:29:50 a choice of 14:30 leaves the button
// on, but under refusePast a click at 14:30:10 stops here with the reason shown. The check also
// covers Enter, which calls this whatever the button's state.
void VDateTimePicker::accept()
{
    refresh();
    if (!isAcceptable())
        return;
    Q_EMIT accepted(chosen());
}

void VDateTimePicker::cancel()
{
    Q_EMIT cancelled();
}

void VDateTimePicker::setClockForTesting(std::function<QDateTime()> now)
{
    pickerClock() = std::move(now);
}

void VDateTimePicker::refresh()
{
    // Days before the earliest allowed one cannot be picked at all.
    QDate first = _options.firstDate.isValid() ? _options.firstDate : QDate(1900, 1, 1);
    // Works on whole days: with the earliest moment on 5 March at 14:00, that day stays open in
    // the calendar and problem() refuses its earlier hours.
    if (const QDateTime earliestNow = earliest(); earliestNow.isValid() && earliestNow.date() > first)
        first = earliestNow.date();
    const QDate last = _options.lastDate.isValid() ? _options.lastDate : QDate(2100, 12, 31);
    // qMax keeps the range from running backwards: a first day of 5 March and a last of 1 March
    // give 5 March alone, which problem() still refuses.
    if (first != _calendar->firstDate() || last != _calendar->lastDate())
        _calendar->setDateRange(first, qMax(first, last));

    const QDateTime when = chosen();
    _summary->setText(when.isValid() ? QLocale().toString(when, QString::fromLatin1(kSummaryPattern)) : QString());
    const QString why = problem();
    _problem->setText(why);
    _problem->setVisible(!why.isEmpty());
    _confirm->setEnabled(why.isEmpty());
}

bool VDateTimePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Caught ahead of the field and consumed, so that the key does not also travel up to
    // keyPressEvent() and confirm twice.
    if (watched == _time && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VDateTimePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
