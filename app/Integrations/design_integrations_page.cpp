/*
 * Shows the design tools with their connection state and the library of assets imported from them.
 * _load() reads status and assets together, and redraw() rebuilds the whole body from those two,
 * the selected tab and the busy flag, so each change of state is followed by a redraw.
 * Disconnecting, importing a link and connecting with a token run through whileBusy(), which
 * reports the outcome and reloads after success. A browser sign-in ends outside the app, so there
 * the user refreshes by hand. Coroutines hold a guarded pointer to the page and test it after a
 * wait before touching members.
 */
#include "Integrations/design_integrations_page.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Integrations/design_browser.h"
#include "Integrations/integration_logo.h"
#include "Services/Api/supabase_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/dialog_result.h"
#include "UI/Feedback/in_window_dialog.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/elided_label.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "connector_links.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The aspect is width divided by height, so a tile of the full 220 pixels is 220 / 0.85, rounded
// to 259 pixels, high.
constexpr int kTileMaxWidth = 220;
constexpr int kTileGap = 12;
constexpr double kTileAspect = 0.85;
// The tab that filters nothing. It is no provider's id, so it has to be tested before a tab is
// looked up with design_tools::provider().
const QString kAll = u"all"_s;

// A number becomes text with up to 15 significant digits, so 12345678 stays "12345678". A missing
// key, null or any other kind gives an empty string, which callers use as the sign to try another
// key.
QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : QString();
}

// Turns a provider id into readable words: "adobe_express" becomes "adobe express". The argument
// is a copy, so the caller's string keeps its underscore.
QString spaced(QString text) { return text.replace(u'_', u' '); }

QLabel *designWrapped(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *label = long_form_ui::label(text, classes, parent);
    label->setWordWrap(true);
    return label;
}

// A tone is an accent's name or a theme colour's (style::setTone).
QPushButton *cardButton(const QString &text, const QString &name, bool filled, const QString &tone, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(36);
    style::addClass(button, filled ? u"tone-fill design-card-button"_s : u"tone-line design-card-button"_s);
    style::setTone(button, tone);
    return button;
}

