/*
 * Edits one recurring cadence through a single draft: the controls write the user's choices into
 * _draft, refresh() copies the draft back onto chips, cards and boxes, and save() turns it into a
 * template for the backend. The constructor fills the draft first, builds the sections from top to
 * bottom and then calls refresh(), which needs widgets from several of them. Platforms and formats
 * start from built-in lists and are replaced when the backend answers. The coroutines hold a
 * QPointer to the sheet, because it can be closed while they wait. open() wraps the whole flow and
 * reports whether a save went through.
 */
#include "Workspace/Templates/cadence_editor_sheet.h"

#include "Components/tint_panel.h"
#include "Services/Api/optimal_posting_time_service.h"
#include "Services/Api/recurring_template_service.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "Utils/error_text.h"
#include "Utils/detached_task.h"
#include "Workspace/Templates/cadence_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using cadence_logic::CadenceDraft;

namespace {

// Passed to VSheet as a maximum, so a narrower window can still give the sheet less.
constexpr int sheetWidth = 720;

// The look comes from the style class alone; the caller puts its own layout on the frame.
QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    style::addClass(frame, u"card"_s);
    return frame;
}

// A box tinted with a colour that explains a sourcing mode.
QWidget *tintedNote(AppIcon icon, const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    // The colour fills the box at 8% and outlines it at 20%, so the text on it stays readable.
    auto *box = new TintPanel(color, 0.08, 0.2, 12, parent);
    box->setObjectName(name);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    // The role given here is replaced on the next line by the fixed colour, so the icon matches
    // its box and not the theme's primary.
    auto *glyph = new IconView(icon, ColorRole::primary, 18, box);
    glyph->setFixedColor(color);
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(cadence_ui::label(text, u"body-sm"_s, box), 1);
    return box;
}

// One automation level: a card that a press anywhere selects.
class AutomationCard final : public QWidget {
public:
    // The card keeps no record of which level it stands for except its object name. A press calls
    // back and leaves the selection alone; the callback changes the draft, and refresh() then
    // calls setSelected() on the whole group, so the cards cannot disagree with the draft.
    AutomationCard(const QString &id, AppIcon icon, const QString &title, const QString &subtitle,
                   std::optional<QColor> color, std::function<void()> pressed, QWidget *parent)
        : QWidget(parent), _color(color), _pressed(std::move(pressed))
    {
        // This name is also a key: refresh() compares it with "level_" plus the draft's automation
        // level. Change the prefix in both places or no card will show as selected.
        setObjectName(u"level_"_s + id);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        // The wide right margin keeps the text clear of the ring that paintEvent() draws. The
        // ring's centre is 22 from the right edge and its radius is 9, so with its pen it reaches
        // about 32 inwards, within the 40 left free.
        row->setContentsMargins(14, 12, 40, 12);
        row->setSpacing(12);
        // Stays empty until the first setSelected(), which draws the pixmap; the sheet's
        // constructor gets there through refresh().
        _icon = new QLabel(this);
        _iconKind = icon;
        row->addWidget(_icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(cadence_ui::label(title, u"body-md-medium"_s, this));
        texts->addWidget(cadence_ui::label(subtitle, u"body-sm"_s, this));
        row->addLayout(texts, 1);
    }
    // Draws the icon again even when the state is unchanged, so a repeated call also picks up the
    // current theme colour. update() then schedules the frame and ring.
    void setSelected(bool selected)
    {
        _selected = selected;
        _icon->setPixmap(icons::pixmap(_iconKind, colour(), 22));
        update();
    }
    bool isSelected() const { return _selected; }

protected:
    // Paints the frame and the radio mark under the child labels; the labels draw the icon and the
    // texts themselves.
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        const QColor accent = colour();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the line it draws. The widest one here is 1.5, so 0.75 falls outside
        // the line, and an inset of 1 keeps it from being clipped at the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = accent;
        fill.setAlphaF(0.10);
        p.setBrush(_selected ? fill : c.card);
        p.setPen(QPen(_selected ? accent : c.cardBorder, _selected ? 1.5 : 1));
        p.drawRoundedRect(frame, 14, 14);
        // The mark is centred on the card's full height, so it stays in the middle when a subtitle
        // wraps and the card grows.
        const QPointF centre(width() - 22, height() / 2.0);
        QColor ring = c.textSecondary;
        ring.setAlphaF(0.4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(_selected ? accent : ring, 2));
        p.drawEllipse(centre, 9, 9);
        // The dot has half the ring's radius, which leaves a visible gap between the two.
        if (_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(centre, 4.5, 4.5);
        }
    }
    // Acts on release and not on press. Qt keeps sending mouse events to the widget where the
    // press began, so the position is tested: sliding off the card before letting go selects
    // nothing.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _pressed();
    }
    // Gives keyboard users the same action as a click. Other keys go to the base class, which
    // ignores them so that a parent can still handle them.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            _pressed();
        else
            QWidget::keyPressEvent(event);
    }

private:
    // Looked up at each call and not stored, so a card without its own colour follows the theme's
    // primary at the next paint.
    QColor colour() const { return _color.value_or(AppThemeContext::colors(this).primary); }

    // Empty means the theme's primary colour, as for the auto_schedule card.
    std::optional<QColor> _color;
    std::function<void()> _pressed;
    QLabel *_icon = nullptr;
    AppIcon _iconKind = AppIcon::edit;
    bool _selected = false;
};

// An id without a case of its own, such as "none", gets the info icon, so a new visual type works
// before it has an icon here.
AppIcon visualIcon(const QString &id)
{
    if (id == u"ai_image"_s)
        return AppIcon::image;
    if (id == u"quote_card"_s)
        return AppIcon::edit;
    if (id == u"carousel_slides"_s)
        return AppIcon::copy;
    return AppIcon::infoOutline;
}

} // namespace

