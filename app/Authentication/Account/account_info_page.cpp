#include "Authentication/Account/account_info_page.h"

#include "Authentication/Account/account_parts.h"
#include "Authentication/Account/account_rules.h"
#include "Authentication/Account/change_email_screen.h"
#include "Authentication/auth_controls.h"
#include "Authentication/phone_field.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCodeLength = 6;

// A record value as text; a missing, null or non-text value reads as the default.
QString recordText(const QJsonObject &record, const QString &key, const QString &fallback = {})
{
    const QJsonValue value = record.value(key);
    return value.isString() ? value.toString() : fallback;
}

QString failureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The six boxes of an SMS code, "Verify" and "Resend Code".
class OtpSheet final : public QWidget {
public:
    explicit OtpSheet(const QString &number)
    {
        setObjectName(u"otpSheet"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 8, 24, 24);
        column->setSpacing(14);
        auto *title = new QLabel(u"Enter OTP"_s);
        QFont font = AppTypography::headingSm().font();
        font.setBold(true);
        title->setFont(font);
        style::addClass(title, u"text-primary"_s);
        auto *line = new QLabel(u"6-digit code sent to "_s + number);
        line->setObjectName(u"otpNumber"_s);
        line->setFont(AppTypography::bodySm().font());
        style::addClass(line, u"text-secondary"_s);
        column->addWidget(title);
        column->addWidget(line);

        auto *boxes = new QHBoxLayout;
        boxes->setSpacing(10);
        for (int i = 0; i < kCodeLength; ++i) {
            auto *box = new QLineEdit;
            box->setObjectName(u"otpBox%1"_s.arg(i));
            box->setMaxLength(1);
            box->setAlignment(Qt::AlignCenter);
            box->setFixedSize(46, 52);
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]"_s), box));
            box->setInputMethodHints(Qt::ImhDigitsOnly);
            QFont digits = AppTypography::headingSm().font();
            box->setFont(digits);
            box->installEventFilter(this);
            connect(box, &QLineEdit::textEdited, this, [this, i](const QString &text) { onEdited(i, text); });
            boxes->addWidget(box);
            _boxes << box;
        }
        boxes->addStretch(1);
        column->addLayout(boxes);

        auto *verify = new GradientButton(u"Verify"_s, [this] { verifyCode(); });
        verify->setObjectName(u"otpVerify"_s);
        column->addWidget(verify);
        // The identity service limits how many codes a number gets; the sheet adds no wait.
        auto *resend = new QPushButton(u"Resend Code"_s);
        resend->setObjectName(u"otpResend"_s);
        style::addClass(resend, u"text"_s);
        connect(resend, &QPushButton::clicked, this, [this] { VSheet::close(this, QVariantMap{{u"action"_s, u"resend"_s}}); });
        column->addWidget(resend, 0, Qt::AlignHCenter);
        QTimer::singleShot(0, _boxes.first(), qOverload<>(&QWidget::setFocus));
    }

    QString code() const
    {
        QString joined;
        for (const QLineEdit *box : _boxes)
            joined += box->text();
        return joined;
    }

    void verifyCode()
    {
        const QString joined = code();
        if (joined.size() < kCodeLength) {
            showVSnackBar(this, u"Enter all 6 digits"_s);
            return;
        }
        VSheet::close(this, QVariantMap{{u"action"_s, u"verify"_s}, {u"code"_s, joined}});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Backspace in an empty box goes back to the one before it.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backspace) {
            const int index = int(_boxes.indexOf(static_cast<QLineEdit *>(watched)));
            if (index > 0 && _boxes[index]->text().isEmpty()) {
                _boxes[index - 1]->setFocus();
                _boxes[index - 1]->clear();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void onEdited(int index, const QString &text)
    {
        if (text.isEmpty()) {
            if (index > 0)
                _boxes[index - 1]->setFocus();
            return;
        }
        if (index + 1 < kCodeLength)
            _boxes[index + 1]->setFocus();
        else
            verifyCode();   // the sixth digit verifies at once
    }

    QList<QLineEdit *> _boxes;
};

QLabel *badge(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setFixedWidth(22);
    label->setAlignment(Qt::AlignCenter);
    QFont font = AppTypography::titleMd().font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QToolButton *iconButton(const QString &name, AppIcon icon, QWidget *context)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, AppThemeContext::colors(context).textSecondary, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

AccountInfoPage::AccountInfoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"AccountInfoPage"_s);
    _stack = account_parts::stackedPage(this);
    _skeleton = buildSkeleton();
    _failure = buildFailure();
    _content = buildContent();
    _stack->addWidget(_skeleton);
    _stack->addWidget(_failure);
    _stack->addWidget(_content);
    show(State::loading);
    if (engine::IdentityClient *identity = account_parts::identity())
        connect(identity, &engine::IdentityClient::authStateChanged, this, &AccountInfoPage::updateBadges);
    detached_task::runDetached(loadAccountInfo(), u"AccountInfoPage.load"_s);
}

