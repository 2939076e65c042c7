// The sections of a saved deal: call booking, its contract and its attachments.

#include "Growth/BrandDeals/brand_deal_detail_page.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Growth/BrandDeals/brand_deal_format.h"
#include "Growth/BrandDeals/brand_deal_request.h"
#include "Services/Api/brand_deals_service.h"
#include "Services/Integrations/calendly_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/web_link.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
namespace fmt = brand_deal_format;

namespace {

QFrame *sectionCard(QVBoxLayout **layout, const QString &name)
{
    return studio_ui::card(layout, name, 10);
}

// The tooltip doubles as the accessible name, since the button has only an icon and no text for a
// screen reader. The button is made without a parent; fileRow's layout gives it one.
QToolButton *fileAction(AppIcon icon, const QString &tooltip, const QColor &color, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::icon(icon, color, 18));
    button->setFixedSize(32, 32);
    return button;
}

// Takes over both buttons: adding them to the row's layout makes them children of the row, so they
// are destroyed with it. Only the label has a stretch, so it takes the width that the icon and the
// fixed-size buttons leave.
QWidget *fileRow(AppIcon icon, const QString &name, QToolButton *download, QToolButton *remove, const QString &rowName)
{
    auto *row = new QWidget;
    row->setObjectName(rowName);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new IconView(icon, ColorRole::textSecondary, 18));
    auto *label = new ElidedLabel(name);
    label->setObjectName(u"fileName"_s);
    line->addWidget(label, 1);
    line->addWidget(download);
    line->addWidget(remove);
    return row;
}

} // namespace

// Rebuilds the sections from _record and the brand field, so a change to _record shows only once
// this has run; the coroutines below that change it call this as their last step. Nothing happens
// while the layout does not exist or the deal is new.
void BrandDealDetailPage::refreshSections()
{
    if (!_sections || isNew())
        return;
    // The old widgets have to go first, or each refresh would append another set of sections below
    // the previous one.
    studio_ui::clearLayout(_sections);
    _sections->addWidget(_sectionLabel(u"Calendly Call Booking"_s));
    _sections->addWidget(_calendlySection());
    _sections->addSpacing(8);
    _sections->addWidget(_sectionLabel(u"Contract"_s));
    _sections->addWidget(_contractSection());
    _sections->addSpacing(8);
    _sections->addWidget(_sectionLabel(u"Attachments"_s));
    _sections->addWidget(_attachmentsSection());
}

// The two buttons are independent: one runs _bookCall, the other markCallBooked, which sets the
// deal's status. _bookCall itself makes no call to setStatus.
QWidget *BrandDealDetailPage::_calendlySection()
{
    QVBoxLayout *column = nullptr;
    auto *card = sectionCard(&column, u"calendlySection"_s);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *tile = new QLabel;
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(AppIcon::calendar, fmt::bookingBlue, 20));
    style::addClass(tile, u"booking-tile"_s);
    head->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(long_form_ui::label(u"Sponsor Discovery Call"_s, u"title-sm"_s));
    // The name comes from the editor's field rather than from _record, so one typed but not yet
    // saved shows up here. It is read once per build; an empty field makes the subtitle end in
    // "for this deal".
    const QString brand = _brandName->text();
    auto *subtitle = long_form_ui::label(
        u"Schedule or book a discovery call for "_s + (brand.isEmpty() ? u"this deal"_s : brand), u"body-sm"_s);
    subtitle->setObjectName(u"calendlySubtitle"_s);
    texts->addWidget(subtitle);
    head->addLayout(texts, 1);
    column->addLayout(head);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *book = new QPushButton(u"Book Call on Calendly"_s);
    book->setObjectName(u"bookCall"_s);
    book->setCursor(Qt::PointingHandCursor);
    book->setIcon(icons::icon(AppIcon::link, Qt::white, 16));
    style::addClass(book, u"booking-fill"_s);
    // A click handler cannot await, so the coroutine is started detached and has to check for
    // itself, after each wait, that the page still exists.
    connect(book, &QPushButton::clicked, this, [this] { detached_task::runDetached(_bookCall(), u"BrandDealDetailPage.book"_s); });
    auto *mark = new QPushButton(u"Mark Call Booked"_s);
    mark->setObjectName(u"markCallBooked"_s);
    mark->setCursor(Qt::PointingHandCursor);
    style::setClass(mark, u"small"_s);
    connect(mark, &QPushButton::clicked, this, &BrandDealDetailPage::markCallBooked);
    buttons->addWidget(book, 1);
    buttons->addWidget(mark);
    column->addLayout(buttons);
    return card;
}

