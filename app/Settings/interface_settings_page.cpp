/*
 * Builds the settings page for motion, density, sound, haptics and workflow switches, and keeps
 * its check boxes in step with two services that hold the values. A user's click goes straight to
 * a service setter; the service's changed signal then brings the page back through sync or
 * syncDraft, which write the stored state into the boxes. The page keeps no copy of the
 * preferences, apart from which of the two density previews is on show. The build methods have to
 * run before the first sync, because sync uses the boxes and the preview host they create. Helpers
 * at the top make the rows, the sample previews and the click bindings.
 */
#include "Settings/interface_settings_page.h"

#include "Components/settings_page_parts.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Settings/preference_page_kit.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Layout/elided_label.h"
#include "Utils/detached_task.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using preference_kit::Glyph;

namespace {

// Set during static initialisation, so accentColor has to work before main has built anything.
// Both previews use it, which keeps the sample script the same green in either density.
const QColor kScriptGreen = accentColor(AccentToken::emerald);
// Shared by both previews so that the two densities are compared on the same content. Each one
// appends its own ending: the compact row a bare ellipsis, the card a longer tail that gives its
// two lines something to clamp.
const QString kHookText = u"Cinematic opening hook for YouTube Shorts tech breakdown"_s;

// Wrapped text cut with an ellipsis after its last allowed line.
class ClampedLabel final : public QLabel {
public:
    // The line count must be at least 1: clamped drops the last kept line when text is left over,
    // and with 0 there would be none to drop.
    ClampedLabel(const QString &text, int lines) : _full(text), _lines(lines)
    {
        setWordWrap(true);
        // Plain text keeps the label's own rendering in line with clamped, which measures the raw
        // characters and knows nothing of markup.
        setTextFormat(Qt::PlainText);
        // The tooltip holds the whole text, so what the ellipsis hides can still be read.
        setToolTip(text);
        // The full text stands until the first resize gives a width to cut to.
        setText(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cuts afresh from the full text, not from what is on show, so words come back when the
        // label grows wider.
        setText(clamped(width()));
    }

private:
    // Lays the text out at the given width as the label would, up to the allowed lines. If
    // everything fits, the original is returned untouched; otherwise the full lines are kept and
    // the last one is replaced by the elided remainder. The result is one string without line
    // breaks, and the label wraps it again by itself.
    QString clamped(int width) const
    {
        // Without a width there is nothing to wrap to, so the text stays whole.
        if (width <= 0)
            return _full;
        QTextLayout layout(_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList kept;
        int lastStart = 0;
        for (int i = 0; i < _lines; ++i) {
            QTextLine line = layout.createLine();
            // The text ran out before the line limit.
            if (!line.isValid())
                break;
            // The width has to be set before the start and length are read, since it decides where
            // the line breaks.
            line.setLineWidth(width);
            lastStart = line.textStart();
            // The slice keeps the space at the break, which is why the pieces can be joined below
            // without a separator.
            kept << _full.mid(line.textStart(), line.textLength());
        }
        // One extra line is requested only to see whether text remains; it is never given a width
        // or drawn. It must come before endLayout, as lines can be created only while the layout
        // is open.
        const bool more = layout.createLine().isValid();
        layout.endLayout();
        if (!more)
            return _full;
        // The last line takes the rest of the text, cut to the width.
        kept.removeLast();
        // With two lines allowed and a first line of "Cinematic opening hook for ", the second
        // starts at 27. The rest then runs from "YouTube" to the end of the text, and the elision
        // puts the ellipsis where the width runs out.
        const QString rest = _full.mid(lastStart);
        kept << QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width);
        return kept.join(QString());
    }

    // The uncut text, the source for every new cut.
    QString _full;
    int _lines;
};

// Returned without a parent; the layout it is added to hands it to the widget that owns the
// layout.
QLabel *glyphLabel(Glyph glyph, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(preference_kit::glyph(glyph, color, size));
    label->setFixedSize(size, size);
    return label;
}

// The switch row of the shared parts, with one of this page's own glyphs in its tile.
QWidget *glyphSwitchRow(Glyph glyph, const QColor &color, const QString &title, const QString &description, QCheckBox **box)
{
    // The settings icon is only a placeholder that gets the shared row to create its tile; the
    // glyph replaces it below.
    QWidget *row = settings_parts::switchRow(AppIcon::settings, color, title, description, box);
    // The tile is taken to be the first label directly inside the row. The search does not go
    // deeper, and a row without such a label keeps its placeholder. A change to how switchRow
    // nests its labels therefore affects this line.
    if (auto *tile = row->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        tile->setPixmap(preference_kit::glyph(glyph, color, tile->width() / 2));
    return row;
}

QWidget *previewCaption(Glyph glyph, const QString &text)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 4, 16, 8);
    row->setSpacing(8);
    row->addWidget(glyphLabel(glyph, AppThemeContext::colors().textTertiary, 16));
    auto *caption = settings_parts::label(text, u"caption-medium text-tertiary"_s);
    caption->setObjectName(u"previewCaption"_s);
    QFont font = caption->font();
    // Adds one pixel between letters. The caption's own font is copied first, so that its other
    // properties stay as they were.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    caption->setFont(font);
    row->addWidget(caption, 1);
    return box;
}

// The preview under its caption, inset like the card's rows.
QWidget *previewBox(const QString &name, Glyph glyph, const QString &caption, QWidget *content)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    column->addWidget(previewCaption(glyph, caption));
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(16, 0, 16, 0);
    inset->addWidget(content);
    column->addLayout(inset);
    return box;
}

