/*
 * Builds the full-window notice that an older release can no longer run: a card that names both
 * versions, shows the release notes when there are some, and offers one button for the download.
 * The constructor makes the whole card at once and starts a staggered fade for its parts, and it
 * connects the badge to theme changes so that it is redrawn. The download link is the one value
 * kept after construction, and openDownload reads it on each click to pass it to the engine's URL
 * launcher. A link that cannot be launched ends in a snack bar, while an exception only goes to
 * the log.
 */
#include "Shell/forced_update_screen.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/log.h"

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCardMaxWidth = 540;

// Parts appear one after another; with reduced motion the effect ends at once.
void fadeIn(QWidget *part, int delayMs, int durationMs)
{
    auto *effect = new QGraphicsOpacityEffect(part);
    effect->setOpacity(0.0);
    part->setGraphicsEffect(effect);
    // The animation is a child of the part and deletes itself when it stops, so callers keep no
    // pointer to it.
    auto *animation = new QPropertyAnimation(effect, "opacity", part);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(delayMs + durationMs);
    // Delay and fade are one animation: the extra key holds the opacity at 0 until the delay has
    // passed. For the title, 200 ms of delay and 300 ms of fade give a run of 500 ms with the key
    // at 0.4, so it stays hidden for 200 ms and then rises to 1.
    animation->setKeyValueAt(double(delayMs) / double(delayMs + durationMs), 0.0);
    // Taking the effect off deletes it and lets the part paint directly again, instead of through
    // an offscreen picture.
    QObject::connect(animation, &QPropertyAnimation::finished, part, [part] { part->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QLabel *text(const QString &value, const QString &classes)
{
    auto *label = new QLabel(value);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    style::addClass(label, classes);
    return label;
}

// The download mark on a primary circle.
QPixmap downloadBadge()
{
    const auto colours = AppThemeContext::colors();
    // At a ratio of 2, 144 pixels make 72 logical units, which the drawing below counts in. The
    // mark is 32 units wide and starts at 20, which leaves 20 on each side.
    QPixmap badge(144, 144);
    badge.setDevicePixelRatio(2.0);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours.primary);
    painter.drawEllipse(QRectF(0, 0, 72, 72));
    icons::paint(painter, QRectF(20, 20, 32, 32), AppIcon::download, colours.textOnPrimary);
    painter.end();
    return badge;
}

} // namespace

ForcedUpdateScreen::ForcedUpdateScreen(QString currentVersion, QString requiredVersion, QString downloadUrl,
                                       QString changelog, QWidget *parent)
    : QWidget(parent)
    , _downloadUrl(std::move(downloadUrl))
{
    setObjectName(u"ForcedUpdateScreen"_s);
    // A gate over the whole window, with no way back: no bar.
    style::addClass(this, u"backdrop"_s);
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *card = new QWidget;
    card->setObjectName(u"ForcedUpdateCard"_s);
    card->setMaximumWidth(kCardMaxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->setAttribute(Qt::WA_StyledBackground);
    style::addClass(card, u"card radius-lg"_s);
    // The card has the only stretch factor in the row, so it takes the width first, up to
    // kCardMaxWidth, and the two side stretches share what is left and keep it centred.
    row->addWidget(card, 1);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);

    auto *icon = new QLabel;
    icon->setPixmap(downloadBadge());
    // The badge is a picture in the theme's primary colour: drawn again for a new theme.
    connect(&AppTheme::instance(), &AppTheme::applied, icon, [icon] { icon->setPixmap(downloadBadge()); });
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    fadeIn(icon, 0, 500);

    auto *title = text(u"Critical Update Required"_s, u"heading-md text-primary"_s);
    layout->addWidget(title);
    fadeIn(title, 200, 300);

    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addStretch();
    auto *current = text(QString(u"Current: v"_s + currentVersion), u"chip label-md text-secondary"_s);
    auto *arrow = text(u"→"_s, u"label-md text-tertiary"_s);
    auto *required = text(QString(u"Required: v"_s + requiredVersion), u"chip label-md text-accent"_s);
    current->setObjectName(u"CurrentVersionChip"_s);
    required->setObjectName(u"RequiredVersionChip"_s);
    chipRow->addWidget(current);
    chipRow->addWidget(arrow);
    chipRow->addWidget(required);
    chipRow->addStretch();
    layout->addWidget(chips);
    fadeIn(chips, 300, 300);

    auto *body = text(u"To ensure cloud compatibility, user security, and access to the latest AI models, older versions of VantrelAI cannot be run. Please update to the latest release to continue."_s,
                      u"body-md text-secondary"_s);
    layout->addWidget(body);
    fadeIn(body, 400, 300);

    // Without release notes the box is left out, and the button still keeps its own delay of 600
    // ms.
    if (!changelog.isEmpty()) {
        auto *box = new QWidget;
        box->setObjectName(u"WhatsNewBox"_s);
        box->setAttribute(Qt::WA_StyledBackground);
        style::addClass(box, u"surface radius-sm"_s);
        auto *boxLayout = new QVBoxLayout(box);
        auto *heading = new QLabel(QString(u"What's New in v"_s + requiredVersion));
        style::addClass(heading, u"title-sm text-primary"_s);
        auto *notes = new QLabel(changelog);
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        style::addClass(notes, u"body-sm text-secondary"_s);
        boxLayout->addWidget(heading);
        boxLayout->addWidget(notes);
        layout->addWidget(box);
        fadeIn(box, 500, 300);
    }

    auto *button = new QPushButton(icons::icon(AppIcon::download, ColorRole::textOnPrimary), u"Download & Install Update"_s);
    button->setObjectName(u"DownloadUpdateButton"_s);
    button->setFixedHeight(50);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"primary"_s);
    connect(button, &QPushButton::clicked, this, &ForcedUpdateScreen::openDownload);
    layout->addWidget(button);
    fadeIn(button, 600, 300);
}

void ForcedUpdateScreen::openDownload()
{
    const QUrl url(_downloadUrl);
    if (!url.isValid() || url.isEmpty())
        return;   // a link that cannot even be parsed ends the action quietly
    try {
        auto *launcher = engine::Engine::instance().find<engine::UrlLauncher>();
        // A missing launcher and a link it refuses both fall through to the snack bar, which shows
        // the link as it was given.
        if (launcher && launcher->canLaunch(url)) {
            launcher->launch(url);
            return;
        }
        SnackBarOptions options;
        options.isError = true;
        showVSnackBar(this, QString(u"Could not open download link: "_s + _downloadUrl), options);
    } catch (const std::exception &error) {
        qCWarning(lcUi).noquote() << "Failed to launch URL:" << error.what();
    }
}
