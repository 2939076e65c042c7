/*
 * Shows whether the user's LinkedIn account is linked and lets them connect, re-check or
 * disconnect it. Three coroutines do the network work; each records its outcome in the shared
 * fields _connected, _loading, _message and _awaitingAuthorization, then calls redraw(), and
 * buildBody() lays the page out from those fields. Connecting ends in the browser, so the page
 * learns the result through a later status read, not from connectLinkedIn() itself. A coroutine
 * can outlive the page, so the fields may be touched after a co_await only once the page is known
 * to still exist.
 */
#include "Integrations/linkedin_connected_app_page.h"

#include "Components/link_opener.h"
#include "Services/Api/api_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "build_settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The dot's size is fixed here, while its colour comes from the tone set on it together with the
// tone-dot class.
QLabel *dot(AccentToken tone, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setFixedSize(8, 8);
    style::addClass(mark, u"tone-dot li-dot"_s);
    style::setTone(mark, tone);
    return mark;
}

} // namespace

// Name, width and margins are set before begin(), because begin() already draws the page and
// starts the first request.
LinkedinConnectedAppPage::LinkedinConnectedAppPage(QWidget *parent)
    : SetupPageShell(u"LinkedIn Connected App"_s, u"Refresh Status"_s, parent)
{
    setObjectName(u"LinkedinConnectedAppPage"_s);
    setBodyMaxWidth(780);
    setBodyMargins(20, 24, 24);
    begin();
}

void LinkedinConnectedAppPage::begin()
{
    // The first read runs from the start, so the connect button already says it is busy.
    _loading = true;
    redraw();
    detached_task::runDetached(loadStatus(), u"LinkedIn.status"_s);
}

// Needs no preparation of its own: loadStatus() sets the busy state, clears the old message and
// redraws before it waits.
void LinkedinConnectedAppPage::refresh() { detached_task::runDetached(loadStatus(), u"LinkedIn.status"_s); }

// Reads the connection state from the backend and redraws twice: once to show the busy state, once
// with the result or an error message.
QCoro::Task<> LinkedinConnectedAppPage::loadStatus()
{
    // The guard lives in the coroutine's frame, not in the page, so it can still be tested after
    // the page is deleted. Both the normal path and the catch block test it before using a member.
    QPointer self = this;
    _loading = true;
    _message.reset();
    redraw();
    try {
        const QJsonObject status = co_await ApiService::getLinkedInStatus();
        if (!self)
            co_return;
        // Strict comparison: a missing key, a null or the text "true" all count as not connected.
        // A positive answer also ends the wait for authorization, while a negative one leaves it
        // on, so the inline refresh button stays for another try.
        _connected = status.value(u"connected"_s) == QJsonValue(true);
        if (_connected)
            _awaitingAuthorization = false;
    } catch (...) {
        if (!self)
            co_return;
        // _connected is left alone on failure, so the card goes on showing the last known state
        // with this message under it.
        _message = u"Could not fetch LinkedIn status."_s;
    }
    _loading = false;
    redraw();
}

// Fetches an authorization link and hands it to the browser. It never sets _connected, since
// authorization is finished outside the app and has to be read back with loadStatus().
QCoro::Task<> LinkedinConnectedAppPage::connectLinkedIn()
{
    QPointer self = this;
    _loading = true;
    _message.reset();
    _awaitingAuthorization = false;
    redraw();
    try {
        const QString link = co_await ApiService::getLinkedInConnectUrl();
        if (!self)
            co_return;
        // Both throws land in the catch block below, so a missing link and a link that won't open
        // are reported the same way as a failed request.
        if (link.isEmpty())
            throw AppError(u"No authorization URL returned."_s);
        // The backend's link, but only an http(s) page leaves the app.
        if (!link_opener::openLink(this, link))
            throw AppError(u"The authorization link could not be opened."_s);
        _message = u"Complete authorization in your browser, then tap \"Refresh Status\" below."_s;
        // Set only after the link has opened, so a failed attempt doesn't offer the inline refresh
        // button. The next connect attempt clears it again.
        _awaitingAuthorization = true;
    } catch (...) {
        // The request itself can fail after the page is gone, so the check is repeated here before
        // _message is written.
        if (!self)
            co_return;
        _message = u"Failed to launch LinkedIn OAuth: "_s + rawErrorText(std::current_exception());
    }
    _loading = false;
    redraw();
}

