/*
 * Builds the editing form for one brand deal, fills it from the service's JSON and sends the
 * edited values back as one JSON object. Dates, platforms, statuses, currency and deliverables
 * live in members that the controls write as the user changes them, while the plain text fields
 * are read only when a payload is built. Loading runs through _load and fillForm, saving through
 * _save and buildPayload, and showState brings the frame and the Save button in line after each
 * change of state. The form must exist before any of these run, so the constructor builds it
 * first.
 */
#include "Growth/BrandDeals/brand_deal_detail_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Growth/BrandDeals/brand_deal_request.h"
#include "Growth/BrandDeals/brand_deal_widgets.h"
#include "Services/Api/brand_deals_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "animations.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace fmt = brand_deal_format;

namespace {

// These bounds limit only what the calendar popup offers. A loaded date outside them stays in
// _start or _end and is sent back unchanged unless the user picks another or clears it.
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2035, 1, 1);

// Both overloads trim, and _save uses them for its required check as well as the payload, so a
// brand name of three spaces counts as empty.
QString trimmedText(const QLineEdit *field)
{
    return field->text().trimmed();
}

QString trimmedText(const QPlainTextEdit *field)
{
    return field->toPlainText().trimmed();
}

// An unset date becomes JSON null, not an empty string or a left-out key, so a cleared date is
// part of the payload. 9 March 2025 becomes "2025-03-09".
QJsonValue dateValue(const QDate &date)
{
    return date.isValid() ? QJsonValue(date.toString(u"yyyy-MM-dd"_s)) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Without a deal id the page is an empty form for a new deal and shows its content at once. With
// an id, _load takes over the state. QCoro tasks start running immediately, so the loading state
// is set before the constructor returns, and only the wait for the answer happens later.
BrandDealDetailPage::BrandDealDetailPage(QString workspaceId, std::optional<QString> dealId, QWidget *parent)
    : QWidget(parent), _workspaceId(std::move(workspaceId)), _dealId(std::move(dealId))
{
    buildBody();
    if (_dealId)
        detached_task::runDetached(_load(), u"BrandDealDetailPage.load"_s);
    else
        showState();
}

// Creates the widgets that showState and fillForm use without null checks, so it has to run before
// either of them.
void BrandDealDetailPage::buildBody()
{
    _frame = new PageFrame(this, u"BrandDealDetailPage"_s,
                           {.title = isNew() ? u"New Deal"_s : u"Deal Details"_s, .maxWidth = brand_deal_ui::kPageWidth});
    // A new deal has nothing to delete on the server, so the action exists only when there is an
    // id.
    if (_dealId) {
        auto *remove = _frame->addIconAction(AppIcon::trash, u"Delete deal"_s, u"deleteDeal"_s, ColorRole::error);
        connect(remove, &QToolButton::clicked, this, [this] { detached_task::runDetached(_delete(), u"BrandDealDetailPage.delete"_s); });
    }
    _saveButton = new QPushButton(u"Save"_s);
    _saveButton->setObjectName(u"saveDeal"_s);
    _saveButton->setCursor(Qt::PointingHandCursor);
    style::setClass(_saveButton, u"primary small"_s);
    connect(_saveButton, &QPushButton::clicked, this, [this] { detached_task::runDetached(_save(), u"BrandDealDetailPage.save"_s); });
    _frame->addTitleAction(_saveButton);
    // The spinner sits beside the Save button in the title and starts hidden. showState shows one
    // of the two, depending on _saving.
    _saveSpinner = new ProgressSpinner(20, 2, ColorRole::primary);
    _saveSpinner->setObjectName(u"saveSpinner"_s);
    _saveSpinner->hide();
    _frame->addTitleAction(_saveSpinner);
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_load(), u"BrandDealDetailPage.load"_s); });

    _formHost = new QWidget;
    _formHostLayout = new QVBoxLayout(_formHost);
    _formHostLayout->setContentsMargins(0, 0, 0, 0);
    _frame->body()->addWidget(_formHost);
    _formHostLayout->addWidget(_buildForm());
}

