#pragma once

#include "UI/icons.h"

#include <QCoroTask>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class GradientButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class VField;
struct WorkspaceTemplatePreset;
class PresetCard;
class PlatformTile;

// "Create Workspace": the form that defines a new workspace, optionally from a starter preset
// whose cadences are created with it, reusing the account connections of the user's own
// workspaces. Closes with true after a save; the opener decides what follows.
class CreateWorkspacePage final : public QWidget {
    Q_OBJECT
public:
    explicit CreateWorkspacePage(QWidget *parent = nullptr);

    struct PlatformInfo {
        QString id;
        QString label;
        QColor colour;
        AppIcon icon;
    };
    // The platforms the accounts section offers, in its order.
    static const QList<PlatformInfo> &_platformsList();
    static const QStringList &tones();

    // Which platforms the new workspace marks as connected, in a stable order: the listed ones
    // first, then any other id found connected elsewhere.
    struct AccountSelection {
        QStringList order;
        QHash<QString, bool> on;
        void set(const QString &platform, bool value);
        bool value(const QString &platform) const { return on.value(platform, false); }
        // Every listed platform, true where it is chosen and one of `connections` connects it.
        QJsonObject toJson(const QHash<QString, QString> &connections) const;
    };

    void _applyPreset(const WorkspaceTemplatePreset *preset);
    QCoro::Task<> _loadExistingConnections();
    QCoro::Task<> _connectLinkedIn();
    QCoro::Task<> _checkLinkedIn();
    QCoro::Task<> _save();
    void toggleTone(const QString &tone);
    void toggleSelectAll();
    void setPlatformSelected(const QString &platform, bool selected);

    // The create call's body for the form as it stands.
    QJsonObject requestBody() const;

    const WorkspaceTemplatePreset *preset() const { return _preset; }
    const std::optional<QString> &tone() const { return _tone; }
    const AccountSelection &selection() const { return _selection; }
    const QHash<QString, QString> &sources() const { return _sources; }
    bool isSaving() const { return _saving; }
    bool isLoadingConnections() const { return _loadingConnections; }
    bool allListedSelected() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPresets();
    QWidget *buildIdentity();
    QWidget *buildAccounts();
    VField *field(const QString &objectName, const QString &label, const QString &hint, AppIcon icon, int lines = 1);
    void sync();
    void syncTiles();
    void relayout();

    VField *_name = nullptr;
    VField *_brandName = nullptr;
    VField *_niche = nullptr;
    VField *_brandDescription = nullptr;
    VField *_targetAudience = nullptr;
    VField *_links = nullptr;
    std::optional<QString> _tone;
    const WorkspaceTemplatePreset *_preset = nullptr;
    bool _saving = false;
    AccountSelection _selection;
    QHash<QString, QString> _sources;
    bool _loadingConnections = true;

    QBoxLayout *_columns = nullptr;
    QScrollArea *_presetStrip = nullptr;
    QList<PresetCard *> _presetCards;
    QList<QPushButton *> _toneChips;
    QWidget *_banner = nullptr;
    QLabel *_bannerTitle = nullptr;
    QLabel *_bannerText = nullptr;
    QPushButton *_selectAll = nullptr;
    QWidget *_connectionsSpinner = nullptr;
    QWidget *_tilesBox = nullptr;
    QList<PlatformTile *> _tiles;
    GradientButton *_create = nullptr;
};

// One card of the "Starter Template" row: a preset, or "Custom / Blank".
class PresetCard final : public QWidget {
    Q_OBJECT
public:
    PresetCard(QString title, QString description, AppIcon icon, QColor colour, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    QString title() const { return _title; }
    QSize sizeHint() const override { return QSize(155, 120); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _title;
    QColor _colour;
    bool _selected = false;
    QWidget *_check = nullptr;
};

// One platform of the accounts section: where it is connected, and a checkbox or "Connect".
class PlatformTile final : public QWidget {
    Q_OBJECT
public:
    PlatformTile(const CreateWorkspacePage::PlatformInfo &platform, QWidget *parent = nullptr);
    // `source`: where the platform is connected already, if anywhere.
    void present(const std::optional<QString> &source, bool selected);
    QString platform() const { return _platform.id; }
    QString subtitle() const;
    QCheckBox *checkBox() const { return _check; }
    QPushButton *connectButton() const { return _connect; }
    bool isSelectedLook() const { return _selected; }

Q_SIGNALS:
    void toggled(bool selected);
    void connectRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CreateWorkspacePage::PlatformInfo _platform;
    QLabel *_subtitle = nullptr;
    QCheckBox *_check = nullptr;
    QPushButton *_connect = nullptr;
    bool _selected = false;
};
