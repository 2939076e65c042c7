/*
 * Puts an earlier prompt back into an editor, either from a popup menu on the button or from a
 * larger sheet with search and category chips. Both read the shared PromptHistoryService and write
 * through a PromptField, which tolerates the editor being gone. The button waits for the service
 * to load before it builds its menu, whose last entry opens the sheet. The sheet filters by a
 * category and a query; a change to either, or the service's changed() signal, redraws its list
 * from scratch.
 */
#include "Components/prompt_history_button.h"

#include "Common/incognito_indicators.h"
#include "Components/clickable_card.h"
#include "Services/State/prompt_history_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/icon_view.h"
#include "Utils/relative_time.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <qcorosignal.h>

using namespace Qt::StringLiterals;
using layout_utils::retire;

namespace {

// Takes a rebuilt widget out of its window at once (a press may still be running in it) and
// deletes it once control is back in the event loop.
struct Category {
    const char *label;
    const char *id;
};
// The chips appear in this order. An id is both what the sheet compares with its selected category
// and what serviceCategory() passes on; a selected category that is missing here leaves every chip
// unchecked.
constexpr Category kCategories[] = {
    {"All Prompts", "all"},   {"Image Prompts", "image"},     {"Video Prompts", "video"},
    {"Scripts", "script"},    {"Social Posts", "social_post"}, {"General", "general"},
};

// "all" is a choice of the interface rather than a category to filter by: it becomes nullopt,
// while "image" passes through unchanged.
std::optional<QString> serviceCategory(const QString &category)
{
    return category == u"all" ? std::nullopt : std::optional(category);
}

QLabel *label(const QString &text, QWidget *parent, std::initializer_list<const char *> classes)
{
    auto *l = new QLabel(text, parent);
    for (const char *c : classes)
        style::addClass(l, QString::fromLatin1(c));
    return l;
}

} // namespace

namespace prompt_history_format {

// Within the week the age is relative to now; beyond it the date is day first without zero
// padding, so 5 March 2024 gives "5/3", or "5/3/2024" with the year. The caller supplies now, so
// that all rows of one list are measured against the same instant.
QString formatTimestamp(const QDateTime &time, const QDateTime &now, bool withYear)
{
    if (relative_time::withinWeek(time, now))
        return relative_time::shortAgo(time, now, relative_time::JustNow::capitalised);
    const QDate date = time.date();
    QString text = QString::number(date.day()) + u"/"_s + QString::number(date.month());
    if (withYear)
        text += u"/"_s + QString::number(date.year());
    return text;
}

// Raises the first letter alone, so "image" gives "Recent Image Prompts". The guard is needed
// because an empty string has no character to write to.
QString menuTitle(const QString &category)
{
    QString name = category;
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return u"Recent "_s + name + u" Prompts"_s;
}

} // namespace prompt_history_format

// --- PromptHistoryButton --------------------------------------------------------------------

PromptHistoryButton::PromptHistoryButton(PromptField field, QString category, QWidget *parent)
    : QToolButton(parent), _field(std::move(field)), _category(std::move(category))
{
    setObjectName(u"promptHistoryButton"_s);
    setToolTip(u"Prompt History: Click to rollback recent prompts (🕒)"_s);
    setAccessibleName(u"Prompt History"_s);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFixedSize(32, 32);
    setIcon(icons::icon(AppIcon::history, colorFor(ColorRole::textTertiary), 18));
    // The returned task is dropped and the coroutine runs on without it, so _showHistoryMenu() has
    // to check by itself that the button still exists.
    connect(this, &QToolButton::clicked, this, [this] { _showHistoryMenu(); });
    // The icon is made with the colour of the moment, so it has to be made again whenever a theme
    // is applied.
    connect(&AppTheme::instance(), &AppTheme::applied, this,
            [this] { setIcon(icons::icon(AppIcon::history, colorFor(ColorRole::textTertiary), 18)); });
}

