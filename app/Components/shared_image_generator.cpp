/*
 * Builds a page that gathers the inputs of an image tool, starts a generation and shows its
 * outcome. The page generates nothing itself: its button runs the callback from Fields, and
 * progress and results come back through setState. setState keeps the indicator, error banner and
 * result area in step, and showResult rebuilds the result card with its download and post actions.
 * During a run _GeneratingIndicator cycles through stock status lines until showStatus gives it a
 * text of its own.
 */
#include "Components/shared_image_generator.h"

#include "Components/image_tool_controls.h"
#include "Components/link_opener.h"
#include "Models/post_media_type.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Widgets/post_this_sheet.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using media_widgets::label;

const QStringList _GeneratingIndicator::statusTexts = {
    u"Preparing your image…"_s, u"Running AI model…"_s, u"Rendering the result…"_s, u"Polishing the output…"_s};
// Read once when an indicator is built, so a change affects only indicators made afterwards.
int _GeneratingIndicator::rotationIntervalMs = 1800;

namespace {

constexpr int kMaxWidth = 640;
constexpr int kSavedOfferMs = 8000;

// The sparkle badge that pulses between 1.0 and 1.15 while the indicator shows.
class PulsingSparkle final : public QWidget {
public:
    explicit PulsingSparkle(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(52, 52);
        // The start and end values are equal so that the endless loop has no jump; the peak of
        // 1.15 falls at 900 of the 1800 ms.
        auto *pulse = new QVariantAnimation(this);
        pulse->setStartValue(1.0);
        pulse->setKeyValueAt(0.5, 1.15);
        pulse->setEndValue(1.0);
        pulse->setDuration(1800);
        pulse->setEasingCurve(QEasingCurve::InOutSine);
        pulse->setLoopCount(-1);
        connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _scale = v.toReal();
            update();
        });
        pulse->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre first makes the badge grow evenly on all sides. At 1.15
        // the 40-pixel circle is 46 wide and still fits the 52-pixel widget.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(_scale, _scale);
        const QRectF r(-20, -20, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(c.brandGradient(r));
        p.drawEllipse(r);
        icons::paint(p, r.adjusted(10, 10, -10, -10), AppIcon::sparkles, Qt::white);
    }

private:
    qreal _scale = 1.0;
};

} // namespace

_GeneratingIndicator::_GeneratingIndicator(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"generatingIndicator"_s);
    style::setClass(this, u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new PulsingSparkle(this));
    top->addWidget(label(u"Generating…"_s, u"title-md"_s, this, false), 1);
    column->addLayout(top);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->setStyleSheet(u"QProgressBar { min-height: 3px; max-height: 3px; }"_s);
    column->addWidget(bar);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *dot = new QLabel(this);
    dot->setFixedSize(8, 8);
    style::addClass(dot, u"status-dot"_s);
    line->addWidget(dot);
    _status = label(statusTexts.first(), u"body-md"_s, this, false);
    _status->setObjectName(u"generatingStatus"_s);
    line->addWidget(_status, 1);
    column->addLayout(line);
    _loop = new QTimer(this);
    _loop->setInterval(rotationIntervalMs);
    connect(_loop, &QTimer::timeout, this, &_GeneratingIndicator::advance);
    _loop->start();
}

QString _GeneratingIndicator::statusText() const
{
    return _ownText.value_or(statusTexts.value(_index));
}

// Stops the rotation, so the stock lines no longer replace the given text. A repeated text returns
// early, so frequent progress reports do not restart the entrance; the first own text replaces the
// stock line without one.
void _GeneratingIndicator::showStatus(const QString &text)
{
    _loop->stop();
    if (_ownText == text)
        return;
    const bool first = !_ownText.has_value();
    _ownText = text;
    _status->setText(text);
    if (!first)
        motion::entrance(_status, 0, 400, 0.25);
}

