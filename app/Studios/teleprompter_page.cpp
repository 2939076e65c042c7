/*
 * Edits a script and scrolls it as large white text on black, at a speed the reader sets.
 * TeleprompterPage holds the state (speed, size, mirror, guide, playing, open) and keeps an editor
 * and a prompter view side by side, one of them shown. Sliders, bar buttons and keys go through
 * the same setters, which clamp, store and call build() to bring both views up to date.
 * PrompterSurface lays out and paints the text and owns the scroll offset. While playing,
 * FrameTicker calls _onTick(), which moves that offset until the text ends.
 */
#include "Studios/teleprompter_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_frame.h"
#include "UI/frame_ticker.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace teleprompter {

// The paragraphs are joined by blank lines, which the surface lays out as empty paragraphs and so
// shows as pauses. _loadSampleScript() compares the field with this text, so both must come from
// here.
QString sampleScript()
{
    return QStringList{
        u"Welcome to Vantrel AI!"_s,
        u"Today, we are diving into 3 high-impact strategies to 10x your audience retention and turn casual "
        "viewers into loyal subscribers."_s,
        u"First: The first 3 seconds dictate 80% of your video performance. Never waste this crucial window on a "
        "slow intro or a static logo. Hook your audience immediately with a compelling question or an unexpected "
        "insight."_s,
        u"Second: Pace your content deliberately. Cut out dead air, weave in visual pattern interrupts every 4 to "
        "6 seconds, and make sure your visuals support the narrative rather than distracting from it."_s,
        u"Third: Always close with a single, clear call-to-action. Do not ask people to like, comment, share, ring "
        "the bell, and visit your website all at once. Give them one crystal-clear next step."_s,
        u"Practice reading this script at a natural, conversational pace. Adjust the scroll speed to match your "
        "rhythm, and keep your eye line level with the camera lens!"_s,
    }.join(u"\n\n"_s);
}

// Counts the pieces between runs of whitespace, line breaks included: "  one\n\ntwo " gives 2.
int wordCount(const QString &script)
{
    // Without trimming, whitespace at either end would split off an empty piece and be counted as
    // a word.
    const QString trimmed = script.trimmed();
    // Splitting an empty string still yields one empty piece, so a blank script needs its own
    // answer of 0.
    if (trimmed.isEmpty())
        return 0;
    static const QRegularExpression space(u"\\s+"_s);
    return int(trimmed.split(space).size());
}