QWidget *AccountInfoPage::buildSkeleton()
{
    auto *bones = new QWidget;
    auto *column = new QVBoxLayout(bones);
    column->setSpacing(14);
    column->addWidget(ShimmerBox::fixed(90, 12, 6));
    column->addWidget(ShimmerBox::fixed(200, 30, 10));
    column->addWidget(ShimmerBox::fixed(260, 14, 7));
    column->addSpacing(8);
    column->addWidget(ShimmerBox::fixed(80, 12, 6));
    for (int i = 0; i < 4; ++i)
        column->addWidget(new ShimmerBox(52, 14));
    column->addSpacing(16);
    column->addWidget(new ShimmerBox(52, 16));
    column->addStretch(1);
    auto *page = new QWidget;
    page->setObjectName(u"accountSkeleton"_s);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->addWidget(new ResponsiveBody(bones, account_parts::kBodyMaxWidth));
    return page;
}

QWidget *AccountInfoPage::buildFailure()
{
    auto *page = new QWidget;
    page->setObjectName(u"accountFailure"_s);
    auto *column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    auto *title = new QLabel(u"Could not load your account"_s);
    title->setFont(AppTypography::titleMd().font());
    title->setAlignment(Qt::AlignCenter);
    style::addClass(title, u"text-primary"_s);
    _failureText = new QLabel;
    _failureText->setObjectName(u"accountFailureText"_s);
    _failureText->setWordWrap(true);
    _failureText->setAlignment(Qt::AlignCenter);
    style::addClass(_failureText, u"text-secondary"_s);
    auto *retry = new QPushButton(u"Retry"_s);
    retry->setObjectName(u"accountRetry"_s);
    style::addClass(retry, u"primary small"_s);
    connect(retry, &QPushButton::clicked, this, [this] {
        show(State::loading);
        detached_task::runDetached(loadAccountInfo(), u"AccountInfoPage.retry"_s);
    });
    column->addWidget(title);
    column->addWidget(_failureText);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    return page;
}

QWidget *AccountInfoPage::buildContent()
{
    auto *page = new QWidget;
    QVBoxLayout *column = account_parts::scrollingBody(page);
    account_parts::addHeading(column, u"Account Info"_s, u"Manage your personal details"_s);

    column->addWidget(account_parts::sectionLabel(u"Personal"_s));
    _name = new PremiumField(u"Full Name"_s, AppIcon::user);
    _name->setObjectName(u"fullName"_s);
    column->addWidget(_name);
    _dob = new PremiumField(u"Date of Birth"_s, AppIcon::calendar);
    _dob->setObjectName(u"dateOfBirth"_s);
    _dob->edit()->setReadOnly(true);
    _dob->setCursor(Qt::PointingHandCursor);
    _dob->edit()->installEventFilter(this);
    column->addWidget(_dob);

    column->addWidget(account_parts::sectionLabel(u"Contact"_s));
    auto *emailRow = new QHBoxLayout;
    emailRow->setSpacing(8);
    _email = new PremiumField(u"Email Address"_s, AppIcon::send);
    _email->setObjectName(u"emailAddress"_s);
    _email->edit()->setReadOnly(true);
    emailRow->addWidget(_email, 1);
    auto *emailEdit = iconButton(u"changeEmail"_s, AppIcon::edit, this);
    emailEdit->setToolTip(u"Change Email"_s);
    connect(emailEdit, &QToolButton::clicked, this, [this] {
        animations::navigateTo<ChangeEmailScreen>(this);
    });
    emailRow->addWidget(emailEdit);
    _emailBadge = badge(u"emailBadge"_s);
    emailRow->addWidget(_emailBadge);
    column->addLayout(emailRow);

    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(8);
    _phone = new PhoneField;
    _phone->setObjectName(u"phoneField"_s);
    _phone->setPlaceholderText(u"Phone number"_s);
    _phone->setInvalidBorderOnly(true);
    _phone->setEnabled(false);
    connect(_phone, &PhoneField::numberChanged, this, [this](const QString &dialCode, const QString &national) {
        _phoneValue = PhoneValue{dialCode, national};
    });
    phoneRow->addWidget(_phone, 1);
    _phoneEdit = iconButton(u"editPhone"_s, AppIcon::edit, this);
    _phoneEdit->setToolTip(u"Edit phone number"_s);
    connect(_phoneEdit, &QToolButton::clicked, this, [this] { setEditingPhone(!_editingPhone); });
    phoneRow->addWidget(_phoneEdit);
    _phoneBadge = badge(u"phoneBadge"_s);
    phoneRow->addWidget(_phoneBadge);
    column->addLayout(phoneRow);

    _sendCode = new GradientButton(u"Send Verification Code"_s, [this] { detached_task::runDetached(sendOtp(), u"AccountInfoPage.sendOtp"_s); });
    _sendCode->setObjectName(u"sendCode"_s);
    _sendCode->hide();
    column->addWidget(_sendCode);
    column->addSpacing(8);
    _update = new GradientButton(u"Update Information"_s, [this] { detached_task::runDetached(updateAccountInfo(), u"AccountInfoPage.update"_s); });
    _update->setObjectName(u"updateInformation"_s);
    column->addWidget(_update);
    column->addStretch(1);
    return page;
}

