/*
 * Shows the dialog that hands out a project's public link with its QR code, and lets the user
 * copy, extend or revoke it. showPublicShareModal puts a PublicShareContent into a sheet in a
 * narrow window and into a DialogFrame over a barrier in a wider one, then waits for it to close.
 * The content first asks for a live link and creates one when there is none. Link requests take a
 * number from _request, and an answer whose number is no longer the latest is dropped. Results go
 * into the fields, and render copies those to the widgets.
 */
#include "Workspace/Sharing/public_share_dialog.h"

#include "Components/link_opener.h"
#include "Services/Api/project_sharing_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/pressable_scale.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/web_link.h"
#include "Workspace/Sharing/qr_code_view.h"
#include "Workspace/Sharing/sharing_sheet_parts.h"
#include "Workspace/Sharing/sharing_text.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace public_share_dialog {

namespace {

constexpr int kDialogMaxWidth = 480;
constexpr int kDialogMargin = 24;
constexpr int kQrSize = 190;
constexpr int kLoadingHeight = 230;
constexpr int kMessageMs = 2000;
const QColor kCopiedGreen(0x10, 0xB9, 0x81);
const QColor kAmber(0xF5, 0x9E, 0x0B);

// Holds the time in a function-local static so that the testing setter can change it. It governs
// the copy mark alone; the snack bars keep kMessageMs.
int &copiedResetMs()
{
    static int ms = kMessageMs;
    return ms;
}

// The link is opened elsewhere (a browser, a phone): the views are read again while the dialog
// stays open.
constexpr int kViewsRefreshMs = 5000;
// Read once, when a dialog's content is built and sets its timer, so a test must change it before
// opening the dialog.
int &viewsRefreshMs()
{
    static int ms = kViewsRefreshMs;
    return ms;
}

// The value is what goes to the service and what _choice holds; the label is just the text on the
// chip.
struct ExpiryChoice {
    const char *value;
    const char *label;
};
constexpr ExpiryChoice kChoices[] = {
    {"1h", "1 Hour"}, {"24h", "24 Hours"}, {"7d", "7 Days"}, {"30d", "30 Days"}, {"never", "Never"},
};

// Guards against a lifetime from the service that has no chip. "7d" is accepted, while "12h" is
// not and would leave the row without a marked chip.
bool isChoice(const QString &value)
{
    for (const ExpiryChoice &choice : kChoices) {
        if (value == QLatin1String(choice.value))
            return true;
    }
    return false;
}

// An expiry chip: tinted with the primary colour while it is the choice.
class ExpiryChip final : public QWidget {
public:
    ExpiryChip(const QString &value, const QString &label, QWidget *parent)
        : QWidget(parent), value(value), _label(label)
    {
        setObjectName(u"expiryChip:"_s + value);
        setAccessibleName(label);
        const QFontMetrics metrics(font());
        // The label gets 15 pixels of room on both sides, so a text 52 pixels wide makes a chip of
        // 82. The height of 34 matches the corner radius of 17 used for painting, which rounds the
        // ends fully.
        setFixedSize(metrics.horizontalAdvance(label) + 30, 34);
    }
    void setSelected(bool selected)
    {
        _selected = selected;
        // The state is also kept as a dynamic property, which can be read through QObject without
        // knowing this class.
        setProperty("selected", selected);
        update();
    }
    bool isSelected() const { return _selected; }
    const QString value;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors &colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the thicker 1.4 pen. A pen is centred on its path, so without the
        // inset the outer half of the selected outline would be cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
        p.setPen(QPen(_selected ? colors.primary : colors.cardBorder, _selected ? 1.4 : 1.0));
        p.setBrush(_selected ? color_math::withOpacity(colors.primary, 0.15) : colors.card);
        p.drawRoundedRect(box, 17, 17);
        QFont f = font();
        f.setBold(_selected);
        p.setFont(f);
        p.setPen(_selected ? colors.primary : colors.textSecondary);
        p.drawText(rect(), Qt::AlignCenter, _label);
    }

private:
    QString _label;
    bool _selected = false;
};

