#include "Theme/app_theme.h"

#include "Platform/desktop_bus.h"
#include "Theme/app_fonts.h"
#include "Theme/app_style_sheet.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "engine/log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QEvent>
#include <QMenu>
#include <QStyleHints>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

// As the main sheet rounds QMenu, QToolTip and a combo box's list.
constexpr int kMenuRadius = 14;
constexpr int kTipRadius = 8;
constexpr int kComboListRadius = 12;

QPalette buildPalette(const AppColors &c)
{
    QPalette p;
    const QColor text = c.textPrimary;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.card);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, c.textTertiary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.primaryDark);
    p.setColor(QPalette::ToolTipBase, c.isDark() ? c.surfaceElevated : c.textPrimary);
    p.setColor(QPalette::ToolTipText, c.isDark() ? c.textPrimary : c.background);
    p.setColor(QPalette::Light, c.surfaceElevated);
    p.setColor(QPalette::Midlight, c.cardBorder);
    p.setColor(QPalette::Mid, c.cardBorder);
    p.setColor(QPalette::Dark, c.divider);
    p.setColor(QPalette::Shadow, c.shadow);
    const QColor disabled = withOpacity(c.textTertiary, 0.6);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.cardBorder);
    return p;
}

// Menus, tooltips and combo-box lists are windows of their own: each is cut to the rounded
// panel the sheet draws, so that no desktop shows the square around it.
class PopupPolisher final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::Resize || type == QEvent::Show) && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (const int radius = popupRadius(w); radius > 0 && w->isWindow()) {
                if (type == QEvent::Polish && !w->testAttribute(Qt::WA_WState_Created)) {
                    w->setWindowFlag(Qt::FramelessWindowHint, true);
                    w->setWindowFlag(Qt::NoDropShadowWindowHint, true);
                }
                style::roundWindow(w, w->rect(), radius);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The corner radius the sheet gives the pop-up; 0 for any other widget.
    static int popupRadius(const QWidget *w)
    {
        if (qobject_cast<const QMenu *>(w))
            return kMenuRadius;
        if (w->inherits("QTipLabel"))
            return kTipRadius;
        if (w->inherits("QComboBoxPrivateContainer"))
            return kComboListRadius;
        return 0;
    }
};

std::optional<bool> &capturedSystemDark()
{
    static std::optional<bool> value;
    return value;
}

// What the desktop portal last stated; empty while it has not answered or states no preference.
std::optional<bool> &portalSystemDark()
{
    static std::optional<bool> value;
    return value;
}

// The colour set that the controller's mode selects now.
AppColors currentColors()
{
    const ThemeController &controller = ThemeController::instance();
    switch (controller.mode()) {
    case ThemeMode::light: return controller.activeLightColors();
    case ThemeMode::dark: return controller.activeDarkColors();
    case ThemeMode::system: break;
    }
    return AppTheme::systemPrefersDark() ? controller.activeDarkColors() : controller.activeLightColors();
}

} // namespace

AppTheme &AppTheme::instance()
{
    static AppTheme *theme = new AppTheme;   // lives for the process
    return *theme;
}

AppThemeData AppTheme::build(const AppColors &colors)
{
    AppFonts::load();
    AppThemeData data;
    data.colors = colors;
    data.palette = buildPalette(colors);
    data.styleSheet = app_style_sheet::build(colors, app_style_sheet::writeAssets(colors));
    return data;
}

AppThemeData AppTheme::dark() { return build(ThemeController::instance().activeDarkColors()); }

AppThemeData AppTheme::light() { return build(ThemeController::instance().activeLightColors()); }

bool AppTheme::systemPrefersDark()
{
    if (const auto stated = portalSystemDark())
        return *stated;
    auto &captured = capturedSystemDark();
    if (!captured) {
        // Read before our palette replaces the desktop's: a dark window colour means dark.
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        captured = window.lightness() < 128;
    }
    return *captured;
}

AppThemeData AppTheme::current()
{
    return build(currentColors());
}

