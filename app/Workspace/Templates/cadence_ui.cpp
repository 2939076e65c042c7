#include "Workspace/Templates/cadence_ui.h"

#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Layout/flow_layout.h"
#include "Workspace/Templates/cadence_logic.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace cadence_ui {

QString rgba(const QColor &color, qreal alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QIcon chipIcon(AppIcon icon, const QColor &color)
{
    constexpr int size = 14;
    QIcon both;
    both.addPixmap(icons::pixmap(icon, color, size), QIcon::Normal, QIcon::Off);
    both.addPixmap(icons::pixmap(icon, Qt::white, size), QIcon::Normal, QIcon::On);
    return both;
}

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QLabel *badge(const QString &text, const QColor &color, QWidget *parent)
{
    auto *b = new QLabel(text, parent);
    b->setTextFormat(Qt::PlainText);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The badge colours are the cadence's own (automation level, run state), not theme roles.
    b->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 8px; "
                     "font-size: 10px; font-weight: 700; }"_s.arg(color.name(), rgba(color, 0.14)));
    return b;
}

QWidget *pill(AppIcon icon, const QString &text, const QColor &color, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"cadencePill"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"QWidget#cadencePill { background: %1; border-radius: 8px; }"_s.arg(rgba(color, 0.12)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    auto *glyph = new QLabel(box);
    glyph->setPixmap(icons::pixmap(icon, color, 12));
    row->addWidget(glyph);
    auto *words = new QLabel(text, box);
    words->setTextFormat(Qt::PlainText);
    words->setObjectName(u"pillText"_s);
    words->setStyleSheet(u"QLabel { color: %1; font-size: 11px; font-weight: 600; background: transparent; }"_s.arg(
        color.name()));
    row->addWidget(words);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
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

QString ChoiceChips::selectedId() const
{
    for (const auto &[id, button] : _chips)
        if (button->isChecked())
            return id;
    return {};
}
