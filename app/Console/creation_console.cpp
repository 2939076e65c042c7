/*
 * Builds the prompt box with its pickers and chips and the example cards, and turns a request into
 * the opening of another screen. What the user enters ends up in the text field, _selectedAspect,
 * _selectedPlatform and the lists of skills and files; examples, menu and pickers change these
 * through the setters and attach methods. _handleSubmit reads them, asks console_routing for the
 * target and passes them on as page arguments. The bar and the example grid are arranged again on
 * resize and show. The coroutines hold a QPointer to the console, since it may be deleted while
 * they wait.
 */
#include "Console/creation_console.h"

#include "Components/clickable_card.h"
#include "Components/mic_input_button.h"
#include "Console/console_routing.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcorotimer.h>

using namespace Qt::StringLiterals;
using layout_utils::retire;

namespace {

// Takes a rebuilt widget out of its window at once (a press may still be running in it) and
// deletes it once control is back in the event loop.
constexpr int kSubmitSnackMs = 2000;
const QString kEmptyRequestText = u"Please describe what you want to create or attach clips."_s;

// The values index the filters array in pickFiles, so both must keep the same order.
enum FileKind { videoFiles, audioFiles, imageFiles };

// One row of the "Add" sheet. A tile with a skill attaches that label; a tile without one opens
// the file picker, and there the id chooses the kind of file.
struct MenuTile {
    const char *section;
    const char *id;
    QString title;
    QString subtitle;
    AppIcon icon;
    QString skill;   // empty for a file tile
};

// A tile's position in this list is the result the sheet returns, and _showPlusMenu looks the tile
// up again by it. Tiles of one section must stand together, because a heading is added each time
// the section differs from that of the tile before.
const QList<MenuTile> &menuTiles()
{
    static const QList<MenuTile> tiles = {
        {"ATTACH MEDIA", "video", u"Upload Video Footage"_s, u"Import raw MP4, MOV, or phone clips"_s, AppIcon::video, {}},
        {"ATTACH MEDIA", "audio", u"Upload Audio & Voiceover"_s, u"MP3, WAV voice notes or podcast recordings"_s, AppIcon::musicNote, {}},
        {"ATTACH MEDIA", "image", u"Attach Images & Logos"_s, u"PNG, JPG, or brand assets"_s, AppIcon::image, {}},
        {"CREATIVE AGENTS & SKILLS", "skill", u"Kinetic Captions & Subtitles"_s, u"Dravik, MrVexo, and animated karaoke styles"_s, AppIcon::hashTag, u"Kinetic Captions"_s},
        {"CREATIVE AGENTS & SKILLS", "skill", u"Viral Video Remaker"_s, u"Recreate viral video structure cut-for-cut"_s, AppIcon::build, u"Viral Remaker"_s},
        {"CREATIVE AGENTS & SKILLS", "skill", u"Faceless Video Studio"_s, u"Auto-generate AI B-roll, script, and voice"_s, AppIcon::playScreen, u"Faceless Video"_s},
        {"CREATIVE AGENTS & SKILLS", "skill", u"Zirazu Voruzu"_s, u"Photorealistic AI talking presenters"_s, AppIcon::camera, u"Zirazu Voruzu"_s},
        {"CONNECTORS & KNOWLEDGE", "skill", u"Attach Workspace Brand Kit"_s, u"Inject active brand colors, fonts, and guidelines"_s, AppIcon::star, u"Brand Kit"_s},
        {"CONNECTORS & KNOWLEDGE", "skill", u"Attach RAG Knowledge Vault"_s, u"Reference past company docs, blogs, and posts"_s, AppIcon::sparkles, u"RAG Knowledge"_s},
    };
    return tiles;
}

struct PlatformChoice {
    // Serves both as the text in the picker and as the value handed to the opened screen.
    QString key;
    AppIcon icon;
    // Read with QColor::fromRgba, so the alpha byte comes first and must be FF for a solid icon.
    QRgb tint;
};

const QList<PlatformChoice> &platformChoices()
{
    static const QList<PlatformChoice> choices = {
        {u"Instagram"_s, AppIcon::camera, 0xFFE040FB},   {u"TikTok"_s, AppIcon::musicNote, 0xFF06D6A0},
        {u"YouTube"_s, AppIcon::playScreen, 0xFFFF4B4B}, {u"LinkedIn"_s, AppIcon::briefcase, 0xFF0A9ED6},
        {u"X (Twitter)"_s, AppIcon::hashTag, 0xFF94A3B8}, {u"All Platforms"_s, AppIcon::globe, 0xFFF43F5E},
    };
    return choices;
}

// The box: its border follows the focus of the request field.
class ConsoleBox final : public QFrame {
public:
    using QFrame::QFrame;
    // Called by the console's event filter when the request field gains or loses the focus; an
    // unchanged state causes no repaint.
    void setFocused(bool focused)
    {
        if (_focused == focused)
            return;
        _focused = focused;
        update();
    }
    bool focused() const { return _focused; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors c = AppThemeContext::colors(this);
        // The inset of 4 pixels leaves room for the glow: its widest stroke is 6 pixels, of which
        // 3 lie outside this rectangle.
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        if (_focused) {
            // Three strokes on the same outline, from wide to narrow: 6 pixels at opacity 0.18, 4
            // at 0.12 and 2 at 0.06. They overlap, so the glow is strongest next to the border and
            // fades outwards.
            for (int i = 3; i >= 1; --i) {
                p.setPen(QPen(color_math::withOpacity(c.accent, 0.06 * i), 2.0 * i));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r, 20, 20);
            }
        }
        p.setPen(_focused ? QPen(color_math::withOpacity(c.accent, 0.8), 1.5) : QPen(c.cardBorder, 1));
        // The card is filled after the glow, so it paints over the strokes' inner halves.
        p.setBrush(c.card);
        p.drawRoundedRect(r, 20, 20);
    }

private:
    bool _focused = false;
};

