/*
 * Lays out a fixed-height bar whose wordmark takes the width left over by the actions, the tour
 * button and the workspace switcher. Showing or resizing the bar first settles the compact state
 * from the window's width, which may replace the switcher, and then fits the wordmark to its
 * label. A theme change runs only the fitting step, since that step also writes the text anew. The
 * tour button's construction is shared with page frames, which get the same two actions without a
 * bar.
 */
#include "Components/vantrel_app_bar.h"

#include "Components/workspace_switcher_chip.h"
#include "Routes/page_registry.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWordmarkPixels = 30;
constexpr int kCompactWordmarkPixels = 22;
constexpr int kSmallestWordmarkPixels = 12;

// The colours are fixed in the returned markup, so it has to be built again after a theme change.
// Weight and letter spacing here must match the font that fitWordmark measures with.
QString wordmarkHtml(int pixels)
{
    const auto colours = AppThemeContext::colors();
    return QString(u"<span style=\"font-size:%1px; font-weight:800; letter-spacing:-0.5px;\">"
                   "<span style=\"color:%2\">Vantrel</span><span style=\"color:%3\">AI</span></span>"_s)
        .arg(pixels)
        .arg(colours.textPrimary.name(), colours.textSecondary.name());
}

// The click handler looks up the parent when pressed, not when built, so a button moved to another
// holder opens the guide over the new one.
QToolButton *tourButton(QWidget *parent)
{
    auto *tour = new QToolButton(parent);
    tour->setObjectName(u"FeatureTourButton"_s);
    tour->setToolTip(u"Feature Tour & Guide"_s);
    tour->setAccessibleName(tour->toolTip());
    tour->setAutoRaise(true);
    tour->setCursor(Qt::PointingHandCursor);
    tour->setIcon(icons::icon(AppIcon::explore, ColorRole::textPrimary));
    style::addClass(tour, u"bare"_s);
    // Over what holds the button: the bar, or the title bar of a frame.
    QObject::connect(tour, &QToolButton::clicked, tour, [tour] { pages::open(u"FeatureOnboardingGuide"_s, tour->parentWidget()); });
    return tour;
}

} // namespace

void VantrelAppBar::addShellActions(PageFrame *frame)
{
    QToolButton *tour = tourButton(frame);
    tour->setIconSize(QSize(20, 20));
    frame->addTitleAction(tour);
    // This chip is built in its wide form, and nothing here rebuilds it for a narrow window as
    // applyCompact does for the bar's own.
    frame->addTitleAction(new WorkspaceSwitcherChip(false, frame));
}

VantrelAppBar::VantrelAppBar(bool backButton, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent)
    , _backButton(backButton)
    , _actions(std::move(actions))
{
    setObjectName(u"VantrelAppBar"_s);
    // A QWidget subclass does not draw a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    style::addClass(this, u"backdrop"_s);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    _row = new QHBoxLayout(this);
    _row->setContentsMargins(backButton ? 0 : 16, 0, 0, 0);
    _row->setSpacing(4);

    _wordmark = new QLabel(this);
    _wordmark->setObjectName(u"AppBarWordmark"_s);
    _wordmark->setTextFormat(Qt::RichText);
    _wordmark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored keeps the text's own width out of the layout. Otherwise a long wordmark would claim
    // room from the actions, and each new text could change the width it was just fitted to.
    _wordmark->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _wordmark->setAccessibleName(u"VantrelAI"_s);
    _row->addWidget(_wordmark, 1);

    for (QWidget *action : std::as_const(_actions)) {
        action->setParent(this);
        _row->addWidget(action);
    }

    _tour = tourButton(this);
    _row->addWidget(_tour);

    // Builds the first switcher, so it must come after _row, _wordmark and _tour exist.
    applyCompact(false);
    // The wordmark's two colours are written into its text.
    connect(&AppTheme::instance(), &AppTheme::applied, this, &VantrelAppBar::fitWordmark);
}

QSize VantrelAppBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), kHeight);
}

void VantrelAppBar::applyCompact(bool compact)
{
    // Testing _switcher lets the constructor's call through: _compact is already false then, but
    // no chip has been built.
    if (_switcher && compact == _compact)
        return;
    _compact = compact;
    const int iconPixels = compact ? 18 : 20;
    _tour->setIconSize(QSize(iconPixels, iconPixels));

    // The chip takes its compact flag when built, so a change of width builds a new one.
    delete _switcher;
    // Both are null on the first call, where delete does nothing. Later, deleting them takes them
    // out of the row, and the new pair is appended at the end, so the order of the bar is kept.
    delete _switcherGap;
    _switcher = new WorkspaceSwitcherChip(compact, this);
    _switcherGap = new QWidget(this);
    _switcherGap->setFixedWidth(compact ? 2 : 6);
    _row->addWidget(_switcher);
    _row->addWidget(_switcherGap);
    fitWordmark();
}

void VantrelAppBar::fitWordmark()
{
    // Scaled down, never wrapped, when the actions leave too little room.
    int pixels = _compact ? kCompactWordmarkPixels : kWordmarkPixels;
    const int room = _wordmark->width();
    QFont font = _wordmark->font();
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    // Tries one pixel size after another, from 30 or 22 down, until the word fits. At 12 it stops
    // without measuring, so in a very narrow bar the text may still be cut. A label with no width
    // yet keeps the starting size.
    while (pixels > kSmallestWordmarkPixels && room > 0) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(u"VantrelAI"_s) <= room)
            break;
        --pixels;
    }
    _wordmark->setText(wordmarkHtml(pixels));
    _wordmark->setProperty("wordmarkPixels", pixels);
}

void VantrelAppBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Measures the window, not the bar: a window 419 wide is compact, one 420 wide is not.
    applyCompact(window()->width() < kCompactBelow);
    fitWordmark();
}

void VantrelAppBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The bar may have been built before it was placed in its window, so the width is read again
    // once it is shown.
    applyCompact(window()->width() < kCompactBelow);
    fitWordmark();
}
