/*
 * Shows a workspace's webhook addresses, edits its bot credentials, sends a test review card,
 * simulates the client's reply and lists past bot events, each in one of four tabs. The
 * constructor builds all the tabs before the first _redraw(), which writes to widgets in each of
 * them, and then starts separate loads for settings and history. The coroutines change the page's
 * fields and call _redraw() to bring the widgets in line. A successful dispatch is kept in
 * _lastDispatch, and its token is what makes a simulation possible. After each wait a coroutine
 * checks that the page still exists.
 */
#include "Developer/messaging_bot_settings_page.h"

#include "Components/long_form_common.h"
#include "Components/tint_panel.h"
#include "Developer/developer_parts.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Buttons/brand_switch.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "engine/log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kWhatsApp(0x25, 0xD3, 0x66);
const QColor kTelegram(0x00, 0x88, 0xCC);

// The placeholder doubles as the accessible name. Where it is a prompt such as "Enter token...",
// the caller sets a proper name afterwards.
QLineEdit *field(const QString &name, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    return edit;
}

// The frame has no parent until the caller adds it to a layout. The layout handed back through
// column is where the card's rows go.
QFrame *botCard(QVBoxLayout **column)
{
    auto *frame = new QFrame;
    style::addClass(frame, u"card"_s);
    *column = new QVBoxLayout(frame);
    (*column)->setContentsMargins(16, 14, 16, 16);
    (*column)->setSpacing(10);
    return frame;
}

// The content must already have its layout, because a scroll area does not show a layout that is
// set after setWidget(). The tab builders therefore call tabColumn() first and this last. The
// scroll area then owns the content.
QWidget *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    style::addClass(content, u"transparent"_s);
    scroll->setWidget(content);
    return scroll;
}

QVBoxLayout *tabColumn(QWidget *content)
{
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 32);
    column->setSpacing(12);
    return column;
}

// Starts empty: _redraw() writes the text, and for the verify token it also changes whether the
// text can be selected.
QLabel *selectable(QWidget *parent)
{
    auto *l = long_form_ui::label({}, u"code text-primary"_s, parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setWordWrap(true);
    return l;
}

// A full-width action filled with a tone of the theme ("primary", "success", "warning").
void toneAction(QPushButton *button, const QString &tone)
{
    style::addClass(button, u"tone-fill bot-action"_s);
    style::setTone(button, tone);
}

// A running action's button: disabled, a small spinner in place of its icon or label.
void setBusy(QPushButton *button, bool busy, const QString &label)
{
    button->setEnabled(!busy);
    auto *spinner = button->findChild<ProgressSpinner *>();
    // _redraw() calls this again and again, so the spinner is made on the first call and
    // afterwards found as the button's child. Without the search each redraw would stack another
    // one.
    if (!spinner) {
        spinner = new ProgressSpinner(16, 2, ColorRole::textOnPrimary, button);
        spinner->setFixedColor(Qt::white);
    }
    spinner->setVisible(busy);
    // Centres the 16-pixel spinner vertically and counts the button as at least 44 high, since it
    // may not have been laid out yet. A height of 30 gives (44 - 16) / 2 = 14, a height of 60
    // gives 22.
    spinner->move(16, (qMax(button->height(), 44) - 16) / 2);
    button->setText(label);
}

// The fallback stands in for a missing key, a null or a value of another type. An empty string is
// still a string and is returned as it is, so a stored empty bot username stays empty and does not
// turn into the default.
QString textOr(const QJsonObject &record, const QString &key, const QString &fallback)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? value.toString() : fallback;
}

} // namespace