class PublicShareContent final : public QWidget {
public:
    // The order matters: build creates the widgets that render writes to, and render shows the
    // loading page before the first request is sent.
    PublicShareContent(QString projectId, QString projectName)
        : _projectId(std::move(projectId)), _projectName(std::move(projectName))
    {
        setObjectName(u"publicShareContent"_s);
        build();
        render();
        detached_task::runDetached(_loadExisting(), u"PublicShare.open"_s);
        auto *views = new QTimer(this);
        views->setInterval(viewsRefreshMs());
        connect(views, &QTimer::timeout, this, [this] {
            // A round is skipped when there is no link id to compare with, when a link request is
            // running, after a revoke, and while the previous round has not come back. A slow
            // service therefore does not gather a queue of reads.
            if (_shareId && !_loading && !_revoked && !_refreshingViews)
                detached_task::runDetached(_refreshViews(), u"PublicShare.views"_s);
        });
        views->start();
    }

    // Set by showPublicShareModal after construction, since the way to close depends on the
    // container. The close button tests it, so a content without it simply stays open.
    std::function<void()> onClose;

private:
    // ---- building

    void build()
    {
        const AppColors &colors = AppThemeContext::colors();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(22, 18, 22, 24);
        column->setSpacing(14);

        auto *header = new QHBoxLayout;
        header->setSpacing(12);
        auto *tile = new QLabel(this);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(icons::pixmap(AppIcon::image, colors.primary, 20));
        style::addClass(tile, u"share-tile"_s);
        header->addWidget(tile);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        auto *title = new QLabel(u"Share Preview"_s, this);
        title->setObjectName(u"publicShareTitle"_s);
        style::addClass(title, u"heading-sm"_s);
        auto *name = new ElidedLabel(_projectName, this);
        name->setObjectName(u"publicShareProjectName"_s);
        style::addClass(name, u"body-sm"_s);
        titles->addWidget(title);
        titles->addWidget(name);
        header->addLayout(titles, 1);
        auto *close = new QToolButton(this);
        close->setObjectName(u"publicShareClose"_s);
        close->setIcon(icons::icon(AppIcon::close, colors.textSecondary, 18));
        close->setAutoRaise(true);
        close->setAccessibleName(u"Close"_s);
        close->setToolTip(u"Close"_s);
        connect(close, &QToolButton::clicked, this, [this] {
            if (onClose)
                onClose();
        });
        header->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(header);

        auto *intro = new QLabel(u"Anyone with this QR code or link can view the generated content in read-only "
                                 "preview — no account required."_s,
                                 this);
        intro->setWordWrap(true);
        style::addClass(intro, u"body-sm"_s);
        column->addWidget(intro);

        auto *expiryLabel = new QLabel(u"LINK EXPIRY"_s, this);
        style::addClass(expiryLabel, u"overline"_s);
        column->addWidget(expiryLabel);
        auto *chipScroll = new QScrollArea(this);
        chipScroll->setObjectName(u"expiryChips"_s);
        chipScroll->setFrameShape(QFrame::NoFrame);
        chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        chipScroll->setWidgetResizable(true);
        // Room under the chips for the scroll bar of a narrow window.
        chipScroll->setFixedHeight(52);
        style::addClass(chipScroll, u"transparent"_s);
        auto *chipRow = new QWidget(chipScroll);
        style::addClass(chipRow, u"transparent"_s);
        auto *chips = new QHBoxLayout(chipRow);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(8);
        chips->setAlignment(Qt::AlignTop);
        for (const ExpiryChoice &choice : kChoices) {
            auto *chip = new ExpiryChip(QLatin1String(choice.value), QLatin1String(choice.label), chipRow);
            // The handler gets its own copy of the value and passes it to chooseExpiry. The chip
            // has no click signal, so here the wrapper's callback does the work, unlike the
            // buttons below, whose wrappers get an empty one.
            const QString value = chip->value;
            auto *press = new PressableScale(chip, [this, value] { chooseExpiry(value); }, 0.97, chipRow);
            // Kept so that render can mark the chip whose value equals _choice.
            _chips << chip;
            chips->addWidget(press);
        }
        chips->addStretch(1);
        chipScroll->setWidget(chipRow);
        column->addWidget(chipScroll);

        // The order of these pages is fixed by render, which picks them by number: 0 for loading,
        // 1 for the error, 2 for the link. A new page has to go at the end or the numbers there
        // must change too.
        _bodies = new QStackedWidget(this);
        _bodies->addWidget(buildLoading());
        _bodies->addWidget(buildError());
        _bodies->addWidget(buildReady());
        column->addWidget(_bodies);
    }

