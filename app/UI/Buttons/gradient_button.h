#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PressableScale;
class GradientSurface;

// The primary full-width action button: brand gradient with a soft glow, 52 high, radius 16;
// while loading it ignores taps, dims the gradient and shows a spinner beside its label.
class GradientButton final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    GradientButton(QString label, std::function<void()> onPressed = {}, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return _label; }
    void setOnPressed(std::function<void()> onPressed);
    bool isActionable() const { return bool(_onPressed) && !_loading; }
    void setLoading(bool loading, std::optional<QString> loadingLabel = std::nullopt);
    bool isLoading() const { return _loading; }
    // The text the button shows now.
    QString displayedLabel() const;
    // That text as painted at the button's width: whole wherever it fits.
    QString paintedLabel() const;
    // Taps the button as the user would (through its press handling).
    void click();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GradientSurface;
    void updateTapHandler();

    QString _label;
    std::optional<QString> _loadingLabel;
    std::function<void()> _onPressed;
    bool _loading = false;
    PressableScale *_pressable = nullptr;
    GradientSurface *_surface = nullptr;
    std::function<void()> _applyGlow;
};