QWidget *compactPreview()
{
    auto *line = new QFrame;
    line->setObjectName(u"compactRow"_s);
    style::addClass(line, u"surface radius-sm"_s);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(glyphLabel(Glyph::note, kScriptGreen, 14));
    auto *kind = settings_parts::label(u"Script"_s, u"body-sm tone-text interface-kind"_s);
    style::setTone(kind, AccentToken::emerald);
    row->addWidget(kind);
    // The stretch below gives this label whatever width the kind and the time leave over, and it
    // elides within that.
    auto *text = new ElidedLabel(kHookText + u"…"_s);
    style::addClass(text, u"body-sm text-secondary"_s);
    text->setObjectName(u"compactText"_s);
    row->addWidget(text, 1);
    row->addWidget(settings_parts::label(u"Just now"_s, u"caption text-tertiary"_s));
    return previewBox(u"compactPreview"_s, Glyph::rows, u"PREVIEW: HIGH DENSITY COMPACT ROW"_s, line);
}

QWidget *spaciousPreview()
{
    using namespace settings_parts;
    auto *card = new QFrame;
    card->setObjectName(u"spaciousCard"_s);
    style::addClass(card, u"surface"_s);
    // The selector names the card because a QLabel is a QFrame too; a rule without it would also
    // round the labels inside.
    card->setStyleSheet(u"QFrame#spaciousCard { border-radius: 14px; }"_s);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    QLabel *tile = iconTile(AppIcon::edit, kScriptGreen, 32);
    tile->setPixmap(preference_kit::glyph(Glyph::note, kScriptGreen, 18));
    head->addWidget(tile);
    head->addWidget(label(u"YouTube Tech Script"_s, u"body-md-medium"_s), 1);
    head->addWidget(label(u"Just now"_s, u"caption text-tertiary"_s));
    inner->addLayout(head);
    // Limited to two lines, so the card's body stays short however narrow the page gets.
    auto *body = new ClampedLabel(kHookText + u" with pacing and sound design notes…"_s, 2);
    body->setObjectName(u"spaciousText"_s);
    style::addClass(body, u"body-sm text-secondary"_s);
    inner->addWidget(body);
    return previewBox(u"spaciousPreview"_s, Glyph::agenda, u"PREVIEW: SPACIOUS CARD VIEW"_s, card);
}

QPushButton *testButton(Glyph glyph, const QString &text, const QString &name)
{
    auto *button = new QPushButton(preference_kit::glyphIcon(glyph, AppThemeContext::colors().textPrimary, 18), text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    return button;
}

using Setter = void (StudioErgonomicsService::*)(bool);

// The box calls the service's setter with its new state. The service raises when the preference
// store cannot be written; the value stays changed for the run and the page shows nothing.
void bind(QCheckBox *box, Setter set, const QString &where)
{
    // Listens to clicked, which setChecked does not emit, so sync can refresh a box without
    // writing the value back to the service. With the box as context, the connection ends when the
    // box is destroyed.
    QObject::connect(box, &QCheckBox::clicked, box, [set, where](bool on) {
        detached_task::guarded([set, on] { (StudioErgonomicsService::instance().*set)(on); }, where);
    });
}

} // namespace

