// The integrations column of the brand settings screen: LinkedIn, the platforms still to come,
// the linked local folder and the launchers of skills, cadences and backup.
#include "UI/accent_ink.h"
#include "Workspace/Brand/brand_settings_integrations.h"

#include "UI/Feedback/dialog_result.h"

#include "Utils/error_text.h"
#include "Workspace/Connections/workspace_backup_dialog.h"

#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/State/local_folder_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Workspace/Brand/brand_settings_page.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QCoroSignal>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using color_math::css;
using color_math::withOpacity;

namespace brand_settings {

namespace {

// The rule beside a section title, fading out towards the right.
class FadingRule final : public QWidget {
public:
    // The theme signal only has to ask for a repaint, since the colours are read anew in
    // paintEvent(). The page that holds the rule need not rebuild it when the theme changes.
    explicit FadingRule(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, c.cardBorder);
        // The end stop is the border colour itself at zero opacity, so the line fades without
        // drifting towards another hue on the way.
        gradient.setColorAt(1, withOpacity(c.cardBorder, 0.0));
        QPainter(this).fillRect(rect(), gradient);
    }
};

} // namespace

QString cleanError(const std::exception &error)
{
    return error_text::sentence(error);
}

QWidget *sectionLabel(const QString &title)
{
    auto *row = new QWidget;
    row->setObjectName(u"brandSection"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 4);
    layout->setSpacing(12);
    auto *label = new QLabel(title, row);
    style::addClass(label, u"title-md"_s);
    layout->addWidget(label);
    // The stretch of 1 gives the rule all the width the title leaves over, so it shortens as
    // titles get longer.
    layout->addWidget(new FadingRule(row), 1, Qt::AlignVCenter);
    return row;
}

TapCard::TapCard(QWidget *parent) : QFrame(parent)
{
    // A plain frame takes no focus. Without this policy neither Tab nor a click would bring the
    // card the key presses that keyPressEvent() handles.
    setFocusPolicy(Qt::StrongFocus);
}

void TapCard::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
}

void TapCard::tap()
{
    // Calling an empty std::function throws, so a card without an action ignores the tap instead.
    if (_onTap)
        _onTap();
}

void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The position is in the card's own coordinates: on a card 200 wide, a release at x = 230 lies
    // outside and does not count, so a press can be taken back by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TapCard::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the number pad; Qt reports them as different
    // keys. Other keys go on to the base class, so that moving the focus keeps working.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Shows a modal question and resumes with true when it was accepted. The question is taken by
