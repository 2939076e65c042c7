/*
 * Shows one of several text variants in a card, with a row of pills to switch between them. The
 * variants and the chosen index are the state; the pills, the text, the copy button and the save
 * button are derived from it. New variants go through rebuild, which makes the pills again, while
 * a press goes through choose, which keeps them and animates their look. Both end in syncChosen,
 * which must run after any change to the variants, the index or the save platform, or the buttons
 * would act on an old text.
 */
#include "Components/variant_picker.h"

#include "Components/save_to_workspace_button.h"

#include "Widgets/copy_as_button.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPillAnimationMs = 200;
constexpr int kCardEntranceMs = 400;

// A fully rounded pill whose look eases between chosen and not chosen.
class VariantPill final : public QAbstractButton {
public:
    // Starts in its final look without easing, so rebuilt pills do not animate.
    VariantPill(const QString &label, bool chosen) : _chosen(chosen ? 1.0 : 0.0)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"variantPill"_s);
        _anim = new QVariantAnimation(this);
        _anim->setDuration(kPillAnimationMs);
        connect(_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _chosen = v.toDouble();
            update();
        });
    }
    void setChosen(bool chosen)
    {
        _anim->stop();
        // Starts from the value now on screen. A pill turned off when only 0.6 of the way to
        // chosen eases from 0.6 back to 0 without a jump.
        _anim->setStartValue(_chosen);
        _anim->setEndValue(chosen ? 1.0 : 0.0);
        _anim->start();
    }
    QSize sizeHint() const override
    {
        // Measured in the medium weight whether chosen or not, so the pill keeps its width when
        // the weight changes. The 32 leaves 16 px on each side of the text.
        QFont f = AppTypography::bodySmMedium().font();
        return QSize(QFontMetrics(f).horizontalAdvance(text()) + 32, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors c = AppThemeContext::colors(this);
        // Blends each channel, alpha included, by the animated fraction. At 0.5, a fill going from
        // an opaque surface to the 0.15 tint has alpha 0.575.
        const auto mix = [this](const QColor &a, const QColor &b) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * float(_chosen),
                                    a.greenF() + (b.greenF() - a.greenF()) * float(_chosen),
                                    a.blueF() + (b.blueF() - a.blueF()) * float(_chosen),
                                    a.alphaF() + (b.alphaF() - a.alphaF()) * float(_chosen));
        };
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(mix(c.cardBorder, c.accentGradientEnd), 1));
        p.setBrush(mix(c.surface, color_math::withOpacity(c.accentGradientEnd, 0.15)));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // A weight cannot be blended like a colour, so the font switches once, past the halfway
        // point.
        QFont f = (_chosen > 0.5 ? AppTypography::bodySmMedium() : AppTypography::bodySm()).font();
        p.setFont(f);
        p.setPen(mix(c.textSecondary, c.accentGradientEnd));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    double _chosen;
    QVariantAnimation *_anim = nullptr;
};

// The round gradient badge with white sparkles in the card's header.
class SparkleBadge final : public QWidget {
public:
    SparkleBadge() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor end = AppThemeContext::colors(this).accentGradientEnd;
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(end, 0.18));
        p.drawEllipse(QRectF(0, 0, 40, 40));
        QLinearGradient g(QPointF(4, 4), QPointF(36, 36));
        g.setColorAt(0, end);
        g.setColorAt(1, color_math::withOpacity(end, 0.7));
        p.setBrush(g);
        // The 32 px disc sits centred in the 40 px halo, 4 px in on each side, and the 18 px icon
        // is centred with 11 px.
        p.drawEllipse(QRectF(4, 4, 32, 32));
        icons::paint(p, QRectF(11, 11, 18, 18), AppIcon::sparkles, Qt::white);
    }
};

} // namespace