MessagingBotSettingsPage::MessagingBotSettingsPage(QString workspaceId, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
{
    page_sheet::attach(this, feature_rules::settingsPages);
    _frame = new PageFrame(this, u"MessagingBotSettingsPage"_s,
                           {.title = u"WhatsApp & Telegram Approval Bots"_s, .body = PageFrame::Body::fixed});
    // The outage that kept the settings away usually kept the log away too: one Retry reads both.
    connect(_frame, &PageFrame::retryRequested, this, [this] {
        detached_task::runDetached(_loadSettings(), u"MessagingBotSettingsPage.loadSettings"_s);
        // An error text is present only after a failed history read, so a log that was read well
        // is not fetched again.
        if (!_historyError.isEmpty())
            detached_task::runDetached(_loadHistory(), u"MessagingBotSettingsPage.loadHistory"_s);
    });
    QVBoxLayout *root = _frame->body();
    _tabs = new QTabBar;
    _tabs->setObjectName(u"botTabs"_s);
    // The order of these names has to match the order in which the pages are added to the stack
    // below, because the tab's index is used directly as the page's index.
    for (const auto *name : {"Webhooks", "Credentials", "Test Studio", "Audit Log"})
        _tabs->addTab(QString::fromUtf8(name));
    style::addClass(_tabs, u"bot-tabs"_s);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(12, 0, 12, 0);
    tabRow->addWidget(_tabs);
    tabRow->addStretch(1);
    root->addLayout(tabRow);

    _tabPages = new QStackedWidget;
    _tabPages->addWidget(_buildWebhooksTab());
    _tabPages->addWidget(_buildCredentialsTab());
    _tabPages->addWidget(_buildTestStudioTab());
    _tabPages->addWidget(_buildAuditLogTab());
    root->addWidget(_tabPages, 1);
    connect(_tabs, &QTabBar::currentChanged, _tabPages, &QStackedWidget::setCurrentIndex);

    // Fills in the built addresses, placeholders and button states at once, so the widgets are
    // consistent before either load has answered.
    _redraw();
    detached_task::runDetached(_loadSettings(), u"MessagingBotSettingsPage.loadSettings"_s);
    detached_task::runDetached(_loadHistory(), u"MessagingBotSettingsPage.loadHistory"_s);
}

// The page keeps no loading flag of its own for the settings. The answer follows the frame, which
// _loadSettings() switches between loading, content and error.
bool MessagingBotSettingsPage::settingsLoading() const { return _frame->loadState() == PageFrame::LoadState::loading; }

// Goes through the tab bar, whose change signal moves the stack along. Setting the stack alone
// would leave the wrong tab marked.
void MessagingBotSettingsPage::selectTab(int index)
{
    _tabs->setCurrentIndex(index);
}

// The address the backend sent wins. Until there is one, it is built from the workspace's
// identifier, percent-encoded so that it stays a single path segment: "team/a" becomes "team%2Fa".
QString MessagingBotSettingsPage::whatsappWebhookAddress() const
{
    if (!_whatsappWebhook.isEmpty())
        return _whatsappWebhook;
    return ApiConfig::webhookPublicBaseUrl() + u"/bot-webhooks/whatsapp/"_s
           + QString::fromLatin1(QUrl::toPercentEncoding(_workspaceId));
}

// Follows the same rule as the WhatsApp address but on its own field, so one address may come from
// the backend while the other is built here.
QString MessagingBotSettingsPage::telegramWebhookAddress() const
{
    if (!_telegramWebhook.isEmpty())
        return _telegramWebhook;
    return ApiConfig::webhookPublicBaseUrl() + u"/bot-webhooks/telegram/"_s
           + QString::fromLatin1(QUrl::toPercentEncoding(_workspaceId));
}

QWidget *MessagingBotSettingsPage::_buildWebhooksTab()
{
    auto *content = new QWidget;
    auto *column = tabColumn(content);
    auto *banner = new TintPanel(kWhatsApp, 0.12, 0.35, 16);
    banner->setObjectName(u"approvalsBanner"_s);
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 14, 16, 14);
    bannerRow->setSpacing(12);
    auto *chat = new IconView(AppIcon::forum, ColorRole::success, 24);
    chat->setFixedColor(kWhatsApp);
    bannerRow->addWidget(chat, 0, Qt::AlignTop);
    auto *bannerText = new QVBoxLayout;
    bannerText->addWidget(long_form_ui::label(u"1-Tap Chat Approvals Active"_s, u"title-sm text-primary"_s));
    bannerText->addWidget(long_form_ui::label(u"Clients can tap Approve or Request Revisions directly inside WhatsApp or Telegram "
                               u"without logging in."_s, u"body-sm text-secondary"_s));
    bannerRow->addLayout(bannerText, 1);
    column->addWidget(banner);

    // Makes a caption with a Copy button at its right and returns the row so that a caller can
    // insert more. The copy action is a callback and not a value, because the addresses and the
    // token change when the settings arrive and have to be read at the click.
    const auto labelRow = [this](QVBoxLayout *into, const QString &label, const QString &copyName,
                                 std::function<void()> onCopy) -> QHBoxLayout * {
        auto *row = new QHBoxLayout;
        row->addWidget(long_form_ui::label(label, u"label-md text-secondary"_s), 1);
        auto *copy = new QPushButton(icons::icon(AppIcon::copy, AppThemeContext::colors(this).primary, 16), u"Copy"_s);
        copy->setObjectName(copyName);
        copy->setCursor(Qt::PointingHandCursor);
        style::addClass(copy, u"text"_s);
        connect(copy, &QPushButton::clicked, this, std::move(onCopy));
        row->addWidget(copy);
        into->addLayout(row);
        return row;
    };

    column->addWidget(long_form_ui::label(u"WhatsApp Cloud API Webhook"_s, u"title-sm text-primary"_s));
    QVBoxLayout *whatsapp = nullptr;
    column->addWidget(botCard(&whatsapp));
    labelRow(whatsapp, u"Callback URL"_s, u"copyWhatsappUrl"_s,
             [this] { _copyToClipboard(whatsappWebhookAddress(), u"WhatsApp Callback URL"_s); });
    _whatsappUrlLabel = selectable(content);
    _whatsappUrlLabel->setObjectName(u"whatsappWebhookUrl"_s);
    whatsapp->addWidget(_whatsappUrlLabel);
    auto *rule = new QFrame;
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    whatsapp->addWidget(rule);
    // The last argument marks the token as a secret, so it is copied through copySecret() and does
    // not stay on the clipboard like the two addresses.
    QHBoxLayout *tokenRow = labelRow(whatsapp, u"Verify Token"_s, u"copyVerifyToken"_s,
                                     [this] { _copyToClipboard(_verifyToken, u"Verify Token"_s, true); });
    // The token proves the webhook to the backend: hidden until asked for, like the other secrets.
    _verifyTokenReveal = developer_parts::iconButton(AppIcon::visibilityOff, u"Show token"_s, u"revealVerifyToken"_s, this);
    // Only the flag changes here. _redraw() derives the label's text, its selectability, the icon
    // and the tooltip from it, so they cannot disagree.
    connect(_verifyTokenReveal, &QToolButton::clicked, this, [this] {
        _verifyTokenShown = !_verifyTokenShown;
        _redraw();
    });
    // Position 1 lies between the caption at 0 and the Copy button, which moves to 2.
    tokenRow->insertWidget(1, _verifyTokenReveal);
    _verifyTokenLabel = selectable(content);
    _verifyTokenLabel->setObjectName(u"verifyToken"_s);
    whatsapp->addWidget(_verifyTokenLabel);

    column->addWidget(long_form_ui::label(u"Telegram Bot Webhook"_s, u"title-sm text-primary"_s));
    QVBoxLayout *telegram = nullptr;
    column->addWidget(botCard(&telegram));
    labelRow(telegram, u"Telegram Endpoint"_s, u"copyTelegramUrl"_s,
             [this] { _copyToClipboard(telegramWebhookAddress(), u"Telegram Webhook URL"_s); });
    _telegramUrlLabel = selectable(content);
    _telegramUrlLabel->setObjectName(u"telegramWebhookUrl"_s);
    telegram->addWidget(_telegramUrlLabel);
    column->addStretch(1);
    return scrolling(content);
}

