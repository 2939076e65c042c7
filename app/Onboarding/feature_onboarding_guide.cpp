/*
 * Runs the feature tour: a dimmed layer laid over the root page stack carries a card that shows
 * one step at a time. show() builds card and layer, links the card's close callback to the layer,
 * opens it and waits until the layer is destroyed. Inside the card, page turns go through
 * goToPage(), which moves the index, builds that step's page and has sync() refresh header and
 * footer. The painters of the progress bar and the dots read the same index when they draw.
 * Finishing or skipping records the tour as seen; Escape and a press outside do not.
 */
#include "Onboarding/feature_onboarding_guide.h"

#include "Onboarding/feature_tour_demos.h"
#include "Onboarding/onboarding_canvas.h"
#include "Services/Storage/preferences.h"
#include "Theme/style.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "animations.h"
#include "engine/log.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kCard(0x0E, 0x0E, 0x1A);
const QColor kNearBlack(0x05, 0x05, 0x0D);
constexpr int kSideMargin = 16;
constexpr int kTopMargin = 20;
constexpr int kSwipeDistance = 60;
constexpr int kDotsMs = 250;

// The label has no parent until a layout takes it. Size, weight and background come from a style
// sheet on the label itself, so a text colour must not be added there: it would win over the
// palette's white.
QLabel *whiteLabel(const QString &text, int px, int weight, qreal opacity = 1.0, bool mono = false)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // The guide is white on its own dark layer in either theme: the palette carries the white,
    // which no rule of the theme overrides.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, canvas_motion::faded(Qt::white, opacity));
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2; background: transparent;%3")
                             .arg(px)
                             .arg(weight)
                             .arg(mono ? u" font-family: monospace; letter-spacing: 1px;"_s : QString()));
    return label;
}

// The step's own two colours run across the tag and the next button: they are the step's, so
// they are painted under the widget's text rather than made into rules.
template<typename Base>
class FeatureGuideGradient final : public Base {
public:
    // Base is built by its default constructor, so the text is set later. Both colours are invalid
    // until setColours() runs, which the guide's constructor reaches through goToPage(0) and
    // sync().
    explicit FeatureGuideGradient(int radius) : _radius(radius) {}
    void setColours(const QColor &from, const QColor &to)
    {
        _from = from;
        _to = to;
        this->update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner block ends this painter before the base class opens its own, because a
            // widget can have only one active painter at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient gradient(0, 0, this->width(), 0);
            gradient.setColorAt(0, _from);
            gradient.setColorAt(1, _to);
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            // Capped at half the height so the corners never overlap: the next button, 40 high,
            // uses its full 20, while a tag 16 high would get 8 instead of 10.
            const qreal radius = std::min<qreal>(_radius, this->height() / 2.0);
            p.drawRoundedRect(QRectF(this->rect()), radius, radius);
        }
        Base::paintEvent(event);
    }

private:
    int _radius;
    QColor _from;
    QColor _to;
};