// Reading time as minutes and two-digit seconds, at 140 words a minute.
QString estimatedTime(int words)
{
    if (words <= 0)
        return u"0:00"_s;
    // Rounded to the nearest second: 200 words take 85.7 s, so 86, which the next line writes as
    // 1:26.
    const long seconds = std::lround(words * 60.0 / 140.0);
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace teleprompter

namespace {

constexpr int kPrompterMaxWidth = 720;
// The sliders count steps, not values. A font step is 2 px, so 22 steps span 44 px above kMinFont;
// a change to the limits or to kSpeedStep needs these two counts changed with it.
constexpr int kSpeedSteps = 15;
constexpr int kFontSteps = 22;
// How long the plain paste message stays, in milliseconds.
constexpr int kPaste = 2000;
constexpr int kDragSlop = 6;       // pixels a press may move and still count as a tap
constexpr int kBarSide = 16;
constexpr int kBarTop = 12;
constexpr int kBarBottom = 24;

QString speedText(double speed)
{
    return QString::number(speed, 'f', 1) + u"x"_s;
}

const QColor kDimWhite(255, 255, 255, 178);

// An icon button of the prompter's bars; its tooltip names it for the keyboardless reader.
QToolButton *barButton(const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);   // the keys belong to the prompter
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setObjectName(u"prompterControl"_s);
    style::setClass(button, u"prompter-control"_s);
    return button;
}

QFrame *bar(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    style::setClass(frame, u"prompter-bar"_s);
    return frame;
}

// The play and pause marks, drawn so that they need no icon font.
QIcon transportIcon(bool pause, const QColor &color)
{
    QPixmap pixmap(QSize(36, 36));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (pause) {
        p.drawRoundedRect(QRectF(9, 7, 6.5, 22), 2, 2);
        p.drawRoundedRect(QRectF(20.5, 7, 6.5, 22), 2, 2);
    } else {
        const QPointF triangle[] = {{11, 6}, {30, 18}, {11, 30}};
        p.drawPolygon(triangle, 3);
    }
    // Painting has to end before the pixmap is changed and handed to the icon.
    p.end();
    // Set after painting on purpose: the shapes above use the full 36 px grid, and a ratio set
    // earlier would make the painter double their coordinates. The icon now measures 18 logical
    // pixels, the icon size of the play button.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

// A slider that leaves the mouse wheel to the page, so scrolling past it does not move it.
class SettingSlider final : public QSlider {
public:
    // StrongFocus takes focus by Tab and by click, but not by the wheel.
    SettingSlider() : QSlider(Qt::Horizontal) { setFocusPolicy(Qt::StrongFocus); }

protected:
    // An ignored wheel event is passed on to the parent widget, so the page around the slider can
    // scroll.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

// Builds one setting as title, subtitle and check box. The box is handed back through `box`,
// because the caller connects it and refreshEditor() sets it later. The row has no parent until
// the caller puts it into a layout.
QWidget *switchRow(QCheckBox **box, const QString &title, const QString &subtitle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, u"body-md-medium"_s));
    texts->addWidget(label(subtitle, u"body-sm"_s));
    layout->addLayout(texts, 1);
    *box = new QCheckBox;
    (*box)->setAccessibleName(title);
    style::setClass(*box, u"switch"_s);
    layout->addWidget(*box, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

// ---- prompter surface ----------------------------------------------------------------------

// One paragraph of the script, laid out at the surface's width; `top` is its first line's top
// within the text block.
struct PrompterSurface::Paragraph {
    QTextLayout layout;
    double top = 0;
    // Whole line slots, at least one, so that an empty paragraph still takes up a line.
    double height = 0;
};

PrompterSurface::PrompterSurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"prompterSurface"_s);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole widget with black, so Qt need not clear it first. If that fill
    // goes, this attribute must go too, or old pixels stay behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here because destroying the paragraphs needs the full Paragraph type, which only this
// source file defines.
PrompterSurface::~PrompterSurface() = default;

// Forces a new layout after a change of text or font size, which ensureLayout() cannot notice by
// itself.
void PrompterSurface::invalidate()
{
    // textWidth() is at least 1, so -1 never matches it and the next ensureLayout() rebuilds.
    _laidOutWidth = -1;
    // Clamps the old offset to the new text length; the maxOffset() call inside already does the
    // new layout. The update() below is still needed, since setOffset() returns early when the
    // offset stays the same.
    setOffset(_offset);
    update();
}

void PrompterSurface::setText(const QString &text)
{
    // refreshPrompter() hands over text and size on each build(), so the equality checks here and
    // in setFontSize() keep a mere toggle of the bars from laying out the whole script again.
    if (text == _text)
        return;
    _text = text;
    invalidate();
}

void PrompterSurface::setFontSize(double size)
{
    if (size == _fontSize)
        return;
    _fontSize = size;
    invalidate();
}

void PrompterSurface::setMirrored(bool on)
{
    _mirrored = on;
    update();
}

void PrompterSurface::setGuide(bool on)
{
    _guide = on;
    update();
}

// Dragging, wheel, ticker and resizing all move the text through here, so the offset stays between
// 0 and maxOffset(). An offset of 0 is the start of the script; larger values move the text up.
void PrompterSurface::setOffset(double offset)
{
    const double next = std::clamp(offset, 0.0, maxOffset());
    if (next == _offset)
        return;
    _offset = next;
    update();
}

QFont PrompterSurface::textFont() const
{
    QFont font = this->font();
    // Rounded to whole pixels and kept at 1 or more, as Qt rejects a pixel size of zero. The line
    // slots in ensureLayout() use the unrounded size.
    font.setPixelSize(qMax(1, int(std::lround(_fontSize))));
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return font;
}

double PrompterSurface::textWidth() const
{
    // The column stops growing at kMaxTextWidth, and the padding comes off both sides. The lower
    // bound of 1 keeps a very narrow window from giving a zero or negative line width.
    return qMax(1.0, std::min(double(width()), kMaxTextWidth) - 2 * kSidePadding);
}

// Lays the script out again only when the text width differs from the last one. A change of height
// alone costs nothing here; a change of text or font must go through invalidate(). Callers that
// read _paragraphs or _textHeight have to call this first.
void PrompterSurface::ensureLayout() const
{
    const double width = textWidth();
    if (width == _laidOutWidth)
        return;
    _laidOutWidth = width;
    ++_layoutCount;
    _paragraphs.clear();
    const QFont font = textFont();
    const double lineHeight = _fontSize * kLineHeight;
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    double y = 0;
    // Each line break starts a paragraph of its own, so a blank line between two paragraphs
    // becomes an empty one with the height of one slot.
    for (const auto &text : _text.split(u'\n')) {
        auto paragraph = std::make_unique<Paragraph>();
        paragraph->layout.setText(text);
        paragraph->layout.setFont(font);
        paragraph->layout.setTextOption(option);
        paragraph->layout.setCacheEnabled(true);
        paragraph->top = y;
        paragraph->layout.beginLayout();
        double lineTop = 0;
        for (QTextLine line = paragraph->layout.createLine(); line.isValid(); line = paragraph->layout.createLine()) {
            line.setLineWidth(width);
            // Each line sits in the middle of its 1.6 × size slot.
            line.setPosition(QPointF(0, lineTop + (lineHeight - line.height()) / 2));
            // Advances by the fixed slot, not by the font's own line height, so the spacing stays
            // even: three lines in 64 px slots make a paragraph 192 px high.
            lineTop += lineHeight;
        }
        paragraph->layout.endLayout();
        paragraph->height = qMax(lineHeight, lineTop);
        y += paragraph->height;
        _paragraphs.push_back(std::move(paragraph));
    }
    // Splitting an empty text still gives one empty paragraph, whose slot must not count as text
    // height.
    _textHeight = _text.isEmpty() ? 0 : y;
}

// Where the text block lies before scrolling: centred across the window, with kEndSpace of the
// window's height free above it. paintEvent() moves it up by the offset.
QRectF PrompterSurface::textRect() const
{
    ensureLayout();
    const double area = std::min(double(width()), kMaxTextWidth);
    return QRectF((width() - area) / 2 + kSidePadding, height() * kEndSpace, textWidth(), _textHeight);
}

// The offset at which scrolling ends. There the last line's bottom stands kEndSpace of the
// window's height above the lower edge. For example, if kEndSpace were 0.5, a 2000 px text in an
// 800 px window would give 2000 + 800 - 800 = 2000.
double PrompterSurface::maxOffset() const
{
    ensureLayout();
    // Space above + text + space below, less what the window shows.
    return qMax(0.0, _textHeight + 2 * kEndSpace * height() - height());
}

// The reading band is fixed to the window and does not scroll; its height grows with the font
// size.
QRectF PrompterSurface::bandRect() const
{
    return QRectF(0, height() * kEyeLine, width(), _fontSize * kBandHeight);
}

void PrompterSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size changes both the line breaks and the space at the ends, so the old offset may now
    // lie past the end. Clamping it here also lays the text out again if its width changed.
    setOffset(_offset);
}

void PrompterSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // textRect() brings the layout up to date, so it has to run before the loop reads _paragraphs.
    const QRectF block = textRect().translated(0, -_offset);
    p.save();
    if (_mirrored) {
        // Together with the scale below this maps x to width - x: in an 800 px window, a point at
        // 100 lands at 700. The order matters, as scaling alone would flip the text out past the
        // left edge.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.setPen(Qt::white);
    // Only the paragraphs in the window are drawn; their layout is kept from the last change.
    for (const auto &paragraph : _paragraphs) {
        const double top = block.top() + paragraph->top;
        // Paragraphs are stored from top to bottom, so the first one below the window ends the
        // loop, while those above it are merely skipped.
        if (top > height())
            break;
        if (top + paragraph->height < 0)
            continue;
        paragraph->layout.draw(&p, QPointF(block.left(), top));
    }
    // Ends the mirroring, so the guide below is drawn in plain window coordinates.
    p.restore();
    if (!_guide)
        return;
    const QColor accent = AppThemeContext::colors(this).accent;
    const QRectF band = bandRect();
    QColor fill = accent;
    fill.setAlphaF(0.08);
    p.fillRect(band, fill);
    QColor edge = accent;
    edge.setAlphaF(0.7);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1.5));
    p.drawLine(band.topLeft(), band.topRight());
    p.drawLine(band.bottomLeft(), band.bottomRight());
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    const double middle = band.center().y();
    // The arrows shrink with a thin band: 30 px gives 10, and from 36 px on the value stays at 12.
    // Each triangle is twice that high and 1.2 times that wide.
    const double arrow = qMin(12.0, band.height() / 3);
    const QPointF left[] = {{6, middle - arrow}, {6 + arrow * 1.2, middle}, {6, middle + arrow}};
    const QPointF right[] = {{width() - 6.0, middle - arrow}, {width() - 6 - arrow * 1.2, middle}, {width() - 6.0, middle + arrow}};
    p.drawPolygon(left, 3);
    p.drawPolygon(right, 3);
}

