/*
 * Builds the small widgets of the video tools' forms: checkable tiles, numbered steps, switch
 * rows, dividers and painted icons. The functions return new widgets, and apart from ratioIcon()
 * they take no parent, so the caller must place each one in a layout or under a parent that then
 * owns it. For a tile, the caller fills the layout that tile() hands back, with tileLabel() for
 * its texts. The painted classes look up their theme colours during each paint and store none of
 * them.
 */
#include "VideoTools/video_job_tool_widgets.h"

#include "Components/long_form_common.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace video_job_ui {

namespace {

// Draws a ratio's frame, in the accent colour while its tile is checked.
class RatioIcon final : public QWidget {
public:
    RatioIcon(double ratio, QWidget *parent) : QWidget(parent), _ratio(ratio) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto colors = AppThemeContext::colors(this);
        // The checked state is read from the direct parent, so the icon must sit right inside its
        // button; under any other parent it is drawn as unchecked.
        const auto *button = qobject_cast<const QAbstractButton *>(parentWidget());
        const bool on = button && button->isChecked();
        const qreal side = 22;
        // The longer side is 22 and the other follows the ratio: 16:9 gives 22 by 12.375, 9:16
        // gives 12.375 by 22. Choosing by the longer side keeps tall shapes inside the 28 pixel
        // square.
        const QSizeF shape = _ratio >= 1 ? QSizeF(side, side / _ratio) : QSizeF(side * _ratio, side);
        const QRectF frame(QPointF((width() - shape.width()) / 2, (height() - shape.height()) / 2), shape);
        painter.setPen(QPen(on ? colors.primary : colors.textSecondary, 2));
        // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the stroke within
        // the computed shape.
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    double _ratio;
};

class Dot final : public QWidget {
public:
    Dot(QColor color, int diameter) : _color(color) { setFixedSize(diameter, diameter); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppThemeContext::colors(this).cardBorder, 1));
        painter.setBrush(_color);
        // Half a pixel of inset keeps the 1 pixel border from being cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor _color;
};

// A chip whose size is that of the labels it holds.
class TileButton final : public QPushButton {
public:
    // QPushButton works out its hint from its own text and icon and would ignore the labels in the
    // layout, leaving the tile too small for them.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
};

// A step's number in a filled circle of the accent colour.
class NumberBadge final : public QWidget {
public:
    explicit NumberBadge(int number) : _number(number) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto colors = AppThemeContext::colors(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(rect());
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        // The pen was switched off for the circle; without a new one the number would not be
        // drawn.
        painter.setPen(colors.textOnPrimary);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(_number));
    }

private:
    int _number;
};

} // namespace

// The content pointer must not be null, as it is written without a check. The layout it receives
// belongs to the button, so the caller adds to it but does not delete it.
QPushButton *tile(const QString &objectName, QVBoxLayout **content)
{
    auto *button = new TileButton;
    button->setObjectName(objectName);
    style::setClass(button, u"chip"_s);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    *content = column;
    return button;
}

QLabel *tileLabel(const QString &text, const QString &classes)
{
    auto *label = long_form_ui::label(text, classes);
    // Lets mouse events through to the tile, so a click on the text counts as a click on the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QWidget *step(int number, const QString &title, const QString &description)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *badge = new NumberBadge(number);
    badge->setObjectName(u"stepNumber"_s);
    // Keeps the number beside the first line when the description wraps.
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto *text = new QLabel(stepText(title, description));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    style::setClass(text, u"body-md"_s);
    layout->addWidget(text, 1);
    return row;
}

QString stepText(const QString &title, const QString &description)
{
    // Both texts are escaped because the label reads rich text; a "<" in a title would otherwise
    // start a tag. Passing both to one arg() call fills the markers in a single pass, so a "%2"
    // inside the title stays as typed.
    return u"<b>%1: </b>%2"_s.arg(title.toHtmlEscaped(), description.toHtmlEscaped());
}

QWidget *divider()
{
    auto *line = new QFrame;
    style::setClass(line, u"divider"_s);
    line->setFixedHeight(1);
    return line;
}

// Hands the switch back through the box pointer, which must not be null. The row owns the switch,
// so the caller's pointer is good only as long as the row lives. The box has no text of its own;
// the title is therefore also set as its accessible name.
QWidget *switchRow(QCheckBox **box, const QString &title, const QString &line, const QString &objectName)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(long_form_ui::label(title, u"body-md-medium"_s));
    auto *under = long_form_ui::label(line, u"body-sm"_s);
    under->setWordWrap(true);
    texts->addWidget(under);
    layout->addLayout(texts, 1);
    *box = new QCheckBox;
    (*box)->setObjectName(objectName);
    (*box)->setAccessibleName(title);
    style::setClass(*box, u"switch"_s);
    layout->addWidget(*box, 0, Qt::AlignVCenter);
    return row;
}

QWidget *ratioIcon(const QString &ratio, QWidget *parent)
{
    const auto parts = ratio.split(u':');
    // A missing or unreadable part counts as 0. "9:16" gives 0.5625, while a text without a colon
    // has height 0 and falls back to a square.
    const double width = parts.value(0).toDouble();
    const double height = parts.value(1).toDouble();
    return new RatioIcon(height > 0 ? width / height : 1.0, parent);
}

QWidget *dot(const QColor &color, int diameter)
{
    return new Dot(color, diameter);
}

} // namespace video_job_ui
