/*
 * Searches for example posts on a chosen platform and lays them out as cards. The chips set
 * _platform, the field supplies the query, and search() stores its outcome in _examples or _error
 * before renderResults() rebuilds the results area from those members. A change of platform,
 * column count or theme rebuilds from the same members without a new request. Searches can
 * overlap, so each takes a number from _searchSeq, and an answer counts only if its number is
 * still the latest.
 */
#include "Workspace/KnowledgeBase/inspiration_page.h"

#include "Services/Api/rag_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "Widgets/platform_style.h"
#include "Workspace/KnowledgeBase/kb_logic.h"
#include "Workspace/KnowledgeBase/kb_ui.h"
#include "animations.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Space between cards, used both across and down the grid.
constexpr int kCardGap = 12;

// Cuts the first occurrence wherever it stands, not just at the start: "Search failed: Exception:
// timeout" becomes "Search failed: timeout". A message without it comes back unchanged.
QString withoutExceptionPrefix(QString message)
{
    const QString prefix = u"Exception: "_s;
    if (const qsizetype at = message.indexOf(prefix); at >= 0)
        message.remove(at, prefix.size());
    return message;
}

} // namespace

// The order here is the order of the chips on screen and in the Tab sequence. Each id also goes
// into the chip's object name and style class, so a new entry needs a matching style.
QStringList InspirationPage::platforms()
{
    return {u"linkedin"_s, u"instagram"_s, u"x"_s, u"tiktok"_s, u"youtube"_s, u"facebook"_s, u"threads"_s, u"pinterest"_s};
}

// Takes the first account marked as connected, in the container's own order; entries whose value
// is false are skipped. With none connected it falls back to a fixed platform, so the result is
// usable for a workspace without accounts.
QString InspirationPage::initialPlatform(const Workspace &workspace)
{
    for (auto it = workspace.connectedAccounts.cbegin(); it != workspace.connectedAccounts.cend(); ++it) {
        if (it.value())
            return it.key();
    }
    return u"linkedin"_s;
}

// The starting platform is worked out from the _workspace member, as the parameter has been moved
// from by then. The constructor builds the fixed parts once; chips and results get only their
// containers here and are filled by the two calls at the end.
InspirationPage::InspirationPage(Workspace workspace, QWidget *parent)
    : QWidget(parent)
    , _workspace(std::move(workspace))
    , _platform(initialPlatform(_workspace))
{
    auto *frame = new PageFrame(this, u"InspirationPage"_s, {.title = u"Inspiration"_s, .body = PageFrame::Body::fixed});
    auto *outer = frame->body();

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"inspirationScroll"_s);
    scroll->setFocusPolicy(Qt::NoFocus);   // no stop of its own: Tab goes to the controls it holds
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    _content = content;
    // The cards are laid out by the width they get, inside the body's gutters.
    content->installEventFilter(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);
    column->addWidget(kb_ui::label(u"See what works for others"_s, u"heading-md"_s, content));
    column->addWidget(kb_ui::label(u"Live search for real creators/brands in a niche, by platform."_s, u"body-md"_s, content));
    auto *chipScroll = new QScrollArea(content);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // The row keeps its own width and scrolls sideways rather than squeezing the labels.
    chipScroll->setWidgetResizable(false);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(52);
    // The chips themselves take the keyboard; the row around them is no stop of its own.
    chipScroll->setFocusPolicy(Qt::NoFocus);
    _chips = new QWidget;
    auto *chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 4, 0, 4);
    chipRow->setSpacing(8);
    chipScroll->setWidget(_chips);
    column->addWidget(chipScroll);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    // The workspace's niche is only a suggestion in the field; no search runs until the user asks
    // for one.
    _query = new QLineEdit(_workspace.niche.value_or(QString()), content);
    _query->setObjectName(u"inspirationQuery"_s);
    _query->setPlaceholderText(u"Niche or topic, e.g. \"B2B SaaS founders\""_s);
    // Enter and the button lead to the same search. The button is disabled during a search but the
    // field is not, so Enter can start a second one while the first is still waiting.
    connect(_query, &QLineEdit::returnPressed, this,
            [this] { detached_task::runDetached(search(), u"InspirationPage.search"_s); });
    searchRow->addWidget(_query, 1);
    _searchButton = new QPushButton(content);
    _searchButton->setObjectName(u"inspirationSearch"_s);
    _searchButton->setToolTip(u"Search"_s);
    _searchButton->setAccessibleName(u"Search"_s);
    style::setClass(_searchButton, u"primary"_s);
    _searchButton->setIcon(icons::icon(AppIcon::search, Qt::white, 20));
    _searchButton->setFixedSize(48, 44);
    _searchSpinner = new ProgressSpinner(18, 2, ColorRole::textOnPrimary, _searchButton);
    // Centred by hand in the 48 by 44 button: (48 - 18) / 2 = 15 and (44 - 18) / 2 = 13. A change
    // to either size needs new offsets.
    _searchSpinner->setGeometry(15, 13, 18, 18);
    _searchSpinner->hide();
    connect(_searchButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(search(), u"InspirationPage.search"_s); });
    searchRow->addWidget(_searchButton);
    column->addLayout(searchRow);
    _resultsLayout = new QVBoxLayout;
    _resultsLayout->setContentsMargins(0, 8, 0, 0);
    column->addLayout(_resultsLayout);
    column->addStretch();
    scroll->setWidget(new ResponsiveBody(content, 1400, true));
    outer->addWidget(scroll, 1);

    // The chips and cards take their colours when built: a theme switch builds them again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        rebuildChips();
        renderResults();
    });

    // These come last because rebuildChips() looks up _query to place the chips in the Tab order,
    // and renderResults() needs _content and _resultsLayout.
    rebuildChips();
    renderResults();
}