bool BrandDealDetailPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// Safe to call repeatedly, because it derives everything from _error, _saving and the frame's own
// state. An error wins over content, and a frame that is loading is left as it is, which is why
// _load has to end the loading state itself before calling this.
void BrandDealDetailPage::showState()
{
    if (_error)
        _frame->showError(*_error);
    else if (!isLoading())
        _frame->showContent();
    _saveButton->setEnabled(!_saving);
    _saveButton->setVisible(!_saving);
    _saveSpinner->setVisible(_saving);
}

QWidget *BrandDealDetailPage::_sectionLabel(const QString &text)
{
    auto *label = long_form_ui::label(text, u"label-md text-secondary"_s);
    // The font is a copy, so the bold version has to be set on the label again to take effect.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The label doubles as placeholder and accessible name, so the field keeps its name for screen
// readers once text hides the placeholder. The object name lets code find the field, as
// addDeliverable does for its rows.
QLineEdit *BrandDealDetailPage::_lineField(const QString &label, const QString &name)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    return field;
}

QPlainTextEdit *BrandDealDetailPage::_textField(const QString &label, const QString &name, int lines)
{
    auto *field = new QPlainTextEdit;
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    // Tab moves on to the next field instead of typing a tab character, which keeps the form
    // usable from the keyboard.
    field->setTabChangesFocus(true);
    // The height follows the font and leaves 22 pixels around the text. With a line spacing of 16
    // pixels, three lines give 16 * 3 + 22 = 70 pixels.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * lines + 22);
    return field;
}

QWidget *BrandDealDetailPage::_labelled(const QString &label, QWidget *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(long_form_ui::label(label, u"label-sm"_s, box));
    column->addWidget(field);
    return box;
}