void AccountInfoPage::show(State state)
{
    _state = state;
    _stack->setCurrentWidget(state == State::loading ? _skeleton : state == State::failed ? _failure : _content);
}

void AccountInfoPage::showSnack(const QString &message, bool error)
{
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(error));
}

void AccountInfoPage::updateBadges()
{
    const auto colors = AppThemeContext::colors(this);
    const auto paint = [&colors](QLabel *label, bool ok) {
        label->setText(ok ? u"✓"_s : u"!"_s);
        style::setClass(label, ok ? u"text-success"_s : u"text-error"_s);
        label->setToolTip(ok ? u"Verified"_s : u"Not verified"_s);
        Q_UNUSED(colors);
    };
    paint(_emailBadge, _emailVerified);
    paint(_phoneBadge, _phoneVerified);
}

QCoro::Task<> AccountInfoPage::loadAccountInfo()
{
    QPointer self = this;
    QPointer<engine::IdentityClient> identity = account_parts::identity();
    if (!identity || !identity->currentUser())
        co_return;   // nobody signed in: the placeholder stays
    try {
        co_await identity->reloadUser();
        if (!self || !identity)
            co_return;
        const auto user = identity->currentUser();
        if (!user)
            co_return;
        const std::optional<QJsonObject> record = co_await ApiService::getCredentials();
        if (!self)
            co_return;
        if (record) {
            _name->setText(recordText(*record, u"name"_s));
            _email->setText(user->email);
            _dob->setText(recordText(*record, u"dob"_s));
            _phone->setRegion(account_rules::dialCodeToIso(recordText(*record, u"country_code"_s, u"+91"_s)));
            _phone->numberEdit()->setText(recordText(*record, u"phone"_s));
            // What the record holds is not a number the user typed.
            _phoneValue.reset();
        }
        _emailVerified = user->emailVerified;
        _phoneVerified = !user->phoneNumber.isEmpty();
        updateBadges();
        _loadedOnce = true;
        show(State::content);
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Account information not loaded: "_s + failureText(error));
        if (!self)
            co_return;
        // Closing phone editing keeps the page; a first load shows the failure with Retry.
        if (_loadedOnce) {
            showSnack(u"Could not refresh your account. Please try again."_s, true);
            co_return;
        }
        _failureText->setText(u"Could not reach the server. Please try again."_s);
        show(State::failed);
    }
}

QCoro::Task<> AccountInfoPage::updateAccountInfo()
{
    engine::IdentityClient *identity = account_parts::identity();
    if (!identity || !identity->currentUser() || _saving)
        co_return;
    const QString name = _name->text().trimmed();
    const QString dob = _dob->text().trimmed();
    if (name.isEmpty() || dob.isEmpty()) {
        showSnack(u"Fields cannot be empty"_s);
        co_return;
    }
    QPointer self = this;
    _saving = true;
    _update->setLoading(true);
    bool saved = false;
    try {
        const QJsonObject fields{{u"name"_s, name}, {u"dob"_s, dob}};
        saved = co_await ApiService::updateCredentialsSaved(fields);
        if (!saved)
            qCWarning(lcSession) << "The account record was not saved";
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Account update failed: "_s + failureText(error));
    }
    if (!self)
        co_return;
    showSnack(saved ? u"Information Updated!"_s : u"Failed to update. Please try again."_s, !saved);
    _saving = false;
    _update->setLoading(false);
}