QWidget *BrandDealDetailPage::_contractSection()
{
    QVBoxLayout *column = nullptr;
    auto *card = sectionCard(&column, u"contractSection"_s);
    const QJsonValue name = _record ? _record->value(u"contract_filename"_s) : QJsonValue();
    // A missing record, a missing key, a JSON null and an empty text all lead to the upload row.
    // _deleteContract relies on this: it writes null under the key and refreshes.
    if (name.isString() && !name.toString().isEmpty()) {
        auto *download = fileAction(AppIcon::download, u"Download contract"_s, AppThemeContext::colors().textSecondary,
                                    u"downloadContract"_s);
        connect(download, &QToolButton::clicked, this,
                [this] { detached_task::runDetached(_downloadContract(), u"BrandDealDetailPage.contract"_s); });
        auto *remove = fileAction(AppIcon::trash, u"Remove contract"_s, fmt::redAccent, u"deleteContract"_s);
        connect(remove, &QToolButton::clicked, this,
                [this] { detached_task::runDetached(_deleteContract(), u"BrandDealDetailPage.removeContract"_s); });
        column->addWidget(fileRow(AppIcon::folder, name.toString(), download, remove, u"contractRow"_s));
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new IconView(AppIcon::upload, ColorRole::textTertiary, 18));
        auto *none = long_form_ui::label(u"No contract uploaded"_s, u"body-sm"_s);
        none->setObjectName(u"noContract"_s);
        row->addWidget(none, 1);
        auto *upload = new QPushButton(u"Upload"_s);
        upload->setObjectName(u"uploadContract"_s);
        upload->setCursor(Qt::PointingHandCursor);
        style::setClass(upload, u"text small"_s);
        connect(upload, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_uploadContract(), u"BrandDealDetailPage.upload"_s); });
        row->addWidget(upload);
        column->addLayout(row);
    }
    return card;
}

QWidget *BrandDealDetailPage::_attachmentsSection()
{
    QVBoxLayout *column = nullptr;
    auto *card = sectionCard(&column, u"attachmentsSection"_s);
    // toArray turns a missing or non-array value into an empty array, which leaves just the add
    // button in the card.
    const QJsonArray attachments = _record ? _record->value(u"attachments"_s).toArray() : QJsonArray();
    // The rows and their buttons carry the same object names for every attachment; the id captured
    // by the handlers is what ties a button to its file.
    for (const QJsonValue &value : attachments) {
        const QJsonObject attachment = value.toObject();
        const QString id = attachment.value(u"id"_s).toString();
        auto *download = fileAction(AppIcon::download, u"Download attachment"_s, AppThemeContext::colors().textSecondary,
                                    u"downloadAttachment"_s);
        // The id is captured by value because the local ends with this pass of the loop, long
        // before a click.
        connect(download, &QToolButton::clicked, this, [this, id] {
            detached_task::runDetached(_downloadAttachment(id), u"BrandDealDetailPage.attachment"_s);
        });
        auto *remove = fileAction(AppIcon::close, u"Remove attachment"_s, fmt::redAccent, u"deleteAttachment"_s);
        connect(remove, &QToolButton::clicked, this, [this, id] {
            detached_task::runDetached(_deleteAttachment(id), u"BrandDealDetailPage.removeAttachment"_s);
        });
        column->addWidget(fileRow(AppIcon::link, attachment.value(u"filename"_s).toString(), download, remove,
                                  u"attachmentRow"_s));
    }
    auto *add = studio_ui::textButton(AppIcon::plus, u"Add attachment"_s,
                                      [this] { detached_task::runDetached(_addAttachment(), u"BrandDealDetailPage.add"_s); });
    add->setObjectName(u"addAttachment"_s);
    // The alignment keeps the button at its own width instead of stretching it across the card.
    column->addWidget(add, 0, Qt::AlignLeft);
    return card;
}

