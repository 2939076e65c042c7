/*
 * Supplies the Calendly side of the shared connector page, which runs the loading, OAuth and
 * disconnect flows and calls the overrides here. A status read fills the connection fields through
 * applyStatus(), and for an account connection afterConnectedStatus() then starts a separate read
 * of the event types. A booking link comes from the status, from a chosen event type or from a
 * pasted address, and the card content is built from these fields, so a handler changes them first
 * and then calls redraw(). The coroutines check a QPointer after each await, because the page may
 * be closed meanwhile.
 */
#include "Integrations/calendly_setup_page.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Services/Integrations/calendly_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
}

// The false passed after the look is hasSync: the base then offers no "Sync Now" button and no
// last-synchronized line, which is why syncDone is left empty.
CalendlySetupPage::CalendlySetupPage(QString workspaceId, QString workspaceName, QWidget *parent)
    : ConnectorSetupPage(std::move(workspaceId), std::move(workspaceName), u"calendly"_s,
                          ConnectorTexts{
                              .pageTitle = u"Calendly Integration"_s,
                              .headerTitle = u"Calendly Sponsor Calls"_s,
                              .connectTitle = u"1-Click Calendly OAuth"_s,
                              .connectDescription = u"Connect your Calendly account so brand sponsors and advertisers can book discovery calls directly from your Brand Deal negotiation pages and Bio Link."_s,
                              .connectLabel = u"Connect with Calendly (OAuth 2.0)"_s,
                              .connectBusyLabel = u"Opening Calendly..."_s,
                              .linkOpened = u"Opened Calendly authorization window. Complete access in your browser."_s,
                              .oauthFailurePrefix = u"Calendly OAuth failed: "_s,
                              .accountLabel = u"Connected Account:"_s,
                              .syncDone = {},
                              .disconnected = u"Calendly disconnected."_s,
                          },
                          ConnectorLook{u"calendly"_s, AccentToken::calendly, AppIcon::link}, false, parent)
{
    setObjectName(u"CalendlySetupPage"_s);
    // Must run from this constructor and not the base one: begin() leads to the virtual
    // fetchStatus(), and this class's overrides take effect once the base part is built.
    begin();
}

// This and fetchOAuthUrl() handle no errors themselves; a failure travels to the awaiting
// loadStatus() or startOAuth(), which shows it.
QCoro::Task<QJsonObject> CalendlySetupPage::fetchStatus() { return CalendlyService::getStatus(workspaceId()); }
QCoro::Task<QString> CalendlySetupPage::fetchOAuthUrl() { return CalendlyService::getOAuthUrl(workspaceId()); }

void CalendlySetupPage::applyStatus(const QJsonObject &status)
{
    // Must be JSON true; a missing key, a number or the text "true" counts as a pasted link.
    _accountConnection = status.value(u"is_oauth"_s) == QJsonValue(true);
    _bookingLink = optionalText(status, u"calendly_url"_s);
    // A status without a link leaves the typed text alone, so a refresh does not wipe a
    // half-entered address.
    if (_bookingLink)
        _manualLink = *_bookingLink;
    _userName = optionalText(status, u"user_name"_s);
    _eventTypeUri = optionalText(status, u"event_type_uri"_s);
}

// Called by the base after an accepted disconnect and before its redraw. The event types and the
// typed link go too, so nothing of the old account shows up after a new connection.
void CalendlySetupPage::clearConnection()
{
    _accountConnection = false;
    _bookingLink.reset();
    _userName.reset();
    _eventTypeUri.reset();
    _eventTypes.clear();
    _eventTypesError.reset();
    _manualLink.clear();
}

QString CalendlySetupPage::accountLabel() const
{
    return _accountConnection ? u"Connected Account:"_s : u"Custom Booking Link:"_s;
}

