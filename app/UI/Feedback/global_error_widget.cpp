/*
 * Builds a full-page error view that offers a way out and a report to copy. The constructor sets
 * up the scrolling frame and the timer, while buildContent fills the column and stores the widgets
 * that later change. Two flags, one for the open panel and one for the copied state, are changed
 * together with the button texts and icons that show them. Trying again goes back one page where a
 * navigator allows it and otherwise asks for a rebuild through AppErrorSignals.
 */
#include "UI/Feedback/global_error_widget.h"

#include "Theme/style.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icons.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Read when the timer is started, so a change takes effect with the next start and not for a
// countdown already running.
int GlobalErrorWidget::copiedResetMs = 2000;

namespace {

const QColor kAccent(0xE1, 0x1D, 0x48);
const QColor kBadge(0x1F, 0x22, 0x2C);
const QColor kGreen(0x10, 0xB9, 0x81);
constexpr int kMaxWidth = 520;

class RepairBadge final : public QWidget {
public:
    explicit RepairBadge(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = kAccent;
        ring.setAlphaF(0.4);
        p.setPen(QPen(ring, 2));
        p.setBrush(kBadge);
        // The pen is 2 wide and centred on the outline, so a circle of 70 set in by 1 reaches
        // exactly to the edges of the 72 pixel badge.
        p.drawEllipse(QRectF(1, 1, 70, 70));
        // Centred: (72 - 28) / 2 = 22.
        icons::paint(p, QRectF(22, 22, 28, 28), AppIcon::build, kAccent);
    }
};

} // namespace

GlobalErrorWidget::GlobalErrorWidget(ErrorDetails details, QWidget *parent)
    : QWidget(parent), _details(std::move(details))
{
    setObjectName(u"globalErrorWidget"_s);
    // A QWidget subclass does not draw a style sheet background unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    // Its own dark look in both themes: it stands in for a screen that failed.
    style::addClass(this, u"global-error"_s);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The content follows the width of the viewport, so the text wraps, and it scrolls when it is
    // taller than the view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 48, 24, 48);
    auto *column = new QWidget;
    // The column grows to 520 at most and the stretches beside it take the rest. In a view 400
    // wide the margins leave it 400 - 48 = 352.
    column->setMaximumWidth(kMaxWidth);
    centre->addStretch();
    centre->addWidget(column, 1);
    centre->addStretch();
    // Sets _copyButton, which the timeout handler below uses without a null check.
    buildContent(column);
    scroll->setWidget(content);

    _copiedTimer = new QTimer(this);
    _copiedTimer->setSingleShot(true);
    // Undoes what copyReport changed: the flag, the text, the icon and the style class. A new
    // change made there needs its reverse here.
    connect(_copiedTimer, &QTimer::timeout, this, [this] {
        _copied = false;
        _copyButton->setText(u"Copy"_s);
        _copyButton->setIcon(icons::icon(AppIcon::copy, QColor(0xF1, 0xF3, 0xF7), 16));
        style::removeClass(_copyButton, u"copied"_s);
    });
}

