/*
 * Builds the sign-up form beside a feature showcase and runs its two ways in as coroutines. The
 * main button leads to _submit(), which validates the fields, awaits _createUser() for the account
 * and its verification mail, then _uploadCredentials() for the profile, and moves on to
 * VerifyEmailScreen. The Google button leads to _googleSignUp(), which checks the profile and then
 * opens the shell. Both paths report through the same error strip. The screen can be destroyed
 * during an await, so a coroutine that touches it afterwards holds a QPointer and tests it first.
 */
#include "Authentication/sign_up_screen.h"

#include "Authentication/auth_controls.h"
#include "Authentication/auth_flow.h"
#include "Authentication/auth_page_frame.h"
#include "Authentication/auth_requests.h"
#include "Authentication/auth_rules.h"
#include "Authentication/auth_showcase.h"
#include "Authentication/birth_date_picker.h"
#include "Authentication/phone_field.h"
#include "Authentication/verify_email_screen.h"
#include "Services/Session/google_auth_service.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Inputs/v_dropdown.h"
#include "UI/icons.h"
#include "animations.h"
#include "engine/log.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The list is built on the first call and lives as long as the program, so the returned reference
// stays valid. The dropdown is filled from these strings, and the answer it reports is uploaded
// unchanged as referral_source.
const QStringList &SignUpScreen::referralAnswers()
{
    static const QStringList answers = {u"Instagram"_s, u"TikTok"_s, u"YouTube"_s, u"X / Twitter"_s,
                                        u"LinkedIn"_s, u"Friend or colleague"_s, u"Google search"_s, u"Other"_s};
    return answers;
}

SignUpScreen::SignUpScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"SignUpScreen"_s);
    // The form has to be complete before the frame is made: the frame is handed the
    // "narrowWordmark" widget that findChild() looks up inside it.
    auto *form = buildForm();
    auto *showcase = new QWidget;
    auto *showcaseColumn = new QVBoxLayout(showcase);
    showcaseColumn->setContentsMargins(0, 24, 0, 0);
    auto *spotlight = new FeatureSpotlight(showcaseFeatures(), showcase);
    showcaseColumn->addWidget(spotlight);
    fadeInLater(spotlight, 200, 450);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AuthPageFrame(AuthBackdrop::Screen::SignUp, {520, 440}, showcase, form,
                                        form->findChild<QWidget *>(u"narrowWordmark"_s), this));
}

QWidget *SignUpScreen::buildForm()
{
    auto *form = new QWidget;
    const auto top = auth_form::beginForm(form, 0.7, u"Create account"_s, u"Join VantrelAI for free"_s, 18);
    QVBoxLayout *column = top.column;
    QFrame *card = top.card;
    QVBoxLayout *cardColumn = top.cardColumn;
    _name = new PremiumField(u"Your full name"_s, AppIcon::user, false, card);
    _name->setObjectName(u"nameField"_s);
    cardColumn->addWidget(labelledField(u"Full Name"_s, _name));
    _email = new PremiumField(u"you@example.com"_s, AppIcon::send, false, card);
    _email->setObjectName(u"emailField"_s);
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    cardColumn->addWidget(labelledField(u"Email"_s, _email));
    _password = new PremiumField(u"Min. 8 characters"_s, AppIcon::lock, true, card);
    _password->setObjectName(u"passwordField"_s);
    cardColumn->addWidget(labelledField(u"Password"_s, _password));
    _phone = new PhoneField(card);
    _phone->setObjectName(u"phoneField"_s);
    // Keeps the last reported dial code and national number, so the age rule and the upload read
    // these two members instead of asking the field again.
    connect(_phone, &PhoneField::numberChanged, this, [this](const QString &dialCode, const QString &national) {
        _dialCode = dialCode;
        _nationalNumber = national;
    });
    cardColumn->addWidget(labelledField(u"Phone Number"_s, _phone));
    _dob = new PremiumField(u"DD/MM/YYYY"_s, AppIcon::calendar, false, card);
    _dob->setObjectName(u"dobField"_s);
    _dobPicker = new BirthDatePicker(_dob, u"dobPicker"_s);
    cardColumn->addWidget(labelledField(u"Date of Birth"_s, _dob));
    // As long as nothing is picked, the callback does not run and _referralSource stays unset,
    // which the upload sends as a JSON null.
    _referral = new VDropdown(VDropdownOptions{}
                                  .withLabel(u"Select an option"_s)
                                  .withItems(referralAnswers())
                                  .withIcon(AppIcon::forum)
                                  .withOnChanged([this](const QString &answer) { setReferralSource(answer); }),
                              card);
    _referral->setObjectName(u"referralDropdown"_s);
    cardColumn->addWidget(labelledField(u"How did you hear about us? (optional)"_s, _referral));
    _error = new ErrorStrip(card);
    cardColumn->addWidget(_error);
    _signUpButton = new AuthPrimaryButton(u"Create Account"_s, card);
    _signUpButton->setObjectName(u"signUpButton"_s);
    // The callbacks below are stored in other widgets, so they capture this guarded pointer and do
    // nothing once the screen is gone.
    QPointer self = this;
    _signUpButton->setAction([self] {
        if (self)
            self->_submit();
    });
    cardColumn->addSpacing(6);
    cardColumn->addWidget(_signUpButton);
    auth_form::submitOnEnter(_signUpButton, {_name->edit(), _email->edit(), _password->edit(), _phone->numberEdit()});
    column->addWidget(card);
    fadeInLater(card, 160, 500);

    // The button is kept because _googleSignUp() switches its loading state.
    _googleButton = auth_form::addGoogleSection(column, [self] {
        if (self)
            self->_googleSignUp();
    });
    column->addSpacing(28);
    auto *logIn = auth_form::makeLink(u"Already have an account? "_s, u"Log In"_s, [self] {
        if (self)
            animations::safePop(self.data());
    });
    logIn->setObjectName(u"logInLink"_s);
    column->addWidget(logIn);
    fadeInLater(logIn, 400, 400);
    column->addSpacing(20);
    auto *terms = auth_form::makeSmallLink(u"<u>Terms of Service · Privacy Policy</u>"_s, [self] {
        if (self)
            auth_flow::pushPage(self.data(), u"LegalHubPage"_s);
    }, [] { return true; });
    terms->setText(u"<u>Terms of Service · Privacy Policy</u>"_s);
    terms->setObjectName(u"termsLink"_s);
    terms->setAlignment(Qt::AlignCenter);
    terms->setFont(AppTypography::caption().font());
    style::addClass(terms, u"text-tertiary"_s);
    column->addWidget(terms);
    column->addStretch(1);
    return form;
}