// Asks first and changes nothing if the user declines. The busy state starts after the
// confirmation, so the page isn't shown as loading while the question is open.
QCoro::Task<> LinkedinConnectedAppPage::disconnectLinkedIn()
{
    QPointer self = this;
    const bool confirmed = co_await confirmDestructive(
        this, u"Disconnect LinkedIn?"_s,
        u"This will remove Vantrel AI from your connected apps and revoke posting permissions."_s, u"Disconnect"_s);
    if (!self || !confirmed)
        co_return;
    _loading = true;
    _message.reset();
    redraw();
    try {
        co_await ApiService::disconnectLinkedIn();
        if (!self)
            co_return;
        // Reached only when the backend call returned without throwing. On failure _connected
        // stays true, so the card keeps its Disconnect button and the user can try again.
        _connected = false;
        _message = u"Disconnected from LinkedIn."_s;
    } catch (...) {
        if (!self)
            co_return;
        _message = u"Failed to disconnect: "_s + rawErrorText(std::current_exception());
    }
    _loading = false;
    redraw();
}

void LinkedinConnectedAppPage::openLinkedInProfile()
{
    link_opener::openLink(this, QString::fromUtf8(build_settings::linkedInUrl) + u"/in/me/"_s);
}

// Runs on every redraw and builds the widgets afresh from the current fields, so anything that
// must survive a redraw belongs in a member, as _previewShown does.
void LinkedinConnectedAppPage::buildBody(QVBoxLayout *column)
{
    // The layout must already be installed on a widget, because that widget becomes the parent of
    // everything built here.
    QWidget *owner = column->parentWidget();
    column->setSpacing(18);
    column->addWidget(text(u"Showcase Vantrel AI on your LinkedIn Profile"_s, u"heading-md"_s, owner));
    column->addWidget(text(u"Connect your LinkedIn account to display Vantrel AI directly inside your LinkedIn profile's \"Connected apps\" section — showcasing your verified AI content creation and automation skills."_s,
                           u"body-md text-secondary"_s, owner));
    QWidget *preview = buildProfilePreview(owner);
    column->addWidget(preview);
    // The preview fades in once, not on every redraw of the status.
    if (!_previewShown) {
        _previewShown = true;
        motion::entrance(preview, 0, 400, 0.05);
    }
    column->addWidget(buildConnectionStatusCard(owner));
    column->addWidget(buildHowItWorks(owner));
}

