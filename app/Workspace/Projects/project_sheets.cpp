/*
 * Lets the user narrow and order the projects list through two sheets, each a content widget that
 * a coroutine at the end puts into a VSheet. The filter sheet edits its own copy of the criteria:
 * a chip tap runs a closure over that copy, then queues a rebuild that makes the chips again from
 * the new values. Nothing reaches the caller until Apply passes the copy to the callback. The sort
 * sheet keeps no state, since a row passes on its option directly. In both, the callback runs
 * first and the sheet is closed after it.
 */
#include "Workspace/Projects/project_sheets.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/flow_layout.h"
#include "Workspace/Projects/project_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using project_widgets::alpha;

namespace {

// Each bound yields two duration chips, one with "<" and one with ">", so three bounds make six
// chips.
constexpr int kDurationBounds[] = {15, 30, 60};

// A pill chip: tinted with the gradient-end colour when on, the card look when off.
class FilterChip final : public QAbstractButton {
public:
    // The weight is fixed here from the initial state, while paintEvent reads the live one. A tap
    // therefore recolours the chip at once, and the weight follows when rebuild() replaces the
    // chip.
    FilterChip(const QString &text, bool on)
    {
        setText(text);
        setCheckable(true);
        setChecked(on);
        setCursor(Qt::PointingHandCursor);
        setObjectName(u"filterChip"_s);
        setAccessibleName(text);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(on ? QFont::DemiBold : QFont::Normal);
        setFont(f);
    }
    // Leaves 14 px on either side of the text. The width is measured with the font set in the
    // constructor, the same one paintEvent draws with.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 28, 34); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors &c = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the 1 px outline inside the widget instead of being
        // cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            p.setBrush(alpha(c.accentGradientEnd, 0.15));
            p.setPen(QPen(alpha(c.accentGradientEnd, 0.5), 1));
        } else {
            p.setBrush(c.card);
            p.setPen(QPen(c.cardBorder, 1));
        }
        // A radius of half the height makes the ends full semicircles: a 34 px chip has a 33 px
        // box and a radius of 16.5.
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(isChecked() ? c.accentGradientEnd : c.textSecondary);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QLabel *sheetTitle(const QString &text)
{
    auto *title = new QLabel(text);
    style::setClass(title, u"text-primary"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: 700;"_s);
    return title;
}

// Adds the value when absent and removes it when present, so a second tap undoes the first. This
// is what makes a section multiple choice.
void toggleIn(QSet<QString> &set, const QString &value)
{
    if (set.contains(value))
        set.remove(value);
    else
        set.insert(value);
}

// Pairs each string with itself, for sections where the text shown is also the value stored in the
// criteria.
QList<std::pair<QString, QString>> same(const QStringList &labels)
{
    QList<std::pair<QString, QString>> chips;
    for (const QString &label : labels)
        chips.append({label, label});
    return chips;
}

} // namespace

// The criteria and facets are copied, so the sheet does not depend on the caller's objects while
// it is open. rebuild() has to come last: it looks up both the column layout and the _sections
// widget made before it.
ProjectFilterSheet::ProjectFilterSheet(const projects::ListCriteria &criteria, const projects::ProjectFacets &facets,
                                       std::function<void(const projects::ListCriteria &)> onApply, QWidget *parent)
    : QWidget(parent)
    , _working(criteria)
    , _facets(facets)
    , _onApply(std::move(onApply))
{
    setObjectName(u"projectFilterSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(16);
    column->addWidget(sheetTitle(u"Filter Projects"_s));
    // An empty placeholder that marks the place between title and buttons. The first rebuild()
    // swaps it for the real sections.
    _sections = new QWidget;
    column->addWidget(_sections);

    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(u"Clear all"_s);
    clear->setObjectName(u"filterClearAll"_s);
    style::setClass(clear, u"text project-filter-clear"_s);
    // Can rebuild directly, because this button sits outside _sections and is not replaced while
    // its own click is being handled.
    connect(clear, &QPushButton::clicked, this, [this] {
        _working.clearFilters();
        rebuild();
    });
    buttons->addWidget(clear);
    buttons->addStretch();
    auto *apply = new GradientPill(u"Apply Filters"_s);
    apply->setObjectName(u"filterApply"_s);
    // With an empty callback the sheet just closes.
    connect(apply, &QAbstractButton::clicked, this, [this] {
        if (_onApply)
            _onApply(_working);
        VSheet::close(this);
    });
    buttons->addWidget(apply);
    column->addLayout(buttons);
    rebuild();
}

// Adds a heading and a wrapping row of chips. Each chip is a pair of shown label and stored value.
// isOn is asked once per chip while building, whereas tap is copied into the connection and runs
// later.
void ProjectFilterSheet::addSection(QVBoxLayout *into, const QString &title, const QList<std::pair<QString, QString>> &chips,
                                    const std::function<bool(const QString &)> &isOn,
                                    const std::function<void(const QString &)> &tap)
{
    // No chips means no heading either, so a facet without values, such as an empty platform list,
    // leaves no trace in the sheet.
    if (chips.isEmpty())
        return;
    auto *heading = new QLabel(title);
    heading->setObjectName(u"filterSection"_s);
    style::setClass(heading, u"text-secondary"_s);
    heading->setStyleSheet(u"font-size: 13px; font-weight: 600; letter-spacing: 0.4px;"_s);
    into->addWidget(heading);
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder, 8, 8);
    for (const auto &[label, value] : chips) {
        auto *chip = new FilterChip(label, isOn(value));
        chip->setProperty("section", title);
        // The click arrives long after the list of chips is gone, so the connection keeps its own
        // copy of the value.
        const QString v = value;
        connect(chip, &QAbstractButton::clicked, this, [this, tap, v] {
            tap(v);
            // Redrawn once control returns: the chip that was tapped goes with the old sections.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        flow->addWidget(chip);
    }
    into->addWidget(holder);
}

// Builds all the sections again from _working and puts them where the old ones stood. The chips
// hold no criteria of their own, so this is how they come to agree with a changed copy.
void ProjectFilterSheet::rebuild()
{
    auto *fresh = new QWidget;
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The closures below outlive this call inside the chip connections. Capturing w by reference
    // is valid because it refers to the member, which lives as long as the sheet.
    projects::ListCriteria &w = _working;

    // A lone switch: both closures ignore the chip's value and work on the flag.
    addSection(column, u"Quick"_s, same({u"Favorites only"_s}), [&w](const QString &) { return w.favoritesOnly; },
               [&w](const QString &) { w.favoritesOnly = !w.favoritesOnly; });
    addSection(column, u"Status"_s, same(projects::kStatuses), [&w](const QString &v) { return w.statuses.contains(v); },
               [&w](const QString &v) { toggleIn(w.statuses, v); });
    // The label is only for display; the raw platform value is what goes into the set.
    QList<std::pair<QString, QString>> platforms;
    for (const QString &p : _facets.platforms)
        platforms.append({projects::kPlatformLabel(p), p});
    addSection(column, u"Platform"_s, platforms, [&w](const QString &v) { return w.platforms.contains(v); },
               [&w](const QString &v) { toggleIn(w.platforms, v); });
    QList<std::pair<QString, QString>> types;
    for (const QString &t : _facets.contentTypes)
        types.append({projects::kContentTypeLabel(t), t});
    addSection(column, u"Content Type"_s, types, [&w](const QString &v) { return w.contentTypes.contains(v); },
               [&w](const QString &v) { toggleIn(w.contentTypes, v); });
    addSection(column, u"Language"_s, same(_facets.languages), [&w](const QString &v) { return w.languages.contains(v); },
               [&w](const QString &v) { toggleIn(w.languages, v); });
    addSection(column, u"Output"_s, same(projects::kOutputs), [&w](const QString &v) { return w.outputs.contains(v); },
               [&w](const QString &v) { toggleIn(w.outputs, v); });
    // Single choice: a tap on another chip replaces the value, and a tap on the chosen one clears
    // it to no restriction.
    if (_facets.hasShared)
        addSection(column, u"Access"_s, same(projects::kAccessChoices), [&w](const QString &v) { return w.access == v; },
                   [&w](const QString &v) { w.access = w.access == v ? std::nullopt : std::optional<QString>(v); });
    if (_facets.hasDuration) {
        QList<std::pair<QString, QString>> durations;
        // The value is operator and number joined, so the bound 15 gives the chips "< 15 mins"
        // with value "<15" and "> 15 mins" with value ">15".
        for (int bound : kDurationBounds)
            for (const QString &op : {u"<"_s, u">"_s})
                durations.append({u"%1 %2 mins"_s.arg(op).arg(bound), op + QString::number(bound)});
        // Joins the two criteria fields back into the chip's form for comparison: "<" and 15
        // become "<15". Both must be set for any chip to be on.
        const auto chosen = [&w](const QString &v) {
            return w.durationOp && w.durationMinutes && *w.durationOp + QString::number(*w.durationMinutes) == v;
        };
        // Operator and minutes are set and cleared together, so a tap never leaves one without the
        // other.
        addSection(column, u"Duration"_s, durations, chosen, [&w, chosen](const QString &v) {
            if (chosen(v)) {
                w.durationOp.reset();
                w.durationMinutes.reset();
            } else {
                // Splits the value after its first character: ">30" gives ">" and 30. This relies
                // on operators being one character long.
                w.durationOp = v.left(1);
                w.durationMinutes = v.mid(1).toInt();
            }
        });
    }
    addSection(column, u"Date Created"_s, same(projects::kDateChoices), [&w](const QString &v) { return w.date == v; },
               [&w](const QString &v) { w.date = w.date == v ? std::nullopt : std::optional<QString>(v); });

    // The cast holds because the constructor installs a QVBoxLayout on this widget.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    const int at = outer->indexOf(_sections);
    // The new sections take the old index and push the old ones down by one, so the order of
    // title, sections and buttons survives the removal below.
    outer->insertWidget(at, fresh);
    _sections->deleteLater();
    // deleteLater() acts only once the event loop runs again; until then the old sections must not
    // stay visible beside the new ones.
    _sections->hide();
    outer->removeWidget(_sections);
    _sections = fresh;
    // The number and height of sections can change, so the sheet around this widget has to measure
    // again. The constructor also gets here, before the widget has been given to a sheet, hence
    // the test.
    if (VSheet *sheet = VSheet::of(this))
        sheet->relayout();
}

ProjectSortSheet::ProjectSortSheet(const QString &current, bool hasDuration, std::function<void(const QString &)> onChoose,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"projectSortSheet"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(4);
    column->addWidget(sheetTitle(u"Sort Projects"_s));
    column->addSpacing(8);
    for (const QString &option : projects::sortOptionsFor(hasDuration)) {
        // Compared as exact text; a current value that is not among the options leaves every row
        // unselected.
        const bool selected = option == current;
        auto *row = new QPushButton(option);
        row->setObjectName(u"sortOption"_s);
        row->setCheckable(true);
        row->setChecked(selected);
        row->setCursor(Qt::PointingHandCursor);
        style::setClass(row, selected ? u"bare text-primary"_s : u"bare text-secondary"_s);
        row->setStyleSheet(u"text-align: left; padding: 10px 4px; border: none; background: transparent; font-size: 15px; font-weight: %1;"_s
                               .arg(selected ? 600 : 400));
        const AppColors &c = AppThemeContext::colors();
        // The radio circle: accent outline, fill and dot when chosen, a muted ring otherwise.
        QPixmap radio(36, 36);
        radio.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is copied into the icon.
            QPainter p(&radio);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(selected ? c.primary : c.textTertiary, 4));
            p.setBrush(selected ? alpha(c.primary, 0.2) : QColor(Qt::transparent));
            // Inset by 2, half the pen width, so the outline just reaches the pixmap's edge.
            p.drawEllipse(QRectF(2, 2, 32, 32));
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(c.primary);
                p.drawEllipse(QRectF(10, 10, 16, 16));
            }
        }
        radio.setDevicePixelRatio(2);
        row->setIcon(QIcon(radio));
        row->setIconSize(QSize(18, 18));
        connect(row, &QPushButton::clicked, this, [this, option, onChoose] {
            if (onChoose)
                onChoose(option);
            VSheet::close(this);
        });
        column->addWidget(row);
    }
}