VariantPicker::VariantPicker(QList<QJsonObject> variants, QString title, QWidget *parent)
    : QWidget(parent), _variants(std::move(variants)), _title(std::move(title))
{
    setObjectName(u"variantPicker"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    _pillArea = new QScrollArea;
    _pillArea->setWidgetResizable(true);
    _pillArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _pillArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pillArea->setFixedHeight(40);
    auto *pillRow = new QWidget;
    _pills = new QHBoxLayout(pillRow);
    _pills->setContentsMargins(0, 0, 0, 0);
    _pills->setSpacing(8);
    _pillArea->setWidget(pillRow);
    layout->addWidget(_pillArea);

    auto *card = new QFrame;
    _card = card;
    card->setObjectName(u"variantCard"_s);
    style::addClass(card, u"card radius-lg"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SparkleBadge);
    auto *titleLabel = new QLabel(_title);
    style::setClass(titleLabel, u"heading-sm"_s);
    QFont tf = AppTypography::headingSm().withSize(15).withWeight(700).font();
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    titleLabel->setFont(tf);
    header->addWidget(titleLabel, 1);
    // Created empty; syncChosen gives it the text, as it does for the save button below.
    _copy = new CopyAsButton(QString());
    _copy->setObjectName(u"variantCopy"_s);
    header->addWidget(_copy, 0, Qt::AlignVCenter);
    cardLayout->addLayout(header);
    auto *rule = new QFrame;
    style::addClass(rule, u"divider"_s);
    cardLayout->addWidget(rule);
    _text = new QLabel;
    _text->setObjectName(u"variantText"_s);
    style::setClass(_text, u"body-md"_s);
    _text->setWordWrap(true);
    // Shows the variant literally, so markup characters in its text are not read as formatting.
    _text->setTextFormat(Qt::PlainText);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->setContextMenuPolicy(Qt::DefaultContextMenu);
    cardLayout->addWidget(_text);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    _save = new SaveToWorkspaceButton(SavedResult{});
    saveRow->addWidget(_save);
    cardLayout->addLayout(saveRow);
    layout->addWidget(card);

    // Needs every widget above in place, because it fills the pill row and then writes to the
    // text, copy and save widgets.
    rebuild();
    if (!_variants.isEmpty()) {
        _shownOnce = true;
        motion::entrance(card, 0, kCardEntranceMs, 0.06);
    }
}

QString VariantPicker::textOf(const QJsonObject &variant)
{
    const QJsonValue v = variant.value(u"text"_s);
    if (v.isString())
        return v.toString();
    if (v.isUndefined() || v.isNull())
        return {};
    // Other JSON values go through QVariant: the number 3 becomes "3" and true becomes "true",
    // while an array or object gives an empty string.
    return v.toVariant().toString();
}

QString VariantPicker::pillLabel(const QJsonObject &variant, int index)
{
    const QJsonValue style = variant.value(u"style"_s);
    // Only a missing or null style gets a numbered name, counted from 1, so index 0 reads "Option
    // 1". An empty string is kept as it is.
    if (style.isUndefined() || style.isNull())
        return u"Option %1"_s.arg(index + 1);
    return style.isString() ? style.toString() : style.toVariant().toString();
}

QString VariantPicker::chosenText() const
{
    return _variants.isEmpty() ? QString() : textOf(_variants.value(_index));
}

QString VariantPicker::chosenStyleLabel() const
{
    if (_variants.isEmpty())
        return {};
    const QJsonValue style = _variants.value(_index).value(u"style"_s);
    // The fallback differs from the pill's: a second variant without a style reads "Option 2" in
    // the row but is passed to the save button as "Standard".
    if (style.isUndefined() || style.isNull())
        return u"Standard"_s;
    return style.isString() ? style.toString() : style.toVariant().toString();
}

QStringList VariantPicker::pillLabels() const
{
    QStringList labels;
    // A single variant leaves nothing to choose, so it gets no labels and rebuild hides the row.
    if (_variants.size() < 2)
        return labels;
    for (int i = 0; i < _variants.size(); ++i)
        labels << pillLabel(_variants[i], i);
    return labels;
}

// Keeps the chosen position, not the chosen variant: index 1 stays 1 even if another text now
// stands there. With index 3 and a new list of two it becomes 1, and with an empty list 0.
// chosenChanged is not emitted, so a caller that tracks the index must read it again.
void VariantPicker::setVariants(QList<QJsonObject> variants)
{
    _variants = std::move(variants);
    // A shorter list cannot keep an index past its end.
    if (_index >= _variants.size())
        _index = std::max(0, int(_variants.size()) - 1);
    rebuild();
}

void VariantPicker::choose(int index)
{
    // Pressing the chosen pill again ends here, so the signal is sent only for a real change.
    if (index < 0 || index >= _variants.size() || index == _index)
        return;
    _index = index;
    // Direct children come in the order they were added, which matches the variants. The cast
    // below relies on the row holding no buttons other than VariantPill.
    const auto pills = _pillArea->widget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < pills.size(); ++i)
        static_cast<VariantPill *>(pills[i])->setChosen(i == _index);
    syncChosen();
    emit chosenChanged(_index);
}

void VariantPicker::rebuild()
{
    setVisible(!_variants.isEmpty());
    // An empty picker takes no space.
    if (_variants.isEmpty()) {
        setFixedHeight(0);
    } else {
        setMinimumHeight(0);
        // setFixedHeight(0) set both the minimum and the maximum, so both must be released for the
        // picker to grow again.
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    while (QLayoutItem *item = _pills->takeAt(0)) {
        // Null for the trailing stretch, where delete does nothing. Pills are deleted at once, not
        // later, so choose finds only the current ones among the row's children.
        delete item->widget();
        delete item;
    }
    const QStringList labels = pillLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto *pill = new VariantPill(labels[i], i == _index);
        connect(pill, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        _pills->addWidget(pill);
    }
    // The loop above removed the old stretch too. Without a new one the pills would spread over
    // the row instead of staying at the left.
    _pills->addStretch();
    _pillArea->setVisible(labels.size() > 1);
    syncChosen();
}

void VariantPicker::setSavePlatform(std::optional<QString> platform)
{
    _savePlatform = std::move(platform);
    // The save button holds a result handed to it earlier, so the new platform reaches it only by
    // handing over the whole result again.
    syncChosen();
}

void VariantPicker::syncChosen()
{
    _text->setText(chosenText());
    _copy->setText(chosenText());
    _save->setResult({chosenText(), _title, chosenStyleLabel(), _savePlatform});
}
