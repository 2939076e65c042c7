/*
 * Dictates speech into a text field and draws the microphone button that controls it. A click or
 * key press goes through toggle to startListening, which notes the field's text; each result then
 * rewrites the field as that base plus the words heard. A final result or a tap to stop hands the
 * new words to _handleFinalTranscription, which may polish them before the callback runs.
 * _listening and _polishing decide what is painted and whether input is taken, and refreshTooltip
 * must follow a change to either.
 */
#include "Components/mic_input_button.h"

#include "Platform/media_backend.h"
#include "Services/State/voice_settings_service.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "Utils/error_text.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/log.h"

#include <QDateTime>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kCyan = 0xFF06B6D4;
constexpr QRgb kViolet = 0xFF8B5CF6;
constexpr QRgb kPink = 0xFFEC4899;
constexpr QRgb kAmber = 0xFFF59E0B;
constexpr QRgb kEmerald = 0xFF10B981;
constexpr int kPulseMs = 900;
constexpr int kRotateMs = 2500;
constexpr int kTickMs = 33;

QColor rgba(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return c;
}

// The glowing waveform ring drawn around the microphone while listening.
void paintWaveformRing(QPainter &p, const QRectF &box, double pulse, double rotation, double level)
{
    const QPointF c = box.center();
    const double r = box.width() / 2 - 6;
    const double P = pulse, t = rotation, L = level;
    p.setBrush(Qt::NoBrush);
    // The two rings move against each other: as the pulse rises the cyan one widens and fades
    // while the pink one shrinks and strengthens. A louder sound widens both.
    p.setPen(QPen(rgba(kCyan, std::clamp(0.18 * (1 - P) + 0.25 * L, 0.05, 0.6)), 3.5 + 3 * L));
    const double outer = r + 3 + 3 * P + 6 * L;
    p.drawEllipse(c, outer, outer);
    p.setPen(QPen(rgba(kPink, std::clamp(0.15 * P + 0.22 * L, 0.05, 0.5)), 2));
    const double inner = r + 1 + 2.5 * (1 - P) + 4 * L;
    p.drawEllipse(c, inner, inner);

    QPainterPath wave;
    for (int i = 0; i <= 48; ++i) {
        const double theta = 2 * M_PI * i / 48 + 2 * M_PI * t;
        // The sine gives the line three lobes, from 1.2 px deep in silence to 5 px at full level.
        // The pulse shifts their phase, so they swing out and back; the rotation only moves the
        // sample points.
        const double d = r + (1.2 + 3.8 * L) * std::sin(3 * theta + 2 * M_PI * P);
        const QPointF point(c.x() + d * std::cos(theta), c.y() + d * std::sin(theta));
        if (i == 0)
            wave.moveTo(point);
        else
            wave.lineTo(point);
    }
    wave.closeSubpath();
    QConicalGradient sweep(c, -360.0 * t);
    const QRgb stops[] = {kCyan, kViolet, kPink, kAmber, kEmerald, kCyan};
    for (int i = 0; i < 6; ++i)
        sweep.setColorAt(i / 5.0, QColor::fromRgba(stops[i]));
    p.setPen(QPen(QBrush(sweep), 1.6 + 1.2 * L));
    p.drawPath(wave);

    const QRgb tickColors[] = {kCyan, kViolet, kPink, kAmber};
    for (int j = 0; j < 16; ++j) {
        const double a = std::abs(std::sin(1.2 * j + 2 * M_PI * P));
        const double phi = 2 * M_PI * j / 16 + 1.2 * M_PI * t;
        const double from = r - 1;
        // A tick is 2.8 px long when a and L are 0 and 11.8 px when both are 1.
        const double to = r + 1.8 + 2.5 * a + 6.5 * L;
        QPen pen(rgba(tickColors[j % 4], std::clamp(0.45 + 0.25 * a + 0.3 * L, 0.2, 1.0)), 1.6 + 0.8 * L);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(c.x() + from * std::cos(phi), c.y() + from * std::sin(phi)),
                   QPointF(c.x() + to * std::cos(phi), c.y() + to * std::sin(phi)));
    }
}

} // namespace

