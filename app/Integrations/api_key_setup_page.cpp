/*
 * Builds the shared screen for connecting a service by a pasted key and runs its two conversations
 * with the backend. begin() creates the widgets and starts _loadStatus(), which awaits
 * fetchStatus() and hands the reply to applyStatus(). A send goes through sendCredential(),
 * submit() and applyAnswer(). Both redraw through refresh(), which reads statusLook() and _saving.
 * The service's own part sits in those virtual methods, and the widget pointers stay null until
 * begin() has run.
 */
#include "Integrations/api_key_setup_page.h"

#include "Components/link_opener.h"
#include "Components/long_form_common.h"
#include "Routes/page_registry.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_frame.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxBodyWidth = 760;

QLabel *wrapped(const QString &text, const QString &classes, QWidget *parent)
{
    auto *label = long_form_ui::label(text, classes, parent);
    label->setWordWrap(true);
    return label;
}

// Nothing is read again when the tool screen closes.
QCoro::Task<> pushTool(QPointer<QWidget> context, QString pageName, QString workspaceId)
{
    // A context destroyed by now leaves no page to navigate from.
    if (!context)
        co_return;
    const pages::PageArgs args{.workspaceId = workspaceId};
    // The factory holds its own copies of the name and the arguments, so it does not matter when
    // navigateTo calls it.
    std::function<QWidget *()> build = [pageName, args]() -> QWidget * { return pages::create(pageName, args); };
    const QString route = u"/"_s + pageName;
    (void)co_await animations::navigateTo(context, route, std::move(build));
}

} // namespace

// Leaves the content to begin(), because that calls virtual methods: during this constructor the
// subclass part does not exist yet and its overrides could not be reached.
ApiKeySetupPage::ApiKeySetupPage(QString workspaceId, ApiKeyPageTexts texts, QWidget *parent)
    : QWidget(parent)
    , _workspaceId(std::move(workspaceId))
    , _texts(std::move(texts))
{
    page_sheet::attach(this, feature_rules::settingsPages);
    _frame = new PageFrame(this, {}, {.title = _texts.pageTitle, .body = PageFrame::Body::fixed});
    _frame->setBackHandler([this] { animations::safePop(this); });
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_loadStatus(), u"ApiKeySetup.loadStatus"_s); });
}

// Read from the frame instead of a flag of its own, so the answer cannot differ from what the
// frame shows.
bool ApiKeySetupPage::loading() const { return _frame->loadState() == PageFrame::LoadState::loading; }

// Child widgets are deleted only after this body has run, so the field is still alive here. It is
// null when begin() was not called.
ApiKeySetupPage::~ApiKeySetupPage()
{
    // The pasted credential goes with the page.
    if (_field)
        _field->clear();
}

