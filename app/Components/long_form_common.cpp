/*
 * Supplies the small labels, chips, page changes and painted progress widgets that several screens
 * build on. The page helpers find the navigator from a widget inside it and do nothing to the page
 * stack when there is none. ClippedLabel keeps the full text and runs it through clipToLines() at
 * each resize, while the progress widgets store their values, request a repaint and draw from
 * those values alone.
 */
#include "Components/long_form_common.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "animations.h"

#include <QPointer>
#include <QStringList>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace long_form_ui {

namespace {

// Takes a QPointer because the task runs detached and the navigator may be gone when it starts.
// The page then has no one to take it, so it is deleted here.
QCoro::Task<> pushPage(QPointer<PageNavigator> navigator, QWidget *page, QString routeName)
{
    if (!navigator) {
        delete page;
        co_return;
    }
    co_await navigator->push(page, routeName, animations::kPageTransitionMs);
}
} // namespace

QString errorText(const std::exception_ptr &error)
{
    return error_text::sentence(error);
}

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text keeps markup characters in messages from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::setClass(l, classes);
    return l;
}

QLabel *errorLine(QWidget *parent)
{
    auto *line = label({}, u"body-sm text-error"_s, parent);
    line->setObjectName(u"errorLine"_s);
    line->hide();
    return line;
}

void setError(QLabel *line, const QString &text)
{
    line->setText(text);
    // Visibility follows the text, so passing an empty string is how a caller clears the error.
    line->setVisible(!text.isEmpty());
}

QToolButton *chip(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(text);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    style::addClass(button, u"chip"_s);
    return button;
}

void replacePage(QWidget *context, QWidget *page, const QString &routeName)
{
    QPointer<PageNavigator> navigator = PageNavigator::of(context);
    if (!navigator) {
        // The caller has handed the page over, so it must be freed even when it cannot be shown.
        delete page;
        return;
    }
    // The old page fades out while the new one comes in above it.
    navigator->pop();
    // The push has to follow the pop, or the pop would take away the new page. From here on only
    // the guarded navigator is used, since the context belongs to the page just popped.
    detached_task::runDetached(pushPage(navigator, page, routeName), u"long_form.replacePage"_s);
}

void popToFirst(QWidget *context)
{
    auto *navigator = PageNavigator::of(context);
    if (!navigator)
        return;
    while (navigator->canPop())
        navigator->pop();
}

AppIcon iconForVisual(const QString &type)
{
    if (type == u"hero"_s)
        return AppIcon::video;
    if (type == u"avatar"_s)
        return AppIcon::user;
    return AppIcon::image;
}

// Fills lines greedily word by word. Runs of whitespace, line breaks included, become single
// spaces first, and lines has to be at least 1 for the limit to take effect.
QString clipToLines(const QString &text, const QFontMetrics &metrics, int width, int lines)
{
    const auto words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    QString line;
    qsizetype i = 0;
    for (; i < words.size(); ++i) {
        const auto candidate = line.isEmpty() ? words[i] : line + u' ' + words[i];
        // An empty line accepts any word, so a word wider than the line gets a line of its own
        // instead of stalling the loop.
        if (metrics.horizontalAdvance(candidate) <= width || line.isEmpty()) {
            line = candidate;
            continue;
        }
        if (out.size() == lines - 1)
            break;
        out << line;
        line = words[i];
    }
    // Words left over are joined to the last line so that elidedText() has something to cut. With
    // room for five characters and two lines, "aa bb cc dd ee" gives "aa bb", then "cc dd ee"
    // shortened with an ellipsis.
    if (i < words.size())
        line = words.mid(i).join(u' ').prepend(line.isEmpty() ? QString() : line + u' ');
    out << metrics.elidedText(line, Qt::ElideRight, width);
    return out.join(u'\n');
}

} // namespace long_form_ui

ClippedLabel::ClippedLabel(QString text, int lines, QWidget *parent)
    : QLabel(parent)
    , _full(std::move(text))
    , _lines(lines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setToolTip(_full);
    setAccessibleName(_full);
    setText(_full);
    // The ignored horizontal policy lets the layout squeeze the label below its text width;
    // clipping then adapts to whatever width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ClippedLabel::minimumSizeHint() const
{
    return {40, fontMetrics().lineSpacing() * _lines + 2};
}

QSize ClippedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(_full.left(60)), fontMetrics().lineSpacing() * _lines + 2};
}

void ClippedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Clips from the full text each time, so words cut at a narrow width return when the label
    // widens.
    setText(long_form_ui::clipToLines(_full, fontMetrics(), qMax(40, width()), _lines));
}

StepProgress::StepProgress(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"stepProgress"_s);
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepProgress::setSteps(int current, int count)
{
    _current = current;
    _count = count;
    update();
}

void StepProgress::paintEvent(QPaintEvent *)
{
    if (_count <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colors = AppThemeContext::colors(this);
    constexpr qreal gap = 6;
    // The gaps are taken off before dividing. At 200 pixels and 4 steps each bar is (200 - 18) / 4
    // = 45.5 wide, and the bars start at 0, 51.5, 103 and 154.5.
    const qreal width = (this->width() - gap * (_count - 1)) / _count;
    for (int i = 0; i < _count; ++i) {
        const QRectF bar(i * (width + gap), 0, width, height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(i < _current ? colors.accent : colors.cardBorder);
        painter.drawRoundedRect(bar, 2, 2);
    }
}

ProgressRing::ProgressRing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"progressRing"_s);
    setFixedSize(sizeHint());
}

void ProgressRing::setValue(double fraction, const QString &text)
{
    _fraction = fraction;
    _text = text;
    // The timer runs only while spinning, and the id check keeps repeated calls from starting a
    // second one.
    if (spinning() && !_spinTimer)
        _spinTimer = startTimer(16);
    else if (!spinning() && _spinTimer) {
        killTimer(_spinTimer);
        _spinTimer = 0;
    }
    update();
}

void ProgressRing::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == _spinTimer) {
        // Six degrees per tick makes a full turn in 60 ticks, about one second at 16 ms.
        _phase = (_phase + 6) % 360;
        update();
    }
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colors = AppThemeContext::colors(this);
    constexpr qreal stroke = 9;
    // The pen is centred on the outline, so the ring is inset to keep its stroke inside the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(colors.cardBorder, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(colors.accent, stroke, Qt::SolidLine, Qt::RoundCap));
    if (spinning())
        painter.drawArc(ring, (90 - _phase) * 16, -90 * 16);
    else if (_fraction > 0)
        painter.drawArc(ring, 90 * 16, -int(qMin(1.0, _fraction) * 360 * 16));
    QFont font = painter.font();
    font.setPixelSize(26);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(colors.textPrimary);
    painter.drawText(rect(), Qt::AlignCenter, _text);
}