    QWidget *buildLoading()
    {
        auto *page = new QWidget(this);
        page->setObjectName(u"publicShareLoading"_s);
        // A fixed height keeps room for the spinner and its line, and the stretches centre them in
        // it.
        page->setFixedHeight(kLoadingHeight);
        auto *column = new QVBoxLayout(page);
        column->addStretch(1);
        column->addWidget(new ProgressSpinner(32, 3, ColorRole::primary, page), 0, Qt::AlignHCenter);
        auto *text = new QLabel(u"Generating share link & QR code…"_s, page);
        style::addClass(text, u"body-sm"_s);
        column->addWidget(text, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return page;
    }

    QWidget *buildError()
    {
        auto *card = new QFrame(this);
        card->setObjectName(u"publicShareError"_s);
        style::addClass(card, u"card"_s);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(18, 22, 18, 22);
        column->setSpacing(12);
        auto *icon = new IconView(AppIcon::errorOutline, ColorRole::warning, 32, card);
        icon->setFixedColor(kAmber);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        _errorText = new QLabel(card);
        _errorText->setObjectName(u"publicShareErrorText"_s);
        // The message can carry words from the service, so it is shown as plain text and not read
        // as markup.
        _errorText->setTextFormat(Qt::PlainText);
        _errorText->setAlignment(Qt::AlignCenter);
        _errorText->setWordWrap(true);
        style::addClass(_errorText, u"body-md"_s);
        column->addWidget(_errorText);
        auto *retry = new QPushButton(u"Try Again"_s, card);
        retry->setObjectName(u"publicShareRetry"_s);
        style::addClass(retry, u"primary"_s);
        // Trying again creates a link with the present _choice; it does not repeat the search for
        // an existing one.
        connect(retry, &QPushButton::clicked, this, [this] { detach(_fetchLink(), u"retry"_s); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        return card;
    }

    // Creates the controls once and keeps the changing ones in members. Texts, icons, visibility
    // and enabled state that depend on the link are left to render, which is why several labels
    // and buttons start empty here.
    QWidget *buildReady()
    {
        const AppColors &colors = AppThemeContext::colors();
        auto *page = new QWidget(this);
        page->setObjectName(u"publicShareReady"_s);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        auto *qrTile = new QFrame(page);
        qrTile->setObjectName(u"qrTile"_s);
        style::addClass(qrTile, u"qr-tile"_s);
        auto *shadow = new QGraphicsDropShadowEffect(qrTile);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 40));
        qrTile->setGraphicsEffect(shadow);
        auto *qrColumn = new QVBoxLayout(qrTile);
        qrColumn->setContentsMargins(12, 12, 12, 12);
        _qr = new QrCodeView(kQrSize, qrTile);
        _qr->setObjectName(u"publicShareQr"_s);
        qrColumn->addWidget(_qr);
        // Takes the place of the QR tile after a revoke; render shows one of the two and hides the
        // other.
        _revokedNote = new QLabel(u"This link was revoked. Choose an expiry to create a new one."_s, page);
        _revokedNote->setObjectName(u"publicShareRevoked"_s);
        _revokedNote->setAlignment(Qt::AlignCenter);
        _revokedNote->setWordWrap(true);
        style::addClass(_revokedNote, u"body-sm"_s);
        _qrTile = qrTile;
        column->addWidget(qrTile, 0, Qt::AlignHCenter);
        column->addWidget(_revokedNote);

        _expiry = new QLabel(page);
        _expiry->setObjectName(u"publicShareExpiry"_s);
        _expiry->setAlignment(Qt::AlignCenter);
        style::addClass(_expiry, u"body-sm-medium"_s);
        column->addWidget(_expiry);
        _views = new QLabel(page);
        _views->setObjectName(u"publicShareViews"_s);
        _views->setAlignment(Qt::AlignCenter);
        style::addClass(_views, u"label-sm share-views"_s);
        column->addWidget(_views, 0, Qt::AlignHCenter);

        auto *linkRow = new QFrame(page);
        style::addClass(linkRow, u"card"_s);
        auto *linkLine = new QHBoxLayout(linkRow);
        linkLine->setContentsMargins(12, 8, 8, 8);
        linkLine->setSpacing(8);
        linkLine->addWidget(new IconView(AppIcon::link, ColorRole::textTertiary, 16, linkRow));
        _linkText = new ElidedLabel(QString(), linkRow);
        _linkText->setObjectName(u"publicShareLink"_s);
        style::addClass(_linkText, u"mono"_s);
        linkLine->addWidget(_linkText, 1);
        _copyChip = new QPushButton(linkRow);
        _copyChip->setObjectName(u"publicShareCopyChip"_s);
        style::addClass(_copyChip, u"ghost"_s);
        connect(_copyChip, &QPushButton::clicked, this, [this] { _copyLink(); });
        linkLine->addWidget(_copyChip);
        column->addWidget(linkRow);

        auto *actions = new QHBoxLayout;
        actions->setSpacing(10);
        _extend = new QPushButton(icons::icon(AppIcon::refresh, colors.primary, 16), u"+7 Days Expiry"_s, page);
        _extend->setObjectName(u"publicShareExtend"_s);
        // render does not disable this button, so it can be pressed after a revoke as well. With
        // no link left, _extendExpiry then creates one for seven days.
        connect(_extend, &QPushButton::clicked, this, [this] { detach(_extendExpiry(), u"extend"_s); });
        _revoke = new QPushButton(page);
        _revoke->setObjectName(u"publicShareRevoke"_s);
        style::addClass(_revoke, u"danger-text"_s);
        connect(_revoke, &QPushButton::clicked, this, [this] { detach(_revokeAccess(), u"revoke"_s); });
        actions->addWidget(_extend, 1);
        actions->addWidget(_revoke, 1);
        column->addLayout(actions);

        auto *bottom = new QHBoxLayout;
        bottom->setSpacing(10);
        _copyButton = new QPushButton(page);
        _copyButton->setObjectName(u"publicShareCopyButton"_s);
        style::addClass(_copyButton, u"primary"_s);
        _copyButton->setMinimumHeight(46);
        // The wrapper is there for the press effect; the copy itself hangs on the clicked signal
        // in the next line, so the callback is empty.
        auto *copyPress = new PressableScale(_copyButton, {}, 0.97, page);
        connect(_copyButton, &QPushButton::clicked, this, [this] { _copyLink(); });
        bottom->addWidget(copyPress, 1);
        _openButton = new QToolButton(page);
        _openButton->setObjectName(u"publicShareOpen"_s);
        _openButton->setIcon(icons::icon(AppIcon::globe, colors.primary, 20));
        _openButton->setFixedSize(46, 46);
        style::addClass(_openButton, u"share-open"_s);
        _openButton->setToolTip(u"Open in browser"_s);
        _openButton->setAccessibleName(u"Open in browser"_s);
        connect(_openButton, &QToolButton::clicked, this, [this] { openLink(); });
        bottom->addWidget(new PressableScale(_openButton, {}, 0.97, page));
        column->addLayout(bottom);
        return page;
    }

    // ---- behaviour

    void detach(QCoro::Task<> task, const QString &what)
    {
        // Failures inside the tasks are handled by the tasks. The name given here marks the
        // source, as in "PublicShare.retry".
        detached_task::runDetached(std::move(task), u"PublicShare."_s + what);
    }

    // A changed choice creates a link with that lifetime straight away. _choice is set first
    // because _fetchLink sends it and its opening render moves the mark to the new chip.
    void chooseExpiry(const QString &value)
    {
        if (value == _choice)
            return;
        _choice = value;
        detach(_fetchLink(), u"choose"_s);
    }

    // Only the count changes: the link, its expiry and whatever the user is doing stay.
    QCoro::Task<> _refreshViews()
    {
        QPointer self = this;
        // The number is noted but not raised. A refresh must not make a running link request look
        // outdated, yet it has to give way when one starts while it waits.
        const int request = _request;
        // Set before the first await, so that the timer sees it and starts no second round beside
        // this one.
        _refreshingViews = true;
        QJsonObject share;
        try {
            share = co_await ProjectSharingService::currentPublicShare(_projectId);
        } catch (const std::exception &) {
            // The next round asks again.
        }
        if (!self)
            co_return;
        // Cleared before the checks that may leave early; otherwise an answer that is dropped
        // would stop the refreshing for good.
        _refreshingViews = false;
        const QJsonValue id = share.contains(u"id"_s) ? share.value(u"id"_s) : share.value(u"share_id"_s);
        // Leaves when a newer link request has begun, when a revoke has cleared the id, or when
        // the answer is about another link. A failed request ends here too: share is still empty,
        // its id reads as an empty text, and _shareId holds a non-empty one.
        if (request != _request || !_shareId || id.toString() != *_shareId)
            co_return;
        const QJsonValue views = share.contains(u"view_count"_s) ? share.value(u"view_count"_s) : share.value(u"views"_s);
        // JSON numbers are doubles, so 12.0 becomes 12. A missing count or one that is not a
        // number is taken as 0.
        const int count = views.isDouble() ? int(std::trunc(views.toDouble())) : 0;
        // An unchanged count skips render and the layout pass at its end.
        if (count != _views_count) {
            _views_count = count;
            render();
        }
    }

    // The live link when the project has one, so opening the dialog twice hands out one link.
    QCoro::Task<> _loadExisting()
    {
        QPointer self = this;
        // Takes a new number before waiting, so a chip pressed during the search makes this answer
        // outdated.
        const int request = ++_request;
        _loading = true;
        render();
        try {
            const QJsonObject share = co_await ProjectSharingService::currentPublicShare(_projectId);
            if (!self || request != _request)
                co_return;
            // An answer without an address means there is no live link to reuse, and control falls
            // through to _fetchLink below.
            if (!share.value(u"url"_s).toString().isEmpty()) {
                const QString lifetime = share.value(u"expires_in"_s).toString();
                // The chip follows the link's real lifetime if there is a chip for it. Otherwise
                // the earlier choice stays, which at opening is "24h".
                if (isChoice(lifetime))
                    _choice = lifetime;
                applyShare(share);
                co_return;
            }
        } catch (const std::exception &) {
            // Creating the link reports what went wrong.
        }
        // Reached when no link was found or the search failed. The number is tested again because
        // the user may have chosen an expiry meanwhile, and that request must not be replaced by
        // this one.
        if (self && request == _request)
            co_await _fetchLink();
    }

    QCoro::Task<> _fetchLink()
    {
        QPointer self = this;
        const int request = ++_request;
        // The loading page is shown at once, with the old error and the copy mark gone, since the
        // coming link has not been copied yet. _link itself stays until applyShare replaces it.
        _loading = true;
        _error.reset();
        _copied = false;
        render();
        try {
            const QJsonObject share = co_await ProjectSharingService::createPublicShare(_projectId, _choice);
            // An answer for a choice the user has left since is dropped.
            if (!self || request != _request)
                co_return;
            applyShare(share);
        } catch (const std::exception &error) {
            if (!self || request != _request)
                co_return;
            // The error and the end of loading are both set before render. It looks at _loading
            // first, so leaving that true would keep the spinner up and hide the message.
            _error = sharing_text::cleanError(QString::fromUtf8(error.what()));
            _loading = false;
            render();
        }
    }

    // The one place where an answer becomes the shown link, used after finding, creating and
    // extending. It overwrites the fields instead of merging, so a caller with a partial answer
    // has to complete it first, as _extendExpiry does.
    void applyShare(const QJsonObject &share)
    {
        _link = share.value(u"url"_s).toString();
        const QJsonValue expires = share.value(u"expires_at"_s);
        // An expiry that is not a string, null included, is stored as no date, and
        // formatExpiryDate is then called with an empty optional.
        _expiresAt = expires.isString() ? std::optional<QString>(expires.toString()) : std::nullopt;
        const QJsonValue id = share.contains(u"id"_s) ? share.value(u"id"_s) : share.value(u"share_id"_s);
        // An id that is missing, empty or not a string counts as unknown. The view count is then
        // not refreshed, extending creates a link, and revoking goes for the whole project.
        _shareId = id.isString() && !id.toString().isEmpty() ? std::optional<QString>(id.toString()) : std::nullopt;
        const QJsonValue views = share.contains(u"view_count"_s) ? share.value(u"view_count"_s) : share.value(u"views"_s);
        _views_count = views.isDouble() ? int(std::trunc(views.toDouble())) : 0;
        // A link that has just arrived ends the revoked state, which brings the QR tile back and
        // lets the view timer ask again.
        _revoked = false;
        _loading = false;
        _error.reset();
        render();
    }

    // The same link lives seven more days; without a known link a new one is made for "7d".
    QCoro::Task<> _extendExpiry()
    {
        QPointer self = this;
        // Set before the branch, because both ways send it; the next render then marks the "7
        // Days" chip.
        _choice = u"7d"_s;
        if (!_shareId || _link.isEmpty()) {
            co_await _fetchLink();
        } else {
            // Extending counts as a link request and takes a number, so a chip pressed while it
            // runs wins over its answer.
            const int request = ++_request;
            _loading = true;
            _error.reset();
            _copied = false;
            render();
            try {
                const QJsonObject share =
                    co_await ProjectSharingService::extendPublicShare(_projectId, *_shareId, _choice);
                if (!self || request != _request)
                    co_return;
                QJsonObject merged = share;
                // An answer may carry the new date without the address. The known one is put in,
                // because applyShare would otherwise empty _link and render would disable copying
                // and opening.
                if (merged.value(u"url"_s).toString().isEmpty())
                    merged.insert(u"url"_s, _link);
                applyShare(merged);
            } catch (const std::exception &error) {
                if (!self || request != _request)
                    co_return;
                _error = sharing_text::cleanError(QString::fromUtf8(error.what()));
                _loading = false;
                render();
            }
        }
        // _fetchLink reports through the fields and neither returns a result nor passes on the
        // service's error. Success is therefore read here: nothing is loading any more and no
        // error was left.
        if (self && !_loading && !_error)
            message(u"Share link extended by 7d!"_s);
    }

    QCoro::Task<> _revokeAccess()
    {
        // A second press while the first is under way does nothing, and neither does a press
        // without a link.
        if (_revoking || _link.isEmpty())
            co_return;
        QPointer self = this;
        // A flag of its own is used instead of _loading, so the QR code and the link stay in view
        // while the button reads "Revoking…".
        _revoking = true;
        render();
        try {
            // Without the id of the link shown, every live link of the project goes.
            if (_shareId)
                co_await ProjectSharingService::revokePublicShare(_projectId, *_shareId);
            else
                co_await ProjectSharingService::revokeAllPublicShares(_projectId);
            if (!self)
                co_return;
            // The fields are emptied before render, which disables copying, opening and revoking
            // on an empty link. Clearing _shareId also makes a view count still on its way get
            // dropped.
            _link.clear();
            _expiresAt.reset();
            _shareId.reset();
            _revoked = true;
            _revoking = false;
            render();
            message(u"Public share access revoked."_s);
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            // The link fields are left as they were, so it is still shown and the revoke can be
            // tried again.
            _revoking = false;
            render();
            message(u"Could not revoke: "_s + sharing_text::cleanError(QString::fromUtf8(error.what())), true);
        }
    }

    void _copyLink()
    {
        if (_link.isEmpty())
            return;
        QApplication::clipboard()->setText(_link);
        StudioErgonomicsService::instance().feedbackCopy();
        // render takes the texts and icons of both copy buttons from this flag, so one press
        // changes the small one in the link row and the large one below it.
        _copied = true;
        render();
        message(u"Preview link copied to clipboard!"_s);
        QPointer self = this;
        // The timer is tied to this widget and ends with it. When it fires, the flag is cleared
        // and render puts the normal texts back.
        QTimer::singleShot(copiedResetMs(), this, [self] {
            if (!self)
                return;
            self->_copied = false;
            self->render();
        });
    }

    void openLink()
    {
        // Only web addresses go to the browser, whatever the backend answered.
        if (!_link.isEmpty())
            link_opener::openLink(this, _link);
    }

    void message(const QString &text, bool error = false)
    {
        showVSnackBar(this, text, SnackBarOptions{}.withDurationMs(kMessageMs).withIsError(error));
    }

    void render()
    {
        // Brings the widgets in line with the fields, so code that changes a field calls render
        // afterwards. The chips are marked in every state, because the row stays visible above the
        // loading and error pages.
        for (ExpiryChip *chip : _chips)
            chip->setSelected(chip->value == _choice);
        // Loading comes before an error, and an error before the link. The widgets of the link
        // page are not updated while another page is on top; they catch up at the next render that
        // shows it.
        if (_loading) {
            _bodies->setCurrentIndex(0);
        } else if (_error) {
            _bodies->setCurrentIndex(1);
            _errorText->setText(*_error);
        } else {
            _bodies->setCurrentIndex(2);
            _qr->setText(_link);
            // After a revoke the code, the date and the views are hidden and the note appears. The
            // link row and the buttons stay, disabled where an empty link gives them nothing to
            // do.
            _qrTile->setVisible(!_revoked);
            _revokedNote->setVisible(_revoked);
            _expiry->setText(_revoked ? QString() : sharing_text::formatExpiryDate(_expiresAt));
            _expiry->setVisible(!_revoked);
            _views->setText(sharing_text::viewsText(_views_count));
            _views->setVisible(!_revoked);
            _linkText->setFullText(_link);
            const AppColors &colors = AppThemeContext::colors();
            _copyChip->setText(_copied ? u"Copied"_s : u"Copy"_s);
            _copyChip->setIcon(_copied ? icons::icon(AppIcon::check, kCopiedGreen, 14)
                                       : icons::icon(AppIcon::copy, colors.primary, 14));
            _copyChip->setEnabled(!_link.isEmpty());
            _copyButton->setText(_copied ? u"Link Copied!"_s : u"Copy Share Link"_s);
            _copyButton->setIcon(_copied ? icons::icon(AppIcon::checkCircle, Qt::white, 18)
                                         : icons::icon(AppIcon::link, Qt::white, 18));
            _copyButton->setEnabled(!_link.isEmpty());
            _openButton->setEnabled(!_link.isEmpty());
            _revoke->setText(_revoking ? u"Revoking…"_s : u"Revoke Access"_s);
            _revoke->setIcon(icons::icon(_revoking ? AppIcon::refresh : AppIcon::link, colors.error, 16));
            _revoke->setEnabled(!_revoking && !_link.isEmpty());
        }
        // Comes last, when the page, the texts and the visibility are settled, so the layout is
        // worked out from their final sizes.
        sharing_ui::relayoutSheet(this);
    }

    QString _projectId;
    QString _projectName;
    // Must be one of the values in kChoices, or no chip would be marked at first. A link found on
    // opening can replace it.
    QString _choice = u"24h"_s;
    // True from the start, so the render in the constructor shows the spinner and not an empty
    // link page.
    bool _loading = true;
    std::optional<QString> _error;
    // Empty means there is no link to copy, open or revoke; render and the handlers test for that.
    QString _link;
    std::optional<QString> _expiresAt;
    std::optional<QString> _shareId;
    int _views_count = 0;
    bool _copied = false;
    bool _revoking = false;
    bool _revoked = false;
    bool _refreshingViews = false;
    // Number of the latest link request. A request raises it, keeps its own copy, and gives up
    // after waiting if the two differ: if request 1 is waiting and a chip starts 2, the answer to
    // 1 is ignored.
    int _request = 0;

    QList<ExpiryChip *> _chips;
    QStackedWidget *_bodies = nullptr;
    QLabel *_errorText = nullptr;
    QFrame *_qrTile = nullptr;
    QrCodeView *_qr = nullptr;
    QLabel *_revokedNote = nullptr;
    QLabel *_expiry = nullptr;
    QLabel *_views = nullptr;
    ElidedLabel *_linkText = nullptr;
    QPushButton *_copyChip = nullptr;
    QPushButton *_extend = nullptr;
    QPushButton *_revoke = nullptr;
    QPushButton *_copyButton = nullptr;
    QToolButton *_openButton = nullptr;
};

// The dialog's frame: surface, radius 24, a border and the theme's shadow.
class DialogFrame final : public QWidget {
public:
    explicit DialogFrame(QWidget *content) : _content(content)
    {
        setObjectName(u"publicShareDialog"_s);
        // A window shorter than the dialog scrolls it rather than squeezing the QR code.
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->viewport()->setAutoFillBackground(false);
        // The rounded surface is painted by paintEvent underneath, so the scroll area's own
        // background is made transparent to let it show.
        scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(scroll);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 10);
        // A dark theme needs a stronger shadow to be seen. A background lightness of 20 gives an
        // alpha of 128, about half, and one of 245 gives 38, about 15 percent.
        shadow->setColor(QColor(0, 0, 0, AppThemeContext::colors().background.lightness() < 128 ? 128 : 38));
        setGraphicsEffect(shadow);
    }

