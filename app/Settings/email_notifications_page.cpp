/*
 * Builds a settings page of email preference switches and sample-mail buttons, and keeps both in
 * step with a shared settings service. The constructor lays out the widgets and records those that
 * change later in three lists: switches, address lines and test buttons. A click on a recorded
 * switch sends a one-field change to the service, and the service's changed signal leads back to
 * sync(), which rereads everything into the widgets. A test button starts a coroutine that marks
 * its test as in flight, waits for the service and reports the outcome in a snack bar. sync() is
 * the one place where loading state, checks, addresses and button states are applied, so it has to
 * follow every change to the in-flight mark.
 */
#include "Settings/email_notifications_page.h"

#include "Components/settings_page_parts.h"
#include "Services/State/email_notification_settings_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Yields text that can always go into a sentence: with no identity client, no signed-in user or an
// empty email, the generic phrase stands in for the address.
QString signedInAddress()
{
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    const std::optional<engine::IdentityUser> user = identity ? identity->currentUser() : std::nullopt;
    return user && !user->email.isEmpty() ? user->email : u"Your account email"_s;
}

// One row of a section, tying its looks to the two member pointers that read and write its
// preference. A new switch needs just another entry in a section's list, with both pointers naming
// the same preference.
struct SwitchSpec {
    AppIcon icon;
    QColor color;
    QString title;
    QString description;
    bool (EmailNotificationSettingsService::*value)() const;
    // The target is an optional, so a change can tell "switch off" (false) from "not mentioned"
    // (empty).
    std::optional<bool> EmailPreferenceChange::*field;
};

} // namespace

