#include "Studios/teleprompter_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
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
#include <QTextOption>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;
using long_form_ui::label;

namespace teleprompter {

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

int wordCount(const QString &script)
{
    const QString trimmed = script.trimmed();
    if (trimmed.isEmpty())
        return 0;
    static const QRegularExpression space(u"\\s+"_s);
    return int(trimmed.split(space).size());
}

QString estimatedTime(int words)
{
    if (words <= 0)
        return u"0:00"_s;
    const long seconds = std::lround(words * 60.0 / 140.0);
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace teleprompter

namespace {

constexpr int kMaxWidth = 720;
constexpr int kSpeedSteps = 15;
constexpr int kFontSteps = 22;
constexpr int kPaste = 2000;
constexpr int kSideMargin = 48;
constexpr double kEyeLine = 0.3;   // of the height, where the reading line sits

QString speedText(double speed)
{
    return QString::number(speed, 'f', 1) + u"x"_s;
}

QPushButton *controlButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);   // the keys belong to the prompter
    button->setObjectName(u"prompterControl"_s);
    button->setStyleSheet(u"QPushButton#prompterControl { color: white; background: rgba(255,255,255,28);"
                          " border: 1px solid rgba(255,255,255,60); border-radius: 10px; padding: 6px 12px; }"
                          "QPushButton#prompterControl:checked { background: rgba(124,92,252,170); }"_s);
    return button;
}

// A slider that leaves the mouse wheel to the page, so scrolling past it does not move it.
class SettingSlider final : public QSlider {
public:
    SettingSlider() : QSlider(Qt::Horizontal) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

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

PrompterSurface::PrompterSurface(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"prompterSurface"_s);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PrompterSurface::setText(const QString &text)
{
    _text = text;
    setOffset(_offset);
    update();
}

void PrompterSurface::setFontSize(double size)
{
    _fontSize = size;
    setOffset(_offset);
    update();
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

void PrompterSurface::setOffset(double offset)
{
    _offset = std::clamp(offset, 0.0, maxOffset());
    update();
}

QFont PrompterSurface::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(qMax(1, int(std::lround(_fontSize))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF PrompterSurface::textRect() const
{
    const int width = qMax(1, this->width() - 2 * kSideMargin);
    const QFontMetricsF metrics(textFont());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e7), Qt::AlignHCenter | Qt::TextWordWrap, _text);
    // The first line starts on the eye line.
    return QRectF(kSideMargin, height() * kEyeLine, width, bounds.height());
}

double PrompterSurface::maxOffset() const
{
    const QRectF rect = textRect();
    return qMax(0.0, rect.height() - QFontMetricsF(textFont()).lineSpacing());
}

void PrompterSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.save();
    if (_mirrored) {
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.setFont(textFont());
    p.setPen(Qt::white);
    const QRectF text = textRect().translated(0, -_offset);
    p.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, _text);
    p.restore();
    if (_guide) {
        const double y = height() * kEyeLine + QFontMetricsF(textFont()).lineSpacing() / 2;
        QColor band(124, 92, 252, 40);
        p.fillRect(QRectF(0, y - _fontSize * 0.75, width(), _fontSize * 1.5), band);
        p.setPen(QPen(QColor(124, 92, 252, 200), 2));
        p.drawLine(QPointF(0, y), QPointF(18, y));
        p.drawLine(QPointF(width() - 18, y), QPointF(width(), y));
    }
}

void PrompterSurface::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    emit tapped();
    QWidget::mousePressEvent(event);
}

// ---- page ----------------------------------------------------------------------------------

TeleprompterPage::TeleprompterPage(QString initialScript, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"TeleprompterPage"_s);
    style::setClass(this, u"page"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _editor = _buildEditorView();
    _prompterView = _buildFullscreenPrompter();
    layout->addWidget(_editor);
    layout->addWidget(_prompterView);
    if (!initialScript.trimmed().isEmpty())
        _scriptField->setText(initialScript);
    build();
}

TeleprompterPage::~TeleprompterPage()
{
    stopTicker();
}

QString TeleprompterPage::script() const
{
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

QWidget *TeleprompterPage::_buildEditorView()
{
    auto *view = new QWidget(this);
    view->setObjectName(u"teleprompterEditor"_s);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    actionRow->addWidget(studio_ui::iconButton(AppIcon::edit, u"Load Sample Script"_s, [this] { _loadSampleScript(); }));
    actionRow->addWidget(studio_ui::iconButton(AppIcon::copy, u"Paste Script"_s, [this] {
        detached_task::runDetached(_pasteFromClipboard(), u"TeleprompterPage::paste"_s);
    }));
    _clearButton = studio_ui::iconButton(AppIcon::trash, u"Clear"_s, [this] { _clearScript(); });
    actionRow->addWidget(_clearButton);
    layout->addWidget(long_form_ui::appBar(view, u"Smart Teleprompter"_s, [this] { studio_ui::closePage(this); },
                                           actions));

    auto *body = studio_ui::scrollingBody(view, layout, kMaxWidth);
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
    header->addWidget(studio_ui::textButton(AppIcon::copy, u"Paste"_s, [this] {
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
    connect(_fontSlider, &QSlider::valueChanged, this, [this](int step) { setFontSize(teleprompter::kMinFont + step * 2); });
    settings->addWidget(_fontSlider);
    auto *divider = new QFrame;
    style::setClass(divider, u"divider"_s);
    settings->addWidget(divider);
    settings->addWidget(switchRow(&_mirrorSwitch, u"Mirror Mode (Horizontal Flip)"_s,
                                  u"Required when using physical teleprompter glass beam-splitters."_s));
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

QWidget *TeleprompterPage::_buildFullscreenPrompter()
{
    auto *view = new QWidget(this);
    view->setObjectName(u"fullscreenPrompter"_s);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, Qt::black);
    view->setPalette(palette);
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _topControls = new QWidget(view);
    auto *top = new QHBoxLayout(_topControls);
    top->setContentsMargins(16, 12, 16, 12);
    top->setSpacing(8);
    auto *exit = controlButton(u"Exit Fullscreen"_s, _topControls);
    connect(exit, &QPushButton::clicked, this, [this] { _closePrompter(); });
    top->addWidget(exit);
    top->addStretch(1);
    _mirrorToggle = controlButton(u"Mirror Mode"_s, _topControls);
    _mirrorToggle->setCheckable(true);
    connect(_mirrorToggle, &QPushButton::clicked, this, [this] { setMirrorMode(!_mirrorMode); });
    top->addWidget(_mirrorToggle);
    _guideToggle = controlButton(u"Eye-line Guide"_s, _topControls);
    _guideToggle->setCheckable(true);
    connect(_guideToggle, &QPushButton::clicked, this, [this] { setShowEyeLineGuide(!_showEyeLineGuide); });
    top->addWidget(_guideToggle);
    auto *smaller = controlButton(u"Smaller Text"_s, _topControls);
    connect(smaller, &QPushButton::clicked, this, [this] { setFontSize(_fontSize - 4); });
    top->addWidget(smaller);
    auto *larger = controlButton(u"Larger Text"_s, _topControls);
    connect(larger, &QPushButton::clicked, this, [this] { setFontSize(_fontSize + 4); });
    top->addWidget(larger);
    layout->addWidget(_topControls);

    _surface = new PrompterSurface(view);
    _surface->installEventFilter(this);
    connect(_surface, &PrompterSurface::tapped, this, [this] { setControlsVisible(!_controlsVisible); });
    layout->addWidget(_surface, 1);

    _bottomControls = new QWidget(view);
    auto *bottom = new QHBoxLayout(_bottomControls);
    bottom->setContentsMargins(16, 12, 16, 16);
    bottom->setSpacing(8);
    bottom->addStretch(1);
    auto *jump = controlButton(u"Jump to Top"_s, _bottomControls);
    connect(jump, &QPushButton::clicked, this, [this] { _resetScroll(); });
    bottom->addWidget(jump);
    auto *slower = controlButton(u"Slow Down"_s, _bottomControls);
    connect(slower, &QPushButton::clicked, this, [this] { setScrollSpeed(_scrollSpeed - teleprompter::kSpeedStep); });
    bottom->addWidget(slower);
    _playButton = controlButton(u"Play"_s, _bottomControls);
    _playButton->setObjectName(u"prompterPlay"_s);
    _playButton->setStyleSheet(u"QPushButton#prompterPlay { color: white; background: #7C5CFC; border: none;"
                               " border-radius: 10px; padding: 6px 20px; font-weight: 600; }"_s);
    connect(_playButton, &QPushButton::clicked, this, [this] { _togglePlayPause(); });
    bottom->addWidget(_playButton);
    auto *faster = controlButton(u"Speed Up"_s, _bottomControls);
    connect(faster, &QPushButton::clicked, this, [this] { setScrollSpeed(_scrollSpeed + teleprompter::kSpeedStep); });
    bottom->addWidget(faster);
    bottom->addStretch(1);
    layout->addWidget(_bottomControls);
    return view;
}

void TeleprompterPage::build()
{
    _editor->setVisible(!_isPrompterOpen);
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
    const QSignalBlocker speed(_speedSlider), font(_fontSlider), mirror(_mirrorSwitch), guide(_guideSwitch);
    _speedSlider->setValue(int(std::lround((_scrollSpeed - teleprompter::kMinSpeed) / teleprompter::kSpeedStep)));
    _fontSlider->setValue(int(std::lround((_fontSize - teleprompter::kMinFont) / 2)));
    _mirrorSwitch->setChecked(_mirrorMode);
    _guideSwitch->setChecked(_showEyeLineGuide);
}

void TeleprompterPage::refreshPrompter()
{
    const QString trimmed = script().trimmed();
    _surface->setText(trimmed.isEmpty() ? teleprompter::sampleScript() : trimmed);
    _surface->setFontSize(_fontSize);
    _surface->setMirrored(_mirrorMode);
    _surface->setGuide(_showEyeLineGuide);
    _topControls->setVisible(_controlsVisible);
    _bottomControls->setVisible(_controlsVisible);
    _playButton->setText(_isPlaying ? u"Pause"_s : u"Play"_s);
    _playButton->setAccessibleName(_playButton->text());
    _mirrorToggle->setChecked(_mirrorMode);
    _guideToggle->setChecked(_showEyeLineGuide);
}

void TeleprompterPage::setScrollSpeed(double speed)
{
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

void TeleprompterPage::replaceWithUndo(const QString &text, const QString &message)
{
    const QString previous = script();
    _scriptField->setText(text);
    if (previous.isEmpty())
        return;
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
    if (script() == teleprompter::sampleScript())
        return;
    replaceWithUndo(teleprompter::sampleScript(), u"Sample script loaded"_s);
}

QCoro::Task<> TeleprompterPage::_pasteFromClipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.trimmed().isEmpty())
        co_return;
    _scriptField->setText(text);
    if (isVisible())
        showVSnackBar(this, u"Script pasted from clipboard"_s, SnackBarOptions{}.withDurationMs(kPaste));
}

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
        _lastTickElapsed = 0;
        startTicker();
    } else {
        stopTicker();
    }
    build();
}

void TeleprompterPage::_launchPrompter()
{
    if (script().trimmed().isEmpty()) {
        showVSnackBar(this, u"Please enter or load a script first."_s);
        return;
    }
    _isPrompterOpen = true;
    _isPlaying = false;
    _controlsVisible = true;
    stopTicker();
    build();
    _surface->setOffset(0);
    _surface->setFocus(Qt::OtherFocusReason);
}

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
    if (isTicking())
        return;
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
    _tickerStartMs = -1;
}

void TeleprompterPage::_onTick(qint64 elapsedMs)
{
    if (!_isPlaying || !_isPrompterOpen)
        return;
    if (_lastTickElapsed == 0) {
        _lastTickElapsed = elapsedMs;
        return;
    }
    const double seconds = (elapsedMs - _lastTickElapsed) / 1000.0;
    _lastTickElapsed = elapsedMs;
    const double target = _surface->offset() + _scrollSpeed * teleprompter::kPixelsPerSecond * seconds;
    if (target >= _surface->maxOffset()) {
        _surface->setOffset(_surface->maxOffset());
        _isPlaying = false;
        stopTicker();
        build();
        return;
    }
    _surface->setOffset(target);
}

bool TeleprompterPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _surface && event->type() == QEvent::KeyPress && _isPrompterOpen) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Space:
            _togglePlayPause();
            return true;
        case Qt::Key_Escape:
            _closePrompter();
            return true;
        case Qt::Key_Up:
            setScrollSpeed(_scrollSpeed + teleprompter::kSpeedStep);
            return true;
        case Qt::Key_Down:
            setScrollSpeed(_scrollSpeed - teleprompter::kSpeedStep);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