void PrompterSurface::mousePressEvent(QMouseEvent *event)
{
    // A click brings the keyboard back to the surface, where the page's event filter listens for
    // Space, Escape and the arrow keys.
    setFocus(Qt::MouseFocusReason);
    _pressed = event->button() == Qt::LeftButton;
    _dragging = false;
    _pressAt = event->position();
    // Drags are measured from this offset and the press position, so small mouse moves do not add
    // up rounding or get lost at the ends.
    _pressOffset = _offset;
    QWidget::mousePressEvent(event);
}

void PrompterSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    // Only the vertical distance decides whether this is a drag; a press that slides sideways
    // still counts as a tap. Once begun, a drag lasts until release, even if the pointer returns
    // to where it started.
    const QPointF moved = event->position() - _pressAt;
    if (!_dragging && std::abs(moved.y()) > kDragSlop)
        _dragging = true;
    // Dragging moves the text with the hand, also while it plays.
    if (_dragging)
        setOffset(_pressOffset - moved.y());
}

void PrompterSurface::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before the flags are cleared. The signal goes out last, so its handler finds the
    // surface already back at rest.
    const bool tap = _pressed && !_dragging;
    _pressed = false;
    _dragging = false;
    QWidget::mouseReleaseEvent(event);
    if (tap)
        emit tapped();
}

