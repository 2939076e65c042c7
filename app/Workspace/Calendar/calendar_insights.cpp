#include "Workspace/Calendar/calendar_insights.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace calendar_insights {

namespace {

QFrame *cardFrame(const QString &name, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    style::addClass(card, u"card"_s);
    return card;
}

QHBoxLayout *headerRow(AppIcon icon, const QString &title, QWidget *card)
{
    const AppColors c = calendar_style::colors();
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *mark = new QLabel(card);
    mark->setPixmap(icons::pixmap(icon, c.primary, 18, card->devicePixelRatioF()));
    row->addWidget(mark);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(u"cardTitle"_s);
    style::addClass(heading, u"title-md"_s);
    row->addWidget(heading, 1);
    return row;
}

// One figure of the week: a dot, the count and its label on a tint of the colour.
QWidget *summaryStat(const QString &label, const QColor &colour, QWidget *parent)
{
    const AppColors c = calendar_style::colors();
    auto *stat = new QFrame(parent);
    stat->setObjectName(u"summaryStat_"_s + label);
    stat->setStyleSheet(u"#summaryStat_%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
        label, color_math::css(color_math::withOpacity(colour, 0.10)), color_math::css(color_math::withOpacity(colour, 0.35))));
    auto *row = new QHBoxLayout(stat);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    auto *dot = new QLabel(stat);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(u"background: %1; border-radius: 4px;"_s.arg(colour.name()));
    row->addWidget(dot);
    auto *figure = new QLabel(stat);
    figure->setObjectName(u"statCount"_s);
    figure->setStyleSheet(u"font-weight: 700; color: %1;"_s.arg(c.textPrimary.name()));
    row->addWidget(figure);
    auto *name = new QLabel(label, stat);
    name->setStyleSheet(u"color: %1;"_s.arg(c.textSecondary.name()));
    row->addWidget(name);
    return stat;
}

// What decides the card's widgets: whether it shows failures, and how many notes.
QString summaryShape(const content_calendar::WeekSummary &summary)
{
    return u"%1/%2"_s.arg(summary.failed > 0).arg(summary.notes.size());
}

constexpr const char *kShapeProperty = "summaryShape";

// The texts of a card whose widgets fit the summary.
void fillWeeklySummary(QWidget *card, const content_calendar::WeekSummary &summary)
{
    card->findChild<QLabel *>(u"summaryWeek"_s)->setText(u"Week of "_s + content_calendar::prettyDay(summary.start));
    card->findChild<QLabel *>(u"summaryTotal"_s)->setText(content_calendar::itemsText(summary.total()));
    const std::pair<QString, int> figures[] = {{u"Scheduled"_s, summary.scheduled},
                                               {u"Drafts"_s, summary.drafts},
                                               {u"Published"_s, summary.published},
                                               {u"Failed"_s, summary.failed}};
    for (const auto &[label, count] : figures) {
        if (auto *stat = card->findChild<QWidget *>(u"summaryStat_"_s + label))
            stat->findChild<QLabel *>(u"statCount"_s)->setText(QString::number(count));
    }
    const QList<QLabel *> notes = card->findChildren<QLabel *>(u"summaryNote"_s);
    for (qsizetype i = 0; i < notes.size() && i < summary.notes.size(); ++i)
        notes[i]->setText(summary.notes[i]);
}

} // namespace

