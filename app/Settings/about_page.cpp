/*
 * Builds the about page: a hero, an update check card, text sections and a version line. The page
 * is put together once in its constructor, and the version line is filled later, from the event
 * loop. The update card runs on its own: a click either starts a check or opens the link an
 * earlier check found, and sync() redraws the card from its fields. Code that changes those fields
 * therefore has to call sync() afterwards. A release link reaches the browser after passing the
 * host and scheme test at the top.
 */
#include "Settings/about_page.h"

#include "Components/link_opener.h"
#include "Components/settings_page_parts.h"
#include "Services/Backend/api_config.h"
#include "Services/State/app_config_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "UI/Layout/responsive.h"
#include "Utils/detached_task.h"
#include "Utils/web_link.h"
#include "animations.h"
#include "build_settings.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

bool isTrustedDownloadLink(const QString &link, const QUrl &configuredDownload)
{
    // Strict parsing refuses malformed text instead of repairing it.
    const QUrl url(link, QUrl::StrictMode);
    // An empty host covers relative links and also keeps a missing configured host from matching a
    // link without one. A user part before the host is refused, because such text can make the
    // address look like another host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    // The whole host name has to match, so a subdomain of the configured host is refused. Port and
    // path are not compared.
    if (url.host().compare(configuredDownload.host(), Qt::CaseInsensitive) != 0)
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    // The local backend serves its download page over plain http on this machine only.
    return url.scheme() == u"http"_s && (web_link::isLoopbackAddress(url.host()) || url.host() == u"localhost"_s);
}

// ---- UpdateCheckerCard ------------------------------------------------------------------

UpdateCheckerCard::UpdateCheckerCard(QWidget *parent)
    : QWidget(parent)
{
    using namespace settings_parts;
    setObjectName(u"UpdateCheckerCard"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // card() hands back the column inside the frame through this pointer; the rows go there, not
    // into the frame itself.
    QVBoxLayout *rows = nullptr;
    QFrame *frame = card(&rows);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    layout->addWidget(iconTile(AppIcon::download, AppThemeContext::colors().primary, 44));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = label({}, u"body-md-medium"_s);
    _line = label({}, u"body-sm"_s);
    _line->setObjectName(u"updateLine"_s);
    _line->setWordWrap(true);
    texts->addWidget(_title);
    texts->addWidget(_line);
    layout->addLayout(texts, 1);
    _button = new QPushButton;
    _button->setObjectName(u"updateButton"_s);
    _button->setCursor(Qt::PointingHandCursor);
    _button->setMinimumWidth(110);
    // The spinner is a child of the button but in no layout, so sync() places it by hand.
    _spinner = new ProgressSpinner(18, 2, ColorRole::primary, _button);
    _spinner->hide();
    layout->addWidget(_button);
    rows->addWidget(row);
    outer->addWidget(frame);
    // One button serves two steps: with a known update and its link it opens the link, otherwise
    // it starts a check. Once an update with a link is known, a click no longer checks again.
    connect(_button, &QPushButton::clicked, this, [this] {
        if (_checking)
            return;
        if (_hasUpdate && !_downloadUrl.isEmpty()) {
            // The link came with the server's answer, so it is tested at the click, against the
            // download address configured at that moment.
            if (!isTrustedDownloadLink(_downloadUrl, QUrl(ApiConfig::downloadUrl()))) {
                showVSnackBar(this, u"This update link does not lead to the product's download site, so it was not opened."_s,
                              SnackBarOptions{}.withIsError(true));
                return;
            }
            link_opener::openLink(this, _downloadUrl);
            return;
        }
        // The click handler cannot await, so the coroutine runs detached.
        detached_task::runDetached(_check(), u"UpdateCheckerCard._check"_s);
    });
    // The title shows currentVersion() from the config service, so a change there has to redraw
    // the card.
    connect(&AppConfigService::instance(), &AppConfigService::changed, this, [this] { sync(); });
    sync();
}

QCoro::Task<> UpdateCheckerCard::_check()
{
    // The card can be destroyed while the request is pending. After the await no member may be
    // touched until this pointer has been tested.
    QPointer self = this;
    // Set before the await, so the button is disabled and a second click finds the check under
    // way.
    _checking = true;
    // With no message the line falls back to its neutral text while the check runs.
    _message.reset();
    sync();
    const QVariantMap answer = co_await AppConfigService::instance().checkForUpdates();
    if (!self)
        co_return;
    _checking = false;
    // A missing reachedServer entry reads as false and so counts as a failed check.
    _failed = !answer.value(u"reachedServer"_s).toBool();
    if (_failed) {
        // A failed check leaves _hasUpdate and _downloadUrl from an earlier one, so an update
        // already found can still be opened.
        _message = u"Could not check for updates"_s;
    } else {
        _hasUpdate = answer.value(u"hasUpdate"_s).toBool();
        _downloadUrl = answer.value(u"downloadUrl"_s).toString();
        // A latestVersion of 1.2.0 gives "v1.2.0 is available!".
        _message = _hasUpdate ? u"v%1 is available!"_s.arg(answer.value(u"latestVersion"_s).toString())
                              : u"You are running the latest version."_s;
    }
    sync();
}

// Redraws the card from its fields and can be called at any time after the constructor has made
// the widgets.
void UpdateCheckerCard::sync()
{
    _title->setText(u"VantrelAI v"_s + AppConfigService::instance().currentVersion());
    _line->setText(_message.value_or(u"Check for new releases and updates"_s));
    // An update found by a check that succeeded takes the accent, a failed check the error colour,
    // anything else the muted one.
    const QString role = _hasUpdate && !_failed ? u"text-accent"_s : _failed ? u"text-error"_s : u"text-tertiary"_s;
    style::setClass(_line, u"body-sm "_s + role);
    // An update without a link cannot be opened, so the button stays "Check Now" while the line
    // still announces the version.
    const bool update = _hasUpdate && !_downloadUrl.isEmpty();
    _button->setText(_checking ? QString() : update ? u"Update"_s : u"Check Now"_s);
    style::setClass(_button, update ? u"primary"_s : u"ghost"_s);
    // A focused button that is disabled hands the focus on to the next control, and the page
    // scrolls to it: the card keeps the focus while it checks and gives it back after.
    if (_checking && _button->hasFocus()) {
        _refocus = true;
        setFocus(Qt::OtherFocusReason);
    }
    // This comes before the focus is given back, since a disabled button cannot take it.
    _button->setEnabled(!_checking);
    if (!_checking && _refocus) {
        _refocus = false;
        // If the user moved the focus elsewhere during the check, the card no longer has it and
        // the button does not pull it back.
        if (hasFocus())
            _button->setFocus(Qt::OtherFocusReason);
    }
    _spinner->setVisible(_checking);
    // Centres the 18-pixel spinner: a 110 by 36 button puts it at 46, 9.
    _spinner->move((_button->width() - 18) / 2, (_button->height() - 18) / 2);
}

// ---- AboutPage ---------------------------------------------------------------------------

namespace {

// The content gets the block as its parent through the layout, so callers pass widgets without
// one.
QWidget *sectionBlock(const QString &title, QWidget *content)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);
    column->addWidget(settings_parts::label(title, u"title-md"_s));
    column->addWidget(content);
    return block;
}