void PrompterSurface::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    // Touchpads report exact pixels, which are used as they are. For a wheel, 120 units are one
    // notch and move the text by one line slot, so a half notch of 60 moves it by half a line.
    const double step = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * _fontSize * kLineHeight;
    // Turning the wheel up gives a positive step, which lowers the offset and goes back towards
    // the start.
    setOffset(_offset - step);
    event->accept();
}

// ---- page ----------------------------------------------------------------------------------

TeleprompterPage::TeleprompterPage(QString initialScript, QWidget *parent) : QWidget(parent)
{
    // The frame comes first because _buildEditorView() adds its actions to it. The editor must in
    // turn exist before the initial script is set, since that text goes into its field.
    _frame = new PageFrame(this, u"TeleprompterPage"_s, {.title = u"Smart Teleprompter"_s, .body = PageFrame::Body::fixed});
    _frame->setBackHandler([this] { studio_ui::closePage(this); });
    QVBoxLayout *layout = _frame->body();
    _editor = _buildEditorView();
    _prompterView = _buildFullscreenPrompter();
    layout->addWidget(_editor);
    layout->addWidget(_prompterView);
    if (!initialScript.trimmed().isEmpty())
        _scriptField->setText(initialScript);
    // Both views now exist, which build() relies on; it hides the one that is not in use.
    build();
}

TeleprompterPage::~TeleprompterPage()
{
    // FrameTicker is shared by the whole program and outlives the page, so the subscription must
    // end here.
    stopTicker();
}

QString TeleprompterPage::script() const
{
    // The field's text is the script itself. The page keeps no copy, so counts and prompter read
    // it from here.
    return _scriptField->text();
}

void TeleprompterPage::setScript(const QString &text)
{
    _scriptField->setText(text);
}

int TeleprompterPage::_wordCount() const
{
    return teleprompter::wordCount(script());
}

QString TeleprompterPage::_estimatedTime() const
{
    return teleprompter::estimatedTime(_wordCount());
}

// Builds a tile with an icon, a name and an empty value. The value label is handed back through
// `value`, and refreshEditor() fills it in.
QWidget *TeleprompterPage::_buildMetricTile(AppIcon icon, const QString &text, QLabel **value)
{
    QVBoxLayout *column = nullptr;
    auto *tile = studio_ui::card(&column, {}, 6);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(new IconView(icon, ColorRole::primary, 20));
    auto *name = new ClippedLabel(text, 1);
    style::setClass(name, u"label-sm"_s);
    column->addWidget(name);
    *value = label({}, u"heading-sm"_s);
    (*value)->setWordWrap(false);
    (*value)->setObjectName(u"metricValue"_s);
    (*value)->setAccessibleName(text);
    column->addWidget(*value);
    return tile;
}

