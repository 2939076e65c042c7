#pragma once

#include "Models/workspace.h"
#include "Theme/brand_colors.h"
#include "UI/icons.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class BrandToneChip;
class GradientButton;
class ProgressSpinner;
class VField;

// A round colour swatch of the brand colour picker: the colour (or an empty ring when there is
// none), a check mark and a ring when it is the chosen one.
class BrandColorSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit BrandColorSwatch(std::optional<QColor> color, QWidget *parent = nullptr);
    void setColor(std::optional<QColor> color);
    std::optional<QColor> color() const { return _color; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QSize sizeHint() const override { return QSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> _color;
    bool _selected = false;
};

// The "Brand Settings" screen of one workspace: brand profile, logo and palette, brand colour,
// tone, audience and links, saved in one request, the workspace's deletion, and its
// integrations (LinkedIn, the linked local folder, skills, cadences, backup). It closes with the
// updated Workspace after a save and with nothing after back.
class BrandSettingsPage final : public QWidget {
    Q_OBJECT
public:
    static const QStringList tones;
    static const QStringList presetColors;
    static inline const QString defaultBrandColor = brand_colors::workspaceDefault();
    static const QStringList paletteLabels;
    static constexpr int kTwoColumnsFrom = 960;

    // The content type of a logo by the lower-cased text after the last "." of its file name:
    // jpg and jpeg, png, webp; none for anything else.
    static std::optional<QString> logoContentType(const QString &fileName);
    // "#" and exactly six or exactly three hexadecimal digits.
    static bool isBrandColorText(const QString &text);

    explicit BrandSettingsPage(Workspace workspace, QWidget *parent = nullptr);
    ~BrandSettingsPage() override;

    const Workspace &workspace() const { return _workspace; }
    std::optional<QString> tone() const { return _tone; }
    QString brandColor() const { return _brandColor; }
    bool isCustomColorMode() const { return _customColorMode; }
    QString customColorText() const;
    QStringList palette() const { return _palette; }
    std::optional<QString> logoUrl() const { return _logoUrl; }
    std::optional<QByteArray> logoBytes() const { return _logoBytes; }
    bool isSaving() const { return _saving; }
    bool isUploading() const { return _uploading; }
    bool isExtracting() const { return _extracting; }
    bool isDeleting() const { return _deleting; }
    bool isLinkedInConnected() const { return _linkedInConnected; }
    bool isLinkedInBusy() const { return _linkedInBusy; }
    std::optional<QString> linkedFolder() const { return _linkedFolder; }
    bool isSideBySide() const { return _sideBySide; }
    // False for a member with read access: nothing on the screen changes the workspace then.
    bool canEdit() const { return _workspace.canEdit(); }

    void selectTone(const QString &tone);
    void selectPresetColor(const QString &color);
    void applyPaletteColor(const QString &color);

    QCoro::Task<> _save();
    QCoro::Task<> _pickAndUploadLogo();
    QCoro::Task<> _extractColorsFromLogo();
    QCoro::Task<> _deleteWorkspace();
    QCoro::Task<> _checkLinkedIn();
    QCoro::Task<> _connectLinkedIn();
    QCoro::Task<> _disconnectLinkedIn();
    QCoro::Task<> _loadLocalFolder();
    QCoro::Task<> _linkLocalFolder();
    QCoro::Task<> _unlinkLocalFolder();
    void _showSnack(const QString &message, bool isError = false);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initState();
    QWidget *_buildIdentityColumn();
    QWidget *_buildColorPalettePicker();
    BrandColorSwatch *_buildColorOption(const QString &color, bool selected);
    QWidget *_buildCustomColorOption();
    QWidget *_buildExtractedPaletteCard();
    QWidget *_buildExtractColorsButton();
    QWidget *_buildLogoTile();
    QWidget *_buildDangerZone();
    QWidget *_buildIntegrationsColumn();
    QWidget *_buildLinkedInCard();
    QWidget *_buildPlaceholderPlatformCard(const QColor &color, AppIcon icon, const QString &name);
    QWidget *_buildFolderCard();
    QWidget *_buildLauncherCard(const QString &title, const QString &description, const QString &button,
                                AppIcon icon, std::function<void()> action);
    GradientButton *_buildSaveButton(const QString &objectName);
    VField *_field(const QString &label, const QString &hint, AppIcon icon, int lines, const QString &text,
                   const QString &objectName, QVBoxLayout *into);
    void _openPage(const QString &name);

    void _syncLogoTile();
    void _syncExtractButton();
    void _syncPaletteCard();
    void _syncColors();
    void _syncTones();
    void _syncSaveButtons();
    void _syncDeleteButton();
    void _syncLinkedInCard();
    void _syncFolderCard();
    void _relayout();
    QJsonObject _accountsWithLinkedIn(bool connected) const;

    Workspace _workspace;
    std::optional<QString> _logoUrl;
    std::optional<QByteArray> _logoBytes;
    std::optional<QString> _tone;
    // A stored tone outside the five stays a choice of its own and is saved back unchanged.
    std::optional<QString> _storedTone;
    QString _brandColor = defaultBrandColor;
    bool _customColorMode = false;
    QStringList _palette;
    bool _saving = false;
    bool _uploading = false;
    bool _extracting = false;
    bool _deleting = false;
    bool _linkedInConnected = false;
    bool _linkedInBusy = false;
    std::optional<QString> _linkedFolder;
    bool _sideBySide = false;

    QBoxLayout *_columns = nullptr;
    VField *_nameCtrl = nullptr;
    VField *_brandNameCtrl = nullptr;
    VField *_nicheCtrl = nullptr;
    VField *_descriptionCtrl = nullptr;
    VField *_audienceCtrl = nullptr;
    VField *_linksCtrl = nullptr;
    QLineEdit *_customColorCtrl = nullptr;
    QWidget *_logoTile = nullptr;
    QPushButton *_extractButton = nullptr;
    QWidget *_paletteHolder = nullptr;
    QList<BrandColorSwatch *> _presetSwatches;
    BrandColorSwatch *_customSwatch = nullptr;
    QWidget *_toneRow = nullptr;
    QList<BrandToneChip *> _toneChips;
    QList<GradientButton *> _saveButtons;
    QPushButton *_deleteButton = nullptr;
    QWidget *_linkedInHolder = nullptr;
    QWidget *_folderHolder = nullptr;
    int _logoThumbnailGeneration = 0;
};