// The darker strip of the action bar with its top border.
class ActionStrip final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors c = AppThemeContext::colors(this);
        // The upper corners are square, where the strip meets the text field, and the lower two
        // are curved, where it ends at the rounded bottom of the box.
        QPainterPath path;
        const QRectF r = QRectF(rect());
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - 16);
        path.quadTo(r.bottomRight(), QPointF(r.right() - 16, r.bottom()));
        path.lineTo(r.left() + 16, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - 16));
        path.closeSubpath();
        p.fillPath(path, color_math::withOpacity(c.textPrimary, c.isDark() ? 0.03 : 0.025));
        p.setPen(QPen(c.cardBorder, 1));
        p.drawLine(r.topLeft(), r.topRight());
    }
};

// The square send button on the brand gradient.
class SendButton final : public QToolButton {
public:
    explicit SendButton(QWidget *parent) : QToolButton(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors c = AppThemeContext::colors(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(c.brandGradient(r));
        // Set before both the square and the arrow are drawn, so a pressed button dims as a whole.
        p.setOpacity(isDown() ? 0.85 : 1.0);
        p.drawRoundedRect(r, 10, 10);
        // 9 + 18 + 9 fills the fixed size of 36, which centres the arrow.
        icons::paint(p, QRectF(9, 9, 18, 18), AppIcon::chevronUp, Qt::white);
    }
};

// The text may be a shortened name; fullText goes into the tooltip and the accessible name, so the
// whole name can still be read. The cross is part of the button's text, so a click anywhere on the
// chip removes it.
QToolButton *chip(QWidget *parent, const QString &objectName, AppIcon icon, const QString &text,
                  const QString &fullText)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    style::addClass(button, u"chip"_s);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(QString(text + u"  ✕"_s));
    button->setIcon(icons::icon(icon, colorFor(ColorRole::primary), 14));
    button->setToolTip(u"Remove "_s + fullText);
    button->setAccessibleName(fullText);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Lets QTextLayout break the text at the given width. The first line is copied as it was broken;
// the second takes the whole rest of the text and is cut with an ellipsis if it is too wide. A
// text that fits on one line comes back whole, because the second line is then not valid. No line
// break is inserted: the label wraps the result itself.
QString twoLines(const QString &text, const QFont &font, int width)
{
    // A label that has no width yet keeps its full text; the next resize cuts it.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (i == 1) {
            out += QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out += text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

} // namespace

// The cards refer to the entries by index, and applyExample reads them by the same index. Aspect
// and platform have to be among aspectKeys and platformKeys, or the pickers would not move to
// them.
const QList<CreationConsole::Example> &CreationConsole::examples()
{
    static const QList<Example> list = {
        {u"🎬"_s, u"Viral TikTok Breakdown"_s,
         u"Create a 30s viral TikTok breakdown from this product demo with fast-paced cuts, kinetic captions, and upbeat background music"_s,
         u"9:16"_s, u"TikTok"_s, u"Kinetic Captions"_s},
        {u"🎙️"_s, u"Podcast Audiogram"_s,
         u"Turn my podcast audio clip into an animated audiogram with Dravik-style pop captions and auto-speaker framing in 9:16"_s,
         u"9:16"_s, u"Instagram"_s, u"Captions"_s},
        {u"✂️"_s, u"Viral Remaker"_s,
         u"Remake this viral competitor reel cut-for-cut with customized brand colors, energetic B-roll cutaways, and sound effects"_s,
         u"9:16"_s, u"Instagram"_s, u"Viral Remaker"_s},
        {u"🚀"_s, u"YouTube SaaS Launch"_s,
         u"Generate a high-converting 16:9 YouTube feature launch video highlighting top 3 workflow benefits with kinetic title motion"_s,
         u"16:9"_s, u"YouTube"_s, u"Multi-Track Timeline"_s},
        {u"✍️"_s, u"Curiosity-Gap Hooks"_s,
         u"Write 5 viral curiosity-gap hooks and a 60-second video script for an AI marketing agency announcement"_s,
         u"9:16"_s, u"LinkedIn"_s, u"Script & Hooks"_s},
        {u"📐"_s, u"Smart Vertical Reframe"_s,
         u"Reframe my 16:9 horizontal interview footage into 9:16 vertical shorts with smart speaker tracking and auto-subtitles"_s,
         u"9:16"_s, u"TikTok"_s, u"Auto Reframe"_s},
    };
    return list;
}

const QStringList &CreationConsole::platformKeys()
{
    // Derived from platformChoices once, so the keys and the picker's entries cannot drift apart.
    static const QStringList keys = [] {
        QStringList out;
        for (const auto &choice : platformChoices())
            out << choice.key;
        return out;
    }();
    return keys;
}

const QStringList &CreationConsole::aspectKeys()
{
    static const QStringList keys = {u"9:16"_s, u"16:9"_s, u"1:1"_s, u"4:5"_s};
    return keys;
}

// The order of the build calls matters: _buildUnifiedCreationBox ends with relayout, which changes
// the style classes of the title and subtitle, so buildHeader has to create those two first. A
// workspace given here takes precedence over the active one when the timeline editor is opened.
CreationConsole::CreationConsole(QWidget *parent, std::optional<Workspace> workspace)
    : QWidget(parent), _workspace(std::move(workspace))
{
    setObjectName(u"creationConsole"_s);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    outer->addStretch(0);
    outer->addWidget(column, 1);
    outer->addStretch(0);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(16);
    buildHeader(layout);
    _buildUnifiedCreationBox(layout);
    _buildExamplesSection(layout);
    // The plus icon is made with a fixed colour, so it has to be made again when another theme is
    // applied.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        refreshAddPill();
        update();
    });
}