// The dimmed layer that holds the tour over the root page stack.
class GuideBarrier final : public QWidget {
public:
    // Takes the card as its child, so deleting the layer deletes the card with it. An event filter
    // on the host keeps size and stacking order right. Nothing is shown and no animation runs
    // before open().
    GuideBarrier(QWidget *host, FeatureOnboardingGuide *guide)
        : QWidget(host)
        , _guide(guide)
    {
        setAccessibleName(u"Feature Guide"_s);
        // The layer must not fill its own background: paintEvent() lays a partly transparent black
        // over the page, which stays visible beneath.
        setAttribute(Qt::WA_NoSystemBackground);
        // It holds the keyboard while open, so Escape reaches it and not the page beneath.
        setFocusPolicy(Qt::StrongFocus);
        guide->setParent(this);
        setGeometry(host->rect());
        host->installEventFilter(this);
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toReal()); });
        connect(_animation, &QVariantAnimation::finished, this, [this] {
            // One animation serves both directions, and _closing tells which of them has ended.
            // The deletion is deferred because this code runs inside a signal of the animation
            // that the layer owns.
            if (_closing) {
                deleteLater();
                return;
            }
            // The open card paints directly: the entrance effects of its pages cannot draw
            // inside an effect that paints its source straight onto the same device.
            if (_motion && _guide->graphicsEffect() == _motion.data())
                _guide->setGraphicsEffect(nullptr);
        });
    }
    // Destruction is the one point where the tour completes, so the waiting show() resumes after a
    // fade-out, after a close without motion and also when the host is deleted with the tour still
    // open.
    ~GuideBarrier() override { _result.complete(std::nullopt); }

    RouteResult closed() const { return _result; }
    FeatureOnboardingGuide *guide() const { return _guide; }
    bool isClosing() const { return _closing; }

    void open()
    {
        // Read before setFocus() below moves the focus, since afterwards it would name the layer
        // itself.
        _focusBefore = window()->focusWidget();
        place();
        show();
        raise();
        setFocus(Qt::PopupFocusReason);
        run(0.0, 1.0);
    }
    void close()
    {
        // Escape, a press outside and the card's callback can all arrive while the layer fades
        // out; only the first may start the closing.
        if (_closing)
            return;
        _closing = true;
        // Focus goes back only if it is still on the layer or inside the card; when another widget
        // has taken it meanwhile, it stays there. The earlier widget may have been deleted during
        // the tour, in which case the pointer is null.
        if (_focusBefore && (hasFocus() || isAncestorOf(window()->focusWidget())))
            _focusBefore->setFocus(Qt::PopupFocusReason);
        // Starts from the present value: a tour closed when it is 0.4 open fades from 0.4 to 0
        // instead of jumping to full first.
        run(_progress, 0.0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), canvas_motion::faded(Qt::black, FeatureOnboardingGuide::kBarrierOpacity * _progress));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A press beside the card dismisses the tour without recording it as seen.
        if (!_guide->geometry().contains(event->position().toPoint()))
            close();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape that no control of the card takes closes it as a press beside the card does.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // No layout manages the layer here, so it has to follow each change of the host's size by
        // hand, and the card is centred anew with it.
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        // A page the stack takes while the tour is open (the shell rebuilt, a page pushed)
        // goes on top of its siblings: the tour is raised back above it once it is placed.
        if (watched == parent() && event->type() == QEvent::ChildAdded
            && static_cast<QChildEvent *>(event)->child() != this)
            QTimer::singleShot(0, this, [this] { raise(); });
        // The host's events are only observed, never consumed.
        return QWidget::eventFilter(watched, event);
    }

private:
    // Fits the layer to the host and centres the card in it. A host of 1000 by 900 gives a card of
    // 580 by 820 at (210, 40); one of 400 by 700 leaves only the margins free and gives 368 by 660
    // at (16, 20).
    void place()
    {
        if (auto *host = parentWidget())
            setGeometry(host->rect());
        const int w = qMin(FeatureOnboardingGuide::kMaxWidth, width() - 2 * kSideMargin);
        const int h = qMin(FeatureOnboardingGuide::kMaxHeight, height() - 2 * kTopMargin);
        _guide->setGeometry((width() - w) / 2, (height() - h) / 2, qMax(w, 200), qMax(h, 240));
    }
    void run(double from, double to)
    {
        // Stopping part-way does not emit finished, so an opening cut short by close() does not
        // run the step meant for its end.
        _animation->stop();
        // Without motion the end value is applied at once. No finished signal follows, so the
        // deletion after closing has to be requested here as well.
        if (animations::reducedMotion()) {
            setProgress(to);
            if (_closing)
                deleteLater();
            return;
        }
        // Asked for on each animated run: the effect used for opening is taken off the card once
        // it is fully open, which leaves this pointer null by the time of closing.
        _motion = motion::effectOf(_guide);
        _animation->setDuration(FeatureOnboardingGuide::kOpenMs);
        _animation->setStartValue(from);
        _animation->setEndValue(to);
        _animation->start();
    }
    void setProgress(double value)
    {
        // One value drives both the dimming and the card. At 0.5 the black is 41% opaque, the
        // card's effect has opacity 0.5 and the card is drawn at 0.98 of its size. With no effect
        // on the card only the dimming changes.
        _progress = value;
        if (_motion) {
            _motion->setMotionOpacity(value);
            _motion->setScale(0.96 + 0.04 * value);
        }
        update();
    }

    FeatureOnboardingGuide *_guide;
    QPointer<MotionEffect> _motion;
    QPointer<QWidget> _focusBefore;
    QVariantAnimation *_animation = nullptr;
    double _progress = 0.0;
    bool _closing = false;
    RouteResult _result;
};