// Both limits belong to the wider layout: 699 gives one column, 700 gives two, 1099 still two and
// 1100 three.
int InspirationPage::columnsForWidth(int width)
{
    return width >= 1100 ? 3 : width >= 700 ? 2 : 1;
}

int InspirationPage::resultColumns() const
{
    return columnsForWidth(_content->width());
}

// Changes the selection only and starts no search. A search already waiting keeps the platform it
// was started with.
void InspirationPage::setPlatform(const QString &platform)
{
    _platform = platform;
    rebuildChips();
    // Shown cards carry the selected platform's icon.
    renderResults();
}

// Removes all chips and builds one for each platform, since colour, icon and style class depend on
// which is selected. It must not run directly from a chip's own click; see the queued call below.
void InspirationPage::rebuildChips()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *row = static_cast<QHBoxLayout *>(_chips->layout());
    // A chip chosen from the keyboard is built anew: the new one keeps the focus.
    const bool hadFocus = _chips->isAncestorOf(QApplication::focusWidget());
    // The focus had to be read before this loop, because hiding a focused chip moves the focus
    // elsewhere. Taking an item from the layout hands over its ownership, so the item is deleted
    // here and its widget separately.
    while (auto *item = row->takeAt(0)) {
        if (item->widget()) {
            // Hidden at once, so Tab does not stop on it while it waits for its deletion.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Built after the search row, the chips would come after it in the Tab order: they go before it.
    // (setTabOrder leaves a widget that takes no focus where it is, so the anchor is one that does.)
    QWidget *previous = _query->previousInFocusChain();
    // The test against _query ends the walk after a full circle if nothing before it takes the
    // focus.
    while (previous->focusPolicy() == Qt::NoFocus && previous != _query)
        previous = previous->previousInFocusChain();
    for (const QString &id : platforms()) {
        const bool selected = id == _platform;
        const QColor color = Widgets::platformColor(id);
        auto *chip = new QPushButton(Widgets::platformLabel(id), _chips);
        chip->setObjectName(u"platform_"_s + id);
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(icons::icon(Widgets::platformIcon(id), selected ? QColor(Qt::white) : color, 16));
        style::setClass(chip, u"insp-chip insp-"_s + id);   // filled in its platform's colour while chosen
        // setPlatform() replaces every chip, including the one being clicked. Queuing the call
        // lets the click finish first, and because the page is its context, it is dropped if the
        // page is gone by then.
        connect(chip, &QPushButton::clicked, this, [this, id] {
            QMetaObject::invokeMethod(this, [this, id] { setPlatform(id); }, Qt::QueuedConnection);
        });
        row->addWidget(chip);
        // Shown now rather than on the layout's later turn, so the row's size below counts it.
        chip->show();
        if (hadFocus && selected)
            chip->setFocus(Qt::TabFocusReason);
        // Each chip is linked behind the one before it, so Tab runs from the anchor through the
        // chips in platform order.
        QWidget::setTabOrder(previous, chip);
        previous = chip;
    }
    // The scroll area was told not to resize its widget, so the row has to take its new size
    // itself.
    _chips->adjustSize();
}

// Runs one search and shows its outcome. The outcome is first kept in local variables, so that
// success and failure both pass the same check for a destroyed page or a newer search before a
// member is changed.
QCoro::Task<> InspirationPage::search()
{
    QPointer self = this;
    // Only the latest search may show its answer.
    const int seq = ++_searchSeq;
    _searching = true;
    _error.reset();
    // Set here and not reset, so the opening prompt does not come back once a search has begun.
    _searched = true;
    _searchButton->setEnabled(false);
    _searchButton->setIcon(QIcon());
    _searchSpinner->show();
    renderResults();
    // Local copies fix the values for this request: the selected platform may change, or the page
    // may go away, before the answer arrives.
    const QString workspace = _workspace.id;
    const QString platform = _platform;
    const QString query = _query->text().trimmed();
    std::optional<QList<QJsonObject>> examples;
    std::optional<QString> error;
    try {
        const QJsonObject answer = co_await RagService::getInspiration(workspace, platform, query);
        QList<QJsonObject> list;
        // A missing or differently typed "examples" value reads as an empty array, which leads to
        // the "No examples found" text rather than an error.
        for (const auto &value : answer.value(u"examples"_s).toArray())
            list.append(value.toObject());
        examples = std::move(list);
    } catch (const AppError &failure) {
        error = withoutExceptionPrefix(failure.message());
    }
    // Say search 1 is waiting when search 2 raises _searchSeq to 2: answer 1 finds 1 != 2 and is
    // dropped. It leaves the button and spinner alone too, as they now belong to search 2, and
    // sends no searchFinished().
    if (!self || seq != _searchSeq)
        co_return;
    // After a failure the earlier examples stay stored, but renderResults() tests _error first and
    // shows the message instead.
    if (examples)
        _examples = std::move(*examples);
    _error = error;
    _searching = false;
    _searchButton->setEnabled(true);
    _searchButton->setIcon(icons::icon(AppIcon::search, Qt::white, 20));
    _searchSpinner->hide();
    renderResults();
    emit searchFinished();
}

// Shows given results without a request. If both examples and an error are passed, the error is
// what appears.
void InspirationPage::showResults(QList<QJsonObject> examples, std::optional<QString> error)
{
    _examples = std::move(examples);
    _error = std::move(error);
    _searched = true;
    _searching = false;
    renderResults();
}

// Rebuilds only when the number of columns changes: going from 800 to 900 pixels keeps two columns
// and costs nothing, while 690 to 700 switches from one to two. The event is then passed on, so
// the widget still handles its resize.
bool InspirationPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _content && event->type() == QEvent::Resize && resultColumns() != _renderedColumns)
        renderResults();
    return QWidget::eventFilter(watched, event);
}

