/*
 * Manages who can reach a workspace: an owner creates, copies and revokes links and changes or
 * removes members, while others see the member list and can leave. _load fills _members and
 * _links, and render rebuilds the body from them and from _loading, _busy and _linkPermission.
 * Most changes go through _run, which marks the sheet busy, awaits the backend call, reloads and
 * reports; link creation follows the same steps itself because it also fills the clipboard.
 * _changed records a successful change and is what the Done button returns to the opener.
 */
#include "Workspace/Sharing/workspace_sharing_sheets.h"

#include "Services/Api/workspace_sharing_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/elided_label.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Workspace/Sharing/qr_code_view.h"
#include "Workspace/Sharing/sharing_sheet_parts.h"
#include "Workspace/Sharing/sharing_text.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace workspace_sharing_sheets {

namespace {

constexpr int kPickerAnimationMs = 160;
constexpr int kLinkQrSize = 120;

// True only for a JSON boolean true. A missing key, the number 1 or the string "true" counts as
// false, so a malformed flag doesn't make someone an owner.
bool isTrue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

// Tries name, then email, and skips values that are blank after trimming. The caller chooses the
// last resort, such as "Owner" or the member's uid.
QString shownName(const QJsonObject &member, const QString &fallback)
{
    for (const QString &key : {u"name"_s, u"email"_s}) {
        const QString text = sharing_text::textAt(member, key);
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

// Reduces the value to one of two strings, so later comparisons have just two cases. Anything
// other than "write", including a missing key, becomes "read", the lesser access.
QString permissionOf(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString() == u"write"_s ? u"write"_s : u"read"_s;
}

// One of the two cards of the link permission picker.
class PermissionCard final : public QWidget {
public:
    PermissionCard(const QString &value, QWidget *parent) : QWidget(parent), _value(value)
    {
        const bool write = value == u"write"_s;
        // The value is part of the object name because renderLinks compares these names to find
        // the card that was picked.
        setObjectName(u"permissionCard:"_s + value);
        setAccessibleName(sharing_text::permissionLabel(value));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        _label = write ? u"Can edit"_s : u"View only"_s;
        _line = write ? u"Create & publish"_s : u"Can browse"_s;
        _icon = write ? AppIcon::edit : AppIcon::visibility;
        _tint = new QVariantAnimation(this);
        _tint->setDuration(kPickerAnimationMs);
        connect(_tint, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Called with the card's value when the mouse is released. The card doesn't select itself;
    // whoever sets this decides which cards change. It may be left empty.
    std::function<void(const QString &)> onPick;

    void setSelected(bool selected, bool animate)
    {
        // A repeated request for the current state is ignored when the card is at rest, so
        // clicking the selected card doesn't restart its animation.
        if (selected == _selected && _tint->state() != QAbstractAnimation::Running)
            return;
        _selected = selected;
        _tint->stop();
        // Starts from the tint last painted instead of from 0 or 1. A card reversed at 0.6 fades
        // from 0.6 to 0 without a jump.
        _tint->setStartValue(_amount);
        _tint->setEndValue(selected ? 1.0 : 0.0);
        if (animate) {
            _tint->start();
        } else {
            // Cards built during a redraw take this path, so the current choice appears at once
            // instead of fading in after each rebuild.
            _amount = selected ? 1.0 : 0.0;
            update();
        }
    }
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return QSize(200, 64); }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onPick)
            onPick(_value);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (_tint->state() == QAbstractAnimation::Running)
            _amount = _tint->currentValue().toDouble();
        const AppColors &colors = AppThemeContext::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres a 1-pixel outline on whole pixels and keeps it from being
        // cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor border =
            color_math::blendOver(color_math::withOpacity(sharing_ui::kSharedCyan, _amount), colors.cardBorder);
        // The outline grows with the tint from 1 to 1.5 pixels, while the fill below takes at most
        // 12% of the accent: at an amount of 0.5 that is 1.25 pixels and 6%.
        p.setPen(QPen(border, 1 + 0.5 * _amount));
        p.setBrush(
            color_math::blendOver(color_math::withOpacity(sharing_ui::kSharedCyan, 0.12 * _amount), colors.card));
        p.drawRoundedRect(box, 14, 14);
        const QColor iconColor =
            color_math::blendOver(color_math::withOpacity(sharing_ui::kSharedCyan, _amount), colors.textSecondary);
        icons::paint(p, QRectF(14, (height() - 20) / 2.0, 20, 20), _icon, iconColor);
        QFont font = p.font();
        font.setPixelSize(14);
        font.setBold(true);
        p.setFont(font);
        p.setPen(colors.textPrimary);
        const QRectF text(44, 10, width() - 54, height() / 2.0 - 10);
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, _label);
        font.setBold(false);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(colors.textTertiary);
        p.drawText(QRectF(44, height() / 2.0 + 2, width() - 54, height() / 2.0 - 12), Qt::AlignLeft | Qt::AlignTop,
                   _line);
    }

private:
    QString _value;
    QString _label;
    QString _line;
    AppIcon _icon;
    bool _selected = false;
    // Strength of the tint, from 0 for unselected to 1 for selected. It is both what paintEvent
    // draws with and where the next animation begins.
    qreal _amount = 0;
    QVariantAnimation *_tint = nullptr;
};

// The sheet's widget. The title and footer are built once in the constructor, while everything
// inside _body is thrown away and rebuilt by render, so lasting state has to live in fields and
// not in body widgets.
class WorkspaceSharingSheet final : public QWidget {
public:
    WorkspaceSharingSheet(QWidget *opener, bool isOwner, QString workspaceId, QString workspaceName)
        : _opener(opener), _isOwner(isOwner), _workspaceId(std::move(workspaceId)), _workspaceName(std::move(workspaceName))
    {
        setObjectName(u"workspaceSharingSheet"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 4, 24, 20);
        column->setSpacing(14);
        const QString title = _isOwner ? u"Share workspace"_s : u"Workspace access"_s;
        const QString subtitle = _isOwner ? u"Anyone with the link can open “"_s + _workspaceName
                                                + u"” with the access you choose."_s
                                          : u"People with access to “"_s + _workspaceName + u"”."_s;
        column->addWidget(sharing_ui::titleBlock(title, subtitle, this));
        _body = new QWidget(this);
        _bodyLayout = new QVBoxLayout(_body);
        _bodyLayout->setContentsMargins(0, 0, 0, 0);
        _bodyLayout->setSpacing(10);
        column->addWidget(_body);

        auto *footer = new QHBoxLayout;
        footer->setSpacing(8);
        // Only non-owners get this button, so _leave stays null for an owner and render has to
        // test it. It starts hidden because leaving needs the member list, which isn't loaded yet.
        if (!_isOwner) {
            _leave = new QPushButton(icons::icon(AppIcon::logout, AppThemeContext::colors().error, 18),
                                     u"Leave workspace"_s, this);
            _leave->setObjectName(u"leaveWorkspaceButton"_s);
            style::addClass(_leave, u"text danger-text"_s);
            _leave->hide();
            connect(_leave, &QPushButton::clicked, this, [this] { detach(_leaveWorkspace(), u"leave"_s); });
            footer->addWidget(_leave);
        }
        footer->addStretch(1);
        auto *done = new QPushButton(u"Done"_s, this);
        done->setObjectName(u"sharingDoneButton"_s);
        style::addClass(done, u"text"_s);
        // Closing with _changed tells the opener whether anything was altered while the sheet was
        // open.
        connect(done, &QPushButton::clicked, this, [this] { VSheet::close(this, QVariant(_changed)); });
        footer->addWidget(done);
        column->addLayout(footer);

        render();
        detach(_load(), u"load"_s);
    }