// previousText is the editor's content from before the menu opened; each entry keeps its own copy
// for Undo. Nothing is loaded here, so the entries are whatever the service holds at the time of
// the call.
QMenu *PromptHistoryButton::buildMenu(const QString &previousText)
{
    auto &history = PromptHistoryService::instance();
    const QList<PromptHistoryItem> items = history.getHistory(serviceCategory(_category)).mid(0, kMenuItems);
    auto *menu = new QMenu(this);
    menu->setObjectName(u"promptHistoryMenu"_s);
    // Each opening builds a new menu as a child of the button; without this they would pile up
    // until the button is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(280);
    menu->setMaximumWidth(360);
    QAction *header = menu->addAction(icons::icon(AppIcon::history, colorFor(ColorRole::primary), 16),
                                      prompt_history_format::menuTitle(_category) + u"   ·   Last 10"_s);
    header->setEnabled(false);
    menu->addSeparator();
    const QDateTime now = QDateTime::currentDateTime();
    QPointer self = this;
    if (items.isEmpty()) {
        QAction *empty = menu->addAction(u"No prompts saved yet\nPrompts you run or enhance appear here"_s);
        empty->setObjectName(u"historyEmpty"_s);
        empty->setEnabled(false);
    }
    for (const PromptHistoryItem &item : items) {
        // Line breaks are collapsed so that the entry keeps to two lines, time and prompt. The
        // ampersands are doubled only after eliding: a lone one would be taken as a shortcut
        // marker, and doubling earlier would distort the measured width and could cut a pair in
        // half.
        const QString shown = menu->fontMetrics().elidedText(item.text.simplified(), Qt::ElideRight, 320);
        QAction *action = menu->addAction(icons::icon(AppIcon::refresh, colorFor(ColorRole::textTertiary), 14),
                                          prompt_history_format::formatTimestamp(item.timestamp, now, false)
                                              + u"\n"_s + QString(shown).replace(u'&', u"&&"_s));
        // The entry carries the full prompt, since its visible text is shortened and escaped.
        action->setData(item.text);
        connect(action, &QAction::triggered, this, [self, text = item.text, previousText] {
            if (self)
                self->_restorePrompt(text, previousText);
        });
    }
    menu->addSeparator();
    QAction *browse = menu->addAction(u"Browse All && Search…"_s);
    browse->setData(browseAllValue);
    connect(browse, &QAction::triggered, this, [self] {
        if (self)
            self->_openFullSheet();
    });
    return menu;
}