void CreationConsole::buildHeader(QBoxLayout *layout)
{
    _title = new QLabel(u"What do you want to create?"_s, this);
    _title->setObjectName(u"consoleTitle"_s);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    style::addClass(_title, u"heading-lg"_s);
    _subtitle = new QLabel(u"Prompt, edit, and publish across any platform with intelligent agents"_s, this);
    _subtitle->setObjectName(u"consoleSubtitle"_s);
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    style::addClass(_subtitle, u"body-md"_s);
    style::addClass(_subtitle, u"text-secondary"_s);
    layout->addWidget(_title);
    layout->addSpacing(-8);
    layout->addWidget(_subtitle);
}

// Creates the controls of the action bar without placing them. Their places depend on the window's
// width, so relayout puts them into one or two rows, and it can run only after the last of them
// exists.
void CreationConsole::_buildUnifiedCreationBox(QBoxLayout *layout)
{
    auto *box = new ConsoleBox(this);
    _box = box;
    _box->setObjectName(u"consoleBox"_s);
    auto *inner = new QVBoxLayout(_box);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(0);

    _chips = new QWidget(_box);
    _chips->setObjectName(u"consoleChips"_s);
    auto *flow = new FlowLayout(_chips, 6, 6);
    flow->setContentsMargins(16, 12, 16, 0);
    // Hidden while nothing is attached; rebuildChips shows it again.
    _chips->hide();
    inner->addWidget(_chips);

    _field = new QPlainTextEdit(_box);
    _field->setObjectName(u"consolePrompt"_s);
    _field->setPlaceholderText(
        u"Ask Vantrel AI to edit a video, write a viral thread, generate shorts, build carousels, or add kinetic captions…"_s);
    _field->setAccessibleName(u"Request"_s);
    _field->setFrameShape(QFrame::NoFrame);
    // Without this the viewport would paint its own background over the card colour of the box.
    _field->viewport()->setAutoFillBackground(false);
    _field->setStyleSheet(u"QPlainTextEdit { background: transparent; border: none; padding: 12px 14px; }"_s);
    style::addClass(_field, u"body-lg"_s);
    // The field grows from three to six lines of text, plus 28 pixels. With a line spacing of 20
    // that is 88 to 148 pixels.
    const int lineHeight = _field->fontMetrics().lineSpacing();
    _field->setMinimumHeight(lineHeight * 3 + 28);
    _field->setMaximumHeight(lineHeight * 6 + 28);
    // Brings the field's focus events to eventFilter, which passes them on to the box's border.
    _field->installEventFilter(this);
    inner->addWidget(_field);

    auto *strip = new ActionStrip(_box);
    strip->setObjectName(u"consoleActionBar"_s);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(12, 10, 12, 10);
    stripLayout->setSpacing(8);
    _barTop = new QHBoxLayout;
    _barTop->setSpacing(8);
    // The second row is a widget and not just a layout, so that it can be hidden as a whole in a
    // wide window.
    _barBottomRow = new QWidget(strip);
    _barBottom = new QHBoxLayout(_barBottomRow);
    _barBottom->setContentsMargins(0, 0, 0, 0);
    _barBottom->setSpacing(8);
    stripLayout->addLayout(_barTop);
    stripLayout->addWidget(_barBottomRow);
    inner->addWidget(strip);

    _addPill = new QToolButton(strip);
    _addPill->setObjectName(u"consoleAdd"_s);
    style::addClass(_addPill, u"chip"_s);
    // The checked state stands for "something is attached", not for the last click.
    _addPill->setCheckable(true);
    _addPill->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _addPill->setCursor(Qt::PointingHandCursor);
    connect(_addPill, &QToolButton::clicked, this, [this] {
        // A click has just toggled the checkable button; this puts the checked state back to what
        // the attachments call for before the menu opens.
        refreshAddPill();
        _showPlusMenu();
    });

    const auto picker = [strip](const QString &name, const QString &accessible) {
        auto *combo = new QComboBox(strip);
        combo->setObjectName(name);
        combo->setAccessibleName(accessible);
        combo->setCursor(Qt::PointingHandCursor);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setMinimumWidth(96);
        return combo;
    };
    _aspectPicker = picker(u"aspectPicker"_s, u"Aspect ratio"_s);
    // Matched to aspectKeys by position, so a new aspect ratio needs an icon here as well, or at()
    // would read past the end.
    const QList<AppIcon> aspectIcons = {AppIcon::video, AppIcon::playScreen, AppIcon::image, AppIcon::image};
    for (int i = 0; i < aspectKeys().size(); ++i)
        _aspectPicker->addItem(icons::icon(aspectIcons.at(i), colorFor(ColorRole::accent), 16), aspectKeys().at(i));
    _platformPicker = picker(u"platformPicker"_s, u"Platform"_s);
    for (const auto &choice : platformChoices())
        _platformPicker->addItem(icons::icon(choice.icon, QColor::fromRgba(choice.tint), 16), choice.key);
    _platformPicker->setMinimumWidth(140);
    // textActivated comes from a choice by the user, not from setCurrentIndex, so the setter can
    // move the picker without being called again.
    connect(_aspectPicker, &QComboBox::textActivated, this, [this](const QString &key) {
        if (!key.isEmpty())
            setSelectedAspect(key);
    });
    connect(_platformPicker, &QComboBox::textActivated, this, [this](const QString &key) {
        if (!key.isEmpty())
            setSelectedPlatform(key);
    });

    _mic = new MicInputButton(PromptField(_field), 18, u"Dictate prompt with AI polish"_s, {}, strip);
    _mic->setObjectName(u"consoleMic"_s);

    _improve = new QPushButton(strip);
    _improve->setObjectName(u"consoleImprove"_s);
    style::addClass(_improve, u"ghost"_s);
    _improve->setText(u"Improve"_s);
    _improve->setToolTip(u"AI Auto-Improve Prompt"_s);
    _improve->setCursor(Qt::PointingHandCursor);
    // A child of the button outside any layout; refreshImproveButton sets its position.
    _improveSpinner = new ProgressSpinner(14, 2, ColorRole::accent, _improve);
    _improveSpinner->hide();
    connect(_improve, &QPushButton::clicked, this, [this] { _handleImprovePrompt(); });

    _send = new SendButton(strip);
    _send->setObjectName(u"consoleSend"_s);
    _send->setToolTip(u"Create & Launch Timeline"_s);
    _send->setAccessibleName(u"Create & Launch Timeline"_s);
    _send->setCursor(Qt::PointingHandCursor);
    connect(_send, &QToolButton::clicked, this, &CreationConsole::_handleSubmit);

    layout->addWidget(_box);
    refreshAddPill();
    refreshImproveButton();
    relayout();
}

