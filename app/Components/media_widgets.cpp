/*
 * Builds and paints the shared pieces of the media tool screens: headings, step cards, the error
 * strip, the video placeholder and the scrolling page body. The composed widgets get their text
 * from label(), so it is plain text styled by class. The rule, the badge and the banner read the
 * theme's colours at each paint, while the video grid uses fixed ones. scrollingColumn makes the
 * kind of QScrollArea that revealInScroll looks for among a widget's parents.
 */
#include "Components/media_widgets.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icon_view.h"

#include <algorithm>

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace media_widgets {

namespace {

class FadingRule final : public QWidget {
public:
    explicit FadingRule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        QLinearGradient fade(0, 0, width(), 0);
        fade.setColorAt(0, c.cardBorder);
        QColor end = c.cardBorder;
        end.setAlpha(0);
        fade.setColorAt(1, end);
        p.fillRect(rect(), fade);
    }
};

// The round badge of a step with the vertical line under it.
class StepBadge final : public QWidget {
public:
    StepBadge(AppIcon icon, bool connector, QWidget *parent) : QWidget(parent), _icon(icon), _connector(connector)
    {
        setFixedWidth(30);
        setMinimumHeight(connector ? 46 : 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = c.primary;
        tint.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(QRectF(0, 0, 30, 30));
        icons::paint(p, QRectF(7, 7, 16, 16), _icon, c.primary);
        if (_connector) {
            QColor line = c.primary;
            line.setAlphaF(0.25f);
            // Starts 3 px below the badge and ends 3 px above the bottom, so a height of 46 gives
            // a 10 px line; x 14.5 puts its middle at 15, the badge's centre.
            p.fillRect(QRectF(14.5, 33, 1, height() - 36), line);
        }
    }

private:
    AppIcon _icon;
    bool _connector;
};

} // namespace

QLabel *label(const QString &text, const QString &classes, QWidget *parent, bool wrap)
{
    auto *l = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like HTML would be rendered as
    // markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    style::setClass(l, classes);
    return l;
}

SectionLabel::SectionLabel(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *heading = label(text, u"title-md"_s, this, false);
    QFont f = heading->font();
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    row->addWidget(heading);
    row->addWidget(new FadingRule(this), 1, Qt::AlignVCenter);
}

HowItWorksCard::HowItWorksCard(const QList<Step> &steps, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"howItWorksCard"_s);
    style::setClass(this, u"card"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(label(u"How it works"_s, u"title-md"_s, this));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // With three steps this holds for i = 0 and 1, so _connectors ends at 2; one step or none
        // leaves it at 0.
        const bool connector = i + 1 < steps.size();
        _connectors += connector ? 1 : 0;
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new StepBadge(steps[i].first, connector, this), 0, Qt::AlignTop);
        auto *text = label(steps[i].second, u"body-md"_s, this);
        text->setObjectName(u"howItWorksStep"_s);
        // Both cells are aligned to the top, so the 5 px bring the first line nearer the middle of
        // the 30 px badge.
        text->setContentsMargins(0, 5, 0, 0);
        row->addWidget(text, 1, Qt::AlignTop);
        column->addLayout(row);
    }
}

ErrorBanner::ErrorBanner(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"errorBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *icon = new IconView(AppIcon::errorOutline, ColorRole::error, 20, this);
    row->addWidget(icon, 0, Qt::AlignTop);
    _text = label({}, u"body-md text-error"_s, this);
    _text->setObjectName(u"errorBannerText"_s);
    row->addWidget(_text, 1);
}

void ErrorBanner::setText(const QString &text)
{
    _text->setText(text);
}

QString ErrorBanner::text() const
{
    return _text->text();
}

void ErrorBanner::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = c.error;
    fill.setAlphaF(0.07f);
    QColor border = c.error;
    border.setAlphaF(0.25f);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // A 1 px pen straddles its path: moved in by half a pixel, the border lies wholly inside the
    // widget and is not cut at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

VideoGridPainter::VideoGridPainter(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Draws from the painter's origin with square corners, so callers place and clip it themselves.
// Lines start at 0 and step by 32: a width of 100 gets them at 0, 32, 64 and 96.
void VideoGridPainter::paint(QPainter &p, const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    p.fillRect(QRectF(0, 0, w, h), QColor(0x1A, 0x1A, 0x2E));
    p.setPen(QPen(QColor(0x25, 0x25, 0x40), 1));
    for (double x = 0; x < w; x += 32)
        p.drawLine(QPointF(x, 0), QPointF(x, h));
    for (double y = 0; y < h; y += 32)
        p.drawLine(QPointF(0, y), QPointF(w, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x25, 0x25, 0x40));
    p.drawEllipse(QPointF(w / 2, h / 2), 28, 28);
    p.setBrush(QColor(0x3A, 0x3A, 0x5C));
    const QPointF triangle[3] = {{w / 2 - 8, h / 2 - 12}, {w / 2 + 12, h / 2}, {w / 2 - 8, h / 2 + 12}};
    p.drawPolygon(triangle, 3);
}

void VideoGridPainter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    p.setClipPath(clip);
    paint(p, size());
}

// The scroll area takes ownership of the content and resizes it with the viewport.
QWidget *scrollingColumn(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll->viewport(), u"transparent"_s);
    style::addClass(content, u"transparent"_s);
    scroll->setWidget(content);
    return scroll;
}

// Runs from the event loop, after the caller has finished adding the widget; with the widget as
// context and a weak pointer, nothing happens if it is deleted first. The nearest scroll area
// whose content holds the widget is moved, and without one the call has no effect.
void revealInScroll(QWidget *widget, Reveal how)
{
    QTimer::singleShot(0, widget, [widget = QPointer(widget), how] {
        if (!widget)
            return;
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            auto *scroll = qobject_cast<QScrollArea *>(up);
            if (!scroll || scroll->widget() == nullptr || !scroll->widget()->isAncestorOf(widget))
                continue;
            // The new widget's place is known only once the pending layouts have run.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            constexpr int margin = 16;
            // Measured in the content's coordinates, so the result is a bar value whatever the
            // current scroll position.
            const int top = widget->mapTo(scroll->widget(), QPoint(0, 0)).y() - margin;
            auto *bar = scroll->verticalScrollBar();
            int wanted = top;
            // For a 200 px widget at y 616 in a 400 px viewport, top is 600 and wanted becomes 600
            // + 232 - 400 = 432, which leaves 16 px to spare below it.
            if (how == Reveal::whole && widget->height() + 2 * margin <= scroll->viewport()->height())
                wanted = std::min(top, top + widget->height() + 2 * margin - scroll->viewport()->height());
            // Only scrolls down: a page already further down stays where it is.
            if (wanted > bar->value())
                bar->setValue(qMin(wanted, bar->maximum()));
            return;
        }
    });
}

} // namespace media_widgets