// Creates the editor's widgets and connects them. Handlers that reach build() touch the prompter's
// widgets too, so none of them may fire before the constructor has built both views.
QWidget *TeleprompterPage::_buildEditorView()
{
    auto *view = new QWidget(this);
    view->setObjectName(u"teleprompterEditor"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    connect(_frame->addIconAction(AppIcon::article, u"Load Sample Script"_s, u"loadSampleAction"_s), &QToolButton::clicked,
            this, [this] { _loadSampleScript(); });
    connect(_frame->addIconAction(AppIcon::contentPaste, u"Paste Script"_s, u"pasteScriptAction"_s),
            &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_pasteFromClipboard(), u"TeleprompterPage::paste"_s); });
    _clearButton = _frame->addIconAction(AppIcon::trash, u"Clear"_s, u"clearScriptAction"_s);
    connect(_clearButton, &QToolButton::clicked, this, [this] { _clearScript(); });

    auto *body = studio_ui::scrollingBody(view, layout, kPrompterMaxWidth);
    body->addWidget(studio_ui::banner(AppIcon::mic, u"AI-Ready Teleprompter"_s,
                                      u"Paste your script, adjust your pacing, and read smoothly while maintaining eye "
                                      "contact."_s));

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(_buildMetricTile(AppIcon::edit, u"Words"_s, &_wordsValue), 1);
    tiles->addWidget(_buildMetricTile(AppIcon::history, u"Est. Speaking Time"_s, &_timeValue), 1);
    tiles->addWidget(_buildMetricTile(AppIcon::playScreen, u"Scroll Speed"_s, &_speedValue), 1);
    body->addLayout(tiles);

    auto *header = new QHBoxLayout;
    header->addWidget(studio_ui::heading(u"Script Content"_s), 1);
    header->addWidget(studio_ui::textButton(AppIcon::contentPaste, u"Paste"_s, [this] {
        detached_task::runDetached(_pasteFromClipboard(), u"TeleprompterPage::paste"_s);
    }));
    _sampleButton = studio_ui::textButton(AppIcon::lightbulb, u"Sample"_s, [this] { _loadSampleScript(); });
    header->addWidget(_sampleButton);
    body->addLayout(header);

    _scriptField = new VField(VFieldOptions{}
                                  .withLabel(u"Type or paste your video script here...\n\nUse paragraphs to pace your "
                                             "speaking breaks."_s)
                                  .withMaxLines(10)
                                  .withMinLines(6)
                                  // No clear button of its own: "Clear" above offers an undo.
                                  .withSuffix(new QWidget));
    _scriptField->setObjectName(u"scriptField"_s);
    // Typing refreshes only the editor. The prompter takes the text over at the next build(), at
    // the latest when _launchPrompter() opens it.
    connect(_scriptField, &VField::textChanged, this, [this] { refreshEditor(); });
    body->addWidget(_scriptField);

    QVBoxLayout *settings = nullptr;
    body->addWidget(studio_ui::card(&settings, u"prompterSettings"_s));
    settings->addWidget(studio_ui::heading(u"Prompter Settings"_s));
    _speedLabel = label({}, u"body-md-medium"_s);
    settings->addWidget(_speedLabel);
    _speedSlider = new SettingSlider;
    _speedSlider->setObjectName(u"speedSlider"_s);
    _speedSlider->setAccessibleName(u"Scroll Speed"_s);
    _speedSlider->setRange(0, kSpeedSteps);
    // The slider gives a position from 0 to kSpeedSteps, converted to a speed here;
    // refreshEditor() does the reverse. Position 4 means kMinSpeed plus four steps.
    connect(_speedSlider, &QSlider::valueChanged, this, [this](int step) {
        setScrollSpeed(teleprompter::kMinSpeed + step * teleprompter::kSpeedStep);
    });
    settings->addWidget(_speedSlider);
    _fontLabel = label({}, u"body-md-medium"_s);
    settings->addWidget(_fontLabel);
    _fontSlider = new SettingSlider;
    _fontSlider->setObjectName(u"fontSlider"_s);
    _fontSlider->setAccessibleName(u"Font Size"_s);
    _fontSlider->setRange(0, kFontSteps);
    // Two pixels per position, so 10 means kMinFont + 20. refreshEditor() divides by the same 2.
    connect(_fontSlider, &QSlider::valueChanged, this, [this](int step) { setFontSize(teleprompter::kMinFont + step * 2); });
    settings->addWidget(_fontSlider);
    auto *divider = new QFrame;
    style::setClass(divider, u"divider"_s);
    settings->addWidget(divider);
    settings->addWidget(switchRow(&_mirrorSwitch, u"Mirror Mode (Horizontal Flip)"_s,
                                  u"Required when using physical teleprompter glass beam-splitters."_s));
    // Connected only now because switchRow() has just created the box.
    connect(_mirrorSwitch, &QCheckBox::toggled, this, [this](bool on) { setMirrorMode(on); });
    settings->addWidget(switchRow(&_guideSwitch, u"Show Eye-Line Reading Guide"_s,
                                  u"Visual marker to keep your gaze focused directly on camera."_s));
    connect(_guideSwitch, &QCheckBox::toggled, this, [this](bool on) { setShowEyeLineGuide(on); });

    _launchButton = new GradientButton(u"▶  Launch Fullscreen Prompter"_s, [this] { _launchPrompter(); });
    _launchButton->setObjectName(u"launchPrompterButton"_s);
    body->addWidget(_launchButton);
    body->addStretch(1);
    return view;
}