// Remembers the layer opened last and turns null by itself when that layer is deleted. This is
// what limits the tour to one at a time, as show() and current() both consult it.
QPointer<GuideBarrier> &openBarrier()
{
    static QPointer<GuideBarrier> barrier;
    return barrier;
}

} // namespace

bool FeatureOnboardingService::shouldShowGuide()
{
    Preferences &store = Preferences::instance();
    // Asked before the flag is read, because the fallback passed below is false, which would count
    // as a tour not yet seen.
    if (!store.isReadable())
        return false;
    return !store.boolValue(guideSeenKey, false);
}

// Only an AppError is caught, and it is logged. _onSkip() calls this before it closes the card, so
// a failed write leaves the flag unset but does not keep the tour open.
void FeatureOnboardingService::markGuideCompleted()
{
    try {
        Preferences::instance().setValue(guideSeenKey, true);
    } catch (const AppError &error) {
        qCWarning(lcStorage).noquote() << u"Could not record the feature tour as seen: "_s << error.message();
    }
}

// The steps are written without a demo, and the builders are joined to them by position
// afterwards. The order here must therefore match the order in feature_tour_demos::builders():
// moving a step without moving its builder puts the wrong scene on both pages.
QList<FeatureGuideStep> FeatureOnboardingGuide::_buildSteps()
{
    const auto demos = feature_tour_demos::builders();
    QList<FeatureGuideStep> steps{
        {u"AI Creation Hub & Fast Tools"_s, u"CREATION SUITE"_s, u"Bottom Navigation > Home Tab"_s, AppIcon::home,
         {u"Access quick AI tools: Script Writer, Content Ideas, Video Gen, and Audio."_s,
          u"Tap any card to open the dedicated creation editor with instant AI generation."_s,
          u"Filter by All, Create, Tools, or Schedule using the quick category pill bar."_s},
         QColor(0x8B, 0x5C, 0xF6), QColor(0x6D, 0x28, 0xD9), {}},
        {u"Faceless & Avatar Video Studio"_s, u"VIDEO GENERATION"_s, u"Home > Video Gen Tile"_s, AppIcon::video,
         {u"Generate high-engagement 9:16 vertical videos directly from prompts or scripts."_s,
          u"Choose between stock B-roll faceless montage or AI talking avatars."_s,
          u"AI automatically pairs voice narration, subtitle overlays, and cinematic pacing."_s},
         QColor(0xEC, 0x48, 0x99), QColor(0xBE, 0x18, 0x5D), {}},
        {u"Kinetic Captions & Subtitles"_s, u"RETENTION ENGINE"_s, u"Home > Captions Tile"_s, AppIcon::hashTag,
         {u"Auto-transcribe video speech into dynamic word-by-word karaoke animations."_s,
          u"Choose viral caption presets (Dravik, MrVexo, Clean Minimal, Neon Glow)."_s,
          u"Customize highlight colors, emoji attachments, and font sizing with live preview."_s},
         QColor(0xF5, 0x9E, 0x0B), QColor(0xD9, 0x77, 0x06), {}},
        {u"Teleprompter & Camera Studio"_s, u"RECORDING STUDIO"_s, u"Home > Teleprompter Tile"_s, AppIcon::camera,
         {u"Read your script smoothly on-screen while recording directly through the camera."_s,
          u"Adjust auto-scroll speed, font size, countdown timer, and mirror mode."_s,
          u"Keeps your eye contact locked to the lens for professional creator delivery."_s},
         QColor(0x10, 0xB9, 0x81), QColor(0x04, 0x78, 0x57), {}},
        {u"AI Dubbing & Voice Cloner"_s, u"LOCALIZATION"_s, u"Home > Dubbing Tile"_s, AppIcon::mic,
         {u"Dub videos into 20+ languages while matching your original tone, pitch, and emotion."_s,
          u"Automated background audio ducking balances voiceovers with background music."_s,
          u"Convert any written script to natural studio-grade audio in seconds."_s},
         QColor(0x06, 0xB6, 0xD4), QColor(0x0E, 0x74, 0x90), {}},
        {u"Viral Scripts & A/B Hooks"_s, u"VIRALITY & COPY"_s, u"Home > Script Writer & A/B Hook"_s, AppIcon::edit,
         {u"Craft viral 3-second opening hooks backed by proven retention algorithms."_s,
          u"Generate complete multi-scene scripts tailored for Shorts, Reels, and TikTok."_s,
          u"A/B test variations with estimated virality and engagement retention scores."_s},
         QColor(0xF9, 0x73, 0x16), QColor(0xC2, 0x41, 0x0C), {}},
        {u"One-Click Multi-Channel Publisher"_s, u"DISTRIBUTION"_s, u"Home > Publisher Tile"_s, AppIcon::send,
         {u"Connect and auto-publish content directly to LinkedIn, YouTube, X, and Reddit."_s,
          u"Automatic platform validation checks video ratios, captions, and hashtag limits."_s,
          u"Post immediately or schedule across multiple channels simultaneously."_s},
         QColor(0x3B, 0x82, 0xF6), QColor(0x1D, 0x4E, 0xD8), {}},
        {u"Workspaces & Brand Kits"_s, u"BRAND MANAGEMENT"_s, u"Bottom Nav > Workspaces & Top Switcher"_s, AppIcon::business,
         {u"Switch seamlessly between client accounts and distinct personal brands."_s,
          u"Store target audience personas, brand voice, hashtags, and color palettes once."_s,
          u"Every AI generation strictly abides by the active workspace brand identity."_s},
         QColor(0xA8, 0x55, 0xF7), QColor(0x7E, 0x22, 0xCE), {}},
        {u"Master Content Calendar & Drafts"_s, u"PLANNING & SCHEDULING"_s, u"Bottom Nav > Calendar Tab"_s, AppIcon::calendar,
         {u"Visual monthly and weekly drag-and-drop posting pipeline."_s,
          u"Identify optimal posting time windows based on audience activity data."_s,
          u"Review drafts, scheduled posts, and publishing statuses all in one view."_s},
         QColor(0xE1, 0x1D, 0x48), QColor(0xBE, 0x12, 0x3C), {}},
    };
    // Stops at the shorter list. A step left without a builder keeps an empty function, and
    // buildPage() then shows a blank widget in the frame.
    for (int i = 0; i < steps.size() && i < demos.size(); ++i)
        steps[i].demo = demos[i];
    return steps;
}