// A static picture of the profile section. Its plus, edit and chevron marks are plain labels
// without handlers, so nothing in it reacts to a click.
QWidget *LinkedinConnectedAppPage::buildProfilePreview(QWidget *parent)
{
    // The icons are painted into pixmaps, so their grey has to be picked here. For example, a
    // background of #101010 has a lightness of about 0.06, below 0.5, and gets the lighter grey;
    // white has 1.0 and gets the darker one.
    const bool dark = AppThemeContext::colors(this).background.lightnessF() < 0.5;
    const QColor muted = dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);

    auto *preview = new QFrame(parent);
    preview->setObjectName(u"profilePreview"_s);
    style::addClass(preview, u"li-preview"_s);
    auto *column = new QVBoxLayout(preview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // This row has no widget of its own until it is added to the column, so its labels are given
    // the preview as parent explicitly.
    auto *head = new QHBoxLayout;
    head->setContentsMargins(18, 14, 14, 12);
    auto *heading = new QLabel(u"Connected apps"_s, preview);
    style::addClass(heading, u"li-heading"_s);
    head->addWidget(heading, 1);
    for (AppIcon icon : {AppIcon::plus, AppIcon::edit}) {
        auto *mark = new QLabel(preview);
        mark->setPixmap(icons::pixmap(icon, muted, 18));
        head->addWidget(mark);
    }
    column->addLayout(head);
    auto *rule = new QFrame(preview);
    rule->setFixedHeight(1);
    style::addClass(rule, u"li-rule"_s);
    column->addWidget(rule);

    auto *tile = new QHBoxLayout;
    tile->setContentsMargins(18, 14, 14, 14);
    tile->setSpacing(12);
    auto *badge = new QLabel(preview);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(AppIcon::sparkles, Qt::white, 22));
    style::addClass(badge, u"li-app-badge"_s);
    tile->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(u"Vantrel AI"_s, preview);
    style::addClass(name, u"li-name"_s);
    texts->addWidget(name);
    auto *line = new QLabel(u"AI Creative Suite & Content Automation"_s, preview);
    style::addClass(line, u"li-line"_s);
    texts->addWidget(line);
    auto *about = new QLabel(u"Creates faceless videos, automated voiceovers, AI storyboards, and multi-platform content in Vantrel AI across any workspace."_s, preview);
    about->setWordWrap(true);
    style::addClass(about, u"li-about"_s);
    texts->addWidget(about);
    tile->addLayout(texts, 1);
    auto *chevron = new QLabel(preview);
    chevron->setPixmap(icons::pixmap(AppIcon::chevronRight, muted, 18));
    tile->addWidget(chevron, 0, Qt::AlignVCenter);
    column->addLayout(tile);

    auto *strip = new QFrame(preview);
    strip->setObjectName(u"previewFooter"_s);
    style::addClass(strip, u"li-footer"_s);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(18, 8, 14, 8);
    stripRow->setSpacing(8);
    auto *eye = new QLabel(strip);
    eye->setPixmap(icons::pixmap(AppIcon::visibility, muted, 16));
    stripRow->addWidget(eye);
    auto *note = new QLabel(u"Live preview of how Vantrel AI displays on your LinkedIn profile"_s, strip);
    note->setWordWrap(true);
    style::addClass(note, u"li-note"_s);
    stripRow->addWidget(note, 1);
    column->addWidget(strip);
    return preview;
}

// The dot, state text and buttons follow _connected; _loading merely disables buttons and changes
// the connect label. During a re-check the card therefore keeps showing the last known state.
QWidget *LinkedinConnectedAppPage::buildConnectionStatusCard(QWidget *parent)
{
    auto *box = card(parent, 16);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *badge = new QLabel(u"in"_s, box);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    style::addClass(badge, u"tone-soft li-in-badge"_s);
    style::setTone(badge, AccentToken::linkedIn);
    head->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(text(u"LinkedIn Connection Status"_s, u"title-sm"_s, box));
    auto *stateRow = new QHBoxLayout;
    stateRow->setSpacing(6);
    stateRow->addWidget(dot(_connected ? AccentToken::emerald : AccentToken::amber, box));
    auto *state = new QLabel(_connected ? u"Connected to LinkedIn"_s : u"Not Connected"_s, box);
    state->setObjectName(u"connectionState"_s);
    style::addClass(state, u"tone-text"_s);
    // The tone goes in by name here because the unconnected case uses "text2", which is given as
    // text, and both branches of the choice need one type.
    style::setTone(state, _connected ? accentName(AccentToken::emerald) : u"text2"_s);
    stateRow->addWidget(state);
    stateRow->addStretch(1);
    titles->addLayout(stateRow);
    head->addLayout(titles, 1);
    column->addLayout(head);

    if (_message) {
        auto *message = text(*_message, u""_s, box);
        message->setObjectName(u"statusMessage"_s);
        style::addClass(message, u"tone-note li-message"_s);
        style::setTone(message, AccentToken::linkedIn);
        column->addWidget(message);
    }

    if (_connected) {
        auto *actions = new QWidget(box);
        auto *flow = new FlowLayout(actions, 10, 10);
        auto *view = new QPushButton(u"View on LinkedIn Profile"_s, actions);
        view->setObjectName(u"viewProfileButton"_s);
        view->setIcon(icons::icon(AppIcon::globe, Qt::white));
        style::addClass(view, u"tone-fill li-view"_s);
        style::setTone(view, AccentToken::linkedIn);
        connect(view, &QPushButton::clicked, this, [this] { openLinkedInProfile(); });
        flow->addWidget(view);
        flow->addWidget(refreshStatusButton(actions));
        auto *off = new QPushButton(u"Disconnect"_s, actions);
        off->setObjectName(u"disconnectButton"_s);
        style::addClass(off, u"connector-disconnect"_s);
        // Off while a request runs; the redraw that ends the request builds the button again,
        // enabled.
        off->setEnabled(!_loading);
        connect(off, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(disconnectLinkedIn(), u"LinkedIn.disconnect"_s); });
        flow->addWidget(off);
        column->addWidget(actions);
    } else {
        // _loading is shared by all requests, so "Connecting..." also appears during a plain
        // status read while unconnected.
        auto *connectButton = new QPushButton(_loading ? u"Connecting..."_s : u"Connect to LinkedIn"_s, box);
        connectButton->setObjectName(u"connectButton"_s);
        connectButton->setMinimumHeight(46);
        connectButton->setEnabled(!_loading);
        connectButton->setCursor(Qt::PointingHandCursor);
        // The white "in" glyph stands in the icon's place.
        auto *glyph = new QLabel(u"in"_s, connectButton);
        style::addClass(glyph, u"li-glyph"_s);
        // The button draws its own caption; this layout just holds the glyph at the left edge. A
        // plain label passes mouse presses on to its parent, so a click on the glyph still presses
        // the button.
        auto *inside = new QHBoxLayout(connectButton);
        inside->setContentsMargins(16, 0, 16, 0);
        inside->addWidget(glyph, 0, Qt::AlignVCenter | Qt::AlignLeft);
        inside->addStretch(1);
        style::addClass(connectButton, u"tone-fill li-connect"_s);
        style::setTone(connectButton, AccentToken::linkedIn);
        connect(connectButton, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(connectLinkedIn(), u"LinkedIn.connect"_s); });
        column->addWidget(connectButton);
        // The message asks for it once the browser is open.
        if (_awaitingAuthorization)
            column->addWidget(refreshStatusButton(box), 0, Qt::AlignLeft);
    }
    return box;
}

