#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;
class QBoxLayout;
class ShellModalBarrier;
enum class AppIcon;

enum class SettingsTab { general, models, platforms, workspace, account, advanced };

// The quick "Settings & Preferences" panel of the signed-in shell: six tabs, the studio's own
// preference controls (held by the dialog alone), the signed-in user, the active workspace and
// links to the settings pages.
class SettingsModalDialog final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 680;
    static constexpr int kWideWidth = 860;
    static constexpr int kWideHeight = 580;
    static constexpr int kSidebarWidth = 220;
    static inline const QString kPlaceholderEmail = QStringLiteral("creator@vantrel.ai");

    // The values of the dialog's own controls.
    struct Values {
        QString aspectRatio = QStringLiteral("9:16 (Shorts / Reels / TikTok)");
        QString renderQuality = QStringLiteral("4K Ultra HD (60 fps)");
        bool autoSaveDrafts = true;
        bool haptics = true;
        QString creativeModel = QStringLiteral("Claude 3.7 Sonnet (Thinking)");
        QString reasoningEffort = QStringLiteral("High (Optimal Creative Quality)");
        bool autoImprovePrompts = true;
        bool kineticCaptions = true;
        bool nleBridge = true;
    };

    // `context` is the navigator that pages of the links go onto.
    explicit SettingsModalDialog(QWidget *parent = nullptr, SettingsTab initialTab = SettingsTab::general,
                                 QWidget *context = nullptr);

    // Opens the dialog over the whole app on the root navigator, on the general tab;
    // completes when it closes.
    static QCoro::Task<> show(QWidget *context);
    // The dialog open now, or nullptr.
    static SettingsModalDialog *current();

    SettingsTab currentTab() const { return _currentTab; }
    void selectTab(SettingsTab tab);
    const Values &values() const { return _values; }
    bool isNarrow() const { return _narrow; }
    // The width of the screen the dialog stands on decides its layout.
    void setScreenWidth(int width);
    void close();

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildHeader();
    QWidget *_buildTabsSidebar();
    QWidget *_sidebarTabItem(SettingsTab tab);
    QWidget *_buildMobileLayout();
    QWidget *_tabChip(SettingsTab tab);
    QWidget *_buildTabContent();
    void _buildGeneralTab(QVBoxLayout *column);
    void _buildModelsTab(QVBoxLayout *column);
    void _buildPlatformsTab(QVBoxLayout *column);
    void _buildWorkspaceTab(QVBoxLayout *column);
    void _buildAccountTab(QVBoxLayout *column);
    void _buildAdvancedTab(QVBoxLayout *column);
    QWidget *_tabSectionTitle(const QString &title, const QString &subtitle);
    QWidget *_buildDropdownSetting(const QString &label, const QString &description, const QStringList &options,
                                   QString Values::*field);
    QWidget *_buildSwitchSetting(const QString &label, const QString &description, bool Values::*field);
    QWidget *_buildSubpageLink(AppIcon icon, const QString &label, const QString &pageName);
    QWidget *_buildPlatformTile(AppIcon icon, const QString &name, const QColor &color, const QString &status,
                                bool connected);
    QCoro::Task<> _signOut();

    void rebuildBody();

    QPointer<QWidget> _context;
    SettingsTab _currentTab = SettingsTab::general;
    Values _values;
    bool _narrow = false;
    bool _followsScreen = false;
    QVBoxLayout *_root = nullptr;
    QWidget *_body = nullptr;
};
