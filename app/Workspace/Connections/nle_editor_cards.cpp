#include "Workspace/Connections/nle_editor_cards.h"

#include "Services/State/desktop_nle_bridge.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Logos/brand_logo.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Workspace/Brand/brand_settings_integrations.h"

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

QString tinted(const QColor &c, int alpha)
{
    return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb);
}

QLabel *pill(const QString &text, const QColor &colour, int fontPx, QWidget *parent, bool border = false)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 6px; font-size: %3px; "
                     "font-weight: 700; %4 }"_s.arg(colour.name(), tinted(colour, 38)).arg(fontPx)
                         .arg(border ? u"border: 1px solid %1;"_s.arg(tinted(colour, 77)) : QString()));
    return l;
}

struct Guide {
    QString id;
    QString title;
    QString badge;
    QStringList steps;
    bool install = false;
};

const QList<Guide> &guides()
{
    static const QList<Guide> list = {
        {u"davinci_resolve"_s, u"Blackmagic DaVinci Resolve (Studio & Free)"_s, u"Python API • Win & Mac"_s,
         {u"1. Open DaVinci Resolve on your workstation."_s,
          u"2. Open Preferences (Ctrl+, or Cmd+,) > System tab > General."_s,
          u"3. Change 'External scripting using' dropdown to 'Local' and click Save."_s,
          u"4. DaVinci Resolve is now ready for auto-cuts, media bins, and colored marker injection!"_s}},
        {u"premiere_pro"_s, u"Adobe Premiere Pro CC (v14.0–2025+)"_s, u"In-App CEP Panel • Win & Mac"_s,
         {u"1. Click the 'Install Premiere Extension' button below (or use install_extension.bat)."_s,
          u"2. Launch or restart Adobe Premiere Pro CC."_s,
          u"3. In Premiere Pro, click: Window > Extensions > Vantrel AI Studio."_s,
          u"4. The panel docks directly in your workspace to auto-inject clips and subtitle tracks!"_s},
         true},
        {u"after_effects"_s, u"Adobe After Effects CC (v17.0–2025+)"_s, u"Motion Graphics & aerender"_s,
         {u"1. In After Effects: Preferences > Scripting & Expressions > Check 'Allow Scripts to Write Files and Access Network'."_s,
          u"2. Click 'Install Premiere & After Effects Extension' below."_s,
          u"3. In After Effects, click: Window > Extensions > Vantrel AI Studio."_s,
          u"4. Direct composition auto-builder, bounce/spring kinetic typography expressions, and aerender support!"_s},
         true},
        {u"final_cut_pro"_s, u"Apple Final Cut Pro (v10.6–11.0+)"_s, u"FCPXML 1.10 • Zero Config"_s,
         {u"1. Zero plugins or setup needed! Final Cut Pro natively supports our FCPXML 1.10."_s,
          u"2. In VantrelAI, export or copy your project FCPXML file."_s,
          u"3. In Final Cut Pro: File > Import > XML... and select the file."_s,
          u"4. Primary storyline, video overlay lanes, audio roles (dialogue, music, effects), and markers load instantly!"_s}},
    };
    return list;
}

QColor badgeColour(const QString &id)
{
    for (const Editor &e : editors())
        if (e.id == id)
            return e.badgeColor;
    return {};
}

QWidget *_buildExtensionInstallButton(QWidget *sheet, QPointer<QWidget> context, std::function<void()> onInstalled)
{
    const bool installed = DesktopNleBridge::instance().status().premiereExtensionInstalled;
    const AppColors c = AppThemeContext::colors();
    const QColor tone = installed ? c.success : c.primary;
    auto *b = new QPushButton(installed ? u"Extension Installed (Click to Re-install)"_s
                                        : u"Install CEP Extension (1-Click Setup)"_s,
                              sheet);
    b->setObjectName(u"installExtensionButton"_s);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(icons::icon(installed ? AppIcon::checkCircle : AppIcon::download, tone, 18));
    b->setStyleSheet(u"QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 10px; "
                     "padding: 10px; font-weight: 600; }"_s.arg(tone.name(), tinted(tone, 31), tinted(tone, 77)));
    QObject::connect(b, &QPushButton::clicked, b, [context, onInstalled] {
        detached_task::runDetached(
            [](QPointer<QWidget> context, std::function<void()> onInstalled) -> QCoro::Task<> {
                const QJsonObject answer = co_await DesktopNleBridge::instance().installPremiereExtension();
                if (!context)
                    co_return;
                if (onInstalled)
                    onInstalled();
                const InstallMessage message = installMessage(answer);
                showVSnackBar(context, message.text,
                              SnackBarOptions{}.withDurationMs(kInstallSnackMs).withIsSuccess(message.success)
                                  .withIsError(!message.success));
            }(context, onInstalled),
            u"NleEditors.install"_s);
    });
    return b;
}

