/*
 * Supplies the building blocks of sharing sheets: opening and re-measuring a sheet, emptying a
 * layout, and making labels, buttons, avatars and framed panels. Content goes into a sheet through
 * openSheet; after its rows change, for instance by clearLayout and a refill, relayoutSheet lets
 * the surrounding sheet measure again. The two painted widgets keep their own colours, while the
 * panel also reads the current theme at each paint.
 */
#include "Workspace/Sharing/sharing_sheet_parts.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace sharing_ui {

// The options live in the coroutine's frame, so they last until the sheet has completed.
QCoro::Task<std::optional<QVariant>> openSheet(QWidget *context, QWidget *content, const QString &label,
                                               double maxHeightFraction)
{
    VSheetOptions options;
    options.label = label;
    options.maxWidth = kSheetMaxWidth;
    options.maxHeightFraction = maxHeightFraction;
    co_return co_await VSheet::open(context, content, options);
}

void relayoutSheet(QWidget *content)
{
    // Nested layouts cache their children's heights until their own layout requests run, so
    // the sheet measures after those have been handled.
    for (QLayout *layout : content->findChildren<QLayout *>())
        layout->invalidate();
    // The work waits for the next pass of the event loop, by which time the content may be gone;
    // the guard then reads as null and nothing is touched.
    QPointer<QWidget> guard = content;
    QTimer::singleShot(0, content, [guard] {
        if (!guard)
            return;
        if (QLayout *layout = guard->layout())
            layout->activate();
        // An enclosing VSheet is preferred; otherwise the nearest ShellModalBarrier among the
        // parents is placed again. Content inside neither just has its own layout activated.
        if (VSheet *sheet = VSheet::of(guard)) {
            sheet->relayout();
            return;
        }
        for (QWidget *w = guard->parentWidget(); w; w = w->parentWidget()) {
            if (auto *barrier = qobject_cast<ShellModalBarrier *>(w)) {
                barrier->relayout();
                return;
            }
        }
    });
}

// Works recursively, so widgets in nested rows are removed too, while the outer layout itself
// stays usable for a refill.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deleting a layout item does not delete its widget, so the widget is detached and
            // scheduled for deletion separately.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
            delete inner;
            // A nested layout is its own layout item, so inner and item are the same object;
            // falling through would delete it twice.
            continue;
        }
        delete item;
    }
}

QWidget *titleBlock(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(u"sheetTitleBlock"_s);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *heading = new QLabel(title, block);
    heading->setObjectName(u"sheetTitle"_s);
    // Plain text keeps a title containing markup, such as "<b>", from being rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    style::addClass(heading, u"heading-sm"_s);
    auto *sub = new QLabel(subtitle, block);
    sub->setObjectName(u"sheetSubtitle"_s);
    sub->setTextFormat(Qt::PlainText);
    sub->setWordWrap(true);
    style::addClass(sub, u"body-sm"_s);
    column->addWidget(heading);
    column->addWidget(sub);
    return block;
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    style::addClass(label, u"overline"_s);
    return label;
}

void toast(QWidget *context, const QString &message, bool error)
{
    showVSnackBar(context, message, SnackBarOptions{}.withIsError(error));
}

// The button comes without a click handler, which the caller connects.
QToolButton *iconAction(AppIcon icon, const QColor &color, const QString &tooltip, const QString &objectName,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icons::icon(icon, color, 18));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(32, 32);
    return button;
}

Avatar::Avatar(const QString &name, const QColor &color, int size, QWidget *parent)
    : QWidget(parent), _color(color)
{
    const QString trimmed = name.trimmed();
    // A first character outside the basic plane takes two UTF-16 units, so both are kept; cutting
    // after one would leave half a character. "  ada" gives "A".
    _letter = trimmed.isEmpty() ? u"?"_s : trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper();
    setFixedSize(size, size);
    setAccessibleName(_letter);
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(_color, 0.22));
    p.drawEllipse(QRectF(rect()));
    QFont font = p.font();
    font.setBold(true);
    // The letter scales with the circle: a height of 40 gives 16 pixels.
    font.setPixelSize(height() * 2 / 5);
    p.setFont(font);
    p.setPen(_color);
    p.drawText(rect(), Qt::AlignCenter, _letter);
}

GradientPanel::GradientPanel(QWidget *parent, int padding) : QWidget(parent)
{
    // Constructing the layout with the panel as parent installs it there, and the panel owns it;
    // callers add their content through body().
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(padding, padding, padding, padding);
    _body->setSpacing(6);
}

// An invalid colour brings back the theme's default for that end of the frame.
void GradientPanel::setFrameColors(const QColor &from, const QColor &to)
{
    _from = from;
    _to = to;
    update();
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    const AppColors &colors = AppThemeContext::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset keeps the antialiased edge inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient frame(outer.topLeft(), outer.bottomRight());
    frame.setColorAt(0, _from.isValid() ? _from : color_math::withOpacity(colors.primary, 0.45));
    frame.setColorAt(1, _to.isValid() ? _to : color_math::withOpacity(colors.accentGradientEnd, 0.18));
    p.setPen(Qt::NoPen);
    p.setBrush(frame);
    p.drawRoundedRect(outer, 16, 16);
    p.setBrush(colors.card);
    // The card covers all but a one-unit rim of the gradient; its radius is 16 - 1 = 15, so both
    // curves share a centre and the rim stays even at the corners.
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 15, 15);
}

} // namespace sharing_ui