// Builds both columns once. Later loads refill these widgets instead of replacing them, so the
// stored pointers stay valid, while the platform chips and deliverable rows are rebuilt inside
// their containers.
QWidget *BrandDealDetailPage::_buildForm()
{
    auto *left = new QWidget;
    auto *l = new QVBoxLayout(left);
    l->setContentsMargins(0, 16, 0, 0);
    l->setSpacing(10);
    l->addWidget(_sectionLabel(u"Brand"_s));
    _brandName = _lineField(u"Brand name"_s, u"brandName"_s);
    // textChanged also fires for setText, so filling in a loaded name refreshes the sections just
    // as typing does.
    connect(_brandName, &QLineEdit::textChanged, this, [this] { refreshSections(); });
    l->addWidget(_labelled(u"Brand name"_s, _brandName));
    auto *contacts = new QHBoxLayout;
    contacts->setSpacing(10);
    _contactName = _lineField(u"Contact name"_s, u"contactName"_s);
    _contactEmail = _lineField(u"Contact email"_s, u"contactEmail"_s);
    contacts->addWidget(_labelled(u"Contact name"_s, _contactName));
    contacts->addWidget(_labelled(u"Contact email"_s, _contactEmail));
    l->addLayout(contacts);

    l->addSpacing(8);
    l->addWidget(_sectionLabel(u"Campaign"_s));
    _campaignName = _lineField(u"Campaign name"_s, u"campaignName"_s);
    l->addWidget(_labelled(u"Campaign name"_s, _campaignName));
    _campaignDescription = _textField(u"Campaign description"_s, u"campaignDescription"_s, 3);
    l->addWidget(_labelled(u"Campaign description"_s, _campaignDescription));

    l->addSpacing(8);
    l->addWidget(_sectionLabel(u"Deal value"_s));
    auto *value = new QHBoxLayout;
    value->setSpacing(10);
    _amount = _lineField(u"Amount"_s, u"amount"_s);
    _amount->setText(u"0"_s);
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires only for edits by the user, not for setText. Filling the form therefore
    // does not clear an old amount error, and fillForm hides it itself.
    connect(_amount, &QLineEdit::textEdited, this, [this] { _amountError->hide(); });
    auto *amountBox = new QWidget;
    auto *amountColumn = new QVBoxLayout(amountBox);
    amountColumn->setContentsMargins(0, 0, 0, 0);
    amountColumn->setSpacing(4);
    amountColumn->addWidget(_labelled(u"Amount"_s, _amount));
    _amountError = long_form_ui::label(QString(), u"body-sm text-error"_s, amountBox);
    _amountError->setObjectName(u"amountError"_s);
    _amountError->hide();
    amountColumn->addWidget(_amountError);
    value->addWidget(amountBox, 2);
    value->addWidget(_labelled(u"Currency"_s, _currencyPicker()), 1, Qt::AlignTop);
    l->addLayout(value);

    l->addSpacing(8);
    l->addWidget(_sectionLabel(u"Timeline"_s));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(10);
    dates->addWidget(_datePicker(true));
    dates->addWidget(_datePicker(false));
    l->addLayout(dates);

    l->addSpacing(8);
    l->addWidget(_sectionLabel(u"Platforms"_s));
    _platformBox = new QWidget;
    // Constructing the layout with the box as parent installs it there. refreshPlatformChips reads
    // it back through layout(), so this has to come before the call below.
    new FlowLayout(_platformBox, 8, 8);
    l->addWidget(_platformBox);
    refreshPlatformChips();

    l->addSpacing(8);
    l->addWidget(_sectionLabel(u"Notes"_s));
    _notes = _textField(u"Notes"_s, u"notes"_s, 4);
    l->addWidget(_labelled(u"Notes"_s, _notes));

    auto *right = new QWidget;
    auto *r = new QVBoxLayout(right);
    r->setContentsMargins(0, 16, 0, 0);
    r->setSpacing(10);
    r->addWidget(_sectionLabel(u"Status"_s));
    r->addWidget(_chipRow(DealStatus::values(), &DealStatus::label, false));
    r->addSpacing(8);
    r->addWidget(_sectionLabel(u"Payment status"_s));
    r->addWidget(_chipRow(PaymentStatus::values(), &PaymentStatus::label, true));
    r->addSpacing(8);
    r->addWidget(_sectionLabel(u"Deliverables"_s));
    // The rows get a container of their own, so fillForm can clear them without touching the Add
    // button, and new rows always land above it.
    auto *rows = new QWidget;
    _deliverableRows = new QVBoxLayout(rows);
    _deliverableRows->setContentsMargins(0, 0, 0, 0);
    _deliverableRows->setSpacing(8);
    r->addWidget(rows);
    auto *add = studio_ui::textButton(AppIcon::plus, u"Add deliverable"_s, [this] { addDeliverable(); });
    add->setObjectName(u"addDeliverable"_s);
    r->addWidget(add, 0, Qt::AlignLeft);
    auto *sections = new QWidget;
    _sections = new QVBoxLayout(sections);
    _sections->setContentsMargins(0, 8, 0, 0);
    _sections->setSpacing(10);
    r->addWidget(sections);
    // The extra sections belong to a saved deal, so their container stays hidden while there is no
    // id.
    sections->setVisible(!isNew());

    return new SplitColumns(left, right, 6, 5, 28);
}

QWidget *BrandDealDetailPage::_currencyPicker()
{
    _currencyBox = new VDropdown(VDropdownOptions{}
                                     .withLabel(u"Currency"_s)
                                     .withItems(fmt::currencies)
                                     .withValue(_currency)
                                     .withOnChanged([this](const QString &code) { _currency = code; }));
    _currencyBox->setObjectName(u"currencyPicker"_s);
    return _currencyBox;
}