// Widgets come first and wiring last, because sync() dereferences _frame and walks the lists
// filled along the way. The page does not wait for the settings: it is complete before they are
// loaded.
EmailNotificationsPage::EmailNotificationsPage(QWidget *parent)
    : QWidget(parent)
{
    using namespace settings_parts;
    setObjectName(u"EmailNotificationsPage"_s);
    page_sheet::attach(this, feature_rules::settingsPages);
    QVBoxLayout *column = scaffold(this, u"Email Notifications"_s);
    auto &service = EmailNotificationSettingsService::instance();

    // The header card, tinted from rose to violet.
    auto *intro = new QFrame;
    intro->setObjectName(u"emailIntro"_s);
    style::addClass(intro, u"email-intro"_s);
    auto *introRow = new QHBoxLayout(intro);
    introRow->setContentsMargins(18, 16, 18, 16);
    introRow->setSpacing(14);
    introRow->addWidget(iconTile(AppIcon::send, QColor(0xF43F5E), 44), 0, Qt::AlignTop);
    auto *introText = new QVBoxLayout;
    introText->addWidget(label(u"Transactional & Growth Alerts"_s, u"title-sm"_s));
    auto *introLine = label({}, u"body-sm text-secondary"_s);
    introLine->setWordWrap(true);
    // The label starts empty and carries its sentence as a property. sync() fills in %1 from this
    // template each time, so the placeholder is never used up and a different address can replace
    // the earlier one.
    introLine->setProperty("addressTemplate",
                           u"Notifications are sent to %1. Keep essential channel warnings enabled to prevent post failures."_s);
    _addressLabels << introLine;
    introText->addWidget(introLine);
    introRow->addLayout(introText, 1);
    column->addWidget(intro);

    // Adds the heading to the column at once but only returns the card, which the caller must add.
    // In column->addWidget(section(...)) the argument runs first, so the heading still lands above
    // its card.
    const auto section = [&](const QString &title, const QString &caption, const QList<SwitchSpec> &rows,
                             QWidget *extraFirst = nullptr) {
        column->addWidget(sectionHeader(title, caption));
        QVBoxLayout *cardRows = nullptr;
        QFrame *frame = card(&cardRows);
        bool first = true;
        if (extraFirst) {
            cardRows->addWidget(extraFirst);
            first = false;
        }
        for (const SwitchSpec &spec : rows) {
            // Dividers go between rows, not before the first: three specs give two dividers.
            if (!first)
                cardRows->addWidget(divider());
            first = false;
            QCheckBox *box = nullptr;
            cardRows->addWidget(switchRow(spec.icon, spec.color, spec.title, spec.description, &box, SwitchTrack::rowColour));
            const auto value = spec.value;
            const auto field = spec.field;
            // clicked comes from the user's action and not from setChecked(), so the refresh in
            // sync() cannot send a preference back to the service. Turning off the video row, for
            // example, sends a change whose videoRenderReady is false, with the other fields left
            // as constructed.
            connect(box, &QCheckBox::clicked, this, [field](bool on) {
                EmailPreferenceChange change;
                change.*field = on;
                detached_task::runDetached(EmailNotificationSettingsService::instance().updatePreference(change),
                                           u"EmailNotificationsPage.updatePreference"_s);
            });
            // Stores a getter rather than the present value, so each sync() asks the service
            // again. A switch missing from this list would keep its check whatever the service
            // holds.
            _switches.append({box, [value] { return (EmailNotificationSettingsService::instance().*value)(); }});
        }
        return frame;
    };

    using S = EmailNotificationSettingsService;
    using C = EmailPreferenceChange;
    // Held in a variable instead of being added directly, since one more row is appended to the
    // card before it joins the column.
    QFrame *creation = section(u"Creation & Rendering"_s, u"Notifications when AI processes and exports complete"_s,
                               {{AppIcon::video, QColor(0xF43F5E), u"Video Export Download Ready"_s,
                                 u"Instant email with direct MP4 download link, resolution specs, and file size"_s,
                                 &S::videoRenderReady, &C::videoRenderReady}});
    // Always on: nothing stands behind this row.
    {
        // Relies on the card's own layout being a QVBoxLayout; the cast gives null for any other
        // kind, and the next line dereferences it.
        QVBoxLayout *rows = qobject_cast<QVBoxLayout *>(creation->layout());
        rows->addWidget(divider());
        QCheckBox *box = nullptr;
        rows->addWidget(switchRow(AppIcon::sparkles, QColor(0xBE3DDC), u"Brand Voice (RAG) Trained"_s,
                                  u"Alert when your custom creator persona vector embedding indexing finishes"_s, &box,
                                  SwitchTrack::rowColour));
        // This box is not put in _switches, so sync() leaves it checked, and being disabled it
        // takes no clicks.
        box->setChecked(true);
        box->setEnabled(false);
        box->setObjectName(u"brandVoiceSwitch"_s);
    }
    column->addWidget(creation);
    column->addWidget(section(u"Social Automation & Channels"_s, u"Status updates for scheduled YouTube, LinkedIn & Reddit posts"_s,
                              {{AppIcon::checkCircle, QColor(0x10B981), u"Social Post Published"_s,
                                u"Receive a confirmation receipt when an automated post goes live"_s, &S::socialPostPublished,
                                &C::socialPostPublished},
                               {AppIcon::errorCircle, QColor(0xEF4444), u"Social Post Failed Warning"_s,
                                u"Immediate critical alert if an upload fails with direct 1-click retry instructions"_s,
                                &S::socialPostFailed, &C::socialPostFailed},
                               {AppIcon::lock, QColor(0xF59E0B), u"Channel OAuth Token Expiring"_s,
                                u"Advance alert 72 hours before a connected account token expires to prevent drops"_s,
                                &S::tokenExpiringAlert, &C::tokenExpiringAlert}}));
    column->addWidget(section(u"Workspaces & Team"_s, u"Invitations to collaborate on a brand's workspace"_s,
                              {{AppIcon::user, QColor(0x10B981), u"Workspace Team Invitations"_s,
                                u"Notifies you when invited to join a collaborative workspace as Editor or Admin"_s,
                                &S::workspaceInvites, &C::workspaceInvites}}));
    column->addWidget(section(u"Growth Digest & Updates"_s, u"Weekly analytics summary and platform evolution"_s,
                              {{AppIcon::diagnostics, QColor(0x8B5CF6), u"Weekly Creator Growth Digest"_s,
                                u"Summary of views, hours saved, videos published, and your top hook of the week"_s,
                                &S::weeklyGrowthDigest, &C::weeklyGrowthDigest},
                               {AppIcon::forum, QColor(0x06B6D4), u"Product Updates & AI Pro Tips"_s,
                                u"Occasional release notes for new models, templates, and video editing tools"_s,
                                &S::productUpdatesAndTips, &C::productUpdatesAndTips}}));

    // Security mails cannot be switched off.
    column->addWidget(sectionHeader(u"Security Alerts (Enforced)"_s, u"Non-disableable notifications for account protection"_s));
    {
        QVBoxLayout *rows = nullptr;
        QFrame *frame = card(&rows);
        // Put together by hand because switchRow() supplies a checkbox, and this row has a pill in
        // its place. With no box there is no click handler and no entry in _switches.
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(14);
        layout->addWidget(iconTile(AppIcon::lock, QColor(0x10B981)), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->addWidget(label(u"Account Security & Sign-in Alerts"_s, u"body-md-medium"_s));
        auto *line = label(u"Password resets, email verification, and unknown session warnings are always delivered for security."_s,
                           u"caption text-secondary"_s);
        line->setWordWrap(true);
        texts->addWidget(line);
        // The stretch of 1 hands the spare width to the texts, so the pill keeps to the right edge
        // at its own size.
        layout->addLayout(texts, 1);
        auto *pill = label(u"ALWAYS ON"_s, u"caption-medium tone-soft email-pill"_s);
        style::setTone(pill, AccentToken::emerald);
        layout->addWidget(pill, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        column->addWidget(frame);
    }

    // The five samples.
    column->addWidget(sectionHeader(u"Send Test Email"_s, u"Verify Resend delivery straight to your email"_s));
    {
        QVBoxLayout *rows = nullptr;
        QFrame *frame = card(&rows);
        rows->setContentsMargins(16, 14, 16, 16);
        rows->setSpacing(12);
        auto *line = label({}, u"body-sm text-secondary"_s);
        line->setWordWrap(true);
        line->setProperty("addressTemplate", u"Dispatch a live sample email to %1:"_s);
        _addressLabels << line;
        rows->addWidget(line);
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(buttons, 10, 10);
        // The lambdas below outlive this constructor. Capturing a reference by reference binds to
        // the service object itself, not to the local name, so they stay valid as long as the
        // service does.
        auto &svc = service;
        flow->addWidget(_buildTestButton(u"Weekly Digest"_s, u"Weekly Growth Digest"_s, AccentToken::purple,
                                         [&svc] { return svc.sendTestWeeklyDigest(); }));
        flow->addWidget(_buildTestButton(u"Video Export MP4"_s, u"Video Export Ready"_s, AccentToken::rose,
                                         [&svc] { return svc.sendTestVideoReadyEmail(); }));
        flow->addWidget(_buildTestButton(u"OAuth Token Warning"_s, u"OAuth Token Expiry"_s, AccentToken::amber,
                                         [&svc] { return svc.sendTestTokenExpiringAlert(); }));
        flow->addWidget(_buildTestButton(u"Workspace Invite"_s, u"Workspace Invite"_s, AccentToken::emerald,
                                         [&svc] { return svc.sendTestWorkspaceInvite(); }));
        flow->addWidget(_buildTestButton(u"Brand Voice Ready"_s, u"Brand Voice Model"_s, AccentToken::orchid,
                                         [&svc] { return svc.sendTestBrandVoiceEmail(); }));
        rows->addWidget(buttons);
        column->addWidget(frame);
    }
    column->addStretch(1);

    // Must be set before the first sync(), which calls it without a null check.
    _frame = PageFrame::of(this);
    // The retry only starts the read. The handler does not touch the page afterwards; the visible
    // result arrives through the changed signal connected below.
    connect(_frame, &PageFrame::retryRequested, this, [] {
        detached_task::runDetached(EmailNotificationSettingsService::instance().syncWithBackend(),
                                   u"EmailNotificationsPage.retry"_s);
    });
    connect(&service, &EmailNotificationSettingsService::changed, this, [this] { sync(); });
    // The first pass fills in addresses, checks and the loading state before the load is
    // requested. As changed is already connected by then, a load that finishes quickly is not
    // missed.
    sync();
    detached_task::runDetached(service.ensureLoaded(), u"EmailNotificationsPage.ensureLoaded"_s);
}

// Takes two names: label is the button's text, while testName appears in the snack bar and
// identifies the button in sync(). "Weekly Digest" on the button thus reports as "Weekly Growth
// Digest". Each testName must be unique, or two buttons would show the spinner together.
QPushButton *EmailNotificationsPage::_buildTestButton(const QString &label, const QString &testName, AccentToken accent,
                                                      SampleOperation operation)
{
    const QColor color = accentColor(accent);
    auto *button = new QPushButton(label);
    button->setObjectName(u"emailTest"_s);
    button->setProperty("testName", testName);
    button->setProperty("testColor", color);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(AppIcon::send, color, 16));
    style::addClass(button, u"tone-soft email-test"_s);
    style::setTone(button, accent);
    // A child of the button, so it is destroyed with it. It stays hidden until sync() finds this
    // button's test in flight.
    auto *spinner = new ProgressSpinner(16, 2, ColorRole::primary, button);
    spinner->setFixedColor(color);
    spinner->move(12, 0);
    spinner->hide();
    // Stored as a plain QObject pointer, the type sync() asks for before casting it back to a
    // widget.
    button->setProperty("spinner", QVariant::fromValue<QObject *>(spinner));
    connect(button, &QPushButton::clicked, this, [this, testName, operation] {
        // One test at a time for the whole page: while any is in flight, a click on any of these
        // buttons starts nothing.
        if (!_testInFlight)
            detached_task::runDetached(_sendTest(testName, operation), u"EmailNotificationsPage._sendTest"_s);
    });
    _testButtons << button;
    return button;
}

// Both parameters are taken by value, so they live in the coroutine's frame and survive the wait
// even if the button and its click handler are destroyed meanwhile.
QCoro::Task<> EmailNotificationsPage::_sendTest(QString testName, SampleOperation operation)
{
    // The page can be closed while the mail is being sent; this pointer then turns null, which a
    // bare this could not show.
    QPointer self = this;
    // Set before the first co_await, so the guard in the click handler already holds when control
    // returns to the event loop.
    _testInFlight = testName;
    sync();
    // Carries the error text out of the handler, so that success and failure both pass the same
    // check that the page still exists.
    QString failure;
    try {
        co_await operation();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Nothing of the page may be used past this point once it is gone, neither members nor the
    // snack bar's parent.
    if (!self)
        co_return;
    if (failure.isEmpty())
        showVSnackBar(this, u"Test email for \"%1\" sent! Check your inbox."_s.arg(testName), SnackBarOptions{}.withIsSuccess(true));
    else
        showVSnackBar(this, u"Could not send test email: "_s + failure, SnackBarOptions{}.withIsError(true));
    // Cleared before sync(), which derives the buttons from it; in the reverse order they would
    // stay disabled with the spinner running.
    _testInFlight.reset();
    sync();
}

// Brings every recorded widget in line with the service and _testInFlight. It is safe to repeat,
// since it computes each state afresh instead of toggling it.
void EmailNotificationsPage::sync()
{
    // Switches standing for a record that could not be read would show defaults as the user's.
    const auto &service = EmailNotificationSettingsService::instance();
    // Reading is tested before failure, so a retry shows the loading state even if the previous
    // error is still recorded. The inner checks skip a state already on display, as sync() also
    // runs for reasons unrelated to loading, such as a test starting.
    if (!service.isLoaded() || service.isReading()) {
        if (_frame->loadState() != PageFrame::LoadState::loading)
            _frame->showLoading();
    } else if (service.readFailure()) {
        if (_frame->loadState() != PageFrame::LoadState::error)
            _frame->showError(*service.readFailure());
    } else if (_frame->loadState() != PageFrame::LoadState::idle) {
        _frame->showContent();
    }
    for (const auto &[box, value] : std::as_const(_switches)) {
        // setChecked() emits toggled when the value differs; blocking the box keeps this refresh
        // from looking like a change to anything listening.
        const QSignalBlocker quiet(box);
        box->setChecked(value());
    }
    // Looked up on every pass, so a changed account shows at the next sync(); nothing here listens
    // to the identity client itself.
    const QString address = signedInAddress();
    for (QLabel *line : std::as_const(_addressLabels))
        line->setText(line->property("addressTemplate").toString().arg(address));
    for (QPushButton *button : std::as_const(_testButtons)) {
        // Compares with the in-flight name, so only the button that was pressed gets the spinner,
        // while the line below disables them all.
        const bool pressed = _testInFlight && button->property("testName").toString() == *_testInFlight;
        button->setEnabled(!_testInFlight);
        auto *spinner = qobject_cast<QWidget *>(button->property("spinner").value<QObject *>());
        if (spinner) {
            // Centres the 16-pixel spinner vertically: a button 40 high puts it at y = 12. This is
            // worked out on each pass because the layout may give the button its height after
            // construction.
            spinner->move(12, (button->height() - 16) / 2);
            spinner->setVisible(pressed);
        }
        const QColor color = button->property("testColor").value<QColor>();
        // The icon makes way for the spinner and is rebuilt from the stored colour once the test
        // is over.
        button->setIcon(pressed ? QIcon() : icons::icon(AppIcon::send, color, 16));
    }
}