// The cadence parameter is moved into _edited before the body runs, so the body has to test
// _edited and not the parameter, which is empty of content by then.
RecurringTemplateEditSheet::RecurringTemplateEditSheet(Workspace workspace, std::optional<RecurringTemplate> cadence,
                                                       std::optional<RecurringPreset> preset, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace)), _edited(std::move(cadence))
{
    setObjectName(u"cadenceEditSheet"_s);
    // A cadence being edited wins over a preset, and a preset wins over a blank draft. If both are
    // passed, the preset is ignored.
    if (_edited)
        _draft = CadenceDraft::fromCadence(*_edited);
    else if (preset)
        _draft = CadenceDraft::fromPreset(*preset);
    else
        _draft = CadenceDraft::fresh(_workspace);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(12);
    buildHeader(column);
    buildPlatformSection(column);
    buildSourcingSection(column);
    buildGuardrailsSection(column);
    buildMediaSection(column);
    buildTimingSection(column);
    buildAutomationSection(column);
    buildFooter(column);
    // Has to come after all the build calls: it uses the pillar card, the style block, the zone
    // box, the day chips and the time button without checking for null.
    refresh();
    // Started last and not awaited, so the sheet is usable at once with the built-in platforms
    // while the request runs.
    detached_task::runDetached(loadPlatforms(), u"RecurringTemplateEditSheet.loadPlatforms"_s);
}

// Waits until the sheet is closed. The parameters are taken by value and moved into the sheet, so
// the caller's objects need not outlive the wait.
QCoro::Task<bool> RecurringTemplateEditSheet::open(QWidget *context, Workspace workspace,
                                                   std::optional<RecurringTemplate> cadence,
                                                   std::optional<RecurringPreset> preset)
{
    auto *sheet = new RecurringTemplateEditSheet(std::move(workspace), std::move(cadence), std::move(preset));
    const VSheetOptions options{.label = u"Cadence editor"_s, .maxWidth = sheetWidth, .maxHeightFraction = 1.0};
    const std::optional<QVariant> result = co_await VSheet::open(context, sheet, options);
    // No result, an empty value and false all count as not saved. save() is the one place in this
    // sheet that closes with true.
    co_return result && result->toBool();
}

void RecurringTemplateEditSheet::buildHeader(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    auto *heading = cadence_ui::label(isEditing() ? u"Edit Recurring Cadence"_s : u"New Recurring Cadence"_s,
                                      u"heading-sm"_s, this);
    heading->setObjectName(u"editorHeading"_s);
    row->addWidget(heading, 1);
    auto *close = new QPushButton(this);
    close->setObjectName(u"closeEditor"_s);
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary, 18));
    close->setToolTip(u"Close"_s);
    close->setAccessibleName(u"Close"_s);
    style::addClass(close, u"ghost"_s);
    // Closes without a value, which makes open() return false; the draft is dropped without a
    // question.
    connect(close, &QPushButton::clicked, this, [this] { VSheet::close(this); });
    row->addWidget(close);
    column->addLayout(row);
}

// Adds the icon, the heading and, if the line is not empty, an explanation, then returns an empty
// widget already placed in the column. That widget has no layout yet: the caller must install one
// before adding children.
QWidget *RecurringTemplateEditSheet::section(QVBoxLayout *column, AppIcon icon, const QString &heading,
                                             const QString &line)
{
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(icons::pixmap(icon, AppThemeContext::colors(this).primary, 18));
    head->addWidget(glyph);
    head->addWidget(cadence_ui::label(heading, u"title-sm"_s, this), 1);
    column->addSpacing(8);
    column->addLayout(head);
    if (!line.isEmpty())
        column->addWidget(cadence_ui::label(line, u"body-sm"_s, this));
    auto *body = new QWidget(this);
    column->addWidget(body);
    return body;
}