// Builds one date box. The flag picks which members it works on, so the start and end boxes share
// this code and differ only in names and targets.
QWidget *BrandDealDetailPage::_datePicker(bool start)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(long_form_ui::label(start ? u"Start date"_s : u"End date"_s, u"label-sm"_s, box));
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *button = new QPushButton(box);
    button->setObjectName(start ? u"startDate"_s : u"endDate"_s);
    button->setAccessibleName(start ? u"Start date"_s : u"End date"_s);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(AppIcon::calendar, AppThemeContext::colors().textSecondary, 16));
    button->setStyleSheet(u"QPushButton { text-align: left; }"_s);
    auto *clear = new QPushButton(u"Clear"_s, box);
    clear->setObjectName(start ? u"clearStartDate"_s : u"clearEndDate"_s);
    clear->setCursor(Qt::PointingHandCursor);
    style::setClass(clear, u"text small"_s);
    QSizePolicy keepRoom = clear->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);   // both date boxes keep one width
    clear->setSizePolicy(keepRoom);
    // An empty QDate is invalid, which is how the page represents no date: refreshDates then hides
    // the Clear button and dateValue sends null.
    connect(clear, &QPushButton::clicked, this, [this, start] { setDate(start, {}); });
    connect(button, &QPushButton::clicked, this, [this, button, start] {
        auto *popup = new VCalendarPopup(button);
        popup->calendar()->setDateRange(kFirstDay, kLastDay);
        const QDate current = start ? _start : _end;
        const QDate shown = current.isValid() ? current : QDate::currentDate();
        popup->calendar()->setSelectedDate(current);
        // The month shown has to lie inside the allowed range even if the date does not. A start
        // date of 2018-05-01 opens the calendar at 2020-01-01, and with no date set it opens at
        // today.
        popup->calendar()->showDate(std::clamp(shown, kFirstDay, kLastDay));
        QPointer self = this;
        // Closing without a pick keeps the date; only "Clear" empties it.
        connect(popup, &VCalendarPopup::datePicked, this, [self, start](const QDate &date) {
            if (self)
                self->setDate(start, date);
        });
        popup->open();
    });
    row->addWidget(button, 1);
    row->addWidget(clear);
    column->addLayout(row);
    (start ? _startBox : _endBox) = button;
    (start ? _startClear : _endClear) = clear;
    // The members above must be assigned first, because this call finds the new button through
    // them to set its text.
    refreshDates();
    return box;
}

// The null checks are needed while the form is being built: the start box is created first and
// calls this when the end box does not exist yet.
void BrandDealDetailPage::refreshDates()
{
    if (_startBox) {
        _startBox->setText(fmt::dateText(_start));
        _startClear->setVisible(_start.isValid());
    }
    if (_endBox) {
        _endBox->setText(fmt::dateText(_end));
        _endClear->setVisible(_end.isValid());
    }
}

void BrandDealDetailPage::setDate(bool start, const QDate &date)
{
    (start ? _start : _end) = date;
    refreshDates();
}

// Builds the chips for the deal status or the payment status. The value travels in each chip's
// "value" property, so matching does not depend on the label shown to the user.
QWidget *BrandDealDetailPage::_chipRow(const QStringList &values, QString (*label)(const QString &), bool payment)
{
    auto *box = new QWidget;
    new FlowLayout(box, 8, 8);
    auto *group = new QButtonGroup(box);
    group->setExclusive(true);
    for (const QString &value : values) {
        auto *chip = long_form_ui::chip(label(value), box);
        chip->setObjectName((payment ? u"payment_"_s : u"status_"_s) + value);
        chip->setProperty("value", value);
        group->addButton(chip);
        box->layout()->addWidget(chip);
        connect(chip, &QToolButton::clicked, this, [this, value, payment] {
            payment ? setPaymentStatus(value) : setStatus(value);
        });
    }
    (payment ? _paymentGroup : _statusGroup) = group;
    // The group has to be stored before this, since both setters walk its buttons. The call checks
    // the chip for the current value, such as the default "lead".
    payment ? setPaymentStatus(_payment) : setStatus(_status);
    return box;
}

// Used for clicks and for loaded values alike, so _status and the chips change together. Qt
// ignores unchecking the checked button of an exclusive group; the old chip goes off when the
// matching one is checked.
void BrandDealDetailPage::setStatus(const QString &status)
{
    _status = status;
    for (auto *button : _statusGroup->buttons())
        button->setChecked(button->property("value").toString() == status);
}

void BrandDealDetailPage::setPaymentStatus(const QString &status)
{
    _payment = status;
    for (auto *button : _paymentGroup->buttons())
        button->setChecked(button->property("value").toString() == status);
}

