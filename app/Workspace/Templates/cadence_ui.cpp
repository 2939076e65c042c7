/*
 * Builds the small widgets that cadence cards are put together from: plain-text labels, tinted
 * badges and pills, icon tiles, two-state chip icons and a row of single-choice chips. Badges and
 * pills come in a fixed-colour and a theme-role form; both pass through one helper that takes an
 * optional colour beside a role and lets the colour win. ChoiceChips stores no selected value of
 * its own: it asks its getter and sets the checked state of the buttons to match, at construction,
 * after a click and on refresh().
 */
#include "Workspace/Templates/cadence_ui.h"

#include "Components/settings_page_parts.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Layout/flow_layout.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "Workspace/Templates/cadence_logic.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <optional>

using namespace Qt::StringLiterals;

namespace cadence_ui {

QIcon chipIcon(AppIcon icon, const QColor &color)
{
    // At the size the style gives a button's icon, so the chip draws it whole, not smaller.
    const int size = QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize);
    QIcon both;
    // A pixmap per pixel ratio for both states makes four in one icon. QIcon takes the On pixmap
    // for a checked button, so nothing has to swap icons when a chip is clicked.
    for (const qreal dpr : {1.0, 2.0}) {
        both.addPixmap(icons::pixmap(icon, color, size, dpr), QIcon::Normal, QIcon::Off);
        both.addPixmap(icons::pixmap(icon, Qt::white, size, dpr), QIcon::Normal, QIcon::On);
    }
    return both;
}

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // QLabel detects rich text by default, so a user's title containing markup would be rendered
    // instead of shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

namespace {

constexpr AccentLabel::Look kCadenceBadgeLook{.fill = 0.14, .radius = 6, .padding = {8, 2, 8, 2}, .fontSize = 10, .fontWeight = 700};
constexpr AccentLabel::Look kCadencePillBoxLook{.fill = 0.12, .radius = 8, .padding = {}};
constexpr AccentLabel::Look kCadencePillWordsLook{.fill = 0, .radius = 0, .padding = {}, .fontSize = 11, .fontWeight = 600};

AccentLabel *tinted(const QString &text, const std::optional<QColor> &fixed, ColorRole role, const AccentLabel::Look &look,
                  QWidget *parent)
{
    return fixed ? new AccentLabel(text, *fixed, look, parent) : new AccentLabel(text, role, look, parent);
}

QLabel *badgeLabel(const QString &text, std::optional<QColor> fixed, ColorRole role, QWidget *parent)
{
    auto *b = tinted(text, fixed, role, kCadenceBadgeLook, parent);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

QWidget *pillBox(AppIcon icon, const QString &text, std::optional<QColor> fixed, ColorRole role, QWidget *parent)
{
    // The tint behind the icon and the words; it takes the size of what it holds.
    auto *box = tinted(QString(), fixed, role, kCadencePillBoxLook, parent);
    box->setObjectName(u"cadencePill"_s);
    auto *row = new QHBoxLayout(box);
    // The box has no text of its own, so the layout sets its size: icon, words and margins
    // together, again whenever the row's size hint changes.
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    auto *glyph = new IconView(icon, role, 12, box);
    if (fixed)
        glyph->setFixedColor(*fixed);
    row->addWidget(glyph);
    // The look of the words has a fill of 0, because the box already paints the tint and a second
    // layer would darken it behind the text.
    auto *words = tinted(text, fixed, role, kCadencePillWordsLook, box);
    words->setObjectName(u"pillText"_s);
    row->addWidget(words);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

} // namespace

// The role is just a filler here: with a fixed colour present, tinted() does not read it.
QLabel *badge(const QString &text, const QColor &color, QWidget *parent) { return badgeLabel(text, color, ColorRole::primary, parent); }
QLabel *badge(const QString &text, ColorRole role, QWidget *parent) { return badgeLabel(text, std::nullopt, role, parent); }

QWidget *pill(AppIcon icon, const QString &text, const QColor &color, QWidget *parent)
{
    return pillBox(icon, text, color, ColorRole::primary, parent);
}

QWidget *pill(AppIcon icon, const QString &text, ColorRole role, QWidget *parent)
{
    return pillBox(icon, text, std::nullopt, role, parent);
}

QWidget *iconTile(AppIcon icon, const QColor &color, int size, QWidget *parent)
{
    return settings_parts::iconTile(icon, color, size, 0.12, parent);
}

QWidget *iconTile(AppIcon icon, ColorRole role, int size, QWidget *parent)
{
    return settings_parts::iconTile(icon, role, size, 0.12, parent);
}

} // namespace cadence_ui

ChoiceChips::ChoiceChips(const QList<CadenceChoice> &choices, std::function<QString()> current,
                         std::function<void(const QString &)> choose, QWidget *parent)
    : QWidget(parent), _current(std::move(current))
{
    auto *flow = new FlowLayout(this, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const CadenceChoice &choice : choices) {
        auto *button = new QPushButton(choice.label, this);
        button->setObjectName(u"chip_"_s + choice.id);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        style::addClass(button, u"chip solid"_s);
        literal_text::keepWholeAsPolished(button);   // "&" is a character here, not a mnemonic
        flow->addWidget(button);
        _chips.append({choice.id, button});
        // A checkable button has already flipped itself when clicked arrives, so a click on the
        // selected chip would leave it off. refresh() sets the row back to what the getter says,
        // also when choose() did not take the new id. choose() must not delete this row, since
        // refresh() runs right after it.
        connect(button, &QPushButton::clicked, this, [this, id = choice.id, choose] {
            if (_current() != id)
                choose(id);
            refresh();
        });
    }
    refresh();
}

void ChoiceChips::refresh()
{
    // setChecked() does not emit clicked, so this cannot call choose() again.
    const QString value = _current();
    for (const auto &[id, button] : _chips)
        button->setChecked(id == value);
}

QPushButton *ChoiceChips::chip(const QString &id) const
{
    for (const auto &[chipId, button] : _chips)
        if (chipId == id)
            return button;
    return nullptr;
}

// Reads the buttons, not the getter, so a value changed elsewhere shows up here after the next
// refresh(). Empty when no chip is checked.
QString ChoiceChips::selectedId() const
{
    for (const auto &[id, button] : _chips)
        if (button->isChecked())
            return id;
    return {};
}
