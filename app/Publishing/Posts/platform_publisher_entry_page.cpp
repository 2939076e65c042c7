/*
 * Lets the user choose a platform and opens its composer, or uploads a CSV file of posts. The
 * constructor builds the layout and starts the platform load; when the list arrives the chips are
 * made, and a click on one stores its id and makes them all again. The loading view and the
 * Continue button are derived in refresh() from the load flag, the import counter, the selection
 * and the workspace, so it has to run after a change to them. The coroutines hold a QPointer to
 * the page and test it after a wait before they touch members, because the page can be destroyed
 * meanwhile.
 */
#include "Publishing/Posts/platform_publisher_entry_page.h"

#include "Publishing/Posts/composer_logic.h"
#include "Publishing/Posts/platform_composer_router.h"
#include "Publishing/optimal_time_banner.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/error_text.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A posts file is small; anything larger is not one.
constexpr qint64 kMaxCsvBytes = 20LL * 1024 * 1024;

// Gives nothing when the file cannot be opened or is over the limit; the size is tested before the
// read, so a huge file is not loaded into memory. A file of exactly 20,971,520 bytes is still
// read, and an empty one gives an empty array, which counts as success.
std::optional<QByteArray> readCsv(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCsvBytes)
        return std::nullopt;
    return file.readAll();
}

// A button as wide as what its own row holds.
class ChipButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // QPushButton works out its hint from its own text and icon, which are not set here, so
    // without this the chip would come out too small for the row inside it.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    // The same size as the minimum keeps a layout from squeezing the chip below its content.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// One platform of the list: its icon, its label and, while it cannot publish yet, "Soon".
QPushButton *platformChip(const QJsonObject &entry, bool selected, QWidget *parent)
{
    const QString id = entry.value(u"id"_s).toString();
    const QString label = post_drafts::platformLabel(entry);
    auto *chip = new ChipButton(parent);
    chip->setObjectName(u"platformChip"_s);
    chip->setAccessibleName(label);
    // Read back in rebuildChips() to find out which platform's chip had the keyboard focus.
    chip->setProperty("platformId", id);
    chip->setCheckable(true);
    // A click toggles the checked state by itself, but selectPlatform() then makes the chips again
    // from the stored id, so a second click on the chosen chip leaves it chosen.
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    style::addClass(chip, u"chip choice-chip"_s);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    auto *icon = new IconView(post_drafts::platformIcon(id), selected ? ColorRole::primary : ColorRole::textTertiary,
                              18, chip);
    // The icon, the label and the badge let the mouse through, so that a press on them lands on
    // the button beneath.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto *text = new QLabel(label, chip);
    text->setObjectName(u"chipLabel"_s);
    text->setTextFormat(Qt::PlainText);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    style::addClass(text, selected ? u"body-md-medium"_s : u"body-md text-primary"_s);
    if (selected) {
        QFont bold = text->font();
        bold.setBold(true);
        text->setFont(bold);
        style::addClass(text, u"text-accent"_s);
    }
    row->addWidget(text);
    // The badge only informs: the chip stays enabled and can be selected like the others.
    if (!post_drafts::publishSupported(entry)) {
        auto *soon = new TintBadge(u"Soon"_s, ColorRole::warning, 10, TintBadge::Look::tinted, chip);
        soon->setObjectName(u"soonBadge"_s);
        soon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(soon);
    }
    return chip;
}

} // namespace

PlatformPublisherEntryPage::PlatformPublisherEntryPage(std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace))
{
    _frame = new PageFrame(this, u"PlatformPublisherEntryPage"_s, {.title = u"New Draft"_s});
    // The back arrow goes through leave(), so that a save made in a composer is still reported to
    // the screen behind.
    _frame->setBackHandler([this] { leave(); });
    buildAppBar();

    QVBoxLayout *bodyLayout = _frame->body();
    _sections = new QBoxLayout(QBoxLayout::TopToBottom);
    _sections->setSpacing(24);
    _selectorCard = _buildPlatformSelector();
    _sections->addWidget(_selectorCard, 5, Qt::AlignTop);
    _sections->addWidget(_buildContinueButton(), 4, Qt::AlignTop);
    bodyLayout->addLayout(_sections);
    bodyLayout->addStretch(1);

    // _loading starts as true, so this puts up the loading view and disables the button before
    // there are any chips.
    refresh();
    // A QCoro task starts at once and runs on when the returned object is dropped; _load() ends
    // the loading state itself.
    _load();
}

void PlatformPublisherEntryPage::buildAppBar()
{
    _import = _frame->addIconAction(AppIcon::upload, u"Bulk CSV Import"_s, u"bulkImportButton"_s);
    connect(_import, &QToolButton::clicked, this, [this] { _handleBulkCSVImport(); });
}

