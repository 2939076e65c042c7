/*
 * Holds the contents of two sheets: a form that creates or edits a skill, and a library of presets
 * that can be installed into the workspace. Each sheet's static open() builds the content, waits
 * for VSheet to finish and turns its result into a bool, so a sheet that ends without a value
 * counts as false. Writes go through SkillService in coroutines that the sheet may not outlive, so
 * save() and install() check a QPointer after waiting, before they touch a member again. What the
 * user sees is derived from a little state, redrawn by refreshChoices() in the form and
 * refreshButtons() in the library.
 */
#include "Workspace/Skills/skill_sheets.h"

#include "Components/tint_panel.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Skills/skills_logic.h"
#include "Workspace/Skills/skills_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSheetMaxWidth = 750;
// A fraction, not pixels: it is passed to the sheet as maxHeightFraction, so 0.85 stands for 85
// percent.
constexpr double kSheetHeight = 0.85;
constexpr int kIconTile = 44;
// Lines of text the instructions field may grow to before it scrolls.
constexpr int kInstructionLines = 8;
const QColor kAmber(0xF5, 0x9E, 0x0B);

// The caller decides what closing means: the editor passes a close without a value, the library
// one with true.
QToolButton *closeButton(QWidget *parent, std::function<void()> onPressed)
{
    auto *close = new QToolButton(parent);
    close->setObjectName(u"sheetClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(parent).textSecondary, 18));
    close->setCursor(Qt::PointingHandCursor);
    style::addClass(close, u"ghost"_s);
    // With parent as context the handler is dropped when the sheet is destroyed, so its captured
    // this is not used after that.
    QObject::connect(close, &QToolButton::clicked, parent, std::move(onPressed));
    return close;
}

QVBoxLayout *sheetColumn(QWidget *sheet)
{
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    return column;
}

void failureSnack(QWidget *context, const QString &message)
{
    showVSnackBar(context, message, SnackBarOptions{}.withIsError(true));
}

} // namespace

ChoiceChip::ChoiceChip(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Plain text keeps QLabel from guessing the format and reading a text with tags in it as rich
    // text.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // A QLabel takes no focus by default, and without it keyPressEvent() would not be reached.
    setFocusPolicy(Qt::StrongFocus);
}

void ChoiceChip::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the chip does not count, so a press can be cancelled by moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ChoiceChip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit clicked();
    else
        QLabel::keyPressEvent(event);
}

// ---- editor

