#include "Chat/chat_cards.h"

#include "Chat/chat_logic.h"
#include "Chat/chat_message.h"
#include "Chat/chat_widgets.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/flow_layout.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kViolet(0x8B, 0x5C, 0xF6);

QWidget *chipsRow(const QList<chat_logic::Chip> &chips, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"chatCardChips"_s);
    auto *flow = new FlowLayout(row, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto &c : chips)
        flow->addWidget(chat_ui::chip(c.text, c.maxWidth, row));
    return row;
}

QPushButton *filledButton(const QString &text, const QColor &color, std::optional<AppIcon> icon, QWidget *parent)
{
    auto *b = new AccentButton(text, color, accent_ink::Look::filled, 10, parent);
    b->setStyleSheet(u"border: none; padding: 8px 14px; font-weight: 600;"_s);
    if (icon)
        b->setIcon(icons::icon(*icon, Qt::white, 16));
    literal_text::keepWholeAsPolished(b);
    return b;
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    style::addClass(b, u"ghost"_s);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget *frameWith(QWidget *owner, const QColor &outline, QVBoxLayout *&column)
{
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 8, 0, 0);
    auto *frame = new TintFrame(outline, 0.06, 0.55, 14, owner);
    outer->addWidget(frame);
    column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);
    return frame;
}

QWidget *header(AppIcon icon, const QColor &color, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *view = new IconView(icon, ColorRole::textPrimary, 20, w);
    view->setFixedColor(color);
    row->addWidget(view, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *t = chat_ui::label(title, u"title-sm text-primary"_s, w);
    t->setObjectName(u"chatCardTitle"_s);
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto *s = chat_ui::label(subtitle, u"caption"_s, w);
        s->setWordWrap(true);
        texts->addWidget(s);
    }
    row->addLayout(texts, 1);
    return w;
}

} // namespace

ActionConfirmCard::ActionConfirmCard(const ChatMessage &message, QColor accent, std::function<void()> onConfirm,
                                     std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"actionConfirmCard"_s);
    const QJsonObject action = message.action.value_or(QJsonObject());
    const chat_logic::ActionKind kind = chat_logic::actionKindOf(action);
    const QColor color = kind.color.isValid() ? kind.color : accent;
    const QString status = message.pendingActionStatus.value_or(u"pending"_s);
    const AppColors c = AppThemeContext::colors(this);
    if (status == u"executed"_s || status == u"cancelled"_s || status == u"failed"_s) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 8, 0, 0);
        if (status == u"executed"_s)
            outer->addWidget(chat_ui::statusPill(kind.executedText, c.success, AppIcon::checkCircle, this));
        else if (status == u"cancelled"_s)
            outer->addWidget(chat_ui::statusPill(u"Cancelled"_s, c.textTertiary, AppIcon::close, this));
        else
            outer->addWidget(chat_ui::statusPill(u"Something went wrong"_s, c.error, AppIcon::errorOutline, this));
        return;
    }
    QVBoxLayout *column = nullptr;
    frameWith(this, color, column);
    AppIcon icon = AppIcon::edit;
    if (kind.type == u"update_brand_profile"_s)
        icon = AppIcon::sparkles;
    else if (kind.type == u"schedule_social_post"_s)
        icon = AppIcon::calendar;
    else if (kind.type == u"query_workspace_analytics"_s)
        icon = AppIcon::diagnostics;
    column->addWidget(header(icon, color, kind.title, {}, this));
    const auto chips = chat_logic::actionChips(action);
    if (!chips.isEmpty())
        column->addWidget(chipsRow(chips, this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (status == u"confirming"_s || status == u"cancelling"_s) {
        auto *spinner = new ProgressSpinner(18, 2, ColorRole::primary, this);
        spinner->setObjectName(u"actionBusy"_s);
        spinner->setFixedColor(accent);
        buttons->addWidget(spinner);
    } else {
        auto *decline = textButton(u"Decline"_s, this);
        decline->setObjectName(u"actionDecline"_s);
        connect(decline, &QPushButton::clicked, this, [onCancel] { if (onCancel) onCancel(); });
        buttons->addWidget(decline);
        const bool brand = kind.type == u"update_brand_profile"_s;
        auto *confirm = filledButton(brand ? u"Apply to Workspace"_s : u"Confirm & Execute"_s, color,
                                     brand ? std::optional(AppIcon::sparkles) : std::nullopt, this);
        confirm->setObjectName(u"actionConfirm"_s);
        connect(confirm, &QPushButton::clicked, this, [onConfirm] { if (onConfirm) onConfirm(); });
        buttons->addWidget(confirm);
    }
    column->addLayout(buttons);
}

ApplyToWorkspaceCard::ApplyToWorkspaceCard(const QJsonObject &proposal, const QString &status,
                                           std::function<void()> onApply, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"applyToWorkspaceCard"_s);
    const AppColors c = AppThemeContext::colors(this);
    QVBoxLayout *column = nullptr;
    frameWith(this, kViolet, column);
    column->addWidget(header(AppIcon::sparkles, kViolet, u"Brand Profile Proposal"_s,
                             u"Sync proposed brand identity directly to workspace"_s, this));
    const auto chips = chat_logic::brandProposalChips(proposal);
    if (!chips.isEmpty())
        column->addWidget(chipsRow(chips, this));
    if (status == u"applied"_s) {
        column->addWidget(chat_ui::statusPill(u"Applied to Workspace brand settings"_s, c.success, AppIcon::checkCircle, this));
    } else if (status == u"dismissed"_s) {
        column->addWidget(chat_ui::statusPill(u"Proposal dismissed"_s, c.textTertiary, AppIcon::close, this));
    } else if (status == u"failed"_s) {
        column->addWidget(
            chat_ui::statusPill(u"Failed to apply settings. Please retry."_s, c.error, AppIcon::errorOutline, this));
    } else {
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        if (status == u"applying"_s) {
            auto *spinner = new ProgressSpinner(18, 2, ColorRole::primary, this);
            spinner->setObjectName(u"proposalBusy"_s);
            spinner->setFixedColor(kViolet);
            buttons->addWidget(spinner);
        } else {
            auto *dismiss = textButton(u"Dismiss"_s, this);
            dismiss->setObjectName(u"proposalDismiss"_s);
            connect(dismiss, &QPushButton::clicked, this, [onDismiss] { if (onDismiss) onDismiss(); });
            buttons->addWidget(dismiss);
            auto *apply = filledButton(u"Apply to Workspace"_s, kViolet, AppIcon::sparkles, this);
            apply->setObjectName(u"proposalApply"_s);
            connect(apply, &QPushButton::clicked, this, [onApply] { if (onApply) onApply(); });
            buttons->addWidget(apply);
        }
        column->addLayout(buttons);
    }
}
