/*
 * Lays out an authentication screen as a showcase panel beside a form column, and collapses it to
 * the form alone when the window is narrow. The constructor builds both arrangements' widgets
 * once; applyWidth then only toggles visibility, widths and margins. Each resize stretches the
 * backdrop over the frame and passes the new width on, and work is done only when the wide or
 * narrow state flips.
 */
#include "Authentication/auth_page_frame.h"

#include "Theme/app_typography.h"
#include "Theme/style.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Makes a frameless scroll area that lets the backdrop show through. The content follows the
// viewport's width, and the horizontal bar stays off, so scrolling is meant to be vertical.
QScrollArea *clearScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selector covers the area itself and the content widget inside its viewport; the
    // viewport's own fill is switched off on the next line.
    area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

} // namespace

// `showcaseBody` and `narrowWordmark` may be null, but `form` must not be: it is reparented into
// the scrolled holder and used without a check.
AuthPageFrame::AuthPageFrame(AuthBackdrop::Screen screen, Sizes sizes, QWidget *showcaseBody, QWidget *form,
                             QWidget *narrowWordmark, QWidget *parent)
    : QWidget(parent), _narrowWordmark(narrowWordmark), _sizes(sizes)
{
    _backdrop = new AuthBackdrop(screen, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Showcase: wordmark, the screen's pieces, footer caption; at most 640 wide.
    _showcase = clearScrollArea(this);
    _showcase->setObjectName(u"showcasePanel"_s);
    auto *panel = new QWidget;
    auto *panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(52, 40, 52, 40);
    auto *inner = new QWidget(panel);
    inner->setMaximumWidth(640);
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(28);
    auto *wordmark = new LogoMark(screen == AuthBackdrop::Screen::SignUp ? 0.7 : 1.0, inner);
    innerColumn->addWidget(wordmark);
    fadeInLater(wordmark, 0, 500);
    if (showcaseBody)
        innerColumn->addWidget(showcaseBody);
    innerColumn->addStretch(1);
    auto *footer = new QLabel(u"Vantrel AI %1 · Built for creators"_s.arg(QDate::currentDate().year()), inner);
    auto footerFont = AppTypography::caption().font();
    footerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    footer->setFont(footerFont);
    style::addClass(footer, u"text-tertiary"_s);
    innerColumn->addWidget(footer);
    // Stretch 1 gives the inner column the full height, which lets its own stretch push the footer
    // to the bottom, while the alignment centres it once the panel outgrows 640 plus margins.
    panelColumn->addWidget(inner, 1, Qt::AlignHCenter);
    _showcase->setWidget(panel);
    row->addWidget(_showcase, 1);

    auto *line = new QFrame(this);
    line->setObjectName(u"showcaseEdge"_s);
    style::addClass(line, u"divider-v"_s);
    line->setFixedWidth(1);
    // Lets applyWidth find the divider line, which has to be shown and hidden together with the
    // showcase.
    _showcase->setProperty("edge", QVariant::fromValue<QObject *>(line));
    row->addWidget(line);

    _formArea = clearScrollArea(this);
    _formArea->setObjectName(u"formArea"_s);
    _formHolder = new QWidget;
    auto *holderColumn = new QVBoxLayout(_formHolder);
    holderColumn->setContentsMargins(24, 40, 24, 40);
    _form = form;
    form->setParent(_formHolder);
    holderColumn->addWidget(form);
    holderColumn->addStretch(1);
    _formArea->setWidget(_formHolder);
    // With stretch 0 against the showcase's 1, spare width goes to the showcase while both are
    // visible.
    row->addWidget(_formArea, 0);
    // The backdrop is not in the layout; it sits behind its siblings and gets its size from
    // resizeEvent.
    _backdrop->lower();
    // Settles the initial state before any resize arrives, replacing the holder margins set above.
    applyWidth(width());
}

void AuthPageFrame::applyWidth(int width)
{
    const bool wide = isWideAuthLayout(width);
    // `_applied` lets the first call through even if its result equals the initial `_wide`; later
    // calls stop here unless the layout flips.
    if (_applied && wide == _wide)
        return;
    _applied = true;
    _wide = wide;
    _showcase->setVisible(wide);
    if (auto *edge = qobject_cast<QWidget *>(_showcase->property("edge").value<QObject *>()))
        edge->setVisible(wide);
    if (wide)
        _formArea->setFixedWidth(_sizes.formColumnWidth);
    else {
        // setFixedWidth pinned both minimum and maximum, so both must be released for the form to
        // fill the narrow window.
        _formArea->setMinimumWidth(0);
        _formArea->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    _form->setMaximumWidth(wide ? _sizes.formMaxWidth : QWIDGETSIZE_MAX);
    const int side = wide ? 48 : 24;
    // Left, top, right, bottom come to 48, 40, 48, 40 when wide and 24, 0, 24, 40 when narrow.
    _formHolder->layout()->setContentsMargins(side, wide ? 40 : 0, side, 40);
    if (_narrowWordmark)
        _narrowWordmark->setVisible(!wide);
    _backdrop->setWide(wide);
}

void AuthPageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _backdrop->setGeometry(rect());
    applyWidth(event->size().width());
}

QWidget *AuthPageFrame::showcasePanel() const { return _showcase; }