    bool changed() const { return _changed; }

private:
    void detach(QCoro::Task<> task, const QString &what)
    {
        detached_task::runDetached(std::move(task), u"WorkspaceSharingSheet."_s + what);
    }

    // Used for the first load and again after each change. It catches request errors itself, so a
    // caller awaiting it carries on after a failed reload, with the previous lists still on
    // display.
    QCoro::Task<> _load()
    {
        QPointer self = this;
        try {
            QJsonObject members = co_await WorkspaceSharingService::members(_workspaceId);
            QList<QJsonObject> links;
            // The guard is tested before _isOwner is read, since the first wait may have outlived
            // the sheet. Links are requested for owners only; for others the list stays empty.
            if (self && _isOwner)
                links = co_await WorkspaceSharingService::listShareLinks(_workspaceId);
            if (!self)
                co_return;
            // Both results are stored together after both requests succeed. If the second one
            // fails, neither field is touched and the two lists still belong to the same load.
            _members = members;
            _links = links;
            _loading = false;
            render();
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            _loading = false;
            render();
            sharing_ui::toast(this, sharing_text::cleanError(QString::fromUtf8(error.what())), true);
        }
    }

    QCoro::Task<> _createLink()
    {
        QPointer self = this;
        setBusy(true);
        try {
            const QJsonObject link = co_await WorkspaceSharingService::createShareLink(_workspaceId, _linkPermission);
            // Needs only the answer and the application's clipboard, so the link is copied even if
            // the sheet was closed during the request.
            QApplication::clipboard()->setText(link.value(u"url"_s).toString());
            if (self)
                _changed = true;
            // Each wait can end the sheet's life, so the guard is asked again after the reload and
            // not just after the creation.
            if (self)
                co_await _load();
            if (self)
                sharing_ui::toast(this, u"Link created and copied to clipboard."_s);
        } catch (const std::exception &error) {
            if (self)
                sharing_ui::toast(this, sharing_text::cleanError(QString::fromUtf8(error.what())), true);
        }
        if (self)
            setBusy(false);
    }