void AccountInfoPage::setEditingPhone(bool editing)
{
    if (_editingPhone == editing)
        return;
    _editingPhone = editing;
    _phone->setEnabled(editing);
    _phoneEdit->setIcon(icons::icon(editing ? AppIcon::close : AppIcon::edit, AppThemeContext::colors(this).textSecondary, 18));
    _sendCode->setVisible(editing);
    if (!editing)
        detached_task::runDetached(loadAccountInfo(), u"AccountInfoPage.reload"_s);
}

QCoro::Task<> AccountInfoPage::sendOtp()
{
    if (_sending)
        co_return;
    if (!_phoneValue) {
        showSnack(u"Enter a valid phone number"_s);
        co_return;
    }
    QPointer<engine::IdentityClient> identity = account_parts::identity();
    if (!identity)
        co_return;
    QPointer self = this;
    _sending = true;
    _sendCode->setLoading(true, u"Sending OTP…"_s);
    const QString number = _phoneValue->dialCode + _phoneValue->nationalNumber;
    QString verificationId;
    QString problem;
    try {
        verificationId = co_await identity->verifyPhoneNumber(number);
    } catch (const std::exception &error) {
        problem = account_rules::identityMessage(error, u"Verification failed"_s);
    }
    if (!self)
        co_return;
    _sending = false;
    _sendCode->setLoading(false);
    if (!problem.isEmpty()) {
        showSnack(problem, true);
        co_return;
    }
    co_await showOtpSheet(verificationId);
}

QCoro::Task<> AccountInfoPage::showOtpSheet(QString verificationId)
{
    QPointer self = this;
    const QString number = _phoneValue ? _phoneValue->dialCode + _phoneValue->nationalNumber : QString();
    auto *sheet = new OtpSheet(number);
    const VSheetOptions options{.label = u"Enter OTP"_s, .maxWidth = 480};
    const std::optional<QVariant> chosen = co_await VSheet::open(this, sheet, options);
    if (!self || !chosen)
        co_return;   // closed another way: the verification is abandoned
    const QVariantMap answer = chosen->toMap();
    if (answer.value(u"action"_s) == u"resend"_s) {
        co_await sendOtp();
        co_return;
    }
    const QString code = answer.value(u"code"_s).toString();
    co_await linkPhoneCredential(verificationId, code);
}

QCoro::Task<> AccountInfoPage::linkPhoneCredential(QString verificationId, QString code)
{
    QPointer<engine::IdentityClient> identity = account_parts::identity();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    if (!user || !_phoneValue)
        co_return;
    QPointer self = this;
    const PhoneValue value = *_phoneValue;
    try {
        if (user->phoneNumber.isEmpty())
            co_await identity->linkPhoneNumber(verificationId, code);
        else
            co_await identity->updatePhoneNumber(verificationId, code);
    } catch (const std::exception &error) {
        if (self)
            showSnack(account_rules::identityMessage(error, u"Failed to link phone"_s), true);
        co_return;
    }
    if (!self)
        co_return;
    bool saved = false;
    try {
        const QJsonObject fields{{u"country_code"_s, value.dialCode}, {u"phone"_s, value.nationalNumber}};
        saved = co_await ApiService::updateCredentialsSaved(fields);
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Phone record update failed: "_s + failureText(error));
    }
    if (!self)
        co_return;
    _phoneVerified = true;
    updateBadges();
    if (!saved) {
        showSnack(u"Failed to update. Please try again."_s, true);
        co_return;
    }
    setEditingPhone(false);
    showSnack(u"Phone number verified!"_s);
}

bool AccountInfoPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _dob->edit()) {
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space
                             || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down
                             || static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4);
        if (click || key) {
            openDatePicker();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AccountInfoPage::openDatePicker()
{
    auto *popup = new VCalendarPopup(_dob);
    popup->setObjectName(u"dobPicker"_s);
    VCalendar *calendar = popup->calendar();
    calendar->setDisplayFormat(u"d/M/yyyy"_s);
    calendar->setDateRange(QDate(1950, 1, 1), QDate::currentDate());
    const QDate current = QDate::fromString(_dob->text(), u"d/M/yyyy"_s);
    if (current.isValid())
        calendar->setSelectedDate(current);
    else
        calendar->showDate(QDate(2000, 1, 1));
    connect(popup, &VCalendarPopup::datePicked, _dob, [this](const QDate &date) { _dob->setText(account_rules::dobText(date)); });
    popup->open();
}