// value because the coroutine outlives the call and must own its texts. The caller's own object
// may be gone on return, so callers have to check it before touching their members.
QCoro::Task<bool> ask(QWidget *context, Question question)
{
    if (!context)
        co_return false;
    QWidget *window = context->window();
    // The dialog is a child of the window and can be destroyed with it while the answer is
    // awaited, hence the guarded pointer.
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(question.objectName);
    dialog->setModal(true);
    dialog->setWindowTitle(question.title);
    dialog->setMinimumWidth(360);
    dialog->setMaximumWidth(480);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto *icon = new QLabel(dialog);
    icon->setPixmap(icons::pixmap(question.icon, question.color, 36));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *title = new QLabel(question.title, dialog);
    title->setAlignment(Qt::AlignCenter);
    style::addClass(title, u"heading-sm"_s);
    layout->addWidget(title);
    auto *text = new QLabel(question.text, dialog);
    text->setWordWrap(true);
    if (question.centredText)
        text->setAlignment(Qt::AlignCenter);
    style::addClass(text, u"body-md"_s);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancel = new QPushButton(question.cancel, dialog);
    cancel->setObjectName(u"questionCancel"_s);
    QPushButton *accept = new AccentButton(question.accept, question.color, accent_ink::Look::filled, 16, dialog);
    accept->setObjectName(u"questionAccept"_s);
    // Both buttons get the same stretch, so they share the row equally whatever the length of
    // their texts.
    for (QPushButton *button : {cancel, accept}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    // Sized for the width it really gets: the hint's width is wider than the cap, and a wrapped
    // text measured there is too short at 480 and shows cut at both ends.
    const int width = std::clamp(dialog->sizeHint().width(), dialog->minimumWidth(), dialog->maximumWidth());
    // With the limits set above, a hint of 700 becomes 480 and one of 300 becomes 360; the height
    // is then asked for exactly that width.
    dialog->resize(width, dialog->heightForWidth(width));
    // Unlike exec(), open() returns at once and starts no nested event loop; the waiting happens
    // in the co_await that follows.
    dialog->open();
    const int result = co_await dialog_result::of(dialog);
    // Whatever ends the dialog with a result other than Accepted, such as Cancel or Escape, counts
    // as a no.
    co_return result == QDialog::Accepted;
}

// Returns the widget to place and hands the inner box layout out through columns, which must not
// be null. The layout starts stacked; the caller can change its direction later without rebuilding
// either half. The layout belongs to the content widget, so the caller must not delete it.
QWidget *twoColumns(QWidget *first, QWidget *second, QBoxLayout **columns)
{
    auto *content = new QWidget;
    *columns = new QBoxLayout(QBoxLayout::TopToBottom, content);
    (*columns)->setContentsMargins(0, 0, 0, 0);
    (*columns)->addWidget(first, 1);
    (*columns)->addWidget(second, 1);

    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(content);
    // The stretch below takes the spare height, so short columns stay at the top instead of being
    // pulled apart.
    holderLayout->addStretch(1);
    return holder;
}

// Empties a layout but keeps the layout itself, so that a card can be filled again through the
// same one. Nested layouts are emptied first and then deleted as items; spacers hold neither a
// widget nor a layout and are just deleted. A null layout is accepted.
void clearLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Later: the widget may be the button whose press is being handled right now.
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding it the old widget would stay
            // visible among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a widget this frees just the item that wrapped it, not the widget. For a nested
        // layout the item is the layout itself, which is why it has to be empty by now.
        delete item;
    }
}

} // namespace brand_settings

namespace {

// One platform of the placeholder list. Its colour is not kept here but at the same index of a
// second array.
struct ComingSoon {
    const char *name;
    AppIcon icon;
};

// Instagram's pink, X's light blue and YouTube's red of the accent palette.
constexpr QRgb kPinkAccent = 0xFFFF4081;
constexpr QRgb kLightBlueAccent = 0xFF40C4FF;
constexpr QRgb kRedAccent = 0xFFFF5252;

QLabel *wrapped(const QString &text, const QString &classes)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Plain text keeps characters such as < or & in a text from being read as markup.
    label->setTextFormat(Qt::PlainText);
    style::addClass(label, classes);
    return label;
}

// Writes the connected-accounts map without waiting for anyone; its outcome is not observed.
QCoro::Task<> writeAccountsQuietly(QString workspaceId, QJsonObject accounts)
{
    // Both parameters are held by value: the task runs detached and may still be going when the
    // page that started it is gone. For the same reason it touches no widget.
    QJsonObject change;
    change.insert(u"connected_accounts"_s, accounts);
    try {
        co_await ApiService::updateWorkspace(workspaceId, change);
    } catch (const std::exception &) {
    }
}

// The card has no parent yet; it gets one when the caller adds it to a layout, and until then the
// caller owns it.
QFrame *cardFrame(const QString &objectName)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    style::addClass(card, u"card radius-sm"_s);
    return card;
}

// The icon on a faint disc of its colour: a platform's own colour, or a role of the theme read
// when it paints.
class BrandTintedIcon final : public QWidget {
public:
    // A given role wins over the colour. It is resolved on each paint and so follows a theme
    // change, while a plain colour stays as it was passed.
    BrandTintedIcon(AppIcon icon, const QColor &color, std::optional<ColorRole> role, int size)
        : _icon(icon), _color(color), _role(role)
    {
        setFixedSize(size, size);
        connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor color = _role ? colorFor(*_role) : _color;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color, 0.14));
        p.drawEllipse(QRectF(rect()));
        // A quarter of the width is left free on each side: a disc of 40 gets an inset of 10 and
        // an icon of 20.
        const qreal inset = width() / 4.0;
        icons::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), _icon, color);
    }