InterfaceSettingsPage::InterfaceSettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"InterfaceSettingsPage"_s);
    page_sheet::attach(this, feature_rules::settingsPages);
    QVBoxLayout *column = settings_parts::scaffold(this, u"Interface & Ergonomics"_s);
    buildHeader(column);
    buildMotion(column);
    buildDensity(column);
    buildFeedback(column);
    buildWorkflow(column);
    column->addStretch(1);

    auto &ergonomics = StudioErgonomicsService::instance();
    auto &drafts = DraftAutoSaveService::instance();
    // Connected before the loads below are started, so a change raised while loading also reaches
    // the page.
    connect(&ergonomics, &StudioErgonomicsService::changed, this, &InterfaceSettingsPage::sync);
    connect(&drafts, &DraftAutoSaveService::changed, this, &InterfaceSettingsPage::syncDraft);
    // Shows the values the services hold now and creates the first preview, without waiting for
    // either load.
    sync();
    detached_task::runDetached(ergonomics.ensureLoaded(), u"InterfaceSettingsPage.ensureLoaded"_s);
    detached_task::runDetached(drafts.ensureLoaded(), u"InterfaceSettingsPage.draftsEnsureLoaded"_s);
}

void InterfaceSettingsPage::buildHeader(QVBoxLayout *column)
{
    using namespace settings_parts;
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    frame->setObjectName(u"ergonomicsHeader"_s);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    // Built from plain RGB values; QColor ignores the alpha bits here and makes the colour opaque.
    QLabel *tile = iconTile(AppIcon::settings, QColor(0xEC4899), 44);
    tile->setPixmap(preference_kit::glyph(Glyph::tune, QColor(0xEC4899), 22));
    // Held at the top so the tile stays beside the title when the description wraps onto more
    // lines.
    layout->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(u"Studio Ergonomics & Density"_s, u"title-sm"_s));
    auto *line = label(u"Fine-tune animation speeds, view density, audio chimes, and tactile haptic feedback."_s,
                       u"body-sm text-secondary"_s);
    line->setWordWrap(true);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    rows->addWidget(row);
    column->addWidget(frame);
}

void InterfaceSettingsPage::buildMotion(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Performance & Motion"_s, u"Control animation overhead and battery consumption"_s));
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    rows->addWidget(switchRow(AppIcon::sparkles, QColor(0xF59E0B), u"Reduced Motion / Performance Mode"_s,
                              u"Disables complex entrance animations, background particle floats, and continuous shimmer "
                              u"effects. Recommended for battery saving or older devices."_s,
                              &_reducedMotion));
    column->addWidget(frame);
    // Bound after the row is built, because switchRow hands back the box through the pointer
    // passed to it.
    bind(_reducedMotion, &StudioErgonomicsService::setReducedMotion, u"setReducedMotion"_s);
}

void InterfaceSettingsPage::buildDensity(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Layout & Density"_s, u"Adjust how content and media galleries are presented"_s));
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    rows->addWidget(glyphSwitchRow(Glyph::grid, QColor(0x3B82F6), u"Compact Asset Grid"_s,
                                   u"Switches media galleries, project boards, and generation history from large cards to a "
                                   u"high-density, space-efficient view."_s,
                                   &_compactGrid));
    rows->addWidget(divider());
    auto *host = new QWidget;
    host->setObjectName(u"previewHost"_s);
    // Left empty here; showPreview fills it on the first sync and swaps its content when the
    // density changes.
    _previewHost = new QVBoxLayout(host);
    _previewHost->setContentsMargins(0, 10, 0, 0);
    rows->addWidget(host);
    column->addWidget(frame);
    bind(_compactGrid, &StudioErgonomicsService::setCompactAssetGrid, u"setCompactAssetGrid"_s);
}