void CreationConsole::_buildExamplesSection(QBoxLayout *layout)
{
    _examplesBox = new QWidget(this);
    _examplesBox->setObjectName(u"consoleExamples"_s);
    auto *column = new QVBoxLayout(_examplesBox);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    auto *heading = new QWidget(_examplesBox);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(6);
    headingRow->addWidget(new IconView(AppIcon::lightbulb, ColorRole::warning, 16, heading));
    auto *title = new QLabel(u"CREATION EXAMPLES & INSPIRATION"_s, heading);
    style::addClass(title, u"overline"_s);
    style::addClass(title, u"text-secondary"_s);
    headingRow->addWidget(title);
    headingRow->addStretch(1);
    column->addWidget(heading);
    _examplesGrid = new QGridLayout;
    _examplesGrid->setHorizontalSpacing(10);
    _examplesGrid->setVerticalSpacing(10);
    column->addLayout(_examplesGrid);

    // Each card captures its index by value, while the example itself stays in the static list.
    for (int i = 0; i < examples().size(); ++i) {
        const Example &example = examples().at(i);
        auto *card = new ClickableCard(_examplesBox);
        card->setObjectName(u"consoleExample"_s);
        card->setAccessibleName(example.title);
        style::addClass(card, u"card"_s);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(14, 12, 14, 12);
        inner->setSpacing(6);
        QWidget *frame = card;
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        auto *icon = new QLabel(example.icon, frame);
        auto *name = new QLabel(example.title, frame);
        style::addClass(name, u"title-sm"_s);
        auto *badge = new QLabel(example.aspect, frame);
        style::addClass(badge, u"caption-medium"_s);
        style::addClass(badge, u"text-accent"_s);
        top->addWidget(icon);
        top->addWidget(name, 1);
        top->addWidget(badge);
        inner->addLayout(top);
        auto *promptLabel = new QLabel(frame);
        promptLabel->setObjectName(u"examplePrompt"_s);
        style::addClass(promptLabel, u"body-sm"_s);
        style::addClass(promptLabel, u"text-secondary"_s);
        promptLabel->setWordWrap(true);
        // The label's own text gets cut, so the full prompt is kept in a property. eventFilter
        // starts from it at each resize, and a wider card can show more again.
        promptLabel->setProperty("fullText", example.prompt);
        promptLabel->setText(example.prompt);
        promptLabel->installEventFilter(this);
        // Room for two lines and 2 pixels more: a line spacing of 18 gives 38. As the height does
        // not depend on the text, cutting the text during a resize does not change the label's
        // height, and the cards' prompts take equal room.
        const int twoLines = promptLabel->fontMetrics().lineSpacing() * 2 + 2;
        promptLabel->setFixedHeight(twoLines);
        promptLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        inner->addWidget(promptLabel);
        connect(card, &ClickableCard::clicked, this, [this, i] { applyExample(i); });
        _exampleCards << card;
    }
    layout->addWidget(_examplesBox);
    layoutExamples();
}

