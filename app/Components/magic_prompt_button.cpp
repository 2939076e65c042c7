/*
 * Sends the text of a prompt field to the backend and puts the rewritten prompt in its place. A
 * click starts _enhancePrompt(), which sets the busy flag, waits for the answer, clears the flag
 * and then either reports a failure or replaces the text, records it in the history and offers to
 * restore the old one. paintEvent() draws a spinner or a pulsing glyph depending on that flag.
 * Both animations are computed from the clock, so the timer only has to request repaints.
 */
#include "Components/magic_prompt_button.h"

#include "Services/Backend/backend_request.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"

#include <QDateTime>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One value shared by the whole process: an override applies to every button until it is reset
// with nullopt.
std::optional<std::chrono::milliseconds> &timeoutOverride()
{
    static std::optional<std::chrono::milliseconds> value;
    return value;
}

QJsonValue textOrNull(const std::optional<QString> &value)
{
    // An empty string is sent as JSON null, just like a missing value, so the keys are present in
    // either case.
    return value && !value->isEmpty() ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

MagicPromptButton::MagicPromptButton(PromptField field, QString taskKind, std::optional<QString> style, QWidget *parent)
    : QToolButton(parent), _field(std::move(field)), _taskKind(std::move(taskKind)), _style(std::move(style))
{
    setObjectName(u"magicPromptButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(32, 32);
    setAutoRaise(true);
    _pulse = new QTimer(this);
    _pulse->setInterval(40);
    connect(_pulse, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &QToolButton::clicked, this, [this] { _enhancePrompt(); });
    refresh();
}

void MagicPromptButton::setTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    timeoutOverride() = timeout;
}

void MagicPromptButton::refresh()
{
    setToolTip(_enhancing ? u"Enhancing prompt with AI…"_s : u"Magic Prompt: Enhance with AI (✨)"_s);
    setAccessibleName(u"Magic Prompt"_s);
    // Disabling stops clicks; _enhancePrompt() still checks the flag itself because it can also be
    // called directly.
    setEnabled(!_enhancing);
    // Runs in both states, since the idle glyph pulses as well.
    _pulse->start();
    update();
}

QJsonObject MagicPromptButton::requestBody(const QString &prompt) const
{
    const std::optional<Workspace> workspace = WorkspaceContextService::instance().activeWorkspace();
    return QJsonObject{{u"prompt"_s, prompt},
                       {u"task_type"_s, _taskKind},
                       {u"style"_s, textOrNull(_style)},
                       {u"brand_tone"_s, textOrNull(workspace ? workspace->tone : std::nullopt)},
                       {u"workspace_name"_s, textOrNull(workspace ? workspace->brandName : std::nullopt)}};
}

QCoro::Task<> MagicPromptButton::_enhancePrompt()
{
    if (_enhancing)
        co_return;
    // Kept untrimmed so that Undo restores exactly what the user had, while the request gets the
    // trimmed text.
    const QString previous = _field.text();
    const QString prompt = previous.trimmed();
    _enhancing = true;
    refresh();
    QPointer self = this;
    // The prompt and the brand's tone go to our backend only with the caller's identity and
    // privacy headers; a signed-out user sends nothing.
    const backend_request::Request request{.method = "POST",
                                           .path = u"/prompt/enhance"_s,
                                           .body = requestBody(prompt),
                                           .headers = backend_request::HeaderSet::Common,
                                           .timeout = timeoutOverride().value_or(kTimeout)};
    std::optional<QString> improved;
    try {
        const backend_request::Answer answer = co_await backend_request::send(request);
        // Only a 200 answer with a string counts. Any other answer leaves improved unset, which
        // leads to the same message as an exception.
        if (answer.status == 200) {
            const QJsonValue value = answer.objectOrEmpty().value(u"enhanced_prompt"_s);
            if (value.isString())
                improved = value.toString();
        }
    } catch (const std::exception &) {
        // reported below, the field untouched
    }
    // The button may have been destroyed during the request, and its members with it.
    if (!self)
        co_return;
    _enhancing = false;
    refresh();
    if (!improved) {
        hideVSnackBar(this);
        showVSnackBar(this, failedText, SnackBarOptions{}.withIsError(true));
        co_return;
    }
    // A blank answer ends quietly, without wiping the user's words.
    if (improved->trimmed().isEmpty())
        co_return;
    _field.replaceAll(*improved);
    PromptHistoryService::instance().recordPrompt(*improved, _taskKind);
    hideVSnackBar(this);
    // The Undo action gets its own copy of the field, so it does not depend on the button still
    // existing.
    const PromptField field = _field;
    showVSnackBar(this, enhancedText,
                  SnackBarOptions{}.withIcon(AppIcon::sparkles).withAction(SnackBarAction{
                      u"Undo"_s, {}, [field, previous] { field.replaceAll(previous); }}));
}

void MagicPromptButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    if (_enhancing) {
        const double phase = double(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
        QPen pen(QColor::fromRgba(0xFFF59E0B), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // One clockwise turn per second: 250 ms into a second the start angle is -90 degrees. The
        // 270 degree span leaves a quarter open, which makes the rotation visible.
        p.drawArc(r.adjusted(9, 9, -9, -9), int(-phase * 360 * 16), 270 * 16);
        return;
    }
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(AppThemeContext::colors(this).textPrimary, 0.06));
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    }
    // t runs from 0 to 2 over 2.8 seconds and is folded into a triangle wave. At 700 ms the pulse
    // is 0.5 and the side 18.9; at 1400 ms it peaks at 19.8, then shrinks again.
    const double t = double(QDateTime::currentMSecsSinceEpoch() % 2800) / 1400.0;
    const double pulse = t <= 1 ? t : 2 - t;
    const double side = 18 * (1 + 0.1 * pulse);
    const QRectF glyph(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    QPixmap mask = icons::pixmap(AppIcon::sparkles, Qt::white, int(std::ceil(side)), devicePixelRatioF());
    QPainter mp(&mask);
    // SourceIn keeps the glyph's alpha and replaces its white with the gradient, so the fill shows
    // only inside the shape.
    mp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient gradient(QPointF(0, 0), QPointF(side, side));
    gradient.setColorAt(0, QColor::fromRgba(0xFFFFB703));
    gradient.setColorAt(0.5, QColor::fromRgba(0xFFF59E0B));
    gradient.setColorAt(1, QColor::fromRgba(0xFFD97706));
    mp.fillRect(QRectF(0, 0, side, side), gradient);
    // Painting on the pixmap has to end before the pixmap is drawn.
    mp.end();
    p.drawPixmap(glyph, mask, QRectF(mask.rect()));
}