private:
    AppIcon _icon;
    QColor _color;
    std::optional<ColorRole> _role;
};

QWidget *tintedIcon(AppIcon icon, const QColor &color, int size = 40)
{
    return new BrandTintedIcon(icon, color, std::nullopt, size);
}

QWidget *tintedIcon(AppIcon icon, ColorRole role, int size)
{
    // The empty colour is never read, because the role is set.
    return new BrandTintedIcon(icon, {}, role, size);
}

// The colour lightened on a dark page or darkened on a light one until text in it reads.
QColor readable(const QColor &color, const AppColors &colors)
{
    QColor result = color;
    // Each step mixes in a little white or black and then looks again, and the limit of eight ends
    // the loop in any case. On a dark page black goes through lightness of about 0.18, 0.33, 0.45
    // and 0.55 to 0.63, which passes 0.62 after five steps. On a light page white needs five steps
    // as well: 0.85, 0.72, 0.61, 0.52, 0.44. A colour already on the right side of the limit is
    // returned unchanged.
    for (int i = 0; i < 8; ++i) {
        const qreal lightness = result.lightnessF();
        if (colors.isDark() && lightness < 0.62)
            result = color_math::blendOver(withOpacity(Qt::white, 0.18), result);
        else if (!colors.isDark() && lightness > 0.5)
            result = color_math::blendOver(withOpacity(Qt::black, 0.15), result);
        else
            break;
    }
    return result;
}

QPushButton *outlinedButton(const QString &text, const QColor &color, AppIcon icon)
{
    auto *button = new AccentButton(text, color, accent_ink::Look::outlined, 16);
    button->setMinimumHeight(40);
    // The icon is made in the colour given now, so a caller with a changed colour has to build the
    // button again.
    button->setIcon(icons::icon(icon, color, 18));
    return button;
}

} // namespace

// Builds the whole accounts map to be written, not just the changed entry, so that the other
// platforms keep their values in it. The linkedin entry goes in last and replaces a stored one:
// instagram true and linkedin true, called with false, give instagram true and linkedin false. The
// workspace held by the page is not changed.
QJsonObject BrandSettingsPage::_accountsWithLinkedIn(bool connected) const
{
    QJsonObject accounts;
    for (auto it = _workspace.connectedAccounts.cbegin(); it != _workspace.connectedAccounts.cend(); ++it)
        accounts.insert(it.key(), it.value());
    accounts.insert(u"linkedin"_s, connected);
    return accounts;
}