void RecurringTemplateEditSheet::buildPlatformSection(QVBoxLayout *column)
{
    auto *body = section(column, AppIcon::send, u"1. Target Platform & Output Format"_s);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    // The chips get a host of their own, so rebuildPlatformChips() can swap the row later without
    // losing its place above the format box.
    _platformHost = new QWidget(body);
    auto *hostLayout = new QVBoxLayout(_platformHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(_platformHost);
    _formatBox = new QComboBox(body);
    _formatBox->setObjectName(u"formatBox"_s);
    // activated is sent for the user's own picks and not for setCurrentIndex(). That is what lets
    // rebuildFormats() show an entry without overwriting the draft's format.
    connect(_formatBox, &QComboBox::activated, this, [this](int index) {
        _draft.format = _formatBox->itemData(index).toString();
    });
    inner->addWidget(_formatBox);
    rebuildPlatformChips();
    rebuildFormats();
}

// Replaces the whole chip row, from the backend's platforms if there are some, else from the
// built-in ones. The old row is deleted at once, so this must not be called from a chip's own
// click; choosePlatform() accordingly rebuilds the formats and leaves this row alone.
void RecurringTemplateEditSheet::rebuildPlatformChips()
{
    QList<CadenceChoice> choices;
    if (_platforms.isEmpty()) {
        choices = cadence_logic::builtInPlatforms();
    } else {
        for (const ContentPlatform &platform : _platforms)
            choices.append({platform.id, platform.displayName});
    }
    if (_platformChips) {
        // The row has to leave the list before it is deleted, because refresh() calls through each
        // pointer in _choiceRows.
        _choiceRows.removeAll(_platformChips);
        delete _platformChips;
    }
    // The row keeps no choice of its own: it asks the draft for the current id and reports a pick
    // to choosePlatform(). A rebuilt row therefore shows the right platform without being told.
    _platformChips = new ChoiceChips(
        choices, [this] { return _draft.platform; }, [this](const QString &id) { choosePlatform(id); },
        _platformHost);
    _platformChips->setObjectName(u"platformChips"_s);
    for (const CadenceChoice &choice : choices) {
        QPushButton *chip = _platformChips->chip(choice.id);
        chip->setIcon(cadence_ui::chipIcon(cadence_logic::editorPlatformIcon(choice.id),
                                           AppThemeContext::colors(this).textSecondary));
    }
    _platformHost->layout()->addWidget(_platformChips);
    _platformChips->show();   // a row rebuilt in a shown sheet is drawn at once
    _choiceRows.append(_platformChips);
}

void RecurringTemplateEditSheet::rebuildFormats()
{
    QList<cadence_logic::FormatEntry> entries;
    if (_formats.isEmpty()) {
        entries = cadence_logic::builtInFormats(_draft.platform);
    } else {
        for (const ContentFormat &format : _formats)
            entries.append({format.contentType, format.label, format.kind});
    }
    const QColor tone = AppThemeContext::colors(this).textSecondary;
    _formatBox->clear();
    int shown = 0;
    for (const auto &entry : entries) {
        // Kinds other than carousel and video share the edit icon, so an unknown kind from the
        // backend still gets an entry.
        const AppIcon icon = entry.kind == u"carousel"_s ? AppIcon::copy
                             : entry.kind == u"video"_s  ? AppIcon::video
                                                         : AppIcon::edit;
        _formatBox->addItem(icons::icon(icon, tone, 16), entry.label, entry.contentType);
        // The entry was just added, so its index is the count less one: a match on the second
        // entry sees a count of 2 and gives index 1.
        if (entry.contentType == _draft.format)
            shown = _formatBox->count() - 1;
    }
    // Showing the first entry for an unknown format leaves the stored one as it is.
    _formatBox->setCurrentIndex(shown);
}

void RecurringTemplateEditSheet::choosePlatform(const QString &platform)
{
    // Without this, pressing the selected chip again would throw away the loaded formats and put
    // the chosen format back to the first one.
    if (platform == _draft.platform)
        return;
    // Set before the request starts, since applyFormats() compares the answer's platform with this
    // value to tell a late answer from a current one.
    _draft.platform = platform;
    // Another platform's formats do not fit the new one: start from its standard post.
    _formats.clear();
    // Relies on builtInFormats() giving at least one entry for the id, also for an id that came
    // from the backend, because first() needs a list that is not empty.
    _draft.format = cadence_logic::builtInFormats(platform).first().contentType;
    rebuildFormats();
    refresh();
    // The built-in formats stay in the box until this answers. Picking another platform meanwhile
    // starts a second request and does not cancel this one.
    detached_task::runDetached(loadFormatsFor(platform), u"RecurringTemplateEditSheet.loadFormats"_s);
}

// An empty answer keeps the chips already shown. The draft's platform is left as it is even if the
// new list does not contain it; then no chip stands for it.
void RecurringTemplateEditSheet::applyPlatforms(const QList<ContentPlatform> &platforms)
{
    if (platforms.isEmpty())
        return;
    _platforms = platforms;
    rebuildPlatformChips();
}

void RecurringTemplateEditSheet::applyFormats(const QString &platform, const QList<ContentFormat> &formats)
{
    // A late answer for a platform the user has left is dropped.
    if (platform != _draft.platform || formats.isEmpty())
        return;
    _formats = formats;
    // The draft's format is kept if the backend lists it too. Otherwise it becomes the first one
    // listed: with A and B offered and C in the draft, the draft becomes A. This happens before
    // the box is filled, so the entry shown and the draft agree.
    const bool known = std::any_of(formats.begin(), formats.end(),
                                   [this](const ContentFormat &f) { return f.contentType == _draft.format; });
    if (!known)
        _draft.format = formats.first().contentType;
    rebuildFormats();
}

QCoro::Task<> RecurringTemplateEditSheet::loadPlatforms()
{
    // The sheet can be deleted while the coroutine waits. The pointer turns null then, and it is
    // checked before a member is touched again.
    QPointer self = this;
    QList<ContentPlatform> platforms;
    try {
        platforms = co_await ZodezerOvudService::getPlatforms();
    } catch (const std::exception &) {
        co_return;   // the built-in platforms stay
    }
    if (!self || platforms.isEmpty())
        co_return;
    applyPlatforms(platforms);
    // Read after the wait and not before, because the user may have picked another platform in the
    // meantime.
    const QString platform = _draft.platform;
    co_await loadFormatsFor(platform);
}

// The platform is taken by value, so it lives in the coroutine's frame across the wait. It is also
// handed on with the answer, which lets applyFormats() see whether the answer still applies.
QCoro::Task<> RecurringTemplateEditSheet::loadFormatsFor(QString platform)
{
    QPointer self = this;
    QList<ContentFormat> formats;
    try {
        formats = co_await ZodezerOvudService::getFormatsForPlatform(platform);
    } catch (const std::exception &) {
        // A failed request changes nothing: the formats shown before it stay in the box.
        co_return;
    }
    if (self)
        applyFormats(platform, formats);
}

// Makes a chip row bound to one text field of the draft. The member pointer names the field, for
// example &CadenceDraft::tone, so one function serves the sourcing, guardrail and visual choices.
// Pass redraws as true when a pick shows or hides other parts of the sheet, as the sourcing mode
// and the visual type do.
ChoiceChips *RecurringTemplateEditSheet::draftChips(const QList<CadenceChoice> &choices, QString CadenceDraft::*field,
                                                   bool redraws, const QString &name, QWidget *parent)
{
    auto *chips = new ChoiceChips(
        choices, [this, field] { return _draft.*field; },
        [this, field, redraws](const QString &id) {
            _draft.*field = id;
            if (redraws)
                refresh();
        },
        parent);
    chips->setObjectName(name);
    // Puts the row on the list that refresh() walks, so it follows the draft when something else
    // changes it.
    _choiceRows.append(chips);
    return chips;
}

// Builds the panels for all the sourcing modes at once and leaves it to refresh() to show the
// fitting one. Pillars and ideas entered in one mode are therefore still there after a switch to
// another and back.
void RecurringTemplateEditSheet::buildSourcingSection(QVBoxLayout *column)
{
    auto *body = section(column, AppIcon::lightbulb, u"2. Cadence AI Brain & Sourcing Mode"_s,
                         u"Solves repetitive AI posts by choosing how topics are generated each run:"_s);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    inner->addWidget(draftChips(cadence_logic::sourcingModes(), &CadenceDraft::sourcingMode, true, u"sourcingChips"_s, body));

    _pillarCard = card(body);
    _pillarCard->setObjectName(u"pillarCard"_s);
    auto *pillars = new QVBoxLayout(_pillarCard);
    pillars->setContentsMargins(14, 12, 14, 12);
    pillars->setSpacing(8);
    pillars->addWidget(cadence_ui::label(u"4-Week Cycling Pillars:"_s, u"body-md-medium"_s, _pillarCard));
    for (int week = 0; week < 4; ++week) {
        auto *row = new QHBoxLayout;
        auto *prefix = cadence_ui::label(u"W%1: "_s.arg(week + 1), u"body-md-medium text-accent"_s, _pillarCard);
        prefix->setWordWrap(false);
        // The style's font is normally applied when a widget is first shown. Polishing it now
        // makes the width below come from the real font and not from the default one.
        prefix->ensurePolished();
        // One width for the four prefixes, so the fields line up.
        prefix->setFixedWidth(prefix->fontMetrics().horizontalAdvance(u"W4: "_s) + 4);
        row->addWidget(prefix);
        // value() gives an empty text for a week the draft does not have, so a draft with fewer
        // than four pillars still fills the four fields.
        auto *field = new QLineEdit(_draft.pillars.value(week), _pillarCard);
        field->setObjectName(u"pillar%1"_s.arg(week + 1));
        field->setCursorPosition(0);   // a long text shows its start
        field->setPlaceholderText(cadence_logic::pillarHints().at(week));
        connect(field, &QLineEdit::textChanged, this, [this, week](const QString &text) {
            // Pads the list up to this week before writing. Typing into W3 with an empty list
            // appends three empty texts and then sets index 2; writing there directly would be out
            // of range.
            while (_draft.pillars.size() <= week)
                _draft.pillars.append(QString());
            _draft.pillars[week] = text;
        });
        row->addWidget(field, 1);
        pillars->addLayout(row);
        _pillarFields.append(field);
    }
    inner->addWidget(_pillarCard);

    _ideaCard = card(body);
    _ideaCard->setObjectName(u"ideaCard"_s);
    auto *ideas = new QVBoxLayout(_ideaCard);
    ideas->setContentsMargins(14, 12, 14, 12);
    ideas->setSpacing(8);
    auto *ideaHead = new QHBoxLayout;
    ideaHead->addWidget(cadence_ui::label(u"Idea Bank / Backlog Queue:"_s, u"body-md-medium"_s, _ideaCard), 1);
    // Made empty; rebuildIdeas() writes the number, so it must exist before the call at the end of
    // this method.
    _ideaCount = cadence_ui::label({}, u"label text-accent"_s, _ideaCard);
    _ideaCount->setObjectName(u"ideaCount"_s);
    _ideaCount->setWordWrap(false);
    ideaHead->addWidget(_ideaCount);
    ideas->addLayout(ideaHead);
    auto *inputRow = new QHBoxLayout;
    _ideaInput = new QLineEdit(_ideaCard);
    _ideaInput->setObjectName(u"ideaInput"_s);
    _ideaInput->setPlaceholderText(u"Drop a raw thought, link, or bullet point..."_s);
    connect(_ideaInput, &QLineEdit::returnPressed, this, &RecurringTemplateEditSheet::addIdea);
    inputRow->addWidget(_ideaInput, 1);
    auto *add = new QPushButton(u"Add"_s, _ideaCard);
    add->setObjectName(u"addIdea"_s);
    style::addClass(add, u"primary small"_s);
    connect(add, &QPushButton::clicked, this, &RecurringTemplateEditSheet::addIdea);
    inputRow->addWidget(add);
    ideas->addLayout(inputRow);
    _ideaRows = new QWidget(_ideaCard);
    // Holds the focus while a removed idea's row goes, so the sheet stays where it was.
    _ideaRows->setFocusPolicy(Qt::ClickFocus);
    auto *rows = new QVBoxLayout(_ideaRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    ideas->addWidget(_ideaRows);
    inner->addWidget(_ideaCard);

    _knowledgeBox = tintedNote(
        AppIcon::folder,
        u"AI will ground posts in workspace brand docs, uploaded PDFs, and active performance learned rules."_s,
        cadence_logic::kIndigo, u"knowledgeNote"_s, body);
    inner->addWidget(_knowledgeBox);
    _autonomousBox = tintedNote(
        AppIcon::sparkles,
        u"Zero Repetition Engine: The AI analyzes your past 30 days of posts before generating to brainstorm an entirely new angle every week."_s,
        cadence_logic::kGreen, u"autonomousNote"_s, body);
    inner->addWidget(_autonomousBox);
    rebuildIdeas();
}

// Serves both the Return key and the Add button. Text of spaces alone is ignored and stays in the
// field; an idea equal to an earlier one is queued again.
void RecurringTemplateEditSheet::addIdea()
{
    const QString idea = _ideaInput->text().trimmed();
    if (idea.isEmpty())
        return;
    _draft.ideaBank.append(idea);
    _ideaInput->clear();
    rebuildIdeas();
}

// Builds the rows anew from the draft after each change. That keeps the shown numbers right and
// makes the index held by a remove button equal to the idea's place in the list.
void RecurringTemplateEditSheet::rebuildIdeas()
{
    _ideaCount->setText(u"%1 items queued"_s.arg(_draft.ideaBank.size()));
    layout_utils::clearLayout(_ideaRows->layout());
    for (int index = 0; index < _draft.ideaBank.size(); ++index) {
        auto *row = new QWidget(_ideaRows);
        // Names count from 1, as the numbers shown do. The remove handler finds the next row by
        // this name.
        row->setObjectName(u"idea%1"_s.arg(index + 1));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(cadence_ui::badge(u"#%1"_s.arg(index + 1), ColorRole::primary, row));
        auto *text = cadence_ui::label(_draft.ideaBank.at(index), u"body-sm-medium"_s, row);
        text->setWordWrap(false);
        // Ignoring the text's own width lets the row shrink, so a long idea is cut off and does
        // not widen the sheet. The tooltip carries the whole text.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->setToolTip(_draft.ideaBank.at(index));
        line->addWidget(text, 1);
        auto *remove = new QPushButton(row);
        remove->setObjectName(u"removeIdea"_s);
        remove->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary, 14));
        remove->setToolTip(u"Remove"_s);
        remove->setAccessibleName(u"Remove idea %1"_s.arg(index + 1));
        style::addClass(remove, u"ghost"_s);
        connect(remove, &QPushButton::clicked, this, [this, index] {
            // The focus stays in the list (then on the next idea's mark, else the input): left on
            // the removed button it would go to the sheet's first control and scroll it to the top.
            _ideaRows->setFocus(Qt::OtherFocusReason);
            if (index < _draft.ideaBank.size())
                _draft.ideaBank.removeAt(index);
            rebuildIdeas();
            // Picks the idea that moved into the gap, or the new last one. Removing index 1 of
            // three gives min(1, 1) = 1 and looks for idea2; removing index 2 gives min(2, 1) = 1,
            // again idea2. With the list empty it gives -1, and idea0 matches no row, so the input
            // gets the focus.
            const int next = std::min(index, int(_draft.ideaBank.size()) - 1);
            // The rows just built come after the removed ones, which wait to be deleted.
            const QList<QWidget *> rows = _ideaRows->findChildren<QWidget *>(u"idea%1"_s.arg(next + 1), Qt::FindDirectChildrenOnly);
            QWidget *mark = rows.isEmpty() ? nullptr : rows.last()->findChild<QPushButton *>(u"removeIdea"_s);
            if (mark) {
                // A child added to a parent already on screen starts hidden, and a hidden widget
                // cannot take the focus at once, so the row is shown first.
                rows.last()->show();
                mark->setFocus(Qt::OtherFocusReason);
            } else {
                _ideaInput->setFocus(Qt::OtherFocusReason);
            }
        });
        line->addWidget(remove);
        _ideaRows->layout()->addWidget(row);
    }
}

