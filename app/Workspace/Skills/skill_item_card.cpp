/*
 * Builds the card for one skill: a head with icon, name, badge, description and actions menu, then
 * a strip that folds the instructions out beneath it. The constructor makes the widgets and wires
 * them up once, and afterwards setExpanded() is what changes the arrow, the strip's text and the
 * visibility of the instructions together. Menu entries go through choose(), which hands over to
 * the callbacks given at construction, so the card itself changes no skill. Copying is handled
 * here and takes the instructions from the stored skill, not from the rendered view.
 */
#include "Workspace/Skills/skill_item_card.h"

#include "Components/markdown_view.h"
#include "Components/page_chrome.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Workspace/Skills/skills_logic.h"
#include "Workspace/Skills/skills_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCopiedMs = 2000;
constexpr qreal kInlineCodeSize = 11.5;
constexpr qreal kLineHeight = 1.4;

// The strip under the card's head: a press anywhere on it but the copy button toggles, and so
// do Space and Enter while it has the keyboard, so the rules open without a mouse.
class ToggleStrip final : public QWidget {
public:
    explicit ToggleStrip(std::function<void()> onTap, QWidget *parent) : QWidget(parent), _onTap(std::move(onTap))
    {
        // The hand cursor marks the whole strip as clickable, and strong focus lets both Tab and a
        // click give it the keyboard.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_StyledBackground);   // the theme's focus ring is the strip's border
        style::addClass(this, u"skill-toggle"_s);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed even when the mouse has moved off
        // it, so the position test lets a user drag away to cancel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && _onTap) {
            _onTap();
            // Returning here leaves the key event accepted, so a parent does not act on the same
            // key press.
            return;
        }
        // QWidget ignores keys it has no use for, which passes them on to the parent.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

} // namespace

