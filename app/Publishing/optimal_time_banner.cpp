/*
 * Builds the small shared parts of the publishing screens: plain labels, send buttons with a
 * spinner, a page's tab order and tinted cards. A card keeps either a fixed colour or a theme role
 * and resolves it only when it paints, so a theme change needs no more than a repaint. The
 * suggestion banner builds its widgets once, and each later change goes through refresh(), which
 * sets texts, visibility and tint from the suggestion and the applied flag.
 */
#include "Publishing/optimal_time_banner.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QColor kGreen(0xFF10B981);
constexpr int kRadius = 14;
} // namespace

QLabel *publishing_ui::textLabel(const QString &text, const QString &classes, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    style::addClass(label, classes);
    return label;
}

// The spinner comes back through the out parameter and is owned by the button. Its visibility is
// not set here, so the caller has to switch between label and spinner.
QPushButton *publishing_ui::sendButton(const QString &text, const QString &objectName, const QString &fillClass,
                                      ProgressSpinner **spinner, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, fillClass);
    auto *inside = new QHBoxLayout(button);
    inside->setContentsMargins(0, 0, 0, 0);
    *spinner = new ProgressSpinner(18, 2, ColorRole::textOnPrimary, button);
    (*spinner)->setFixedColor(Qt::white);
    inside->addWidget(*spinner, 0, Qt::AlignCenter);
    return button;
}

void publishing_ui::placeLastInTabOrder(QWidget *page, const QList<QWidget *> &last)
{
    // A widget counts as listed when it is in the list itself or lies inside one that is, so the
    // inner parts of a listed control are not put into the order a second time.
    const auto within = [](const QList<QWidget *> &list, const QWidget *w) {
        return std::any_of(list.cbegin(), list.cend(), [w](const QWidget *o) { return o == w || o->isAncestorOf(w); });
    };
    QList<QWidget *> order;
    // The chain is a ring through the whole window; the page's controls are read off it in turn.
    QWidget *start = page->window();
    // The walk ends when the ring comes back to the window, and the null check ends it if the
    // chain breaks off. The order is collected first and changed only afterwards, because
    // setTabOrder() rewrites the very chain being read.
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        // A part that hands its focus on (a text field's viewport) goes with its control.
        if (page->isAncestorOf(w) && !within(last, w) && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus))
            order << w;
    }
    order += last;
    // Each call puts the second widget right after the first, so the pairs must run from front to
    // back: for A, B, C that is A-B, then B-C. With fewer than two widgets nothing changes.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

TintCard::TintCard(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    // A role is looked up during painting, so repainting is enough to pick up the new theme's
    // colour.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void TintCard::setTint(const QColor &color, qreal borderWidth)
{
    _tint = color;
    // tint() prefers a role over the fixed colour, so a role left from an earlier call would hide
    // the new colour.
    _role.reset();
    _border = borderWidth;
    update();
}

void TintCard::setTint(ColorRole role, qreal borderWidth)
{
    _role = role;
    _border = borderWidth;
    update();
}

QColor TintCard::tint() const
{
    return _role ? colorFor(*_role) : _tint;
}

void TintCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint();
    // Fill and border share one colour and differ only in opacity, 8% against 35%. Any alpha in
    // the given tint is replaced.
    fill.setAlphaF(0.08);
    QColor edge = tint();
    edge.setAlphaF(0.35);
    p.setPen(QPen(edge, _border));
    p.setBrush(fill);
    // A pen is drawn centred on its path, so half the border would fall outside the widget and be
    // cut off. A border of 1.0 moves the path in by 0.5 on each side.
    const qreal inset = _border / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
}

OptimalTimeSuggestionBanner::OptimalTimeSuggestionBanner(OptimalTimeSuggestion suggestion,
                                                         std::function<void()> onApply, bool isApplied,
                                                         QWidget *parent)
    : TintCard(parent), _suggestion(std::move(suggestion)), _onApply(std::move(onApply)), _applied(isApplied)
{
    setObjectName(u"optimalTimeBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    _icon = new IconView(AppIcon::sparkles, ColorRole::accent, 20, this);
    row->addWidget(_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    _title = new QLabel(this);
    _title->setObjectName(u"bannerTitle"_s);
    _title->setTextFormat(Qt::PlainText);
    style::addClass(_title, u"title-sm"_s);
    titleRow->addWidget(_title);
    _badge = new TintBadge(u"Recommended"_s, ColorRole::success, 10, TintBadge::Look::tinted, this);
    titleRow->addWidget(_badge);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    _reason = new ElidedLabel(QString(), this);
    _reason->setObjectName(u"bannerReason"_s);
    // The ignored width hint keeps a long reason from widening the banner; the label gets whatever
    // room the row leaves.
    _reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    style::addClass(_reason, u"body-sm text-secondary"_s);
    texts->addWidget(_reason);
    row->addLayout(texts, 1);

    _appliedText = new QLabel(u"Applied"_s, this);
    _appliedText->setObjectName(u"bannerApplied"_s);
    style::addClass(_appliedText, u"label-md text-success"_s);
    row->addWidget(_appliedText, 0, Qt::AlignVCenter);
    _apply = new QPushButton(u"Apply"_s, this);
    _apply->setObjectName(u"bannerApply"_s);
    _apply->setCursor(Qt::PointingHandCursor);
    style::addClass(_apply, u"text"_s);
    // The check matters because calling an empty std::function throws std::bad_function_call. The
    // click does not mark the banner as applied: the caller does that through setSuggestion().
    connect(_apply, &QPushButton::clicked, this, [this] {
        if (_onApply)
            _onApply();
    });
    row->addWidget(_apply, 0, Qt::AlignVCenter);
    refresh();
}

void OptimalTimeSuggestionBanner::setSuggestion(const OptimalTimeSuggestion &suggestion, bool isApplied)
{
    _suggestion = suggestion;
    _applied = isApplied;
    refresh();
}

void OptimalTimeSuggestionBanner::refresh()
{
    _title->setText(u"Best time: "_s + _suggestion.fullLabel());
    _badge->setVisible(_suggestion.isDataDriven);
    _reason->setFullText(_suggestion.reason);
    _icon->setIcon(_applied ? AppIcon::checkCircle : AppIcon::sparkles);
    // The applied green is a fixed colour, while the accent is a role that follows the theme. Icon
    // and card must switch together, so both are set again on every refresh.
    if (_applied)
        _icon->setFixedColor(kGreen);
    else
        _icon->setRole(ColorRole::accent);
    _appliedText->setVisible(_applied);
    _apply->setVisible(!_applied);
    if (_applied)
        setTint(kGreen);
    else
        setTint(ColorRole::accent);
}