void RecurringTemplateEditSheet::buildGuardrailsSection(QVBoxLayout *column)
{
    auto *body = section(column, AppIcon::verified, u"3. Creator Guardrails & Voice Rules"_s,
                         u"One-time profile answers that ensure the AI matches your exact tone and never uses buzzwords:"_s);
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = card(body);
    outer->addWidget(frame);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(14, 12, 14, 14);
    inner->setSpacing(8);
    inner->addWidget(cadence_ui::label(u"Target Audience"_s, u"body-sm-medium"_s, frame));
    _audience = new QLineEdit(_draft.targetAudience, frame);
    _audience->setObjectName(u"audienceField"_s);
    _audience->setCursorPosition(0);
    _audience->setPlaceholderText(u"e.g. Early-stage tech founders, B2B marketers"_s);
    connect(_audience, &QLineEdit::textChanged, this, [this](const QString &text) { _draft.targetAudience = text; });
    inner->addWidget(_audience);
    // Captures by reference, which holds because it is called within this method and not stored.
    // The chips it makes pass false for redraws, since no other part of the sheet depends on them.
    const auto group = [&](const QString &heading, const QList<CadenceChoice> &choices, QString CadenceDraft::*field,
                           const QString &name) {
        inner->addSpacing(4);
        inner->addWidget(cadence_ui::label(heading, u"body-sm-medium"_s, frame));
        inner->addWidget(draftChips(choices, field, false, name, frame));
    };
    group(u"Tone of Voice"_s, cadence_logic::tones(), &CadenceDraft::tone, u"toneChips"_s);
    group(u"First-Line Hook Style"_s, cadence_logic::hookStyles(), &CadenceDraft::hookStyle, u"hookChips"_s);
    group(u"Call-To-Action (CTA) Rule"_s, cadence_logic::ctaRules(), &CadenceDraft::ctaRule, u"ctaChips"_s);
    inner->addSpacing(4);
    inner->addWidget(cadence_ui::label(u"Banned Words & Buzzwords"_s, u"body-sm-medium"_s, frame));
    _bannedHost = new QWidget(frame);
    _bannedHost->setObjectName(u"bannedWords"_s);
    // Holds the focus while a removed word's chip goes, so the sheet stays where it was.
    _bannedHost->setFocusPolicy(Qt::ClickFocus);
    // A layout made with a widget as its parent installs itself there, which is why the next line
    // can reach it through layout().
    new FlowLayout(_bannedHost, 6, 6);
    _bannedHost->layout()->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(_bannedHost);
    rebuildBannedWords();
}