// The button may be destroyed while the history loads, so no member is touched after the wait
// until the guard has been checked.
QCoro::Task<> PromptHistoryButton::_showHistoryMenu()
{
    QPointer self = this;
    co_await PromptHistoryService::instance().ensureLoaded();
    if (!self)
        co_return;
    // The text is read after the wait, so that Undo also brings back what was typed while the
    // history was loading.
    QMenu *menu = buildMenu(_field.text());
    // popup() returns at once, so the coroutine ends while the menu is still open. The menu starts
    // 4 px below the button.
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

void PromptHistoryButton::_restorePrompt(const QString &text, const QString &previousText)
{
    _field.replaceAll(text);
    hideVSnackBar(this);
    // Undo holds a copy of the field instead of the button, so it still works if the button goes
    // first, and does nothing once the editor is gone.
    const PromptField field = _field;
    showVSnackBar(this, u"Prompt restored from history!"_s,
                  SnackBarOptions{}.withIcon(AppIcon::history).withAction(SnackBarAction{
                      u"Undo"_s, {}, [field, previousText] { field.replaceAll(previousText); }}));
}

// The sheet starts on the button's own category. No member is used after the wait, so no guard on
// the button is needed here.
QCoro::Task<> PromptHistoryButton::_openFullSheet()
{
    auto *sheet = new PromptHistorySheet(_field, _category);
    const VSheetOptions options{.label = u"Prompt History & Rollback"_s, .maxWidth = 720, .maxHeightFraction = 0.75};
    co_await VSheet::open(this, sheet, options);
}

// --- PromptHistorySheet ---------------------------------------------------------------------

PromptHistorySheet::PromptHistorySheet(PromptField field, QString category, QWidget *parent)
    : QWidget(parent), _field(std::move(field)), _selectedCat(std::move(category))
{
    setObjectName(u"promptHistorySheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconView(AppIcon::history, ColorRole::primary, 22, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(u"Prompt History & Rollback"_s, this, {"title-lg"}));
    titles->addWidget(label(u"Tap any prompt to restore it into your input field"_s, this, {"body-sm", "text-secondary"}));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(u"historyClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, colorFor(ColorRole::textSecondary), 18));
    connect(close, &QToolButton::clicked, this, [this] { VSheet::close(this); });
    header->addWidget(close);
    layout->addLayout(header);
    auto *divider = new QFrame(this);
    style::addClass(divider, u"divider"_s);
    layout->addWidget(divider);

    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit(this);
    _search->setObjectName(u"historySearch"_s);
    _search->setPlaceholderText(u"Search past prompts…"_s);
    _search->addAction(icons::icon(AppIcon::search, colorFor(ColorRole::textTertiary), 16), QLineEdit::LeadingPosition);
    // setSearch() rebuilds the list through _list, which is created further down, so no initial
    // text may be set on the box before then.
    connect(_search, &QLineEdit::textChanged, this, &PromptHistorySheet::setSearch);
    searchRow->addWidget(_search, 1);
    auto *clear = new QPushButton(u"Clear"_s, this);
    clear->setObjectName(u"historyClear"_s);
    style::addClass(clear, u"text"_s);
    connect(clear, &QPushButton::clicked, this, [this] { clearWithConfirmation(); });
    searchRow->addWidget(clear);
    layout->addLayout(searchRow);

    _chipRow = new QWidget(this);
    _chips = new QHBoxLayout(_chipRow);
    _chips->setContentsMargins(0, 0, 0, 0);
    _chips->setSpacing(8);
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setWidget(_chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFixedHeight(44);
    layout->addWidget(chipScroll);
    layout->addWidget(new IncognitoActiveBanner(this));

    _listHost = new QWidget(this);
    _list = new QVBoxLayout(_listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    layout->addWidget(_listHost, 1);
    // Draws what the service already holds, so the sheet has content before the load below has
    // finished.
    rebuildChips();
    rebuildList();
    // Connected before the load is started, so that a change signalled during it is not missed.
    connect(&PromptHistoryService::instance(), &PromptHistoryService::changed, this, &PromptHistorySheet::rebuildList);
    PromptHistoryService::instance().ensureLoaded();
}

void PromptHistorySheet::selectCategory(const QString &category)
{
    // Stored before the rebuilds, since both the chips' checked state and the list filter read it.
    _selectedCat = category;
    rebuildChips();
    rebuildList();
}

void PromptHistorySheet::setSearch(const QString &text)
{
    // Normalised once here, so "  Cat " is kept as "cat" and a query of blanks counts as none.
    _query = text.trimmed().toLower();
    rebuildList();
}

// Applies the category through the service first and the query afterwards, keeping the service's
// order. The query is matched as one piece, ignoring case: "red cat" finds "A Red Cat" but not
// "cat, red".
QList<PromptHistoryItem> PromptHistorySheet::shownItems() const
{
    QList<PromptHistoryItem> items = PromptHistoryService::instance().getHistory(serviceCategory(_selectedCat));
    if (_query.isEmpty())
        return items;
    QList<PromptHistoryItem> kept;
    for (const PromptHistoryItem &item : items) {
        if (item.text.toLower().contains(_query))
            kept << item;
    }
    return kept;
}

QCoro::Task<> PromptHistorySheet::clearWithConfirmation()
{
    QPointer self = this;
    // The sheet can be closed while the question is open, so the guard is tested before the
    // category is read.
    const bool confirmed = co_await confirmDestructive(
        this, u"Clear Prompt History?"_s, u"This will delete all saved prompts for this tool."_s, u"Clear All"_s);
    if (!self || !confirmed)
        co_return;
    // Clears the category selected on the chips, not the one the search narrows down to. The list
    // is not redrawn here; that is left to the changed() signal.
    co_await PromptHistoryService::instance().clearHistory(serviceCategory(_selectedCat));
}

// Also runs from a click on one of these chips. Clicking the selected chip would uncheck it, as
// the chips are checkable; building them anew from _selectedCat restores the mark.
void PromptHistorySheet::rebuildChips()
{
    // takeAt() hands over the layout item but deleting that item leaves its widget alive, so the
    // widget is retired separately. The closing stretch has no widget, hence the null check.
    while (QLayoutItem *item = _chips->takeAt(0)) {
        if (QWidget *w = item->widget())
            retire(w);
        delete item;
    }
    for (const Category &category : kCategories) {
        const QString id = QString::fromLatin1(category.id);
        auto *chip = new QToolButton(_chipRow);
        chip->setObjectName(u"historyCategory"_s);
        style::addClass(chip, u"chip"_s);
        chip->setText(QString::fromLatin1(category.label));
        chip->setCheckable(true);
        chip->setChecked(id == _selectedCat);
        connect(chip, &QToolButton::clicked, this, [this, id] { selectCategory(id); });
        _chips->addWidget(chip);
    }
    _chips->addStretch(1);
}

// Safe to repeat at any time, as it empties the layout before filling it. The handlers below
// capture their values by copy, because the items they come from are gone once this returns.
void PromptHistorySheet::rebuildList()
{
    while (QLayoutItem *item = _list->takeAt(0)) {
        if (QWidget *w = item->widget())
            retire(w);
        delete item;
    }
    const QList<PromptHistoryItem> items = shownItems();
    // Reached for an empty history as well as for a search without matches; both show the same
    // text.
    if (items.isEmpty()) {
        _list->addSpacing(24);
        _list->addWidget(label(u"No prompts saved yet"_s, _listHost, {"title-md"}), 0, Qt::AlignCenter);
        auto *hint = label(u"Prompts you generate or enhance will appear here automatically."_s, _listHost,
                           {"body-sm", "text-secondary"});
        hint->setWordWrap(true);
        hint->setAlignment(Qt::AlignCenter);
        _list->addWidget(hint);
        _list->addSpacing(24);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const PromptHistoryItem &item : items) {
        auto *card = new ClickableCard(_listHost);
        card->setObjectName(u"historyItem"_s);
        card->setAccessibleName(item.text);
        style::addClass(card, u"card"_s);
        QWidget *frame = card;
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(14, 10, 10, 12);
        inner->setSpacing(6);
        auto *top = new QHBoxLayout;
        auto *badge = label(item.category.toUpper(), frame, {"caption-medium", "text-accent"});
        top->addWidget(badge);
        top->addWidget(label(prompt_history_format::formatTimestamp(item.timestamp, now, true), frame,
                             {"caption", "text-tertiary"}));
        top->addStretch(1);
        auto *copy = new QToolButton(frame);
        copy->setObjectName(u"historyCopy"_s);
        copy->setToolTip(u"Copy prompt"_s);
        copy->setIcon(icons::icon(AppIcon::copy, colorFor(ColorRole::textSecondary), 16));
        connect(copy, &QToolButton::clicked, this, [this, text = item.text] {
            QApplication::clipboard()->setText(text);
            showVSnackBar(this, u"Copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(1000));
        });
        auto *remove = new QToolButton(frame);
        remove->setObjectName(u"historyRemove"_s);
        remove->setToolTip(u"Remove from history"_s);
        remove->setIcon(icons::icon(AppIcon::trash, colorFor(ColorRole::textSecondary), 16));
        // Only the service is told; the row itself stays until changed() brings a rebuild.
        connect(remove, &QToolButton::clicked, this, [id = item.id] { PromptHistoryService::instance().removeItem(id); });
        top->addWidget(copy);
        top->addWidget(remove);
        inner->addLayout(top);
        auto *text = label(item.text, frame, {"body-sm"});
        text->setWordWrap(true);
        // Limits the preview to three lines plus 2 px: with a line spacing of 17 px that is 53 px.
        // Longer prompts are cut off in view, but copying and restoring use the full text.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 2);
        // Lets a press on the text reach the card beneath it, so the whole row acts as one target.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(text);
        connect(card, &ClickableCard::clicked, this, [this, value = item.text] {
            // Field and anchor are taken before the sheet closes, so nothing after VSheet::close()
            // has to go through this. The message hangs on the editor, or on the sheet's parent if
            // the editor is gone, because the sheet itself is going away.
            const PromptField field = _field;
            QWidget *anchor = field.editor() ? field.editor() : parentWidget();
            field.replaceAll(value);
            VSheet::close(this);
            if (anchor)
                showVSnackBar(anchor, u"Prompt restored to input field!"_s, SnackBarOptions{}.withDurationMs(2000));
        });
        _list->addWidget(card);
    }
    _list->addStretch(1);
}