    // Reports the content's wish and not the scroll area's, because the placing code takes the
    // dialog's height from it.
    QSize sizeHint() const override { return _content->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors &colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colors.cardBorder, 1));
        p.setBrush(colors.surface);
        // The half-pixel inset puts the one-pixel border on whole pixels inside the widget; on the
        // bare rectangle half of it would fall outside.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }

private:
    // Owned by the scroll area, which is a child of this frame, so the pointer holds for as long
    // as the frame does.
    QWidget *_content;
};

} // namespace

void setCopiedResetMsForTesting(int ms)
{
    // Zero or a negative number restores the default.
    copiedResetMs() = ms > 0 ? ms : kMessageMs;
}

void setViewsRefreshMsForTesting(int ms)
{
    viewsRefreshMs() = ms > 0 ? ms : kViewsRefreshMs;
}

// The strings are taken by value because the coroutine keeps running after its caller has moved
// on. Without a context there is no window to measure or cover, and it ends at once.
QCoro::Task<> showPublicShareModal(QWidget *context, QString projectId, QString projectName)
{
    if (!context)
        co_return;
    auto *content = new PublicShareContent(std::move(projectId), std::move(projectName));
    if (context->window()->width() < kDialogFromWidth) {
        // The raw pointer is fine to hold here, because the function is stored in the content
        // itself and goes away with it.
        content->onClose = [content] { VSheet::close(content); };
        VSheetOptions options;
        options.label = u"Share Preview"_s;
        co_await VSheet::open(context, content, options);
        co_return;
    }
    // The dialog covers the navigator's root when there is one, and the whole window otherwise.
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    auto *frame = new DialogFrame(content);
    ShellModalBarrier::Options options;
    options.label = u"Share Preview"_s;
    options.dismissOnTap = true;
    options.place = [](const QWidget *panel, const QSize &area) {
        // The panel is at most 480 wide, as tall as it asks to be, and keeps 24 pixels free around
        // it. In an area of 1000×700 with a hint of 620 it is 480×620 at (260, 40); in 700×500 the
        // height is cut to 452 and the frame scrolls.
        const int w = qMin(kDialogMaxWidth, area.width() - 2 * kDialogMargin);
        const int h = qMin(panel->sizeHint().height(), area.height() - 2 * kDialogMargin);
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto *barrier = new ShellModalBarrier(host, frame, options);
    // The close button may be pressed when the barrier is already gone, so the handler holds a
    // guarded pointer and tests it.
    QPointer<ShellModalBarrier> guard = barrier;
    content->onClose = [guard] {
        if (guard)
            guard->close();
    };
    // The result is taken while the barrier certainly exists. After open the wait uses this object
    // alone and does not touch the barrier pointer again.
    const RouteResult closed = barrier->closed();
    barrier->open();
    co_await closed;
}

} // namespace public_share_dialog
