/*
 * Lists the designs of a Canva account or the frames of a Figma file and imports a chosen one. The
 * modal keeps its whole state in a few members, and redraw() rebuilds the list from them, so a
 * change to that state shows once redraw() runs. Both _load() and _import() are coroutines that
 * set their state, redraw, wait for the backend and redraw again, checking after the wait that the
 * modal still exists. The provider table and the Figma key parser serve the modal, and
 * DesignPicture draws the thumbnail of each row.
 */
#include "Integrations/design_browser.h"

#include "Components/long_form_common.h"
#include "Integrations/integration_logo.h"
#include "Services/Api/supabase_service.h"
#include "Services/Backend/network_image_loader.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace design_tools {

// Built on the first call and kept until the program ends, so references into the list stay valid.
// The order matters: provider() falls back to the first entry, and the integrations page lays out
// its tabs and cards in this order.
const QList<Provider> &providers()
{
    static const QList<Provider> list = {
        {u"canva"_s, u"Canva"_s, AccentToken::canva, u"canva"_s,
         u"Pull finished designs straight into your workspace library."_s},
        {u"figma"_s, u"Figma"_s, AccentToken::figma, u"figma"_s,
         u"Import frames and components as ready-to-post images."_s},
        {u"adobe_express"_s, u"Adobe Express"_s, AccentToken::adobe, u"adobe"_s,
         u"Design in Express, then import the exported link in one tap."_s},
    };
    return list;
}

// An unknown id gives no error, so a caller that must tell the difference compares the returned id
// with the one it asked for. The list must never be empty, because the fallback takes its first
// entry.
const Provider &provider(const QString &id)
{
    for (const Provider &candidate : providers())
        if (candidate.id == id)
            return candidate;
    return providers().first();
}

QString extractFigmaKey(const QString &text)
{
    // Text without a slash cannot be a link and is taken as a bare key, before any URL parsing.
    if (!text.contains(u'/'))
        return text;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return text;
    const QStringList segments = url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
        if (segments[i] == u"file"_s || segments[i] == u"design"_s)
            return segments[i + 1];
    return text;
}

} // namespace design_tools

// ---- DesignPicture ----

DesignPicture::DesignPicture(QString address, int radius, QWidget *parent)
    : QWidget(parent)
    , _address(std::move(address))
    , _radius(radius)
{
    // A cached picture is there for the first paint; otherwise the box is painted empty until
    // load() finishes. With no address nothing is requested, and paintEvent() may draw the logo
    // instead.
    if (!_address.isEmpty()) {
        if (const auto cached = NetworkImageLoader::instance().cached(_address))
            _pixmap = *cached;
        else
            detached_task::runDetached(load(), u"DesignPicture.load"_s);
    }
}

void DesignPicture::setPlaceholderLogo(const QString &logoType, const QColor &color)
{
    _logoType = logoType;
    _logoColor = color;
    update();
}

// The widget can be deleted while the picture is on its way, for example when the list is rebuilt,
// so each path tests the guarded pointer before it touches a member. The address is copied into
// the coroutine's own frame for the same reason.
QCoro::Task<> DesignPicture::load()
{
    QPointer self = this;
    const QString address = _address;
    try {
        const QPixmap picture = co_await NetworkImageLoader::instance().load(address);
        if (!self)
            co_return;
        _pixmap = picture;
    } catch (...) {
        if (!self)
            co_return;
        _failed = true;
    }
    // Reached after success and failure alike, since either one changes what paintEvent() draws.
    update();
}