QWidget *weeklySummaryCard(const content_calendar::WeekSummary &summary, QWidget *parent)
{
    const AppColors c = calendar_style::colors();
    auto *card = cardFrame(u"weeklySummary"_s, parent);
    card->setProperty(kShapeProperty, summaryShape(summary));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *week = new QLabel(card);
    week->setObjectName(u"summaryWeek"_s);
    style::addClass(week, u"title-md"_s);
    header->addWidget(week, 1);
    auto *total = new QLabel(card);
    total->setObjectName(u"summaryTotal"_s);
    style::addClass(total, u"body-sm text-secondary"_s);
    header->addWidget(total);
    layout->addLayout(header);

    auto *figures = new QWidget(card);
    auto *flow = new FlowLayout(figures, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(summaryStat(u"Scheduled"_s, c.primary, figures));
    flow->addWidget(summaryStat(u"Drafts"_s, c.textTertiary, figures));
    flow->addWidget(summaryStat(u"Published"_s, c.success, figures));
    if (summary.failed > 0)
        flow->addWidget(summaryStat(u"Failed"_s, c.error, figures));
    layout->addWidget(figures);

    for (qsizetype i = 0; i < summary.notes.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        auto *icon = new QLabel(card);
        icon->setPixmap(icons::pixmap(AppIcon::infoOutline, c.warning, 14, card->devicePixelRatioF()));
        row->addWidget(icon);
        auto *text = new QLabel(card);
        text->setObjectName(u"summaryNote"_s);
        text->setWordWrap(true);
        style::addClass(text, u"body-sm"_s);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    fillWeeklySummary(card, summary);
    return card;
}

bool updateWeeklySummaryCard(QWidget *card, const content_calendar::WeekSummary &summary)
{
    if (!card || card->objectName() != u"weeklySummary" || card->property(kShapeProperty).toString() != summaryShape(summary))
        return false;
    fillWeeklySummary(card, summary);
    return true;
}

QWidget *bestTimeCard(const QList<QJsonObject> &bestSlots, QWidget *parent)
{
    const AppColors c = calendar_style::colors();
    auto *card = new QFrame(parent);
    card->setObjectName(u"bestTimeCard"_s);
    card->setStyleSheet(u"#bestTimeCard { background: %1; border: 1px solid %2; border-radius: 16px; }"_s.arg(
        color_math::css(color_math::withOpacity(c.primary, 0.07)), color_math::css(color_math::withOpacity(c.primary, 0.35))));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addLayout(headerRow(AppIcon::sparkles, u"Best times for this workspace"_s, card));
    auto *basis = new QLabel(u"Based on engagement from your own published posts."_s, card);
    basis->setStyleSheet(u"color: %1;"_s.arg(c.textTertiary.name()));
    style::addClass(basis, u"body-sm"_s);
    layout->addWidget(basis);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 4, 0, 0);
    for (const QJsonObject &slot : bestSlots) {
        auto *chip = new QLabel(content_calendar::bestTimeChipText(slot), chips);
        chip->setObjectName(u"bestTimeChip"_s);
        chip->setStyleSheet(u"background: %1; border: 1px solid %2; border-radius: 10px; padding: 4px 10px;"_s.arg(
            color_math::css(c.card), color_math::css(color_math::withOpacity(c.primary, 0.3))));
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    return card;
}

QWidget *postingVolumeCard(const QList<SocialPost> &posts, QWidget *parent)
{
    const QList<content_calendar::VolumeBar> bars = content_calendar::volumeCounts(posts);
    if (bars.isEmpty())
        return nullptr;
    const AppColors c = calendar_style::colors();
    auto *card = cardFrame(u"postingVolume"_s, parent);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    QHBoxLayout *header = headerRow(AppIcon::diagnostics, u"Posting Cadence & Volume"_s, card);
    auto *total = new QLabel(u"%1 total posts"_s.arg(posts.size()), card);
    total->setObjectName(u"volumeTotal"_s);
    total->setStyleSheet(u"color: %1;"_s.arg(c.textTertiary.name()));
    style::addClass(total, u"body-sm"_s);
    header->addWidget(total);
    layout->addLayout(header);
    QList<ChartDatum> data;
    for (const content_calendar::VolumeBar &bar : bars)
        data.append({bar.label, double(bar.count), QString::number(bar.count), QColor(content_calendar::volumeColor(bar.id))});
    auto *chart = new MiniBarChart(std::move(data), 84, 28, card);
    chart->setObjectName(u"volumeChart"_s);
    chart->setLabelColor(c.textTertiary);
    chart->setValueColor(c.textPrimary);
    layout->addWidget(chart);
    return card;
}

} // namespace calendar_insights