    // Runs one change on the backend; a success reloads both lists and says so.
    QCoro::Task<> _run(std::function<QCoro::Task<>()> call, QString success)
    {
        QPointer self = this;
        setBusy(true);
        bool done = false;
        try {
            // The callable is a by-value parameter, so it and its captures stay alive in this
            // coroutine until the backend call has finished.
            co_await call();
            done = true;
        } catch (const std::exception &error) {
            _lastError = sharing_text::cleanError(QString::fromUtf8(error.what()));
            if (self)
                sharing_ui::toast(this, _lastError, true);
        }
        // The reload sits outside the try block, so its outcome is kept apart from the change
        // itself: done already says whether the backend accepted the change.
        if (done && self) {
            _changed = true;
            co_await _load();
            if (self)
                sharing_ui::toast(this, success);
        }
        if (self)
            setBusy(false);
    }

    QCoro::Task<> _leaveWorkspace()
    {
        QString uid;
        for (const QJsonValue &value : _members.value(u"members"_s).toArray()) {
            const QJsonObject member = value.toObject();
            // Finds the user's own uid and passes over an owner's entry, so an owner can't leave
            // this way. If the list failed to load or has no such entry, uid stays empty and
            // nothing is sent.
            if (isTrue(member, u"is_you"_s) && !isTrue(member, u"is_owner"_s))
                uid = json_uid(member);
        }
        if (uid.isEmpty())
            co_return;
        QPointer self = this;
        // The closure gets copies of both ids, so it doesn't depend on the sheet's fields while
        // the request is running.
        const QString id = _workspaceId;
        // Named, not a temporary of the co_await expression: the compiler mishandles those.
        std::function<QCoro::Task<>()> leave = [id, uid]() { return WorkspaceSharingService::removeMember(id, uid); };
        const QString message = u"You left this workspace."_s;
        // _run keeps exceptions to itself and leaves their text in _lastError. Clearing it first
        // keeps an earlier action's failure from being reported as this one's.
        _lastError.clear();
        co_await _run(std::move(leave), message);
        if (!self)
            co_return;
        // The text and the opener are copied to locals before the close, because the fields may no
        // longer exist after it.
        const QString failure = _lastError;
        QPointer opener = _opener;
        VSheet::close(this, QVariant(true));
        // The sheet's own message goes with it; the page under it says what went wrong.
        if (!failure.isEmpty() && opener)
            sharing_ui::toast(opener, failure, true);
    }