QWidget *MessagingBotSettingsPage::_buildCredentialsTab()
{
    auto *content = new QWidget;
    auto *column = tabColumn(content);

    // Adds a title with a switch at its right and stores the switch in the member whose address is
    // given. The switch has no text of its own, so the title becomes its accessible name.
    const auto heading = [&](const QString &title, QCheckBox **box, const QString &name, const QColor &colour) {
        auto *row = new QHBoxLayout;
        row->addWidget(long_form_ui::label(title, u"title-sm text-primary"_s), 1);
        *box = new BrandSwitch(QString(), colour, content);
        (*box)->setObjectName(name);
        (*box)->setAccessibleName(title);
        row->addWidget(*box);
        column->addLayout(row);
    };
    heading(u"WhatsApp Cloud API"_s, &_whatsappEnabled, u"whatsappEnabled"_s, kWhatsApp);
    QVBoxLayout *whatsapp = nullptr;
    column->addWidget(botCard(&whatsapp));
    _phoneNumberId = field(u"phoneNumberId"_s, u"Phone Number ID"_s, content);
    _accessToken = field(u"accessToken"_s, u"Enter new token..."_s, content);
    _accessToken->setEchoMode(QLineEdit::Password);
    // Names the field for screen readers apart from its placeholder, which _redraw() replaces with
    // the masked token once one is known.
    _accessToken->setAccessibleName(u"Meta Permanent Token"_s);
    _clientPhone = field(u"clientPhone"_s, u"Default Client Phone (+1...)"_s, content);
    whatsapp->addWidget(long_form_ui::label(u"Phone Number ID"_s, u"caption text-secondary"_s));
    whatsapp->addWidget(_phoneNumberId);
    whatsapp->addWidget(long_form_ui::label(u"Meta Permanent Token"_s, u"caption text-secondary"_s));
    whatsapp->addWidget(_accessToken);
    whatsapp->addWidget(long_form_ui::label(u"Default Client Phone (+1...)"_s, u"caption text-secondary"_s));
    whatsapp->addWidget(_clientPhone);

    heading(u"Telegram Bot API"_s, &_telegramEnabled, u"telegramEnabled"_s, kTelegram);
    QVBoxLayout *telegram = nullptr;
    column->addWidget(botCard(&telegram));
    _botToken = field(u"botToken"_s, u"Enter token..."_s, content);
    _botToken->setEchoMode(QLineEdit::Password);
    _botToken->setAccessibleName(u"Bot Token (from @BotFather)"_s);
    _botUsername = field(u"botUsername"_s, u"Bot Username"_s, content);
    // Stands in the field until the settings are read. _loadSettings() uses the same default when
    // the record has no username string.
    _botUsername->setText(defaultBotUsername);
    _chatId = field(u"chatId"_s, u"Default Chat ID / Channel"_s, content);
    telegram->addWidget(long_form_ui::label(u"Bot Token (from @BotFather)"_s, u"caption text-secondary"_s));
    telegram->addWidget(_botToken);
    telegram->addWidget(long_form_ui::label(u"Bot Username"_s, u"caption text-secondary"_s));
    telegram->addWidget(_botUsername);
    telegram->addWidget(long_form_ui::label(u"Default Chat ID / Channel"_s, u"caption text-secondary"_s));
    telegram->addWidget(_chatId);

    _saveButton = new QPushButton(u"Save Bot Credentials"_s, content);
    _saveButton->setObjectName(u"saveButton"_s);
    _saveButton->setCursor(Qt::PointingHandCursor);
    _saveButton->setMinimumHeight(44);
    toneAction(_saveButton, u"primary"_s);
    connect(_saveButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_saveSettings(), u"MessagingBotSettingsPage.save"_s); });
    column->addWidget(_saveButton);
    column->addStretch(1);
    return scrolling(content);
}