void AppTheme::applyBaseFont()
{
    AppFonts::load();
    QApplication::setFont(AppFonts::baseFont());
}

void AppTheme::install(app_style_sheet::Rules rules)
{
    if (_installed)
        return;
    _installed = true;
    systemPrefersDark();   // captures the desktop's choice before the first apply
    applyBaseFont();
    // Before the style sheet, which draws through it; once, since the application keeps it.
    static bool literalText = false;
    if (!std::exchange(literalText, true))
        QApplication::setStyle(new LiteralTextStyle);
    static PopupPolisher *polisher = nullptr;
    if (!polisher) {
        polisher = new PopupPolisher(qApp);
        qApp->installEventFilter(polisher);
    }
    if (rules == app_style_sheet::Rules::firstScreen) {
        const AppColors colors = currentColors();
        AppThemeData first;
        first.colors = colors;
        first.palette = buildPalette(colors);
        first.styleSheet = app_style_sheet::build(colors, app_style_sheet::assetFolder(colors), rules);
        apply(first);
        _firstScreenOnly = true;
    } else {
        apply(current());
    }
    followDesktopScheme();
    _following = connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
        followDesktopScheme();
        apply(current());
    });
}

void AppTheme::followDesktopScheme()
{
    // The bus is asked only once the user chose the system mode; the other modes never need it.
    if (_followingDesktop || ThemeController::instance().mode() != ThemeMode::system)
        return;
    _followingDesktop = true;
    auto *watcher = new desktop_bus::ColorSchemeWatcher(desktop_bus::sessionBusName(), this);
    connect(watcher, &desktop_bus::ColorSchemeWatcher::changed, this, [this](desktop_bus::ColorScheme scheme) {
        auto &stated = portalSystemDark();
        if (scheme == desktop_bus::ColorScheme::noPreference)
            stated.reset();
        else
            stated = scheme == desktop_bus::ColorScheme::dark;
        if (ThemeController::instance().mode() == ThemeMode::system)
            apply(current());
    });
}

void AppTheme::completeSheet()
{
    if (_firstScreenOnly)
        apply(current());
}

void AppTheme::apply(const AppThemeData &theme)
{
    // With VANTREL_TRACE_UI set, a switch logs what each step cost, up to the next turn of the loop.
    static const bool tracing = qEnvironmentVariableIsSet("VANTREL_TRACE_UI");
    QElapsedTimer timer;
    timer.start();
    QString steps;
    const auto mark = [&](const char *step) {
        if (tracing)
            steps += u" %1 %2 ms"_s.arg(QLatin1StringView(step)).arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1);
    };
    _firstScreenOnly = false;
    _active = theme.colors;
    QApplication::setPalette(theme.palette);
    mark("palette");
    // Replacing one application sheet by another restyles each widget once for every styled
    // widget above it (Qt walks each one's subtree); removing the sheet and setting the new one
    // restyles each widget twice, however deep the tree.
    if (!qApp->styleSheet().isEmpty() && qApp->styleSheet() != theme.styleSheet)
        qApp->setStyleSheet(QString());
    mark("cleared");
    qApp->setStyleSheet(theme.styleSheet);
    mark("sheet");
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        w->update();
    Q_EMIT applied();
    mark("applied");
    if (tracing) {
        qCInfo(lcUi).noquote() << u"theme apply (%1 widgets):"_s.arg(widgets.size()) + steps;
        QTimer::singleShot(0, qApp, [timer] {
            qCInfo(lcUi).noquote() << u"theme apply: next turn %1 ms"_s.arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1);
        });
    }
}

void AppTheme::clearForTesting(bool uninstall)
{
    _active.reset();
    _firstScreenOnly = false;
    if (uninstall && _installed) {
        disconnect(_following);
        _installed = false;
    }
}

AppColors AppThemeContext::colors(const QObject *)
{
    const auto &active = AppTheme::instance().activeColors();
    return active ? *active : AppColors::darkBase();
}

AppTextStyles AppThemeContext::text(const QObject *context)
{
    return AppTextStyles(colors(context));
}