QWidget *PlatformPublisherEntryPage::_buildPlatformSelector()
{
    auto *card = new QFrame(this);
    card->setObjectName(u"platformSelector"_s);
    style::addClass(card, u"side-card"_s);
    auto *column = new QVBoxLayout(card);
    column->setSpacing(10);
    auto *heading = new QLabel(u"Choose a platform"_s, card);
    style::addClass(heading, u"title-md"_s);
    column->addWidget(heading);
    auto *line = new QLabel(u"Select the social network you want to publish or schedule content to."_s, card);
    line->setWordWrap(true);
    style::addClass(line, u"body-md text-secondary"_s);
    column->addWidget(line);
    _chips = new QWidget(card);
    _chips->setObjectName(u"platformChips"_s);
    _chipFlow = new FlowLayout(_chips, 10, 10);
    _chipFlow->setContentsMargins(0, 6, 0, 0);
    column->addWidget(_chips);
    return card;
}

QWidget *PlatformPublisherEntryPage::_buildContinueButton()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    _continueButton = new QPushButton(u"Continue to Composer"_s, box);
    _continueButton->setObjectName(u"continueButton"_s);
    _continueButton->setCursor(Qt::PointingHandCursor);
    _continueButton->setMinimumHeight(48);
    style::addClass(_continueButton, u"primary"_s);
    connect(_continueButton, &QPushButton::clicked, this, [this] { _continue(); });
    column->addWidget(_continueButton);
    return box;
}

// Stacks the two sections on a narrow page and sets them side by side on a wide one: 799 pixels
// still gives a column, 800 gives a row shared 5 to 4. In the column the stretches drop to 0,
// because there they would divide the height instead of the width.
void PlatformPublisherEntryPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kSideBySideFrom;
    const auto direction = wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_sections->direction() != direction)
        _sections->setDirection(direction);
    style::toggleClass(_selectorCard, u"wide"_s, wide);
    _selectorCard->layout()->setContentsMargins(wide ? QMargins(20, 20, 20, 20) : QMargins());
    _sections->setStretch(0, wide ? 5 : 0);
    _sections->setStretch(1, wide ? 4 : 0);
}

// Replaces the chips instead of updating them, since a chip's colours, font and checked state are
// fixed when it is made.
void PlatformPublisherEntryPage::rebuildChips()
{
    // The chip chosen from the keyboard is made again: the focus goes to its new self.
    std::optional<QString> focused;
    for (QAbstractButton *chip : std::as_const(_chipButtons)) {
        if (chip->hasFocus())
            focused = chip->property("platformId").toString();
    }
    while (QLayoutItem *item = _chipFlow->takeAt(0)) {
        // Hidden at once; deleted later, since the press that got here may come from it.
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        // takeAt() gives up the layout item but leaves its widget alive, so the two are disposed
        // of separately.
        delete item;
    }
    // These are bare pointers, so they go before the event loop destroys the old chips.
    _chipButtons.clear();
    for (const QJsonObject &entry : std::as_const(_platforms)) {
        const QString id = entry.value(u"id"_s).toString();
        // An entry without a text id cannot be opened.
        if (!entry.value(u"id"_s).isString() || id.isEmpty())
            continue;
        QPushButton *chip = platformChip(entry, _selected == id, _chips);
        // The id is captured by value, so the click does not depend on the entry staying in
        // _platforms.
        connect(chip, &QPushButton::clicked, this, [this, id] { selectPlatform(id); });
        _chipFlow->addWidget(chip);
        // A child added to a parent that is already visible stays hidden until it is shown.
        chip->show();
        _chipButtons << chip;
        // An empty optional equals no id, so when no chip had the focus it stays where it was.
        if (focused == id)
            chip->setFocus(Qt::OtherFocusReason);
    }
    // The flow places its items again only when told: the rectangle it has may be the same.
    _chipFlow->invalidate();
    // The chips come after the button in the chain; Tab meets them first, as the page reads.
    publishing_ui::placeLastInTabOrder(this, {_continueButton});
}

// The id is not checked against the list: one without a chip marks none, yet it enables the
// Continue button when there is a workspace.
void PlatformPublisherEntryPage::selectPlatform(const QString &id)
{
    _selected = id;
    rebuildChips();
    refresh();
}

void PlatformPublisherEntryPage::refresh()
{
    // The first load and a running import share one loading view, which goes away only when both
    // are over. The current state is compared first, so repeated calls do not switch the view
    // again.
    const bool loading = _loading || _importsRunning > 0;
    if (loading && _frame->loadState() != PageFrame::LoadState::loading)
        _frame->showLoading();
    else if (!loading && _frame->loadState() == PageFrame::LoadState::loading)
        _frame->showContent();
    const bool ready = _selected.has_value() && _workspace.has_value();
    _continueButton->setEnabled(ready);
    // Disabled, it stands back on the surface colour instead of a faded accent.
    style::toggleClass(_continueButton, u"primary"_s, ready);
}