void InterfaceSettingsPage::buildFeedback(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Audio & Tactile Feedback"_s, u"Subtle cues during generation and studio interaction"_s));
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    rows->addWidget(switchRow(AppIcon::musicNote, QColor(0xEC4899), u"UI Sound Chimes"_s,
                              u"Plays a gentle chime when a background video or image generation finishes rendering."_s,
                              &_sounds));
    rows->addWidget(divider());
    rows->addWidget(glyphSwitchRow(Glyph::vibration, QColor(0x8B5CF6), u"Tactile Haptic Feedback"_s,
                                   u"Subtle physical vibration on taps, switches, and sliders on supported mobile & tablet devices."_s,
                                   &_haptics));
    rows->addWidget(divider());
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    QPushButton *chime = testButton(Glyph::play, u"Test Chime"_s, u"testChime"_s);
    QPushButton *haptics = testButton(Glyph::vibration, u"Test Haptics"_s, u"testHaptics"_s);
    row->addWidget(chime, 1);
    row->addWidget(haptics, 1);
    rows->addWidget(buttons);
    column->addWidget(frame);
    bind(_sounds, &StudioErgonomicsService::setUiSoundEffects, u"setUiSoundEffects"_s);
    bind(_haptics, &StudioErgonomicsService::setHapticFeedback, u"setHapticFeedback"_s);
    // Without an audio device the platform plays nothing and reports nothing.
    connect(chime, &QPushButton::clicked, this, [] {
        StudioErgonomicsService::instance().feedbackTap();
        GenerationNotificationService::instance().notifyGenerationComplete();
    });
    connect(haptics, &QPushButton::clicked, this, [] {
        auto &ergonomics = StudioErgonomicsService::instance();
        ergonomics.feedbackTap();
        ergonomics.feedbackSuccess();
    });
}

void InterfaceSettingsPage::buildWorkflow(QVBoxLayout *column)
{
    using namespace settings_parts;
    column->addWidget(sectionHeader(u"Workflow Automations"_s, u"Smart UI conveniences during generation"_s));
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    rows->addWidget(switchRow(AppIcon::history, QColor(0x10B981), u"Instant Auto-Save & Crash Recovery"_s,
                              u"Automatically debounces and saves in-progress text every 500ms. Restores your draft seamlessly "
                              u"if you accidentally close your tab or switch pages."_s,
                              &_draftAutoSave));
    rows->addWidget(divider());
    rows->addWidget(switchRow(AppIcon::chevronDown, QColor(0x06B6D4), u"Auto-Scroll to Generated Output"_s,
                              u"Automatically scrolls your viewport down to reveal completed images, videos, or scripts the "
                              u"moment they finish."_s,
                              &_autoScroll));
    column->addWidget(frame);
    // Not made with bind: this switch belongs to the draft service, whose setter returns a task
    // that has to be run detached.
    connect(_draftAutoSave, &QCheckBox::clicked, this, [](bool on) {
        detached_task::runDetached(DraftAutoSaveService::instance().setEnabled(on), u"DraftAutoSaveService.setEnabled"_s);
    });
    bind(_autoScroll, &StudioErgonomicsService::setAutoScrollOutput, u"setAutoScrollOutput"_s);
}

// Runs on any change in the ergonomics service, so it sets every box again whichever preference
// moved.
void InterfaceSettingsPage::sync()
{
    const StudioErgonomicsService &ergonomics = StudioErgonomicsService::instance();
    const auto set = [](QCheckBox *box, bool on) {
        // Blocking signals keeps this refresh from looking like a user's change to anything that
        // listens for toggled.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    };
    set(_reducedMotion, ergonomics.reducedMotion());
    set(_compactGrid, ergonomics.compactAssetGrid());
    set(_sounds, ergonomics.uiSoundEffects());
    set(_haptics, ergonomics.hapticFeedback());
    set(_autoScroll, ergonomics.autoScrollOutput());
    // The draft switch has its own service and signal, but is refreshed here as well so that one
    // call to sync brings the whole page up to date.
    syncDraft();
    showPreview(ergonomics.compactAssetGrid());
}

void InterfaceSettingsPage::syncDraft()
{
    const QSignalBlocker quiet(_draftAutoSave);
    _draftAutoSave->setChecked(DraftAutoSaveService::instance().isEnabled());
}

void InterfaceSettingsPage::showPreview(bool compact)
{
    // Sync comes here for unrelated changes too, such as the sound switch, and then the current
    // preview stays. The first call always builds one, because no preview exists yet and the
    // stored density does not count.
    if (_preview && compact == _previewCompact)
        return;
    // The preview is never the sender of the change, so it can go at once.
    delete _preview;
    _previewCompact = compact;
    _preview = compact ? compactPreview() : spaciousPreview();
    _previewHost->addWidget(_preview);
}

// The back arrow is settled on each show, not once in the constructor, when the page may not yet
// be in its final place.
void InterfaceSettingsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    settings_parts::showBackArrowWhenClosable(this);
}
