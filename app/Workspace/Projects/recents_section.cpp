/*
 * Loads the user's recent generations of each type together with their projects, merges them into
 * one newest-first list and shows it as tappable rows. The constructor starts the first load
 * behind a placeholder, and later shows or the retry button start another. Each load gathers its
 * answers in locals, then stores them and has the body widget rebuilt as rows, an empty notice or
 * a failure notice. The free functions in the recents namespace do the sorting, naming, dating and
 * shortening, and hold no state of their own apart from a table built once.
 */
#include "Workspace/Projects/recents_section.h"

#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Utils/local_time.h"
#include "Utils/relative_time.h"
#include "Utils/text_export_formatters.h"
#include "Workspace/Projects/project_widgets.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroCore>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace recents {

namespace {

// The strings point at literals, which live as long as the program, so the tables can be
// constexpr. The colour is ARGB with the alpha in the top byte: 0xFF10B981 is opaque with red 10,
// green B9 and blue 81.
struct TypeLook {
    const char16_t *key;
    const char16_t *label;
    AppIcon icon;
    QRgb color;
    const char16_t *page;   // where the row's result is made and found again
};

// The order here is also the order of the requests, and each key is what the service is asked for.
// A new line therefore adds a request as well as a look.
constexpr TypeLook kLooks[] = {
    {u"script", u"Script", AppIcon::edit, 0xFF10B981, u"ScriptGeneratorPage"},
    {u"hashtags", u"Hashtags", AppIcon::hashTag, 0xFF06B6D4, u"HashtagGeneratorPage"},
    {u"ideas", u"Ideas", AppIcon::lightbulb, 0xFFF97316, u"IdeasGeneratorPage"},
    {u"description", u"Description", AppIcon::forum, 0xFFF43F5E, u"DescriptionGeneratorPage"},
    {u"repurpose", u"Repurpose", AppIcon::refresh, 0xFF9D7BFF, u"ContentRepurposingPage"},
    {u"title", u"Title", AppIcon::infoOutline, 0xFFFACC15, u"TitleGeneratorPage"},
    {u"hooks", u"Hook", AppIcon::sparkles, 0xFF60A5FA, u"HookGeneratorPage"},
    {u"editing", u"Editing", AppIcon::build, 0xFFF472B6, u"EditingAssistantPage"},
};
// New Project results are projects, not generations: they join the list from the projects.
constexpr TypeLook kProjectLook{u"project", u"Project", AppIcon::folder, 0xFF10B981, u"ProjectsPage"};

// Returns a reference into a static table, so it stays valid. A key that kLooks lacks, "project"
// included, falls through to the project look, so callers need not handle a miss.
const TypeLook &lookOf(const QString &type)
{
    for (const TypeLook &look : kLooks) {
        if (type == QStringView(look.key))
            return look;
    }
    return kProjectLook;
}

AppIcon iconOf(const QString &type)
{
    return lookOf(type).icon;
}

} // namespace

// Built on the first call and shared after that, which lets a coroutine hold the reference across
// its waits. It keeps the order of kLooks and leaves projects out, so a loop over it asks only for
// generations.
const QList<TypeMeta> &typeTable()
{
    static const QList<TypeMeta> table = [] {
        QList<TypeMeta> list;
        for (const TypeLook &look : kLooks)
            list.append({QString::fromUtf16(look.key), QString::fromUtf16(look.label), QColor::fromRgba(look.color)});
        return list;
    }();
    return table;
}

// Sorts its own copy, then cuts it, so what is dropped is the oldest or undated. Items dated 1
// May, none and 3 May come out as 3 May, 1 May, none. Equal times keep their incoming order.
QList<RecentItem> newestFirst(QList<RecentItem> items)
{
    std::stable_sort(items.begin(), items.end(), [](const RecentItem &a, const RecentItem &b) {
        if (a.createdAt.has_value() != b.createdAt.has_value())
            return a.createdAt.has_value();
        // With the dates' presence already equal, neither item has one here. Answering false makes
        // them equivalent, as the sort requires, and keeps the dereference below off an empty
        // optional.
        if (!a.createdAt)
            return false;
        return *a.createdAt > *b.createdAt;
    });
    if (items.size() > kShown)
        items.resize(kShown);
    return items;
}

QString labelOf(const QString &type)
{
    return QString::fromUtf16(lookOf(type).label);
}

QString pageOf(const QString &type)
{
    return QString::fromUtf16(lookOf(type).page);
}

// Takes the first of three name fields that still has text once whitespace is trimmed and
// collapsed. With project_name "  " and name "My  film" the result is "My film". A field that
// isn't a string reads as empty, and a project with no usable name yields nullopt.
std::optional<RecentItem> projectItem(const QJsonObject &project)
{
    QString result;
    for (const auto &key : {u"project_name"_s, u"name"_s, u"title"_s}) {
        result = project.value(key).toString().simplified();
        if (!result.isEmpty())
            break;
    }
    if (result.isEmpty())
        return std::nullopt;
    RecentItem item{QString::fromUtf16(kProjectLook.key), result, std::nullopt};
    // Without a string here the item stays undated, so it sorts last and its row shows no age.
    const QJsonValue created = project.value(u"created_at"_s);
    if (created.isString())
        item.createdAt = local_time::fromBackend(created.toString());
    return item;
}