SkillItemCard::SkillItemCard(WorkspaceSkill skill, QColor accent, Actions actions, QWidget *parent)
    : TintPanel(std::nullopt, 0, 0, 16, parent)
    , _skill(std::move(skill))
    , _accent(accent)
    , _actions(std::move(actions))
{
    // From here on the skill is read from _skill, since the skill parameter has been moved from;
    // accent was copied and stays usable.
    setObjectName(u"skillCard"_s);
    const AppColors c = AppThemeContext::colors(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(skills_ui::emojiTile(skills_logic::cardIcon(_skill.icon), accent, 42, 22, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = skills_ui::label(_skill.name, u"title-sm"_s, this);
    name->setObjectName(u"skillName"_s);
    titleRow->addWidget(name);
    if (skills_logic::showsCategoryBadge(_skill.category)) {
        auto *badge = skills_ui::badge(_skill.category, accent, this);
        badge->setObjectName(u"skillCategoryBadge"_s);
        titleRow->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, so the badge stays right after the name instead of
    // drifting to the far side.
    titleRow->addStretch();
    texts->addLayout(titleRow);
    // Without a description no label is added, so the texts column does not keep a spacing of 4
    // for an empty line.
    if (!_skill.description.isEmpty())
        texts->addWidget(skills_ui::label(_skill.description, u"body-sm"_s, this));
    head->addLayout(texts, 1);

    auto *more = new QToolButton(this);
    more->setObjectName(u"skillActions"_s);
    more->setAccessibleName(u"Skill actions"_s);
    more->setIcon(icons::icon(AppIcon::moreHorizontal, ColorRole::textSecondary));
    more->setIconSize(QSize(18, 18));
    more->setPopupMode(QToolButton::InstantPopup);
    // The button opens its menu at once on a press, so the small arrow Qt draws for a menu is
    // taken away and leaves just the icon.
    more->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    more->setCursor(Qt::PointingHandCursor);
    style::addClass(more, u"ghost"_s);
    auto *menu = new QMenu(more);
    menu->setObjectName(u"skillActionsMenu"_s);
    // Each value must be one that choose() compares against, as an entry with another value would
    // do nothing when picked.
    const auto entry = [this, menu](AppIcon icon, const QString &text, const QString &value, ColorRole role) {
        QAction *action = menu->addAction(icons::icon(icon, role), text);
        action->setData(value);
        // The lambda keeps its own copy of value, and having the card as context ends the
        // connection when the card is destroyed.
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    };
    entry(AppIcon::edit, u"Edit"_s, u"edit"_s, ColorRole::textPrimary);
    entry(AppIcon::copy, u"Duplicate"_s, u"duplicate"_s, ColorRole::textPrimary);
    entry(AppIcon::download, u"Export JSON"_s, u"export"_s, ColorRole::textPrimary);
    menu->addSeparator();
    entry(AppIcon::trash, u"Delete"_s, u"delete"_s, ColorRole::error);
    more->setMenu(menu);
    head->addWidget(more, 0, Qt::AlignTop);
    column->addLayout(head);

    // _expanded is read when the strip is tapped, not when the lambda is made, so successive taps
    // alternate.
    auto *strip = new ToggleStrip([this] { setExpanded(!_expanded); }, this);
    strip->setObjectName(u"skillInstructionsToggle"_s);
    strip->setAccessibleName(u"View Instructions & Rules"_s);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(4, 4, 0, 4);
    stripRow->setSpacing(6);
    _arrow = new IconView(AppIcon::chevronDown, ColorRole::textSecondary, 16, strip);
    stripRow->addWidget(_arrow);
    // Created empty because setExpanded() at the end of the constructor writes the text that fits
    // the state.
    _stripLabel = skills_ui::label(QString(), u"label-md text-secondary"_s, strip);
    _stripLabel->setObjectName(u"skillInstructionsLabel"_s);
    stripRow->addWidget(_stripLabel, 1);
    auto *copy = page_chrome::ghostIconButton(AppIcon::copy, u"Copy Instructions"_s, u"copyInstructions"_s, strip,
                                              u"small"_s);
    connect(copy, &QToolButton::clicked, this, &SkillItemCard::copyInstructions);
    stripRow->addWidget(copy);
    column->addWidget(strip);

    _instructions = new MarkdownView(accent, true, this);
    _instructions->setObjectName(u"skillInstructions"_s);
    const QFont code = AppTypography::mono().withSize(kInlineCodeSize).font();
    _instructions->setLook(MarkdownLook{.inlineCodeFont = code, .inlineCodeColor = accent,
                                        .inlineCodeBackground = c.card, .lineHeight = kLineHeight});
    // The display form goes to the view alone; _skill keeps the instructions as they came, for
    // copyInstructions() and skill().
    _instructions->setMarkdown(skills_logic::markdownForDisplay(_skill.instructions));
    _instructions->hide();
    column->addWidget(_instructions);
    // Must come after the arrow, the strip label and the instructions view exist, because
    // setExpanded() uses the three without a null check.
    setExpanded(false);
}

void SkillItemCard::setExpanded(bool expanded)
{
    _expanded = expanded;
    _arrow->setIcon(expanded ? AppIcon::chevronUp : AppIcon::chevronDown);
    _stripLabel->setText(expanded ? u"Hide Instructions"_s : u"View Instructions & Rules"_s);
    _instructions->setVisible(expanded);
}

void SkillItemCard::choose(const QString &value)
{
    // Points at the member rather than copying the function. An unknown value gives null, and a
    // callback the owner left unset is empty; both end without a call, where calling an empty
    // std::function would throw.
    const std::function<void()> *action = value == u"edit"_s        ? &_actions.edit
                                          : value == u"duplicate"_s ? &_actions.duplicate
                                          : value == u"export"_s    ? &_actions.exportJson
                                          : value == u"delete"_s    ? &_actions.remove
                                                                    : nullptr;
    if (action && *action)
        (*action)();
}

void SkillItemCard::copyInstructions()
{
    QApplication::clipboard()->setText(_skill.instructions);
    StudioErgonomicsService::instance().feedbackCopy();
    showVSnackBar(this, u"Instructions copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(kCopiedMs));
}