void RecurringTemplateEditSheet::rebuildBannedWords()
{
    layout_utils::clearLayout(_bannedHost->layout());
    for (const QString &word : std::as_const(_draft.bannedWords)) {
        auto *chip = new QPushButton(word, _bannedHost);
        literal_text::keepWholeAsPolished(chip);
        chip->setObjectName(u"banned_"_s + word);
        chip->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors(this).textSecondary, 12));
        // Puts the cross after the word: a button draws its icon on the leading side, and right to
        // left makes that the right.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setToolTip(u"Remove"_s);
        style::addClass(chip, u"chip"_s);
        // The word is captured as a copy, since the list it came from changes and the chips are
        // rebuilt while this handler runs.
        connect(chip, &QPushButton::clicked, this, [this, word] {
            // Taken before the removal, while the word is still in the list; afterwards the place
            // it had could not be found. removeOne() takes out the same first match.
            const int index = int(_draft.bannedWords.indexOf(word));
            _bannedHost->setFocus(Qt::OtherFocusReason);
            _draft.bannedWords.removeOne(word);
            rebuildBannedWords();
            // As for the ideas: the focus goes to the word now in its place, else to the list.
            // The chips just built come after the removed ones, which wait to be deleted.
            const QList<QPushButton *> chips = _bannedHost->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly);
            // Takes the newest chips from the end, one for each word left. With five words and one
            // removed, the five old chips and four new ones make nine children, and mid(9 - 4)
            // skips the old five.
            const QList<QPushButton *> built = chips.mid(chips.size() - _draft.bannedWords.size());
            if (!built.isEmpty()) {
                // Removing the last of five words gives index 4, clamped to 3, the new last chip.
                // With no words left there is no chip, and the focus stays on the host.
                QPushButton *next = built.at(std::clamp(index, 0, int(built.size()) - 1));
                next->show();
                next->setFocus(Qt::OtherFocusReason);
            }
        });
        _bannedHost->layout()->addWidget(chip);
    }
}