QString CalendlySetupPage::accountValue() const
{
    // Without a name in the status the fallback follows the kind of connection: "Calendly User"
    // for an account, "Direct URL" for a pasted link.
    return _userName.value_or(_accountConnection ? u"Calendly User"_s : u"Direct URL"_s);
}

void CalendlySetupPage::afterConnectedStatus()
{
    // A pasted link has no account whose event types could be read.
    if (_accountConnection)
        detached_task::runDetached(fetchEventTypes(), u"CalendlySetup.fetchEventTypes"_s);
}

// Leaves either a list or an error behind, not both: success follows the reset of the error, and
// failure clears the list. An empty list without an error means the account has no event types to
// show.
QCoro::Task<> CalendlySetupPage::fetchEventTypes()
{
    QPointer self = this;
    _eventTypesError.reset();
    try {
        // The copy lives in the coroutine frame, so it outlasts the page if that is closed during
        // the await.
        const QString workspace = workspaceId();
        const QList<QJsonObject> listed = co_await CalendlyService::getEventTypes(workspace);
        if (!self)
            co_return;
        _eventTypes = listed;
    } catch (...) {
        if (!self)
            co_return;
        _eventTypes.clear();
        _eventTypesError = u"Failed to load event types: "_s + rawErrorText(std::current_exception());
    }
    redraw();
}

// Takes the uri by value because the dropdown's handler returns at the first suspension and its
// own string is gone by then. An unknown uri, or an event type without a scheduling_url text, ends
// the call with nothing sent.
QCoro::Task<> CalendlySetupPage::selectEventType(QString uri)
{
    if (uri.isEmpty())
        co_return;
    const auto chosen = std::find_if(_eventTypes.cbegin(), _eventTypes.cend(),
                                     [&](const QJsonObject &e) { return e.value(u"uri"_s).toString() == uri; });
    if (chosen == _eventTypes.cend())
        co_return;
    const std::optional<QString> scheduling = optionalText(*chosen, u"scheduling_url"_s);
    if (!scheduling)
        co_return;
    QPointer self = this;
    try {
        const QString workspace = workspaceId();
        // Copied out before the await: fetchEventTypes() may replace _eventTypes meanwhile, which
        // would leave the iterator dangling.
        const QString link = *scheduling;
        co_await CalendlyService::selectEventType(uri, link, workspace);
        if (!self)
            co_return;
        // The fields change after the service has accepted the choice, so a failed request keeps
        // the previous event type and link.
        _eventTypeUri = uri;
        _bookingLink = link;
        _manualLink = link;
        redraw();
        showMessage(u"Selected Calendly booking event type!"_s);
    } catch (...) {
        if (!self)
            co_return;
        showMessage(u"Failed to select event type: "_s + rawErrorText(std::current_exception()));
    }
}

QCoro::Task<> CalendlySetupPage::saveManualLink()
{
    // Trimmed first, so an entry of blanks is refused here and a pasted link loses its surrounding
    // spaces before it is sent.
    const QString typed = _manualLink.trimmed();
    if (typed.isEmpty()) {
        showMessage(u"Please enter a Calendly link."_s);
        co_return;
    }
    QPointer self = this;
    // addFieldRow() reads the flag while the row is built, so it has to change before each
    // redraw(), here and on both ways out; otherwise the button would keep its old label and
    // state.
    _saving = true;
    redraw();
    try {
        const QString workspace = workspaceId();
        const QJsonObject answer = co_await CalendlyService::saveLink(typed, workspace);
        if (!self)
            co_return;
        markConnected();
        // Takes the link from the answer and not from the typed text, so the page shows what the
        // backend reports.
        _bookingLink = optionalText(answer, u"calendly_url"_s);
        _saving = false;
        redraw();
        showMessage(optionalText(answer, u"message"_s).value_or(u"Calendly booking link saved!"_s));
    } catch (...) {
        if (!self)
            co_return;
        _saving = false;
        redraw();
        showMessage(u"Failed to save Calendly link: "_s + rawErrorText(std::current_exception()));
    }
}