void CreationConsole::layoutExamples()
{
    // Two columns from a width of 600, else one. Nothing is done while the number stays the same,
    // so most steps of a window drag cost only this comparison.
    const int columns = _examplesBox->width() >= 600 ? 2 : 1;
    if (columns == _exampleColumns)
        return;
    _exampleColumns = columns;
    // removeWidget takes a card out of the grid but leaves the card itself alive, ready for its
    // new cell.
    for (QWidget *card : std::as_const(_exampleCards))
        _examplesGrid->removeWidget(card);
    // With two columns, card 3 goes to row 3 / 2 = 1 and column 3 % 2 = 1; with one column it goes
    // to row 3, column 0.
    for (int i = 0; i < _exampleCards.size(); ++i)
        _examplesGrid->addWidget(_exampleCards.at(i), i / columns, i % columns);
    // With one column, the second gets a stretch of 0, so it claims no share of the width left
    // over from the earlier arrangement.
    for (int c = 0; c < 2; ++c)
        _examplesGrid->setColumnStretch(c, c < columns ? 1 : 0);
}

// Arranges the action bar in one row, or in two when the window is narrower than kNarrowBelow, and
// adjusts texts and type sizes to match. It is called on each resize and show, and returns early
// unless narrow and wide have changed places.
void CreationConsole::relayout()
{
    QWidget *win = window();
    // The window's width decides rather than the console's own; a console that is itself the
    // window uses its own. A width of 0 counts as wide.
    const int width = (win && win != this) ? win->width() : this->width();
    const bool narrow = width > 0 && width < kNarrowBelow;
    // An empty top row means the controls were never placed. The first call must go through even
    // if _narrow already has the right value.
    const bool first = _barTop->count() == 0;
    if (!first && narrow == _narrow)
        return;
    _narrow = narrow;
    // A control may be in either row, so it is removed from both; for the row that does not hold
    // it the call has no effect.
    for (QWidget *w : {static_cast<QWidget *>(_addPill), static_cast<QWidget *>(_aspectPicker),
                       static_cast<QWidget *>(_platformPicker), static_cast<QWidget *>(_mic),
                       static_cast<QWidget *>(_improve), static_cast<QWidget *>(_send)}) {
        _barTop->removeWidget(w);
        _barBottom->removeWidget(w);
    }
    // What remains are the stretch items, which would otherwise pile up with each new arrangement.
    // The controls were taken out before, so they are not affected.
    while (QLayoutItem *item = _barTop->takeAt(0))
        delete item;
    while (QLayoutItem *item = _barBottom->takeAt(0))
        delete item;
    _barTop->addWidget(_addPill);
    if (_narrow) {
        _barTop->addWidget(_aspectPicker, 1);
        _barTop->addWidget(_platformPicker, 1);
        // The stretch pushes the microphone, "Improve" and send to the right edge, as the one in
        // the wide arrangement does.
        _barBottom->addStretch(1);
        _barBottom->addWidget(_mic);
        _barBottom->addWidget(_improve);
        _barBottom->addWidget(_send);
        _barBottomRow->show();
    } else {
        _barTop->addWidget(_aspectPicker);
        _barTop->addWidget(_platformPicker);
        _barTop->addStretch(1);
        _barTop->addWidget(_mic);
        _barTop->addWidget(_improve);
        _barTop->addWidget(_send);
        _barBottomRow->hide();
    }
    _addPill->setText(_narrow ? QString() : u"Add"_s);
    _addPill->setToolTip(_narrow ? u"Add"_s : u"Attach skills, media clips, and connectors"_s);
    _addPill->setAccessibleName(u"Add"_s);
    _mic->setIdleTooltip(_narrow ? u"Dictate prompt"_s : u"Dictate prompt with AI polish"_s);
    // The class of the other arrangement is removed before the right one is added, so the title
    // never carries two heading sizes.
    style::removeClass(_title, _narrow ? u"heading-lg"_s : u"heading-md"_s);
    style::addClass(_title, _narrow ? u"heading-md"_s : u"heading-lg"_s);
    style::removeClass(_subtitle, _narrow ? u"body-md"_s : u"body-sm"_s);
    style::addClass(_subtitle, _narrow ? u"body-sm"_s : u"body-md"_s);
}

