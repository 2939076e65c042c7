/*
 * Builds the calendar's insight cards: the week's figures with notes, the best posting times, and
 * a bar chart of posts by group. The weekly card can also be refilled in place: building stores a
 * short description of which widgets it has, and an update writes new texts only when the new
 * summary needs the same ones. Filling finds the labels by object name, so the names given while
 * building and those looked up later must stay in step.
 */
#include "Workspace/Calendar/calendar_insights.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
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

// The row comes back without a parent, and the caller has to add it to the card's layout. The
// title takes the spare width, so a widget appended later, such as the total of the volume card,
// ends up at the right edge.
QHBoxLayout *headerRow(AppIcon icon, const QString &title, QWidget *card)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new IconView(icon, ColorRole::primary, 18, card));
    auto *heading = new QLabel(title, card);
    heading->setObjectName(u"cardTitle"_s);
    style::addClass(heading, u"title-md"_s);
    row->addWidget(heading, 1);
    return row;
}

// One figure of the week: a dot, the count and its label on a tint of the status colour.
QWidget *summaryStat(const QString &label, const QString &tone, QWidget *parent)
{
    auto *stat = new QFrame(parent);
    // The label is part of the name, as in "summaryStat_Drafts", and filling looks the tile up by
    // it. Changing the wording in one place only would leave the count blank.
    stat->setObjectName(u"summaryStat_"_s + label);
    style::addClass(stat, u"cal-stat "_s + tone);
    auto *row = new QHBoxLayout(stat);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    auto *dot = new QLabel(stat);
    dot->setFixedSize(8, 8);
    style::addClass(dot, u"cal-stat-dot "_s + tone);
    row->addWidget(dot);
    // Left empty here: the number is written when the card is filled, the same way for a new card
    // and an updated one.
    auto *figure = new QLabel(stat);
    figure->setObjectName(u"statCount"_s);
    style::addClass(figure, u"cal-stat-figure"_s);
    row->addWidget(figure);
    auto *name = new QLabel(label, stat);
    style::addClass(name, u"text-secondary"_s);
    row->addWidget(name);
    return stat;
}

// What decides the card's widgets: whether it shows failures, and how many notes.
QString summaryShape(const content_calendar::WeekSummary &summary)
{
    // Only whether anything failed matters, not how much: three failures with two notes give
    // "1/2", and so does one failure with two notes.
    return u"%1/%2"_s.arg(summary.failed > 0).arg(summary.notes.size());
}

// Stored on the card as a dynamic property, so the card itself carries what a later update has to
// compare.
constexpr const char *kShapeProperty = "summaryShape";

// The texts of a card whose widgets fit the summary.
void fillWeeklySummary(QWidget *card, const content_calendar::WeekSummary &summary)
{
    // These lookups are used unchecked, so the card must come from weeklySummaryCard(), which
    // creates both labels in every case.
    card->findChild<QLabel *>(u"summaryWeek"_s)->setText(u"Week of "_s + content_calendar::prettyDay(summary.start));
    card->findChild<QLabel *>(u"summaryTotal"_s)->setText(content_calendar::itemsText(summary.total()));
    const std::pair<QString, int> figures[] = {{u"Scheduled"_s, summary.scheduled},
                                               {u"Drafts"_s, summary.drafts},
                                               {u"Published"_s, summary.published},
                                               {u"Failed"_s, summary.failed}};
    for (const auto &[label, count] : figures) {
        // The "Failed" tile exists only when something failed, so a missing tile is expected and
        // its figure is skipped.
        if (auto *stat = card->findChild<QWidget *>(u"summaryStat_"_s + label))
            stat->findChild<QLabel *>(u"statCount"_s)->setText(QString::number(count));
    }
    // Found in the order in which they were added to the card, so the first label gets the first
    // note. The loop stops at the shorter of the two lists.
    const QList<QLabel *> notes = card->findChildren<QLabel *>(u"summaryNote"_s);
    for (qsizetype i = 0; i < notes.size() && i < summary.notes.size(); ++i)
        notes[i]->setText(summary.notes[i]);
}

} // namespace