void RecurringTemplateEditSheet::buildMediaSection(QVBoxLayout *column)
{
    auto *body = section(column, AppIcon::image, u"4. Media & Visual Generation Tools"_s);
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = card(body);
    outer->addWidget(frame);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(14, 12, 14, 14);
    inner->setSpacing(8);
    // Asks for a redraw, because the "none" type hides the style block below.
    auto *types = draftChips(cadence_logic::visualTypes(), &CadenceDraft::visualType, true, u"visualChips"_s, frame);
    for (const CadenceChoice &choice : cadence_logic::visualTypes())
        types->chip(choice.id)->setIcon(
            cadence_ui::chipIcon(visualIcon(choice.id), AppThemeContext::colors(this).textSecondary));
    inner->addWidget(types);
    // The style heading and its chips share one widget, so refresh() can hide both with a single
    // call.
    _styleBlock = new QWidget(frame);
    auto *styleColumn = new QVBoxLayout(_styleBlock);
    styleColumn->setContentsMargins(0, 4, 0, 0);
    styleColumn->setSpacing(8);
    styleColumn->addWidget(cadence_ui::label(u"Visual Style Directive:"_s, u"body-sm-medium"_s, _styleBlock));
    styleColumn->addWidget(draftChips(cadence_logic::visualStyles(), &CadenceDraft::visualStyle, false, u"styleChips"_s,
                                      _styleBlock));
    inner->addWidget(_styleBlock);
}