SkillEditSheet::SkillEditSheet(QString workspaceId, std::optional<WorkspaceSkill> skill, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _skill(std::move(skill))
    , _selectedIcon(_skill && !_skill->icon.isEmpty() ? _skill->icon : u"⚡"_s)
    , _selectedCategory(_skill && !_skill->category.isEmpty() ? _skill->category : u"Custom"_s)
{
    // By now the icon and category are set: an existing skill brings its own, while a new skill,
    // or one whose icon or category is empty, starts from ⚡ and Custom. save() therefore has a
    // value for both even when the user picks nothing.
    setObjectName(u"SkillEditSheet"_s);
    const AppColors c = AppThemeContext::colors(this);
    auto *column = sheetColumn(this);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(skills_ui::label(isEditing() ? u"Edit Skill"_s : u"Create Custom Skill"_s, u"heading-sm"_s, this), 1);
    titleRow->addWidget(closeButton(this, [this] { VSheet::close(this); }));
    column->addLayout(titleRow);

    column->addWidget(skills_ui::label(u"Skill Icon / Emoji"_s, u"label-md"_s, this));
    column->addWidget(buildIcons());
    column->addWidget(skills_ui::label(u"Category"_s, u"label-md"_s, this));
    column->addWidget(buildCategories());

    column->addWidget(skills_ui::label(u"Skill Name *"_s, u"label-md"_s, this));
    _name = new QLineEdit(_skill ? _skill->name : QString(), this);
    _name->setObjectName(u"skillNameField"_s);
    _name->setPlaceholderText(u"e.g., Viral Hook Architect, SaaS Storyteller"_s);
    column->addWidget(_name);
    // Both error labels are created with their final text and hidden; validate() just switches
    // their visibility.
    _nameError = skills_ui::label(u"Please enter a skill name"_s, u"body-sm text-error"_s, this);
    _nameError->setObjectName(u"skillNameError"_s);
    _nameError->hide();
    column->addWidget(_nameError);

    column->addWidget(skills_ui::label(u"Short Description"_s, u"label-md"_s, this));
    _description = new QLineEdit(_skill ? _skill->description : QString(), this);
    _description->setObjectName(u"skillDescriptionField"_s);
    _description->setPlaceholderText(u"Brief summary of what this skill accomplishes..."_s);
    column->addWidget(_description);

    auto *instructionsHead = new QHBoxLayout;
    instructionsHead->addWidget(skills_ui::label(u"Skill Instructions / Rules *"_s, u"label-md"_s, this), 1);
    auto *markdown = skills_ui::label(u"Markdown supported"_s, u"label-sm text-tertiary"_s, this);
    markdown->setWordWrap(false);
    instructionsHead->addWidget(markdown);
    column->addLayout(instructionsHead);

    auto *tags = new QWidget(this);
    auto *tagFlow = new FlowLayout(tags, 6, 6);
    tagFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto &tag : skills_logic::promptTags()) {
        auto *chip = new QPushButton(u"+ "_s + tag.label, tags);
        chip->setObjectName(u"promptTag_"_s + tag.label);
        chip->setCursor(Qt::PointingHandCursor);
        // A tag goes in where the caret is; the field keeps its focus and selection.
        chip->setFocusPolicy(Qt::NoFocus);
        style::addClass(chip, u"chip small"_s);
        // The handler captures this copy, because the click comes after the loop and its reference
        // to the tag are gone.
        const QString text = tag.text;
        connect(chip, &QPushButton::clicked, this, [this, text] { insertPromptTag(text); });
        tagFlow->addWidget(chip);
    }
    column->addWidget(tags);

    _instructions = new QPlainTextEdit(_skill ? _skill->instructions : QString(), this);
    _instructions->setObjectName(u"skillInstructionsField"_s);
    _instructions->setTabChangesFocus(true);   // Tab moves on instead of trapping the keyboard here
    _instructions->setFont(AppTypography::mono().font());
    _instructions->setPlaceholderText(u"# Objective\nDefine strict instructions or formula rules...\n\n# Constraints\n"
                                      "1. Do not use generic buzzwords\n2. Output 3 variations"_s);
    // Measured after setFont(), so the height follows the monospaced font. With a line spacing of
    // 18, for example, the field is between 18 * 4 + 20 = 92 and 18 * 8 + 20 = 164 pixels high.
    const int line = QFontMetrics(_instructions->font()).lineSpacing();
    _instructions->setMinimumHeight(line * 4 + 20);
    _instructions->setMaximumHeight(line * kInstructionLines + 20);
    column->addWidget(_instructions);
    _instructionsError = skills_ui::label(u"Please enter instruction prompt"_s, u"body-sm text-error"_s, this);
    _instructionsError->setObjectName(u"skillInstructionsError"_s);
    _instructionsError->hide();
    column->addWidget(_instructionsError);

    _saveButton = new GradientButton(isEditing() ? u"Update Skill"_s : u"Create Skill"_s, {}, this);
    _saveButton->setObjectName(u"saveSkillButton"_s);
    // The handler holds a guarded pointer, so a press that arrives when the sheet is gone starts
    // no save.
    QPointer<SkillEditSheet> self = this;
    _saveButton->setOnPressed([self] {
        if (self)
            detached_task::runDetached(self->save(), u"SkillEditSheet.save"_s);
    });
    column->addSpacing(6);
    column->addWidget(_saveButton);
    Q_UNUSED(c);
    // Marks the starting icon and category, which needs the tiles and chips built above.
    refreshChoices();
}

QWidget *SkillEditSheet::buildIcons()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"skillIconStrip"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(false);
    // The row is 46 high, a 44 tile with a margin of 1 above and below, which leaves 20 of the 66
    // pixels for the horizontal scroll bar.
    scroll->setFixedHeight(kIconTile + 22);
    style::addClass(scroll, u"transparent"_s);
    // Made without a parent, since setWidget() below hands the row over to the scroll area.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(8);
    for (const QString &icon : skills_logic::editorIcons()) {
        auto *tile = new QPushButton(icon, row);
        tile->setObjectName(u"skillIconTile"_s);
        tile->setAccessibleName(icon);
        tile->setFixedSize(kIconTile, kIconTile);
        tile->setFont(skills_ui::emojiFont(20));
        tile->setCursor(Qt::PointingHandCursor);
        style::addClass(tile, u"skill-icon-tile"_s);
        connect(tile, &QPushButton::clicked, this, [this, icon] { selectIcon(icon); });
        layout->addWidget(tile);
        // Kept so that refreshChoices() can find the selected tile by comparing its text with the
        // chosen icon.
        _iconTiles << tile;
    }
    // The scroll area is set not to resize its widget, so the row takes its size from its layout
    // here.
    row->adjustSize();
    scroll->setWidget(row);
    return scroll;
}