// A dialog of labelled single-line fields and two buttons; the fields are found by name.
QDialog *fieldDialog(QWidget *parent, const QString &name, const QString &title,
                     const QList<std::pair<QString, QString>> &fields, const QString &accept)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(420);
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(10);
    layout->addWidget(long_form_ui::label(title, u"heading-sm"_s, dialog));
    int index = 0;
    for (const auto &[label, hint] : fields) {
        layout->addWidget(long_form_ui::label(label, u"body-sm-medium"_s, dialog));
        auto *field = new QLineEdit(dialog);
        // The number follows the order of the list: the first field is dialogField0, the second
        // dialogField1. dialogField() builds the same name.
        field->setObjectName(u"dialogField%1"_s.arg(index++));
        field->setAccessibleName(label);
        field->setPlaceholderText(hint);
        field->setMinimumHeight(38);
        layout->addWidget(field);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setObjectName(u"dialogCancel"_s);
    style::addClass(cancel, u"text"_s);
    auto *ok = new QPushButton(accept, dialog);
    ok->setObjectName(u"dialogAccept"_s);
    style::addClass(ok, u"primary"_s);
    // Makes Enter in a field accept the dialog.
    ok->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(ok);
    layout->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

// Gives null when the dialog has no field of that index.
QLineEdit *dialogField(QDialog *dialog, int index)
{
    return dialog->findChild<QLineEdit *>(u"dialogField%1"_s.arg(index));
}

// Tiles of at most kTileMaxWidth, kTileGap apart, as many columns as fit; its height follows,
// through heightForWidth alone: a minimum height set from its last width made the list's scroll
// area resize it without end.
class TileGrid final : public QWidget {
public:
    explicit TileGrid(QWidget *parent = nullptr) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Takes ownership of the tile but does not place it. Positions are set in resizeEvent(), so
    // tiles are added before the grid gets its size; one added later would wait for the next
    // resize.
    void addTile(QWidget *tile)
    {
        tile->setParent(this);
        _tiles.append(tile);
    }
    bool hasHeightForWidth() const override { return true; }
    // At a width of 452 three tiles make two columns of 220 pixels. The rounded-up division gives
    // (3 + 1) / 2 = 2 rows, so the height is 2 × 259 + 12 = 530. With no tiles the result is 0,
    // not a negative gap.
    int heightForWidth(int width) const override
    {
        const auto [columns, tileWidth] = geometryFor(width);
        const int rows = int((_tiles.size() + columns - 1) / columns);
        const int tileHeight = int(std::lround(tileWidth / kTileAspect));
        return rows == 0 ? 0 : rows * tileHeight + (rows - 1) * kTileGap;
    }
    QSize sizeHint() const override { return {kTileMaxWidth * 2 + kTileGap, heightForWidth(kTileMaxWidth * 2 + kTileGap)}; }
    QSize minimumSizeHint() const override { return {120, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Uses the same geometry and rounding as heightForWidth(). If the two differed, the last
        // row would be cut off or leave a strip below it.
        const auto [columns, tileWidth] = geometryFor(width());
        const int tileHeight = int(std::lround(tileWidth / kTileAspect));
        for (qsizetype i = 0; i < _tiles.size(); ++i) {
            // Tiles fill row by row: with three columns, index 4 lands in column 1 of row 1.
            const int column = int(i % columns);
            const int row = int(i / columns);
            _tiles[i]->setGeometry(column * (tileWidth + kTileGap), row * (tileHeight + kTileGap), tileWidth, tileHeight);
        }
    }

private:
    static std::pair<int, int> geometryFor(int width)
    {
        // Rounding up picks the fewest columns that keep a tile within the maximum width. 452
        // gives 464 / 232 = 2 columns of 220, while 453 gives just over 2, hence 3 columns of 143.
        // At least one column is kept, since the callers divide by this number.
        const int columns = qMax(1, int(std::ceil(double(width + kTileGap) / double(kTileMaxWidth + kTileGap))));
        // Whole pixels are used, so a small remainder stays free at the right edge: 500 pixels in
        // three columns gives tiles of 158 and leaves 2 over.
        const int tileWidth = qMax(1, (width - (columns - 1) * kTileGap) / columns);
        return {columns, tileWidth};
    }
    QList<QWidget *> _tiles;
};

} // namespace

DesignIntegrationsPage::DesignIntegrationsPage(QString workspaceId, QString workspaceName, QString initialTab,
                                               QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _workspaceName(std::move(workspaceName))
    , _selectedTab(std::move(initialTab))
{
    // An unknown id makes provider() answer with Canva, whose id then differs from the one asked
    // for. That mismatch sends the page to the tab for all tools instead of a tab with no cards.
    if (_selectedTab != kAll && design_tools::provider(_selectedTab).id != _selectedTab)
        _selectedTab = kAll;
    page_sheet::attach(this, feature_rules::settingsPages);
    // The title is left empty here because redraw() sets it from the selected tab.
    _frame = new PageFrame(this, u"DesignIntegrationsPage"_s, {.title = {}, .body = PageFrame::Body::fixed});
    QVBoxLayout *root = _frame->body();
    _refresh = _frame->addIconAction(AppIcon::refresh, u"Refresh"_s, u"refreshButton"_s, ColorRole::textSecondary);
    connect(_refresh, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_load(), u"DesignIntegrationsPage.load"_s); });
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_load(), u"DesignIntegrationsPage.load"_s); });

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"designScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *content = new QWidget;
    style::addClass(content, u"transparent"_s);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(20, 12, 20, 32);
    _body->setSpacing(14);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);

    // Comes last because _load() runs at once up to its first wait, and before that it already
    // uses _frame and _body.
    detached_task::runDetached(_load(), u"DesignIntegrationsPage.load"_s);
}

// The frame's state is the one record of loading, so the page has no flag of its own to keep in
// step with it.
bool DesignIntegrationsPage::loading() const { return _frame->loadState() == PageFrame::LoadState::loading; }

// Keeps the order of the backend's list. The comparison is exact, so an asset whose provider is
// none of the known tools appears under the tab for all tools alone.
QList<QJsonObject> DesignIntegrationsPage::shownAssets() const
{
    if (_selectedTab == kAll)
        return _assets;
    QList<QJsonObject> shown;
    for (const QJsonObject &asset : _assets)
        if (asset.value(u"provider"_s).toString() == _selectedTab)
            shown.append(asset);
    return shown;
}

