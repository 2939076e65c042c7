#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QVariantAnimation;
class GradientButton;
class VDropdown;
class VField;
struct Workspace;

// A pill that stands for one choice of a set (a tone of voice): selected, it is tinted with
// the accent colour, outlined 2 px in it and bold; otherwise it sits on the card colour. The
// change between the two looks is animated.
class BrandToneChip final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 180;

    explicit BrandToneChip(const QString &text, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    // Tints with this colour instead of the theme's primary colour.
    void setAccent(const QColor &accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _selected = false;
    qreal _mix = 0.0;
    QColor _accent;
    QVariantAnimation *_animation = nullptr;
};

// The "Brand Kit" page of one workspace: tone of voice, niche and target demographic, the
// values that steer what is generated for it. It edits the workspace it was opened for, found
// by its id, whichever workspace is active; saving keeps the page open.
class BrandKitEditorPage final : public QWidget {
    Q_OBJECT
public:
    static const QStringList tones;
    static const QStringList niches;
    static inline const QString defaultTone = QStringLiteral("Professional");
    static inline const QString defaultNiche = QStringLiteral("AI & Technology");
    static constexpr int kTwoColumnsFrom = 900;

    BrandKitEditorPage(QString workspaceId, QString workspaceName, QWidget *parent = nullptr);
    ~BrandKitEditorPage() override;

    QString workspaceId() const { return _workspaceId; }
    QString workspaceName() const { return _workspaceName; }
    QString selectedTone() const { return _selectedTone; }
    QString selectedNiche() const { return _selectedNiche; }
    QString demographic() const;
    bool isSaving() const { return _saving; }
    // Whether the start values of the workspace have arrived (or turned out to be missing).
    bool isLoaded() const { return _loaded; }
    bool isSideBySide() const { return _sideBySide; }

    void selectTone(const QString &tone);
    void selectNiche(const QString &niche);
    // Saves the three values into the workspace; does nothing while a save runs.
    QCoro::Task<> _save();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _load();
    void _applyStart(const std::optional<Workspace> &workspace);
    QWidget *_buildIdentitySection();
    QWidget *_buildSettingsSection();
    QLabel *_sectionLabel(const QString &text);
    void _fillToneChips();
    void _syncChips();
    void _syncSaveButton();
    void _relayout();

    QString _workspaceId;
    QString _workspaceName;
    QString _selectedTone = defaultTone;
    QString _selectedNiche = defaultNiche;
    // A stored value that is not one of the lists stays a choice of its own, so that saving
    // other fields never replaces it.
    std::optional<QString> _storedTone;
    std::optional<QString> _storedNiche;
    bool _saving = false;
    bool _loaded = false;
    bool _canEdit = true;
    bool _sideBySide = false;

    QBoxLayout *_columns = nullptr;
    QWidget *_toneRow = nullptr;
    QList<BrandToneChip *> _toneChips;
    VField *_demographicCtrl = nullptr;
    VDropdown *_nicheDropdown = nullptr;
    GradientButton *_saveButton = nullptr;
};