// Called once, from the constructor. It fills in _diagnosticsButton, _copyButton and _panel, which
// the click handlers use unchecked, so all three must be created here.
void GlobalErrorWidget::buildContent(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    layout->addWidget(new RepairBadge, 0, Qt::AlignHCenter);
    layout->addSpacing(24);

    auto *title = new QLabel(u"Something went wrong"_s);
    title->setObjectName(u"errorTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(10);
    auto *body = new QLabel(u"Vantrel AI caught an unexpected interface error. Our telemetry system has logged this incident."_s);
    body->setObjectName(u"errorBody"_s);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body);
    layout->addSpacing(28);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *tryAgain = new QPushButton(icons::icon(AppIcon::refresh, Qt::white, 18), u"Try Again"_s);
    tryAgain->setObjectName(u"tryAgain"_s);
    tryAgain->setCursor(Qt::PointingHandCursor);
    connect(tryAgain, &QPushButton::clicked, this, &GlobalErrorWidget::tryAgain);
    _diagnosticsButton = new QPushButton(icons::icon(AppIcon::diagnostics, QColor(0xF1, 0xF3, 0xF7), 18), u"View Diagnostics"_s);
    _diagnosticsButton->setObjectName(u"diagnostics"_s);
    _diagnosticsButton->setCursor(Qt::PointingHandCursor);
    connect(_diagnosticsButton, &QPushButton::clicked, this, &GlobalErrorWidget::toggleDiagnostics);
    buttons->addStretch();
    buttons->addWidget(tryAgain);
    buttons->addWidget(_diagnosticsButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addSpacing(20);

    _panel = new QFrame;
    _panel->setObjectName(u"diagnosticPanel"_s);
    auto *panel = new QVBoxLayout(_panel);
    panel->setContentsMargins(16, 10, 10, 16);
    panel->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *panelTitle = new QLabel(u"Diagnostic Report"_s);
    panelTitle->setObjectName(u"panelTitle"_s);
    _copyButton = new QPushButton(icons::icon(AppIcon::copy, QColor(0xF1, 0xF3, 0xF7), 16), u"Copy"_s);
    _copyButton->setObjectName(u"copy"_s);
    _copyButton->setCursor(Qt::PointingHandCursor);
    connect(_copyButton, &QPushButton::clicked, this, &GlobalErrorWidget::copyReport);
    header->addWidget(panelTitle);
    header->addStretch();
    header->addWidget(_copyButton);
    panel->addLayout(header);
    auto *divider = new QFrame;
    divider->setObjectName(u"panelDivider"_s);
    panel->addWidget(divider);
    // The panel shows the error text alone; the stack is included when the report is copied.
    auto *text = new QLabel(_details.text);
    text->setObjectName(u"errorText"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    panel->addWidget(text);
    // Matches _diagnosticsOpen, which starts false. An explicit hide also keeps the panel hidden
    // when the page itself is shown.
    _panel->hide();
    layout->addWidget(_panel);
    layout->addStretch();
}

void GlobalErrorWidget::toggleDiagnostics()
{
    // The flag changes first, since the panel, the label and the icon below are all chosen from
    // it. The first press gives true: the panel opens and the button reads "Hide Diagnostics".
    _diagnosticsOpen = !_diagnosticsOpen;
    _panel->setVisible(_diagnosticsOpen);
    const QColor text(0xF1, 0xF3, 0xF7);
    _diagnosticsButton->setText(_diagnosticsOpen ? u"Hide Diagnostics"_s : u"View Diagnostics"_s);
    _diagnosticsButton->setIcon(icons::icon(_diagnosticsOpen ? AppIcon::chevronUp : AppIcon::diagnostics, text, 18));
}

void GlobalErrorWidget::copyReport()
{
    // Built from the stored details, so it works the same whether the panel is open or not.
    QApplication::clipboard()->setText(u"Error: "_s + _details.text + u"\n\nStack:\n"_s + _details.stack);
    _copied = true;
    _copyButton->setText(u"Copied"_s);
    _copyButton->setIcon(icons::icon(AppIcon::check, kGreen, 16));
    style::addClass(_copyButton, u"copied"_s);
    // The label returns 2 seconds after the first press, also when pressed again meanwhile.
    if (!_copiedTimer->isActive())
        _copiedTimer->start(copiedResetMs);
}

void GlobalErrorWidget::tryAgain()
{
    // There may be no navigator around this view, or nothing to go back to; both cases fall
    // through to the rebuild.
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && navigator->canPop()) {
        navigator->pop();
        // Going back is enough, so no rebuild follows, and this view is not touched again after
        // the pop.
        return;
    }
    // The signal carries no data and this view does not change itself; replacing it is up to
    // whoever is connected.
    Q_EMIT AppErrorSignals::instance().rebuildRequested();
}