void DesignIntegrationsPage::selectTab(const QString &tabId)
{
    if (tabId == _selectedTab)
        return;
    // The tab id may belong to the handler of the clicked chip, which redraw() removes. It is
    // stored first and not read afterwards. Switching tabs filters what is already loaded and
    // sends no request.
    _selectedTab = tabId;
    redraw();
}

// Just a JSON true counts. A provider missing from the answer, a null or the text "true" all read
// as not connected, which is also the state before the first load.
bool DesignIntegrationsPage::isConnected(const QString &providerId) const
{
    return _status.value(providerId).toObject().value(u"is_connected"_s) == QJsonValue(true);
}

// Whether the server reports this tool as set up, read as strictly as isConnected(). It is
// separate from being connected, and without it the ordinary connect button stays disabled.
bool DesignIntegrationsPage::isConfigured(const QString &providerId) const
{
    return _status.value(providerId).toObject().value(u"configured"_s) == QJsonValue(true);
}

void DesignIntegrationsPage::showMessage(const QString &message, bool error)
{
    _lastMessage = message;
    _lastWasError = error;
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(error));
}

// Discards the body and builds it anew. Buttons take their enabled state from _busy at this
// moment, so changing the flag has no visible effect until this runs.
void DesignIntegrationsPage::redraw()
{
    // Set before the load state is looked at, so the title is right under the spinner and the
    // failure notice too.
    _frame->setTitle(_selectedTab == kAll ? u"Design & Assets"_s
                                          : design_tools::provider(_selectedTab).name + u" Integration"_s);

    layout_utils::clearLayout(_body);
    // Under the frame's spinner or failure the body waits for the next good read.
    if (_frame->loadState() != PageFrame::LoadState::idle) {
        Q_EMIT redrawn();
        return;
    }
    _body->addWidget(buildTabs());

    // The closing quote brings the full stop with it, so the sentences below end without one. For
    // a workspace named Studio they end in “Studio”.
    const QString quoted = u"\u201C"_s + _workspaceName + u"\u201D."_s;
    QString intro;
    if (_selectedTab == u"canva"_s)
        intro = u"Connect Canva to import finished social designs & banners into "_s + quoted;
    else if (_selectedTab == u"figma"_s)
        intro = u"Connect Figma via OAuth or personal token to sync UI frames & vectors into "_s + quoted;
    else if (_selectedTab == u"adobe_express"_s)
        intro = u"Import exported designs from Adobe Express into "_s + quoted;
    else
        intro = u"Bring finished designs from Canva, Figma and Adobe Express into "_s + quoted;
    auto *introLabel = designWrapped(intro, u"body-md"_s);
    introLabel->setObjectName(u"introText"_s);
    _body->addWidget(introLabel);

    // A tool's own tab shows its single card, and the tab for all tools shows every card in the
    // list's order.
    for (const design_tools::Provider &provider : design_tools::providers()) {
        if (_selectedTab != kAll && _selectedTab != provider.id)
            continue;
        QWidget *card = providerCard(provider);
        _body->addWidget(card);
        // Measured in the page's font, which the card takes once it is in the page.
        for (auto *button : card->findChildren<QPushButton *>())
            literal_text::keepWhole(button);
    }

    const QList<QJsonObject> shown = shownAssets();
    // In a widget of its own, so that clearing the body takes its labels too.
    auto *headingRow = new QWidget;
    style::addClass(headingRow, u"transparent"_s);
    auto *heading = new QHBoxLayout(headingRow);
    heading->setContentsMargins(0, 0, 0, 0);
    // On a tool's tab the id itself is the heading: "adobe_express" gives "ADOBE EXPRESS Assets".
    auto *headingLabel = long_form_ui::label(
        _selectedTab == kAll ? u"Asset library"_s : spaced(_selectedTab).toUpper() + u" Assets"_s, u"title-md"_s);
    headingLabel->setObjectName(u"libraryHeading"_s);
    heading->addWidget(headingLabel);
    heading->addStretch(1);
    auto *count = long_form_ui::label(QString::number(shown.size()), u"body-md"_s);
    count->setObjectName(u"libraryCount"_s);
    heading->addWidget(count);
    _body->addSpacing(6);
    _body->addWidget(headingRow);

    if (shown.isEmpty()) {
        auto *box = new QFrame;
        box->setObjectName(u"emptyLibrary"_s);
        style::addClass(box, u"surface"_s);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(20, 28, 20, 28);
        const QString text = _selectedTab == kAll
                                 ? u"Nothing imported yet. Connect a design tool above and pull in your first asset."_s
                                 : u"No "_s + _selectedTab + u" assets imported yet. Connect and import designs above."_s;
        auto *label = designWrapped(text, u"body-md"_s, box);
        label->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(label);
        _body->addWidget(box);
    } else {
        _body->addWidget(assetGrid(shown));
    }
    _body->addStretch(1);
    Q_EMIT redrawn();
}