void _GeneratingIndicator::advance()
{
    _index = (_index + 1) % int(statusTexts.size());
    _status->setText(statusText());
    motion::entrance(_status, 0, 400, 0.25);
}

SharedImageGeneratorPage::SharedImageGeneratorPage(Fields fields, QWidget *parent) : QWidget(parent)
{
    auto *frame = new PageFrame(this, u"sharedImageGeneratorPage"_s,
                                {.title = fields.title, .subtitle = fields.subtitle, .maxWidth = kMaxWidth});
    _column = frame->body();
    QWidget *column = _column->parentWidget();
    auto *section = new media_widgets::SectionLabel(u"Input"_s, column);
    _column->addWidget(section);
    int delay = 60;
    // The inputs arrive from the caller and are moved under this column, which owns them from here
    // on.
    for (auto *input : std::as_const(fields.inputs)) {
        input->setParent(column);
        _column->addWidget(input);
    }
    auto *how = new media_widgets::HowItWorksCard(fields.steps, column);
    _column->addWidget(how);
    _button = new GradientButton(u"Generate"_s, fields.generate, column);
    _button->setObjectName(u"generateButton"_s);
    _column->addWidget(_button);
    // Only these three blocks get an entrance here, with delays of 60, 120 and 180 ms; the cap of
    // 250 is not reached.
    for (QWidget *block : {static_cast<QWidget *>(section), static_cast<QWidget *>(how), static_cast<QWidget *>(_button)}) {
        motion::entrance(block, delay, 400, 0.1);
        delay = qMin(250, delay + 60);
    }

    _errorBanner = new media_widgets::ErrorBanner(column);
    _errorBanner->hide();
    _resultArea = new QWidget(column);
    _resultLayout = new QVBoxLayout(_resultArea);
    _resultLayout->setContentsMargins(0, 0, 0, 0);
    _resultLayout->setSpacing(12);
    _resultArea->hide();
    _column->addWidget(_errorBanner);
    _column->addWidget(_resultArea);
    _column->addStretch(1);
}

QString SharedImageGeneratorPage::exportFileName(qint64 epochMs)
{
    return u"VantrelAI_%1.png"_s.arg(epochMs);
}

// isVisibleTo asks whether the banner would show if the page did, so the answer holds even while
// the page itself is hidden.
QString SharedImageGeneratorPage::errorText() const
{
    return _errorBanner->isVisibleTo(this) ? _errorBanner->text() : QString();
}

bool SharedImageGeneratorPage::showsResult() const
{
    return _resultArea->isVisibleTo(this);
}

// Each call gives the whole state, so an image or error left out clears the earlier one. For
// example, a call with generating true shows the indicator, and a following call with false and an
// image swaps it for the result.
void SharedImageGeneratorPage::setState(bool generating, std::optional<QByteArray> resultImage,
                                        std::optional<QString> errorText)
{
    const bool started = generating && !_generating;
    _generating = generating;
    _button->setLoading(generating, u"Generating…"_s);
    if (started) {
        // A new indicator each time, so its status texts start again from the first.
        _indicator = new _GeneratingIndicator(_errorBanner->parentWidget());
        // Placed just before the error banner, so it stands between the button and the results
        // however many inputs there are.
        _column->insertWidget(_column->indexOf(_errorBanner), _indicator);
        motion::entrance(_indicator, 0, 300, 0.1);
    } else if (!generating && _indicator) {
        _indicator->deleteLater();
        _indicator = nullptr;
    }
    // Read before setVisible below, so the entrance plays only when the banner appears and not
    // when its text merely changes.
    const bool errorWasShown = _errorBanner->isVisibleTo(this);
    _error = std::move(errorText);
    _errorBanner->setVisible(_error.has_value());
    if (_error) {
        _errorBanner->setText(*_error);
        if (!errorWasShown)
            motion::entrance(_errorBanner, 0, 300, 0.1);
    }
    // Compared before _result is overwritten. The visibility test below catches a run that ends
    // with the same bytes it began with: the image is unchanged, but its area was hidden during
    // the run and must come back. Repeating an idle state with the same image rebuilds nothing.
    const bool changed = resultImage != _result || generating;
    _result = std::move(resultImage);
    if (changed || _resultArea->isVisibleTo(this) != (!generating && _result.has_value()))
        showResult();
}