MicInputButton::MicInputButton(PromptField field, int iconSize, QString tooltip,
                               std::function<void(QString)> onFinalText, QWidget *parent)
    : QWidget(parent), _field(std::move(field)), _iconSize(std::clamp(iconSize, 12, 28)),
      _tooltip(std::move(tooltip)), _onFinalText(std::move(onFinalText))
{
    setObjectName(u"micInputButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(u"Dictate"_s);
    _ticker = new QTimer(this);
    _ticker->setInterval(kTickMs);
    connect(_ticker, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    _startedAtMs = QDateTime::currentMSecsSinceEpoch();
    refreshTooltip();
    VoiceSettingsService::instance().ensureLoaded();
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

// The recogniser is found in the engine, not owned here: if the button goes away mid-dictation, it
// has to tell the recogniser to stop.
MicInputButton::~MicInputButton()
{
    if (_listening && _recognizer)
        _recognizer->stopListening();
}

QSize MicInputButton::sizeHint() const
{
    // The same 24 px are added to the ring's box in paintEvent, so the two must change together.
    const int side = _iconSize + 24;
    return QSize(side, side);
}

void MicInputButton::setIdleTooltip(const QString &tooltip)
{
    _tooltip = tooltip;
    refreshTooltip();
}

QString MicInputButton::currentTooltip() const
{
    if (_polishing)
        return u"Rizad Orid: Polishing transcript…"_s;
    if (_listening)
        return u"Listening active… tap to stop"_s;
    return _tooltip;
}

void MicInputButton::refreshTooltip()
{
    setToolTip(currentTooltip());
    setEnabled(!_polishing);
    if (_listening || _polishing)
        _ticker->start();
    else
        _ticker->stop();
    update();
}

// Maps a bare language code to a locale: " EN " becomes en_US. A code outside the table, such as
// en_GB, is returned as it came, and none or an empty one gives nullopt, which startListening
// passes on as an empty string.
std::optional<QString> MicInputButton::_resolveLocale(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    static const QHash<QString, QString> locales = {
        {u"en"_s, u"en_US"_s}, {u"es"_s, u"es_ES"_s}, {u"fr"_s, u"fr_FR"_s}, {u"de"_s, u"de_DE"_s},
        {u"hi"_s, u"hi_IN"_s}, {u"pt"_s, u"pt_BR"_s}, {u"ja"_s, u"ja_JP"_s}, {u"zh"_s, u"zh_CN"_s},
        {u"it"_s, u"it_IT"_s}, {u"ru"_s, u"ru_RU"_s}, {u"ar"_s, u"ar_SA"_s}, {u"ko"_s, u"ko_KR"_s},
    };
    const auto found = locales.constFind(code->trimmed().toLower());
    if (found != locales.constEnd())
        return *found;
    return *code;
}

// Accepts two scales. Positive values up to 100 are divided by 55, so 27.5 gives 0.5 and 55 or
// more gives 1; negative ones count up from -38 as 0, so -19 gives 0.5.
double MicInputButton::normalizeLevel(double raw)
{
    double v = raw;
    if (raw > 0 && raw <= 100)
        v = raw / 55;
    else if (raw < 0)
        v = (raw + 38) / 38;
    return std::clamp(v, 0.0, 1.0);
}

// Leaves exactly one space for the words to follow: "Hello  " becomes "Hello ", and a blank field
// gives an empty base.
QString MicInputButton::baseTextOf(const QString &fieldText)
{
    qsizetype end = fieldText.size();
    while (end > 0 && fieldText.at(end - 1).isSpace())
        --end;
    const QString kept = fieldText.left(end);
    return kept.isEmpty() ? kept : kept + u' ';
}

// Matches lower-cased fragments, permission before silence. An empty message gives an empty
// string, which onError takes as nothing to show.
QString MicInputButton::errorMessageFor(const QString &message)
{
    const QString lower = message.toLower();
    if (lower.contains(u"permission"_s) || lower.contains(u"denied"_s) || lower.contains(u"not_allowed"_s))
        return u"Microphone permission denied. Enable it in your system or browser settings."_s;
    if (lower.contains(u"no match"_s) || lower.contains(u"nomatch"_s) || lower.contains(u"speech_timeout"_s))
        return u"Could not hear any speech — please try speaking again."_s;
    if (message.isEmpty())
        return {};
    return u"Microphone input: "_s + message;
}

void MicInputButton::connectRecognizer()
{
    if (_connected)
        return;
    // When no recogniser is found _connected stays false, so the next press looks again.
    _recognizer = engine::Engine::instance().find<engine::SpeechRecognizer>();
    if (!_recognizer)
        return;
    _connected = true;
    // The connections outlive a session, so results and errors that arrive when this button is not
    // listening are dropped here; the other two handlers check for themselves.
    connect(_recognizer, &engine::SpeechRecognizer::resultReceived, this, [this](const QString &words, bool isFinal) {
        if (_listening)
            onResult(words, isFinal);
    });
    connect(_recognizer, &engine::SpeechRecognizer::soundLevelChanged, this, &MicInputButton::onSoundLevel);
    connect(_recognizer, &engine::SpeechRecognizer::statusChanged, this, &MicInputButton::onStatus);
    connect(_recognizer, &engine::SpeechRecognizer::errorOccurred, this, [this](const QString &message) {
        if (_listening)
            onError(message);
    });
}

QCoro::Task<> MicInputButton::toggle()
{
    if (_polishing)
        co_return;
    if (_listening)
        co_await stopListening();
    else
        co_await startListening();
}

QCoro::Task<> MicInputButton::startListening()
{
    QPointer self = this;
    connectRecognizer();
    if (!_ready && _recognizer) {
        try {
            _ready = co_await _recognizer->initialize();
        } catch (const std::exception &error) {
            qCWarning(lcSpeech) << "speech recognition failed to initialise:" << error.what();
            _ready = false;
        }
        // The button may have been deleted during the wait, and then no member can be touched.
        if (!self)
            co_return;
    }
    if (!_ready) {
        _notify(media::hasMicrophone() ? kAccessNeededText : kNoMicrophoneText);
        co_return;
    }
    _baseText = baseTextOf(_field.text());
    // Holds the untrimmed text, so that the first result finds the field unchanged and does not
    // take it for typing.
    _lastWritten = _field.text();
    _lastWords.clear();
    _skipWords = 0;
    const QString code = VoiceSettingsService::instance().languageCode();
    const std::optional<QString> locale = _resolveLocale(code.isEmpty() ? std::nullopt : std::optional(code));
    try {
        // Set before the call, because results sent from within it would otherwise be ignored.
        _listening = true;
        _recognizer->startListening(locale.value_or(QString()));
    } catch (const std::exception &error) {
        _listening = false;
        _level = 0;
        qCWarning(lcSpeech) << "speech recognition failed to start:" << error.what();
        _notify(u"Could not start speech recognition: "_s + error_text::sentence(error));
    }
    refreshTooltip();
}

QCoro::Task<> MicInputButton::stopListening()
{
    QPointer self = this;
    if (_recognizer)
        _recognizer->stopListening();
    endListening();
    const QString text = _field.text();
    // With base "Hello " and field "Hello world" this hands on "world"; if the user changed the
    // start of the field, nothing is handed on.
    if (text.size() > _baseText.size() && text.startsWith(_baseText))
        co_await _handleFinalTranscription(text.mid(_baseText.size()));
}

void MicInputButton::endListening()
{
    _listening = false;
    _level = 0;
    refreshTooltip();
}

// Treats words as the whole transcript so far. With base "Note: " and "buy milk" the field reads
// "Note: buy milk"; if the user adds "!", the next result "buy milk today" makes the base "Note:
// buy milk! ", skips 8 characters and writes "Note: buy milk! today".
void MicInputButton::onResult(const QString &words, bool isFinal)
{
    const QString current = _field.text();
    // Text the user typed while listening stays: the words heard after it go behind it.
    if (current != _lastWritten) {
        _baseText = baseTextOf(current);
        _skipWords = _lastWords.size();
    }
    // _skipWords counts characters; the min keeps a transcript that got shorter in range, leaving
    // nothing fresh.
    const QString fresh = words.mid(std::min(_skipWords, words.size())).trimmed();
    const QString written = _baseText + fresh;
    _field.replaceAll(written);
    _lastWritten = written;
    _lastWords = words;
    if (isFinal) {
        endListening();
        _handleFinalTranscription(fresh);
    }
}

void MicInputButton::onSoundLevel(double raw)
{
    if (!_listening || !isVisible())
        return;
    // Smooths the jumps: from 0, two readings at full level give 0.7 and then 0.91.
    _level = 0.3 * _level + 0.7 * normalizeLevel(raw);
    update();
}

// Covers a session that the recogniser ends by itself: the text stays in the field, and neither
// polishing nor the callback is started from here.
void MicInputButton::onStatus(const QString &status)
{
    qCDebug(lcSpeech) << "speech recognition status" << status;
    if (_listening && (status == u"done"_s || status == u"notListening"_s))
        endListening();
}

void MicInputButton::onError(const QString &message)
{
    qCWarning(lcSpeech) << "speech recognition error:" << message;
    endListening();
    const QString shown = errorMessageFor(message);
    if (!shown.isEmpty())
        _notify(shown);
}

// Takes the words by value because the coroutine can outlive the caller's string. Blank words end
// it without calling back; when no polishing is wanted, the field's text is reported as it stands.
QCoro::Task<> MicInputButton::_handleFinalTranscription(QString words)
{
    const QString trimmed = words.trimmed();
    if (trimmed.isEmpty())
        co_return;
    auto &settings = VoiceSettingsService::instance();
    const bool polish = settings.engine() == VoiceEngine::wisprFlow || settings.removeFillers() || settings.smartPunctuation();
    if (!polish) {
        if (_onFinalText)
            _onFinalText(_field.text());
        co_return;
    }
    QPointer self = this;
    _polishing = true;
    refreshTooltip();
    // Both are copied before the wait: the first shows whether the user typed meanwhile, the
    // second is what the polished words go behind.
    const QString before = _field.text();
    const QString base = _baseText;
    QString polished;
    try {
        polished = co_await settings.polishTranscript(trimmed);
    } catch (...) {
        if (self) {
            // Without this a failed polish would leave the button disabled; the raw transcript
            // stays in the field.
            _polishing = false;
            refreshTooltip();
        }
        throw;
    }
    if (!self)
        co_return;
    _polishing = false;
    refreshTooltip();
    // The user typed while the transcript was being polished: their text wins.
    if (_field.text() != before)
        co_return;
    const QString next = base.isEmpty() ? polished : base + polished;
    _field.replaceAll(next);
    _lastWritten = next;
    if (_onFinalText)
        _onFinalText(next);
}

void MicInputButton::_notify(const QString &message)
{
    if (isVisible())
        showVSnackBar(this, message);
}

void MicInputButton::mousePressEvent(QMouseEvent *event)
{
    // The returned task is not awaited: a QCoro task starts at once and runs on by itself.
    if (event->button() == Qt::LeftButton && isEnabled())
        toggle();
}

void MicInputButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MicInputButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors colors = AppThemeContext::colors(this);
    const double s = _iconSize;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - _startedAtMs;
    // Runs from 0 up to 2 and is folded back into a triangle: at 1350 ms it is 1.5, so the pulse
    // is 0.5.
    const double pulseRaw = double(elapsed % (2 * kPulseMs)) / kPulseMs;
    const double pulse = pulseRaw <= 1 ? pulseRaw : 2 - pulseRaw;
    const double rotation = double(elapsed % kRotateMs) / kRotateMs;
    const QPointF centre = QRectF(rect()).center();
    // Reached with Tab, the microphone shows a ring in the accent, as the kit's buttons do.
    if (hasFocus()) {
        p.setPen(QPen(colors.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, s / 2 + 7, s / 2 + 7);
    }
    if (_polishing) {
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(kCyan, 0.22));
        p.drawEllipse(centre, s / 2 + 5, s / 2 + 5);
        // Moving the origin to the centre makes the icon spin about its own middle.
        p.translate(centre);
        p.rotate(360.0 * rotation);
        icons::paint(p, QRectF(-s / 2, -s / 2, s, s), AppIcon::sparkles, QColor::fromRgba(kCyan));
        return;
    }
    if (_listening) {
        const double side = s + 24;
        const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
        paintWaveformRing(p, box, pulse, rotation, _level);
        const double disc = (s + 6) * (1 + 0.12 * _level);
        const QRectF discRect(centre.x() - disc / 2, centre.y() - disc / 2, disc, disc);
        QLinearGradient fill(discRect.topLeft(), discRect.bottomRight());
        fill.setColorAt(0, QColor::fromRgba(kCyan));
        fill.setColorAt(0.5, QColor::fromRgba(kViolet));
        fill.setColorAt(1, QColor::fromRgba(kPink));
        p.setPen(QPen(rgba(kCyan, std::clamp(0.35 + 0.45 * _level, 0.0, 0.9)), 1 + 3 * _level));
        p.setBrush(fill);
        p.drawEllipse(discRect);
        const double icon = s - 2;
        icons::paint(p, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), AppIcon::mic, Qt::white);
        return;
    }
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(colors.textPrimary, 0.06));
        p.drawEllipse(centre, s / 2 + 7, s / 2 + 7);
    }
    icons::paint(p, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), AppIcon::mic, colors.textTertiary);
}