// Used by both branches of the status card, which exclude each other, so one build of the card
// holds at most one button with this object name.
QPushButton *LinkedinConnectedAppPage::refreshStatusButton(QWidget *parent)
{
    auto *again = new QPushButton(u"Refresh Status"_s, parent);
    again->setObjectName(u"refreshStatusButton"_s);
    again->setIcon(icons::icon(AppIcon::refresh, AppThemeContext::colors(this).textPrimary));
    style::addClass(again, u"setup-outline"_s);
    again->setEnabled(!_loading);
    connect(again, &QPushButton::clicked, this, [this] { refresh(); });
    return again;
}

// Fixed text that depends on no state, so it looks the same whether or not the account is
// connected.
QWidget *LinkedinConnectedAppPage::buildHowItWorks(QWidget *parent)
{
    auto *box = card(parent, 16);
    box->setObjectName(u"howItWorks"_s);
    style::addClass(box, u"li-how"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    column->addWidget(text(u"How LinkedIn Connected Apps Work"_s, u"title-sm"_s, box));
    // The step number is kept as text because it goes straight into a label; it isn't derived from
    // the position, so inserting a step means renumbering by hand.
    const QList<std::tuple<QString, QString, QString>> steps = {
        {u"1"_s, u"Tap \"Connect to LinkedIn\""_s, u"Authorize Vantrel AI through official LinkedIn OAuth. We never see your password."_s},
        {u"2"_s, u"Verified Capability Statement"_s, u"Vantrel AI generates your verified AI content creation statement based on your activity."_s},
        {u"3"_s, u"Displays Under \"Connected Apps\""_s, u"Open your LinkedIn profile to see Vantrel AI showcase your verified AI skills."_s},
    };
    for (const auto &[number, title, line] : steps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *circle = new QLabel(number, box);
        circle->setFixedSize(28, 28);
        circle->setAlignment(Qt::AlignCenter);
        style::addClass(circle, u"tone-soft li-step"_s);
        style::setTone(circle, AccentToken::linkedIn);
        row->addWidget(circle, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(title, u"body-md-medium"_s, box));
        texts->addWidget(text(line, u"body-sm text-secondary"_s, box));
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
    return box;
}
