#include "Authentication/phone_field.h"

#include "Authentication/auth_rules.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"

#include <QComboBox>
#include <QWheelEvent>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A wheel turned while scrolling the form must scroll it, not change the country under the
// pointer; once the list has focus the wheel picks as usual.
class ScrollSafeComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (!hasFocus()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }
};

} // namespace

PhoneField::PhoneField(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *box = new QFrame(this);
    box->setObjectName(u"phoneBox"_s);
    const auto colors = AppThemeContext::colors(this);
    box->setStyleSheet(u"QFrame#phoneBox { background: %1; border: 1px solid %2; border-radius: 12px; }"_s
                           .arg(colors.surface.name(), colors.cardBorder.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 14, 0);
    row->setSpacing(8);

    _country = new ScrollSafeComboBox(box);
    _country->setObjectName(u"phoneCountry"_s);
    _country->setFocusPolicy(Qt::StrongFocus);   // a wheel alone does not take focus
    _country->setEditable(true);
    _country->setInsertPolicy(QComboBox::NoInsert);
    _country->lineEdit()->setPlaceholderText(u"Search country"_s);
    for (const auto &country : auth_rules::phoneCountries())
        _country->addItem(u"%1 (%2)"_s.arg(country.name, country.dialCode), country.region);
    _country->completer()->setFilterMode(Qt::MatchContains);
    _country->completer()->setCompletionMode(QCompleter::PopupCompletion);
    _country->setMinimumWidth(150);
    _country->setMaximumWidth(190);
    row->addWidget(_country);

    _number = new QLineEdit(box);
    _number->setObjectName(u"phoneNumber"_s);
    style::addClass(_number, u"bare"_s);
    _number->setPlaceholderText(u"Phone Number"_s);
    _number->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _number->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9 ]{0,17}"_s), _number));
    _number->setFont(AppTypography::bodyMdMedium().font());
    _number->setMinimumHeight(48);
    row->addWidget(_number, 1);
    column->addWidget(box);

    _invalid = new QLabel(u"Invalid Mobile Number"_s, this);
    _invalid->setFont(AppTypography::caption().font());
    style::addClass(_invalid, u"text-error"_s);
    _invalid->hide();
    column->addWidget(_invalid);

    setRegion(u"IN"_s);
    connect(_number, &QLineEdit::textChanged, this, [this] { report(); });
    connect(_country, &QComboBox::currentIndexChanged, this, [this] { report(); });
}

QString PhoneField::region() const { return _country->currentData().toString(); }

QString PhoneField::dialCode() const
{
    const auto country = auth_rules::phoneCountry(region());
    return country ? country->dialCode : QString();
}

QString PhoneField::text() const { return _number->text(); }

void PhoneField::setRegion(const QString &region)
{
    const int index = _country->findData(region);
    if (index >= 0)
        _country->setCurrentIndex(index);
}

bool PhoneField::showsInvalid() const { return !_invalid->isHidden(); }

void PhoneField::report()
{
    QString national = _number->text();
    national.remove(u' ');
    _invalid->setVisible(!national.isEmpty() && !auth_rules::isPossibleNationalNumber(region(), national));
    emit numberChanged(dialCode(), national);
}
