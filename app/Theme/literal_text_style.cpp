#include "Theme/literal_text_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyleOption>
#include <QWidget>

namespace {

constexpr int kMnemonicFlags = Qt::TextShowMnemonic | Qt::TextHideMnemonic;

// How much wider the text is drawn whole than measured as a mnemonic.
int ampersandWidth(const QString &text, const QFontMetrics &metrics)
{
    if (!text.contains(u'&'))
        return 0;
    return qMax(0, metrics.horizontalAdvance(text) - metrics.size(Qt::TextShowMnemonic, text).width());
}

class WholeOnPolish final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::Polish) {
            auto *button = static_cast<QPushButton *>(watched);
            button->setMinimumWidth(0);
            literal_text::keepWhole(button);
        }
        return false;
    }
};

} // namespace

void LiteralTextStyle::drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                                    bool enabled, const QString &text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, rect, flags & ~kMnemonicFlags, palette, enabled, text, textRole);
}

QSize LiteralTextStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                         const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    QString text;
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
        text = button->text;
    else if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option))
        text = tool->toolButtonStyle == Qt::ToolButtonIconOnly ? QString() : tool->text;
    else if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option))
        text = tab->text;
    if (!text.isEmpty() && option)
        result.rwidth() += ampersandWidth(text, option->fontMetrics);
    return result;
}

int LiteralTextStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                QStyleHintReturn *returnData) const
{
    if (hint == SH_UnderlineShortcut)
        return 0;
    // A press on a slider's groove puts the handle where it was pressed, not one page step towards it.
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace literal_text {

void keepWhole(QPushButton *button)
{
    button->ensurePolished();
    int extra = ampersandWidth(button->text(), button->fontMetrics());
    // Beside an icon the sheet centres icon and text as it measured them, so the text starts half
    // the missing width late and is cut where its box ends: the box takes that much again twice.
    if (!button->icon().isNull())
        extra *= 2;
    if (extra > 0)
        button->setMinimumWidth(button->sizeHint().width() + extra);
}

void keepWholeAsPolished(QPushButton *button)
{
    button->installEventFilter(new WholeOnPolish(button));
    keepWhole(button);
}

} // namespace literal_text