// Lays the column out once. The LinkedIn and folder cards are created here as empty holders and
// filled by _syncLinkedInCard() and _syncFolderCard(), which use the holders without a check; this
// method therefore has to run before either of them.
QWidget *BrandSettingsPage::_buildIntegrationsColumn()
{
    auto *column = new QWidget;
    column->setObjectName(u"brandSettingsIntegrations"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    layout->addWidget(_buildSaveButton(u"brandSaveTop"_s));
    layout->addSpacing(6);

    layout->addWidget(brand_settings::sectionLabel(u"Connect Accounts"_s));
    _linkedInHolder = cardFrame(u"brandLinkedInCard"_s);
    // Constructed with the holder as its parent, the layout installs itself there and is owned by
    // it; _syncLinkedInCard() finds it again through layout().
    new QHBoxLayout(_linkedInHolder);
    layout->addWidget(_linkedInHolder);
    const ComingSoon soon[] = {
        {"Instagram", AppIcon::camera}, {"Facebook", AppIcon::thumbUp}, {"Threads", AppIcon::forum},
        {"X (Twitter)", AppIcon::hashTag}, {"YouTube", AppIcon::playScreen}, {"TikTok", AppIcon::musicNote},
        {"Pinterest", AppIcon::star},
    };
    // Threads and TikTok are drawn in the text colour of the theme.
    const QColor colors[] = {QColor::fromRgba(kPinkAccent), QColor(0x18, 0x77, 0xF2), QColor(),
                             QColor::fromRgba(kLightBlueAccent), QColor::fromRgba(kRedAccent), QColor(),
                             QColor(0xE6, 0x00, 0x23)};
    // The two arrays are read in step and must keep the same length and order. Index 2, for
    // example, pairs Threads with an invalid colour, which the card builder takes as the sign to
    // use the theme's text colour.
    for (int i = 0; i < int(std::size(soon)); ++i)
        layout->addWidget(_buildPlaceholderPlatformCard(colors[i], soon[i].icon, QString::fromLatin1(soon[i].name)));

    layout->addSpacing(6);
    layout->addWidget(brand_settings::sectionLabel(u"Local File Access"_s));
    _folderHolder = cardFrame(u"brandFolderCard"_s);
    auto *folderLayout = new QVBoxLayout(_folderHolder);
    folderLayout->setContentsMargins(16, 14, 16, 14);
    folderLayout->setSpacing(10);
    layout->addWidget(_folderHolder);

    layout->addSpacing(6);
    layout->addWidget(brand_settings::sectionLabel(u"Workspace Skills & Guardrails"_s));
    layout->addWidget(_buildLauncherCard(
        u"Custom Skills & Frameworks"_s,
        u"Authoritative instruction blocks, viral hooks, and writing rules applied to all AI generations in this workspace."_s,
        u"Manage & Import Skills"_s, AppIcon::build, [this] { _openPage(u"SkillsPage"_s); }));
    layout->addWidget(brand_settings::sectionLabel(u"Automated Post Cadences"_s));
    layout->addWidget(_buildLauncherCard(
        u"Recurring Post Cadences"_s,
        u"Automate your publishing schedule with repeating AI generation rules (e.g. \"Every Monday, generate a tip post\")."_s,
        u"Manage Recurring Cadences"_s, AppIcon::calendar, [this] { _openPage(u"RecurringTemplatesPage"_s); }));
    layout->addWidget(brand_settings::sectionLabel(u"Workspace Backup & Portability"_s));
    layout->addWidget(_buildLauncherCard(
        u"Export Workspace Backup"_s,
        u"Download a complete ZIP containing all posts, drafts, knowledge base docs, and brand settings."_s,
        u"Export Backup (.zip)"_s, AppIcon::download, [this] {
            // The workspace is read when the button is pressed, not when the card is built, so the
            // dialog gets the values the page holds at that moment.
            detached_task::runDetached(WorkspaceBackupDialog::show(this, _workspace), u"BrandSettingsPage.backup"_s);
        }));

    layout->addSpacing(6);
    layout->addWidget(_buildSaveButton(u"brandSaveBottom"_s));
    layout->addStretch(1);
    return column;
}

// Builds the content anew from _linkedInConnected and _linkedInBusy and changes neither. Whoever
// changes one of them has to call _syncLinkedInCard() for it to show.
QWidget *BrandSettingsPage::_buildLinkedInCard()
{
    const AppColors c = AppThemeContext::colors(this);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const bool connected = _linkedInConnected;
    auto *icon = connected ? tintedIcon(AppIcon::checkCircle, ColorRole::success, 40)
                           : tintedIcon(AppIcon::business, QColor(0x0A, 0x66, 0xC2));
    icon->setObjectName(u"brandLinkedInIcon"_s);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(u"LinkedIn"_s);
    style::addClass(title, u"title-sm"_s);
    texts->addWidget(title);
    auto *subtitle = wrapped(connected ? u"Connected & ready to post"_s : u"Connect to publish posts"_s,
                             connected ? u"body-sm text-success"_s : u"body-sm text-muted"_s);
    subtitle->setObjectName(u"brandLinkedInStatus"_s);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    // Busy comes before connected: the spinner takes the place of the buttons, so the card offers
    // no second request while one is running. The icon and status text still show the last known
    // state.
    if (_linkedInBusy) {
        auto *spinner = new ProgressSpinner(20, 2.5, ColorRole::primary);
        spinner->setObjectName(u"brandLinkedInSpinner"_s);
        row->addWidget(spinner);
    } else if (connected) {
        auto *sync = new QToolButton;
        sync->setObjectName(u"brandLinkedInSync"_s);
        sync->setToolTip(u"Sync LinkedIn status"_s);
        sync->setAccessibleName(u"Sync LinkedIn status"_s);
        sync->setAutoRaise(true);
        sync->setCursor(Qt::PointingHandCursor);
        sync->setIcon(icons::icon(AppIcon::refresh, c.textSecondary, 20));
        sync->setFixedSize(36, 36);
        connect(sync, &QToolButton::clicked, this, [this] {
            // The check runs up to its first wait inside this click, and by then it has already
            // rebuilt the card and discarded this very button. That works because clearLayout()
            // defers the deletion.
            detached_task::runDetached(_checkLinkedIn(), u"BrandSettingsPage.checkLinkedIn"_s);
        });
        row->addWidget(sync);
        auto *disconnect = outlinedButton(u"Disconnect"_s, c.error, AppIcon::link);
        disconnect->setObjectName(u"brandLinkedInDisconnect"_s);
        connect(disconnect, &QPushButton::clicked, this, [this] {
            detached_task::runDetached(_disconnectLinkedIn(), u"BrandSettingsPage.disconnectLinkedIn"_s);
        });
        row->addWidget(disconnect);
    } else {
        auto *connectButton = new AccentButton(u"Connect"_s, _workspace.displayColor(), accent_ink::Look::filled, 16);
        connectButton->setObjectName(u"brandLinkedInConnect"_s);
        connectButton->setMinimumHeight(38);
        connectButton->setIcon(icons::icon(AppIcon::link, Qt::white, 18));
        connectButton->setStyleSheet(u"QPushButton { padding: 6px 16px; }"_s);
        connect(connectButton, &QPushButton::clicked, this, [this] {
            detached_task::runDetached(_connectLinkedIn(), u"BrandSettingsPage.connectLinkedIn"_s);
        });
        row->addWidget(connectButton);
    }
    return content;
}

// Replaces the content while the holder and its layout stay, so the card keeps its place in the
// column. Pointers to the old buttons or labels must not be kept across this call.
void BrandSettingsPage::_syncLinkedInCard()
{
    auto *layout = _linkedInHolder->layout();
    brand_settings::clearLayout(layout);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(_buildLinkedInCard());
}

QWidget *BrandSettingsPage::_buildPlaceholderPlatformCard(const QColor &color, AppIcon icon, const QString &name)
{
    auto *card = cardFrame(u"brandComingSoon"_s);
    card->setAccessibleName(name);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    // An invalid colour stands for no colour of its own; the icon then follows the text colour of
    // the theme.
    row->addWidget(color.isValid() ? tintedIcon(icon, color, 36) : tintedIcon(icon, ColorRole::textPrimary, 36));
    auto *label = new QLabel(name);
    style::addClass(label, u"body-md-medium"_s);
    row->addWidget(label, 1);
    row->addWidget(new TintBadge(u"Coming soon"_s, ColorRole::textTertiary));
    auto *dim = new QGraphicsOpacityEffect(card);
    dim->setOpacity(0.55);
    // The card takes ownership of the effect, which dims everything inside it, icon, name and
    // badge alike.
    card->setGraphicsEffect(dim);
    return card;
}

// Rebuilds the folder card from _linkedFolder: without a value it offers the link button,
// otherwise the path and a button to unlink it. It has to be called after each change of that
// field.
void BrandSettingsPage::_syncFolderCard()
{
    const AppColors c = AppThemeContext::colors(this);
    // The cast relies on _buildIntegrationsColumn() having given this holder a vertical layout;
    // addLayout() below needs the box layout type.
    auto *layout = static_cast<QVBoxLayout *>(_folderHolder->layout());
    brand_settings::clearLayout(layout);
    layout->addWidget(wrapped(u"Link a local folder to this workspace to browse its media directly when generating "
                              u"content. This is a local device setting."_s,
                              u"body-sm"_s));
    if (!_linkedFolder) {
        auto *link = new QPushButton(u"Link a local folder"_s);
        link->setObjectName(u"brandLinkFolder"_s);
        link->setCursor(Qt::PointingHandCursor);
        link->setMinimumHeight(40);
        link->setIcon(icons::icon(AppIcon::link, c.textPrimary, 18));
        connect(link, &QPushButton::clicked, this, [this] {
            detached_task::runDetached(_linkLocalFolder(), u"BrandSettingsPage.linkFolder"_s);
        });
        layout->addWidget(link);
        return;
    }
    // This row is a layout inside the card's layout, the case for which clearLayout() descends:
    // otherwise its label and buttons would stay behind on the card.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *icon = new IconView(AppIcon::folder, ColorRole::primary, 20);
    row->addWidget(icon);
    auto *path = new QLabel;
    path->setObjectName(u"brandFolderPath"_s);
    path->setTextFormat(Qt::PlainText);
    // The tooltip keeps the full path, since the label itself may show a shortened one.
    path->setToolTip(*_linkedFolder);
    path->setMinimumWidth(0);
    // With the width ignored, a long path asks for no room of its own and cannot widen the card;
    // the label gets what the icon and the button leave over.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    style::addClass(path, u"body-md-medium"_s);
    path->setText(*_linkedFolder);
    row->addWidget(path, 1);
    auto *unlink = new QPushButton(u"Unlink"_s);
    unlink->setObjectName(u"brandUnlinkFolder"_s);
    style::addClass(unlink, u"text danger-text"_s);
    unlink->setCursor(Qt::PointingHandCursor);
    connect(unlink, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_unlinkLocalFolder(), u"BrandSettingsPage.unlinkFolder"_s);
    });
    row->addWidget(unlink);
    layout->addLayout(row);
    // The path is cut with an ellipsis at whatever width the card gets.
    const QString full = *_linkedFolder;
    // The label has no final width yet, so the shortening is queued until control is back in the
    // event loop. A further sync may have discarded the label by then, hence the guard. A width
    // below 40 is counted as 40, so a label not laid out yet is not cut down to nothing. The
    // middle is dropped, which keeps the start of the path and the folder name at its end.
    QPointer<QLabel> guard = path;
    QMetaObject::invokeMethod(path, [guard, full] {
        if (guard)
            guard->setText(guard->fontMetrics().elidedText(full, Qt::ElideMiddle, std::max(40, guard->width())));
    }, Qt::QueuedConnection);
}

