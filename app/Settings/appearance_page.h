#pragma once

#include "Theme/app_colors.h"
#include "Theme/theme_controller.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace appearance {

struct BackgroundShade {
    QString name;
    QString description;
    QColor color;
};

// The ten accent colours on offer; a custom accent is always one of them.
const std::vector<QColor> &accentColors();
// The six dark canvas tones, in their order on the page.
const std::vector<BackgroundShade> &backgroundShades();

// A preset counts as chosen only while no custom colour overrides it.
bool presetIsMarked(const QString &presetId, const ThemeController &theme);

} // namespace appearance

// A colour preset to tap: a gradient dot and the preset's name; the chosen one is tinted in the
// preset's accent, bold, with a check at its end. The change of look animates.
class _PresetChip final : public QAbstractButton {
    Q_OBJECT
public:
    _PresetChip(const AppThemePreset &preset, bool selected, std::function<void()> onTap, bool wasSelected,
                QWidget *parent = nullptr);

    bool isSelected() const { return _selected; }
    const AppThemePreset &preset() const { return _preset; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppThemePreset _preset;
    bool _selected;
    qreal _look;   // 0 unchosen .. 1 chosen
};

// The colour set in force drawn as a small card: brand badge, a strip of the roles and two
// buttons that only show their look.
class _LivePreviewCard final : public QFrame {
    Q_OBJECT
public:
    explicit _LivePreviewCard(const AppColors &colors, QWidget *parent = nullptr);
    const AppColors &colors() const { return _colors; }

private:
    AppColors _colors;
};

// The theme mode, the colour preset, a custom accent and dark canvas tone, a live preview and
// the way back to the default look; every control calls one operation of ThemeController and
// the page rebuilds from the controller on each change.
class AppearancePage final : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePage(QWidget *parent = nullptr);

    int rebuildCount() const { return _rebuilds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What a rebuild depends on; equal looks need no rebuild.
    struct Look {
        ThemeMode mode;
        QString presetId;
        std::optional<QColor> customPrimary;
        std::optional<QColor> customBg;
        AppColors colors;
        bool operator==(const Look &) const = default;
    };
    static Look currentLook();
    void rebuildIfChanged();
    void rebuild();
    QWidget *buildBody(const Look &look);
    void addModes(QVBoxLayout *column, const Look &look);
    void addPresets(QVBoxLayout *column, const Look &look);
    void addAccents(QVBoxLayout *column, const Look &look);
    void addShades(QVBoxLayout *column, const Look &look);
    void addPreview(QVBoxLayout *column, const Look &look);
    void addHeading(QVBoxLayout *column, const QString &title, const QString &line, int titleMs, int lineMs);
    QFrame *addCard(QVBoxLayout *column, const QString &name, int inset, QVBoxLayout **rows, int enterMs);
    // The block fades in this long after the page is first shown.
    void enter(QWidget *block, int delayMs);

    QVBoxLayout *_host = nullptr;
    QPointer<QWidget> _body;
    std::optional<Look> _built;
    QString _markedPreset;   // the chip chosen in the last build, which animates out
    std::vector<std::pair<QPointer<QWidget>, int>> _entrance;
    bool _shown = false;
    int _rebuilds = 0;
};