FeatureOnboardingGuide::FeatureOnboardingGuide(std::function<void()> onClose, QWidget *parent)
    : QFrame(parent)
    , _onClose(std::move(onClose))
    , _steps(_buildSteps())
{
    setObjectName(u"FeatureOnboardingGuide"_s);
    // The card's background is drawn in paintEvent(), not by a style sheet.
    setAttribute(Qt::WA_StyledBackground, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    buildHeader(layout);
    _pageHost = new QWidget;
    _pageHost->setStyleSheet(u"background: transparent;"_s);
    auto *hostLayout = new QVBoxLayout(_pageHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    // Only the page has a stretch factor, so it takes the spare height and the header and footer
    // stay at the edges of the card.
    layout->addWidget(_pageHost, 1);
    buildFooter(layout);
    // Has to come last: goToPage() ends in sync(), which uses the tag, the buttons, the progress
    // bar and the dots without checking them for null.
    goToPage(0);
}

void FeatureOnboardingGuide::buildHeader(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // sync() casts _tag back to exactly this type to set its colours, so another kind of label
    // here needs a change there too.
    _tag = new FeatureGuideGradient<QLabel>(10);
    style::addClass(_tag, u"guide-tag"_s);
    row->addWidget(_tag);
    _stepLabel = whiteLabel({}, 12, 600, 0.6);
    _stepLabel->setWordWrap(false);
    row->addWidget(_stepLabel);
    row->addStretch();
    auto *skip = new QToolButton;
    skip->setText(u"Skip Guide"_s);
    skip->setIcon(icons::icon(AppIcon::close, canvas_motion::faded(Qt::white, 0.7), 14));
    skip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    skip->setCursor(Qt::PointingHandCursor);
    style::addClass(skip, u"guide-skip"_s);
    connect(skip, &QToolButton::clicked, this, &FeatureOnboardingGuide::_onSkip);
    row->addWidget(skip);
    layout->addLayout(row);

    // The painter looks the step up each time it draws, so a page turn needs only an update(). The
    // filled part is (_index + 1) / stepCount(): on the third of nine steps a bar 540 wide is
    // filled for 180.
    _progress = new PaintedBox([this](QPainter &p, const QRectF &r) {
        const FeatureGuideStep &step = _steps[_index];
        p.setPen(Qt::NoPen);
        p.setBrush(canvas_motion::faded(Qt::white, 0.08));
        p.drawRoundedRect(r, 2, 2);
        p.setBrush(step.first);
        p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * (_index + 1) / stepCount(), r.height()), 2, 2);
    });
    _progress->setFixedHeight(4);
    layout->addWidget(_progress);
}