// Replaces the results area with a new one for the current state, tested in this order: nothing
// searched yet, searching, error, no examples, cards. The order matters, as older examples may
// still be stored during a search or after a failure.
void InspirationPage::renderResults()
{
    const AppColors c = AppThemeContext::colors(this);
    if (_results) {
        _resultsLayout->removeWidget(_results);
        _results->hide();
        _results->deleteLater();
    }
    auto *box = new QWidget;
    box->setObjectName(u"inspirationResults"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto centred = [&](const QString &text, const QString &name) {
        auto *label = kb_ui::label(text, u"body-md"_s, box);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        column->addSpacing(32);
        column->addWidget(label);
    };
    // Recorded in every state, not just when cards are shown, because eventFilter() compares the
    // next width against it.
    _renderedColumns = resultColumns();
    if (!_searched) {
        auto *icon = new QLabel(box);
        icon->setPixmap(icons::pixmap(AppIcon::explore, c.textTertiary, 40));
        column->addSpacing(32);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto *label = kb_ui::label(u"Pick a platform and search to see live examples."_s, u"body-md"_s, box);
        label->setObjectName(u"inspirationPrompt"_s);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    } else if (_searching) {
        column->addSpacing(32);
        column->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, box), 0, Qt::AlignHCenter);
    } else if (_error) {
        centred(*_error, u"inspirationError"_s);
    } else if (_examples.isEmpty()) {
        centred(u"No examples found for this niche/platform — try a broader topic."_s, u"inspirationEmpty"_s);
    } else {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(kCardGap);
        grid->setVerticalSpacing(kCardGap);
        const int columns = _renderedColumns;
        // Fills the grid row by row: with three columns, example 4 lands in row 4 / 3 = 1 and
        // column 4 % 3 = 1.
        for (int i = 0; i < _examples.size(); ++i)
            grid->addWidget(exampleCard(_examples.at(i)), i / columns, i % columns);
        // Equal stretch keeps the columns equally wide and holds room for empty ones, so a single
        // example in a three-column grid takes a third of the width.
        for (int i = 0; i < columns; ++i)
            grid->setColumnStretch(i, 1);
        column->addLayout(grid);
    }
    column->addStretch();
    _results = box;
    _resultsLayout->addWidget(box);
}