QWidget *_buildGuideItem(const Guide &guide, QWidget *action, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"guide_"_s + guide.id);
    style::addClass(card, u"card radius-sm"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new BrandLogo(guide.id, 28, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new QLabel(guide.title, card);
    title->setWordWrap(true);
    style::addClass(title, u"title-sm"_s);
    titles->addWidget(title);
    titles->addWidget(pill(guide.badge, badgeColour(guide.id), 10, card), 0, Qt::AlignLeft);
    head->addLayout(titles, 1);
    column->addLayout(head);
    for (const QString &step : guide.steps) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new IconView(AppIcon::checkCircle, ColorRole::success, 16, card), 0, Qt::AlignTop);
        auto *line = new QLabel(step, card);
        line->setWordWrap(true);
        line->setTextFormat(Qt::PlainText);
        style::addClass(line, u"body-sm text-secondary"_s);
        row->addWidget(line, 1);
        column->addLayout(row);
    }
    if (action) {
        column->addSpacing(6);
        column->addWidget(action);
    }
    return card;
}

} // namespace

const QList<Editor> &editors()
{
    static const QList<Editor> list = {
        {u"davinci_resolve"_s, u"Blackmagic DaVinci Resolve"_s, u"Python API"_s, QColor(0xE1, 0x1D, 0x48),
         u"Direct timeline injection, media pool bins & silence ripple cut"_s},
        {u"premiere_pro"_s, u"Adobe Premiere Pro CC"_s, u"In-App CEP Panel"_s, QColor(0x53, 0x6D, 0xFE),
         u"Docked panel, ExtendScript automation & caption tracks"_s},
        {u"after_effects"_s, u"Adobe After Effects CC"_s, u"CEP & aerender"_s, QColor(0x99, 0x99, 0xFF),
         u"Motion comps, kinetic typography expressions & headless aerender"_s},
        {u"final_cut_pro"_s, u"Apple Final Cut Pro"_s, u"FCPXML 1.10"_s, QColor(0x18, 0xFF, 0xFF),
         u"Primary storyline spines, overlay lanes & audio roles"_s},
    };
    return list;
}

bool isRunning(const QString &editorId, const DesktopNleStatus &status)
{
    if (editorId == u"davinci_resolve"_s)
        return status.resolveRunning;
    if (editorId == u"premiere_pro"_s)
        return status.premiereRunning;
    if (editorId == u"after_effects"_s)
        return status.afterEffectsRunning;
    return false;
}

InstallMessage installMessage(const QJsonObject &answer)
{
    const bool success = answer.value(u"success"_s).toBool(false);
    const QJsonValue message = answer.value(u"message"_s);
    if (message.isString() && !message.toString().isEmpty())
        return {message.toString(), success};
    return {success ? u"Extension installed!"_s : u"Install failed"_s, success};
}

QList<QWidget *> buildEditorCards(QWidget *context)
{
    QList<QWidget *> cards;
    const DesktopNleStatus status = DesktopNleBridge::instance().status();
    const AppColors c = AppThemeContext::colors();
    QPointer<QWidget> owner = context;
    for (const Editor &editor : editors()) {
        const bool running = isRunning(editor.id, status);
        auto *card = new brand_settings::TapCard;
        card->setObjectName(u"editorCard_"_s + editor.id);
        style::addClass(card, u"card radius-sm"_s);
        if (running)
            card->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; }"_s.arg(card->objectName(), tinted(c.success, 128)));
        card->setOnTap([owner] {
            if (owner)
                showNleSetupGuideDialog(owner);
        });
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(12);
        row->addWidget(new BrandLogo(editor.id, 40, card));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        auto *title = new ElidedLabel(editor.title, card);
        style::addClass(title, u"title-sm"_s);
        titleRow->addWidget(title, 1);
        titleRow->addWidget(pill(editor.badge, editor.badgeColor, 9, card));
        if (running) {
            auto *mark = pill(u"● RUNNING"_s, c.success, 9, card, true);
            mark->setObjectName(u"runningPill"_s);
            titleRow->addWidget(mark);
        }
        texts->addLayout(titleRow);
        auto *description = new ElidedLabel(editor.description, card);
        style::addClass(description, u"body-sm text-secondary"_s);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        row->addWidget(new IconView(AppIcon::chevronRight, ColorRole::textTertiary, 18, card));
        cards << card;
    }
    return cards;
}

void showNleSetupGuideDialog(QWidget *context, std::function<void()> onInstalled)
{
    if (!context)
        return;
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
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors().textSecondary, 18));
    QObject::connect(close, &QToolButton::clicked, content, [content] { VSheet::close(content); });
    head->addWidget(close);
    column->addLayout(head);
    auto *rule = new QFrame(content);
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    column->addWidget(rule);
    QPointer<QWidget> owner = context;
    for (const Guide &guide : guides()) {
        QWidget *action = guide.install ? _buildExtensionInstallButton(content, owner, onInstalled) : nullptr;
        column->addWidget(_buildGuideItem(guide, action, content));
    }
    VSheet::Options options;
    options.label = u"Video Editor Setup Guide"_s;
    options.maxHeightFraction = kGuideHeight;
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