// Gives an empty string for a missing time, a short age within the week and otherwise a
// day/month/year date without zero padding, such as 5/3/2024 for 5 March 2024.
QString timeAgo(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time)
        return {};
    if (relative_time::withinWeek(*time, now))
        return relative_time::shortAgo(*time, now);
    // Converted before the date is taken, because the same instant can fall on another calendar
    // day in the user's zone.
    const QDate day = time->toLocalTime().date();
    return u"%1/%2/%3"_s.arg(day.day()).arg(day.month()).arg(day.year());
}

// The limit counts UTF-16 units, and the ellipsis comes on top of it. Text of exactly
// kExcerptLength units is returned whole.
QString excerpt(const QString &text)
{
    if (text.size() <= kExcerptLength)
        return text;
    // Cut where a whole character (emoji, accented letter, flag) ends, never inside one.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // If a two-unit emoji straddles the limit, this position lies inside it, and stepping back to
    // the previous boundary ends the cut one unit earlier, dropping the emoji whole.
    finder.setPosition(kExcerptLength);
    qsizetype end = kExcerptLength;
    if (!finder.isAtBoundary())
        end = finder.toPreviousBoundary();
    // The finder reports -1 when it has no earlier boundary, and left() with a negative count
    // would return the entire text.
    if (end < 0)
        end = 0;
    return text.left(end) + u"\u2026"_s;
}

} // namespace recents

namespace {

struct RecentsRead {
    QList<QJsonObject> records;
    bool failed = false;
};

// Every read is awaited before any result is used, so none may raise.
QCoro::Task<RecentsRead> recentsRead(QCoro::Task<QList<QJsonObject>> request)
{
    RecentsRead read;
    // A failed request throws where it is awaited, so the co_await has to sit inside the try. The
    // failure then travels as a flag beside an empty list.
    try {
        read.records = co_await std::move(request);
    } catch (const std::exception &) {
        read.failed = true;
    }
    co_return read;
}

// A card in place of the rows: an icon and a line, with room for an action at its end.
std::pair<QWidget *, QHBoxLayout *> recentsNotice(const QString &objectName, AppIcon icon, ColorRole role,
                                                  const QString &line)
{
    // The card has no parent yet: the caller places it in a layout, which takes it over. The row
    // is returned too, so that a button can be added after the stretching text.
    auto *card = new RoundedPanel(16);
    card->setObjectName(objectName);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    row->addWidget(new IconView(icon, role, 20));
    auto *text = new QLabel(line);
    text->setWordWrap(true);
    style::setClass(text, u"body-sm text-secondary"_s);
    row->addWidget(text, 1);
    return {card, row};
}

} // namespace

RecentsSection::RecentsSection(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"recentsSection"_s);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    // Three shimmering rows until the answers are in.
    _body = new QWidget;
    _body->setObjectName(u"recentsPlaceholder"_s);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (int i = 0; i < 3; ++i)
        column->addWidget(new ShimmerBox(60, 14));
    _layout->addWidget(_body);

    detached_task::runDetached(_load(), u"RecentsSection._load"_s);
}

void RecentsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Home stays alive under the pages opened over it: coming back to it lists what was made
    // there. The rows shown stay until the new answer replaces them.
    if (_shown && !_loading && !event->spontaneous())
        detached_task::runDetached(_load(), u"RecentsSection._load"_s);
    _shown = true;
}

// Until the last wait is over it touches only locals and the static table, since the section may
// be destroyed while an answer is pending. Members are written once, together, after the check on
// self.
QCoro::Task<> RecentsSection::_load()
{
    QPointer self = this;
    _loading = true;
    const QList<recents::TypeMeta> &table = recents::typeTable();
    // All eight at once, with the projects; a read that fails adds nothing and is remembered.
    std::vector<QCoro::Task<RecentsRead>> requests;
    // A QCoro task starts running when it is called, so this loop sends the requests without
    // waiting for any of them.
    for (const recents::TypeMeta &meta : table)
        requests.push_back(recentsRead(ApiService::getGenerations(meta.key)));
    auto projects = recentsRead(ApiService::getProjects(std::nullopt));
    QList<recents::RecentItem> joined;
    bool failed = false;
    // Awaiting in order costs little, as the requests already run side by side. The index ties
    // each answer to its type: the answer at position 0 belongs to the first entry of the table.
    for (size_t i = 0; i < requests.size(); ++i) {
        const RecentsRead read = co_await std::move(requests[i]);
        failed = failed || read.failed;
        for (const QJsonObject &record : read.records) {
            const QJsonValue result = record.value(u"result"_s);
            const QJsonValue created = record.value(u"created_at"_s);
            recents::RecentItem item{table.at(qsizetype(i)).key, result.isString() ? result.toString() : QString(), std::nullopt};
            // A record whose result is missing, empty or not a string has nothing to show and is
            // left out, without counting as a failure.
            if (item.result.isEmpty())
                continue;
            if (created.isString())
                item.createdAt = local_time::fromBackend(created.toString());
            joined << item;
        }
    }
    // Projects are appended after the generations, so on equal times the stable sort lists the
    // generation first.
    const RecentsRead projectsRead = co_await std::move(projects);
    failed = failed || projectsRead.failed;
    for (const QJsonObject &project : projectsRead.records) {
        if (auto item = recents::projectItem(project))
            joined << *item;
    }
    if (!self)
        co_return;
    _items = recents::newestFirst(joined);
    _failed = failed;
    // Cleared before the rows are built and the signal sent, so a listener to loaded() finds the
    // new rows in place and a later show can load again.
    _loading = false;
    showItems();
    Q_EMIT loaded();
}