void DesignPicture::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    clip.addRoundedRect(box, _radius, _radius);
    p.setClipPath(clip);
    p.fillRect(box, colors.surface);
    if (!_pixmap.isNull()) {
        // Covers the box without distortion and cuts off the excess. A 200×100 picture in a 48×48
        // box scales to 96×48 and is placed at x = -24, so the clip path trims 24 pixels from each
        // side.
        const QSizeF scaled = QSizeF(_pixmap.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        p.drawPixmap(target, _pixmap, QRectF(_pixmap.rect()));
        return;
    }
    // The mark is a centred square of half the shorter side, 24 pixels in a 48-pixel box. A failed
    // load takes precedence over the logo, and while an address is still loading neither is drawn.
    const qreal side = qMin(box.width(), box.height()) * 0.5;
    const QRectF mark(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    if (_failed)
        icons::paint(p, mark, AppIcon::image, colors.textTertiary);
    else if (_address.isEmpty() && !_logoType.isEmpty())
        integration_logo::paint(p, mark, _logoType, _logoColor);
}

// ---- DesignBrowserModal ----

namespace {

// Ids may arrive as text or as a number. Fifteen significant digits keep an id such as 12345678 in
// plain digits, where the default of six would give 1.23457e+07. Any other kind gives an empty
// string.
QString designIdOf(const QJsonObject &item)
{
    const QJsonValue id = item.value(u"id"_s);
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return QString::number(id.toDouble(), 'g', 15);
    return {};
}

std::optional<QString> titleOf(const QJsonObject &item)
{
    const QJsonValue title = item.value(u"title"_s);
    return title.isString() ? std::optional(title.toString()) : std::nullopt;
}

QString pageOf(const QJsonObject &item)
{
    const QJsonValue page = item.value(u"page"_s);
    if (page.isString())
        return page.toString();
    return page.isDouble() ? QString::number(page.toInt()) : QString();
}

} // namespace

DesignBrowserModal::DesignBrowserModal(QString workspaceId, QString providerId, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _provider(design_tools::provider(providerId))
{
    auto *frame = new PageFrame(this, u"DesignBrowserModal"_s, {.title = _provider.name, .body = PageFrame::Body::fixed});
    QVBoxLayout *root = frame->body();

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *body = new QWidget;
    style::addClass(body, u"transparent"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 32);
    column->setSpacing(12);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // Figma needs a file before it can list anything, so just this provider gets the field and
    // button. For the others _search and _searchButton stay null, which redraw() and _load() have
    // to respect.
    if (_provider.id == u"figma"_s) {
        column->addWidget(long_form_ui::label(u"Figma file URL or key"_s, u"body-sm-medium"_s, body));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        _search = new QLineEdit(body);
        _search->setObjectName(u"figmaFileField"_s);
        _search->setPlaceholderText(u"https://www.figma.com/design/AbC123xyz/Brand-Kit"_s);
        _search->setMinimumHeight(40);
        row->addWidget(_search, 1);
        _searchButton = new QPushButton(body);
        _searchButton->setObjectName(u"figmaSearchButton"_s);
        _searchButton->setToolTip(u"Search"_s);
        _searchButton->setAccessibleName(u"Search"_s);
        _searchButton->setIcon(icons::icon(AppIcon::search, Qt::white));
        _searchButton->setMinimumSize(44, 40);
        style::addClass(_searchButton, u"primary"_s);
        row->addWidget(_searchButton);
        column->addLayout(row);
        const auto search = [this] { detached_task::runDetached(_load(), u"DesignBrowser.load"_s); };
        connect(_searchButton, &QPushButton::clicked, this, search);
        connect(_search, &QLineEdit::returnPressed, this, search);
    }
    _list = new QVBoxLayout;
    _list->setSpacing(10);
    column->addLayout(_list);
    column->addStretch(1);

    // Draws the opening state, which for Figma is the hint to paste a link. It needs _list, so it
    // comes after the layout is built. Canva needs no input and starts its listing straight away.
    redraw();
    if (_provider.id == u"canva"_s)
        detached_task::runDetached(_load(), u"DesignBrowser.load"_s);
}

// Rebuilds every row from the members. Spinner, error and rows are independent: during a new
// search, or after a failed one, the rows of the last good listing stay below. The empty text
// appears just when there is nothing else to show.
void DesignBrowserModal::redraw()
{
    layout_utils::clearLayout(_list);
    const AppColors colors = AppThemeContext::colors(this);
    if (_searchButton)
        _searchButton->setEnabled(!_loading);
    if (_loading) {
        auto *spinner = new ProgressSpinner(28, 3, ColorRole::primary);
        spinner->setObjectName(u"listingSpinner"_s);
        _list->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    if (_error) {
        auto *error = long_form_ui::label(*_error, u"body-sm text-error"_s);
        error->setObjectName(u"browserError"_s);
        error->setWordWrap(true);
        _list->addWidget(error);
    }
    if (!_loading && _items.isEmpty() && !_error) {
        const QString text = _provider.id == u"figma"_s ? u"Paste a Figma file link above to list its frames."_s
                                                         : u"No designs found in this Canva account yet."_s;
        auto *empty = long_form_ui::label(text, u"body-md"_s);
        empty->setObjectName(u"browserEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        _list->addSpacing(24);
        _list->addWidget(empty);
    }
    for (const QJsonObject &item : std::as_const(_items))
        _list->addWidget(itemRow(item));
    (void)colors;
    Q_EMIT redrawn();
}

QWidget *DesignBrowserModal::itemRow(const QJsonObject &item)
{
    const AppColors colors = AppThemeContext::colors(this);
    const QString id = designIdOf(item);
    auto *card = new QFrame;
    card->setObjectName(u"designItem"_s);
    card->setProperty("itemId", id);
    style::addClass(card, u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *picture = new DesignPicture(item.value(u"thumbnail_url"_s).toString(), 10, card);
    picture->setFixedSize(48, 48);
    picture->setPlaceholderLogo(_provider.logoType, _provider.brand());
    row->addWidget(picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = long_form_ui::label(titleOf(item).value_or(u"Untitled"_s), u"body-md-medium"_s, card);
    title->setObjectName(u"itemTitle"_s);
    texts->addWidget(title);
    const QString page = pageOf(item);
    if (_provider.id == u"figma"_s && !page.isEmpty())
        texts->addWidget(long_form_ui::label(page, u"caption"_s, card));
    row->addLayout(texts, 1);
    // The row being imported has a spinner in place of its button. _importingId is none when
    // nothing is running, and none equals no id, not even an empty one.
    if (_importingId == id) {
        auto *spinner = new ProgressSpinner(20, 2, ColorRole::primary, card);
        spinner->setObjectName(u"importSpinner"_s);
        row->addWidget(spinner);
    } else {
        auto *import = new QToolButton(card);
        import->setObjectName(u"importButton"_s);
        import->setToolTip(u"Import"_s);
        import->setAccessibleName(u"Import"_s);
        import->setAutoRaise(true);
        import->setCursor(Qt::PointingHandCursor);
        import->setIcon(icons::icon(AppIcon::download, colors.primary, 22));
        import->setIconSize(QSize(22, 22));
        // The item is captured by value because the button lives on after this call and its
        // reference have ended.
        connect(import, &QToolButton::clicked, this,
                [this, item] { detached_task::runDetached(_import(item), u"DesignBrowser.import"_s); });
        row->addWidget(import);
    }
    return card;
}

QCoro::Task<> DesignBrowserModal::_load()
{
    QPointer self = this;
    _loading = true;
    _error.reset();
    redraw();
    try {
        QList<QJsonObject> items;
        QString key;
        if (_provider.id == u"figma"_s) {
            // Trimmed first, so a field holding just spaces counts as empty. The exception goes
            // through the same catch as a failed request and ends up as the error line above the
            // list.
            key = design_tools::extractFigmaKey(_search->text().trimmed());
            if (key.isEmpty())
                throw AppError(u"Paste a full Figma file URL or enter its key"_s);
            const QString workspace = _workspaceId;
            items = co_await SupabaseService::listFigmaFrames(workspace, key);
        } else {
            const QString workspace = _workspaceId;
            items = co_await SupabaseService::listCanvaDesigns(workspace);
        }
        if (!self)
            co_return;
        // Rows and key are replaced together and after success alone. If a second search fails,
        // the old rows stay and still import from the file they came from.
        _items = items;
        _listedKey = key;
    } catch (...) {
        if (!self)
            co_return;
        _error = describeError(std::current_exception());
    }
    _loading = false;
    redraw();
}

// The item is taken by value: the redraw below clears the rows, including the clicked button whose
// handler holds the original.
QCoro::Task<> DesignBrowserModal::_import(QJsonObject item)
{
    QPointer self = this;
    const QString id = designIdOf(item);
    const std::optional<QString> title = titleOf(item);
    const QString workspace = _workspaceId;
    _importingId = id;
    redraw();
    try {
        if (_provider.id == u"figma"_s) {
            const QString fileKey = _listedKey;
            co_await SupabaseService::importFigmaFrame(fileKey, id, title, workspace);
        } else {
            co_await SupabaseService::importCanvaDesign(id, title, workspace);
        }
        if (!self)
            co_return;
        // Closing with true tells the opener that something was imported. The modal may be gone
        // afterwards, which is why it is tested again before the spinner is taken away.
        animations::popWithResult(this, true);
    } catch (...) {
        if (!self)
            co_return;
        _lastMessage = describeError(std::current_exception());
        showVSnackBar(this, _lastMessage, SnackBarOptions{}.withIsError(true));
    }
    if (!self)
        co_return;
    _importingId.reset();
    redraw();
}