void CreationConsole::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    layoutExamples();
}

void CreationConsole::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Arranged again here because the window the console is shown in, and its width, may not have
    // been known at construction.
    relayout();
    layoutExamples();
    // The entrance motion runs at the first show only, not each time the user comes back to the
    // screen.
    if (_entered)
        return;
    _entered = true;
    motion::entrance(_title, 0, 350, 0.08);
    motion::entrance(_subtitle, 50, 400, 0.0);
    motion::entrance(_box, 100, 450, 0.04);
    motion::entrance(_examplesBox, 150, 500, 0.0);
}

// Serves two kinds of watched widgets: example prompts, recognised by object name, and the request
// field. The events are observed and then passed on to the base class, so the widgets still handle
// them.
bool CreationConsole::eventFilter(QObject *watched, QEvent *event)
{
    // Example prompts show at most two lines, the second ending in an ellipsis.
    if (event->type() == QEvent::Resize && watched->objectName() == u"examplePrompt") {
        auto *label = static_cast<QLabel *>(watched);
        const QString full = label->property("fullText").toString();
        const QString shown = twoLines(full, label->font(), label->contentsRect().width());
        // The text is set only when it differs, which spares the label a new layout during a
        // resize that changes nothing.
        if (shown != label->text())
            label->setText(shown);
    }
    if (watched == _field) {
        // The cast relies on _box being the ConsoleBox made in _buildUnifiedCreationBox.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            static_cast<ConsoleBox *>(_box)->setFocused(event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}

QString CreationConsole::prompt() const
{
    return _field->toPlainText();
}

void CreationConsole::setPrompt(const QString &text)
{
    PromptField(_field).replaceAll(text);
}

void CreationConsole::setSelectedAspect(const QString &aspect)
{
    // The value is stored even if the picker has no such entry; the picker then stays where it
    // was, and the stored value is the one that submitting uses.
    _selectedAspect = aspect;
    const int index = _aspectPicker->findText(aspect);
    if (index >= 0)
        _aspectPicker->setCurrentIndex(index);
}

void CreationConsole::setSelectedPlatform(const QString &platform)
{
    _selectedPlatform = platform;
    const int index = _platformPicker->findText(platform);
    if (index >= 0)
        _platformPicker->setCurrentIndex(index);
}

void CreationConsole::attachSkill(const QString &label)
{
    // A label is attached once, so applying the same example twice gives one chip.
    if (_attachedSkills.contains(label))
        return;
    _attachedSkills << label;
    rebuildChips();
}

// Keeps _attachedFiles and _attachedPaths parallel: entry i of one belongs to entry i of the
// other. The file name is the key, so of "/a/clip.mp4" and "/b/clip.mp4" the first one attached
// stays. A path without a file name, such as one ending in a slash, is passed over. The chips are
// rebuilt once for the whole batch.
void CreationConsole::attachFiles(const QStringList &paths)
{
    bool added = false;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (name.isEmpty() || _attachedFiles.contains(name))
            continue;
        _attachedFiles << name;
        _attachedPaths << path;
        added = true;
    }
    if (added)
        rebuildChips();
}

void CreationConsole::removeFile(const QString &name)
{
    const qsizetype index = _attachedFiles.indexOf(name);
    if (index < 0)
        return;
    // Both lists lose the same index, which keeps names and paths paired.
    _attachedFiles.removeAt(index);
    _attachedPaths.removeAt(index);
    rebuildChips();
}

void CreationConsole::removeSkill(const QString &label)
{
    if (_attachedSkills.removeAll(label) > 0)
        rebuildChips();
}

// Makes the chips anew from the two lists, skills first and then files. It often runs inside the
// click of a chip that is being removed, so the old buttons go through retire instead of a direct
// delete.
void CreationConsole::rebuildChips()
{
    auto *flow = static_cast<FlowLayout *>(_chips->layout());
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *w = item->widget())
            retire(w);
        delete item;
    }
    for (const QString &skill : std::as_const(_attachedSkills)) {
        QToolButton *button = chip(_chips, u"skillChip"_s, AppIcon::sparkles, skill, skill);
        // The label is captured as a copy, because removeSkill changes the list that the loop
        // variable refers to.
        connect(button, &QToolButton::clicked, this, [this, skill] { removeSkill(skill); });
        flow->addWidget(button);
    }
    for (const QString &name : std::as_const(_attachedFiles)) {
        // The chip shows the shortened name, but the removal below uses the full one, which is the
        // key in _attachedFiles.
        QToolButton *button = chip(_chips, u"fileChip"_s, AppIcon::link, console_routing::chipFileName(name), name);
        connect(button, &QToolButton::clicked, this, [this, name] { removeFile(name); });
        flow->addWidget(button);
    }
    _chips->setVisible(!_attachedSkills.isEmpty() || !_attachedFiles.isEmpty());
    refreshAddPill();
}