QWidget *MessagingBotSettingsPage::_buildTestStudioTab()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *content = new QWidget;
    auto *column = tabColumn(content);
    column->addWidget(long_form_ui::label(u"Dispatch 1-Tap Review Card"_s, u"title-sm text-primary"_s));
    QVBoxLayout *dispatch = nullptr;
    column->addWidget(botCard(&dispatch));
    dispatch->addWidget(long_form_ui::label(u"Deliverable Title"_s, u"caption text-secondary"_s));
    _deliverableTitle = field(u"deliverableTitle"_s, u"Deliverable Title"_s, content);
    // The sample title lets a test card be sent with nothing more than a recipient, which is the
    // one field _handleDispatch() insists on.
    _deliverableTitle->setText(u"Brand Launch Video Draft"_s);
    dispatch->addWidget(_deliverableTitle);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *channelColumn = new QVBoxLayout;
    channelColumn->addWidget(long_form_ui::label(u"Channel"_s, u"caption text-secondary"_s));
    _dispatchChannel = new QComboBox(content);
    _dispatchChannel->setObjectName(u"dispatchChannel"_s);
    _dispatchChannel->setAccessibleName(u"Channel"_s);
    // The second argument is the value that dispatchRequest() sends; the first is only shown.
    // Renaming an entry is harmless to the request, while changing its data changes what the
    // backend receives.
    _dispatchChannel->addItem(u"WhatsApp"_s, u"whatsapp"_s);
    _dispatchChannel->addItem(u"Telegram"_s, u"telegram"_s);
    _dispatchChannel->addItem(u"Both Channels"_s, u"both"_s);
    channelColumn->addWidget(_dispatchChannel);
    row->addLayout(channelColumn, 2);
    auto *recipientColumn = new QVBoxLayout;
    recipientColumn->addWidget(long_form_ui::label(u"Phone / Handle"_s, u"caption text-secondary"_s));
    _recipient = field(u"recipient"_s, u"Phone / Handle"_s, content);
    recipientColumn->addWidget(_recipient);
    row->addLayout(recipientColumn, 3);
    dispatch->addLayout(row);
    _dispatchButton = new QPushButton(icons::icon(AppIcon::send, Qt::white, 18), u"Send 1-Tap Review Card"_s, content);
    _dispatchButton->setObjectName(u"dispatchButton"_s);
    _dispatchButton->setCursor(Qt::PointingHandCursor);
    _dispatchButton->setMinimumHeight(44);
    toneAction(_dispatchButton, u"primary"_s);
    connect(_dispatchButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_handleDispatch(), u"MessagingBotSettingsPage.dispatch"_s); });
    dispatch->addWidget(_dispatchButton);
    _dispatchResult = long_form_ui::label({}, u"body-sm text-primary"_s, content);
    _dispatchResult->setObjectName(u"dispatchResult"_s);
    _dispatchResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    style::addClass(_dispatchResult, u"bot-result"_s);
    dispatch->addWidget(_dispatchResult);

    column->addWidget(long_form_ui::label(u"1-Click Client Reply Simulation"_s, u"title-sm text-primary"_s));
    QVBoxLayout *simulate = nullptr;
    column->addWidget(botCard(&simulate));
    // Builds two chips that act as one choice. onFirst gets true for the first chip and false for
    // the second, and stores the choice in a field.
    const auto chipPair = [&](QToolButton **first, QToolButton **second, const QString &firstText, const QString &secondText,
                              const QString &firstName, const QString &secondName,
                              std::function<void(bool)> onFirst) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(8);
        *first = long_form_ui::chip(firstText, content);
        *second = long_form_ui::chip(secondText, content);
        (*first)->setObjectName(firstName);
        (*second)->setObjectName(secondName);
        // The callback is captured by value because the click comes long after this helper has
        // returned. The redraw then sets both chips from the stored choice, so clicking the chip
        // already chosen leaves it chosen.
        connect(*first, &QToolButton::clicked, this, [this, onFirst] { onFirst(true); _redraw(); });
        connect(*second, &QToolButton::clicked, this, [this, onFirst] { onFirst(false); _redraw(); });
        pair->addWidget(*first);
        pair->addWidget(*second);
        pair->addStretch(1);
        simulate->addLayout(pair);
    };
    // These strings are compared in _redraw() and sent unchanged by simulationRequest(), so a new
    // spelling has to be changed in all of these places.
    chipPair(&_simWhatsapp, &_simTelegram, u"WhatsApp Cloud"_s, u"Telegram Bot"_s, u"simWhatsapp"_s, u"simTelegram"_s,
             [this](bool first) { _simulationChannel = first ? u"whatsapp"_s : u"telegram"_s; });
    chipPair(&_simApprove, &_simReject, u"Approve ✅"_s, u"Request Changes ✍️"_s, u"simApprove"_s, u"simReject"_s,
             [this](bool first) { _simulationAction = first ? u"approve"_s : u"reject"_s; });
    // Each chip shows its channel's or its answer's own colour when chosen.
    style::addClass(_simWhatsapp, u"chip-whatsapp"_s);
    style::addClass(_simTelegram, u"chip-telegram"_s);
    style::addClass(_simApprove, u"chip-success"_s);
    style::addClass(_simReject, u"chip-warning"_s);
    simulate->addWidget(long_form_ui::label(u"Client Note / Feedback"_s, u"caption text-secondary"_s));
    _clientNote = field(u"clientNote"_s, u"Client Note / Feedback"_s, content);
    _clientNote->setText(u"Approved! Looks ready for publication."_s);
    simulate->addWidget(_clientNote);
    // Gets no tone here, unlike the other two action buttons: its colour depends on the chosen
    // answer, and _redraw() sets it.
    _simulateButton = new QPushButton(icons::icon(AppIcon::playScreen, Qt::white, 18), u"Simulate Incoming Client Action"_s,
                                      content);
    _simulateButton->setObjectName(u"simulateButton"_s);
    _simulateButton->setCursor(Qt::PointingHandCursor);
    _simulateButton->setMinimumHeight(44);
    connect(_simulateButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_handleSimulate(), u"MessagingBotSettingsPage.simulate"_s); });
    simulate->addWidget(_simulateButton);
    // Shown for as long as simulationRequest() has nothing to send, which is also when the button
    // beneath the note is disabled.
    _simulationHint = long_form_ui::label(u"Send a review card first: the simulated reply answers the card just sent."_s,
                           u"caption text-tertiary"_s, content);
    _simulationHint->setObjectName(u"simulationHint"_s);
    simulate->addWidget(_simulationHint);
    _simulationResult = long_form_ui::label({}, u"body-sm text-primary"_s, content);
    _simulationResult->setObjectName(u"simulationResult"_s);
    style::addClass(_simulationResult, u"bot-result"_s);
    simulate->addWidget(_simulationResult);
    column->addStretch(1);
    return scrolling(content);
}