    // A string uid is returned exactly as received, without trimming, because it is sent back to
    // the backend as an identifier. Other types go through the text form, and an absent uid gives
    // an empty string.
    static QString json_uid(const QJsonObject &member)
    {
        const QJsonValue uid = member.value(u"uid"_s);
        return uid.isString() ? uid.toString() : sharing_text::textAt(member, u"uid"_s);
    }

    // Redraws the whole body, because the buttons there take their enabled state from _busy when
    // they are built. Don't keep a pointer to a body widget across this call.
    void setBusy(bool busy)
    {
        _busy = busy;
        render();
    }

    void clearBody() { sharing_ui::clearLayout(_bodyLayout); }

    void render()
    {
        clearBody();
        // Shown once loading has ended, whether or not it succeeded, and disabled during a
        // request. That disabling is what stops a second click, since its handler has no busy test
        // of its own.
        if (_leave)
            _leave->setVisible(!_loading);
        if (_leave)
            _leave->setEnabled(!_busy);
        if (_loading) {
            auto *spinner = new ProgressSpinner(28, 3, ColorRole::primary, _body);
            spinner->setObjectName(u"sharingSpinner"_s);
            _bodyLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            relayoutSheet();
            // While loading, the spinner stands alone, so the "No collaborators yet." text can't
            // flash up before the list is known.
            return;
        }
        if (_isOwner)
            renderLinks();
        _bodyLayout->addWidget(sharing_ui::sectionLabel(u"People with access"_s, _body));
        const QJsonArray members = _members.value(u"members"_s).toArray();
        // The owner is drawn first wherever the backend lists them: Ana (member), Ben (owner), Cy
        // (member) becomes Ben, Ana, Cy. The break keeps it to one owner row, and the second loop
        // skips owner entries.
        for (const QJsonValue &value : members) {
            const QJsonObject member = value.toObject();
            if (isTrue(member, u"is_owner"_s)) {
                const QString subtitle = isTrue(member, u"is_you"_s) ? u"Owner · You"_s : u"Owner"_s;
                _bodyLayout->addWidget(personTile(shownName(member, u"Owner"_s), subtitle,
                                                  AppThemeContext::colors().accentGradientEnd, {}, u"ownerRow"_s));
                break;
            }
        }
        int collaborators = 0;
        for (const QJsonValue &value : members) {
            const QJsonObject member = value.toObject();
            if (isTrue(member, u"is_owner"_s))
                continue;
            ++collaborators;
            _bodyLayout->addWidget(memberTile(member));
        }
        if (collaborators == 0) {
            auto *none = new QLabel(u"No collaborators yet."_s, _body);
            none->setObjectName(u"noCollaborators"_s);
            style::addClass(none, u"body-sm"_s);
            _bodyLayout->addWidget(none);
        }
        relayoutSheet();
    }

    void relayoutSheet()
    {
        sharing_ui::relayoutSheet(this);
    }

    void renderLinks()
    {
        auto *picker = new QWidget(_body);
        picker->setObjectName(u"permissionPicker"_s);
        auto *row = new QHBoxLayout(picker);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        QList<PermissionCard *> cards;
        for (const QString &value : {u"read"_s, u"write"_s}) {
            auto *card = new PermissionCard(value, picker);
            // The choice lives in _linkPermission, so it survives the rebuild that each busy
            // change causes.
            card->setSelected(value == _linkPermission, false);
            cards << card;
            row->addWidget(card, 1);
        }
        // A second pass is needed because each callback copies the list of cards. Set in the first
        // loop, the "read" card would hold a list without its sibling and couldn't deselect it.
        for (PermissionCard *card : cards) {
            card->onPick = [this, cards](const QString &value) {
                _linkPermission = value;
                // Every card is told its new state: picking "write" selects permissionCard:write
                // and deselects permissionCard:read, both with animation.
                for (PermissionCard *other : cards)
                    other->setSelected(other->objectName() == u"permissionCard:"_s + value, true);
            };
        }
        _bodyLayout->addWidget(picker);

        auto *create = new QPushButton(icons::icon(AppIcon::link, Qt::white, 18), u"Create link"_s, _body);
        create->setObjectName(u"createLinkButton"_s);
        style::addClass(create, u"primary"_s);
        create->setEnabled(!_busy);
        connect(create, &QPushButton::clicked, this, [this] {
            if (!_busy)
                detach(_createLink(), u"createLink"_s);
        });
        _bodyLayout->addWidget(create);

        // Without links the section heading is left out as well.
        if (_links.isEmpty())
            return;
        _bodyLayout->addWidget(sharing_ui::sectionLabel(u"Active links"_s, _body));
        for (const QJsonObject &link : _links)
            _bodyLayout->addWidget(linkTile(link));
    }