// The accent is the workspace's display colour, adjusted by readable() for the theme in force at
// this moment. The card holds that result, so a change of either shows once the card is built
// again.
QWidget *BrandSettingsPage::_buildLauncherCard(const QString &title, const QString &description, const QString &button,
                                               AppIcon icon, std::function<void()> action)
{
    const QColor accent = readable(_workspace.displayColor(), AppThemeContext::colors(this));
    auto *card = cardFrame(u"brandLauncher"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(tintedIcon(icon, accent, 40), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *heading = new QLabel(title);
    heading->setWordWrap(true);
    QFont bold = AppTypography::titleSm().font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    style::addClass(heading, u"text-primary"_s);
    texts->addWidget(heading);
    texts->addWidget(wrapped(description, u"body-sm"_s));
    header->addLayout(texts, 1);
    layout->addLayout(header);
    auto *open = outlinedButton(button, accent, icon);
    open->setObjectName(u"brandLauncherButton"_s);
    // The action is moved into the connection and lives as long as the button. It is called
    // without a check and so must not be empty.
    connect(open, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    layout->addWidget(open);
    return card;
}

// Creates the page first and then decides by its type: a dialog is opened over this window, while
// any other widget is pushed as a route. Nothing happens when the builder returns null.
void BrandSettingsPage::_openPage(const QString &name)
{
    // Screens of other parts of the studio open through the page table; one that is not
    // there leaves the button without effect.
    if (!pages::has(name))
        return;
    // The workspace travels both as an id and as a full value, because builders differ in which of
    // the two they read.
    const pages::PageArgs args{.workspaceId = _workspace.id,
                               .extra = {{u"workspace"_s, QVariant::fromValue(_workspace)}}};
    QWidget *built = pages::create(name, args);
    if (!built)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(built)) {
        // Setting a new parent without flags would make the dialog an embedded child of the
        // window; passing its flags on, with the dialog flag added, keeps it a window of its own.
        dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return;
    }
    // The builder is made before the call is awaited: a capturing lambda converted inside an
    // awaited call is not destroyed reliably by this compiler.
    QPointer<QWidget> owned = built;
    // The page already exists, so the builder just hands it over, or null if it has been destroyed
    // in the meantime.
    std::function<QWidget *()> build = [owned]() -> QWidget * { return owned.data(); };
    // The lambda captures nothing and gets all it needs as parameters. Parameters are kept in the
    // coroutine's own frame, whereas captures would be lost with the lambda object at the end of
    // this statement, while the coroutine may still be waiting.
    detached_task::runDetached(
        [](QPointer<BrandSettingsPage> self, QString route, std::function<QWidget *()> build,
           QPointer<QWidget> owned) -> QCoro::Task<> {
            // If this page has gone, the push is skipped and the new page, still without a parent,
            // is deleted below.
            if (self)
                co_await animations::navigateTo(self, route, std::move(build));
            // A page that was not pushed has no owner.
            if (owned && !owned->parentWidget())
                owned->deleteLater();
        }(this, u"/"_s + name, std::move(build), owned),
        u"BrandSettingsPage.openPage"_s);
}

// --- LinkedIn ---------------------------------------------------------------------------------

QCoro::Task<> BrandSettingsPage::_checkLinkedIn()
{
    // After a wait this may have been destroyed, so self is tested before a member is used again.
    QPointer self = this;
    // Set and shown before the request starts, so that the buttons are gone while it runs.
    _linkedInBusy = true;
    _syncLinkedInCard();
    try {
        const QJsonObject status = co_await ApiService::getLinkedInStatus();
        const QJsonValue value = status.value(u"connected"_s);
        // Nothing but a JSON true counts as connected: a missing key, a number or the string
        // "true" all give false.
        const bool connected = value.isBool() && value.toBool();
        if (self) {
            _linkedInConnected = connected;
            // The opened record decides, so each check writes again while the two differ. A
            // member who may only read has nothing to write.
            if (connected != _workspace.isLinkedInConnected() && canEdit()) {
                detached_task::runDetached(writeAccountsQuietly(_workspace.id, _accountsWithLinkedIn(connected)),
                                                u"BrandSettingsPage.mirrorLinkedIn"_s);
            }
        }
    } catch (const std::exception &) {
        // Not signed in, offline or refused: the card keeps what it showed.
    }
    // Success and failure meet here, so a failed request takes the spinner away too.
    if (!self)
        co_return;
    _linkedInBusy = false;
    _syncLinkedInCard();
}

// This starts the login and no more: the connected state is left alone until the Refresh action of
// the message runs _checkLinkedIn().
QCoro::Task<> BrandSettingsPage::_connectLinkedIn()
{
    QPointer self = this;
    try {
        const QString url = co_await ApiService::getLinkedInConnectUrl();
        // Thrown into the handler below, so that an empty address is reported in the same way as a
        // failed request.
        if (url.isEmpty())
            throw AppError(u"Invalid URL"_s);
        if (!self)
            co_return;
        if (!engine::facility<engine::UrlLauncher>().launch(QUrl(url)))
            throw AppError(u"Could not open the browser."_s);
        showVSnackBar(this, u"Complete LinkedIn login in browser, then tap Refresh."_s,
                      SnackBarOptions{}.withAction(SnackBarAction{
                          .label = u"Refresh"_s,
                          .textColor = QColor(),
                          .onPressed = [self] {
                              // The message can outlast the page, so the action holds the guarded
                              // pointer rather than this.
                              if (self)
                                  detached_task::runDetached(self->_checkLinkedIn(), u"BrandSettingsPage.checkLinkedIn"_s);
                          }}));
    } catch (const std::exception &error) {
        if (self)
            _showSnack(u"Couldn't start LinkedIn connect: "_s + brand_settings::cleanError(error), true);
    }
}

// Asks first, then ends the connection on the server and after that records it in the workspace.
// The card is busy from the confirmation until both calls are over.
QCoro::Task<> BrandSettingsPage::_disconnectLinkedIn()
{
    if (_linkedInBusy)
        co_return;
    QPointer self = this;
    brand_settings::Question question;
    question.objectName = u"brandDisconnectDialog"_s;
    question.icon = AppIcon::link;
    question.color = AppThemeContext::colors(this).error;
    question.title = u"Disconnect LinkedIn?"_s;
    question.text = u"VantrelAI will immediately revoke publishing permissions for your LinkedIn account."_s;
    question.accept = u"Yes, Disconnect"_s;
    const bool confirmed = co_await brand_settings::ask(this, question);
    if (!confirmed || !self)
        co_return;
    _linkedInBusy = true;
    _syncLinkedInCard();
    // The id, the new accounts map and the right to edit are taken before the first request. The
    // workspace can then still be written if the page is closed in between, without reading a
    // member.
    const QString id = _workspace.id;
    QJsonObject change;
    change.insert(u"connected_accounts"_s, _accountsWithLinkedIn(false));
    const bool writeWorkspace = canEdit();
    std::optional<QString> failure;
    try {
        // This call goes first: if it throws, the write below is skipped and the stored accounts
        // keep their values.
        co_await ApiService::disconnectLinkedIn();
        if (self) {
            _linkedInConnected = false;
            // Still busy at this point: the status text changes now, while the spinner stays until
            // the workspace is written.
            _syncLinkedInCard();
        }
        if (writeWorkspace)
            co_await ApiService::updateWorkspace(id, change);
    } catch (const std::exception &error) {
        // Kept for later, so that both outcomes pass the same test for a living page before a
        // message is shown.
        failure = brand_settings::cleanError(error);
    }
    if (!self)
        co_return;
    if (failure)
        _showSnack(u"Failed to disconnect LinkedIn: "_s + *failure, true);
    else
        _showSnack(u"LinkedIn disconnected."_s);
    _linkedInBusy = false;
    _syncLinkedInCard();
}

// --- local folder -----------------------------------------------------------------------------

QCoro::Task<> BrandSettingsPage::_loadLocalFolder()
{
    QPointer self = this;
    std::optional<QString> folder;
    try {
        folder = co_await LocalFolderService::getLinkedFolder(_workspace.id);
    } catch (const std::exception &) {
        // A folder that cannot be read leaves the field and the card as they are.
        co_return;
    }
    if (!self)
        co_return;
    // No linked folder is a normal result as well; the card then shows the link button.
    _linkedFolder = folder;
    _syncFolderCard();
}

QCoro::Task<> BrandSettingsPage::_linkLocalFolder()
{
    QPointer self = this;
    std::optional<QString> path;
    try {
        path = co_await engine::facility<engine::FileSelector>().selectFolder(u"Link a local folder"_s);
    } catch (const std::exception &) {
        co_return;
    }
    // A cancelled choice arrives as no path or an empty one and changes nothing.
    if (!self || !path || path->isEmpty())
        co_return;
    try {
        // Stored before the field is set, so a failure leaves the card showing the old state.
        // There is no wait from here on, so self needs no second test.
        LocalFolderService::setLinkedFolder(_workspace.id, *path);
    } catch (const std::exception &) {
        co_return;
    }
    _linkedFolder = *path;
    _syncFolderCard();
}

// Contains no wait, so it runs to its end within the click on Unlink and needs no guarded pointer.
QCoro::Task<> BrandSettingsPage::_unlinkLocalFolder()
{
    try {
        LocalFolderService::unlinkFolder(_workspace.id);
    } catch (const std::exception &) {
        co_return;
    }
    // Reached only after the stored link was removed without an error; the rebuilt card then
    // offers to link a folder again.
    _linkedFolder.reset();
    _syncFolderCard();
    co_return;
}
