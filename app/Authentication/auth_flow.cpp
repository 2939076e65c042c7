/*
 * Moves the user from authentication into the rest of the app, and holds back a Google sign-in
 * until a profile exists. Navigation resolves a page name against the page registry first, then
 * hands over a factory that builds the page. The profile step is a coroutine: it asks the backend,
 * opens a dialog if needed, uploads the answers and gives one bool. The dialog's accept handler
 * validates the input and leaves the results as properties on the dialog, where the resumed
 * coroutine reads them.
 */
#include "Authentication/auth_flow.h"

#include "Authentication/auth_controls.h"
#include "Authentication/auth_requests.h"
#include "Authentication/auth_rules.h"
#include "Authentication/birth_date_picker.h"
#include "Authentication/phone_field.h"
#include "Routes/page_registry.h"
#include "Services/Session/session_service.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Feedback/dialog_result.h"
#include "UI/icons.h"
#include "animations.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace auth_flow {

// Uses `name` if it is registered, otherwise `fallback`; when neither resolves, it logs the
// requested name and leaves navigation untouched. The route is the chosen page's own name, so a
// fallback is pushed under its name and not the requested one.
void pushPage(QWidget *context, const QString &name, const QString &fallback, int shellTab)
{
    QString chosen = name;
    if (!pages::has(chosen))
        chosen = fallback;
    if (chosen.isEmpty() || !pages::has(chosen)) {
        qCWarning(lcUi).noquote() << "No page named" << name;
        return;
    }
    pages::PageArgs args;
    // Set for whichever page is chosen, so a fallback page receives the tab index too.
    args.extra.insert(u"initialIndex"_s, shellTab);
    animations::navigateTo(context, u"/"_s + chosen, [chosen, args]() -> QWidget * { return pages::create(chosen, args); });
}

// Passes no fallback, so an unregistered "MainPage" ends in the warning above and no navigation.
void pushShell(QWidget *context)
{
    pushPage(context, u"MainPage"_s, {}, 0);
}

// `error` may be null and is written only when the upload fails; after a cancel it keeps the
// caller's value, so a false result can come without a message.
QCoro::Task<bool> ensureGoogleProfile(QWidget *context, QString *error)
{
    bool complete = false;
    try {
        complete = co_await auth_requests::hasProfile();
    } catch (const std::exception &) {
        // A failed lookup counts as "no profile": the user is asked again instead of being let
        // through unchecked.
        complete = false;
    }
    if (complete)
        co_return true;
    QPointer<QWidget> page = context;
    if (!page)
        co_return false;

    auto *dialog = new QDialog(page);
    dialog->setObjectName(u"googleProfileDialog"_s);
    dialog->setWindowTitle(u"Complete your profile"_s);
    // Room for the date picker to open under its field, inside the dialog, as on the sign-up form.
    dialog->setMinimumSize(480, 600);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *title = new QLabel(u"Complete your profile"_s, dialog);
    title->setFont(AppTypography::headingSm().font());
    column->addWidget(title);
    auto *note = new QLabel(u"We need your date of birth and country to create your account."_s, dialog);
    note->setWordWrap(true);
    style::addClass(note, u"text-secondary"_s);
    column->addWidget(note);
    auto *dob = new PremiumField(u"DD/MM/YYYY"_s, AppIcon::calendar, false, dialog);
    dob->setObjectName(u"profileDob"_s);
    new BirthDatePicker(dob, u"profileDobPicker"_s);
    column->addWidget(new QLabel(u"Date of Birth"_s, dialog));
    column->addWidget(dob);
    auto *phone = new PhoneField(dialog);
    phone->setObjectName(u"profilePhone"_s);
    column->addWidget(new QLabel(u"Phone Number"_s, dialog));
    column->addWidget(phone);
    auto *problem = new QLabel(dialog);
    problem->setObjectName(u"profileError"_s);
    problem->setWordWrap(true);
    style::addClass(problem, u"text-error"_s);
    problem->hide();
    column->addWidget(problem);
    column->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(u"Continue"_s);
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, dob, phone, problem] {
        const QString text = dob->text().trimmed();
        // An empty optional means the date passed. A blank field gets its own message; otherwise
        // the rule receives the date, the dial code and today's date.
        const std::optional<QString> refused = text.isEmpty()
            ? std::optional<QString>(auth_rules::birthDateMissingText)
            : auth_rules::ageRuleError(text, phone->dialCode(), QDate::currentDate());
        if (refused) {
            problem->setText(*refused);
            problem->show();
            // Returning without accept() keeps the dialog open with the message showing, so the
            // user can correct the entry.
            return;
        }
        // Stored on the dialog because this handler's locals are gone by the time the coroutine
        // resumes; the names must match the property() reads below.
        dialog->setProperty("dob", text);
        dialog->setProperty("dialCode", phone->dialCode());
        QString national = phone->text();
        // Only spaces are removed: "12 345 678" is stored as "12345678".
        national.remove(u' ');
        dialog->setProperty("phone", national);
        dialog->accept();
    });
    // The dialog is a child of the page and is destroyed with it, possibly during the wait, so it
    // is read afterwards only through this guard.
    QPointer<QDialog> guard = dialog;
    // open() returns at once, and the co_await suspends the coroutine without a nested event loop.
    dialog->open();
    const int result = co_await dialog_result::of(dialog);
    bool allowed = false;
    if (result == QDialog::Accepted && guard) {
        auto &identity = engine::facility<engine::IdentityClient>();
        const auto user = identity.currentUser();
        QJsonObject profile;
        // Falls back from display name to email, and to an empty string when there is no current
        // user.
        profile.insert(u"name"_s, user ? (user->displayName.isEmpty() ? user->email : user->displayName) : QString());
        profile.insert(u"dob"_s, guard->property("dob").toString());
        profile.insert(u"phone"_s, guard->property("phone").toString());
        profile.insert(u"country_code"_s, guard->property("dialCode").toString());
        // Sends the key with a JSON null instead of leaving it out.
        profile.insert(u"referral_source"_s, QJsonValue());
        try {
            const QString token = co_await identity.idToken();
            // Only status 200 counts as saved; any other status, or an exception from the token or
            // the upload, leads to the sign-out below.
            allowed = co_await auth_requests::uploadProfile(token, profile) == 200;
        } catch (const std::exception &) {
            allowed = false;
        }
        if (!allowed && error)
            *error = u"We could not save your profile. Please try again."_s;
    }
    if (!allowed) {
        // Nobody goes on without a profile that passed the age rule.
        co_await SessionService().signOut();
    }
    co_return allowed;
}

} // namespace auth_flow