// Builds the black view with the text surface and its two bars. The buttons keep no state of their
// own: they call the page's setters, and refreshPrompter() then sets their icons and texts.
QWidget *TeleprompterPage::_buildFullscreenPrompter()
{
    auto *view = new QWidget(this);
    view->setObjectName(u"fullscreenPrompter"_s);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::black);
    view->setPalette(palette);
    // The text fills the view; the bars float over it.
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _surface = new PrompterSurface(view);
    // The surface holds the keyboard focus, so the page catches its key presses here; the filter
    // on the view further down is there for resizing.
    _surface->installEventFilter(this);
    connect(_surface, &PrompterSurface::tapped, this, [this] { setControlsVisible(!_controlsVisible); });
    layout->addWidget(_surface);
    view->installEventFilter(this);

    // Both bars are children of the view but not in its layout, so they can lie over the text.
    // Nothing but placeBars() gives them a position.
    _topControls = bar(u"prompterTopBar"_s, view);
    auto *top = new QHBoxLayout(_topControls);
    top->setContentsMargins(8, 4, 8, 4);
    top->setSpacing(4);
    auto *exit = barButton(u"Exit Fullscreen"_s, _topControls);
    exit->setIcon(icons::icon(AppIcon::close, Qt::white, 22));
    connect(exit, &QToolButton::clicked, this, [this] { _closePrompter(); });
    top->addWidget(exit);
    top->addStretch(1);
    _mirrorToggle = barButton(u"Mirror Mode"_s, _topControls);
    connect(_mirrorToggle, &QToolButton::clicked, this, [this] { setMirrorMode(!_mirrorMode); });
    top->addWidget(_mirrorToggle);
    _guideToggle = barButton(u"Eye-line Guide"_s, _topControls);
    connect(_guideToggle, &QToolButton::clicked, this, [this] { setShowEyeLineGuide(!_showEyeLineGuide); });
    top->addWidget(_guideToggle);
    auto *smaller = barButton(u"Smaller Text"_s, _topControls);
    smaller->setText(u"A−"_s);
    // Four pixels are two positions of the font slider, so slider and buttons stay on the same
    // steps.
    connect(smaller, &QToolButton::clicked, this, [this] { setFontSize(_fontSize - 4); });
    top->addWidget(smaller);
    auto *larger = barButton(u"Larger Text"_s, _topControls);
    larger->setText(u"A+"_s);
    connect(larger, &QToolButton::clicked, this, [this] { setFontSize(_fontSize + 4); });
    top->addWidget(larger);
    auto *jump = barButton(u"Jump to Top"_s, _topControls);
    jump->setIcon(icons::icon(AppIcon::upload, kDimWhite, 22));
    connect(jump, &QToolButton::clicked, this, [this] { _resetScroll(); });
    top->addWidget(jump);

    _bottomControls = bar(u"prompterBottomBar"_s, view);
    auto *bottom = new QHBoxLayout(_bottomControls);
    bottom->setContentsMargins(10, 6, 10, 6);
    bottom->setSpacing(6);
    auto *slower = barButton(u"Slow Down"_s, _bottomControls);
    slower->setIcon(icons::icon(AppIcon::chevronDown, Qt::white, 22));
    connect(slower, &QToolButton::clicked, this, [this] { setScrollSpeed(_scrollSpeed - teleprompter::kSpeedStep); });
    bottom->addWidget(slower);
    _prompterSpeed = new QLabel(_bottomControls);
    _prompterSpeed->setObjectName(u"prompterSpeed"_s);
    _prompterSpeed->setAlignment(Qt::AlignCenter);
    _prompterSpeed->setMinimumWidth(48);
    style::setClass(_prompterSpeed, u"prompter-speed"_s);
    bottom->addWidget(_prompterSpeed);
    auto *faster = barButton(u"Speed Up"_s, _bottomControls);
    faster->setIcon(icons::icon(AppIcon::chevronUp, Qt::white, 22));
    connect(faster, &QToolButton::clicked, this, [this] { setScrollSpeed(_scrollSpeed + teleprompter::kSpeedStep); });
    bottom->addWidget(faster);
    auto *divider = new QFrame(_bottomControls);
    divider->setObjectName(u"prompterDivider"_s);
    divider->setFixedSize(1, 28);
    style::setClass(divider, u"prompter-divider"_s);
    bottom->addSpacing(4);
    bottom->addWidget(divider);
    bottom->addSpacing(4);
    _playButton = new QPushButton(u"Play"_s, _bottomControls);
    _playButton->setObjectName(u"prompterPlay"_s);
    _playButton->setCursor(Qt::PointingHandCursor);
    // Without focus the button cannot take Space for itself; the key keeps going to the surface.
    _playButton->setFocusPolicy(Qt::NoFocus);
    _playButton->setIconSize(QSize(18, 18));
    connect(_playButton, &QPushButton::clicked, this, [this] { _togglePlayPause(); });
    bottom->addWidget(_playButton);
    placeBars();
    return view;
}

void TeleprompterPage::placeBars()
{
    // _buildFullscreenPrompter() already calls this before its result is stored in _prompterView,
    // and this check covers that call. The build() at the end of the constructor places the bars
    // again.
    if (!_prompterView || !_topControls)
        return;
    const QSize size = _prompterView->size();
    _topControls->setGeometry(kBarSide, kBarTop, qMax(0, size.width() - 2 * kBarSide),
                              _topControls->sizeHint().height());
    const QSize hint = _bottomControls->sizeHint();
    // The bar takes its preferred width but leaves kBarSide free on both sides. With a preferred
    // width of 400, a 1000 px view puts it at x = 300, while a 300 px view narrows it to 268 at x
    // = 16.
    const int width = qMin(hint.width(), size.width() - 2 * kBarSide);
    _bottomControls->setGeometry((size.width() - width) / 2, size.height() - kBarBottom - hint.height(), width,
                                 hint.height());
    // Raised so that the surface, which fills the same view, does not cover them.
    _topControls->raise();
    _bottomControls->raise();
}

// Brings both views in line with the page's state, the hidden one included. Code that changes this
// state calls it afterwards, so it must not change the state itself.
void TeleprompterPage::build()
{
    _editor->setVisible(!_isPrompterOpen);
    // The prompter takes the whole window, the title bar included.
    if (auto *bar = _frame->findChild<QWidget *>(u"appBar"_s, Qt::FindDirectChildrenOnly))
        bar->setVisible(!_isPrompterOpen);
    _prompterView->setVisible(_isPrompterOpen);
    refreshEditor();
    refreshPrompter();
}