// Leaves the column empty. _drawAuditLog() fills it and rebuilds it on every redraw, so widgets
// added here would be cleared away.
QWidget *MessagingBotSettingsPage::_buildAuditLogTab()
{
    auto *content = new QWidget;
    _auditList = tabColumn(content);
    _auditList->setObjectName(u"auditList"_s);
    return scrolling(content);
}

// Brings the widgets in line with the page's fields and may be called after any change. It needs
// all four tabs to be built. It changes placeholders but never the text of an input field, so a
// redraw during a load or a dispatch does not disturb what the user is typing.
void MessagingBotSettingsPage::_redraw()
{
    _whatsappUrlLabel->setText(whatsappWebhookAddress());
    // An empty token shows a dash, so it is not mistaken for a hidden one. A hidden token is
    // always twelve dots, whatever its length, so the label does not give its length away.
    if (_verifyToken.isEmpty())
        _verifyTokenLabel->setText(u"—"_s);
    else
        _verifyTokenLabel->setText(_verifyTokenShown ? _verifyToken : QString(12, QChar(0x2022)));
    // Hidden, the dots are not worth selecting; Copy gives the real token.
    _verifyTokenLabel->setTextInteractionFlags(_verifyTokenShown ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                                 : Qt::NoTextInteraction);
    const QString revealTip = _verifyTokenShown ? u"Hide token"_s : u"Show token"_s;
    _verifyTokenReveal->setIcon(icons::icon(_verifyTokenShown ? AppIcon::visibility : AppIcon::visibilityOff, ColorRole::textSecondary));
    _verifyTokenReveal->setToolTip(revealTip);
    _verifyTokenReveal->setAccessibleName(revealTip);
    _telegramUrlLabel->setText(telegramWebhookAddress());
    // The masked form tells the user that a token is stored. It has to be the placeholder and not
    // the text, because settingsToSave() would send text in the field as a new token.
    _accessToken->setPlaceholderText(_maskedWhatsappToken.isEmpty() ? u"Enter new token..."_s : _maskedWhatsappToken);
    _botToken->setPlaceholderText(_maskedTelegramToken.isEmpty() ? u"Enter token..."_s : _maskedTelegramToken);
    // While saving, the label is empty and the spinner stands alone. The other two buttons keep
    // their label and lose only their icon.
    setBusy(_saveButton, _saving, _saving ? QString() : u"Save Bot Credentials"_s);
    // Has to come after setBusy(), which enables the button whenever nothing runs. In the other
    // order a failed settings read would no longer keep saving off.
    _saveButton->setEnabled(!_saving && _settingsError.isEmpty());
    setBusy(_dispatchButton, _dispatching, u"Send 1-Tap Review Card"_s);
    // The spinner sits at the left of the button, so the icon gives way to it while the card is
    // being sent.
    _dispatchButton->setIcon(_dispatching ? QIcon() : icons::icon(AppIcon::send, Qt::white, 18));

    _simWhatsapp->setChecked(_simulationChannel == u"whatsapp");
    _simTelegram->setChecked(_simulationChannel == u"telegram");
    _simApprove->setChecked(_simulationAction == u"approve");
    _simReject->setChecked(_simulationAction == u"reject");
    // Runs on every redraw, so the button turns to the success tone for an approval and to the
    // warning tone for requested changes as soon as a chip is clicked.
    toneAction(_simulateButton, _simulationAction == u"approve" ? u"success"_s : u"warning"_s);
    setBusy(_simulateButton, _simulating, u"Simulate Incoming Client Action"_s);
    _simulateButton->setIcon(_simulating ? QIcon() : icons::icon(AppIcon::playScreen, Qt::white, 18));
    // Narrows what setBusy() has just allowed: besides being idle, the page needs a token from a
    // dispatched card.
    _simulateButton->setEnabled(!_simulating && simulationRequest().has_value());
    _simulationHint->setVisible(!simulationRequest().has_value());
    _drawTestResults();
    _drawAuditLog();
}