// A chip without an accent, the one for all tools, takes the theme's primary colour and a general
// image icon instead of a logo. Whether it is selected is fixed while building, so a tab change
// needs new chips, which redraw() provides.
QToolButton *DesignIntegrationsPage::_buildTabChip(const QString &tabId, const QString &label, const QString &logoType,
                                                   std::optional<AccentToken> accent)
{
    const AppColors colors = AppThemeContext::colors(this);
    const bool selected = tabId == _selectedTab;
    const QColor fill = accent ? accentColor(*accent) : colors.primary;
    auto *chip = new QToolButton;
    chip->setObjectName(u"tab:"_s + tabId);
    chip->setText(label);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // 36 device pixels at a ratio of 2 make an 18×18 mark, so it stays sharp on dense screens. The
    // painter below works in the 18-unit coordinates.
    QPixmap mark(36, 36);
    mark.setDevicePixelRatio(2.0);
    mark.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into an icon, as a pixmap
        // should not be copied while it is being painted on.
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        if (logoType.isEmpty())
            icons::paint(p, QRectF(0, 0, 18, 18), AppIcon::image, selected ? QColor(Qt::white) : colors.textPrimary);
        else
            integration_logo::paint(p, QRectF(0, 0, 18, 18), logoType, fill);
    }
    chip->setIcon(QIcon(mark));
    chip->setIconSize(QSize(18, 18));
    style::addClass(chip, selected ? u"tone-fill design-tab design-tab-on"_s : u"tone-hover-edge design-tab"_s);
    style::setTone(chip, accent ? accentName(*accent) : u"primary"_s);
    connect(chip, &QToolButton::clicked, this, [this, tabId] { selectTab(tabId); });
    return chip;
}

QWidget *DesignIntegrationsPage::buildTabs()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"tabRow"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    style::addClass(scroll, u"transparent"_s);
    auto *strip = new QWidget;
    style::addClass(strip, u"transparent"_s);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 2, 0, 6);
    row->setSpacing(8);
    row->addWidget(_buildTabChip(kAll, u"All Design Tools"_s, {}, std::nullopt));
    for (const design_tools::Provider &provider : design_tools::providers())
        row->addWidget(_buildTabChip(provider.id, provider.name, provider.logoType, provider.accent));
    row->addStretch(1);
    scroll->setWidget(strip);
    // Measured after the last chip is in, since the strip's size hint comes from its chips. The
    // height is fixed because this row scrolls sideways and must not take up spare height in the
    // page.
    scroll->setFixedHeight(strip->sizeHint().height() + 14);
    return scroll;
}