void CreationConsole::refreshAddPill()
{
    const bool highlighted = !_attachedSkills.isEmpty() || !_attachedFiles.isEmpty();
    _addPill->setChecked(highlighted);
    _addPill->setIcon(icons::icon(AppIcon::plus, colorFor(highlighted ? ColorRole::primary : ColorRole::textSecondary), 16));
}

// Brings the button in line with _isImproving, so it has to follow each change of that flag. While
// the rewrite runs, the spinner takes the icon's place and the leading spaces in the text make
// room for it.
void CreationConsole::refreshImproveButton()
{
    _improve->setEnabled(!_isImproving);
    _improveSpinner->setVisible(_isImproving);
    // Centres the 14 pixel spinner by height: a button 36 high puts it at (36 - 14) / 2 = 11.
    _improveSpinner->move(10, (_improve->sizeHint().height() - 14) / 2);
    _improve->setIcon(_isImproving ? QIcon() : icons::icon(AppIcon::sparkles, colorFor(ColorRole::accent), 16));
    _improve->setText(_isImproving ? u"    Improve"_s : u"Improve"_s);
}

void CreationConsole::applyExample(int index)
{
    if (index < 0 || index >= examples().size())
        return;
    const Example &example = examples().at(index);
    setPrompt(example.prompt);
    setSelectedAspect(example.aspect);
    setSelectedPlatform(example.platform);
    // Text, aspect and platform are replaced, but the skill is added to those already attached.
    attachSkill(example.skill);
    _field->setFocus(Qt::OtherFocusReason);
}

// Checks the request, picks the screen, collects the arguments and opens it. The request and its
// attachments stay in the console.
void CreationConsole::_handleSubmit()
{
    const QString text = prompt().trimmed();
    // A file alone is enough for a request; a skill alone is not.
    if (text.isEmpty() && _attachedFiles.isEmpty()) {
        showVSnackBar(this, kEmptyRequestText, SnackBarOptions{}.withDurationMs(kSubmitSnackMs));
        return;
    }
    // Routing needs only the file names, for their extensions; the opened screen gets the full
    // paths below.
    const auto target = console_routing::routeFor(text, _attachedFiles, _attachedSkills);
    const QString name = console_routing::pageName(target);
    // A screen that is not built yet stays closed and says so.
    if (!pages::has(name)) {
        showVSnackBar(this, animations::kNotAvailableText, SnackBarOptions{}.withIsError(true));
        return;
    }
    pages::PageArgs args;
    std::optional<Workspace> workspace;
    // Only the timeline editor is given a workspace: the one passed to the constructor, else the
    // active one. If there is neither, the arguments carry no workspace entry.
    if (target == console_routing::Target::timelineEditor)
        workspace = _workspace ? _workspace : WorkspaceContextService::instance().activeWorkspace();
    if (workspace) {
        args.workspaceId = workspace->id;
        args.extra.insert(u"workspace"_s, QVariant::fromValue(*workspace));
    }
    // The opened screen starts from what the user gave here.
    args.extra.insert(u"initialPrompt"_s, text);
    args.extra.insert(u"attachedFiles"_s, _attachedPaths);
    args.extra.insert(u"attachedSkills"_s, _attachedSkills);
    args.extra.insert(u"platform"_s, _selectedPlatform);
    args.extra.insert(u"aspect"_s, _selectedAspect);
    // Name and arguments are captured as copies, so the page can be created after this method has
    // returned.
    animations::navigateTo(this, u"/"_s + name, [name, args] { return pages::create(name, args); });
}

// Replaces the prompt with the local rewrite after a delay of kImproveDelayMs. The flag, together
// with the disabled button, keeps a second rewrite from starting during the wait. An empty prompt
// is allowed: improvedPrompt then returns a ready-made one.
QCoro::Task<> CreationConsole::_handleImprovePrompt()
{
    if (_isImproving)
        co_return;
    // Read before the wait, so the rewrite builds on the text that stood there at the click;
    // aspect and platform are read after it.
    const QString text = prompt().trimmed();
    _isImproving = true;
    refreshImproveButton();
    QPointer self = this;
    // The timer is a local of the coroutine, so it lives in its frame across the wait. It is
    // awaited until its single timeout.
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(kImproveDelayMs);
    co_await wait;
    // Nothing of the console may be used after the wait until this check has passed.
    if (!self)
        co_return;
    setPrompt(console_routing::improvedPrompt(text, _selectedPlatform, _selectedAspect));
    _isImproving = false;
    refreshImproveButton();
    _field->setFocus(Qt::OtherFocusReason);
}

