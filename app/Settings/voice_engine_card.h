#pragma once

#include "UI/icons.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>
#include <utility>

class QLabel;
enum class AccentToken;
class QVariantAnimation;

// One dictation engine to choose: an icon in a tinted square, a title with an optional badge,
// a description and a radio mark at the end. The chosen card is tinted with its own accent and
// framed in it; the change animates.
class VoiceEngineCard final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 160;

    struct Badge {
        QString text;
        AccentToken accent;
    };

    // The small bold tag of a badge, also beside other headings of the page.
    static QLabel *badgeLabel(const Badge &badge);

    VoiceEngineCard(AppIcon icon, QColor accent, const QString &title, const QString &description,
                    std::optional<Badge> badge, QWidget *parent = nullptr);

    // Moves to chosen or not, animated unless the card is not shown yet.
    void setChosen(bool chosen);
    bool isChosen() const { return _chosen; }
    QColor accent() const { return _accent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _accent;
    bool _chosen = false;
    qreal _progress = 0.0;   // 0 not chosen .. 1 chosen
    QVariantAnimation *_animation = nullptr;
};
