#include "Authentication/Account/account_parts.h"

#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QCoroTimer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace account_parts {

QStackedLayout *stackedPage(QWidget *page)
{
    auto *frame = new PageFrame(page, page->objectName(), {.title = {}, .body = PageFrame::Body::fixed});
    auto *holder = new QWidget;
    auto *stack = new QStackedLayout(holder);
    frame->body()->addWidget(holder);
    return stack;
}

QVBoxLayout *scrollingBody(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(u"accountScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(14);
    scroll->setWidget(new ResponsiveBody(content, kBodyMaxWidth));
    outer->addWidget(scroll);
    return column;
}

QVBoxLayout *framedBody(QWidget *page)
{
    auto *frame = new PageFrame(page, page->objectName(), {.title = {}, .maxWidth = kBodyMaxWidth});
    QVBoxLayout *column = frame->body();
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(14);
    return column;
}

void addHeading(QVBoxLayout *column, const QString &title, const QString &subtitle)
{
    auto *heading = new QLabel(title);
    heading->setObjectName(u"accountTitle"_s);
    QFont font = AppTypography::headingLg().font();
    font.setBold(true);
    heading->setFont(font);
    heading->setWordWrap(true);
    style::addClass(heading, u"text-primary"_s);
    auto *line = new QLabel(subtitle);
    line->setObjectName(u"accountSubtitle"_s);
    line->setFont(AppTypography::bodyMd().font());
    line->setWordWrap(true);
    style::addClass(line, u"text-secondary"_s);
    column->addWidget(heading);
    column->addWidget(line);
    column->addSpacing(6);
}

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    label->setFont(AppTypography::overline().font());
    style::addClass(label, u"text-tertiary"_s);
    return label;
}

engine::IdentityClient *identity()
{
    return engine::Engine::instance().find<engine::IdentityClient>();
}

void closeToFirstPage(QWidget *context)
{
    QPointer<PageNavigator> navigator = PageNavigator::of(context);
    while (navigator && navigator->canPop())
        navigator->pop();
}

namespace {

int limitDivisor = 1;

struct Race {
    bool done = false;
    std::exception_ptr failure;
    QPointer<QTimer> gate;
};

QCoro::Task<> runInto(QCoro::Task<> work, std::shared_ptr<Race> race)
{
    try {
        co_await std::move(work);
    } catch (...) {
        race->failure = std::current_exception();
    }
    race->done = true;
    if (race->gate)
        race->gate->start(0);
}

} // namespace

QCoro::Task<bool> endsWithin(QCoro::Task<> work, std::chrono::milliseconds limit)
{
    auto race = std::make_shared<Race>();
    QPointer<QTimer> gate = new QTimer;
    gate->setSingleShot(true);
    race->gate = gate;
    gate->start(limit);
    detached_task::runDetached(runInto(std::move(work), race), u"account_parts::endsWithin"_s);
    if (!race->done && gate)
        co_await *gate;
    if (gate)
        gate->deleteLater();
    if (!race->done)
        co_return false;
    if (race->failure)
        std::rethrow_exception(race->failure);
    co_return true;
}

std::chrono::milliseconds limit(std::chrono::milliseconds standard)
{
    return standard / limitDivisor;
}

void setLimitDivisorForTesting(int divisor)
{
    limitDivisor = divisor > 0 ? divisor : 1;
}

} // namespace account_parts

StatusBanner::StatusBanner(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"statusBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    _mark = new QLabel(this);
    _mark->setFixedSize(18, 18);
    _text = new QLabel(this);
    _text->setWordWrap(true);
    _text->setFont(AppTypography::bodySmMedium().font());
    row->addWidget(_mark, 0, Qt::AlignTop);
    row->addWidget(_text, 1);
    hide();
}

void StatusBanner::showError(const QString &text) { show(text, true); }
void StatusBanner::showSuccess(const QString &text) { show(text, false); }

void StatusBanner::clear()
{
    _text->clear();
    hide();
}

QString StatusBanner::text() const
{
    return isVisibleTo(parentWidget()) ? _text->text() : QString();
}

void StatusBanner::show(const QString &text, bool error)
{
    _error = error;
    const auto colors = AppThemeContext::colors(this);
    const QColor color = error ? colors.error : colors.success;
    _mark->setPixmap(icons::pixmap(error ? AppIcon::errorOutline : AppIcon::checkCircle, color, 18));
    _text->setText(text);
    style::setClass(_text, error ? u"text-error"_s : u"text-success"_s);
    setVisible(true);
    update();
}

void StatusBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colors = AppThemeContext::colors(this);
    QColor fill = _error ? colors.error : colors.success;
    QColor edge = fill;
    fill.setAlphaF(0.10);
    edge.setAlphaF(0.35);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