// Three cases decide the buttons. A connected tool offers browsing and disconnecting. Adobe
// Express without a connection still offers the link import, and a sign-in if the server is set up
// for it. Any other tool offers just its connect button.
QWidget *DesignIntegrationsPage::providerCard(const design_tools::Provider &provider)
{
    const AppColors colors = AppThemeContext::colors(this);
    const bool connected = isConnected(provider.id);
    const bool configured = isConfigured(provider.id);
    const bool express = provider.id == u"adobe_express"_s;
    auto *card = new QFrame;
    card->setObjectName(u"providerCard:"_s + provider.id);
    style::addClass(card, u"tone-wash design-provider"_s);
    style::setTone(card, provider.accent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new IntegrationLogo(provider.logoType, provider.brand(), 44, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(long_form_ui::label(provider.name, u"title-md"_s, card));
    texts->addWidget(designWrapped(provider.description, u"body-sm"_s, card));
    top->addLayout(texts, 1);
    if (connected) {
        auto *check = new QLabel(card);
        check->setObjectName(u"connectedMark"_s);
        check->setPixmap(icons::pixmap(AppIcon::checkCircle, colors.success, 22));
        top->addWidget(check, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    // Adobe Express gets no such note, because importing an exported link works there without a
    // sign-in.
    if (!express && !configured) {
        auto *note = designWrapped(u"Not configured on the server yet \u2014 add the "_s + provider.name
                                 + u" client ID, secret and redirect URI to the backend environment."_s,
                             u"body-sm text-warning"_s, card);
        note->setObjectName(u"notConfiguredNote"_s);
        column->addWidget(note);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QString id = provider.id;
    // Copied into the button handlers, which run long after this method has returned. The add
    // helper below captures by reference instead and is used during this call alone.
    const auto run = [this](QCoro::Task<> task, const QString &what) { detached_task::runDetached(std::move(task), what); };
    const auto add = [&](QPushButton *button) { buttons->addWidget(button); return button; };
    if (connected) {
        auto *browse = add(cardButton(express ? u"Import link"_s : u"Browse & import"_s, u"browseButton"_s, true,
                                      accentName(provider.accent), card));
        auto *disconnect = add(cardButton(u"Disconnect"_s, u"disconnectButton"_s, false, u"error"_s, card));
        // While one action runs, the buttons that start another are disabled. The redraw that
        // follows the end of the action builds them enabled again.
        browse->setEnabled(!_busy);
        disconnect->setEnabled(!_busy);
        connect(browse, &QPushButton::clicked, this, [this, id, run] { run(_browse(id), u"Design.browse"_s); });
        connect(disconnect, &QPushButton::clicked, this, [this, id, run] { run(_disconnect(id), u"Design.disconnect"_s); });
    } else if (express) {
        auto *import = add(cardButton(u"Import export link"_s, u"browseButton"_s, true, accentName(provider.accent), card));
        import->setEnabled(!_busy);
        connect(import, &QPushButton::clicked, this, [this, id, run] { run(_browse(id), u"Design.browse"_s); });
        // Stays enabled during other actions, as it opens a web page and changes nothing here.
        auto *open = add(cardButton(u"Open Express"_s, u"openExpressButton"_s, false, u"text"_s, card));
        connect(open, &QPushButton::clicked, this,
                [this] { link_opener::openLink(this, QString::fromUtf8(build_settings::adobeExpressUrl)); });
        if (configured) {
            auto *signIn = add(cardButton(u"Sign in"_s, u"connectButton"_s, false, accentName(provider.accent), card));
            signIn->setEnabled(!_busy);
            connect(signIn, &QPushButton::clicked, this, [this, id, run] { run(_connect(id), u"Design.connect"_s); });
        }
    } else {
        auto *connectButton = add(cardButton(u"Connect "_s + provider.name, u"connectButton"_s, true, accentName(provider.accent), card));
        // Needs both an idle page and a server set up for the tool. In the second case the note
        // above tells the user why the button is off.
        connectButton->setEnabled(!_busy && configured);
        connect(connectButton, &QPushButton::clicked, this, [this, id, run] { run(_connect(id), u"Design.connect"_s); });
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

QWidget *DesignIntegrationsPage::assetGrid(const QList<QJsonObject> &assets)
{
    const AppColors colors = AppThemeContext::colors(this);
    auto *grid = new TileGrid;
    grid->setObjectName(u"assetGrid"_s);
    for (const QJsonObject &asset : assets) {
        const QString id = textOf(asset, u"id"_s);
        auto *tile = new QFrame;
        tile->setObjectName(u"assetCard"_s);
        tile->setProperty("assetId", id);
        style::addClass(tile, u"card"_s);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(4);
        // The small preview is preferred and the file itself is the fallback. If neither has an
        // address, DesignPicture draws a plain box, since no placeholder logo is set here.
        QString picture = textOf(asset, u"thumbnail_url"_s);
        if (picture.isEmpty())
            picture = textOf(asset, u"file_url"_s);
        auto *image = new DesignPicture(picture, 14, tile);
        image->setObjectName(u"assetPicture"_s);
        image->setMinimumHeight(60);
        column->addWidget(image, 1);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 0, 4, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString titleText = asset.value(u"title"_s).isString() ? asset.value(u"title"_s).toString() : u"Untitled"_s;
        auto *title = new ElidedLabel(titleText, tile);
        title->setObjectName(u"assetTitle"_s);
        style::setClass(title, u"body-sm-medium"_s);
        // The label shortens a long title to fit the tile, so the tooltip carries the full text.
        title->setToolTip(titleText);
        texts->addWidget(title);
        auto *source = long_form_ui::label(spaced(textOf(asset, u"provider"_s)), u"caption"_s, tile);
        source->setObjectName(u"assetProvider"_s);
        texts->addWidget(source);
        row->addLayout(texts, 1);
        auto *more = new QToolButton(tile);
        more->setObjectName(u"assetMenuButton"_s);
        more->setToolTip(u"More"_s);
        more->setAccessibleName(u"More"_s);
        more->setAutoRaise(true);
        more->setIcon(icons::icon(AppIcon::moreHorizontal, colors.textSecondary));
        more->setPopupMode(QToolButton::InstantPopup);
        more->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
        // The button is made the menu's parent because setMenu() does not take ownership. The menu
        // thus goes away with its tile on the next redraw.
        auto *menu = new QMenu(more);
        menu->setObjectName(u"assetMenu"_s);
        // Prefers the design's own address at the tool and falls back to the imported file. With
        // neither, the menu entry stays but does nothing.
        QString original = textOf(asset, u"source_url"_s);
        if (original.isEmpty())
            original = textOf(asset, u"file_url"_s);
        QAction *open = menu->addAction(u"Open original"_s);
        open->setObjectName(u"openOriginal"_s);
        connect(open, &QAction::triggered, this, [this, original] {
            if (!original.isEmpty())
                link_opener::openLink(this, original);
        });
        QAction *remove = menu->addAction(u"Delete"_s);
        remove->setObjectName(u"deleteAsset"_s);
        // The id is captured by value, as the asset it came from is gone when the menu is used.
        connect(remove, &QAction::triggered, this,
                [this, id] { detached_task::runDetached(deleteAsset(id), u"Design.deleteAsset"_s); });
        more->setMenu(menu);
        row->addWidget(more, 0, Qt::AlignVCenter);
        column->addLayout(row);
        grid->addTile(tile);
    }
    return grid;
}

QCoro::Task<> DesignIntegrationsPage::_load()
{
    QPointer self = this;
    // The frame's state changes before the redraw, which then finds it not idle and leaves the
    // body empty under the spinner. The later redraw likewise follows showContent() or
    // showError().
    _frame->showLoading();
    redraw();
    try {
        const QString workspace = _workspaceId;
        const QJsonObject status = co_await SupabaseService::getDesignStatus(workspace);
        const QList<QJsonObject> assets = co_await SupabaseService::listDesignAssets(workspace);
        if (!self)
            co_return;
        // Both answers are in before either is stored. If the second request fails, the page does
        // not end up with a new status beside an old library.
        _status = status;
        _assets = assets;
        _error.reset();
        _frame->showContent();
    } catch (...) {
        if (!self)
            co_return;
        // The last good load stays for the next good read; the frame says why this one failed.
        _error = describeError(std::current_exception());
        _frame->showError(*_error);
    }
    redraw();
}

// Figma first asks which way to connect, and the other tools go straight to the browser sign-in.
// The busy flag covers the request for the link, not the sign-in itself, whose end this method
// does not see.
QCoro::Task<> DesignIntegrationsPage::_connect(QString providerId)
{
    QPointer self = this;
    const design_tools::Provider provider = design_tools::provider(providerId);
    if (provider.id == u"figma"_s) {
        auto *content = new QWidget;
        content->setObjectName(u"figmaMethodSheet"_s);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(8);
        const AppColors colors = AppThemeContext::colors(this);
        // The helper uses references to locals and is called just before the wait below. The click
        // handlers inside it outlive that call, so they hold copies of the sheet's content and the
        // value.
        const auto option = [&](const QString &name, AppIcon icon, const QString &title, const QString &subtitle,
                                const QString &value) {
            auto *button = new QPushButton(content);
            button->setObjectName(name);
            button->setCursor(Qt::PointingHandCursor);
            button->setIcon(icons::icon(icon, colors.textPrimary));
            button->setText(subtitle.isEmpty() ? title : title + u"\n"_s + subtitle);
            button->setStyleSheet(u"QPushButton { text-align: left; padding: 10px 14px; border-radius: 12px; }"_s);
            connect(button, &QPushButton::clicked, content, [content, value] { VSheet::close(content, value); });
            column->addWidget(button);
        };
        option(u"tokenOption"_s, AppIcon::lock, u"Personal access token"_s,
               u"Fastest \u2014 paste a token from Figma settings"_s, u"token"_s);
        option(u"oauthOption"_s, AppIcon::link, u"Sign in with Figma (OAuth)"_s, {}, u"oauth"_s);
        const VSheetOptions options{u"Connect Figma"_s};
        // The wait ends with the value passed to VSheet::close(), "token" or "oauth", or with none
        // when no option was chosen. In that case the method leaves before _busy is set, so
        // nothing has to be undone.
        const std::optional<QVariant> chosen = co_await VSheet::open(this, content, options);
        if (!self || !chosen)
            co_return;
        if (chosen->toString() == u"token"_s) {
            co_await _connectFigmaToken();
            co_return;
        }
    }
    _busy = true;
    redraw();
    try {
        const QString id = provider.id;
        const QString workspace = _workspaceId;
        const QString link = co_await SupabaseService::startDesignAuth(id, workspace);
        if (!self)
            co_return;
        // Thrown so that an empty link takes the same way out as a failed request: an error
        // message, then the busy flag released.
        if (link.isEmpty())
            throw AppError(u"The server gave no sign-in link. Try again."_s);
        // The hint appears when the link did open. It asks for a refresh because no reload follows
        // here.
        if (link_opener::openLink(this, link))
            showMessage(u"Finish the "_s + provider.name + u" sign-in, then tap refresh."_s, false);
    } catch (...) {
        if (!self)
            co_return;
        showMessage(describeError(std::current_exception()), true);
    }
    _busy = false;
    redraw();
}

QCoro::Task<> DesignIntegrationsPage::_connectFigmaToken()
{
    QPointer self = this;
    QDialog *dialog = fieldDialog(this, u"figmaTokenDialog"_s, u"Connect Figma"_s,
                                  {{u"Figma personal access token"_s, u"figd_\u2026"_s}}, u"Connect"_s);
    // Guarded, because the field belongs to the dialog and may be gone by the time the wait is
    // over.
    QPointer<QLineEdit> field = dialogField(dialog, 0);
    // A secret: shown as dots and never copied out of the field.
    field->setEchoMode(QLineEdit::Password);
    in_window_dialog::open(dialog);
    const int result = co_await dialog_result::of(dialog);
    // The dialog is deleted on the next turn of the loop; its field is emptied now either way.
    QString token = field ? field->text().trimmed() : QString();
    if (field)
        field->clear();
    // Tested after the field has been read and emptied, so a cancelled dialog does not keep the
    // token in its field either.
    if (!self || result != QDialog::Accepted)
        co_return;
    const QString workspace = _workspaceId;
    // The token is captured by reference, so that clearing it in the step clears this method's
    // variable. That holds because this coroutine waits for whileBusy() below and keeps the
    // variable alive until the step has ended.
    std::function<QCoro::Task<QString>()> step = [&token, workspace]() -> QCoro::Task<QString> {
        const std::optional<QString> account = co_await SupabaseService::connectFigmaToken(token, workspace);
        token.clear();
        const QString message =
            account && !account->isEmpty() ? u"Figma connected as "_s + *account + u"."_s : u"Figma connected."_s;
        co_return message;
    };
    co_await whileBusy(std::move(step));
    // Covers a failed request, where the exception skips the clear inside the step.
    token.clear();
}

QCoro::Task<> DesignIntegrationsPage::_disconnect(QString providerId)
{
    const design_tools::Provider provider = design_tools::provider(providerId);
    const QString workspace = _workspaceId;
    // The step captures copies and not the page, so it can finish even if the page is closed
    // during the request. Its text is shown by whileBusy() if the page is still there.
    std::function<QCoro::Task<QString>()> step = [provider, workspace]() -> QCoro::Task<QString> {
        const QString id = provider.id;
        co_await SupabaseService::disconnectDesign(id, workspace);
        co_return provider.name + u" disconnected."_s;
    };
    co_await whileBusy(std::move(step));
}

// One acting step under the busy flag: on success its message and a reload of status and
// library, on failure the failure's message alone.
QCoro::Task<> DesignIntegrationsPage::whileBusy(std::function<QCoro::Task<QString>()> step)
{
    QPointer self = this;
    _busy = true;
    redraw();
    try {
        const QString message = co_await step();
        if (!self)
            co_return;
        showMessage(message, false);
        // The flag stays set through the reload, so the buttons return with the new status.
        // _load() shows its own failures in the frame, which leaves the catch below to the step.
        co_await _load();
    } catch (...) {
        if (!self)
            co_return;
        showMessage(describeError(std::current_exception()), true);
    }
    // The page may have been closed during the reload, so it is tested once more before the flag
    // is released.
    if (!self)
        co_return;
    _busy = false;
    redraw();
}

QCoro::Task<> DesignIntegrationsPage::_importUrl(QString providerId)
{
    QPointer self = this;
    const design_tools::Provider provider = design_tools::provider(providerId);
    QDialog *dialog = fieldDialog(this, u"importLinkDialog"_s, u"Import from "_s + provider.name,
                                  {{u"Exported file link (https://\u2026)"_s, u"https://"_s}, {u"Title (optional)"_s, {}}},
                                  u"Import"_s);
    QPointer<QLineEdit> linkField = dialogField(dialog, 0);
    QPointer<QLineEdit> titleField = dialogField(dialog, 1);
    in_window_dialog::open(dialog);
    const int result = co_await dialog_result::of(dialog);
    // Closing the dialog without accepting imports nothing. The fields are tested as well, since
    // they vanish with the dialog, and their text is read right away, before any further wait.
    if (!self || result != QDialog::Accepted || !linkField || !titleField)
        co_return;
    const QString link = linkField->text().trimmed();
    const QString titleText = titleField->text().trimmed();
    // An empty title is passed as none, so the service can tell "not given" from a title the user
    // typed.
    const std::optional<QString> title = titleText.isEmpty() ? std::nullopt : std::optional(titleText);
    const QString id = provider.id;
    const QString workspace = _workspaceId;
    std::function<QCoro::Task<QString>()> step = [id, title, link, workspace]() -> QCoro::Task<QString> {
        co_await SupabaseService::importDesignUrl(id, title, link, workspace);
        co_return u"Imported into your asset library."_s;
    };
    co_await whileBusy(std::move(step));
}

QCoro::Task<> DesignIntegrationsPage::_browse(QString providerId)
{
    QPointer self = this;
    // Adobe Express has no listing to browse, so its button leads to the link dialog, which
    // reloads through whileBusy(). The other tools open the browser modal.
    if (providerId == u"adobe_express"_s) {
        co_await _importUrl(providerId);
        co_return;
    }
    const QString workspace = _workspaceId;
    // The builder holds copies of the two ids and not the page, so it does not depend on when the
    // navigation calls it.
    std::function<QWidget *()> build = [workspace, providerId]() -> QWidget * {
        return new DesignBrowserModal(workspace, providerId);
    };
    const QString route = u"/DesignBrowserModal"_s;
    (void)co_await animations::navigateTo(this, route, std::move(build));
    if (!self)
        co_return;
    // Runs however the modal was closed, as its result is ignored. An import made there shows up
    // in the library without a manual refresh.
    co_await _load();
}

// Works without the busy flag, so the cards stay usable while the request runs. The id is a
// parameter by value because the reload removes the tile whose menu handler holds the original.
QCoro::Task<> DesignIntegrationsPage::deleteAsset(QString assetId)
{
    QPointer self = this;
    try {
        co_await SupabaseService::deleteDesignAsset(assetId);
        if (!self)
            co_return;
        // The library is read again instead of dropping the asset locally, so the page shows what
        // the backend holds. If the deletion fails, this is skipped and the tiles stay as they
        // were, with a message.
        co_await _load();
    } catch (...) {
        if (!self)
            co_return;
        showMessage(describeError(std::current_exception()), true);
    }
}