void RecentsSection::showItems()
{
    // Deleting the widget also removes it from the layout, along with its rows or notice, so the
    // new body takes its place instead of stacking below it.
    delete _body;
    _body = new QWidget;
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // A single failed read is enough when no items came back. If other reads did bring items,
    // their rows are shown and the failure isn't mentioned.
    if (_items.isEmpty() && _failed) {
        // Nothing could be read: no "nothing generated yet" over a failure.
        auto [card, row] = recentsNotice(u"recentsFailed"_s, AppIcon::errorOutline, ColorRole::error,
                                         u"Couldn't load your recent activity."_s);
        auto *retry = new QPushButton(u"Retry"_s);
        retry->setObjectName(u"recentsRetry"_s);
        retry->setCursor(Qt::PointingHandCursor);
        style::setClass(retry, u"text text-accent"_s);
        // Queued: the answer replaces the card, button and all, which must not go while it signals.
        connect(retry, &QPushButton::clicked, this, [this, retry] {
            // Disabled at once so a second click can't queue another load. The button stays that
            // way until the answer replaces the card.
            retry->setEnabled(false);
            // Having the section as context drops the call if the section is destroyed before the
            // timer fires.
            QTimer::singleShot(0, this, [this] { detached_task::runDetached(_load(), u"RecentsSection._load"_s); });
        });
        row->addWidget(retry);
        column->addWidget(card);
    } else if (_items.isEmpty()) {
        column->addWidget(recentsNotice(u"recentsEmpty"_s, AppIcon::history, ColorRole::textTertiary,
                                        u"Nothing generated yet \u2014 your recent activity will show up here."_s)
                              .first);
    } else {
        for (const recents::RecentItem &item : std::as_const(_items))
            column->addWidget(row(item));
        motion::entrance(_body, 0, 400, 0);
    }
    _layout->addWidget(_body);
}

QWidget *RecentsSection::row(const recents::RecentItem &item)
{
    const auto &table = recents::typeTable();
    // Projects aren't in the table, so a project row takes the fallbacks below: the colour equals
    // that of kProjectLook, and the label comes from labelOf.
    const auto meta = std::find_if(table.begin(), table.end(), [&](const auto &m) { return m.key == item.type; });
    const QColor color = meta != table.end() ? meta->color : QColor(0x10, 0xB9, 0x81);
    const QString label = meta != table.end() ? meta->label : recents::labelOf(item.type);

    auto *card = new RoundedPanel(14);
    card->setObjectName(u"recentRow"_s);
    card->setAccessibleName(label);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new IconTile(recents::iconOf(item.type), [color] { return color; }, 36, 17, 10), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *title = new QLabel(label);
    title->setObjectName(u"recentLabel"_s);
    style::setClass(title, u"body-sm-medium text-primary"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    first->addWidget(title);
    auto *age = new QLabel(recents::timeAgo(item.createdAt));
    age->setObjectName(u"recentAge"_s);
    style::setClass(age, u"caption text-tertiary"_s);
    first->addWidget(age);
    first->addStretch();
    text->addLayout(first);
    // Turned into a headline before shortening, so the length limit applies to the text the row
    // shows and not to the raw result.
    auto *excerpt = new ElidedLabel(recents::excerpt(TextExportFormatters::toHeadline(item.result)));
    excerpt->setObjectName(u"recentExcerpt"_s);
    style::setClass(excerpt, u"body-sm text-secondary"_s);
    text->addWidget(excerpt);
    row->addLayout(text, 1);
    // The page is looked up now and captured by value, as the item is only a reference and may be
    // gone by the time of the tap. The card can be captured as a plain pointer because it is the
    // widget being tapped.
    card->setOnTap([card, page = recents::pageOf(item.type)] { project_widgets::openTabOrPageDetached(card, page); });
    return card;
}