// Gives none when the engine has no FileSelector, when no path comes back and when the path is
// empty, so callers test a single case. The title is taken by value so that the coroutine's frame
// owns it; a reference could dangle after a suspension. The page may close while the dialog is
// open, so callers must check their own QPointer afterwards.
QCoro::Task<std::optional<QString>> BrandDealDetailPage::pickFile(QString title)
{
    auto *selector = engine::Engine::instance().find<engine::FileSelector>();
    if (!selector)
        co_return std::nullopt;
    const QList<engine::FileFilter> filters;
    const std::optional<QString> path = co_await selector->openFile(title, filters);
    if (!path || path->isEmpty())
        co_return std::nullopt;
    co_return path;
}

// Picks a file, uploads it and takes the deal in the answer as the new _record. If any step comes
// to nothing, _record and the sections stay as they were.
QCoro::Task<> BrandDealDetailPage::_uploadContract()
{
    QPointer<QWidget> self = this;
    const std::optional<QString> path = co_await pickFile(u"Choose a contract"_s);
    // self is tested first: if the page closed during the file dialog, reading _dealId would touch
    // a destroyed object, and the short circuit stops before that.
    if (!self || !path || !_dealId)
        co_return;
    // fileName drops the folders: for "/home/me/terms.pdf" the request gets the full path and, as
    // the name, "terms.pdf".
    auto request = BrandDealsService::uploadContract(*path, *_dealId, QFileInfo(*path).fileName(), _workspaceId);
    const std::optional<QJsonObject> deal = co_await brand_deal_request::answerOf(self, std::move(request));
    // answerOf also gives none for a closed page, so past this test the page exists and self needs
    // no second check.
    if (!deal)
        co_return;
    // The answer replaces the whole record here, whereas _reloadFiles copies over single keys.
    _record = deal;
    refreshSections();
}

QCoro::Task<> BrandDealDetailPage::_deleteContract()
{
    QPointer<QWidget> self = this;
    if (!_dealId)
        co_return;
    auto request = BrandDealsService::deleteContract(*_dealId, _workspaceId);
    if (!co_await brand_deal_request::succeeded(self, std::move(request)))
        co_return;
    // This request returns no deal, so the record is corrected by hand; the null file name is what
    // makes _contractSection offer the upload again. It is done only after success, so a failed
    // delete keeps the contract row.
    if (_record) {
        _record->insert(u"contract_filename"_s, QJsonValue::Null);
        _record->insert(u"contract_storage_path"_s, QJsonValue::Null);
    }
    refreshSections();
}

// Requests a download link on every click instead of keeping one in _record. Nothing in the record
// changes, so no refresh follows.
QCoro::Task<> BrandDealDetailPage::_downloadContract()
{
    QPointer<QWidget> self = this;
    if (!_dealId)
        co_return;
    auto request = BrandDealsService::getContractDownloadUrl(*_dealId, _workspaceId);
    const std::optional<QString> link = co_await brand_deal_request::answerOf(self, std::move(request));
    // A link is present only if the page was still open when the answer came, so `this` can be
    // used here.
    if (link)
        link_opener::openLink(this, *link, link_opener::Kind::file);
}

QCoro::Task<> BrandDealDetailPage::_addAttachment()
{
    QPointer<QWidget> self = this;
    const std::optional<QString> path = co_await pickFile(u"Choose a file to attach"_s);
    if (!self || !path || !_dealId)
        co_return;
    auto request = BrandDealsService::addAttachment(*path, *_dealId, QFileInfo(*path).fileName(), _workspaceId);
    // The answer counts only as a sign of success. The rows are built from the deal that
    // _reloadFiles reads next, which supplies the new attachment's id and file name.
    if (co_await brand_deal_request::answerOf(self, std::move(request)))
        co_await _reloadFiles();
}

// The id is taken by value so that it lives in the coroutine's frame: a refresh during the request
// may destroy the button whose handler held it.
QCoro::Task<> BrandDealDetailPage::_deleteAttachment(QString attachmentId)
{
    QPointer<QWidget> self = this;
    if (!_dealId)
        co_return;
    auto request = BrandDealsService::deleteAttachment(attachmentId, *_dealId, _workspaceId);
    // succeeded is false for a closed page too, so _reloadFiles starts only on one that still
    // exists.
    if (co_await brand_deal_request::succeeded(self, std::move(request)))
        co_await _reloadFiles();
}