void SharedImageGeneratorPage::showResult()
{
    // takeAt hands over the layout item but does not delete its widget, so both are disposed of
    // here. The widget goes through deleteLater in case it is still handling an event.
    while (auto *item = _resultLayout->takeAt(0)) {
        if (auto *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const bool show = !_generating && _result.has_value();
    _resultArea->setVisible(show);
    if (!show)
        return;
    // The actions below hold their own copy, so they keep working on the picture shown even when
    // _result has changed.
    const QByteArray bytes = *_result;
    const QString fileName = exportFileName(QDateTime::currentMSecsSinceEpoch());
    auto *view = new QLabel;
    view->setObjectName(u"resultImage"_s);
    view->setAlignment(Qt::AlignCenter);
    QPixmap pixmap;
    if (pixmap.loadFromData(bytes)) {
        // Wide pictures shrink to 608 and small ones are not enlarged: 1024 becomes 608, 300 stays
        // 300. The height follows in proportion.
        const int width = qMin(kMaxWidth - 32, pixmap.width());
        view->setPixmap(pixmap.scaledToWidth(width, Qt::SmoothTransformation));
    } else {
        view->setText(u"The result could not be shown as a picture."_s);
        style::setClass(view, u"body-md"_s);
    }
    QPointer self = this;
    auto *card = premium_result_container::premiumResultContainer(view, this, bytes, fileName, [self, bytes] {
        if (self)
            detached_task::runDetached(self->download(bytes), u"SharedImageGeneratorPage::download"_s);
    });
    _resultLayout->addWidget(card);
    auto *post = new QPushButton(u"Post this"_s);
    post->setObjectName(u"postThisButton"_s);
    post->setIcon(icons::icon(AppIcon::send, ColorRole::primary));
    post->setMinimumHeight(48);
    connect(post, &QPushButton::clicked, this, [self, bytes] {
        if (!self)
            return;
        post_this_sheet::PostThisInput input;
        input.imageBytes = bytes;
        input.imageFileName = exportFileName(QDateTime::currentMSecsSinceEpoch());
        input.imageMimeType = u"image/png"_s;
        detached_task::runDetached(post_this_sheet::showPostThisSheet(self, PostMediaType::image, input),
                                        u"SharedImageGeneratorPage::postThis"_s);
    });
    _resultLayout->addWidget(post);
    motion::entrance(_resultArea, 0, 400, 0.1);
    media_widgets::revealInScroll(_resultArea);
}

// bytes is taken by value because the coroutine outlives the click that started it, and a
// reference could dangle. If the page is deleted during the wait, only the message is dropped.
QCoro::Task<> SharedImageGeneratorPage::download(QByteArray bytes)
{
    QPointer self = this;
    const QString name = u"VantrelAI_%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
    try {
        const QString path = co_await engine::facility<engine::GallerySaver>().saveImage(bytes, name);
        if (self) {
            // Where it went, and a way to look at it.
            const SnackBarAction open{u"Open"_s, {}, [self, path] {
                // Checked again at the click, since the page may go during the 8 seconds for which
                // Open is offered.
                if (self)
                    link_opener::openLocalFile(self, path);
            }};
            showVSnackBar(self, u"Saved to Photos: "_s + QDir::toNativeSeparators(path),
                          SnackBarOptions{}.withAction(open).withDurationMs(kSavedOfferMs).withIsSuccess(true));
        }
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(self, u"Error saving image: "_s + error_text::sentence(error),
                          SnackBarOptions{}.withIsError(true));
    }
}