void RecurringTemplateEditSheet::buildTimingSection(QVBoxLayout *column)
{
    auto *body = section(column, AppIcon::calendar, u"5. Schedule & Timing Engine"_s);
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = card(body);
    outer->addWidget(frame);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(14, 12, 14, 14);
    inner->setSpacing(8);

    inner->addWidget(cadence_ui::label(u"Timezone:"_s, u"body-sm-medium"_s, frame));
    _zoneBox = new QComboBox(frame);
    _zoneBox->setObjectName(u"zoneBox"_s);
    // The zone is stored as text and as data; refresh() finds it by the data.
    for (const QString &zone : cadence_logic::timeZones())
        _zoneBox->addItem(zone, zone);
    connect(_zoneBox, &QComboBox::activated, this,
            [this](int index) { _draft.timezone = _zoneBox->itemData(index).toString(); });
    inner->addWidget(_zoneBox);

    inner->addWidget(cadence_ui::label(u"Frequency:"_s, u"body-sm-medium"_s, frame));
    QList<CadenceChoice> frequencies;
    // The order written here is the order of the chips. Chips carry text ids, so the type goes out
    // through cadenceTypeName() and comes back through cadenceTypeFromName(); the two must stay
    // each other's inverse.
    for (const CadenceType type : {CadenceType::weekly, CadenceType::daily, CadenceType::biweekly, CadenceType::monthly})
        frequencies.append({cadenceTypeName(type), cadence_logic::frequencyLabel(type)});
    auto *frequency = new ChoiceChips(
        frequencies, [this] { return cadenceTypeName(_draft.cadenceType); },
        [this](const QString &id) {
            _draft.cadenceType = cadenceTypeFromName(id);
            // The frequency decides whether the day chips are shown.
            refresh();
        },
        frame);
    frequency->setObjectName(u"frequencyChips"_s);
    _choiceRows.append(frequency);
    inner->addWidget(frequency);

    _daysBlock = new QWidget(frame);
    auto *days = new QVBoxLayout(_daysBlock);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(8);
    days->addWidget(cadence_ui::label(u"Scheduled Days:"_s, u"body-sm-medium"_s, _daysBlock));
    auto *dayRow = new QWidget(_daysBlock);
    auto *dayFlow = new FlowLayout(dayRow, 6, 6);
    dayFlow->setContentsMargins(0, 0, 0, 0);
    const QStringList names = {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s};
    // Days count from 1 for Monday to 7 for Sunday, the numbering QDate uses, and the draft stores
    // these numbers. The names and _dayChips count from 0, hence day - 1.
    for (int day = 1; day <= 7; ++day) {
        auto *chip = new QPushButton(names.at(day - 1), dayRow);
        chip->setObjectName(u"day%1"_s.arg(day));
        chip->setCheckable(true);
        style::addClass(chip, u"chip solid"_s);
        // clicked comes from the user and not from setChecked(), so refresh() can set the chips
        // without coming back here. Days are stored in the order picked, without duplicates:
        // Friday and then Monday gives 5, 1.
        connect(chip, &QPushButton::clicked, this, [this, day](bool on) {
            if (on && !_draft.daysOfWeek.contains(day))
                _draft.daysOfWeek.append(day);
            else if (!on)
                _draft.daysOfWeek.removeAll(day);
            refresh();
        });
        dayFlow->addWidget(chip);
        _dayChips.append(chip);
    }
    days->addWidget(dayRow);
    inner->addWidget(_daysBlock);

    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(10);
    // Made without text; refresh() writes the current time on it and into its accessible name.
    _time = new QPushButton(frame);
    _time->setObjectName(u"postingTime"_s);
    _time->setIcon(icons::icon(AppIcon::clock, AppThemeContext::colors(this).textSecondary, 16));
    style::addClass(_time, u"small"_s);
    connect(_time, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(pickTime(), u"RecurringTemplateEditSheet.pickTime"_s);
    });
    timeRow->addWidget(_time, 1);
    auto *best = new QPushButton(u"Best Time"_s, frame);
    best->setObjectName(u"bestTime"_s);
    best->setIcon(icons::icon(AppIcon::sparkles, cadence_logic::kIndigo, 16));
    style::addClass(best, u"small cadence-indigo"_s);
    connect(best, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(applyOptimalTime(), u"RecurringTemplateEditSheet.bestTime"_s);
    });
    timeRow->addWidget(best);
    inner->addLayout(timeRow);

    inner->addWidget(cadence_ui::label(u"Lead-Time Drafting Buffer:"_s, u"body-sm-medium"_s, frame));
    QList<CadenceChoice> leads;
    for (const int hours : cadence_logic::leadTimes())
        leads.append({QString::number(hours), cadence_logic::leadTimeLabel(hours)});
    // The hours travel as text, since chip ids are strings: 24 becomes "24" and toInt() turns it
    // back. No refresh() follows a pick, because nothing else in the sheet depends on the lead
    // time.
    auto *lead = new ChoiceChips(
        leads, [this] { return QString::number(_draft.leadTimeHours); },
        [this](const QString &id) { _draft.leadTimeHours = id.toInt(); }, frame);
    lead->setObjectName(u"leadChips"_s);
    _choiceRows.append(lead);
    inner->addWidget(lead);
}

void RecurringTemplateEditSheet::buildAutomationSection(QVBoxLayout *column)
{
    auto *body = section(column, AppIcon::magicWand, u"6. Automation Level (Output Destination)"_s);
    auto *inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    struct Level {
        QString id;
        AppIcon icon;
        QString subtitle;
        std::optional<QColor> color;
    };
    // Must keep the order of cadence_logic::automationLevels(), because the titles are taken from
    // there by index. A level added or moved in one list and not in the other would pair a title
    // with the wrong id and subtitle.
    const QList<Level> levels = {
        {u"draft_for_review"_s, AppIcon::edit,
         u"Places post in Workspace Drafts tab and sends an in-app alert for approval."_s, cadence_logic::kGreen},
        {u"auto_schedule"_s, AppIcon::calendar,
         u"Locks the post directly onto your Content Calendar for the scheduled slot."_s, std::nullopt},
        {u"auto_publish"_s, AppIcon::send,
         u"Publishes directly to connected accounts at the target time without human intervention."_s,
         cadence_logic::kViolet},
    };
    for (int i = 0; i < levels.size(); ++i) {
        const Level &level = levels.at(i);
        // The id is copied into the callback: the list of levels is local and gone by the time the
        // card is pressed.
        auto *cardWidget = new AutomationCard(level.id, level.icon, cadence_logic::automationLevels().at(i).label,
                                              level.subtitle, level.color,
                                              [this, id = level.id] {
                                                  _draft.automationLevel = id;
                                                  refresh();
                                              },
                                              body);
        inner->addWidget(cardWidget);
        _automationCards.append(cardWidget);
    }
}

void RecurringTemplateEditSheet::buildFooter(QVBoxLayout *column)
{
    column->addSpacing(8);
    column->addWidget(cadence_ui::label(u"Cadence Title (Internal Name)"_s, u"body-sm-medium"_s, this));
    _title = new QLineEdit(_draft.title, this);
    _title->setObjectName(u"titleField"_s);
    _title->setCursorPosition(0);
    _title->setPlaceholderText(u"e.g. Monday Founder Frameworks"_s);
    // The draft is kept up to date with each keystroke, so save() reads the title from there and
    // not from the field.
    connect(_title, &QLineEdit::textChanged, this, [this](const QString &text) { _draft.title = text; });
    column->addWidget(_title);
    _saveButton = new GradientButton(isEditing() ? u"Update Cadence"_s : u"Launch Cloud Cadence 🚀"_s,
                                     [this] { detached_task::runDetached(save(), u"RecurringTemplateEditSheet.save"_s); },
                                     this);
    _saveButton->setObjectName(u"saveCadence"_s);
    column->addWidget(_saveButton);
}