// Reads the stored deal again for its files alone: what the user typed and has not saved stays.
QCoro::Task<> BrandDealDetailPage::_reloadFiles()
{
    QPointer<QWidget> self = this;
    // _dealId is dereferenced without a test, so a caller must have made sure it is set; adding
    // and deleting an attachment both do so before their own requests.
    auto request = BrandDealsService::getDeal(*_dealId, _workspaceId);
    const std::optional<QJsonObject> deal = co_await brand_deal_request::answerOf(self, std::move(request));
    if (!deal)
        co_return;
    QJsonObject record = _record.value_or(QJsonObject());
    // A key the answer lacks reads as an undefined value, and inserting that into a QJsonObject
    // removes the key, so a file gone from the stored deal goes from the page as well.
    for (const auto &key : {u"attachments"_s, u"contract_filename"_s, u"contract_storage_path"_s})
        record.insert(key, deal->value(key));
    _record = record;
    refreshSections();
}

// Works like _downloadContract, with the attachment's id kept in the frame for the length of the
// request.
QCoro::Task<> BrandDealDetailPage::_downloadAttachment(QString attachmentId)
{
    QPointer<QWidget> self = this;
    if (!_dealId)
        co_return;
    auto request = BrandDealsService::getAttachmentDownloadUrl(attachmentId, *_dealId, _workspaceId);
    const std::optional<QString> link = co_await brand_deal_request::answerOf(self, std::move(request));
    if (link)
        link_opener::openLink(this, *link, link_opener::Kind::file);
}

// Opens the workspace's own booking page and records the call for the deal; without a booking
// page of its own the service's home page opens and nothing is recorded.
QCoro::Task<> BrandDealDetailPage::_bookCall()
{
    QPointer self = this;
    if (!_dealId)
        co_return;
    // Used by both requests below. A failure of the first one returns early, so this is still
    // empty when the recording starts.
    std::optional<QString> failure;
    QString link;
    // A failed status request ends the action with a message, while a status without a
    // calendly_url goes on with an empty link. Trimming makes a link of mere blanks count as empty
    // too.
    try {
        const QString workspace = _workspaceId;
        const QJsonObject status = co_await CalendlyService::getStatus(workspace);
        link = status.value(u"calendly_url"_s).toString().trimmed();
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    // The page may have closed during the wait, and message, _brandName and _dealId all belong to
    // it.
    if (!self)
        co_return;
    if (failure) {
        message(u"Could not reach Calendly: "_s + *failure, true);
        co_return;
    }
    // Without a booking link of the workspace's own, the call is booked from the service's home
    // page, and recorded all the same.
    if (link.isEmpty() || !web_link::isWebLink(link)) {
        if (!link.isEmpty())
            message(u"The workspace's booking link is not a web address; opening Calendly instead."_s, true);
        link = QString::fromUtf16(bookingHomePage);
    }
    // When openLink returns false the action ends here, so no call is recorded for a page that did
    // not open.
    if (!link_opener::openLink(this, link))
        co_return;
    try {
        // The arguments are named locals, so they stay in this coroutine's frame until the awaited
        // request is done. The brand name is the one in the field at this moment, saved or not.
        const QString workspace = _workspaceId;
        const std::optional<QString> url = link;
        const std::optional<QString> brand = _brandName->text();
        const std::optional<QString> deal = *_dealId;
        const std::optional<QString> ws = workspace;
        const QJsonObject answer = co_await CalendlyService::bookCall(url, brand, deal, ws);
        // A missing or non-boolean "success" counts as success, because toBool falls back to true.
        // Only an explicit false is a failure, told by "detail" or, if that is no text, by the
        // fixed sentence.
        if (!answer.value(u"success"_s).toBool(true))
            failure = answer.value(u"detail"_s).toString(u"The booking could not be recorded."_s);
    } catch (const std::exception &error) {
        failure = error_text::sentence(error);
    }
    // Exceptions and refused answers meet here. The booking page is already open by now, so a
    // failure is only reported and nothing is undone.
    if (self && failure)
        message(*failure, true);
}

// "negotiating" is one of fmt::activeStatuses, so a deal marked this way belongs to the active
// group. No request is awaited here: the message appears as soon as setStatus returns.
void BrandDealDetailPage::markCallBooked()
{
    setStatus(u"negotiating"_s);
    showVSnackBar(this, u"Deal status updated to Negotiating (Call Scheduled)!"_s);
}