QWidget *SkillEditSheet::buildCategories()
{
    auto *box = new QWidget(this);
    auto *flow = new FlowLayout(box, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &category : skills_logic::categories()) {
        // A label, so that the "&" of a category is shown as written.
        auto *chip = new ChoiceChip(category, box);
        chip->setObjectName(u"skillCategoryChip"_s);
        // refreshChoices() compares this property with the chosen category, so the match does not
        // depend on the label's text.
        chip->setProperty("category", category);
        style::addClass(chip, u"skill-category"_s);
        connect(chip, &ChoiceChip::clicked, this, [this, category] { selectCategory(category); });
        flow->addWidget(chip);
        _categoryChips << chip;
    }
    return box;
}

void SkillEditSheet::refreshChoices()
{
    // The theme's rules read the "selected" property.
    for (QPushButton *tile : std::as_const(_iconTiles)) {
        // An icon that is not among the tiles leaves them all unmarked, yet it stays in
        // _selectedIcon and is saved again unless the user picks another.
        tile->setProperty("selected", tile->text() == _selectedIcon);
        // Qt does not reapply style sheet rules when a dynamic property changes, so without this
        // the old highlight would stay.
        style::repolish(tile);
    }
    for (QLabel *chip : std::as_const(_categoryChips)) {
        chip->setProperty("selected", chip->property("category").toString() == _selectedCategory);
        style::repolish(chip);
    }
}

void SkillEditSheet::selectIcon(const QString &icon)
{
    _selectedIcon = icon;
    refreshChoices();
}

void SkillEditSheet::selectCategory(const QString &category)
{
    _selectedCategory = category;
    refreshChoices();
}

void SkillEditSheet::insertPromptTag(const QString &text)
{
    // textCursor() returns a copy; the edits below reach the document at once, but the visible
    // caret moves only with setTextCursor() at the end.
    QTextCursor cursor = _instructions->textCursor();
    // A field without focus, selection or a moved caret counts as untouched, and -1 is passed for
    // both ends. With "abc" a caret after "b" gives 2 and 2, and a selection of "bc" gives 1 and
    // 3.
    const bool hasCaret = _instructions->hasFocus() || cursor.hasSelection() || cursor.position() > 0;
    const int start = hasCaret ? cursor.selectionStart() : -1;
    const int end = hasCaret ? cursor.selectionEnd() : -1;
    const auto inserted = skills_logic::insertPromptTag(_instructions->toPlainText(), start, end, text);
    // One edit, so that undo takes the tag back whole.
    cursor.beginEditBlock();
    // The helper returns the complete new text, so the whole document is selected and insertText()
    // replaces it.
    cursor.select(QTextCursor::Document);
    cursor.insertText(inserted.text);
    cursor.endEditBlock();
    // The caret is an index into the new text, so it can be set only once that text is in place.
    cursor.setPosition(inserted.caret);
    _instructions->setTextCursor(cursor);
}

bool SkillEditSheet::validate()
{
    // Trimming serves the test alone: a name of three spaces is refused, while " Hook " passes and
    // save() sends it with its spaces.
    const bool nameOk = !_name->text().trimmed().isEmpty();
    const bool instructionsOk = !_instructions->toPlainText().trimmed().isEmpty();
    _nameError->setVisible(!nameOk);
    _instructionsError->setVisible(!instructionsOk);
    // Showing or hiding an error changes the height of the form, so the sheet is laid out again;
    // outside a sheet there is nothing to do.
    if (auto *sheet = VSheet::of(this))
        sheet->relayout();
    return nameOk && instructionsOk;
}