namespace projects {

// Keeps the order of kSortOptions and recognises the duration options by their leading word, so a
// new one must start with "Duration" to be hidden along with them.
QStringList sortOptionsFor(bool hasDuration)
{
    QStringList options;
    for (const QString &option : kSortOptions) {
        if (hasDuration || !option.startsWith(u"Duration"_s))
            options << option;
    }
    return options;
}

// The arguments are taken by value because a coroutine's reference parameters could dangle once it
// is suspended. Without a context it completes at once and onApply is not called.
QCoro::Task<> showFilterSheet(QWidget *context, ListCriteria criteria, ProjectFacets facets,
                              std::function<void(const ListCriteria &)> onApply)
{
    if (!context)
        co_return;
    VSheetOptions options;
    options.label = u"Filter Projects"_s;
    options.maxHeightFraction = 0.85;
    auto *content = new ProjectFilterSheet(criteria, facets, std::move(onApply));
    co_await VSheet::open(context, content, options);
}

// Takes its arguments by value for the same reason as showFilterSheet. The option list is built
// when the sheet opens, so hasDuration is not looked at again while it is up.
QCoro::Task<> showSortOptions(QWidget *context, QString current, bool hasDuration,
                              std::function<void(const QString &)> onChoose)
{
    if (!context)
        co_return;
    auto *content = new ProjectSortSheet(current, hasDuration, std::move(onChoose));
    VSheetOptions options;
    options.label = u"Sort Projects"_s;
    co_await VSheet::open(context, content, options);
}

} // namespace projects