QString SignUpScreen::errorText() const { return _error->message(); }
void SignUpScreen::setError(const QString &text) { _error->setMessage(text); }

// Sets the flag and the button together. The flag is what _submit() tests, so a submit that does
// not come from the button is held back too.
void SignUpScreen::setBusy(bool busy)
{
    _busy = busy;
    _signUpButton->setBusy(busy);
}

void SignUpScreen::setDateOfBirthText(const QString &text) { _dob->setText(text); }

void SignUpScreen::_togglePasswordVisibility() { _password->toggleHidden(); }

void SignUpScreen::setReferralSource(const QString &answer) { _referralSource = answer; }

// Prefers the national number from the last numberChanged signal and falls back to the trimmed
// field text when that is empty. Validation and upload both call this, so they agree on the
// number.
QString SignUpScreen::phoneNumber() const
{
    return _nationalNumber.isEmpty() ? _phone->text().trimmed() : _nationalNumber;
}

void SignUpScreen::_pickDOB() { _dobPicker->toggle(); }

VCalendar *SignUpScreen::openDatePicker() { return _dobPicker->open(); }

// A QCoro task runs at once up to its first suspension, so the busy flag is already set when a
// second click or Enter arrives, and that call returns without effect.
QCoro::Task<> SignUpScreen::_submit()
{
    if (_busy)
        co_return;
    setBusy(true);
    setError({});
    QPointer self = this;
    try {
        const QString dob = _dob->text().trimmed();
        // The first failing check wins, in the order of the fields on the form, so one message is
        // shown at a time. An empty optional at the end means that the form may be sent.
        std::optional<QString> problem;
        if (_name->text().trimmed().isEmpty())
            problem = u"Please enter your full name."_s;
        else if (const QString email = _email->text().trimmed(); email.isEmpty() || !email.contains(u'@'))
            problem = u"Please enter a valid email address."_s;
        else if (_password->text().trimmed().size() < 8)
            problem = u"Password must be at least 8 characters."_s;
        else if (phoneNumber().isEmpty())
            problem = u"Please enter your phone number."_s;
        else if (dob.isEmpty())
            problem = auth_rules::birthDateMissingText;
        else
            problem = auth_rules::ageRuleError(dob, _dialCode, QDate::currentDate());
        if (problem) {
            setError(*problem);
        } else {
            const auto user = co_await _createUser();
            if (self && user) {
                // The profile is sent only after the account exists, because the upload needs an
                // ID token of the signed-in user.
                co_await _uploadCredentials(*user);
                if (self)
                    animations::navigateTo<VerifyEmailScreen>(this);
            }
        }
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Signup unexpected error: "_s + QString::fromUtf8(error.what()));
        // A more exact message that is already in the strip is kept; the general one only fills an
        // empty strip.
        if (self && errorText().isEmpty())
            setError(u"Sign up failed. Please try again."_s);
    }
    if (self)
        setBusy(false);
}