QWidget *weeklySummaryCard(const content_calendar::WeekSummary &summary, QWidget *parent)
{
    auto *card = cardFrame(u"weeklySummary"_s, parent);
    // Must describe the same summary the widgets below are built from, or a later update would
    // fill a card that does not fit.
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
    flow->addWidget(summaryStat(u"Scheduled"_s, u"scheduled"_s, figures));
    flow->addWidget(summaryStat(u"Drafts"_s, u"draft"_s, figures));
    flow->addWidget(summaryStat(u"Published"_s, u"published"_s, figures));
    // Left out when nothing failed. Going from none to one failure therefore changes the shape and
    // calls for a new card.
    if (summary.failed > 0)
        flow->addWidget(summaryStat(u"Failed"_s, u"failed"_s, figures));
    layout->addWidget(figures);

    // Only the number of notes is used here: each gets an empty label, and the texts follow in the
    // final fill.
    for (qsizetype i = 0; i < summary.notes.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new IconView(AppIcon::infoOutline, ColorRole::warning, 14, card));
        auto *text = new QLabel(card);
        text->setObjectName(u"summaryNote"_s);
        text->setWordWrap(true);
        style::addClass(text, u"body-sm"_s);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    // Runs last because it searches for the widgets created above.
    fillWeeklySummary(card, summary);
    return card;
}

// False means the card was left untouched and the caller has to build a new one. That happens for
// null, for another kind of card and for a different shape: failures rising from 1 to 4 are filled
// in place, a third note after two is not.
bool updateWeeklySummaryCard(QWidget *card, const content_calendar::WeekSummary &summary)
{
    if (!card || card->objectName() != u"weeklySummary" || card->property(kShapeProperty).toString() != summaryShape(summary))
        return false;
    fillWeeklySummary(card, summary);
    return true;
}

// An empty list is not treated specially: the card then shows its heading and the line below it,
// without chips.
QWidget *bestTimeCard(const QList<QJsonObject> &bestSlots, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"bestTimeCard"_s);
    style::addClass(card, u"cal-best-card"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addLayout(headerRow(AppIcon::sparkles, u"Best times for this workspace"_s, card));
    auto *basis = new QLabel(u"Based on engagement from your own published posts."_s, card);
    style::addClass(basis, u"body-sm text-tertiary"_s);
    layout->addWidget(basis);
    auto *chips = new QWidget(card);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 4, 0, 0);
    // One chip for each slot, in the order given; nothing is sorted or dropped here.
    for (const QJsonObject &slot : bestSlots) {
        auto *chip = new QLabel(content_calendar::bestTimeChipText(slot), chips);
        chip->setObjectName(u"bestTimeChip"_s);
        style::addClass(chip, u"cal-best-chip"_s);
        flow->addWidget(chip);
    }
    layout->addWidget(chips);
    return card;
}

// Returns null when the count yields no bars, so the caller must check before adding the card to a
// layout.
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
    // Counts the posts handed in, independently of how they are grouped into bars.
    auto *total = new QLabel(u"%1 total posts"_s.arg(posts.size()), card);
    total->setObjectName(u"volumeTotal"_s);
    style::addClass(total, u"body-sm text-tertiary"_s);
    header->addWidget(total);
    layout->addLayout(header);
    QList<ChartDatum> data;
    for (const content_calendar::VolumeBar &bar : bars)
        data.append({bar.label, double(bar.count), QString::number(bar.count), content_calendar::volumeColor(bar.id)});
    // The data is moved into the chart and must not be used after this line.
    auto *chart = new MiniBarChart(std::move(data), 84, 28, card);
    chart->setObjectName(u"volumeChart"_s);
    chart->setLabelColor(c.textTertiary);
    chart->setValueColor(c.textPrimary);
    layout->addWidget(chart);
    return card;
}

} // namespace calendar_insights