// Rebuilds all chips from _platforms, so the check mark icon and the checked state come from the
// same list. The known ids come first, followed by ids that only this deal has.
void BrandDealDetailPage::refreshPlatformChips()
{
    studio_ui::clearLayout(_platformBox->layout());
    QStringList shown = fmt::platformIds;
    for (const QString &id : std::as_const(_platforms))
        if (!shown.contains(id))
            shown << id;   // kept from the loaded deal
    for (const QString &id : std::as_const(shown)) {
        auto *chip = long_form_ui::chip(id, _platformBox);
        chip->setObjectName(u"platform_"_s + id);
        chip->setChecked(_platforms.contains(id));
        if (chip->isChecked())
            chip->setIcon(icons::icon(AppIcon::check, AppThemeContext::colors().primaryDark, 14));
        connect(chip, &QToolButton::clicked, this, [this, id] { togglePlatform(id); });
        _platformBox->layout()->addWidget(chip);
    }
}

// Changes the list first and then redraws from it. An id outside the known ones loses its chip
// when switched off, because it is then in neither list.
void BrandDealDetailPage::togglePlatform(const QString &id)
{
    if (_platforms.contains(id))
        _platforms.removeAll(id);
    else
        _platforms << id;
    refreshPlatformChips();
}

// Builds the row for an entry that its callers have already added to _deliverables. The handlers
// capture the serial rather than a position or pointer, since removing an earlier row shifts
// positions and growing the list can move its entries.
QWidget *BrandDealDetailPage::_deliverableRow(int serial)
{
    const auto it = std::find_if(_deliverables.cbegin(), _deliverables.cend(),
                                 [serial](const Deliverable &d) { return d.serial == serial; });
    const QJsonObject data = it == _deliverables.cend() ? QJsonObject() : it->data;
    auto *row = new QWidget;
    row->setObjectName(u"deliverableRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *description = new QLineEdit(data.value(u"description"_s).toString(), row);
    description->setObjectName(u"deliverableDescription"_s);
    description->setPlaceholderText(u"e.g. 1 Instagram Reel"_s);
    // Only the one key is replaced in the stored object, so other keys that came with a loaded
    // deliverable, such as its platform or due date, are sent back as they were.
    connect(description, &QLineEdit::textChanged, this, [this, serial](const QString &text) {
        for (auto &d : _deliverables)
            if (d.serial == serial)
                d.data.insert(u"description"_s, text);
    });
    line->addWidget(description, 1);
    QString status = data.value(u"status"_s).toString();
    // This default is for display. The row does not write it into the stored object here; the
    // handler below does so when a status is chosen.
    if (status.isEmpty())
        status = u"pending"_s;
    QStringList statuses = fmt::deliverableStatuses;
    // A status outside the known list is added to this row's choices, so the dropdown can show it
    // and the user can keep it.
    if (!statuses.contains(status))
        statuses << status;
    auto *statusBox = new VDropdown(VDropdownOptions{}.withItems(statuses).withValue(status).withOnChanged(
        [this, serial](const QString &value) {
            for (auto &d : _deliverables)
                if (d.serial == serial)
                    d.data.insert(u"status"_s, value);
        }));
    statusBox->setObjectName(u"deliverableStatus"_s);
    statusBox->setFixedWidth(140);
    line->addWidget(statusBox);
    auto *remove = studio_ui::iconButton(AppIcon::close, u"Remove deliverable"_s, [this, serial, row] {
        _deliverables.erase(std::remove_if(_deliverables.begin(), _deliverables.end(),
                                           [serial](const Deliverable &d) { return d.serial == serial; }),
                            _deliverables.end());
        // The clicked button is a child of the row, so the row must not be deleted while its
        // signal is still being handled. Hiding it makes it vanish now, and deleteLater frees it
        // once control is back in the event loop.
        row->hide();
        row->deleteLater();
    });
    remove->setObjectName(u"removeDeliverable"_s);
    line->addWidget(remove);
    return row;
}

void BrandDealDetailPage::addDeliverable()
{
    // The entry has to be in the list before its row is built, because _deliverableRow looks it up
    // by this serial.
    const int serial = ++_nextSerial;
    _deliverables.append({serial, QJsonObject{{u"description"_s, QString()}, {u"status"_s, u"pending"_s},
                                              {u"platform"_s, QJsonValue::Null}, {u"due_date"_s, QJsonValue::Null}}});
    QWidget *row = _deliverableRow(serial);
    _deliverableRows->addWidget(row);
    if (auto *description = row->findChild<QLineEdit *>(u"deliverableDescription"_s))
        description->setFocus();   // typing goes into the new row, not into the button again
}

QList<QJsonObject> BrandDealDetailPage::deliverables() const
{
    QList<QJsonObject> list;
    for (const auto &d : _deliverables)
        list << d.data;
    return list;
}

// Overwrites the whole form, including unsaved edits, with the given deal. Missing keys read as
// empty text, no date or an empty list, and currency and both statuses fall back to the defaults a
// new deal has.
void BrandDealDetailPage::fillForm(const QJsonObject &deal)
{
    _brandName->setText(deal.value(u"brand_name"_s).toString());
    const QJsonObject contact = deal.value(u"brand_contact"_s).toObject();
    _contactName->setText(contact.value(u"name"_s).toString());
    _contactEmail->setText(contact.value(u"email"_s).toString());
    _campaignName->setText(deal.value(u"campaign_name"_s).toString());
    _campaignDescription->setPlainText(deal.value(u"campaign_description"_s).toString());
    _amount->setText(fmt::amountText(deal.value(u"deal_value"_s).toDouble()));
    _amountError->hide();
    const QString currency = deal.value(u"currency"_s).toString();
    _currency = currency.isEmpty() ? u"USD"_s : currency;
    QStringList codes = fmt::currencies;
    if (!codes.contains(_currency))
        codes << _currency;   // a code of its own shows as itself and is written back
    // The items go in before the value, so that the value set next is already among them.
    _currencyBox->setItems(codes);
    _currencyBox->setValue(_currency);
    _start = fmt::readDate(deal.value(u"start_date"_s));
    _end = fmt::readDate(deal.value(u"end_date"_s));
    refreshDates();
    _platforms.clear();
    // Entries that are not strings and repeats are dropped and the order is kept: ["a", "a", 5,
    // "b"] becomes "a", "b".
    for (const QJsonValue &id : deal.value(u"platforms"_s).toArray())
        if (id.isString() && !_platforms.contains(id.toString()))
            _platforms << id.toString();
    refreshPlatformChips();
    _notes->setPlainText(deal.value(u"notes"_s).toString());
    const QString status = deal.value(u"status"_s).toString();
    setStatus(status.isEmpty() ? u"lead"_s : status);
    const QString payment = deal.value(u"payment_status"_s).toString();
    setPaymentStatus(payment.isEmpty() ? u"unpaid"_s : payment);
    // Rows and entries are cleared together, since each row refers to an entry by serial. The
    // counter is not reset: after serials 1 and 2, a reload starts at 3, so an old row can never
    // change a new entry.
    studio_ui::clearLayout(_deliverableRows);
    _deliverables.clear();
    for (const QJsonValue &value : deal.value(u"deliverables"_s).toArray()) {
        const int serial = ++_nextSerial;
        _deliverables.append({serial, value.toObject()});
        _deliverableRows->addWidget(_deliverableRow(serial));
    }
    refreshSections();
}

// Checks the input and reports the problem itself, so a caller only has to stop when it gets none.
// The required names are not checked here but in _save.
std::optional<QJsonObject> BrandDealDetailPage::buildPayload()
{
    const std::optional<double> amount = fmt::readAmount(_amount->text());
    if (!amount) {
        _amountError->setText(u"Enter the amount as a number, for example 1500 or 1500.50."_s);
        _amountError->show();
        _amount->setFocus();
        return std::nullopt;
    }
    // The order is checked only when both dates are set. 10 March to 9 March is refused, while a
    // deal that starts and ends on the same day passes.
    if (_start.isValid() && _end.isValid() && _end < _start) {
        message(u"The end date is before the start date."_s);
        return std::nullopt;
    }
    QJsonArray platforms;
    for (const QString &id : std::as_const(_platforms))
        platforms.append(id);
    QJsonArray deliverables;
    for (const auto &d : std::as_const(_deliverables))
        deliverables.append(d.data);
    return QJsonObject{
        {u"brand_name"_s, trimmedText(_brandName)},
        {u"brand_contact"_s, QJsonObject{{u"name"_s, trimmedText(_contactName)}, {u"email"_s, trimmedText(_contactEmail)}}},
        {u"campaign_name"_s, trimmedText(_campaignName)},
        {u"campaign_description"_s, trimmedText(_campaignDescription)},
        {u"deal_value"_s, *amount},
        {u"currency"_s, _currency},
        {u"start_date"_s, dateValue(_start)},
        {u"end_date"_s, dateValue(_end)},
        {u"platforms"_s, platforms},
        {u"status"_s, _status},
        {u"payment_status"_s, _payment},
        {u"notes"_s, trimmedText(_notes)},
        {u"deliverables"_s, deliverables},
    };
}

void BrandDealDetailPage::message(const QString &text, bool error)
{
    if (error)
        brand_deal_request::sayFailure(this, text);
    else
        showVSnackBar(this, text, SnackBarOptions{}.withDurationMs(brand_deal_request::kMessageMs));
}

// Fetches the deal and fills the form, both at the start and when the frame asks for a retry. The
// old error is cleared first, because showState would otherwise put it back over the loading
// state.
QCoro::Task<> BrandDealDetailPage::_load()
{
    if (!_dealId)
        co_return;
    QPointer self = this;
    _error.reset();
    _frame->showLoading();
    showState();
    auto request = BrandDealsService::getDeal(*_dealId, _workspaceId);
    const auto outcome = co_await brand_deal_request::outcomeOf(std::move(request));
    // The page can be closed while the request runs. The pointer lives in the coroutine, not in
    // the page, so it can still be read here, and no member may be touched before this check.
    if (!self)
        co_return;
    // Ends the loading state, which showState would otherwise leave in place. If the request
    // failed, showState then replaces the content with the error.
    _frame->showContent();
    if (outcome.answer) {
        _record = outcome.answer;
        fillForm(*outcome.answer);
    } else {
        _error = outcome.failure;
    }
    showState();
}

// Creates or updates the deal, depending on whether there is an id. All checks run before _saving
// is set, so refused input leaves the button usable.
QCoro::Task<> BrandDealDetailPage::_save()
{
    // Stops a second save while one is under way. No wait lies between this check and setting the
    // flag, so two calls cannot both pass.
    if (_saving)
        co_return;
    if (trimmedText(_brandName).isEmpty() || trimmedText(_campaignName).isEmpty()) {
        message(u"Brand name and campaign name are required."_s);
        co_return;
    }
    const std::optional<QJsonObject> payload = buildPayload();
    if (!payload)
        co_return;
    QPointer self = this;
    _saving = true;
    showState();
    auto request = _dealId ? BrandDealsService::updateDeal(*_dealId, *payload, _workspaceId)
                           : BrandDealsService::createDeal(*payload, _workspaceId);
    const auto outcome = co_await brand_deal_request::outcomeOf(std::move(request));
    if (!self)
        co_return;
    // Reset before the outcome is looked at, so the Save button returns after a failure as well
    // and the user can try again.
    _saving = false;
    showState();
    if (outcome.failure) {
        message(*outcome.failure, true);
        co_return;
    }
    // A created deal closes the page with true. An updated one stays open.
    if (!_dealId) {
        animations::popWithResult(this, true);
        co_return;
    }
    // The form is not refilled from the answer, so anything typed while the request ran is kept.
    _record = outcome.answer;
    refreshSections();
    showVSnackBar(this, u"Saved."_s, SnackBarOptions{}.withIsSuccess(true).withDurationMs(brand_deal_request::kMessageMs));
}

QCoro::Task<> BrandDealDetailPage::_delete()
{
    if (!_dealId)
        co_return;
    QPointer self = this;
    const bool confirmed = co_await confirmDestructive(
        this, u"Delete this deal?"_s, u"This also removes its attachments and contract. This can't be undone."_s, u"Delete"_s);
    // The page may have gone while the dialog was open, so this check comes before the ids are
    // read from its members below.
    if (!self || !confirmed)
        co_return;
    QPointer<QWidget> screen = this;
    auto request = BrandDealsService::deleteDeal(*_dealId, _workspaceId);
    if (co_await brand_deal_request::succeeded(screen, std::move(request)))
        animations::popWithResult(this, true);
}