    QWidget *personTile(const QString &name, const QString &subtitle, const QColor &avatar,
                        const QList<QToolButton *> &actions, const QString &objectName)
    {
        auto *tile = new QWidget(_body);
        tile->setObjectName(objectName);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(12);
        row->addWidget(new sharing_ui::Avatar(name, avatar, 34, tile));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = new ElidedLabel(name, tile);
        title->setObjectName(u"personName"_s);
        style::addClass(title, u"body-md-medium"_s);
        auto *sub = new QLabel(subtitle, tile);
        sub->setObjectName(u"personSubtitle"_s);
        sub->setTextFormat(Qt::PlainText);
        style::addClass(sub, u"body-sm"_s);
        texts->addWidget(title);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        for (QToolButton *action : actions) {
            // The buttons were created under _body before this row existed. Moving them to the
            // tile makes them part of the row, so they are positioned and destroyed with it.
            action->setParent(tile);
            row->addWidget(action);
        }
        return tile;
    }

    QWidget *memberTile(const QJsonObject &member)
    {
        const QString uid = json_uid(member);
        const QString access = permissionOf(member, u"access"_s);
        QString subtitle = access == u"write"_s ? u"Can edit"_s : u"View only"_s;
        if (isTrue(member, u"is_you"_s))
            subtitle += u" · You"_s;
        // Stays empty for non-owners, so their rows show access without any way to change it.
        QList<QToolButton *> actions;
        if (_isOwner) {
            const AppColors &colors = AppThemeContext::colors();
            const bool write = access == u"write"_s;
            auto *toggle = sharing_ui::iconAction(write ? AppIcon::lock : AppIcon::edit, colors.textSecondary,
                                                  write ? u"Make view only"_s : u"Allow editing"_s,
                                                  u"memberAccessToggle"_s, _body);
            toggle->setEnabled(!_busy);
            const QString id = _workspaceId;
            // The toggle offers the opposite of the current access: a "write" member gets the lock
            // icon, "Make view only" and a request for "read".
            const QString next = write ? u"read"_s : u"write"_s;
            connect(toggle, &QToolButton::clicked, this, [this, id, uid, next] {
                if (_busy)
                    return;
                // The inner closure copies the three strings because _run goes busy and rebuilds
                // the rows, including this button, before the request is done.
                detach(_run([id, uid, next]() { return WorkspaceSharingService::setMemberAccess(id, uid, next); },
                            u"Access updated."_s),
                       u"setAccess"_s);
            });
            auto *remove = sharing_ui::iconAction(AppIcon::close, colors.error, u"Remove"_s, u"memberRemove"_s, _body);
            remove->setEnabled(!_busy);
            connect(remove, &QToolButton::clicked, this, [this, id, uid] {
                if (_busy)
                    return;
                detach(_run([id, uid]() { return WorkspaceSharingService::removeMember(id, uid); },
                            u"Member removed."_s),
                       u"remove"_s);
            });
            actions << toggle << remove;
        }
        // The uid is the name of last resort, and it also makes the row's object name distinct
        // from those of other members.
        auto *tile =
            personTile(shownName(member, uid), subtitle, sharing_ui::kSharedCyan, actions, u"memberRow:"_s + uid);
        return tile;
    }