QLabel *bodyText(const QString &text)
{
    auto *shown = settings_parts::label(text, u"body-md text-secondary"_s);
    shown->setWordWrap(true);
    return shown;
}

QWidget *iconRow(AppIcon icon, const QColor &color, const QString &title, const QString &text)
{
    using namespace settings_parts;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(14);
    // Kept at the top, so the tile lines up with the title when the text wraps to several lines.
    layout->addWidget(iconTile(icon, color), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, u"body-md-medium"_s));
    // Rows without a text show the title alone, as the "Looking Ahead" list does.
    if (!text.isEmpty()) {
        auto *line = label(text, u"body-sm text-secondary"_s);
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    return row;
}

QFrame *rowsCard(const QList<QWidget *> &rows)
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = settings_parts::card(&layout);
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go between rows, so five rows get four and a single row gets none.
        if (i > 0)
            layout->addWidget(settings_parts::divider());
        layout->addWidget(rows[i]);
    }
    return frame;
}

} // namespace

QString AboutPage::versionLine(const QString &packageVersion)
{
    // Split at the first plus: "2.0+5+a" gives version "2.0" and build "5+a", shown as "2.0
    // (5+a)".
    const QString version = packageVersion.section(u'+', 0, 0);
    const QString build = packageVersion.section(u'+', 1);
    return build.isEmpty() ? version : u"%1 (%2)"_s.arg(version, build);
}

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    using namespace settings_parts;
    setObjectName(u"AboutPage"_s);
    page_sheet::attach(this, feature_rules::settingsPages);
    QVBoxLayout *column = scaffold(this, u"About Us"_s, 640);

    // The hero.
    auto *hero = new QWidget;
    auto *heroColumn = new QVBoxLayout(hero);
    heroColumn->setAlignment(Qt::AlignHCenter);
    heroColumn->setSpacing(8);
    auto *logo = new QLabel;
    // Fits the logo into 88 by 88 without distorting it.
    logo->setPixmap(QPixmap(u":/assets/logo.png"_s).scaled(88, 88, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    heroColumn->addWidget(logo);
    auto *wordmark = new QLabel(u"Vantrel<span style=\"color:%1; font-weight:800;\">AI</span>"_s
                                    .arg(AppThemeContext::colors().accentGradientEnd.name()));
    // Set outright, so the span is drawn as markup and does not depend on text detection.
    wordmark->setTextFormat(Qt::RichText);
    style::setClass(wordmark, u"heading-lg"_s);
    wordmark->setAlignment(Qt::AlignCenter);
    heroColumn->addWidget(wordmark);
    auto *tagline = label(u"The workspace-first AI studio for social media teams —\nplan, create, schedule and publish from one place."_s,
                          u"body-md text-secondary"_s);
    tagline->setAlignment(Qt::AlignCenter);
    // A centred, wrapped label is given its hint width, which broke the first line before its dash.
    const QFontMetrics taglineMetrics(tagline->font());
    // The widest of the tagline's lines decides the minimum width, with 8 pixels to spare and 560
    // as the cap: 400 gives 408, 600 gives 560.
    int taglineWidth = 0;
    for (const QString &line : tagline->text().split(u'\n'))
        taglineWidth = std::max(taglineWidth, taglineMetrics.horizontalAdvance(line));
    tagline->setMinimumWidth(std::min(taglineWidth + 8, 560));
    heroColumn->addWidget(tagline);
    auto *pills = new QHBoxLayout;
    pills->setAlignment(Qt::AlignHCenter);
    pills->setSpacing(12);
    for (const auto &[value, caption] : {std::pair{u"15+"_s, u"AI Tools"_s}, std::pair{u"2025"_s, u"Since"_s}}) {
        QVBoxLayout *inside = nullptr;
        QFrame *pill = card(&inside);
        inside->setContentsMargins(18, 8, 18, 8);
        auto *figure = label(value, u"title-md"_s);
        figure->setAlignment(Qt::AlignCenter);
        auto *under = label(caption, u"caption text-tertiary"_s);
        under->setAlignment(Qt::AlignCenter);
        inside->addWidget(figure);
        inside->addWidget(under);
        pills->addWidget(pill);
    }
    heroColumn->addLayout(pills);
    column->addWidget(hero);
    column->addSpacing(8);
    column->addWidget(new UpdateCheckerCard);
    column->addSpacing(8);

    const AppColors colors = AppThemeContext::colors();
    // The order here is the order on the page. The content widgets have no parent until the loop
    // below hands them to sectionBlock(). The row colours are plain RGB numbers; QColor ignores
    // the missing alpha and makes them opaque.
    const QList<std::pair<QString, QWidget *>> sections = {
        {u"Our Mission"_s, bodyText(u"One place for a creator's or a small team's whole social media operation — ideas, scripts, "
                                    u"visuals, video, scheduling and publishing — with AI doing the repetitive work so people "
                                    u"can spend their time on the creative part."_s)},
        {u"Our Vision"_s, bodyText(u"Every creator should have the leverage of a full content team: a writer, an editor, a "
                                   u"designer and a scheduler that never sleep, in one studio."_s)},
        {u"Why VantrelAI ?"_s, bodyText(u"Instead of separate tools for writing, images, video, scheduling and spreadsheets, one "
                                        u"studio keeps every brand's work together, on desktop, tablet and mobile."_s)},
        {u"Core Capabilities"_s,
         rowsCard({iconRow(AppIcon::folder, QColor(0x6366F1), u"Workspaces & Content Calendar"_s,
                           u"Every brand has a workspace with its own calendar, drafts and published history; drag to "
                           u"reschedule, filter by platform and spot overloaded days."_s),
                   iconRow(AppIcon::sparkles, QColor(0x10B981), u"AI Generators for Every Format"_s,
                           u"Scripts, hooks, captions, carousels, thumbnails, images, avatars and cinematic video."_s),
                   iconRow(AppIcon::send, QColor(0xF97316), u"Scheduling & Publishing"_s,
                           u"Plan a week in minutes, schedule per platform and publish from the composer, with status for "
                           u"scheduled, published, draft and failed posts."_s),
                   iconRow(AppIcon::link, QColor(0x06B6D4), u"Project & Workspace Sharing"_s,
                           u"Share links with read-only or edit access, clear ownership and collaboration on shared projects."_s),
                   iconRow(AppIcon::diagnostics, QColor(0x8B5CF6), u"Analytics & Growth Insights"_s,
                           u"Performance across platforms, a review of what shipped, and AI suggestions on titles, keywords "
                           u"and posting cadence."_s)})},
        {u"Product Philosophy"_s, bodyText(u"Powerful AI that stays out of the way, and an interface that adapts to any screen "
                                           u"without hiding features."_s)},
        {u"Security & Privacy"_s, bodyText(u"Accounts and projects are verified on the server; workspaces stay private unless "
                                           u"you share them through links you can revoke at any time."_s)},
        {u"Looking Ahead"_s,
         rowsCard({iconRow(AppIcon::user, QColor(0x06B6D4), u"Deeper team roles & workspace activity"_s, {}),
                   iconRow(AppIcon::globe, QColor(0x8B5CF6), u"More platform integrations & direct publishing"_s, {}),
                   iconRow(AppIcon::diagnostics, QColor(0x10B981), u"Predictive analytics & best-time-to-post"_s, {}),
                   iconRow(AppIcon::build, QColor(0xF97316), u"Agentic campaign automation end to end"_s, {})})},
    };
    for (const auto &[title, content] : sections)
        column->addWidget(sectionBlock(title, content));

    {
        QVBoxLayout *rows = nullptr;
        QFrame *founder = card(&rows);
        rows->setContentsMargins(16, 14, 16, 14);
        rows->setSpacing(8);
        rows->addWidget(label(u"Founder & AI Developer"_s, u"label-md text-accent"_s));
        rows->addWidget(divider());
        rows->addWidget(bodyText(u"A product-focused AI developer who builds scalable, intelligent systems, with one long-term aim: "
                                 u"that the studio becomes the operating layer for content production."_s));
        column->addWidget(sectionBlock(u"Founder"_s, founder));
    }
    {
        QVBoxLayout *rows = nullptr;
        QFrame *careers = card(&rows);
        rows->addWidget(iconRow(AppIcon::briefcase, QColor(0xF43F5E), u"We're Hiring • Global Remote Team"_s,
                                u"Open roles in Engineering, AI Research, Design & Growth"_s));
        auto *invite = label(u"Build generative-AI tools for creators with high autonomy, strong compensation and a flexible remote culture."_s,
                             u"body-sm text-tertiary"_s);
        invite->setWordWrap(true);
        // Side margins line the text up with the rows, whose own layout insets by 16.
        invite->setContentsMargins(16, 0, 16, 0);
        rows->addWidget(invite);
        auto *apply = new QPushButton(u"Explore Open Positions & Apply"_s);
        apply->setObjectName(u"careersButton"_s);
        apply->setCursor(Qt::PointingHandCursor);
        style::addClass(apply, u"tone-outline about-careers"_s);
        style::setTone(apply, AccentToken::rose);
        // The address is fixed in the build settings, unlike the update link, which arrives with
        // an answer.
        connect(apply, &QPushButton::clicked, this,
                [this] { link_opener::openLink(this, QString::fromUtf8(build_settings::careersUrl)); });
        rows->addWidget(apply);
        column->addWidget(sectionBlock(u"Careers & Open Roles"_s, careers));
    }
    {
        QVBoxLayout *rows = nullptr;
        QFrame *contact = card(&rows);
        rows->addWidget(iconRow(AppIcon::forum, QColor(0x06B6D4), u"Support"_s, QString::fromUtf8(build_settings::supportEmail)));
        rows->addWidget(divider());
        rows->addWidget(iconRow(AppIcon::briefcase, colors.accentGradientEnd, u"Business"_s,
                                QString::fromUtf8(build_settings::businessEmail)));
        rows->addWidget(divider());
        // A bare layout rather than iconRow(), because _loadVersion() needs to reach the label
        // later.
        auto *versionRow = new QHBoxLayout;
        versionRow->setContentsMargins(16, 10, 16, 10);
        versionRow->setSpacing(8);
        auto *versionIcon = new IconView(AppIcon::infoOutline, ColorRole::textTertiary, 16);
        versionIcon->setObjectName(u"aboutVersionIcon"_s);
        versionRow->addWidget(versionIcon);
        // Placeholder until _loadVersion() replaces it; the label has to exist before the timer
        // below fires.
        _versionLabel = label(u"Version: Loading…"_s, u"body-sm text-secondary"_s);
        _versionLabel->setObjectName(u"aboutVersion"_s);
        versionRow->addWidget(_versionLabel, 1);
        rows->addLayout(versionRow);
        column->addWidget(sectionBlock(u"Support & Contact"_s, contact));
    }
    auto *footer = label(u"Built with passion for creators by creators."_s, u"body-sm text-tertiary"_s);
    footer->setAlignment(Qt::AlignCenter);
    column->addWidget(footer);
    // Takes up spare height below the footer, so the sections keep together at the top.
    column->addStretch(1);

    // Read once the page shows, so the line starts as "Loading…" like a slow read would.
    QTimer::singleShot(0, this, [this] { _loadVersion(); });
}

// Runs from a zero timer bound to the page, so it is not called once the page is gone. An empty
// version leaves the placeholder in place and versionText() empty.
void AboutPage::_loadVersion()
{
    const QString package = ApiConfig::appVersion();
    if (package.isEmpty())
        return;
    // Kept without the "Version: " prefix, since versionText() returns it.
    _version = versionLine(package);
    _versionLabel->setText(u"Version: "_s + _version);
}
