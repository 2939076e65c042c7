/*
 * Shows an error message beside an icon in a box whose tint, border and text colour all come from
 * the theme's error colour. The constructor builds the row and then calls applyColors, which
 * writes one style sheet keyed by the object names set there. changeEvent calls it again when the
 * style or palette changes.
 */
#include "Studios/remake_error_box.h"

#include "Theme/app_theme.h"
#include "UI/icon_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The alpha is scaled to 0..255 and cut, not rounded: 0.1 gives 25 and 0.3 gives 76.
QString rgba(const QColor &color, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(int(alpha * 255));
}

} // namespace

RemakeErrorBox::RemakeErrorBox(const QString &errorText, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"remakeErrorBox"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 20, this), 0, Qt::AlignTop);
    _message = new QLabel(errorText, this);
    _message->setObjectName(u"remakeErrorText"_s);
    // Markup characters in a message are shown as they are, not interpreted.
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(_message, 1, Qt::AlignTop);
    applyColors();
}

void RemakeErrorBox::setErrorText(const QString &text)
{
    _message->setText(text);
}

QString RemakeErrorBox::errorText() const
{
    return _message->text();
}

void RemakeErrorBox::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        applyColors();
}

void RemakeErrorBox::applyColors()
{
    const QColor error = AppThemeContext::colors(this).error;
    const QString sheet = u"QFrame#remakeErrorBox { background: %1; border: 1px solid %2; border-radius: 12px; }"
                          "QLabel#remakeErrorText { color: %3; font-weight: 600; background: transparent; border: none; }"_s
                              .arg(rgba(error, 0.1), rgba(error, 0.3), error.name());
    // Setting a style sheet raises a StyleChange itself, which comes back here through
    // changeEvent; this comparison ends that loop.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}
