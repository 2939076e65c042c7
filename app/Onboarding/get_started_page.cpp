/*
 * Builds a static welcome page in its constructor: a top bar, a pill, a headline with a paragraph,
 * a scrolling list of step cards and two ways on. The cards come from a constant table through one
 * helper, and the pill and the card tiles share one gradient helper. The main button opens the
 * quickstart page, the flat one the shell's home. The entrance motions are set up last, when the
 * widgets already sit in the layout.
 */
#include "Onboarding/get_started_page.h"

#include "Onboarding/onboarding_canvas.h"
#include "Onboarding/onboarding_pages.h"
#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Layout/page_frame.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

struct FirstStep {
    AppIcon icon;
    const char *title;
    const char *description;
};

const FirstStep kSteps[] = {
    {AppIcon::globe, "Connect your accounts",
     "Link LinkedIn today, with Instagram, X and YouTube on the way — everything posts from one place."},
    {AppIcon::sparkles, "Define your brand once",
     "Set your niche, tone and audience one time. Every post the AI writes uses it automatically."},
    {AppIcon::calendar, "Let automation take over",
     "Plan weeks of content, schedule it, and keep a consistent posting rhythm without opening each app."},
};

// Reads the theme on each call. Both users call it from inside a paint function, so a repaint
// after a theme change picks up the new colours without rebuilding the page.
QLinearGradient brandGradient(const QRectF &r)
{
    const AppColors c = AppThemeContext::colors();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, c.accent);
    g.setColorAt(1, c.accentGradientEnd);
    return g;
}

// Returns a card without a parent; the list layout it is added to takes it over. The step is only
// read while the card is built.
QWidget *stepCard(const FirstStep &step)
{
    auto *card = new QFrame;
    style::addClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    // The icon is copied into the paint function, which runs long after this call has returned. In
    // the 44-pixel tile the inset of 11 on each side leaves a 22-pixel icon.
    auto *tile = new PaintedBox([icon = step.icon](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(brandGradient(r));
        p.drawRoundedRect(r, 12, 12);
        icons::paint(p, r.adjusted(11, 11, -11, -11), icon, Qt::white);
    });
    tile->setFixedSize(44, 44);
    row->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new QLabel(QString::fromUtf8(step.title));
    style::addClass(title, u"text-primary"_s);
    title->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700;"));
    texts->addWidget(title);
    auto *description = new QLabel(QString::fromUtf8(step.description));
    description->setWordWrap(true);
    style::addClass(description, u"text-secondary"_s);
    description->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    texts->addWidget(description);
    // The stretch gives the text column the width left beside the tile, which the wrapped
    // description needs.
    row->addLayout(texts, 1);
    return card;
}

} // namespace

GetStartedPage::GetStartedPage(QWidget *parent)
    : QWidget(parent)
{
    // The top bar: the wordmark, no back button and no actions.
    auto *frame = new PageFrame(this, u"GetStartedPage"_s,
                                {.title = u"VantrelAI"_s, .back = false, .body = PageFrame::Body::fixed});
    // The wordmark's rule names the script face; it is registered before the label is laid out.
    AppFonts::family(FontRole::script);
    // The title label is found by its object name, so this line depends on PageFrame naming it
    // appBarTitle.
    style::setClass(frame->titleBar()->findChild<QLabel *>(u"appBarTitle"_s), u"wordmark"_s);

    QVBoxLayout *body = frame->body();
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(14);

    auto *pill = new PaintedBox([](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(brandGradient(r));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        canvas_motion::drawText(p, r, u"YOU'RE IN"_s, Qt::white, 10.5, 800, Qt::AlignCenter, false, 1.6);
    });
    pill->setFixedSize(96, 24);
    pill->setObjectName(u"youreInPill"_s);
    body->addWidget(pill);

    auto *headline = new QLabel(u"Your social media\nmanagement, automated"_s);
    headline->setWordWrap(true);
    style::addClass(headline, u"display-md"_s);
    headline->setStyleSheet(QStringLiteral("font-size: 30px;"));
    body->addWidget(headline);

    auto *paragraph = new QLabel(u"VantrelAI isn't just AI tools — it's where you connect your platforms, set your brand once, and let AI plan, write, design and publish your content on schedule."_s);
    paragraph->setWordWrap(true);
    style::addClass(paragraph, u"body-md"_s);
    body->addWidget(paragraph);

    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    QList<QWidget *> cards;
    for (const FirstStep &step : kSteps) {
        QWidget *card = stepCard(step);
        cards << card;
        listLayout->addWidget(card);
    }
    // Takes up spare height, so a few cards stay together at the top of a tall window.
    listLayout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"getStartedSteps"_s);
    // The list follows the viewport's width, so descriptions wrap instead of being cut or scrolled
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    // Only the list stretches: in a short window it scrolls while both buttons below keep their
    // place.
    body->addWidget(scroll, 1);

    _create = new GradientButton(u"Create your first post"_s, [this] { onboarding::openPage(this, u"QuickstartPage"_s); });
    body->addWidget(_create);

    _skip = new QPushButton(u"Skip for now — I'll set it up later"_s);
    _skip->setCursor(Qt::PointingHandCursor);
    _skip->setFlat(true);
    style::addClass(_skip, u"skip-link"_s);
    connect(_skip, &QPushButton::clicked, this, [this] { onboarding::openShellHome(this); });
    body->addWidget(_skip, 0, Qt::AlignHCenter);

    motion::entrance(pill, 0, 400, 0.0);
    motion::entrance(headline, 60, 500, 0.08);
    motion::entrance(paragraph, 100, 500, 0.0);
    // Three cards get 160, 220 and 280, and the button below goes on with 340. A fourth card would
    // also get 340 and start together with the button, so the later values must move when the
    // table grows.
    for (int i = 0; i < cards.size(); ++i)
        motion::entrance(cards[i], 160 + 60 * i, 400, 0.1);
    motion::entrance(_create, 340, 400, 0.0);
    motion::entrance(_skip, 380, 400, 0.0);
}