void TeleprompterPage::refreshEditor()
{
    const QString text = script();
    _wordsValue->setText(QString::number(_wordCount()));
    _timeValue->setText(_estimatedTime());
    _speedValue->setText(speedText(_scrollSpeed));
    _speedLabel->setText(u"Scroll Speed: "_s + speedText(_scrollSpeed));
    _fontLabel->setText(u"Font Size: %1 px"_s.arg(int(std::lround(_fontSize))));
    _clearButton->setEnabled(!text.isEmpty());
    _sampleButton->setVisible(text.isEmpty());
    // Setting the controls would otherwise call the setters, which call build() and so come back
    // here, and would store the value rounded to the slider's step.
    const QSignalBlocker speed(_speedSlider), font(_fontSlider), mirror(_mirrorSwitch), guide(_guideSwitch);
    // Rounded because the division may give 3.9999 for step 4, which a plain cast to int would
    // turn into 3.
    _speedSlider->setValue(int(std::lround((_scrollSpeed - teleprompter::kMinSpeed) / teleprompter::kSpeedStep)));
    _fontSlider->setValue(int(std::lround((_fontSize - teleprompter::kMinFont) / 2)));
    _mirrorSwitch->setChecked(_mirrorMode);
    _guideSwitch->setChecked(_showEyeLineGuide);
}

void TeleprompterPage::refreshPrompter()
{
    // Trimming keeps blank lines at the start of the script from pushing its first words further
    // down. A blank script is replaced by the sample.
    const QString trimmed = script().trimmed();
    _surface->setText(trimmed.isEmpty() ? teleprompter::sampleScript() : trimmed);
    _surface->setFontSize(_fontSize);
    _surface->setMirrored(_mirrorMode);
    _surface->setGuide(_showEyeLineGuide);
    _topControls->setVisible(_controlsVisible);
    _bottomControls->setVisible(_controlsVisible);
    const auto colors = AppThemeContext::colors(this);
    _prompterSpeed->setText(speedText(_scrollSpeed));
    _playButton->setText(_isPlaying ? u"Pause"_s : u"Play"_s);
    _playButton->setAccessibleName(_playButton->text());
    _playButton->setIcon(transportIcon(_isPlaying, Qt::white));
    _playButton->setProperty("playing", _isPlaying);
    style::setClass(_playButton, u"prompter-play"_s);
    // Qt does not restyle a widget when a property changes, so the button is polished again for
    // the new `playing` value.
    style::repolish(_playButton);
    _mirrorToggle->setIcon(icons::icon(AppIcon::refresh, _mirrorMode ? colors.secondary : kDimWhite, 22));
    _mirrorToggle->setProperty("on", _mirrorMode);
    _guideToggle->setIcon(icons::icon(AppIcon::visibility, _showEyeLineGuide ? colors.secondary : kDimWhite, 22));
    _guideToggle->setProperty("on", _showEyeLineGuide);
    // "Play", "Pause" and the speed text differ in width, so the bottom bar is measured and
    // centred afresh.
    placeBars();
}

void TeleprompterPage::setScrollSpeed(double speed)
{
    // Buttons and keys simply ask for one step more or less; the clamp makes such a request
    // harmless at either limit.
    _scrollSpeed = std::clamp(speed, teleprompter::kMinSpeed, teleprompter::kMaxSpeed);
    build();
}

void TeleprompterPage::setFontSize(double size)
{
    _fontSize = std::clamp(size, teleprompter::kMinFont, teleprompter::kMaxFont);
    build();
}

void TeleprompterPage::setMirrorMode(bool on)
{
    _mirrorMode = on;
    build();
}

void TeleprompterPage::setShowEyeLineGuide(bool on)
{
    _showEyeLineGuide = on;
    build();
}

void TeleprompterPage::setControlsVisible(bool on)
{
    _controlsVisible = on;
    build();
}

// Replaces the script and offers the old one back. An empty field has nothing to restore, so in
// that case no message appears either.
void TeleprompterPage::replaceWithUndo(const QString &text, const QString &message)
{
    const QString previous = script();
    _scriptField->setText(text);
    if (previous.isEmpty())
        return;
    // The message may still be on screen after the page is gone, so its action checks this pointer
    // first. `previous` is copied into the action for the same reason.
    QPointer self = this;
    SnackBarAction undo{u"Undo"_s, {}, [self, previous] {
                            if (self)
                                self->_scriptField->setText(previous);
                        }};
    showVSnackBar(this, message, SnackBarOptions{}.withAction(undo));
}

void TeleprompterPage::_clearScript()
{
    replaceWithUndo({}, u"Script cleared"_s);
    _resetScroll();
}

void TeleprompterPage::_loadSampleScript()
{
    // Loading the sample over itself would only offer an undo that changes nothing.
    if (script() == teleprompter::sampleScript())
        return;
    replaceWithUndo(teleprompter::sampleScript(), u"Sample script loaded"_s);
}

// A blank clipboard changes nothing. Text that replaces a different script goes in with an undo;
// otherwise it is set directly, with a short message if the page is visible.
QCoro::Task<> TeleprompterPage::_pasteFromClipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.trimmed().isEmpty())
        co_return;
    // A script of the user's own that the paste takes away can be had back.
    if (!script().isEmpty() && script() != text) {
        replaceWithUndo(text, u"Script pasted from clipboard"_s);
        co_return;
    }
    _scriptField->setText(text);
    if (isVisible())
        showVSnackBar(this, u"Script pasted from clipboard"_s, SnackBarOptions{}.withDurationMs(kPaste));
}