// Both labels are driven by whether an answer is held. When there is none the old text remains in
// the label, but the label is hidden.
void MessagingBotSettingsPage::_drawTestResults()
{
    if (_lastDispatch) {
        // An answer without a review address still counts as sent and reads "Dispatched: Success".
        const QString url = _lastDispatch->value(u"review_url"_s).toString();
        _dispatchResult->setText(u"Dispatched: "_s + (url.isEmpty() ? u"Success"_s : url));
    }
    _dispatchResult->setVisible(_lastDispatch.has_value());
    if (_lastSimulation) {
        _simulationResult->setText(u"Action "_s + _lastSimulation->value(u"action"_s).toString() + u" applied for "_s
                                   + _lastSimulation->value(u"token"_s).toString());
    }
    _simulationResult->setVisible(_lastSimulation.has_value());
}

// Rebuilds the list from nothing and shows exactly one of four states, tested in this order:
// loading, failed, empty, events. Loading comes first, so a reload shows the spinner even when
// older events are still held.
void MessagingBotSettingsPage::_drawAuditLog()
{
    // Without this, each redraw would add its rows below those of the last one.
    layout_utils::clearLayout(_auditList);
    if (_historyLoading) {
        _auditList->addWidget(new ProgressSpinner(28, 3, ColorRole::primary), 0, Qt::AlignCenter);
        _auditList->addStretch(1);
        return;
    }
    // A log that could not be read is not an empty one.
    if (!_historyError.isEmpty()) {
        auto *error = long_form_ui::label(_historyError, u"body-md text-error"_s);
        error->setObjectName(u"auditError"_s);
        error->setAlignment(Qt::AlignCenter);
        error->setWordWrap(true);
        _auditList->addWidget(error);
        auto *retry = new QPushButton(u"Retry"_s);
        retry->setObjectName(u"auditRetry"_s);
        retry->setCursor(Qt::PointingHandCursor);
        style::addClass(retry, u"primary"_s);
        connect(retry, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(_loadHistory(), u"MessagingBotSettingsPage.loadHistory"_s); });
        _auditList->addWidget(retry, 0, Qt::AlignHCenter);
        _auditList->addStretch(1);
        return;
    }
    // Reached only when a read has finished without an error, so the message really means that
    // there are no events.
    if (_events.isEmpty()) {
        auto *empty = long_form_ui::label(u"No bot events recorded yet."_s, u"body-md text-secondary"_s);
        empty->setObjectName(u"auditEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        _auditList->addWidget(empty);
        _auditList->addStretch(1);
        return;
    }
    for (const QJsonObject &event : _events) {
        const QString action = textOr(event, u"action"_s, u"unknown"_s);
        const QString channel = textOr(event, u"channel"_s, u"bot"_s);
        // Events are matched on "approved" and "rejected", not on the "approve" and "reject" that
        // a simulation sends. Any other action gets the primary tone.
        const QString tone = action == u"approved" ? u"success"_s : action == u"rejected" ? u"warning"_s : u"primary"_s;
        auto *row = new QFrame;
        row->setObjectName(u"auditEvent"_s);
        style::addClass(row, u"card radius-sm"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        // The badge is the first two letters in capitals: "telegram" gives "TE" and "whatsapp"
        // gives "WH". A channel shorter than two letters shows "WA".
        auto *badge = new QLabel(channel.size() < 2 ? u"WA"_s : channel.left(2).toUpper());
        badge->setObjectName(u"auditBadge"_s);
        badge->setFixedSize(36, 36);
        badge->setAlignment(Qt::AlignCenter);
        style::addClass(badge, u"tone-soft bot-badge"_s);
        style::setTone(badge, tone);
        line->addWidget(badge);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = long_form_ui::label(action.toUpper() + u" via "_s + channel, u"title-sm text-primary"_s);
        title->setObjectName(u"auditTitle"_s);
        title->setStyleSheet(u"QLabel { font-weight: 700; }"_s);
        texts->addWidget(title);
        const QJsonValue comment = event.value(u"comment"_s);
        // The token is shown only when the comment is missing or not text. A comment that is an
        // empty string is taken as it is and leaves the line blank.
        auto *detail = long_form_ui::label(comment.isString() ? comment.toString() : u"Token: "_s + textOr(event, u"token"_s, {}),
                            u"body-sm text-secondary"_s);
        detail->setObjectName(u"auditDetail"_s);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        _auditList->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay at the top and do not spread over the tab.
    _auditList->addStretch(1);
}

void MessagingBotSettingsPage::_showSnack(const QString &message, bool isSuccess)
{
    showVSnackBar(this, message,
                  SnackBarOptions{}.withIsSuccess(isSuccess).withIcon(isSuccess ? AppIcon::checkCircle : AppIcon::infoCircle));
}

// A secret goes through copySecret(), which clears it from the clipboard again after a while; a
// plain value stays until something replaces it. The label only names the value in the message, so
// the secret itself never appears there.
void MessagingBotSettingsPage::_copyToClipboard(const QString &value, const QString &label, bool secret)
{
    if (secret)
        developer_parts::copySecret(value);
    else
        developer_parts::copyText(value);
    _showSnack(label + u" copied to clipboard"_s, true);
}

// Reads the widgets as they stand and changes nothing. The verify token has no input field, so the
// loaded one is sent back, and automatic dispatch on review is always sent as true.
QJsonObject MessagingBotSettingsPage::settingsToSave() const
{
    QJsonObject record{{u"whatsapp_enabled"_s, _whatsappEnabled->isChecked()},
                       {u"whatsapp_phone_number_id"_s, _phoneNumberId->text().trimmed()},
                       {u"whatsapp_verify_token"_s, _verifyToken.trimmed()},
                       {u"default_client_phone"_s, _clientPhone->text().trimmed()},
                       {u"telegram_enabled"_s, _telegramEnabled->isChecked()},
                       {u"telegram_bot_username"_s, _botUsername->text().trimmed()},
                       {u"telegram_chat_id"_s, _chatId->text().trimmed()},
                       {u"auto_dispatch_on_review"_s, true}};
    // An empty token field leaves the stored token as it is.
    if (const QString token = _accessToken->text().trimmed(); !token.isEmpty())
        record.insert(u"whatsapp_access_token"_s, token);
    // The two tokens are judged separately, so one can be replaced while the other is left out of
    // the record.
    if (const QString token = _botToken->text().trimmed(); !token.isEmpty())
        record.insert(u"telegram_bot_token"_s, token);
    return record;
}

// Takes the channel from the entry's data, so "Both Channels" is sent as "both". The title and
// recipient are trimmed but not checked here; _handleDispatch() refuses an empty recipient before
// it calls this.
QJsonObject MessagingBotSettingsPage::dispatchRequest() const
{
    return {{u"workspace_id"_s, _workspaceId},
            {u"resource_title"_s, _deliverableTitle->text().trimmed()},
            {u"recipient_phone"_s, _recipient->text().trimmed()},
            {u"channel"_s, _dispatchChannel->currentData().toString()},
            {u"custom_note"_s, dispatchNote.trimmed()}};
}

// Gives the request, or nothing when there is no card to answer. The same result enables the
// button, hides the hint and lets _handleSimulate() go on, so the three follow one rule.
std::optional<QJsonObject> MessagingBotSettingsPage::simulationRequest() const
{
    // A missing or non-text token in the answer reads as an empty string, so a dispatch that
    // succeeded without a token still leaves the simulation off.
    const QString token = _lastDispatch ? _lastDispatch->value(u"token"_s).toString().trimmed() : QString();
    if (token.isEmpty())
        return std::nullopt;
    return QJsonObject{{u"channel"_s, _simulationChannel},
                       {u"token"_s, token},
                       {u"action"_s, _simulationAction},
                       {u"comment"_s, _clientNote->text().trimmed()},
                       {u"sender_phone_or_user"_s, sampleSender.trimmed()}};
}

// Puts the frame into loading, reads the record and ends with either the content or an error. Both
// an empty answer and an exception set _settingsError, which keeps Save disabled.
QCoro::Task<> MessagingBotSettingsPage::_loadSettings()
{
    // The page can be closed while the request is under way. The pointer then becomes null, and
    // each path returns before it touches a member.
    QPointer self = this;
    _frame->showLoading();
    _redraw();
    try {
        // A copy in the coroutine's own frame stays valid through the wait, even if the page and
        // its member are gone by then.
        const QString workspace = _workspaceId;
        const std::optional<QJsonObject> record = co_await ApiService::getMessagingBotSettings(workspace);
        if (!self)
            co_return;
        if (record) {
            // The old error is cleared only here, once a record has arrived. During a retry it is
            // still set, so Save stays off until the read has succeeded.
            _settingsError.clear();
            // Only a JSON true switches a bot on. A missing key, a null, the number 1 or the text
            // "true" all read as off.
            _whatsappEnabled->setChecked(record->value(u"whatsapp_enabled"_s) == QJsonValue(true));
            _telegramEnabled->setChecked(record->value(u"telegram_enabled"_s) == QJsonValue(true));
            _phoneNumberId->setText(textOr(*record, u"whatsapp_phone_number_id"_s, {}));
            _clientPhone->setText(textOr(*record, u"default_client_phone"_s, {}));
            _botUsername->setText(textOr(*record, u"telegram_bot_username"_s, defaultBotUsername));
            _chatId->setText(textOr(*record, u"telegram_chat_id"_s, {}));
            _verifyToken = textOr(*record, u"whatsapp_verify_token"_s, {});
            _whatsappWebhook = textOr(*record, u"whatsapp_webhook_url"_s, {});
            _telegramWebhook = textOr(*record, u"telegram_webhook_url"_s, {});
            _maskedWhatsappToken = textOr(*record, u"whatsapp_access_token_masked"_s, {});
            _maskedTelegramToken = textOr(*record, u"telegram_bot_token_masked"_s, {});
        } else {
            // Saving the defaults now would overwrite settings that were only not read.
            _settingsError = u"Could not load the bot settings, so saving stays off."_s;
        }
    } catch (...) {
        // Logged before the check on the page because it uses no member, so a failure is recorded
        // even when the page was closed meanwhile.
        qCWarning(lcIntegrations).noquote() << u"Error loading bot settings: "_s + error_text::raised(std::current_exception());
        if (!self)
            co_return;
        _settingsError = u"Error loading bot settings: "_s + error_text::raised(std::current_exception());
    }
    // Settings that were not read must not be saved over: the frame shows why, with a Retry.
    if (_settingsError.isEmpty())
        _frame->showContent();
    else
        _frame->showError(_settingsError);
    _redraw();
}

QCoro::Task<> MessagingBotSettingsPage::_saveSettings()
{
    // Repeats the button's own conditions, so a call from elsewhere can neither start a second
    // save nor write over settings that were not read.
    if (_saving || settingsFailed())
        co_return;
    QPointer self = this;
    _saving = true;
    _redraw();
    try {
        const QString workspace = _workspaceId;
        // The record is taken before the wait, so edits made while the request runs do not change
        // what is sent.
        const QJsonObject record = settingsToSave();
        const std::optional<QJsonObject> saved = co_await ApiService::updateMessagingBotSettings(workspace, record);
        if (!self)
            co_return;
        // No value means that the save did not go through. The typed tokens then stay in their
        // fields for another try.
        if (!saved) {
            _showSnack(u"Failed to save settings."_s);
        } else {
            // Once stored, the tokens leave the screen. An empty field also means "keep the stored
            // token", so the next save does not send them again.
            _accessToken->clear();
            _botToken->clear();
            // Reading the settings back brings the new masked tokens and replaces the fields with
            // what the backend holds. It runs on its own, so this save finishes without waiting
            // for it.
            detached_task::runDetached(_loadSettings(), u"MessagingBotSettingsPage.loadSettings"_s);
            _showSnack(u"Bot settings saved successfully!"_s, true);
        }
    } catch (...) {
        if (!self)
            co_return;
        _showSnack(u"Error saving settings: "_s + error_text::raised(std::current_exception()));
    }
    // Reached after success, refusal and exception alike. A path that returned with the page still
    // there would leave the button busy for good.
    _saving = false;
    _redraw();
}

// Runs when the page opens, on a retry, and after each successful dispatch or simulation, so that
// the new event shows up in the log.
QCoro::Task<> MessagingBotSettingsPage::_loadHistory()
{
    QPointer self = this;
    _historyLoading = true;
    // A new attempt drops the old error at once. If the attempt fails as well, the catch block
    // sets a new one.
    _historyError.clear();
    _redraw();
    try {
        const QString workspace = _workspaceId;
        QList<QJsonObject> events = co_await ApiService::getMessagingBotHistory(workspace);
        if (!self)
            co_return;
        // The events are replaced only after a successful read. After a failure the earlier ones
        // are still held, but _drawAuditLog() shows the error in their place.
        _events = std::move(events);
    } catch (...) {
        // The text is made once, before the check on the page, because the log needs it even when
        // no page is left to show it.
        const QString failure = u"Error loading bot history: "_s + error_text::raised(std::current_exception());
        qCWarning(lcIntegrations).noquote() << failure;
        if (!self)
            co_return;
        _historyError = failure;
    }
    _historyLoading = false;
    _redraw();
}

QCoro::Task<> MessagingBotSettingsPage::_handleDispatch()
{
    if (_dispatching)
        co_return;
    // Spaces alone count as empty, as the request would trim them away. The check comes before any
    // state changes, so the card sent earlier can still be answered.
    if (_recipient->text().trimmed().isEmpty()) {
        _showSnack(u"Enter the client's phone number or handle first."_s);
        _recipient->setFocus();
        co_return;
    }
    QPointer self = this;
    _dispatching = true;
    // Dropping the last card turns the simulation off during the request. If the dispatch then
    // fails it stays off, so a reply cannot go to an older card by mistake.
    _lastDispatch.reset();
    _redraw();
    try {
        const QJsonObject request = dispatchRequest();
        const std::optional<QJsonObject> answer = co_await ApiService::dispatchMessagingBotReview(request);
        if (!self)
            co_return;
        if (answer) {
            _lastDispatch = answer;
            // The simulated reply on screen belonged to the card before, so it goes once a new
            // card has been sent.
            _lastSimulation.reset();
            detached_task::runDetached(_loadHistory(), u"MessagingBotSettingsPage.loadHistory"_s);
            _showSnack(u"Review card dispatched!"_s, true);
        } else {
            _showSnack(u"Dispatch failed."_s);
        }
    } catch (...) {
        if (!self)
            co_return;
        _showSnack(u"Dispatch failed: "_s + error_text::raised(std::current_exception()));
    }
    _dispatching = false;
    _redraw();
}

QCoro::Task<> MessagingBotSettingsPage::_handleSimulate()
{
    // Built before the busy flag is set and kept through the wait, so a chip clicked or a note
    // edited meanwhile does not alter the reply being sent.
    const std::optional<QJsonObject> request = simulationRequest();
    if (_simulating || !request)
        co_return;
    QPointer self = this;
    _simulating = true;
    // Hides the result of the last simulation, so that a failure now does not leave an older
    // success on screen.
    _lastSimulation.reset();
    _redraw();
    try {
        const QJsonObject body = *request;
        const std::optional<QJsonObject> answer = co_await ApiService::simulateMessagingBotIncoming(body);
        if (!self)
            co_return;
        if (answer) {
            // _drawTestResults() reads the action and token from this answer, not from the chips,
            // so the line tells what the backend reported. _lastDispatch is left as it is, so the
            // same card can be answered again.
            _lastSimulation = answer;
            detached_task::runDetached(_loadHistory(), u"MessagingBotSettingsPage.loadHistory"_s);
            _showSnack(u"Simulation executed and status updated!"_s, true);
        } else {
            _showSnack(u"Simulation failed."_s);
        }
    } catch (...) {
        if (!self)
            co_return;
        _showSnack(u"Simulation error: "_s + error_text::raised(std::current_exception()));
    }
    // The flag is lowered before the redraw, which would otherwise draw the button as still
    // running.
    _simulating = false;
    _redraw();
}