// Order matters here: refresh() writes to the status labels, the main button and its spinner, so
// they all have to exist before it runs. Call it once, since a second call would add a second
// scroll area to the frame.
void ApiKeySetupPage::begin()
{
    const AppColors colors = AppThemeContext::colors(this);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"apiKeyScroll"_s);
    // The content follows the width of the viewport, so the wrapped labels break their lines
    // instead of running out of view with the horizontal bar off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style::addClass(scroll, u"transparent"_s);
    auto *outer = new QWidget;
    style::addClass(outer, u"transparent"_s);
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(20, 16, 20, 32);
    auto *body = new QWidget(outer);
    body->setObjectName(u"apiKeyBody"_s);
    body->setMaximumWidth(kMaxBodyWidth);
    centre->addWidget(body, 1, Qt::AlignTop);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The scroll area takes ownership of the content, which must already have its layout at this
    // point to become visible.
    scroll->setWidget(outer);
    _frame->body()->addWidget(scroll, 1);

    // Header card tinted with the service's colour.
    auto *header = new QFrame(body);
    header->setObjectName(u"headerCard"_s);
    style::addClass(header, u"tone-wash api-key-header"_s);
    style::setTone(header, _texts.brand);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 16, 18, 16);
    headerRow->setSpacing(14);
    auto *badge = new QLabel(header);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(AppIcon::explore, accentColor(_texts.brand), 26));
    style::addClass(badge, u"tone-tile api-key-badge"_s);
    style::setTone(badge, _texts.brand);
    headerRow->addWidget(badge, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(wrapped(_texts.headerTitle, u"title-md"_s, header));
    titles->addWidget(wrapped(_texts.headerText, u"body-md"_s, header));
    headerRow->addLayout(titles, 1);
    column->addWidget(header);

    // Status.
    column->addWidget(long_form_ui::label(_texts.statusHeading, u"title-sm"_s, body));
    auto *statusCard = new QFrame(body);
    statusCard->setObjectName(u"statusCard"_s);
    style::addClass(statusCard, u"card"_s);
    auto *statusRow = new QHBoxLayout(statusCard);
    statusRow->setContentsMargins(16, 14, 16, 14);
    statusRow->setSpacing(12);
    // The status icon and both labels start empty; refresh() fills them from statusLook().
    _statusIcon = new QLabel(statusCard);
    _statusIcon->setObjectName(u"statusIcon"_s);
    statusRow->addWidget(_statusIcon, 0, Qt::AlignTop);
    auto *statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(2);
    _statusTitle = wrapped({}, u"body-md-medium"_s, statusCard);
    _statusTitle->setObjectName(u"statusTitle"_s);
    _statusLine = wrapped({}, u"body-sm"_s, statusCard);
    _statusLine->setObjectName(u"statusLine"_s);
    statusTexts->addWidget(_statusTitle);
    statusTexts->addWidget(_statusLine);
    statusRow->addLayout(statusTexts, 1);
    // An override runs in the middle of the build: the status labels exist, but the field and the
    // main button are still null.
    addStatusTrailing(statusRow);
    column->addWidget(statusCard);

    // Credential.
    column->addSpacing(6);
    column->addWidget(wrapped(_texts.credentialHeading, u"title-sm"_s, body));
    column->addWidget(wrapped(_texts.hintLine, u"body-sm"_s, body));
    _field = new QLineEdit(body);
    _field->setObjectName(u"credentialField"_s);
    _field->setEchoMode(QLineEdit::Password);
    _field->setPlaceholderText(_texts.fieldHint);
    _field->setMinimumHeight(44);
    // Kept as a member because the theme handler below has to give it a new icon.
    _lock = _field->addAction(icons::icon(AppIcon::lock, colors.textTertiary), QLineEdit::LeadingPosition);
    style::addClass(_field, u"api-key-field"_s);
    // Enter reaches this handler even while the main button is disabled, so the running send is
    // tested here. The button's own click needs no such test, because refresh() disables it during
    // a send.
    connect(_field, &QLineEdit::returnPressed, this, [this] {
        if (!_saving)
            detached_task::runDetached(sendCredential(), u"ApiKeySetupPage.send"_s);
    });
    column->addWidget(_field);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto *link = new QPushButton(_texts.linkLabel, body);
    link->setObjectName(u"serviceLinkButton"_s);
    style::addClass(link, u"text"_s);
    link->setIcon(icons::icon(AppIcon::link, colors.primary));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QPushButton::clicked, this, [this] { link_opener::openLink(this, _texts.linkUrl); });
    actions->addWidget(link, 0, Qt::AlignLeft);
    actions->addStretch(1);
    _mainButton = new QPushButton(_texts.mainButton, this);
    _mainButton->setObjectName(u"mainButton"_s);
    style::addClass(_mainButton, u"primary"_s);
    _mainButton->setMinimumHeight(42);
    _mainButton->setCursor(Qt::PointingHandCursor);
    literal_text::keepWhole(_mainButton);
    // refresh() empties the text during a send; the minimum width keeps the button from shrinking
    // around the spinner.
    _mainButton->setMinimumWidth(170);
    // A layout inside the button centres the spinner where the text was.
    auto *buttonRow = new QHBoxLayout(_mainButton);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    _buttonSpinner = new ProgressSpinner(18, 2, ColorRole::primary, _mainButton);
    _buttonSpinner->setObjectName(u"mainButtonSpinner"_s);
    _buttonSpinner->setFixedColor(Qt::white);
    buttonRow->addWidget(_buttonSpinner, 0, Qt::AlignCenter);
    connect(_mainButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(sendCredential(), u"ApiKeySetupPage.send"_s); });
    actions->addWidget(_mainButton);
    column->addLayout(actions);

    // The footer goes in before the stretch, so it stays right below the buttons instead of at the
    // bottom of a tall window.
    addFooter(column);
    column->addStretch(1);

    refresh();
    // The icons are drawn in the colours of the moment: a theme switch draws them again.
    connect(&AppTheme::instance(), &AppTheme::applied, this, [this] {
        // The lock is not part of refresh() and is redrawn by hand; the status icon gets its new
        // colour when refresh() asks statusLook() again.
        _lock->setIcon(icons::icon(AppIcon::lock, AppThemeContext::colors(this).textTertiary));
        refresh();
    });
    // A QCoro task runs at once up to its first suspension, so everything it touches has to be
    // built above.
    detached_task::runDetached(_loadStatus(), u"ApiKeySetupPage.loadStatus"_s);
}