// Brings the choice chips, panels, zone, days, time and automation cards in line with the draft,
// and writes nothing back to it. The text fields, ideas, banned words and formats are not touched
// here: the fields feed the draft themselves, and the others have their own rebuild methods.
void RecurringTemplateEditSheet::refresh()
{
    for (ChoiceChips *row : std::as_const(_choiceRows))
        row->refresh();
    const QString &mode = _draft.sourcingMode;
    _pillarCard->setVisible(mode == u"pillar_rotation"_s);
    _ideaCard->setVisible(mode == u"idea_bank"_s);
    _knowledgeBox->setVisible(mode == u"knowledge_base"_s);
    // Shown for the modes the three lines above do not cover, so a stored mode unknown to this
    // sheet still gets an explanation and not a gap.
    _autonomousBox->setVisible(mode != u"pillar_rotation"_s && mode != u"idea_bank"_s && mode != u"knowledge_base"_s);
    _styleBlock->setVisible(_draft.visualType != u"none"_s);
    // Another stored zone shows as UTC and is kept until a zone is picked.
    const int zone = _zoneBox->findData(_draft.timezone);
    _zoneBox->setCurrentIndex(zone >= 0 ? zone : 0);
    // Biweekly and monthly hide the days but leave them in the draft, so they are back when the
    // user returns to weekly or daily.
    _daysBlock->setVisible(_draft.cadenceType == CadenceType::weekly || _draft.cadenceType == CadenceType::daily);
    for (int day = 1; day <= 7; ++day)
        _dayChips.at(day - 1)->setChecked(_draft.daysOfWeek.contains(day));
    // Shown on a twelve-hour clock: 14:05 reads 2:05 PM in an English locale.
    const QString time = QLocale().toString(postingTime(), u"h:mm AP"_s);
    _time->setText(time);
    _time->setAccessibleName(u"Posting time, %1"_s.arg(time));
    for (QWidget *widget : std::as_const(_automationCards)) {
        // The cast holds because buildAutomationSection() is what fills this list, and it appends
        // AutomationCard objects. Another kind of widget must not be added to it.
        auto *level = static_cast<AutomationCard *>(widget);
        // With one card per level this selects at most one; a stored level that has no card leaves
        // them all unselected.
        level->setSelected(level->objectName() == u"level_"_s + _draft.automationLevel);
    }
}

// Made from the draft alone and not from the widgets, with _edited passed along so that an
// existing cadence can be told from a new one.
RecurringTemplate RecurringTemplateEditSheet::builtCadence() const
{
    return cadence_logic::toTemplate(_draft, _workspace.id, _edited, QDateTime::currentDateTime());
}

QCoro::Task<> RecurringTemplateEditSheet::save()
{
    // A click during a running save does nothing, and neither does one with a blank title; in both
    // cases the sheet stays as it is without a message.
    if (_saving || _draft.title.trimmed().isEmpty())
        co_return;
    QPointer self = this;
    // Set before the first wait, so a second click already finds it true and cannot send the
    // cadence twice.
    _saving = true;
    _saveButton->setLoading(true);
    // Built before the wait, so what the user types while the request runs is not part of what is
    // sent.
    const RecurringTemplate cadence = builtCadence();
    try {
        co_await RecurringTemplateService::saveTemplate(cadence);
    } catch (const std::exception &error) {
        // If the sheet went away during the request there is nothing to restore and no place for
        // the message, so the failure ends here.
        if (!self)
            co_return;
        // The backend did not take it: the sheet stays open with what the user wrote.
        _saving = false;
        _saveButton->setLoading(false);
        showVSnackBar(this, u"Failed to save cadence: "_s + error_text::sentence(error),
                      SnackBarOptions{}.withIsError(true));
        co_return;
    }
    // The saving flag and the loading button are left on, so no second save can start while the
    // sheet closes. The true passed here is what open() returns.
    if (self)
        VSheet::close(this, QVariant(true));
}

// A QTime with an hour or minute out of range is invalid and would show as empty text. Clamping
// turns 24:70 into 23:59 for display and for the picker; the draft keeps its own numbers.
QTime RecurringTemplateEditSheet::postingTime() const
{
    return QTime(std::clamp(_draft.hour, 0, 23), std::clamp(_draft.minute, 0, 59));
}

QCoro::Task<> RecurringTemplateEditSheet::pickTime()
{
    QPointer self = this;
    const VDateTimePicker::Options options{.timeOnly = true, .initialTime = postingTime()};
    const std::optional<QDateTime> picked = co_await VDateTimePicker::pick(this, options);
    // Cancelling the picker leaves the draft's time unchanged.
    if (!self || !picked)
        co_return;
    // Takes the hour and minute and leaves the picked date and seconds aside, since the draft
    // stores a time of day.
    _draft.hour = picked->time().hour();
    _draft.minute = picked->time().minute();
    refresh();
}

QCoro::Task<> RecurringTemplateEditSheet::applyOptimalTime()
{
    QPointer self = this;
    // The copies live in the coroutine's frame, so the values passed to the service stay valid
    // even if the sheet is deleted during the request.
    const QString platform = _draft.platform;
    const QString workspaceId = _workspace.id;
    const QList<OptimalTimeSuggestion> suggestions =
        co_await OptimalPostingTimeService::getOptimalSuggestions(1, platform, workspaceId);
    // Without a suggestion the time stays as it was and no message appears.
    if (!self || suggestions.isEmpty())
        co_return;
    const OptimalTimeSuggestion &best = suggestions.first();
    // The draft is changed first and then shown. The full refresh() covers the day chips as well
    // as the time button, so the controls match whatever part of the draft the suggestion sets.
    cadence_logic::applySuggestedTime(_draft, best.dateTime);
    refresh();
    showVSnackBar(this, u"Applied optimal time: "_s + best.fullLabel());
}