QCoro::Task<> SkillEditSheet::save()
{
    // _saving is tested first and set before the first wait, so a second press during a save
    // returns here without sending the skill twice.
    if (_saving || !validate())
        co_return;
    _saving = true;
    _saveButton->setLoading(true, QString());
    QPointer self = this;
    // These copies live in the coroutine, so the request does not depend on the fields, which may
    // be edited or destroyed while it runs.
    const QString workspaceId = _workspaceId;
    const QString name = _name->text();
    const QString description = _description->text();
    const QString instructions = _instructions->toPlainText();
    const QString icon = _selectedIcon;
    const QString category = _selectedCategory;
    // The handler just records the message, because at that point the sheet may already be gone;
    // it is shown after the check on self.
    std::optional<QString> failure;
    try {
        // The skill given at construction decides: with one, its id is updated; without, a new
        // skill is created.
        if (_skill) {
            const QString id = _skill->id;
            co_await SkillService::updateSkill(workspaceId, id, name, description, instructions, icon, category);
        } else {
            co_await SkillService::createSkill(workspaceId, name, description, instructions, icon, category);
        }
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    // If the sheet was closed during the wait, neither success nor failure is reported here and no
    // member is touched.
    if (!self)
        co_return;
    if (!failure) {
        // Saving stays on until the sheet is gone.
        VSheet::close(this, QVariant(true));
        co_return;
    }
    // The sheet stays open with its fields as they are, and resetting _saving and the button
    // afterwards lets the user try again.
    showVSnackBar(this, u"Failed to save skill: "_s + *failure, SnackBarOptions{}.withIsError(true));
    _saving = false;
    _saveButton->setLoading(false);
}

QCoro::Task<bool> SkillEditSheet::open(QWidget *context, QString workspaceId, std::optional<WorkspaceSkill> skill)
{
    auto *content = new SkillEditSheet(std::move(workspaceId), std::move(skill));
    // Asks the content whether it is editing, because the skill parameter has been moved into it
    // by now.
    VSheetOptions options{.label = content->isEditing() ? u"Edit Skill"_s : u"Create Custom Skill"_s,
                          .maxWidth = kSheetMaxWidth, .dismissible = true, .maxHeightFraction = kSheetHeight};
    const std::optional<QVariant> result = co_await VSheet::open(context, content, options);
    // A dismissed sheet has no result and an empty QVariant converts to false, so true comes back
    // just for the close after a successful save.
    co_return result && result->toBool();
}

// ---- presets library

SkillPresetsSheet::SkillPresetsSheet(QString workspaceId, const QList<WorkspaceSkill> &skills, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _installed(skills_logic::installedNames(skills))
{
    setObjectName(u"SkillPresetsSheet"_s);
    auto *column = sheetColumn(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *sparkle = new QLabel(this);
    sparkle->setPixmap(icons::pixmap(AppIcon::sparkles, kAmber, 22));
    titleRow->addWidget(sparkle);
    titleRow->addWidget(skills_ui::label(u"Curated Skills Library"_s, u"heading-sm"_s, this), 1);
    // Closing with this button yields true whether or not a preset was installed, and open()
    // passes that on to its caller.
    titleRow->addWidget(closeButton(this, [this] { VSheet::close(this, QVariant(true)); }));
    column->addLayout(titleRow);
    column->addWidget(skills_ui::label(u"One-click install tested creator guardrails & viral formats into your workspace."_s,
                                       u"body-sm"_s, this));
    column->addSpacing(4);

    for (const SkillPreset &preset : skills_logic::curatedPresets()) {
        auto *card = new TintPanel(std::nullopt, 0, 0, 14, this);
        card->setObjectName(u"presetCard"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(skills_ui::emojiTile(preset.icon, kAmber, 40, 20, card), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *name = skills_ui::label(preset.name, u"title-sm"_s, card);
        name->setObjectName(u"presetName"_s);
        nameRow->addWidget(name);
        nameRow->addWidget(skills_ui::badge(preset.category, kAmber, card, 0.15), 0, Qt::AlignTop);
        nameRow->addStretch();
        texts->addLayout(nameRow);
        texts->addWidget(skills_ui::label(preset.description, u"body-sm"_s, card));
        row->addLayout(texts, 1);
        // An otherwise empty slot for the card's action. refreshButtons() refills it as the state
        // changes, and the rest of the card stays untouched.
        auto *holder = new QWidget(card);
        holder->setObjectName(u"presetAction_"_s + preset.name);
        auto *holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        row->addWidget(holder, 0, Qt::AlignVCenter);
        // The name ties the slot to its preset: refreshButtons() uses it to tell which state
        // applies and to find the preset again.
        _buttonSlots.append({preset.name, holder});
        column->addWidget(card);
        column->addSpacing(2);
    }
    refreshButtons();
}

bool SkillPresetsSheet::isInstalled(const QString &presetName) const
{
    // Goes through the same installedKey() that install() uses when it adds a name, so both sides
    // compare in one form.
    return _installed.contains(skills_logic::installedKey(presetName));
}

void SkillPresetsSheet::refreshButtons()
{
    const AppColors c = AppThemeContext::colors(this);
    for (const auto &[name, holder] : std::as_const(_buttonSlots)) {
        auto *layout = holder->layout();
        // takeAt() gives null once the layout is empty, which ends the loop.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                // deleteLater() waits for the event loop, so the old widget is hidden first or it
                // could show beside the new one. Deleting it directly would be wrong, because it
                // may be the button whose click is still being handled.
                w->hide();
                w->deleteLater();
            }
            // takeAt() passes ownership of the layout item to the caller, and deleting the item
            // does not delete its widget.
            delete item;
        }
        // A running install is tested first, so its card shows the spinner; then come installed
        // presets, and the rest get a button.
        if (name == _installing) {
            auto *spinner = new ProgressSpinner(14, 2, ColorRole::primary, holder);
            spinner->setObjectName(u"presetInstalling"_s);
            layout->addWidget(spinner);
        } else if (isInstalled(name)) {
            auto *done = skills_ui::label(u"Installed"_s, u"label-md text-tertiary"_s, holder);
            done->setObjectName(u"presetInstalled"_s);
            done->setWordWrap(false);
            layout->addWidget(done);
        } else {
            auto *install = skills_ui::filledButton(u"Install"_s, c.primary, u"presetInstall"_s, holder);
            SkillPreset preset;
            for (const SkillPreset &p : skills_logic::curatedPresets()) {
                if (p.name == name)
                    preset = p;
            }
            QPointer<SkillPresetsSheet> self = this;
            // The handler carries its own copy of the preset, so a click does not search the list
            // again.
            connect(install, &QPushButton::clicked, this, [self, preset] {
                if (self)
                    detached_task::runDetached(self->install(preset), u"SkillPresetsSheet.install"_s);
            });
            layout->addWidget(install);
        }
    }
}

// Takes the preset by value so that it lives in the coroutine: the button whose handler held it is
// replaced as soon as the install starts.
QCoro::Task<> SkillPresetsSheet::install(SkillPreset preset)
{
    _installing = preset.name;
    // Swaps the pressed button for a spinner before the request is sent, so this preset cannot be
    // pressed again while it waits.
    refreshButtons();
    QPointer self = this;
    std::optional<QString> failure;
    try {
        const QString workspaceId = _workspaceId;
        const QString name = preset.name;
        const QString description = preset.description;
        const QString instructions = preset.instructions;
        const QString icon = preset.icon;
        const QString category = preset.category;
        co_await SkillService::createSkill(workspaceId, name, description, instructions, icon, category);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    if (!self)
        co_return;
    if (!failure) {
        // Adding the key here lets the card show "Installed" at once, without loading the
        // workspace's skills again. After a failure nothing is added, and the card gets its button
        // back for another try.
        _installed.insert(skills_logic::installedKey(preset.name));
        showVSnackBar(this, u"Installed \"%1\"!"_s.arg(preset.name));
    } else {
        failureSnack(this, u"Failed: "_s + *failure);
    }
    // Must come before refreshButtons(), which would otherwise draw the spinner again.
    _installing.clear();
    refreshButtons();
}

QCoro::Task<bool> SkillPresetsSheet::open(QWidget *context, QString workspaceId, QList<WorkspaceSkill> skills)
{
    // The constructor takes just the installed names from the skills, so the list need not outlive
    // this call.
    auto *content = new SkillPresetsSheet(std::move(workspaceId), skills);
    VSheetOptions options{.label = u"Curated Skills Library"_s, .maxWidth = kSheetMaxWidth, .dismissible = true,
                          .maxHeightFraction = kSheetHeight};
    const std::optional<QVariant> result = co_await VSheet::open(context, content, options);
    co_return result && result->toBool();
}