// Builds the sheet's content from menuTiles, waits for a choice and carries it out. The sheet
// returns just the tile's index; attaching a skill or opening the file picker happens here, after
// it has closed.
QCoro::Task<> CreationConsole::_showPlusMenu()
{
    auto *content = new QWidget;
    content->setObjectName(u"consolePlusMenu"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *badge = new IconView(AppIcon::plus, ColorRole::accent, 22, content);
    auto *heading = new QLabel(u"Add Skills, Connectors & Media"_s, content);
    style::addClass(heading, u"title-lg"_s);
    header->addWidget(badge);
    header->addWidget(heading, 1);
    layout->addLayout(header);
    QString section;
    for (int i = 0; i < menuTiles().size(); ++i) {
        const MenuTile &tile = menuTiles().at(i);
        // The tiles come grouped, so a heading is added where the section changes; the first tile
        // gets one because section starts empty.
        if (section != QLatin1String(tile.section)) {
            section = QString::fromLatin1(tile.section);
            auto *title = new QLabel(section, content);
            style::addClass(title, u"overline"_s);
            style::addClass(title, u"text-tertiary"_s);
            layout->addSpacing(6);
            layout->addWidget(title);
        }
        auto *row = new ClickableCard(content);
        row->setObjectName(u"plusMenuTile"_s);
        row->setAccessibleName(tile.title);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(8, 6, 8, 6);
        rowLayout->setSpacing(12);
        auto *iconFrame = new QFrame(row);
        style::addClass(iconFrame, u"tinted"_s);
        iconFrame->setFixedSize(40, 40);
        auto *iconLayout = new QVBoxLayout(iconFrame);
        iconLayout->setContentsMargins(10, 10, 10, 10);
        iconLayout->addWidget(new IconView(tile.icon, ColorRole::primary, 20, iconFrame));
        // Icon, labels and plus sign let the mouse through, so a click anywhere on the row reaches
        // the card.
        iconFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLabel = new QLabel(tile.title, row);
        style::addClass(titleLabel, u"body-md-medium"_s);
        auto *subtitle = new QLabel(tile.subtitle, row);
        style::addClass(subtitle, u"body-sm"_s);
        style::addClass(subtitle, u"text-secondary"_s);
        for (QLabel *l : {titleLabel, subtitle})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(titleLabel);
        texts->addWidget(subtitle);
        rowLayout->addWidget(iconFrame);
        rowLayout->addLayout(texts, 1);
        auto *add = new IconView(AppIcon::plus, ColorRole::textTertiary, 18, row);
        add->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(add);
        // The index becomes the sheet's result and arrives below as a QVariant.
        connect(row, &ClickableCard::clicked, content, [content, i] { VSheet::close(content, i); });
        layout->addWidget(row);
    }
    QPointer self = this;
    const VSheetOptions options{.label = u"Add Skills, Connectors & Media"_s, .maxWidth = 640};
    const std::optional<QVariant> chosen = co_await VSheet::open(this, content, options);
    // No value means the sheet was dismissed without a choice.
    if (!self || !chosen)
        co_return;
    const int index = chosen->toInt();
    if (index < 0 || index >= menuTiles().size())
        co_return;
    const MenuTile &tile = menuTiles().at(index);
    // A skill tile is finished here; the file tiles go on to the picker.
    if (!tile.skill.isEmpty()) {
        attachSkill(tile.skill);
        co_return;
    }
    const QString id = QString::fromLatin1(tile.id);
    // Any id other than "video" and "audio" falls to images, which among the tiles without a skill
    // is just "image".
    const FileKind kind = id == u"video" ? videoFiles : id == u"audio" ? audioFiles : imageFiles;
    co_await pickFiles(kind);
}

// The kind must be one of the FileKind values, as it indexes the array below unchecked. A
// cancelled dialog gives no paths and changes nothing.
QCoro::Task<> CreationConsole::pickFiles(int kind)
{
    static const QList<engine::FileFilter> filters[] = {
        {{u"Video"_s, {u"mp4"_s, u"mov"_s, u"mkv"_s, u"webm"_s, u"avi"_s, u"m4v"_s}}},
        {{u"Audio"_s, {u"mp3"_s, u"wav"_s, u"m4a"_s, u"aac"_s, u"ogg"_s, u"flac"_s}}},
        {{u"Images"_s, {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s, u"gif"_s, u"svg"_s}}},
    };
    QPointer self = this;
    QStringList paths;
    // Where no file selector is available the facility throws; the method then ends quietly and
    // the attachments stay as they were.
    try {
        paths = co_await engine::facility<engine::FileSelector>().openFiles(u"Attach files"_s, filters[kind]);
    } catch (const engine::FacilityUnavailable &) {
        co_return;
    }
    if (!self || paths.isEmpty())
        co_return;
    attachFiles(paths);
}