void CalendlySetupPage::testBookingPage()
{
    if (_bookingLink && !_bookingLink->isEmpty())
        link_opener::openLink(this, *_bookingLink);
}

void CalendlySetupPage::addConnectCardContent(QVBoxLayout *column)
{
    QWidget *owner = column->parentWidget();
    column->addWidget(divider(owner));
    column->addWidget(long_form_ui::label(u"Or enter a custom link directly:"_s, u"caption"_s, owner));
    // The row keeps the address of _manualLink and writes each edit into it, so saveManualLink()
    // finds the current text there and a rebuilt row starts with it.
    addFieldRow(column, &_manualLink, u"manualLinkField"_s, u"https://calendly.com/your-name/sponsor-call"_s,
                u"saveLinkButton"_s, u"Save"_s, u"Saving..."_s, _saving, [this] { return saveManualLink(); });
}

void CalendlySetupPage::addContentBeforeLastSynced(QVBoxLayout *column)
{
    QWidget *owner = column->parentWidget();
    column->addWidget(divider(owner));
    // An unread list is no empty one: the refresh above reads it again.
    if (_accountConnection && _eventTypesError)
        column->addWidget(errorLine(*_eventTypesError, u"eventTypesError"_s, owner));
    if (_accountConnection && !_eventTypes.isEmpty()) {
        column->addWidget(long_form_ui::label(u"Active Sponsor Discovery Event Type:"_s, u"body-md-medium"_s, owner));
        auto *dropdown = new QComboBox(owner);
        dropdown->setObjectName(u"eventTypeDropdown"_s);
        dropdown->setPlaceholderText(u"Choose an Event Type"_s);
        for (const QJsonObject &type : std::as_const(_eventTypes)) {
            const QString name = optionalText(type, u"name"_s).value_or(u"Event"_s);
            const QJsonValue duration = type.value(u"duration"_s);
            // A numeric 30 gives "30", a text is taken as it is, and a missing or other value
            // gives "?", so an entry reads "Intro (30 min)" or "Event (? min)".
            const QString minutes = duration.isDouble() ? QString::number(duration.toDouble()) : duration.toString(u"?"_s);
            dropdown->addItem(name + u" ("_s + minutes + u" min)"_s, type.value(u"uri"_s).toString());
        }
        // findData() gives -1 for a uri that is not in the list; index -1 selects nothing and lets
        // the placeholder show.
        dropdown->setCurrentIndex(_eventTypeUri ? dropdown->findData(*_eventTypeUri) : -1);
        // activated is emitted for a user's choice and not for setCurrentIndex(), so building the
        // dropdown sends no request.
        connect(dropdown, &QComboBox::activated, this, [this, dropdown](int index) {
            const QString uri = dropdown->itemData(index).toString();
            detached_task::runDetached(selectEventType(uri), u"CalendlySetup.selectEventType"_s);
        });
        column->addWidget(dropdown);
    }
    if (_bookingLink && !_bookingLink->isEmpty()) {
        auto *caption = long_form_ui::label(u"Live Booking URL:"_s, u"caption"_s, owner);
        caption->setObjectName(u"liveBookingCaption"_s);
        column->addWidget(caption);
        addLinkLine(column, *_bookingLink, AccentToken::calendly, u"bookingLink"_s);
    }
}

// A widget returned here takes the place of the base's sync button, beside "Disconnect".
QWidget *CalendlySetupPage::buildPrimaryAction(QWidget *parent)
{
    auto *test = new QPushButton(icons::icon(AppIcon::visibility, Qt::white), u"Test Booking Page"_s, parent);
    test->setObjectName(u"testBookingButton"_s);
    style::addClass(test, u"primary"_s);
    connect(test, &QPushButton::clicked, this, &CalendlySetupPage::testBookingPage);
    return test;
}