// Goes back to the start and pauses. The offset is left alone while the prompter is closed, since
// _launchPrompter() sets it to 0 anyway.
void TeleprompterPage::_resetScroll()
{
    if (_isPrompterOpen)
        _surface->setOffset(0);
    if (_isPlaying)
        _togglePlayPause();
}

void TeleprompterPage::_togglePlayPause()
{
    _isPlaying = !_isPlaying;
    if (_isPlaying) {
        // Elapsed time restarts from zero with each subscription. A value kept from the last run,
        // say 5000, would make a first tick at 16 ms count as -4.984 s and scroll the text
        // backwards.
        _lastTickElapsed = 0;
        startTicker();
    } else {
        stopTicker();
    }
    build();
}

void TeleprompterPage::_launchPrompter()
{
    // Checked here because refreshPrompter() would otherwise show the sample in place of a blank
    // script.
    if (script().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please enter or load a script first."_s);
        return;
    }
    _isPrompterOpen = true;
    _isPlaying = false;
    _controlsVisible = true;
    stopTicker();
    // Has to come before the two lines below: it hands the current script to the surface and shows
    // it. The surface still has its offset from the last session, so that is reset afterwards, and
    // then it gets the focus for the keys.
    build();
    _surface->setOffset(0);
    _surface->setFocus(Qt::OtherFocusReason);
}

// Stops playing and returns to the editor. Script and settings stay as they are.
void TeleprompterPage::_closePrompter()
{
    _isPrompterOpen = false;
    _isPlaying = false;
    stopTicker();
    build();
}

bool TeleprompterPage::isTicking() const
{
    return FrameTicker::instance().isSubscribed(this);
}

void TeleprompterPage::startTicker()
{
    // A second subscription would move the start time in the middle of a run, and with it the
    // elapsed time that _onTick() compares.
    if (isTicking())
        return;
    // Ticks carry the ticker's own clock; subtracting this start turns them into time since
    // playing began.
    _tickerStartMs = FrameTicker::instance().now();
    QPointer self = this;
    FrameTicker::instance().subscribe(this, [self](qint64 now) {
        if (self && self->_tickerStartMs >= 0)
            self->_onTick(now - self->_tickerStartMs);
    });
}

void TeleprompterPage::stopTicker()
{
    FrameTicker::instance().unsubscribe(this);
    // Marks the page as stopped. The callback checks for a negative start, so a tick that still
    // arrives after this is dropped.
    _tickerStartMs = -1;
}

void TeleprompterPage::_onTick(qint64 elapsedMs)
{
    if (!_isPlaying || !_isPrompterOpen)
        return;
    // Zero means no earlier tick to measure from, so the first tick only records its time and
    // moves nothing.
    if (_lastTickElapsed == 0) {
        _lastTickElapsed = elapsedMs;
        return;
    }
    // The distance follows the time that really passed, so a slow or uneven frame rate does not
    // alter the reading speed. Ticks at 16 and 48 ms give 0.032 s.
    const double seconds = (elapsedMs - _lastTickElapsed) / 1000.0;
    _lastTickElapsed = elapsedMs;
    // Starts from the surface's current offset, so a drag or a turn of the wheel during play is
    // carried on from.
    const double target = _surface->offset() + _scrollSpeed * teleprompter::kPixelsPerSecond * seconds;
    // At the end the text stops exactly at the limit, and build() turns the button back to "Play".
    // A script with no room to scroll ends here on its first measured tick.
    if (target >= _surface->maxOffset()) {
        _surface->setOffset(_surface->maxOffset());
        _isPlaying = false;
        stopTicker();
        build();
        return;
    }
    _surface->setOffset(target);
}

// Watches two widgets: the prompter view for its size, to keep the bars in place, and the surface
// for its keys, which count only while the prompter is open.
bool TeleprompterPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _prompterView && event->type() == QEvent::Resize)
        placeBars();
    if (watched == _surface && event->type() == QEvent::KeyPress && _isPrompterOpen) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int code = key->key();
        if (code != Qt::Key_Space && code != Qt::Key_Escape && code != Qt::Key_Up && code != Qt::Key_Down)
            return QWidget::eventFilter(watched, event);   // left to the rest of the screen
        // A held key counts once.
        if (key->isAutoRepeat())
            return true;
        // Reached only by a first press. Repeats were swallowed above, or holding Space would keep
        // switching between play and pause.
        if (code == Qt::Key_Space)
            _togglePlayPause();
        else if (code == Qt::Key_Escape)
            _closePrompter();
        else
            setScrollSpeed(_scrollSpeed + (code == Qt::Key_Up ? 1 : -1) * teleprompter::kSpeedStep);
        // Consumed, so the surface and its parents do not handle the same key again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
