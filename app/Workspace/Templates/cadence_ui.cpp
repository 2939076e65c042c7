#include "Workspace/Templates/cadence_ui.h"

#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Layout/flow_layout.h"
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
    for (const qreal dpr : {1.0, 2.0}) {
        both.addPixmap(icons::pixmap(icon, color, size, dpr), QIcon::Normal, QIcon::Off);
        both.addPixmap(icons::pixmap(icon, Qt::white, size, dpr), QIcon::Normal, QIcon::On);
    }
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

namespace {

// A label on a rounded tint of its colour, its text in that colour: a cadence's own colour
// (automation level, run state) or a theme role read at each paint.
class CadenceTintLabel final : public QLabel {
public:
    CadenceTintLabel(const QString &text, std::optional<QColor> fixed, ColorRole role, qreal fill, int radius, QWidget *parent)
        : QLabel(text, parent), _fixed(std::move(fixed)), _role(role), _fill(fill), _radius(radius)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }

    // A box around an icon and words takes its layout's size; a label alone would size to its
    // own empty text and squeeze them out of sight.
    QSize sizeHint() const override { return text().isEmpty() && layout() ? layout()->sizeHint() : QLabel::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return text().isEmpty() && layout() ? layout()->minimumSize() : QLabel::minimumSizeHint();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QColor colour = _fixed ? *_fixed : colorFor(_role);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (_fill > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(colour, _fill));
            p.drawRoundedRect(QRectF(rect()), _radius, _radius);
        }
        if (text().isEmpty()) {
            p.end();
            QLabel::paintEvent(event);
            return;
        }
        p.setFont(font());
        p.setPen(colour);
        p.drawText(contentsRect(), int(alignment()), text());
    }

private:
    std::optional<QColor> _fixed;
    ColorRole _role;
    qreal _fill;
    int _radius;
};

QLabel *badgeLabel(const QString &text, std::optional<QColor> fixed, ColorRole role, QWidget *parent)
{
    auto *b = new CadenceTintLabel(text, std::move(fixed), role, 0.14, 6, parent);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setContentsMargins(8, 2, 8, 2);
    QFont f = b->font();
    f.setPixelSize(10);
    f.setBold(true);
    b->setFont(f);
    return b;
}

QWidget *pillBox(AppIcon icon, const QString &text, std::optional<QColor> fixed, ColorRole role, QWidget *parent)
{
    auto *box = new CadenceTintLabel(QString(), fixed, role, 0.12, 8, parent);
    box->setObjectName(u"cadencePill"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    auto *glyph = new IconView(icon, role, 12, box);
    if (fixed)
        glyph->setFixedColor(*fixed);
    row->addWidget(glyph);
    auto *words = new CadenceTintLabel(text, fixed, role, 0, 0, box);
    words->setObjectName(u"pillText"_s);
    QFont f = words->font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    words->setFont(f);
    row->addWidget(words);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QWidget *tile(AppIcon icon, std::optional<QColor> fixed, ColorRole role, int size, QWidget *parent)
{
    auto *box = new CadenceTintLabel(QString(), fixed, role, 0.12, 10, parent);
    box->setFixedSize(size, size);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new IconView(icon, role, size / 2, box);
    if (fixed)
        glyph->setFixedColor(*fixed);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
    return box;
}

} // namespace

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
    return tile(icon, color, ColorRole::primary, size, parent);
}

QWidget *iconTile(AppIcon icon, ColorRole role, int size, QWidget *parent)
{
    return tile(icon, std::nullopt, role, size, parent);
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