void FeatureOnboardingGuide::buildFooter(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    _prev = new QToolButton;
    _prev->setToolTip(u"Previous"_s);
    _prev->setIcon(icons::icon(AppIcon::chevronLeft, Qt::white, 20));
    _prev->setFixedSize(40, 40);
    _prev->setCursor(Qt::PointingHandCursor);
    style::addClass(_prev, u"guide-round"_s);
    connect(_prev, &QToolButton::clicked, this, &FeatureOnboardingGuide::_onPrev);
    row->addWidget(_prev);
    // Stands in for the previous button on the first step. It has the same 40 by 40 size and
    // sync() shows exactly one of the two, so the dots do not shift sideways when the button
    // appears.
    _prevSpacer = new QWidget;
    _prevSpacer->setStyleSheet(u"background: transparent;"_s);
    _prevSpacer->setFixedSize(40, 40);
    row->addWidget(_prevSpacer);
    row->addStretch();

    // The dots: the current one stretches into a bar, easing over 250 ms.
    auto *dots = new PaintedBox({});
    auto *dotAnimation = new QVariantAnimation(dots);
    dotAnimation->setDuration(kDotsMs);
    dotAnimation->setStartValue(0.0);
    dotAnimation->setEndValue(1.0);
    // The painter, the animation and _dotsTurn share these two values, which must outlive this
    // method. Progress starts at 1.0 so that the first paint shows the dots at their final widths,
    // although no turn has run.
    auto previous = std::make_shared<int>(0);
    auto progress = std::make_shared<qreal>(1.0);
    connect(dotAnimation, &QVariantAnimation::valueChanged, dots, [dots, progress](const QVariant &v) {
        *progress = v.toReal();
        dots->update();
    });
    dots->setPainter([this, previous, progress](QPainter &p, const QRectF &r) {
        const int n = stepCount();
        const qreal gap = 6;
        // A dot's width lies between what it was for the previous index and what it is for the
        // current one. Going from dot 0 to dot 1, both are 13 wide at half-way. The colour is not
        // blended: it moves to the new dot at once.
        auto widthOf = [&](int i) {
            const qreal now = i == _index ? 20 : 6;
            const qreal before = i == *previous ? 20 : 6;
            return canvas_motion::lerp(before, now, *progress);
        };
        qreal total = gap * (n - 1);
        for (int i = 0; i < n; ++i)
            total += widthOf(i);
        // One dot shrinks by as much as the other grows, so with nine steps the row stays 8 * 6 +
        // 20 + 8 * 6 = 116 wide during a turn, which fits the fixed 124. Many more steps would
        // need a wider box.
        qreal x = r.center().x() - total / 2;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            const qreal w = widthOf(i);
            p.setBrush(i == _index ? _steps[_index].first : canvas_motion::faded(Qt::white, 0.2));
            p.drawRoundedRect(QRectF(x, r.center().y() - 3, w, 6), 3, 3);
            x += w + gap;
        }
    });
    dots->setFixedSize(124, 20);
    _dots = dots;
    row->addWidget(dots);
    row->addStretch();

    _next = new FeatureGuideGradient<QPushButton>(20);
    style::addClass(_next, u"guide-next"_s);
    _next->setCursor(Qt::PointingHandCursor);
    _next->setFixedHeight(40);
    _next->setLayoutDirection(Qt::RightToLeft);   // the icon after the label
    connect(_next, &QPushButton::clicked, this, &FeatureOnboardingGuide::_onNext);
    row->addWidget(_next);
    layout->addLayout(row);

    // goToPage() passes the index it has just left. A turn that begins while another runs restarts
    // from 0 with the new pair of dots; with reduced motion the progress goes straight to 1.0 and
    // a single repaint is enough.
    _dotsTurn = [this, previous, dotAnimation, progress](int from) {
        *previous = from;
        if (animations::reducedMotion()) {
            *progress = 1.0;
            _dots->update();
            return;
        }
        dotAnimation->stop();
        dotAnimation->start();
    };
}