// Returns the new user, or nullopt when no account came out of it; both catch blocks have then put
// their message in the strip. A failed verification mail does not undo the account: the user is
// still returned, and the next screen offers to resend.
QCoro::Task<std::optional<engine::IdentityUser>> SignUpScreen::_createUser()
{
    QPointer self = this;
    auto &identity = engine::facility<engine::IdentityClient>();
    engine::UserCredential credential;
    try {
        // The password as typed: trimming would set another password than the user chose.
        credential = co_await identity.createUserWithEmailAndPassword(_email->text().trimmed(), _password->text());
    } catch (const engine::IdentityError &error) {
        if (self)
            setError(auth_rules::signUpErrorText(error.code(), error.message()));
        co_return std::nullopt;
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"_createUser error: "_s + QString::fromUtf8(error.what()));
        if (self)
            setError(auth_rules::signUpUnexpectedText);
        co_return std::nullopt;
    }
    if (!credential.user)
        co_return std::nullopt;
    // C++ does not allow co_await inside a catch block, so the handler only records the failure
    // and the fallback mail is awaited after it.
    bool backendSent = true;
    try {
        const QString token = co_await identity.idToken();
        co_await auth_requests::sendVerificationEmail(token, auth_requests::verificationEmailTimeout);
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Verification email backend warning: "_s + QString::fromUtf8(error.what()));
        backendSent = false;
    }
    if (!backendSent) {
        try {
            // Second attempt, through the identity service itself. Its failure is ignored, as the
            // account already exists by now.
            co_await identity.sendEmailVerification();
        } catch (const std::exception &) {
        }
    }
    co_return credential.user;
}

// Reads every field before the first await, so the upload no longer depends on the widgets once it
// is under way. Errors are logged and not passed on, which lets _submit() continue to the
// verification page without a stored profile.
QCoro::Task<> SignUpScreen::_uploadCredentials(engine::IdentityUser user)
{
    Q_UNUSED(user);
    // The code always goes out with a plus: an empty one becomes "+91", the country the phone
    // field starts on, "44" becomes "+44", and "+44" stays as it is.
    QString countryCode = _dialCode.isEmpty() ? u"+91"_s : _dialCode;
    if (!countryCode.startsWith(u'+'))
        countryCode.prepend(u'+');
    QJsonObject profile;
    profile.insert(u"name"_s, _name->text().trimmed());
    profile.insert(u"dob"_s, _dob->text().trimmed());
    profile.insert(u"phone"_s, phoneNumber());
    profile.insert(u"country_code"_s, countryCode);
    profile.insert(u"referral_source"_s, _referralSource ? QJsonValue(*_referralSource) : QJsonValue());
    try {
        const QString token = co_await engine::facility<engine::IdentityClient>().idToken();
        const int status = co_await auth_requests::uploadProfile(token, profile);
        // The status is only logged; no value of it stops the sign-up.
        qCInfo(lcSession).noquote() << QString(u"auth/signup response: "_s + QString::number(status));
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"auth/signup non-fatal error: "_s + QString::fromUtf8(error.what()));
    }
}

// Has its own busy flag and button state, separate from those of _submit(), and ignores a second
// call while the first is running.
QCoro::Task<> SignUpScreen::_googleSignUp()
{
    if (_googleBusy)
        co_return;
    _googleBusy = true;
    _googleButton->setLoading(true);
    setError({});
    QPointer self = this;
    try {
        co_await GoogleAuthService::signIn();
        if (self) {
            // Filled through the pointer during the await; it lives in the coroutine frame, so it
            // outlasts the screen if need be. A refusal that leaves it empty shows no message.
            QString problem;
            const bool allowed = co_await auth_flow::ensureGoogleProfile(this, &problem);
            if (self) {
                if (allowed)
                    auth_flow::pushShell(this);
                else if (!problem.isEmpty())
                    setError(problem);
            }
        }
    } catch (const std::exception &error) {
        // An error whose text contains "cancelled" means the user backed out, so it is passed over
        // in silence.
        if (self && !QString::fromUtf8(error.what()).contains(u"cancelled"_s))
            setError(u"Google sign-in failed. Please try again."_s);
    }
    if (self) {
        _googleBusy = false;
        _googleButton->setLoading(false);
    }
}