// Builds one card from fields that may each be absent: type, pattern and note are left out when
// empty, and a missing account gets a general heading. The icon comes from the selected platform,
// not from the example.
QWidget *InspirationPage::exampleCard(const QJsonObject &example)
{
    const AppColors c = AppThemeContext::colors(this);
    auto *card = kb_ui::card();
    card->setObjectName(u"exampleCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *icon = new QLabel(card);
    icon->setObjectName(u"examplePlatformIcon"_s);
    icon->setProperty("platform", _platform);
    icon->setPixmap(icons::pixmap(Widgets::platformIcon(_platform), Widgets::platformColor(_platform), 18));
    top->addWidget(icon, 0, Qt::AlignTop);
    const QString account = kb_logic::textOf(example, u"account"_s);
    auto *title = kb_ui::label(account.isEmpty() ? u"Pattern observed across multiple accounts"_s : account,
                               u"title-sm"_s, card);
    title->setObjectName(u"exampleTitle"_s);
    top->addWidget(title, 1);
    column->addLayout(top);
    if (const QString type = kb_logic::textOf(example, u"content_type"_s); !type.isEmpty()) {
        QColor tint = c.primary;
        auto *tag = kb_ui::badge(type, tint, card);
        tag->setObjectName(u"exampleType"_s);
        column->addWidget(tag, 0, Qt::AlignLeft);
    }
    if (const QString pattern = kb_logic::textOf(example, u"pattern"_s); !pattern.isEmpty()) {
        auto *text = kb_ui::label(pattern, u"body-md text-primary"_s, card);
        text->setObjectName(u"examplePattern"_s);
        column->addWidget(text);
    }
    if (const QString note = kb_logic::textOf(example, u"source_note"_s); !note.isEmpty()) {
        auto *label = kb_ui::label(note, u"caption"_s, card);
        label->setObjectName(u"exampleNote"_s);
        QFont font = label->font();
        font.setItalic(true);
        label->setFont(font);
        column->addWidget(label);
    }
    // Cards in a grid row share the height of the tallest; the stretch keeps a shorter card's text
    // at the top.
    column->addStretch();
    return card;
}