// Builds the whole page for one step and returns it without a parent; goToPage() hands it to the
// page host's layout. The painters below copy the accent colour, so they do not depend on the step
// once the page exists. As a side effect _demo now points to the new scene.
QWidget *FeatureOnboardingGuide::buildPage(const FeatureGuideStep &step)
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(12);

    auto *chip = new QWidget;
    chip->setObjectName(u"locationChip"_s);
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(6);
    auto *chipIcon = new IconView(step.icon, ColorRole::primary, 16);
    chipIcon->setFixedColor(step.first);
    chipRow->addWidget(chipIcon);
    auto *location = whiteLabel({}, 12, 600, 0.75);
    location->setWordWrap(false);
    const QString locationText = QString(u"Location: "_s + step.location);
    // Shortened once, while the page is built, to a fixed 460 pixels, because the label has not
    // been laid out and has no useful width yet. The tooltip and the property keep the full text.
    location->setText(QFontMetrics(location->font()).elidedText(locationText, Qt::ElideRight, 460));
    location->setToolTip(locationText);
    location->setProperty("fullText", locationText);
    chipRow->addWidget(location, 1);
    column->addWidget(chip);

    auto *title = whiteLabel(step.title, 22, 800);
    column->addWidget(title);

    auto *frame = new PaintedBox([accent = step.first](QPainter &p, const QRectF &r) {
        p.setPen(QPen(canvas_motion::faded(accent, 0.6), 1));
        p.setBrush(kNearBlack);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    });
    frame->setFixedHeight(FeatureDemoScene::kFrameHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    // The margin of 1 keeps the demo from covering the frame's outline.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    // The builder is called on each visit, so the scene is a new widget every time and is owned by
    // the frame once the layout has it.
    QWidget *demo = step.demo ? step.demo() : new QWidget;
    frameLayout->addWidget(demo);
    _demo = demo;
    column->addWidget(frame);

    auto *how = whiteLabel(u"HOW TO USE"_s, 11, 700, 0.5, true);
    column->addWidget(how);
    for (const QString &point : step.points) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *bullet = new PaintedBox([accent = step.first](QPainter &p, const QRectF &r) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(QPointF(r.center().x(), 9), 3.5, 3.5);
        });
        bullet->setFixedSize(10, 18);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(whiteLabel(point, 13, 500, 0.8), 1);
        column->addLayout(row);
    }
    column->addStretch();

    auto *scroll = new QScrollArea;
    // The content follows the viewport's width, which lets the labels wrap; text that is then too
    // tall for the card scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    // The viewport and the content would otherwise be able to paint their own background over the
    // dark card.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet(u"background: transparent;"_s);
    content->setStyleSheet(u"background: transparent;"_s);
    scroll->setWidget(content);

    motion::entrance(chip, 0, 250, 0.3);
    motion::entrance(title, 0, 280, 0.0);
    motion::entrance(frame, 0, 350, 0.04);
    return scroll;
}

// Any index is accepted and brought into range, so 12 becomes 8 in a tour of nine steps. A request
// that ends on the same page still rebuilds it but leaves the dots at rest. The old page is
// deleted later, not at once, because the mouse event that asked for the turn may have come
// through one of its widgets.
void FeatureOnboardingGuide::goToPage(int index)
{
    if (_steps.isEmpty())
        return;
    const int target = std::clamp(index, 0, stepCount() - 1);
    const int from = _index;
    // Set before the page, the dots and sync(), since all that follows takes the index as the new
    // one.
    _index = target;
    // Each visit builds the page afresh, so its demo starts its motion again.
    if (_page)
        _page->deleteLater();
    _page = buildPage(_steps[_index]);
    _pageHost->layout()->addWidget(_page);
    if (_dotsTurn && from != _index)
        _dotsTurn(from);
    sync();
}