    QWidget *linkTile(const QJsonObject &link)
    {
        const QString permission = permissionOf(link, u"permission"_s);
        const QString url = link.value(u"url"_s).toString();
        const QString id = sharing_text::textAt(link, u"id"_s);
        auto *tile = new QFrame(_body);
        tile->setObjectName(u"linkRow:"_s + id);
        style::addClass(tile, u"card"_s);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(12, 8, 8, 12);
        column->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        column->addLayout(row);
        auto *icon = new IconView(permission == u"write"_s ? AppIcon::edit : AppIcon::visibility, ColorRole::info, 18, tile);
        icon->setFixedColor(sharing_ui::kSharedCyan);
        row->addWidget(icon);
        auto *label = new QLabel(sharing_text::permissionLabel(permission), tile);
        label->setObjectName(u"linkPermission"_s);
        style::addClass(label, u"body-md-medium"_s);
        row->addWidget(label, 1);
        const AppColors &colors = AppThemeContext::colors();
        auto *copy = sharing_ui::iconAction(AppIcon::copy, colors.textSecondary, u"Copy link"_s, u"copyLink"_s, tile);
        // Copying sends no request and changes nothing on the backend, so unlike revoking it stays
        // available while the sheet is busy.
        connect(copy, &QToolButton::clicked, this, [this, url] {
            QApplication::clipboard()->setText(url);
            sharing_ui::toast(this, u"Link copied."_s);
        });
        auto *revoke = sharing_ui::iconAction(AppIcon::trash, colors.error, u"Revoke"_s, u"revokeLink"_s, tile);
        revoke->setEnabled(!_busy);
        const QString workspace = _workspaceId;
        connect(revoke, &QToolButton::clicked, this, [this, workspace, id] {
            if (_busy)
                return;
            // Goes through _run like the member actions, so the revoked link's row disappears with
            // the reload that follows and not at the click.
            detach(_run([workspace, id]() { return WorkspaceSharingService::revokeShareLink(workspace, id); },
                        u"Link revoked."_s),
                   u"revoke"_s);
        });
        row->addWidget(copy);
        row->addWidget(revoke);
        // The link itself and its code, so it can be read out, selected or scanned from the sheet.
        auto *address = new ElidedLabel(url, tile);
        address->setObjectName(u"linkUrl"_s);
        // The label may shorten a long address, so the tooltip carries it in full.
        address->setToolTip(url);
        style::addClass(address, u"body-sm text-secondary"_s);
        column->addWidget(address);
        auto *code = new QrCodeView(kLinkQrSize, tile);
        code->setObjectName(u"linkQr"_s);
        code->setText(url);
        code->setFixedSize(kLinkQrSize, kLinkQrSize);
        column->addWidget(code, 0, Qt::AlignHCenter);
        return tile;
    }

    // Becomes null by itself if the opener is destroyed first, so it has to be tested before a
    // toast is shown on it.
    QPointer<QWidget> _opener;
    bool _isOwner;
    // Carries the text of a failed change from _run to _leaveWorkspace.
    QString _lastError;
    QString _workspaceId;
    QString _workspaceName;
    // New links default to the lesser access until the owner picks the other card.
    QString _linkPermission = u"read"_s;
    bool _loading = true;
    bool _busy = false;
    // Set after a successful change and not reset, so one success is enough for Done to report
    // true even if later actions fail.
    bool _changed = false;
    QList<QJsonObject> _links;
    QJsonObject _members;
    QWidget *_body = nullptr;
    QVBoxLayout *_bodyLayout = nullptr;
    QPushButton *_leave = nullptr;
};

} // namespace

QCoro::Task<std::optional<bool>> showWorkspaceSharingSheet(QWidget *context, bool isOwner, QString workspaceId,
                                                           QString workspaceName)
{
    auto *content = new WorkspaceSharingSheet(context, isOwner, std::move(workspaceId), std::move(workspaceName));
    const QString label = isOwner ? u"Share workspace"_s : u"Workspace access"_s;
    const std::optional<QVariant> result = co_await sharing_ui::openSheet(context, content, label);
    // Three outcomes reach the caller: true or false when the sheet was closed with a boolean, and
    // nullopt when it ended without one. A dismissal is therefore not the same as "nothing
    // changed".
    if (!result || result->metaType() != QMetaType::fromType<bool>())
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace workspace_sharing_sheets