void PlatformPublisherEntryPage::notify(const QString &message)
{
    showVSnackBar(this, message);
}

// A failed request leaves the list empty, and the page still comes out of its loading view, only
// without chips.
QCoro::Task<> PlatformPublisherEntryPage::_load()
{
    QPointer self = this;
    QList<QJsonObject> platforms;
    try {
        platforms = co_await ApiService::getPlatforms();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    _platforms = platforms;
    // Cleared before refresh(), which would otherwise keep the loading view up.
    _loading = false;
    rebuildChips();
    refresh();
}

// Opens the composer on top of this page and waits for its result. It does nothing without a
// selection or a workspace, the same condition that enables the button, which also covers direct
// calls.
QCoro::Task<> PlatformPublisherEntryPage::_continue()
{
    if (!_selected || !_workspace)
        co_return;
    QPointer self = this;
    const QString id = *_selected;
    const Workspace workspace = *_workspace;
    // The builder captures copies and not the page, so it depends neither on the page's lifetime
    // nor on a later selection.
    std::function<QWidget *()> build = [id, workspace] {
        return platform_composer_router::newComposerForPlatform(id, workspace);
    };
    // The route is named after the screen and not the platform: "tiktok" gives
    // "/TikTokComposerPage".
    const QString route = u"/"_s + platform_composer_router::composerPageFor(id);
    const std::optional<QVariant> result = co_await animations::navigateTo(this, route, std::move(build));
    // This screen stays; the saved post is news for the screen behind it once this one is left.
    if (self && result && result->toBool())
        _composerSaved = true;
}

// Reports true only once a composer has saved; otherwise the page closes without a result. The
// flag is not reset, so one save counts even if a later composer is left without saving.
void PlatformPublisherEntryPage::leave()
{
    if (_composerSaved)
        animations::popWithResult(this, true);
    else
        animations::safePop(this);
}

void PlatformPublisherEntryPage::keyPressEvent(QKeyEvent *event)
{
    // Before a save there is no result to hand over, so a back key takes the ordinary way through
    // QWidget.
    if (_composerSaved && PageNavigator::isBackKey(event)) {
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Asks for a file, reads it, uploads it and closes the page with true. The import counter covers
// only the upload, so the loading view is not up while the file dialog is open.
QCoro::Task<> PlatformPublisherEntryPage::_handleBulkCSVImport()
{
    if (!_workspace) {
        notify(u"Please select or create a workspace first."_s);
        co_return;
    }
    if (_importsRunning > 0)
        co_return;
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{engine::FileFilter{u"CSV files"_s, {u"csv"_s}}};
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a CSV file"_s, filters);
    } catch (const std::exception &) {
        // A dialog that fails is treated like one that was cancelled: nothing is said and nothing
        // changes.
        co_return;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    const std::optional<QByteArray> bytes = readCsv(*path);
    if (!bytes) {
        notify(u"Could not read file bytes."_s);
        co_return;
    }
    // The request's values are locals of the coroutine, so they live on through the wait even if
    // the page does not.
    const QString workspaceId = _workspace->id;
    const QByteArray contents = *bytes;
    const QString fileName = QFileInfo(*path).fileName();
    // Where the page still exists after the upload, both the success and the error path must lower
    // the counter before they call refresh(), or the loading view would stay.
    ++_importsRunning;
    refresh();
    try {
        const QJsonObject answer = co_await ApiService::importSocialPostsCSV(workspaceId, contents, fileName);
        if (!self)
            co_return;
        --_importsRunning;
        refresh();
        // Said on the screen this one goes back to, which reloads.
        const QPointer<PageNavigator> navigator = PageNavigator::of(this);
        // Popping can destroy this page, so the navigator is fetched beforehand and what follows
        // relies only on guarded pointers.
        animations::popWithResult(this, true);
        // The message goes to the page now on top; without a navigator, or with this page still on
        // top, it is shown here if the page is alive.
        if (navigator && navigator->topPage() && navigator->topPage() != this)
            showVSnackBar(navigator->topPage(), post_drafts::importedText(answer));
        else if (self)
            notify(post_drafts::importedText(answer));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        --_importsRunning;
        refresh();
        // Row errors take a while to read, one a line.
        showVSnackBar(this, error_text::sentencePerLine(error), SnackBarOptions{}.withIsError(true).withDurationMs(8000));
    }
}