// The button belongs to the page only until the caller adds it to a layout, which then places it.
// Its icon is white in every theme and needs no redraw on a switch.
QPushButton *ApiKeySetupPage::brandButton(const QString &text, const QString &tone, AppIcon icon, const QString &name)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, Qt::white));
    button->setMinimumHeight(42);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"tone-fill api-key-brand-button"_s);
    style::setTone(button, tone);
    literal_text::keepWhole(button);
    return button;
}

// The coroutine receives copies and a guarded pointer, so it does not hold on to this page.
void ApiKeySetupPage::openTool(const QString &pageName)
{
    detached_task::runDetached(pushTool(this, pageName, _workspaceId), u"ApiKeySetupPage.openTool"_s);
}

void ApiKeySetupPage::showMessage(const QString &message)
{
    _lastMessage = message;
    showVSnackBar(this, message);
}

// Brings the status card and the main button in line with the state. Call it after each change of
// _saving, _connected or anything statusLook() reads.
void ApiKeySetupPage::refresh()
{
    const ApiKeyStatusLook look = statusLook();
    _statusIcon->setPixmap(icons::pixmap(look.icon, look.color, 22));
    _statusTitle->setText(look.title);
    _statusLine->setText(look.line);
    _mainButton->setEnabled(!_saving);
    _mainButton->setText(_saving ? QString() : _texts.mainButton);
    _mainButton->setIcon(_saving ? QIcon() : icons::icon(AppIcon::check, Qt::white));
    _buttonSpinner->setVisible(_saving);
    // Sent last, so a listener finds the widgets already up to date.
    Q_EMIT redrawn();
}

// Runs on opening and again on Retry. On failure _connected keeps its earlier value, because
// nothing new was learned.
QCoro::Task<> ApiKeySetupPage::_loadStatus()
{
    QPointer self = this;
    _frame->showLoading();
    refresh();
    try {
        const QJsonObject status = co_await fetchStatus();
        // The page may have been closed during the wait; from here on its members may be touched
        // only if it still exists.
        if (!self)
            co_return;
        // Only a JSON true counts: a missing key, the number 1 or the text "true" all read as not
        // connected.
        _connected = status.value(u"configured"_s) == QJsonValue(true);
        // Called after _connected is set, so an override can still correct it with setConnected().
        applyStatus(status);
        _frame->showContent();
    } catch (...) {
        // Unreadable is not unconfigured: the frame says why, with a Retry.
        if (!self)
            co_return;
        _frame->showError(describeError(std::current_exception()));
    }
    refresh();
}

// Sends the field's text once and shows the outcome as a message. A rejected key comes back as a
// normal answer for applyAnswer() to judge; only a thrown error reaches the catch.
QCoro::Task<> ApiKeySetupPage::sendCredential()
{
    QPointer self = this;
    const QString credential = _field->text().trimmed();
    // Text of spaces alone is trimmed to nothing and ends here, before _saving is set, so the
    // button stays usable.
    if (credential.isEmpty()) {
        showMessage(_texts.emptyInput);
        co_return;
    }
    // Set before the first wait, so that neither Enter nor the button can start a second send
    // meanwhile.
    _saving = true;
    refresh();
    try {
        const QJsonObject answer = co_await submit(credential);
        if (!self)
            co_return;
        _saving = false;
        // The answer changes the state first, then refresh() draws it, and the message comes last.
        const QString message = applyAnswer(answer);
        refresh();
        showMessage(message);
    } catch (...) {
        if (!self)
            co_return;
        // Without this reset a failed send would leave the button disabled and Enter ignored.
        _saving = false;
        refresh();
        showMessage(u"Verification failed: Exception: "_s + describeError(std::current_exception()));
    }
}