// Brings the header and footer into line with _index. It reads the index and steps but changes
// neither, so it can be called again without harm, though not with an empty list of steps.
void FeatureOnboardingGuide::sync()
{
    const FeatureGuideStep &step = _steps[_index];
    _tag->setText(step.tag);
    static_cast<FeatureGuideGradient<QLabel> *>(_tag)->setColours(step.first, step.second);
    // The size hint depends on the text, so the minimum is renewed after each change; it keeps the
    // row from squeezing the tag. The step label and the next button are handled in the same way.
    _tag->setMinimumWidth(_tag->sizeHint().width());
    _stepLabel->setText(QStringLiteral("Step %1 of %2").arg(_index + 1).arg(stepCount()));
    _stepLabel->setMinimumWidth(_stepLabel->sizeHint().width());
    const bool first = _index == 0;
    _prev->setVisible(!first);
    _prevSpacer->setVisible(first);
    const bool last = _index == stepCount() - 1;
    _next->setText(last ? u"Start Creating"_s : u"Next"_s);
    _next->setIcon(icons::icon(last ? AppIcon::send : AppIcon::chevronRight, Qt::white, 16));
    static_cast<FeatureGuideGradient<QPushButton> *>(_next)->setColours(step.first, step.second);
    _next->setMinimumWidth(_next->sizeHint().width());
    _progress->update();
    _dots->update();
    update();
}

// On the last step the button closes the tour through _onSkip(), so finishing and skipping have
// the same effect, including the stored flag.
void FeatureOnboardingGuide::_onNext()
{
    if (_index < stepCount() - 1) {
        goToPage(_index + 1);
        return;
    }
    _onSkip();
}

void FeatureOnboardingGuide::_onPrev()
{
    if (_index > 0)
        goToPage(_index - 1);
}

// The flag is written first, as the callback starts the closing of the layer that owns this card.
// A guide built without a callback only records the flag and stays open.
void FeatureOnboardingGuide::_onSkip()
{
    FeatureOnboardingService::markGuideCompleted();
    if (_onClose)
        _onClose();
}

void FeatureOnboardingGuide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(canvas_motion::faded(Qt::white, 0.10), 1));
    p.setBrush(kCard);
    // The inset of half a pixel puts the one-pixel outline wholly inside the widget instead of
    // letting its edge be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}

// Accepting the press makes this card the receiver of the release as well and keeps the press from
// travelling on to the layer.
void FeatureOnboardingGuide::mousePressEvent(QMouseEvent *event)
{
    _pressed = true;
    _pressAt = event->position().toPoint();
    event->accept();
}

// Only the horizontal distance counts. From a press at 300, a release at 240 gives -60 and turns
// to the next page, while one at 250 does nothing. goToPage() handles the indexes -1 and
// stepCount() that arise at the two ends.
void FeatureOnboardingGuide::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed)
        return;
    _pressed = false;
    const int dx = event->position().toPoint().x() - _pressAt.x();
    // A sideways swipe turns the page; the first and last pages only bounce.
    if (dx <= -kSwipeDistance)
        goToPage(_index + 1);
    else if (dx >= kSwipeDistance)
        goToPage(_index - 1);
}

// Returns at once, without waiting, when there is no context or a tour is already open. Otherwise
// it finishes only after the layer has been destroyed, so neither barrier nor guide may be used
// after the co_await.
QCoro::Task<> FeatureOnboardingGuide::show(QWidget *context, std::function<void(int)> onJumpToFeature)
{
    Q_UNUSED(onJumpToFeature);
    if (!context || current())
        co_return;
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    // Card and layer need each other: the layer's constructor takes the card, and the card's
    // callback needs the layer. The callback is therefore set only once both exist.
    auto *guide = new FeatureOnboardingGuide();
    auto *barrier = new GuideBarrier(host, guide);
    // The callback outlives this frame only as long as the barrier does.
    guide->_onClose = [weak = QPointer<GuideBarrier>(barrier)] {
        if (weak)
            weak->close();
    };
    openBarrier() = barrier;
    // The coroutine keeps its own copy of the result, because the member goes away with the layer
    // while this frame is still waiting.
    const RouteResult closed = barrier->closed();
    barrier->open();
    co_await closed;
}

// A tour that is fading out no longer counts as open, so a new one can be started before the old
// layer is gone.
FeatureOnboardingGuide *FeatureOnboardingGuide::current()
{
    GuideBarrier *barrier = openBarrier();
    if (!barrier || barrier->isClosing())
        return nullptr;
    return barrier->guide();
}
