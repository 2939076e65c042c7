#include "Authentication/phone_field.h"

#include "Authentication/auth_rules.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCountryMinWidth = 150;
constexpr int kNumberMinWidth = 120;
constexpr int kPopupRoom = 8;   // the list's padding beyond its entries

// The country selector. A wheel turned while scrolling the form must scroll it, not change
// the country under the pointer; once the list has focus the wheel picks as usual. Its
// lists are as wide as their longest country.
class CountryComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The width at which the text shows whole in the edit field.
    int widthFor(const QString &text) const
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // The line edit's own side margins and its cursor.
        const int edit = lineEdit()->fontMetrics().horizontalAdvance(text) + 2 * 2 + 2;
        return width() - field.width() + edit;
    }

    // The width of the search matches' list that shows every country whole beside its bar.
    int matchesWidth(const QAbstractItemView *matches) const
    {
        return view()->sizeHintForColumn(0) + 2 * matches->frameWidth() + kPopupRoom
            + matches->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, matches);
    }

    void showPopup() override
    {
        QComboBox::showPopup();
        // Qt makes the list as wide as the field; the widest entry decides here.
        QWidget *popup = view()->window();
        const int wanted = view()->sizeHintForColumn(0) + (popup->width() - view()->viewport()->width());
        if (popup->width() >= wanted)
            return;
        QRect geometry = popup->geometry();
        geometry.setWidth(wanted);
        if (const QScreen *screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            geometry.setWidth(qMin(wanted, area.width()));
            if (geometry.right() > area.right())
                geometry.moveRight(area.right());
        }
        popup->setGeometry(geometry);
    }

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
    _box = box;
    box->setObjectName(u"phoneBox"_s);
    style::addClass(box, u"field-box"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 14, 0);
    row->setSpacing(8);

    auto *country = new CountryComboBox(box);
    _country = country;
    _country->setObjectName(u"phoneCountry"_s);
    _country->setFocusPolicy(Qt::StrongFocus);   // a wheel alone does not take focus
    _country->setEditable(true);
    _country->setInsertPolicy(QComboBox::NoInsert);
    _country->lineEdit()->setPlaceholderText(u"Search country"_s);
    for (const auto &country : auth_rules::phoneCountries())
        _country->addItem(u"%1 (%2)"_s.arg(country.name, country.dialCode), country.region);
    _country->completer()->setFilterMode(Qt::MatchContains);
    _country->completer()->setCompletionMode(QCompleter::PopupCompletion);
    QAbstractItemView *matches = _country->completer()->popup();
    matches->setMinimumWidth(country->matchesWidth(matches));
    _country->setMinimumWidth(kCountryMinWidth);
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
    connect(_country, &QComboBox::currentIndexChanged, this, [this] {
        fitCountry();
        report();
    });
    box->installEventFilter(this);
}

bool PhoneField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == _country->parentWidget())
        fitCountry();
    return QWidget::eventFilter(watched, event);
}

void PhoneField::fitCountry()
{
    // As wide as the chosen country needs, leaving the number its room; what still does not
    // fit shows from its start, the name, rather than from the dial code back.
    auto *country = static_cast<CountryComboBox *>(_country);
    const QWidget *box = _country->parentWidget();
    const QMargins margins = box->layout()->contentsMargins();
    const int room = box->width() - margins.left() - margins.right() - box->layout()->spacing() - kNumberMinWidth;
    const int wanted = country->widthFor(_country->currentText());
    _country->setFixedWidth(qMax(kCountryMinWidth, qMin(wanted, room)));
    _country->lineEdit()->setCursorPosition(0);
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

void PhoneField::setPlaceholderText(const QString &text) { _number->setPlaceholderText(text); }

void PhoneField::setInvalidBorderOnly(bool borderOnly)
{
    _borderOnly = borderOnly;
    showInvalid();
}

bool PhoneField::showsInvalidMessage() const { return !_invalid->isHidden(); }

void PhoneField::showInvalid()
{
    _invalid->setVisible(_isInvalid && !_borderOnly);
    if (_isInvalid && _borderOnly)
        style::addClass(_box, u"invalid"_s);
    else
        style::removeClass(_box, u"invalid"_s);
}

void PhoneField::report()
{
    QString national = _number->text();
    national.remove(u' ');
    _isInvalid = !national.isEmpty() && !auth_rules::isPossibleNationalNumber(region(), national);
    showInvalid();
    emit numberChanged(dialCode(), national);
}
