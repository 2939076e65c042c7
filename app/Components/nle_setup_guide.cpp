/*
 * Builds the setup guide as one column of cards and opens it in a sheet from a detached task, so
 * the caller does not wait for the sheet to close. A card marked for install gets a button whose
 * click starts another detached task: it awaits the bridge, tells the screen, then shows the
 * outcome. Both tasks can outlive the screen they were started from, so they hold it through a
 * QPointer and look again before using it. The two text helpers turn a folder or a bridge answer
 * into snackbar wording and touch no widget.
 */
#include "Components/nle_setup_guide.h"

#include "Services/State/desktop_nle_bridge.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Logos/brand_logo.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace nle_editors {

namespace {

constexpr int kInstallSnackMs = 5000;
constexpr double kGuideHeight = 0.95;

QWidget *_buildExtensionInstallButton(QWidget *sheet, QPointer<QWidget> context, std::function<void()> onInstalled)
{
    // Read once, while the button is built: a later install does not change this button's label or
    // icon while the sheet stays open.
    const bool installed = DesktopNleBridge::instance().status().premiereExtensionInstalled;
    auto *b = new QPushButton(installed ? u"Extension Installed (Click to Re-install)"_s
                                        : u"Install CEP Extension (1-Click Setup)"_s,
                              sheet);
    b->setObjectName(u"installExtensionButton"_s);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(installed ? icons::icon(AppIcon::checkCircle, ColorRole::success) : icons::icon(AppIcon::download, ColorRole::primary));
    style::setClass(b, installed ? u"install-extension installed"_s : u"install-extension"_s);
    QObject::connect(b, &QPushButton::clicked, b, [context, onInstalled, b] {
        // The inner lambda captures nothing and takes all it needs as parameters. Parameters are
        // copied into the coroutine's frame, whereas captures would die with the temporary lambda
        // while the install is still awaited.
        detached_task::runDetached(
            [](QPointer<QWidget> context, std::function<void()> onInstalled, QPointer<QWidget> inSheet) -> QCoro::Task<> {
                const QJsonObject answer = co_await DesktopNleBridge::instance().installPremiereExtension();
                // The install may finish after the screen has gone; then neither the callback nor
                // the snackbar runs.
                if (!context)
                    co_return;
                // Called whatever the answer says, so the screen can refresh after a failed
                // install too.
                if (onInstalled)
                    onInstalled();
                const InstallMessage message = installMessage(answer);
                // Over the sheet while it is open: on the page the sheet would hide it.
                showVSnackBar(inSheet ? inSheet.data() : context.data(), message.text,
                              SnackBarOptions{}.withDurationMs(kInstallSnackMs).withIsSuccess(message.success)
                                  .withIsError(!message.success));
            }(context, onInstalled, QPointer<QWidget>(b)),
            u"NleEditors.install"_s);
    });
    return b;
}

QWidget *_buildGuideItem(const GuideCard &guide, QWidget *action, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"guide_"_s + guide.logoId);
    style::addClass(card, u"card radius-sm"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new BrandLogo(guide.logoId, 28, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(guide.title, card);
    title->setWordWrap(true);
    style::addClass(title, u"title-sm"_s);
    titles->addWidget(title);
    titles->addWidget(new TintBadge(guide.badge, guide.badgeColor, 10, card), 0, Qt::AlignLeft);
    head->addLayout(titles, 1);
    column->addLayout(head);
    for (const QString &step : guide.steps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 16, card), 0, Qt::AlignTop);
        auto *line = new QLabel(step, card);
        line->setWordWrap(true);
        // Plain text shows a step with angle brackets as written, where QLabel might otherwise
        // take it for rich text.
        line->setTextFormat(Qt::PlainText);
        style::addClass(line, u"body-sm text-secondary"_s);
        row->addWidget(line, 1);
        column->addLayout(row);
    }
    // The button was created under the sheet's content; adding it to this layout makes the card
    // its parent. Null means a card without a button.
    if (action) {
        column->addSpacing(6);
        column->addWidget(action);
    }
    return card;
}

} // namespace

// The leading space lets the result be appended to a finished sentence: "/home/edits" gives "
// Saved in /home/edits.", and an empty folder adds nothing.
QString savedIn(const QString &folder)
{
    return folder.isEmpty() ? QString() : u" Saved in %1."_s.arg(QDir::toNativeSeparators(folder));
}

// A missing or non-boolean `success` counts as failure, so an empty object gives "Install failed"
// with success false. A non-empty message from the bridge wins over both fixed texts, for success
// and failure alike.
InstallMessage installMessage(const QJsonObject &answer)
{
    const bool success = answer.value(u"success"_s).toBool(false);
    const QJsonValue message = answer.value(u"message"_s);
    if (message.isString() && !message.toString().isEmpty())
        return {message.toString(), success};
    return {success ? u"Extension installed!"_s : u"Install failed"_s, success};
}

void showNleSetupGuideDialog(QWidget *context, const GuideTexts &texts, std::function<void()> onInstalled)
{
    if (!context)
        return;
    // Created without a parent, so until a sheet takes it over this function and its task are
    // responsible for it.
    auto *content = new QWidget;
    content->setObjectName(u"nleSetupGuide"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 4, 24, 24);
    column->setSpacing(16);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new IconView(AppIcon::video, ColorRole::primary, 22, content));
    auto *title = new QLabel(u"Video Editor Setup Guide"_s, content);
    style::addClass(title, u"title-md"_s);
    head->addWidget(title, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(u"guideClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, ColorRole::textSecondary));
    QObject::connect(close, &QToolButton::clicked, content, [content] { VSheet::close(content); });
    head->addWidget(close);
    column->addLayout(head);
    auto *rule = new QFrame(content);
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    column->addWidget(rule);
    QPointer<QWidget> owner = context;
    for (const GuideCard &guide : texts.cards) {
        QWidget *action = guide.install ? _buildExtensionInstallButton(content, owner, onInstalled) : nullptr;
        column->addWidget(_buildGuideItem(guide, action, content));
    }
    if (!texts.footer.isEmpty()) {
        auto *footer = new QHBoxLayout;
        footer->setSpacing(10);
        footer->addWidget(new IconView(AppIcon::verified, ColorRole::success, 18, content), 0, Qt::AlignTop);
        auto *note = new QLabel(texts.footer, content);
        note->setObjectName(u"guideFooter"_s);
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        style::addClass(note, u"body-sm text-secondary"_s);
        footer->addWidget(note, 1);
        column->addLayout(footer);
    }
    VSheet::Options options;
    options.label = u"Video Editor Setup Guide"_s;
    options.maxHeightFraction = kGuideHeight;
    // If the context is gone when the task body runs, no sheet will take the content, and with no
    // parent to free it the task deletes it here.
    detached_task::runDetached(
        [](QPointer<QWidget> context, QWidget *content, VSheet::Options options) -> QCoro::Task<> {
            if (context)
                co_await VSheet::open(context, content, options);
            else
                delete content;
        }(owner, content, options),
        u"NleEditors.guide"_s);
}

} // namespace nle_editors
